// A zu run for tests: fresh records, a terminal kept in memory, a fixed clock and a print file in
// a folder of its own.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "foundations/tests/support/temporary_folder.hpp"
#include "zu/driver.hpp"
#include "zu/state/state.hpp"

namespace zu::testing {

/// The fixed date and time of the tests' pages: 14-Dec-26 15:41:19.
inline std::tm test_time() {
    std::tm when{};
    when.tm_mday = 14;
    when.tm_mon = 11;
    when.tm_year = 126;
    when.tm_hour = 15;
    when.tm_min = 41;
    when.tm_sec = 19;
    return when;
}

struct Session {
    std::ostringstream terminal;
    State state{terminal};

    /// A folder of the session's own inside the test's working folder, named relative to it so
    /// that a path to it fits a command line wherever the tests run.
    foundations::testing::TemporaryFolder own_folder{{}, "zu"};
    const std::filesystem::path folder = own_folder.path();

    Session() {
        state.clock = test_time;
        state.angtip.prtfil = fixed_text((folder / "zu.prt").string(), file_name_length);
        initss(state);
    }
    ~Session() { state.print.close(); }

    /// Reads the lines as zu's command loop does (until STOP or their end).
    void commands(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        std::istringstream input(text);
        read_commands(state, input);
    }
    std::string log() const { return terminal.str(); }
    /// What the print file holds so far.
    std::string print_file() {
        state.print.flush();
        std::ifstream file(folder / "zu.prt");
        return std::string(std::istreambuf_iterator<char>(file), {});
    }
};

/// The lines of a fatal error raised by `action`, or one line saying none was raised.
template <typename Action>
std::vector<std::string> fatal_lines(
    Action action, foundations::FatalKind expected_kind = foundations::FatalKind::terminate) {
    try {
        action();
    } catch (const foundations::FatalError& error) {
        EXPECT_EQ(error.kind(), expected_kind);
        return error.lines();
    }
    return {"no fatal error"};
}

}  // namespace zu::testing

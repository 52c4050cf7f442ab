// A kova run's state with a print file and a small hand-made search-function map, for the tests of
// the report stage, the peak search and the map file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "kova/tests/command_session.hpp"

namespace kova::test_support {

/// A file name in the test's own working folder (each test runs in a new one): short enough for
/// any file-name field wherever the project or the temporary folder lies.
inline std::string temporary_file(const std::string& suffix) {
    return suffix;
}

inline std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

inline std::vector<std::string> file_lines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}

struct MapSession : Session {
    std::string print_path;

    explicit MapSession(const std::string& print_name = "print.prt")
        : print_path(temporary_file(print_name)) {
        state.print.open(print_path);
    }

    /// A grid of n1 x n2 x n3 points, each angle from `start` in steps of `step`, and its map, all
    /// values `fill`.
    void grid(int n1, int n2, int n3, real fill = 0, Triple start = {0, 0, 0}, Triple step = {10, 10, 10}) {
        state.slimtz.ngrid = {n1, n2, n3};
        const std::array<int, 3> n{n1, n2, n3};
        for (std::size_t m = 0; m < 3; ++m) {
            // A single point has step 0, as the grid set-up leaves it.
            const real used = n[m] == 1 ? 0.0f : step[m];
            state.slimtz.slim[m] = {start[m], start[m] + static_cast<real>(n[m] - 1) * used, used};
        }
        state.memory.rfmap.assign(static_cast<std::size_t>(n1) * n2 * n3, fill);
    }
    /// The map value at grid point (i, j, k), 1-based.
    real& at(int i, int j, int k) {
        const auto& n = state.slimtz.ngrid;
        return state.memory.rfmap[static_cast<std::size_t>((k - 1) * n[0] * n[1] + (j - 1) * n[0] + (i - 1))];
    }
    std::string listing() {
        state.print.flush();
        return file_text(print_path);
    }
};

/// The message lines of the fatal error that `action` ends with (none, and a test failure, when it
/// ends normally).
inline std::vector<std::string> fatal_lines_of(const std::function<void()>& action) {
    try {
        action();
    } catch (const foundations::FatalError& error) {
        EXPECT_EQ(error.kind(), foundations::FatalKind::terminate);
        return error.lines();
    }
    ADD_FAILURE() << "no fatal error";
    return {};
}

}  // namespace kova::test_support

// A kova run's state fed with command lines, for the tests of the command interpreters.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "kova/driver.hpp"
#include "kova/plots/contour_defaults.hpp"
#include "kova/records/state.hpp"

namespace kova::test_support {

struct Session {
    std::ostringstream terminal;
    State state{terminal};
    Session() {
        initss(state);
        inicnt(state.contor, state.plotss);
    }

    /// Interprets the lines as kova's command loop does (until STOP).
    void commands(const std::vector<std::string>& lines) {
        std::string text;
        for (const auto& line : lines) text += line + "\n";
        std::istringstream input(text);
        read_commands(state, input);
    }
    std::string log() const { return terminal.str(); }
    /// The terminal lines after the " PARSER> " echoes.
    std::string messages() const {
        std::istringstream all(terminal.str());
        std::string line, kept;
        while (std::getline(all, line)) {
            if (line.rfind(" PARSER> ", 0) != 0) kept += line + "\n";
        }
        return kept;
    }
};

/// The message lines of the fatal error that the lines end with (none when they do not end so).
inline std::vector<std::string> fatal_lines(const std::vector<std::string>& lines,
                                            foundations::FatalKind kind = foundations::FatalKind::terminate) {
    Session run;
    try {
        run.commands(lines);
    } catch (const foundations::FatalError& error) {
        EXPECT_EQ(error.kind(), kind) << lines.back();
        return error.lines();
    }
    ADD_FAILURE() << lines.back() << " was accepted";
    return {};
}

}  // namespace kova::test_support

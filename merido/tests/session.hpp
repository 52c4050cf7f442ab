// A calculator run for tests: fresh registers, standard input from a text, output captured.
#pragma once

#include <sstream>
#include <string>

#include "foundations/text/command_line.hpp"
#include "foundations/numerics/matrix.hpp"
#include "merido/commands.hpp"
#include "merido/driver.hpp"
#include "merido/state.hpp"

namespace merido::testing {

struct Session {
    std::istringstream input;
    std::ostringstream out;
    std::ostringstream error;
    State state;

    explicit Session(const std::string& standard_input = "", bool terminal = false)
        : input(standard_input), state(Console{input, out, error, terminal}) {
        initss(state);
    }

    /// Splits and interprets one command line as the loop does at level 1 (no echo).
    Outcome command(const std::string& text) {
        std::string line = foundations::as_command_line(text);
        const std::string copy = line;
        foundations::parser(line, copy, foundations::max_line_columns, state.parsin,
                            {foundations::CommandVariant::calculator, nullptr, nullptr});
        return intprt(state, line, copy, foundations::max_line_columns);
    }

    /// The output so far, and clears it.
    std::string take() {
        std::string text = out.str();
        out.str("");
        return text;
    }

    Matrix3& matrix(int k) { return state.matrix.matrices[static_cast<std::size_t>(k - 1)]; }
    Vector3& vector(int k) { return state.pointz.vectors[static_cast<std::size_t>(k - 1)]; }
    std::array<real, 3>& angles(int k) { return state.anglez.angles[static_cast<std::size_t>(k - 1)]; }
    char& type(int k) { return state.anglez.types[static_cast<std::size_t>(k - 1)]; }
    std::string& convention(int k) { return state.anglez.conventions[static_cast<std::size_t>(k - 1)]; }
};

/// A column-major matrix from its rows.
inline Matrix3 from_rows(std::array<std::array<real, 3>, 3> rows) {
    Matrix3 m{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            foundations::at(m, i, j) = rows[static_cast<std::size_t>(i - 1)][static_cast<std::size_t>(j - 1)];
    return m;
}

}  // namespace merido::testing

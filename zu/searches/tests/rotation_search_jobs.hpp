// What the tests of the rotation-function-driven search share: a job run from its command lines
// and the atom records of the models they write.
#pragma once

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "zu/driver.hpp"
#include "zu/tests/session.hpp"

namespace zu::testing {

/// Runs zu on `lines` in `run`; its exit status.
inline int run_job(Session& run, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    std::istringstream input(text);
    return run_zu(run.state, input);
}

/// A PDB record of a C-alpha atom at orthogonal (x, y, z).
inline std::string calpha_record(int serial, double x, double y, double z) {
    char line[100];
    std::snprintf(line, sizeof line, "ATOM  %5d  CA  ALA A%4d    %8.3f%8.3f%8.3f  1.00 20.00           C",
                  serial % 100000, serial % 10000, x, y, z);
    return line;
}

}  // namespace zu::testing

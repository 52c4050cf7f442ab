// zu runs set up for the benchmarks as a job sets them up before its task: commands read,
// symmetry set up and, where the search needs them, the model and the observed data read.
#pragma once

#include <memory>
#include <ostream>
#include <sstream>
#include <string>

#include "zu/driver.hpp"
#include "zu/models/model_files.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/data/reflection_expansion.hpp"
#include "zu/crystal/symmetry.hpp"

namespace bench_support {

/// A fresh zu run on `threads` threads writing to `terminal` and to the print file `print_file`
/// (zu's own default when empty), after `commands` are read and the symmetry set up.
inline std::unique_ptr<zu::State> read_zu_commands(std::ostream& terminal, int threads, const std::string& commands,
                                                   const std::string& print_file = "") {
    auto state = std::make_unique<zu::State>(terminal, threads);
    if (!print_file.empty()) state->angtip.prtfil = zu::fixed_text(print_file, zu::file_name_length);
    zu::initss(*state);
    std::istringstream input(commands);
    zu::read_commands(*state, input);
    zu::spgsym(*state);
    return state;
}

/// Reads what a search starts from: the model's scattering factors, the observed data and their
/// large terms.
inline void read_zu_data(zu::State& state) {
    zu::atmfff(state);
    zu::fobsin(state);
    zu::gtlarg(state);
}

}  // namespace bench_support

// kova's commands of the crystal data.
#include "kova/commands/data_commands.hpp"

#include <algorithm>
#include <string>
#include <string_view>

#include "foundations/crystal/symmetry.hpp"
#include "kova/commands/command_words.hpp"
#include "kova/commands/crystal_c_commands.hpp"

namespace kova {

void command_resolution(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    acryst& a = state.acryst;
    const real d1 = words.real_value(2);
    if (d1 > 0) a.dmax = d1;
    if (words.count() >= 3) {
        const real d2 = words.real_value(3);
        if (d2 > 0) {
            a.dmin = d2;
            if (a.dmin > a.dmax) std::swap(a.dmin, a.dmax);
        }
    }
}

/// AFIT and BFIT: toggle; when switching on, word 2 names the data (8 characters as typed) and a
/// fourth word must read as an integer.
void command_fit(int& flag, std::string& name, const CommandWords& words) {
    flag = flag ? 0 : 1;
    if (!flag) return;
    if (words.count() >= 2) name = fixed_text(words.typed(2), 8);
    if (words.count() >= 4) words.integer_value(4);
}

/// ACEL and BCEL: the cell of crystal A or B (three values at least).
void command_cell(State& state, const CommandWords& words, std::size_t crystal, std::string_view keyword) {
    if (words.count() < 4) not_enough_arguments(keyword);
    store_cell(state.celdim.cell[crystal], words, 2);
}

/// ASYM and BSYM: the symmetry of crystal 1 (A) or 2 (B) from the words after the keyword.
void command_symmetry(State& state, const CommandWords& words, int crystal) {
    if (words.count() < 2) return;
    foundations::symtns(crystal, words.upper_from(2), state.spgcym, state.terminal);
}

/// AOBS and BOBS: toggle the data of a crystal; when switching on, word 2 names its file.
void command_observed_data(State& state, int& flag, std::string& file, const CommandWords& words,
                           std::string_view keyword) {
    flag = flag ? 0 : 1;
    if (flag && words.count() >= 2) store_file_name(state, file, words, 2, keyword);
}

/// CUTO: the large-term cut-off, from 0.1 up.
void command_large_term_cutoff(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    const real c = words.real_value(2);
    if (c >= 0.1f) state.slimtz.bigcut = c;
}

/// NSHE: the number of resolution shells, at least 1 and at most MAXSHL.
void command_shells(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    const int shells = words.integer_value(2);
    if (shells >= 1) state.dshell.nshell = std::min(shells, MAXSHL);
}

/// CXTA: the crystal C commands, read by their own interpreter.
void command_crystal_c(State& state, const CommandWords& words, const std::string& line,
                       const std::string& copy, int& n) {
    if (words.count() >= 3) cxtint(state, line, copy, n);
}

/// NORM: normalised structure factors on or off, and the cap on E above 3 and below 20.
void command_normalise(State& state, const CommandWords& words) {
    set_true_or_false(state.cntrol.inorm, words, 2);
    if (words.count() < 3) return;
    const real cap = words.real_value(3);
    if (cap > 3 && cap < 20) state.frfdat.ecap = cap;
}

}  // namespace kova

// The CXTA sub-commands of crystal C.
#include "kova/commands/crystal_c_commands.hpp"

#include <ostream>
#include <string_view>

#include "foundations/text/format.hpp"
#include "foundations/crystal/symmetry.hpp"
#include "kova/commands/command_words.hpp"
#include "kova/commands/orientation_lists.hpp"

namespace kova {

using foundations::Format;

namespace {

constexpr std::string_view prefix = " CXTINT> ";

// Callers return straight after this warning, so the option's fields keep their earlier values.
void warn_not_enough_arguments(std::ostream& terminal, std::string_view option) {
    static const Format warning(
        "(' CXTINT> *Warning* Not enough arguments to Option ', a, '. Option ignored')");
    warning.write(terminal, {std::string(option)});
}

// BTOC needs five words: CXTA and BTOC in words 1 and 2, then three angles in words 3 to 5. An
// optional sixth word gives the type letter. gtmatx then builds the matrix, and it drops the entry
// again if the letter or the convention in force is not accepted.
void option_relationship(State& state, const CommandWords& words) {
    if (words.count() < 5) {
        warn_not_enough_arguments(state.terminal, "BTOC");
        return;
    }
    const OrientationListView relationships = orientation_list(state, OrientationList::btoc);
    // The new entry goes in slot count, so count must stay below MAXSHO for the arrays to hold it.
    if (relationships.count >= MAXSHO) {
        static const Format warning("(' CXTINT> *Warning* Too many B-C relationships. This one is ignored')");
        warning.write(state.terminal);
        return;
    }
    const auto n = static_cast<std::size_t>(relationships.count);
    for (int j = 0; j < 3; ++j)
        relationships.angles[n][static_cast<std::size_t>(j)] = words.real_value(j + 3);
    // Only the code's first character is set. Without a sixth word the slot keeps the code it
    // holds, which drop_entry resets to the start-up code after a rejected entry.
    if (words.count() >= 6) relationships.codes[n][0] = words.letter(6);
    // The count is raised before gtmatx, because gtmatx converts the entry at count - 1.
    ++relationships.count;
    gtmatx(state, OrientationList::btoc);
}

}  // namespace

// n is not used here; it is taken only so the arguments match intprt's.
void cxtint(State& state, const std::string& line, const std::string& copy, int& n) {
    (void)n;
    const CommandWords words(state.parsin, line, copy);
    const std::string_view given = words.word(2);
    // Only the first four letters are compared, so a longer word such as CELLS selects CELL.
    // Shorter words are refused here.
    if (given.size() < 4) {
        static const Format short_option(
            "(' CXTINT> *Warning* Options must be more than 3 letters  > ', a, "
            "'   IGNORED')");
        short_option.write(state.terminal, {std::string(given)});
        return;
    }
    const std::string option(given.substr(0, 4));
    ccryst& crystal = state.ccryst;
    if (option == "BTOC") {
        option_relationship(state, words);
    } else if (option == "CELL") {
        if (words.count() < 5) {
            warn_not_enough_arguments(state.terminal, "CELL");
            return;
        }
        // The cell is read from word 3 onwards, after CXTA and CELL.
        store_cell(state.celdim.cell[2], words, 3);
    } else if (option == "COMM") {
    } else if (option == "FOBS") {
        state.cntrol.icobs = 1;
        store_text(crystal.file, words.typed(3), file_name_length, "CXTA FOBS", state.terminal, prefix);
    } else if (option == "FORM") {
        store_format(crystal.format, words, 3, "CXTA FORM", state.terminal, prefix);
    } else if (option == "POWE") {
        store_power(crystal.power, crystal.power_command, "CXTA POWE", words, 3);
    } else if (option == "REJE") {
        store_cutoffs(crystal.sigcut, crystal.fmin, crystal.fmax, words, 3);
    } else if (option == "SYMM") {
        // The symmetry is given to symtns as crystal 3, where ASYM and BSYM pass 1 and 2.
        foundations::symtns(3, words.upper_from(3), state.spgcym, state.terminal);
    } else {
        static const Format unknown("(' CXTINT> *Warning* Unrecognized CXTAl Option > ', a, '. IGNORED')");
        unknown.write(state.terminal, {option});
    }
}

}  // namespace kova

// The command interpreter of zu: recognition by the first four letters, the commands and the
// FUNC keywords. A value outside its accepted range is ignored and the previous value stays.
#include "zu/commands/commands.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <string_view>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "zu/crystal/cells.hpp"
#include "foundations/text/map_commands.hpp"
#include "zu/commands/command_words.hpp"
#include "zu/commands/coordinate_commands.hpp"
#include "zu/state/print_file.hpp"
#include "zu/crystal/symmetry.hpp"

namespace zu {

using foundations::FatalKind;
using foundations::Format;

namespace {

// Passed as the heading of every store_text warning on this interpreter's fields.
constexpr std::string_view prefix = " INTPRT> ";

/// Command numbers: positions in the keyword table of `comand`.
enum Command : int {
    // Numbering starts at 1 because intprt takes the 1-based position k of the matching cmdkey
    // entry as the command and keeps 0 for no match, so the order here must follow the keyword
    // table; BCOR is 32.
    TITL = 1,
    COMM,
    PRIN,
    STOP,
    FREJ,
    CELL,
    MODE,
    LATT,
    SYMM,
    FOBS,
    FORM,
    RESO,
    POWE,
    POLA,
    EULE,
    ORTH,
    COOR,
    ATOM,
    DIRE,
    TABL,
    SIZE,
    SLIM,
    FUNC,
    PEAK,
    MAPF,
    SECT,
    CNTF,
    CNTL,
    CNTS,
    PSFI,
    CNTR,
    BCOR
};

/// The commands that a map file's records replay.
bool is_map_file_command(int command) {
    // With source map_file, intprt reports any other command as unrecognized, so a map file can
    // set only cell, symmetry, limits, data and FUNC values.
    return command == CELL || command == MODE || command == SYMM || command == SIZE || command == FUNC ||
           command == RESO || command == FREJ || command == FOBS || command == STOP;
}

/// The least words (the keyword counted) without which a command does nothing; with fewer it is
/// ignored, with a warning. Commands missing here act alone (FOBS, PRIN, PSFI) or end the run.
int fewest_words(int command) {
    // The counts match what the handlers read: ATOM needs the keyword, a name and nine
    // coefficients (words 3 to 11), and SLIM the keyword, an axis and three limits. CELL and MODE
    // fall to 0 here, since command_cell stops the run itself when a, b and c are missing.
    switch (command) {
        case ATOM:
            return 11;
        case SLIM:
            return 5;
        case CNTL:
            return 4;
        case CNTS:
            return 3;
        case TITL:
        case FREJ:
        case LATT:
        case SYMM:
        case FORM:
        case RESO:
        case POWE:
        case POLA:
        case EULE:
        case ORTH:
        case COOR:
        case DIRE:
        case TABL:
        case SIZE:
        case FUNC:
        case PEAK:
        case MAPF:
        case SECT:
        case CNTF:
        case CNTR:
        case BCOR:
            return 2;
        default:
            return 0;
    }
}

/// The FUNC keywords that take values, with the least words they need (FUNC and the keyword counted).
int fewest_function_words(std::string_view keyword) {
    // FUNC RFCE x y z: the keyword pair and three coordinates.
    if (keyword == "RFCE") return 5;
    // Each of these needs one value after the keyword; keywords not listed get 0 and are never
    // ignored here.
    for (std::string_view k : {"RCUT", "SHEL", "CUTO", "DCUT", "RFFI", "RFSA", "RFSO", "HAND", "ANOM"}) {
        if (keyword == k) return 3;
    }
    return 0;
}

/// Whether a command (or "FUNC keyword") has too few words to do anything; if so, the warning
/// that it is ignored.
bool is_ignored_for_too_few_words(State& state, std::string_view command, int count, int fewest) {
    // With fewest 0, any count passes.
    if (count >= fewest) return false;
    static const Format warning("(' INTPRT> *Warning* ','Not enough arguments  > ',a,'   IGNORED')");
    warning.write(state.terminal, {command});
    return true;
}

[[noreturn]] void not_enough_arguments(std::string_view keyword) {
    static const Format message("(' INTPRT> *Fatal* ','Not enough arguments  > ',a,/,' PROGRAM ABORT')");
    // Ends the run through raise_fatal, so callers never see a return.
    foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render({keyword})));
}

/// A "T" or "F" argument in word k: T sets the flag, F clears it, anything else changes nothing.
void set_flag(int& flag, const CommandWords& words, int k) {
    // letter gives the upper-cased first character, so "true", "T" and "Tab" all set the flag;
    // "YES" or a missing word leaves it as it was.
    if (words.count() < k) return;
    const char c = words.letter(k);
    if (c == 'T') flag = 1;
    if (c == 'F') flag = 0;
}

/// The first `length` characters of word 2, when it has that many.
void store_code(std::string& field, const CommandWords& words, int length) {
    // A word shorter than length leaves the old code; a longer one is cut, e.g. ORTH ABCDEFG
    // stores "ABCDE".
    if (words.count() < 2 || words.length(2) < length) return;
    field = std::string(words.word(2).substr(0, static_cast<std::size_t>(length)));
}

/// A 72-character file name as typed from word k, when given.
void store_file_name(State& state, std::string& field, const CommandWords& words, int k) {
    // A missing word leaves the old name in place.
    if (words.count() < k) return;
    store_text(field, words.typed(k), file_name_length, state.terminal, prefix);
}

void command_title(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    const std::string_view text = words.typed_from(2);
    // Centres the text about column 65: a 21-character title gives length 20, half 10, 54 leading
    // blanks, and the text in columns 55 to 75.
    const int length = static_cast<int>(text.size()) - 1;  // last column minus first column
    const int half = length / 2;
    std::string title(static_cast<std::size_t>(64 - half), ' ');
    title.append(text);
    // Pads or cuts to 110 columns so the 22-character version always lands in columns 111 to 132.
    title.resize(110, ' ');
    title += fixed_text(state.lunits.versn, 22);
    state.lunits.title = title;
}

void command_rejection(State& state, const CommandWords& words) {
    obsdat& data = state.obsdat;
    if (words.count() >= 2) {
        const real s = words.real_value(2);
        // A value outside the open range 0 to 30 leaves sigcut unchanged; fmin and fmax below only
        // need to be positive.
        if (s > 0.0f && s < 30.0f) data.sigcut = s;
    }
    if (words.count() >= 3) {
        const real f = words.real_value(3);
        if (f > 0.0f) data.fmin = f;
    }
    if (words.count() >= 4) {
        const real f = words.real_value(4);
        if (f > 0.0f) data.fmax = f;
    }
}

/// CELL and MODE: a, b, c accepted when positive, angles when not 0; then the cell is completed.
void command_cell(State& state, const CommandWords& words, int iopt, std::string_view keyword) {
    // a, b and c are required, so fewer than 4 words stop the run rather than warn.
    if (words.count() < 4) not_enough_arguments(keyword);
    // iopt 1 fills cell; any other value fills mcell.
    auto& cell = iopt == 1 ? state.celdim.cell : state.celdim.mcell;
    // Words beyond 7 are not read: six values at most, into entries 0 to 5.
    const int last = std::min(words.count(), 7);
    for (int k = 2; k <= last; ++k) {
        const real value = words.real_value(k);
        // Lengths (words 2 to 4) must be positive, angles only non-zero; "CELL 10 0 20 90 0 90"
        // keeps the old b and the old second angle.
        const bool accepted = k <= 4 ? value > 0.0f : value != 0.0f;
        if (accepted) cell[static_cast<std::size_t>(k - 2)] = value;
    }
    gtcell(state, iopt);
}

void command_lattice(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    static constexpr std::string_view letters = "PABCFIR";
    const auto position = letters.find(words.letter(2));
    // P gives 1, A 2, B 3, C 4, F 5, I 6, R 7; any other letter leaves latt unchanged.
    if (position != std::string_view::npos) state.spgcym.latt = static_cast<int>(position) + 1;
}

void command_symmetry(State& state, const CommandWords& words, CommandSource source) {
    if (words.count() < 2) return;
    // The upper-cased rest of the line from word 2, with its spacing, goes to symtns as one card.
    std::string card(words.upper_from(2));
    // A map file's operators come on top of the run's own set-up: one already present is skipped,
    // since a duplicate would count every contact twice.
    symtns(state, card, source == CommandSource::map_file);
}

void command_resolution(State& state, const CommandWords& words) {
    obsdat& data = state.obsdat;
    if (words.count() >= 2) {
        const real d = words.real_value(2);
        if (d > 0.0f) data.dmax = d;
    }
    if (words.count() >= 3) {
        const real d = words.real_value(3);
        if (d > 0.0f) data.dmin = d;
    }
    // The two bounds may come in either order: "RESO 2 10" first stores dmax 2 and dmin 10, then
    // swaps them to dmin 2, dmax 10.
    if (data.dmin > data.dmax) std::swap(data.dmin, data.dmax);
}

void command_atom(State& state, const CommandWords& words) {
    if (words.count() < 11) return;
    attype& types = state.attype;
    // When the table is full the new type is dropped with a warning and ntype stays at MAXTYP.
    if (types.ntype >= MAXTYP) {
        static const Format warning(
            "(' INTPRT> *Warning* ','Maximum number (',i2,') of ','scattering types reached.')");
        warning.write(state.terminal, {MAXTYP});
        return;
    }
    const auto n = static_cast<std::size_t>(types.ntype);
    // The name is the first four characters of word 2, blank-padded when shorter.
    types.names[n] = fixed_text(words.word(2).substr(0, 4), 4);
    for (int k = 0; k < 9; ++k) types.coefficients[n][static_cast<std::size_t>(k)] = words.real_value(k + 3);
    // ntype grows only after the name and all nine coefficients are stored, so a full entry is
    // always counted.
    ++types.ntype;
}

void command_size(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    const real r = words.real_value(2);
    // A positive size is taken; below -0.5 it becomes -1; a value from -0.5 to 0 changes nothing.
    if (r > 0.0f) {
        state.slimtz.size = r;
    } else if (r < -0.5f) {
        state.slimtz.size = -1.0f;
    }
    // Copied whether or not the new value was accepted.
    state.slimtz.size_as_given = state.slimtz.size;
}

void command_search_limit(State& state, const CommandWords& words) {
    if (words.count() < 5) return;
    auto& slim = state.slimtz.slim;
    int axis = words.integer_value(2);
    // An axis outside 1 to 3 picks the first axis whose third limit is still below -999; "SLIM 0
    // …" thus fills axes in turn.
    if (axis < 1 || axis > 3) {
        axis = 0;
        for (int j = 1; j <= 3 && axis == 0; ++j) {
            if (slim[static_cast<std::size_t>(j - 1)][2] < -999.0f) axis = j;
        }
    }
    // All three axes already hold a third limit, so there is none left to fill.
    if (axis == 0) {
        static const Format warning(
            "(' INTPRT> *Warning* ','Unnecessary definition of ','search limit -- IGNORED')");
        warning.write(state.terminal);
        return;
    }
    for (int j = 0; j < 3; ++j) {
        const real value = words.real_value(j + 3);
        // Each of the three values is checked on its own; one outside the open range -1000 to 1000
        // keeps its old limit while the others are stored.
        if (value > -1000.0f && value < 1000.0f) {
            slim[static_cast<std::size_t>(axis - 1)][static_cast<std::size_t>(j)] = value;
        }
    }
}

void command_peak(State& state, const CommandWords& words) {
    if (words.count() >= 2) {
        const real cut = words.real_value(2);
        // pkcut must lie strictly between 0 and 10; npklst below must lie from 1 to
        // max_listed_peaks.
        if (cut > 0.0f && cut < 10.0f) state.slimtz.pkcut = cut;
    }
    if (words.count() >= 3) {
        const int count = words.integer_value(3);
        if (count >= 1 && count <= max_listed_peaks) state.slimtz.npklst = count;
    }
    if (words.count() >= 4) {
        // The old name is kept so note_map_file_name can compare it with the new one.
        const std::string previous = state.angtip.mapfil;
        store_file_name(state, state.angtip.mapfil, words, 4);
        // peak_map is set whenever a fourth word is given, even if the name is unchanged.
        state.cntrol.peak_map = 1;
        foundations::note_map_file_name(foundations::MapFileCommand::peak, previous, state.angtip.mapfil,
                                        state.map_file_named_by, state.terminal);
    }
}

/// MAPF: the map file to write, in the one name PEAK with a file also sets.
void command_map_file(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    const std::string previous = state.angtip.mapfil;
    // PEAK with a file writes the same mapfil, so the later of the two commands decides the name.
    store_file_name(state, state.angtip.mapfil, words, 2);
    foundations::note_map_file_name(foundations::MapFileCommand::map_file, previous, state.angtip.mapfil,
                                    state.map_file_named_by, state.terminal);
}

/// zu's messages for the map commands.
const foundations::MapCommandOptions& map_command_options() {
    static const Format unknown("(' INTPRT> *Fatal* ','Unrecognized sectioning index ',a,/,' PROGRAM ABORT')");
    static const Format illegal("(' INTPRT> *Fatal* ','Illegal sectioning information ',3i4,/,' PROGRAM ABORT')");
    static const Format too_many("(' INTPRT> *Warning* ','Too many contour types -- ','IGNORED')");
    // Function-local statics: the formats and options are built on the first map command and
    // shared by all later ones.
    static const foundations::MapCommandOptions options{unknown, illegal, too_many, true, MAXLIN};
    return options;
}

/// SECT: the section axis, then the across and down axes, as digits 1 to 3 of word 2.
void command_sections(State& state, const CommandWords& words) {
    slimtz& limits = state.slimtz;
    // The current down axis is passed in; the three axes change together, and only when
    // read_section_axes returns a value.
    if (const auto axes = foundations::read_section_axes(words, limits.down, map_command_options())) {
        limits.section = axes->section;
        limits.across = axes->across;
        limits.down = axes->down;
    }
}

void command_contour_levels(State& state, const CommandWords& words) {
    foundations::add_contour_level_set(words, state.contor.nlset, state.contor.level, state.contor.lstyle,
                                       map_command_options(), state.terminal);
}

void command_contour_sections(State& state, const CommandWords& words) {
    foundations::read_contour_sections(words, state.contor.sect1, state.contor.sect2);
}

void command_contour_region(State& state, const CommandWords& words) {
    // CNTR a b c d: across minimum a, across maximum b, down minimum c, down maximum d.
    static constexpr std::array<std::size_t, 4> slot{0, 2, 1, 3};
    const int last = std::min(words.count(), 5);
    for (int k = 2; k <= last; ++k) {
        const real value = words.real_value(k);
        // A value of -1 or less leaves that bound unchanged.
        if (value > -1.0f) state.contor.region[slot[static_cast<std::size_t>(k - 2)]] = value;
    }
}

/// FUNC POPC and EOEC: operator numbers 1 to 24 appended to the symmetry-molecule list.
void append_symmetry_molecules(State& state, const CommandWords& words) {
    auto& list = state.slimtz.symmetry_molecules;
    auto filled =
        static_cast<std::size_t>(std::count_if(list.begin(), list.end(), [](int v) { return v != 0; }));
    // Operators start at word 3, after FUNC and the keyword, and reading stops once the list is
    // full.
    for (int k = 3; k <= words.count() && filled < list.size(); ++k) {
        const int op = words.integer_value(k);
        // Numbers outside 1 to MAXSYM are skipped, not stored.
        if (op >= 1 && op <= MAXSYM) list[filled++] = op;
    }
}

void function_rotation_centre(State& state, const CommandWords& words) {
    if (words.count() < 5) return;
    auto& centre = state.tfrftf.centre;
    for (int k = 0; k < 3; ++k) {
        const real value = words.real_value(k + 3);
        // A coordinate outside -500 to 500 marks the centre unset through centre[0] = -999;
        // coordinates already read stay written.
        if (value < -500.0f || value > 500.0f) {
            centre[0] = -999.0f;
            return;
        }
        centre[static_cast<std::size_t>(k)] = value;
    }
    const std::string& type = state.corman.crdtyp;
    // The coordinate type is coded into x: DA adds 5000, OA 10000 and DF none, so x 12.5 of type
    // DA is stored as 5012.5.
    if (type == "DA") {
        centre[0] += 5000.0f;
    } else if (type == "OA") {
        centre[0] += 10000.0f;
    } else if (type != "DF") {
        static const Format warning(
            "(' INTPRT> *Warning* ','Coordinate type not defined',/,"
            "' INTPRT> Rotation will be around center of ','gravity')");
        warning.write(state.terminal);
        centre[0] = -999.0f;
    }
}

/// The rotation-function-driven searches: the chosen source on, the others and DIRE off, POPC on.
void function_rf_source(cntrol& flags, int cntrol::*source) {
    // All three sources are cleared before the chosen one is set through the member pointer, so
    // exactly one of rfma, rfpe and rfpc ends on.
    flags.rfma = 0;
    flags.rfpc = 0;
    flags.rfpe = 0;
    flags.*source = 1;
    flags.popc = 1;
    flags.dire = 0;
}

void command_function(State& state, const CommandWords& words, CommandSource source) {
    // A keyword shorter than four letters is ignored without a warning.
    if (words.count() < 2 || words.length(2) < 4) return;
    const std::string keyword(words.word(2).substr(0, 4));
    cntrol& flags = state.cntrol;
    const int count = words.count();
    // From a map file only DCUT is taken; every other keyword gets the unknown-option warning,
    // even a valid one.
    if (source == CommandSource::map_file && keyword != "DCUT") {
        static const Format warning("(' INTPRT> *Warning* ','Unknown FUNCtion option ',a,'. IGNORED')");
        warning.write(state.terminal, {keyword});
        return;
    }
    // E.g. a bare "FUNC RCUT" warns and changes nothing.
    if (is_ignored_for_too_few_words(state, "FUNC " + keyword, count, fewest_function_words(keyword))) return;
    if (keyword == "SFCA") {
        flags.sfca = 1;
        store_file_name(state, state.obsdat.fcalc_file, words, 3);
    } else if (keyword == "F2F2") {
        flags.f2f2 = 1;
    } else if (keyword == "F1F1") {
        flags.f1f1 = 1;
    } else if (keyword == "FOFC") {
        flags.fofc = 1;
    } else if (keyword == "IOIC") {
        flags.ioic = 1;
    } else if (keyword == "ECEC") {
        flags.ecec = 1;
    } else if (keyword == "EOEC") {
        flags.eoec = 1;
        append_symmetry_molecules(state, words);
    } else if (keyword == "HAND") {
        set_flag(flags.hand, words, 3);
    } else if (keyword == "POPC") {
        flags.popc = 1;
        append_symmetry_molecules(state, words);
    } else if (keyword == "PACK") {
        flags.pack = 1;
    } else if (keyword == "CONT") {
        flags.cont = 1;
    } else if (keyword == "RCUT") {
        // Up to four values, words 3 to 6, fill rcut[0] to rcut[3].
        const int last = std::min(count, 6);
        for (int k = 3; k <= last; ++k) {
            real value = words.real_value(k);
            // A fraction is taken as a percentage: 0.35 is stored as 35, while 40 stays 40.
            if (std::fabs(value) < 1.0f) value *= 100.0f;
            state.slimtz.rcut[static_cast<std::size_t>(k - 3)] = value;
        }
    } else if (keyword == "ROTF") {
        flags.rotf = 1;
        // Only the first letter of word 3 is kept, upper-cased.
        if (count >= 3) state.angtip.srchty = std::string(1, words.letter(3));
    } else if (keyword == "SELF") {
        // Reset first, so a bare FUNC SELF or a weight outside 0 to 5 leaves the weight at 0.
        state.slimtz.self_weight = 0.0f;
        if (count >= 3) {
            const real w = words.real_value(3);
            if (w >= 0.0f && w <= 5.0f) state.slimtz.self_weight = w;
        }
    } else if (keyword == "SHEL") {
        if (count >= 3) {
            const int n = words.integer_value(3);
            if (n >= 1 && n <= MAXSHL) state.obsshl.nshell = n;
        }
    } else if (keyword == "PHAS") {
        flags.phas = 1;
    } else if (keyword == "CUTO") {
        if (count >= 3) {
            const real f = words.real_value(3);
            // bigcut takes values from 0.1 up to, but not including, 20.
            if (f >= 0.1f && f < 20.0f) state.obsdat.bigcut = f;
        }
    } else if (keyword == "DCUT") {
        slimtz& limits = state.slimtz;
        if (count >= 3) {
            const real d = words.real_value(3);
            // Each of the three values is checked and stored on its own: distance up to 10,
            // contacts 1 to 99, step 1 to 5.
            if (d > 0.0f && d <= 10.0f) limits.contact_distance = d;
        }
        if (count >= 4) {
            const int m = words.integer_value(4);
            if (m >= 1 && m <= 99) limits.max_contacts = m;
        }
        if (count >= 5) {
            const int k = words.integer_value(5);
            if (k >= 1 && k <= 5) limits.calpha_step = k;
        }
    } else if (keyword == "RFCE") {
        function_rotation_centre(state, words);
    } else if (keyword == "RFFI") {
        store_file_name(state, state.tfrftf.rf_file, words, 3);
    } else if (keyword == "RFMA") {
        function_rf_source(flags, &cntrol::rfma);
        tfrftf& search = state.tfrftf;
        if (count >= 3) {
            const real t = words.real_value(3);
            // The low cutoff admits -10, the high one does not; both must be below 15.
            if (t >= -10.0f && t < 15.0f) search.cutoff_low = t;
        }
        if (count >= 4) {
            const real t = words.real_value(4);
            if (t > -10.0f && t < 15.0f) search.cutoff_high = t;
        }
        if (count >= 5) {
            const int n = words.integer_value(5);
            // The peak count must lie from 1 to 100000.
            if (n >= 1 && n <= 100000) search.peak_count = n;
        }
    } else if (keyword == "RFPE") {
        function_rf_source(flags, &cntrol::rfpe);
    } else if (keyword == "RFPC") {
        function_rf_source(flags, &cntrol::rfpc);
    } else if (keyword == "RFSA") {
        if (count >= 3) {
            const int n = words.integer_value(3);
            // The count and the flag in word 4 are read independently; either may be missing.
            if (n >= 1 && n <= MAXRPK) state.tfrftf.rfsa_count = n;
        }
        set_flag(flags.rfsa, words, 4);
    } else if (keyword == "RFSO") {
        if (count >= 3) {
            const int k = words.integer_value(3);
            if (k >= 1 && k <= 3) state.tfrftf.sort_key = k;
        }
    } else if (keyword == "ANOM") {
        set_flag(flags.anom, words, 3);
    } else if (keyword == "DIFF") {
        flags.diff = 1;
        store_file_name(state, state.tfrftf.diff_file, words, 3);
        if (count >= 4) {
            // The format is taken as typed from word 4 to the end of the line and enclosed before
            // it is stored.
            store_text(state.tfrftf.diff_format, enclosed_format(words.typed_from(4)), format_length,
                       state.terminal, prefix);
        }
    } else {
        static const Format warning("(' INTPRT> *Warning* ','Unknown FUNCtion option ',a,'. IGNORED')");
        warning.write(state.terminal, {keyword});
    }
}

/// PRIN: the print file, opened at once.
void command_print_file(State& state, const CommandWords& words) {
    store_file_name(state, state.angtip.prtfil, words, 2);
    // Opened even when no name is given, then under the name already held.
    open_print_file(state);
}

/// FOBS: the observed data are used; word 2 names their file.
void command_observed_data(State& state, const CommandWords& words) {
    // The data are switched on even when no file name follows.
    state.cntrol.fobs = 1;
    store_file_name(state, state.obsdat.file, words, 2);
}

/// FORM: the run-time format of the observed data, as typed.
void command_format(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    store_text(state.obsdat.format, enclosed_format(words.typed_from(2)), format_length, state.terminal,
               prefix);
}

/// POWE: the exponent of the observed amplitudes, when its absolute value exceeds 0.3.
void command_power(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    const real p = words.real_value(2);
    // E.g. 0.25 is ignored, -0.5 or 2 are taken; power_given records that a value was accepted.
    if (std::fabs(p) > 0.3f) {
        state.obsdat.power = p;
        state.obsdat.power_given = true;
    }
}

/// COOR: the coordinate commands, read by their own interpreter.
void command_coordinates(State& state, const CommandWords& words, const std::string& line,
                         const std::string& copy) {
    // The coordinate interpreter gets the whole line, both upper-cased and as typed, not just
    // these words.
    if (words.count() >= 2) atmint(state, line, copy);
}

/// CNTF: the contour plot file, as typed.
void command_contour_file(State& state, const CommandWords& words) {
    // Stored as typed, in a field of plot_file_length characters.
    if (words.count() >= 2)
        store_text(state.plotss.psfil, words.typed(2), plot_file_length, state.terminal, prefix);
}

/// PSFI: the plot symbol file, blank unless word 2 names it.
void command_plot_symbol_file(State& state, const CommandWords& words) {
    // Blanked first, so a bare PSFI clears any earlier name.
    state.angtip.psfi_name = std::string(file_name_length, ' ');
    store_file_name(state, state.angtip.psfi_name, words, 2);
}

/// BCOR: the temperature factor correction, above 19 and below 151.
void command_temperature_correction(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    const real b = words.real_value(2);
    // E.g. 20 and 150 are taken, 19 and 151 are not.
    if (b > 19.0f && b < 151.0f) state.obsdat.bcor = b;
}

}  // namespace

// n is written only by STOP, which sets it to -1; every other command leaves it as it was.
void intprt(State& state, const std::string& line, const std::string& copy, int& n, CommandSource source) {
    const CommandWords words(state.parsin, line, copy, number_readers);
    // A blank line does nothing.
    if (words.count() == 0) return;
    const std::string_view first = words.word(1);
    if (first.size() < 4) {
        static const Format short_command(
            "(' INTPRT> *Warning* ','Commands must be more ','than 3 letters  > ',a,"
            "'   IGNORED')");
        short_command.write(state.terminal, {first});
        return;
    }
    // Only the first four letters are matched, so "CELLS" acts as CELL.
    const std::string keyword(first.substr(0, 4));
    int command = 0;
    // The first matching entry of the keyword table wins.
    for (int k = 1; k <= state.comand.ncmd && command == 0; ++k) {
        if (state.comand.cmdkey[static_cast<std::size_t>(k - 1)] == keyword) command = k;
    }
    if (command == 0 || (source == CommandSource::map_file && !is_map_file_command(command))) {
        static const Format unknown("(' INTPRT> *Warning* ','Unrecognized command  > ',a,'   IGNORED')");
        unknown.write(state.terminal, {keyword});
        return;
    }

    // Commands with too few words stop here with a warning, before their handlers run.
    if (is_ignored_for_too_few_words(state, keyword, words.count(), fewest_words(command))) return;
    switch (command) {
        case TITL:
            command_title(state, words);
            break;
        case COMM:
            // A comment line: recognized, then nothing is done.
            break;
        case PRIN:
            command_print_file(state, words);
            break;
        case STOP:
            n = -1;
            break;
        case FREJ:
            command_rejection(state, words);
            break;
        case CELL:
            command_cell(state, words, 1, "CELL");
            break;
        case MODE:
            command_cell(state, words, 2, "MODE");
            break;
        case LATT:
            command_lattice(state, words);
            break;
        case SYMM:
            command_symmetry(state, words, source);
            break;
        case FOBS:
            command_observed_data(state, words);
            break;
        case FORM:
            command_format(state, words);
            break;
        case RESO:
            command_resolution(state, words);
            break;
        case POWE:
            command_power(state, words);
            break;
        case POLA:
            store_code(state.angtip.polcon, words, 3);
            break;
        case EULE:
            store_code(state.angtip.eulcon, words, 3);
            break;
        case ORTH:
            store_code(state.angtip.orthcd, words, 5);
            break;
        case COOR:
            command_coordinates(state, words, line, copy);
            break;
        case ATOM:
            command_atom(state, words);
            break;
        case DIRE:
            set_flag(state.cntrol.dire, words, 2);
            break;
        case TABL:
            set_flag(state.cntrol.tabl, words, 2);
            break;
        case SIZE:
            command_size(state, words);
            break;
        case SLIM:
            command_search_limit(state, words);
            break;
        case FUNC:
            command_function(state, words, source);
            break;
        case PEAK:
            command_peak(state, words);
            break;
        case MAPF:
            command_map_file(state, words);
            break;
        case SECT:
            command_sections(state, words);
            break;
        case CNTF:
            command_contour_file(state, words);
            break;
        case CNTL:
            command_contour_levels(state, words);
            break;
        case CNTS:
            command_contour_sections(state, words);
            break;
        case PSFI:
            command_plot_symbol_file(state, words);
            break;
        case CNTR:
            command_contour_region(state, words);
            break;
        case BCOR:
            command_temperature_correction(state, words);
            break;
        // Codes in the table with no case here are accepted and do nothing.
        default:
            break;  // the blank codes
    }
}

}  // namespace zu

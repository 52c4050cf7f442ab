// The command interpreter of kova: the keyword looked up, its fewest words checked, and the
// command handed to its group (crystal data, rotation search, report stage, model stages).
#include "kova/commands/commands.hpp"

#include <algorithm>
#include <ostream>
#include <string>
#include <string_view>

#include "foundations/text/format.hpp"
#include "foundations/text/map_commands.hpp"
#include "kova/commands/command_words.hpp"
#include "kova/commands/data_commands.hpp"
#include "kova/commands/model_commands.hpp"
#include "kova/commands/orientation_lists.hpp"
#include "kova/commands/report_commands.hpp"
#include "kova/commands/search_commands.hpp"

namespace kova {

using foundations::Format;

namespace {

/// The commands that do nothing with fewer words than these (the keyword counted): they are ignored,
/// with a warning. Commands missing here either work alone (toggles, LOCA, LOCF, P1PC, GLTF) or end
/// the run when their values are missing.
struct FewestWords {
    // Compared with the first four characters of the command's first word, so "TFUNC" and "TFUN"
    // both match a TFUN entry.
    std::string_view keyword;
    // The fewest words, keyword included; a line with fewer is ignored with a warning. Example:
    // "TFUN 1 2" has 3 words, below 5, so it is ignored.
    int words;
};
// Scanned in full by intprt for each command line; each keyword appears here once, so at most one
// entry can ignore a line. Keywords without an entry pass straight to their handler.
constexpr FewestWords fewest_words[] = {
    {"TITL", 2}, {"RESO", 2}, {"RADI", 2}, {"ASYM", 2}, {"BSYM", 2}, {"PRIN", 2}, {"POLA", 2},
    {"EULE", 2}, {"AFOR", 2}, {"APOW", 2}, {"ORTH", 2}, {"ACUT", 2}, {"CUTO", 2}, {"NSHE", 2},
    {"SANG", 2}, {"PEAK", 2}, {"MAPF", 2}, {"OANG", 2}, {"BOXS", 2}, {"BFOR", 2}, {"BPOW", 2},
    {"BCUT", 2}, {"GEVA", 2}, {"TFUN", 5}, {"RCUT", 2}, {"SECT", 2}, {"CNTF", 2}, {"CNTL", 4},
    {"PRER", 7}, {"PELO", 2}, {"CNTS", 3}, {"CXTA", 3}, {"RSRF", 5}, {"FAST", 2}, {"COOR", 3},
    {"GROU", 4}, {"PKFI", 2}, {"LOCI", 2}, {"NORM", 2}, {"XCOR", 2}, {"SYMR", 2},
};

/// ORIG, SELF and CROS: "T" sets, "F" clears, anything else (or no word) toggles.
void set_or_toggle(int& flag, const CommandWords& words) {
    // Word 2 is read only when it exists; a blank stands in otherwise, which falls through to the
    // toggle.
    const char c = words.count() >= 2 ? words.letter(2) : ' ';
    if (c == 'T') {
        flag = 1;
    } else if (c == 'F') {
        flag = 0;
    } else {
        // Any other word toggles. Example: flag 1 and a bare "ORIG" leaves 0, and a second bare
        // "ORIG" brings it back to 1.
        flag = flag ? 0 : 1;
    }
}

/// The first `length` characters of word k, when it has that many.
void store_code(std::string& field, const CommandWords& words, int k, std::size_t length) {
    // A missing word or one shorter than `length` leaves the field as it was. With length 3, "XY"
    // changes nothing and "WXYZ" stores "WXY".
    if (words.count() < k || words.word(k).size() < length) return;
    field = std::string(words.word(k).substr(0, length));
}

// Builds a 132-character title line: blanks, then the text, padded or cut to 110 characters, then
// the version in 22. The count of leading blanks is 64 - (length - 1) / 2 in integer division, so
// an 11-character text gets 59 blanks and fills columns 60 to 70.
void command_title(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    // Everything typed from word 2 on, so a title keeps its spaces between words.
    const std::string text(words.typed_from(2));
    const int length = static_cast<int>(text.size());
    // For texts longer than 129 characters the subtraction goes negative; the max with 0 keeps the
    // blank count at zero, and the resize below then cuts the text.
    std::string title(static_cast<std::size_t>(std::max(0, 64 - (length - 1) / 2)), ' ');
    title += text;
    title.resize(110, ' ');
    // The version is blank-padded or cut to exactly 22 characters, so it always sits at column
    // 111.
    title += fixed_text(state.lunits.versn, 22);
    state.lunits.title = title;
}

/// PRIN: the print file.
void command_file_name(State& state, std::string& field, const CommandWords& words,
                       std::string_view keyword) {
    // PRIN is in the fewest-words table, so a bare PRIN never reaches here; the count check still
    // keeps word 2 from being read when it is absent.
    if (words.count() >= 2) store_file_name(state, field, words, 2, keyword);
}

/// MAPF: the map file to write, in the one name PEAK with a file also sets.
void command_map_file(State& state, const CommandWords& words, std::string_view keyword) {
    // A bare MAPF leaves the map file name and its record untouched.
    if (words.count() < 2) return;
    // The old name is saved before store_file_name overwrites it, so note_map_file_name can
    // compare the old and new names and update map_file_named_by.
    const std::string previous = state.lunits.mapfil;
    store_file_name(state, state.lunits.mapfil, words, 2, keyword);
    foundations::note_map_file_name(foundations::MapFileCommand::map_file, previous, state.lunits.mapfil,
                                    state.map_file_named_by, state.terminal);
}

/// Command numbers, in the order of the keywords of `comand` (TITL is 1).
enum class Command {
    // intprt casts the position of the keyword in state.comand.cmdkey straight to this enum, so
    // these values must follow the order of cmdkey. Adding or moving a keyword in one but not the
    // other sends commands to the wrong handler.
    title = 1,             // TITL
    resolution,            // RESO
    a_cell,                // ACEL
    radius,                // RADI
    origin,                // ORIG
    a_symmetry,            // ASYM
    b_symmetry,            // BSYM
    comment,               // COMM
    print_file,            // PRIN
    a_observed,            // AOBS
    polar,                 // POLA
    euler,                 // EULE
    a_format,              // AFOR
    local_axis,            // LOCS
    a_power,               // APOW
    orthogonalisation,     // ORTH
    a_cutoffs,             // ACUT
    large_term_cutoff,     // CUTO
    shells,                // NSHE
    search_angles,         // SANG
    search_limit,          // SLIM
    cross,                 // CROS
    peak,                  // PEAK
    map_file,              // MAPF
    output_angles,         // OANG
    box,                   // BOXS
    b_cell,                // BCEL
    b_observed,            // BOBS
    b_format,              // BFOR
    b_power,               // BPOW
    b_cutoffs,             // BCUT
    stop,                  // STOP
    a_fit,                 // AFIT
    b_fit,                 // BFIT
    self,                  // SELF
    local_rotation,        // LOCR
    matrix,                // MATR
    evaluation_type,       // GEVA
    test_angles,           // LOCA
    translation_function,  // TFUN
    fit_maps,              // LOCF
    local_evaluation,      // LOCE
    update_rotation,       // LOCU
    rotation_cutoffs,      // RCUT
    sections,              // SECT
    contour_file,          // CNTF
    contour_levels,        // CNTL
    prerotation,           // PRER
    import_map,            // PELO
    contour_sections,      // CNTS
    crystal_c,             // CXTA
    real_space,            // RSRF
    symmetry_list,         // SYMS
    fast,                  // FAST
    particle_orientation,  // LOCO
    coordinates,           // COOR
    refinement,            // P1PC
    rigid_group,           // GROU
    locked_translation,    // GLTF
    peak_fit,              // PKFI
    local_interpolation,   // LOCI
    normalise,             // NORM
    angle_list,            // ANGL
    cross_relations,       // XCOR
    symmetry_related,      // SYMR
};

}  // namespace

// Splits `line` into words with state.parsin and `copy`, finds the keyword, checks its fewest
// words and runs its handler. `n` is changed here only by STOP, which sets it to -1, and is passed
// on to the CXTA handler.
void intprt(State& state, const std::string& line, const std::string& copy, int& n) {
    const CommandWords words(state.parsin, line, copy);
    // An empty or blank line is skipped silently.
    if (words.count() == 0) return;
    const std::string_view first = words.word(1);
    // A first word of fewer than four characters cannot be a keyword and is warned about. Longer
    // words are cut to four characters below, so only those four are compared.
    if (first.size() < 4) {
        static const Format short_command(
            "(' INTPRT> *Warning* Commands must be more than 3 letters  > ', a, "
            "'   IGNORED')");
        short_command.write(state.terminal, {std::string(first)});
        return;
    }
    const std::string keyword(first.substr(0, 4));
    // 0 means not found; cmdkey is searched 1-based up to ncmd, and the first match gives the
    // command number.
    int command = 0;
    for (int k = 1; k <= state.comand.ncmd; ++k) {
        if (state.comand.cmdkey[static_cast<std::size_t>(k - 1)] == keyword) {
            command = k;
            break;
        }
    }
    // An unknown keyword is warned about and the line is dropped; no state changes.
    if (command == 0) {
        static const Format unknown("(' INTPRT> *Warning* Unrecognized command  > ', a, '   IGNORED')");
        unknown.write(state.terminal, {keyword});
        return;
    }

    const int count = words.count();
    // Runs before the switch, so a handler never sees a line with fewer words than its table entry
    // requires.
    for (const FewestWords& f : fewest_words) {
        if (f.keyword == keyword && is_ignored_for_too_few_words(state, keyword, count, f.words)) return;
    }
    // The underlying type is int, so a number with no enumerator matches no case and the line does
    // nothing.
    switch (static_cast<Command>(command)) {
        case Command::title:
            command_title(state, words);
            break;
        case Command::resolution:
            command_resolution(state, words);
            break;
        case Command::a_cell:
            // The A crystal is index 0 and the B crystal index 1 here, while the symmetry commands
            // use 1 and 2.
            command_cell(state, words, 0, keyword);
            break;
        case Command::radius:
            command_radius(state, words);
            break;
        case Command::origin:
            set_or_toggle(state.cntrol.iorig, words);
            break;
        case Command::a_symmetry:
            command_symmetry(state, words, 1);
            break;
        case Command::b_symmetry:
            command_symmetry(state, words, 2);
            break;
        // COMM is accepted so that a comment line raises no unknown-command warning, and it
        // changes nothing.
        case Command::comment:
            break;
        case Command::print_file:
            command_file_name(state, state.lunits.prtfil, words, keyword);
            break;
        case Command::a_observed:
            command_observed_data(state, state.cntrol.iaobs, state.acryst.file, words, keyword);
            break;
        case Command::polar:
            // POLA and EULE keep the first three characters of word 2, ORTH below keeps five;
            // shorter words leave the code unchanged.
            store_code(state.angtyp.polcon, words, 2, 3);
            break;
        case Command::euler:
            store_code(state.angtyp.eulcon, words, 2, 3);
            break;
        case Command::a_format:
            // A one-letter format (C, H or S), a format typed in parentheses or bare text wrapped
            // in them; the field length cuts a long one with a warning.
            store_format(state.acryst.format, words, 2, keyword, state.terminal);
            break;
        case Command::local_axis:
            command_local_axis(state, words);
            break;
        case Command::a_power:
            // The name stored with the power is this literal, equal to the keyword; the power
            // changes only when its absolute value exceeds 0.3.
            store_power(state.acryst.power, state.acryst.power_command, "APOW", words, 2);
            break;
        case Command::orthogonalisation:
            store_code(state.angtyp.orthcd, words, 2, 5);
            break;
        case Command::a_cutoffs:
            // Each of the three values changes only when accepted: a sigma cut-off between 0 and
            // 30, and positive lowest and highest F; anything else keeps the old value.
            store_cutoffs(state.acryst.sigcut, state.acryst.fmin, state.acryst.fmax, words, 2);
            break;
        case Command::large_term_cutoff:
            command_large_term_cutoff(state, words);
            break;
        case Command::shells:
            command_shells(state, words);
            break;
        case Command::search_angles:
            command_search_angles(state, words);
            break;
        case Command::search_limit:
            command_search_limit(state, words);
            break;
        case Command::cross:
            set_or_toggle(state.cntrol.icros, words);
            break;
        case Command::peak:
            command_peak(state, words);
            break;
        case Command::map_file:
            command_map_file(state, words, keyword);
            break;
        case Command::output_angles:
            command_output_angles(state, words);
            break;
        case Command::box:
            command_box(state, words);
            break;
        case Command::b_cell:
            command_cell(state, words, 1, keyword);
            break;
        case Command::b_observed:
            command_observed_data(state, state.cntrol.ibobs, state.bcryst.file, words, keyword);
            break;
        case Command::b_format:
            store_format(state.bcryst.format, words, 2, keyword, state.terminal);
            break;
        case Command::b_power:
            store_power(state.bcryst.power, state.bcryst.power_command, "BPOW", words, 2);
            break;
        case Command::b_cutoffs:
            store_cutoffs(state.bcryst.sigcut, state.bcryst.fmin, state.bcryst.fmax, words, 2);
            break;
        case Command::stop:
            // The caller sees -1 in `n`; nothing else in the state changes.
            n = -1;
            break;
        case Command::a_fit:
            command_fit(state.fitfit.afit, state.fitfit.afitnm, words);
            break;
        case Command::b_fit:
            command_fit(state.fitfit.bfit, state.fitfit.bfitnm, words);
            break;
        case Command::self:
            set_or_toggle(state.cntrol.iself, words);
            break;
        case Command::local_rotation:
            // LOCR, MATR, SYMS and ANGL share one handler and differ only in the list they add to.
            command_list_entry(state, words, keyword, OrientationList::locr);
            break;
        case Command::matrix:
            command_list_entry(state, words, keyword, OrientationList::matr);
            break;
        case Command::evaluation_type:
            command_evaluation_type(state, words);
            break;
        case Command::test_angles:
            command_test_angles(state, words);
            break;
        case Command::translation_function:
            command_translation_function(state, words);
            break;
        case Command::fit_maps:
            command_fit_maps(state, words);
            break;
        case Command::local_evaluation:
            command_local_evaluation(state, words);
            break;
        case Command::update_rotation:
            command_update_rotation(state, words);
            break;
        case Command::rotation_cutoffs:
            command_cutoffs(state, words);
            break;
        case Command::sections:
            command_sections(state, words);
            break;
        case Command::contour_file:
            command_contour_file(state, words, keyword);
            break;
        case Command::contour_levels:
            command_contour_levels(state, words);
            break;
        case Command::prerotation:
            command_prerotation(state, words);
            break;
        case Command::import_map:
            command_import_map(state, words);
            break;
        case Command::contour_sections:
            command_contour_sections(state, words);
            break;
        case Command::crystal_c:
            // CXTA alone receives the raw line, its copy and `n` besides STOP.
            command_crystal_c(state, words, line, copy, n);
            break;
        case Command::real_space:
            command_real_space(state, words);
            break;
        case Command::symmetry_list:
            command_list_entry(state, words, keyword, OrientationList::syms);
            break;
        case Command::fast:
            // Unlike ORIG, SELF and CROS, a word other than T or F leaves the flag unchanged
            // instead of toggling it; the table also requires word 2 to be present.
            set_true_or_false(state.cntrol.ifast, words, 2);
            break;
        case Command::particle_orientation:
            command_particle_orientation(state, words);
            break;
        case Command::coordinates:
            command_coordinates(state, words);
            break;
        case Command::refinement:
            command_refinement(state, words);
            break;
        case Command::rigid_group:
            command_rigid_group(state, words);
            break;
        case Command::locked_translation:
            command_locked_translation(state, words);
            break;
        case Command::peak_fit:
            command_peak_fit(state, words);
            break;
        case Command::local_interpolation:
            set_true_or_false(state.cntrol.iloci, words, 2);
            break;
        case Command::normalise:
            command_normalise(state, words);
            break;
        case Command::angle_list:
            command_list_entry(state, words, keyword, OrientationList::angl);
            break;
        case Command::cross_relations:
            command_cross_relations(state, words);
            break;
        case Command::symmetry_related:
            // SYMR follows the same T, F or unchanged rule as FAST and LOCI.
            set_true_or_false(state.cntrol.isymr, words, 2);
            break;
    }
}

}  // namespace kova

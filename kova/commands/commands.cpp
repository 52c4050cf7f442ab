// The command interpreter of kova.
#include "kova/commands/commands.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string_view>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/map_commands.hpp"
#include "foundations/crystal/symmetry.hpp"
#include "kova/commands/command_words.hpp"
#include "kova/commands/crystal_c_commands.hpp"
#include "kova/commands/orientation_lists.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;

namespace {

[[noreturn]] void not_enough_arguments(std::string_view keyword) {
    foundations::raise_fatal(
        FatalKind::terminate,
        {"", std::string(" INTPRT> *Fatal* Not enough arguments  > ").append(keyword), " PROGRAM ABORT"});
}

/// The commands that do nothing with fewer words than these (the keyword counted): they are ignored,
/// with a warning. Commands missing here either work alone (toggles, LOCA, LOCF, P1PC, GLTF) or end
/// the run when their values are missing.
struct FewestWords {
    std::string_view keyword;
    int words;
};
constexpr FewestWords fewest_words[] = {
    {"TITL", 2}, {"RESO", 2}, {"RADI", 2}, {"ASYM", 2}, {"BSYM", 2}, {"PRIN", 2}, {"POLA", 2},
    {"EULE", 2}, {"AFOR", 2}, {"APOW", 2}, {"ORTH", 2}, {"ACUT", 2}, {"CUTO", 2}, {"NSHE", 2},
    {"SANG", 2}, {"PEAK", 2}, {"MAPF", 2}, {"OANG", 2}, {"BOXS", 2}, {"BFOR", 2}, {"BPOW", 2},
    {"BCUT", 2}, {"GEVA", 2}, {"TFUN", 5}, {"RCUT", 2}, {"SECT", 2}, {"CNTF", 2}, {"CNTL", 4},
    {"PRER", 7}, {"PELO", 2}, {"CNTS", 3}, {"CXTA", 3}, {"RSRF", 5}, {"FAST", 2}, {"COOR", 3},
    {"GROU", 4}, {"PKFI", 2}, {"LOCI", 2}, {"NORM", 2}, {"XCOR", 2}, {"SYMR", 2},
};

/// Whether a command (or a command and its option, e.g. "GLTF SLIM") has too few words to do
/// anything; if so, the warning that it is ignored.
bool is_ignored_for_too_few_words(State& state, std::string_view command, int count, int fewest) {
    if (count >= fewest) return false;
    static const Format warning("(' INTPRT> *Warning* Not enough arguments  > ', a, '   IGNORED')");
    warning.write(state.terminal, {command});
    return true;
}

/// ORIG, SELF and CROS: "T" sets, "F" clears, anything else (or no word) toggles.
void set_or_toggle(int& flag, const CommandWords& words) {
    const char c = words.count() >= 2 ? words.letter(2) : ' ';
    if (c == 'T') {
        flag = 1;
    } else if (c == 'F') {
        flag = 0;
    } else {
        flag = flag ? 0 : 1;
    }
}

/// FAST, LOCI, NORM, XCOR, SYMR and GLTF DIRE and PACK: word k "T" sets, "F" clears, anything
/// else (or no word) leaves the flag as it is.
void set_true_or_false(int& flag, const CommandWords& words, int k) {
    if (words.count() < k) return;
    const char c = words.letter(k);
    if (c == 'T') flag = 1;
    if (c == 'F') flag = 0;
}

/// A file name as typed from word k, into a field of file_name_length characters (cut with a
/// warning naming `command`).
void store_file_name(State& state, std::string& field, const CommandWords& words, int k,
                     std::string_view command) {
    store_text(field, words.typed(k), file_name_length, command, state.terminal);
}

/// The first `length` characters of word k, when it has that many.
void store_code(std::string& field, const CommandWords& words, int k, std::size_t length) {
    if (words.count() < k || words.word(k).size() < length) return;
    field = std::string(words.word(k).substr(0, length));
}

void command_title(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    const std::string text(words.typed_from(2));
    const int length = static_cast<int>(text.size());
    std::string title(static_cast<std::size_t>(std::max(0, 64 - (length - 1) / 2)), ' ');
    title += text;
    title.resize(110, ' ');
    title += fixed_text(state.lunits.versn, 22);
    state.lunits.title = title;
}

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

void command_search_limit(State& state, const CommandWords& words) {
    if (words.count() < 5) not_enough_arguments("SLIM");
    auto& slim = state.slimtz.slim;
    if (slim[0][2] >= -999 && slim[1][2] >= -999 && slim[2][2] >= -999) {
        static const Format warning(
            "(' INTPRT> *Warning* Unnecessary definition of search limit -- IGNORED')");
        warning.write(state.terminal);
        return;
    }
    int k = words.integer_value(2);
    if (k < 1 || k > 3) {
        k = 0;
        for (int j = 1; j <= 3; ++j) {
            if (slim[static_cast<std::size_t>(j - 1)][2] < -999) {
                k = j;
                break;
            }
        }
    }
    for (int j = 0; j < 3; ++j) {
        const real value = words.real_value(3 + j);
        if (value > -1000 && value < 1000)
            slim[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(j)] = value;
    }
}

void command_peak(State& state, const CommandWords& words) {
    slimtz& limits = state.slimtz;
    if (words.count() >= 2) {
        const real t = words.real_value(2);
        if (t > 0 && t < 10) limits.pkcut = t;
    }
    if (words.count() >= 3) {
        const int n = words.integer_value(3);
        if (n >= 1 && n <= MAXPKS) limits.npklst = n;
    }
    if (words.count() >= 4) {
        store_file_name(state, state.lunits.mapfil, words, 4, "PEAK");
        state.cntrol.imapin = 1;
    }
}

void command_box(State& state, const CommandWords& words) {
    for (int j = 0; j < 3 && j + 2 <= words.count(); ++j) {
        int size = words.integer_value(j + 2);
        if (size < 1 || size > MAXBOX) continue;
        if (size % 2 == 0) ++size;
        state.slimtz.boxs[static_cast<std::size_t>(j)] = size;
    }
}

void command_local_axis(State& state, const CommandWords& words) {
    if (words.count() < 4) not_enough_arguments("LOCS");
    locaxs& axes = state.locaxs;
    if (axes.naxis >= MAXLAX) {
        foundations::raise_fatal(
            FatalKind::terminate,
            {"", " INTPRT> *Fatal* Too many local symmetry axis. Maximum is 10", " PROGRAM ABORT"});
    }
    const auto n = static_cast<std::size_t>(axes.naxis);
    for (int j = 0; j < 3; ++j) axes.axang[n][static_cast<std::size_t>(j)] = words.real_value(j + 2);
    if (words.count() >= 5) {
        const real v = words.real_value(5);
        if (v > 0) {
            if (v < 10) {
                axes.axfold[n] = static_cast<int>(v);
            } else {
                // A rotation angle in degrees; a whole number of turns gives no fold (0).
                const real turn = std::fmod(v, 360.0f);
                axes.axfold[n] = turn > 0 ? static_cast<int>(360.0f / turn + 0.5f) : 0;
            }
        }
    }
    if (words.count() >= 6) axes.axtype[n] = words.letter(6);
    ++axes.naxis;
    gtmatx(state, OrientationList::locs);
}

/// LOCR, MATR, SYMS and ANGL: appends an orientation (three angles and, from word 5, a type letter).
void command_list_entry(State& state, const CommandWords& words, std::string_view keyword,
                        OrientationList list) {
    if (words.count() < 4) not_enough_arguments(keyword);
    const OrientationListView view = orientation_list(state, list);
    if (view.count >= MAXSHO) {
        foundations::raise_fatal(
            FatalKind::terminate,
            {"", " INTPRT> *Fatal* Too many input angles. Maximum is 10", " PROGRAM ABORT"});
    }
    const auto n = static_cast<std::size_t>(view.count);
    for (int j = 0; j < 3; ++j) view.angles[n][static_cast<std::size_t>(j)] = words.real_value(j + 2);
    if (words.count() >= 5) view.codes[n][0] = words.letter(5);
    ++view.count;
    gtmatx(state, list);
}

/// AFIT and BFIT: toggle; when switching on, word 2 names the data (8 characters as typed) and a
/// fourth word must read as an integer.
void command_fit(int& flag, std::string& name, const CommandWords& words) {
    flag = flag ? 0 : 1;
    if (!flag) return;
    if (words.count() >= 2) name = fixed_text(words.typed(2), 8);
    if (words.count() >= 4) words.integer_value(4);
}

void command_test_angles(State& state, const CommandWords& words) {
    state.cntrol.iloca = 1;
    if (words.count() == 1) return;
    if (words.count() < 4) not_enough_arguments("LOCA");
    for (int j = 0; j < 3; ++j) {
        state.loksym.tstang[static_cast<std::size_t>(j)] = reduce_degrees(words.real_value(j + 2));
    }
}

void command_translation_function(State& state, const CommandWords& words) {
    if (words.count() < 5) return;
    tfuncn& search = state.tfuncn;
    state.cntrol.itfun = 1;
    const int type = words.integer_value(2);
    if (type >= 1 && type <= 3) search.tftype = type;
    for (int j = 0; j < 3; ++j)
        search.tfang[static_cast<std::size_t>(j)] = reduce_degrees(words.real_value(j + 3));
    if (search.tftype == 1 && words.count() >= 6) {
        const real p = words.real_value(6);
        if (p > 0) search.tfpar = p;
    } else if (search.tftype == 2 && words.count() >= 6) {
        const real p = words.real_value(6);
        if (std::fabs(p) < 100) search.tfpar = p;
    } else if (search.tftype == 3 && words.count() >= 8) {
        real* const location[3] = {&search.tfpar, &search.tfpar2[0], &search.tfpar2[1]};
        for (int j = 0; j < 3; ++j) {
            const real x = words.real_value(j + 6);
            if (std::fabs(x) < 2) *location[j] = x;
        }
    }
}

void command_fit_maps(State& state, const CommandWords& words) {
    state.cntrol.ilocf = 1;
    if (words.count() >= 2) {
        const real step = std::fabs(words.real_value(2));
        if (step > 0.05f) state.miscel.lfstep = step;
    }
    if (words.count() >= 3) {
        const real range = std::fabs(words.real_value(3));
        if (range > 0.5f) state.miscel.lfrang = range;
    }
}

/// LOCU and LOCO: the single entry's three angles and, from word 5, its type letter.
void store_single_entry(Triple& angles, std::string& code, const CommandWords& words) {
    for (int j = 0; j < 3; ++j) angles[static_cast<std::size_t>(j)] = words.real_value(j + 2);
    if (words.count() >= 5) code[0] = words.letter(5);
}

void command_update_rotation(State& state, const CommandWords& words) {
    if (words.count() < 4) not_enough_arguments("LOCU");
    state.cntrol.ilocu = 1;
    store_single_entry(state.updati.anlocu, state.updati.cdlocu, words);
    gtmatx(state, OrientationList::locu);
}

void command_particle_orientation(State& state, const CommandWords& words) {
    if (words.count() < 4) not_enough_arguments("LOCO");
    updati& entries = state.updati;
    const Triple kept_angles = entries.anloco;
    const std::string kept_code = entries.cdloco;
    store_single_entry(entries.anloco, entries.cdloco, words);
    if (!gtmatx(state, OrientationList::loco)) {
        // The previous orientation stays whole: its matrix, numbers and code agree.
        entries.anloco = kept_angles;
        entries.cdloco = kept_code;
    }
}

void command_cutoffs(State& state, const CommandWords& words) {
    if (words.count() >= 2) {
        const real low = words.real_value(2);
        if (low >= -10000 && low <= 5000) state.slimtz.rcutlo = low;
    }
    if (words.count() >= 3) {
        const real high = words.real_value(3);
        if (high > 0 && high <= 30) state.slimtz.rcuthi = high;
    }
}

/// kova's messages for the map commands.
const foundations::MapCommandOptions& map_command_options() {
    static const Format unknown(
        "(/, ' INTPRT> *Fatal* Unrecognized sectioning index ', a, /, "
        "' PROGRAM ABORT')");
    static const Format illegal(
        "(/, ' INTPRT> *Fatal* Illegal sectioning information ', 3i4, /, "
        "' PROGRAM ABORT')");
    static const Format too_many("(' INTPRT> *Warning* Too many contour types -- IGNORED')");
    static const foundations::MapCommandOptions options{unknown, illegal, too_many, false, MAXLIN};
    return options;
}

void command_sections(State& state, const CommandWords& words) {
    miscel& section = state.miscel;
    if (const auto axes = foundations::read_section_axes(words, section.down, map_command_options())) {
        section.sectax = axes->section;
        section.across = axes->across;
        section.down = axes->down;
    }
}

void command_contour_levels(State& state, const CommandWords& words) {
    foundations::add_contour_level_set(words, state.contor.nlset, state.contor.level, state.contor.lstyle,
                                       map_command_options(), state.terminal);
}

/// PRER: a direction from words first..first + 2; a third word starting with "P" makes the first
/// two polar angles, marked by -999 in the third place.
void store_direction(Triple& direction, const CommandWords& words, int first) {
    direction[0] = words.real_value(first);
    direction[1] = words.real_value(first + 1);
    direction[2] = words.letter(first + 2) == 'P' ? -999.0f : words.real_value(first + 2);
}

void command_prerotation(State& state, const CommandWords& words) {
    if (words.count() < 7) return;
    store_direction(state.proret.dira, words, 2);
    store_direction(state.proret.dirb, words, 5);
    state.cntrol.iprer = 1;
}

void command_import_map(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    fitfit& import = state.fitfit;
    import.impnam = fixed_text(words.word(2), 8);
    store_file_name(state, import.import_file_as_typed, words, 2, "PELO");
    import.impmap = 1;
    if (words.count() >= 3) {
        const int count = words.integer_value(3);
        if (count >= 1) state.acryst.nrefin = count;
    }
    if (words.count() >= 4) {
        const int count = words.integer_value(4);
        if (count >= 1) state.bcryst.nbigin = count;
    }
}

void command_contour_sections(State& state, const CommandWords& words) {
    foundations::read_contour_sections(words, state.contor.sect1, state.contor.sect2);
}

void command_real_space(State& state, const CommandWords& words) {
    if (words.count() < 5) return;
    const char option = words.letter(2);
    const std::string_view options = "RAB";
    const auto vector = options.find(option);
    if (vector == std::string_view::npos) {
        static const Format unknown(
            "(' INTPRT> *Warning* Unrecognized RSRF command option >', a, '. -- IGNORED')");
        unknown.write(state.terminal, {std::string(1, option)});
        return;
    }
    miscel& search = state.miscel;
    for (int j = 0; j < 3; ++j) search.rsrfv[vector][static_cast<std::size_t>(j)] = words.real_value(j + 3);
    if (words.count() >= 6 && words.letter(6) == 'S') {
        if (search.rsrfty != 0) {
            static const Format again(
                "(' INTPRT> *Warning* RSRF search option already activated. This one is ignored.')");
            again.write(state.terminal);
        } else {
            search.rsrfty = static_cast<int>(vector) + 1;
        }
    }
}

void command_coordinates(State& state, const CommandWords& words) {
    if (words.count() < 3) return;
    const std::string_view option = words.word(2).substr(0, 2);
    atmdat& model = state.atmdat;
    if (option == "BO" || option == "BZ") {
        const real b = words.real_value(3);
        if (b > 2 && b < 50) (option == "BO" ? model.bover : model.bzero) = b;
    } else if (option == "IN") {
        store_file_name(state, state.pcrefi.pdbinp, words, 3, "COOR IN");
    } else if (option == "OU") {
        store_file_name(state, state.pcrefi.pdbout, words, 3, "COOR OU");
    }
}

void command_refinement(State& state, const CommandWords& words) {
    pcrefi& refinement = state.pcrefi;
    state.cntrol.ip1pc = 1;
    if (words.count() >= 2) {
        const int peaks = words.integer_value(2);
        if (peaks >= 1 && peaks <= 200) refinement.npcpk = peaks;
    }
    if (words.count() >= 3) {
        const int cycles = words.integer_value(3);
        if (cycles >= 1 && cycles <= 20) refinement.ncycle = cycles;
    }
    if (words.count() >= 4) {
        const real cut = words.real_value(4);
        if (cut >= 0.1f && cut <= 3.0f) refinement.pccut = cut;
    }
}

void command_rigid_group(State& state, const CommandWords& words) {
    if (words.count() < 4) return;
    const int group = words.integer_value(2);
    if (group < 1) return;
    if (group > max_rigid_groups) {
        static const Format too_high(
            "(' INTPRT> *Warning* Rigid group number [', i2, '] exceeds the maximum', /, "
            "' INTPRT> This rigid group will be ignored')");
        too_high.write(state.terminal, {group});
        return;
    }
    pcrefi& groups = state.pcrefi;
    const auto g = static_cast<std::size_t>(group - 1);
    if (groups.nrange[g] >= max_residue_ranges) {
        static const Format too_many(
            "(' INTPRT> *Warning* Number of residue ranges exceeded the maximum [10]', /, "
            "' INTPRT> This residue range will be ignored')");
        too_many.write(state.terminal);
        return;
    }
    auto& range = groups.grange[g][static_cast<std::size_t>(groups.nrange[g])];
    range[0] = fixed_text(words.word(3), 6);
    range[1] = fixed_text(words.word(4), 6);
    ++groups.nrange[g];
}

void command_locked_translation(State& state, const CommandWords& words) {
    state.cntrol.igltf = 1;
    if (words.count() < 2 || words.word(2).size() < 4) return;
    const std::string option(words.word(2).substr(0, 4));
    glpctf& locked = state.glpctf;
    const int count = words.count();
    // Every known option but 0000 takes a value, SLIM four; an unknown one gets its own warning.
    constexpr std::string_view with_value[] = {"CUTO", "DIRE", "MAPF", "OUTP",
                                               "OVER", "PACK", "RADI", "RFPE"};
    const bool takes_value =
        std::find(std::begin(with_value), std::end(with_value), option) != std::end(with_value);
    const int fewest = option == "SLIM" ? 6 : takes_value ? 3 : 2;
    if (is_ignored_for_too_few_words(state, "GLTF " + option, count, fewest)) return;
    if (option == "0000") {
    } else if (option == "CUTO") {
        const real cut = words.real_value(3);
        if (cut > 0.9f && cut < 3.1f) locked.glcut = cut;
    } else if (option == "DIRE") {
        set_true_or_false(state.cntrol.idire, words, 3);
    } else if (option == "MAPF") {
        store_file_name(state, locked.gmapf, words, 3, "GLTF MAPF");
    } else if (option == "OUTP") {
        const int kind = words.integer_value(3);
        if (kind >= 1 && kind <= 2) locked.ioutp = kind;
        if (count >= 4) {
            const int peaks = words.integer_value(4);
            if (peaks >= 1 && peaks <= 5) locked.noutpk = peaks;
        }
    } else if (option == "OVER") {
        const int contacts = words.integer_value(3);
        if (contacts >= 2 && contacts <= 500) locked.novmax = contacts;
        if (count >= 4) {
            const real distance = words.real_value(4);
            if (distance > 2.4f && distance < 10.1f) locked.dcont = distance;
        }
    } else if (option == "PACK") {
        set_true_or_false(state.cntrol.ipack, words, 3);
    } else if (option == "RADI") {
        const real outer = words.real_value(3);
        if (outer > 5 && outer <= 150.1f) locked.rmax = outer;
        if (count >= 4) {
            const real inner = words.real_value(4);
            if (inner > 5 && inner < 40) locked.rmin = inner;
        }
    } else if (option == "RFPE") {
        const real x = words.real_value(3);
        if (x > 0.99f && x < 201) locked.nrfpe = static_cast<int>(std::lround(x));
        // A height fraction h is coded as 2000 + 100 (h + 2).
        if (x > -1.01f && x < 0.999f) locked.nrfpe = static_cast<int>((x + 2.0f) * 100.0f) + 2000;
    } else if (option == "SLIM") {
        const int axis = words.integer_value(3);
        if (axis < 1 || axis > 3) return;
        for (int j = 0; j < 3; ++j) {
            const real value = words.real_value(j + 4);
            if (value > -151 && value < 150.1f) {
                locked.gslim[static_cast<std::size_t>(axis - 1)][static_cast<std::size_t>(j)] = value;
            }
        }
    } else {
        static const Format unknown(
            "(' INTPRT> *Warning* Unrecognized GLTF command option >', a, '. -- IGNORED')");
        unknown.write(state.terminal, {option});
    }
}

void command_peak_fit(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    state.cntrol.ipkfi = 1;
    const int peaks = words.integer_value(2);
    if (peaks >= 1 && peaks <= 100) state.svpeak.nfit = peaks;
    if (words.count() >= 3) {
        const real cut = words.real_value(3);
        if (cut > 0.29f && cut < 5.1f) state.svpeak.fitcut = cut;
    }
}

/// ACEL and BCEL: the cell of crystal A or B (three values at least).
void command_cell(State& state, const CommandWords& words, std::size_t crystal, std::string_view keyword) {
    if (words.count() < 4) not_enough_arguments(keyword);
    store_cell(state.celdim.cell[crystal], words, 2);
}

/// RADI: the integration radius, when positive.
void command_radius(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    const real r = words.real_value(2);
    if (r > 0) state.slimtz.radius = r;
}

/// ASYM and BSYM: the symmetry of crystal 1 (A) or 2 (B) from the words after the keyword.
void command_symmetry(State& state, const CommandWords& words, int crystal) {
    if (words.count() < 2) return;
    foundations::symtns(crystal, words.upper_from(2), state.spgcym, state.terminal);
}

/// PRIN and MAPF: the print file or the map file.
void command_file_name(State& state, std::string& field, const CommandWords& words,
                       std::string_view keyword) {
    if (words.count() >= 2) store_file_name(state, field, words, 2, keyword);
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

/// SANG: the type of the search angles (the first letter of word 2).
void command_search_angles(State& state, const CommandWords& words) {
    if (words.count() >= 2) state.angtyp.srchty = std::string(1, words.letter(2));
}

/// OANG: the type of the output angles and their convention.
void command_output_angles(State& state, const CommandWords& words) {
    if (words.count() >= 2) state.angtyp.outty = std::string(1, words.letter(2));
    if (words.count() >= 3) state.angtyp.outcon = fixed_text(words.word(3), 3);
}

/// GEVA: the type of the G evaluation, 1 to 4.
void command_evaluation_type(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    const int type = words.integer_value(2);
    if (type >= 1 && type <= 4) state.geegee.gtype = type;
}

/// LOCE: toggle alone, "F..." clears, anything else sets.
void command_local_evaluation(State& state, const CommandWords& words) {
    if (words.count() < 2) {
        state.cntrol.iloce = state.cntrol.iloce ? 0 : 1;
    } else {
        state.cntrol.iloce = words.letter(2) == 'F' ? 0 : 1;
    }
}

/// CNTF: the contour plot file, as typed.
void command_contour_file(State& state, const CommandWords& words, std::string_view keyword) {
    if (words.count() >= 2)
        store_text(state.plotss.psfil, words.typed(2), plot_file_length, keyword, state.terminal);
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

/// XCOR: cross-relations on or off, and their number, 2 to 50.
void command_cross_relations(State& state, const CommandWords& words) {
    set_true_or_false(state.cntrol.ixcor, words, 2);
    if (words.count() < 3) return;
    const int relations = words.integer_value(3);
    if (relations >= 2 && relations <= 50) state.shouit.nxcor = relations;
}

/// Command numbers, in the order of the keywords of `comand` (TITL is 1).
enum class Command {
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

void intprt(State& state, const std::string& line, const std::string& copy, int& n) {
    const CommandWords words(state.parsin, line, copy);
    if (words.count() == 0) return;
    const std::string_view first = words.word(1);
    if (first.size() < 4) {
        static const Format short_command(
            "(' INTPRT> *Warning* Commands must be more than 3 letters  > ', a, "
            "'   IGNORED')");
        short_command.write(state.terminal, {std::string(first)});
        return;
    }
    const std::string keyword(first.substr(0, 4));
    int command = 0;
    for (int k = 1; k <= state.comand.ncmd; ++k) {
        if (state.comand.cmdkey[static_cast<std::size_t>(k - 1)] == keyword) {
            command = k;
            break;
        }
    }
    if (command == 0) {
        static const Format unknown("(' INTPRT> *Warning* Unrecognized command  > ', a, '   IGNORED')");
        unknown.write(state.terminal, {keyword});
        return;
    }

    const int count = words.count();
    for (const FewestWords& f : fewest_words) {
        if (f.keyword == keyword && is_ignored_for_too_few_words(state, keyword, count, f.words)) return;
    }
    switch (static_cast<Command>(command)) {
        case Command::title:
            command_title(state, words);
            break;
        case Command::resolution:
            command_resolution(state, words);
            break;
        case Command::a_cell:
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
        case Command::comment:
            break;
        case Command::print_file:
            command_file_name(state, state.lunits.prtfil, words, keyword);
            break;
        case Command::a_observed:
            command_observed_data(state, state.cntrol.iaobs, state.acryst.file, words, keyword);
            break;
        case Command::polar:
            store_code(state.angtyp.polcon, words, 2, 3);
            break;
        case Command::euler:
            store_code(state.angtyp.eulcon, words, 2, 3);
            break;
        case Command::a_format:
            store_format(state.acryst.format, words, 2, keyword, state.terminal);
            break;
        case Command::local_axis:
            command_local_axis(state, words);
            break;
        case Command::a_power:
            store_power(state.acryst.power, words, 2);
            break;
        case Command::orthogonalisation:
            store_code(state.angtyp.orthcd, words, 2, 5);
            break;
        case Command::a_cutoffs:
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
            command_file_name(state, state.lunits.mapfil, words, keyword);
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
            store_power(state.bcryst.power, words, 2);
            break;
        case Command::b_cutoffs:
            store_cutoffs(state.bcryst.sigcut, state.bcryst.fmin, state.bcryst.fmax, words, 2);
            break;
        case Command::stop:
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
            command_crystal_c(state, words, line, copy, n);
            break;
        case Command::real_space:
            command_real_space(state, words);
            break;
        case Command::symmetry_list:
            command_list_entry(state, words, keyword, OrientationList::syms);
            break;
        case Command::fast:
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
            set_true_or_false(state.cntrol.isymr, words, 2);
            break;
    }
}

}  // namespace kova

// kova's commands of the rotation search.
#include "kova/commands/search_commands.hpp"

#include <cmath>
#include <string>
#include <string_view>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "kova/commands/command_words.hpp"
#include "kova/commands/orientation_lists.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;

namespace {

/// LOCU and LOCO: the single entry's three angles and, from word 5, its type letter.
void store_single_entry(Triple& angles, std::string& code, const CommandWords& words) {
    // Words 2 to 4 become the three angles. A fifth word replaces only the first character of code
    // and leaves the rest, so a start-up "EZXZ" with type letter P becomes "PZXZ". code is assumed
    // non-empty.
    for (int j = 0; j < 3; ++j) angles[static_cast<std::size_t>(j)] = words.real_value(j + 2);
    if (words.count() >= 5) code[0] = words.letter(5);
}

/// PRER: a direction from words first..first + 2; a third word starting with "P" makes the first
/// two polar angles, marked by -999 in the third place.
void store_direction(Triple& direction, const CommandWords& words, int first) {
    direction[0] = words.real_value(first);
    direction[1] = words.real_value(first + 1);
    // letter gives the word's first letter in upper case, as the tests show ("polar" counts as P),
    // so any third word starting with p or P marks polar angles; otherwise that word is read as
    // the third coordinate.
    direction[2] = words.letter(first + 2) == 'P' ? -999.0f : words.real_value(first + 2);
}

}  // namespace

void command_search_limit(State& state, const CommandWords& words) {
    // Five words are needed: the keyword, the angle number and three values. Fewer ends the run
    // through not_enough_arguments.
    if (words.count() < 5) not_enough_arguments("SLIM");
    auto& slim = state.slimtz.slim;
    // A row whose third value is -999 or more counts as defined; start-up rows lie below -999.
    // With all three rows defined the command only warns, even with an explicit angle number.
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
    // Each of words 3..5 is written to its own column only when strictly inside (-1000, 1000); any
    // other value leaves that column as it was. With rows 1 and 2 filled, "SLIM 9 -10 1000 4"
    // writes -10 and 4 to row 3 and keeps its middle value.
    for (int j = 0; j < 3; ++j) {
        const real value = words.real_value(3 + j);
        if (value > -1000 && value < 1000)
            slim[static_cast<std::size_t>(k - 1)][static_cast<std::size_t>(j)] = value;
    }
}

void command_box(State& state, const CommandWords& words) {
    // Reads up to three sizes from words 2..4 and stops at the last word, so "BOXS 5" changes only
    // the first box.
    for (int j = 0; j < 3 && j + 2 <= words.count(); ++j) {
        int size = words.integer_value(j + 2);
        // A size outside 1..MAXBOX leaves its box unchanged. An even size is raised to the next
        // odd one, so "BOXS 4 2 7" stores 5 and 3 and keeps the third box at 3.
        if (size < 1 || size > MAXBOX) continue;
        if (size % 2 == 0) ++size;
        state.slimtz.boxs[static_cast<std::size_t>(j)] = size;
    }
}

void command_local_axis(State& state, const CommandWords& words) {
    // The keyword and three angles are required; the fold and type words are optional.
    if (words.count() < 4) not_enough_arguments("LOCS");
    locaxs& axes = state.locaxs;
    // The check comes before any write, so the arrays at index naxis are never written once MAXLAX
    // axes exist.
    if (axes.naxis >= MAXLAX) {
        foundations::raise_fatal(
            FatalKind::terminate,
            {"", " INTPRT> *Fatal* Too many local symmetry axis. Maximum is 10", " PROGRAM ABORT"});
    }
    // The new axis goes at index naxis. naxis rises only after all its fields are set.
    const auto n = static_cast<std::size_t>(axes.naxis);
    for (int j = 0; j < 3; ++j) axes.axang[n][static_cast<std::size_t>(j)] = words.real_value(j + 2);
    if (words.count() >= 5) {
        const real v = words.real_value(5);
        // A value of zero or less keeps the fold already there (2 for "0" and "-3" in the tests).
        // Below 10 the value is a fold count and is truncated, so 9.9 gives 9.
        if (v > 0) {
            if (v < 10) {
                axes.axfold[n] = static_cast<int>(v);
            } else {
                // A rotation angle in degrees; a whole number of turns gives no fold (0).
                const real turn = std::fmod(v, 360.0f);
                // 120 gives 360 / 120 + 0.5 = 3.5, so 3; 480 reduces to 120 and also gives 3; 350
                // gives 1.03 + 0.5, so 1.
                axes.axfold[n] = turn > 0 ? static_cast<int>(360.0f / turn + 0.5f) : 0;
            }
        }
    }
    // The type letter comes from word 6; "euler" stores E.
    if (words.count() >= 6) axes.axtype[n] = words.letter(6);
    ++axes.naxis;
    // gtmatx is called with the count already raised. Its result is not used here, unlike in
    // command_particle_orientation.
    gtmatx(state, OrientationList::locs);
}

/// LOCR, MATR, SYMS and ANGL: appends an orientation (three angles and, from word 5, a type letter).
void command_list_entry(State& state, const CommandWords& words, std::string_view keyword,
                        OrientationList list) {
    // keyword only names the command in the fatal message. The same four-word minimum holds for
    // all four lists.
    if (words.count() < 4) not_enough_arguments(keyword);
    const OrientationListView view = orientation_list(state, list);
    // The same MAXSHO limit applies to whichever list is selected.
    if (view.count >= MAXSHO) {
        foundations::raise_fatal(
            FatalKind::terminate,
            {"", " INTPRT> *Fatal* Too many input angles. Maximum is 10", " PROGRAM ABORT"});
    }
    // Appends at index count. A fifth word replaces only the first character of the entry's code.
    // count is raised before gtmatx is called.
    const auto n = static_cast<std::size_t>(view.count);
    for (int j = 0; j < 3; ++j) view.angles[n][static_cast<std::size_t>(j)] = words.real_value(j + 2);
    if (words.count() >= 5) view.codes[n][0] = words.letter(5);
    ++view.count;
    gtmatx(state, list);
}

void command_test_angles(State& state, const CommandWords& words) {
    // iloca is set before the word count is checked, so "LOCA" alone switches the test on with the
    // start-up angles 10, 20, 30. Two or three words end the run.
    state.cntrol.iloca = 1;
    if (words.count() == 1) return;
    if (words.count() < 4) not_enough_arguments("LOCA");
    for (int j = 0; j < 3; ++j) {
        // reduce_degrees brings each angle into [0, 360): -30 gives 330, 400 gives 40 and -360
        // gives a positive 0, as the tests show.
        state.loksym.tstang[static_cast<std::size_t>(j)] = reduce_degrees(words.real_value(j + 2));
    }
}

void command_translation_function(State& state, const CommandWords& words) {
    // With fewer than five words (keyword, type and three angles), the command returns before
    // storing anything, so itfun stays 0.
    if (words.count() < 5) return;
    tfuncn& search = state.tfuncn;
    state.cntrol.itfun = 1;
    const int type = words.integer_value(2);
    // A type outside 1..3 keeps the previous tftype, and that older type decides which parameter
    // is read below. From the start-up type 0, no parameter is read.
    if (type >= 1 && type <= 3) search.tftype = type;
    for (int j = 0; j < 3; ++j)
        search.tfang[static_cast<std::size_t>(j)] = reduce_degrees(words.real_value(j + 3));
    // Type 1 takes word 6 only when it is positive, so -2 keeps the old value.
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
    // ilocf is set even without values. Both values are taken as absolute: the step must exceed
    // 0.05 and the range 0.5. "LOCF 0.04 -3" keeps the step and stores a range of 3.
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

void command_update_rotation(State& state, const CommandWords& words) {
    if (words.count() < 4) not_enough_arguments("LOCU");
    // ilocu is set before the angles are stored. The result of gtmatx is not used here.
    state.cntrol.ilocu = 1;
    store_single_entry(state.updati.anlocu, state.updati.cdlocu, words);
    gtmatx(state, OrientationList::locu);
}

void command_particle_orientation(State& state, const CommandWords& words) {
    if (words.count() < 4) not_enough_arguments("LOCO");
    updati& entries = state.updati;
    // The copies are taken before store_single_entry overwrites the entry, so they can be put
    // back.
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
    // Each bound is checked on its own: low in [-10000, 5000] and high in (0, 30]. "RCUT 100 31"
    // stores 100 and keeps the old high cut-off.
    if (words.count() >= 2) {
        const real low = words.real_value(2);
        if (low >= -10000 && low <= 5000) state.slimtz.rcutlo = low;
    }
    if (words.count() >= 3) {
        const real high = words.real_value(3);
        if (high > 0 && high <= 30) state.slimtz.rcuthi = high;
    }
}

void command_prerotation(State& state, const CommandWords& words) {
    // All six values are needed; with fewer, nothing is stored and iprer stays 0.
    if (words.count() < 7) return;
    store_direction(state.proret.dira, words, 2);
    store_direction(state.proret.dirb, words, 5);
    // iprer is set only after both directions are stored.
    state.cntrol.iprer = 1;
}

void command_real_space(State& state, const CommandWords& words) {
    if (words.count() < 5) return;
    // Only the first letter of word 2 selects the vector. R, A and B map to rsrfv rows 0, 1 and 2,
    // so "BCEN" selects B.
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
    // The vector is written before the S check, so a second S still stores its vector; only the
    // first S sets the search type.
    for (int j = 0; j < 3; ++j) search.rsrfv[vector][static_cast<std::size_t>(j)] = words.real_value(j + 3);
    // rsrfty 0 means no search yet. The first S stores the row plus one (1 to 3); any later S only
    // warns.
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

/// RADI: the integration radius, when positive.
void command_radius(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    const real r = words.real_value(2);
    // A zero or negative radius keeps the old one.
    if (r > 0) state.slimtz.radius = r;
}

/// SANG: the type of the search angles (the first letter of word 2).
void command_search_angles(State& state, const CommandWords& words) {
    // Only the first letter is kept, so "polar" stores "P".
    if (words.count() >= 2) state.angtyp.srchty = std::string(1, words.letter(2));
}

/// OANG: the type of the output angles and their convention.
void command_output_angles(State& state, const CommandWords& words) {
    if (words.count() >= 2) state.angtyp.outty = std::string(1, words.letter(2));
    // The convention is fitted to three characters, so "ZY" becomes "ZY ".
    if (words.count() >= 3) state.angtyp.outcon = fixed_text(words.word(3), 3);
}

/// GEVA: the type of the G evaluation, 1 to 4.
void command_evaluation_type(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    const int type = words.integer_value(2);
    // A value outside 1..4 keeps the previous type, so "GEVA 5" after "GEVA 4" leaves 4.
    if (type >= 1 && type <= 4) state.geegee.gtype = type;
}

/// LOCE: toggle alone, "F..." clears, anything else sets.
void command_local_evaluation(State& state, const CommandWords& words) {
    if (words.count() < 2) {
        // Without a word the flag toggles between 0 and 1. Otherwise a first letter F clears it
        // and any other letter sets it, so "LOCE X" sets it.
        state.cntrol.iloce = state.cntrol.iloce ? 0 : 1;
    } else {
        state.cntrol.iloce = words.letter(2) == 'F' ? 0 : 1;
    }
}

/// XCOR: cross-relations on or off, and their number, 2 to 50.
void command_cross_relations(State& state, const CommandWords& words) {
    set_true_or_false(state.cntrol.ixcor, words, 2);
    if (words.count() < 3) return;
    // The count comes from word 3 and is stored only within 2..50, so "XCOR T 51" keeps the
    // start-up 0.
    const int relations = words.integer_value(3);
    if (relations >= 2 && relations <= 50) state.shouit.nxcor = relations;
}

}  // namespace kova

// kova's commands of the model stages.
#include "kova/commands/model_commands.hpp"

#include <algorithm>
#include <cmath>
#include <string>
#include <string_view>

#include "foundations/text/format.hpp"
#include "kova/commands/command_words.hpp"

namespace kova {

using foundations::Format;

// The option is read from the first two letters of word 2, so BOVER and BO both select the overall
// B. A B value is kept only strictly between 2 and 50. Other values, and unknown options, are
// dropped without a message.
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

// P1PC switches the refinement on even with no values. Each value replaces the old one only when
// it is in range: for P1PC 50 30, npcpk becomes 50, but ncycle keeps its value because 30 is above
// 20.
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

// This needs four words: the 1-based group number, then the first and last residue of one range. A
// group number under 1 is dropped silently; one above max_rigid_groups gets a warning.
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
    // nrange[g] counts the ranges already stored for the group and is the index of the next one.
    // Capping it at max_residue_ranges keeps grange in bounds.
    if (groups.nrange[g] >= max_residue_ranges) {
        static const Format too_many(
            "(' INTPRT> *Warning* Number of residue ranges exceeded the maximum [10]', /, "
            "' INTPRT> This residue range will be ignored')");
        too_many.write(state.terminal);
        return;
    }
    auto& range = groups.grange[g][static_cast<std::size_t>(groups.nrange[g])];
    // Residue labels are kept as 6-character text, as fixed_text makes them from the words.
    range[0] = fixed_text(words.word(3), 6);
    range[1] = fixed_text(words.word(4), 6);
    ++groups.nrange[g];
}

void command_locked_translation(State& state, const CommandWords& words) {
    // The locked translation function is switched on by any GLTF line, even one with no option or
    // a rejected one.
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
    // SLIM needs six words (GLTF, SLIM, the axis and three limits), an option with a value needs
    // three, and any other option needs two. For example, GLTF OVER alone is ignored for too few
    // words. An unknown option needs only two, so it reaches the final warning.
    const int fewest = option == "SLIM" ? 6 : takes_value ? 3 : 2;
    if (is_ignored_for_too_few_words(state, "GLTF " + option, count, fewest)) return;
    // 0000 changes nothing beyond switching the function on above.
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
        // A count from 1 to 200 is rounded; for example, 12.6 is stored as 13.
        if (x > 0.99f && x < 201) locked.nrfpe = static_cast<int>(std::lround(x));
        // A height fraction h is coded as 2000 + 100 (h + 2).
        if (x > -1.01f && x < 0.999f) locked.nrfpe = static_cast<int>((x + 2.0f) * 100.0f) + 2000;
    } else if (option == "SLIM") {
        const int axis = words.integer_value(3);
        // An axis outside 1..3 drops the whole line without a message.
        if (axis < 1 || axis > 3) return;
        for (int j = 0; j < 3; ++j) {
            const real value = words.real_value(j + 4);
            // Each of the three limits is checked on its own, so an out-of-range value leaves only
            // its own slot unchanged.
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

}  // namespace kova

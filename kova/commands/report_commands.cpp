// kova's commands of the report stage.
#include "kova/commands/report_commands.hpp"

#include <string>
#include <string_view>

#include "foundations/text/format.hpp"
#include "foundations/text/map_commands.hpp"
#include "kova/commands/command_words.hpp"

namespace kova {

using foundations::Format;

namespace {

/// kova's messages for the map commands.
const foundations::MapCommandOptions& map_command_options() {
    // The formats and options are built once, on the first call, and shared by every map command;
    // MAXLIN is the limit passed to them.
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

}  // namespace

void command_peak(State& state, const CommandWords& words) {
    slimtz& limits = state.slimtz;
    // The threshold must be strictly between 0 and 10, and the list length between 1 and MAXPKS. A
    // value out of range keeps the old setting.
    if (words.count() >= 2) {
        const real t = words.real_value(2);
        if (t > 0 && t < 10) limits.pkcut = t;
    }
    if (words.count() >= 3) {
        const int n = words.integer_value(3);
        if (n >= 1 && n <= MAXPKS) limits.npklst = n;
    }
    if (words.count() >= 4) {
        // The old name is copied before store_file_name overwrites mapfil, so note_map_file_name
        // can compare the two names.
        const std::string previous = state.lunits.mapfil;
        store_file_name(state, state.lunits.mapfil, words, 4, "PEAK");
        // Map input is switched on whenever a fourth word is present.
        state.cntrol.imapin = 1;
        foundations::note_map_file_name(foundations::MapFileCommand::peak, previous, state.lunits.mapfil,
                                        state.map_file_named_by, state.terminal);
    }
}

void command_sections(State& state, const CommandWords& words) {
    miscel& section = state.miscel;
    // The current down axis is passed in. All three axes are replaced together, and only when
    // read_section_axes returns a result.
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

void command_import_map(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    fitfit& import = state.fitfit;
    import.impnam = fixed_text(words.word(2), 8);
    store_file_name(state, import.import_file_as_typed, words, 2, "PELO");
    import.impmap = 1;
    if (words.count() >= 3) {
        const int count = words.integer_value(3);
        // The reflection counts are taken only when they are 1 or more; a smaller value keeps the
        // previous count.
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

void command_peak_fit(State& state, const CommandWords& words) {
    if (words.count() < 2) return;
    // Peak fitting is switched on once word 2 is present, even when the peak count falls outside
    // 1..100 and is not kept.
    state.cntrol.ipkfi = 1;
    const int peaks = words.integer_value(2);
    if (peaks >= 1 && peaks <= 100) state.svpeak.nfit = peaks;
    if (words.count() >= 3) {
        const real cut = words.real_value(3);
        if (cut > 0.29f && cut < 5.1f) state.svpeak.fitcut = cut;
    }
}

/// CNTF: the contour plot file, as typed.
void command_contour_file(State& state, const CommandWords& words, std::string_view keyword) {
    // The file name is kept as typed, within plot_file_length characters, and keyword is passed to
    // store_text.
    if (words.count() >= 2)
        store_text(state.plotss.psfil, words.typed(2), plot_file_length, keyword, state.terminal);
}

}  // namespace kova

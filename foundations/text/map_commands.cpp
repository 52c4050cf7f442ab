// The map and contour commands both programs take alike.
#include "foundations/text/map_commands.hpp"

#include <cstddef>
#include <ostream>
#include <string>
#include <string_view>

#include "foundations/text/fatal.hpp"

namespace foundations {

// Only the first three characters of word 2 are read, so "1234" reads as "123". Each must be a
// digit from 1 to 3 and becomes one axis in order: section, then across, then down.
std::optional<SectionAxes> read_section_axes(const CommandWords& words, int previous_down,
                                             const MapCommandOptions& options) {
    // Word 1 is the command itself, so fewer than two words means no digits were given, and
    // nothing is returned.
    if (words.count() < 2) return std::nullopt;
    const std::string_view digits = words.word(2).substr(0, 3);
    std::array<int, 3> axes{};
    for (std::size_t k = 0; k < digits.size(); ++k) {
        const char c = digits[k];
        // Any other character ends the run with the program's unknown_axis message, whose one
        // field is that character.
        if (c < '1' || c > '3')
            raise_fatal(FatalKind::terminate, split_lines(options.unknown_axis.render({std::string(1, c)})));
        axes[k] = c - '0';
    }
    // The section axis is always the first digit. An empty word leaves every axis at 0, so the
    // check on repeated axes below ends the run.
    SectionAxes result{axes[0], 0, 0};
    if (digits.size() == 1) {
        // Row section-1 of this table gives the across and down axes: "SECT 1" gives 3 and 2,
        // "SECT 2" gives 1 and 3, "SECT 3" gives 2 and 1. The digit check keeps the row index
        // within 0 to 2.
        static constexpr std::array<std::array<int, 2>, 3> in_plane{{{3, 2}, {1, 3}, {2, 1}}};
        result.across = in_plane[static_cast<std::size_t>(result.section - 1)][0];
        result.down = in_plane[static_cast<std::size_t>(result.section - 1)][1];
        return result;
    }
    result.across = axes[1];
    if (digits.size() == 3) {
        result.down = axes[2];
    } else {
        // The axis the two leave: 1 + 2 leaves 3, 1 + 3 leaves 2, 2 + 3 leaves 1.
        const int remaining = 6 - result.section - result.across;
        // The sum falls outside 1 to 3 only when the two digits are equal: "11" leaves 4 and "33"
        // leaves 0, so the down axis keeps previous_down. "22" leaves 2, and the repeat check
        // below still catches it.
        result.down = remaining >= 1 && remaining <= 3 ? remaining : previous_down;
    }
    // Any axis named twice is fatal, for example "121" or "SECT 22".
    if (result.section == result.across || result.section == result.down || result.across == result.down) {
        // Only a two-digit SECT is affected by the option. When the option is set, the message
        // shows 0 for the down axis in place of the one just derived.
        if (digits.size() == 2 && options.illegal_pair_lists_no_down) result.down = 0;
        raise_fatal(FatalKind::terminate,
                    split_lines(options.illegal_axes.render({result.across, result.down, result.section})));
    }
    return result;
}

void add_contour_level_set(const CommandWords& words, int& level_sets, std::span<std::array<real, 3>> levels,
                           std::span<int> styles, const MapCommandOptions& options, std::ostream& terminal) {
    // Start, end and step must be present as words 2 to 4, so the command needs at least four
    // words.
    if (words.count() < 4) return;
    // When every slot is full, the warning is written and level_sets stays unchanged, so later
    // CNTL commands get the same warning.
    if (level_sets >= static_cast<int>(levels.size())) {
        options.too_many_level_sets.write(terminal);
        return;
    }
    const auto n = static_cast<std::size_t>(level_sets);
    // Words 2, 3 and 4 become the start, end and step of slot level_sets.
    for (int k = 0; k < 3; ++k) levels[n][static_cast<std::size_t>(k)] = words.real_value(k + 2);
    if (words.count() >= 5) {
        const int style = words.integer_value(5);
        // A style outside 1 to most_line_styles is ignored, and the slot keeps the style it
        // already had.
        if (style >= 1 && style <= options.most_line_styles) styles[n] = style;
    }
    // The count rises only after the slot is filled, so it always equals the number of stored
    // sets.
    ++level_sets;
}

void read_contour_sections(const CommandWords& words, int& first, int& last) {
    if (words.count() < 3) return;
    const int from = words.integer_value(2);
    const int to = words.integer_value(3);
    // A zero or negative value keeps that bound as it stood, so "CNTS 0 5" changes only the last
    // section.
    if (from > 0) first = from;
    if (to > 0) last = to;
}

void note_map_file_name(MapFileCommand command, std::string_view previous, std::string_view name,
                        MapFileCommand& named_by, std::ostream& terminal) {
    const MapFileCommand first = named_by;
    // named_by takes the new command even when no warning follows.
    named_by = command;
    const auto without_blanks = [](std::string_view field) {
        // For an all-blank field, find_last_not_of returns npos, and npos + 1 wraps to 0, which
        // gives an empty name.
        return field.substr(0, field.find_last_not_of(' ') + 1);
    };
    previous = without_blanks(previous);
    name = without_blanks(name);
    // No warning is given when nothing named the file before, when the same command names it
    // again, or when the trimmed names match.
    if (first == MapFileCommand::none || first == command || previous == name) return;
    static const Format replaced(
        "(' INTPRT> *Warning* The map file ',a,' replaces ',a,' named by ',a,': ',a,' is read, no map is written')");
    // The fields are the new name, the replaced name, the keyword of the earlier command, and the
    // new name again.
    replaced.write(terminal, {std::string(name), std::string(previous),
                              first == MapFileCommand::peak ? "PEAK" : "MAPF", std::string(name)});
}

}  // namespace foundations

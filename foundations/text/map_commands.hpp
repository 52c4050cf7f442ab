// The map and contour commands both programs take alike: SECT (the section axes), CNTL (a set of
// contour levels), CNTS (the sections to contour) and the one map-file name of MAPF and PEAK. Each
// program gives its own messages.
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

#include "foundations/numerics/constants.hpp"
#include "foundations/text/command_words.hpp"
#include "foundations/text/format.hpp"

namespace foundations {

/// A program's messages and limits for the map commands.
struct MapCommandOptions {
    /// SECT with a digit that is not 1 to 3 (fatal; one text field: the character).
    const Format& unknown_axis;
    /// SECT naming an axis twice (fatal; three integers: across, down, section).
    const Format& illegal_axes;
    /// CNTL when every level set is taken (a warning; the command is ignored).
    const Format& too_many_level_sets;
    /// Two digits naming one axis twice: true lists the down axis as 0; false lists the axis the
    /// two leave, or the down axis as it stood when they leave none.
    bool illegal_pair_lists_no_down;
    /// The highest line style a level set may take.
    int most_line_styles;
};

/// The section axis and the axes across and down the page.
struct SectionAxes {
    int section = 0;
    int across = 0;
    int down = 0;
};

/// SECT: the digits 1 to 3 of word 2 name the section axis, then the across and down axes; one
/// digit takes the other two in turn, two take the one they leave as the down axis. Nothing
/// without word 2; a wrong digit or an axis named twice ends the run with the program's message.
/// `previous_down` is the down axis as it stands.
std::optional<SectionAxes> read_section_axes(const CommandWords& words, int previous_down,
                                             const MapCommandOptions& options);

/// CNTL start end step [style]: appends a level set (its style kept when it is from 1 to the most
/// line styles); with fewer than three values nothing, with every set taken the warning.
void add_contour_level_set(const CommandWords& words, int& level_sets, std::span<std::array<real, 3>> levels,
                           std::span<int> styles, const MapCommandOptions& options, std::ostream& terminal);

/// CNTS first last: the first and last sections to contour, each kept when positive; nothing
/// with fewer than two values.
void read_contour_sections(const CommandWords& words, int& first, int& last);

/// The commands that set the one map-file name: MAPF (the map the run writes) and PEAK with a file
/// name (the stored map the run reads instead of searching).
enum class MapFileCommand { none, map_file, peak };

/// `command` has just stored `name` as the map-file name in place of `previous`, which `named_by`
/// had set (both as stored, blank-padded). When the other command had named another file, warns on
/// `terminal` that the new name replaces it: the run reads the map from `name` (PEAK's file flag
/// stands) and writes none. `named_by` becomes `command`.
void note_map_file_name(MapFileCommand command, std::string_view previous, std::string_view name,
                        MapFileCommand& named_by, std::ostream& terminal);

}  // namespace foundations

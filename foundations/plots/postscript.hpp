// What every PostScript file of the programs shares: the prologue, the line-style texts of the
// contour level sets, text made safe inside a PostScript string, and the path of one traced line.
#pragma once

#include <array>
#include <iosfwd>
#include <span>
#include <string>
#include <string_view>

#include "foundations/numerics/constants.hpp"

namespace foundations {

/// The PostScript texts of the seven contour line styles (CNTL's fourth number picks one).
inline constexpr std::array<std::string_view, 7> line_style_texts = {
    "0.1 setlinewidth",
    "0.5 setlinewidth",
    "1.0 setlinewidth",
    "0.1 setlinewidth [2] 0 setdash",
    "0.5 setlinewidth [2] 0 setdash",
    "0.1 setlinewidth [4 1] 0 setdash",
    "0.5 setlinewidth [4 1] 0 setdash",
};

/// The seven line-style texts as the contouring record of a program holds them.
std::array<std::string, line_style_texts.size()> line_style_strings();

/// How a program's prologue differs from the rotation-function program's.
struct PrologueVariant {
    std::size_t version_columns = 19;  ///< characters of the version text on the Creator line
    bool italic_font = false;          ///< adds the Times-Italic procedure TIfont after Cfont
    bool one_line_simbla = false;      ///< the first mark's head on one line
};

/// psinit: writes the prologue on `out`: the comment lines naming the program (the first
/// characters of `version`, columns 1-19 of `title`), the unit, font and alignment procedures and,
/// unless mode is 1, the five filled marks.
void psinit(int mode, std::ostream& out, std::string_view version, std::string_view title,
            const PrologueVariant& variant = {});

/// Text to stand between "(" and ")" in a PostScript string: "\", "(" and ")" escaped, so a
/// title or file name can neither end the string early nor add PostScript of its own.
std::string escape_postscript_string(std::string_view text);

/// Writes one line through the given page points (inches) as a PostScript path: "moveto" at the
/// first, "lineto" at the others with "currentpoint stroke moveto" before every 200th, "stroke"
/// after the last (also for a line without points).
void write_line_path(std::ostream& out, std::span<const std::array<real, 2>> page_points);

}  // namespace foundations

// The PostScript prologue, escaped strings and line paths.
#include "foundations/plots/postscript.hpp"

#include <ostream>

#include "foundations/text/format.hpp"

namespace foundations {

namespace {

// Columns first..first+count-1 (from 1) of `text`, blank-filled when it is shorter.
std::string columns(std::string_view text, std::size_t count) {
    // Takes at most `count` characters and then pads with blanks to exactly `count`. For example,
    // a title "Map" with count 19 becomes "Map" followed by 16 blanks, and a 25-character title is
    // cut to its first 19 characters.
    std::string result(text.substr(0, std::min(count, text.size())));
    result.resize(count, ' ');
    return result;
}

}  // namespace

// Copies each view into an owned string in the same order as line_style_texts, so index k of the
// result is style k of the constant.
std::array<std::string, line_style_texts.size()> line_style_strings() {
    std::array<std::string, line_style_texts.size()> texts;
    for (std::size_t k = 0; k < texts.size(); ++k) texts[k] = std::string(line_style_texts[k]);
    return texts;
}

// Writes the header comments first, then the procedures. Mode 1 stops after the font and alignment
// procedures, so symbolsiz and the five marks are written only for other modes.
void psinit(int mode, std::ostream& out, std::string_view version, std::string_view title,
            const PrologueVariant& variant) {
    // Cuts the version to variant.version_columns characters, 19 by default. Unlike the title, a
    // shorter version is not padded.
    const std::string_view version_cut =
        version.substr(0, std::min<std::size_t>(variant.version_columns, version.size()));
    out << "%!PS-ADOBE-\n"
        << "%%\n"
        << "%%Creator:Program " << version_cut << '\n'
        << "%%CreationDate:" << columns(title, 19) << ".\n"
        << "%%\n"
        << "%%\n"
        << " /inch {72 mul} def\n"
        << " /TRfont {/fontsiz exch def /Times-Roman findfont fontsiz scalefont setfont} def\n"
        << " /rshow {dup stringwidth pop neg 0 rmoveto show} def\n"
        << " /cshow {dup stringwidth pop -0.5 mul 0 rmoveto show} def\n"
        << " /Sfont {/fontsiz exch def /Symbol findfont fontsiz scalefont setfont} def\n"
        << " /Cfont {/fontsiz exch def /Courier findfont fontsiz scalefont setfont} def\n";
    // TIfont goes right after Cfont and before the mode check, so it is written even in mode 1.
    if (variant.italic_font) {
        out << " /TIfont {/fontsiz exch def /Times-Italic findfont fontsiz scalefont setfont} def\n";
    }
    if (mode == 1) return;
    out << " /symbolsiz 6 def      % size of the symbol\n";
    // Both branches define the same procedure; only the line break inside simbla's first part
    // differs, since a newline is white space to PostScript.
    if (variant.one_line_simbla) {
        out << " /simbla {gsave symbolsiz -0.5 mul symbolsiz 30 cos mul rmoveto currentpoint translate\n";
    } else {
        out << " /simbla {gsave symbolsiz -0.5 mul symbolsiz 30 cos mul \n"
            << "rmoveto currentpoint translate\n";
    }
    // Every mark procedure draws inside gsave and grestore and scales with symbolsiz, defined just
    // above as 6.
    out << "     6 {symbolsiz 0 lineto currentpoint translate -60 rotate} repeat\n"
        << "     closepath fill grestore} def\n"
        << " /simblb {gsave symbolsiz 54 cos mul neg symbolsiz 54 sin mul neg rmoveto \n"
        << "     currentpoint translate 0 0 moveto\n"
        << "     5 {symbolsiz 32 sin mul 2 mul 0 lineto currentpoint translate 72 rotate} repeat\n"
        << "     closepath fill grestore} def\n"
        << " /simblc {gsave currentpoint translate 0 0 moveto 0 symbolsiz 30 cos mul moveto\n"
        << "     symbolsiz 30 cos mul 0 lineto 0 symbolsiz neg 30 cos mul lineto symbolsiz neg 30 cos mul \n"
        << "     0 lineto closepath fill grestore} def\n"
        << " /simbld {gsave symbolsiz 30 cos mul neg dup 30 cos mul exch 30 sin mul rmoveto\n"
        << "     currentpoint translate 0 0 moveto\n"
        << "     3 {symbolsiz 30 cos mul 30 cos mul 2 mul 0 lineto currentpoint translate 120 rotate\n"
        << "     } repeat closepath fill grestore} def\n"
        << " /simble {gsave 30 cos dup 0.4 mul exch scale currentpoint symbolsiz 0 rmoveto\n"
        << "     symbolsiz 0.0 360.0 arc fill grestore} def\n";
}

// Puts a backslash before each backslash and parenthesis, so "a(b)" becomes "a\(b\)". The input
// size is only a lower bound for the reservation.
std::string escape_postscript_string(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char c : text) {
        if (c == '\\' || c == '(' || c == ')') result += '\\';
        result += c;
    }
    return result;
}

void write_line_path(std::ostream& out, std::span<const std::array<real, 2>> page_points) {
    // Both formats are built once and reused on every call: one blank, then two fixed-point fields
    // 10 wide with 5 decimals.
    static const Format point_line("(1x, f10.5, ' inch ', f10.5, ' inch ', a)");
    static const Format word_line("(1x, a)");
    for (std::size_t k = 0; k < page_points.size(); ++k) {
        const std::size_t number = k + 1;
        // Before points 201, 401 and so on, strokes the path so far and restarts it at the current
        // point, so the drawn line stays joined. A line of 450 points breaks before points 201 and
        // 401.
        if (number >= 2 && number % 200 == 1) word_line.write(out, {"currentpoint stroke moveto"});
        const auto& point = page_points[k];
        point_line.write(out, {static_cast<double>(point[0]), static_cast<double>(point[1]),
                               number == 1 ? "moveto" : "lineto"});
    }
    // Written even for an empty span, which then gives only the stroke line.
    word_line.write(out, {"stroke"});
}

}  // namespace foundations

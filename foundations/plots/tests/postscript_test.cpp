// The prologue as golden text, escaped strings and the breaks of a long line path.
#include "foundations/plots/postscript.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace foundations {
namespace {

// Splits text at newlines into lines without their line ends; a final newline adds no empty last
// line.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The twelve lines psinit writes in every mode, as exact text, for the version "KOVA - V4.5 -
// 12/10   " and a blank title.
const std::vector<std::string> basic_prologue = {
    "%!PS-ADOBE-",
    "%%",
    "%%Creator:Program KOVA - V4.5 - 12/10",
    "%%CreationDate:                   .",
    "%%",
    "%%",
    " /inch {72 mul} def",
    " /TRfont {/fontsiz exch def /Times-Roman findfont fontsiz scalefont setfont} def",
    " /rshow {dup stringwidth pop neg 0 rmoveto show} def",
    " /cshow {dup stringwidth pop -0.5 mul 0 rmoveto show} def",
    " /Sfont {/fontsiz exch def /Symbol findfont fontsiz scalefont setfont} def",
    " /Cfont {/fontsiz exch def /Courier findfont fontsiz scalefont setfont} def",
};

// The version's three trailing blanks fall beyond its first 19 characters, so the Creator line
// ends at "12/10".
TEST(PostScriptPrologue, ModeOneWritesTheTwelveBasicLines) {
    std::ostringstream out;
    psinit(1, out, "KOVA - V4.5 - 12/10   ", std::string(132, ' '));
    EXPECT_EQ(lines_of(out.str()), basic_prologue);
    EXPECT_EQ(out.str().substr(0, 2), "%!");
}

// Modes 0 and 2 write 18 more lines after the basic twelve, defining symbolsiz and symbol
// procedures such as simbla and simblb; only some of them are compared, among them those where a
// long definition breaks over lines.
TEST(PostScriptPrologue, OtherModesAddTheMarks) {
    for (const int mode : {0, 2}) {
        std::ostringstream out;
        psinit(mode, out, "KOVA - V4.5 - 12/10   ", std::string(132, ' '));
        const auto lines = lines_of(out.str());
        ASSERT_EQ(lines.size(), 30u);
        EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 12), basic_prologue);
        EXPECT_EQ(lines[12], " /symbolsiz 6 def      % size of the symbol");
        // Lines 14, 18 and 23 end with one blank; line 15 starts in column 1.
        EXPECT_EQ(lines[13], " /simbla {gsave symbolsiz -0.5 mul symbolsiz 30 cos mul ");
        EXPECT_EQ(lines[14], "rmoveto currentpoint translate");
        EXPECT_EQ(lines[17], " /simblb {gsave symbolsiz 54 cos mul neg symbolsiz 54 sin mul neg rmoveto ");
        EXPECT_EQ(lines[22], "     symbolsiz 30 cos mul 0 lineto 0 symbolsiz neg 30 cos mul lineto symbolsiz neg 30 cos mul ");
        EXPECT_EQ(lines[29], "     symbolsiz 0.0 360.0 arc fill grestore} def");
    }
}

// A version longer than 19 characters is cut there and a shorter one stays as it is; an empty
// title prints the same as a blank one.
TEST(PostScriptPrologue, VersionCutAtNineteenAndTitleColumns) {
    struct Case {
        std::string version;
        std::string title;
        std::string creator;
        std::string date;
    };
    // Trace of the first row: the title " 14-Dec-26 20:21:00 run" keeps its first 19 characters, "
    // 14-Dec-26 20:21:00", before the closing period, and the version keeps "ZU - V2.0 - 01/02/0".
    const Case table[] = {
        {"ZU - V2.0 - 01/02/03 extra", " 14-Dec-26 20:21:00 run", "%%Creator:Program ZU - V2.0 - 01/02/0",
         "%%CreationDate: 14-Dec-26 20:21:00."},
        {"short", "", "%%Creator:Program short", "%%CreationDate:                   ."},
    };
    for (const auto& row : table) {
        std::ostringstream out;
        psinit(1, out, row.version, row.title);
        const auto lines = lines_of(out.str());
        EXPECT_EQ(lines[2], row.creator);
        EXPECT_EQ(lines[3], row.date);
    }
}

TEST(PostScriptStrings, EscapesBackslashAndParentheses) {
    struct Case {
        std::string text;
        std::string escaped;
    };
    // Each backslash and parenthesis gets a backslash in front, so text such as ") showpage ("
    // stays inside one PostScript string instead of closing it; empty text stays empty.
    const Case table[] = {
        {"plain title", "plain title"},
        {"map (self) 10-3.5 A", "map \\(self\\) 10-3.5 A"},
        {"a\\b", "a\\\\b"},
        {") showpage (", "\\) showpage \\("},
        {"", ""},
    };
    for (const auto& row : table) EXPECT_EQ(escape_postscript_string(row.text), row.escaped) << row.text;
}

// After each 200 points the path is stroked and continued from the current point, so points 201
// and 401 (1-based) follow a break line: 450 point lines, two break lines and the final stroke
// make 453 lines.
TEST(PostScriptLinePath, LongLineBreaksBeforePoints201And401) {
    std::vector<std::array<real, 2>> points(450);
    // x steps by 0.01, so point index 200 sits at x = 2.00, the first point after the first break.
    for (std::size_t k = 0; k < points.size(); ++k) points[k] = {0.01f * static_cast<real>(k), 1.5f};
    std::ostringstream out;
    write_line_path(out, points);
    const auto lines = lines_of(out.str());
    ASSERT_EQ(lines.size(), 450u + 2u + 1u);
    EXPECT_EQ(lines[0], "    0.00000 inch    1.50000 inch moveto");
    EXPECT_EQ(lines[1], "    0.01000 inch    1.50000 inch lineto");
    EXPECT_EQ(lines[200], " currentpoint stroke moveto");
    EXPECT_EQ(lines[201], "    2.00000 inch    1.50000 inch lineto");
    EXPECT_EQ(lines[401], " currentpoint stroke moveto");
    EXPECT_EQ(lines.back(), " stroke");
    int moves = 0;
    // Only the first point is a plain moveto; the breaks start with currentpoint.
    for (const auto& line : lines) moves += line.ends_with(" moveto") && !line.starts_with(" currentpoint");
    EXPECT_EQ(moves, 1);
}

// An empty path still writes its closing stroke.
TEST(PostScriptLinePath, LineWithoutPointsIsOnlyStroked) {
    std::ostringstream out;
    write_line_path(out, {});
    EXPECT_EQ(out.str(), " stroke\n");
}

}  // namespace
}  // namespace foundations

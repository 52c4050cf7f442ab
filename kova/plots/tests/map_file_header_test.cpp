// Tests of the header records of kova's map file as read back: a stored command or symmetry
// record that does not read is named with the file, the record and the word, and blank lines are
// passed over where a record would start.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "kova/plots/map_file.hpp"
#include "kova/tests/map_session.hpp"

namespace kova {
namespace {

using test_support::fatal_lines_of;
using test_support::file_text;
using test_support::MapSession;
using test_support::temporary_file;

/// A cross map of 4 x 3 x 2 points with distinct values, written with `title` and returned as
/// text; without a title its title record is made blank (the writer's holds the program's
/// version), as a hand-made file's may be.
std::string written_map(const std::string& path, const std::string& title) {
    MapSession run;
    std::vector<std::string> commands{"ACEL 50 60 70 90 100 90",
                                      "ASYM X,Y,Z",
                                      "ASYM -X,1/2+Y,-Z",
                                      "BCEL 60 70 80 90 90 90",
                                      "BSYM X,Y,Z",
                                      "BSYM 1/2-X,-Y,1/2+Z",
                                      "AOBS a.hkl",
                                      "BOBS b.hkl",
                                      "RCUT -50 7"};
    if (!title.empty()) commands.insert(commands.begin(), "TITL " + title);
    run.commands(commands);
    run.state.cntrol.iself = 0;
    run.state.cntrol.icros = 1;
    run.grid(4, 3, 2, 0);
    for (int k = 1; k <= 2; ++k)
        for (int j = 1; j <= 3; ++j)
            for (int i = 1; i <= 4; ++i) run.at(i, j, k) = static_cast<real>(100 * k + 10 * j + i);
    run.state.lunits.mapfil = fixed_text(path, 72);
    mapout(run.state);
    std::string text = file_text(path);
    if (title.empty()) {
        const std::size_t end = text.find('\n');
        text.replace(0, end, std::string(end, ' '));
        std::ofstream(path, std::ios::trunc) << text;
    }
    return text;
}

void read_map(MapSession& run, const std::string& path) {
    run.state.lunits.mapfil = fixed_text(path, 72);
    run.state.cntrol.imapin = 1;
    mapinp(run.state);
}

/// `text` with `record` (and its line end) put in before its first line starting with `before`.
std::string with_record(std::string text, const std::string& record, const std::string& before) {
    const std::size_t at = text.find("\n" + before);
    EXPECT_NE(at, std::string::npos) << before;
    return text.insert(at + 1, record + "\n");
}

/// The file's line number of the first line starting with `start`.
std::size_t record_number(const std::string& text, const std::string& start) {
    const std::size_t at = text.find("\n" + start);
    std::size_t number = 2;
    for (std::size_t n = 0; n < at; ++n) number += text[n] == '\n' ? 1 : 0;
    return number;
}

// Regression: a stored record holding a value that does not read ended the run with the number
// reader's bare " RRREAD> *Fatal* Unrecognized character in number  > X0.000" (IIREAD for an
// integer), and a symmetry record with " SYMTNS> *Fatal* ...", naming neither the file nor the
// record. One row per kind of stored record, put in before "Stop".
TEST(MapFileHeader, AStoredRecordThatDoesNotReadNamesTheFileTheRecordAndTheWord) {
    struct Case {
        std::string record;
        std::string what;
    };
    const Case cases[] = {
        {" Radius     X0.000", "word 2, \"X0.000\", does not read as a number"},
        {" Gevaluate      2X", "word 2, \"2X\", does not read as a number"},
        {" Resolution     20.000    8.O00", "word 3, \"8.O00\", does not read as a number"},
        {" Acell     60.000   70.000   80.000   90.000   9O.000   90.000",
         "word 6, \"9O.000\", does not read as a number"},
        {" Asymmetry 1/2-x, -y, 1/2+q",
         "the symmetry operator \"1/2-X, -Y, 1/2+Q\" does not read (\"Q\" is no character of an operator)"},
        {" Acutoff      1.000    1.000    x.000", "word 4, \"X.000\", does not read as a number"},
        {" Bcell     6O.000   70.000   80.000   90.000   90.000   90.000",
         "word 2, \"6O.000\", does not read as a number"},
        {" Bsymmetry x, y, z, x",
         "the symmetry operator \"X, Y, Z, X\" does not read (it has more than three rows)"},
        {" Bsymmetry x, x, z",
         "the symmetry operator \"X, X, Z\" does not read (the determinant of its rotation is 0, not +1)"},
        {" Bcutoff      1.000  1.0E+99    0.000", "word 3, \"1.0E+99\", is beyond single precision"},
        {" Cxtal Cell     60.000   70.000   8O.000   90.000   90.000   90.000",
         "word 5, \"8O.000\", does not read as a number"},
        {" Cxtal Symmetry x+1/5, y, z",
         "the symmetry operator \"X+1/5, Y, Z\" does not read (a translation does not read)"},
        {" Cxtal Rejection      1.000    1.000    1.00a", "word 5, \"1.00A\", does not read as a number"},
        {" Cutoff      1.5O0", "word 2, \"1.5O0\", does not read as a number"},
        {" Rcutoff     25.000   2O.000", "word 3, \"2O.000\", does not read as a number"},
        {" Prerot      0.000    0.000    1.000    0.000    O.000    1.000",
         "word 6, \"O.000\", does not read as a number"},
        {" Rsrf Rotation      1.00000     2.0000Q     3.00000  Search",
         "word 4, \"2.0000Q\", does not read as a number"},
        {" TFUNction  2X", "word 2, \"2X\", does not read as a number"},
    };
    const std::string whole = written_map(temporary_file("whole.map"), "Damaged records");
    const std::string path = temporary_file("damaged.map");
    for (const Case& c : cases) {
        const std::string text = with_record(whole, c.record, " Stop");
        std::ofstream(path, std::ios::trunc) << text;
        MapSession back;
        const auto lines = fatal_lines_of([&] { read_map(back, path); });
        const std::string expected = " MAPINP> *Fatal* Error reading map file " + path + ": " + c.what +
                                     " in record " + std::to_string(record_number(text, c.record)) +
                                     ", in the records before the map's first section: \"" + c.record +
                                     "\"; mend the record or write the file again";
        EXPECT_EQ(lines, (std::vector<std::string>{"", expected, " PROGRAM ABORT"})) << c.record;
    }
}

// A blank line (empty, or blanks and tabs) where a record would start is passed over: the map, its
// title and its settings read as from the file without it. Regression: one at the top made record
// 5, " ZYZ Convention"... read as a limit record ("a number does not read"), and one after "Stop"
// gave "Illegal sectioning information in map file    0   0   0", naming no file.
TEST(MapFileHeader, BlankLinesArePassedOverWhereARecordWouldStart) {
    struct Case {
        std::string name;
        std::string title;                               // the map's title (empty: none, a blank record)
        std::function<std::string(std::string)> damage;  // what is done to the written file
    };
    const auto before = [](const std::string& start, const std::string& blank) {
        return [=](std::string text) { return with_record(text, blank, start); };
    };
    const Case cases[] = {
        {"an empty line at the top", "Blank lines", [](std::string text) { return "\n" + text; }},
        {"two lines of blanks at the top of an untitled map", "",
         [](std::string text) { return "   \n\n" + text; }},
        {"an empty line after the title", "Blank lines", before(" Cross-rotation Search", "")},
        {"a line of blanks and tabs before the limits", "Blank lines", before(" Angle 1", " \t ")},
        {"an empty line after Stop", "Blank lines",
         [](std::string text) { return text.insert(text.find(" Stop\n") + 6, 1, '\n'); }},
        {"a line of blanks after Stop in an untitled map", "",
         [](std::string text) { return text.insert(text.find(" Stop\n") + 6, "    \n"); }},
        {"an empty line between two rows", "Blank lines", before("     2", "")},
        {"empty lines between the sections", "Blank lines", before("  Section (in Angle 3) =    2", "\n")},
        {"CR LF lines with an empty one at the top", "Blank lines",
         [](std::string text) {
             std::string crlf = "\r\n";
             for (const char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
             return crlf;
         }},
    };
    for (const Case& c : cases) {
        const std::string whole_path = temporary_file("whole.map");
        const std::string whole = written_map(whole_path, c.title);
        MapSession expected;
        read_map(expected, whole_path);
        const std::string path = temporary_file("blank_lines.map");
        const std::string text = c.damage(whole);
        ASSERT_NE(text, whole) << c.name;
        std::ofstream(path, std::ios::trunc | std::ios::binary) << text;
        MapSession back;
        try {
            read_map(back, path);
        } catch (const foundations::FatalError& error) {
            ADD_FAILURE() << c.name << ": " << ::testing::PrintToString(error.lines());
            continue;
        }
        EXPECT_EQ(back.state.lunits.title, expected.state.lunits.title) << c.name;
        EXPECT_EQ(back.state.cntrol.icros, 1) << c.name;
        EXPECT_EQ(back.state.slimtz.ngrid, expected.state.slimtz.ngrid) << c.name;
        EXPECT_EQ(back.state.celdim.cell, expected.state.celdim.cell) << c.name;
        EXPECT_EQ(back.state.spgcym.nsym, expected.state.spgcym.nsym) << c.name;
        EXPECT_EQ(back.state.memory.rfmap, expected.state.memory.rfmap) << c.name;
    }
}

// The title record alone may be blank, and is then no blank line passed over: a blank-titled map
// reads as it always did.
TEST(MapFileHeader, ABlankTitleIsTheTitle) {
    const std::string path = temporary_file("untitled.map");
    const std::string text = written_map(path, "");
    ASSERT_EQ(text.substr(0, text.find('\n')), std::string(132, ' '));
    MapSession back;
    read_map(back, path);
    EXPECT_EQ(back.state.lunits.title, std::string(132, ' '));
    EXPECT_EQ(back.state.cntrol.icros, 1);
    EXPECT_EQ(back.at(4, 3, 2), 234.0f);
}

}  // namespace
}  // namespace kova

// Tests of zu's command interpreter: recognition, ranges, sub-commands and the fatal ends.
#include "zu/commands/commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::fatal_lines;
using testing::Session;

// Lines run in order through one session, and each accepted line is echoed after " PARSER> ". A
// keyword needs four or more letters, and only its first four count: RESOLUTION acts as RESO and
// STOPPING acts as STOP. That is why "RESO 5 6" after STOPPING is never echoed and leaves dmax at
// 12. The two RESO values are stored largest first, as dmax 12 and dmin 2. COMMENT is echoed but
// gives no warning.
TEST(Recognition, FourLettersCountShorterWordsAndUnknownKeywordsAreRefused) {
    Session run;
    run.commands({"STO", "XXXX 1", "COMMENT anything at all", "RESOLUTION 2.0 12.0", "STOPPING", "RESO 5 6"});
    EXPECT_EQ(run.log(),
              " PARSER> STO\n"
              " INTPRT> *Warning* Commands must be more than 3 letters  > STO   IGNORED\n"
              " PARSER> XXXX 1\n"
              " INTPRT> *Warning* Unrecognized command  > XXXX   IGNORED\n"
              " PARSER> COMMENT anything at all\n"
              " PARSER> RESOLUTION 2.0 12.0\n"
              " PARSER> STOPPING\n");
    EXPECT_FLOAT_EQ(run.state.obsdat.dmax, 12.0f);
    EXPECT_FLOAT_EQ(run.state.obsdat.dmin, 2.0f);
}

// Empty lines, separator-only lines and lines that hold only a comment produce no echo at all. In
// "RESO 9 ! and a comment 3", everything after "!" is dropped, so only dmax changes to 9 and dmin
// keeps its default of 3.
TEST(Recognition, LinesWithoutWordsDoNothing) {
    Session run;
    run.commands({"", "   ,,  ", "! only a comment", "RESO 9 ! and a comment 3"});
    EXPECT_EQ(run.log(), " PARSER> RESO 9\n");
    EXPECT_FLOAT_EQ(run.state.obsdat.dmax, 9.0f);
    EXPECT_FLOAT_EQ(run.state.obsdat.dmin, 3.0f);
}

// Each row gives the full expected data settings after its lines. The first row holds the
// defaults, and the other rows differ from it only where a value was accepted. Traced values:
// "RESO 2" pairs 2 with the default 3, giving dmax 3 and dmin 2. POWE 0.3 and -0.2 are both
// refused, while -1.5 is taken. "FREJ 3 5 2000" fills sigcut, fmin and fmax in that order. BCOR 19
// and 151 are refused and 20 is accepted. SIZE -0.4 is refused, while -0.6 ends as -1.
TEST(Settings, RangesOfTheDataCommands) {
    struct Case {
        std::vector<std::string> lines;
        float dmax, dmin, power, sigcut, fmin, fmax, bcor, size;
    };
    const Case cases[] = {
        {{}, 50.0f, 3.0f, 2.0f, 2.0f, 1.0f, 0.0f, 0.0f, 30.0f},
        {{"RESO 2.5 8.0"}, 8.0f, 2.5f, 2.0f, 2.0f, 1.0f, 0.0f, 0.0f, 30.0f},
        {{"RESO 60"}, 60.0f, 3.0f, 2.0f, 2.0f, 1.0f, 0.0f, 0.0f, 30.0f},
        {{"RESO 2"}, 3.0f, 2.0f, 2.0f, 2.0f, 1.0f, 0.0f, 0.0f, 30.0f},  // ordered after each RESO
        {{"RESO 0 -1"}, 50.0f, 3.0f, 2.0f, 2.0f, 1.0f, 0.0f, 0.0f, 30.0f},
        {{"POWE 0.3", "POWE -0.2"}, 50.0f, 3.0f, 2.0f, 2.0f, 1.0f, 0.0f, 0.0f, 30.0f},
        {{"POWE -1.5"}, 50.0f, 3.0f, -1.5f, 2.0f, 1.0f, 0.0f, 0.0f, 30.0f},
        {{"FREJ 30 0 -5"}, 50.0f, 3.0f, 2.0f, 2.0f, 1.0f, 0.0f, 0.0f, 30.0f},
        {{"FREJ 3 5 2000"}, 50.0f, 3.0f, 2.0f, 3.0f, 5.0f, 2000.0f, 0.0f, 30.0f},
        {{"BCOR 19", "BCOR 151"}, 50.0f, 3.0f, 2.0f, 2.0f, 1.0f, 0.0f, 0.0f, 30.0f},
        {{"BCOR 20"}, 50.0f, 3.0f, 2.0f, 2.0f, 1.0f, 0.0f, 20.0f, 30.0f},
        {{"SIZE 25"}, 50.0f, 3.0f, 2.0f, 2.0f, 1.0f, 0.0f, 0.0f, 25.0f},
        {{"SIZE -0.4"}, 50.0f, 3.0f, 2.0f, 2.0f, 1.0f, 0.0f, 0.0f, 30.0f},
        {{"SIZE -0.6"}, 50.0f, 3.0f, 2.0f, 2.0f, 1.0f, 0.0f, 0.0f, -1.0f},
    };
    // A fresh Session for each row keeps one row's accepted values from leaking into the next. The
    // label names the row's first line in any failure.
    for (const auto& c : cases) {
        Session run;
        run.commands(c.lines);
        const std::string label = c.lines.empty() ? "defaults" : c.lines[0];
        const obsdat& data = run.state.obsdat;
        EXPECT_FLOAT_EQ(data.dmax, c.dmax) << label;
        EXPECT_FLOAT_EQ(data.dmin, c.dmin) << label;
        EXPECT_FLOAT_EQ(data.power, c.power) << label;
        EXPECT_FLOAT_EQ(data.sigcut, c.sigcut) << label;
        EXPECT_FLOAT_EQ(data.fmin, c.fmin) << label;
        EXPECT_FLOAT_EQ(data.fmax, c.fmax) << label;
        EXPECT_FLOAT_EQ(data.bcor, c.bcor) << label;
        EXPECT_FLOAT_EQ(run.state.slimtz.size, c.size) << label;
    }
}

// Flags are read from T/TRUE-style words, and "maybe" leaves TABL as it was. Convention codes are
// stored upper-cased. A too-short EULE code and an unknown lattice letter both leave the previous
// value.
TEST(Settings, FlagsCodesAndLattice) {
    Session run;
    run.commands(
        {"DIRE T", "TABL TRUE", "TABL maybe", "POLA xyk", "EULE ZX", "ORTH bybcx", "LATT i", "LATT Q"});
    EXPECT_EQ(run.state.cntrol.dire, 1);
    EXPECT_EQ(run.state.cntrol.tabl, 1);
    EXPECT_EQ(run.state.angtip.polcon, "XYK");
    EXPECT_EQ(run.state.angtip.eulcon, "ZYZ");  // too short: unchanged
    EXPECT_EQ(run.state.angtip.orthcd, "BYBCX");
    EXPECT_EQ(run.state.spgcym.latt, 6);  // I; Q changes nothing
    // "DIRE F" clears the flag, and a bare "DIRE" has too few words, so the flag stays 0. FOBS
    // sets its task flag and stores the name padded to 72 characters.
    run.commands({"DIRE F", "DIRE", "FOBS data/Fobs.HKL"});
    EXPECT_EQ(run.state.cntrol.dire, 0);
    EXPECT_EQ(run.state.cntrol.fobs, 1);
    EXPECT_EQ(run.state.obsdat.file, fixed_text("data/Fobs.HKL", 72));
}

// FORM keeps the case as typed, because the value comes from the copy and not the upper-cased
// line. A format without parentheses gets them added, a trailing "!" comment is dropped, and the
// result is padded to the 40-character field.
TEST(Settings, FormatsAreTakenAsTypedAndEnclosed) {
    struct Case {
        std::string line;
        std::string format;
    };
    const Case cases[] = {
        {"FORM 3I4,2F8.2", "(3I4,2F8.2)"},
        {"form (3i4, 2f8.1)", "(3i4, 2f8.1)"},
        {"FORM 3i4, 3f8.2 ! with a comment", "(3i4, 3f8.2)"},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands({c.line});
        EXPECT_EQ(run.state.obsdat.format, fixed_text(c.format, 40)) << c.line;
    }
}

// Each text field has its own length: a format holds 40 characters, FOBS and MAPF names hold 72,
// and CNTF names hold 60. The 74-character name is cut to 72, the 61-character CNTF name is cut to
// 60, and each cut is reported with the kept text.
TEST(Settings, TextsLongerThanTheirFieldAreCutWithAWarning) {
    Session run;
    const std::string name(74, 'n');
    run.commands({"FORM 3i4, 2f8.2, 3x, f8.2, 3x, f8.2, 3x, f8.2, 3x, f8.2", "FOBS " + name,
                  "MAPF " + name.substr(0, 72), "CNTF " + name.substr(0, 61)});
    EXPECT_EQ(run.state.obsdat.format, "(3i4, 2f8.2, 3x, f8.2, 3x, f8.2, 3x, f8.");
    EXPECT_EQ(run.state.obsdat.file, name.substr(0, 72));
    EXPECT_EQ(run.state.angtip.mapfil, name.substr(0, 72));
    EXPECT_EQ(run.state.plotss.psfil, name.substr(0, 60));
    const std::string log = run.log();
    EXPECT_NE(
        log.find(" INTPRT> *Warning* Text longer than 40 characters is cut  > (3i4, 2f8.2, 3x, f8.2, 3x, "
                 "f8.2, 3x, f8.\n"),
        std::string::npos);
    EXPECT_NE(
        log.find(" INTPRT> *Warning* Text longer than 72 characters is cut  > " + name.substr(0, 72) + "\n"),
        std::string::npos);
    EXPECT_NE(
        log.find(" INTPRT> *Warning* Text longer than 60 characters is cut  > " + name.substr(0, 60) + "\n"),
        std::string::npos);
    // A name of exactly 72 characters fits: three warnings only.
    std::size_t warnings = 0;
    // The count advances one character past each hit, so every "*Warning*" is found once. The
    // total must be three because the 72-character MAPF name fits exactly.
    for (auto at = log.find("*Warning*"); at != std::string::npos; at = log.find("*Warning*", at + 1))
        ++warnings;
    EXPECT_EQ(warnings, 3u);
}

// The title is a 132-column line. The text is centred so that its first column is 65 minus half of
// (length - 1), rounded down, and the title column ends at column 110. Traces: "My crystal" has
// length 10, so L = 9, h = 4, and the text starts at column 61. "x" gives L = 0 and starts at 65.
// Text after "!" is excluded, but inner double blanks stay.
TEST(Title, CentredAsTypedWithTheVersionAtTheRight) {
    struct Case {
        std::string line;
        std::string text;
        std::size_t first_column;  // 1-based
    };
    const Case cases[] = {
        {"TITL My crystal", "My crystal", 61},  // L = 9, h = 4: columns 61..70
        {"TITL  Odd", "Odd", 64},               // L = 2, h = 1
        {"TITL x", "x", 65},
        {"TITL A  B ! not in the title", "A  B", 64},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands({c.line});
        const std::string& title = run.state.lunits.title;
        ASSERT_EQ(title.size(), 132u);
        // Everything before the centred text must be blank.
        EXPECT_EQ(title.substr(0, c.first_column - 1), std::string(c.first_column - 1, ' ')) << c.line;
        EXPECT_EQ(title.substr(c.first_column - 1, c.text.size()), c.text) << c.line;
        const std::size_t after = c.first_column - 1 + c.text.size();
        // Everything from the end of the text up to column 110 must be blank. Columns 111 to 132
        // hold the fixed tag checked next.
        EXPECT_EQ(title.substr(after, 110 - after), std::string(110 - after, ' ')) << c.line;
        EXPECT_EQ(title.substr(110), "ZU  -  V4.2  -  11/03 ") << c.line;
    }
}

// A first value outside 1..3 means the next unfilled axis, so three such lines fill axes 1, 2 and
// 3 in turn. In the third line, 1000 is refused and that axis keeps a maximum of 0. A fourth
// unnumbered line only warns. "SLIM 2 0.1 0.2" has too few words to act.
TEST(SearchLimits, AxesFillInOrderThenWarn) {
    Session run;
    run.commands(
        {"SLIM 0 0 1 0.05", "SLIM 0 0 0.5 0.1", "SLIM 9 -0.5 1000 0.25", "SLIM 0 1 2 3", "SLIM 2 0.1 0.2"});
    const auto& slim = run.state.slimtz.slim;
    EXPECT_EQ(slim[0], (std::array<float, 3>{0, 1, 0.05f}));
    EXPECT_EQ(slim[1], (std::array<float, 3>{0, 0.5f, 0.1f}));
    EXPECT_EQ(slim[2], (std::array<float, 3>{-0.5f, 0, 0.25f}));  // 1000 is out of range
    EXPECT_NE(run.log().find(" INTPRT> *Warning* Unnecessary definition of search limit -- IGNORED\n"),
              std::string::npos);
    // An axis given by number is always accepted.
    run.commands({"SLIM 2 0.2 0.4 0.1"});
    EXPECT_EQ(slim[1], (std::array<float, 3>{0.2f, 0.4f, 0.1f}));

    // With only axis 3 given, axes 1 and 2 keep a step below -999. That step marks them as still
    // unset.
    Session one_axis;
    one_axis.commands({"SLIM 3 0 90 5"});
    EXPECT_EQ(one_axis.state.slimtz.slim[2], (std::array<float, 3>{0, 90, 5}));
    EXPECT_LT(one_axis.state.slimtz.slim[0][2], -999.0f);
    EXPECT_LT(one_axis.state.slimtz.slim[1][2], -999.0f);
}

// From "PEAK 3.0 300" and "PEAK 10 0", only the cutoff 3.0 is accepted. 10 is refused, and neither
// 300 nor 0 replaces the default count of 50. A third word names a peak map, which sets the flag
// and the map file. MAPF writes the same mapfil field, so the later name wins.
TEST(Peak, CutOffCountAndMapFile) {
    Session run;
    run.commands({"PEAK 3.0 300", "PEAK 10 0"});
    EXPECT_FLOAT_EQ(run.state.slimtz.pkcut, 3.0f);
    EXPECT_EQ(run.state.slimtz.npklst, 50);
    EXPECT_EQ(run.state.cntrol.peak_map, 0);
    run.commands({"PEAK 2.5 200 Old.map"});
    EXPECT_FLOAT_EQ(run.state.slimtz.pkcut, 2.5f);
    EXPECT_EQ(run.state.slimtz.npklst, 200);
    EXPECT_EQ(run.state.cntrol.peak_map, 1);
    EXPECT_EQ(run.state.angtip.mapfil, fixed_text("Old.map", 72));
    run.commands({"MAPF New.map"});
    EXPECT_EQ(run.state.angtip.mapfil, fixed_text("New.map", 72));
}

// The first digit is the section axis, and further digits give across and then down. Any axis left
// out is filled cyclically. For "3", across is 2 and down is 1. For "1", across is 3 and down is
// 2. For "31", the one axis left over, 2, becomes down. A fourth digit, as in "1234", is ignored.
TEST(Sections, DigitsGiveSectionAcrossAndDown) {
    struct Case {
        std::string digits;
        int section, across, down;
    };
    const Case cases[] = {
        {"3", 3, 2, 1},  {"2", 2, 1, 3},  {"1", 1, 3, 2},   {"31", 3, 1, 2},
        {"12", 1, 2, 3}, {"23", 2, 3, 1}, {"213", 2, 1, 3}, {"1234", 1, 2, 3},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands({"SECT " + c.digits});
        EXPECT_EQ(run.state.slimtz.section, c.section) << c.digits;
        EXPECT_EQ(run.state.slimtz.across, c.across) << c.digits;
        EXPECT_EQ(run.state.slimtz.down, c.down) << c.digits;
    }
}

// fatal_lines catches the raised fatal end and returns its lines. A repeated axis reports the
// three sectioning numbers. A digit outside 1..3, or any other character, is named on its own. In
// every case the section stays 0, so nothing is stored before the run ends.
TEST(Sections, BadDigitsAndRepeatedAxesAreFatal) {
    struct Case {
        std::string digits;
        std::string message;
    };
    const Case cases[] = {
        {"311", " INTPRT> *Fatal* Illegal sectioning information    1   1   3"},
        {"33",
         " INTPRT> *Fatal* Illegal sectioning information    3   0   3"},  // two equal digits, refused too
        {"22", " INTPRT> *Fatal* Illegal sectioning information    2   0   2"},
        {"4", " INTPRT> *Fatal* Unrecognized sectioning index 4"},
        {"1X", " INTPRT> *Fatal* Unrecognized sectioning index X"},
        {"0", " INTPRT> *Fatal* Unrecognized sectioning index 0"},
    };
    for (const auto& c : cases) {
        Session run;
        const auto lines = fatal_lines([&] { run.commands({"SECT " + c.digits}); });
        EXPECT_EQ(lines, (std::vector<std::string>{c.message, " PROGRAM ABORT"})) << c.digits;
        EXPECT_EQ(run.state.slimtz.section, 0) << c.digits;
    }
}

// "CNTL 1 2" has too few words and adds no set. A line style outside the accepted ones, such as 9,
// falls back to style 1. CNTR words are given as across minimum, across maximum, down minimum and
// down maximum, but they are stored in the order across minimum, down minimum, across maximum,
// down maximum. A refused value stays -999. A bare PSFI leaves the name blank.
TEST(Contours, LevelsSectionsRegionAndFiles) {
    Session run;
    run.commands({"CNTL 1 2", "CNTL 1 5 0.5 3", "CNTL -2 8 1 9", "CNTS 0 4", "CNTR 0.1 0.9 -2",
                  "CNTF Plot.ps", "PSFI"});
    const contor& levels = run.state.contor;
    EXPECT_EQ(levels.nlset, 2);
    EXPECT_EQ(levels.level[0], (std::array<float, 3>{1, 5, 0.5f}));
    EXPECT_EQ(levels.lstyle[0], 3);
    EXPECT_EQ(levels.level[1], (std::array<float, 3>{-2, 8, 1}));
    EXPECT_EQ(levels.lstyle[1], 1);  // 9 is not a line style
    EXPECT_EQ(levels.sect1, 0);
    EXPECT_EQ(levels.sect2, 4);
    // Across minimum 0.1 and maximum 0.9; the down minimum -2 is refused.
    EXPECT_EQ(levels.region, (std::array<float, 4>{0.1f, -999.0f, 0.9f, -999.0f}));
    EXPECT_EQ(run.state.plotss.psfil, fixed_text("Plot.ps", 60));
    EXPECT_EQ(run.state.angtip.psfi_name, std::string(72, ' '));

    // Traced: "CNTR 1 2 3 4" is stored as {1, 3, 2, 4}. Two sets plus four more CNTL lines would
    // make six, but the count stops at five and the extra line is warned about.
    run.commands({"CNTR 1 2 3 4", "CNTL 0 1 1", "CNTL 0 1 1", "CNTL 0 1 1", "CNTL 0 1 1", "PSFI Name"});
    EXPECT_EQ(run.state.contor.region, (std::array<float, 4>{1, 3, 2, 4}));
    EXPECT_EQ(run.state.contor.nlset, 5);
    EXPECT_NE(run.log().find(" INTPRT> *Warning* Too many contour types -- IGNORED\n"), std::string::npos);
    EXPECT_EQ(run.state.angtip.psfi_name, fixed_text("Name", 72));
}

// "ATOM ZN" gives only eight coefficients and is not added. "zinc" becomes the 14th type, which
// shows that thirteen types are already present, and its name is stored upper-cased. Seven more
// additions would reach 21, so only six are taken before the limit of twenty warns.
TEST(ScatteringTypes, AppendedUpToTwenty) {
    Session run;
    run.commands({"ATOM ZN 1 2 3 4 5 6 7 8", "ATOM zinc 14.07 3.27 7.03 0.23 5.17 10.2 2.41 58.7 1.30"});
    const attype& types = run.state.attype;
    ASSERT_EQ(types.ntype, 14);
    EXPECT_EQ(types.names[13], "ZINC");
    EXPECT_EQ(types.coefficients[13],
              (std::array<float, 9>{14.07f, 3.27f, 7.03f, 0.23f, 5.17f, 10.2f, 2.41f, 58.7f, 1.30f}));
    std::vector<std::string> more(7, "ATOM XX 1 1 1 1 1 1 1 1 1");
    run.commands(more);
    EXPECT_EQ(run.state.attype.ntype, 20);
    EXPECT_NE(run.log().find(" INTPRT> *Warning* Maximum number (20) of scattering types reached.\n"),
              std::string::npos);
}

// A bare "FUNC" only warns that it has too few words. "FUNC F1" is echoed with no message after
// it. Lower-case keywords such as f2f2 are recognized. Each of the nine flag keywords sets its own
// flag once, so the flags sum to 9. SFCA also stores its file name, padded to 72 characters.
TEST(Functions, TaskFlagsAndUnknownKeywords) {
    Session run;
    run.commands({"FUNC F1", "FUNC", "FUNC XYZW", "FUNC F1F1", "FUNC f2f2", "FUNC FOFC", "FUNC IOIC",
                  "FUNC ECEC", "FUNC PACK", "FUNC CONT", "FUNC PHAS", "FUNC SFCA my.fcalc"});
    EXPECT_EQ(run.log().find("FUNC F1\n INTPRT>"), std::string::npos);
    EXPECT_NE(
        run.log().find(" PARSER> FUNC XYZW\n INTPRT> *Warning* Unknown FUNCtion option XYZW. IGNORED\n"),
        std::string::npos);
    const cntrol& c = run.state.cntrol;
    EXPECT_EQ(c.f1f1 + c.f2f2 + c.fofc + c.ioic + c.ecec + c.pack + c.cont + c.phas + c.sfca, 9);
    EXPECT_EQ(run.state.obsdat.fcalc_file, fixed_text("my.fcalc", 72));
}

// Only operators 1 to 24 are appended, so 30 and 0, and then 25 and -1, are dropped. The entry
// after the last one reads 0. Both POPC and EOEC append to the same list and each sets its own
// flag. The list holds 24 entries: after 5 entries plus 17 ones, 7 and 8 fill the last two slots.
TEST(Functions, SymmetryMoleculeListAppendsOperatorsOneToTwentyFour) {
    Session run;
    run.commands({"FUNC POPC 2 3 30 0 4"});
    EXPECT_EQ(run.state.cntrol.popc, 1);
    const auto& list = run.state.slimtz.symmetry_molecules;
    EXPECT_EQ((std::vector<int>(list.begin(), list.begin() + 4)), (std::vector<int>{2, 3, 4, 0}));
    run.commands({"FUNC EOEC 24 25 -1 5"});
    EXPECT_EQ(run.state.cntrol.eoec, 1);
    EXPECT_EQ((std::vector<int>(list.begin(), list.begin() + 6)), (std::vector<int>{2, 3, 4, 24, 5, 0}));
    run.commands({"FUNC POPC 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", "FUNC POPC 7 8 9 10"});
    EXPECT_EQ(list[21], 1);
    EXPECT_EQ(list[22], 7);
    EXPECT_EQ(list[23], 8);  // the list is full: 9 and 10 find no place
}

// Out-of-range values leave the earlier setting in place. SELF 9 leaves 0, and each of the three
// DCUT values is refused separately. SHEL 11 ends as 10 and RFSA 41 ends as 40. ROTF stores the
// first letter of its word, upper-cased. Traced RCUT: 0.5, -0.25 and 90 are stored as 50, -25 and
// 90, and the fourth value stays 100.
TEST(Functions, ValuesAndTheirRanges) {
    Session run;
    run.commands({"FUNC SELF 9", "FUNC SHEL 11", "FUNC CUTO 20", "FUNC DCUT 0 100 6", "FUNC RFSO 4",
                  "FUNC RFSA 41", "FUNC ROTF polar", "FUNC RCUT 0.5 -0.25 90", "FUNC HAND T", "FUNC ANOM T"});
    EXPECT_FLOAT_EQ(run.state.slimtz.self_weight, 0.0f);
    EXPECT_EQ(run.state.obsshl.nshell, 10);
    EXPECT_FLOAT_EQ(run.state.obsdat.bigcut, 0.5f);
    EXPECT_FLOAT_EQ(run.state.slimtz.contact_distance, 3.0f);
    EXPECT_EQ(run.state.slimtz.max_contacts, 8);
    EXPECT_EQ(run.state.slimtz.calpha_step, 1);
    EXPECT_EQ(run.state.tfrftf.sort_key, 1);
    EXPECT_EQ(run.state.tfrftf.rfsa_count, 40);
    EXPECT_EQ(run.state.cntrol.rotf, 1);
    EXPECT_EQ(run.state.angtip.srchty, "P");
    EXPECT_EQ(run.state.slimtz.rcut, (std::array<float, 4>{50, -25, 90, 100}));
    EXPECT_EQ(run.state.cntrol.hand, 1);
    EXPECT_EQ(run.state.cntrol.anom, 1);

    // Values inside their ranges replace the earlier ones. A second word of T after RFSA also sets
    // the rfsa flag. "ANOM X" is not a flag word, so anom stays 1.
    run.commands({"FUNC SELF 2.5", "FUNC SHEL 4", "FUNC CUTO 0.1", "FUNC DCUT 10 99 5", "FUNC RFSO 3",
                  "FUNC RFSA 12 T", "FUNC HAND F", "FUNC ANOM X"});
    EXPECT_FLOAT_EQ(run.state.slimtz.self_weight, 2.5f);
    EXPECT_EQ(run.state.obsshl.nshell, 4);
    EXPECT_FLOAT_EQ(run.state.obsdat.bigcut, 0.1f);
    EXPECT_FLOAT_EQ(run.state.slimtz.contact_distance, 10.0f);
    EXPECT_EQ(run.state.slimtz.max_contacts, 99);
    EXPECT_EQ(run.state.slimtz.calpha_step, 5);
    EXPECT_EQ(run.state.tfrftf.sort_key, 3);
    EXPECT_EQ(run.state.tfrftf.rfsa_count, 12);
    EXPECT_EQ(run.state.cntrol.rfsa, 1);
    EXPECT_EQ(run.state.cntrol.hand, 0);
    EXPECT_EQ(run.state.cntrol.anom, 1);
    run.commands({"FUNC SELF"});
    EXPECT_FLOAT_EQ(run.state.slimtz.self_weight, 0.0f);  // cleared even without a value
}

// RFMA sets rfma and popc and clears DIRE. Its two cutoffs are checked separately: 15 is refused
// as the low cutoff and -10 as the high one. Yet -10 is accepted as the low cutoff, and 14.5 and
// 100000 are accepted as the high cutoff and the peak count. Each of RFMA, RFPE and RFPC clears
// the other two, while popc stays set.
TEST(Functions, RotationFunctionSourcesExcludeEachOther) {
    Session run;
    run.commands({"DIRE T", "FUNC RFMA 15 -10 0"});
    const cntrol& c = run.state.cntrol;
    EXPECT_EQ((std::array<int, 5>{c.rfma, c.rfpe, c.rfpc, c.popc, c.dire}),
              (std::array<int, 5>{1, 0, 0, 1, 0}));
    EXPECT_FLOAT_EQ(run.state.tfrftf.cutoff_low, 0.8f);   // 15 is out of range
    EXPECT_FLOAT_EQ(run.state.tfrftf.cutoff_high, 1.0f);  // -10 is out of range
    EXPECT_EQ(run.state.tfrftf.peak_count, 0);
    run.commands({"FUNC RFMA -10 14.5 100000"});
    EXPECT_FLOAT_EQ(run.state.tfrftf.cutoff_low, -10.0f);
    EXPECT_FLOAT_EQ(run.state.tfrftf.cutoff_high, 14.5f);
    EXPECT_EQ(run.state.tfrftf.peak_count, 100000);
    run.commands({"FUNC RFPE"});
    EXPECT_EQ((std::array<int, 4>{c.rfma, c.rfpe, c.rfpc, c.popc}), (std::array<int, 4>{0, 1, 0, 1}));
    // RFFI and DIFF store their file names padded to 72 characters. A DIFF format is enclosed in
    // parentheses, as FORM formats are.
    run.commands({"FUNC RFPC", "FUNC RFFI Peaks.dat", "FUNC DIFF Diff.hkl 3i4,f10.2"});
    EXPECT_EQ((std::array<int, 4>{c.rfma, c.rfpe, c.rfpc, c.diff}), (std::array<int, 4>{0, 0, 1, 1}));
    EXPECT_EQ(run.state.tfrftf.rf_file, fixed_text("Peaks.dat", 72));
    EXPECT_EQ(run.state.tfrftf.diff_file, fixed_text("Diff.hkl", 72));
    EXPECT_EQ(run.state.tfrftf.diff_format, fixed_text("(3i4,f10.2)", 40));
}

// The centre depends on the COOR TY coordinate type. With the default type OA, the first component
// of "1 2 3" is stored as 10001. With DA it is stored as 5001, and with DF the values stay as
// given. If any value is out of range, or fewer than three are given, the first component stays
// -999. An unknown type such as XY also warns that rotation will be around the centre of gravity.
TEST(Functions, RotationCentreByCoordinateType) {
    struct Case {
        std::vector<std::string> lines;
        std::array<float, 3> centre;
        bool warned;
    };
    const Case cases[] = {
        {{"FUNC RFCE 1 2 3"}, {10001, 2, 3}, false},  // default type OA
        {{"COOR TY DA", "FUNC RFCE 1 2 3"}, {5001, 2, 3}, false},
        {{"COOR TY DF", "FUNC RFCE -500 2 500"}, {-500, 2, 500}, false},
        {{"FUNC RFCE 10 20 600"}, {-999, 20, -999}, false},  // out of range: the centre is unset
        {{"FUNC RFCE 1 2"}, {-999, -999, -999}, false},
        {{"COOR TY XY", "FUNC RFCE 1 2 3"}, {-999, 2, 3}, true},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands(c.lines);
        EXPECT_EQ(run.state.tfrftf.centre, c.centre) << c.lines.back();
        EXPECT_EQ(run.log().find(" INTPRT> *Warning* Coordinate type not defined\n"
                                 " INTPRT> Rotation will be around center of gravity\n") != std::string::npos,
                  c.warned)
            << c.lines.back();
    }
}

// For CELL and MODE, too few values end the run instead of being ignored with a warning.
TEST(Fatal, CellAndModeNeedThreeValues) {
    for (const std::string keyword : {"CELL", "MODE"}) {
        Session run;
        const auto lines = fatal_lines([&] { run.commands({keyword + " 50 60"}); });
        EXPECT_EQ(lines, (std::vector<std::string>{" INTPRT> *Fatal* Not enough arguments  > " + keyword,
                                                   " PROGRAM ABORT"}));
    }
}

// A malformed number ends the run at once. The real reader's message names RRREAD and the integer
// reader's names IIREAD, and each quotes the upper-cased word.
TEST(Fatal, NumberReadersEndTheRunWithZusMessage) {
    Session run;
    const auto lines = fatal_lines([&] { run.commands({"RESO 3x"}); }, foundations::FatalKind::number_reader);
    EXPECT_EQ(lines, (std::vector<std::string>{" RRREAD> *Fatal* Unrecognized character in number  > 3X",
                                               " PROGRAM ABORT"}));
    Session integer;
    const auto integer_lines =
        fatal_lines([&] { integer.commands({"PEAK 2 5O"}); }, foundations::FatalKind::number_reader);
    EXPECT_EQ(integer_lines,
              (std::vector<std::string>{" IIREAD> *Fatal* Unrecognized character in number  > 5O",
                                        " PROGRAM ABORT"}));
}

// After STOP no further line is read, so "RESO 40" is neither echoed nor applied.
TEST(Stop, EndsTheCommandInput) {
    Session run;
    run.commands({"RESO 20", "STOP", "RESO 40"});
    EXPECT_FLOAT_EQ(run.state.obsdat.dmax, 20.0f);
    EXPECT_EQ(run.log().find("RESO 40"), std::string::npos);
}

// Repeating the open name must not reopen the file: the line written before the switch to the
// second name is still found in the first file.
TEST(PrintFile, PrinOpensTheNamedFileAndReopensOnANewName) {
    Session run;
    const auto first = (run.folder / "First.prt").string();
    const auto second = (run.folder / "second.prt").string();
    run.commands({"PRIN " + first});
    EXPECT_TRUE(run.state.print.is_open());
    EXPECT_TRUE(std::filesystem::exists(first));
    run.state.print << "kept\n";
    run.commands({"PRIN " + first});  // the same name: still open, nothing lost
    run.commands({"PRIN " + second});
    EXPECT_TRUE(std::filesystem::exists(second));
    std::ifstream kept(first);
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ(text, "kept");
}

// A print file that cannot be opened ends the run with a ZUMAIN message naming the path.
TEST(PrintFile, AFileThatCannotBeOpenedEndsTheRunAtOnce) {
    Session run;
    const auto lines = fatal_lines([&] { run.commands({"PRIN /nonexistent/folder/zu.prt"}); },
                                   foundations::FatalKind::number_reader);
    EXPECT_EQ(lines,
              (std::vector<std::string>{
                  " ZUMAIN> *Fatal* Error opening print file /nonexistent/folder/zu.prt", " PROGRAM ABORT"}));
}

// replay turns each record into a 70-column command line and tokenizes it the way the map reader
// does. It then hands the line to intprt with the map_file source, and returns n, which only STOP
// changes, here to -1.
TEST(MapFile, OnlyTheRecordsOfTheMapWriterAreReplayed) {
    // What a translation-function map file's records replay, as the map reader hands them on.
    Session run;
    const auto replay = [&](const std::string& text) {
        std::string line = foundations::as_command_line(text, 70);
        const std::string copy = line;
        foundations::parser(line, copy, 70, run.state.parsin,
                            {foundations::CommandVariant::translation, &run.terminal, &run.state.echo});
        int n = 70;
        intprt(run.state, line, copy, n, CommandSource::map_file);
        return n;
    };
    // The five writer records are accepted and their values land in the state.
    EXPECT_EQ(replay("Cell  60.000 70.000 80.000 90.000 90.000 90.000"), 70);
    EXPECT_EQ(replay("Function Dcutoff    4.000     9     2"), 70);
    EXPECT_EQ(replay("Resolution   20.000    4.000"), 70);
    EXPECT_EQ(replay("Frejection    1.000    2.000    0.000"), 70);
    EXPECT_EQ(replay("Size   25.000"), 70);
    // PRIN, FUNC SFCA and COOR are refused from a map file. Each is warned about, and each leaves
    // its setting at what a fresh session holds.
    EXPECT_EQ(replay("PRIN /tmp/elsewhere.prt"), 70);
    EXPECT_EQ(replay("Function SFCA"), 70);
    EXPECT_EQ(replay("COOR OU /tmp/model.pdb"), 70);
    EXPECT_EQ(replay("Stop"), -1);

    EXPECT_FLOAT_EQ(run.state.celdim.cell[0], 60.0f);
    EXPECT_FLOAT_EQ(run.state.slimtz.contact_distance, 4.0f);
    EXPECT_EQ(run.state.slimtz.max_contacts, 9);
    EXPECT_FLOAT_EQ(run.state.obsdat.dmax, 20.0f);
    EXPECT_FLOAT_EQ(run.state.slimtz.size, 25.0f);
    EXPECT_EQ(run.state.cntrol.sfca, 0);
    EXPECT_EQ(run.state.corman.outfil, std::string(72, ' '));
    EXPECT_EQ(run.state.angtip.prtfil, fixed_text((run.folder / "zu.prt").string(), 72));
    const std::string log = run.log();
    EXPECT_NE(log.find(" INTPRT> *Warning* Unrecognized command  > PRIN   IGNORED\n"), std::string::npos);
    EXPECT_NE(log.find(" INTPRT> *Warning* Unknown FUNCtion option SFCA. IGNORED\n"), std::string::npos);
    EXPECT_NE(log.find(" INTPRT> *Warning* Unrecognized command  > COOR   IGNORED\n"), std::string::npos);
}

/// The terminal lines after the " PARSER> " echoes.
std::string messages_of(const std::string& log) {
    // The log is split at each newline and every line that does not start with the echo prefix is
    // kept, newline included. A last line without a newline is taken whole, and the loop then
    // ends.
    std::string kept;
    std::size_t start = 0;
    while (start < log.size()) {
        const std::size_t end = log.find('\n', start);
        const std::string line = log.substr(start, end - start + 1);
        if (line.rfind(" PARSER> ", 0) != 0) kept += line;
        start = end == std::string::npos ? log.size() : end + 1;
    }
    return kept;
}

// Each line is exactly one word short. The only output expected is the warning, which names the
// command, or "FUNC" plus the keyword, cut to four letters: "function rfcentre" is named as FUNC
// RFCE.
TEST(TooFewWords, CommandsThatCannotActAreIgnoredWithAWarning) {
    // One word too few for each command (or FUNC keyword) to do anything: ignored as before, and
    // the warning names it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"TITL", "TITL"},           {"FREJ", "FREJ"},           {"LATT", "LATT"},
        {"SYMM", "SYMM"},           {"FORM", "FORM"},           {"RESO", "RESO"},
        {"POWE", "POWE"},           {"POLA", "POLA"},           {"EULE", "EULE"},
        {"ORTH", "ORTH"},           {"COOR", "COOR"},           {"ATOM C 1 2 3 4 5 6 7 8", "ATOM"},
        {"DIRE", "DIRE"},           {"TABL", "TABL"},           {"SIZE", "SIZE"},
        {"SLIM 1 0 1", "SLIM"},     {"FUNC", "FUNC"},           {"PEAK", "PEAK"},
        {"MAPF", "MAPF"},           {"SECT", "SECT"},           {"CNTF", "CNTF"},
        {"CNTL 1 2", "CNTL"},       {"CNTS 1", "CNTS"},         {"CNTR", "CNTR"},
        {"BCOR", "BCOR"},           {"FUNC RCUT", "FUNC RCUT"}, {"FUNC SHEL", "FUNC SHEL"},
        {"FUNC CUTO", "FUNC CUTO"}, {"FUNC DCUT", "FUNC DCUT"}, {"FUNC RFCE 1 2", "FUNC RFCE"},
        {"FUNC RFFI", "FUNC RFFI"}, {"FUNC RFSA", "FUNC RFSA"}, {"FUNC RFSO", "FUNC RFSO"},
        {"FUNC HAND", "FUNC HAND"}, {"FUNC ANOM", "FUNC ANOM"}, {"function rfcentre 1 2", "FUNC RFCE"},
    };
    for (const auto& [line, named] : cases) {
        Session run;
        run.commands({line});
        EXPECT_EQ(messages_of(run.log()),
                  " INTPRT> *Warning* Not enough arguments  > " + named + "   IGNORED\n")
            << line;
    }
}

// These lines either need no value, such as COOR SA and CE, or just reach their fewest words. None
// of them may warn about missing arguments.
TEST(TooFewWords, CommandsThatActAloneOrWithTheirValuesAreNotWarnedAbout) {
    const std::vector<std::string> lines = {"FOBS",         "PSFI",
                                            "COMM",         "STOP",
                                            "FUNC SFCA",    "FUNC ROTF",
                                            "FUNC SELF",    "FUNC RFMA",
                                            "FUNC POPC",    "FUNC DIFF",
                                            "SLIM 1 0 1 1", "CNTL 1 2 3",
                                            "CNTS 1 2",     "FUNC RFCE 1 2 3",
                                            "FUNC SHEL 3",  "ATOM C 1 2 3 4 5 6 7 8 9",
                                            "TITL A title", "COOR SA",
                                            "COOR CE",      "COOR BO 20",
                                            "COOR CO 1 2",  "COOR TR 1 2 3"};
    for (const auto& line : lines) {
        Session run;
        run.commands({line});
        EXPECT_EQ(run.log().find("Not enough arguments"), std::string::npos) << line << "\n" << run.log();
    }
}

// A refused short line changes nothing: the SLIM step keeps -9999, no contour set is added, and
// the RFCE centre and the shell count match those of a fresh session.
TEST(TooFewWords, TheSettingsStayAsTheyWere) {
    Session run;
    run.commands({"SLIM 1 0 10", "CNTL 1 2", "FUNC RFCE 1 2", "FUNC SHEL"});
    EXPECT_EQ(run.state.slimtz.slim[0][2], -9999.0f);
    EXPECT_EQ(run.state.contor.nlset, 0);
    EXPECT_EQ(run.state.tfrftf.centre[0], Session().state.tfrftf.centre[0]);
    EXPECT_EQ(run.state.obsshl.nshell, Session().state.obsshl.nshell);
}

}  // namespace
}  // namespace zu

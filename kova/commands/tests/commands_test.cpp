// Tests of kova's command interpreter: recognition, ranges, toggles and the fatal ends.
#include "kova/commands/commands.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "kova/driver.hpp"
#include "kova/tests/command_session.hpp"

namespace kova {
namespace {

using test_support::fatal_lines;
using test_support::Session;

// Only the first four letters of a keyword matter and case is ignored, so "RESO3" and "resolution"
// both run RESO. A three-letter keyword and an unknown one are each warned about and skipped.
// Every line is echoed with " PARSER> " before its warning.
TEST(Recognition, ShortUnknownAndLongKeywords) {
    Session run;
    run.commands({"RES 3.0", "RESO3 3.0", "XXXX 1", "resolution 2.0 12.0"});
    EXPECT_EQ(run.log(),
              " PARSER> RES 3.0\n"
              " INTPRT> *Warning* Commands must be more than 3 letters  > RES   IGNORED\n"
              " PARSER> RESO3 3.0\n"
              " PARSER> XXXX 1\n"
              " INTPRT> *Warning* Unrecognized command  > XXXX   IGNORED\n"
              " PARSER> resolution 2.0 12.0\n");
    // The larger value goes to dmax and the smaller to dmin, whatever order they are typed in.
    EXPECT_FLOAT_EQ(run.state.acryst.dmax, 12.0f);
    EXPECT_FLOAT_EQ(run.state.acryst.dmin, 2.0f);
}

TEST(Resolution, OrderAndSingleValue) {
    struct Case {
        std::vector<std::string> lines;
        float dmax, dmin;
    };
    // The third case shows the start-up dmax of 10 and dmin of 3.5, with 0 and -2 changing
    // nothing. A single value replaces only dmax.
    const Case cases[] = {
        {{"RESO 3.0 10.0"}, 10.0f, 3.0f},
        {{"RESO 2.5"}, 2.5f, 3.5f},  // only dmax changes, even below dmin
        {{"RESO 0 -2"}, 10.0f, 3.5f},
        {{"RESO 8 4"}, 8.0f, 4.0f},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands(c.lines);
        EXPECT_FLOAT_EQ(run.state.acryst.dmax, c.dmax) << c.lines[0];
        EXPECT_FLOAT_EQ(run.state.acryst.dmin, c.dmin) << c.lines[0];
    }
}

TEST(Toggles, TrueFalseAndOtherWords) {
    struct Case {
        std::vector<std::string> lines;
        int iorig, iself, icros, iaobs;
    };
    // A bare CROS switches icros from 0 to 1 and a second bare CROS switches it back. ORIG alone
    // switches iorig from 1 to 0, like ORIG F. Two AOBS lines switch iaobs on and then off.
    const Case cases[] = {
        {{"CROS"}, 1, 1, 1, 0},
        {{"CROS TRUE", "CROS"}, 1, 1, 0, 0},
        {{"ORIG F"}, 0, 1, 0, 0},
        {{"ORIG"}, 0, 1, 0, 0},
        {{"AOBS a.dat", "AOBS b.dat"}, 1, 1, 0, 0},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands(c.lines);
        EXPECT_EQ(run.state.cntrol.iorig, c.iorig) << c.lines[0];
        EXPECT_EQ(run.state.cntrol.iself, c.iself) << c.lines[0];
        EXPECT_EQ(run.state.cntrol.icros, c.icros) << c.lines[0];
        EXPECT_EQ(run.state.cntrol.iaobs, c.iaobs) << c.lines[0];
    }
}

TEST(Files, ObservationToggleReadsTheNameOnlyWhenSwitchingOn) {
    Session run;
    // The second AOBS switches observations off without reading its name, so the file stays
    // "a.dat". Names are compared padded to their 72-character field.
    run.commands({"AOBS a.dat", "AOBS b.dat"});
    EXPECT_EQ(run.state.cntrol.iaobs, 0);
    EXPECT_EQ(run.state.acryst.file, fixed_text("a.dat", 72));
    run.commands({"BOBS Data/B.hkl", "PRIN Out.prt", "MAPF rf.map"});
    EXPECT_EQ(run.state.cntrol.ibobs, 1);
    EXPECT_EQ(run.state.bcryst.file, fixed_text("Data/B.hkl", 72));
    EXPECT_EQ(run.state.lunits.prtfil, fixed_text("Out.prt", 72));
    EXPECT_EQ(run.state.lunits.mapfil, fixed_text("rf.map", 72));
}

TEST(Ranges, BoxShellsPowerCutoffsRadius) {
    Session run;
    // Each refused value leaves the start-up one. 4 becomes the odd 5 and 2 the odd 3, and 7
    // leaves the third box at 3. NSHE 25 leaves 10, APOW 0.2 leaves 2 and ACUT 31 leaves sigcut at
    // 1 while its 2 and 300 are taken. RADI -4 leaves 30 and CUTO 0.05 leaves 1.5.
    run.commands({"BOXS 4 2 7", "NSHE 25", "APOW 0.2", "BPOW -1.5", "ACUT 31 2 300", "BCUT 2", "RADI -4",
                  "CUTO 0.05"});
    EXPECT_EQ(run.state.slimtz.boxs, (std::array<int, 3>{5, 3, 3}));
    EXPECT_EQ(run.state.dshell.nshell, 10);
    EXPECT_FLOAT_EQ(run.state.acryst.power, 2.0f);
    EXPECT_FLOAT_EQ(run.state.bcryst.power, -1.5f);
    EXPECT_FLOAT_EQ(run.state.acryst.sigcut, 1.0f);
    EXPECT_FLOAT_EQ(run.state.acryst.fmin, 2.0f);
    EXPECT_FLOAT_EQ(run.state.acryst.fmax, 300.0f);
    EXPECT_FLOAT_EQ(run.state.bcryst.sigcut, 2.0f);
    EXPECT_FLOAT_EQ(run.state.slimtz.radius, 30.0f);
    EXPECT_FLOAT_EQ(run.state.slimtz.bigcut, 1.5f);

    Session other;
    // NSHE 0 is refused both before and after a valid 4, so 4 stays.
    other.commands({"NSHE 0", "NSHE 4", "NSHE 0", "RADI 25", "CUTO 0.1"});
    EXPECT_EQ(other.state.dshell.nshell, 4);
    EXPECT_FLOAT_EQ(other.state.slimtz.radius, 25.0f);
    EXPECT_FLOAT_EQ(other.state.slimtz.bigcut, 0.1f);
}

TEST(SearchLimits, FillAnglesInOrderThenWarn) {
    Session run;
    // SLIM 0 fills the first undefined row. Angle number 9 is out of range and fills the next free
    // row, the third. The fourth line finds all three rows defined and only warns.
    run.commands({"SLIM 0 0 180 5", "SLIM 0 0 90 2.5", "SLIM 9 -10 1000 4", "SLIM 0 1 2 3"});
    const auto& slim = run.state.slimtz.slim;
    EXPECT_EQ(slim[0], (std::array<float, 3>{0, 180, 5}));
    EXPECT_EQ(slim[1], (std::array<float, 3>{0, 90, 2.5f}));
    EXPECT_EQ(slim[2], (std::array<float, 3>{-10, 0, 4}));  // 1000 is out of range
    EXPECT_NE(run.log().find(" INTPRT> *Warning* Unnecessary definition of search limit -- IGNORED\n"),
              std::string::npos);

    Session explicit_angle;
    // An explicit angle number fills its own row and leaves the rows before it undefined, below
    // -999.
    explicit_angle.commands({"SLIM 2 0 90 3"});
    EXPECT_EQ(explicit_angle.state.slimtz.slim[1], (std::array<float, 3>{0, 90, 3}));
    EXPECT_LT(explicit_angle.state.slimtz.slim[0][2], -999.0f);
}

TEST(Formats, OneLetterParenthesisedAndEnclosed) {
    Session run;
    // A format typed without parentheses is enclosed in them. A one-letter format is upper-cased
    // and not enclosed. A format typed in parentheses is kept as typed, lower case included.
    run.commands({"AFOR 3I4,3F8.2", "BFOR h"});
    EXPECT_EQ(run.state.acryst.format, fixed_text("(3I4,3F8.2)", 72));
    EXPECT_EQ(run.state.bcryst.format, fixed_text("H", 72));
    run.commands({"AFOR (3i4, 2f8.1)"});
    EXPECT_EQ(run.state.acryst.format, fixed_text("(3i4, 2f8.1)", 72));
}

TEST(Title, CentredWithTheVersionAtTheRight) {
    Session run;
    run.commands({"TITL My crystal"});
    // The title field has 132 characters. The 10-character text starts at column 60 after blanks,
    // and the last 22 columns carry the program's own text.
    const std::string& title = run.state.lunits.title;
    ASSERT_EQ(title.size(), 132u);
    EXPECT_EQ(title.substr(60, 10), "My crystal");
    EXPECT_EQ(title.substr(0, 60), std::string(60, ' '));
    EXPECT_EQ(title.substr(110), "KOVA - V4.5 - 12/10   ");
}

TEST(Codes, ConventionsAndAngleTypes) {
    Session run;
    // Convention words are upper-cased. "ZX" is too short for EULE and leaves the start-up "ZYZ".
    // SANG keeps only the first letter, and OANG pads its convention to three characters.
    run.commands({"POLA xyk", "EULE ZX", "ORTH bybcx", "SANG polar", "OANG E ZY"});
    EXPECT_EQ(run.state.angtyp.polcon, "XYK");
    EXPECT_EQ(run.state.angtyp.eulcon, "ZYZ");  // too short: unchanged
    EXPECT_EQ(run.state.angtyp.orthcd, "BYBCX");
    EXPECT_EQ(run.state.angtyp.srchty, "P");
    EXPECT_EQ(run.state.angtyp.outty, "E");
    EXPECT_EQ(run.state.angtyp.outcon, "ZY ");
}

TEST(Peak, ThresholdCountAndMapFile) {
    Session run;
    // A third word is a map file: it sets imapin and stores the name in a 72-character field.
    run.commands({"PEAK 12 3000", "PEAK 2.5 100 rf.map"});
    EXPECT_FLOAT_EQ(run.state.slimtz.pkcut, 2.5f);
    EXPECT_EQ(run.state.slimtz.npklst, 100);
    EXPECT_EQ(run.state.cntrol.imapin, 1);
    EXPECT_EQ(run.state.lunits.mapfil, fixed_text("rf.map", 72));
}

TEST(Fatal, NotEnoughArguments) {
    // Each line is one word short for a command that cannot be skipped; LOCA with one or two
    // values fails although LOCA alone is valid. The error ends the run, and its middle line names
    // the first four letters of the line.
    for (const std::string line : {"SLIM 1 0 90", "ACEL 40 50", "BCEL 1", "LOCS 0 0", "LOCR 10 20", "MATR",
                                   "LOCA 10", "LOCA 10 20", "LOCU 1 2", "SYMS 1", "LOCO 5 5", "ANGL 1 2"}) {
        Session run;
        try {
            run.commands({line});
            ADD_FAILURE() << line << " was accepted";
        } catch (const foundations::FatalError& error) {
            EXPECT_EQ(error.kind(), foundations::FatalKind::terminate);
            ASSERT_EQ(error.lines().size(), 3u);
            EXPECT_EQ(error.lines()[1], " INTPRT> *Fatal* Not enough arguments  > " + line.substr(0, 4));
            EXPECT_EQ(error.lines()[2], " PROGRAM ABORT");
        }
    }
}

TEST(Cells, AxesWhenPositiveAnglesWhenNonZero) {
    Session run;
    // Axis lengths are replaced only when positive and angles only when non-zero. The second ACEL
    // keeps 50 and 70, takes 61 and 80 and keeps the 90s. BCEL keeps the start-up 1 for -1 and 90
    // for 0, and takes 0.5. The third cell keeps all its start-up values.
    run.commands({"ACEL 50 60 70", "BCEL 40 -1 45 0 100 0.5", "ACEL 0 61 0 80 0 0 99"});
    const auto& cell = run.state.celdim.cell;
    EXPECT_EQ(cell[0], (foundations::CellValues{50, 61, 70, 80, 90, 90}));
    EXPECT_EQ(cell[1], (foundations::CellValues{40, 1, 45, 90, 100, 0.5f}));
    EXPECT_EQ(cell[2], (foundations::CellValues{1, 1, 1, 90, 90, 90}));
}

TEST(Symmetry, CardsAndGroupsGoToTheirCrystal) {
    Session run;
    // Space-group names are padded to eight characters. A symmetry card counts one operator for
    // the second crystal, and ASYM alone changes nothing.
    run.commands({"ASYM P21", "BSYM -x, y+1/2, -z", "ASYM"});
    EXPECT_EQ(run.state.spgcym.sgname[0], "P21     ");
    EXPECT_EQ(run.state.spgcym.nsym[1], 1);
    EXPECT_EQ(run.state.spgcym.nsym[2], 0);
}

TEST(Fit, ToggleReadsNameAndCountOnlyWhenSwitchingOn) {
    Session run;
    // Fit names are cut or padded to eight characters and keep their case.
    run.commands({"AFIT MyData", "BFIT LongDataName T 3"});
    EXPECT_EQ(run.state.fitfit.afit, 1);
    EXPECT_EQ(run.state.fitfit.afitnm, "MyData  ");
    EXPECT_EQ(run.state.fitfit.bfit, 1);
    EXPECT_EQ(run.state.fitfit.bfitnm, "LongData");
    // Switching off reads nothing: a fourth word that is no number is not looked at.
    run.commands({"AFIT Other T xyz"});
    EXPECT_EQ(run.state.fitfit.afit, 0);
    EXPECT_EQ(run.state.fitfit.afitnm, "MyData  ");

    // Switching on reads the fourth word as a number, so "xyz" there ends the run with a
    // number_reader error.
    const auto lines = fatal_lines({"BFIT name T xyz"}, foundations::FatalKind::number_reader);
    ASSERT_FALSE(lines.empty());
}

TEST(Flags, TrueFalseWordsOnlyAndSelfToggle) {
    struct Case {
        std::vector<std::string> lines;
        // flag points to the cntrol member that the case checks.
        int cntrol::* flag;
        int expected;
    };
    // Most flags change only for true or false words: ON, YES and X leave them as they were, and
    // FAST alone does not toggle. SELF with ON gives 0 from the start-up 1, as SELF alone does.
    // LOCE alone toggles. PKFI with a value switches ipkfi on; without one it stays 0.
    const Case cases[] = {
        {{"SELF"}, &cntrol::iself, 0},        {{"SELF ON"}, &cntrol::iself, 0},
        {{"SELF F", "SELF T"}, &cntrol::iself, 1},
        {{"FAST T"}, &cntrol::ifast, 1},      {{"FAST T", "FAST ON"}, &cntrol::ifast, 1},
        {{"FAST T", "FAST"}, &cntrol::ifast, 1}, {{"FAST T", "FAST F"}, &cntrol::ifast, 0},
        {{"LOCI TRUE"}, &cntrol::iloci, 1},   {{"NORM T"}, &cntrol::inorm, 1},
        {{"XCOR T"}, &cntrol::ixcor, 1},      {{"SYMR YES"}, &cntrol::isymr, 0},
        {{"SYMR T"}, &cntrol::isymr, 1},
        {{"LOCE"}, &cntrol::iloce, 0},        {{"LOCE", "LOCE"}, &cntrol::iloce, 1},
        {{"LOCE F", "LOCE X"}, &cntrol::iloce, 1}, {{"LOCE F"}, &cntrol::iloce, 0},
        {{"LOCF"}, &cntrol::ilocf, 1},        {{"P1PC"}, &cntrol::ip1pc, 1},
        {{"GLTF"}, &cntrol::igltf, 1},        {{"GLTF DIRE T"}, &cntrol::idire, 1},
        {{"GLTF DIRE T", "GLTF DIRE X"}, &cntrol::idire, 1}, {{"GLTF PACK T", "GLTF PACK F"}, &cntrol::ipack, 0},
        {{"PKFI"}, &cntrol::ipkfi, 0},        {{"PKFI 0"}, &cntrol::ipkfi, 1},
        {{"CXTA FOBS c.dat"}, &cntrol::icobs, 1},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands(c.lines);
        EXPECT_EQ(run.state.cntrol.*c.flag, c.expected) << c.lines.back();
    }
}

TEST(Ranges, Commands33To65) {
    Session run;
    // The upper end of each range is accepted: GEVA 4, RCUT -10000 and 30, PKFI 100 and 0.3, XCOR
    // 50, P1PC 200, 20 and 3.0, and COOR BO 49.9. GEVA 5 after GEVA 4 keeps 4. LOCF 0.04 and COOR
    // BZ 2 keep their start-up 0.5 and 30.
    run.commands({"GEVA 4", "GEVA 5", "LOCF 0.04 -3", "RCUT -10000 30", "PKFI 100 0.3", "NORM F 19.9",
                  "XCOR T 50", "P1PC 200 20 3.0", "COOR BO 49.9", "COOR BZ 2"});
    const State& s = run.state;
    EXPECT_EQ(s.geegee.gtype, 4);
    EXPECT_FLOAT_EQ(s.miscel.lfstep, 0.5f);
    EXPECT_FLOAT_EQ(s.miscel.lfrang, 3.0f);
    EXPECT_FLOAT_EQ(s.slimtz.rcutlo, -10000.0f);
    EXPECT_FLOAT_EQ(s.slimtz.rcuthi, 30.0f);
    EXPECT_EQ(s.svpeak.nfit, 100);
    EXPECT_FLOAT_EQ(s.svpeak.fitcut, 0.3f);
    EXPECT_FLOAT_EQ(s.frfdat.ecap, 19.9f);
    EXPECT_EQ(s.shouit.nxcor, 50);
    EXPECT_EQ(s.pcrefi.npcpk, 200);
    EXPECT_EQ(s.pcrefi.ncycle, 20);
    EXPECT_FLOAT_EQ(s.pcrefi.pccut, 3.0f);
    EXPECT_FLOAT_EQ(s.atmdat.bover, 49.9f);
    EXPECT_FLOAT_EQ(s.atmdat.bzero, 30.0f);

    Session outside;
    // Values just outside their ranges keep the start-up values and produce no message. P1PC 0 0
    // 0.1 shows that each value is checked on its own: the counts are refused and 0.1 is taken.
    outside.commands({"GEVA 0", "LOCF 0.06 0.5", "RCUT 5001 0", "PKFI 101 5.1", "NORM T 3", "XCOR T 51",
                      "P1PC 201 21 3.01", "P1PC 0 0 0.1", "COOR BZ 2.5", "RCUT 100 31"});
    const State& o = outside.state;
    EXPECT_EQ(o.geegee.gtype, 2);
    EXPECT_FLOAT_EQ(o.miscel.lfstep, 0.06f);
    EXPECT_FLOAT_EQ(o.miscel.lfrang, 2.5f);
    EXPECT_FLOAT_EQ(o.slimtz.rcutlo, 100.0f);
    EXPECT_FLOAT_EQ(o.slimtz.rcuthi, 0.0f);
    EXPECT_EQ(o.svpeak.nfit, 5);
    EXPECT_FLOAT_EQ(o.svpeak.fitcut, 1.5f);
    EXPECT_FLOAT_EQ(o.frfdat.ecap, 8.0f);
    EXPECT_EQ(o.shouit.nxcor, 0);
    EXPECT_EQ(o.pcrefi.npcpk, 5);
    EXPECT_EQ(o.pcrefi.ncycle, 6);
    EXPECT_FLOAT_EQ(o.pcrefi.pccut, 0.1f);
    EXPECT_FLOAT_EQ(o.atmdat.bzero, 2.5f);
    EXPECT_EQ(outside.messages(), "");
}

TEST(TestAngles, AloneKeepsTheDefaultsThreeValuesAreReduced) {
    Session alone;
    alone.commands({"LOCA"});
    EXPECT_EQ(alone.state.cntrol.iloca, 1);
    EXPECT_EQ(alone.state.loksym.tstang, (Triple{10, 20, 30}));

    Session given;
    given.commands({"LOCA -30 400 20"});
    EXPECT_EQ(given.state.loksym.tstang, (Triple{330, 40, 20}));
    given.commands({"LOCA -360 720 -0.5"});
    EXPECT_EQ(given.state.loksym.tstang, (Triple{0, 0, 359.5f}));
    // -360 reduces to a positive zero, not a negative one.
    EXPECT_FALSE(std::signbit(given.state.loksym.tstang[0]));
    // -0.00001 + 360 rounds to 360 in single precision: stored as 0, never 360.
    given.commands({"LOCA -0.00001 360 0"});
    EXPECT_EQ(given.state.loksym.tstang, (Triple{0, 0, 0}));
}

TEST(TranslationFunction, TypesAnglesAndParameters) {
    struct Case {
        std::vector<std::string> lines;
        int itfun, tftype;
        Triple tfang;
        float tfpar;
        std::array<float, 2> tfpar2;
    };
    // With fewer than five words, itfun and everything else stay at start-up. A type-1 parameter
    // must be positive and a type-2 one below 100 in size. Type 3 reads its three parameters only
    // when all are given. Type 4 is refused, yet the angles and itfun are still set and no
    // parameter is read.
    const Case cases[] = {
        {{"TFUN 1 10 20 -30 0.5"}, 1, 1, {10, 20, 330}, 0.5f, {0, 0}},
        {{"TFUN 1 10 20"}, 0, 0, {0, 0, 0}, 0, {0, 0}},
        {{"TFUN 1 10 20 30 -2"}, 1, 1, {10, 20, 30}, 0, {0, 0}},
        {{"TFUN 2 0 0 0 150"}, 1, 2, {0, 0, 0}, 0, {0, 0}},
        {{"TFUN 2 0 0 0 -50"}, 1, 2, {0, 0, 0}, -50, {0, 0}},
        {{"TFUN 3 0 0 0 0.5 -1.5 2.5"}, 1, 3, {0, 0, 0}, 0.5f, {-1.5f, 0}},
        {{"TFUN 3 0 0 0 0.5 0.25"}, 1, 3, {0, 0, 0}, 0, {0, 0}},
        {{"TFUN 4 0 0 0 1"}, 1, 0, {0, 0, 0}, 0, {0, 0}},
        // A type out of range keeps the previous one, which then governs the parameter.
        {{"TFUN 1 0 0 0", "TFUN 7 5 5 5 99"}, 1, 1, {5, 5, 5}, 99, {0, 0}},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands(c.lines);
        const tfuncn& t = run.state.tfuncn;
        EXPECT_EQ(run.state.cntrol.itfun, c.itfun) << c.lines.back();
        EXPECT_EQ(t.tftype, c.tftype) << c.lines.back();
        EXPECT_EQ(t.tfang, c.tfang) << c.lines.back();
        EXPECT_FLOAT_EQ(t.tfpar, c.tfpar) << c.lines.back();
        EXPECT_EQ(t.tfpar2, c.tfpar2) << c.lines.back();
    }
}

TEST(Sections, DigitsNameSectionAcrossAndDown) {
    struct Case {
        const char* line;
        int sectax, across, down;
    };
    // Missing digits are completed: section 3 runs across 2 and down 1, section 1 across 3 and
    // down 2, and section 2 across 1 and down 3. A fourth digit is not read, since 4 would
    // otherwise be fatal. SECT alone leaves all three at 0.
    const Case cases[] = {
        {"SECT 312", 3, 1, 2}, {"SECT 31", 3, 1, 2}, {"SECT 3", 3, 2, 1}, {"SECT 1", 1, 3, 2},
        {"SECT 2", 2, 1, 3},   {"SECT 21", 2, 1, 3}, {"SECT 13", 1, 3, 2}, {"SECT 1234", 1, 2, 3},
        {"SECT", 0, 0, 0},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands({c.line});
        EXPECT_EQ(run.state.miscel.sectax, c.sectax) << c.line;
        EXPECT_EQ(run.state.miscel.across, c.across) << c.line;
        EXPECT_EQ(run.state.miscel.down, c.down) << c.line;
    }
}

TEST(Sections, BadDigitsAndRepeatedAnglesAreFatal) {
    struct Case {
        std::vector<std::string> lines;
        const char* message;
    };
    // A repeated digit is fatal and the message gives three numbers. A digit outside 1..3, or a
    // non-digit, is fatal and names that character, including 0 in the third place. A valid
    // earlier SECT does not change the message for a later bad one.
    const Case cases[] = {
        {{"SECT 332"}, " INTPRT> *Fatal* Illegal sectioning information    3   2   3"},
        {{"SECT 121"}, " INTPRT> *Fatal* Illegal sectioning information    2   1   1"},
        // Two equal digits name no section plane either.
        {{"SECT 11"}, " INTPRT> *Fatal* Illegal sectioning information    1   0   1"},
        {{"SECT 22"}, " INTPRT> *Fatal* Illegal sectioning information    2   2   2"},
        {{"SECT 312", "SECT 33"}, " INTPRT> *Fatal* Illegal sectioning information    3   2   3"},
        {{"SECT 4"}, " INTPRT> *Fatal* Unrecognized sectioning index 4"},
        {{"SECT 3X"}, " INTPRT> *Fatal* Unrecognized sectioning index X"},
        {{"SECT 120"}, " INTPRT> *Fatal* Unrecognized sectioning index 0"},
    };
    for (const auto& c : cases) {
        const auto lines = fatal_lines(c.lines);
        EXPECT_EQ(lines, (std::vector<std::string>{"", c.message, " PROGRAM ABORT"})) << c.lines.back();
    }
}

TEST(Contours, LevelSetsStylesSectionsAndFile) {
    Session run;
    // CNTL takes three level values and an optional style: 3 is kept, 8 gives style 1, and two
    // values warn. CNTS takes two section numbers, each kept only when valid: 0 leaves sect1 at 2
    // while 3 replaces sect2, and a single number warns.
    run.commands({"CNTL 1 10 1 3", "CNTL -5 5 2.5 8", "CNTL 1 2", "CNTS 2 5", "CNTS 0 3", "CNTS 4",
                  "CNTF Plots/Map.ps"});
    const contor& c = run.state.contor;
    EXPECT_EQ(c.nlset, 2);
    EXPECT_EQ(c.level[0], (Triple{1, 10, 1}));
    EXPECT_EQ(c.level[1], (Triple{-5, 5, 2.5f}));
    EXPECT_EQ(c.lstyle[0], 3);
    EXPECT_EQ(c.lstyle[1], 1);
    EXPECT_EQ(c.sect1, 2);
    EXPECT_EQ(c.sect2, 3);
    EXPECT_EQ(run.state.plotss.psfil, fixed_text("Plots/Map.ps", 60));

    // Three more level sets bring the count to five. The sixth set only warns, so level[4] keeps
    // the fifth set.
    run.commands({"CNTL 1 2 3", "CNTL 1 2 3", "CNTL 1 2 3", "CNTL 9 9 9 2"});
    EXPECT_EQ(run.state.contor.nlset, 5);
    EXPECT_EQ(run.state.contor.level[4], (Triple{1, 2, 3}));
    EXPECT_EQ(run.messages(),
              " INTPRT> *Warning* Not enough arguments  > CNTL   IGNORED\n"
              " INTPRT> *Warning* Not enough arguments  > CNTS   IGNORED\n"
              " INTPRT> *Warning* Too many contour types -- IGNORED\n");
}

TEST(Prerotation, CoordinatesOrPolarAngles) {
    struct Case {
        const char* line;
        int iprer;
        Triple dira, dirb;
    };
    const Case cases[] = {
        {"PRER 1 0 0 0 1 0", 1, {1, 0, 0}, {0, 1, 0}},
        {"PRER 30 60 P 0 0 1", 1, {30, 60, -999}, {0, 0, 1}},
        {"PRER 1 0 0 10 20 polar", 1, {1, 0, 0}, {10, 20, -999}},
        {"PRER 1 2 3 4 5", 0, {0, 0, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands({c.line});
        EXPECT_EQ(run.state.cntrol.iprer, c.iprer) << c.line;
        EXPECT_EQ(run.state.proret.dira, c.dira) << c.line;
        EXPECT_EQ(run.state.proret.dirb, c.dirb) << c.line;
    }
}

TEST(ImportMap, NameUpperCasedAndAsTypedCounts) {
    Session run;
    // The short name is the first eight characters of the file name, upper-cased and padded. The
    // name as typed keeps its case in a 72-character field. The two numbers go to nrefin of
    // crystal A and nbigin of crystal B.
    run.commands({"PELO mymap", "PELO Maps/pelo.map 100 0"});
    const fitfit& f = run.state.fitfit;
    EXPECT_EQ(f.impmap, 1);
    EXPECT_EQ(f.impnam, "MAPS/PEL");
    EXPECT_EQ(f.import_file_as_typed, fixed_text("Maps/pelo.map", 72));
    EXPECT_EQ(run.state.acryst.nrefin, 100);
    EXPECT_EQ(run.state.bcryst.nbigin, 0);

    Session first;
    first.commands({"PELO mymap"});
    EXPECT_EQ(first.state.fitfit.impnam, "MYMAP   ");
    Session alone;
    // PELO alone leaves impmap at 0 and is warned about.
    alone.commands({"PELO"});
    EXPECT_EQ(alone.state.fitfit.impmap, 0);
}

TEST(RealSpace, VectorsAndTheOneSearchedQuantity) {
    Session run;
    // The first S sets rsrfty to 1 for R. The later S for A still stores its vector but only
    // warns. B without S stores its vector. An unknown letter, and a line with only two values,
    // each warn and change nothing.
    run.commands({"RSRF R 10 20 30 S", "RSRF A 1 2 3 S", "RSRF B 0.5 0.25 0", "RSRF X 1 2 3", "RSRF A 7 8"});
    const miscel& m = run.state.miscel;
    EXPECT_EQ(m.rsrfty, 1);
    EXPECT_EQ(m.rsrfv[0], (Triple{10, 20, 30}));
    EXPECT_EQ(m.rsrfv[1], (Triple{1, 2, 3}));
    EXPECT_EQ(m.rsrfv[2], (Triple{0.5f, 0.25f, 0}));
    EXPECT_EQ(run.messages(),
              " INTPRT> *Warning* RSRF search option already activated. This one is ignored.\n"
              " INTPRT> *Warning* Unrecognized RSRF command option >X. -- IGNORED\n"
              " INTPRT> *Warning* Not enough arguments  > RSRF   IGNORED\n");

    Session centre;
    // Only the first letter of the option counts, so BCEN selects B and sets rsrfty to 3.
    centre.commands({"RSRF BCEN 0 0 0 SEARCH"});
    EXPECT_EQ(centre.state.miscel.rsrfty, 3);
}

TEST(Model, CoordinateOptionsAndRigidGroups) {
    Session run;
    // COOR ZZ and COOR AA pass without a message, and COOR BO alone warns. GROU stores residue
    // names upper-cased in six characters, so LongResidue7 becomes LONGRE. Group 0 is passed over
    // without a message, and GROU 2 with a single name warns.
    run.commands({"COOR ZZ file", "COOR IN Models/My.pdb", "COOR OUT out.pdb", "COOR AA 1", "COOR BO",
                  "GROU 1 a10 b20", "GROU 1 LongResidue7 c", "GROU 0 1 2", "GROU 2 1"});
    const pcrefi& p = run.state.pcrefi;
    EXPECT_EQ(p.pdbinp, fixed_text("Models/My.pdb", 72));
    EXPECT_EQ(p.pdbout, fixed_text("out.pdb", 72));
    EXPECT_EQ(p.nrange[0], 2);
    EXPECT_EQ(p.grange[0][0][0], "A10   ");
    EXPECT_EQ(p.grange[0][0][1], "B20   ");
    EXPECT_EQ(p.grange[0][1][0], "LONGRE");
    EXPECT_EQ(p.nrange[1], 0);
    EXPECT_EQ(run.messages(),
              " INTPRT> *Warning* Not enough arguments  > COOR   IGNORED\n"
              " INTPRT> *Warning* Not enough arguments  > GROU   IGNORED\n");

    // Eleven ranges for group 6 keep ten and warn for the eleventh. Group 12 is refused with its
    // own warning.
    std::vector<std::string> lines(11, "GROU 6 1 9");
    lines.push_back("GROU 12 1 2");
    Session full;
    full.commands(lines);
    EXPECT_EQ(full.state.pcrefi.nrange[5], 10);
    EXPECT_EQ(full.messages(),
              " INTPRT> *Warning* Number of residue ranges exceeded the maximum [10]\n"
              " INTPRT> This residue range will be ignored\n"
              " INTPRT> *Warning* Rigid group number [12] exceeds the maximum\n"
              " INTPRT> This rigid group will be ignored\n");
}

TEST(LockedTranslation, OptionsAndTheirRanges) {
    Session run;
    // Each GLTF option here is within its range; RFPE 12.4 rounds to a count of 12.
    run.commands({"GLTF CUTO 3.0", "GLTF OUTP 2 4", "GLTF OVER 500 2.5", "GLTF RADI 150.1 39",
                  "GLTF MAPF Maps/Out.Map", "GLTF SLIM 2 -10 10 2", "GLTF RFPE 12.4"});
    const glpctf& g = run.state.glpctf;
    EXPECT_FLOAT_EQ(g.glcut, 3.0f);
    EXPECT_EQ(g.ioutp, 2);
    EXPECT_EQ(g.noutpk, 4);
    EXPECT_EQ(g.novmax, 500);
    EXPECT_FLOAT_EQ(g.dcont, 2.5f);
    EXPECT_FLOAT_EQ(g.rmax, 150.1f);
    EXPECT_FLOAT_EQ(g.rmin, 39.0f);
    EXPECT_EQ(g.gmapf, fixed_text("Maps/Out.Map", 72));
    EXPECT_EQ(g.gslim[1], (Triple{-10, 10, 2}));
    EXPECT_EQ(g.nrfpe, 12);

    Session outside;
    // Refused values leave the start-up ones: CUTO 1.5, OUTP 1 and 1, OVER 20 and 3.0, and RADI 30
    // with rmin 5 taken. SLIM row 1 refuses -200 and 150.1 but takes step 5. Rows 4 and 0 are
    // refused without a message. CUT and 0000 pass silently, and only the three-value SLIM warns.
    outside.commands({"GLTF CUTO 3.1", "GLTF OUTP 3 6", "GLTF OVER 1 2.4", "GLTF RADI 5 40",
                      "GLTF SLIM 1 -200 150.1 5", "GLTF SLIM 4 0 10 1", "GLTF SLIM 0 0 10 1",
                      "GLTF SLIM 3 0 10", "GLTF RFPE 201", "GLTF CUT 2", "GLTF 0000 1"});
    const glpctf& o = outside.state.glpctf;
    EXPECT_FLOAT_EQ(o.glcut, 1.5f);
    EXPECT_EQ(o.ioutp, 1);
    EXPECT_EQ(o.noutpk, 1);
    EXPECT_EQ(o.novmax, 20);
    EXPECT_FLOAT_EQ(o.dcont, 3.0f);
    EXPECT_FLOAT_EQ(o.rmax, 30.0f);
    EXPECT_FLOAT_EQ(o.rmin, 5.0f);
    EXPECT_EQ(o.gslim[0], (Triple{0, 0, 5}));
    EXPECT_EQ(o.gslim[1], (Triple{0, 0, -9999}));
    EXPECT_EQ(o.gslim[2], (Triple{0, 0, -9999}));
    EXPECT_EQ(o.nrfpe, 5);
    EXPECT_EQ(outside.messages(), " INTPRT> *Warning* Not enough arguments  > GLTF SLIM   IGNORED\n");

    Session unknown;
    // An unknown option is warned about, but the GLTF command still switches the task on.
    unknown.commands({"GLTF XYZW 1"});
    EXPECT_EQ(unknown.state.cntrol.igltf, 1);
    EXPECT_EQ(unknown.messages(), " INTPRT> *Warning* Unrecognized GLTF command option >XYZW. -- IGNORED\n");
}

TEST(LockedTranslation, PeakCountOrCodedHeightFraction) {
    struct Case {
        const char* value;
        int nrfpe;
    };
    // A fraction h is coded as the integer part of (h + 2) 100, plus 2000.
    const Case cases[] = {{"0.5", 2250}, {"12.4", 12}, {"12.5", 13}, {"-1", 2100},  {"0", 2200},
                          {"0.995", 2299}, {"1", 1},   {"200.9", 201}, {"-1.01", 5}, {"0.999", 1}};
    for (const auto& c : cases) {
        Session run;
        run.commands({std::string("GLTF RFPE ") + c.value});
        EXPECT_EQ(run.state.glpctf.nrfpe, c.nrfpe) << c.value;
    }
}

TEST(CrystalC, FewerThanTwoWordsAfterTheKeywordIsIgnoredWithAWarning) {
    Session run;
    // With one word after CXTA or none, both lines are warned about and nbtoc stays 0.
    run.commands({"CXTA BTOC", "CXTA"});
    EXPECT_EQ(run.messages(),
              " INTPRT> *Warning* Not enough arguments  > CXTA   IGNORED\n"
              " INTPRT> *Warning* Not enough arguments  > CXTA   IGNORED\n");
    EXPECT_EQ(run.state.ccryst.nbtoc, 0);
}

TEST(StartUp, DefaultsOfOrientationAndTaskRecords) {
    Session run;
    // The state before any command: orientation codes EZXZ, identity matrices, GLTF limits marked
    // -9999, test angles 10, 20, 30 and default file names.
    const State& s = run.state;
    EXPECT_EQ(s.shouit.cdlocr[9], "EZXZ");
    EXPECT_EQ(s.shosym.cdsyms[0], "EZXZ");
    EXPECT_EQ(s.ccryst.angcod[4], "EZXZ");
    EXPECT_EQ(s.updati.cdlocu, "EZXZ");
    EXPECT_EQ(s.updati.rmloco, foundations::identity_matrix);
    EXPECT_EQ(s.ccryst.deorth, foundations::identity_matrix);
    EXPECT_EQ(s.glpctf.gslim[2], (Triple{0, 0, -9999}));
    EXPECT_EQ(s.loksym.tstang, (Triple{10, 20, 30}));
    EXPECT_EQ(s.fitfit.afitnm, "AFITFILE");
    EXPECT_EQ(s.pcrefi.pdbinp, fixed_text("model.pdb", 72));
}

TEST(LocalAxes, FoldFromACountOrARotationAngle) {
    struct Case {
        const char* line;
        int fold;
        char type;
    };
    // The fold comes from word 5. Counts below 10 are truncated; larger values are degrees, so 120
    // and 480 give 3 and 350 gives 1. Zero and negative values keep 2. Without word 6 the type is
    // P, and "euler" gives E.
    const Case cases[] = {
        {"LOCS 0 0 1 3 V", 3, 'V'},   {"LOCS 0 0 1 120 V", 3, 'V'}, {"LOCS 0 0 1 0 V", 2, 'V'},
        {"LOCS 0 0 1 -3 V", 2, 'V'},  {"LOCS 0 0 1 9.9 V", 9, 'V'}, {"LOCS 0 0 1 480 V", 3, 'V'},
        {"LOCS 0 0 1 350 V", 1, 'V'}, {"LOCS 10 20 30", 2, 'P'},    {"LOCS 10 20 30 2 euler", 2, 'E'},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands({c.line});
        ASSERT_EQ(run.state.locaxs.naxis, 1) << c.line;
        EXPECT_EQ(run.state.locaxs.axfold[0], c.fold) << c.line;
        EXPECT_EQ(run.state.locaxs.axtype[0], c.type) << c.line;
        EXPECT_EQ(run.messages(), "") << c.line;
    }
}

TEST(Stop, EndsTheCommandInput) {
    Session run;
    // STOP ends the input: RADI 40 after it is neither echoed nor applied.
    run.commands({"RADI 20", "STOP", "RADI 40"});
    EXPECT_FLOAT_EQ(run.state.slimtz.radius, 20.0f);
    EXPECT_EQ(run.log().find("RADI 40"), std::string::npos);
}

}  // namespace
}  // namespace kova

namespace kova {
namespace {

TEST(TextFields, NamesLongerThanTheirFieldAreCutWithAWarningNamingTheCommand) {
    // Every command whose text can outgrow its field within an 80-column line. A text of the
    // field's width fits without a word; one character more is cut, and the warning names the
    // command and shows what was kept.
    struct Case {
        std::string keyword;
        std::size_t width;
        std::function<std::string&(State&)> field;
        std::string start;  // the typed text starts so ("(": a format typed in parentheses)
        bool enclosed;      // the interpreter encloses the typed text in parentheses
    };
    // width is the field size. AFOR text starts with "(" and so is kept as typed, while BFOR text
    // is enclosed by the interpreter, which adds two characters.
    const Case cases[] = {
        {"PRIN", 72, [](State& s) -> std::string& { return s.lunits.prtfil; }, "", false},
        {"MAPF", 72, [](State& s) -> std::string& { return s.lunits.mapfil; }, "", false},
        {"AOBS", 72, [](State& s) -> std::string& { return s.acryst.file; }, "", false},
        {"BOBS", 72, [](State& s) -> std::string& { return s.bcryst.file; }, "", false},
        {"PELO", 72, [](State& s) -> std::string& { return s.fitfit.import_file_as_typed; }, "", false},
        {"CNTF", 60, [](State& s) -> std::string& { return s.plotss.psfil; }, "", false},
        {"AFOR", 72, [](State& s) -> std::string& { return s.acryst.format; }, "(", false},
        {"BFOR", 72, [](State& s) -> std::string& { return s.bcryst.format; }, "", true},
    };
    for (const Case& c : cases) {
        for (const std::size_t extra : {0, 1, 3}) {
            // typed is the length that makes the stored text width + extra long. For BFOR, width
            // 72 and extra 1 give 71 typed characters, which become 73 with parentheses and are
            // cut to 72.
            const std::size_t typed = c.width + extra - (c.enclosed ? 2 : 0);
            const std::string text = c.start + std::string(typed - c.start.size(), 'x');
            const std::string line = c.keyword + " " + text;
            // Every case fits an 80-column line; PELO with 75 characters makes exactly 80.
            ASSERT_LE(line.size(), 80u) << line;
            Session run;
            run.commands({line});
            const std::string stored = c.enclosed ? "(" + text + ")" : text;
            const std::string kept = stored.substr(0, c.width);
            EXPECT_EQ(c.field(run.state), kept) << line;
            // Text that fits gives no message. Cut text names the command, the width and the part
            // kept.
            const std::string warning = extra == 0 ? ""
                                                   : " INTPRT> *Warning* " + c.keyword +
                                                         " text longer than " + std::to_string(c.width) +
                                                         " characters is cut  > " + kept + "\n";
            EXPECT_EQ(run.messages(), warning) << line;
        }
    }
}

TEST(TooFewWords, CommandsThatCannotActAreIgnoredWithAWarning) {
    // Each line has one word too few for its command to do anything: the command is ignored as
    // before, and the warning names it, so that a run does not end "successfully" doing something
    // else than asked.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"TITL", "TITL"},
        {"RESO", "RESO"},
        {"RADI", "RADI"},
        {"ASYM", "ASYM"},
        {"BSYM", "BSYM"},
        {"PRIN", "PRIN"},
        {"POLA", "POLA"},
        {"EULE", "EULE"},
        {"AFOR", "AFOR"},
        {"APOW", "APOW"},
        {"ORTH", "ORTH"},
        {"ACUT", "ACUT"},
        {"CUTO", "CUTO"},
        {"NSHE", "NSHE"},
        {"SANG", "SANG"},
        {"PEAK", "PEAK"},
        {"MAPF", "MAPF"},
        {"OANG", "OANG"},
        {"BOXS", "BOXS"},
        {"BFOR", "BFOR"},
        {"BPOW", "BPOW"},
        {"BCUT", "BCUT"},
        {"GEVA", "GEVA"},
        {"TFUN 1 10 20", "TFUN"},
        {"RCUT", "RCUT"},
        {"SECT", "SECT"},
        {"CNTF", "CNTF"},
        {"CNTL 1 2", "CNTL"},
        {"PRER 0 0 1 1 0", "PRER"},
        {"PELO", "PELO"},
        {"CNTS 2", "CNTS"},
        {"CXTA FOBS", "CXTA"},
        {"RSRF R 10 20", "RSRF"},
        {"FAST", "FAST"},
        {"COOR IN", "COOR"},
        {"GROU 1 A10", "GROU"},
        {"PKFI", "PKFI"},
        {"LOCI", "LOCI"},
        {"NORM", "NORM"},
        {"XCOR", "XCOR"},
        {"SYMR", "SYMR"},
        {"GLTF CUTO", "GLTF CUTO"},
        {"GLTF DIRE", "GLTF DIRE"},
        {"GLTF MAPF", "GLTF MAPF"},
        {"GLTF OUTP", "GLTF OUTP"},
        {"GLTF OVER", "GLTF OVER"},
        {"GLTF PACK", "GLTF PACK"},
        {"GLTF RADI", "GLTF RADI"},
        {"GLTF RFPE", "GLTF RFPE"},
        {"GLTF SLIM 1 0 10", "GLTF SLIM"},
        // Keywords are recognised by their first four letters.
        {"tfunction 2 10 20", "TFUN"},
    };
    // Each warning names the first four letters of the keyword, upper-cased, and a GLTF option
    // adds its own name.
    for (const auto& [line, named] : cases) {
        Session run;
        run.commands({line});
        EXPECT_EQ(run.messages(), " INTPRT> *Warning* Not enough arguments  > " + named + "   IGNORED\n")
            << line;
    }
}

TEST(TooFewWords, TheRequestedTaskIsNotSetUp) {
    // What the warning is for: TFUN and RSRF with three values leave the task and its vectors alone.
    Session run;
    run.commands({"TFUN 1 10 20", "RSRF R 10 20", "GLTF SLIM 1 0 10"});
    EXPECT_EQ(run.state.cntrol.itfun, 0);
    EXPECT_EQ(run.state.tfuncn.tfang, (Triple{0, 0, 0}));
    EXPECT_EQ(run.state.miscel.rsrfty, 0);
    EXPECT_EQ(run.state.miscel.rsrfv[0], (Triple{0, 0, 0}));
    EXPECT_EQ(run.state.glpctf.gslim[0], (Triple{0, 0, -9999}));
    EXPECT_EQ(run.state.cntrol.igltf, 1);  // GLTF alone switches the task on
}

TEST(TooFewWords, CommandsThatActAloneOrWithTheirValuesAreNotWarnedAbout) {
    // These lines act alone or with their full values. Only the absence of "Not enough arguments"
    // is checked, so other warnings may still appear.
    const std::vector<std::string> lines = {"AOBS",
                                            "BOBS",
                                            "SELF",
                                            "CROS",
                                            "ORIG",
                                            "LOCA",
                                            "LOCF",
                                            "LOCE",
                                            "P1PC",
                                            "GLTF",
                                            "GLTF 0000",
                                            "AFIT",
                                            "COMM",
                                            "STOP",
                                            "TFUN 1 10 20 30 2",
                                            "RSRF R 10 20 30",
                                            "CNTL 1 2 3",
                                            "CNTS 2 5",
                                            "PRER 0 0 1 1 0 0",
                                            "GROU 1 A10 B20",
                                            "COOR BO 20",
                                            "CXTA POWE 2",
                                            "GLTF SLIM 1 0 10 2",
                                            "FAST T",
                                            "TITL A title"};
    for (const auto& line : lines) {
        Session run;
        run.commands({line});
        EXPECT_EQ(run.messages().find("Not enough arguments"), std::string::npos) << line << "\n"
                                                                                  << run.messages();
    }
}

}  // namespace
}  // namespace kova

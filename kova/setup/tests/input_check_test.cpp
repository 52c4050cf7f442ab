// The input check: the ordered flag rules as one table of commands and resulting plan, the cells
// and symmetry, the inheritance of crystal A's settings, and the mended ends (crystal C data
// without relationships, cells checked before reading, a self normalisation that cannot scale).
#include "kova/setup/input_check.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "kova/tests/command_session.hpp"
#include "foundations/text/fatal.hpp"

namespace kova {
namespace {

using test_support::Session;

/// The plan stage 1 leaves, as one readable line so that a failing case shows every flag.
std::string plan(const State& s) {
    // Gathers flags kept in six records (cntrol, fitfit, tfuncn, miscel, shouit, ccryst) into one
    // line. A single string comparison then covers the whole outcome of stage 1. The field order
    // and single spaces must match every expected string in cases, so a new flag has to be added
    // to every row.
    const cntrol& c = s.cntrol;
    std::ostringstream out;
    out << "self=" << c.iself << " cros=" << c.icros << " aobs=" << c.iaobs << " afit=" << s.fitfit.afit
        << " bobs=" << c.ibobs << " bfit=" << s.fitfit.bfit << " fast=" << c.ifast << " loca=" << c.iloca
        << " locf=" << c.ilocf << " tfun=" << c.itfun << " tftype=" << s.tfuncn.tftype << " prer=" << c.iprer
        << " orig=" << c.iorig << " cobs=" << c.icobs << " pelo=" << s.fitfit.impmap
        << " rsrf=" << s.miscel.rsrfty << " locr=" << s.shouit.nlocr << " btoc=" << s.ccryst.nbtoc
        << " data=" << c.idata;
    return out.str();
}

// One row of the table. rule only labels failures, commands follow the three cell commands, and
// expected must equal plan() character for character.
struct Case {
    const char* rule;
    std::vector<std::string> commands;
    const char* expected;
};

// Cells of crystals A, B and C are given throughout so that the cell checks pass.
const Case cases[] = {
    {"defaults: a self search that needs data",
     {},
     "self=1 cros=0 aobs=0 afit=0 bobs=0 bfit=0 fast=0 loca=0 locf=0 tfun=0 tftype=0 prer=0 orig=1 cobs=0 pelo=0 rsrf=0 locr=0 btoc=0 data=1"},
    {"4: a reflection file replaces the fit data",
     {"AFIT model", "BFIT model", "AOBS a.hkl", "BOBS b.hkl", "CROS T"},
     "self=0 cros=1 aobs=1 afit=0 bobs=1 bfit=0 fast=0 loca=0 locf=0 tfun=0 tftype=0 prer=0 orig=1 cobs=0 pelo=0 rsrf=0 locr=0 btoc=0 data=1"},
    {"5: no fast function without crystal A's data",
     {"FAST T"},
     "self=1 cros=0 aobs=0 afit=0 bobs=0 bfit=0 fast=0 loca=0 locf=0 tfun=0 tftype=0 prer=0 orig=1 cobs=0 pelo=0 rsrf=0 locr=0 btoc=0 data=1"},
    {"6: B-to-C relationships make a cross search and stop LOCA, FAST and TFUN",
     {"AOBS a.hkl", "BOBS b.hkl", "FAST T", "LOCA", "TFUN 1 0 0 0", "CXTA BTOC 10 20 30", "CXTA FOBS c.hkl"},
     "self=0 cros=1 aobs=1 afit=0 bobs=1 bfit=0 fast=0 loca=0 locf=0 tfun=0 tftype=0 prer=0 orig=1 cobs=1 pelo=0 rsrf=0 locr=0 btoc=1 data=1"},
    {"6: LOCA is a self search without data",
     {"AOBS a.hkl", "BOBS b.hkl", "CROS T", "PRER 1 0 0 0 1 0", "LOCA"},
     "self=1 cros=0 aobs=0 afit=0 bobs=0 bfit=0 fast=0 loca=1 locf=0 tfun=0 tftype=0 prer=0 orig=1 cobs=0 pelo=0 rsrf=0 locr=0 btoc=0 data=1"},
    {"6 (mended): crystal C data without a relationship are not used",
     {"AOBS a.hkl", "CXTA FOBS c.hkl"},
     "self=1 cros=0 aobs=1 afit=0 bobs=0 bfit=0 fast=0 loca=0 locf=0 tfun=0 tftype=0 prer=0 orig=1 cobs=0 pelo=0 rsrf=0 locr=0 btoc=0 data=1"},
    {"7: an imported map needs no data",
     {"AOBS a.hkl", "CROS T", "PELO map.dat"},
     "self=0 cros=1 aobs=0 afit=0 bobs=0 bfit=0 fast=0 loca=0 locf=0 tfun=0 tftype=0 prer=0 orig=1 cobs=0 pelo=1 rsrf=0 locr=0 btoc=0 data=1"},
    {"7: with XCOR the imported map keeps the data",
     {"AOBS a.hkl", "BOBS b.hkl", "XCOR T", "PELO map.dat"},
     "self=0 cros=1 aobs=1 afit=0 bobs=1 bfit=0 fast=0 loca=0 locf=0 tfun=0 tftype=0 prer=0 orig=1 cobs=0 pelo=1 rsrf=0 locr=0 btoc=0 data=1"},
    {"8: SYMS needs neither data nor the fast function",
     {"AOBS a.hkl", "BOBS b.hkl", "FAST T", "SYMS 10 20 30"},
     "self=1 cros=0 aobs=0 afit=0 bobs=0 bfit=0 fast=0 loca=0 locf=0 tfun=0 tftype=0 prer=0 orig=1 cobs=0 pelo=0 rsrf=0 locr=0 btoc=0 data=1"},
    {"9: LOCR in a cross search with crystal A's data only",
     {"AOBS a.hkl", "CROS T", "FAST T", "LOCR 10 20 30"},
     "self=0 cros=1 aobs=0 afit=0 bobs=0 bfit=0 fast=0 loca=0 locf=0 tfun=0 tftype=0 prer=0 orig=1 cobs=0 pelo=0 rsrf=0 locr=1 btoc=0 data=1"},
    {"9: MATR in a self search drops crystal B's data",
     {"AOBS a.hkl", "BOBS b.hkl", "MATR 10 20 30"},
     "self=1 cros=0 aobs=1 afit=0 bobs=0 bfit=0 fast=0 loca=0 locf=0 tfun=0 tftype=0 prer=0 orig=1 cobs=0 pelo=0 rsrf=0 locr=0 btoc=0 data=1"},
    {"10: XCOR is a cross search",
     {"AOBS a.hkl", "XCOR T"},
     "self=0 cros=1 aobs=0 afit=0 bobs=0 bfit=0 fast=0 loca=0 locf=0 tfun=0 tftype=0 prer=0 orig=1 cobs=0 pelo=0 rsrf=0 locr=0 btoc=0 data=1"},
    {"11: LOCF is a self search",
     {"AOBS a.hkl", "BOBS b.hkl", "CROS T", "FAST T", "LOCF"},
     "self=1 cros=0 aobs=1 afit=0 bobs=0 bfit=0 fast=0 loca=0 locf=1 tfun=0 tftype=0 prer=0 orig=1 cobs=0 pelo=0 rsrf=0 locr=0 btoc=0 data=1"},
    {"12: TFUN type 1 is a self search and keeps ORIG",
     {"AOBS a.hkl", "CROS T", "TFUN 1 0 0 0"},
     "self=1 cros=0 aobs=1 afit=0 bobs=0 bfit=0 fast=0 loca=0 locf=0 tfun=1 tftype=1 prer=0 orig=1 cobs=0 pelo=0 rsrf=0 locr=0 btoc=0 data=1"},
    {"12: TFUN type 3 keeps SELF and CROS and drops ORIG",
     {"SELF F", "TFUN 3 0 0 0 0.1 0.2 0.3"},
     "self=0 cros=0 aobs=0 afit=0 bobs=0 bfit=0 fast=0 loca=0 locf=0 tfun=1 tftype=3 prer=0 orig=0 cobs=0 pelo=0 rsrf=0 locr=0 btoc=0 data=1"},
    {"13: a real-space search stops ORIG, TFUN, PELO and FAST",
     {"AOBS a.hkl", "FAST T", "TFUN 3 0 0 0 0 0 0", "RSRF A 0.1 0.2 0.3 S"},
     "self=1 cros=0 aobs=1 afit=0 bobs=0 bfit=0 fast=0 loca=0 locf=0 tfun=0 tftype=3 prer=0 orig=0 cobs=0 pelo=0 rsrf=2 locr=0 btoc=0 data=1"},
    {"13: the fast function stops PRER",
     {"AOBS a.hkl", "FAST T", "PRER 1 0 0 0 1 0"},
     "self=1 cros=0 aobs=1 afit=0 bobs=0 bfit=0 fast=1 loca=0 locf=0 tfun=0 tftype=0 prer=0 orig=1 cobs=0 pelo=0 rsrf=0 locr=0 btoc=0 data=1"},
    {"14: CROS T makes the default SELF a cross search",
     {"AOBS a.hkl", "BOBS b.hkl", "CROS T", "LOCA"},
     "self=1 cros=0 aobs=0 afit=0 bobs=0 bfit=0 fast=0 loca=1 locf=0 tfun=0 tftype=0 prer=0 orig=1 cobs=0 pelo=0 rsrf=0 locr=0 btoc=0 data=1"},
    {"14: a cross search without crystal B's data drops crystal A's",
     {"AOBS a.hkl", "CROS T"},
     "self=0 cros=1 aobs=0 afit=0 bobs=0 bfit=0 fast=0 loca=0 locf=0 tfun=0 tftype=0 prer=0 orig=1 cobs=0 pelo=0 rsrf=0 locr=0 btoc=0 data=1"},
    {"14: with XCOR crystal B's data stay",
     {"BOBS b.hkl", "XCOR T"},
     "self=0 cros=1 aobs=0 afit=0 bobs=1 bfit=0 fast=0 loca=0 locf=0 tfun=0 tftype=0 prer=0 orig=1 cobs=0 pelo=0 rsrf=0 locr=0 btoc=0 data=1"},
    {"15: a self search drops PRER",
     {"AOBS a.hkl", "PRER 1 0 0 0 1 0"},
     "self=1 cros=0 aobs=1 afit=0 bobs=0 bfit=0 fast=0 loca=0 locf=0 tfun=0 tftype=0 prer=0 orig=1 cobs=0 pelo=0 rsrf=0 locr=0 btoc=0 data=1"},
    {"16: neither search reads no data",
     {"AOBS a.hkl", "SELF F"},
     "self=0 cros=0 aobs=1 afit=0 bobs=0 bfit=0 fast=0 loca=0 locf=0 tfun=0 tftype=0 prer=0 orig=1 cobs=0 pelo=0 rsrf=0 locr=0 btoc=0 data=0"},
};

// Each row runs in a fresh Session, so no flag set by one row can reach the next. Only stage 1 of
// chekin runs, so every expected plan is the state before any cut-off or file handling.
TEST(InputCheckStageOne, OrderedRulesGiveOnePlan) {
    for (const Case& c : cases) {
        Session run;
        // The cells of A, B and C come first in every row so that no row stops on a missing cell.
        // The row's own commands are appended after them, so a row may still override a cell.
        std::vector<std::string> lines{"ACEL 50 60 70 90 90 90", "BCEL 40 50 60 90 90 90",
                                       "CXTA CELL 45 55 65 90 90 90"};
        lines.insert(lines.end(), c.commands.begin(), c.commands.end());
        run.commands(lines);
        chekin(run.state, 1);
        // The rule text is streamed after the comparison because the loop gives every row the same
        // test name. It is the only way to tell which row failed.
        EXPECT_EQ(plan(run.state), c.expected) << c.rule;
    }
}

// Step 14 switches both crystals' data off when one is missing; the task's fatal message must still
// name the missing one.
TEST(InputCheckStageOne, CrossSearchRemembersWhichCrystalLacksData) {
    // missing holds 'A' or 'B' for the crystal the fatal message will name, or 0 when both
    // crystals have data. In the second row a bare BOBS after BOBS b.hkl still leaves B as the one
    // missing. In the fourth row neither crystal has data and 'A' is expected.
    const struct {
        std::vector<std::string> commands;
        char missing;
    } cases[] = {
        {{"AOBS a.hkl", "CROS T"}, 'B'},
        {{"AOBS a.hkl", "BOBS b.hkl", "BOBS", "CROS T"}, 'B'},
        {{"BOBS b.hkl", "CROS T"}, 'A'},
        {{"CROS T"}, 'A'},
        {{"AOBS a.hkl", "BOBS b.hkl", "CROS T"}, 0},
    };
    // Unlike the table above, no crystal C cell is given here, and no row uses crystal C.
    for (const auto& c : cases) {
        Session run;
        std::vector<std::string> lines{"ACEL 50 60 70 90 90 90", "BCEL 40 50 60 90 90 90"};
        lines.insert(lines.end(), c.commands.begin(), c.commands.end());
        run.commands(lines);
        chekin(run.state, 1);
        // The first command plus the command count tells the rows apart, because several rows
        // begin with the same command.
        EXPECT_EQ(run.state.cross_data_missing, c.missing) << c.commands.front() << " " << c.commands.size();
    }
}

// Crystal A's data and a crystal C file with no BTOC relationship. Stage 1 must warn and go on,
// and find() allows other messages around the warning.
TEST(InputCheckStageOne, CrystalCDataWithoutRelationshipIsWarnedAbout) {
    Session run;
    run.commands({"ACEL 50 60 70 90 90 90", "AOBS a.hkl", "CXTA FOBS c.hkl"});
    chekin(run.state, 1);
    EXPECT_NE(run.messages().find(" CHEKIN> *Warning* Crystal C data given without any B to C relationship"),
              std::string::npos);
}

// No crystal A cell and no reflection files, only a LOCS axis and a BTOC relationship. After stage
// 1 the axis count is 0, and the kernel type is 2 even though GEVA asked for 3.
TEST(InputCheckStageOne, RelationshipsClearTheLocalAxesAndSetTheGridKernel) {
    Session run;
    run.commands({"BCEL 40 50 60 90 90 90", "GEVA 3", "LOCS 0 0 180", "CXTA BTOC 10 20 30"});
    chekin(run.state, 1);
    EXPECT_EQ(run.state.locaxs.naxis, 0);
    EXPECT_EQ(run.state.geegee.gtype, 2);
}

// Crystal A has a cell but no symmetry card, so it gets P1: one operator, the identity. B's P21
// gives two operators. C has no cell and is left at 0.
TEST(InputCheckStageOne, MissingSymmetryDefaultsToP1AndCellsAreCompleted) {
    Session run;
    run.commands({"ACEL 50 60 70 90 90 90", "BCEL 40 50 60 90 100 90", "BSYM P21"});
    chekin(run.state, 1);
    const auto& symmetry = run.state.spgcym;
    EXPECT_EQ(symmetry.nsym[0], 1);
    EXPECT_EQ(symmetry.irot[0][0], (foundations::IntegerMatrix3{1, 0, 0, 0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(symmetry.nsym[1], 2);
    EXPECT_EQ(symmetry.nsym[2], 0) << "crystal C has no cell: not set up";
    // The default-to-P1 notice must be the only message. A second message, or the notice repeated
    // for B, would break the equality.
    EXPECT_EQ(run.messages(), " CHEKIN> No Symmetry Cards found, Default to P1\n");
    // Orthogonalisation of A and de-orthogonalisation of B, rectangular A: diag(a, b, c).
    EXPECT_FLOAT_EQ(run.state.miscel.aorth[0], 50.0f);
    EXPECT_FLOAT_EQ(run.state.miscel.aorth[8], 70.0f);
    // Index 4 is the middle diagonal element of B's de-orthogonalisation: 1/b with b = 50 from
    // BCEL. B's beta of 100 does not reach this element here.
    EXPECT_FLOAT_EQ(run.state.miscel.bdeorth[4], 1.0f / 50.0f);
}

// A first cell edge of 1.0 counts as no cell. So BSYM P21 is not set up, and B's operator count
// stays 0.
TEST(InputCheckStageOne, CellGivenWithAOfOneCountsAsNotGiven) {
    Session run;
    run.commands({"BCEL 1.0 50 60 90 90 90", "BSYM P21"});
    chekin(run.state, 1);
    EXPECT_EQ(run.state.spgcym.nsym[1], 0);
}

// The box size is written straight into the state, not given by command. Stage 1 clamps each axis
// to 5: 7 becomes 5, 3 stays 3, and 9 becomes 5.
TEST(InputCheckStageOne, OversizedBoxIsResetWithAWarning) {
    Session run;
    run.state.slimtz.boxs = {7, 3, 9};
    chekin(run.state, 1);
    EXPECT_EQ(run.state.slimtz.boxs, (std::array<int, 3>{5, 3, 5}));
    // One warning pair is written for each clamped axis, in axis order, after the P1 notice that
    // always comes because no symmetry card is given.
    EXPECT_EQ(run.messages(),
              " CHEKIN> No Symmetry Cards found, Default to P1\n"
              " CHEKIN> *Warning* Current box size  7 exceeds the maximum  5 allowed.\n"
              " CHEKIN> Box size reset to the maximum size.\n"
              " CHEKIN> *Warning* Current box size  9 exceeds the maximum  5 allowed.\n"
              " CHEKIN> Box size reset to the maximum size.\n");
}

// ACUT 2.0 3.0 900 gives crystal A sigcut 2, fmin 3 and fmax 900. B gives only its own sigcut
// (0.5), and C gives only its power (3).
TEST(InputCheckStageOne, CrystalsBAndCInheritCrystalASettings) {
    Session run;
    run.commands({"ACEL 50 60 70 90 90 90", "ACUT 2.0 3.0 900", "APOW 1", "AFOR (3I5, 2F10.2)",
                  "AOBS data.hkl", "BCUT 0.5", "CXTA POWE 3"});
    chekin(run.state, 1);
    const State& s = run.state;
    // What B and C gave is kept. Everything they left out is taken from A: B's fmin, fmax, power,
    // format and file, and C's sigcut and file.
    EXPECT_FLOAT_EQ(s.bcryst.sigcut, 0.5f) << "given, kept";
    EXPECT_FLOAT_EQ(s.bcryst.fmin, 3.0f);
    EXPECT_FLOAT_EQ(s.bcryst.fmax, 900.0f);
    EXPECT_FLOAT_EQ(s.bcryst.power, 1.0f);
    EXPECT_EQ(s.bcryst.format, s.acryst.format);
    EXPECT_EQ(s.bcryst.file, s.acryst.file);
    EXPECT_FLOAT_EQ(s.ccryst.sigcut, 2.0f);
    EXPECT_FLOAT_EQ(s.ccryst.power, 3.0f) << "given, kept";
    EXPECT_EQ(s.ccryst.file, s.acryst.file);
}

// With no ACUT, A has no upper limit, so B's fmax stays at 0 instead of inheriting anything.
TEST(InputCheckStageOne, UpperLimitIsInheritedOnlyWhenCrystalAHasOne) {
    Session run;
    chekin(run.state, 1);
    EXPECT_FLOAT_EQ(run.state.bcryst.fmax, 0.0f);
}

// A crystal whose reflection file is to be read needs its cell before any reflection is read:
// without one every reflection fell outside the resolution range ("No reflections available for
// crystal A" after a print file rejecting all of them). Each row names the crystal and the command.
TEST(InputCheckStageOne, ReflectionFileWithoutItsCellStopsBeforeReading) {
    // The cell lines are kept apart so each row can give exactly the cells that leave one crystal
    // without its own.
    const std::string a_cell = "ACEL 50 60 70 90 90 90";
    const std::string b_cell = "BCEL 40 50 60 90 90 90";
    struct Case {
        const char* what;
        std::vector<std::string> commands;
        const char* fatal;   // the message's first line
        const char* remedy;  // its second line
    };
    // PELO alone reads nothing; the next test shows this. Adding PKFI 2 makes crystal A's file
    // read again, so A's cell is required. The row "cross search without its data" shows that a
    // cross search needs B's cell even with no B file.
    const Case cases[] = {
        {"crystal A, self search", {"AOBS a.hkl"},
         " CHEKIN> *Fatal* For crystal A data, cell dimension for Crystal A MUST be input",
         " CHEKIN> Give the cell of crystal A with ACEL"},
        {"crystal A, cross search", {"AOBS a.hkl", "BOBS b.hkl", "CROS T", b_cell},
         " CHEKIN> *Fatal* For crystal A data, cell dimension for Crystal A MUST be input",
         " CHEKIN> Give the cell of crystal A with ACEL"},
        {"crystal A, fast function", {"AOBS a.hkl", "FAST T"},
         " CHEKIN> *Fatal* For crystal A data, cell dimension for Crystal A MUST be input",
         " CHEKIN> Give the cell of crystal A with ACEL"},
        {"crystal A, read again by PKFI after PELO", {"AOBS a.hkl", "PELO map.pel", "PKFI 2"},
         " CHEKIN> *Fatal* For crystal A data, cell dimension for Crystal A MUST be input",
         " CHEKIN> Give the cell of crystal A with ACEL"},
        {"crystal B, cross search", {a_cell, "AOBS a.hkl", "BOBS b.hkl", "CROS T"},
         " CHEKIN> *Fatal* For cross-searches, cell dimension for Crystal B MUST be input",
         " CHEKIN> Give the cell of crystal B with BCEL"},
        {"crystal B, cross search without its data", {"CROS T"},
         " CHEKIN> *Fatal* For cross-searches, cell dimension for Crystal B MUST be input",
         " CHEKIN> Give the cell of crystal B with BCEL"},
        {"crystal B, its file read in a self search", {a_cell, "AOBS a.hkl", "BOBS b.hkl"},
         " CHEKIN> *Fatal* For crystal B data, cell dimension for Crystal B MUST be input",
         " CHEKIN> Give the cell of crystal B with BCEL"},
        {"crystal C", {a_cell, b_cell, "AOBS a.hkl", "BOBS b.hkl", "CXTA BTOC 10 20 30", "CXTA FOBS c.hkl"},
         " CHEKIN> *Fatal* For crystal C data, cell dimension for Crystal C MUST be input",
         " CHEKIN> Give the cell of crystal C with CXTA CELL"},
    };
    // If no FatalError is thrown, ADD_FAILURE marks the row. The expected lines are a blank line,
    // the fatal line, the remedy line and the abort line, in that order.
    for (const Case& c : cases) {
        Session run;
        run.commands(c.commands);
        try {
            chekin(run.state, 1);
            ADD_FAILURE() << c.what << ": accepted";
        } catch (const foundations::FatalError& error) {
            EXPECT_EQ(error.lines(), (std::vector<std::string>{"", c.fatal, c.remedy, " PROGRAM ABORT"}))
                << c.what;
        }
    }
}

// Runs that read no reflection file of the crystal, or that are given its cell, go on.
TEST(InputCheckStageOne, CellsAreAskedForOnlyWhereAFileIsRead) {
    // These are the counterparts of the fatal rows: the same kinds of run with no file read, or
    // with the cell given. Stage 1 must not throw for any of them.
    const struct {
        const char* what;
        std::vector<std::string> commands;
    } cases[] = {
        {"no reflection file", {"SELF T"}},
        {"AFIT gives no data", {"AFIT model"}},
        {"an imported map, no refinement", {"AOBS a.hkl", "PELO map.pel"}},
        {"an imported map refined with the cell given",
         {"ACEL 50 60 70 90 90 90", "AOBS a.hkl", "PELO map.pel", "PKFI 2"}},
        {"LOCA reads no data", {"AOBS a.hkl", "LOCA"}},
        {"SYMS reads no data", {"AOBS a.hkl", "SYMS 10 20 30"}},
        {"crystal B's file dropped by MATR in a self search",
         {"ACEL 50 60 70 90 90 90", "AOBS a.hkl", "BOBS b.hkl", "MATR 10 20 30"}},
        {"crystal C's file unused without a relationship",
         {"ACEL 50 60 70 90 90 90", "AOBS a.hkl", "CXTA FOBS c.hkl"}},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands(c.commands);
        EXPECT_NO_THROW(chekin(run.state, 1)) << c.what;
    }
    // A map read back brings its cells in its stored command records, before the check.
    Session map;
    map.commands({"ACEL 50 60 70 90 90 90", "PKFI 2"});
    // imapin is set by hand, standing for a map read back. With crystal A's cell given, PKFI 2
    // must not throw.
    map.state.cntrol.imapin = 1;
    EXPECT_NO_THROW(chekin(map.state, 1));
}

// The default self search copies crystal A into crystal B at stage 2. B's own P21 cell and
// symmetry are replaced by A's cell, metric and the six P3121 operators.
TEST(InputCheckStageTwo, SelfSearchCopiesCrystalA) {
    Session run;
    run.commands({"ACEL 61.2 61.2 97.5 90 90 120", "ASYM P3121", "BCEL 40 50 60 90 100 90", "BSYM P21"});
    chekin(run.state, 1);
    chekin(run.state, 2);
    const State& s = run.state;
    EXPECT_EQ(s.celdim.cell[1], s.celdim.cell[0]);
    EXPECT_EQ(s.celdim.rmet[1], s.celdim.rmet[0]);
    EXPECT_EQ(s.spgcym.nsym[1], 6);
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(s.spgcym.irot[1][k], s.spgcym.irot[0][k]);
        EXPECT_EQ(s.spgcym.itrn[1][k], s.spgcym.itrn[0][k]);
    }
    // B's de-orthogonalisation is the inverse of A's orthogonalisation.
    Matrix3 product{};
    // If B's de-orthogonalisation times A's orthogonalisation equals the identity within 1e-5, B
    // uses A's cell. The at() indices run from 1 to 3.
    foundations::matmpy(s.miscel.bdeorth, s.miscel.aorth, product);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) EXPECT_NEAR(foundations::at(product, i, j), i == j ? 1.0f : 0.0f, 1e-5f);
    // The name is padded to eight characters and stays B's own, even though B's operators are A's.
    EXPECT_EQ(s.spgcym.sgname[1], "P21     ") << "crystal B keeps its own name";
}

TEST(InputCheckStageTwo, CutOffDefaultsFollowTheKindOfSearch) {
    // rcuthi defaults to 20 in every row that does not set it.
    struct CutCase {
        std::vector<std::string> commands;
        int nloc;
        real rcutlo;
        real rcuthi = 20.0f;
    };
    // In a self search rcutlo is 25 without local symmetry and -100 with nloc 2. In a cross search
    // it is 500 without local symmetry and 0 with nloc 3. RCUT 7 12 replaces both limits. With
    // AFIT or BFIT, both limits stay 0.
    const CutCase cut_cases[] = {
        {{"AOBS a"}, 0, 25.0f},
        {{"AOBS a"}, 2, -100.0f},
        {{"AOBS a", "BOBS b", "CROS T", "BCEL 40 50 60 90 90 90"}, 0, 500.0f},
        {{"AOBS a", "BOBS b", "CROS T", "BCEL 40 50 60 90 90 90"}, 3, 0.0f},
        {{"AOBS a", "RCUT 7 12"}, 0, 7.0f, 12.0f},
        // AFIT and BFIT give no data: nothing is set up for a function that cannot be computed.
        {{"AFIT a"}, 0, 0.0f, 0.0f},
        {{"AOBS a", "BFIT b", "CROS T", "BCEL 40 50 60 90 90 90"}, 0, 0.0f, 0.0f},
    };
    for (const auto& c : cut_cases) {
        Session run;
        std::vector<std::string> lines = c.commands;
        lines.insert(lines.begin(), "ACEL 50 60 70 90 90 90");
        lines.push_back("FAST T");  // stops stage 2 after the cut-offs (no file is read here)
        run.commands(lines);
        chekin(run.state, 1);
        // nloc is written between the stages, standing for a local-symmetry count. Stage 2 chooses
        // the lower cut-off from it.
        run.state.loksym.nloc = c.nloc;
        chekin(run.state, 2);
        EXPECT_FLOAT_EQ(run.state.slimtz.rcutlo, c.rcutlo) << c.commands.front() << " nloc " << c.nloc;
        EXPECT_FLOAT_EQ(run.state.slimtz.rcuthi, c.rcuthi) << c.commands.front() << " nloc " << c.nloc;
    }
}

// With imapin set, stage 2 returns before the cut-offs are set, so rcuthi stays 0 even in a cross
// search.
TEST(InputCheckStageTwo, MapReadBackDoesNothing) {
    Session run;
    run.commands({"CROS T"});
    run.state.cntrol.imapin = 1;
    run.state.cntrol.idata = 1;
    chekin(run.state, 2);
    EXPECT_FLOAT_EQ(run.state.slimtz.rcuthi, 0.0f);
}

// With r0 = 250 the factor is 1000 / 250 = 4. The scale goes from 0.5 to 2.0. The first nbig = 2
// intensities go from 4 and 2 to 16 and 8, and the third term is left alone.
TEST(SelfNormalisation, IdentityValueBecomes1000) {
    Session run;
    State& s = run.state;
    s.acryst.scale = 0.5f;
    s.bcryst.nbig = 2;
    s.memory.bint = {4.0f, 2.0f, -9999.0f};
    normalise_self_rotation(s, 250.0);
    EXPECT_FLOAT_EQ(s.acryst.scale, 2.0f);
    EXPECT_EQ(s.memory.bint, (std::vector<real>{16.0f, 8.0f, -9999.0f})) << "only the counted terms";
}

// Zero and a negative value both throw, and acryst.scale is checked after the throw to be still
// 0.5.
TEST(SelfNormalisation, ValueAtOrBelowZeroIsFatal) {
    for (double r0 : {0.0, -3.5}) {
        Session run;
        run.state.acryst.scale = 0.5f;
        EXPECT_THROW(normalise_self_rotation(run.state, r0), foundations::FatalError) << r0;
        EXPECT_FLOAT_EQ(run.state.acryst.scale, 0.5f);
    }
}

}  // namespace
}  // namespace kova

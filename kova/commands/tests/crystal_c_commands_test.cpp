// Tests of the CXTA sub-commands of crystal C.
#include "kova/commands/crystal_c_commands.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kova/tests/command_session.hpp"

namespace kova {
namespace {

using test_support::fatal_lines;
using test_support::Session;

// An entry made before any EULE command gets code EZYZ, while an untouched slot reads EZXZ; the
// closing P makes the second entry polar, in the XYK convention set just before it.
TEST(Cxtint, RelationshipsAreAnOrientationList) {
    Session run;
    run.commands({"CXTA BTOC 10 20 30", "POLA XYK", "CXTA BTOC 0 90 180 P"});
    const ccryst& c = run.state.ccryst;
    ASSERT_EQ(c.nbtoc, 2);
    EXPECT_EQ(c.angcod[0], "EZYZ");
    EXPECT_EQ(c.angles[0], (Triple{10, 20, 30}));
    // ZYZ: element (3, 3) = cos t2, (1, 3) = cos t1 sin t2, (3, 1) = -sin t2 cos t3.
    const double d = 3.14159265358979323846 / 180;
    EXPECT_NEAR(foundations::at(c.rotmat[0], 3, 3), std::cos(20 * d), 1e-6);
    EXPECT_NEAR(foundations::at(c.rotmat[0], 1, 3), std::cos(10 * d) * std::sin(20 * d), 1e-6);
    EXPECT_NEAR(foundations::at(c.rotmat[0], 3, 1), -std::sin(20 * d) * std::cos(30 * d), 1e-6);
    // XYK with phi 0, psi 90: a half-turn about x.
    EXPECT_EQ(c.angcod[1], "PXYK");
    // Worked: XYK gives the axis (sin 90 cos 0, cos 90, -sin 90 sin 0) = (1, 0, 0), and kappa 180
    // turns half-way about it, so the diagonal is 1, -1, -1.
    const Matrix3 half_turn_about_x{1, 0, 0, 0, -1, 0, 0, 0, -1};
    // The half-turn is symmetric, so comparing the nine stored values in order holds whether they
    // run by rows or by columns.
    for (std::size_t k = 0; k < 9; ++k) EXPECT_NEAR(c.rotmat[1][k], half_turn_about_x[k], 1e-6) << k;
    EXPECT_EQ(run.messages(), "");
}

// Ten relationships fill the list. Unlike the LOCR-type lists, where an eleventh entry is fatal,
// the eleventh here is only warned about and dropped.
TEST(Cxtint, EleventhRelationshipOnlyWarns) {
    std::vector<std::string> lines(11, "CXTA BTOC 10 20 30");
    Session run;
    run.commands(lines);
    EXPECT_EQ(run.state.ccryst.nbtoc, 10);
    EXPECT_EQ(run.messages(), " CXTINT> *Warning* Too many B-C relationships. This one is ignored\n");
}

TEST(Cxtint, WarningsLeaveTheRecordAlone) {
    struct Case {
        const char* line;
        const char* warning;
    };
    // Options are matched on their first four letters in any case (btocs reads as BTOC), so CEL is
    // refused for its length, and a line starting with comment changes nothing and writes nothing.
    const Case cases[] = {
        {"CXTA BTOC 10 20", " CXTINT> *Warning* Not enough arguments to Option BTOC. Option ignored\n"},
        {"CXTA CELL 50 60", " CXTINT> *Warning* Not enough arguments to Option CELL. Option ignored\n"},
        {"CXTA CEL 50 60 70", " CXTINT> *Warning* Options must be more than 3 letters  > CEL   IGNORED\n"},
        {"CXTA XXXX 1", " CXTINT> *Warning* Unrecognized CXTAl Option > XXXX. IGNORED\n"},
        {"CXTA btocs 1 2 3 Q", " GTMATX> *Warning* Unknown Angle Type <Q>, Only E or P supported -- IGNORED\n"},
        {"CXTA comment is free text", ""},
    };
    // Each line runs in a fresh session, so any change to the count, to slot 0's code or to
    // crystal C's cell could only come from that line.
    for (const auto& c : cases) {
        Session run;
        run.commands({c.line});
        EXPECT_EQ(run.messages(), c.warning) << c.line;
        EXPECT_EQ(run.state.ccryst.nbtoc, 0) << c.line;
        EXPECT_EQ(run.state.ccryst.angcod[0], "EZXZ") << c.line;
        EXPECT_EQ(run.state.celdim.cell[2], (foundations::CellValues{1, 1, 1, 90, 90, 90})) << c.line;
    }
}

// A zero in CELL keeps the value already set: CELLS gives 50 60 70 and CELL 0 0 0 0 100 0 changes
// only beta, to 100. REJE 30 0 -1 leaves the cut-offs 2, 5 and 300 from the line before it.
TEST(Cxtint, CellDataFileFormatExponentAndCutoffs) {
    Session run;
    run.commands({"CXTA CELLS 50 60 70", "CXTA CELL 0 0 0 0 100 0", "CXTA FOBS Data/c.dat",
                  "CXTA FORM 3I4,2F8.2", "CXTA POWE 0.3", "CXTA REJE 2 5 300", "CXTA REJE 30 0 -1"});
    const ccryst& c = run.state.ccryst;
    EXPECT_EQ(run.state.celdim.cell[2], (foundations::CellValues{50, 60, 70, 90, 100, 90}));
    EXPECT_EQ(run.state.celdim.cell[0], (foundations::CellValues{1, 1, 1, 90, 90, 90}));
    EXPECT_EQ(run.state.cntrol.icobs, 1);
    EXPECT_EQ(c.file, fixed_text("Data/c.dat", 72));
    EXPECT_EQ(c.format, fixed_text("(3I4,2F8.2)", 72));
    EXPECT_FLOAT_EQ(c.power, 0);
    EXPECT_FLOAT_EQ(c.sigcut, 2);
    EXPECT_FLOAT_EQ(c.fmin, 5);
    EXPECT_FLOAT_EQ(c.fmax, 300);

    // A FORM word without parentheses is upper-cased and kept bare, while one already in
    // parentheses is kept as typed, lower case included.
    run.commands({"CXTA FORM h", "CXTA POWE -1.5"});
    EXPECT_EQ(c.format, fixed_text("H", 72));
    EXPECT_FLOAT_EQ(c.power, -1.5f);
    run.commands({"CXTA FORMAT (3i4, 2f8.1)"});
    EXPECT_EQ(c.format, fixed_text("(3i4, 2f8.1)", 72));
    // Crystals A and B keep their own settings.
    EXPECT_EQ(run.state.acryst.format, fixed_text("(3I4, 3F8.2)", 72));
    EXPECT_EQ(run.state.bcryst.file, std::string(72, ' '));
}

// The name is upper-cased and blank-padded to eight characters in crystal C's slot only, and after
// both lines crystal C holds one operator.
TEST(Cxtint, SymmetryForCrystalC) {
    Session run;
    run.commands({"CXTA SYMM p212121", "CXTA SYMM x, y, z"});
    EXPECT_EQ(run.state.spgcym.sgname[2], "P212121 ");
    EXPECT_EQ(run.state.spgcym.sgname[0], "        ");
    EXPECT_EQ(run.state.spgcym.nsym[2], 1);
}

// A number field that does not read stops the run through the number reader's fatal path rather
// than with a warning.
TEST(Cxtint, NumbersThatDoNotReadEndTheRun) {
    EXPECT_FALSE(fatal_lines({"CXTA BTOC 1 2 x"}, foundations::FatalKind::number_reader).empty());
    EXPECT_FALSE(fatal_lines({"CXTA POWE two"}, foundations::FatalKind::number_reader).empty());
}

}  // namespace
}  // namespace kova

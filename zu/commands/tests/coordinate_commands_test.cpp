// Tests of zu's coordinate sub-commands: the settings they record, their ranges and warnings.
#include "zu/commands/coordinate_commands.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::Session;

// Counts every occurrence of part in text, overlapping ones included, because each new search
// starts one character after the previous match rather than after its end: "aaa" holds "aa" twice.
std::size_t count_of(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

// Each kind of bad line is caught by a different stage: a bare COOR is refused by INTPRT, a
// one-letter option and an unknown two-letter option by CORINT. The lower-case "coor to" is
// expected to add nothing to the log but its echo.
TEST(CoordinateOptions, ShortUnknownAndMissingOptions) {
    Session run;
    run.commands({"COOR", "COOR X", "COOR XY 1", "coor to"});
    EXPECT_EQ(run.log(),
              " PARSER> COOR\n"
              " INTPRT> *Warning* Not enough arguments  > COOR   IGNORED\n"
              " PARSER> COOR X\n"
              " CORINT> *Warning* COOR Options must be at least 2 letters  > X   IGNORED\n"
              " PARSER> COOR XY 1\n"
              " CORINT> *Warning* Unknown COOR option XY.  IGNORED\n"
              " PARSER> coor to\n");
}

// FO keeps the first three letters of the format name in capitals, padded with blanks ("wh"
// becomes "WH "). A USE format has parentheses added when it has none. An unknown name warns and
// falls back to PDB.
TEST(CoordinateOptions, FormatsOfCoordinateFiles) {
    struct Case {
        std::string line;
        std::string crdfmt;
        std::string usrfmt;
        bool warned;
    };
    const Case cases[] = {
        {"COOR FO PDB", "PDB", "(3a, 4f10.3)", false},
        {"COOR FO wh", "WH ", "(3a, 4f10.3)", false},
        {"COOR FO Diamond", "DIA", "(3a, 4f10.3)", false},
        {"COOR FO USE", "USE", "(3a, 4f10.3)", false},
        {"COOR FO USE (3A4, 3F8.3, F6.2)", "USE", "(3A4, 3F8.3, F6.2)", false},
        {"COOR FO USE 3A4,3F8.3,F6.2", "USE", "(3A4,3F8.3,F6.2)", false},
        {"COOR FO XYZ", "PDB", "(3a, 4f10.3)", true},
    };
    // A fresh Session per case, so that no case sees the settings of the one before.
    for (const auto& c : cases) {
        Session run;
        run.commands({c.line});
        EXPECT_EQ(run.state.corman.crdfmt, c.crdfmt) << c.line;
        // The user format is compared as fixed_text of width 40, the same form in which the field
        // is recorded.
        EXPECT_EQ(run.state.corman.usrfmt, fixed_text(c.usrfmt, 40)) << c.line;
        // The fallback warning must appear only for the XYZ line; every other case must leave it
        // out of the log.
        EXPECT_EQ(run.log().find(" CORINT> *Warning* Unknown coordinate format type XYZ.  PDB assumed.\n") !=
                      std::string::npos,
                  c.warned)
            << c.line;
    }
}

TEST(CoordinateOptions, PermutationNeedsEachAxisOnce) {
    struct Case {
        std::vector<std::string> lines;
        int permute;
        std::array<int, 3> axes;
    };
    // Only a true permutation sets permute to 1; repeated axes clear it even when they add up to
    // 6. The numbers read before the first bad one are stored over the earlier ones, and the rest
    // keep their old values. In "PE 1 4 2" after "PE 2 3 1", the 1 is stored, the 4 ends reading,
    // and {1, 3, 1} remains.
    const Case cases[] = {
        {{"COOR PE 1 2 3"}, 1, {1, 2, 3}},
        {{"COOR PE 3 1 2"}, 1, {3, 1, 2}},
        {{"COOR PE 3 2 2"}, 0, {3, 2, 2}},
        {{"COOR PE 2 2 2"}, 0, {2, 2, 2}},                   // adds up to 6 but is no permutation
        {{"COOR PE 2 3 1", "COOR PE 1 4 2"}, 0, {1, 3, 1}},  // the first bad number ends the option
        {{"COOR PE 2 3 1", "COOR PE 1 2"}, 0, {1, 2, 1}},
    };
    for (const auto& c : cases) {
        Session run;
        run.commands(c.lines);
        // The failure message names the last line, the one the case is about.
        EXPECT_EQ(run.state.cntrol.permute, c.permute) << c.lines.back();
        EXPECT_EQ(run.state.corman.iperm, c.axes) << c.lines.back();
    }
}

TEST(CoordinateOptions, TemperatureFactorRules) {
    Session run;
    // BI -50, BO 50 and BZ 0 lie outside the accepted ranges and leave the defaults (0, 0 and 30),
    // and BI with no value is ignored. The second batch shows values just inside those ranges
    // being kept.
    run.commands({"COOR BI -50", "COOR BO 50", "COOR BZ 0", "COOR BI"});
    EXPECT_FLOAT_EQ(run.state.corman.bincr, 0.0f);
    EXPECT_FLOAT_EQ(run.state.corman.bover, 0.0f);
    EXPECT_FLOAT_EQ(run.state.corman.bzero, 30.0f);
    run.commands({"COOR BI -49.5", "COOR BO 12", "COOR BZ 49"});
    EXPECT_FLOAT_EQ(run.state.corman.bincr, -49.5f);
    EXPECT_FLOAT_EQ(run.state.corman.bover, 12.0f);
    EXPECT_FLOAT_EQ(run.state.corman.bzero, 49.0f);
}

TEST(CoordinateOptions, MoleculeOneSettings) {
    Session run;
    // FC with no format records the default "(3I4, 2F8.2)". FL and TY are stored in capitals. SA
    // with no value switches salt bridges on, and SA 0 is accepted as a cutoff of 0.
    run.commands(
        {"COOR FC Model.FC", "COOR FL r", "COOR SI 0", "COOR SI 22.5", "COOR TY da", "COOR SA", "COOR SA 0"});
    // A reference, so the checks after the second batch of commands read the same molecule again.
    const Molecule& working = run.state.atmdat.molecules[0];
    EXPECT_EQ(working.fcfile, fixed_text("Model.FC", 72));
    EXPECT_EQ(working.fcform, fixed_text("(3I4, 2F8.2)", 40));
    EXPECT_EQ(working.molflg, 'R');
    EXPECT_FLOAT_EQ(working.molcen[3], 22.5f);
    EXPECT_EQ(run.state.corman.crdtyp, "DA");
    EXPECT_EQ(run.state.cntrol.salt_bridges, 1);
    EXPECT_FLOAT_EQ(run.state.corman.sbcut, 0.0f);
    // A format given without parentheses has them added and keeps its own case. A one-letter type
    // is padded to two characters.
    run.commands({"COOR FC other.fc 3i4,2f10.3", "COOR SA 4.5", "COOR TY X"});
    EXPECT_EQ(working.fcfile, fixed_text("other.fc", 72));
    EXPECT_EQ(working.fcform, fixed_text("(3i4,2f10.3)", 40));
    EXPECT_FLOAT_EQ(run.state.corman.sbcut, 4.5f);
    EXPECT_EQ(run.state.corman.crdtyp, "X ");
    // The other molecules are untouched.
    EXPECT_EQ(run.state.atmdat.molecules[1].molflg, 'U');
    EXPECT_EQ(run.state.atmdat.molecules[1].fcfile, std::string(72, ' '));
}

TEST(CoordinateOptions, VectorsAndRotationsAreRecorded) {
    Session run;
    run.commands({"COOR CE 0.1 0.2 0.3 DF", "COOR TR 1 0"});
    EXPECT_EQ(run.state.corman.cenpos, (std::array<float, 3>{0.1f, 0.2f, 0.3f}));
    EXPECT_EQ(run.state.corman.vectyp, "DF");
    // TR needs three numbers, so two leave trnvec unchanged. CE with no numbers puts the centre at
    // the origin and blanks vectyp.
    EXPECT_EQ(run.state.corman.trnvec, (std::array<float, 3>{0, 0, 0}));  // TR needs three numbers
    run.commands({"COOR TR 1 0 0 df", "COOR CE"});
    EXPECT_EQ(run.state.corman.trnvec, (std::array<float, 3>{1, 0, 0}));
    EXPECT_EQ(run.state.corman.cenpos, (std::array<float, 3>{0, 0, 0}));  // CE alone: the origin
    EXPECT_EQ(run.state.corman.vectyp, "  ");
    // An applied vector is kept as fractions of the crystal cell (90 Angstrom edges by default).
    run.commands({"COOR TR 45 0 0 DA"});
    EXPECT_FLOAT_EQ(run.state.corman.trnvec[0], 0.5f);

    run.commands({"COOR RO 10 20 30 P 5 5 5"});
    EXPECT_EQ(run.state.corman.rotang, (std::array<float, 3>{10, 20, 30}));
    EXPECT_EQ(run.state.corman.rottyp, "P");
    EXPECT_EQ(run.state.corman.rotcen, (std::array<float, 3>{5, 5, 5}));
    // RO with angles alone sets type E, and the centre becomes the -10000 marker that stands for
    // the centre of the molecule.
    run.commands({"COOR RO 1 2 3"});
    EXPECT_EQ(run.state.corman.rottyp, "E");
    EXPECT_FLOAT_EQ(run.state.corman.rotcen[0], -10000.0f);  // the centre of the molecule
}

TEST(CoordinateOptions, RotationMatrixIsKeptAsItsEulerAnglesInTheConventionInForce) {
    // Rz(10) Ry(20) Rz(30), rows rounded to four decimals; in "ZXZ" the same rotation is
    // (100, 20, 300) (SciPy, checked against scitbx).
    const std::string matrix = "COOR RO .7146 -.6131 .3368 M .6337 .7713 .0594 -.2962 .1710 .9397";
    struct Case {
        std::string convention;
        std::array<float, 3> angles;
    };
    const Case cases[] = {{"ZYZ", {10, 20, 30}}, {"ZXZ", {100, 20, 300}}};
    for (const auto& c : cases) {
        Session run;
        // EULE comes before the matrix line, so the conversion uses the chosen convention. The
        // earlier RO sets the centre (4, 5, 6), which the matrix line must leave as it is.
        run.commands({"COOR RO 1 2 3 P 4 5 6", "EULE " + c.convention, matrix});
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(run.state.corman.rotang[k], c.angles[k], 0.02) << c.convention;
        EXPECT_EQ(run.state.corman.rottyp, "E");
        EXPECT_EQ(run.state.corman.rotcen, (std::array<float, 3>{4, 5, 6}));  // as the last RO left it
    }
    // The unknown convention is fatal on the terminal as well as on the print file.
    Session unknown;
    // fatal_lines collects what reaches the terminal. The same two lines must also end up in the
    // print file.
    EXPECT_EQ(testing::fatal_lines([&] { unknown.commands({"EULE XYZ", matrix}); }),
              (std::vector<std::string>{" ATMROT> *Fatal* Unknown Eulerangle convention XYZ", " PROGRAM ABORT"}));
    EXPECT_EQ(unknown.print_file(), " ATMROT> *Fatal* Unknown Eulerangle convention XYZ\n PROGRAM ABORT\n");
}

TEST(CoordinateOptions, EditsRunAtOnceAndNoneSaysItIsNotAvailable) {
    struct Case {
        std::string line;
        bool edit;  // an edit that runs (on an empty store it changes no molecule)
    };
    const Case cases[] = {
        {"COOR OU moved.pdb", true}, {"COOR ST 2", true},
        {"COOR RE 4", true},         {"COOR AP 3", true},         {"COOR CO 1 2", true},
        {"COOR SW 2 1", true},       {"COOR AD -100", true},      {"COOR CH B", true},
        {"COOR TR 0 0 1", true},     {"COOR CE", true},           {"COOR RO 0 0 90", true},
        {"COOR ST 1", false},        {"COOR RE 5", false},        {"COOR CO 1 5", false},
        {"COOR SW 1 1", false},      {"COOR AD 2000", false},     {"COOR IN", false},
        {"COOR CH", false},          {"COOR RO 1 2", false},
    };
    // Every line, whether marked as an edit or not, must run without the "not yet available"
    // message. No molecule may gain atoms or lose its 'U' flag, since the store starts empty.
    for (const auto& c : cases) {
        Session run;
        run.commands({c.line});
        const std::string option = c.line.substr(5, 2);
        EXPECT_EQ(count_of(run.log(), "not yet available"), 0u) << c.line;
        for (const Molecule& molecule : run.state.atmdat.molecules) {
            EXPECT_EQ(molecule.natom, 0) << c.line;
            EXPECT_EQ(molecule.molflg, 'U') << c.line;
        }
    }
    // OU records its file name at once, and IN records its file in molecule 1 before the open
    // fails. Both names are checked after the fatal end.
    Session named;
    named.commands({"COOR OU Out/Moved.pdb"});
    // A file that does not open ends the run naming it.
    EXPECT_EQ(testing::fatal_lines([&] { named.commands({"COOR FO PDB", "COOR IN Data/Model.pdb"}); }),
              (std::vector<std::string>{" ATMINP> *Fatal* Cannot open coordinate file Data/Model.pdb", " PROGRAM ABORT"}));
    EXPECT_EQ(named.state.atmdat.molecules[0].crdfil, fixed_text("Data/Model.pdb", 72));
    EXPECT_EQ(named.state.corman.outfil, fixed_text("Out/Moved.pdb", 72));
}

TEST(CoordinateOptions, OptionsWithTooFewWordsAreIgnoredWithAWarning) {
    // One word too few for each option that needs values: ignored as before, and the warning names it.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"COOR AD", "AD"},   {"COOR AP", "AP"},     {"COOR RE", "RE"}, {"COOR ST", "ST"},
        {"COOR BI", "BI"},   {"COOR BO", "BO"},     {"COOR BZ", "BZ"}, {"COOR CH", "CH"},
        {"COOR CO 1", "CO"}, {"COOR SW 2", "SW"},   {"COOR FC", "FC"}, {"COOR FL", "FL"},
        {"COOR FO", "FO"},   {"COOR IN", "IN"},     {"COOR OU", "OU"}, {"COOR RO 10 20", "RO"},
        {"COOR SI", "SI"},   {"COOR TR 1 2", "TR"}, {"COOR TY", "TY"}, {"coor rotate 10 20", "RO"},
    };
    // The warning is the echo plus the option's first two letters in capitals, so "coor rotate" is
    // reported as RO.
    for (const auto& [line, option] : cases) {
        Session run;
        run.commands({line});
        EXPECT_EQ(run.log(), " PARSER> " + line + "\n CORINT> *Warning* Not enough arguments  > COOR " +
                                 option + "   IGNORED\n")
            << line;
    }
    // RO with two angles and TR with two numbers must leave the values a fresh Session starts
    // with.
    Session run;
    run.commands({"COOR RO 10 20", "COOR TR 1 2"});
    EXPECT_EQ(run.state.corman.rotang, Session().state.corman.rotang);
    EXPECT_EQ(run.state.corman.trnvec, Session().state.corman.trnvec);
}

}  // namespace
}  // namespace zu

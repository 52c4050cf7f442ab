// Tests of the command interpreter: recognition by two letters, minimum word counts, register
// ranges and their fallback to register 11, the input commands, the cell, the help pages and pause.
#include "merido/commands.hpp"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundations/text/fatal.hpp"
#include "session.hpp"

namespace merido {
namespace {

using foundations::at;
using testing::from_rows;
using testing::Session;

// The first and last lines of the help pages, used to check that the whole listing was written
// from start to end.
const std::string help_first_line = "\n Available commands are --\n";
const std::string help_last_line = " VV -- IVEC1, IVEC2                      -- multiply two vectors\n\n";

// Only the first two letters of the first word select a command, in either case. "VIEW" therefore
// acts as VI, and "END now" and "st" end the run. A blank line or one whose first word starts with
// "!" writes nothing. Lines that select no command here, such as "A", "EXIT" and "MP 1 2 3", print
// the help pages.
TEST(Recognition, FirstTwoLettersOfTheFirstWord) {
    struct Case {
        const char* line;
        const char* output_start;  // the start of what the line writes
        Outcome outcome;
    };
    const Case cases[] = {
        {"ai 1 2 3", " INTPRT> Input angle loaded into #11\n", Outcome::carry_on},
        {"VIEW 1 2 3 4", " INTPRT> Input vector loaded into # 4\n", Outcome::carry_on},
        {"STOP", " MERIDO> Bye! Hope to see you soon!\n", Outcome::end_run},
        {"END now", " MERIDO> Bye! Hope to see you soon!\n", Outcome::end_run},
        {"st", " MERIDO> Bye! Hope to see you soon!\n", Outcome::end_run},
        {"  PV=5 ", " PMPAPV> Dumping vector # 5\n", Outcome::carry_on},
        {"", "", Outcome::carry_on},
        {"   ! AI 1 2 3", "", Outcome::carry_on},
        {"A 1 2 3", "\n Available commands are --\n", Outcome::carry_on},
        {"EXIT", "\n Available commands are --\n", Outcome::carry_on},
        {"MP 1 2 3", "\n Available commands are --\n", Outcome::carry_on},
    };
    for (const Case& c : cases) {
        Session run;
        EXPECT_EQ(run.command(c.line), c.outcome) << c.line;
        const std::string log = run.take();
        // Only the start of the output is compared, because dumps and help pages run on for many
        // lines. An empty expected start requires the whole log to be empty.
        EXPECT_EQ(log.substr(0, std::string(c.output_start).size()), c.output_start) << c.line;
        if (std::string(c.output_start).empty()) {
            EXPECT_EQ(log, "") << c.line;
        }
    }
}

// Words are split only at spaces, so PV gets no register word and dumps every vector.
TEST(Recognition, TabIsPartOfAWord) {
    Session run;
    run.command("PV\t3");  // the word is "PV<TAB>3": command PV without a register
    const std::string log = run.take();
    EXPECT_EQ(log.substr(0, log.find('\n')), " PMPAPV> Dumping all vectors");
}

// 370 becomes 10 and 720 becomes 0, while -30 keeps its sign because the remainder follows the
// sign of the input. With no type or convention words, the register gets 'E' and "ZXZ".
TEST(AngleInput, ReducedModulo360WithTheSignKept) {
    Session run;
    run.command("AI 370 -30 720");
    EXPECT_EQ(run.take(), " INTPRT> Input angle loaded into #11\n");
    EXPECT_EQ(run.angles(11), (std::array<real, 3>{10, -30, 0}));
    EXPECT_EQ(run.type(11), 'E');
    EXPECT_EQ(run.convention(11), "ZXZ");
}

TEST(AngleInput, TypeConventionAndRegister) {
    struct Case {
        const char* line;
        int target;
        char type;
        const char* convention;
    };
    const Case cases[] = {
        {"AI 10 20 30 POLAR XYK 4", 4, 'P', "XYK"}, {"AI 10 20 30 E ZY 3", 3, 'E', "ZY "},
        {"AI 10 20 30 E ZYZ 11", 11, 'E', "ZYZ"},  // 11 is outside 1..10: the default, 11
        {"AI 10 20 30 E ZYZ 0", 11, 'E', "ZYZ"},    {"AI 10 20 30 e zyzzy 10", 10, 'E', "ZYZ"},
    };
    for (const Case& c : cases) {
        Session run;
        run.command(c.line);
        // Each case checks both the named register and register 11, which receives the same angle,
        // type and convention every time.
        for (int k : {c.target, 11}) {
            EXPECT_EQ(run.angles(k), (std::array<real, 3>{10, 20, 30})) << c.line;
            EXPECT_EQ(run.type(k), c.type) << c.line;
            EXPECT_EQ(run.convention(k), c.convention) << c.line;
        }
    }
}

// Each line has one word fewer than its command needs. It must write only the warning with the
// upper-cased code and leave register 11 and the cell as they were.
TEST(AngleInput, TooFewWordsDoNothingButAWarningNamesTheCommand) {
    for (const std::string line : {"AI 1 2",   "VI 1 2", "VM 0 0 1", "MM 1", "MI 1 2 3 4 5 6 7 8",
                                   "CE 10 20", "AM",     "TM",       "MA",   "ME",
                                   "AE",       "VE",     "VN",       "VV 1", "EM",
                                   "IM",       "VA",     "AV",       "@@",   "mv 1",
                                   "va"}) {
        Session run;
        // Registers 1 are filled first, so a command that ran despite the warning would leave a
        // visible trace in register 11.
        run.matrix(1).fill(1);
        run.vector(1) = {1, 2, 3};
        run.command(line);
        std::string code = line.substr(0, 2);
        // The warning shows the code upper-cased even for lower-case input such as "mv 1" or "va".
        for (char& c : code) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        EXPECT_EQ(run.take(), " INTPRT> *Warning* Not enough arguments  > " + code + "   IGNORED\n") << line;
        EXPECT_EQ(run.angles(11), (std::array<real, 3>{0, 0, 0})) << line;
        EXPECT_EQ(run.vector(11), (Vector3{0, 0, 0})) << line;
        EXPECT_EQ(run.matrix(11), Matrix3{}) << line;
        // A fresh cell holds three zero lengths and three 90-degree angles.
        EXPECT_EQ(run.state.pointz.cell, (std::array<real, 6>{0, 0, 0, 90, 90, 90})) << line;
    }
}

// The nine numbers fill the matrix row by row, and the tenth names register 3. Register 11 gets
// the same copy.
TEST(MatrixInput, RowByRowIntoTheRegisterAndRegister11) {
    Session run;
    run.command("MI 1 2 3 4 5 6 7 8 9 3");
    EXPECT_EQ(run.take(), " INTPRT> Input matrix loaded into # 3\n");
    const Matrix3 expected = from_rows({{{1, 2, 3}, {4, 5, 6}, {7, 8, 9}}});
    EXPECT_EQ(run.matrix(3), expected);
    EXPECT_EQ(run.matrix(11), expected);
}

// The fourth number, 12, is outside 1..10, so only register 11 is loaded, as the message says.
// "3E1" is read as 30.
TEST(VectorInput, IntoTheRegisterAndRegister11) {
    Session run;
    run.command("VI 1.5 -2 3E1 12");
    EXPECT_EQ(run.take(), " INTPRT> Input vector loaded into #11\n");
    EXPECT_EQ(run.vector(11), (Vector3{1.5f, -2, 30}));
}

// A word that is not a number gives a two-line warning from the number reader and the value zero.
// The command then carries on with that zero.
TEST(Numbers, WordsThatAreNotNumbersWarnAndGiveZero) {
    Session run;
    run.command("VI 1 X 3 2");
    EXPECT_EQ(run.take(),
              "\n\n RRREAD> Unrecognized character in number  > X\n RRREAD>  0.0 returned\n"
              " INTPRT> Input vector loaded into # 2\n");
    EXPECT_EQ(run.vector(2), (Vector3{1, 0, 3}));

    run.matrix(4).fill(4);
    run.command("ME 4 B");  // 0 is out of range: the default 11
    EXPECT_EQ(run.take(),
              "\n\n IIREAD> Unrecognized character in number  > B\n IIREAD> 0 will be returned\n"
              " MATEQU> Matrix # 4 is set equal to #11\n");
    EXPECT_EQ(run.matrix(4), Matrix3{});

    run.command("TM A1");  // 0: no register, nothing happens
    EXPECT_EQ(run.take(),
              "\n\n IIREAD> Unrecognized character in number  > A1\n IIREAD> 0 will be returned\n");

    // A decimal point after the exponent marker is refused, so the first component becomes zero.
    // With no fourth number the vector goes to register 11.
    run.command("VI 1.5E1.0 2 3");
    EXPECT_EQ(run.take(),
              "\n\n RRREAD> Decimal points not allowed in exponents  > 1.5E1.0\n RRREAD> 0.0 returned\n"
              " INTPRT> Input vector loaded into #11\n");
}

// A target of 11 stores the product in 11. A factor of 11 makes MM do nothing silently, so "MM 11
// 1" and "MM 1 11 3" write nothing and register 3 stays zero. The first product is a quarter turn
// times twice the identity.
TEST(Registers, ProductFallsBackTo11AndIgnoresFactor11) {
    Session run;
    run.matrix(1) = from_rows({{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}});
    run.matrix(2) = from_rows({{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}});
    run.command("MM 1 2 11");
    EXPECT_EQ(run.matrix(11), from_rows({{{0, -2, 0}, {2, 0, 0}, {0, 0, 2}}}));
    run.take();
    run.command("MM 11 1");
    run.command("MM 1 11 3");
    EXPECT_EQ(run.take(), "");
    EXPECT_EQ(run.matrix(3), Matrix3{});
}

// The same rule holds for MV. With no target the result goes to register 11, and a source matrix
// or vector 11 makes the command do nothing. A quarter turn about z takes (1,0,0) to (0,1,0).
TEST(Registers, MatrixTimesPointRanges) {
    Session run;
    run.matrix(2) = from_rows({{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}});
    run.vector(3) = {1, 0, 0};
    run.command("MV 2 3");
    EXPECT_EQ(run.vector(11), (Vector3{0, 1, 0}));
    run.take();
    run.command("MV 11 3 4");
    run.command("MV 2 11 4");
    EXPECT_EQ(run.take(), "");
    EXPECT_EQ(run.vector(4), (Vector3{0, 0, 0}));
}

// IM acts only on registers 1 to 10. On 11 it writes nothing, while on 10 the diagonal of 2
// becomes 0.5.
TEST(Registers, InversionOnlyOfRegisters1To10) {
    Session run;
    run.matrix(11) = from_rows({{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}});
    run.command("IM 11");
    EXPECT_EQ(run.take(), "");
    run.matrix(10) = run.matrix(11);
    run.command("IM 10");
    EXPECT_EQ(run.matrix(10), from_rows({{{0.5f, 0, 0}, {0, 0.5f, 0}, {0, 0, 0.5f}}}));
}

// Register 5 is all zeros in a fresh session, so the matrix has no inverse and the command throws
// FatalError.
TEST(Registers, InversionOfAnEmptyRegisterEndsTheRun) {
    Session run;
    EXPECT_THROW(run.command("IM 5"), foundations::FatalError);
}

// A missing register, or one of 0, 12 or -3, dumps all matrices: a header line plus one line per
// register gives 12 lines. PA 11 dumps a single angle register in two lines.
TEST(Printing, AllWhenAbsentOrOutOfRange) {
    for (const char* line : {"PM", "PM 0", "PM 12", "PM -3"}) {
        Session run;
        run.command(line);
        const std::string log = run.take();
        int lines = 0;
        for (char c : log) lines += c == '\n';
        EXPECT_EQ(lines, 12) << line;
        EXPECT_EQ(log.substr(0, log.find('\n')), " PMPAPV> Dumping all matrices") << line;
    }
    Session run;
    run.command("PA 11");
    EXPECT_EQ(run.take(), " PMPAPV> Dumping angle #11\n PMPAPV> #11     0.00   0.00   0.00        \n");
}

// The cell is reset to 0,0,0,90,90,90 and then only positive values overwrite it. The fourth value
// 0 keeps 90, -60 leaves the reset 0, and a seventh value is ignored.
TEST(Cell, ResetThenPositiveValues) {
    struct Case {
        const char* line;
        std::array<real, 6> cell;
    };
    const Case cases[] = {
        {"CE 50 60 70", {50, 60, 70, 90, 90, 90}},
        {"CE 50 60 70 0 100", {50, 60, 70, 90, 100, 90}},
        {"CE 50 -60 70 80 95 105 120", {50, 0, 70, 80, 95, 105}},
        {"CE 10 20", {1, 2, 3, 4, 5, 6}},  // too few values: nothing changes, with a warning
    };
    for (const Case& c : cases) {
        Session run;
        run.state.pointz.cell = {1, 2, 3, 4, 5, 6};
        run.command(c.line);
        EXPECT_EQ(run.state.pointz.cell, c.cell) << c.line;
        // The case whose cell kept its first value 1 is the one with too few values, and only that
        // case expects the warning.
        EXPECT_EQ(run.take(),
                  c.cell[0] == 1 ? " INTPRT> *Warning* Not enough arguments  > CE   IGNORED\n" : "")
            << c.line;
    }
}

// OM stores up to five upper-cased letters of its code before it builds the matrix, so the code
// changes even when building then throws. With no words the stored code stays.
TEST(Orthogonalisation, CodeIsStoredBeforeTheMatrixIsMade) {
    Session run;
    run.command("CE 10 10 10");
    run.command("OM axabzed 12");  // five letters; 12 is out of range: register 11
    EXPECT_EQ(run.state.pointz.code, "AXABZ");
    // With three lengths of 10 and angles of 90, the code "AXABZ" gives a diagonal of 10.
    EXPECT_EQ(run.matrix(11), (Matrix3{10, 0, 0, 0, 10, 0, 0, 0, 10}));
    run.command("OM");
    EXPECT_EQ(run.state.pointz.code, "AXABZ");
    // "CZ" is stored padded to five characters. Both it and "CXCAZ" make the matrix build throw
    // FatalError after the code has been stored.
    EXPECT_THROW(run.command("OM cz 3"), foundations::FatalError);
    EXPECT_EQ(run.state.pointz.code, "CZ   ");
    EXPECT_THROW(run.command("OM CXCAZ 2"), foundations::FatalError);
    EXPECT_EQ(run.state.pointz.code, "CXCAZ");
}

// With a register word alone, AV converts that angle register to its axis vector in register 11.
// With three angles, a type and a convention, it first loads register 11 with them (720 reduced to
// 0) and then converts into the named register. For a non-polar type nothing is written, yet
// register 11 still takes the angles.
TEST(AngleToVector, ShortAndLongForms) {
    Session run;
    run.command("AV");
    EXPECT_EQ(run.take(), " INTPRT> *Warning* Not enough arguments  > AV   IGNORED\n");
    run.angles(3) = {90, 90, 180};
    run.type(3) = 'P';
    run.convention(3) = "XZK";
    run.command("AV 3");
    EXPECT_EQ(run.take(),
              " ANGVEC> Angle   90.00  90.00 180.00 P XZK\n"
              " ANGVEC> is converted to vector     0.000    1.000    0.000\n"
              " ANGVEC> The vector is loaded into #11\n");
    run.command("AV 0 90 720 P XYK 6");
    EXPECT_EQ(run.angles(11), (std::array<real, 3>{0, 90, 0}));
    EXPECT_EQ(run.convention(11), "XYK");
    EXPECT_NEAR(run.vector(6)[0], 1, 1e-7);
    EXPECT_NEAR(run.vector(6)[1], 0, 1e-7);
    EXPECT_NEAR(run.vector(6)[2], 0, 1e-7);
    run.take();
    run.command("AV 10 20 30 E ZXZ");  // not polar: nothing written, but register 11 is filled
    EXPECT_EQ(run.take(), "");
    EXPECT_EQ(run.type(11), 'E');
}

// VA stores the type and convention into the target and into register 11 before converting. With
// type E nothing is computed or written. "VA 1" with no further words uses 'P' and "XZK", so
// (1,0,0) gives 0, 90, 180.
TEST(VectorToAngle, TypeAndConventionStoredEvenWhenNothingIsComputed) {
    Session run;
    run.vector(1) = {1, 0, 0};
    run.command("VA 1 E ZYZ 4");
    EXPECT_EQ(run.take(), "");
    for (int k : {4, 11}) {
        EXPECT_EQ(run.type(k), 'E');
        EXPECT_EQ(run.convention(k), "ZYZ");
    }
    run.command("VA 1");
    EXPECT_EQ(run.angles(11), (std::array<real, 3>{0, 90, 180}));
    EXPECT_EQ(run.type(11), 'P');
    EXPECT_EQ(run.convention(11), "XZK");
}

TEST(RotationByVector, KappaMadePositive) {
    Session run;
    // The negative rotation angle is shifted by 360 to its positive equivalent, and the listing of
    // the input shows the shifted value.
    run.command("VM 0 0 1 -90");
    // -90 becomes 270: x goes to -y.
    const Matrix3 expected = from_rows({{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}});
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(run.matrix(11)[k], expected[k], 1e-6);
    const std::string log = run.take();
    EXPECT_EQ(log.substr(0, log.find('\n')),
              " VECMAT> VM input     0.0000    0.0000    1.0000  270.0000 is converted to a rotation matrix");
}

TEST(CommandFiles, NameKeepsItsCaseAndIsCutAt50CharactersWithAWarning) {
    // In the test's own working folder: the names are as short as a user types them.
    const std::string file = "Mixed.Com";
    // The file is written into the working folder, so the @@ word, with its mixed case, is itself
    // the path that is opened.
    std::ofstream(file) << "PM 1\n";
    Session run;
    run.command("@@ " + file);
    EXPECT_EQ(run.state.lunits.depth, 2);

    // A name of 51 characters opens the file named by its first 50.
    const std::string long_name(50, 'x');
    std::ofstream(long_name) << "PM 1\n";
    run.take();
    run.command("@@ " + long_name);  // exactly 50: no word
    EXPECT_EQ(run.state.lunits.depth, 3);
    EXPECT_EQ(run.take(), "");
    // A 51-character word is cut to its first 50, which name the file just written. The open
    // succeeds and the only output is the warning.
    run.command("@@ " + long_name + "y");
    EXPECT_EQ(run.state.lunits.depth, 4);
    EXPECT_EQ(run.take(),
              " INTPRT> *Warning* @@ text longer than 50 characters is cut  > " + long_name + "\n");
}

// The help pages are written in two parts, separated by "<RETURN> for more commands". In this
// session no line is read at that pause, so "PM 1" is still the next input line.
TEST(Help, BothPagesAndNoPauseFromAPipe) {
    Session run("PM 1\n", false);
    run.command("XX");
    const std::string log = run.take();
    EXPECT_EQ(log.substr(0, help_first_line.size()), help_first_line);
    EXPECT_NE(log.find(" MP -- IMAT, IPOINT1, IPOINT2            -- apply matrix to a point\n\n\n"
                       " <RETURN> for more commands\n\n"
                       " OM -- ORDOR*5, IMAT                     -- Ortho matrix\n"),
              std::string::npos);
    EXPECT_EQ(log.substr(log.size() - help_last_line.size()), help_last_line);
    // Standard input was not touched.
    std::string next;
    std::getline(run.input, next);
    EXPECT_EQ(next, "PM 1");
}

TEST(Help, TheReadmeCountsTheCommandsTheHelpPagesList) {
    // Every line of the help pages names one command ("AE -- ..."); README's status row counts them.
    Session run("", false);
    run.command("XX");
    std::istringstream pages(run.take());
    int commands = 0;
    for (std::string line; std::getline(pages, line);)
        if (line.size() > 7 && line[0] == ' ' && line.compare(3, 4, " -- ") == 0) ++commands;
    std::ifstream readme(PROJECT_README);
    ASSERT_TRUE(readme.good());
    std::string text;
    // README words are joined by single spaces, so the phrase is found whatever line breaks or
    // table padding the file uses.
    for (std::string word; readme >> word;) text += (text.empty() ? "" : " ") + word;
    const std::string phrase = "| merido | all " + std::to_string(commands) + " commands,";
    EXPECT_NE(text.find(phrase), std::string::npos) << "README does not say \"" << phrase << "\"";
}

// Here the pause reads exactly one line, the empty one, and leaves "PM 1" as the next line.
TEST(Help, PauseTakesOneLineOnATerminal) {
    Session run("\nPM 1\n", true);
    run.command("XX");
    std::string next;
    std::getline(run.input, next);
    EXPECT_EQ(next, "PM 1");
}

// "1" selects no command, so help is shown. End of input at the pause lets the listing finish with
// the last help line instead of stopping.
TEST(Help, EndOfInputAtThePauseMeansNoPause) {
    Session run("", true);
    run.command("1");
    const std::string log = run.take();
    EXPECT_EQ(log.substr(log.size() - help_last_line.size()), help_last_line);
}

}  // namespace
}  // namespace merido

// Tests of the command loop: the prompt, the echo of command-file lines, the ends of a run and the
// nesting of command files.
#include "merido/driver.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "foundations/text/fatal.hpp"
#include "session.hpp"

namespace merido {
namespace {

using testing::Session;

const std::string bye = " MERIDO> Bye! Hope to see you soon.\n";

/// Command files of one test, in the test's own working folder, so that the files are named as a
/// user names them (a name has at most 50 characters).
class Files {
  public:
    /// Writes a command file and returns its name.
    std::string write(const std::string& name, const std::string& content) const {
        std::ofstream(name) << content;
        return name;
    }
};

TEST(Loop, PromptBeforeEveryLineOfStandardInputAndFarewellAtItsEnd) {
    Session run("AI 1 2 3\n\n  ! only a comment\n");
    EXPECT_EQ(run_merido(run.state), 0);
    EXPECT_EQ(run.take(),
              " MERIDO>  INTPRT> Input angle loaded into #11\n"
              " MERIDO>  MERIDO>  MERIDO> " +
                  bye);
}

TEST(Loop, EmptyInputSaysGoodbye) {
    Session run("");
    EXPECT_EQ(run_merido(run.state), 0);
    EXPECT_EQ(run.take(), " MERIDO> " + bye);
}

TEST(Loop, EndCommandStopsReading) {
    Session run("en\nAI 1 2 3\n");
    EXPECT_EQ(run_merido(run.state), 0);
    EXPECT_EQ(run.take(), " MERIDO>  MERIDO> Bye! Hope to see you soon!\n");
    EXPECT_EQ(run.angles(11), (std::array<real, 3>{0, 0, 0}));
}

TEST(Loop, StartsFromClearedRegisters) {
    Session run("");
    run.matrix(3).fill(1);
    run.type(2) = 'P';
    run.state.pointz.cell = {1, 2, 3, 4, 5, 6};
    run_merido(run.state);
    EXPECT_EQ(run.matrix(3), Matrix3{});
    EXPECT_EQ(run.type(2), ' ');
    EXPECT_EQ(run.convention(2), "   ");
    EXPECT_EQ(run.state.pointz.cell, (std::array<real, 6>{0, 0, 0, 90, 90, 90}));
    EXPECT_EQ(run.state.pointz.code, "BYBCX");
}

TEST(CommandFiles, LinesAreEchoedAsTypedWithoutPrompt) {
    Files files;
    const std::string inner = files.write("inner.com", "  vi 1 2 3 5   ! to five\nPV 5\n");
    const std::string outer = files.write("outer.com", "@@ " + inner + "\nAI 1 2 3\n");
    Session run("@@ " + outer + "\nPA 11\n");
    EXPECT_EQ(run_merido(run.state), 0);
    EXPECT_EQ(run.take(), " MERIDO>  PARSER> @@ " + inner +
                              "\n"
                              " PARSER> vi 1 2 3 5\n"
                              " INTPRT> Input vector loaded into # 5\n"
                              " PARSER> PV 5\n"
                              " PMPAPV> Dumping vector # 5\n"
                              " PMPAPV> # 5    1.000  2.000  3.000\n"
                              " PARSER> AI 1 2 3\n"
                              " INTPRT> Input angle loaded into #11\n"
                              " MERIDO>  PMPAPV> Dumping angle #11\n"
                              " PMPAPV> #11     1.00   2.00   3.00  E  ZXZ\n"
                              " MERIDO> " +
                              bye);
}

TEST(CommandFiles, EndCommandInAFileEndsTheRun) {
    Files files;
    const std::string file = files.write("end.com", "EN\nAI 1 2 3\n");
    Session run("@@ " + file + "\nAI 4 5 6\n");
    EXPECT_EQ(run_merido(run.state), 0);
    EXPECT_EQ(run.take(), " MERIDO>  PARSER> EN\n MERIDO> Bye! Hope to see you soon!\n");
}

TEST(CommandFiles, MissingFileIsIgnoredWithAWarning) {
    // Typed at the terminal or read from a command file: the warning, and reading goes on at the
    // same level.
    Files files;
    files.write("outer.com", "@@ nosuch.com\nPA 1\n");
    Session run("@@ nosuch.com\n@@ outer.com\n");
    EXPECT_EQ(run_merido(run.state), 0);
    EXPECT_EQ(run.take(),
              " MERIDO>  MERIDO> *Warning* Command file nosuch.com cannot be opened; it is ignored\n"
              " MERIDO>  PARSER> @@ nosuch.com\n"
              " MERIDO> *Warning* Command file nosuch.com cannot be opened; it is ignored\n"
              " PARSER> PA 1\n"
              " PMPAPV> Dumping angle # 1\n"
              " PMPAPV> # 1     0.00   0.00   0.00        \n"
              " MERIDO> " +
                  bye);
}

TEST(CommandFiles, FourNestedFilesAreAllowedAndAFifthEndsTheRun) {
    Files files;
    for (int k = 1; k <= 3; ++k) {
        files.write("level" + std::to_string(k) + ".com", "@@ level" + std::to_string(k + 1) + ".com\n");
    }
    {
        // Four files open at once, and every level returns to the one below.
        files.write("level4.com", "PM 1\n");
        Session run("@@ level1.com\nPV 1\n");
        EXPECT_EQ(run_merido(run.state), 0);
        EXPECT_EQ(run.error.str(), "");
        EXPECT_NE(run.take().find(
                      " PARSER> @@ level4.com\n PARSER> PM 1\n PMPAPV> Dumping matrix # 1\n"
                      " PMPAPV> # 1    0.000  0.000  0.000   0.000  0.000  0.000   0.000  0.000  0.000\n"
                      " MERIDO>  PMPAPV> Dumping vector # 1\n"),
                  std::string::npos);
    }
    // A fifth ends the run, whether or not its file exists.
    files.write("level4.com", "@@ level5.com\n");
    Session run("@@ level1.com\n");
    EXPECT_THROW(run_merido(run.state), foundations::FatalError);
    EXPECT_EQ(run.error.str(), "Too many units open at the same time\n");
    const std::string log = run.take();
    EXPECT_EQ(log.substr(log.rfind('\n', log.size() - 2) + 1), " PARSER> @@ level5.com\n");
}

TEST(CommandFiles, UnreadableFileIsGivenUpOnce) {
    std::filesystem::create_directory("folder");
    const std::string directory = "folder";
    Session run("@@ " + directory + "\nPA 1\n");
    EXPECT_EQ(run_merido(run.state), 0);
    EXPECT_EQ(run.take(), " MERIDO>  MERIDO> *Warning* Command file " + directory +
                              " cannot be read; back to the level below\n"
                              " MERIDO>  PMPAPV> Dumping angle # 1\n"
                              " PMPAPV> # 1     0.00   0.00   0.00        \n"
                              " MERIDO> " +
                              bye);
}

TEST(CommandFiles, HelpInAFileDoesNotTakeTheNextLineOfAPipe) {
    Files files;
    const std::string file = files.write("typo.com", "XY\n");
    Session run("@@ " + file + "\nPA 2\n");
    run_merido(run.state);
    EXPECT_NE(run.take().find(" MERIDO>  PMPAPV> Dumping angle # 2\n"), std::string::npos);
}

TEST(Loop, ALineCutAtColumn80IsWarnedAboutQuotingItsStart) {
    // Typed or read from a command file: the warning quotes the line's first 40 columns; a line
    // whose columns beyond 80 are blank loses nothing and is not warned about.
    const std::string comment =
        "! A quarter turn about z applied to the vector (1, 0, 0) gives (0, 1, 0) exactly, every time";
    ASSERT_GT(comment.size(), 80u);
    const std::string warning =
        " MERIDO> *Warning* Command line longer than 80 columns; the text after column 80 is ignored  > "
        "! A quarter turn about z applied to the...\n";  // 40 columns, the trailing blank left out
    Files files;
    files.write("long.com", comment + "\n");
    struct Case {
        std::string input;
        std::string log;
    };
    const Case cases[] = {
        {comment + "\n", " MERIDO> " + warning + " MERIDO> " + bye},
        {std::string(80, ' ') + "      \n", " MERIDO>  MERIDO> " + bye},
        {"@@ long.com\n", " MERIDO> " + warning + " MERIDO> " + bye},
    };
    for (const Case& c : cases) {
        Session run(c.input);
        EXPECT_EQ(run_merido(run.state), 0);
        EXPECT_EQ(run.take(), c.log) << c.input;
    }
}

}  // namespace
}  // namespace merido

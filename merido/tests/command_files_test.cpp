// Tests of the command-file stack and of reading one command line.
#include "merido/command_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "foundations/text/fatal.hpp"
#include "foundations/tests/support/temporary_folder.hpp"
#include "session.hpp"

namespace merido {
namespace {

using testing::Session;

using foundations::testing::TemporaryFolder;

TEST(CommandLine, CutAtEightyColumnsAndPadded) {
    const std::string long_line = std::string(79, 'A') + "BCDEFG";
    std::istringstream input("AI 1 2 3\n\n" + long_line + "\nlast line without end");
    std::string line;
    ASSERT_EQ(read_command_line(input, line), LineRead::line);
    EXPECT_EQ(line, "AI 1 2 3" + std::string(72, ' '));
    ASSERT_EQ(read_command_line(input, line), LineRead::line);
    EXPECT_EQ(line, std::string(80, ' '));
    ASSERT_EQ(read_command_line(input, line), LineRead::line);
    EXPECT_EQ(line, std::string(79, 'A') + "B");  // the rest of the line is dropped, not read next
    ASSERT_EQ(read_command_line(input, line), LineRead::line);
    EXPECT_EQ(line.substr(0, 22), "last line without end ");
    EXPECT_EQ(read_command_line(input, line), LineRead::end_of_file);
    EXPECT_EQ(read_command_line(input, line), LineRead::end_of_file);
}

TEST(CommandLine, VeryLongLineIsReadInBoundedSpace) {
    std::istringstream input(std::string(5'000'000, 'x') + "\nEN\n");
    std::string line;
    ASSERT_EQ(read_command_line(input, line), LineRead::line);
    EXPECT_EQ(line.size(), 80u);
    EXPECT_LE(line.capacity(), 1000u);
    ASSERT_EQ(read_command_line(input, line), LineRead::line);
    EXPECT_EQ(line.substr(0, 3), "EN ");
}

TEST(CommandLine, DirectoryIsAReadError) {
    TemporaryFolder folder;
    std::ifstream directory(folder.path());
    std::string line;
    EXPECT_EQ(read_command_line(directory, line), LineRead::read_error);
}

TEST(Stack, OpensReturnsAndKeepsTheUnitsOfTheLevels) {
    TemporaryFolder folder;
    const std::string name = folder.write("one.com", "PM 1\n");
    Session run;
    EXPECT_EQ(run.state.lunits.current, 5);
    open_command_file(run.state, name);
    EXPECT_EQ(run.state.lunits.depth, 2);
    EXPECT_EQ(run.state.lunits.current, 99);
    std::string line;
    EXPECT_EQ(read_command_line(current_input(run.state), line), LineRead::line);
    EXPECT_EQ(line.substr(0, 5), "PM 1 ");
    open_command_file(run.state, name);
    EXPECT_EQ(run.state.lunits.current, 98);
    close_command_file(run.state);
    close_command_file(run.state);
    EXPECT_EQ(run.state.lunits.depth, 1);
    EXPECT_EQ(run.state.lunits.current, 5);
    EXPECT_EQ(&current_input(run.state), &run.input);
    EXPECT_EQ(run.take(), "");
}

TEST(Stack, MissingFileIsIgnoredWithAWarningOnTheTerminal) {
    TemporaryFolder folder;
    Session run;
    const std::string missing = folder.file("no_such.com");
    open_command_file(run.state, missing);
    EXPECT_EQ(run.state.lunits.depth, 1);
    EXPECT_EQ(run.state.lunits.current, 5);
    EXPECT_EQ(run.take(),
              " MERIDO> *Warning* Command file " + missing + " cannot be opened; it is ignored\n");
    EXPECT_EQ(run.error.str(), "");
}

TEST(Stack, FifthFileEndsTheRunWithTheMessageOnStandardError) {
    TemporaryFolder folder;
    const std::string name = folder.write("loop.com", "@@ loop.com\n");
    Session run;
    for (int k = 2; k <= 5; ++k) {
        open_command_file(run.state, name);
        EXPECT_EQ(run.state.lunits.depth, k);
    }
    // The limit counts levels, not files: even a missing fifth file ends the run.
    try {
        open_command_file(run.state, folder.file("no_such.com"));
        ADD_FAILURE() << "a fifth command file was opened";
    } catch (const foundations::FatalError& error) {
        EXPECT_TRUE(error.lines().empty());
    }
    EXPECT_EQ(run.error.str(), "Too many units open at the same time\n");
    EXPECT_EQ(run.take(), "");
}

TEST(Stack, UnreadableFileIsGivenUpWithAWarning) {
    TemporaryFolder folder;
    Session run;
    open_command_file(run.state, folder.path().string());  // a directory opens but does not read
    ASSERT_EQ(run.state.lunits.depth, 2);
    std::string line;
    ASSERT_EQ(read_command_line(current_input(run.state), line), LineRead::read_error);
    abandon_command_file(run.state);
    EXPECT_EQ(run.state.lunits.depth, 1);
    EXPECT_EQ(run.take(), " MERIDO> *Warning* Command file " + folder.path().string() +
                              " cannot be read; back to the level below\n");
}

}  // namespace
}  // namespace merido

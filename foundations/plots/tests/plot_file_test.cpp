/*
 * Tests PlotFile under a 100-byte cap: writes past the cap leave exactly 100 bytes on disk and
 * make failed() and close() report failure, and a path in a missing folder fails to open.
 */
#include "foundations/plots/plot_file.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace foundations {
namespace {

TEST(PlotFile, StopsAtItsCapAndReportsFailure) {
    PlotFile file(100);
    ASSERT_TRUE(file.open("capped.ps"));
    for (int k = 0; k < 30; ++k) file << "0123456789\n";
    EXPECT_TRUE(file.failed());
    EXPECT_FALSE(file.close());
    // Thirty lines of 11 bytes are 330 bytes; only the first 100 reach the file.
    EXPECT_EQ(std::filesystem::file_size("capped.ps"), 100u);
}

TEST(PlotFile, WritesWhatFitsAndClosesCleanly) {
    PlotFile file(100);
    ASSERT_TRUE(file.open("small.ps"));
    file << std::string(99, 'x') << '\n';
    EXPECT_FALSE(file.failed());
    // 99 'x' and one newline fill the cap exactly, which is not a failure.
    EXPECT_EQ(file.written(), 100u);
    EXPECT_TRUE(file.close());
    EXPECT_EQ(std::filesystem::file_size("small.ps"), 100u);
}

TEST(PlotFile, UnopenableNameIsReported) {
    PlotFile file;
    EXPECT_FALSE(file.open("no_such_folder/plot.ps"));
    EXPECT_TRUE(file.failed());
    file << "nothing";  // writes to an unopened file go nowhere
    EXPECT_FALSE(std::filesystem::exists("no_such_folder"));
}

}  // namespace
}  // namespace foundations

// Tests of the run's files: inputs that cannot be read do not open, outputs report every write the
// system refused (/dev/full refuses them all) when flushed and closed.
#include "foundations/text/run_files.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundations/text/fatal.hpp"

namespace foundations {
namespace {

TEST(RunFiles, InputsOpenOnlyWhenTheyRead) {
    std::filesystem::create_directory("folder");
    std::ofstream("plain.txt") << "first line\nsecond\n";
    std::ofstream("empty.txt").close();
    struct Case {
        const char* name;
        bool opens;
    };
    const Case cases[] = {
        {"folder", false},           // opens on the system, but its first read fails
        {"plain.txt/inner", false},  // a path through a regular file (fails for root too)
        {"missing.txt", false},
        {"empty.txt", true},         // an empty file is a file: its reader says it holds nothing
        {"plain.txt", true},
    };
    for (const Case& c : cases) {
        std::ifstream stream;
        EXPECT_EQ(open_readable(stream, c.name), c.opens) << c.name;
        EXPECT_EQ(static_cast<bool>(stream), c.opens) << c.name;
    }
    // The trial read leaves the file at its start.
    std::ifstream stream;
    ASSERT_TRUE(open_readable(stream, "plain.txt"));
    std::string line;
    ASSERT_TRUE(std::getline(stream, line));
    EXPECT_EQ(line, "first line");
    // A second open after a failed one starts clean.
    std::ifstream reused;
    EXPECT_FALSE(open_readable(reused, "folder"));
    EXPECT_TRUE(open_readable(reused, "plain.txt"));
}

// Regression: the system ends a name at its first NUL byte, so "model.pdb<NUL>x" opened
// model.pdb, and an output named so replaced it.
TEST(RunFiles, ANameHoldingANulOpensNothing) {
    using namespace std::string_literals;
    std::ofstream("model.pdb") << "ATOM\n";
    EXPECT_TRUE(is_file_name("model.pdb"));
    EXPECT_TRUE(is_file_name(""));
    for (const std::string& name : {"model.pdb\0x"s, "model.pdb\0"s, "\0model.pdb"s}) {
        SCOPED_TRACE(::testing::PrintToString(name));
        EXPECT_FALSE(is_file_name(name));
        std::ifstream input;
        EXPECT_FALSE(open_readable(input, name));
        EXPECT_FALSE(input);
        std::ofstream output;
        EXPECT_FALSE(open_writable(output, name));
        EXPECT_FALSE(output);
        EXPECT_FALSE(output.is_open());
    }
    // The file the name starts with is left as it was.
    std::ifstream kept("model.pdb");
    std::string line;
    ASSERT_TRUE(std::getline(kept, line));
    EXPECT_EQ(line, "ATOM");
    std::ofstream written;
    ASSERT_TRUE(open_writable(written, "written.txt"));
    written << "text";
    EXPECT_TRUE(close_written(written));
    EXPECT_EQ(std::filesystem::file_size("written.txt"), 4u);
}

TEST(RunFiles, AFullDeviceFailsAtFlushAndClose) {
    // Less than a buffer: only the flush or the close sees the refusal.
    std::ofstream small("/dev/full");
    ASSERT_TRUE(small.is_open());
    small << "one line\n";
    EXPECT_TRUE(small.good());
    EXPECT_FALSE(close_written(small));
    EXPECT_FALSE(small.is_open());

    std::ofstream flushed("/dev/full");
    flushed << "one line\n";
    EXPECT_FALSE(is_written(flushed));

    // Far more than a buffer: the refusal comes while writing and stays until the close.
    std::ofstream large("/dev/full");
    large << std::string(1 << 20, 'x');
    EXPECT_FALSE(close_written(large));

    // Nothing written: nothing lost.
    std::ofstream untouched("/dev/full");
    EXPECT_TRUE(close_written(untouched));
}

TEST(RunFiles, AWrittenFileClosesAsWritten) {
    std::ofstream file("written.txt");
    file << "all of it\n";
    EXPECT_TRUE(is_written(file));
    EXPECT_TRUE(close_written(file));
    EXPECT_FALSE(file.is_open());
    // A file that is not open has nothing to lose.
    EXPECT_TRUE(close_written(file));
    std::ofstream never;
    EXPECT_TRUE(close_written(never));
    std::ifstream back("written.txt");
    std::string line;
    std::getline(back, line);
    EXPECT_EQ(line, "all of it");
}

TEST(RunFiles, AFailedWriteEndsTheRunNamingTheFile) {
    std::ofstream file("/dev/full");
    file << "lost\n";
    try {
        close_written_or_raise(file, "TFUNC1", "tfun1.dat");
        FAIL() << "no fatal error";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.kind(), FatalKind::terminate);
        EXPECT_EQ(error.lines(), (std::vector<std::string>{"", " TFUNC1> *Fatal* Error writing file tfun1.dat",
                                                           " PROGRAM ABORT"}));
    }
    std::ofstream written("kept.txt");
    written << "kept\n";
    EXPECT_NO_THROW(close_written_or_raise(written, "TFUNC1", "kept.txt"));
}

}  // namespace
}  // namespace foundations

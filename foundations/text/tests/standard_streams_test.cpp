// Tests of the standard-stream checks: a read error told from the end of the input, the fatal end
// of unreadable commands, and the message of a lost terminal log.
#include "foundations/text/standard_streams.hpp"

#include <gtest/gtest.h>

#include <ios>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"

namespace foundations {
namespace {

/// An input whose first read fails, as reading a folder does.
struct FailingInput : std::streambuf {
    int_type underflow() override { throw std::ios_base::failure("read error"); }
};

/// An output that refuses every character, as a full disk does.
struct FullOutput : std::streambuf {
    int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(StandardStreams, ReadErrorToldFromTheEndOfTheInput) {
    std::istringstream commands("TITL one line\n");
    std::string line;
    while (std::getline(commands, line)) {
    }
    EXPECT_FALSE(has_read_error(commands));
    std::istringstream empty;
    empty.get();
    EXPECT_FALSE(has_read_error(empty));
    FailingInput failing;
    std::istream folder(&failing);
    folder.get();
    EXPECT_TRUE(has_read_error(folder));
}

TEST(StandardStreams, UnreadableCommandsAreFatal) {
    // With a line end first (kova's empty line, the end of merido's prompt) or without (zu).
    for (const bool line_end_first : {true, false}) {
        try {
            raise_command_input_error(" ZUMAIN> ", line_end_first);
            FAIL() << "no fatal error";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.kind(), FatalKind::terminate);
            std::vector<std::string> expected{" ZUMAIN> *Fatal* Error reading the commands from standard input",
                                              " PROGRAM ABORT"};
            if (line_end_first) expected.insert(expected.begin(), "");
            EXPECT_EQ(error.lines(), expected);
        }
    }
}

TEST(StandardStreams, LostTerminalLogIsReported) {
    std::ostringstream written, errors;
    written << "a whole log\n";
    EXPECT_TRUE(confirm_terminal_log(written, errors, " MERIDO> "));
    EXPECT_EQ(errors.str(), "");
    FullOutput full;
    std::ostream lost(&full);
    lost << "a lost log\n";
    EXPECT_FALSE(confirm_terminal_log(lost, errors, " MERIDO> "));
    EXPECT_EQ(errors.str(), " MERIDO> *Fatal* Error writing the terminal log on standard output\n");
}

}  // namespace
}  // namespace foundations

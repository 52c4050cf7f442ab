// Tests of the command-line reader: 80-column records, cut and padded lines, line ends.
#include "foundations/text/command_input.hpp"

#include <gtest/gtest.h>

#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "foundations/tests/support/line_ends.hpp"

namespace foundations {
namespace {

using test_support::TrickleBuffer;

struct Record {
    std::string text;  // without the padding
    bool cut;
};

std::vector<Record> records_of(const std::string& input_text, int columns = 80) {
    std::istringstream input(input_text);
    std::vector<Record> records;
    std::string line;
    bool cut = false;
    while (read_command_line(input, line, cut, columns)) {
        EXPECT_EQ(line.size(), static_cast<std::size_t>(columns));
        const auto end = line.find_last_not_of(' ');
        records.push_back({end == std::string::npos ? "" : line.substr(0, end + 1), cut});
    }
    return records;
}

TEST(CommandInput, LinesArePaddedAndTheLastLineNeedsNoNewline) {
    const auto records = records_of("RESO 3\n\nSTOP");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].text, "RESO 3");
    EXPECT_EQ(records[1].text, "");
    EXPECT_EQ(records[2].text, "STOP");
    EXPECT_FALSE(records[0].cut || records[1].cut || records[2].cut);
}

TEST(CommandInput, EmptyInputHasNoRecord) {
    EXPECT_TRUE(records_of("").empty());
}

TEST(CommandInput, CutOnlyWhenANonBlankCharacterIsLost) {
    struct Case {
        std::string line;
        std::string kept;
        bool cut;
    };
    const std::string eighty(80, 'x');
    const Case cases[] = {
        {eighty, eighty, false},
        {eighty + "     ", eighty, false},
        {eighty + "   y", eighty, true},
        {"A" + std::string(79, ' ') + "B", "A", true},
    };
    for (const auto& c : cases) {
        const auto records = records_of(c.line + "\nNEXT\n");
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].text, c.kept);
        EXPECT_EQ(records[0].cut, c.cut) << c.line;
        EXPECT_EQ(records[1].text, "NEXT");
        EXPECT_FALSE(records[1].cut);
    }
}

TEST(CommandInput, CarriageReturnBeforeTheLineEndIsDropped) {
    const auto records = records_of("RESO 3\r\n" + std::string(80, 'x') + "\r\nSTOP\r");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].text, "RESO 3");
    EXPECT_EQ(records[1].text, std::string(80, 'x'));
    EXPECT_FALSE(records[1].cut);
    EXPECT_EQ(records[2].text, "STOP");
}

// Regression: a lone carriage return (files of old Mac tools) stayed in the line, so a whole job
// was one command line cut at column 80.
TEST(CommandInput, ALineEndsAtALineFeedACarriageReturnOrBoth) {
    struct Case {
        std::string input;
        std::vector<Record> records;
    };
    const std::string eighty(80, 'x');
    const std::vector<Case> cases = {
        {"RESO 3\rSTOP\r", {{"RESO 3", false}, {"STOP", false}}},
        {"RESO 3\rSTOP", {{"RESO 3", false}, {"STOP", false}}},
        {"A\rB\nC\r\nD", {{"A", false}, {"B", false}, {"C", false}, {"D", false}}},
        {"A\r\rB", {{"A", false}, {"", false}, {"B", false}}},
        {"A\n\rB\r\n", {{"A", false}, {"", false}, {"B", false}}},
        {"A\r\n\r\nB\r", {{"A", false}, {"", false}, {"B", false}}},
        {"\r\n", {{"", false}}},
        // Past column 80 too: the line ends there, and what follows is the next line.
        {eighty + "   y\rNEXT\r", {{eighty, true}, {"NEXT", false}}},
        {eighty + "\r\nNEXT", {{eighty, false}, {"NEXT", false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        // All at once, and a character at a time: a "\r\n" split between two reads is one line end.
        std::vector<Record> trickled;
        TrickleBuffer buffer(c.input);
        std::istream input(&buffer);
        std::string line;
        bool cut = false;
        while (read_command_line(input, line, cut, 80)) {
            const auto end = line.find_last_not_of(' ');
            trickled.push_back({end == std::string::npos ? "" : line.substr(0, end + 1), cut});
        }
        for (const std::vector<Record>& records : {records_of(c.input), trickled}) {
            ASSERT_EQ(records.size(), c.records.size());
            for (std::size_t i = 0; i < records.size(); ++i) {
                EXPECT_EQ(records[i].text, c.records[i].text) << i;
                EXPECT_EQ(records[i].cut, c.records[i].cut) << i;
            }
        }
    }
}

TEST(CommandInput, OtherWidths) {
    const auto records = records_of("ABCDEFG\n", 5);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].text, "ABCDE");
    EXPECT_TRUE(records[0].cut);
}

TEST(CommandLoop, ACutLineIsWarnedAboutQuotingItsStart) {
    // The warning quotes the first 40 columns of the line as typed (trailing blanks left out), so a
    // user can find the line in a long job.
    const std::string head = "! The model's calculated data in a P1 box of 80 A";  // 49 columns
    const std::string warned =
        " KOVA  > *Warning* Command line longer than 80 columns; the text after column 80 is ignored  > ";
    struct Case {
        std::string line;
        std::string warning;  // "" when nothing is lost
    };
    const Case cases[] = {
        {head + std::string(40, '-'), warned + head.substr(0, 40) + "...\n"},
        {std::string(80, 'x'), ""},
        {std::string(80, 'x') + "      ", ""},
        {"RESO 10 3.5" + std::string(75, ' ') + "! after column 80", warned + "RESO 10 3.5...\n"},
        {"ReSo 10" + std::string(33, ' ') + "3" + std::string(40, ' ') + "4", warned + "ReSo 10...\n"},
    };
    for (const Case& c : cases) {
        std::istringstream input(c.line + "\n");
        std::ostringstream terminal;
        parsin words;
        int lines = 0;
        read_command_lines(input, terminal, " KOVA  > ", {CommandVariant::rotation, nullptr, nullptr}, words,
                           [&](const std::string&, const std::string&, int&) { ++lines; });
        EXPECT_EQ(lines, 1) << c.line;
        EXPECT_EQ(terminal.str(), c.warning) << c.line;
    }
}

}  // namespace
}  // namespace foundations

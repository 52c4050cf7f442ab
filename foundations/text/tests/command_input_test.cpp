// Tests of the command-line reader: 80-column records, cut and padded lines, line ends.
#include "foundations/text/command_input.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace foundations {
namespace {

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

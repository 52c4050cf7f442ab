// Tests of the page header.
#include "foundations/text/pages.hpp"

#include <gtest/gtest.h>

#include <sstream>

namespace foundations {
namespace {

// Each nupage call writes two blank lines, a "1" line, the title and two more blank lines, so two
// pages give twelve lines.
TEST(Pages, TwoPagesGiveTwelveLinesWithTheTitleInFull) {
    std::ostringstream print;
    const std::string title = "  KOVA title";
    nupage(print, title);
    nupage(print, title);
    // The title is padded with blanks to 132 columns: this 12-character title gets 120 blanks.
    const std::string padded = title + std::string(132 - title.size(), ' ');
    const std::string page = "\n\n1\n" + padded + "\n\n\n";
    EXPECT_EQ(print.str(), page + page);
}

TEST(Pages, BlankTitleIs132Blanks) {
    std::ostringstream print;
    nupage(print, std::string(132, ' '));
    EXPECT_EQ(print.str(), "\n\n1\n" + std::string(132, ' ') + "\n\n\n");
}

// stamp_date_time overwrites 18 characters from index 1 and leaves the rest of the title and its
// length of 132 as they were.
TEST(Pages, DateAndTimeGoIntoColumnsTwoToNineteen) {
    std::string title(132, 'x');
    std::tm when{};
    when.tm_mday = 4;
    // tm_mon counts from zero, so 11 prints as "Dec", and the year prints as two digits.
    when.tm_mon = 11;
    when.tm_year = 126;
    when.tm_hour = 9;
    when.tm_min = 5;
    when.tm_sec = 7;
    stamp_date_time(title, when);
    EXPECT_EQ(title.substr(0, 21), "x04-Dec-26 09:05:07xx");
    EXPECT_EQ(title.size(), 132u);
}

}  // namespace
}  // namespace foundations

// Tests of the fixed-length text fields.
#include "foundations/text/text_fields.hpp"

#include <gtest/gtest.h>

namespace foundations {
namespace {

TEST(TextFields, FixedTextCutsOrPadsToItsField) {
    struct Case {
        std::string_view text;
        std::size_t length;
        std::string expected;
    };
    const Case cases[] = {
        {"kova.prt", 10, "kova.prt  "},  // padded with blanks
        {"abcdef", 6, "abcdef"},         // exactly its field
        {"abcdefgh", 5, "abcde"},        // cut on the right
        {"", 3, "   "},                  // an empty text is a blank field
        {"abc", 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " in " + std::to_string(c.length));
        EXPECT_EQ(fixed_text(c.text, c.length), c.expected);
    }
    EXPECT_EQ(fixed_text("a", file_name_length).size(), 72u);
    EXPECT_EQ(fixed_text("a", plot_file_length).size(), 60u);
}

}  // namespace
}  // namespace foundations

// Tests of the format engine's parser: malformed formats, what it accepts, and where it says an
// error stands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/text/format.hpp"

namespace foundations {
namespace {

// ---------------------------------------------------------------------------------------------
// Malformed formats

TEST(FormatParse, MalformedFormatsRaiseFormatError) {
    const char* const cases[] = {
        "",                     // empty
        "i4",                   // no parentheses
        "(i4",                  // unbalanced
        "(i4))",                // text after the end
        "((i4)",                // unbalanced group
        "(i4) x",               // text after the end
        "(q4)",                 // unknown descriptor
        "(g12.4)",              // not supported
        "(d12.4)",              // not supported
        "(2p, f8.2)",           // scale factors not supported
        "(sp, i4)",             // sign control not supported
        "(i)",                  // I needs a width
        "(i0)",                 // zero width
        "(f8)",                 // F needs decimals
        "(f0.2)",               // zero width
        "(f8.)",                // missing decimals
        "(e12.0)",              // E needs a digit
        "(e12.4e)",             // missing exponent digits
        "(e12.4e0)",            // zero exponent digits
        "(a0)",                 // zero width
        "(i4.5)",               // more digits than the width
        "(i1001)",              // absurd width
        "(f1001.2)",            // absurd width
        "(f8.1001)",            // absurd decimals
        "(10001i4)",            // absurd repeat count
        "(1001x)",              // absurd skip
        "(0i4)",                // zero repeat count
        "(0x)",                 // zero skip
        "(0(i4))",              // zero group count
        "(t0)",                 // tab to column 0
        "(t)",                  // tab without column
        "(tl)",                 // tab without distance
        "(3'ab')",              // count before a constant
        "(2:)",                 // count before a colon
        "(2$)",                 // count before a dollar
        "('abc)",               // unterminated constant
        "(\"abc)",              // unterminated constant
        "(5hab)",               // Hollerith past the end
        "(h)",                  // Hollerith without length
        "(,i4)",                // leading comma
        "(i4,)",                // trailing comma
        "(i4,,i4)",             // double comma
        "(bq)",                 // blank control typo
        "(100(100(100(i4))))",  // a million descriptors per pass
        "C",                    // the one-letter formats of the readers
        "S",
        "(3I4, 3F8.2",       // truncated
        "(3I4; 3F8.2)",      // wrong separator
        "(3I4, 3F8.2, \t)",  // trailing comma and tab
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_THROW(Format{text}, FormatError);
    }
}

TEST(FormatParse, AcceptsWhatFortranAccepts) {
    const char* const cases[] = {
        "  (3I4, 3F8.2)     ",  // blanks around, as a 72-character field holds it
        "(10000i4)",
        "(1000x)",
        "(i1000)",
        "(f1000.999)",
        "(e20.4e4)",
        "(a1000)",
        "(5x'text')",
        "(//)",
        "(i4/i4)",
        "(i4:i4)",
        "(2hab)",
        "(t5, tl3, tr2)",
        "(bn, bz)",
        "(' x ',$)",
        "()",
        "(x)",
        "(a)",
        "(i 4 , f 8 . 2)",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        EXPECT_NO_THROW(Format{text});
    }
}

TEST(FormatParse, GroupsNestTwentyDeep) {
    auto nested = [](int groups) {
        return std::string(groups + 1, '(') + "i4" + std::string(groups + 1, ')');
    };
    EXPECT_EQ(Format(nested(20)).render({1, 2}), "   1\n   2\n");
    EXPECT_THROW(Format{nested(21)}, FormatError);
    EXPECT_THROW(Format{nested(500)}, FormatError);
}

TEST(FormatParse, ErrorSaysWhatAndWhere) {
    try {
        Format f("(3I4, 3Q8.2)");
        FAIL() << "no FormatError";
    } catch (const FormatError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("(3I4, 3Q8.2)"), std::string::npos) << what;
        EXPECT_NE(what.find("'Q'"), std::string::npos) << what;
        EXPECT_NE(what.find("column 8"), std::string::npos) << what;
    }
}

TEST(FormatParse, MovedFormatKeepsItsProgram) {
    Format a("(i3)");
    Format b(std::move(a));
    EXPECT_EQ(b.render({5}), "  5\n");
    Format c("(a)");
    c = std::move(b);
    EXPECT_EQ(c.render({7}), "  7\n");
}

}  // namespace
}  // namespace foundations

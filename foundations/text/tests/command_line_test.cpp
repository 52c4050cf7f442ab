// Tests of the tokenizer, the number readers and the text routines.
#include "foundations/text/command_line.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"

namespace foundations {
namespace {

// Splits `text` as an interpreter would: as_command_line pads it to a command line, and parser
// runs on that one string as both the line it upper-cases and the typed copy; words 1 to nword are
// then taken back out with word_text.
std::vector<std::string> words_of(const std::string& text, CommandVariant variant = CommandVariant::rotation) {
    std::string line = as_command_line(text);
    parsin words;
    // The negative column count makes the call silent, as SilentCallAndBlankLinesEchoNothing
    // checks, so no terminal or echo stream is needed here.
    parser(line, line, -max_line_columns, words, {variant, nullptr, nullptr});
    std::vector<std::string> result;
    for (int k = 1; k <= words.nword; ++k) result.emplace_back(word_text(line, words, k));
    return result;
}

TEST(Parser, SplitsOnSeparatorsAndUpperCases) {
    struct Case {
        const char* line;
        std::vector<std::string> words;
    };
    // Blanks, tabs, commas and '=' all separate words, and a run of them yields no empty word; '!'
    // ends the line's words, so a comment-only or blank line gives none.
    const Case cases[] = {
        {"RESO 10,3.5", {"RESO", "10", "3.5"}},
        {"RESO=10 3.5", {"RESO", "10", "3.5"}},
        {"RESO\t10\t3.5", {"RESO", "10", "3.5"}},
        {"reso 10 3.5", {"RESO", "10", "3.5"}},
        {"TITL Crystal form II ! second try", {"TITL", "CRYSTAL", "FORM", "II"}},
        {"   ", {}},
        {"! a comment only", {}},
        {"", {}},
        {"a,,,b==c", {"A", "B", "C"}},
    };
    for (const auto& c : cases) EXPECT_EQ(words_of(c.line), c.words) << c.line;
}

TEST(Parser, CalculatorKeepsTabInsideWords) {
    // In the calculator variant a tab is no separator, so "RE\t10" stays one word and only the
    // blank splits it.
    EXPECT_EQ(words_of("RE\t10 3", CommandVariant::calculator), (std::vector<std::string>{"RE\t10", "3"}));
}

// Letters A to W give 23 words; the slots hold 20, so words 21, 22 and 23 each land in slot 20 in
// turn and W is left there, while slot 19 keeps S untouched.
TEST(Parser, TwentyFirstAndLaterWordsOverwriteTheLastSlot) {
    std::string text;
    for (char c = 'A'; c < 'A' + 23; ++c) text += std::string(1, c) + " ";
    const auto words = words_of(text);
    ASSERT_EQ(words.size(), 20u);
    EXPECT_EQ(words[18], "S");
    EXPECT_EQ(words[19], "W");  // the 23rd word
}

// The bounds are 1-based and inclusive: a word of one character in the 80th column starts and ends
// at 80, with no column past the line.
TEST(Parser, WordRunningToTheLastColumnEndsThere) {
    std::string text(79, ' ');
    text += "X";
    std::string line = as_command_line(text);
    parsin words;
    parser(line, line, -80, words, {});
    ASSERT_EQ(words.nword, 1);
    EXPECT_EQ(words.wbound[0][0], 80);
    EXPECT_EQ(words.wbound[0][1], 80);
}

// A positive column count echoes the line: the terminal gets it after " PARSER> ", the echo stream
// bare; both come from `typed`, so "Titl" keeps its case, without the leading blanks or the
// comment.
TEST(Parser, EchoesTheTypedTextWithoutCommentOrBlanks) {
    const std::string typed = as_command_line("  Titl Crystal form II ! second try");
    std::string line = typed;
    std::ostringstream terminal, echo;
    parsin words;
    parser(line, typed, 80, words, {CommandVariant::rotation, &terminal, &echo});
    EXPECT_EQ(terminal.str(), " PARSER> Titl Crystal form II\n");
    EXPECT_EQ(echo.str(), "Titl Crystal form II\n");
}

// The first call is silent by its negative count; the second may echo but the line holds no word,
// so both streams stay empty and nword drops back from 2 to 0.
TEST(Parser, SilentCallAndBlankLinesEchoNothing) {
    std::ostringstream terminal, echo;
    parsin words;
    std::string line = as_command_line("RESO 3");
    parser(line, line, -80, words, {CommandVariant::rotation, &terminal, &echo});
    EXPECT_EQ(words.nword, 2);
    std::string blank = as_command_line("   ! nothing");
    parser(blank, blank, 80, words, {CommandVariant::rotation, &terminal, &echo});
    EXPECT_EQ(words.nword, 0);
    EXPECT_EQ(terminal.str(), "");
    EXPECT_EQ(echo.str(), "");
}

// upcase touches only the first `n` characters: with 5, "abc,x" becomes "ABC,X" and "yz" stays;
// with 0 nothing changes. ljstfy and rjstfy move blanks within the given width, and an all-blank
// or already placed text is left as it was.
TEST(TextRoutines, UpcaseAndJustify) {
    std::string text = "abc,xyz";
    upcase(text, 5);
    EXPECT_EQ(text, "ABC,Xyz");
    text = "abc";
    upcase(text, 0);
    EXPECT_EQ(text, "abc");

    std::string four = "  AB";
    ljstfy(four, 4);
    EXPECT_EQ(four, "AB  ");
    rjstfy(four, 4);
    EXPECT_EQ(four, "  AB");
    std::string blank = "    ";
    ljstfy(blank, 4);
    rjstfy(blank, 4);
    EXPECT_EQ(blank, "    ");
    std::string set = "AB  ";
    ljstfy(set, 4);
    EXPECT_EQ(set, "AB  ");
}

// The -1 start shows a call that leaves the value unchanged instead of letting it pass as a read.
real read_real(const std::string& word) {
    real x = -1;
    rrread(word, static_cast<int>(word.size()), x);
    return x;
}

int read_integer(const std::string& word) {
    int i = -1;
    iiread(word, static_cast<int>(word.size()), i);
    return i;
}

TEST(NumberReaders, ReadRealsByTheirOwnRules) {
    struct Case {
        const char* word;
        real value;
    };
    const Case cases[] = {
        {"3.5", 3.5f},   {"-0.25", -0.25f}, {"1.5E-2", 0.015f}, {"2E3", 2000.0f}, {".5", 0.5f},
        {"12", 12.0f},   {"1.2.3", 102.3f}, {"+7.", 7.0f},      {"0.0", 0.0f},    {"-.5-", -0.5f},
        {"100", 100.0f}, {"1E0", 1.0f},     {"-3E-1", -0.3f},
    };
    // Besides ordinary decimals and exponents, these pin the reader's own acceptance of words such
    // as "1.2.3" and "-.5-"; an empty word of length 0 sets the value to 0.
    for (const auto& c : cases) EXPECT_FLOAT_EQ(read_real(c.word), c.value) << c.word;
    real x = 99;
    rrread("", 0, x);
    EXPECT_EQ(x, 0.0f);
}

TEST(NumberReaders, ReadIntegersByTheirOwnRules) {
    struct Case {
        const char* word;
        int value;
    };
    // A fraction rounds half away from zero (2.5 to 3, -2.5 to -3), an exponent scales (1E2 to
    // 100), and the full 32-bit range is read; the lowest value is written as -2147483647 - 1 so
    // the literal stays an int.
    const Case cases[] = {
        {"40", 40},     {"2.6", 3},           {"-12", -12},         {"+5", 5},   {"2.5", 3},
        {"-2.5", -3},   {"+12", 12},          {"-7", -7},           {"1E2", 100}, {"0", 0},
        {"2147483647", 2147483647},           {"-2147483648", -2147483647 - 1},
    };
    for (const auto& c : cases) EXPECT_EQ(read_integer(c.word), c.value) << c.word;
}

// `integer` picks iiread over rrread; `lines` is the whole message the fatal error carries.
struct FatalCase {
    const char* word;
    bool integer;
    std::vector<std::string> lines;
};

TEST(NumberReaders, BadWordsEndTheRunWithTheirMessage) {
    const FatalCase cases[] = {
        {"7A", true, {"", " IIREAD> *Fatal* Unrecognized character in number > 7A", " PROGRAM ABORT"}},
        {"1,5", false, {"", " RRREAD> *Fatal* Unrecognized character in number  > 1,5", " PROGRAM ABORT"}},
        {"1.5E2.0", false, {"", " RRREAD> *Fatal* Decimal points not allowed in exponents  > 1.5E2.0", " PROGRAM ABORT"}},
        // Beyond the 32-bit range: refused, never wrapped.
        {"2147483648", true, {"", " IIREAD> *Fatal* Unrecognized character in number > 2147483648", " PROGRAM ABORT"}},
        {"99999999999", true, {"", " IIREAD> *Fatal* Unrecognized character in number > 99999999999", " PROGRAM ABORT"}},
        {"3E12", true, {"", " IIREAD> *Fatal* Unrecognized character in number > 3E12", " PROGRAM ABORT"}},
        {"12345678901", false, {"", " IIREAD> *Fatal* Unrecognized character in number > 12345678901", " PROGRAM ABORT"}},
        // An exponent beyond single precision: refused instead of an infinity.
        {"1E99", false, {"", " RRREAD> *Fatal* Unrecognized character in number  > 1E99", " PROGRAM ABORT"}},
    };
    // Every word must end in a FatalError of kind number_reader; ADD_FAILURE is reached only when
    // the read returned. The integer messages have one blank before '>', the real ones two.
    for (const auto& c : cases) {
        try {
            if (c.integer) {
                read_integer(c.word);
            } else {
                read_real(c.word);
            }
            ADD_FAILURE() << c.word << " was accepted";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.kind(), FatalKind::number_reader) << c.word;
            EXPECT_EQ(error.lines(), c.lines) << c.word;
        }
    }
}

TEST(NumberReaders, TranslationProgramHasNoEmptyLineAndTwoBlanks) {
    try {
        int i = 0;
        // The translation variant drops the leading empty line and puts two blanks before '>'.
        iiread("7A", 2, i, {CommandVariant::translation, nullptr});
        ADD_FAILURE();
    } catch (const FatalError& error) {
        EXPECT_EQ(error.lines(), (std::vector<std::string>{" IIREAD> *Fatal* Unrecognized character in number  > 7A",
                                                           " PROGRAM ABORT"}));
    }
}

TEST(NumberReaders, CalculatorWarnsAndReturnsZero) {
    std::ostringstream terminal;
    const NumberReaderOptions calculator{CommandVariant::calculator, &terminal};
    int i = 5;
    // The calculator variant throws nothing: each bad word writes a warning opened by two line
    // ends and sets the value to 0, as the expected terminal text shows.
    iiread("7A", 2, i, calculator);
    EXPECT_EQ(i, 0);
    real x = 5;
    rrread("X1", 2, x, calculator);
    EXPECT_EQ(x, 0.0f);
    x = 5;
    rrread("1.5E2.0", 7, x, calculator);
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(terminal.str(),
              "\n\n IIREAD> Unrecognized character in number  > 7A\n IIREAD> 0 will be returned\n"
              "\n\n RRREAD> Unrecognized character in number  > X1\n RRREAD>  0.0 returned\n"
              "\n\n RRREAD> Decimal points not allowed in exponents  > 1.5E2.0\n RRREAD> 0.0 returned\n");
}

}  // namespace
}  // namespace foundations

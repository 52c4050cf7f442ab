// Tests of the words of a command line as the interpreters read them.
#include "foundations/text/command_words.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"

namespace foundations {
namespace {

// A line split as the interpreters split it: `line` upper-cased in place, `copy` as typed.
struct SplitLine {
    std::string copy;
    std::string line;
    parsin words;
    explicit SplitLine(std::string typed) : copy(std::move(typed)), line(copy) {
        parser(line, copy, -max_line_columns, words, {});
    }
};

TEST(CommandWords, WordsUpperCasedOrAsTyped) {
    const SplitLine split("form  (3i4, 2F8.2)   7 -2.5");
    const CommandWords words(split.words, split.line, split.copy);
    ASSERT_EQ(words.count(), 5);
    EXPECT_EQ(words.word(1), "FORM");
    EXPECT_EQ(words.typed(1), "form");
    EXPECT_EQ(words.letter(2), '(');
    EXPECT_EQ(words.length(3), 6);  // "2F8.2)"
    EXPECT_EQ(words.typed_from(2), "(3i4, 2F8.2)   7 -2.5");
    EXPECT_EQ(words.upper_from(2), "(3I4, 2F8.2)   7 -2.5");
    EXPECT_EQ(words.integer_value(4), 7);
    EXPECT_EQ(words.real_value(5), -2.5f);
}

// The options value picks the program's number readers: kova's and zu's messages for a word that
// is no integer differ in the empty line before them and the blanks before '>'.
TEST(CommandWords, NumbersReadWithTheProgramsReaders) {
    struct Case {
        CommandVariant variant;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {CommandVariant::rotation,
         {"", " IIREAD> *Fatal* Unrecognized character in number > 7A", " PROGRAM ABORT"}},
        {CommandVariant::translation,
         {" IIREAD> *Fatal* Unrecognized character in number  > 7A", " PROGRAM ABORT"}},
    };
    const SplitLine split("SIZE 7A");
    for (const auto& c : cases) {
        const CommandWords words(split.words, split.line, split.copy, {c.variant, nullptr});
        try {
            words.integer_value(2);
            ADD_FAILURE() << "7A was read";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.kind(), FatalKind::number_reader);
            EXPECT_EQ(error.lines(), c.lines);
        }
    }
}

}  // namespace
}  // namespace foundations

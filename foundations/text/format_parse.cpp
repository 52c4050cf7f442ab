// The format engine's parser: a format text becomes a FormatProgram once, when the Format is
// constructed.
#include <algorithm>
#include <optional>
#include <string>

#include "foundations/text/format.hpp"
#include "foundations/text/format_program.hpp"

namespace foundations {

namespace {

using namespace format_engine;

// Blanks are insignificant outside literals ("f 8 . 2" is F8.2, "i4 5x" is I45 X), as in Fortran.
class Parser {
  public:
    explicit Parser(std::string_view text) : text_(text) {}

    // Requires an opening '(' after any leading blanks, parses the outer list at depth 0 so that
    // its groups can set the reversion point, and allows only blanks after the matching ')'.
    // peek() returns 0 at the end, so trailing blanks pass. The Parser is used once, because
    // program_ is moved out.
    FormatProgram parse() {
        if (peek() != '(') fail("must begin with '('");
        ++at_;
        parse_list(0);
        if (peek() != 0) fail("text after the closing parenthesis");
        return std::move(program_);
    }

  private:
    std::string_view text_;
    std::size_t at_ = 0;
    FormatProgram program_;

    // The message quotes the whole format text. While at_ is before the end it adds the 1-based
    // column of at_, so callers rewind at_ to the start of the offending item before failing.
    [[noreturn]] void fail(std::string_view what) const {
        std::string message = "format \"";
        message.append(text_);
        message += "\": ";
        message.append(what);
        if (at_ < text_.size()) message += " at column " + std::to_string(at_ + 1);
        throw FormatError(message);
    }

    // The next significant character, upper-cased, or 0 at the end of the text.
    char peek() {
        while (at_ < text_.size() && is_blank(text_[at_])) ++at_;
        return at_ < text_.size() ? upper(text_[at_]) : '\0';
    }

    // An unsigned number (blanks inside it ignored), checked against [low, high].
    int number(std::string_view what, int low, int high) {
        // Digits are taken while peek() skips blanks, so "1 2" reads as 12. The value is clamped
        // at 1000000000 so that a long run of digits cannot overflow, and the range message shows
        // that clamped value.
        if (!is_digit(peek())) fail(std::string(what) + " expected");
        long long value = 0;
        const std::size_t start = at_;
        while (is_digit(peek())) {
            value = std::min<long long>(value * 10 + (text_[at_] - '0'), 1'000'000'000LL);
            ++at_;
        }
        if (value < low || value > high) {
            // Rewinding makes the reported column the number's first digit.
            at_ = start;
            fail(std::string(what) + " " + std::to_string(value) + " outside " + std::to_string(low) +
                 " to " + std::to_string(high));
        }
        return static_cast<int>(value);
    }

    std::size_t add(Instruction instruction) {
        // Capping the instruction count bounds the program's size as well as the multiplied-out
        // pass length that parse_list checks.
        if (program_.code.size() >= static_cast<std::size_t>(max_steps)) fail("too many descriptors");
        program_.code.push_back(instruction);
        return program_.code.size() - 1;
    }

    // The characters of every literal go into one shared pool; link is their offset and length
    // their count, so '' gives a zero-length literal.
    void add_literal(std::string_view text) {
        Instruction in{Op::literal};
        in.link = static_cast<std::uint32_t>(program_.literals.size());
        in.length = static_cast<std::uint32_t>(text.size());
        program_.literals.append(text);
        add(in);
    }

    // A list of items up to and including its closing parenthesis. Returns the number of
    // descriptors one pass through it visits (repeat counts multiplied out).
    long long parse_list(int depth) {
        // The comma rules reject a leading comma, a doubled comma and a comma just before ')'.
        // Steps are checked after each item, so a huge repeat count stops the parse at once.
        long long steps = 0;
        bool after_comma = false;
        bool first = true;
        for (;;) {
            const char c = peek();
            if (c == '\0') fail("missing ')'");
            if (c == ')') {
                if (after_comma) fail("comma before ')'");
                ++at_;
                return steps;
            }
            if (c == ',') {
                if (first || after_comma) fail("misplaced comma");
                ++at_;
                after_comma = true;
                continue;
            }
            steps += parse_item(depth);
            if (steps > max_steps) fail("format too long when its repeat counts are multiplied out");
            after_comma = false;
            first = false;
        }
    }

    // An optional repeat count comes first (1 to max_repeat, so "0I4" fails). no_count rewinds to
    // the item's start so the error points at the count.
    long long parse_item(int depth) {
        const std::size_t start = at_;
        std::optional<int> count;
        if (is_digit(peek())) count = number("repeat count", 1, max_repeat);
        const char c = peek();
        auto no_count = [&] {
            if (count) {
                at_ = start;
                fail(std::string("a count cannot stand before '") + c + "'");
            }
        };
        const int repeat = count.value_or(1);
        // Op::integer is a placeholder here; each case sets the real op.
        Instruction in{Op::integer};
        in.repeat = repeat;
        switch (c) {
            case '(': {
                if (depth + 1 > max_depth) fail("groups nested too deeply");
                ++at_;
                in.op = Op::group_begin;
                const std::size_t begin = add(in);
                const long long inner = parse_list(depth + 1);
                Instruction end{Op::group_end};
                end.link = static_cast<std::uint32_t>(begin);
                const std::size_t end_index = add(end);
                // This back-patches the begin's link to its end. GroupCounters jumps to end.link +
                // 1 to run the group again.
                program_.code[begin].link = static_cast<std::uint32_t>(end_index);
                // Each top-level group overwrites the reversion point, so the last one wins and
                // the default 0 (the format's start) remains when there is none. Reversion lands
                // on the group_begin, so its repeat count applies again.
                if (depth == 0) program_.reversion = begin;
                // Each pass visits the inner descriptors plus the group_end. For example,
                // 3(I4,F8.2) counts 3 * (2 + 1) = 9. The result is clamped to max_steps + 1 so
                // that nested products stay bounded and trip the check in parse_list.
                return std::min(max_steps + 1, repeat * (inner + 1));
            }
            case 'I':
                ++at_;
                in.op = Op::integer;
                in.width = number("width", 1, max_width);
                if (peek() == '.') {
                    ++at_;
                    // m may not exceed w, so I4.5 is an error.
                    in.digits = number("minimum digits", 0, in.width);
                }
                add(in);
                return repeat;
            case 'F':
            case 'E':
                ++at_;
                in.op = c == 'F' ? Op::fixed : Op::exponent;
                in.width = number("width", 1, max_width);
                if (peek() != '.') fail("'.' expected");
                ++at_;
                // E needs at least one digit after the point, while F allows d = 0.
                in.digits = number("digits", c == 'F' ? 0 : 1, max_width);
                // peek() upper-cases, so "e10.3e2" is read as E10.3E2, with 2 exponent digits.
                if (c == 'E' && peek() == 'E') {
                    ++at_;
                    in.exponent = number("exponent digits", 1, max_width);
                }
                add(in);
                return repeat;
            case 'A':
                ++at_;
                in.op = Op::text;
                // Without digits the width stays 0, which the reads treat as "A without width".
                if (is_digit(peek())) in.width = number("width", 1, max_width);
                add(in);
                return repeat;
            case 'X':
                ++at_;
                // For X the count is the width, not a repeat: the repeat is reset to 1 and a bare
                // X moves one column.
                if (count && *count > max_width) {
                    at_ = start;
                    fail("X count above " + std::to_string(max_width));
                }
                in.op = Op::skip;
                in.width = repeat;
                in.repeat = 1;
                add(in);
                return 1;
            case '/':
                ++at_;
                in.op = Op::slash;
                add(in);
                return repeat;
            case 'H': {
                // The characters after H are taken raw, blanks included, because they are not read
                // through peek(). For example, 3Habc gives "abc".
                if (!count) fail("Hollerith text needs its length");
                if (*count > max_width) fail("Hollerith text too long");
                ++at_;
                if (text_.size() - at_ < static_cast<std::size_t>(*count))
                    fail("Hollerith text runs past the end");
                add_literal(text_.substr(at_, *count));
                at_ += *count;
                return 1;
            }
            case '\'':
            case '"': {
                no_count();
                // The quote is read raw, and so is the text up to its closing partner; a doubled
                // quote stands for one, so 'it''s' gives it's.
                const char quote = text_[at_++];
                std::string literal;
                for (;;) {
                    if (at_ >= text_.size()) {
                        at_ = start;
                        fail("unterminated character constant");
                    }
                    const char ch = text_[at_++];
                    if (ch == quote) {
                        if (at_ < text_.size() && text_[at_] == quote) {
                            literal += quote;
                            ++at_;
                            continue;
                        }
                        break;
                    }
                    literal += ch;
                }
                add_literal(literal);
                return 1;
            }
            case ':':
            case '$':
                no_count();
                ++at_;
                in.op = c == ':' ? Op::colon : Op::dollar;
                add(in);
                return 1;
            case 'T': {
                no_count();
                ++at_;
                const char next = peek();
                in.op = Op::tab;
                if (next == 'L' || next == 'R') {
                    ++at_;
                    // TRn becomes the same skip as nX, TLn becomes tab_left and a bare Tn becomes
                    // tab. All three take n from 1 to max_width.
                    in.op = next == 'L' ? Op::tab_left : Op::skip;
                }
                in.width = number("tab position", 1, max_width);
                add(in);
                return 1;
            }
            case 'B': {
                no_count();
                ++at_;
                const char next = peek();
                if (next != 'N' && next != 'Z') fail("BN or BZ expected");
                ++at_;
                in.op = next == 'N' ? Op::blank_null : Op::blank_zero;
                add(in);
                return 1;
            }
            // peek() returns 0 at the end of the text, so the list is unclosed.
            case '\0':
                fail("missing ')'");
            default:
                // This shows the raw, not upper-cased, character the user typed.
                fail(std::string("unknown edit descriptor '") + text_[at_] + "'");
        }
    }
};

}  // namespace

// Parsing finishes before the Format exists, so a FormatError leaves no object. The text copy is
// kept for the read messages.
Format::Format(std::string_view text)
    : text_(text), program_(std::make_unique<FormatProgram>(Parser(text).parse())) {}
// These are defined here, where FormatProgram is complete, because the unique_ptr's deleter needs
// the complete type.
Format::~Format() = default;
Format::Format(Format&&) noexcept = default;
Format& Format::operator=(Format&&) noexcept = default;

}  // namespace foundations

// The format engine: a format text is parsed once into a flat list of edit instructions (groups
// become begin/end pairs with their repeat counts), which is then run over an output value list
// or over input records.
#include "foundations/text/format.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <ostream>

namespace foundations {

namespace {

// Bounds that keep the interpreter total on any text a user types.
constexpr int max_width = 1000;          // w, d, e, m, and the n of nX, Tn, TLn, TRn, nH
constexpr int max_repeat = 10000;        // repeat count of a descriptor or group
constexpr int max_depth = 20;            // nesting of parenthesised groups
constexpr long long max_steps = 100000;  // descriptors visited in one pass through the format

enum class Op : std::uint8_t {
    integer,      // Iw, Iw.m
    fixed,        // Fw.d
    exponent,     // Ew.d, Ew.dEe
    text,         // A, Aw
    literal,      // 'text', "text", nHtext
    skip,         // nX, TRn: move right
    tab,          // Tn: move to column n
    tab_left,     // TLn: move left
    slash,        // '/': end the record
    colon,        // ':': stop here when the list is done
    dollar,       // '$': leave the last record open (no newline)
    blank_null,   // BN: blanks in numeric input fields are ignored
    blank_zero,   // BZ: blanks in numeric input fields are zeros
    group_begin,  // r( ... ; `link` is the index of the matching group_end
    group_end,    // ) ; `link` is the index of the matching group_begin
};

struct Instruction {
    Op op;
    int repeat = 1;            // descriptor, '/' or group repeat count
    int width = 0;             // w (0: A without width); n of X, T, TL, TR
    int digits = -1;           // d of F and E, m of Iw.m (-1: absent)
    int exponent = 0;          // e of Ew.dEe (0: absent)
    std::uint32_t link = 0;    // group_begin/group_end: partner; literal: offset into `literals`
    std::uint32_t length = 0;  // literal: number of characters
};

}  // namespace

struct FormatProgram {
    std::vector<Instruction> code;
    std::string literals;
    std::size_t reversion = 0;  // where the format restarts when the list outlasts it
};

namespace {

// ---------------------------------------------------------------------------------------------
// Parsing

bool is_blank(char c) {
    return c == ' ' || c == '\t';
}
bool is_digit(char c) {
    return c >= '0' && c <= '9';
}
char upper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// Blanks are insignificant outside literals ("f 8 . 2" is F8.2, "i4 5x" is I45 X), as in Fortran.
class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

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
        if (!is_digit(peek())) fail(std::string(what) + " expected");
        long long value = 0;
        const std::size_t start = at_;
        while (is_digit(peek())) {
            value = std::min<long long>(value * 10 + (text_[at_] - '0'), 1'000'000'000LL);
            ++at_;
        }
        if (value < low || value > high) {
            at_ = start;
            fail(std::string(what) + " " + std::to_string(value) + " outside " + std::to_string(low) +
                 " to " + std::to_string(high));
        }
        return static_cast<int>(value);
    }

    std::size_t add(Instruction instruction) {
        if (program_.code.size() >= static_cast<std::size_t>(max_steps)) fail("too many descriptors");
        program_.code.push_back(instruction);
        return program_.code.size() - 1;
    }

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
                program_.code[begin].link = static_cast<std::uint32_t>(end_index);
                if (depth == 0) program_.reversion = begin;
                return std::min(max_steps + 1, repeat * (inner + 1));
            }
            case 'I':
                ++at_;
                in.op = Op::integer;
                in.width = number("width", 1, max_width);
                if (peek() == '.') {
                    ++at_;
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
                in.digits = number("digits", c == 'F' ? 0 : 1, max_width);
                if (c == 'E' && peek() == 'E') {
                    ++at_;
                    in.exponent = number("exponent digits", 1, max_width);
                }
                add(in);
                return repeat;
            case 'A':
                ++at_;
                in.op = Op::text;
                if (is_digit(peek())) in.width = number("width", 1, max_width);
                add(in);
                return repeat;
            case 'X':
                ++at_;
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
            case '\0':
                fail("missing ')'");
            default:
                fail(std::string("unknown edit descriptor '") + text_[at_] + "'");
        }
    }
};

// ---------------------------------------------------------------------------------------------
// Output fields. Each writes exactly `field.size()` characters.

void fill(std::span<char> field, char c) {
    std::fill(field.begin(), field.end(), c);
}

// Right-justifies `parts` (concatenated) in the field, or fills it with asterisks if too long.
void right_justify(std::span<char> field, std::initializer_list<std::string_view> parts) {
    std::size_t length = 0;
    for (auto part : parts) length += part.size();
    if (length > field.size()) return fill(field, '*');
    auto out = field.begin() + static_cast<std::ptrdiff_t>(field.size() - length);
    std::fill(field.begin(), out, ' ');
    for (auto part : parts) out = std::copy(part.begin(), part.end(), out);
}

// Infinity and NaN as the Fortran run time writes them: "Infinity" when it fits, else "Inf".
void nonfinite_field(std::span<char> field, double value) {
    const std::size_t w = field.size();
    if (w < 3) return fill(field, '*');
    if (std::isnan(value)) return right_justify(field, {"NaN"});
    const bool negative = value < 0;
    if (negative && w == 3) return fill(field, '*');
    const std::string_view word = w > (negative ? 8u : 7u) ? "Infinity" : "Inf";
    right_justify(field, {negative ? "-" : "", word});
}

// Iw and Iw.m: at least m digits (zeros in front); Iw.0 writes a zero as blanks.
void integer_field(std::span<char> field, long long value, int minimum_digits) {
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::array<char, 24> digits{};
    std::size_t length = static_cast<std::size_t>(
        std::to_chars(digits.data(), digits.data() + digits.size(), magnitude).ptr - digits.data());
    if (minimum_digits == 0 && magnitude == 0) length = 0;
    const std::size_t shown = std::max(length, static_cast<std::size_t>(std::max(minimum_digits, 0)));
    if ((value < 0) + shown > field.size()) return fill(field, '*');
    fill(field, ' ');
    auto end = field.end();
    std::copy_backward(digits.begin(), digits.begin() + static_cast<std::ptrdiff_t>(length), end);
    std::fill(end - static_cast<std::ptrdiff_t>(shown), end - static_cast<std::ptrdiff_t>(length), '0');
    if (value < 0) *(end - static_cast<std::ptrdiff_t>(shown) - 1) = '-';
}

// Fw.d: the exact binary value rounded to d decimals, ties to even (as the C library and the
// Fortran run time do). The sign of a negative value that rounds to zero is kept ("-0.00"). The
// zero before the point of |x| < 1 is dropped when the field has no room for it.
void fixed_field(std::span<char> field, double value, int decimals) {
    if (!std::isfinite(value)) return nonfinite_field(field, value);
    std::array<char, 2 * max_width + 360> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                      std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return fill(field, '*');
    const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    const std::size_t d = static_cast<std::size_t>(decimals);
    std::string_view whole = d > 0 ? text.substr(0, text.size() - d - 1) : text;
    const std::string_view fraction = d > 0 ? text.substr(text.size() - d) : std::string_view();
    const bool negative = std::signbit(value);
    if (whole == "0" && d > 0 && negative + whole.size() + 1 + d > field.size()) whole = {};
    right_justify(field, {negative ? "-" : "", whole, ".", fraction});
}

// Ew.d and Ew.dEe: 0.ddddE+xx with d significant digits; without Ee an exponent of three
// digits drops the letter ("0.1000+101"). The zero before the point goes first when tight.
void exponent_field(std::span<char> field, double value, int digits, int exponent_digits) {
    if (!std::isfinite(value)) return nonfinite_field(field, value);
    std::array<char, max_width + 40> buffer;
    std::array<char, max_width + 1> mantissa;
    int exponent = 0;
    const double magnitude = std::fabs(value);
    if (magnitude == 0) {
        std::fill_n(mantissa.begin(), digits, '0');
    } else {
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                          std::chars_format::scientific, digits - 1);
        if (result.ec != std::errc()) return fill(field, '*');
        // buffer holds "D.DDDe+XX" (or "De+XX" for one digit).
        const char* p = buffer.data();
        mantissa[0] = *p++;
        if (*p == '.') ++p;
        for (int i = 1; i < digits; ++i) mantissa[static_cast<std::size_t>(i)] = *p++;
        ++p;  // 'e'
        std::from_chars(*p == '+' ? p + 1 : p, result.ptr, exponent);
        exponent += 1;
    }
    std::array<char, max_width + 4> exponent_text;
    std::size_t exponent_length = 0;
    const unsigned magnitude_exponent = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    std::array<char, 8> exponent_digits_text{};
    const std::size_t exponent_digit_count = static_cast<std::size_t>(
        std::to_chars(exponent_digits_text.data(), exponent_digits_text.data() + exponent_digits_text.size(),
                      magnitude_exponent)
            .ptr -
        exponent_digits_text.data());
    std::size_t width_of_exponent;
    bool with_letter = true;
    if (exponent_digits == 0) {
        if (magnitude_exponent <= 99) {
            width_of_exponent = 2;
        } else if (magnitude_exponent <= 999) {
            width_of_exponent = 3;
            with_letter = false;
        } else {
            return fill(field, '*');
        }
    } else {
        width_of_exponent = static_cast<std::size_t>(exponent_digits);
        if (exponent_digit_count > width_of_exponent) return fill(field, '*');
    }
    if (with_letter) exponent_text[exponent_length++] = 'E';
    exponent_text[exponent_length++] = exponent < 0 ? '-' : '+';
    for (std::size_t i = exponent_digit_count; i < width_of_exponent; ++i)
        exponent_text[exponent_length++] = '0';
    for (std::size_t i = 0; i < exponent_digit_count; ++i)
        exponent_text[exponent_length++] = exponent_digits_text[i];

    const bool negative = std::signbit(value);
    const std::size_t d = static_cast<std::size_t>(digits);
    const bool room_for_zero = negative + 2 + d + exponent_length <= field.size();
    right_justify(field, {negative ? "-" : "",
                          room_for_zero ? "0." : ".",
                          {mantissa.data(), d},
                          {exponent_text.data(), exponent_length}});
}

// ---------------------------------------------------------------------------------------------
// Output records

// Builds records in `out`. Positioning (X, T, TL) only moves the column; the record grows
// with blanks when a later field is written beyond its end, so trailing positioning adds no
// blanks. A field written left of the end replaces what was there.
class RecordWriter {
public:
    explicit RecordWriter(std::string& out) : out_(out), start_(out.size()) {}

    void put(std::string_view field) {
        const std::size_t at = start_ + column_;
        if (at > out_.size()) out_.append(at - out_.size(), ' ');
        const std::size_t overlap = std::min(field.size(), out_.size() - at);
        out_.replace(at, overlap, field.substr(0, overlap));
        out_.append(field.substr(overlap));
        column_ += field.size();
    }

    void move_right(std::size_t n) { column_ += n; }
    void move_left(std::size_t n) { column_ = column_ > n ? column_ - n : 0; }
    void move_to(std::size_t column) { column_ = column; }

    void end_record() {
        out_ += '\n';
        start_ = out_.size();
        column_ = 0;
    }

private:
    std::string& out_;
    std::size_t start_;
    std::size_t column_ = 0;
};

const char* descriptor_name(Op op) {
    switch (op) {
        case Op::integer:
            return "I";
        case Op::fixed:
            return "F";
        case Op::exponent:
            return "E";
        case Op::text:
            return "A";
        default:
            return "?";
    }
}

[[noreturn]] void wrong_value(const std::string& text, Op op, std::size_t item) {
    throw std::logic_error("format \"" + text + "\": value " + std::to_string(item + 1) +
                           " does not suit the " + descriptor_name(op) + " edit descriptor");
}

// Integers given to F or E are converted exactly; any other mismatch of value and descriptor
// (a real or text for I, a number for A, a text for F or E) is a programming error.
void write_value(RecordWriter& record, const Instruction& in, const FormatValue& value,
                 const std::string& text, std::size_t item) {
    std::array<char, max_width> buffer;
    const std::span<char> field(buffer.data(), static_cast<std::size_t>(in.width));
    const auto& v = value.value();
    switch (in.op) {
        case Op::integer:
            if (!std::holds_alternative<long long>(v)) wrong_value(text, in.op, item);
            integer_field(field, std::get<long long>(v), in.digits);
            break;
        case Op::fixed:
        case Op::exponent: {
            double x;
            if (const auto* i = std::get_if<long long>(&v)) {
                x = static_cast<double>(*i);
            } else if (const auto* r = std::get_if<double>(&v)) {
                x = *r;
            } else {
                wrong_value(text, in.op, item);
            }
            if (in.op == Op::fixed) {
                fixed_field(field, x, in.digits);
            } else {
                exponent_field(field, x, in.digits, in.exponent);
            }
            break;
        }
        case Op::text: {
            const auto* s = std::get_if<std::string>(&v);
            if (!s) wrong_value(text, in.op, item);
            const std::string_view str(*s);
            const std::size_t w = static_cast<std::size_t>(in.width);
            if (w == 0) return record.put(str);
            if (str.size() >= w) return record.put(str.substr(0, w));
            fill(field.first(w - str.size()), ' ');
            std::copy(str.begin(), str.end(), field.begin() + static_cast<std::ptrdiff_t>(w - str.size()));
            break;
        }
        default:
            return;
    }
    record.put({field.data(), field.size()});
}

void run_output(const FormatProgram& program, const std::string& text, std::span<const FormatValue> values,
                std::string& out) {
    RecordWriter record(out);
    std::array<int, max_depth + 1> counters{};
    int depth = 0;
    std::size_t next = 0;
    bool written = false;  // a value went out since the start or the last reversion
    bool keep_open = false;
    bool finished = false;
    std::size_t pc = 0;
    const auto& code = program.code;
    while (!finished) {
        if (pc == code.size()) {
            if (next == values.size()) break;
            if (!written)
                throw std::logic_error("format \"" + text +
                                       "\" has no data edit descriptor for the remaining " +
                                       std::to_string(values.size() - next) + " values");
            record.end_record();
            pc = program.reversion;
            written = false;
            continue;
        }
        const Instruction& in = code[pc++];
        switch (in.op) {
            case Op::integer:
            case Op::fixed:
            case Op::exponent:
            case Op::text:
                for (int r = 0; r < in.repeat && !finished; ++r) {
                    finished = next == values.size();
                    if (!finished) {
                        write_value(record, in, values[next], text, next);
                        ++next;
                        written = true;
                    }
                }
                break;
            case Op::literal:
                record.put(std::string_view(program.literals).substr(in.link, in.length));
                break;
            case Op::skip:
                record.move_right(static_cast<std::size_t>(in.width));
                break;
            case Op::tab:
                record.move_to(static_cast<std::size_t>(in.width - 1));
                break;
            case Op::tab_left:
                record.move_left(static_cast<std::size_t>(in.width));
                break;
            case Op::slash:
                for (int r = 0; r < in.repeat; ++r) record.end_record();
                break;
            case Op::colon:
                finished = next == values.size();
                break;
            case Op::dollar:
                keep_open = true;
                break;
            case Op::group_begin:
                counters[static_cast<std::size_t>(depth++)] = in.repeat;
                break;
            case Op::group_end:
                if (--counters[static_cast<std::size_t>(depth - 1)] > 0) {
                    pc = in.link + 1;
                } else {
                    --depth;
                }
                break;
            case Op::blank_null:
            case Op::blank_zero:
                break;
        }
    }
    if (!keep_open) record.end_record();
}

// ---------------------------------------------------------------------------------------------
// Input fields

// Characters of a field of `width` columns; columns past the end of the record read as blanks.
struct FieldText {
    std::string_view visible;
    std::size_t width;
    char operator[](std::size_t i) const { return i < visible.size() ? visible[i] : ' '; }
};

FieldText field_at(std::string_view record, std::size_t position, std::size_t width) {
    if (position >= record.size()) return {{}, width};
    return {record.substr(position, width), width};
}

// Iw: optional sign and digits. Blanks are ignored (BN) or, after the first non-blank, zeros
// (BZ); the blanks that pad a short record are always ignored. An all-blank field is 0; a sign
// without digits does not read. The value must fit 32 bits.
bool parse_integer(const FieldText& field, bool blank_zero, long long& value) {
    bool negative = false;
    bool started = false;  // a sign or digit has been seen
    bool any_digit = false;
    unsigned long long magnitude = 0;
    for (char c : field.visible) {
        if (c == ' ') {
            if (!blank_zero || !started) continue;
            c = '0';
        }
        if (c == '+' || c == '-') {
            if (started) return false;
            negative = c == '-';
            started = true;
        } else if (is_digit(c)) {
            started = any_digit = true;
            magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
            if (magnitude > 2147483648ULL) return false;
        } else {
            return false;
        }
    }
    if (started && !any_digit) return false;
    if (!negative && magnitude > 2147483647ULL) return false;
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

// Fw.d and Ew.d: [sign] digits [. digits] [exponent], the exponent being a letter E or D
// (either case) with an optional sign, or a sign alone ("1.5+02"), followed by digits. Without
// a point the value is the digits times 10^-d. Blanks as for parse_integer. An all-blank field is
// 0; a field needs at least one digit before the exponent.
bool parse_real(const FieldText& field, int decimals, bool blank_zero, double& value) {
    enum class Part { before, mantissa, exponent_sign, exponent };
    Part part = Part::before;
    bool negative = false;
    bool point = false;
    int fraction_digits = 0;
    bool exponent_negative = false;
    bool exponent_digit = false;
    long long exponent = 0;
    std::array<char, max_width + 24> digits;  // mantissa digits from the first non-zero one
    std::size_t count = 0;
    bool any_digit = false;
    for (char c : field.visible) {
        if (c == ' ') {
            if (!blank_zero || part == Part::before) continue;
            c = '0';
        }
        switch (part) {
            case Part::before:
                if (c == '+' || c == '-') {
                    negative = c == '-';
                    part = Part::mantissa;
                    continue;
                }
                part = Part::mantissa;
                [[fallthrough]];
            case Part::mantissa:
                if (is_digit(c)) {
                    any_digit = true;
                    if (point) ++fraction_digits;
                    if (count > 0 || c != '0') digits[count++] = c;
                    continue;
                }
                if (c == '.' && !point) {
                    point = true;
                    continue;
                }
                if (!any_digit) return false;
                if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
                    part = Part::exponent_sign;
                    continue;
                }
                if (c == '+' || c == '-') {
                    exponent_negative = c == '-';
                    part = Part::exponent;
                    continue;
                }
                return false;
            case Part::exponent_sign:
                part = Part::exponent;
                if (c == '+' || c == '-') {
                    exponent_negative = c == '-';
                    continue;
                }
                [[fallthrough]];
            case Part::exponent:
                if (!is_digit(c)) return false;
                exponent_digit = true;
                exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000);
                continue;
        }
    }
    if (part == Part::before) {  // all blank
        value = 0;
        return true;
    }
    if (!any_digit) return false;
    if ((part == Part::exponent_sign || part == Part::exponent) && !exponent_digit) return false;
    if (count == 0) {
        value = negative ? -0.0 : 0.0;
        return true;
    }
    const long long scale = (exponent_negative ? -exponent : exponent) - (point ? fraction_digits : decimals);
    char* end = digits.data() + count;
    *end++ = 'e';
    end = std::to_chars(end, digits.data() + digits.size(), scale).ptr;
    double magnitude = 0;
    const auto result = std::from_chars(digits.data(), end, magnitude, std::chars_format::scientific);
    if (result.ec == std::errc::result_out_of_range) {
        if (static_cast<long long>(count) + scale > 0) return false;  // overflow
        magnitude = 0;                                                // underflow reads as zero
    } else if (result.ec != std::errc() || !std::isfinite(magnitude)) {
        return false;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

// "F8.2": the descriptor of a field.
std::string describe_descriptor(const Instruction& in) {
    std::string text = descriptor_name(in.op);
    if (in.width > 0) text += std::to_string(in.width);
    if (in.op == Op::fixed || in.op == Op::exponent) text += "." + std::to_string(in.digits);
    return text;
}

std::string describe_columns(std::size_t position, std::size_t width) {
    return "columns " + std::to_string(position + 1) + "-" + std::to_string(position + width);
}

// Runs the program over input records. `next_record(view)` makes `view` the next record and
// returns false at the end of the input.
template <class NextRecord>
void run_input(const FormatProgram& program, const std::string& text, std::string_view record,
               NextRecord&& next_record, std::size_t count, std::span<const std::size_t> text_lengths,
               std::vector<FormatField>& fields) {
    fields.clear();
    std::array<int, max_depth + 1> counters{};
    int depth = 0;
    std::size_t position = 0;
    std::size_t record_number = 1;
    std::size_t texts = 0;  // character items read so far
    bool blank_zero = false;
    bool read_any = false;  // a field was read since the start or the last reversion
    auto new_record = [&] {
        if (!next_record(record))
            throw FormatEndOfInput("format \"" + text + "\": end of input after " +
                                   std::to_string(fields.size()) + " of " + std::to_string(count) +
                                   " fields");
        ++record_number;
        position = 0;
    };
    // The field after the last one read does not read: `what` in full, `detail` in short.
    auto fail = [&](const std::string& what, const std::string& detail) {
        throw FormatReadError("format \"" + text + "\"" + what, fields.size() + 1, record_number, detail);
    };
    auto unreadable = [&](const Instruction& in, std::size_t width, std::string_view why) {
        const FieldText field = field_at(record, position, width);
        const std::string quoted = " \"" + std::string(field.visible) + "\" " + std::string(why);
        fail(": field " + std::to_string(fields.size() + 1) + " (" + describe_descriptor(in) + ", record " +
                 std::to_string(record_number) + ", " + describe_columns(position, width) + ")" + quoted,
             describe_descriptor(in) + ", " + describe_columns(position, width) + "," + quoted);
    };
    std::size_t pc = 0;
    const auto& code = program.code;
    for (;;) {
        if (pc == code.size()) {
            if (fields.size() == count) return;
            if (!read_any)
                fail(" has no data edit descriptor for the remaining " +
                         std::to_string(count - fields.size()) + " fields",
                     "the format has no data edit descriptor for it");
            new_record();
            pc = program.reversion;
            read_any = false;
            continue;
        }
        const Instruction& in = code[pc++];
        switch (in.op) {
            case Op::integer:
            case Op::fixed:
            case Op::exponent:
            case Op::text:
                for (int r = 0; r < in.repeat; ++r) {
                    if (fields.size() == count) return;
                    std::size_t width = static_cast<std::size_t>(in.width);
                    if (in.op == Op::text) {
                        const bool has_length = texts < text_lengths.size();
                        const std::size_t length = has_length ? text_lengths[texts] : width;
                        if (width == 0) {
                            if (!has_length) unreadable(in, 0, "has no width and no text length");
                            width = length;
                        }
                        const FieldText field = field_at(record, position, width);
                        std::string value;
                        if (width >= length) {
                            value.reserve(length);
                            for (std::size_t i = width - length; i < width; ++i) value += field[i];
                        } else {
                            value.reserve(length);
                            for (std::size_t i = 0; i < width; ++i) value += field[i];
                            value.append(length - width, ' ');
                        }
                        fields.emplace_back(std::move(value));
                        ++texts;
                    } else if (in.op == Op::integer) {
                        long long value = 0;
                        if (!parse_integer(field_at(record, position, width), blank_zero, value))
                            unreadable(in, width, "does not read as an integer");
                        fields.emplace_back(value);
                    } else {
                        double value = 0;
                        if (!parse_real(field_at(record, position, width), in.digits, blank_zero, value))
                            unreadable(in, width, "does not read as a real number");
                        fields.emplace_back(value);
                    }
                    position += width;
                    read_any = true;
                }
                break;
            case Op::literal:
                fail(": a character constant cannot be read", "a character constant cannot be read");
                break;  // not reached: fail throws
            case Op::skip:
                position += static_cast<std::size_t>(in.width);
                break;
            case Op::tab:
                position = static_cast<std::size_t>(in.width - 1);
                break;
            case Op::tab_left:
                position = position > static_cast<std::size_t>(in.width)
                               ? position - static_cast<std::size_t>(in.width)
                               : 0;
                break;
            case Op::slash:
                for (int r = 0; r < in.repeat; ++r) new_record();
                break;
            case Op::colon:
                if (fields.size() == count) return;
                break;
            case Op::dollar:
                break;
            case Op::blank_null:
                blank_zero = false;
                break;
            case Op::blank_zero:
                blank_zero = true;
                break;
            case Op::group_begin:
                counters[static_cast<std::size_t>(depth++)] = in.repeat;
                break;
            case Op::group_end:
                if (--counters[static_cast<std::size_t>(depth - 1)] > 0) {
                    pc = in.link + 1;
                } else {
                    --depth;
                }
                break;
        }
    }
}

}  // namespace

// ---------------------------------------------------------------------------------------------

Format::Format(std::string_view text)
    : text_(text), program_(std::make_unique<FormatProgram>(Parser(text).parse())) {}
Format::~Format() = default;
Format::Format(Format&&) noexcept = default;
Format& Format::operator=(Format&&) noexcept = default;

std::string Format::render(std::span<const FormatValue> values) const {
    std::string out;
    run_output(*program_, text_, values, out);
    return out;
}

std::string Format::render(std::initializer_list<FormatValue> values) const {
    return render(std::span<const FormatValue>(values.begin(), values.size()));
}

void Format::write(std::ostream& out, std::span<const FormatValue> values) const {
    const std::string text = render(values);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
}

void Format::write(std::ostream& out, std::initializer_list<FormatValue> values) const {
    write(out, std::span<const FormatValue>(values.begin(), values.size()));
}

void Format::read(const RecordSource& next, std::size_t count, std::vector<FormatField>& fields,
                  std::span<const std::size_t> text_lengths) const {
    std::optional<std::string> current = next();
    if (!current) throw FormatEndOfInput("format \"" + text_ + "\": end of input");
    auto next_record = [&](std::string_view& record) {
        current = next();
        if (!current) return false;
        record = *current;
        return true;
    };
    run_input(*program_, text_, *current, next_record, count, text_lengths, fields);
}

void Format::read_record(std::string_view record, std::size_t count, std::vector<FormatField>& fields,
                         std::span<const std::size_t> text_lengths) const {
    run_input(
        *program_, text_, record, [](std::string_view&) { return false; }, count, text_lengths, fields);
}

std::vector<FormatField> Format::read(const RecordSource& next, std::size_t count) const {
    std::vector<FormatField> fields;
    read(next, count, fields);
    return fields;
}

std::vector<FormatField> Format::read_record(std::string_view record, std::size_t count) const {
    std::vector<FormatField> fields;
    read_record(record, count, fields);
    return fields;
}

}  // namespace foundations

// The tokenizer, the number readers and the text routines of command lines.
#include "foundations/text/command_line.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"

namespace foundations {

namespace {

// The characters a number word may hold; any other character makes the readers refuse the whole
// word, so signs, points and "E" may stand anywhere and are sorted out later.
constexpr std::string_view number_characters = "1234567890+-.E";
// "0" is left out so that a digit's position plus one is its value: '7' sits at position 6 and
// gives 7, while '0' and non-digits give 0 and add nothing to a sum.
constexpr std::string_view digit_characters = "123456789";

// Blank, comma and '=' always part words; TAB parts them too except in the calculator, where it
// belongs to a word.
bool is_separator(char c, CommandVariant variant) {
    return c == ' ' || c == ',' || c == '=' || (c == '\t' && variant != CommandVariant::calculator);
}

/// Value of a digit character: 1..9 for "1".."9", 0 for anything else ("0" adds nothing).
int digit_value(char c) {
    auto position = digit_characters.find(c);
    return position == std::string_view::npos ? 0 : static_cast<int>(position) + 1;
}

/// Single-precision 10 raised to an integer power, by repeated squaring as a compiled x**n does.
real power_of_ten(int exponent) {
    real result = 1.0f;
    real base = 10.0f;
    // The exponent is negated in long long so that the most negative int does not overflow; e.g. 5
    // (binary 101) multiplies in 10 and then 10^4, giving 10^5.
    long long e = exponent < 0 ? -static_cast<long long>(exponent) : exponent;
    while (e > 0) {
        if (e & 1) result *= base;
        base *= base;
        e >>= 1;
    }
    // A negative exponent gives the reciprocal of the positive power, so the squaring itself runs
    // on the positive value.
    return exponent < 0 ? 1.0f / result : result;
}

// An empty word holds no bad character and passes.
bool all_number_characters(std::string_view word) {
    for (char c : word) {
        if (number_characters.find(c) == std::string_view::npos) return false;
    }
    return true;
}

/// The reader's bad-word end: fatal in the batch programs, a warning and 0 in the calculator.
/// Returns normally only in the calculator.
void report_bad_number(std::string_view routine, std::string_view message, std::string_view word,
                       std::string_view calculator_tail, const NumberReaderOptions& options) {
    // The routine's name becomes the message prefix, e.g. " IIREAD> ".
    std::string prefix(" ");
    prefix.append(routine).append("> ");
    // In the calculator the warning is written only when a terminal is given; reads_as_number
    // depends on it being written there to tell a refusal.
    if (options.variant == CommandVariant::calculator) {
        if (options.terminal != nullptr) {
            static const Format warning("(//, a, a, a, /, a, a)");
            warning.write(*options.terminal,
                          {prefix, std::string(message), std::string(word), prefix, std::string(calculator_tail)});
        }
        return;
    }
    std::vector<std::string> lines;
    // The rotation-function program's fatal message starts with an empty line.
    if (options.variant == CommandVariant::rotation) lines.emplace_back();
    std::string line = prefix;
    line.append("*Fatal* ").append(message).append(word);
    lines.push_back(std::move(line));
    lines.emplace_back(" PROGRAM ABORT");
    raise_fatal(FatalKind::number_reader, std::move(lines));
}

void report_unrecognised_integer(std::string_view word, const NumberReaderOptions& options) {
    // The rotation-function program's message has one blank before ">"; the others two.
    std::string_view message = options.variant == CommandVariant::rotation
                                   ? "Unrecognized character in number > "
                                   : "Unrecognized character in number  > ";
    report_bad_number("IIREAD", message, word, "0 will be returned", options);
}

/// The digit sum of iiread's step 4, or nothing when it leaves the 32-bit range.
bool read_plain_integer(std::string_view word, int& value) {
    // Each digit is weighted by its place counted from the end of the word, so signs and zeros
    // keep their column but add nothing: for "-120", '1' is at place 2 (100), '2' at place 1 (20),
    // and the '-' anywhere makes the sum -120.
    const int n = static_cast<int>(word.size());
    std::int64_t sum = 0;
    bool negative = false;
    for (int j = 1; j <= n; ++j) {
        char c = word[static_cast<std::size_t>(j - 1)];
        if (c == '-') negative = true;
        int digit = digit_value(c);
        if (digit == 0) continue;
        int place = n - j;
        // A nonzero digit more than ten places from the end is already beyond the 32-bit range.
        if (place > 9) return false;
        std::int64_t worth = digit;
        for (int p = 0; p < place; ++p) worth *= 10;
        sum += worth;
        // One above the int maximum is let through so that -2147483648 can still be read; the
        // check after the sign refuses its positive form.
        if (sum > std::int64_t{std::numeric_limits<int>::max()} + 1) return false;
    }
    if (negative) sum = -sum;
    if (sum > std::numeric_limits<int>::max() || sum < std::numeric_limits<int>::min()) return false;
    value = static_cast<int>(sum);
    return true;
}

}  // namespace

void upcase(std::string& text, int n) {
    // Only characters that exist are changed; n of zero or less changes nothing.
    const int limit = std::min<int>(n, static_cast<int>(text.size()));
    for (int i = 0; i < limit; ++i) {
        char& c = text[static_cast<std::size_t>(i)];
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    }
}

void parser(std::string& line, std::string_view copy, int n, parsin& words, const ParserOptions& options) {
    // A negative n splits the line without echoing it; the columns split are |n| either way, and
    // the line is padded to that width so each index is valid.
    const int m = n < 0 ? -n : n;
    if (static_cast<int>(line.size()) < m) line.resize(static_cast<std::size_t>(m), ' ');
    upcase(line, m);
    words.nword = 0;
    if (m < 1) return;

    bool in_word = false;
    for (int i = 1; i <= m; ++i) {
        char& c = line[static_cast<std::size_t>(i - 1)];
        // Everything from '!' to column m is blanked, the '!' included; since `c` refers into the
        // line, the test below already sees a blank.
        if (c == '!') {
            for (int j = i; j <= m; ++j) line[static_cast<std::size_t>(j - 1)] = ' ';
        }
        const bool word_column = !is_separator(c, options.variant);
        if (word_column && !in_word) {
            // The count stops at max_words, so a 21st word writes its columns over those of word
            // 20.
            if (words.nword < max_words) ++words.nword;
            words.wbound[static_cast<std::size_t>(words.nword - 1)][0] = i;
        }
        // The end column moves on with each word character, so it holds the word's last column
        // when the word ends.
        if (word_column) words.wbound[static_cast<std::size_t>(words.nword - 1)][1] = i;
        in_word = word_column;
    }

    // The echo is cut from `copy`, the line as typed, because `line` is upper-cased by now; `copy`
    // is expected to cover the same columns, e.g. words from column 3 to 10 echo copy's characters
    // 3..10.
    if (words.nword > 0 && n >= 0) {
        const int first = words.wbound[0][0];
        const int last = words.wbound[static_cast<std::size_t>(words.nword - 1)][1];
        std::string typed(copy.substr(static_cast<std::size_t>(first - 1),
                                      static_cast<std::size_t>(last - first + 1)));
        if (options.terminal != nullptr) {
            static const Format echo_line("(' PARSER> ', a)");
            echo_line.write(*options.terminal, {typed});
        }
        if (options.echo != nullptr) {
            static const Format echo_record("(a)");
            echo_record.write(*options.echo, {typed});
        }
    }
}

void ljstfy(std::string& text, int n) {
    const auto count = static_cast<std::size_t>(std::min<int>(n, static_cast<int>(text.size())));
    // Nothing moves when the first character is not blank or when the first n characters are all
    // blank; characters beyond n are never touched.
    if (count == 0 || text[0] != ' ') return;
    auto first = text.find_first_not_of(' ');
    if (first == std::string::npos || first >= count) return;
    // "  AB" with n = 4 has first = 2 and becomes "AB" followed by two blanks.
    std::string moved = text.substr(first, count - first) + std::string(first, ' ');
    text.replace(0, count, moved);
}

void rjstfy(std::string& text, int n) {
    const auto count = static_cast<std::size_t>(std::min<int>(n, static_cast<int>(text.size())));
    if (count == 0 || text[count - 1] != ' ') return;
    auto last = text.find_last_not_of(' ', count - 1);
    if (last == std::string::npos) return;
    // "AB  " with n = 4 has last = 1, so 4 - 1 - 1 = 2 blanks go in front: "  AB".
    std::string moved = std::string(count - 1 - last, ' ') + text.substr(0, last + 1);
    text.replace(0, count, moved);
}

void iiread(std::string_view word, int n, int& i, const NumberReaderOptions& options) {
    // A width below 1 reads as 0 with no message.
    if (n < 1) {
        i = 0;
        return;
    }
    word = word.substr(0, static_cast<std::size_t>(n));
    if (!all_number_characters(word)) {
        report_unrecognised_integer(word, options);
        i = 0;
        return;
    }
    // A word with an exponent or a point is read as a real and rounded half away from zero: "2.5"
    // gives 3 and "-2.5" gives -3.
    if (word.find_first_of("E.") != std::string_view::npos) {
        real x = 0;
        rrread(word, n, x, options);
        double rounded = static_cast<double>(x) + (x < 0 ? -0.5 : 0.5);
        // The rounded value must lie strictly between one below the int minimum and one above the
        // int maximum, so that the truncating cast can hold it.
        if (!(rounded > static_cast<double>(std::numeric_limits<int>::min()) - 1.0 &&
              rounded < static_cast<double>(std::numeric_limits<int>::max()) + 1.0)) {
            report_unrecognised_integer(word, options);
            i = 0;
            return;
        }
        i = static_cast<int>(rounded);
        return;
    }
    if (!read_plain_integer(word, i)) {
        report_unrecognised_integer(word, options);
        i = 0;
    }
}

void rrread(std::string_view word, int n, real& x, const NumberReaderOptions& options) {
    if (n < 1) {
        x = 0;
        return;
    }
    word = word.substr(0, static_cast<std::size_t>(n));
    if (!all_number_characters(word)) {
        report_bad_number("RRREAD", "Unrecognized character in number  > ", word, " 0.0 returned", options);
        x = 0;
        return;
    }
    // The last 'E' and last '.' are taken, counted 1-based; 0 means absent.
    const auto e_at = word.rfind('E');
    const auto point_at = word.rfind('.');
    const int e = e_at == std::string_view::npos ? 0 : static_cast<int>(e_at) + 1;
    const int p = point_at == std::string_view::npos ? 0 : static_cast<int>(point_at) + 1;
    // A point after the last 'E' would stand in the exponent, which must be an integer.
    if (e > 0 && p > e) {
        report_bad_number("RRREAD", "Decimal points not allowed in exponents  > ", word, "0.0 returned", options);
        x = 0;
        return;
    }

    // The exponent is the text after the last 'E', read by iiread; an 'E' ending the word leaves
    // zero characters, which read as 0 and scale by 1.
    auto exponent_scale = [&](real& value) {
        int exponent = 0;
        iiread(word.substr(static_cast<std::size_t>(e)), n - e, exponent, options);
        value *= power_of_ten(exponent);
    };

    // With neither point nor exponent the word is a whole number and is held to the 32-bit range
    // of iiread.
    if (e == 0 && p == 0) {
        int value = 0;
        iiread(word, n, value, options);
        x = static_cast<real>(value);
        return;
    }
    if (p == 0) {
        int mantissa = 0;
        // The mantissa before the 'E' goes back through iiread; each such call gets a shorter
        // word, so the calls between the two readers end.
        iiread(word, e - 1, mantissa, options);
        x = static_cast<real>(mantissa);
        exponent_scale(x);
        if (!std::isfinite(x)) {
            report_bad_number("RRREAD", "Unrecognized character in number  > ", word, " 0.0 returned", options);
            x = 0;
        }
        return;
    }
    // For "1.5E3": e = 4, p = 2, q = 3; the integer part is 1, the fraction 5/10 = 0.5, and
    // scaling by 10^3 gives 1500.
    const int q = e > 0 ? e - 1 : n;
    real integer_part = 0;
    bool negative = false;
    for (int j = 1; j <= p - 1; ++j) {
        char c = word[static_cast<std::size_t>(j - 1)];
        // A '-' anywhere before the point negates the whole value; signs after the point add
        // nothing.
        if (c == '-') negative = true;
        integer_part += static_cast<real>(digit_value(c)) * power_of_ten(p - 1 - j);
    }
    real fraction = 0;
    for (int j = p + 1; j <= q; ++j) {
        fraction += static_cast<real>(digit_value(word[static_cast<std::size_t>(j - 1)])) / power_of_ten(j - p);
    }
    x = (negative ? -1.0f : 1.0f) * (integer_part + fraction);
    if (e > 0) exponent_scale(x);
    if (!std::isfinite(x)) {
        // An exponent beyond single precision would store an infinity: refuse the word instead.
        report_bad_number("RRREAD", "Unrecognized character in number  > ", word, " 0.0 returned", options);
        x = 0;
    }
}

bool reads_as_number(std::string_view word, bool integer) {
    // The calculator's readers warn where the others end the run: a warning is a refusal.
    std::ostringstream refused;
    // The refusal is written into a local stream rather than ending the run, so an empty stream
    // means the word was read; an empty word reads as 0 and counts as a number.
    const NumberReaderOptions options{CommandVariant::calculator, &refused};
    const int n = static_cast<int>(word.size());
    if (integer) {
        int i = 0;
        iiread(word, n, i, options);
    } else {
        real x = 0;
        rrread(word, n, x, options);
    }
    return refused.str().empty();
}

bool is_beyond_single_precision(std::string_view word) {
    if (word.empty() || !all_number_characters(word)) return false;
    const std::string text(word);
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // strtod must take the whole word, and its double value must exceed the largest float in size:
    // "1.0E+39" gives 1e39, above about 3.4e38, so it counts.
    return end == text.c_str() + text.size() &&
           !(std::abs(value) <= static_cast<double>(std::numeric_limits<real>::max()));
}

std::string_view word_text(std::string_view line, const parsin& words, int k) {
    return words_text(line, words, k, k);
}

int word_length(const parsin& words, int k) {
    // Bounds are 1-based and inclusive, so columns 3..7 give length 5; k is not checked against
    // nword.
    const auto& bounds = words.wbound[static_cast<std::size_t>(k - 1)];
    return bounds[1] - bounds[0] + 1;
}

std::string_view words_text(std::string_view line, const parsin& words, int first, int last) {
    const int from = words.wbound[static_cast<std::size_t>(first - 1)][0];
    const int to = words.wbound[static_cast<std::size_t>(last - 1)][1];
    // Columns are 1-based, so the start is shifted by one for the string index.
    return line.substr(static_cast<std::size_t>(from - 1), static_cast<std::size_t>(to - from + 1));
}

std::string as_command_line(std::string_view text, int columns) {
    // "ABC" becomes "ABC" followed by 77 blanks; a longer text keeps only its first `columns`
    // characters.
    std::string line(text.substr(0, std::min<std::size_t>(text.size(), static_cast<std::size_t>(columns))));
    line.resize(static_cast<std::size_t>(columns), ' ');
    return line;
}

}  // namespace foundations

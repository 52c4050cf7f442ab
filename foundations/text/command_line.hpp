// Command lines: the tokenizer `parser`, the number readers `rrread` and `iiread`, and the small
// text routines `upcase`, `ljstfy` and `rjstfy`. Columns are 1-based as in the listings.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>

#include "foundations/numerics/constants.hpp"

namespace foundations {

/// Longest command line, in columns.
inline constexpr int max_line_columns = 80;
/// Most words kept per line; later words overwrite the bounds of the last one.
inline constexpr int max_words = 20;

/// parsin: the words of the last line split by `parser` (count and first/last column of each).
struct parsin {
    int nword = 0;
    std::array<std::array<int, 2>, max_words> wbound{};
};

/// Which program's copy of the tokenizer and number readers runs.
enum class CommandVariant {
    rotation,     ///< the rotation-function program: readers end the run after an empty line
    translation,  ///< the translation-function program: no empty line, iiread's message as rrread's
    calculator,   ///< the angle calculator: TAB is a word character, readers warn and return 0
};

struct ParserOptions {
    CommandVariant variant = CommandVariant::rotation;
    std::ostream* terminal = nullptr;  ///< where " PARSER> " echoes go (none: no terminal echo)
    std::ostream* echo = nullptr;      ///< the command echo file (none: no file echo)
};

/// parser: upper-cases `line` in place, splits its first |n| columns into words and, when n >= 0
/// and the line has a word, echoes `copy` from the first to the last word.
void parser(std::string& line, std::string_view copy, int n, parsin& words, const ParserOptions& options);

/// upcase: converts a..z among the first n characters of `text` to A..Z.
void upcase(std::string& text, int n);

/// ljstfy: moves the leading blanks of the first n characters to their end.
void ljstfy(std::string& text, int n);
/// rjstfy: moves the trailing blanks of the first n characters to their front.
void rjstfy(std::string& text, int n);

struct NumberReaderOptions {
    CommandVariant variant = CommandVariant::rotation;
    std::ostream* terminal = nullptr;  ///< where the calculator's warnings go
};

/// rrread: a single-precision real from the first n characters of `word`, read with the
/// package's own rules (digits, signs, '.', 'E' only). Fatal (number_reader kind) on a bad word,
/// except in the calculator, which warns and returns 0.
void rrread(std::string_view word, int n, real& x, const NumberReaderOptions& options = {});
/// iiread: a 32-bit integer from the first n characters of `word`; a value beyond the 32-bit
/// range counts as an unrecognised number.
void iiread(std::string_view word, int n, int& i, const NumberReaderOptions& options = {});

/// Whether rrread (`integer`: iiread) reads the whole of `word` as a number rather than refusing it.
bool reads_as_number(std::string_view word, bool integer = false);
/// Whether `word`, refused by rrread, is a number written in the readers' characters (digits, a
/// sign, a decimal point, an exponent E) whose value is beyond single precision ("1.0E+39").
bool is_beyond_single_precision(std::string_view word);

/// Word k (1-based) of `line` as split into `words`.
std::string_view word_text(std::string_view line, const parsin& words, int k);
/// Length of word k.
int word_length(const parsin& words, int k);
/// The text from the first column of word `first` to the last column of word `last` of `line`.
std::string_view words_text(std::string_view line, const parsin& words, int first, int last);

/// The whole line as 80 columns: cut at column 80 or padded with blanks.
std::string as_command_line(std::string_view text, int columns = max_line_columns);

}  // namespace foundations

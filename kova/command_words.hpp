// The words of one command line as kova's command interpreters read them (texts upper-cased or as
// typed, numbers through the package's readers) and the value stores that several commands share.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "kova/state.hpp"

namespace kova {

/// One tokenized command line: word k (1-based, the keyword being word 1) upper-cased or as typed.
class CommandWords {
  public:
    CommandWords(const foundations::parsin& words, const std::string& line, const std::string& copy)
        : words_(words), line_(line), copy_(copy), count_(words.nword) {}

    int count() const { return count_; }
    /// Word k of the upper-cased line.
    std::string_view word(int k) const { return foundations::word_text(line_, words_, k); }
    /// Word k as typed.
    std::string_view typed(int k) const { return foundations::word_text(copy_, words_, k); }
    /// Words first..last as typed.
    std::string_view typed_from(int first) const {
        return foundations::words_text(copy_, words_, first, count_);
    }
    /// Words first..last upper-cased.
    std::string_view upper_from(int first) const {
        return foundations::words_text(line_, words_, first, count_);
    }
    /// Word k read as a real (a word that is no number ends the run in the reader).
    real real_value(int k) const;
    /// Word k read as an integer.
    int integer_value(int k) const;
    /// The first letter of word k.
    char letter(int k) const { return word(k).front(); }

  private:
    const foundations::parsin& words_;
    const std::string& line_;
    const std::string& copy_;
    int count_;
};

/// The message prefix of the main command interpreter.
inline constexpr std::string_view interpreter_prefix = " INTPRT> ";

/// Stores `text` into a field of `length` characters, blank-padded. A text with more non-blank
/// characters than the field holds is cut, with a warning on `terminal` under `prefix` that names
/// the command and shows what was kept.
void store_text(std::string& field, std::string_view text, std::size_t length, std::string_view command,
                std::ostream& terminal, std::string_view prefix = interpreter_prefix);

/// A format given from word `first` on: a one-letter format (C, H, S), a parenthesised format as
/// typed, or the text as typed enclosed in parentheses; one longer than its field is cut with the
/// warning of `store_text`.
void store_format(std::string& format, const CommandWords& words, int first, std::string_view command,
                  std::ostream& terminal, std::string_view prefix = interpreter_prefix);

/// An exponent from word k, accepted when its absolute value exceeds 0.3.
void store_power(real& power, const CommandWords& words, int k);

/// Sigma cut-off (0 < s < 30), lowest F (> 0) and highest F (> 0) from words first.. first + 2.
void store_cutoffs(real& sigcut, real& fmin, real& fmax, const CommandWords& words, int first);

/// A unit cell from words first..first + 5 (at least three): a, b, c stored when positive, the
/// angles when non-zero.
void store_cell(foundations::CellValues& cell, const CommandWords& words, int first);

/// Reduces an angle in degrees to [0, 360).
real reduce_degrees(real angle);

}  // namespace kova

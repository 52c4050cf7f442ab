// The words of one command line as the programs' command interpreters read them: upper-cased or
// as typed, and numbers through the package's number readers with the program's options.
#pragma once

#include <string>
#include <string_view>

#include "foundations/numerics/constants.hpp"
#include "foundations/text/command_line.hpp"

namespace foundations {

/// One tokenized command line: `line` upper-cased, `copy` as typed, `words` their word table;
/// word k is 1-based, the keyword being word 1. The numbers read with `readers` (kova's readers
/// end the run after an empty line; zu's give iiread the message of rrread).
class CommandWords {
  public:
    CommandWords(const parsin& words, const std::string& line, const std::string& copy,
                 const NumberReaderOptions& readers = {})
        : words_(words), line_(line), copy_(copy), readers_(readers), count_(words.nword) {}

    int count() const { return count_; }
    /// Word k of the upper-cased line.
    std::string_view word(int k) const { return word_text(line_, words_, k); }
    /// Word k as typed.
    std::string_view typed(int k) const { return word_text(copy_, words_, k); }
    /// Number of characters of word k.
    int length(int k) const { return word_length(words_, k); }
    /// The first letter of word k, upper case.
    char letter(int k) const { return word(k).front(); }
    /// Words first..last of the line, upper case or as typed, with what stands between them.
    std::string_view upper_from(int first) const { return words_text(line_, words_, first, count()); }
    std::string_view typed_from(int first) const { return words_text(copy_, words_, first, count()); }
    /// Word k read as a real or an integer (a word that is no number ends the run in the reader).
    real real_value(int k) const;
    int integer_value(int k) const;

  private:
    const parsin& words_;
    const std::string& line_;
    const std::string& copy_;
    NumberReaderOptions readers_;
    int count_;
};

}  // namespace foundations

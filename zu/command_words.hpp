// The words of one command line as zu's interpreters read them: upper-cased or as typed, numbers
// through zu's number readers, and texts stored into fixed-length fields.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "foundations/text/command_line.hpp"
#include "zu/records.hpp"

namespace zu {

/// One tokenized command line: `line` upper-cased, `copy` as typed, `words` their word table.
class CommandWords {
  public:
    CommandWords(const foundations::parsin& words, const std::string& line, const std::string& copy)
        : words_(words), line_(line), copy_(copy) {}

    int count() const { return words_.nword; }
    /// Word k (1-based), upper case.
    std::string_view word(int k) const;
    /// Word k as typed.
    std::string_view typed(int k) const;
    /// Number of characters of word k.
    int length(int k) const;
    /// The first character of word k, upper case.
    char letter(int k) const { return word(k).front(); }
    /// Words first..last of the line, upper case or as typed, with what stands between them.
    std::string_view upper_from(int first) const;
    std::string_view typed_from(int first) const;
    /// Word k read as a real or an integer (fatal when it is not a number).
    real real_value(int k) const;
    int integer_value(int k) const;

  private:
    const foundations::parsin& words_;
    const std::string& line_;
    const std::string& copy_;
};

/// Stores `text` into a field of `length` characters, blank-padded; a text with more non-blank
/// characters than the field holds is cut, with a warning on `terminal` under `prefix`
/// (" INTPRT> ") that shows what was kept.
void store_text(std::string& field, std::string_view text, std::size_t length, std::ostream& terminal,
                std::string_view prefix);

/// A run-time format as given: the text itself when it starts with "(", else enclosed in "(" and ")".
std::string enclosed_format(std::string_view text);

}  // namespace zu

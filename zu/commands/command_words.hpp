// The words of one command line as zu's interpreters read them (through zu's number readers),
// and texts stored into fixed-length fields.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "foundations/text/command_words.hpp"
#include "zu/state/records.hpp"

namespace zu {

/// One tokenized command line (the class is the library's).
using foundations::CommandWords;

/// zu's number readers: no empty line ends the run, iiread's message is rrread's.
inline constexpr foundations::NumberReaderOptions number_readers{foundations::CommandVariant::translation, nullptr};

/// Stores `text` into a field of `length` characters, blank-padded; a text with more non-blank
/// characters than the field holds is cut, with a warning on `terminal` under `prefix`
/// (" INTPRT> ") that shows what was kept.
void store_text(std::string& field, std::string_view text, std::size_t length, std::ostream& terminal,
                std::string_view prefix);

/// A run-time format as given: the text itself when it starts with "(", else enclosed in "(" and ")".
std::string enclosed_format(std::string_view text);

}  // namespace zu

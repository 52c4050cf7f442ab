// The value stores and checks that several of kova's commands share, filled from the words of a
// command line.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "foundations/text/command_words.hpp"
#include "kova/records/state.hpp"

namespace kova {

/// One tokenized command line, its numbers read by kova's readers (the default options).
using foundations::CommandWords;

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

/// An exponent from word k, accepted when its absolute value exceeds 0.3; `given_by` then names
/// `command`.
void store_power(real& power, std::string& given_by, std::string_view command, const CommandWords& words, int k);

/// Sigma cut-off (0 < s < 30), lowest F (> 0) and highest F (> 0) from words first.. first + 2.
void store_cutoffs(real& sigcut, real& fmin, real& fmax, const CommandWords& words, int first);

/// A unit cell from words first..first + 5 (at least three): a, b, c stored when positive, the
/// angles when non-zero.
void store_cell(foundations::CellValues& cell, const CommandWords& words, int first);

/// Reduces an angle in degrees to [0, 360).
real reduce_degrees(real angle);

/// Ends the run: the values the command `keyword` needs are missing.
[[noreturn]] void not_enough_arguments(std::string_view keyword);

/// Whether a command (or a command and its option, e.g. "GLTF SLIM") has too few words to do
/// anything; if so, the warning that it is ignored.
bool is_ignored_for_too_few_words(State& state, std::string_view command, int count, int fewest);

/// FAST, LOCI, NORM, XCOR, SYMR and GLTF DIRE and PACK: word k "T" sets, "F" clears, anything
/// else (or no word) leaves the flag as it is.
void set_true_or_false(int& flag, const CommandWords& words, int k);

/// A file name as typed from word k, into a field of file_name_length characters (cut with a
/// warning naming `command`).
void store_file_name(State& state, std::string& field, const CommandWords& words, int k,
                     std::string_view command);

}  // namespace kova

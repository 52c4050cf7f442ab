// The value stores shared by kova's command interpreters.
#include "kova/commands/command_words.hpp"

#include <cmath>
#include <ostream>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"

namespace kova {

void store_text(std::string& field, std::string_view text, std::size_t length, std::string_view command,
                std::ostream& terminal, std::string_view prefix) {
    field = fixed_text(text, length);
    const auto last = text.find_last_not_of(' ');
    if (last != std::string_view::npos && last >= length) {
        static const foundations::Format warning(
            "(a,'*Warning* ',a,' text longer than ',i2,' characters is cut  > ',a)");
        warning.write(terminal, {prefix, command, length, field});
    }
}

void store_format(std::string& format, const CommandWords& words, int first, std::string_view command,
                  std::ostream& terminal, std::string_view prefix) {
    if (words.count() < first) return;
    const char letter = words.letter(first);
    if (letter == 'C' || letter == 'H' || letter == 'S') {
        format = fixed_text(std::string(1, letter), format_length);
    } else if (words.typed(first).front() == '(') {
        store_text(format, words.typed_from(first), format_length, command, terminal, prefix);
    } else {
        std::string enclosed("(");
        enclosed.append(words.typed_from(first)).append(")");
        store_text(format, enclosed, format_length, command, terminal, prefix);
    }
}

void store_power(real& power, std::string& given_by, std::string_view command, const CommandWords& words, int k) {
    if (words.count() < k) return;
    const real p = words.real_value(k);
    if (std::fabs(p) > 0.3f) {
        power = p;
        given_by = command;
    }
}

void store_cutoffs(real& sigcut, real& fmin, real& fmax, const CommandWords& words, int first) {
    if (words.count() >= first) {
        const real s = words.real_value(first);
        if (s > 0 && s < 30) sigcut = s;
    }
    if (words.count() >= first + 1) {
        const real v = words.real_value(first + 1);
        if (v > 0) fmin = v;
    }
    if (words.count() >= first + 2) {
        const real v = words.real_value(first + 2);
        if (v > 0) fmax = v;
    }
}

void store_cell(foundations::CellValues& cell, const CommandWords& words, int first) {
    for (int j = 0; j < 6 && first + j <= words.count(); ++j) {
        const real value = words.real_value(first + j);
        const bool accepted = j < 3 ? value > 0 : value != 0;
        if (accepted) cell[static_cast<std::size_t>(j)] = value;
    }
}

real reduce_degrees(real angle) {
    real reduced = std::fmod(angle, 360.0f);
    if (reduced < 0) reduced += 360.0f;
    // A tiny negative angle rounds up to 360, a negative multiple of 360 leaves -0: both are 0.
    if (reduced >= 360.0f) reduced = 0;
    return reduced + 0.0f;
}

[[noreturn]] void not_enough_arguments(std::string_view keyword) {
    foundations::raise_fatal(
        foundations::FatalKind::terminate,
        {"", std::string(" INTPRT> *Fatal* Not enough arguments  > ").append(keyword), " PROGRAM ABORT"});
}

/// Whether a command (or a command and its option, e.g. "GLTF SLIM") has too few words to do
/// anything; if so, the warning that it is ignored.
bool is_ignored_for_too_few_words(State& state, std::string_view command, int count, int fewest) {
    if (count >= fewest) return false;
    static const foundations::Format warning(
        "(' INTPRT> *Warning* Not enough arguments  > ', a, '   IGNORED')");
    warning.write(state.terminal, {command});
    return true;
}

/// FAST, LOCI, NORM, XCOR, SYMR and GLTF DIRE and PACK: word k "T" sets, "F" clears, anything
/// else (or no word) leaves the flag as it is.
void set_true_or_false(int& flag, const CommandWords& words, int k) {
    if (words.count() < k) return;
    const char c = words.letter(k);
    if (c == 'T') flag = 1;
    if (c == 'F') flag = 0;
}

/// A file name as typed from word k, into a field of file_name_length characters (cut with a
/// warning naming `command`).
void store_file_name(State& state, std::string& field, const CommandWords& words, int k,
                     std::string_view command) {
    store_text(field, words.typed(k), file_name_length, command, state.terminal);
}

}  // namespace kova

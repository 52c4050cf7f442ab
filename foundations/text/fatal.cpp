// The fatal-error exception, its helpers, and the fatal end of a program's run.
#include "foundations/text/fatal.hpp"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <new>
#include <optional>
#include <ostream>

namespace foundations {

namespace {

// Each line is followed by a newline, so the exception's what() text matches what
// write_fatal_lines puts on the terminal; no lines give an empty text.
std::string joined(const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) {
        text += line;
        text += '\n';
    }
    return text;
}

}  // namespace

// The base class is built before the members, so joined reads `lines` before it is moved into
// lines_.
FatalError::FatalError(FatalKind kind, std::vector<std::string> lines)
    : std::runtime_error(joined(lines)), kind_(kind), lines_(std::move(lines)) {}

void raise_fatal(FatalKind kind, std::vector<std::string> lines) { throw FatalError(kind, std::move(lines)); }

// A final newline adds no empty line because the loop stops once start reaches the end: "a\n\nb\n"
// gives "a", "" and "b"; an empty text gives no lines.
std::vector<std::string> split_lines(const std::string& text) {
    std::vector<std::string> lines;
    std::string::size_type start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void write_fatal_lines(std::ostream& terminal, const FatalError& error) {
    for (const auto& line : error.lines()) terminal << line << '\n';
    terminal.flush();
}

FatalError fatal_error_of(std::exception_ptr error, std::string_view prefix) {
    const auto unexpected = [](std::string message_prefix, const std::string& text) {
        return FatalError(FatalKind::terminate, {"", message_prefix + "*Fatal* " + text, " PROGRAM ABORT"});
    };
    const std::string program(prefix);
    try {
        std::rethrow_exception(error);
    } catch (const FatalError& fatal) {
        return fatal;
    } catch (const std::bad_alloc&) {
        return unexpected(program, "Not enough memory for this run");
    } catch (const std::exception& other) {
        const std::string text = other.what();
        // The text names a routine only when something other than letters, digits and underscores
        // is absent before its first ": ". For example, "parse_x: bad width" gives " PARSE_X>
        // *Fatal* Internal error: bad width", while "bad value: 3" (it has a blank before the
        // colon) stays whole after `prefix`.
        const auto colon = text.find(": ");
        const bool names_routine =
            colon != std::string::npos && colon > 0 &&
            std::all_of(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(colon),
                        [](char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; });
        if (!names_routine) return unexpected(program, "Internal error: " + text);
        std::string routine = text.substr(0, colon);
        for (char& c : routine) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // Names shorter than six characters are padded, so "fft: ..." gives " FFT   > ".
        if (routine.size() < 6) routine.resize(6, ' ');
        return unexpected(" " + routine + "> ", "Internal error: " + text.substr(colon + 2));
    } catch (...) {
        return unexpected(program, "Internal error of unknown kind");
    }
}

namespace {

/// Runs `step`; the fatal error of whatever it raises, or nothing.
std::optional<FatalError> attempt(const std::function<void()>& step, std::string_view prefix) {
    try {
        step();
    } catch (...) {
        // Whatever `step` throws is caught here, so neither the run nor the termination routine
        // lets an exception escape run_and_terminate.
        return fatal_error_of(std::current_exception(), prefix);
    }
    return std::nullopt;
}

}  // namespace

bool run_and_terminate(std::ostream& terminal, std::string_view prefix, const std::function<void()>& run,
                       const std::function<void()>& terminate) {
    const std::optional<FatalError> fatal = attempt(run, prefix);
    if (!fatal) return true;
    write_fatal_lines(terminal, *fatal);
    // Only the terminate kind runs the termination routine. A failure inside it is written, not
    // rethrown, and the result stays false.
    if (fatal->kind() == FatalKind::terminate) {
        if (const auto again = attempt(terminate, prefix)) write_fatal_lines(terminal, *again);
    }
    return false;
}

}  // namespace foundations

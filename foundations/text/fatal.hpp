// The single fatal-error mechanism of the package: routines throw FatalError, each program's main
// catches it, writes its message lines and ends the run the way its kind requires.
#pragma once

#include <exception>
#include <functional>
#include <iosfwd>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace foundations {

/// Which end a fatal error takes.
enum class FatalKind {
    terminate,      ///< message, then the program's termination routine (page, command listing, limits)
    number_reader,  ///< the number readers: message, then the run ends at once
    fourier,        ///< the Fourier-transform routines: message, then the run ends at once
};

/// A fatal error. `lines` are the terminal lines exactly as written (empty lines and the
/// " PROGRAM ABORT" line included); main writes them, each followed by a newline.
class FatalError : public std::runtime_error {
public:
    FatalError(FatalKind kind, std::vector<std::string> lines);

    FatalKind kind() const { return kind_; }
    const std::vector<std::string>& lines() const { return lines_; }

private:
    FatalKind kind_;
    std::vector<std::string> lines_;
};

/// Throws FatalError of the given kind with the given terminal lines.
[[noreturn]] void raise_fatal(FatalKind kind, std::vector<std::string> lines);

/// Splits formatted text (records separated by newlines, a final newline optional) into lines,
/// for raising a fatal error whose message comes from the format engine.
std::vector<std::string> split_lines(const std::string& text);

/// Writes the lines of a fatal error on `terminal`, each followed by a newline, and flushes it.
void write_fatal_lines(std::ostream& terminal, const FatalError& error);

/// The fatal error an exception caught by a program's main stands for: a FatalError is itself;
/// anything else is unexpected and becomes a fatal error of kind terminate with the lines "",
/// " NAME> *Fatal* Internal error: TEXT" and " PROGRAM ABORT". NAME is the routine the exception's
/// text names before its first ": " (one word of letters, digits and underscores, upper-cased and
/// padded to six characters), TEXT the rest; a text that names no routine stands whole after the
/// program's own `prefix` (" KOVA  > "). Out of memory reads "Not enough memory for this run", an
/// exception of no standard type "Internal error of unknown kind", both after `prefix`.
FatalError fatal_error_of(std::exception_ptr error, std::string_view prefix);

/// A program's run and its fatal end: runs `run`; any exception it raises ends the run as the
/// fatal error it stands for (fatal_error_of with the program's message `prefix`): its lines are
/// written on `terminal` and, when its kind is terminate, `terminate` (the program's termination
/// routine) runs next, a fatal error of its own written in turn. Returns false after a fatal error.
bool run_and_terminate(std::ostream& terminal, std::string_view prefix, const std::function<void()>& run,
                       const std::function<void()>& terminate);

}  // namespace foundations

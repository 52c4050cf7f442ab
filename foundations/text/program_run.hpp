// What a run of a batch program (kova, zu) holds besides its records, and the steps of its start
// that both programs take alike.
#pragma once

#include <algorithm>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <sstream>
#include <string_view>

#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/text/command_input.hpp"
#include "foundations/text/command_line.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/shown_nul_bytes.hpp"

namespace foundations {

/// The terminal, thread count, print file and command echo of one run; each program's State
/// derives from it and adds its records.
struct ProgramRun {
    ProgramRun(std::ostream& terminal_stream, int thread_count)
        : terminal(terminal_stream), threads(std::max(thread_count, 1)) {}

    std::ostream& terminal;
    /// Threads the searches run on, at least 1.
    int threads = 1;
    /// The print file (each program says when it opens it), which shows a NUL byte as "^@".
    ListingFile print;
    /// The command echo "file": one line per command line that had a word, kept in memory.
    std::stringstream echo;
};

/// The thread count a run uses: `count`'s, after writing `refused` (one field: that count as a
/// text) on `terminal` when the environment's text was refused.
int thread_count_to_use(const ThreadCount& count, std::ostream& terminal, const Format& refused);

/// The main of a batch program: the usage answer to any argument (-h or --help: the usage and 0;
/// anything else: the usage on standard error and 2); otherwise standard output unbuffered, then
/// `run` with the thread count of the environment variable `threads_variable` (KOVA_THREADS,
/// ZU_THREADS), whose exit status it returns. The terminal log shows a NUL byte as "^@". An
/// exception that `run` lets out ends the program with its fatal message (fatal_error_of with the
/// program's message `prefix`) on standard output and status 1. When standard output did not take
/// the terminal log (a full disk), a fatal line under `prefix` goes to standard error and the
/// status is 1.
int batch_program_main(int argc, char** argv, std::string_view usage, std::string_view prefix,
                       const char* threads_variable, const std::function<int(const ThreadCount&)>& run);

/// The command loop of a run: read_command_lines on the run's terminal, echoing into its command
/// echo as the program's `variant`, with warnings under its message `prefix`. Input that stops at
/// a read error (standard input a folder) ends the run with raise_command_input_error, after an
/// empty line in the rotation-function program only (the translation-function program's fatal
/// messages have none).
void read_run_commands(ProgramRun& run, std::istream& input, std::string_view prefix, CommandVariant variant,
                       parsin& words, const CommandInterpreter& interpret);

}  // namespace foundations

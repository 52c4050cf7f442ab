// The command-file stack and the reading of command lines.
#include "merido/command_files.hpp"

#include <istream>
#include <ostream>

#include "foundations/text/command_input.hpp"
#include "foundations/text/command_line.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/run_files.hpp"
#include "foundations/text/standard_streams.hpp"

namespace merido {

using foundations::Format;

namespace {

// Depth d, where 1 is standard input, keeps its stream and name in slot d − 1 of the per-level
// arrays; depth 3, for example, uses slot 2.
std::size_t level_index(int depth) {
    return static_cast<std::size_t>(depth - 1);
}

/// Makes the unit of the level given by the depth current.
void set_current_unit(lunits& units) {
    // Must follow every change of depth, so that the current unit always names the level now open.
    units.current = units.units[level_index(units.depth)];
}

}  // namespace

LineRead read_command_line(std::istream& input, std::string& line, bool* cut) {
    bool cut_off = false;
    const bool any = foundations::read_command_line(input, line, cut_off, foundations::max_line_columns);
    if (cut != nullptr) *cut = cut_off;
    // Errors are tested before the end of input. A stream that failed without reaching its end is
    // a read error even if part of a line came in; end_of_file means only a clean end with nothing
    // read.
    if (foundations::has_read_error(input) || (input.fail() && !input.eof())) return LineRead::read_error;
    if (!any) return LineRead::end_of_file;
    return LineRead::line;
}

std::istream& current_input(State& state) {
    // Level 1 has no entry in the file arrays: it is the state's own input stream.
    if (state.lunits.depth <= 1) return state.input;
    return *state.files.streams[level_index(state.lunits.depth)];
}

void open_command_file(State& state, std::string_view name) {
    lunits& units = state.lunits;
    // The depth is raised before the limit test and before opening, so the failure path below must
    // lower it again, and the limit path ends the run.
    ++units.depth;
    if (units.depth > max_levels) {
        static const Format too_many("('Too many units open at the same time')");
        too_many.write(state.error);
        state.error.flush();
        // The message went to standard error; the run ends with nothing more on the terminal.
        foundations::raise_fatal(foundations::FatalKind::terminate, {});
    }
    const std::size_t level = level_index(units.depth);
    const std::string file_name(name);
    auto stream = std::make_unique<std::ifstream>();
    // A name that the foundations check rejects is never opened, so it takes the same
    // ignored-with-warning path as a missing file.
    if (foundations::is_file_name(file_name)) stream->open(file_name);
    if (!stream->is_open()) {
        --units.depth;
        set_current_unit(units);
        // Missing or not readable alike: the user learns that the commands were not read.
        static const Format unreadable(
            "(' MERIDO> *Warning* ','Command file ',A,' cannot be opened; it is ignored')");
        unreadable.write(state.out, {file_name});
        return;
    }
    state.files.streams[level] = std::move(stream);
    state.files.names[level] = file_name;
    set_current_unit(units);
}

void close_command_file(State& state) {
    lunits& units = state.lunits;
    // At depth 1 there is no file to close, so standard input is never reset here.
    if (units.depth <= 1) return;
    const std::size_t level = level_index(units.depth);
    state.files.streams[level].reset();
    state.files.names[level].clear();
    --units.depth;
    set_current_unit(units);
}

void abandon_command_file(State& state) {
    static const Format unreadable(
        "(' MERIDO> *Warning* ','Command file ',A,' cannot be read; back to the level below')");
    // The name is written before closing, because close_command_file clears the level's name.
    unreadable.write(state.out, {state.files.names[level_index(state.lunits.depth)]});
    close_command_file(state);
}

}  // namespace merido

// The calculator's start-up and command loop.
#include "merido/driver.hpp"

#include <ostream>
#include <string>

#include "foundations/text/command_input.hpp"
#include "foundations/text/command_line.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/standard_streams.hpp"
#include "merido/command_files.hpp"
#include "merido/commands.hpp"

namespace merido {

using foundations::Format;

// Depth is 1 at construction, so the current unit becomes units[0], which is 5, the number naming
// standard input. Types are set to a blank and conventions to three blanks, which is how pmpapv
// shows a register no command has filled; the cell gets lengths 0 and right angles.
void initss(State& state) {
    state.lunits.current = state.lunits.units[static_cast<std::size_t>(state.lunits.depth - 1)];
    for (auto& m : state.matrix.matrices) m.fill(0);
    for (auto& angles : state.anglez.angles) angles.fill(0);
    for (auto& v : state.pointz.vectors) v.fill(0);
    state.anglez.types.fill(' ');
    state.anglez.conventions.fill("   ");
    state.pointz.cell = {0, 0, 0, 90, 90, 90};
}

int run_merido(State& state) {
    initss(state);
    std::string line;
    while (true) {
        // Read afresh on each pass, since @@ and the end of a command file change the depth
        // between lines.
        const bool at_standard_input = state.lunits.depth == 1;
        if (at_standard_input) {
            // The trailing $ keeps the cursor on the prompt line, and the flush shows the prompt
            // before the read waits.
            static const Format prompt("(' MERIDO> ',$)");
            prompt.write(state.out);
            state.out.flush();
        }
        bool cut = false;
        // A line longer than the reader takes comes back shortened with cut set; it is warned
        // about and still run.
        const LineRead read = read_command_line(current_input(state), line, &cut);
        if (read != LineRead::line) {
            if (!at_standard_input) {
                // The end of a command file returns to the level below; one that cannot be read
                // is given up with a warning rather than retried.
                if (read == LineRead::read_error) {
                    abandon_command_file(state);
                } else {
                    close_command_file(state);
                }
                continue;
            }
            if (read == LineRead::read_error) foundations::raise_command_input_error(" MERIDO> ", true);
            static const Format bye("(' MERIDO> ','Bye! Hope to see you soon.')");
            bye.write(state.out);
            return 0;
        }
        if (cut) foundations::warn_cut_line(state.out, " MERIDO> ", line);
        // The text as read is kept apart from `line` and handed to both the parser and intprt.
        const std::string copy = line;
        // Lines from command files are echoed; lines typed at level 1 are not.
        const foundations::ParserOptions parsing{foundations::CommandVariant::calculator,
                                                 at_standard_input ? nullptr : &state.out, nullptr};
        foundations::parser(line, copy, foundations::max_line_columns, state.parsin, parsing);
        if (intprt(state, line, copy, foundations::max_line_columns) == Outcome::end_run) return 0;
    }
}

}  // namespace merido

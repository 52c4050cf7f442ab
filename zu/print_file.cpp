// The print file of zu and its pages.
#include "zu/print_file.hpp"

#include <ostream>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"

namespace zu {

namespace {

// Only trailing blanks are removed. An all-blank name gives the empty string.
std::string trimmed(const std::string& text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

}  // namespace

std::tm local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm when{};
    // localtime_r fills the caller's struct instead of a shared one.
    localtime_r(&now, &when);
    return when;
}

void open_print_file(State& state) {
    const std::string name = trimmed(state.angtip.prtfil);
    // A file already open under the same trimmed name is kept. Any other name closes it, and the
    // new file is then truncated.
    if (state.print.is_open()) {
        if (name == state.print_open_name) return;
        close_print_file(state);
    }
    state.print.open(name, std::ios::out | std::ios::trunc);
    if (!state.print) {
        state.print.close();
        static const foundations::Format failure(
            "(' ZUMAIN> *Fatal* ','Error opening print file ',a,/,"
            "' PROGRAM ABORT')");
        // Nothing can be listed without a print file: the run ends at once, without the
        // termination listing.
        foundations::raise_fatal(foundations::FatalKind::number_reader,
                                 foundations::split_lines(failure.render({name})));
    }
    // The name is recorded only after a successful open.
    state.print_open_name = name;
}

std::ostream& print_unit(State& state) {
    // The print file is opened lazily, on first use.
    if (!state.print.is_open()) open_print_file(state);
    return state.print;
}

void close_print_file(State& state) {
    if (state.print.is_open()) state.print.close();
    // Clearing the name makes the next open reopen the file, even under the same name.
    state.print_open_name.clear();
}

void nupage(State& state) {
    // The date and time are stamped into the title from the state's clock before each new page.
    foundations::stamp_date_time(state.lunits.title, state.clock());
    foundations::nupage(print_unit(state), state.lunits.title);
}

}  // namespace zu

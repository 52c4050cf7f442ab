// The print file of zu and its pages.
#include "zu/state/print_file.hpp"

#include <ostream>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/text/run_files.hpp"

namespace zu {

namespace {

std::string trimmed(const std::string& text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

/// The print file did not take what was written to it (a full disk): nothing more can be listed,
/// so the run ends at once, as when it does not open.
[[noreturn]] void raise_print_write_error(const std::string& name) {
    static const foundations::Format failure(
        "(' ZUMAIN> *Fatal* ','Error writing print file ',a,/,' PROGRAM ABORT')");
    foundations::raise_fatal(foundations::FatalKind::number_reader, foundations::split_lines(failure.render({name})));
}

}  // namespace

std::tm local_time_now() {
    const std::time_t now = std::time(nullptr);
    std::tm when{};
    localtime_r(&now, &when);
    return when;
}

void open_print_file(State& state) {
    const std::string name = trimmed(state.angtip.prtfil);
    if (state.print.is_open()) {
        if (name == state.print_open_name) return;
        close_print_file(state);
    }
    if (!foundations::open_writable(state.print, name)) {
        state.print.close();
        static const foundations::Format failure(
            "(' ZUMAIN> *Fatal* ','Error opening print file ',a,/,"
            "' PROGRAM ABORT')");
        // Nothing can be listed without a print file: the run ends at once, without the
        // termination listing.
        foundations::raise_fatal(foundations::FatalKind::number_reader,
                                 foundations::split_lines(failure.render({name})));
    }
    state.print_open_name = name;
}

std::ostream& print_unit(State& state) {
    if (!state.print.is_open()) open_print_file(state);
    return state.print;
}

void close_print_file(State& state) {
    const std::string name = state.print_open_name;
    state.print_open_name.clear();
    if (!foundations::close_written(state.print)) raise_print_write_error(name);
}

void check_print_written(State& state) {
    if (!foundations::is_written(state.print)) raise_print_write_error(state.print_open_name);
}

void nupage(State& state) {
    foundations::stamp_date_time(state.lunits.title, state.clock());
    foundations::nupage(print_unit(state), state.lunits.title);
}

}  // namespace zu

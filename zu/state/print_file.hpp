// The print file of zu and its pages, whose titles carry the date and time.
#pragma once

#include <iosfwd>

#include "zu/state/state.hpp"

namespace zu {

/// The print file, opened under its current name when nothing has opened it yet.
std::ostream& print_unit(State& state);

/// Opens the print file on its current name (PRIN). A file already open under another name is
/// closed first; one open under the same name stays open and keeps what it holds.
void open_print_file(State& state);

/// Closes the print file; a write it did not take ends the run at once with the fatal "Error
/// writing print file".
void close_print_file(State& state);

/// Flushes the print file (when open); a write it did not take ends the run as close_print_file's.
void check_print_written(State& state);

/// nupage: stamps the date and time into the page title, then starts a new print page.
void nupage(State& state);

}  // namespace zu

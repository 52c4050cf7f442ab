// The search-function map file: the finished map with the settings that made it, written at the end
// of a search and read back by a later run (PEAK with a file name) to report it again.
#pragma once

#include <string>

#include "kova/records/state.hpp"

namespace kova {

/// Most grid points across a section that the map file holds.
inline constexpr int max_map_file_across = 200;

/// mapout: writes the reported map and the run's settings to the map file named by mapfil. A file
/// that does not open or take every record gives a warning and marks the map lost (the run goes on
/// and ends with status 1), and so does a map too wide for the file. True when the map is written
/// whole.
bool mapout(State& state);

/// mapinp: reads the map file named by mapfil back into the records and the map.
void mapinp(State& state);

/// Interprets one command record of a map file: only the records the writer produces are taken
/// (through intprt, the TFUN record by its type); any other command is refused with a warning.
void interpret_map_file_command(State& state, const std::string& line, const std::string& copy, int& n);

}  // namespace kova

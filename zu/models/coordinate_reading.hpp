// zu's coordinate reader: the atoms of a PDB, WH, Diamond or user file appended to molecule 1,
// and the reading errors the readers of coordinate files share.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "zu/state/state.hpp"

namespace zu {

/// atminp: reads the file named in molecule 1's crdfil and appends its atoms to molecule 1.
void atminp(State& state);

/// Ends the run with routine's reading error of coordinate file `file_name`: "Error reading
/// coordinate file NAME", then `problem` (the record and what is wrong with it).
[[noreturn]] void coordinate_reading_error(const std::string& file_name, const std::string& problem,
                                           const char* routine);

/// Ends the run with routine's reading error of coordinate file `file_name` when one of the
/// coordinates read from its record `record` is one no crystal can hold.
void check_coordinates(const std::array<double, 3>& xyz, const std::string& file_name, std::size_t record,
                       const char* routine);

}  // namespace zu

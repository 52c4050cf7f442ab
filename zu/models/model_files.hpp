// zu's coordinate files: reading into molecule 1 and writing it in the PDB, WH, Diamond and user
// layouts and the three coordinate types, residue numbers as text, and scattering types.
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

/// atmout: writes molecule 1 to the file named in corman's outfil (nothing when it is empty).
void atmout(State& state);

/// iwrite: `value` right-justified in n characters, blank-filled (zeros 0) or zero-filled (zeros
/// 1); all asterisks when it does not fit.
std::string iwrite(int n, int zeros, int value);

/// atmfff: gives every atom of the molecules flagged R or T its scattering type and lists the
/// break-down by type.
void atmfff(State& state);

/// The scattering type (1..ntype) whose pattern matches an atom name, 0 when none does.
int scattering_type(const attype& types, const std::string& name);

}  // namespace zu

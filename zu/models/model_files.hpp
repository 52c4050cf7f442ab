// zu's coordinate files: writing molecule 1 in the PDB, WH, Diamond and user layouts and the three
// coordinate types (the reader is in coordinate_reading.hpp), residue numbers as text, and
// scattering types.
#pragma once

#include <array>
#include <cstddef>
#include <string>

#include "zu/models/coordinate_reading.hpp"
#include "zu/state/state.hpp"

namespace zu {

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

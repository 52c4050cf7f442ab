// The salt-bridge listing COOR SA: pairs of charged side-chain atoms of molecule 1 and its
// symmetry mates within a cut-off, each with the polar side-chain atoms near it.
#pragma once

#include <string_view>

#include "zu/state/state.hpp"

namespace zu {

/// The side-chain atom of a residue that the salt-bridge listing takes: 0 none, 1 a charged
/// residue's (ASP CG, GLU CD, LYS NZ, ARG CZ), 2 another polar residue's (SER OG, THR OG1, ASN CG,
/// GLN CD, TYR OH, HIS ND1 or NE2).
int side_chain_kind(std::string_view residue, std::string_view atom);

/// sltbrg: lists the salt bridges of molecule 1; false, after a warning, when it has no atoms.
bool sltbrg(State& state);

}  // namespace zu

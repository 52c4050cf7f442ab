// The crystal symmetry of zu: SYMM cards and space-group names or numbers, the set-up and listing
// of the operators with the identity first, the lattice centring, the Laue class and the text
// form of the operators for map files.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

#include "zu/state/state.hpp"

namespace zu {

/// symtns: takes one SYMM argument (upper case, from word 2 to the last word): a space-group
/// symbol or number, or a symmetry card appended as the next operator. The card loses its blanks.
/// With `skip_present` (a map file's records) an operator already present is not appended again.
void symtns(State& state, std::string& card, bool skip_present = false);

/// symnam: records a space-group symbol or number given by SYMM; false when the text is a card.
/// `word_length` is the length of the SYMM line's second word.
bool symnam(State& state, std::string_view text, int word_length);

/// spgsym: completes the crystal symmetry after the commands (table group, identity first,
/// centring, Laue class, direct metric) and lists it.
void spgsym(State& state);

/// spsymm: copies the operators and centring of the named or numbered space group from the table.
void spsymm(State& state);

/// gtcntr: centring vectors of the lattice, listed.
void gtcntr(State& state);

/// gtlaue: Laue class of the crystal from its operators, listed.
void gtlaue(State& state);

/// symout: writes every operator as a SYMM command line ("Symmetry -x, 1/2+y, -z") that reads
/// back to the same operator, on `map`.
void symout(const spgcym& symmetry, std::ostream& map);

}  // namespace zu

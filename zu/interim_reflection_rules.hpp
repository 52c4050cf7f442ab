// Interim stand-ins, used by the structure-factor stage until the observed-data stage lands: the
// packed reflection index, the reciprocal asymmetric unit, the centring absences and the
// symmetry-molecule list test. Each is one small function; replace its calls by the data stage's
// pakhkl, chkasu, cmnasu, extnct and ckmlcl and delete this pair of files.
#pragma once

#include <array>

#include "zu/records.hpp"

namespace zu::interim {

using Hkl = std::array<int, 3>;

/// A packed reflection index taken apart.
struct UnpackedIndex {
    Hkl hkl{};
    int shell = 0;
    int flag = 0;
};

/// ((h + 250) + 501 (k + 250) + 251001 l) 22 + 2 shell + flag, the Friedel mate taken when l < 0;
/// fatal when the index does not fit.
int pack_index(const Hkl& hkl, int shell = 0, int flag = 0);

/// The index, shell and flag of a packed index.
inline UnpackedIndex unpack_index(int packed) {
    UnpackedIndex u;
    u.flag = packed % 2;
    int q = packed / 2;
    u.shell = q % 11;
    q /= 11;
    const int r = q % 251001;
    u.hkl = {r % 501 - 250, r / 501 - 250, q / 251001};
    return u;
}

/// Whether hkl lies in the reciprocal asymmetric unit of the crystal (gamma: the cell's gamma).
bool in_asymmetric_unit(const spgcym& symmetry, real gamma, const Hkl& hkl);

/// Moves hkl into the reciprocal asymmetric unit, shifting the phase (degrees, 0 to 360); fatal
/// when no equivalent is accepted.
void move_to_asymmetric_unit(const spgcym& symmetry, real gamma, Hkl& hkl, real& phase);

/// Whether the lattice centring extinguishes hkl.
bool is_centring_absent(int latt, const Hkl& hkl);

/// Whether operator k (1-based) is in the symmetry-molecule list (scanned up to nsym entries,
/// stopping at the first 0).
bool in_symmetry_molecule_list(const slimtz& limits, int nsym, int k);

}  // namespace zu::interim

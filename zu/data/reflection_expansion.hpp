// zu's work on the observed list after reading: the large terms (`gtlarg`), the expansion to the
// P1 hemisphere (`expan1`, `expand`), the scale of the Fourier translation functions (`scalfo`)
// and the difference coefficients (`difinp`).
#pragma once

#include <vector>

#include "foundations/crystal/packed_indices.hpp"
#include "zu/state/state.hpp"

namespace zu {

using foundations::Hkl;

/// One symmetry equivalent: its index and the signed operator that made it (+s from (h, k, l),
/// -s from (-h, -k, -l)).
struct Equivalent {
    Hkl hkl{};
    int op = 0;
    bool operator==(const Equivalent&) const = default;
};

/// gtlarg: keeps the reflections whose F**2 exceeds the large-term factor times the mean
/// intensity of their shell, at the front of the list, and recomputes the shell table.
void gtlarg(State& state);

/// expan1: the distinct equivalents of hkl and then of (-h, -k, -l) in the upper half (l > 0; l = 0
/// with k > 0; l = k = 0 with h >= 0), in operator order; more than 24 is fatal.
std::vector<Equivalent> expan1(const spgcym& symmetry, const Hkl& hkl);

/// expand: replaces the list by its unique equivalents in the upper half of P1, carrying the
/// observed phases (EOEC) and the fixed calculated pairs with their phase shifts; sorted after.
void expand(State& state);

/// scalfo: puts the observed values on the scale of the requested Fourier translation function;
/// a zero sum to divide by is fatal.
void scalfo(State& state);

/// difinp: attaches to each accepted entry the difference coefficient of the FUNC DIFF file (0
/// where the file has none; the first where it gives one again); an unopenable file is fatal, an
/// unreadable record is passed over, and a file that gives no entry a coefficient is fatal.
void difinp(State& state);

}  // namespace zu

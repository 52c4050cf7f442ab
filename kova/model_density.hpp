// The electron density of the atomic model on the transform grid of crystal B's cell.
#pragma once

#include <array>
#include <vector>

#include "foundations/crystal/cell.hpp"
#include "foundations/numerics/fourier_grid.hpp"
#include "kova/records.hpp"

namespace kova {

/// The density of one scattering type smeared by one B: rho(r) = sum of five a_j exp(-e_j r^2)
/// (the form factor's Gaussians and its constant, each with B added), and its cut-off radius.
struct AtomDensity {
    std::array<double, 5> amplitude{};
    std::array<double, 5> exponent{};
    double rcut = 0;
    double rcut_squared = 0;

    /// rho at the squared distance r2 (square Angstrom).
    double at(double r2) const;
};

/// The density of type `type` (1..13) with the total B `b` (the atom's B plus binc): the
/// Gaussians' real-space forms, and the radius, the first multiple of 0.3 A (up to 100 of them)
/// where rho falls to 0 or below 1/500 of its centre value, else 30 A.
AtomDensity atom_density(int type, double b);

/// atmrho: adds the density of atom `iatom` (1-based) at the fractional coordinates `xf` of
/// crystal B to the real parts of `grid` (nx x ny x nz interleaved complex values, x fastest),
/// wrapping around the cell; an atom of type 0 adds nothing.
void atmrho(const atmdat& model, int iatom, const Triple& xf, const foundations::fft3do& dimensions,
            const foundations::celdim& cells, std::vector<real>& grid);

}  // namespace kova

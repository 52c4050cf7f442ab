// The electron density of the atomic model on the transform grid of crystal B's cell.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "foundations/crystal/cell.hpp"
#include "foundations/numerics/fourier_grid.hpp"
#include "kova/records/records.hpp"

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

/// The grid planes z = first_plane .. end_plane - 1 (after the wrap) that one density adds to:
/// each worker of a parallel placement owns such a slab, so that every grid point sums its atoms in
/// atom order whatever the number of workers.
struct PlaneRange {
    int first_plane = 0;
    int end_plane = 0;
};

/// atmrho's placement of the density `d` at the fractional coordinates `xf` of crystal B, limited
/// to the planes of `planes`; `grid` holds at least 2 nx ny nz reals.
void add_atom_density(const AtomDensity& d, const Triple& xf, const foundations::fft3do& dimensions,
                      const foundations::celdim& cells, std::span<real> grid, const PlaneRange& planes);

/// The first and last plane index along z (before the wrap) of atmrho's box for the density `d`
/// at the fractional coordinates `xf`.
std::array<long long, 2> atom_plane_span(const AtomDensity& d, const Triple& xf, const foundations::fft3do& dimensions,
                                         const foundations::celdim& cells);

/// The gradient vector of one atom for the P1PC refinement: over the points p of atmrho's box
/// within the radius, the sum of map(p) times (sum over the five terms of 2 e_j A_j exp(-e_j r^2))
/// times O^T r, r = O (p/N - xf) the orthogonal vector from the atom to the point (O crystal B's
/// orthogonalisation). Since d rho / d xf = that factor times O^T r, the result is the sum of
/// map(p) d rho(p) / d xf. `map` holds nx ny nz reals, x fastest.
std::array<double, 3> atom_density_gradient(const AtomDensity& d, const Triple& xf,
                                            const foundations::fft3do& dimensions,
                                            const foundations::celdim& cells, std::span<const real> map);

}  // namespace kova

// P1PC: rigid-body refinement of the top rotation-function peaks against the atomic model by the
// Patterson correlation in P1 with crystal B's large terms (overall, then per rigid group), with
// the refined models written to the refined-model file.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "foundations/numerics/fourier_grid.hpp"
#include "kova/model/model_density.hpp"
#include "kova/records/state.hpp"

namespace kova {

/// Parameters of the refinement: 3 angles per group and, from the second group on, 3 shifts.
inline constexpr int max_refinement_parameters = 33;
static_assert(max_refinement_parameters == 6 * max_rigid_groups - 3);

/// The largest move of one parameter in one line search (degrees or Angstrom).
inline constexpr double largest_line_step = 3.0;
/// A line search whose largest move is at most this has converged.
inline constexpr double converged_line_step = 0.1;
/// Tolerance of dbrent in the line searches.
inline constexpr double line_tolerance = 0.0005;

/// The work of one P1PC run: the record state, the model-density grid and its transform plans, and
/// the density constants of every atom (fixed for the run, as they depend on type and B only).
struct P1pcWork {
    /// `grid` holds at least 2 nx ny nz reals of state.fft3do: the complex grid of the model
    /// density, and in its first nx ny nz reals the Hermitian half turned into the derivative map.
    P1pcWork(State& state, std::span<real> grid);

    State& state;
    std::span<real> grid;
    foundations::GridFftPlan plan;
    /// Density constants of each atom, computed once for the run (unused for an atom of type 0).
    std::vector<AtomDensity> density;
    /// Evaluations so far, value-only and with the gradient.
    long long values = 0;
    long long gradients = 0;
};

/// Steps 3 and 4 of the task: reads, types and groups the model, then reads crystal B's large
/// terms again with the P1PC cut-off, expands them to P1 and chooses the transform grid. False
/// when the model holds no usable atom (after atminp's warning).
bool prepare_p1pc(State& state);

/// update: zeroes the complex grid, places every atom moved by the current parameters (mode 0 the
/// whole model by pcpar 1..3, mode 1 the groups), keeping its fractional coordinates in atwork,
/// and transforms the grid.
void update(P1pcWork& work, int mode);

/// gtp1pc: pcval = -sum over B's terms of I s^2 |F|^2 at pcpar and the gradient coefficients;
/// with `withgrad` also pcgrd. A negative stage marks the run's first evaluation, which scales the
/// intensities so that pcval is -1000; fatal when the model scatters nothing.
void gtp1pc(P1pcWork& work, int stage, int withgrad, int np);

/// gtderi: pcgrd 1..np from the derivative map in the grid (see p1pc_gradient_factor).
void gtderi(P1pcWork& work, int stage, int np);

/// pcgrd is this many times the derivative of pcval with respect to each parameter (per degree or
/// per Angstrom): the derivative map sums each term and its Friedel mate.
inline constexpr double p1pc_gradient_factor = 2.0;

/// The value and slope of the target at pcpar + lambda x direction (the direction in pcgrd); pcpar
/// and the direction are left as they were.
struct LineValue {
    double phi = 0;
    double dphi = 0;
};
LineValue p1pc1d(P1pcWork& work, int stage, int withgrad, int np, double lambda);

/// The step length along `direction` after the cap: lambda scaled down so that no parameter
/// moves by more than largest_line_step.
double capped_step(double lambda, std::span<const real> direction);

/// pclmin: one line minimisation along the direction in pcgrd; moves pcpar, leaves the new
/// gradient in pcgrd; true when the largest move was at most converged_line_step.
bool pclmin(P1pcWork& work, int stage, int np);

/// The values a refinement stage returns: the starting value (of the overall stage) and the final.
struct StageValues {
    real start = 0;
    real final = 0;
};

/// pccgls: Fletcher-Reeves conjugate-gradient refinement of one stage (1 overall, 2 groups) of
/// peak `ipk`, at most ncycle line searches.
StageValues pccgls(P1pcWork& work, int ipk, int stage, int np);

/// p1popc: the P1PC task of the report stage.
void p1popc(State& state);

}  // namespace kova

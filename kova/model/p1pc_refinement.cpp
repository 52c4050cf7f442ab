// The P1PC refinement: the target and its analytic gradient on the model-density grid, the line
// searches and conjugate gradients, and the task that refines the peaks and writes the models.
#include "kova/model/p1pc_refinement.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <numbers>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "foundations/numerics/matrix.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/numerics/rotation_derivatives.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/text/run_files.hpp"
#include "kova/model/atomic_model.hpp"
#include "kova/model/refined_model_file.hpp"
#include "kova/grids/fourier_grids.hpp"
#include "kova/records/data_settings.hpp"
#include "kova/model/line_search.hpp"
#include "kova/grids/search_angles.hpp"
#include "kova/records/reflection_files.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;
using foundations::Matrix3;

namespace {

/// The derivative matrices are per radian; the gradient is per degree.
constexpr double per_degree = 3.1415927 / 180.0;

std::size_t index(int i) {
    return static_cast<std::size_t>(i);
}

// Number of real-space grid points, nx ny nz; the work grid holds twice as many reals, one
// interleaved complex value per point.
std::size_t grid_points(const foundations::fft3do& g) {
    return static_cast<std::size_t>(g.nx) * static_cast<std::size_t>(g.ny) * static_cast<std::size_t>(g.nz);
}

// True for an empty string too, so an output name left as spaces counts as no file.
bool is_blank(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

// Drops trailing spaces only: "model.pdb  " gives "model.pdb", and an all-space name gives an
// empty string.
std::string trimmed(const std::string& text) {
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// The product r x, used both for rotations and for the move to fractional coordinates by bdeorth.
Triple moved(const Matrix3& r, const Triple& x) {
    Triple y{};
    foundations::matvec(r, x, y);
    return y;
}

// The three consecutive parameters pcpar[first..first+2], read as one set of angles.
Triple angles_at(const pcrefi& refinement, std::size_t first) {
    return {refinement.pcpar[first], refinement.pcpar[first + 1], refinement.pcpar[first + 2]};
}

/// First parameter (0-based) of group g's angles: 0 for group 1, 6g - 9 for the others.
std::size_t group_offset(int g) {
    // Group 1 has three parameters (its angles) and each later group six (angles, then
    // translation), so group 2 starts at 3 and group 3 at 9; ngroup groups use 6 ngroup - 3
    // parameters, the count p1popc passes.
    return g == 1 ? 0 : index(6 * g - 9);
}

/// The derivative matrices of the search rotation at `angles`, by type and convention.
foundations::RotationDerivatives rotation_derivatives(const angtyp& types, const Triple& angles) {
    foundations::RotationDerivatives d{};
    // Search type "E" with convention "ZXZ" takes euled2 and with any other convention euled1;
    // every other search type takes polad2 for "XYK" and polad1 otherwise.
    if (types.srchty == "E") {
        if (types.eulcon == "ZXZ")
            foundations::euled2(angles[0], angles[1], angles[2], d);
        else
            foundations::euled1(angles[0], angles[1], angles[2], d);
    } else if (types.polcon == "XYK") {
        foundations::polad2(angles[0], angles[1], angles[2], d);
    } else {
        foundations::polad1(angles[0], angles[1], angles[2], d);
    }
    return d;
}

/// Q_a = bdeorth dR/d(angle a) per degree, a = 1..3: fractional moves per degree.
std::array<std::array<double, 9>, 3> fractional_derivatives(const Matrix3& bdeorth, const angtyp& types,
                                                            const Triple& angles) {
    const foundations::RotationDerivatives d = rotation_derivatives(types, angles);
    std::array<std::array<double, 9>, 3> q{};
    // Each Q_a is stored column by column, element (i, j) at i - 1 + 3 (j - 1), the layout
    // dot_moved reads.
    for (int a = 1; a <= 3; ++a) {
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) {
                double sum = 0;
                for (int m = 1; m <= 3; ++m)
                    sum += static_cast<double>(foundations::at(bdeorth, i, m)) * foundations::at(d, m, j, a);
                // per_degree turns the per-radian derivative into a move per degree, matching the
                // degree angles held in pcpar.
                q[index(a - 1)][index(i - 1 + 3 * (j - 1))] = sum * per_degree;
            }
        }
    }
    return q;
}

// g . (Q v) for a column-major Q: the target's change along one angle, from an atom's gradient g
// and its lever v.
double dot_moved(const std::array<double, 3>& g, const std::array<double, 9>& q, const Triple& v) {
    double sum = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        double qv = 0;
        for (std::size_t j = 0; j < 3; ++j) qv += q[i + 3 * j] * v[j];
        sum += g[i] * qv;
    }
    return sum;
}

// Raised when the summed correlation is not finite or, before a rescale, not positive, since the
// rescale divides by it.
[[noreturn]] void raise_nothing_scatters() {
    foundations::raise_fatal(FatalKind::terminate,
                             {"",
                              " P1POPC> *Fatal* The search model scatters nothing: its Patterson correlation "
                              "with crystal B is zero or not a number",
                              " PROGRAM ABORT"});
}

/// Why the task has nothing to do; nullptr when it can run.
const char* reason_for_nothing(const State& state) {
    // The checks run in this order and only the first one that applies is reported.
    if (!state.cntrol.icros) return "P1PC refinement needs a cross-rotation function";
    if (state.miscel.rsrfty > 0) return "P1PC refinement does not follow a real-space rotation function";
    if (state.tfuncn.tftype > 0) return "P1PC refinement does not follow a translation search";
    if (state.cntrol.iprer) return "P1PC refinement does not follow a pre-rotated search";
    if (state.loksym.nloc > 1) return "P1PC refinement works without local-symmetry operators only";
    if (state.svpeak.npeak < 1) return "No rotation-function peak to refine";
    return nullptr;
}

}  // namespace

// Throws if the grid holds fewer than 2 nx ny nz reals. Densities are computed once per atom here,
// since type and B stay fixed while the refinement moves atoms; atoms of type below 1 keep an
// empty density and are skipped by update and gtderi.
P1pcWork::P1pcWork(State& run_state, std::span<real> work_grid)
    : state(run_state), grid(work_grid), plan(run_state.fft3do) {
    if (grid.size() < 2 * grid_points(state.fft3do))
        throw std::logic_error("P1pcWork: the work grid is smaller than the model-density grid");
    const atmdat& model = state.atmdat;
    density.resize(index(model.natom));
    for (std::size_t i = 0; i < density.size(); ++i) {
        if (model.itype[i] >= 1)
            density[i] = atom_density(model.itype[i], static_cast<double>(model.xyzb[i][3]) + model.binc);
    }
}

// Returns false when the model has no atoms, before crystal B is reread; otherwise the model, its
// form factors and its groups are set up, then crystal B is reread, expanded to P1 and a grid
// chosen, in that order.
bool prepare_p1pc(State& state) {
    atminp(state.atmdat, state.pcrefi.pdbinp, state.lunits.title, state.terminal, state.print);
    if (state.atmdat.natom < 1) return false;
    static const Format atoms("(' P1POPC> ', 'Number of atoms in search model ', i5)");
    atoms.write(state.terminal, {state.atmdat.natom});
    atmfff(state.atmdat, state.terminal, state.print);
    gtgrup(state.pcrefi, state.atmdat, state.terminal, state.print);

    // Crystal B again with the P1PC cut-off, expanded to P1; the grid is chosen for the expanded
    // terms.
    state.slimtz.bigcut = state.pcrefi.pccut;
    const foundations::LargeTermSettings settings = large_term_settings(state);
    bobsin(state.acryst, state.bcryst, state.memory, state.dshell, state.celdim, state.spgcym, settings,
           state.lunits.title, state.print, state.terminal);
    expanb(state.bcryst, state.memory, state.spgcym, settings.phased, state.lunits.title, state.print,
           state.terminal);
    inifft(state);
    return true;
}

// Places every atom for the current parameters, sums their densities on the work grid and
// transforms it. Mode 0 turns all atoms by the overall angles pcpar[0..2]; mode 1 turns atoms of
// group 0 by angov and each group g about its centre gcen, then moves it to gpos plus, for g of 2
// or more, its translation parameters. atwork receives the fractional coordinates in crystal B.
void update(P1pcWork& work, int mode) {
    State& state = work.state;
    atmdat& model = state.atmdat;
    const pcrefi& refinement = state.pcrefi;
    const foundations::fft3do& dims = state.fft3do;
    const std::size_t points = grid_points(dims);
    // add_atom_density only adds, so the whole complex grid is cleared first.
    std::fill_n(work.grid.begin(), 2 * points, 0.0f);

    const Matrix3& bdeorth = state.miscel.bdeorth;
    std::array<Matrix3, max_rigid_groups> rotation{};
    Matrix3 overall{};
    if (mode == 0) {
        overall = search_rotation(state.angtyp, angles_at(refinement, 0));
    } else {
        overall = search_rotation(state.angtyp, refinement.angov);
        for (int g = 1; g <= refinement.ngroup; ++g)
            rotation[index(g - 1)] = search_rotation(state.angtyp, angles_at(refinement, group_offset(g)));
    }
    model.atwork.resize(index(model.natom));
    for (std::size_t i = 0; i < index(model.natom); ++i) {
        const Triple x{model.xyzb[i][0], model.xyzb[i][1], model.xyzb[i][2]};
        const int g = mode == 0 ? 0 : model.igroup[i];
        Triple placed{};
        if (g == 0) {
            placed = moved(overall, x);
        } else {
            const std::size_t gi = index(g - 1);
            const Triple local{x[0] - model.gcen[gi][0], x[1] - model.gcen[gi][1], x[2] - model.gcen[gi][2]};
            placed = moved(rotation[gi], local);
            for (std::size_t k = 0; k < 3; ++k) {
                placed[k] += refinement.gpos[gi][k];
                if (g >= 2) placed[k] += refinement.pcpar[group_offset(g) + 3 + k];
            }
        }
        // gtderi later overwrites atwork with gradients; gtp1pc calls update before each
        // evaluation, so coordinates are rebuilt every time.
        model.atwork[i] = moved(bdeorth, placed);
    }

    // Each worker owns a slab of planes and adds there, in atom order, the density of every atom
    // that reaches it, so each grid point sums its atoms in the same order for any number of
    // threads. Several slabs per thread even out a model that fills only part of the cell.
    const int threads = std::max(1, std::min(state.threads, dims.nz));
    // Example: nz = 30 and 4 threads give 16 slabs; slab s owns planes s*30/16 to (s+1)*30/16 - 1,
    // so slab 0 holds plane 0 and slab 1 planes 1 and 2.
    const int slabs = std::min(dims.nz, 4 * threads);
    std::vector<int> slab_of_plane(index(dims.nz));
    for (int s = 0; s < slabs; ++s)
        for (int plane = s * dims.nz / slabs; plane < (s + 1) * dims.nz / slabs; ++plane)
            slab_of_plane[index(plane)] = s;
    std::vector<std::vector<std::size_t>> members(index(slabs));
    // Each slab's list gets the atoms whose box reaches one of its planes, in ascending atom
    // order.
    for (std::size_t i = 0; i < index(model.natom); ++i) {
        if (model.itype[i] < 1) continue;
        const auto [low, high] = atom_plane_span(work.density[i], model.atwork[i], dims, state.celdim);
        for (long long k = low; k <= high; ++k) {
            // Wraps a plane index that may be negative or beyond the cell: k = -1 with nz = 30
            // gives 29.
            const long long plane = ((k % dims.nz) + dims.nz) % dims.nz;
            std::vector<std::size_t>& list = members[index(slab_of_plane[static_cast<std::size_t>(plane)])];
            // All planes of atom i are visited before atom i + 1, so the last entry is i exactly
            // when i is already listed; a box that wraps back into a slab adds no duplicate.
            if (list.empty() || list.back() != i) list.push_back(i);
        }
    }
    const auto body = [&](std::int64_t first, std::int64_t last, int) {
        for (std::int64_t s = first; s < last; ++s) {
            // Same boundaries as slab_of_plane, so each plane belongs to exactly one slab and is
            // written by one worker.
            const PlaneRange planes{static_cast<int>(s * dims.nz / slabs),
                                    static_cast<int>((s + 1) * dims.nz / slabs)};
            for (const std::size_t i : members[static_cast<std::size_t>(s)])
                add_atom_density(work.density[i], model.atwork[i], dims, state.celdim, work.grid, planes);
        }
    };
    foundations::parallel_for(slabs, {threads, 1}, body);
    // The transform of the whole complex grid; gtp1pc then reads the model's Fourier coefficients
    // at the positions in chkl.
    foundations::fft3di(work.grid.first(2 * points), work.plan);
}

void gtp1pc(P1pcWork& work, int stage, int withgrad, int np) {
    State& state = work.state;
    update(work, std::abs(stage) == 1 ? 0 : 1);
    memory& area = state.memory;
    const auto terms = index(std::max(state.bcryst.nbig, 0));
    double p = 0;
    for (std::size_t t = 0; t < terms; ++t) {
        const std::size_t at = index(area.chkl[t][0] - 1);
        const double fr = work.grid[at], fi = work.grid[at + 1];
        const double s = area.aphase[t];
        const double intensity = area.bint[t];
        p += intensity * s * s * (fr * fr + fi * fi);
        // C = -2 I s conj(F), its parts in the intensity areas of crystal A's and C's lists.
        area.aint[t] = static_cast<real>(-2.0 * intensity * s * fr);
        area.cint[t] = static_cast<real>(2.0 * intensity * s * fi);
    }
    if (!std::isfinite(p)) raise_nothing_scatters();
    state.pcrefi.pcval = static_cast<real>(-p);
    // A negative stage rescales the intensities so this model gives P = 1000, and later
    // evaluations and peaks use the scaled bint. Example: P = 250 gives scale 4, and every bint,
    // aint and cint is multiplied by 4.
    if (stage < 0) {
        if (!(p > 0)) raise_nothing_scatters();
        const double scale = 1000.0 / p;
        for (std::size_t t = 0; t < terms; ++t) {
            area.bint[t] = static_cast<real>(area.bint[t] * scale);
            area.aint[t] = static_cast<real>(area.aint[t] * scale);
            area.cint[t] = static_cast<real>(area.cint[t] * scale);
        }
        state.pcrefi.pcval = -1000.0f;
    }
    // Counts evaluations with and without gradient separately.
    ++(withgrad ? work.gradients : work.values);
    if (!withgrad) return;

    const std::size_t points = grid_points(state.fft3do);
    // The first half of the grid, whose coefficients were read above, now takes s C at position
    // chkl[t][1] and, where chkl[t][2] is positive, its conjugate at that mate position; the
    // transformed half is the real map gtderi reads.
    const std::span<real> half = work.grid.first(points);
    std::fill(half.begin(), half.end(), 0.0f);
    for (std::size_t t = 0; t < terms; ++t) {
        const double s = area.aphase[t];
        const auto cr = static_cast<real>(s * area.aint[t]);
        const auto ci = static_cast<real>(s * area.cint[t]);
        const std::size_t at = index(area.chkl[t][1] - 1);
        half[at] += cr;
        half[at + 1] += ci;
        if (area.chkl[t][2] > 0) {
            const std::size_t mate = index(area.chkl[t][2] - 1);
            half[mate] += cr;
            half[mate + 1] -= ci;
        }
    }
    foundations::fft3dd(half, work.plan);
    gtderi(work, stage, np);
}

// Turns the derivative map into parameter gradients. Step 1 gets each atom's gradient with respect
// to its fractional coordinates; the sums then chain it through the rotation derivatives and, for
// translations, through bdeorth. Atoms of type below 1 add nothing, and in stage 2 neither do
// atoms outside every group.
void gtderi(P1pcWork& work, int stage, int np) {
    State& state = work.state;
    atmdat& model = state.atmdat;
    pcrefi& refinement = state.pcrefi;
    const std::size_t atoms = index(model.natom);
    const std::span<const real> map = work.grid.first(grid_points(state.fft3do));

    // Step 1: each atom's gradient vector replaces its fractional coordinates.
    std::vector<std::array<double, 3>> g(atoms);
    const auto body = [&](std::int64_t first, std::int64_t last, int) {
        for (std::int64_t a = first; a < last; ++a) {
            const auto i = static_cast<std::size_t>(a);
            if (model.itype[i] < 1) continue;
            g[i] = atom_density_gradient(work.density[i], model.atwork[i], state.fft3do, state.celdim, map);
        }
    };
    // Atoms are independent and each writes only its own entry of g, so the loop runs in parallel.
    foundations::parallel_for(static_cast<std::int64_t>(atoms), {state.threads, 16}, body);
    for (std::size_t i = 0; i < atoms; ++i) {
        if (model.itype[i] < 1) continue;
        model.atwork[i] = {static_cast<real>(g[i][0]), static_cast<real>(g[i][1]),
                           static_cast<real>(g[i][2])};
    }

    // Steps 2 and 3: the rotation derivatives in fractional coordinates, and the sums.
    const Matrix3& bdeorth = state.miscel.bdeorth;
    // Stage 1 needs only the overall angles pcpar[0..2], the same angles update used in mode 0.
    const int sets = std::abs(stage) == 1 ? 1 : refinement.ngroup;
    std::array<std::array<std::array<double, 9>, 3>, max_rigid_groups> q{};
    for (int s = 1; s <= sets; ++s)
        q[index(s - 1)] =
            fractional_derivatives(bdeorth, state.angtyp, angles_at(refinement, group_offset(s)));
    std::array<double, max_refinement_parameters> sum{};
    for (std::size_t i = 0; i < atoms; ++i) {
        if (model.itype[i] < 1) continue;
        const Triple x{model.xyzb[i][0], model.xyzb[i][1], model.xyzb[i][2]};
        if (std::abs(stage) == 1) {
            // In stage 1 the rotation acts on the model coordinates themselves, so x enters
            // unshifted.
            for (std::size_t a = 0; a < 3; ++a) sum[a] += dot_moved(g[i], q[0][a], x);
            continue;
        }
        const int grp = model.igroup[i];
        if (grp < 1) continue;
        const std::size_t gi = index(grp - 1);
        // A group turns about its centre, so the lever is the coordinate relative to gcen.
        const Triple v{x[0] - model.gcen[gi][0], x[1] - model.gcen[gi][1], x[2] - model.gcen[gi][2]};
        const std::size_t o = group_offset(grp);
        for (std::size_t a = 0; a < 3; ++a) sum[o + a] += dot_moved(g[i], q[gi][a], v);
        // A translation is added in orthogonal coordinates before bdeorth, so its gradient is
        // bdeorth^T g: component b sums g_c times bdeorth(c, b).
        if (grp >= 2) {
            for (int b = 1; b <= 3; ++b) {
                double shift = 0;
                for (int c = 1; c <= 3; ++c) shift += g[i][index(c - 1)] * foundations::at(bdeorth, c, b);
                sum[o + 3 + index(b - 1)] += shift;
            }
        }
    }
    // Only the first np sums are copied; the rest of pcgrd keeps its contents.
    for (std::size_t k = 0; k < index(np); ++k) refinement.pcgrd[k] = static_cast<real>(sum[k]);
}

// The target along the line pcpar + lambda pcgrd, where pcgrd holds the search direction. pcpar
// and pcgrd are restored afterwards, so repeated calls see the same start and direction, and dphi
// is the slope direction . gradient; pcval keeps the value at the trial point.
LineValue p1pc1d(P1pcWork& work, int stage, int withgrad, int np, double lambda) {
    pcrefi& refinement = work.state.pcrefi;
    const std::array<real, max_refinement_parameters> parameters = refinement.pcpar;
    const std::array<real, max_refinement_parameters> direction = refinement.pcgrd;
    for (std::size_t k = 0; k < index(np); ++k)
        refinement.pcpar[k] = static_cast<real>(refinement.pcpar[k] + lambda * direction[k]);
    gtp1pc(work, stage, withgrad, np);
    refinement.pcpar = parameters;
    LineValue result;
    result.phi = refinement.pcval;
    if (withgrad) {
        for (std::size_t k = 0; k < index(np); ++k)
            result.dphi += static_cast<double>(direction[k]) * refinement.pcgrd[k];
    }
    refinement.pcgrd = direction;
    return result;
}

// Shrinks lambda so no parameter moves more than largest_line_step: with lambda = 2 and a largest
// direction component of 10, the largest move of 20 is scaled down to exactly that limit.
double capped_step(double lambda, std::span<const real> direction) {
    double largest = 0;
    for (const real d : direction) largest = std::max(largest, std::fabs(lambda * d));
    if (largest > largest_line_step) lambda *= largest_line_step / largest;
    return lambda;
}

// One line minimisation along pcgrd: bracketed from 0 and 2 by values alone, refined with slopes,
// then capped. pcgrd first takes the applied move, then gtp1pc at the new point overwrites it with
// the new gradient, which pccgls reads. Returns true when no parameter moved more than
// converged_line_step.
bool pclmin(P1pcWork& work, int stage, int np) {
    pcrefi& refinement = work.state.pcrefi;
    const Bracket bracket =
        mnbrak([&](double lambda) { return p1pc1d(work, stage, 0, np, lambda).phi; }, 0.0, 2.0);
    const LineMinimum best = dbrent(
        [&](double lambda) {
            const LineValue v = p1pc1d(work, stage, 1, np, lambda);
            return ValueAndSlope{v.phi, v.dphi};
        },
        bracket, line_tolerance);
    const std::span<const real> direction(refinement.pcgrd.data(), index(np));
    const double lambda = capped_step(best.x, direction);
    double step = 0;
    for (std::size_t k = 0; k < index(np); ++k) {
        const auto move = static_cast<real>(lambda * refinement.pcgrd[k]);
        refinement.pcgrd[k] = move;
        refinement.pcpar[k] += move;
        step = std::max(step, static_cast<double>(std::fabs(move)));
    }
    gtp1pc(work, stage, 1, np);
    return step <= converged_line_step;
}

// Conjugate gradients on np parameters, at most ncycle line searches. g is minus the gradient and
// h the search direction kept in pcgrd for pclmin; after each search gamma = |new gradient|^2 /
// |old gradient|^2 combines them. The first peak's stage 1 starts with stage -1, so intensities
// are rescaled once per run and its start value is -1000.
StageValues pccgls(P1pcWork& work, int ipk, int stage, int np) {
    pcrefi& refinement = work.state.pcrefi;
    const std::size_t n = index(np);
    gtp1pc(work, ipk == 1 && stage == 1 ? -1 : stage, 1, np);
    StageValues values;
    values.start = refinement.pcval;
    std::array<double, max_refinement_parameters> g{}, h{};
    for (std::size_t k = 0; k < n; ++k) {
        g[k] = -refinement.pcgrd[k];
        h[k] = g[k];
        refinement.pcgrd[k] = static_cast<real>(g[k]);
    }
    // Stops early when a line search reports convergence; a zero old gradient leaves the direction
    // update out.
    for (int cycle = 1; cycle <= refinement.ncycle; ++cycle) {
        if (pclmin(work, stage, np)) break;
        double gg = 0, dgg = 0;
        for (std::size_t k = 0; k < n; ++k) {
            gg += g[k] * g[k];
            dgg += static_cast<double>(refinement.pcgrd[k]) * refinement.pcgrd[k];
        }
        if (gg == 0) continue;
        const double gamma = dgg / gg;
        for (std::size_t k = 0; k < n; ++k) {
            g[k] = -refinement.pcgrd[k];
            h[k] = g[k] + gamma * h[k];
            refinement.pcgrd[k] = static_cast<real>(h[k]);
        }
    }
    values.final = refinement.pcval;
    return values;
}

// Refines min(npcpk, npeak) rotation peaks: for each, the three overall angles, then, with groups,
// all group angles and translations, printing the values and writing one model per peak. An
// unsuitable run or an empty model sets task_produced_nothing and returns before any file is
// opened.
void p1popc(State& state) {
    if (const char* why = reason_for_nothing(state)) {
        // Nothing to refine is said, and the run ends with status 1: the requested task produced nothing.
        static const Format nothing("(' P1POPC> *Warning* ', a, ': no P1PC refinement done')");
        nothing.write(state.terminal, {why});
        state.task_produced_nothing = true;
        return;
    }
    pcrefi& refinement = state.pcrefi;
    const int peaks = std::min(refinement.npcpk, state.svpeak.npeak);
    static const Format count("(' P1POPC> ', 'P1PC refinement of ', i2, ' peaks')");
    count.write(state.terminal, {peaks});
    if (!prepare_p1pc(state)) {
        state.task_produced_nothing = true;
        return;
    }

    static const Format cycles("(' P1POPC> ', 'Number of cycles per refinement step', i3)");
    cycles.write(state.terminal, {refinement.ncycle});
    std::ostream& print = state.print;
    foundations::nupage(print, state.lunits.title);
    static const Format heading("(//, 5x, 'P1PC refinement of ', i3, ' rotation function ', 'peaks', /)");
    heading.write(print, {peaks});
    static const Format settings(
        "(10x, 'Number of cycles per refinement step ', i3, //, 10x, 'Large-term cut-off for P1PC refinement ', "
        "f6.1)");
    settings.write(print, {refinement.ncycle, refinement.pccut});

    static const Format written(
        "(' P1POPC> Atomic coordinates after refinement are written to file -> ', a)");
    static const Format cannot_open(
        "(' P1POPC> *Fatal* Error opening output atomic coordinate file ', a, /, ' Program Abort')");
    static const Format cannot_write(
        "(' P1POPC> *Fatal* Error writing output atomic coordinate file ', a, /, ' Program Abort')");
    std::optional<RefinedModelFile> models;
    // A blank output name means the refinement runs and prints but writes no model file.
    if (!is_blank(refinement.pdbout))
        models.emplace(state.terminal, "P1POPC", trimmed(refinement.pdbout), refinement.pdbout,
                       trimmed(refinement.pdbinp), RefinedModelFileFormats{written, cannot_open, cannot_write});

    // The model-density grid lies in the look-up record from its second word on; the look-up cube
    // is not read after this task.
    const std::span<real> grid = state.xxpand.grid().subspan(1);
    P1pcWork work(state, grid);
    const svpeak& saved = state.svpeak;
    for (int p = 1; p <= peaks; ++p) {
        static const Format working("(' P1POPC> ', 'Working on rotation function peak ', i2)");
        working.write(state.terminal, {p});
        // Peaks already fitted (ipkfi set, within nfit) start from their stored angles; the others
        // from their grid point's search values.
        if (state.cntrol.ipkfi && p <= saved.nfit) {
            refinement.angov = saved.pkang[index(p - 1)];
        } else {
            const foundations::GridPoint point =
                foundations::pakind(saved.ipeak[index(p - 1)], state.slimtz.ngrid);
            refinement.angov = search_values(state.slimtz, point);
        }
        const Triple start = refinement.angov;
        for (std::size_t k = 0; k < 3; ++k) refinement.pcpar[k] = refinement.angov[k];

        // Stage 1 refines only pcpar[0..2]; the printed P1PC values are -pcval, the correlation
        // itself.
        const StageValues overall = pccgls(work, p, 1, 3);
        static const Format starting(
            "(/, 5x, 'For rotation function peak #', i3, //, 10x, 'The starting rotation angles are    ', "
            "3f10.2, ', P1PC ', f10.2)");
        starting.write(print, {p, start[0], start[1], start[2], -overall.start});
        for (std::size_t k = 0; k < 3; ++k) refinement.angov[k] = refinement.pcpar[k];
        static const Format after(
            "(/, 10x, 'The angles after overall refinement ', 3f10.2, ', P1PC ', f10.2)");
        after.write(print, {refinement.angov[0], refinement.angov[1], refinement.angov[2], -overall.final});

        if (refinement.ngroup >= 1) {
            // Each group's position is its centre turned by the refined overall rotation, and
            // every group starts at the overall angles with zero translation, so the group stage
            // begins from the placement the overall stage ended on.
            const Matrix3 r = search_rotation(state.angtyp, refinement.angov);
            for (int g = 1; g <= refinement.ngroup; ++g)
                refinement.gpos[index(g - 1)] = moved(r, state.atmdat.gcen[index(g - 1)]);
            for (int g = 1; g <= refinement.ngroup; ++g) {
                const std::size_t o = group_offset(g);
                for (std::size_t k = 0; k < 3; ++k) refinement.pcpar[o + k] = refinement.angov[k];
                if (g >= 2)
                    for (std::size_t k = 0; k < 3; ++k) refinement.pcpar[o + 3 + k] = 0.0f;
            }
            // Example: 3 groups give 6*3 - 3 = 15 parameters, 3 for group 1 and 6 each for groups
            // 2 and 3.
            const StageValues groups = pccgls(work, p, 2, 6 * refinement.ngroup - 3);
            static const Format group_value("(/, 10x, 'P1PC after individual group refinement ', f10.2, /)");
            group_value.write(print, {-groups.final});
            static const Format first_group("(15x, 'For group #', i2, ', rotation = ', 3f10.2)");
            // Group 1 has no translation parameters, so only its angles are printed.
            first_group.write(print, {1, refinement.pcpar[0], refinement.pcpar[1], refinement.pcpar[2]});
            static const Format other_group(
                "(15x, 'For group #', i2, ', rotation = ', 3f10.2, ', translation = ', 3f10.4)");
            for (int g = 2; g <= refinement.ngroup; ++g) {
                const std::size_t o = group_offset(g);
                other_group.write(
                    print, {g, refinement.pcpar[o], refinement.pcpar[o + 1], refinement.pcpar[o + 2],
                            refinement.pcpar[o + 3], refinement.pcpar[o + 4], refinement.pcpar[o + 5]});
            }
        }

        if (models) {
            // A model whose records would hold asterisks reads back as a model without that atom:
            // it is left out, and the run ends with status 1.
            std::ostringstream block;
            static const Format remarks(
                "('REMARK', /, 'REMARK Atomic model after P1PC refinement for RF peak #', i3, /, 'REMARK')");
            remarks.write(block, {p});
            // atmout writes the model for the final parameters into the block; an unfit atom keeps
            // the whole block for this peak out of the file.
            if (const auto unfit = atmout(state.atmdat, refinement, state.angtyp, block)) {
                models->leave_out(p, *unfit);
                state.model_file_lost = true;
            } else {
                // A later fatal end (a line search that does not converge) leaves this model complete.
                models->write(block.str());
            }
        }
    }
    // Closed once, after every peak has been refined.
    if (models) models->close();
}

}  // namespace kova

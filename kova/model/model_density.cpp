// The electron density of the atomic model on the transform grid: atmrho, the per-type density,
// its placement by slabs of planes and the gradient vector of one atom for the P1PC refinement.
#include "kova/model/model_density.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kova/model/atomic_model.hpp"

namespace kova {

namespace {

constexpr double radius_step = 0.3;
constexpr int radius_steps = 100;
constexpr double largest_radius = 30.0;
/// The radius ends where rho(0)/rho(r) first exceeds this.
constexpr double centre_to_edge_ratio = 500.0;

/// Relative slack of the radius test: a grid point on the radius, whose squared distance comes
/// out a rounding error above it, still receives density.
constexpr double radius_tolerance = 1e-6;

/// Nearest integer, halves away from zero.
long long nearest(double v) { return std::llround(v); }

int wrapped(long long index, int n) {
    const long long m = index % n;
    return static_cast<int>(m < 0 ? m + n : m);
}

}  // namespace

double AtomDensity::at(double r2) const {
    double rho = 0;
    for (std::size_t j = 0; j < 5; ++j) rho += amplitude[j] * std::exp(-exponent[j] * r2);
    return rho;
}

AtomDensity atom_density(int type, double b) {
    // A Gaussian a exp(-(b_j + B) s^2) in reciprocal space is, with s = |h|/2, the density
    // a (4 pi / B_j)^1.5 exp(-4 pi^2 r^2 / B_j), B_j = b_j + B.
    constexpr double pi = std::numbers::pi;
    const auto& c = scattering_types().tycoef[static_cast<std::size_t>(type - 1)];
    AtomDensity d;
    for (std::size_t j = 0; j < 5; ++j) {
        const double bj = j < 4 ? b + c[2 * j + 1] : b;
        const double aj = j < 4 ? c[2 * j] : c[8];
        d.amplitude[j] = aj * std::pow(4 * pi / bj, 1.5);
        d.exponent[j] = 4 * pi * pi / bj;
    }
    const double centre = d.at(0);
    d.rcut = largest_radius;
    for (int k = 1; k <= radius_steps; ++k) {
        const double r = radius_step * k;
        const double rho = d.at(r * r);
        if (rho <= 0 || centre / rho > centre_to_edge_ratio) {
            d.rcut = r;
            break;
        }
    }
    d.rcut_squared = d.rcut * d.rcut;
    return d;
}

namespace {

/// atmrho's box around one atom: per axis the nearest integers to N xf -+ N rcut / edge.
struct AtomBox {
    std::array<int, 3> n{};
    std::array<long long, 3> low{};
    std::array<long long, 3> high{};
    /// Crystal B's direct metric: a^2, b^2, c^2, 2bc cos alpha, 2ac cos beta, 2ab cos gamma.
    std::array<double, 6> g{};
    double limit = 0;
};

AtomBox atom_box(const AtomDensity& d, const Triple& xf, const foundations::fft3do& dimensions,
                 const foundations::celdim& cells) {
    AtomBox box;
    box.n = {dimensions.nx, dimensions.ny, dimensions.nz};
    for (std::size_t k = 0; k < 3; ++k) {
        const double centre = box.n[k] * static_cast<double>(xf[k]);
        const double half = box.n[k] * d.rcut / cells.cell[1][k];
        box.low[k] = nearest(centre - half);
        box.high[k] = nearest(centre + half);
    }
    for (std::size_t k = 0; k < 6; ++k) box.g[k] = cells.dmet[1][k];
    box.limit = d.rcut_squared * (1 + radius_tolerance);
    return box;
}

}  // namespace

void atmrho(const atmdat& model, int iatom, const Triple& xf, const foundations::fft3do& dimensions,
            const foundations::celdim& cells, std::vector<real>& grid) {
    const auto a = static_cast<std::size_t>(iatom - 1);
    const int type = model.itype[a];
    if (type < 1) return;
    const AtomDensity d = atom_density(type, static_cast<double>(model.xyzb[a][3]) + model.binc);
    add_atom_density(d, xf, dimensions, cells, grid, {0, dimensions.nz});
}

std::array<long long, 2> atom_plane_span(const AtomDensity& d, const Triple& xf, const foundations::fft3do& dimensions,
                                         const foundations::celdim& cells) {
    const AtomBox box = atom_box(d, xf, dimensions, cells);
    return {box.low[2], box.high[2]};
}

void add_atom_density(const AtomDensity& d, const Triple& xf, const foundations::fft3do& dimensions,
                      const foundations::celdim& cells, std::span<real> grid, const PlaneRange& planes) {
    const AtomBox box = atom_box(d, xf, dimensions, cells);
    const std::array<int, 3>& n = box.n;
    const std::array<double, 6>& g = box.g;
    // The first and last box index along z whose plane lies in the slab: nothing to add without.
    long long k_first = box.high[2] + 1, k_last = box.low[2] - 1;
    for (long long k = box.low[2]; k <= box.high[2]; ++k) {
        const int gk = wrapped(k, n[2]);
        if (gk < planes.first_plane || gk >= planes.end_plane) continue;
        k_first = std::min(k_first, k);
        k_last = k;
    }
    if (k_first > k_last) return;
    for (long long i = box.low[0]; i <= box.high[0]; ++i) {
        const double dx = static_cast<double>(i) / n[0] - xf[0];
        const int gi = wrapped(i, n[0]);
        for (long long j = box.low[1]; j <= box.high[1]; ++j) {
            const double dy = static_cast<double>(j) / n[1] - xf[1];
            const int gj = wrapped(j, n[1]);
            for (long long k = k_first; k <= k_last; ++k) {
                const int gk = wrapped(k, n[2]);
                if (gk < planes.first_plane || gk >= planes.end_plane) continue;
                const double dz = static_cast<double>(k) / n[2] - xf[2];
                // The squared length in crystal B's direct metric, in double so that a point on
                // the radius stays in.
                const double r2 = g[0] * dx * dx + g[1] * dy * dy + g[2] * dz * dz + g[3] * dy * dz +
                                  g[4] * dx * dz + g[5] * dx * dy;
                if (r2 > box.limit) continue;
                const auto point = (static_cast<std::size_t>(gk) * static_cast<std::size_t>(n[1]) +
                                    static_cast<std::size_t>(gj)) * static_cast<std::size_t>(n[0]) +
                                   static_cast<std::size_t>(gi);
                grid[2 * point] += static_cast<real>(d.at(r2));
            }
        }
    }
}

std::array<double, 3> atom_density_gradient(const AtomDensity& d, const Triple& xf,
                                            const foundations::fft3do& dimensions,
                                            const foundations::celdim& cells, std::span<const real> map) {
    const AtomBox box = atom_box(d, xf, dimensions, cells);
    const std::array<int, 3>& n = box.n;
    const std::array<double, 6>& g = box.g;
    std::array<double, 3> gradient{};
    for (long long i = box.low[0]; i <= box.high[0]; ++i) {
        const double dx = static_cast<double>(i) / n[0] - xf[0];
        const int gi = wrapped(i, n[0]);
        for (long long j = box.low[1]; j <= box.high[1]; ++j) {
            const double dy = static_cast<double>(j) / n[1] - xf[1];
            const int gj = wrapped(j, n[1]);
            for (long long k = box.low[2]; k <= box.high[2]; ++k) {
                const double dz = static_cast<double>(k) / n[2] - xf[2];
                const double r2 = g[0] * dx * dx + g[1] * dy * dy + g[2] * dz * dz + g[3] * dy * dz +
                                  g[4] * dx * dz + g[5] * dx * dy;
                if (r2 > box.limit) continue;
                const auto point = (static_cast<std::size_t>(wrapped(k, n[2])) * static_cast<std::size_t>(n[1]) +
                                    static_cast<std::size_t>(gj)) * static_cast<std::size_t>(n[0]) +
                                   static_cast<std::size_t>(gi);
                double slope = 0;
                for (std::size_t t = 0; t < 5; ++t)
                    slope += 2 * d.exponent[t] * d.amplitude[t] * std::exp(-d.exponent[t] * r2);
                const double w = map[point] * slope;
                // O^T r = O^T O (p/N - xf): the metric times the fractional difference.
                gradient[0] += w * (g[0] * dx + 0.5 * g[5] * dy + 0.5 * g[4] * dz);
                gradient[1] += w * (0.5 * g[5] * dx + g[1] * dy + 0.5 * g[3] * dz);
                gradient[2] += w * (0.5 * g[4] * dx + 0.5 * g[3] * dy + g[2] * dz);
            }
        }
    }
    return gradient;
}

}  // namespace kova

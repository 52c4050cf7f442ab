// The fast rotation function: coefficient products, Wigner sums, the section transform and the map.
#include "kova/rotation/fast_rotation_function.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <stdexcept>
#include <string>
#include <utility>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/numerics/search_map.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "kova/rotation/bessel_expansion.hpp"
#include "kova/rotation/locked_interpolation.hpp"
#include "kova/grids/search_region.hpp"
#include "kova/records/data_settings.hpp"

namespace kova {

using foundations::Format;
using Complex = std::complex<real>;
using ComplexDouble = std::complex<double>;

// The plan for edge n is built once here and shared by every call to frffft; an edge below 2 is
// rejected.
SectionTransform::SectionTransform(int n) : n_(n), plan_(n) {
    if (n < 2) throw std::invalid_argument("frffft: the edge must be at least 2");
}

// The complex array is transformed in place as interleaved reals, in two passes: first along the
// contiguous first index, then along the second, whose points lie 2n reals apart.
void SectionTransform::frffft(std::vector<Complex>& a) const {
    const std::ptrdiff_t n = n_;
    if (a.size() != static_cast<std::size_t>(n * n))
        throw std::invalid_argument("frffft: the array is not n x n");
    // Real and imaginary parts interleaved: positions count reals from 1 at the first real part.
    real* x = reinterpret_cast<real*>(a.data());
    real* y = x + 1;
    const std::ptrdiff_t extent = 2 * n * n - 1;
    // Along the first index: n lines of n contiguous points.
    foundations::cmplft(x, y, plan_, foundations::StrideDescriptor{extent, 2, 2 * n * n, 2 * n * n, 2 * n});
    // Along the second index: n lines whose points lie n apart.
    foundations::cmplft(x, y, plan_, foundations::StrideDescriptor{extent, 2 * n, 2 * n * n, 2 * n, 2});
}

// Each product is summed in double over n = 1 to nbzero(L), then stored as a float pair at its
// running-order position. In a self run, crystal_b is 1, so crystal A appears on both sides.
void gtclmm(State& state, const RunningOrder& order) {
    frfdat& fast = state.frfdat;
    const int crystal_b = state.cntrol.iself ? 1 : 2;
    // Two reals per running position; positions the loops do not reach stay zero.
    fast.clmm.assign(2 * order.size(), 0.0f);
    // a_L,-M,n = (-1)^M conj(a_LMn).
    const auto coefficient = [&fast](int crystal, int l, int m, int n) {
        const std::size_t at = almn_index(crystal, l, std::abs(m), n);
        const ComplexDouble a(fast.almnre[at], fast.almnim[at]);
        if (m >= 0) return a;
        // Only |M| is stored, so a negative M is rebuilt. For example, M = -3 gives -conj(a_L3n)
        // and M = -2 gives +conj(a_L2n).
        return (std::abs(m) % 2 == 0 ? 1.0 : -1.0) * std::conj(a);
    };
    for (int l = 2; l <= order.lbmax(); l += 2) {
        // nbzero is indexed by L/2 - 1, so L = 2 reads entry 0 and L = 4 reads entry 1.
        const int zeros = fast.nbzero[static_cast<std::size_t>(l / 2 - 1)];
        for (int m_prime = 0; m_prime <= l; m_prime += order.order_b()) {
            // M starts at the most negative multiple of order_a not below -L. For example, L = 6
            // with order_a = 4 runs M = -4, 0, 4.
            for (int m = -(l / order.order_a()) * order.order_a(); m <= l; m += order.order_a()) {
                ComplexDouble sum(0, 0);
                for (int n = 1; n <= zeros; ++n)
                    sum += coefficient(1, l, m, n) * std::conj(coefficient(crystal_b, l, m_prime, n));
                const std::size_t at = order.position(l, m_prime, m);
                fast.clmm[2 * at] = static_cast<real>(sum.real());
                fast.clmm[2 * at + 1] = static_cast<real>(sum.imag());
            }
        }
    }
}

// The M' >= 0 half is accumulated over L first. The M' < 0 half is then written by Hermitian
// symmetry, which makes the 2-D transform real; frfsum keeps only the real part.
void fill_section(const RunningOrder& order, const std::vector<real>& clmm, const std::vector<real>& dlmm,
                  int n, std::vector<Complex>& fmm) {
    fmm.assign(static_cast<std::size_t>(n) * static_cast<std::size_t>(n), Complex(0, 0));
    const auto cell = [n](int m_prime, int m) {
        // Negative indices wrap modulo n. For example, m = -3 with n = 128 lands in cell 125.
        const int p = (m_prime % n + n) % n;
        const int q = (m % n + n) % n;
        return static_cast<std::size_t>(p) + static_cast<std::size_t>(n) * static_cast<std::size_t>(q);
    };
    const int lbmax = order.lbmax();
    for (int l = 2; l <= lbmax; l += 2) {
        const int first_m = -(l / order.order_a()) * order.order_a();
        for (int m_prime = 0; m_prime <= l; m_prime += order.order_b()) {
            // The ++at step requires that entries for successive M at fixed L and M' are
            // consecutive in running order.
            std::size_t at = order.position(l, m_prime, first_m);
            for (int m = first_m; m <= l; m += order.order_a(), ++at) {
                const real d = dlmm[at];
                fmm[cell(m_prime, m)] += Complex(d * clmm[2 * at], d * clmm[2 * at + 1]);
            }
        }
    }
    // This is an assignment, not an addition, from the mirrored cell (-M', -M). Only M' and M that
    // are multiples of order_b and order_a are filled; every other cell keeps its zero.
    for (int m_prime = -lbmax; m_prime <= -1; ++m_prime) {
        if ((-m_prime) % order.order_b() != 0) continue;
        for (int m = -lbmax; m <= lbmax; ++m) {
            if (m % order.order_a() != 0) continue;
            fmm[cell(m_prime, m)] = std::conj(fmm[cell(-m_prime, -m)]);
        }
    }
}

void frfsum(State& state) {
    // Each crystal's coefficients come from its reflection file: without one there is nothing to combine.
    const std::string missing = find_missing_crystal(state);
    if (!missing.empty()) {
        static const Format no_file(
            "(/, ' FRFSUM> *Fatal* ', 'No reflection file has been specified for Crystal ', a, /, "
            "' PROGRAM ABORT')");
        foundations::raise_fatal(foundations::FatalKind::terminate,
                                 foundations::split_lines(no_file.render({missing})));
    }
    // Sections are computed directly on the user's grid only for an unlocked Eulerian ZYZ search.
    // Every other case computes the full 0 to 180 degree grid and converts it afterwards.
    const bool direct = state.loksym.nloc < 2 && state.angtyp.srchty == "E" && state.angtyp.eulcon == "ZYZ";
    int sections = fast_full_sections;
    std::vector<real> theta2;
    if (direct) {
        cklmts(state, 1);
        // theta2 of section i is start + (i - 1) * step, taken from slim[1]. For example, start 0,
        // step 5 and 37 sections give 0 to 180 degrees.
        sections = state.slimtz.ngrid[1];
        for (int i = 1; i <= sections; ++i)
            theta2.push_back(state.slimtz.slim[1][0] + static_cast<real>(i - 1) * state.slimtz.slim[1][2]);
    } else {
        // 61 sections 3 degrees apart: 0, 3, ..., 180.
        for (int i = 1; i <= sections; ++i) theta2.push_back(static_cast<real>(i - 1) * 3.0f);
    }
    frfdat& fast = state.frfdat;
    const RunningOrder order(fast.lbmax, fast.nzsym[0], fast.nzsym[1]);
    gtclmm(state, order);
    const WignerTables tables(order);
    const SectionTransform transform(fast_section_edge);

    static const Format count("(' FRFSUM> Number of sections in theta_2 ', i5)");
    count.write(state.terminal, {sections});

    const std::array<int, 3> ngrid =
        direct ? state.slimtz.ngrid
               : std::array<int, 3>{fast_section_edge, fast_full_sections, fast_section_edge};
    kova::allocate_map(state.memory, foundations::MapLayout{ngrid}.points());
    auto& map = state.memory.rfmap;
    const foundations::MapView grid_map(map, ngrid);
    // Each map row copies the first ngrid[0] entries of a 128-wide transformed line, and each
    // section reads at most 128 lines. Larger theta1 or theta3 extents would therefore read past
    // the section.
    if (grid_map.layout().points() > static_cast<std::int64_t>(map.size()) || ngrid[0] > fast_section_edge ||
        ngrid[2] > fast_section_edge) {
        throw std::logic_error("frfsum: the map does not fit the map area");
    }

    struct Scratch {
        std::vector<double> values;
        std::vector<real> dlmm;
        std::vector<Complex> fmm;
    };
    const int threads = std::max(1, state.threads);
    // One scratch set per worker lets sections run concurrently; clmm, tables and transform are
    // only read inside the loop.
    std::vector<Scratch> scratch(static_cast<std::size_t>(threads));
    for (Scratch& own : scratch) {
        own.values.resize(order.size());
        own.dlmm.resize(order.size());
        own.fmm.resize(static_cast<std::size_t>(fast_section_edge) * fast_section_edge);
    }
    const std::vector<real>& clmm = fast.clmm;
    const auto body = [&](std::int64_t first, std::int64_t last, int worker) {
        Scratch& own = scratch[static_cast<std::size_t>(worker)];
        for (std::int64_t s = first; s < last; ++s) {
            gtdlmm(tables, theta2[static_cast<std::size_t>(s)], own.values, own.dlmm);
            fill_section(order, clmm, own.dlmm, fast_section_edge, own.fmm);
            transform.frffft(own.fmm);
            // frfsav: theta1 along the first index, theta3 along the second.
            const int section = static_cast<int>(s) + 1;
            // Transformed element (p, q) sits at p + 128 q, so line q = j3 - 1 holds the theta1
            // values for theta3 index j3.
            for (int j3 = 1; j3 <= ngrid[2]; ++j3) {
                // The map's row of theta1 values runs along the first grid index.
                real* row = &grid_map(1, section, j3);
                const Complex* transformed =
                    own.fmm.data() + static_cast<std::size_t>(fast_section_edge) * static_cast<std::size_t>(j3 - 1);
                for (int j1 = 0; j1 < ngrid[0]; ++j1) row[j1] = transformed[j1].real();
            }
        }
    };
    static const Format progress("(' FRFSUM> Completed ', i2, ' sections')");
    const auto done = [&](std::int64_t first, std::int64_t last) {
        // A finished chunk of sections first+1 to last reports each multiple of 10 it contains.
        // For example, a chunk from 0 to 12 prints 10.
        for (std::int64_t s = first + 1; s <= last; ++s)
            if (s % 10 == 0) progress.write(state.terminal, {static_cast<int>(s)});
    };
    foundations::parallel_for(sections, foundations::ParallelLoop{threads, 1}, body, done);

    // Only the full 128 x 61 x 128 grid is handed to orflrf to derive the locked, polar or ZXZ
    // map.
    if (!direct) orflrf(state);
}

}  // namespace kova

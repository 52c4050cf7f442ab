// The model-density grid with its per-term positions and scale factors (inifft), and the
// coefficient map of a translation search with its report (chkfft).
#include "kova/grids/fourier_grids.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdlib>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/crystal/cell.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/numerics/fourier_grid.hpp"
#include "foundations/crystal/packed_indices.hpp"
#include "kova/records/reflection_files.hpp"
#include "foundations/crystal/symmetry.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::fft3do;
using foundations::Format;
using foundations::Hkl;

namespace {

/// The larger of |minimum| and |maximum| of h, k and l in crystal A's index extremes.
std::array<int, 3> largest_indices(const acryst& a) {
    std::array<int, 3> index{};
    for (std::size_t m = 0; m < 3; ++m) index[m] = std::max(std::abs(a.hklmm[0][m]), std::abs(a.hklmm[1][m]));
    return index;
}

/// Raises std::logic_error when (h, k, l) lies beyond the indices the grid was chosen for: its
/// grid position would alias another index.
void check_within_grid(const Hkl& hkl, const fft3do& grid, const char* routine) {
    if (std::abs(hkl[0]) > grid.hmax || std::abs(hkl[1]) > grid.kmax || std::abs(hkl[2]) > grid.lmax)
        throw std::logic_error(std::string(routine) +
                               ": an index lies beyond the index extremes of the grid");
}

/// (h, k, l) turned to h >= 0 (all three negated when h < 0); true when it was turned.
bool turn_to_positive_h(Hkl& hkl) {
    if (hkl[0] >= 0) return false;
    for (int& i : hkl) i = -i;
    return true;
}

/// The larger of |minimum| and |maximum| of h, k and l over the first `count` terms of a list.
/// The model grid is chosen for the terms it receives: the P1 expansion of a trigonal or hexagonal
/// crystal reaches |h| + |k|, beyond the indices of the file.
std::array<int, 3> largest_indices(const std::vector<Hkl>& terms, std::size_t count) {
    std::array<int, 3> index{};
    for (std::size_t t = 0; t < count; ++t) {
        for (std::size_t m = 0; m < 3; ++m) index[m] = std::max(index[m], std::abs(terms[t][m]));
    }
    return index;
}

/// A grid offset (from 0) as a position counted from 1.
int position(std::size_t offset) {
    return static_cast<int>(offset + 1);
}

}  // namespace

void inifft(State& state) {
    memory& work = state.memory;
    const auto count = static_cast<std::size_t>(std::max(state.bcryst.nbig, 0));
    if (count > work.bhkl.size())
        throw std::logic_error("inifft: more large terms than crystal B's list holds");
    const std::array<int, 2> laue = foundations::gtlaue(state.spgcym, state.cntrol.iself != 0);
    const auto chosen = foundations::choose_model_density_grid(largest_indices(work.bhkl, count), laue[1],
                                                               state.cntrol.igltf != 0, state.acryst.dmin);
    if (!chosen) {
        static const Format too_large(
            "(' INIFFT> *Fatal* ', 'Program array size not big enough', /, ' Program Abort')");
        foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(too_large.render()));
    }
    const fft3do& grid = state.fft3do = chosen->grid;
    state.atmdat.binc = chosen->binc;

    static const Format indices("(' INIFFT> ', 'Maximum reflection index ', 3i4)");
    indices.write(state.terminal, {grid.hmax, grid.kmax, grid.lmax});
    static const Format points("(' INIFFT> ', 'Number of grid points in the electron density map ', 3i4)");
    points.write(state.terminal, {grid.nx, grid.ny, grid.nz});
    static const Format increment(
        "(' INIFFT> ', 'Atomic B values incremented by', f6.1, ' for the FFT calculation')");
    increment.write(state.terminal, {state.atmdat.binc});

    if (count == 0) return;
    kova::allocate_a_list(work);
    kova::allocate_c_list(work);
    const double per_point =
        double{state.celdim.volume} / (static_cast<double>(grid.nx) * grid.ny * static_cast<double>(grid.nz));
    const double binc = state.atmdat.binc;
    for (std::size_t t = 0; t < count; ++t) {
        Hkl& hkl = work.bhkl[t];
        turn_to_positive_h(hkl);
        check_within_grid(hkl, grid, "inifft");
        const auto [h, k, l] = hkl;
        const int mate = h == 0 ? position(foundations::hermitian_grid_offset(grid, 0, -k, -l)) : -1;
        work.chkl[t] = {position(foundations::complex_grid_offset(grid, h, k, l)),
                        position(foundations::hermitian_grid_offset(grid, h, k, l)), mate};
        const double s2 = foundations::gtresl(h, k, l, 2, state.celdim);
        work.aphase[t] = static_cast<real>(per_point * std::exp(binc * s2 / 4.0));
    }
}

bool compute_coefficient_map(State& state) {
    const std::array<int, 3> extent = largest_indices(state.acryst);
    static const Format indices("(' CHKFFT> ', 'Maximum h, k, l index ', 3i4)");
    const auto chosen = foundations::choose_coefficient_map_grid(extent);
    if (!chosen) {
        static const Format too_many(
            "(' CHKFFT> *Warning* ', 'Too many grid points in map', /, ' CHKFFT> ', 'FFT will not be carried out')");
        // The print file keeps the reason why its listing has no map.
        for (std::ostream* out : {&state.terminal, static_cast<std::ostream*>(&state.print)}) {
            indices.write(*out, {extent[0], extent[1], extent[2]});
            too_many.write(*out);
        }
        return false;
    }
    const fft3do& grid = state.fft3do = *chosen;
    // The grid lies in the look-up record from its second word on.
    const std::span<real> words = state.xxpand.grid().subspan(1);
    const std::size_t points =
        static_cast<std::size_t>(grid.nx) * grid.ny * static_cast<std::size_t>(grid.nz);
    std::fill_n(words.begin(), points, 0.0f);
    indices.write(state.terminal, {grid.hmax, grid.kmax, grid.lmax});
    static const Format sizes("(' CHKFFT> ', 'Number of grid points in the Fourier transform ', 3i4)");
    sizes.write(state.terminal, {grid.nx, grid.ny, grid.nz});

    // Each coefficient is stored (not added) at its index turned to h >= 0, where a turned index
    // takes the conjugate value; on the plane h = 0 its mate (0, -k, -l) takes the conjugate too.
    // The coefficient list itself is left as it is.
    const memory& work = state.memory;
    const auto count = static_cast<std::size_t>(std::max(state.tfuncn.ntfref, 0));
    if (count > work.apack.size())
        throw std::logic_error("chkfft: more coefficients than crystal A's list holds");
    for (std::size_t c = 0; c < count; ++c) {
        const Hkl hkl = foundations::unpack_hkl(work.apack[c]);
        check_within_grid(hkl, grid, "chkfft");
        foundations::store_hermitian_coefficient(words, grid, hkl, work.aint[c], work.aphase[c]);
    }
    foundations::fft3dd(words, grid);
    return true;
}

}  // namespace kova

// refgen: the reflection list generated from the cell, the symmetry and RESO.
#include "zu/structure_factors/generated_reflections.hpp"

#include <cmath>
#include <ostream>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "zu/data/asymmetric_unit.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/data/observed_reflections.hpp"

namespace zu {

using foundations::Format;

// Builds the reflection list by scanning l from 0 to lmax, then k, then h, over bounds taken from
// the reciprocal cell and dmin. Each index is kept if it lies in the asymmetric unit, falls inside
// the 1/d^2 range and is not extinct. Kept indices are packed with shell and flag 0 and get both
// values 100. The list stops at MAXREF entries with a warning, and an empty list aborts the run.
void refgen(State& state) {
    const celdim& cells = state.celdim;
    obsdat& data = state.obsdat;
    const spgcym& symmetry = state.spgcym;
    const double volume = cells.volume;
    const auto sine_of = [](double cosine) { return std::sqrt(std::max(0.0, 1.0 - cosine * cosine)); };
    const auto& r = cells.rcell;
    // The largest index along each axis is the edge over dmin: V b* c* sin(alpha*) = a.
    const int hmax = static_cast<int>(volume * r[1] * r[2] * sine_of(r[3]) / data.dmin + 1.0);
    const int kmax = static_cast<int>(volume * r[0] * r[2] * sine_of(r[4]) / data.dmin + 1.0);
    const int lmax = static_cast<int>(volume * r[0] * r[1] * sine_of(r[5]) / data.dmin + 1.0);
    const int kmin = symmetry.nsym > 1 ? 0 : -kmax;
    const int hmin = (symmetry.nsym < 4 || symmetry.laue == 14 || symmetry.laue == 15) ? -hmax : 0;
    static const Format extremes("(' REFGEN> ','Minimum and maximum indices : ',3i4,3x,3i4)");
    extremes.write(state.terminal, {hmin, kmin, 0, hmax, kmax, lmax});
    // The order is hmin, hmax, kmin, kmax, lmin, lmax; fftsum takes the absolute extremes of each
    // pair when it sizes its grid.
    data.hklmm = {hmin, hmax, kmin, kmax, 0, lmax};

    // With dmax = 10 and dmin = 2.5 the kept range is 0.01 <= s2 <= 0.16.
    const real s2_low = 1.0f / (data.dmax * data.dmax);
    const real s2_high = 1.0f / (data.dmin * data.dmin);
    const auto& m = cells.rmet;
    data.packed_index.clear();
    data.values.clear();
    bool full = false;
    for (int l = 0; l <= lmax && !full; ++l) {
        for (int k = kmin; k <= kmax && !full; ++k) {
            // 1/d^2 along the row is smallest at this h; past it, once beyond the limit, it only grows.
            const double h_nearest = -(static_cast<double>(m[4]) * l + static_cast<double>(m[5]) * k) / (2.0 * m[0]);
            for (int h = hmin; h <= hmax; ++h) {
                const Hkl hkl{h, k, l};
                const real s2 = gtresl(cells, hkl);
                // Before h_nearest the value still falls as h grows, so an index too far out there
                // is only skipped by the range test below; past it, nothing later in the row can
                // come back inside.
                if (s2 > s2_high && h > h_nearest) break;
                if (!chkasu(symmetry, cells.cell[5], hkl)) continue;
                if (s2 < s2_low || s2 > s2_high) continue;
                if (extnct(symmetry, hkl)) continue;
                const int packed = pakhkl(hkl, 0, 0);
                // The test runs before the push, so the list keeps exactly MAXREF entries, and the
                // first index beyond them sets full, which ends all three loops.
                if (static_cast<int>(data.packed_index.size()) == MAXREF) {
                    static const Format warning(
                        "(' REFGEN> *Warning* ','Too many reflections. Only the ','first ',i6,' reflections saved')");
                    warning.write(state.terminal, {MAXREF});
                    full = true;
                    break;
                }
                data.packed_index.push_back(packed);
                data.values.push_back({100.0f, 100.0f, foundations::not_computed});
            }
        }
    }
    data.nref = data.nrefin = static_cast<int>(data.packed_index.size());
    if (!full) {
        static const Format generated("(' REFGEN> ',i6,' reflection indices generated')");
        generated.write(state.terminal, {data.nref});
    }
    if (data.nref == 0) {
        // A run without a single reflection would write an empty file and report success.
        static const Format none(
            "(' REFGEN> *Fatal* ','No reflection lies within the resolution range',/,' PROGRAM ABORT')");
        foundations::raise_fatal(foundations::FatalKind::terminate, foundations::split_lines(none.render()));
    }
}

}  // namespace zu

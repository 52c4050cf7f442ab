// zu's reciprocal asymmetric unit and the absences of the lattice centring.
#include "zu/data/asymmetric_unit.hpp"

#include <algorithm>
#include <cmath>

#include "foundations/crystal/symmetry.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"

namespace zu {

using foundations::at;
using foundations::Format;

namespace {

/// Whether hkl, which passes the rules of its Laue class, is the member of its orbit that the unit
/// leaves out on a boundary plane where those rules let two members through. The member kept is
/// the one the usual indexing of data files holds where there is one: h >= 0 on l = 0 in 2/m
/// (b unique), (0, k, l) rather than (h, 0, l) in 4/m and 6/m.
bool is_second_boundary_member(int laue, const Hkl& hkl) {
    const int h = hkl[0], k = hkl[1], l = hkl[2];
    switch (laue) {
        case 2: return l == 0 && h < 0;                         // (-h, k, 0) beside (h, k, 0)
        case 5:
        case 9: return k == 0 && h > 0;                         // (h, 0, l) beside (0, h, l)
        case 7: return l == 0 && (h < 0 || (k == 0 && h > 0));  // l = 0 kept as in 6/m
        case 8: return l == 0 && h < k;                         // (h, k, 0) beside (k, h, 0)
        case 11: return h == l && k < l;                        // (h, k, h) beside (h, h, k)
        case 14: return k == 0 && h < 0 && -h > l;              // (-a, 0, b) beside (-b, 0, a), a > b
        case 15: return l == 0 && h < 0;                        // (-h, h + k, 0) beside (h, k, 0)
        default: return false;
    }
}

}  // namespace

bool chkasu(const spgcym& symmetry, real gamma, const Hkl& hkl) {
    const int h = hkl[0], k = hkl[1], l = hkl[2];
    const int n = symmetry.nsym, laue = symmetry.laue;
    if (l < 0) return false;
    if (n > 1 && k < 0) return false;
    if (laue == 7 && h < 0 && -h >= k) return false;
    if (laue == 13) {
        if (h >= 0 && (h > l || k > l || (h == l && k < l))) return false;
        if (h < 0 && l == 0) return false;
    }
    if (h < 0) {
        if (laue == 15) {
            if (-2 * h > k) return false;
        } else if (laue == 14) {
            if (k > l) return false;
        } else if (n > 3) {
            return false;
        }
    }
    if (laue == 15 && h > k) return false;
    if (laue == 14 && h >= 0 && (h > k || k > l)) return false;
    if (n > 7 && h < k) return false;
    if (n == 24 && k < l) return false;
    if (n == 12 && gamma < 100.0f && h < l) return false;
    if (l == 0 && k < 0) return false;
    if (l == 0 && k == 0 && h < 0) return false;
    // A two-fold along c: the half-line h < 0 of each row (0 k l) holds the mates of h > 0.
    if (k == 0 && h < 0 && n == 2 && laue == 3) return false;
    return !is_second_boundary_member(laue, hkl);
}

void cmnasu(const spgcym& symmetry, real gamma, Hkl& hkl, real& phase) {
    const int n = symmetry.nsym;
    for (int i = 1; i <= 2 * n; ++i) {
        const bool friedel = i > n;
        const Hkl v = friedel ? Hkl{-hkl[0], -hkl[1], -hkl[2]} : hkl;
        const auto op = static_cast<std::size_t>(friedel ? i - n - 1 : i - 1);
        const auto& r = symmetry.irot[op];
        Hkl equivalent{};
        // The row vector v times the rotation: h'_j = sum over m of v_m R(m, j).
        for (int j = 0; j < 3; ++j) {
            equivalent[static_cast<std::size_t>(j)] = v[0] * at(r, 1, j + 1) + v[1] * at(r, 2, j + 1) + v[2] * at(r, 3, j + 1);
        }
        if (!chkasu(symmetry, gamma, equivalent)) continue;
        const auto& t = symmetry.itrn[op];
        // Phase shift of the translation t/12: -2 pi h.t/12, that is -30 h.t degrees.
        const real shift = -30.0f * static_cast<real>(v[0] * t[0] + v[1] * t[1] + v[2] * t[2]);
        real reduced = std::fmod(friedel ? shift - phase : shift + phase, 360.0f);
        if (reduced < 0.0f) reduced += 360.0f;
        if (reduced >= 360.0f) reduced -= 360.0f;
        hkl = equivalent;
        phase = reduced;
        return;
    }
    static const Format message(
        "(' CMNASU> *Fatal* ','Unable to reduce reflection ',3i4,' to the asymmetric unit.',/,' PROGRAM ABORT')");
    foundations::raise_fatal(foundations::FatalKind::terminate,
                             foundations::split_lines(message.render({hkl[0], hkl[1], hkl[2]})));
}

bool extnct(const spgcym& symmetry, const Hkl& hkl) {
    const int h = hkl[0], k = hkl[1], l = hkl[2];
    const auto odd = [](int v) { return v % 2 != 0; };
    switch (symmetry.latt) {
        case 2: return odd(k + l);
        case 3: return odd(h + l);
        case 4: return odd(h + k);
        case 5: return odd(h + k) || odd(h + l) || odd(k + l);
        case 6: return odd(h + k + l);
        case 7: return (k + l - h) % 3 != 0;
        default: return false;
    }
}

foundations::SeenReflections seen_reflections(const spgcym& symmetry, bool friedel_only) {
    // The shared set reads a crystal's operators from kova's record of crystals: zu's crystal
    // stands there as crystal 1, with no operators (the identity alone) for friedel_only.
    static_assert(MAXSYM == foundations::max_symmetry_operators);
    foundations::spgcym crystal;
    if (!friedel_only) {
        crystal.nsym[0] = std::clamp(symmetry.nsym, 0, MAXSYM);
        for (std::size_t k = 0; k < static_cast<std::size_t>(crystal.nsym[0]); ++k)
            crystal.irot[0][k] = symmetry.irot[k];
    }
    return foundations::SeenReflections(crystal, 1);
}

}  // namespace zu

// Interim stand-ins for the observed-data stage's reflection rules (see the header).
#include "zu/interim_reflection_rules.hpp"

#include <cmath>
#include <cstdint>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"

namespace zu::interim {

using foundations::Format;

// l is made non-negative by taking the Friedel mate, and h and k are offset by 250 to fall in 0 to
// 500. The sum is scaled by 22 so that shell (0 to 10) and flag (0 or 1) fit in 2 shell + flag.
// For example, (1, 0, 0) with shell 0 and flag 0 packs to (251 + 501 x 250) x 22 = 2761022.
int pack_index(const Hkl& hkl, int shell, int flag) {
    Hkl h = hkl;
    if (h[2] < 0) h = {-h[0], -h[1], -h[2]};
    const std::int64_t packed =
        (static_cast<std::int64_t>(h[0] + 250) + 501LL * (h[1] + 250) + 251001LL * h[2]) * 22 + 2LL * shell + flag;
    // The check refuses h or k outside -250 to 250, an l large enough to pass INT32_MAX, and a
    // result of 0 or less, such as (-250, -250, 0) with shell 0 and flag 0.
    if (h[0] + 250 < 0 || h[0] + 250 > 500 || h[1] + 250 < 0 || h[1] + 250 > 500 || packed <= 0 ||
        packed > INT32_MAX) {
        static const Format message(
            "(' PAKHKL> *Fatal* ','Can not pack this index - ',3i5,', MAXH, K, and/or L may be too small',/,"
            "' PAKHKL> ','Current maximum H, K, L   ',3i5,/,' PROGRAM ABORT')");
        foundations::raise_fatal(foundations::FatalKind::terminate,
                                 foundations::split_lines(message.render({h[0], h[1], h[2], MAXH, MAXK, MAXL})));
    }
    return static_cast<int>(packed);
}

bool in_asymmetric_unit(const spgcym& symmetry, real gamma, const Hkl& hkl) {
    const int h = hkl[0], k = hkl[1], l = hkl[2];
    const int n = symmetry.nsym, laue = symmetry.laue;
    // Indices with negative l are always refused; the later tests cut the region down by Laue code
    // and by the number of operators.
    if (l < 0) return false;
    if (n > 1 && k < 0) return false;
    if (laue == 7 && h < 0 && -h >= k) return false;
    if (laue == 13) {
        if (h >= 0 && (h > l || k > l || (h == l && k < l))) return false;
        if (h < 0 && l == 0) return false;
    }
    if (h < 0) {
        if (laue == 15 ? -2 * h > k : laue == 14 ? k > l : n > 3) return false;
    }
    if (laue == 15 && h > k) return false;
    if (laue == 14 && h >= 0 && (h > k || k > l)) return false;
    if (n > 7 && h < k) return false;
    if (n == 24 && k < l) return false;
    if (n == 12 && gamma < 100.0f && h < l) return false;
    // On the l = 0 plane only k > 0, or k = 0 with h >= 0, is kept, so a Friedel pair keeps only
    // one member.
    if (l == 0 && k < 0) return false;
    if (l == 0 && k == 0 && h < 0) return false;
    if (k == 0 && h < 0 && n == 2 && laue == 3) return false;
    return true;
}

void move_to_asymmetric_unit(const spgcym& symmetry, real gamma, Hkl& hkl, real& phase) {
    const int n = symmetry.nsym;
    // Operators 1 to n are tried on hkl and n + 1 to 2n on its Friedel mate; the first image
    // accepted wins, so the order of the operators decides which equivalent is returned.
    for (int i = 1; i <= 2 * n; ++i) {
        const bool mate = i > n;
        const int op = mate ? i - n : i;
        const Hkl v = mate ? Hkl{-hkl[0], -hkl[1], -hkl[2]} : hkl;
        const IntegerMatrix3& r = symmetry.irot[static_cast<std::size_t>(op - 1)];
        Hkl e{};
        for (int j = 1; j <= 3; ++j) {
            // The image is the row vector v times the rotation matrix.
            for (int m = 1; m <= 3; ++m) e[static_cast<std::size_t>(j - 1)] += v[static_cast<std::size_t>(m - 1)] * foundations::at(r, m, j);
        }
        if (!in_asymmetric_unit(symmetry, gamma, e)) continue;
        const Twelfths& t = symmetry.itrn[static_cast<std::size_t>(op - 1)];
        // The translations are in twelfths, and 360/12 = 30 degrees per twelfth: t = (0, 0, 6)
        // with v = (0, 0, 1) gives s = -180.
        const real s = -30.0f * static_cast<real>(v[0] * t[0] + v[1] * t[1] + v[2] * t[2]);
        // A Friedel mate takes the negated phase.
        real p = mate ? s - phase : s + phase;
        // fmod keeps the sign of its argument, so a negative result is lifted into 0 to 360.
        p = std::fmod(p, 360.0f);
        if (p < 0.0f) p += 360.0f;
        hkl = e;
        phase = p;
        return;
    }
    static const Format message(
        "(' CMNASU> *Fatal* ','Unable to reduce reflection ',3i4,' to the asymmetric unit.',/,' PROGRAM ABORT')");
    foundations::raise_fatal(foundations::FatalKind::terminate,
                             foundations::split_lines(message.render({hkl[0], hkl[1], hkl[2]})));
}

bool is_centring_absent(int latt, const Hkl& hkl) {
    const int h = hkl[0], k = hkl[1], l = hkl[2];
    const auto odd = [](int v) { return v % 2 != 0; };
    // Each centring code has its own parity or modulo-3 condition; any other code extinguishes
    // nothing.
    switch (latt) {
        case 2: return odd(k + l);
        case 3: return odd(h + l);
        case 4: return odd(h + k);
        case 5: return odd(h + k) || odd(h + l) || odd(k + l);
        case 6: return odd(h + k + l);
        case 7: return (k + l - h) % 3 != 0;
        default: return false;
    }
}

bool in_symmetry_molecule_list(const slimtz& limits, int nsym, int k) {
    // The scan is also bounded by MAXSYM, so an nsym larger than the list cannot index past it.
    for (int i = 0; i < nsym && i < MAXSYM; ++i) {
        const int entry = limits.symmetry_molecules[static_cast<std::size_t>(i)];
        if (entry == 0) return false;
        if (entry == k) return true;
    }
    return false;
}

}  // namespace zu::interim

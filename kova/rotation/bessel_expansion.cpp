// Spherical Bessel functions, their zeros and table, the fast-function set-up and the
// Fourier-Bessel coefficients of the data.
#include "kova/rotation/bessel_expansion.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/numerics/matrix.hpp"
#include "foundations/crystal/p1_expansion.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/crystal/symmetry.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;
using foundations::FormatValue;
using foundations::raise_fatal;
using foundations::split_lines;

namespace {

/// 2 pi in single precision, as the radius check and the listing use it.
constexpr real two_pi_single = 6.2831855f;
/// Spacing of the Bessel table samples.
constexpr double bessel_table_step = 0.2;

// Rows are half-orders and columns are samples, with the sample index varying fastest; both
// arguments count from 1. For example, half_order 2 with sample 1 lands at bessel_samples, the
// first entry of order L = 4.
std::size_t table_index(int half_order, int sample) {
    return static_cast<std::size_t>(half_order - 1) * bessel_samples + static_cast<std::size_t>(sample - 1);
}

}  // namespace

// Packs every M from 0 to L for each even L into consecutive pair slots, starting at (L/2)^2 - 1.
// L = 2 takes slots 0..2, L = 4 takes 3..7 and L = 6 takes 8..14. The zero index varies fastest,
// and each crystal owns a slice of fast_order_pairs * fast_orders entries.
std::size_t almn_index(int crystal, int order, int m, int zero) {
    const int pair = (order / 2) * (order / 2) - 1 + m;
    return static_cast<std::size_t>(crystal - 1) * fast_order_pairs * fast_orders +
           static_cast<std::size_t>(pair) * fast_orders + static_cast<std::size_t>(zero - 1);
}

// j0 and j1 come from their closed forms. j2 is written out directly, and the loop applies j_l =
// (2l - 1)/x j_(l-1) - j_(l-2) from l = 3 upward. Every branch divides by x, so x must be nonzero.
double gtbess(int order, double x) {
    const double s = std::sin(x);
    const double c = std::cos(x);
    const double j0 = s / x;
    if (order == 0) return j0;
    const double j1 = s / (x * x) - c / x;
    if (order == 1) return j1;
    double before = j1;
    double current = (3.0 / (x * x) - 1.0) * s / x - 3.0 * c / (x * x);
    for (int l = 3; l <= order; ++l) {
        const double next = (2.0 * l - 1.0) / x * current - before;
        before = current;
        current = next;
    }
    return current;
}

// For each even order L = 2 * half, the scan samples j_L at L + 0.01 s. It records a zero each
// time the sign (taking 0 as positive) differs from the previous sample, and stops after
// fast_orders zeros.
void gtzero(State& state) {
    static const Format message("(' GTZERO> Calculating Bessel function zeros')");
    message.write(state.terminal);
    frfdat& fast = state.frfdat;
    for (int half = 1; half <= fast_orders; ++half) {
        const int order = 2 * half;
        // x grows from L by 0.01 before every evaluation; counting steps keeps x free of drift.
        long step = 0;
        const auto x_at = [order](long s) {
            return static_cast<double>(order) + 0.01 * static_cast<double>(s);
        };
        step += 1;
        bool positive = gtbess(order, x_at(step)) >= 0;
        int found = 0;
        while (found < fast_orders) {
            step += 1;
            const double x = x_at(step);
            const bool now_positive = gtbess(order, x) >= 0;
            if (now_positive != positive) {
                found += 1;
                // Stores the midpoint of the step that bracketed the sign change. For example, a
                // change first seen at x = L + 0.37 is stored as L + 0.365.
                fast.besszr_at(half, found) = static_cast<real>(x - 0.005);
                positive = now_positive;
            }
        }
    }
}

// The sample count is trunc(xmax / 0.2 + 3). For example, xmax = 20.1 gives 103 samples, which
// must fit in bessel_samples. The whole table is cleared first, so orders above lbmax, samples
// above nsamp and the untouched low samples all read as 0.
void sphbes(State& state, double xmax) {
    frfdat& fast = state.frfdat;
    const int nsamp = static_cast<int>(xmax / bessel_table_step + 3.0);
    if (nsamp > bessel_samples) {
        static const Format too_small(
            "(' SPHBES> *Fatal* Need to increase the dimension of the BESTBL array', /, ' Program Abort')");
        raise_fatal(FatalKind::terminate, split_lines(too_small.render()));
    }
    fast.bestbl.assign(static_cast<std::size_t>(fast_orders) * bessel_samples, 0.0f);
    for (int order = 2; order <= fast.lbmax; order += 2) {
        const int half = order / 2;
        // first is the sample whose argument 0.2 (first - 1) equals L. For example, L = 4 gives
        // first = 21 at x = 4.0. The table is filled upward from there without a stop.
        const int first = static_cast<int>(5.0 * order + 1.5);
        for (int i = first; i <= nsamp; ++i) {
            fast.bestbl[table_index(half, i)] = static_cast<real>(gtbess(order, bessel_table_step * (i - 1)));
        }
        // Below x = L the function falls off fast: stop at the first value below 1.0e-7 and leave
        // zeros under it (the upward recurrence loses its accuracy further down).
        for (int i = first - 1; i >= 2; --i) {
            // Sample 1 (x = 0) is never evaluated and stays 0, which keeps gtbess away from its
            // division by zero. The value that falls to 1.0e-7 or below is still stored before the
            // loop stops.
            const double j = gtbess(order, bessel_table_step * (i - 1));
            fast.bestbl[table_index(half, i)] = static_cast<real>(j);
            if (std::fabs(j) <= 1.0e-7) break;
        }
    }
}

// The zeros must exist before the radius check, because the check compares against the first zero
// of the highest order.
void chkfrf(State& state) {
    frfdat& fast = state.frfdat;
    std::ostream& print = state.print;
    static const Format starting("(' CHKFRF> Fast rotation function calculation')");
    starting.write(state.terminal);
    fast.maxord = 60;
    fast.frstep = 2.8125f;
    gtzero(state);

    real& radius = state.slimtz.radius;
    const real dmin = state.acryst.dmin;
    const real last_first_zero = fast.besszr_at(fast_orders, 1);
    // The argument 2 pi radius / dmin must not exceed the first zero of the highest order.
    // Otherwise the radius is cut to a whole number. For example, dmin 3.0 with a zero of 63.0
    // allows 3 * 63 / 6.2832 = 30.08, so the radius becomes 30.
    if (two_pi_single * radius / dmin > last_first_zero) {
        radius = static_cast<real>(std::trunc(dmin * last_first_zero / two_pi_single));
        static const Format reduced(
            "(' CHKFRF> *Warning* The input radius is too large for the data resolution', /, "
            "' CHKFRF> The radius has been reduced to ', f5.1)");
        reduced.write(state.terminal, {radius});
    }

    // Orders whose first zero lies beyond x keep a count of 0. They are skipped rather than ending
    // the loop, so lbmax is the highest order with at least one zero inside x.
    fast.nbzero.fill(0);
    fast.lbmax = 0;
    const real x = two_pi_single * radius / dmin;
    for (int half = 1; half <= fast_orders; ++half) {
        if (fast.besszr_at(half, 1) > x) continue;
        fast.lbmax = 2 * half;
        int count = 0;
        while (count < fast_orders && fast.besszr_at(half, count + 1) <= x) count += 1;
        fast.nbzero[static_cast<std::size_t>(half - 1)] = count;
    }
    // Reached when even the first zero of L = 2 exceeds x, which leaves nothing to expand.
    if (fast.lbmax == 0) {
        static const Format no_order("(' CHKFRF> *Fatal* Bessel function order is 0', /, ' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate, split_lines(no_order.render()));
    }

    foundations::nupage(print, state.lunits.title);
    static const Format heading(
        "(5x, 'The fast rotation function will be used in the calculation -- ', ///)");
    heading.write(print);
    static const Format radius_line("(10x, 'The integration radius ', f5.1)");
    radius_line.write(print, {radius});
    static const Format order_line("(/, 13x, 'The maximum Bessel function order ', i2)");
    order_line.write(print, {fast.lbmax});
    static const Format order_terminal("(' CHKFRF> Maximum Bessel function order ', i2)");
    order_terminal.write(state.terminal, {fast.lbmax});
    // Only orders up to lbmax are listed: their zero counts and first zeros, ten zeros to a line.
    // The zeros are still the unscaled ones here.
    const int orders = fast.lbmax / 2;
    std::vector<FormatValue> counts;
    std::vector<FormatValue> first_zeros;
    for (int half = 1; half <= orders; ++half) {
        counts.emplace_back(fast.nbzero[static_cast<std::size_t>(half - 1)]);
        first_zeros.emplace_back(fast.besszr_at(half, 1));
    }
    static const Format zero_counts("(/, 13x, 'Maximum N for even L', /, 15x, 30i3)");
    zero_counts.write(print, counts);
    static const Format zeros_heading(
        "(//, 10x, 'The first zeros of the even-order Bessel functions (L = 2 - ', i2, ')')");
    zeros_heading.write(print, {fast.lbmax});
    static const Format zeros_line("(/, 13x, 10f9.3)");
    for (std::size_t start = 0; start < first_zeros.size(); start += 10) {
        const std::size_t end = std::min(first_zeros.size(), start + 10);
        zeros_line.write(print,
                         std::vector<FormatValue>(first_zeros.begin() + static_cast<std::ptrdiff_t>(start),
                                                  first_zeros.begin() + static_cast<std::ptrdiff_t>(end)));
    }

    // Each zero inside x is turned into a radial wavenumber k = zero / radius, which gtalmn
    // compares with 2 pi |s|. Zeros beyond nbzero are left unscaled. The listing above must
    // precede this step, since it prints the raw zeros.
    for (int half = 1; half <= orders; ++half) {
        for (int n = 1; n <= fast.nbzero[static_cast<std::size_t>(half - 1)]; ++n)
            fast.besszr_at(half, n) /= radius;
    }
    // The table reaches one unit beyond 2 pi radius / dmin, so that interpolation near the
    // resolution limit has its upper sample. lbmax must already be set, because sphbes fills only
    // orders up to it.
    sphbes(state, static_cast<double>(two_pi_single * radius / dmin) + 1.0);

    fast.nzsym = foundations::gtnzsy(state.spgcym, state.cntrol.iself != 0, state.angtyp.orthcd);
    static const Format symmetry_line(
        "(/, 10x, 'Rotational symmetry around Z for crystal A is', i2, '-fold, for crystal B is', i2, "
        "'-fold')");
    symmetry_line.write(print, {fast.nzsym[0], fast.nzsym[1]});
}

// diagonal_ builds the running product of (2i - 1)/(2i) for i = 1..M. For example, M = 1 gives
// sqrt(3/2 * 1/2) = 0.866. lead_ and back_ are filled only for M < L, since lead_ divides by L^2 -
// M^2. back_ is 0 when M = L - 1.
LegendreTables::LegendreTables(int lbmax) : lbmax_(lbmax) {
    const auto size = static_cast<std::size_t>(lbmax + 1);
    diagonal_.assign(size, 0.0);
    lead_.assign(size * size, 0.0);
    back_.assign(size * size, 0.0);
    double product = 1.0;
    for (int m = 0; m <= lbmax; ++m) {
        if (m > 0) product *= (2.0 * m - 1.0) / (2.0 * m);
        diagonal_[static_cast<std::size_t>(m)] = std::sqrt((2.0 * m + 1.0) / 2.0 * product);
    }
    // P_L(M) = lead (cos theta P_(L-1)(M) - back P_(L-2)(M)), the normalised form of the
    // three-term recursion in the degree (Abramowitz and Stegun 8.5.3).
    for (int l = 1; l <= lbmax; ++l) {
        for (int m = 0; m < l; ++m) {
            const std::size_t at = static_cast<std::size_t>(l) * size + static_cast<std::size_t>(m);
            const double l2 = static_cast<double>(l) * l;
            const double lm2 = static_cast<double>(l - 1) * (l - 1);
            lead_[at] = std::sqrt((4.0 * l2 - 1.0) / (l2 - static_cast<double>(m) * m));
            back_[at] = std::sqrt((lm2 - static_cast<double>(m) * m) / (4.0 * lm2 - 1.0));
        }
    }
}

// Entries are built in a fixed order: first the diagonal P_M(M) times sin^M, then the one above
// it, then the recursion for M <= L - 2 from the two rows below. For example, at theta = 90
// degrees with lbmax = 2 it gives P_0(0) = 0.707, P_2(2) = 0.968 and P_2(0) = -1.936 * 0.577 *
// 0.707 = -0.791.
void LegendreTables::evaluate(double cotangent, double sine, double* values) const {
    const int lbmax = lbmax_;
    const auto size = static_cast<std::size_t>(lbmax + 1);
    // At the pole the values are those at cos(theta) = +1, whatever the sign of the cotangent. For
    // the even orders that gtalmn uses, the value is the same at either pole.
    if (sine <= 1.0e-4) {
        std::fill(values, values + size * size, 0.0);
        for (int l = 0; l <= lbmax; ++l) values[static_cast<std::size_t>(l) * size] = std::sqrt(l + 0.5);
        return;
    }
    const double cosine = cotangent * sine;
    // The diagonal P_M(M) and the first step P_(M+1)(M) = sqrt(2M + 3) cos theta P_M(M).
    double power = 1.0;
    for (int m = 0; m <= lbmax; ++m) {
        const double diagonal = diagonal_[static_cast<std::size_t>(m)] * power;
        values[static_cast<std::size_t>(m) * size + static_cast<std::size_t>(m)] = diagonal;
        if (m < lbmax) {
            values[static_cast<std::size_t>(m + 1) * size + static_cast<std::size_t>(m)] =
                std::sqrt(2.0 * m + 3.0) * cosine * diagonal;
        }
        power *= sine;
    }
    for (int l = 2; l <= lbmax; ++l) {
        double* row = values + static_cast<std::size_t>(l) * size;
        const double* before = row - size;
        const double* twice_before = before - size;
        const double* lead = &lead_[static_cast<std::size_t>(l) * size];
        const double* back = &back_[static_cast<std::size_t>(l) * size];
        for (int m = 0; m <= l - 2; ++m) row[m] = lead[m] * (cosine * before[m] - back[m] * twice_before[m]);
    }
}

// Builds the factor tables and all orders for every call, then keeps only the row of the requested
// order.
void normalised_legendre(int order, double cotangent, double sine, std::vector<double>& values) {
    const LegendreTables tables(order);
    std::vector<double> all(static_cast<std::size_t>(order + 1) * static_cast<std::size_t>(order + 1));
    tables.evaluate(cotangent, sine, all.data());
    const auto row = all.begin() + static_cast<std::ptrdiff_t>(order) * (order + 1);
    values.assign(row, row + order + 1);
}

void gtalmn(State& state, int crystal) {
    static const Format message("(' GTALMN> Calculating Almn coefficients for crystal ', a)");
    const char* letter = crystal == 1 ? "A" : "B";
    message.write(state.terminal, {letter});
    frfdat& fast = state.frfdat;
    const std::size_t slice = static_cast<std::size_t>(fast_order_pairs) * fast_orders;
    // resize keeps the entries already present, and only this crystal's slice is cleared below. So
    // computing crystal B leaves crystal A's coefficients intact.
    fast.almnre.resize(2 * slice, 0.0f);
    fast.almnim.resize(2 * slice, 0.0f);
    const std::size_t offset = static_cast<std::size_t>(crystal - 1) * slice;
    std::fill_n(fast.almnre.begin() + static_cast<std::ptrdiff_t>(offset), slice, 0.0f);
    std::fill_n(fast.almnim.begin() + static_cast<std::ptrdiff_t>(offset), slice, 0.0f);
    // The sums run in double, laid out by order, zero and allowed M (M fastest, so that each
    // term's contribution to one (L, n) is one contiguous run); the record keeps single precision.
    const int symmetry_order = std::max(1, fast.nzsym[static_cast<std::size_t>(crystal - 1)]);
    // Allowed M of the highest order held.
    const int width = 2 * fast_orders / symmetry_order + 1;
    const auto sum_at = [width](int half, int zero, int m_index) {
        return (static_cast<std::size_t>(half - 1) * fast_orders + static_cast<std::size_t>(zero - 1)) *
                   static_cast<std::size_t>(width) +
               static_cast<std::size_t>(m_index);
    };
    std::vector<double> sum_re(
        static_cast<std::size_t>(fast_orders) * fast_orders * static_cast<std::size_t>(width), 0.0);
    std::vector<double> sum_im(sum_re.size(), 0.0);
    std::vector<double> harmonic_re(static_cast<std::size_t>(width), 0.0);
    std::vector<double> harmonic_im(static_cast<std::size_t>(width), 0.0);

    // Each index vector h is mapped to s_i = sum over j of h_j d(j, i). For crystal A this uses
    // the inverse of aorth; for crystal B it uses bdeorth.
    Matrix3 d{};
    if (crystal == 1) {
        foundations::matinv(state.miscel.aorth, d);
    } else {
        d = state.miscel.bdeorth;
    }
    const double radius = state.slimtz.radius;
    const int lbmax = fast.lbmax;
    const int nsamp_limit = bessel_samples - 1;

    const LegendreTables legendre_tables(lbmax);
    const auto legendre_row = static_cast<std::size_t>(lbmax + 1);
    std::vector<double> legendre_all(legendre_row * legendre_row, 0.0);
    std::vector<double> bessel(static_cast<std::size_t>(fast_orders + 1), 0.0);
    std::vector<double> weight(static_cast<std::size_t>(fast_orders), 0.0);
    std::vector<double> cos_m(static_cast<std::size_t>(lbmax + 1), 0.0);
    std::vector<double> sin_m(static_cast<std::size_t>(lbmax + 1), 0.0);

    const kova::memory& work = state.memory;
    // Only the first nbig terms are used, and never more than the stored index list holds.
    const int terms = std::min<int>(state.bcryst.nbig, static_cast<int>(work.bhkl.size()));
    for (int t = 0; t < terms; ++t) {
        const auto ut = static_cast<std::size_t>(t);
        const double intensity = work.bint[ut];
        const foundations::Equivalents equivalents =
            foundations::expan1(work.bhkl[ut], crystal, state.spgcym, true);
        for (int e = 0; e < equivalents.count; ++e) {
            const foundations::Hkl& h = equivalents.term[static_cast<std::size_t>(e)].hkl;
            std::array<double, 3> s{};
            for (int i = 1; i <= 3; ++i) {
                double v = 0;
                for (int j = 1; j <= 3; ++j)
                    v += static_cast<double>(h[static_cast<std::size_t>(j - 1)]) * foundations::at(d, j, i);
                s[static_cast<std::size_t>(i - 1)] = v;
            }
            const double s2 = s[0] * s[0] + s[1] * s[1] + s[2] * s[2];
            const double length = std::sqrt(s2);
            // A zero vector has no direction or length and adds nothing.
            if (length <= 0) continue;
            const double rho = std::sqrt(s[0] * s[0] + s[1] * s[1]);
            double phi = 0;
            double cotangent = 0;
            if (rho > 1.0e-4) {
                phi = std::atan2(s[1], s[0]);
                cotangent = s[2] / rho;
            }
            // A vector within 1.0e-4 of the z axis is taken as lying along it (its cotangent is
            // set to 0 above, which alone would put it on the equator).
            const double sine = rho > 1.0e-4 ? rho / length : 0.0;

            // position is x / 0.2 + 1, the fractional 1-based sample. For example, x = 3.07 gives
            // i = 16 and f = 0.35, blending the samples at 3.0 and 3.2. The bound nsamp_limit
            // keeps i + 1 inside the table, and samples past sphbes's range read as 0.
            const double x = 2.0 * M_PI * length * radius;
            const double position = 5.0 * x + 1.0;
            const int i = static_cast<int>(position);
            const double f = position - i;
            if (i < 1 || i > nsamp_limit) continue;
            for (int order = 2; order <= lbmax; order += 2) {
                const std::size_t base = table_index(order / 2, i);
                bessel[static_cast<std::size_t>(order / 2)] =
                    f * fast.bestbl[base + 1] + (1.0 - f) * fast.bestbl[base];
            }
            // e^(-i M phi) by the angle-addition recurrence.
            const double c1 = std::cos(phi);
            const double s1 = std::sin(phi);
            cos_m[0] = 1;
            sin_m[0] = 0;
            for (int m = 1; m <= lbmax; ++m) {
                const auto um = static_cast<std::size_t>(m);
                cos_m[um] = cos_m[um - 1] * c1 - sin_m[um - 1] * s1;
                sin_m[um] = sin_m[um - 1] * c1 + cos_m[um - 1] * s1;
            }
            // (2 pi |s|)^2, compared below with each k^2 of the same order.
            const double k_squared_reference = 4.0 * M_PI * M_PI * s2;
            legendre_tables.evaluate(cotangent, sine, legendre_all.data());

            for (int order = 2; order <= lbmax; order += 2) {
                const int half = order / 2;
                const int zeros = fast.nbzero[static_cast<std::size_t>(half - 1)];
                // The interpolated j_L(x) carries the term's intensity, which scales every zero's
                // weight for this order.
                const double j = bessel[static_cast<std::size_t>(half)] * intensity;
                for (int n = 1; n <= zeros; ++n) {
                    const double k = fast.besszr_at(half, n);
                    const double q = k_squared_reference - k * k;
                    // The weight is k j / (4 pi^2 s^2 - k^2). Where the denominator is within
                    // 1.0e-4 of zero, the term is dropped instead of being divided by nearly
                    // nothing.
                    weight[static_cast<std::size_t>(n - 1)] = std::fabs(q) >= 1.0e-4 ? k * j / q : 0.0;
                }
                const double* legendre = &legendre_all[static_cast<std::size_t>(order) * legendre_row];
                // e^(i L pi / 2) = (-1)^(L/2) for even L.
                const double sign = (half % 2 == 0) ? 1.0 : -1.0;
                int allowed = 0;
                // The harmonic for each allowed M is sign * P_L(M) e^(-i M phi). allowed ends as
                // the number of allowed M for this order, which is also the length of its run in
                // the sums.
                for (int m = 0; m <= order; m += symmetry_order, ++allowed) {
                    const auto um = static_cast<std::size_t>(m);
                    const double p = legendre[um] * sign;
                    harmonic_re[static_cast<std::size_t>(allowed)] = p * cos_m[um];
                    harmonic_im[static_cast<std::size_t>(allowed)] = -p * sin_m[um];
                }
                // Each zero's run is contiguous in M, so one term adds to all its allowed M in one
                // pass.
                for (int n = 1; n <= zeros; ++n) {
                    const double w = weight[static_cast<std::size_t>(n - 1)];
                    double* out_re = &sum_re[sum_at(half, n, 0)];
                    double* out_im = &sum_im[sum_at(half, n, 0)];
                    for (int a = 0; a < allowed; ++a) {
                        out_re[a] += w * harmonic_re[static_cast<std::size_t>(a)];
                        out_im[a] += w * harmonic_im[static_cast<std::size_t>(a)];
                    }
                }
            }
        }
    }
    // The double sums are copied into the single-precision record through almn_index. allowed is
    // rebuilt so it walks the sums in step with the pair slots.
    for (int order = 2; order <= lbmax; order += 2) {
        const int half = order / 2;
        for (int n = 1; n <= fast.nbzero[static_cast<std::size_t>(half - 1)]; ++n) {
            int allowed = 0;
            for (int m = 0; m <= order; m += symmetry_order, ++allowed) {
                const std::size_t at = almn_index(crystal, order, m, n);
                fast.almnre[at] = static_cast<real>(sum_re[sum_at(half, n, allowed)]);
                // The imaginary part of M = 0 stays 0.
                fast.almnim[at] = m > 0 ? static_cast<real>(sum_im[sum_at(half, n, allowed)]) : 0.0f;
            }
        }
    }

    std::ostream& print = state.print;
    static const Format heading(
        "(//, 5x, 'The Spherical Bessel Function Coefficients for Crystal ', a, ' --')");
    heading.write(print, {letter});
    // The listed order is lbmax / 2, raised to the next even number when odd. For example, lbmax
    // 18 gives 9, which becomes 10; lbmax 20 gives 10. Its coefficients are printed four zeros to
    // a line.
    int listed = lbmax / 2;
    if (listed % 2 != 0) listed += 1;
    const int zeros = fast.nbzero[static_cast<std::size_t>(listed / 2 - 1)];
    static const Format order_line("(/, 10x, 'L=', i2, ', M=', i2, ', N=1,', i2, /)");
    static const Format values_line("(13x, 4(2x, 2e13.4))");
    for (int m = 0; m <= listed; m += symmetry_order) {
        order_line.write(print, {listed, m, zeros});
        for (int first = 1; first <= zeros; first += 4) {
            std::vector<FormatValue> values;
            for (int n = first; n <= std::min(zeros, first + 3); ++n) {
                const std::size_t at = almn_index(crystal, listed, m, n);
                values.emplace_back(fast.almnre[at]);
                values.emplace_back(fast.almnim[at]);
            }
            values_line.write(print, values);
        }
    }
}

}  // namespace kova

// mnbrak and dbrent: the P1PC refinement's line searches.
#include "kova/model/line_search.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"

namespace kova {

namespace {

// Factor by which each default step past c enlarges the last interval, e.g. a = 0 and b = 1 give c
// = 1 + 1.618034 = 2.618034.
constexpr double golden_ratio = 1.618034;
// A parabolic trial point may lie at most this many b-to-c intervals beyond c (ulim below).
constexpr double largest_parabolic_step = 100.0;
constexpr double smallest_divisor = 1.0e-6;
constexpr double tolerance_floor = 1.0e-6;
constexpr int most_iterations = 50;

/// |magnitude| with the sign of `sign`.
double with_sign(double magnitude, double sign) { return sign >= 0 ? std::fabs(magnitude) : -std::fabs(magnitude); }

}  // namespace

// Works downhill from the two start points, widening the interval until f rises again; every exit
// leaves fb no greater than fa and fc.
Bracket mnbrak(const std::function<double(double)>& f, double ax, double bx) {
    Bracket r;
    r.a = ax;
    r.b = bx;
    r.fa = f(ax);
    r.fb = f(bx);
    // Orders the points so that going from a to b is downhill, and c is then placed beyond b.
    if (r.fb > r.fa) {
        std::swap(r.a, r.b);
        std::swap(r.fa, r.fb);
    }
    r.c = r.b + golden_ratio * (r.b - r.a);
    r.fc = f(r.c);
    // Repeats while the function still falls from b to c; once fc is at least fb, (a, b, c) is a
    // bracket.
    while (r.fb > r.fc) {
        const double p = (r.b - r.a) * (r.fb - r.fc);
        const double q = (r.b - r.c) * (r.fb - r.fa);
        // Vertex of the parabola through the three points; the divisor keeps the sign of q - p but
        // has magnitude at least 1e-6, so collinear points do not divide by zero.
        double u = r.b - ((r.b - r.c) * q - (r.b - r.a) * p) /
                             (2.0 * with_sign(std::max(std::fabs(q - p), smallest_divisor), q - p));
        const double ulim = r.b + largest_parabolic_step * (r.c - r.b);
        double fu = 0;
        // Vertex strictly between b and c.
        if ((r.b - u) * (u - r.c) > 0) {
            fu = f(u);
            // Minimum lies between b and u, giving the bracket (b, u, c).
            if (fu < r.fc) {
                r.a = r.b;
                r.fa = r.fb;
                r.b = u;
                r.fb = fu;
                return r;
            }
            // Rises at u, giving the bracket (a, b, u).
            if (fu > r.fb) {
                r.c = u;
                r.fc = fu;
                return r;
            }
            // Parabola gave no bracket, so a default golden step is taken.
            u = r.c + golden_ratio * (r.c - r.b);
            fu = f(u);
        } else if ((r.c - u) * (u - ulim) > 0) {
            fu = f(u);
            if (fu < r.fc) {
                r.b = r.c;
                r.c = u;
                u = r.c + golden_ratio * (r.c - r.b);
                r.fb = r.fc;
                r.fc = fu;
                fu = f(u);
            }
        } else if ((u - ulim) * (ulim - r.c) >= 0) {
            u = ulim;
            fu = f(u);
        } else {
            u = r.c + golden_ratio * (r.c - r.b);
            fu = f(u);
        }
        // Drops the oldest point and slides the triple forward.
        r.a = r.b;
        r.b = r.c;
        r.c = u;
        r.fa = r.fb;
        r.fb = r.fc;
        r.fc = fu;
    }
    return r;
}

LineMinimum dbrent(const std::function<ValueAndSlope(double)>& f, const Bracket& bracket, double tolerance) {
    double a = std::min(bracket.a, bracket.c);
    double b = std::max(bracket.a, bracket.c);
    // x is the lowest point found, w the second lowest and v the previous w; all start at the
    // bracket's middle.
    double x = bracket.b, w = x, v = x;
    const ValueAndSlope start = f(x);
    double fx = start.value, fw = fx, fv = fx;
    double dx = start.slope, dw = dx, dv = dx;
    double d = 0, e = 0;
    for (int iteration = 1; iteration <= most_iterations; ++iteration) {
        const double xm = 0.5 * (a + b);
        const double tol1 = tolerance * std::fabs(x) + tolerance_floor;
        const double tol2 = 2.0 * tol1;
        // Converged when x lies within about 2 tol1 of the middle and the interval is no wider
        // than 4 tol1.
        if (std::fabs(x - xm) <= tol2 - 0.5 * (b - a)) return {x, fx};
        bool bisect = true;
        if (std::fabs(e) > tol1) {
            double d1 = 2.0 * (b - a);
            double d2 = d1;
            // Secant estimate of where the slope vanishes; the default 2(b - a) lands outside the
            // interval and is rejected.
            if (dw != dx) d1 = (w - x) * dx / (dx - dw);
            if (dv != dx) d2 = (v - x) * dx / (dx - dv);
            const double u1 = x + d1;
            const double u2 = x + d2;
            // A candidate must fall strictly inside (a, b) and move against the slope, that is,
            // downhill.
            const bool ok1 = (a - u1) * (u1 - b) > 0 && dx * d1 <= 0;
            const bool ok2 = (a - u2) * (u2 - b) > 0 && dx * d2 <= 0;
            const double older_e = e;
            e = d;
            if (ok1 || ok2) {
                if (ok1 && ok2)
                    d = std::fabs(d1) < std::fabs(d2) ? d1 : d2;
                else
                    d = ok1 ? d1 : d2;
                // A secant step is used only if shorter than half the step before last; otherwise
                // the search bisects.
                if (std::fabs(d) <= std::fabs(0.5 * older_e)) {
                    bisect = false;
                    const double u = x + d;
                    // Never evaluates within 2 tol1 of an end: instead steps tol1 toward the
                    // middle.
                    if (u - a < tol2 || b - u < tol2) d = with_sign(tol1, xm - x);
                }
            }
        }
        if (bisect) {
            // Bisects the half the slope points down into: a rising slope (dx >= 0) heads toward
            // a.
            e = dx >= 0 ? a - x : b - x;
            d = 0.5 * e;
        }
        double u = 0;
        ValueAndSlope at_u;
        if (std::fabs(d) >= tol1) {
            u = x + d;
            at_u = f(u);
        } else {
            // Steps are at least tol1 long; if even that step raises the value, x is taken as the
            // minimum.
            u = x + with_sign(tol1, d);
            at_u = f(u);
            if (at_u.value > fx) return {x, fx};
        }
        const double fu = at_u.value;
        const double du = at_u.slope;
        // New best point: the interval keeps the side holding u.
        if (fu <= fx) {
            if (u >= x)
                a = x;
            else
                b = x;
            v = w, fv = fw, dv = dw;
            w = x, fw = fx, dw = dx;
            x = u, fx = fu, dx = du;
        } else {
            // Worse point: u becomes the new end on its side.
            if (u < x)
                a = u;
            else
                b = u;
            if (fu <= fw || w == x) {
                v = w, fv = fw, dv = dw;
                w = u, fw = fu, dw = du;
            } else if (fu < fv || v == x || v == w) {
                v = u, fv = fu, dv = du;
            }
        }
    }
    // Fifty iterations without convergence end the program.
    static const foundations::Format too_many("(' DBRENT> *Fatal* Too many iterations', /, ' Program Abort')");
    foundations::raise_fatal(foundations::FatalKind::terminate, foundations::split_lines(too_many.render()));
}

}  // namespace kova

// The one-dimensional searches of the P1PC refinement: bracketing a minimum by golden steps with
// parabolic extrapolation, and Brent's minimisation using the slope.
#pragma once

#include <functional>

namespace kova {

/// A bracket a < b < c or a > b > c with f(b) below f(a) and f(c).
struct Bracket {
    double a = 0, b = 0, c = 0;
    double fa = 0, fb = 0, fc = 0;
};

/// The value of a function and its slope at one point.
struct ValueAndSlope {
    double value = 0;
    double slope = 0;
};

/// mnbrak: brackets a minimum of `f` downhill from the start points `ax` and `bx` (golden ratio
/// 1.618034, parabolic steps at most 100 intervals, 1e-6 the smallest divisor of the parabola).
/// Numerical Recipes, 2nd ed., section 10.1.
Bracket mnbrak(const std::function<double(double)>& f, double ax, double bx);

/// The minimum dbrent found.
struct LineMinimum {
    double x = 0;
    double value = 0;
};

/// dbrent: the minimum inside `bracket` by Brent's method with derivatives, to the tolerance
/// `tolerance` x |x| + 1e-6, at most 50 iterations (then the fatal " DBRENT> *Fatal* Too many
/// iterations"). A step below the tolerance that does not lower the value returns the best point.
/// Numerical Recipes, 2nd ed., section 10.3.
LineMinimum dbrent(const std::function<ValueAndSlope(double)>& f, const Bracket& bracket, double tolerance);

}  // namespace kova

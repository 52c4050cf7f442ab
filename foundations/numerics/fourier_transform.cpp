// The complex transform and the Hermitian-to-real transform of every line of a descriptor: the
// entry routines, and the line-batch engine built at each vector register width with the one
// picked when a transform starts.
//
// Lines are copied in batches of `batch_lanes` into a contiguous buffer that holds, for each point,
// the real parts of all lines of the batch and then their imaginary parts; each kernel works on
// all lines of the batch at once, so the twiddles are read once per stage and twiddle index and
// the lane loops vectorise. The stages run in place in the buffer by decimation in frequency and
// leave the frequencies in digit-reversed order; the copy back to the array puts them in natural
// order through the plan's permutation table.
#include "foundations/numerics/fourier_transform.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

namespace foundations {

namespace {

using Index = std::ptrdiff_t;

constexpr double two_pi = 6.283185307179586476925286766559;

// The engine at each register width. A portable x86-64 build carries two: the baseline's 16-byte
// registers, and 32-byte ones (AVX2) taken when the machine running it has them. A build for a
// machine's own instruction set carries the one that fits it.
#if defined(__x86_64__) && !defined(__AVX__) && (defined(__clang__) || defined(__GNUC__))
#define FOURIER_WIDE_ENGINE 1
#endif

namespace narrow_engine {
#if defined(__AVX__)
constexpr int register_reals = 8;
#else
constexpr int register_reals = 4;
#endif
#include "foundations/numerics/fourier_radix_kernels.inc"
#include "foundations/numerics/fourier_transform_engine.inc"
}  // namespace narrow_engine

#if defined(FOURIER_WIDE_ENGINE)
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
namespace wide_engine {
constexpr int register_reals = 8;
#include "foundations/numerics/fourier_radix_kernels.inc"
#include "foundations/numerics/fourier_transform_engine.inc"
}  // namespace wide_engine
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

/// Whether the machine running the program has the wide engine's registers.
bool has_wide_engine() {
#if defined(FOURIER_WIDE_ENGINE)
    return __builtin_cpu_supports("avx2");
#else
    return false;
#endif
}

/// Carries every line of the descriptor through the transform, at the widest register width the
/// machine has; the results are the same at every width.
void transform_lines(real* x, real* y, const FftPlan& plan, const StrideDescriptor& d, bool hermitian) {
#if defined(FOURIER_WIDE_ENGINE)
    if (has_wide_engine()) {
        wide_engine::transform_lines(x, y, plan, d, hermitian);
        return;
    }
#endif
    narrow_engine::transform_lines(x, y, plan, d, hermitian);
}

}  // namespace

void cmplft(real* x, real* y, int n, const StrideDescriptor& d) {
    if (n <= 1) return;
    const FftPlan plan(n);
    transform_lines(x, y, plan, d, false);
}

void cmplft(real* x, real* y, const FftPlan& plan, const StrideDescriptor& d) {
    if (plan.size() <= 1) return;
    transform_lines(x, y, plan, d, false);
}

void hermft(real* x, real* y, int n, const StrideDescriptor& d) {
    if (n < 1) return;
    const FftPlan plan(n);
    transform_lines(x, y, plan, d, true);
}

void hermft(real* x, real* y, const FftPlan& plan, const StrideDescriptor& d) {
    if (plan.size() < 1) return;
    transform_lines(x, y, plan, d, true);
}

std::vector<int> fourier_register_widths() {
    std::vector<int> widths{narrow_engine::register_reals};
#if defined(FOURIER_WIDE_ENGINE)
    if (has_wide_engine()) widths.push_back(wide_engine::register_reals);
#endif
    return widths;
}

void transform_at_register_width(int width, bool hermitian, real* x, real* y, const FftPlan& plan,
                                 const StrideDescriptor& d) {
    const std::vector<int> widths = fourier_register_widths();
    if (std::find(widths.begin(), widths.end(), width) == widths.end())
        throw std::invalid_argument("Fourier transform: no engine of register width " + std::to_string(width));
    if (plan.size() < (hermitian ? 1 : 2)) return;
#if defined(FOURIER_WIDE_ENGINE)
    if (width == wide_engine::register_reals) {
        wide_engine::transform_lines(x, y, plan, d, hermitian);
        return;
    }
#endif
    narrow_engine::transform_lines(x, y, plan, d, hermitian);
}

}  // namespace foundations

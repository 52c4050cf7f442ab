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

#include "foundations/numerics/wide_registers.hpp"

namespace foundations {

namespace {

using Index = std::ptrdiff_t;

constexpr double two_pi = 6.283185307179586476925286766559;

// The engine at each register width, the wide one taken when the machine has its registers.
namespace narrow_engine {
constexpr int register_reals = narrow_register_reals;
#include "foundations/numerics/fourier_radix_kernels.inc"
#include "foundations/numerics/fourier_transform_engine.inc"
}  // namespace narrow_engine

#if defined(FOUNDATIONS_WIDE_REGISTERS)
FOUNDATIONS_BEGIN_WIDE_REGISTERS
namespace wide_engine {
constexpr int register_reals = wide_register_reals;
#include "foundations/numerics/fourier_radix_kernels.inc"
#include "foundations/numerics/fourier_transform_engine.inc"
}  // namespace wide_engine
FOUNDATIONS_END_WIDE_REGISTERS
#endif

/// Carries every line of the descriptor through the transform, at the widest register width the
/// machine has; the results are the same at every width.
void transform_lines(real* x, real* y, const FftPlan& plan, const StrideDescriptor& d, bool hermitian) {
#if defined(FOUNDATIONS_WIDE_REGISTERS)
    if (machine_has_wide_registers()) {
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
#if defined(FOUNDATIONS_WIDE_REGISTERS)
    if (machine_has_wide_registers()) widths.push_back(wide_engine::register_reals);
#endif
    return widths;
}

void transform_at_register_width(int width, bool hermitian, real* x, real* y, const FftPlan& plan,
                                 const StrideDescriptor& d) {
    const std::vector<int> widths = fourier_register_widths();
    if (std::find(widths.begin(), widths.end(), width) == widths.end())
        throw std::invalid_argument("Fourier transform: no engine of register width " + std::to_string(width));
    if (plan.size() < (hermitian ? 1 : 2)) return;
#if defined(FOUNDATIONS_WIDE_REGISTERS)
    if (width == wide_engine::register_reals) {
        wide_engine::transform_lines(x, y, plan, d, hermitian);
        return;
    }
#endif
    narrow_engine::transform_lines(x, y, plan, d, hermitian);
}

}  // namespace foundations

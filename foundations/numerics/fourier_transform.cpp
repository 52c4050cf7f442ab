// The mixed-radix complex transform and the Hermitian-to-real transform: factorisation and plan,
// radix kernels, and the line-batch engine that carries every line of a descriptor through them.
//
// Lines are copied in batches of `batch_lanes` into a contiguous buffer that holds, for each point,
// the real parts of all lines of the batch and then their imaginary parts; each kernel works on
// all lines of the batch at once, so the twiddles are read once per stage and twiddle index and
// the lane loops vectorise. The stages run in place in the buffer by decimation in frequency and
// leave the frequencies in digit-reversed order; the copy back to the array puts them in natural
// order through the plan's permutation table.
#include "foundations/numerics/fourier_transform.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"

namespace foundations {

namespace {

using Index = std::ptrdiff_t;

/// Reals in one vector register of the machine the code is built for.
#if defined(__AVX__)
constexpr int register_reals = 8;
#else
constexpr int register_reals = 4;
#endif

/// Lines transformed together by one pass of the kernels: one register of real parts and one of
/// imaginary parts per point, so that a radix-8 butterfly stays within the registers.
constexpr int batch_lanes = register_reals;

constexpr double two_pi = 6.283185307179586476925286766559;

/// cos and sin of the angle of k/n turns, computed in double; exact at every quarter turn.
std::pair<double, double> cos_sin_of_turn(long long k, long long n) {
    k %= n;
    if (k < 0) k += n;
    const long long quadrant = (4 * k) / n;
    const long long rest = 4 * k - quadrant * n;  // angle within the quadrant: (pi/2) rest / n
    double c = 1.0;
    double s = 0.0;
    if (rest != 0) {
        const double angle = 0.25 * two_pi * static_cast<double>(rest) / static_cast<double>(n);
        c = std::cos(angle);
        s = std::sin(angle);
    }
    switch (quadrant) {
        case 0:
            return {c, s};
        case 1:
            return {-s, c};
        case 2:
            return {-c, -s};
        default:
            return {s, -c};
    }
}

/// cos and sin of k/n turns for any k, as the angle sum of two entries of tables of about sqrt(n)
/// entries each (in double, so the sum is as good as a direct evaluation); exact at every quarter
/// turn.
class TurnTable {
  public:
    explicit TurnTable(long long n) : n_(n), block_(1) {
        while (block_ * block_ < n) ++block_;
        for (long long b = 0; b < block_; ++b) fine_.push_back(cos_sin_of_turn(b, n));
        for (long long a = 0; a * block_ < n; ++a) coarse_.push_back(cos_sin_of_turn(a * block_, n));
    }

    std::pair<double, double> operator()(long long k) const {
        k %= n_;
        if (k < 0) k += n_;
        if ((4 * k) % n_ == 0) return cos_sin_of_turn(k, n_);
        const auto [ca, sa] = coarse_[static_cast<std::size_t>(k / block_)];
        const auto [cb, sb] = fine_[static_cast<std::size_t>(k % block_)];
        return {ca * cb - sa * sb, sa * cb + ca * sb};
    }

  private:
    long long n_;
    long long block_;
    std::vector<std::pair<double, double>> fine_;
    std::vector<std::pair<double, double>> coarse_;
};

// ---- Arithmetic on a batch: one value per line, held in vectors of the compiler's vector
// extension (GCC, clang) as wide as the machine's vector registers, so that each operation on the
// lanes is one or two vector instructions without depending on the loop vectoriser. ----

template <int W>
struct RealVector;
template <>
struct RealVector<1> {
    typedef real type __attribute__((vector_size(sizeof(real))));
};
template <>
struct RealVector<4> {
    typedef real type __attribute__((vector_size(4 * sizeof(real))));
};
template <>
struct RealVector<8> {
    typedef real type __attribute__((vector_size(8 * sizeof(real))));
};

template <int L>
struct Lanes {
    static constexpr int width = L < register_reals ? L : register_reals;
    static constexpr int parts = L / width;
    static_assert(parts * width == L, "lanes fill whole vectors");
    typename RealVector<width>::type v[parts];

    real get(int l) const { return v[l / width][l % width]; }
    void set(int l, real value) { v[l / width][l % width] = value; }
};

template <int L>
inline Lanes<L> operator+(const Lanes<L>& a, const Lanes<L>& b) {
    Lanes<L> r;
    for (int i = 0; i < Lanes<L>::parts; ++i) r.v[i] = a.v[i] + b.v[i];
    return r;
}
template <int L>
inline Lanes<L> operator-(const Lanes<L>& a, const Lanes<L>& b) {
    Lanes<L> r;
    for (int i = 0; i < Lanes<L>::parts; ++i) r.v[i] = a.v[i] - b.v[i];
    return r;
}
template <int L>
inline Lanes<L> operator-(const Lanes<L>& a) {
    Lanes<L> r;
    for (int i = 0; i < Lanes<L>::parts; ++i) r.v[i] = -a.v[i];
    return r;
}
template <int L>
inline Lanes<L> operator*(const Lanes<L>& a, real c) {
    Lanes<L> r;
    for (int i = 0; i < Lanes<L>::parts; ++i) r.v[i] = a.v[i] * c;
    return r;
}

/// One point of every line of a batch: the real parts, then the imaginary parts.
template <int L>
struct Point {
    Lanes<L> re;
    Lanes<L> im;
};

/// The even elements of a, then those of b: the real parts of the complex numbers the two hold.
template <class V, std::size_t... I>
inline V even_elements(V a, V b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, (2 * I)...);
}
/// The odd elements of a, then those of b: the imaginary parts.
template <class V, std::size_t... I>
inline V odd_elements(V a, V b, std::index_sequence<I...>) {
    return __builtin_shufflevector(a, b, (2 * I + 1)...);
}
/// The first halves of re and im (W elements each) as interleaved (real, imaginary) pairs.
template <std::size_t W, class V, std::size_t... I>
inline V interleave_low(V re, V im, std::index_sequence<I...>) {
    return __builtin_shufflevector(re, im, ((I % 2) * W + I / 2)...);
}
/// The second halves of re and im as interleaved pairs.
template <std::size_t W, class V, std::size_t... I>
inline V interleave_high(V re, V im, std::index_sequence<I...>) {
    return __builtin_shufflevector(re, im, ((I % 2) * W + W / 2 + I / 2)...);
}

/// Reads the L complex numbers from `from` (real and imaginary parts interleaved) into the lanes.
template <int L>
inline void load_interleaved(Point<L>& point, const real* from) {
    constexpr int width = Lanes<L>::width;
    using Vector = typename RealVector<width>::type;
    for (int i = 0; i < Lanes<L>::parts; ++i) {
        Vector a;
        Vector b;
        std::memcpy(&a, from + 2 * width * i, sizeof a);
        std::memcpy(&b, from + 2 * width * i + width, sizeof b);
        point.re.v[i] = even_elements(a, b, std::make_index_sequence<width>());
        point.im.v[i] = odd_elements(a, b, std::make_index_sequence<width>());
    }
}

/// Writes the lanes to `to` as L complex numbers, real and imaginary parts interleaved.
template <int L>
inline void store_interleaved(const Point<L>& point, real* to) {
    constexpr int width = Lanes<L>::width;
    static_assert(width >= 2, "whole pairs in each half vector");
    using Vector = typename RealVector<width>::type;
    for (int i = 0; i < Lanes<L>::parts; ++i) {
        const Vector a = interleave_low<width>(point.re.v[i], point.im.v[i], std::make_index_sequence<width>());
        const Vector b = interleave_high<width>(point.re.v[i], point.im.v[i], std::make_index_sequence<width>());
        std::memcpy(to + 2 * width * i, &a, sizeof a);
        std::memcpy(to + 2 * width * i + width, &b, sizeof b);
    }
}

template <int L>
inline Point<L> operator+(const Point<L>& a, const Point<L>& b) {
    return {a.re + b.re, a.im + b.im};
}
template <int L>
inline Point<L> operator-(const Point<L>& a, const Point<L>& b) {
    return {a.re - b.re, a.im - b.im};
}
template <int L>
inline Point<L> operator*(const Point<L>& a, real c) {
    return {a.re * c, a.im * c};
}
/// a times -i.
template <int L>
inline Point<L> times_minus_i(const Point<L>& a) {
    return {a.im, -a.re};
}
/// a times the complex number (c, s).
template <int L>
inline Point<L> times(const Point<L>& a, real c, real s) {
    return {a.re * c - a.im * s, a.re * s + a.im * c};
}

// ---- Radix kernels. A stage of radix p on the n points of a batch sees point
// t = g p m + j m + K (g the group, j the digit split off, K = 0..m-1 the twiddle index) and
// replaces x_j, j = 0..p-1, by z_s = sum over j of x_j e^(-2 pi i j s / p) times the twiddle
// e^(-2 pi i s K / (p m)), z_s stored where x_s was. ----

/// Runs a stage of radix p (at most P): the butterfly works in place on the p points of one twiddle
/// index copied out of the buffer, and output s >= 1 of twiddle index K is then multiplied by its
/// twiddle, read as (real, imaginary) pairs, p - 1 of them per K. Twiddle index 0, whose twiddles
/// are all 1, is stored unmultiplied ahead of the loop rather than through a select on K inside
/// it: built for AVX-512 at -O3, GCC 12 vectorised that select wrongly (the radix-4 and radix-8
/// stages of batches returned values of 1e18 and inf).
template <int L, int P, class Butterfly>
inline void run_stage(Point<L>* a, int n, int m, int p, const real* twiddles, Butterfly butterfly) {
    if (p < 2 || p > P) return;  // never: the plan's radices; tells the compiler z is filled
    for (int g = 0; g < n; g += p * m) {
        Point<L>* x = a + g;
        {
            Point<L> z[P];
            for (int j = 0; j < p; ++j) z[j] = x[j * m];
            butterfly(z);
            for (int s = 0; s < p; ++s) x[s * m] = z[s];
        }
        for (int k = 1; k < m; ++k) {
            Point<L> z[P];
            for (int j = 0; j < p; ++j) z[j] = x[j * m + k];
            butterfly(z);
            const real* w = twiddles + 2 * (p - 1) * k;
            x[k] = z[0];
            for (int s = 1; s < p; ++s) x[s * m + k] = times(z[s], w[2 * s - 2], w[2 * s - 1]);
        }
    }
}

/// r2cftk: radix-2 stage.
template <int L>
void r2cftk(Point<L>* a, int n, int m, const real* twiddles) {
    run_stage<L, 2>(a, n, m, 2, twiddles, [](Point<L>* z) {
        const Point<L> x0 = z[0];
        z[0] = x0 + z[1];
        z[1] = x0 - z[1];
    });
}

/// r3cftk: radix-3 stage.
template <int L>
void r3cftk(Point<L>* a, int n, int m, const real* twiddles) {
    const real sin60 = static_cast<real>(std::sqrt(0.75));
    run_stage<L, 3>(a, n, m, 3, twiddles, [=](Point<L>* z) {
        const Point<L> x0 = z[0];
        const Point<L> t1 = z[1] + z[2];
        const Point<L> t2 = times_minus_i(z[1] - z[2]) * sin60;
        const Point<L> c = x0 - t1 * 0.5f;
        z[0] = x0 + t1;
        z[1] = c + t2;
        z[2] = c - t2;
    });
}

/// r4cftk: radix-4 stage.
template <int L>
void r4cftk(Point<L>* a, int n, int m, const real* twiddles) {
    run_stage<L, 4>(a, n, m, 4, twiddles, [](Point<L>* z) {
        const Point<L> a0 = z[0] + z[2];
        const Point<L> a1 = z[0] - z[2];
        const Point<L> a2 = z[1] + z[3];
        const Point<L> a3 = times_minus_i(z[1] - z[3]);
        z[0] = a0 + a2;
        z[1] = a1 + a3;
        z[2] = a0 - a2;
        z[3] = a1 - a3;
    });
}

/// r5cftk: radix-5 stage.
template <int L>
void r5cftk(Point<L>* a, int n, int m, const real* twiddles) {
    const real c1 = static_cast<real>(std::cos(two_pi / 5));
    const real c2 = static_cast<real>(std::cos(2 * two_pi / 5));
    const real s1 = static_cast<real>(std::sin(two_pi / 5));
    const real s2 = static_cast<real>(std::sin(2 * two_pi / 5));
    run_stage<L, 5>(a, n, m, 5, twiddles, [=](Point<L>* z) {
        const Point<L> t1 = z[1] + z[4];
        const Point<L> t2 = z[2] + z[3];
        const Point<L> t3 = z[1] - z[4];
        const Point<L> t4 = z[2] - z[3];
        const Point<L> a1 = z[0] + t1 * c1 + t2 * c2;
        const Point<L> a2 = z[0] + t1 * c2 + t2 * c1;
        const Point<L> b1 = times_minus_i(t3 * s1 + t4 * s2);
        const Point<L> b2 = times_minus_i(t3 * s2 - t4 * s1);
        z[0] = z[0] + t1 + t2;
        z[1] = a1 + b1;
        z[4] = a1 - b1;
        z[2] = a2 + b2;
        z[3] = a2 - b2;
    });
}

/// r8cftk: radix-8 stage (a radix-2 split, then two radix-4 butterflies).
template <int L>
void r8cftk(Point<L>* a, int n, int m, const real* twiddles) {
    const real root_half = static_cast<real>(std::sqrt(0.5));
    run_stage<L, 8>(a, n, m, 8, twiddles, [=](Point<L>* z) {
        const Point<L> e0 = z[0] + z[4];
        const Point<L> e1 = z[1] + z[5];
        const Point<L> e2 = z[2] + z[6];
        const Point<L> e3 = z[3] + z[7];
        const Point<L> o0 = z[0] - z[4];
        const Point<L> d1 = z[1] - z[5];
        const Point<L> o2 = times_minus_i(z[2] - z[6]);
        const Point<L> d3 = z[3] - z[7];
        // the odd inputs times e^(-2 pi i j / 8), j = 1 and 3
        const Point<L> o1 = (d1 + times_minus_i(d1)) * root_half;
        const Point<L> o3 = (times_minus_i(d3) - d3) * root_half;
        const Point<L> a0 = e0 + e2;
        const Point<L> a1 = e0 - e2;
        const Point<L> a2 = e1 + e3;
        const Point<L> a3 = times_minus_i(e1 - e3);
        const Point<L> b0 = o0 + o2;
        const Point<L> b1 = o0 - o2;
        const Point<L> b2 = o1 + o3;
        const Point<L> b3 = times_minus_i(o1 - o3);
        z[0] = a0 + a2;
        z[1] = b0 + b2;
        z[2] = a1 + a3;
        z[3] = b1 + b3;
        z[4] = a0 - a2;
        z[5] = b0 - b2;
        z[6] = a1 - a3;
        z[7] = b1 - b3;
    });
}

/// Largest half-width (p - 1)/2 of an odd prime radix.
constexpr int largest_half_width = (largest_prime_factor - 1) / 2;

/// rpcftk: stage of an odd prime radix p of 7 or more, from the sums and differences of the
/// points j and p - j; `roots` holds cos and sin of 2 pi jk/p, j, k = 1..(p-1)/2.
template <int L>
void rpcftk(Point<L>* a, int n, int m, int p, const real* twiddles, const real* roots) {
    const int h = (p - 1) / 2;
    run_stage<L, largest_prime_factor>(a, n, m, p, twiddles, [=](Point<L>* z) {
        const Point<L> x0 = z[0];
        Point<L> sum[largest_half_width];
        Point<L> difference[largest_half_width];
        Point<L> total = x0;
        for (int j = 1; j <= h; ++j) {
            sum[j - 1] = z[j] + z[p - j];
            difference[j - 1] = z[j] - z[p - j];
            total = total + sum[j - 1];
        }
        z[0] = total;
        for (int s = 1; s <= h; ++s) {
            Point<L> cosine_part = x0;
            Point<L> sine_part{};
            const real* row = roots + 2 * h * (s - 1);
            for (int j = 0; j < h; ++j) {
                cosine_part = cosine_part + sum[j] * row[2 * j];
                sine_part = sine_part + difference[j] * row[2 * j + 1];
            }
            const Point<L> rotated = times_minus_i(sine_part);
            z[s] = cosine_part + rotated;
            z[p - s] = cosine_part - rotated;
        }
    });
}

/// mdftkd: runs the stages of the plan on a batch of lines in the buffer.
template <int L>
void mdftkd(Point<L>* a, const FftPlan& plan) {
    const int n = plan.size();
    for (const FftStage& stage : plan.stages()) {
        const real* w = plan.twiddles().data() + stage.twiddle_start;
        switch (stage.radix) {
            case 2:
                r2cftk<L>(a, n, stage.span, w);
                break;
            case 3:
                r3cftk<L>(a, n, stage.span, w);
                break;
            case 4:
                r4cftk<L>(a, n, stage.span, w);
                break;
            case 5:
                r5cftk<L>(a, n, stage.span, w);
                break;
            case 8:
                r8cftk<L>(a, n, stage.span, w);
                break;
            default:
                rpcftk<L>(a, n, stage.span, stage.radix, w, plan.roots().data() + stage.root_start);
                break;
        }
    }
}

/// The first step of the Hermitian transform on a batch: from the unique half Z of each line,
/// W(j) = (Z(j) + Z(j + n)) + i (Z(j) - Z(j + n)) e^(-i pi j / n), whose complex transform gives
/// the even and odd real values. For even n the middle point j = n/2 is its own partner and the
/// second stores win.
template <int L>
void split_hermitian(Point<L>* a, const FftPlan& plan) {
    const int n = plan.size();
    const real* half = plan.half_twiddles().data();
    const Lanes<L> first = a[0].re + a[0].im;
    a[0].im = a[0].re - a[0].im;
    a[0].re = first;
    for (int j = 1; j <= n / 2; ++j) {
        const real c = half[2 * j];
        const real s = half[2 * j + 1];
        Point<L>& p = a[j];
        Point<L>& q = a[n - j];
        const Lanes<L> sum_re = p.re + q.re;
        const Lanes<L> difference_re = p.re - q.re;
        const Lanes<L> sum_im = p.im + q.im;
        const Lanes<L> difference_im = p.im - q.im;
        const Lanes<L> t1 = difference_re * c + sum_im * s;
        const Lanes<L> t2 = difference_re * s - sum_im * c;
        p.re = sum_re + t2;
        q.re = sum_re - t2;
        p.im = difference_im + t1;
        q.im = t1 - difference_im;
    }
}

/// The lines of one call: their starting offsets (from x and y) are produced in order.
struct LineWalk {
    Index lines_per_block = 0;
    Index line_count = 0;
    Index block_step = 0;
    Index line_step = 0;

    Index offset(Index line) const {
        return (line / lines_per_block) * block_step + (line % lines_per_block) * line_step;
    }
};

/// Checks the descriptor and counts its lines for n points per line.
LineWalk walk_lines(int n, const StrideDescriptor& d) {
    if (d.point_step <= 0 || d.block_step <= 0 || d.line_step <= 0)
        throw std::invalid_argument("Fourier transform: stride descriptor steps must be positive");
    LineWalk walk;
    walk.block_step = d.block_step;
    walk.line_step = d.line_step;
    walk.lines_per_block = d.block_length >= 1 ? (d.block_length - 1) / d.line_step + 1 : 0;
    const Index room = d.extent - 1 - static_cast<Index>(n - 1) * d.point_step;
    const Index blocks = room >= 0 ? room / d.block_step + 1 : 0;
    walk.line_count = blocks * walk.lines_per_block;
    return walk;
}

using FourReals = RealVector<4>::type;

/// Transposes four vectors of four reals in place (rows become columns). Rows of four lines holding
/// (real, imaginary, real, imaginary) of points t and t + 1 become the real parts of t, the
/// imaginary parts of t, and the same of t + 1, over the four lines; and back.
inline void transpose_four(FourReals r[4]) {
    const FourReals a = __builtin_shufflevector(r[0], r[1], 0, 4, 1, 5);
    const FourReals b = __builtin_shufflevector(r[2], r[3], 0, 4, 1, 5);
    const FourReals c = __builtin_shufflevector(r[0], r[1], 2, 6, 3, 7);
    const FourReals d = __builtin_shufflevector(r[2], r[3], 2, 6, 3, 7);
    r[0] = __builtin_shufflevector(a, b, 0, 1, 4, 5);
    r[1] = __builtin_shufflevector(a, b, 2, 3, 6, 7);
    r[2] = __builtin_shufflevector(c, d, 0, 1, 4, 5);
    r[3] = __builtin_shufflevector(c, d, 2, 3, 6, 7);
}

/// Lanes 4q..4q+3 of a batch of at least four lines.
template <int L>
inline FourReals four_lanes(const Lanes<L>& lanes, int q) {
    if constexpr (Lanes<L>::width == 4) {
        return lanes.v[q];
    } else {
        static_assert(Lanes<L>::width == 8, "lane vectors of four or eight reals");
        const auto& whole = lanes.v[q / 2];
        return q % 2 == 0 ? __builtin_shufflevector(whole, whole, 0, 1, 2, 3)
                          : __builtin_shufflevector(whole, whole, 4, 5, 6, 7);
    }
}

/// Lanes from groups of four: `quads[q]` for lanes 4q..4q+3.
template <int L>
inline Lanes<L> from_four_lanes(const FourReals* quads) {
    Lanes<L> lanes;
    if constexpr (Lanes<L>::width == 4) {
        for (int q = 0; q < L / 4; ++q) lanes.v[q] = quads[q];
    } else {
        static_assert(Lanes<L>::width == 8, "lane vectors of four or eight reals");
        for (int p = 0; p < L / 8; ++p)
            lanes.v[p] = __builtin_shufflevector(quads[2 * p], quads[2 * p + 1], 0, 1, 2, 3, 4, 5, 6, 7);
    }
    return lanes;
}

/// diprp: copies the stage results of a batch back to its lines in natural order.
template <int L>
void diprp(const Point<L>* a, const FftPlan& plan, real* x, real* y, const Index* offsets, int count,
           Index step) {
    const int n = plan.size();
    const int* order = plan.order().data();
    int k = 0;
    if (count == L && step == 2 && y == x + 1) {
        // Lines of consecutive interleaved points: two points of every line at a time.
        for (; k + 1 < n; k += 2) {
            if constexpr (L >= 4) {
                const Point<L>& first = a[order[k]];
                const Point<L>& second = a[order[k + 1]];
                for (int q = 0; q < L / 4; ++q) {
                    FourReals rows[4] = {four_lanes(first.re, q), four_lanes(first.im, q),
                                         four_lanes(second.re, q), four_lanes(second.im, q)};
                    transpose_four(rows);
                    for (int i = 0; i < 4; ++i) std::memcpy(x + offsets[4 * q + i] + 2 * k, &rows[i], sizeof rows[i]);
                }
            } else {
                real block[L][4];
                for (int u = 0; u < 2; ++u) {
                    const Point<L>& point = a[order[k + u]];
                    for (int l = 0; l < L; ++l) {
                        block[l][2 * u] = point.re.get(l);
                        block[l][2 * u + 1] = point.im.get(l);
                    }
                }
                for (int l = 0; l < L; ++l)
                    for (int i = 0; i < 4; ++i) x[offsets[l] + 2 * k + i] = block[l][i];
            }
        }
    }
    for (; k < n; ++k) {
        const Point<L>& point = a[order[k]];
        const Index at = k * step;
        for (int l = 0; l < count; ++l) {
            x[offsets[l] + at] = point.re.get(l);
            y[offsets[l] + at] = point.im.get(l);
        }
    }
}

/// Copies a batch of `count` (at most L) lines into the buffer, unused lanes zero.
template <int L>
void gather_lines(const real* x, const real* y, int n, Index step, const Index* offsets, int count,
                  Point<L>* buffer) {
    int t = 0;
    if (count == L && step == 2 && y == x + 1) {
        // Lines of consecutive interleaved points: two points of every line at a time, read as
        // runs of four reals and transposed in registers.
        for (; t + 1 < n; t += 2) {
            if constexpr (L >= 4) {
                FourReals columns[4][L / 4];
                for (int q = 0; q < L / 4; ++q) {
                    FourReals rows[4];
                    for (int i = 0; i < 4; ++i) std::memcpy(&rows[i], x + offsets[4 * q + i] + 2 * t, sizeof rows[i]);
                    transpose_four(rows);
                    for (int i = 0; i < 4; ++i) columns[i][q] = rows[i];
                }
                buffer[t].re = from_four_lanes<L>(columns[0]);
                buffer[t].im = from_four_lanes<L>(columns[1]);
                buffer[t + 1].re = from_four_lanes<L>(columns[2]);
                buffer[t + 1].im = from_four_lanes<L>(columns[3]);
            } else {
                real block[L][4];
                for (int l = 0; l < L; ++l)
                    for (int i = 0; i < 4; ++i) block[l][i] = x[offsets[l] + 2 * t + i];
                for (int u = 0; u < 2; ++u)
                    for (int l = 0; l < L; ++l) {
                        buffer[t + u].re.set(l, block[l][2 * u]);
                        buffer[t + u].im.set(l, block[l][2 * u + 1]);
                    }
            }
        }
    }
    for (; t < n; ++t) {
        const Index at = t * step;
        Point<L>& point = buffer[t];
        for (int l = 0; l < count; ++l) {
            point.re.set(l, x[offsets[l] + at]);
            point.im.set(l, y[offsets[l] + at]);
        }
        for (int l = count; l < L; ++l) {
            point.re.set(l, 0);
            point.im.set(l, 0);
        }
    }
}

/// Transforms `count` (at most L) lines starting at `offsets` through the buffer.
template <int L>
void transform_batch(real* x, real* y, const FftPlan& plan, Index step, const Index* offsets, int count,
                     Point<L>* buffer, bool hermitian) {
    gather_lines<L>(x, y, plan.size(), step, offsets, count, buffer);
    if (hermitian) split_hermitian<L>(buffer, plan);
    mdftkd<L>(buffer, plan);
    diprp<L>(buffer, plan, x, y, offsets, count, step);
}

/// Batches taken together when their lines are interleaved complex numbers next to each other, so
/// that one point of all their lines is a run of consecutive cache lines.
constexpr int run_batches = 32 / batch_lanes;

/// Longest lines transformed in batches, and several batches at a time: beyond these the buffer of
/// a batch (4 or 8 lines) or of a run (32 lines) would outgrow the caches, and longer lines go one by one
/// through a buffer of one line.
constexpr int longest_batched_line = 65536;
constexpr int longest_run_line = 4096;

/// Shortest length at which a line transformed alone is split in two (when both parts have at
/// least `shortest_split_part` points). Fixed, not tied to the batch width: which lines are split
/// changes the rounding, and the results must not depend on the machine the code is built for.
constexpr int shortest_split_line = 256;
constexpr int shortest_split_part = 8;

/// Transforms `batches` full batches of interleaved lines lying next to each other from `first`
/// (the real part of point 0 of the first line), copying each point of all lines at once.
template <int L>
void transform_run(real* first, const FftPlan& plan, Index step, int batches, Point<L>* buffer,
                   bool hermitian) {
    const int n = plan.size();
    for (int t = 0; t < n; ++t) {
        const real* from = first + t * step;
        for (int b = 0; b < batches; ++b) {
            load_interleaved(buffer[b * n + t], from + 2 * b * L);
        }
    }
    for (int b = 0; b < batches; ++b) {
        if (hermitian) split_hermitian<L>(buffer + b * n, plan);
        mdftkd<L>(buffer + b * n, plan);
    }
    // the permutation to natural order, as in diprp
    const int* order = plan.order().data();
    for (int k = 0; k < n; ++k) {
        real* to = first + k * step;
        for (int b = 0; b < batches; ++b) {
            store_interleaved(buffer[b * n + order[k]], to + 2 * b * L);
        }
    }
}

void transform_lines(real* x, real* y, const FftPlan& plan, const StrideDescriptor& d, bool hermitian);

/// Transforms one line alone in four steps through a contiguous copy of it: with n = n1 n2 and
/// t = n2 t1 + t2, the n2 transforms over t1 (interleaved lines side by side), the twiddles
/// e^(-2 pi i k1 t2 / n), the n1 transforms over t2 (consecutive points), and the copy back of
/// frequency k1 + n1 k2. The copy keeps its rows of n2 points a little more than n2 apart, so that
/// the points of one column do not all fall into the same few cache sets.
void transform_split_line(real* x, real* y, const FftPlan& plan, Index step, Index offset) {
    const FftPlan& first = *plan.split_first();
    const FftPlan& second = *plan.split_second();
    const int n1 = first.size();
    const int n2 = second.size();
    const Index row = 2 * (static_cast<Index>(n2) + batch_lanes);  // reals from one row to the next
    const Index total = row * n1;
    std::vector<real> rows(static_cast<std::size_t>(total));
    const auto at = [row](int i, int j) {
        return static_cast<std::size_t>(i * row + 2 * static_cast<Index>(j));
    };
    for (int t1 = 0; t1 < n1; ++t1) {
        for (int t2 = 0; t2 < n2; ++t2) {
            const Index from = offset + (static_cast<Index>(n2) * t1 + t2) * step;
            rows[at(t1, t2)] = x[from];
            rows[at(t1, t2) + 1] = y[from];
        }
    }
    transform_lines(rows.data(), rows.data() + 1, first, {total, row, total, 2 * n2, 2}, false);
    const real* w = plan.split_twiddles().data();
    for (int k1 = 0; k1 < n1; ++k1) {
        for (int t2 = 0; t2 < n2; ++t2) {
            real* value = rows.data() + at(k1, t2);
            const real* twiddle = w + 2 * (static_cast<std::size_t>(k1) * n2 + t2);
            const real re = value[0];
            const real im = value[1];
            value[0] = re * twiddle[0] - im * twiddle[1];
            value[1] = re * twiddle[1] + im * twiddle[0];
        }
    }
    transform_lines(rows.data(), rows.data() + 1, second, {total, 2, row, 1, 1}, false);
    for (int k2 = 0; k2 < n2; ++k2) {
        for (int k1 = 0; k1 < n1; ++k1) {
            const Index to = offset + (k1 + static_cast<Index>(n1) * k2) * step;
            x[to] = rows[at(k1, k2)];
            y[to] = rows[at(k1, k2) + 1];
        }
    }
}

/// Carries every line of the descriptor through the transform: runs of neighbouring interleaved
/// lines several batches at a time, other lines a batch at a time, a last single line and very
/// long lines one by one.
void transform_lines(real* x, real* y, const FftPlan& plan, const StrideDescriptor& d, bool hermitian) {
    constexpr int L = batch_lanes;
    const int n = plan.size();
    const LineWalk walk = walk_lines(n, d);
    if (walk.line_count == 0) return;
    std::vector<Point<L>> wide;
    std::vector<Point<1>> narrow;
    Index offsets[run_batches * L];
    for (Index line = 0; line < walk.line_count;) {
        const Index left = walk.line_count - line;
        if (left == 1 || n > longest_batched_line) {
            offsets[0] = walk.offset(line);
            if (!hermitian && plan.split_first() != nullptr) {
                transform_split_line(x, y, plan, d.point_step, offsets[0]);
                line += 1;
                continue;
            }
            if (narrow.empty()) narrow.resize(static_cast<std::size_t>(n));
            transform_batch<1>(x, y, plan, d.point_step, offsets, 1, narrow.data(), hermitian);
            line += 1;
            continue;
        }
        const int count = static_cast<int>(std::min<Index>(run_batches * L, left));
        offsets[0] = walk.offset(line);
        int neighbours = 1;
        if (y == x + 1 && n <= longest_run_line) {
            while (neighbours < count && walk.offset(line + neighbours) == offsets[0] + 2 * neighbours)
                ++neighbours;
        }
        if (neighbours >= L) {
            const int batches = neighbours / L;
            if (wide.size() < static_cast<std::size_t>(run_batches) * static_cast<std::size_t>(n))
                wide.resize(static_cast<std::size_t>(run_batches) * static_cast<std::size_t>(n));
            transform_run<L>(x + offsets[0], plan, d.point_step, batches, wide.data(), hermitian);
            line += batches * L;
            continue;
        }
        const int batch = std::min(count, L);
        if (wide.size() < static_cast<std::size_t>(n)) wide.resize(static_cast<std::size_t>(n));
        for (int l = 1; l < batch; ++l) offsets[l] = walk.offset(line + l);
        transform_batch<L>(x, y, plan, d.point_step, offsets, batch, wide.data(), hermitian);
        line += batch;
    }
}

}  // namespace

FactorLists srfp(int n, int pmax, int twogrp) {
    static const Format largest_factor("('0LARGEST FACTOR EXCEEDS ',I3,'.  N = ',I6,'.')");
    static const Format factor_count("('0FACTOR COUNT EXCEEDS ',I3,'.  N = ',I6,'.')");
    FactorLists lists;
    std::vector<int> pairs;
    std::vector<int> singles;
    int taken = 0;
    int remaining = n;
    int f = 2;
    while (remaining > 1) {
        while (f <= pmax && remaining % f != 0) ++f;
        if (f > pmax) {
            lists.error = true;
            lists.message = split_lines(largest_factor.render({pmax, n})).at(0);
            return lists;
        }
        if (taken >= most_prime_factors) {
            lists.error = true;
            lists.message = split_lines(factor_count.render({most_prime_factors, n})).at(0);
            return lists;
        }
        remaining /= f;
        if (remaining % f == 0) {
            remaining /= f;
            pairs.push_back(f);
            lists.psym *= f;
            taken += 2;
        } else {
            singles.push_back(f);
            taken += 1;
        }
    }

    lists.factors.assign(pairs.rbegin(), pairs.rend());
    lists.factors.insert(lists.factors.end(), singles.begin(), singles.end());
    lists.factors.insert(lists.factors.end(), pairs.begin(), pairs.end());
    if (!pairs.empty()) {
        lists.symmetric.assign(pairs.rbegin(), pairs.rend());
        if (!singles.empty()) lists.symmetric.push_back(n / (lists.psym * lists.psym));
        lists.symmetric.insert(lists.symmetric.end(), pairs.begin(), pairs.end());
    }
    if (singles.size() >= 2) lists.unpaired = singles;

    int power = 1;
    for (std::size_t i = 0; i < lists.factors.size(); ++i) {
        if (lists.factors[i] != 2) continue;
        lists.factors[i] = 1;
        power *= 2;
        const bool next_is_two = i + 1 < lists.factors.size() && lists.factors[i + 1] == 2;
        if (power >= twogrp || !next_is_two) {
            lists.factors[i] = power;
            power = 1;
        }
    }
    return lists;
}

FftPlan::FftPlan(int n) : FftPlan(n, true) {}

namespace {

/// The Hermitian transform's half-angle twiddles: cos and sin of pi j / n, j = 0..n/2, as pairs.
std::vector<real> half_angle_twiddles(int n) {
    const TurnTable half_turns(2LL * n);
    std::vector<real> pairs;
    pairs.reserve(2 * static_cast<std::size_t>(n / 2 + 1));
    for (int j = 0; j <= n / 2; ++j) {
        const auto [c, s] = half_turns(j);
        pairs.push_back(static_cast<real>(c));
        pairs.push_back(static_cast<real>(s));
    }
    return pairs;
}

/// The factorisation of a length of two or more points; a refused length is a Fourier fatal error.
FactorLists checked_factors(int n) {
    FactorLists lists = srfp(n, largest_prime_factor, largest_two_radix);
    if (lists.error) {
        static const Format refusal("('0INVALID NUMBER OF POINTS FOR CMPL FT.  N =',I10,//)");
        std::vector<std::string> lines{lists.message};
        for (std::string& line : split_lines(refusal.render({n}))) lines.push_back(std::move(line));
        raise_fatal(FatalKind::fourier, std::move(lines));
    }
    return lists;
}

/// The stages of a length with their twiddles and, for the general odd kernel, its roots.
struct StageTables {
    std::vector<FftStage> stages;
    std::vector<real> twiddles;
    std::vector<real> roots;
};

StageTables stage_tables(int n, const std::vector<int>& factors, const TurnTable& turns) {
    // Every twiddle is an n-th root of unity: e^(-2 pi i s K / (p m)) is turn s K n/(p m) of n.
    StageTables tables;
    int span = n;
    std::size_t twiddle_count = 0;
    for (int radix : factors) {
        span /= radix;
        twiddle_count += 2 * static_cast<std::size_t>(radix - 1) * static_cast<std::size_t>(span);
    }
    tables.twiddles.reserve(twiddle_count);
    span = n;
    for (const int radix : factors) {
        if (radix == 1) continue;
        span /= radix;
        FftStage stage;
        stage.radix = radix;
        stage.span = span;
        stage.twiddle_start = tables.twiddles.size();
        stage.root_start = tables.roots.size();
        const long long stride = n / (static_cast<long long>(radix) * span);
        for (int k = 0; k < span; ++k) {
            for (int s = 1; s < radix; ++s) {
                const auto [c, sine] = turns(static_cast<long long>(s) * k * stride);
                tables.twiddles.push_back(static_cast<real>(c));
                tables.twiddles.push_back(static_cast<real>(-sine));
            }
        }
        if (radix % 2 == 1 && radix > 5) {
            const int h = (radix - 1) / 2;
            for (int s = 1; s <= h; ++s) {
                for (int j = 1; j <= h; ++j) {
                    const auto [c, sine] = cos_sin_of_turn(static_cast<long long>(s) * j, radix);
                    tables.roots.push_back(static_cast<real>(c));
                    tables.roots.push_back(static_cast<real>(sine));
                }
            }
        }
        tables.stages.push_back(stage);
    }
    return tables;
}

/// Where the stages leave each frequency. Frequency k = k1 + k2 r1 + k3 r1 r2 + ... (ki < ri, the
/// stage radices) is left at point k1 n/r1 + k2 n/(r1 r2) + ...: its digits reversed. Counts k up
/// digit by digit.
std::vector<int> digit_reversal(int n, const std::vector<FftStage>& stages) {
    const std::size_t stage_count = stages.size();
    std::vector<int> digit(stage_count, 0);
    std::vector<int> place(stage_count);
    int remaining = n;
    for (std::size_t i = 0; i < stage_count; ++i) {
        remaining /= stages[i].radix;
        place[i] = remaining;
    }
    std::vector<int> order(static_cast<std::size_t>(n), 0);
    int point = 0;
    for (int k = 0; k < n; ++k) {
        order[static_cast<std::size_t>(k)] = point;
        for (std::size_t i = 0; i < stage_count; ++i) {
            point += place[i];
            if (++digit[i] < stages[i].radix) break;
            point -= stages[i].radix * place[i];
            digit[i] = 0;
        }
    }
    return order;
}

/// The parts n1 and n2 of a lone line of n points split as n = n1 n2, or nothing when the line
/// stays whole: too short, a prime factor of 7 or more (the general odd kernel gains little from
/// batches), or a part too short.
std::optional<std::array<int, 2>> split_lengths(int n) {
    if (n < shortest_split_line) return std::nullopt;
    std::vector<int> primes;
    int rest = n;
    for (int f = 2; f <= 5; ++f) {
        for (; rest % f == 0; rest /= f) primes.push_back(f);
    }
    if (rest != 1) return std::nullopt;
    // n1 and n2 as near sqrt(n) as the prime factors allow, the larger factors placed first.
    int n1 = 1;
    int n2 = 1;
    for (auto prime = primes.rbegin(); prime != primes.rend(); ++prime) (n1 <= n2 ? n1 : n2) *= *prime;
    if (std::min(n1, n2) < shortest_split_part) return std::nullopt;
    return std::array<int, 2>{n1, n2};
}

/// The twiddles between the two passes of a split line: e^(-2 pi i k1 t2 / n) at k1 n2 + t2.
std::vector<real> split_line_twiddles(int n1, int n2, const TurnTable& turns) {
    std::vector<real> pairs;
    pairs.reserve(2 * static_cast<std::size_t>(n1) * static_cast<std::size_t>(n2));
    for (int k1 = 0; k1 < n1; ++k1) {
        for (int t2 = 0; t2 < n2; ++t2) {
            const auto [c, sine] = turns(static_cast<long long>(k1) * t2);
            pairs.push_back(static_cast<real>(c));
            pairs.push_back(static_cast<real>(-sine));
        }
    }
    return pairs;
}

}  // namespace

FftPlan::FftPlan(int n, bool may_split) : n_(n) {
    if (n < 1) return;
    half_twiddles_ = half_angle_twiddles(n);
    order_.assign(1, 0);
    if (n == 1) return;

    const FactorLists lists = checked_factors(n);
    const TurnTable turns(n);
    StageTables tables = stage_tables(n, lists.factors, turns);
    stages_ = std::move(tables.stages);
    twiddles_ = std::move(tables.twiddles);
    roots_ = std::move(tables.roots);
    order_ = digit_reversal(n, stages_);

    if (!may_split) return;
    const std::optional<std::array<int, 2>> parts = split_lengths(n);
    if (!parts) return;
    const auto [n1, n2] = *parts;
    split_first_ = std::shared_ptr<const FftPlan>(new FftPlan(n1, false));
    split_second_ = std::shared_ptr<const FftPlan>(new FftPlan(n2, false));
    split_twiddles_ = split_line_twiddles(n1, n2, turns);
}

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

}  // namespace foundations

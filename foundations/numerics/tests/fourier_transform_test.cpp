// Tests of the complex and Hermitian transforms against naive discrete Fourier sums computed here
// in double precision, by identities (forward then reverse transform), and of the refusals.
#include "foundations/numerics/fourier_transform.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"

namespace foundations {
namespace {

using Complex = std::complex<double>;
constexpr double two_pi = 6.283185307179586476925286766559;

std::vector<Complex> random_sequence(int n, unsigned seed) {
    std::mt19937 generator(seed);
    // values in [-1, 1) exactly representable in single precision
    const auto value = [&generator] { return static_cast<double>(generator() >> 8) / 8388608.0 - 1.0; };
    std::vector<Complex> z(static_cast<std::size_t>(n));
    for (auto& v : z) {
        const double re = value();
        v = Complex(re, value());
    }
    return z;
}

/// The discrete transform of one frequency by the defining sum, in double.
Complex naive_frequency(const std::vector<Complex>& z, long long k) {
    const long long n = static_cast<long long>(z.size());
    Complex sum = 0;
    for (long long t = 0; t < n; ++t) {
        const double angle = -two_pi * static_cast<double>((t * k) % n) / static_cast<double>(n);
        sum += z[static_cast<std::size_t>(t)] * Complex(std::cos(angle), std::sin(angle));
    }
    return sum;
}

double norm2(const std::vector<Complex>& z) {
    double sum = 0;
    for (const auto& v : z) sum += std::norm(v);
    return std::sqrt(sum);
}

/// Allowed error of a single-precision transform of n points of a sequence of norm `norm`.
double tolerance(int n, double norm) {
    return 4.0e-7 * (1.0 + std::log2(static_cast<double>(n))) * norm;
}

/// Interleaved storage of a sequence and the one-line descriptor for it.
std::vector<real> interleaved(const std::vector<Complex>& z) {
    std::vector<real> data;
    data.reserve(2 * z.size());
    for (const auto& v : z) {
        data.push_back(static_cast<real>(v.real()));
        data.push_back(static_cast<real>(v.imag()));
    }
    return data;
}
StrideDescriptor one_line(int n) {
    return {2 * static_cast<std::ptrdiff_t>(n), 2, 2 * static_cast<std::ptrdiff_t>(n), 1, 1};
}

/// Transforms one interleaved line and checks the frequencies `ks` (every one when empty).
void check_against_naive(int n, std::vector<long long> ks = {}) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const auto z = random_sequence(n, 17u + static_cast<unsigned>(n));
    auto data = interleaved(z);
    cmplft(data.data(), data.data() + 1, n, one_line(n));
    if (ks.empty())
        for (long long k = 0; k < n; ++k) ks.push_back(k);
    const double allowed = tolerance(n, norm2(z));
    double worst = 0;
    for (long long k : ks) {
        const Complex expected = naive_frequency(z, k);
        const Complex got(data[2 * k], data[2 * k + 1]);
        worst = std::max(worst, std::abs(got - expected));
    }
    EXPECT_LE(worst, allowed);
}

/// True when every prime factor of n is at most 19.
bool has_small_factors(int n) {
    for (int f = 2; f <= 19; ++f)
        while (n % f == 0) n /= f;
    return n == 1;
}

TEST(Cmplft, MatchesTheNaiveSumForEveryAcceptedLengthUpTo64) {
    for (int n = 1; n <= 64; ++n)
        if (has_small_factors(n)) check_against_naive(n);
}

TEST(Cmplft, EveryAcceptedLengthUpTo64MatchesTheNaiveSumInBatchesOfLines) {
    // Regression: built with -O3 for a machine with AVX-512, the radix-4 and radix-8 stages returned
    // values of 1e18 and inf for lines transformed eight or more at a time (a lone line, as above,
    // was right). Each row is a layout of 35 lines: interleaved lines side by side (runs of 32
    // lines, then a part batch of 3) and separate arrays of real and imaginary parts (batches of 8
    // read point by point).
    constexpr int lines = 35;
    for (const bool separate : {false, true}) {
        for (int n = 2; n <= 64; ++n) {
            if (!has_small_factors(n)) continue;
            SCOPED_TRACE((separate ? "separate arrays, n = " : "interleaved, n = ") + std::to_string(n));
            const auto z = random_sequence(n * lines, 23u + static_cast<unsigned>(n));  // z[t*lines + j]
            const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(n) * lines;
            std::vector<real> x, y;
            if (separate) {
                for (const auto& v : z) {
                    x.push_back(static_cast<real>(v.real()));
                    y.push_back(static_cast<real>(v.imag()));
                }
                cmplft(x.data(), y.data(), n, {count, lines, count, lines, 1});
            } else {
                x = interleaved(z);
                cmplft(x.data(), x.data() + 1, n, {2 * count, 2 * lines, 2 * count, 2 * lines, 2});
            }
            double worst_excess = 0;
            for (int j = 0; j < lines; ++j) {
                std::vector<Complex> line;
                for (int t = 0; t < n; ++t) line.push_back(z[static_cast<std::size_t>(t) * lines + j]);
                const double allowed = tolerance(n, norm2(line));
                for (int k = 0; k < n; ++k) {
                    const std::size_t p = static_cast<std::size_t>(k) * lines + j;
                    const Complex got = separate ? Complex(x[p], y[p]) : Complex(x[2 * p], x[2 * p + 1]);
                    const double error = std::abs(got - naive_frequency(line, k));
                    worst_excess = std::max(worst_excess, std::isfinite(error) ? error / allowed : 1e30);
                }
            }
            EXPECT_LE(worst_excess, 1.0);
        }
    }
}

TEST(Cmplft, MatchesTheNaiveSumForMixedRadixAndPrimeLengths) {
    // 2^k with radices 8 and 4, products of all accepted primes, squares of primes (both ends of the
    // stage list) and several unpaired primes (the cycle-following part of the permutation).
    for (int n : {96,  100, 120, 125, 128, 144, 180,  200,  210,  221,  243, 256,
                  289, 323, 343, 361, 512, 720, 1000, 1024, 1155, 2310, 4096})
        check_against_naive(n);
}

TEST(Cmplft, MatchesTheNaiveSumOnSampledFrequenciesOfLongLengths) {
    // 30030 = 2.3.5.7.11.13, 46189 = 11.13.17.19, 16384 = 2^14 (the most factors an unpaired run allows).
    for (int n : {16384, 30030, 46189, 100000}) {
        std::vector<long long> ks{0, 1, 2, 3, n / 2, n - 1, n - 2, 7 % n, 1234 % n, (n / 3) * 2};
        check_against_naive(n, ks);
    }
}

/// Transforms forward, then with x and y swapped (the opposite sign), and checks n times the input.
void check_round_trip(int n) {
    SCOPED_TRACE("n = " + std::to_string(n));
    const auto z = random_sequence(n, 5u);
    auto data = interleaved(z);
    const FftPlan plan(n);
    cmplft(data.data(), data.data() + 1, plan, one_line(n));
    cmplft(data.data() + 1, data.data(), plan, one_line(n));
    double worst = 0;
    for (int t = 0; t < n; ++t) {
        const Complex got(data[2 * t], data[2 * t + 1]);
        worst = std::max(worst, std::abs(got / static_cast<double>(n) - z[static_cast<std::size_t>(t)]));
    }
    EXPECT_LE(worst, 8.0e-7 * (1.0 + std::log2(static_cast<double>(n))));
}

TEST(Cmplft, ForwardThenReverseGivesNTimesTheInput) {
    for (int n : {2, 3, 12, 60, 98, 1001, 5120, 30030}) check_round_trip(n);
}

TEST(Cmplft, TransformsLengthsWithFifteenFactors) {
    // Regression: lengths whose symmetric digit list has 15 entries (the last factor a square pair
    // taken at thirteen) fell outside the permutation's nesting limit of fourteen.
    check_against_naive(73728, {0, 1, 2, 5, 9, 4096, 36865, 73727, 73725, 12345});
    check_round_trip(73728);
    const int n = 2 * 4782969;  // 2.3^14
    check_against_naive(n, {1, 4782970, n - 5});
    check_round_trip(n);
}

TEST(Cmplft, HandValues) {
    std::vector<real> one{3.0f, -2.0f};
    cmplft(one.data(), one.data() + 1, 1, one_line(1));
    EXPECT_EQ(one, (std::vector<real>{3.0f, -2.0f}));

    std::vector<real> two{1.0f, 2.0f, 3.0f, 5.0f};
    cmplft(two.data(), two.data() + 1, 2, one_line(2));
    EXPECT_EQ(two, (std::vector<real>{4.0f, 7.0f, -2.0f, -3.0f}));

    std::vector<real> impulse{0, 0, 1, 0, 0, 0, 0, 0};  // 1 at t = 1 gives 1, -i, -1, i
    cmplft(impulse.data(), impulse.data() + 1, 4, one_line(4));
    EXPECT_EQ(impulse, (std::vector<real>{1, 0, 0, -1, -1, 0, 0, 1}));
}

TEST(Cmplft, SeparateRealAndImaginaryArrays) {
    // One line of each length, read with a spacing of 3 (45 whole; 300 split in two as a lone line).
    for (int n : {45, 300}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        const auto z = random_sequence(n, 3u);
        std::vector<real> x(3 * static_cast<std::size_t>(n), 7.0f), y = x;
        for (int t = 0; t < n; ++t) {
            x[3 * static_cast<std::size_t>(t)] = static_cast<real>(z[static_cast<std::size_t>(t)].real());
            y[3 * static_cast<std::size_t>(t)] = static_cast<real>(z[static_cast<std::size_t>(t)].imag());
        }
        cmplft(x.data(), y.data(), n, {3 * n, 3, 3 * n, 1, 1});
        for (int k = 0; k < n; ++k) {
            const Complex expected = naive_frequency(z, k);
            EXPECT_NEAR(x[3 * k], expected.real(), tolerance(n, norm2(z)));
            EXPECT_NEAR(y[3 * k], expected.imag(), tolerance(n, norm2(z)));
            EXPECT_EQ(x[3 * k + 1], 7.0f);  // between the points: untouched
            EXPECT_EQ(y[3 * k + 2], 7.0f);
        }
    }
}

/// A three-dimensional interleaved array of nx*ny*nz complex values, x fastest.
struct Block {
    int nx, ny, nz;
    std::vector<real> data;
    Complex at(int i, int j, int k) const {
        const std::size_t p = 2 * (static_cast<std::size_t>(i) + nx * (j + static_cast<std::size_t>(ny) * k));
        return {data[p], data[p + 1]};
    }
};

TEST(Cmplft, EachLineOfADescriptorTransformsAsIfAlone) {
    // The three passes over a grid: lines along x (blocks of one line), along y (lines next to each
    // other inside a block per plane) and along z (all lines in one block). Line counts 1, 2, 7, 9,
    // 21 and 63 exercise full batches, partial batches and single leftover lines.
    struct Case {
        int nx, ny, nz;
    };
    for (const Case c : {Case{5, 7, 9}, Case{8, 3, 1}, Case{1, 2, 16}, Case{9, 1, 4}, Case{3, 7, 3}}) {
        SCOPED_TRACE(std::to_string(c.nx) + "x" + std::to_string(c.ny) + "x" + std::to_string(c.nz));
        const auto z = random_sequence(c.nx * c.ny * c.nz, 11u);
        const std::ptrdiff_t total = 2 * static_cast<std::ptrdiff_t>(c.nx) * c.ny * c.nz;
        const std::ptrdiff_t row = 2 * c.nx, plane = 2 * static_cast<std::ptrdiff_t>(c.nx) * c.ny;
        const StrideDescriptor along[3] = {
            {total, 2, total, total, row}, {total, row, plane, row, 2}, {total, plane, total, plane, 2}};
        const int lengths[3] = {c.nx, c.ny, c.nz};
        for (int axis = 0; axis < 3; ++axis) {
            Block block{c.nx, c.ny, c.nz, interleaved(z)};
            const Block before = block;
            cmplft(block.data.data(), block.data.data() + 1, lengths[axis], along[axis]);
            for (int k = 0; k < c.nz; ++k)
                for (int j = 0; j < c.ny; ++j)
                    for (int i = 0; i < c.nx; ++i) {
                        // the line through (i, j, k) along the axis, transformed by the naive sum
                        const int n = lengths[axis];
                        std::vector<Complex> line;
                        for (int t = 0; t < n; ++t)
                            line.push_back(axis == 0   ? before.at(t, j, k)
                                           : axis == 1 ? before.at(i, t, k)
                                                       : before.at(i, j, t));
                        const int f = axis == 0 ? i : axis == 1 ? j : k;
                        EXPECT_LE(std::abs(block.at(i, j, k) - naive_frequency(line, f)),
                                  tolerance(n, norm2(line)))
                            << "axis " << axis << " at " << i << "," << j << "," << k;
                    }
        }
    }
}

TEST(Cmplft, NeighbouringLongLinesTransformAsIfAlone) {
    // Lines next to each other as interleaved complex numbers, long enough to be taken in plain
    // batches (4800) or one by one (73728) rather than in runs of several batches.
    struct Case {
        int n, lines;
    };
    for (const Case c : {Case{4800, 9}, Case{73728, 3}}) {
        SCOPED_TRACE("n = " + std::to_string(c.n));
        const auto z = random_sequence(c.n * c.lines, 41u);
        auto together = interleaved(z);  // point t of line j is element t*lines + j
        const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(together.size());
        cmplft(together.data(), together.data() + 1, c.n, {size, 2 * c.lines, size, 2 * c.lines, 2});
        const FftPlan plan(c.n);
        for (int j = 0; j < c.lines; ++j) {
            std::vector<Complex> line;
            for (int t = 0; t < c.n; ++t) line.push_back(z[static_cast<std::size_t>(t) * c.lines + j]);
            auto alone = interleaved(line);
            cmplft(alone.data(), alone.data() + 1, plan, one_line(c.n));
            const double allowed = tolerance(c.n, norm2(line));
            for (int k = 0; k < c.n; ++k) {
                const std::size_t p = 2 * (static_cast<std::size_t>(k) * c.lines + j);
                ASSERT_NEAR(together[p], alone[2 * k], allowed) << j << " " << k;
                ASSERT_NEAR(together[p + 1], alone[2 * k + 1], allowed) << j << " " << k;
            }
        }
    }
}

TEST(Cmplft, EveryRegisterWidthGivesTheSameBitsAsTheNarrowest) {
    // The transforms run at the widest register width of the machine; each line must come out bit
    // for bit as at the narrowest width, so that listings do not depend on the machine. Grids of
    // powers of two (runs of batches, radix 8 and 2), mixed and odd prime lengths, a lone long line
    // (split in two), lines too long for runs, and the Hermitian transform over rows.
    const std::vector<int> widths = fourier_register_widths();
    ASSERT_FALSE(widths.empty());
    if (widths.size() == 1) GTEST_SKIP() << "one register width on this machine";
    struct Case {
        int n, lines;  // lines next to each other; 1: a lone line
        bool hermitian;
        bool along_rows;  // lines of consecutive points one row apart, as a grid's x axis
    };
    const Case cases[] = {{64, 64, false, false},  {128, 128, false, true}, {64, 9, false, true},
                          {128, 37, false, false}, {8, 13, false, false},   {2, 5, false, true},
                          {1024, 1, false, false}, {8192, 3, false, false}, {4096, 1, false, false},
                          {720, 11, false, true},  {19 * 17, 6, false, false}, {7, 40, false, false},
                          {64, 21, true, true},    {128, 19, true, false},  {90, 7, true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE("n = " + std::to_string(c.n) + ", lines " + std::to_string(c.lines) +
                     (c.hermitian ? ", Hermitian" : "") + (c.along_rows ? ", along rows" : ""));
        const FftPlan plan(c.n);
        const std::ptrdiff_t size = 2 * static_cast<std::ptrdiff_t>(c.n) * c.lines;
        const StrideDescriptor d = c.along_rows ? StrideDescriptor{size, 2, size, size, 2 * c.n}
                                                : StrideDescriptor{size, 2 * c.lines, size, 2 * c.lines, 2};
        const std::vector<real> input = interleaved(random_sequence(c.n * c.lines, 5u + static_cast<unsigned>(c.n)));
        std::vector<real> narrowest = input;
        transform_at_register_width(widths.front(), c.hermitian, narrowest.data(), narrowest.data() + 1, plan, d);
        for (const int width : widths) {
            std::vector<real> data = input;
            transform_at_register_width(width, c.hermitian, data.data(), data.data() + 1, plan, d);
            EXPECT_EQ(std::memcmp(data.data(), narrowest.data(), data.size() * sizeof(real)), 0) << "width " << width;
        }
        std::vector<real> chosen = input;
        if (c.hermitian)
            hermft(chosen.data(), chosen.data() + 1, plan, d);
        else
            cmplft(chosen.data(), chosen.data() + 1, plan, d);
        EXPECT_EQ(std::memcmp(chosen.data(), narrowest.data(), chosen.size() * sizeof(real)), 0);
    }
    EXPECT_THROW(transform_at_register_width(3, false, nullptr, nullptr, FftPlan(8), StrideDescriptor{16, 2, 16, 1, 1}),
                 std::invalid_argument);
}

TEST(Cmplft, SeparateArraysWithManyLines) {
    // A 12 x 10 array of real parts and another of imaginary parts, transformed along both axes.
    const int nx = 12, ny = 10;
    const auto z = random_sequence(nx * ny, 9u);
    std::vector<real> x, y;
    for (const auto& v : z) {
        x.push_back(static_cast<real>(v.real()));
        y.push_back(static_cast<real>(v.imag()));
    }
    cmplft(x.data(), y.data(), nx, {nx * ny, 1, nx * ny, nx * ny, nx});  // along x: lines nx apart
    cmplft(x.data(), y.data(), ny, {nx * ny, nx, nx * ny, nx, 1});       // along y: neighbouring lines
    for (int k = 0; k < ny; ++k)
        for (int h = 0; h < nx; ++h) {
            Complex sum = 0;
            for (int j = 0; j < ny; ++j)
                for (int i = 0; i < nx; ++i) {
                    const double angle = -two_pi * (double(h * i) / nx + double(k * j) / ny);
                    sum +=
                        z[static_cast<std::size_t>(i + nx * j)] * Complex(std::cos(angle), std::sin(angle));
                }
            const std::size_t p = static_cast<std::size_t>(h + nx * k);
            EXPECT_LE(std::abs(Complex(x[p], y[p]) - sum), tolerance(nx * ny, norm2(z))) << h << " " << k;
        }
}

TEST(Cmplft, LinesBeyondTheExtentAreLeftAlone) {
    // Blocks of one line of 4 points, 10 apart: an extent of 24 admits the lines at 1 and 11 (the
    // third would end at 27).
    std::vector<real> data(40, 1.0f);
    cmplft(data.data(), data.data() + 1, 4, {24, 2, 10, 1, 1});
    for (int p : {0, 1, 10, 11}) EXPECT_EQ(data[p], 4.0f) << p;
    for (int p : {2, 3, 4, 5, 6, 7, 12, 13, 14, 15, 16, 17}) EXPECT_EQ(data[p], 0.0f) << p;
    for (int p = 20; p < 40; ++p) EXPECT_EQ(data[p], 1.0f) << p;
    std::vector<real> short_extent(8, 1.0f);
    cmplft(short_extent.data(), short_extent.data() + 1, 4, {6, 2, 8, 1, 1});  // the line ends at 7
    EXPECT_EQ(short_extent, std::vector<real>(8, 1.0f));
}

TEST(Cmplft, RejectsDescriptorsWithoutPositiveSteps) {
    std::vector<real> data(8, 0.0f);
    EXPECT_THROW(cmplft(data.data(), data.data() + 1, 4, {8, 0, 8, 1, 1}), std::invalid_argument);
    EXPECT_THROW(cmplft(data.data(), data.data() + 1, 4, {8, 2, 0, 1, 1}), std::invalid_argument);
    EXPECT_THROW(cmplft(data.data(), data.data() + 1, 4, {8, 2, 8, 1, -1}), std::invalid_argument);
}

TEST(Cmplft, RefusesLengthsItCannotFactor) {
    struct Case {
        int n;
        std::string first_line;
        std::string second_line;
    };
    const Case cases[] = {
        {23, "0LARGEST FACTOR EXCEEDS  19.  N =     23.",
         "0INVALID NUMBER OF POINTS FOR CMPL FT.  N =        23"},
        {46, "0LARGEST FACTOR EXCEEDS  19.  N =     46.",
         "0INVALID NUMBER OF POINTS FOR CMPL FT.  N =        46"},
        {32768, "0FACTOR COUNT EXCEEDS  14.  N =  32768.",
         "0INVALID NUMBER OF POINTS FOR CMPL FT.  N =     32768"},
        // fifteen factors taken, then a further one
        {73728 * 5, "0FACTOR COUNT EXCEEDS  14.  N = 368640.",
         "0INVALID NUMBER OF POINTS FOR CMPL FT.  N =    368640"},
        // a number too large for its six columns keeps its place as asterisks
        {1150000, "0LARGEST FACTOR EXCEEDS  19.  N = ******.",
         "0INVALID NUMBER OF POINTS FOR CMPL FT.  N =   1150000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("n = " + std::to_string(c.n));
        EXPECT_TRUE(srfp(c.n, largest_prime_factor, largest_two_radix).error);
        std::vector<real> data(2 * static_cast<std::size_t>(c.n), 1.0f);
        try {
            cmplft(data.data(), data.data() + 1, c.n, one_line(c.n));
            ADD_FAILURE() << "no refusal";
        } catch (const FatalError& error) {
            EXPECT_EQ(error.kind(), FatalKind::fourier);
            EXPECT_EQ(error.lines(), (std::vector<std::string>{c.first_line, c.second_line, "", ""}));
        }
        EXPECT_EQ(data[0], 1.0f);  // nothing transformed
        EXPECT_THROW(FftPlan{c.n}, FatalError);
        EXPECT_THROW(hermft(data.data(), data.data() + 1, c.n, one_line(c.n)), FatalError);
    }
}

TEST(Cmplft, AcceptsExactlyTheLengthsWithFewEnoughSmallFactors) {
    // Every length up to 5000: accepted exactly when its prime factors are at most 19 and the
    // count rule of the factorisation passes (only lengths of at least 2^14 can fail it).
    for (int n = 2; n <= 5000; ++n)
        EXPECT_EQ(srfp(n, largest_prime_factor, largest_two_radix).error, !has_small_factors(n)) << n;
}

/// z(t) of a Hermitian sequence of 2n points given by its unique half, by the naive real sum.
double naive_hermitian(const std::vector<Complex>& half, double z0, double zn, int t) {
    const int n = static_cast<int>(half.size());
    double sum = z0 + ((t % 2 == 0) ? zn : -zn);
    for (int k = 1; k < n; ++k) {
        const double angle =
            -two_pi * static_cast<double>((static_cast<long long>(k) * t) % (2 * n)) / (2.0 * n);
        sum += 2.0 * (half[k] * Complex(std::cos(angle), std::sin(angle))).real();
    }
    return sum;
}

TEST(Hermft, MatchesTheNaiveRealSum) {
    for (int n : {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 15,  16,  17,  19,  20,
                  24, 25, 27, 30, 32, 36, 45, 48, 60, 64, 75, 77, 96, 100, 128, 150, 361, 1000}) {
        SCOPED_TRACE("n = " + std::to_string(n));
        auto half = random_sequence(n, 23u);
        const double z0 = half[0].real();
        const double zn = half[0].imag();
        auto data = interleaved(half);
        hermft(data.data(), data.data() + 1, n, one_line(n));
        const double allowed = tolerance(2 * n, 2.0 * norm2(half));
        for (int t = 0; t < 2 * n; ++t) EXPECT_NEAR(data[t], naive_hermitian(half, z0, zn, t), allowed) << t;
    }
}

TEST(Hermft, NeighbouringLinesTransformAsIfAlone) {
    // 19 lines next to each other as interleaved complex numbers: runs of several batches, a
    // partial batch and a single line.
    const int n = 12, lines = 19;
    const auto z = random_sequence(n * lines, 77u);
    auto together = interleaved(z);
    const std::ptrdiff_t size = static_cast<std::ptrdiff_t>(together.size());
    hermft(together.data(), together.data() + 1, n, {size, 2 * lines, size, 2 * lines, 2});
    for (int j = 0; j < lines; ++j) {
        std::vector<Complex> half;
        for (int t = 0; t < n; ++t) half.push_back(z[static_cast<std::size_t>(t) * lines + j]);
        for (int s = 0; s < n; ++s)
            for (int odd = 0; odd < 2; ++odd)
                EXPECT_NEAR(together[2 * (static_cast<std::size_t>(s) * lines + j) + odd],
                            naive_hermitian(half, half[0].real(), half[0].imag(), 2 * s + odd),
                            tolerance(2 * n, 2.0 * norm2(half)))
                    << j << " " << s;
    }
}

TEST(Hermft, HandValues) {
    std::vector<real> one{3.0f, 1.0f};  // n = 1: Z(0) + Z(1) and Z(0) - Z(1)
    hermft(one.data(), one.data() + 1, 1, one_line(1));
    EXPECT_EQ(one, (std::vector<real>{4.0f, 2.0f}));

    const int n = 6;
    std::vector<real> constant(12, 0.0f);
    constant[0] = 1.0f;  // only Z(0): every value 1
    hermft(constant.data(), constant.data() + 1, n, one_line(n));
    for (real v : constant) EXPECT_NEAR(v, 1.0f, 1e-6f);

    std::vector<real> alternating(12, 0.0f);
    alternating[1] = 1.0f;  // only Z(n): 1, -1, 1, ...
    hermft(alternating.data(), alternating.data() + 1, n, one_line(n));
    for (int t = 0; t < 12; ++t) EXPECT_NEAR(alternating[t], t % 2 == 0 ? 1.0f : -1.0f, 1e-6f) << t;

    std::vector<real> cosine(12, 0.0f);
    cosine[2] = 1.0f;  // Z(1) = 1: z(t) = 2 cos(2 pi t / 2n)
    hermft(cosine.data(), cosine.data() + 1, n, one_line(n));
    for (int t = 0; t < 12; ++t) EXPECT_NEAR(cosine[t], 2.0 * std::cos(two_pi * t / 12.0), 1e-6) << t;
}

TEST(Hermft, TransformsEveryRowOfAGrid) {
    // Rows of 2n reals, 7 rows per plane, 3 planes: the descriptor of the last pass of a synthesis.
    const int n = 10, rows = 7, planes = 3;
    const std::ptrdiff_t row = 2 * n, plane = row * rows, total = plane * planes;
    std::vector<std::vector<Complex>> halves;
    std::vector<real> data;
    for (int r = 0; r < rows * planes; ++r) {
        halves.push_back(random_sequence(n, 100u + static_cast<unsigned>(r)));
        for (real v : interleaved(halves.back())) data.push_back(v);
    }
    hermft(data.data(), data.data() + 1, n, {total, 2, plane, plane, row});
    for (int r = 0; r < rows * planes; ++r)
        for (int t = 0; t < 2 * n; ++t)
            EXPECT_NEAR(data[r * row + t],
                        naive_hermitian(halves[r], halves[r][0].real(), halves[r][0].imag(), t),
                        tolerance(2 * n, 2.0 * norm2(halves[r])))
                << r << " " << t;
}

}  // namespace
}  // namespace foundations

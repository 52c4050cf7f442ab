// The plan of a transform length: the factorisation into stage radices, the twiddles of each
// stage and of the Hermitian transform (evaluated in double from exact quarter turns, stored in
// single precision), the digit reversal of the output and the split of long lines.
#include "foundations/numerics/fourier_plan.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <utility>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"

namespace foundations {

namespace {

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

/// Shortest length at which a line transformed alone is split in two (when both parts have at
/// least `shortest_split_part` points). Fixed, not tied to the batch width: which lines are split
/// changes the rounding, and the results must not depend on the machine the code is built for.
constexpr int shortest_split_line = 256;
constexpr int shortest_split_part = 8;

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

}  // namespace foundations

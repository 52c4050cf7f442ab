// Correlation coefficients and R factors of one translation of the searched molecule.
#include "zu/structure_factors/translation_scores.hpp"

#include <algorithm>
#include <array>
#include <cmath>

#include "zu/structure_factors/calculated_terms.hpp"
#include "zu/data/observed_reflections.hpp"

namespace zu {

namespace {

// Shells below 0 or above MAXSHL are counted as shell 0, with the terms that have no shell: -1 and
// 99 both land there, so every index into ShellSums stays in range.
std::size_t shell_of(int shell) {
    return shell < 0 || shell > MAXSHL ? 0 : static_cast<std::size_t>(shell);
}

/// 100 (Sxy - Sx Sy / N) / sqrt(Vx (Syy - Sy^2 / N)), 0 when the product is not positive.
double correlation(double sxy, double sx, double sy, double syy, double vx, double n) {
    // d is the observed variance times the calculated one; when either is zero (all Fo equal, say)
    // the correlation is 0 rather than a division by zero. Callers pass n only after returning on
    // an empty list, so n is never 0 here.
    const double d = vx * (syy - sy * sy / n);
    return d > 0.0 ? 100.0 * (sxy - sx * sy / n) / std::sqrt(d) : 0.0;
}

/// The scale of each shell: observed over calculated sum, or the calculated sum (0) when it is not
/// positive.
ShellSums shell_scales(const ShellSums& observed, const ShellSums& calculated) {
    ShellSums k{};
    // A shell whose calculated sum is 0 gets scale 0, so each of its terms adds its whole observed
    // value to the residual. Worked case: Fo 10 and 20 against Fc 1 and 3 give scale 30/4 = 7.5.
    for (std::size_t s = 0; s < k.size(); ++s) k[s] = calculated[s] > 0.0 ? observed[s] / calculated[s] : calculated[s];
    return k;
}

}  // namespace

// Every sum runs in double and in the order of the terms, which the scores of every translation
// then share unchanged.
ObservedSums observed_sums(const ObservedLargeTerms& observed) {
    ObservedSums sums;
    const std::size_t count = observed.fo.size();
    sums.n = static_cast<double>(count);
    double sum_io2 = 0.0;
    for (std::size_t r = 0; r < count; ++r) {
        const double fo = observed.fo[r], io = observed.io[r];
        const std::size_t s = shell_of(observed.shell[r]);
        sums.sum_fo += fo;
        sums.sum_io += io;
        sum_io2 += io * io;
        sums.shell_fo[s] += fo;
        sums.shell_io[s] += io;
    }
    // An empty list keeps every sum at 0 and skips the variances, which would divide by n = 0.
    if (count == 0) return sums;
    // The observed variances as the large-term selection keeps them: VF from the amplitudes and
    // their intensities, VI from the intensities.
    sums.vf = sums.sum_io - sums.sum_fo * sums.sum_fo / sums.n;
    // VF is the amplitude variance only when each Io is its Fo squared, since SumIo stands in for
    // the sum of Fo**2.
    sums.vi = sum_io2 - sums.sum_io * sums.sum_io / sums.n;
    return sums;
}

// Returns with the scores untouched on an empty list; fc and ic must each hold at least one value
// per observed term, and sums must come from observed_sums of the same terms.
void gtccrf(const ObservedLargeTerms& observed, const ObservedSums& sums, std::span<const double> fc,
            std::span<const double> ic, const ScoreFunctions& functions, TranslationScores& scores) {
    const std::size_t count = observed.fo.size();
    if (count == 0) return;
    const double n = sums.n;
    const real* fo = observed.fo.data();
    const real* io = observed.io.data();
    const int* shell = observed.shell.data();
    // The sums of one kind (amplitudes, intensities) in one pass over the terms, each in the
    // order of the terms.
    const auto pass = [&](const real* observed_values, std::span<const double> calculated, bool correlation_wanted,
                          bool shells_wanted, double& sum_c, double& sum_c2, double& sum_oc, ShellSums& shell_c) {
        double sx = 0, sxx = 0, sox = 0;
        // Each branch adds only what the requested functions need, but always term by term in
        // order, so a sum is the same whichever other function is asked for.
        if (correlation_wanted && shells_wanted) {
            for (std::size_t r = 0; r < count; ++r) {
                const double c = calculated[r];
                sx += c;
                sxx += c * c;
                sox += static_cast<double>(observed_values[r]) * c;
                shell_c[shell_of(shell[r])] += c;
            }
        } else if (correlation_wanted) {
            for (std::size_t r = 0; r < count; ++r) {
                const double c = calculated[r];
                sx += c;
                sxx += c * c;
                sox += static_cast<double>(observed_values[r]) * c;
            }
        } else if (shells_wanted) {
            for (std::size_t r = 0; r < count; ++r) shell_c[shell_of(shell[r])] += calculated[r];
        }
        // The lambda's outputs stay 0 for a sum it was not asked to form.
        sum_c = sx;
        sum_c2 = sxx;
        sum_oc = sox;
    };
    // Each term is scaled by the factor of its own shell, so the residual compares shapes shell by
    // shell rather than one overall scale.
    const auto residual = [&](const real* observed_values, std::span<const double> calculated, const ShellSums& k) {
        double sum = 0;
        for (std::size_t r = 0; r < count; ++r)
            sum += std::fabs(observed_values[r] - k[shell_of(shell[r])] * calculated[r]);
        return sum;
    };
    // One pass over the amplitudes serves both F1F1 and FOFC.
    if (functions.f1f1 || functions.fofc) {
        double sum_fc = 0, sum_fc2 = 0, sum_fofc = 0;
        ShellSums shell_fc{};
        pass(fo, fc, functions.f1f1, functions.fofc, sum_fc, sum_fc2, sum_fofc, shell_fc);
        if (functions.f1f1)
            scores.ccf = static_cast<real>(correlation(sum_fofc, sums.sum_fo, sum_fc, sum_fc2, sums.vf, n));
        // Hand-worked case: residuals 2.5 + 2.5 + 5 + 5 = 15 over SumFo 100 give R 15.
        if (functions.fofc)
            scores.rf = static_cast<real>(100.0 * residual(fo, fc, shell_scales(sums.shell_fo, shell_fc)) / sums.sum_fo);
    }
    // The intensity functions get their own pass, against Io and Ic.
    if (functions.f2f2 || functions.ioic) {
        double sum_ic = 0, sum_ic2 = 0, sum_ioic = 0;
        ShellSums shell_ic{};
        pass(io, ic, functions.f2f2, functions.ioic, sum_ic, sum_ic2, sum_ioic, shell_ic);
        if (functions.f2f2)
            scores.cci = static_cast<real>(correlation(sum_ioic, sums.sum_io, sum_ic, sum_ic2, sums.vi, n));
        if (functions.ioic)
            scores.ri = static_cast<real>(50.0 * residual(io, ic, shell_scales(sums.shell_io, shell_ic)) / sums.sum_io);
    }
}

namespace {

// The block form's loops over the points take four points per instruction with 256-bit vectors
// and all eight with 512-bit ones: where the compiler can, it builds them also for machines that
// have these and picks the build when the program loads. Contraction stays off in every build, so
// the scores are the same.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__) && !defined(KOVA_NO_TARGET_CLONES)
#define SCORE_LANE_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define SCORE_LANE_CLONES
#endif

using Lanes = std::array<double, score_lanes>;
using ShellLanes = std::array<Lanes, MAXSHL + 1>;

/// The sums of one kind (amplitudes or intensities) of every point: sum of c, of c**2, of o c and
/// per shell of c, each point's in the order of the terms.
struct LaneSums {
    Lanes sum_c{}, sum_c2{}, sum_oc{};
    ShellLanes shell_c{};
};

// All score_lanes lanes are summed whatever `used` is; each lane's additions stay apart, so a NaN
// in an unused lane never reaches another lane.
SCORE_LANE_CLONES void lane_sums(std::size_t count, const real* observed_values, const int* shell,
                                 const double* calculated, LaneSums& sums) {
    Lanes sx{}, sxx{}, sox{};
    // The sum of the current shell is kept apart while consecutive terms share it.
    std::size_t current = 0;
    // The caller must zero sums first: the shell sums are added into, not overwritten.
    Lanes in_shell = sums.shell_c[current];
    for (std::size_t r = 0; r < count; ++r) {
        const double o = observed_values[r];
        const double* c = calculated + r * score_lanes;
        // When the shell changes, the running sum goes back to its slot and the new shell's slot
        // is loaded. With shells 1, 1, 2, 1, shell 1's sum is written back at the 2 and reloaded
        // at the last term, so each shell still adds in the order of the terms.
        if (const std::size_t s = shell_of(shell[r]); s != current) {
            sums.shell_c[current] = in_shell;
            current = s;
            in_shell = sums.shell_c[current];
        }
        for (std::size_t p = 0; p < score_lanes; ++p) {
            sx[p] += c[p];
            sxx[p] += c[p] * c[p];
            sox[p] += o * c[p];
            in_shell[p] += c[p];
        }
    }
    // The last shell's running sum has not been written back yet.
    sums.shell_c[current] = in_shell;
    sums.sum_c = sx;
    sums.sum_c2 = sxx;
    sums.sum_oc = sox;
}

// Amplitudes are formed for all count times score_lanes values, unused lanes included.
SCORE_LANE_CLONES void lane_amplitudes(std::size_t values, const double* ic, double* fc) {
    for (std::size_t v = 0; v < values; ++v) fc[v] = std::sqrt(ic[v]);
}

/// Sum of |o - k c| over the terms, each point's with its own shell scales k.
SCORE_LANE_CLONES void lane_residuals(std::size_t count, const real* observed_values, const int* shell,
                                      const double* calculated, const ShellLanes& k, Lanes& residual) {
    // Each lane uses its own scales k[shell][p], as the one-point residual does with k[shell].
    Lanes sum{};
    for (std::size_t r = 0; r < count; ++r) {
        const double o = observed_values[r];
        const double* c = calculated + r * score_lanes;
        const Lanes& scale = k[shell_of(shell[r])];
        for (std::size_t p = 0; p < score_lanes; ++p) sum[p] += std::fabs(o - scale[p] * c[p]);
    }
    residual = sum;
}

}  // namespace

void gtccrf(const ObservedLargeTerms& observed, const ObservedSums& sums, std::span<const double> ic,
            std::span<double> fc, std::size_t used, const ScoreFunctions& functions,
            std::span<TranslationScores, score_lanes> scores) {
    const std::size_t count = observed.fo.size();
    if (count == 0) return;
    // `used` above score_lanes is cut to score_lanes, so the loops over scores never go past the
    // span.
    used = std::min(used, score_lanes);
    const double n = sums.n;
    const int* shell = observed.shell.data();
    // The per-shell scales of every point, as shell_scales forms them.
    const auto scales = [&](const ShellSums& observed_shells, const ShellLanes& calculated) {
        ShellLanes k{};
        for (std::size_t s = 0; s < k.size(); ++s)
            for (std::size_t p = 0; p < score_lanes; ++p)
                k[s][p] = calculated[s][p] > 0.0 ? observed_shells[s] / calculated[s][p] : calculated[s][p];
        return k;
    };
    LaneSums lane{};
    Lanes residual{};
    if (functions.f1f1 || functions.fofc) {
        // fc is written only when an amplitude function is asked for; otherwise it keeps what the
        // caller left in it.
        lane_amplitudes(count * score_lanes, ic.data(), fc.data());
        // The zeroing matters because lane_sums adds into the shell sums it is given.
        lane = LaneSums{};
        lane_sums(count, observed.fo.data(), shell, fc.data(), lane);
        // residual is filled only for FOFC and is read only under the same flag.
        if (functions.fofc) lane_residuals(count, observed.fo.data(), shell, fc.data(), scales(sums.shell_fo, lane.shell_c), residual);
        // Only the first `used` points receive scores; the others keep what they held.
        for (std::size_t p = 0; p < used; ++p) {
            if (functions.f1f1)
                scores[p].ccf = static_cast<real>(correlation(lane.sum_oc[p], sums.sum_fo, lane.sum_c[p], lane.sum_c2[p], sums.vf, n));
            if (functions.fofc) scores[p].rf = static_cast<real>(100.0 * residual[p] / sums.sum_fo);
        }
    }
    if (functions.f2f2 || functions.ioic) {
        // Without this reset the intensity shell sums would start from the amplitude sums of the
        // first pass.
        lane = LaneSums{};
        lane_sums(count, observed.io.data(), shell, ic.data(), lane);
        if (functions.ioic) lane_residuals(count, observed.io.data(), shell, ic.data(), scales(sums.shell_io, lane.shell_c), residual);
        for (std::size_t p = 0; p < used; ++p) {
            if (functions.f2f2)
                scores[p].cci = static_cast<real>(correlation(lane.sum_oc[p], sums.sum_io, lane.sum_c[p], lane.sum_c2[p], sums.vi, n));
            if (functions.ioic) scores[p].ri = static_cast<real>(50.0 * residual[p] / sums.sum_io);
        }
    }
}

// Each term's A and B give Ic = A**2 + B**2 and Fc = sqrt(Ic): (0, 3) gives Ic 9 and Fc 3. The
// observed sums are formed again on each call.
void gtccrf(const ObservedLargeTerms& observed, std::span<const CalculatedPair> calculated,
            const ScoreFunctions& functions, TranslationScores& scores) {
    const std::size_t count = observed.fo.size();
    if (count == 0) return;
    std::vector<double> fc(count), ic(count);
    for (std::size_t r = 0; r < count; ++r) {
        const double a = calculated[r].a, b = calculated[r].b;
        ic[r] = a * a + b * b;
        fc[r] = std::sqrt(ic[r]);
    }
    gtccrf(observed, observed_sums(observed), fc, ic, functions, scores);
}

// Both outputs are zeroed first, so an empty list reports 0 and 0.
void gtccr2(std::span<const real> fo, std::span<const int> shell, std::span<const CalculatedPair> calculated,
            real& rf, real& ccf) {
    rf = 0.0f;
    ccf = 0.0f;
    const std::size_t count = fo.size();
    if (count == 0) return;
    const double n = static_cast<double>(count);
    // Unlike observed_sums, the observed variance here comes from the sum of Fo**2 itself, not
    // from intensities.
    double sum_fo = 0, sum_fo2 = 0, sum_fc = 0, sum_fc2 = 0, sum_fofc = 0;
    ShellSums shell_fo{}, shell_fc{};
    std::vector<double> fc(count);
    for (std::size_t r = 0; r < count; ++r) {
        const double a = calculated[r].a, b = calculated[r].b;
        fc[r] = std::sqrt(a * a + b * b);
        const double o = fo[r];
        const std::size_t s = shell_of(shell[r]);
        shell_fo[s] += o;
        shell_fc[s] += fc[r];
        sum_fo += o;
        sum_fo2 += o * o;
        sum_fc += fc[r];
        sum_fc2 += fc[r] * fc[r];
        sum_fofc += o * fc[r];
    }
    ccf = static_cast<real>(correlation(sum_fofc, sum_fo, sum_fc, sum_fc2, sum_fo2 - sum_fo * sum_fo / n, n));
    const ShellSums k = shell_scales(shell_fo, shell_fc);
    double residual = 0;
    for (std::size_t r = 0; r < count; ++r) residual += std::fabs(fo[r] - k[shell_of(shell[r])] * fc[r]);
    // rf stays 0 when SumFo is not positive, rather than dividing by it.
    if (sum_fo > 0.0) rf = static_cast<real>(100.0 * residual / sum_fo);
}

void gtccr2(const State& state, const Fractional& t, real& rf, real& ccf) {
    // A negative reflection count is taken as 0.
    const auto count = static_cast<std::size_t>(std::max(state.obsdat.nref, 0));
    std::vector<real> fo(count);
    std::vector<int> shell(count);
    std::vector<CalculatedPair> calculated(count);
    const TurnedVector turned = turned_vector(state.spgcym, t);
    std::vector<MovedTerm> moved(count);
    // Fills the moved terms for reflections 0 to count with the molecule at t; Fo is then read
    // from the first column of each reflection.
    updatf_range(state, 0, static_cast<int>(count), turned, moved.data());
    for (std::size_t r = 0; r < count; ++r) {
        const MovedTerm& term = moved[r];
        fo[r] = state.obsdat.values[r][0];
        shell[r] = term.shell;
        calculated[r] = CalculatedPair{term.a, term.b};
    }
    gtccr2(fo, shell, calculated, rf, ccf);
}

}  // namespace zu

// The grid translation search.
//
// Each point costs one structure factor per large term: the fixed pair plus, for every operator
// k, the searched molecule's copy k at the origin times exp(2 pi i (h R_k).t). Without TABL the
// phase factors are stepped along axis 3 (the innermost axis of the visit) by one complex
// multiplication in double per term and operator, anchored afresh at the start of every row (and
// after a point rejected by packing); with TABL they come from the 0.1-degree tables as updatf
// takes them.
#include "zu/searches/translation_search.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>
#include <ostream>

#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "zu/structure_factors/calculated_terms.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/maps/map_report.hpp"
#include "zu/packing/packing.hpp"
#include "zu/data/search_grid.hpp"
#include "zu/structure_factors/structure_factors.hpp"

namespace zu {

using foundations::Format;

namespace {

/// Terms of a structure factor stepped together, in one vector.
constexpr std::size_t term_lanes = 4;
typedef double TermLanes __attribute__((vector_size(term_lanes * sizeof(double))));

// The anchoring and block loops take four terms per instruction with 256-bit vectors, and keep
// more of the block in registers with AVX-512's, where the compiler can build them also for
// machines that have these (picked when the program loads); contraction stays off in every build,
// so the arithmetic is the same.
#if defined(__x86_64__) && defined(__GNUC__) && defined(__ELF__) && !defined(KOVA_NO_TARGET_CLONES)
#define BLOCK_LOOP_CLONES __attribute__((target_clones("avx512f", "avx2", "default")))
#else
#define BLOCK_LOOP_CLONES
#endif

/// The terms of the search laid out for the hot loop, all in double, operator by operator (entry
/// k padded + r for operator k and term r, so that the loop over the terms runs over contiguous
/// arrays): the index turned by the operator, h R_k (so that h.(R_k t) = (h R_k).t), the copy's
/// pair at the origin and the phase factor of one step along axis 3; per term the fixed pair.
struct SearchTerms {
    std::size_t count = 0;
    std::size_t padded = 0;  ///< count rounded up to whole vectors of terms; the padding terms are 0
    std::size_t nsym = 0;
    std::array<std::vector<double>, 3> turned_index;  ///< per axis
    std::vector<double> pair_a, pair_b;
    std::vector<double> step_cos, step_sin;
    std::vector<double> fixed_a, fixed_b;
};

SearchTerms prepare_terms(const State& state, double step3) {
    SearchTerms terms;
    terms.count = static_cast<std::size_t>(std::max(state.obsdat.nrefin, 0));
    terms.padded = (terms.count + term_lanes - 1) / term_lanes * term_lanes;
    terms.nsym = static_cast<std::size_t>(state.spgcym.nsym);
    const std::size_t entries = terms.padded * terms.nsym;
    for (auto& axis : terms.turned_index) axis.resize(entries, 0.0);
    for (auto* v : {&terms.pair_a, &terms.pair_b, &terms.step_sin}) v->resize(entries, 0.0);
    terms.step_cos.resize(entries, 1.0);
    terms.fixed_a.resize(terms.padded, 0.0);
    terms.fixed_b.resize(terms.padded, 0.0);
    const auto limit = static_cast<std::size_t>(state.obsdat.term_limit);
    const CycleSteps& steps = cycle_steps();
    for (std::size_t r = 0; r < terms.count; ++r) {
        const PackedReflection entry = unpack_reflection(state.obsdat.packed_index[r]);
        terms.fixed_a[r] = state.caldat.fixed[r].a;
        terms.fixed_b[r] = state.caldat.fixed[r].b;
        for (std::size_t k = 0; k < terms.nsym; ++k) {
            const std::size_t e = k * terms.padded + r;
            const IntegerMatrix3& rotation = state.spgcym.irot[k];
            std::array<double, 3> turned{};
            for (int col = 1; col <= 3; ++col) {
                double sum = 0.0;
                for (int row = 1; row <= 3; ++row)
                    sum += entry.hkl[static_cast<std::size_t>(row - 1)] * foundations::at(rotation, row, col);
                turned[static_cast<std::size_t>(col - 1)] = sum;
            }
            const CalculatedPair& copy = state.caldat.per_operator[k * limit + r];
            terms.pair_a[e] = copy.a;
            terms.pair_b[e] = copy.b;
            for (std::size_t axis = 0; axis < 3; ++axis) terms.turned_index[axis][e] = turned[axis];
            cos_sin_of_cycles(turned[2] * step3, steps, terms.step_cos[e], terms.step_sin[e]);
        }
    }
    return terms;
}

/// What each thread works in, allocated before the loop: the copies' pairs times their current
/// phase factors (laid out as the terms); the amplitudes and intensities of one point (TABL) or of
/// a block of score_lanes points along a row, term by term (point p of term r at
/// score_lanes r + p); the scores of the block.
struct Scratch {
    std::vector<double> moved_a, moved_b;
    std::vector<double> fc, ic;
    std::vector<MovedTerm> terms;  // updatf's values, with TABL
    std::array<TranslationScores, score_lanes> scores{};
};

/// Sets every copy's pair to its value at translation t: cos_sin_of_cycles written out so that
/// the loop vectorises, with the table index taken from the low bits of the rounded value (the
/// same index, as |256 t| stays far below 2^51).
BLOCK_LOOP_CLONES void anchor(const SearchTerms& terms, const std::array<double, 3>& t, double* __restrict moved_a,
                              double* __restrict moved_b) {
    const double* __restrict steps = cycle_steps().data();
    const std::size_t entries = terms.padded * terms.nsym;
    const double* __restrict h0 = terms.turned_index[0].data();
    const double* __restrict h1 = terms.turned_index[1].data();
    const double* __restrict h2 = terms.turned_index[2].data();
    const double* __restrict pair_a = terms.pair_a.data();
    const double* __restrict pair_b = terms.pair_b.data();
    constexpr double rounding = 6755399441055744.0;  // 1.5 * 2^52
    for (std::size_t e = 0; e < entries; ++e) {
        const double scaled = cycle_step_count * (h0[e] * t[0] + h1[e] * t[1] + h2[e] * t[2]);
        const double shifted = scaled + rounding;
        const double nearest = shifted - rounding;
        const double x = (scaled - nearest) * (2.0 * std::numbers::pi / cycle_step_count);
        const double x2 = x * x;
        const double rs = x * (1.0 - x2 * (1.0 / 6) * (1.0 - x2 * (1.0 / 20)));
        const double rc = 1.0 - x2 * 0.5 * (1.0 - x2 * (1.0 / 12));
        std::uint64_t bits;
        std::memcpy(&bits, &shifted, sizeof bits);
        const std::uint64_t j = 2 * (bits & (cycle_step_count - 1));
        const double c = steps[j] * rc - steps[j + 1] * rs;
        const double s = steps[j + 1] * rc + steps[j] * rs;
        const double a = pair_a[e], b = pair_b[e];
        moved_a[e] = a * c - b * s;
        moved_b[e] = a * s + b * c;
    }
}


/// Points of a block stepped together per pass over the operators.
constexpr std::size_t step_points = 2;

/// Ic of every term at `used` (1 to score_lanes) consecutive points of a row from the moved pairs,
/// which advance one step along axis 3 after each point. Each structure factor is the fixed pair
/// plus the copies in the order of the operators, and each copy steps point after point by one
/// complex multiplication, as for a single point: only several terms (and points) are in flight.
BLOCK_LOOP_CLONES void intensities_and_step(const SearchTerms& terms, std::size_t used, double* __restrict moved_a,
                                            double* __restrict moved_b, double* __restrict ic) {
    const std::size_t padded = terms.padded;
    for (std::size_t r = 0; r < padded; r += term_lanes) {
        TermLanes fixed_a, fixed_b;
        std::memcpy(&fixed_a, terms.fixed_a.data() + r, sizeof fixed_a);
        std::memcpy(&fixed_b, terms.fixed_b.data() + r, sizeof fixed_b);
        for (std::size_t first = 0; first < used; first += step_points) {
            const std::size_t points = std::min(step_points, used - first);
            TermLanes a[step_points], b[step_points];
            for (std::size_t p = 0; p < step_points; ++p) {
                a[p] = fixed_a;
                b[p] = fixed_b;
            }
            for (std::size_t k = 0; k < terms.nsym; ++k) {
                const std::size_t e = k * padded + r;
                TermLanes x, y, wc, ws;
                std::memcpy(&x, moved_a + e, sizeof x);
                std::memcpy(&y, moved_b + e, sizeof y);
                std::memcpy(&wc, terms.step_cos.data() + e, sizeof wc);
                std::memcpy(&ws, terms.step_sin.data() + e, sizeof ws);
                if (points == step_points) {
                    for (std::size_t p = 0; p < step_points; ++p) {
                        a[p] += x;
                        b[p] += y;
                        const TermLanes next = x * wc - y * ws;
                        y = x * ws + y * wc;
                        x = next;
                    }
                } else {
                    for (std::size_t p = 0; p < points; ++p) {
                        a[p] += x;
                        b[p] += y;
                        const TermLanes next = x * wc - y * ws;
                        y = x * ws + y * wc;
                        x = next;
                    }
                }
                std::memcpy(moved_a + e, &x, sizeof x);
                std::memcpy(moved_b + e, &y, sizeof y);
            }
            TermLanes intensity[step_points];
            for (std::size_t p = 0; p < step_points; ++p) intensity[p] = a[p] * a[p] + b[p] * b[p];
            for (std::size_t lane = 0; lane < term_lanes; ++lane) {
                double point_values[step_points];
                for (std::size_t p = 0; p < step_points; ++p) point_values[p] = intensity[p][lane];
                if (points == step_points)
                    std::memcpy(ic + (r + lane) * score_lanes + first, point_values, sizeof point_values);
                else
                    for (std::size_t p = 0; p < points; ++p) ic[(r + lane) * score_lanes + first + p] = point_values[p];
            }
        }
    }
}

/// Fc and Ic of every term at translation t by the table look-ups of updatf (TABL).
void amplitudes_from_tables(const State& state, const SearchTerms& terms, const Fractional& t, Scratch& scratch) {
    const TurnedVector turned = turned_vector(state.spgcym, t);
    updatf_range(state, 0, static_cast<int>(terms.count), turned, scratch.terms.data());
    for (std::size_t r = 0; r < terms.count; ++r) {
        const MovedTerm& term = scratch.terms[r];
        const double a = term.a, b = term.b;
        scratch.ic[r] = a * a + b * b;
        scratch.fc[r] = std::sqrt(scratch.ic[r]);
    }
}

}  // namespace

ScoreFunctions requested_functions(const cntrol& flags) {
    return ScoreFunctions{flags.f1f1 != 0, flags.f2f2 != 0, flags.fofc != 0, flags.ioic != 0};
}

ObservedLargeTerms observed_large_terms(const State& state) {
    ObservedLargeTerms observed;
    const auto count = static_cast<std::size_t>(std::max(state.obsdat.nrefin, 0));
    observed.fo.resize(count);
    observed.io.resize(count);
    observed.shell.resize(count);
    for (std::size_t r = 0; r < count; ++r) {
        observed.fo[r] = state.obsdat.values[r][0];
        observed.io[r] = state.obsdat.values[r][1];
        observed.shell[r] = packed_shell(state.obsdat.packed_index[r]);
    }
    return observed;
}

std::vector<real> score_grid(State& state, const Fractional& centre, const ScoreFunctions& functions) {
    const slimtz& limits = state.slimtz;
    const std::array<int, 3> n = limits.ngrid;
    const std::int64_t rows = static_cast<std::int64_t>(n[0]) * n[1];
    const std::int64_t total = rows * n[2];
    std::vector<real> map(static_cast<std::size_t>(4 * total), 0.0f);
    const std::array<bool, 4> wanted{functions.f1f1, functions.f2f2, functions.fofc, functions.ioic};

    const ObservedLargeTerms observed = observed_large_terms(state);
    const ObservedSums sums = observed_sums(observed);
    const bool tables = state.cntrol.tabl != 0;
    const SearchTerms terms = prepare_terms(state, static_cast<double>(limits.slim[2][2]));
    const bool spheres = limits.size > 0.0f;

    // Rows by blocks of about 256 points.
    const std::int64_t block = std::max<std::int64_t>(1, 256 / std::max(n[2], 1));
    const foundations::ParallelLoop loop{std::max(state.threads, 1), block};
    std::vector<Scratch> scratch(static_cast<std::size_t>(foundations::parallel_workers(rows, loop)));
    for (Scratch& s : scratch) {
        if (!tables) {
            for (auto* v : {&s.moved_a, &s.moved_b}) v->resize(terms.padded * terms.nsym);
            s.fc.resize(terms.padded * score_lanes, 0.0);
            s.ic.resize(terms.padded * score_lanes, 0.0);
        } else {
            s.fc.resize(terms.count);
            s.ic.resize(terms.count);
            s.terms.resize(terms.count);
        }
    }

    // The rows are visited with axis 1 outermost and axis 2 next; along a row axis 3 runs. Without
    // TABL the points of a row are scored in blocks of up to score_lanes consecutive points that
    // packing keeps.
    const auto slot_of = [&](int i, int j, int k) {
        return 4 * static_cast<std::size_t>(i + static_cast<std::int64_t>(n[0]) * (j + static_cast<std::int64_t>(n[1]) * k));
    };
    const auto store = [&](std::size_t slot, const TranslationScores& scores) {
        if (wanted[0]) map[slot] = scores.ccf;
        if (wanted[1]) map[slot + 1] = scores.cci;
        if (wanted[2]) map[slot + 2] = scores.rf;
        if (wanted[3]) map[slot + 3] = scores.ri;
    };
    const auto score_rows = [&](std::int64_t first, std::int64_t last, int worker) {
        Scratch& own = scratch[static_cast<std::size_t>(worker)];
        for (std::int64_t row = first; row < last; ++row) {
            const int i = static_cast<int>(row / n[1]);
            const int j = static_cast<int>(row % n[1]);
            const auto point = [&](int k) {
                return Fractional{limits.slim[0][0] + static_cast<real>(i) * limits.slim[0][2],
                                  limits.slim[1][0] + static_cast<real>(j) * limits.slim[1][2],
                                  limits.slim[2][0] + static_cast<real>(k) * limits.slim[2][2]};
            };
            bool anchored = false;
            int block_first = 0;
            std::size_t block_used = 0;
            // Scores the block of points block_first .. block_first + block_used - 1.
            const auto score_block = [&] {
                if (block_used == 0) return;
                if (!anchored) {
                    const Fractional t = point(block_first);
                    anchor(terms, {t[0], t[1], t[2]}, own.moved_a.data(), own.moved_b.data());
                    anchored = true;
                }
                intensities_and_step(terms, block_used, own.moved_a.data(), own.moved_b.data(), own.ic.data());
                gtccrf(observed, sums, own.ic, own.fc, block_used, functions, own.scores);
                for (std::size_t p = 0; p < block_used; ++p)
                    store(slot_of(i, j, block_first + static_cast<int>(p)), own.scores[p]);
                block_used = 0;
            };
            for (int k = 0; k < n[2]; ++k) {
                const Fractional t = point(k);
                const std::size_t slot = slot_of(i, j, k);
                if (spheres && ckpack(state, t, centre) != 0) {
                    if (!tables) score_block();
                    for (std::size_t f = 0; f < 4; ++f)
                        if (wanted[f]) map[slot + f] = packing_rejected;
                    anchored = false;
                    continue;
                }
                if (tables) {
                    amplitudes_from_tables(state, terms, t, own);
                    TranslationScores scores;
                    gtccrf(observed, sums, own.fc, own.ic, functions, scores);
                    store(slot, scores);
                    continue;
                }
                if (block_used == 0) block_first = k;
                if (++block_used == score_lanes) score_block();
            }
            if (!tables) score_block();
        }
    };

    // A progress line each time the count of visited points reaches a multiple of a tenth.
    const std::int64_t every = std::max<std::int64_t>(1, static_cast<std::int64_t>(static_cast<double>(total) / 10.0 + 0.5));
    static const Format progress("(' SEARCH> ','Completed ',f5.1,'% of the search.')");
    const auto report = [&](std::int64_t first, std::int64_t last) {
        for (std::int64_t c = (first * n[2] / every + 1) * every; c <= last * n[2]; c += every)
            progress.write(state.terminal, {static_cast<real>(100.0 * static_cast<double>(c) / static_cast<double>(total))});
    };
    foundations::parallel_for(rows, loop, score_rows, report);
    return map;
}

void search(State& state) {
    cklmts(state, 1);
    const Fractional centre = gtsize(state);
    const ScoreFunctions functions = requested_functions(state.cntrol);
    const std::vector<real> map = score_grid(state, centre, functions);
    const std::array<bool, 4> wanted{functions.f1f1, functions.f2f2, functions.fofc, functions.ioic};
    bool reported = false;
    for (int f = 1; f <= 4; ++f)
        if (wanted[static_cast<std::size_t>(f - 1)] && output(state, f, map)) reported = true;
    // Every point rejected by packing leaves no map: the report's warning said so, and the run
    // ends as a failed one.
    if (!reported) foundations::raise_fatal(foundations::FatalKind::terminate, {});
}

}  // namespace zu

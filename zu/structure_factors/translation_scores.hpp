// The scores of one translation of the searched molecule: correlation coefficients and R factors
// between the observed large terms and the calculated structure factors of the whole model.
#pragma once

#include <array>
#include <span>
#include <vector>

#include "zu/crystal/crystal_neighbours.hpp"
#include "zu/state/state.hpp"

namespace zu {

/// The observed large terms the scores compare with: per term its amplitude Fo, intensity Io and
/// resolution shell (0 to MAXSHL).
struct ObservedLargeTerms {
    std::vector<real> fo;
    std::vector<real> io;
    std::vector<int> shell;
};

/// The grid-search functions asked for; only their scores are computed.
struct ScoreFunctions {
    bool f1f1 = false;
    bool f2f2 = false;
    bool fofc = false;
    bool ioic = false;
};

/// The four scores of one translation, in percent (the IOIC R factor scaled by 50).
struct TranslationScores {
    real rf = 0.0f;   ///< FOFC: R factor on amplitudes
    real ri = 0.0f;   ///< IOIC: R factor on intensities
    real ccf = 0.0f;  ///< F1F1: correlation coefficient on amplitudes
    real cci = 0.0f;  ///< F2F2: correlation coefficient on intensities
};

/// Per resolution shell (0, none, to MAXSHL).
using ShellSums = std::array<double, MAXSHL + 1>;

/// The sums over the observed terms that the scores of every translation share, formed once per
/// search in the order of the terms: the count N, SumFo, SumIo, VF = SumIo - SumFo**2 / N,
/// VI = sum Io**2 - SumIo**2 / N and the per-shell sums of Fo and Io.
struct ObservedSums {
    double n = 0.0;
    double sum_fo = 0.0;
    double sum_io = 0.0;
    double vf = 0.0;
    double vi = 0.0;
    ShellSums shell_fo{};
    ShellSums shell_io{};
};
ObservedSums observed_sums(const ObservedLargeTerms& observed);

/// gtccrf from the calculated amplitudes Fc and intensities Ic of the terms (double, one per
/// observed term): the form the grid search calls per point; it allocates nothing.
void gtccrf(const ObservedLargeTerms& observed, const ObservedSums& sums, std::span<const double> fc,
            std::span<const double> ic, const ScoreFunctions& functions, TranslationScores& scores);

/// Points scored together by the block form of gtccrf.
inline constexpr std::size_t score_lanes = 8;

/// gtccrf for up to score_lanes points at once (`used` of them), each point's sums kept apart and
/// run in the order of the terms, so that every point gets the scores the one-point form gives
/// it. `ic` holds the calculated intensities term by term, score_lanes per term (point p of term
/// r at score_lanes r + p); `fc` (as long) receives the amplitudes. Allocates nothing.
void gtccrf(const ObservedLargeTerms& observed, const ObservedSums& sums, std::span<const double> ic,
            std::span<double> fc, std::size_t used, const ScoreFunctions& functions,
            std::span<TranslationScores, score_lanes> scores);

/// gtccrf: the scores of the requested functions for the calculated structure factors (A, B) of
/// the terms, one per observed term, with the searched molecule at the translation; the scores of
/// functions not asked for are left as they are. R factors scale each resolution shell on its
/// own; a correlation without variance is 0. Sums run in double, in the order of the terms.
void gtccrf(const ObservedLargeTerms& observed, std::span<const CalculatedPair> calculated,
            const ScoreFunctions& functions, TranslationScores& scores);

/// gtccr2: the R factor and correlation coefficient on amplitudes (percent) of the calculated
/// structure factors against the amplitudes Fo of the reflection list, each shell scaled on its
/// own; both 0 for an empty list.
void gtccr2(std::span<const real> fo, std::span<const int> shell, std::span<const CalculatedPair> calculated,
            real& rf, real& ccf);

/// gtccr2 for the model of the run: the amplitudes Fo and shells of the reflection list against the
/// structure factors of the whole model with the searched molecule moved by t (updatf).
void gtccr2(const State& state, const Fractional& t, real& rf, real& ccf);

}  // namespace zu

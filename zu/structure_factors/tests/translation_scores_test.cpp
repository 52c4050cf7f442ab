// Tests of the scores of one translation: identities (proportional amplitudes, equal amplitudes,
// a linear relation over 100000 terms) and values worked by hand.
#include "zu/structure_factors/translation_scores.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <vector>

namespace zu {
namespace {

constexpr ScoreFunctions all{true, true, true, true};

ObservedLargeTerms observed_from(const std::vector<real>& fo, const std::vector<int>& shell) {
    ObservedLargeTerms terms;
    terms.fo = fo;
    for (const real f : fo) terms.io.push_back(f * f);
    terms.shell = shell;
    return terms;
}

TEST(TranslationScores, ProportionalAmplitudesScoreAHundredAndNoResidual) {
    std::vector<CalculatedPair> calculated;
    std::vector<real> fo;
    std::vector<int> shell;
    for (int r = 0; r < 40; ++r) {
        const CalculatedPair c{static_cast<real>(1 + r % 7), static_cast<real>(r % 5) - 2.0f};
        calculated.push_back(c);
        fo.push_back(2.5f * std::sqrt(c.a * c.a + c.b * c.b));
        shell.push_back(1 + r % 3);
    }
    TranslationScores scores;
    gtccrf(observed_from(fo, shell), calculated, all, scores);
    EXPECT_NEAR(scores.ccf, 100.0f, 1e-4);
    EXPECT_NEAR(scores.cci, 100.0f, 1e-4);
    EXPECT_NEAR(scores.rf, 0.0f, 1e-4);
    EXPECT_NEAR(scores.ri, 0.0f, 1e-4);
    real rf = -1, ccf = -1;
    gtccr2(fo, shell, calculated, rf, ccf);
    EXPECT_NEAR(ccf, 100.0f, 1e-4);
    EXPECT_NEAR(rf, 0.0f, 1e-4);
}

TEST(TranslationScores, EqualAmplitudesHaveNoCorrelation) {
    const std::vector<CalculatedPair> calculated{{1, 0}, {2, 1}, {0, 3}, {4, 4}};
    TranslationScores scores;
    gtccrf(observed_from({50, 50, 50, 50}, {1, 1, 2, 2}), calculated, all, scores);
    EXPECT_EQ(scores.ccf, 0.0f);
    EXPECT_EQ(scores.cci, 0.0f);
}

TEST(TranslationScores, HandWorkedValues) {
    // Fo 10, 20, 30, 40 in shells 1, 1, 2, 2 against Fc 1, 3, 2, 2. Shell scales 30/4 and 70/4:
    // residuals 2.5 + 2.5 + 5 + 5 = 15 of 100, so R 15. Covariance 210 - 100 x 8 / 4 = 10,
    // variances 3000 - 2500 = 500 and 18 - 16 = 2: CC 100 x 10 / sqrt(1000) = 31.6228.
    const std::vector<real> fo{10, 20, 30, 40};
    const std::vector<int> shell{1, 1, 2, 2};
    const std::vector<CalculatedPair> calculated{{1, 0}, {0, 3}, {2, 0}, {0, -2}};
    TranslationScores scores{-7, -7, -7, -7};
    gtccrf(observed_from(fo, shell), calculated, ScoreFunctions{true, false, true, false}, scores);
    EXPECT_NEAR(scores.ccf, 31.6228f, 1e-4);
    EXPECT_NEAR(scores.rf, 15.0f, 1e-5);
    EXPECT_EQ(scores.cci, -7.0f);  // not asked for: left as it was
    EXPECT_EQ(scores.ri, -7.0f);
    real rf = 0, ccf = 0;
    gtccr2(fo, shell, calculated, rf, ccf);
    EXPECT_NEAR(ccf, 31.6228f, 1e-4);
    EXPECT_NEAR(rf, 15.0f, 1e-5);
    // IOIC: Io 100, 400, 900, 1600 against Ic 1, 9, 4, 4; scales 500/10 and 2500/8: residuals
    // 50 + 50 + 350 + 350 = 800 of 3000, times 50: 13.3333.
    gtccrf(observed_from(fo, shell), calculated, ScoreFunctions{false, false, false, true}, scores);
    EXPECT_NEAR(scores.ri, 13.3333f, 1e-4);
}

TEST(TranslationScores, LongSumsKeepTheDigitsOfTheCorrelation) {
    // Fo = 100 + Fc over 100000 terms: a linear relation, so CC(F) is exactly 100 (Fc and Fo**2
    // exact in single precision); sums of 10^5 intensities near 10^4 kept in single precision
    // would lose it.
    std::vector<real> fo;
    std::vector<int> shell;
    std::vector<CalculatedPair> calculated;
    for (int r = 0; r < 100000; ++r) {
        const real fc = static_cast<real>(r % 9) / 8.0f;
        calculated.push_back({fc, 0.0f});
        fo.push_back(100.0f + fc);
        shell.push_back(1);
    }
    TranslationScores scores;
    gtccrf(observed_from(fo, shell), calculated, ScoreFunctions{true, false, false, false}, scores);
    EXPECT_NEAR(scores.ccf, 100.0f, 0.005f);
    real rf = 0, ccf = 0;
    gtccr2(fo, shell, calculated, rf, ccf);
    EXPECT_NEAR(ccf, 100.0f, 0.005f);
}

TEST(TranslationScores, BlockFormScoresEachPointAsTheOnePointForm) {
    // 37 terms whose shells come back after others (and out of range, counted as shell 0), scored
    // at up to eight points at once: each point's scores are bit for bit those of the one-point
    // form, whatever the lanes not in use hold, and the scores of those lanes are left alone.
    std::vector<real> fo;
    std::vector<int> shell;
    for (int r = 0; r < 37; ++r) {
        fo.push_back(static_cast<real>(3 + (r * 7) % 11) + 0.25f * static_cast<real>(r % 3));
        shell.push_back(std::array<int, 9>{1, 1, 2, 1, 3, 3, 0, -1, 99}[static_cast<std::size_t>(r % 9)]);
    }
    const ObservedLargeTerms observed = observed_from(fo, shell);
    const ObservedSums sums = observed_sums(observed);
    const std::size_t count = fo.size();
    const struct {
        std::size_t used;
        ScoreFunctions functions;
    } cases[] = {{8, all}, {5, all}, {1, all}, {8, {true, false, false, false}}, {3, {false, false, true, false}},
                 {7, {false, true, false, true}}, {2, {false, false, false, true}}};
    for (const auto& c : cases) {
        std::vector<double> ic(count * score_lanes), fc(count * score_lanes);
        for (std::size_t r = 0; r < count; ++r)
            for (std::size_t p = 0; p < score_lanes; ++p)
                ic[r * score_lanes + p] = p < c.used ? 0.5 + std::fmod(1.7 * static_cast<double>(r * (p + 2)), 13.0)
                                                     : std::nan("");
        std::array<TranslationScores, score_lanes> block;
        block.fill(TranslationScores{-9, -9, -9, -9});
        gtccrf(observed, sums, ic, fc, c.used, c.functions, block);
        for (std::size_t p = 0; p < score_lanes; ++p) {
            if (p >= c.used) {
                EXPECT_EQ(block[p].ccf, -9.0f);
                EXPECT_EQ(block[p].ri, -9.0f);
                continue;
            }
            std::vector<double> one_ic(count), one_fc(count);
            for (std::size_t r = 0; r < count; ++r) {
                one_ic[r] = ic[r * score_lanes + p];
                one_fc[r] = std::sqrt(one_ic[r]);
            }
            TranslationScores one{-9, -9, -9, -9};
            gtccrf(observed, sums, one_fc, one_ic, c.functions, one);
            EXPECT_EQ(block[p].ccf, one.ccf) << c.used << " " << p;
            EXPECT_EQ(block[p].cci, one.cci) << c.used << " " << p;
            EXPECT_EQ(block[p].rf, one.rf) << c.used << " " << p;
            EXPECT_EQ(block[p].ri, one.ri) << c.used << " " << p;
        }
    }
}

TEST(TranslationScores, EmptyListScoresNothing) {
    real rf = 5, ccf = 5;
    gtccr2({}, {}, {}, rf, ccf);
    EXPECT_EQ(rf, 0.0f);
    EXPECT_EQ(ccf, 0.0f);
}

}  // namespace
}  // namespace zu

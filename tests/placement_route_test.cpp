// The figures of the manual's placement advice and tutorial on the 1CBS crystal, checked against
// the truth. The search model placed by the shipped jobs lies at a known r.m.s. distance from the
// deposited model: the chain kova cross.com -> zu place.com places it with the best grid
// orientation, the chain kova refine.com (P1PC) -> zu RFPC with the refined model; the page quotes
// 0.74 and 0.43 Angstrom. Every figure measured here is also required, formatted at the precision
// the page gives, in the page's own sentence (placement-advice.md, tutorial.md, README.md,
// examples/README.md): a figure changed on either side fails. So are the figures those pages give
// of the shipped data and model (atoms, resolution).
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "placement_support.hpp"

namespace {

using namespace placement;
using manual_figures::figure;
using manual_figures::page_says;

constexpr Vector cell{45.65, 47.56, 77.61};

// The deposited position of the search model, x_crystal = R x_model + T (orthogonal Angstrom, a
// along X, c* along Z), from the model's superposition on the deposited 1CBS coordinates made
// with an independent library (gemmi) when the synthetic data were prepared.
constexpr Matrix truth_rotation{{{0.00561361, 0.96717025, 0.25406731},
                                 {-0.22558727, -0.24629707, 0.94257527},
                                 {0.97420679, -0.06260560, 0.21679868}}};
constexpr Vector truth_translation{17.68288, 20.80872, 27.60542};

/// The r.m.s. distance of a placed model from the deposited one, the smallest over the four
/// operators of P212121 and the origins the group allows (shifts of one half along each axis).
double distance_from_truth(const std::vector<Vector>& model, const std::vector<Vector>& placed) {
    struct Operator {
        Vector sign, shift;
    };
    constexpr Operator operators[] = {{{1, 1, 1}, {0, 0, 0}},
                                      {{-1, -1, 1}, {0.5, 0, 0.5}},
                                      {{1, -1, -1}, {0.5, 0.5, 0}},
                                      {{-1, 1, -1}, {0, 0.5, 0.5}}};
    double best = std::numeric_limits<double>::max();
    for (const Operator& op : operators)
        for (int origin = 0; origin < 64; ++origin) {
            double sum = 0;
            for (std::size_t n = 0; n < model.size(); ++n) {
                const Vector truth = times(truth_rotation, model[n]);
                for (int i = 0; i < 3; ++i) {
                    const double offset = 0.5 * ((origin >> (2 * i)) & 3) - 0.5;
                    const double fraction = op.sign[i] * placed[n][i] / cell[i] + op.shift[i] + offset;
                    const double d = (fraction - (truth[i] + truth_translation[i]) / cell[i]) * cell[i];
                    sum += d * d;
                }
            }
            best = std::min(best, std::sqrt(sum / model.size()));
        }
    return best;
}

class PlacementRoute : public ExampleFolder {};

TEST_F(PlacementRoute, RefinedOrientationLiesCloserToTheTruthThanTheGridOrientation) {
    const std::vector<Vector> model = read_atoms(folder_ / "1cbs_search_model.pdb");
    ASSERT_EQ(model.size(), 1091u);

    // The grid: every orientation zu placed from the cross-rotation map; the nearest to the truth.
    // cross.com, place.com, refine.com (P1PC) and the page's RFPC job on its rigid.pdb.
    ASSERT_NO_FATAL_FAILURE(make("placed_1cbs"));
    const auto grid_rows = solution_rows(folder_ / "place.prt");
    ASSERT_EQ(grid_rows.size(), 8u);
    double grid = std::numeric_limits<double>::max();
    for (const auto& row : grid_rows) {
        // No., three angles, three fractions: the model turned about its centre of gravity (the
        // origin of its file) and moved there.
        const Matrix rotation = euler_zyz(row[1], row[2], row[3]);
        std::vector<Vector> placed;
        for (const Vector& x : model) {
            const Vector turned = times(rotation, x);
            placed.push_back(
                {turned[0] + row[4] * cell[0], turned[1] + row[5] * cell[1], turned[2] + row[6] * cell[2]});
        }
        grid = std::min(grid, distance_from_truth(model, placed));
    }

    // P1PC's refined model, moved by the translation RFPC found for it.
    const auto refined_rows = solution_rows(folder_ / "rfpc.prt");
    ASSERT_EQ(refined_rows.size(), 1u);
    const auto& row = refined_rows[0];  // No., model, three fractions, ...
    std::vector<Vector> placed;
    for (const Vector& x : read_atoms(folder_ / "rigid.pdb"))
        placed.push_back({x[0] + row[2] * cell[0], x[1] + row[3] * cell[1], x[2] + row[4] * cell[2]});
    ASSERT_EQ(placed.size(), model.size());
    const double refined = distance_from_truth(model, placed);

    EXPECT_NEAR(grid, 0.74, 0.005);
    EXPECT_NEAR(refined, 0.43, 0.005);
    EXPECT_TRUE(page_says(advice_page, "the route P1PC -> RFPC places the model " + figure(refined, 2) +
                                           " Angstrom from the truth, the grid orientation " + figure(grid, 2) +
                                           " Angstrom."));
    EXPECT_TRUE(page_says(tutorial_page, "its 1091 atoms are " + figure(grid, 2) + " Angstrom (r.m.s.)"));
}

TEST(PlacementRouteTruth, PagesGiveTheDepositedPlaceAsTheTruthHoldsIt) {
    // The deposited orientation as ZYZ angles (R = Rz(a) Ry(b) Rz(c): R13 = cos a sin b,
    // R23 = sin a sin b, R33 = cos b, R31 = -sin b cos c, R32 = sin b sin c) and the deposited
    // translation in fractions of the cell edges, as the pages give them.
    const double to_degrees = 180.0 / std::acos(-1.0);
    const Matrix& r = truth_rotation;
    const double a = std::atan2(r[1][2], r[0][2]) * to_degrees, b = std::acos(r[2][2]) * to_degrees;
    double c = std::atan2(r[2][1], -r[2][0]) * to_degrees;
    if (c < 0) c += 360;
    const Matrix back = euler_zyz(a, b, c);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(back[i][j], r[i][j], 1e-6);
    const std::string angles = "(" + figure(a, 1) + ", " + figure(b, 1) + ", " + figure(c, 1) + ")";
    EXPECT_TRUE(page_says(tutorial_page, "is the grid point nearest the true orientation " + angles + "."));
    EXPECT_TRUE(page_says(PROJECT_TOP "/README.md", "The true rotation of the model in the crystal, ZYZ " + angles));
    EXPECT_TRUE(page_says(EXAMPLES "/README.md", "The model sits in the crystal at the rotation ZYZ " + angles));
    EXPECT_TRUE(page_says(DOCS "/kova-fast-rotation-function.md", "the true rotation, ZYZ " + angles));
    EXPECT_TRUE(page_says(EXAMPLES "/README.md", "the true rotation ZYZ (" + figure(a, 2) + ", " + figure(b, 2) + ", " +
                                                     figure(c, 2) + ")"));
    std::string fractions = "(";
    for (int i = 0; i < 3; ++i) fractions += figure(truth_translation[i] / cell[i], 3) + (i < 2 ? ", " : ")");
    EXPECT_TRUE(page_says(tutorial_page, "is the deposited position of 1CBS, " + fractions + " in fractions"));
    EXPECT_TRUE(page_says(DOCS "/zu-fourier-translation-functions.md", "deposited translation " + fractions));
    EXPECT_TRUE(page_says(DOCS "/zu-translation-search.md", "the best at the deposited position " + fractions));
    EXPECT_TRUE(page_says(DOCS "/zu-rf-driven-search.md", "at the deposited translation " + fractions));
}

TEST_F(PlacementRoute, TheAnswerStandsOutOfTheCrossRotationPeaks) {
    // The tutorial's step 3: the top peak in standard deviations, and how far it stands above the
    // first peak that is not one of its symmetry copies (a lower height).
    ASSERT_NO_FATAL_FAILURE(make("cross_1cbs"));
    const auto peaks = peak_rows(folder_ / "cross.prt");
    ASSERT_GE(peaks.size(), 5u);
    const auto next = std::find_if(peaks.begin(), peaks.end(), [&](const auto& p) { return p[10] < peaks[0][10]; });
    ASSERT_NE(next, peaks.end());
    EXPECT_TRUE(page_says(tutorial_page, "The answer stands out at " + figure(peaks[0][11], 0) +
                                             " standard deviations, " +
                                             figure(100.0 * (peaks[0][10] / (*next)[10] - 1.0), 0) +
                                             " % above the next peak (" + figure(peaks[0][10], 0) + " against " +
                                             figure((*next)[10], 2) + ")"));

    // The README's peaks: the grid point nearest the truth and the peaks that are its images under
    // the two-folds of P212121 (rotations diag(1, 1, 1), diag(-1, -1, 1), diag(1, -1, -1),
    // diag(-1, 1, -1), the same on the orthogonal axes of this cell).
    const auto nearest = std::find_if(peaks.begin(), peaks.end(), [](const auto& p) {
        return p[4] == 75.0 && p[5] == 80.0 && p[6] == 185.0;
    });
    ASSERT_NE(nearest, peaks.end());
    const Matrix at = euler_zyz((*nearest)[4], (*nearest)[5], (*nearest)[6]);
    std::vector<int> images;
    for (const auto& peak : peaks) {
        if (&peak == &*nearest) continue;
        const Matrix other = euler_zyz(peak[4], peak[5], peak[6]);
        for (const Vector& axes : {Vector{1, 1, 1}, Vector{-1, -1, 1}, Vector{1, -1, -1}, Vector{-1, 1, -1}}) {
            double trace = 0;  // of other^T diag(axes) at
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) trace += other[i][j] * axes[i] * at[i][j];
            if (trace > 3 - 1e-3) images.push_back(static_cast<int>(peak[0]));
        }
    }
    ASSERT_EQ(images.size(), 3u);
    EXPECT_TRUE(page_says(PROJECT_TOP "/README.md", "is peak " + figure((*nearest)[0], 0) +
                                                        " (the grid point nearest to it); peaks " +
                                                        std::to_string(images[0]) + ", " + std::to_string(images[1]) +
                                                        " and " + std::to_string(images[2]) +
                                                        " are the same solution under the crystal's two-folds"));
}

TEST(PlacementRouteData, TutorialDataTable) {
    // The tutorial's table of the 1CBS data and model: the highest resolution of the observed
    // amplitudes (1/d^2 = h^2/a^2 + k^2/b^2 + l^2/c^2 in this orthorhombic cell), and the search
    // model's atoms, centroid and principal axes (its second moments have no cross terms).
    std::ifstream in(fs::path(EXAMPLE_DATA) / "1cbs_fobs.hkl");
    double smallest = std::numeric_limits<double>::max();
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        double h = 0, k = 0, l = 0;
        if (!(words >> h >> k >> l)) continue;
        const double s2 = h * h / (cell[0] * cell[0]) + k * k / (cell[1] * cell[1]) + l * l / (cell[2] * cell[2]);
        if (s2 > 0) smallest = std::min(smallest, 1 / std::sqrt(s2));
    }
    EXPECT_TRUE(page_says(tutorial_page, "reflections to " + figure(smallest, 1) + " Angstrom, format"));

    const std::vector<Vector> atoms = read_atoms(fs::path(EXAMPLE_DATA) / "1cbs_search_model.pdb");
    Vector centre{};
    for (const Vector& x : atoms)
        for (int i = 0; i < 3; ++i) centre[i] += x[i] / static_cast<double>(atoms.size());
    Matrix moments{};
    for (const Vector& x : atoms)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) moments[i][j] += (x[i] - centre[i]) * (x[j] - centre[j]) / atoms.size();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(centre[i], 0.0, 0.001);
        for (int j = 0; j < 3; ++j)
            if (i != j) {
                EXPECT_LT(std::abs(moments[i][j]), 1e-3 * moments[i][i]) << i << " " << j;
            }
    }
    const std::string count = std::to_string(atoms.size());
    EXPECT_TRUE(page_says(tutorial_page, "1CBS chain A without hydrogens, " + count +
                                             " atoms, its centroid at the origin and its principal axes along x, y, z"));
    EXPECT_TRUE(page_says(EXAMPLES "/README.md", "(1CBS chain A without hydrogens, " + count + " atoms)"));
}

}  // namespace

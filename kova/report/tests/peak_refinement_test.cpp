// Peak refinement: the stencil climb on injected analytic functions (carry-over, the move limit,
// the change of step, a single-point axis, the common scale and its refusal), and whole runs that
// refine the cross-rotation peaks of synthetic and real data found on a grid missing the truth.
#include "kova/report/peak_refinement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <iomanip>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "kova/tests/whole_run.hpp"

namespace kova {
namespace {

using test_support::rotation_distance;
using test_support::WholeRun;
using test_support::zyz_rotation;

/// A bowl 100 - |x - top|^2 whose evaluations are counted and recorded.
struct Bowl {
    Triple top{};
    real height = 100.0f;
    std::vector<Triple> visited{};
    // Records each point before evaluating it, so visited keeps the order and any repeats of every
    // call; the value is height minus the squared distance to top, e.g. top (3, 0, 0) at (0, 0, 0)
    // gives 100 - 9 = 91.
    real operator()(const Triple& a) {
        visited.push_back(a);
        real sum = 0;
        for (std::size_t m = 0; m < 3; ++m) sum += (a[m] - top[m]) * (a[m] - top[m]);
        return height - sum;
    }
    // The lambda captures this, so the bowl must outlive the climb that calls it, and its visited
    // list fills as the climb runs.
    TrialValue function() {
        return [this](const Triple& a) { return (*this)(a); };
    }
};

// Only the grid sizes and the scale flag are set; the rest of ClimbSettings keeps its defaults.
ClimbSettings settings_for(foundations::GridSizes n, bool sets_scale = false) {
    ClimbSettings s;
    s.ngrid = n;
    s.sets_scale = sets_scale;
    return s;
}

TEST(ClimbPeak, CarriesStencilValuesOverAndEvaluatesNoPointTwice) {
    // Three moves along the first axis (9 new points each), then the 26 points around the kept
    // middle at 0.5 degree: 27 + 3 x 9 + 26 = 80 evaluations.
    Bowl bowl{{3, 0, 0}};
    real scale = 1.0f;
    std::ostringstream terminal;
    // The first argument is the peak number printed in warnings; scale is passed by reference so
    // that a climb can change it.
    const ClimbResult r = climb_peak(1, {0, 0, 0}, settings_for({36, 19, 36}), scale, bowl.function(), terminal);
    EXPECT_EQ(bowl.visited.size(), 80u);
    std::set<std::tuple<real, real, real>> distinct;
    for (const Triple& a : bowl.visited) distinct.insert({a[0], a[1], a[2]});
    // Equal sizes of the set and the list mean every evaluated point is distinct.
    EXPECT_EQ(distinct.size(), bowl.visited.size());
    EXPECT_EQ(r.centre, (Triple{3, 0, 0}));
    // 91 is the bowl at the start (100 - 3^2); 100 is its value at the top reached.
    EXPECT_FLOAT_EQ(r.old_height, 91.0f);
    EXPECT_FLOAT_EQ(r.new_height, 100.0f);
    EXPECT_FALSE(r.too_many_moves);
    EXPECT_TRUE(terminal.str().empty());
}

TEST(ClimbPeak, EndsOnTheHalfDegreePointNearestAnOffGridTop) {
    struct Case {
        Triple top;
        Triple start;
        Triple expected;
    };
    // Each expected point rounds the top to the nearest 0.5 degree on each axis: 3.3 to 3.5, -2.2
    // to -2.0, 1.6 to 1.5; and 47.8 to 48.0, 101.1 to 101.0, 298.2 to 298.0.
    const Case cases[] = {
        {{3.3f, -2.2f, 1.6f}, {0, 0, 0}, {3.5f, -2.0f, 1.5f}},
        {{47.8f, 101.1f, 298.2f}, {45, 105, 295}, {48.0f, 101.0f, 298.0f}},
        {{0.2f, 0.1f, -0.2f}, {0, 0, 0}, {0, 0, 0}},  // best at both steps: nothing moves
    };
    for (const Case& c : cases) {
        Bowl bowl{c.top};
        real scale = 1.0f;
        std::ostringstream terminal;
        const ClimbResult r = climb_peak(2, c.start, settings_for({36, 19, 36}), scale, bowl.function(), terminal);
        for (std::size_t m = 0; m < 3; ++m) EXPECT_FLOAT_EQ(r.centre[m], c.expected[m]) << m;
        // A fresh bowl gives the reference heights without adding to the visits of the climbed
        // one.
        Bowl check{c.top};
        EXPECT_FLOAT_EQ(r.new_height, check(c.expected));
        EXPECT_FLOAT_EQ(r.old_height, check(c.start));
        // Without sets_scale the climb leaves the scale as given.
        EXPECT_FLOAT_EQ(scale, 1.0f);
    }
}

TEST(ClimbPeak, StopsAfterTenMovesAtOneStepWithAWarningNamingThePeak) {
    Bowl bowl{{30, 0, 0}};
    real scale = 1.0f;
    std::ostringstream terminal;
    const ClimbResult r = climb_peak(7, {0, 0, 0}, settings_for({36, 19, 36}), scale, bowl.function(), terminal);
    EXPECT_TRUE(r.too_many_moves);
    // Ten 1-degree moves from 0 stop at 10, short of the top at 30, so the height is 100 - 20^2 =
    // -300.
    EXPECT_EQ(r.centre, (Triple{10, 0, 0}));
    EXPECT_FLOAT_EQ(r.new_height, 100.0f - 400.0f);
    // The peak number 7 is printed right-aligned in four characters.
    EXPECT_EQ(terminal.str(), " FITPKS> *Warning* Too many cycles for peak number   7, skipping search\n");
}

TEST(ClimbPeak, TheMoveCountStartsAgainAtTheHalfDegreeStep) {
    // Nine moves at 1 degree reach 9; the top at 9.4 then needs one more at 0.5: no warning.
    Bowl bowl{{9.4f, 0, 0}};
    real scale = 1.0f;
    std::ostringstream terminal;
    const ClimbResult r = climb_peak(1, {0, 0, 0}, settings_for({36, 19, 36}), scale, bowl.function(), terminal);
    EXPECT_FALSE(r.too_many_moves);
    EXPECT_FLOAT_EQ(r.centre[0], 9.5f);
    EXPECT_TRUE(terminal.str().empty());
}

TEST(ClimbPeak, AnAxisOfOnePointNeverMoves) {
    for (int axis = 0; axis < 3; ++axis) {
        foundations::GridSizes n{36, 19, 36};
        // A grid size of 1 on one axis; the top lies off zero on every axis, so any move along
        // that axis would show.
        n[static_cast<std::size_t>(axis)] = 1;
        Bowl bowl{{2.6f, 3.4f, -1.7f}};
        real scale = 1.0f;
        std::ostringstream terminal;
        const ClimbResult r = climb_peak(1, {0, 0, 0}, settings_for(n), scale, bowl.function(), terminal);
        EXPECT_FLOAT_EQ(r.centre[static_cast<std::size_t>(axis)], 0.0f) << axis;
        for (const Triple& a : bowl.visited) EXPECT_FLOAT_EQ(a[static_cast<std::size_t>(axis)], 0.0f);
        // A plane stencil: 9 points first.
        EXPECT_GE(bowl.visited.size(), 9u);
    }
}

TEST(ClimbPeak, TheFirstCrossPeakSetsTheScaleToAThousand) {
    Bowl bowl{{1, 0, 0}, 250.0f};  // 249 at the start
    real scale = 1.0f;
    std::ostringstream terminal;
    const ClimbResult r =
        climb_peak(1, {0, 0, 0}, settings_for({36, 19, 36}, true), scale, bowl.function(), terminal);
    // The start value 249 is mapped to 1000, so scale = 1000 / 249, and every height after it, old
    // and new, is multiplied by it: 250 at the top becomes about 1004.0.
    EXPECT_FLOAT_EQ(scale, 1000.0f / 249.0f);
    EXPECT_FLOAT_EQ(r.old_height, 1000.0f);
    EXPECT_FLOAT_EQ(r.new_height, 250.0f * 1000.0f / 249.0f);
    // A later peak keeps that scale.
    Bowl later{{0, 0, 0}, 200.0f};
    // The same scale variable is passed without sets_scale, so the second climb multiplies by 1000
    // / 249 and does not rescale.
    const ClimbResult next = climb_peak(2, {0, 0, 0}, settings_for({36, 19, 36}), scale, later.function(), terminal);
    EXPECT_FLOAT_EQ(next.new_height, 200.0f * 1000.0f / 249.0f);
}

TEST(ClimbPeak, AFirstCrossPeakOfZeroOrLessIsRefused) {
    // Both a zero and a negative start height are refused; the scale stays 1 and two warning lines
    // are written.
    for (const real height : {0.0f, -5.0f}) {
        Bowl bowl{{0, 0, 0}, height};
        real scale = 1.0f;
        std::ostringstream terminal;
        const ClimbResult r =
            climb_peak(1, {0, 0, 0}, settings_for({36, 19, 36}, true), scale, bowl.function(), terminal);
        EXPECT_TRUE(r.refused);
        EXPECT_FLOAT_EQ(scale, 1.0f);
        EXPECT_EQ(terminal.str(),
                  " FITPKS> *Warning* Rotation function value is less than 0\n"
                  " FITPKS> Peak fitting will not be done\n");
    }
}

/// The smallest distance in degrees from r to the true rotation or one of its mates under the
/// two-folds of an orthorhombic crystal B (diagonal in the orthogonal frame) with A in P1.
double distance_to_truth(const Matrix3& r, const Matrix3& truth) {
    // The identity and the three diagonal sign patterns with determinant +1, each applied by
    // scaling the entries with first index i by s[i].
    const std::array<std::array<float, 3>, 4> signs{{{1, 1, 1}, {-1, -1, 1}, {1, -1, -1}, {-1, 1, -1}}};
    double best = 360.0;
    for (const auto& s : signs) {
        Matrix3 mate = truth;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) mate[static_cast<std::size_t>(i + 3 * j)] *= s[static_cast<std::size_t>(i)];
        best = std::min(best, rotation_distance(r, mate));
    }
    return best;
}

// within bounds the refined peak's distance from the truth in degrees; refinement is the PKFI
// line, matched by its text when a test replaces it.
struct CrossCase {
    const char* name;
    std::filesystem::path crystal;
    const char* cell;
    const char* resolution;
    const char* start;  // the first angle's grid start
    Triple truth;       // ZYZ angles of R
    double within;
    const char* refinement = "PKFI 4";
};

std::vector<std::string> cross_job(const CrossCase& c) {
    // A CROS job with crystal A the model in a P1 box and crystal B the data in P212121; each
    // angle starts at c.start in 10-degree steps. The PEAK and refinement lines are looked up by
    // exact text in MorePeaksAskedThanFoundRefinesEveryPeak.
    return {"TITL Peak refinement of a cross-rotation function",
            "CROS T",
            "ACEL 80 80 80 90 90 90",
            "ASYM P1",
            "AOBS @box.hkl",
            "AFOR (3I4, 2F8.2)",
            std::string("BCEL ") + c.cell,
            "BSYM P212121",
            "BOBS @crystal.hkl",
            "BFOR (3I4, 2F8.2)",
            std::string("RESO ") + c.resolution,
            "RADI 25",
            std::string("SLIM 1 ") + c.start + " 355 10",
            std::string("SLIM 2 ") + c.start + " 175 10",
            std::string("SLIM 3 ") + c.start + " 355 10",
            "PEAK 3 10",
            c.refinement,
            "STOP"};
}

TEST(Fitpks, RefinedTopPeaksOfCrossFunctionsLieCloserToTheTruthThanTheirGridPoints) {
    // Truth: kova/tests/data/p212121_1mol_truth.txt and the real 1CBS model's placement, both
    // x_crystal = R x_model + T with R given as ZYZ angles. The 10-degree grids miss them.
    const CrossCase cases[] = {
        {"synthetic", test_support::kova_test_data() / "p212121_1mol.hkl", "60 70 80 90 90 90", "10 4", "5",
         {20.0f, 50.0f, 110.0f}, 1.0, "PKFI 4 1.0"},
        {"real", test_support::foundations_test_data() / "1cbs_fobs.hkl", "45.65 47.56 77.61 90 90 90", "8 3.5",
         "0", {74.9147f, 77.4789f, 183.677f}, 2.0},
    };
    // Starting at 5 in 10-degree steps, the synthetic grid holds 15 and 25, 45 and 55, 105 and
    // 115, each 5 degrees from the true 20, 50 and 110.
    for (const CrossCase& c : cases) {
        auto owned = std::make_unique<WholeRun>();
        WholeRun& run = *owned;
        run.copy_in(test_support::kova_test_data() / "1cbs_model_p1box.hkl", "box.hkl");
        run.copy_in(c.crystal, "crystal.hkl");
        ASSERT_EQ(run.run(cross_job(c)), 0) << c.name << run.terminal.str();
        const svpeak& peaks = run.state.svpeak;
        ASSERT_GE(peaks.npeak, 1) << c.name;
        const Matrix3 truth = zyz_rotation(c.truth[0], c.truth[1], c.truth[2]);
        // pakind unpacks the packed peak index into 1-based grid indices; each angle is the SLIM
        // start plus (index - 1) steps, with slim[m][0] the start and slim[m][2] the step.
        const foundations::GridPoint top = foundations::pakind(peaks.ipeak[0], run.state.slimtz.ngrid);
        const auto& slim = run.state.slimtz.slim;
        const Triple grid{slim[0][0] + static_cast<real>(top.i - 1) * slim[0][2],
                          slim[1][0] + static_cast<real>(top.j - 1) * slim[1][2],
                          slim[2][0] + static_cast<real>(top.k - 1) * slim[2][2]};
        const Triple& fitted = peaks.pkang[0];
        const double before = distance_to_truth(zyz_rotation(grid[0], grid[1], grid[2]), truth);
        const double after = distance_to_truth(zyz_rotation(fitted[0], fitted[1], fitted[2]), truth);
        EXPECT_LT(after, c.within) << c.name << " grid " << before << " fitted " << after;
        // The fit must both meet the case's bound and improve on its own grid point.
        EXPECT_LT(after, before) << c.name;
        // The listing: four rows, the first old height on the common scale of 1000.
        const auto rows = run.listing_section("Listing of the fitted angles of the top    4 peaks --", "");
        ASSERT_GE(rows.size(), 10u) << c.name;
        // Rows 0 to 5 are the heading block, so peaks 1 to 4 are rows 6 to 9, each numbered
        // right-aligned in 13 characters.
        EXPECT_EQ(rows[6].substr(0, 13), "            1") << c.name;
        EXPECT_EQ(rows[6].substr(rows[6].size() - 20, 10), "   1000.00") << c.name;
        EXPECT_EQ(rows[9].substr(0, 13), "            4") << c.name;
        EXPECT_NE(run.terminal.str().find(" FITPKS> Fine searches around the top   4 peaks"), std::string::npos);
    }
}

TEST(Fitpks, ListingAndAnglesAreTheSameForOneAndThreeThreads) {
    const CrossCase c{"synthetic", test_support::kova_test_data() / "p212121_1mol.hkl", "60 70 80 90 90 90",
                      "10 4", "5", {20.0f, 50.0f, 110.0f}, 1.0};
    std::vector<std::string> listings;
    std::vector<std::array<Triple, 4>> angles;
    // The same job is run with one and with three threads; both the listing text and the first
    // four fitted angles must match exactly.
    for (const int threads : {1, 3}) {
        auto owned = std::make_unique<WholeRun>();
        WholeRun& run = *owned;
        run.copy_in(test_support::kova_test_data() / "1cbs_model_p1box.hkl", "box.hkl");
        run.copy_in(c.crystal, "crystal.hkl");
        ASSERT_EQ(run.run(cross_job(c), threads), 0);
        std::string text;
        for (const auto& line : run.listing_section("Fine searches around peaks", "Listing of input commands")) text += line + "\n";
        listings.push_back(text);
        angles.push_back({run.state.svpeak.pkang[0], run.state.svpeak.pkang[1], run.state.svpeak.pkang[2],
                          run.state.svpeak.pkang[3]});
    }
    EXPECT_EQ(listings[0], listings[1]);
    EXPECT_EQ(angles[0], angles[1]);
}

TEST(Fitpks, MorePeaksAskedThanFoundRefinesEveryPeak) {
    CrossCase c{"synthetic", test_support::kova_test_data() / "p212121_1mol.hkl", "60 70 80 90 90 90", "10 4", "5",
                {20.0f, 50.0f, 110.0f}, 1.0};
    auto owned = std::make_unique<WholeRun>();
    WholeRun& run = *owned;
    run.copy_in(test_support::kova_test_data() / "1cbs_model_p1box.hkl", "box.hkl");
    run.copy_in(c.crystal, "crystal.hkl");
    std::vector<std::string> job = cross_job(c);
    // The job asks for six peaks with a refinement count of 100; the heading's count and npeak
    // below must agree on how many peaks were refined.
    for (auto& line : job) {
        if (line == "PEAK 3 10") line = "PEAK 6 10";
        if (line == c.refinement) line = "PKFI 100";
    }
    ASSERT_EQ(run.run(job), 0) << run.terminal.str();
    const int npeak = run.state.svpeak.npeak;
    ASSERT_GE(npeak, 1);
    ASSERT_LT(npeak, 100);
    std::ostringstream head;
    head << "Listing of the fitted angles of the top " << std::setw(4) << npeak << " peaks --";
    const auto rows = run.listing_section(head.str(), "");
    ASSERT_GT(rows.size(), static_cast<std::size_t>(npeak + 6));
    std::ostringstream last;
    last << std::setw(13) << npeak;
    // The last peak's row is npeak + 5, after the six heading rows, and the row after it is blank,
    // so no row was listed beyond the peaks found.
    EXPECT_EQ(rows[static_cast<std::size_t>(npeak + 5)].substr(0, 13), last.str());
    EXPECT_TRUE(rows[static_cast<std::size_t>(npeak + 6)].find_first_not_of(' ') == std::string::npos);
}

TEST(Fitpks, AStoredSelfMapReadBackIsRefinedWithCrystalBMadeFromCrystalA) {
    // Regression: a map read back skipped the set-up of crystal B and the cut-offs' defaults, so a
    // self map was refined against an empty crystal B.
    auto owned = std::make_unique<WholeRun>();
    WholeRun& run = *owned;
    run.copy_in(test_support::kova_test_data() / "p212121_1mol.hkl", "crystal.hkl");
    ASSERT_EQ(run.run({"TITL Self-rotation function kept for a later run", "SELF T", "ACEL 60 70 80 90 90 90",
                       "ASYM P212121", "AOBS @crystal.hkl", "AFOR (3I4, 2F8.2)", "RESO 10 4", "RADI 25",
                       "SLIM 1 0 180 15", "SLIM 2 5 90 15", "SLIM 3 0 180 15", "MAPF @self.map", "STOP"}),
              0)
        << run.terminal.str();
    auto again = std::make_unique<WholeRun>();
    WholeRun& reread = *again;
    reread.folder.swap(run.folder);  // the same folder, removed once
    // The second job names no cell, symmetry or reflection file, only the stored map; nbig above
    // zero and rcuthi of 20 then show that crystal B and the cut-off default were set up anyway.
    ASSERT_EQ(reread.run({"TITL Peaks of the stored self map refined", "PEAK 3 10 @self.map", "PKFI 1", "STOP"}), 0)
        << reread.terminal.str();
    EXPECT_NE(reread.terminal.str().find(" FITPKS> Fine searches around the top   1 peaks"), std::string::npos);
    EXPECT_GT(reread.state.bcryst.nbig, 0);
    EXPECT_FLOAT_EQ(reread.state.slimtz.rcuthi, 20.0f);
    const auto rows = reread.listing_section("Listing of the fitted angles of the top    1 peaks --", "");
    ASSERT_GE(rows.size(), 7u);
    // A self function keeps the kernel's own scale: the identity is 1000 after the normalisation.
    const double new_height = std::stod(rows[6].substr(rows[6].size() - 7));
    EXPECT_GT(new_height, 100.0);
    EXPECT_LE(new_height, 1000.5);
}

}  // namespace
}  // namespace kova

/*
 * Tests pksear, the peak search over a finished map, and smpeak, the lookup of a saved peak that
 * stands for the same rotation. Each test builds a small map through MapSession (sizes, then the
 * start and step of each axis, then values set with at). It sets switches in the state and calls
 * pksear with the background average and deviation that fix the threshold. Results are read from
 * the saved peak count and packed indices in state.svpeak, from the terminal log and from the
 * listing text. The expected strings rebuild the listing's fixed-width layout blank by blank.
 */
#include "kova/report/peak_search.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundations/crystal/packed_indices.hpp"
#include "kova/grids/reported_map.hpp"
#include "kova/tests/map_session.hpp"

namespace kova {
namespace {

using foundations::GridPoint;
using test_support::MapSession;

// Packs a grid point into the linear map index that pksear stores in ipeak; on a grid one point
// wide in j and k this index is just i, which is why some tests compare with literal numbers such
// as {2, 3}.
int index_of(const MapSession& run, GridPoint p) {
    return foundations::pakind(p, run.state.slimtz.ngrid);
}

// Runs of spaces for rebuilding the fixed-width listing columns.
std::string blanks(int n) {
    return std::string(static_cast<std::size_t>(n), ' ');
}

// Copies only the first npeak entries of ipeak, so slots beyond the count never enter the
// comparisons.
std::vector<int> saved_peaks(const State& state) {
    return {state.svpeak.ipeak.begin(), state.svpeak.ipeak.begin() + state.svpeak.npeak};
}

TEST(PeakSearch, CornerMaximumIsAPeakAndNeighboursOutsideTheGridAreIgnored) {
    MapSession run;
    run.state.cntrol.icobs = 1;  // no merging
    run.grid(4, 4, 4);
    run.at(4, 4, 4) = 100;
    run.at(3, 3, 3) = 50;  // lower neighbour
    run.at(1, 1, 1) = 80;  // the opposite corner
    // Neighbours outside the 4 x 4 x 4 grid are not compared, so both corners qualify, while (3,
    // 3, 3) at 50 lies beside the 100; the saved list runs by height, 100 before 80, and the log
    // reports 2.
    pksear(run.state, 0, 1);
    EXPECT_EQ(saved_peaks(run.state), (std::vector<int>{index_of(run, {4, 4, 4}), index_of(run, {1, 1, 1})}));
    EXPECT_NE(run.log().find(" PKSEAR> Number of peaks found   2\n"), std::string::npos);
}

TEST(PeakSearch, EqualNeighboursAreBothMaximaAndAHigherNeighbourRejects) {
    MapSession run;
    // Polar phi 0..40 with psi = kappa = 90: every point is a rotation of its own.
    run.grid(5, 1, 1, 0, {0, 90, 90}, {10, 0, 0});
    // The search angles are polar; merging stays on here, yet points 2 and 3 remain apart because
    // each is a distinct rotation.
    run.state.angtyp.srchty = "P";
    run.at(2, 1, 1) = 70;
    run.at(3, 1, 1) = 70;
    run.at(5, 1, 1) = 60;
    run.at(4, 1, 1) = 65;  // higher than 60: point 5 is no maximum
    pksear(run.state, 0, 1);
    // Points 2 and 3 at 70 both count as maxima although neither is strictly higher; point 4 at 65
    // lies beside a 70 and point 5 beside the 65, so neither is saved.
    EXPECT_EQ(saved_peaks(run.state), (std::vector<int>{2, 3}));
}

TEST(PeakSearch, RepeatsOfOneRotationAtThetaTwoZeroAreSavedOnce) {
    // ZYZ at theta2 = 0: (theta1, 0, theta3) is a rotation by theta1 + theta3 about z.
    MapSession run;
    // i steps theta1 by 30 from 0 and k steps theta3 by 30, so point (i, 1, k) turns by 30(i - 1)
    // + 30(k - 1) degrees about z.
    run.grid(4, 1, 4, 0, {0, 0, 0}, {30, 10, 30});
    run.at(3, 1, 1) = 50;  // 60 + 0, first found
    run.at(1, 1, 3) = 70;  // 0 + 60, higher: takes the slot
    run.at(4, 1, 2) = 60;  // 90 + 30 = 120: another rotation
    run.at(4, 1, 4) = 70;  // 90 + 90 = 180: another rotation
    pksear(run.state, 0, 1);
    // Three rotations remain, ordered by height: the merged 60-degree peak at 70 under the index
    // of (1, 1, 3), then (4, 1, 4) at the same 70, then (4, 1, 2) at 60.
    EXPECT_EQ(saved_peaks(run.state), (std::vector<int>{index_of(run, {1, 1, 3}), index_of(run, {4, 1, 4}),
                                                        index_of(run, {4, 1, 2})}));

    // An equal later repeat keeps the first one's index.
    MapSession equal;
    equal.grid(4, 1, 4, 0, {0, 0, 0}, {30, 10, 30});
    equal.at(3, 1, 1) = 70;
    equal.at(1, 1, 3) = 70;
    pksear(equal.state, 0, 1);
    // Only a higher repeat replaces the saved index; a tie leaves (3, 1, 1), the first found.
    EXPECT_EQ(saved_peaks(equal.state), (std::vector<int>{index_of(equal, {3, 1, 1})}));
}

TEST(PeakSearch, MergingIsOffWithLocalSymmetryCrystalCAndRealSpaceMaps) {
    enum Setting { local_symmetry, crystal_c, real_space };
    // Each setting alone switches merging off: both repeats of the 60-degree rotation are saved,
    // and smpeak reports 0 for (1, 1, 3) even though (3, 1, 1) is the same rotation.
    for (const Setting setting : {local_symmetry, crystal_c, real_space}) {
        MapSession run;
        run.grid(4, 1, 4, 0, {0, 0, 0}, {30, 10, 30});
        if (setting == local_symmetry) run.state.loksym.nloc = 2;
        if (setting == crystal_c) run.state.cntrol.icobs = 1;
        if (setting == real_space) run.state.miscel.rsrfty = 2;
        run.at(3, 1, 1) = 50;
        run.at(1, 1, 3) = 70;
        pksear(run.state, 0, 1);
        EXPECT_EQ(run.state.svpeak.npeak, 2) << setting;
        EXPECT_EQ(smpeak(run.state, {1, 1, 3}), 0) << setting;
    }
}

TEST(PeakSearch, SamePeakFindsTheFirstSavedRotation) {
    MapSession run;
    run.grid(4, 1, 4, 0, {0, 0, 0}, {30, 10, 30});
    run.state.svpeak.npeak = 2;
    run.state.svpeak.ipeak[0] = index_of(run, {2, 1, 1});  // 30 degrees about z
    run.state.svpeak.ipeak[1] = index_of(run, {3, 1, 1});  // 60 degrees about z
    // smpeak returns the 1-based slot of the saved peak with the same rotation, or 0: (1, 1, 3) is
    // 60 degrees and matches slot 2, (1, 1, 2) is 30 and matches slot 1, (4, 1, 1) is 90 and
    // matches nothing.
    EXPECT_EQ(smpeak(run.state, {1, 1, 3}), 2);
    EXPECT_EQ(smpeak(run.state, {1, 1, 2}), 1);
    EXPECT_EQ(smpeak(run.state, {4, 1, 1}), 0);
}

/// A 1 x 81 x 99 map with isolated maxima at odd j and odd k (41 x 50 = 2050 of them), the first
/// `high` of them in scan order above the threshold 3 (avg 0, sd 1).
void isolated_maxima(MapSession& run, int high) {
    // Merging is switched off so that each isolated maximum is saved as a peak of its own.
    run.state.cntrol.icobs = 1;
    run.grid(1, 81, 99, 0, {0, 0, 0}, {1, 1, 1});
    run.state.slimtz.npklst = 3;
    int seen = 0;
    // k runs outer and j inner, so the first `high` points in this order get 10 and the rest 2,
    // which stays below the threshold; the points left between them keep each maximum isolated.
    for (int k = 1; k <= 99; k += 2) {
        for (int j = 1; j <= 81; j += 2) run.at(1, j, k) = ++seen <= high ? 10.0f : 2.0f;
    }
}

TEST(PeakSearch, TheTwoThousandFirstPeakStopsTheSearch) {
    const std::string warning =
        " PKSEAR> *Warning* More than  2000 peaks found already, skipping to output\n"
        " PKSEAR> The PKCUT parameter of command PEAK should be increased\n";
    // With 2000 maxima above the threshold all are saved without a warning; a 2001st stops the
    // search at 2000 with the warning, and in both cases the listing shows only the top npklst =
    // 3.
    for (const int high : {2000, 2001}) {
        MapSession run;
        isolated_maxima(run, high);
        pksear(run.state, 0, 1);
        EXPECT_EQ(run.state.svpeak.npeak, 2000) << high;
        EXPECT_EQ(run.log().find(warning) != std::string::npos, high == 2001) << high;
        EXPECT_NE(run.listing().find("     Listing of the Top    3 Peaks --"), std::string::npos);
    }
}

TEST(PeakSearch, ListCountBeyondThePeaksFoundListsThemAll) {
    MapSession run;
    run.state.cntrol.icobs = 1;
    run.grid(5, 1, 1);
    run.at(1, 1, 1) = 100;
    run.at(3, 1, 1) = 90;
    run.at(5, 1, 1) = 80;
    // npklst asks for 40 rows, but only points 1, 3 and 5 are maxima, so the header counts 3.
    run.state.slimtz.npklst = 40;
    pksear(run.state, 0, 1);
    EXPECT_NE(run.listing().find("     Listing of the Top    3 Peaks --"), std::string::npos);
}

TEST(PeakSearch, TiesTakeTheOrderOfTheExchanges) {
    // Maxima in scan order 7, 5, 7, 8: the exchanges leave the second 7 before the first.
    MapSession run;
    run.state.cntrol.icobs = 1;
    run.grid(7, 1, 1);
    run.at(1, 1, 1) = 7;
    run.at(3, 1, 1) = 5;
    run.at(5, 1, 1) = 7;
    run.at(7, 1, 1) = 8;
    pksear(run.state, 0, 1);
    // Point 7 (height 8) comes first, then point 5 before point 1 although both hold 7 and point 1
    // was found first, then point 3 (5): equal heights do not keep scan order.
    EXPECT_EQ(saved_peaks(run.state), (std::vector<int>{7, 5, 1, 3}));
}

TEST(PeakSearch, NoPeakAboveTheThreshold) {
    MapSession run;
    run.grid(3, 1, 1, 1.0f);
    run.state.slimtz.pkcut = 2.5f;
    // The threshold is avg + pkcut × sd = 1.0 + 2.5 × 0.5 = 2.25, as the listing prints; nothing
    // on this map exceeds it, so no peak is saved.
    pksear(run.state, 1.0f, 0.5f);
    EXPECT_EQ(run.state.svpeak.npeak, 0);
    EXPECT_EQ(run.listing(),
              "\n\n     Search Function Map Peak Search --\n\n"
              "          Peaks are selected above  2.50 sigma level, or on absolute scale    2.25\n\n"
              "          No peaks found in the search function map\n");
    // The map is still the run's product: the terminal says that it holds no peak.
    EXPECT_EQ(run.log(), " PKSEAR> No peaks found in the search function map\n");
}

TEST(PeakSearch, RotationListingGivesBothAngleSets) {
    // Eulerian ZYZ (0, 90, 0) is 90 degrees about y: polar XZK phi 90, psi 90, kappa 90.
    MapSession run;
    // j steps theta2 by 45 from 0, so point (1, 3, 1) has theta2 = 90.
    run.grid(1, 3, 1, 0, {0, 0, 0}, {10, 45, 10});
    run.at(1, 3, 1) = 1000;
    run.at(1, 1, 1) = 100;
    run.state.slimtz.pkcut = 2;
    // The threshold 100 + 2 × 300 = 700 keeps only the 1000 at (1, 3, 1), whose Ht/Sigma is (1000
    // - 100) / 300 = 3.00.
    pksear(run.state, 100, 300);
    const std::string listing = run.listing();
    const std::string expected =
        blanks(5) + "Listing of the Top    1 Peaks --\n\n" + blanks(10) + "No." + blanks(4) + "   I   J   K" +
        blanks(10) + "S A N G L E" + blanks(19) + "O A N G L E" + blanks(11) + "Height" + blanks(5) +
        "Ht/Sigma\n" + blanks(39) + "(Euler, ZYZ)" + blanks(18) + "(polar, XZK)\n" + blanks(35) + "th_1" +
        blanks(5) + "th_2" + blanks(5) + "th_3" + blanks(8) + "phi " + blanks(5) + "psi " + blanks(5) +
        "kap \n\n" + blanks(10) + "  1" + blanks(4) + "   1   3   1" + blanks(3) +
        "    0.000   90.000    0.000" + blanks(3) + "   90.000   90.000   90.000" + blanks(3) + "1000.00" +
        blanks(3) + "  3.00\n";
    EXPECT_NE(listing.find(expected), std::string::npos) << listing;
    EXPECT_NE(listing.find("\n          Total number of peaks located     1\n"), std::string::npos);
}

TEST(PeakSearch, AFlatBackgroundGivesAHeightOverSigmaOfZeroNotInfinity) {
    // Regression: a background deviation of 0 printed Ht/Sigma as Inf.
    MapSession run;
    run.grid(1, 3, 1, 0, {0, 0, 0}, {10, 45, 10});
    run.at(1, 3, 1) = 1000;
    run.state.slimtz.pkcut = 2;
    // A deviation of 0 lists Ht/Sigma as 0.00 instead of dividing by it.
    pksear(run.state, 0, 0);
    const std::string listing = run.listing();
    EXPECT_NE(listing.find("1000.00" + blanks(3) + "  0.00\n"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("Inf"), std::string::npos);
}

TEST(PeakSearch, HeaderNamesFollowTheSearchAndOutputTypes) {
    struct Case {
        const char* search;
        const char* output;
        const char* convention;
        const char* first_type;
        const char* second_type;
        bool euler_first;
        bool euler_second;
    };
    // The first angle block always follows the search type in its fixed convention, Euler ZYZ or
    // polar XZK, whatever outcon says; the second block follows outty and outcon.
    const Case cases[] = {
        {"E", "E", "ZXZ", "(Euler, ZYZ)", "(Euler, ZXZ)", true, true},
        {"P", "E", "ZYZ", "(polar, XZK)", "(Euler, ZYZ)", false, true},
        {"P", "P", "XYK", "(polar, XZK)", "(polar, XYK)", false, false},
    };
    const std::string euler = "th_1" + blanks(5) + "th_2" + blanks(5) + "th_3";
    const std::string polar = "phi " + blanks(5) + "psi " + blanks(5) + "kap ";
    for (const Case& c : cases) {
        MapSession run;
        run.state.cntrol.icobs = 1;
        run.grid(3, 1, 1, 0, {10, 20, 30}, {10, 10, 10});
        run.at(2, 1, 1) = 100;
        run.state.angtyp.srchty = c.search;
        run.state.angtyp.outty = c.output;
        run.state.angtyp.outcon = c.convention;
        pksear(run.state, 0, 1);
        const std::string listing = run.listing();
        const std::string head = "\n" + blanks(39) + c.first_type + blanks(18) + c.second_type + "\n" +
                                 blanks(35) + (c.euler_first ? euler : polar) + blanks(8) +
                                 (c.euler_second ? euler : polar) + "\n\n";
        EXPECT_NE(listing.find(head), std::string::npos) << c.search << c.output << "\n" << listing;
    }
}

TEST(PeakSearch, UnknownOutputConventionEndsTheRun) {
    struct Case {
        const char* type;
        const char* line;
    };
    for (const Case c : {Case{"E", " PKSEAR> *Fatal* Unknown Euler Angle Type : XZK"},
                         Case{"P", " PKSEAR> *Fatal* Unknown Polar Angle Type : ZYZ"}}) {
        MapSession run;
        run.grid(3, 1, 1);
        run.at(2, 1, 1) = 100;
        run.state.angtyp.outty = c.type;
        // Each output type gets a convention of the other family, Euler with XZK and polar with
        // ZYZ, which pksear rejects as fatal; fatal_lines_of yields the blank line, the message
        // and the abort line.
        run.state.angtyp.outcon = std::string(c.type) == "E" ? "XZK" : "ZYZ";
        EXPECT_EQ(test_support::fatal_lines_of([&] { pksear(run.state, 0, 1); }),
                  (std::vector<std::string>{"", c.line, " PROGRAM ABORT"}));
    }
}

TEST(PeakSearch, TranslationAndRealSpaceListings) {
    MapSession translation;
    translation.state.tfuncn.tftype = 2;
    translation.grid(3, 1, 1, 0, {0, 0.25f, 0.5f}, {0.1f, 0.1f, 0.1f});
    // This map is written through map_area, where index 1 is the point i = 2.
    std::span<real> map = map_area(translation.state);
    std::fill(map.begin(), map.begin() + 3, 0.0f);
    map[1] = 900;
    pksear(translation.state, 100, 200);
    const std::string translation_rows =
        blanks(10) + "No." + blanks(4) + "  I  J  K" + blanks(12) + "x" + blanks(5) + "y" + blanks(5) + "z" +
        blanks(13) + "Height" + blanks(2) + "Ht/Sigma\n\n" + blanks(10) + "  1" + blanks(4) + "   2   1   1" +
        blanks(3) + "    0.100    0.250    0.500" + blanks(3) + "  900.000    4.000\n";
    EXPECT_NE(translation.listing().find(translation_rows), std::string::npos) << translation.listing();

    MapSession real_space;
    real_space.state.miscel.rsrfty = 3;
    real_space.state.miscel.rsrfv[2] = {1, 2, 3};
    real_space.grid(3, 1, 1, 0, {-1, 0, 0}, {0.5f, 1, 1});
    real_space.at(3, 1, 1) = 500;
    real_space.state.slimtz.pkcut = 1;
    // The threshold 100 + 1 × 200 = 300 keeps the 500 at point 3, whose offset is -1 + 2 × 0.5 =
    // 0; the VALUE columns list 1, 2, 3 from rsrfv[2], and Ht/Sigma is (500 - 100) / 200 = 2.00.
    pksear(real_space.state, 100, 200);
    const std::string real_space_rows =
        blanks(10) + "No." + blanks(4) + "  I  J  K" + blanks(12) + "O F F S E T" + blanks(19) +
        " V A L U E " + blanks(13) + "Height" + blanks(2) + "Ht/Sigma\n\n" + blanks(10) + "  1" + blanks(4) +
        "   3   1   1" + blanks(3) + "    0.000    0.000    0.000" + blanks(3) +
        "    1.000    2.000    3.000" + blanks(3) + " 500.00" + blanks(3) + "  2.00\n";
    EXPECT_NE(real_space.listing().find(real_space_rows), std::string::npos) << real_space.listing();
}

}  // namespace
}  // namespace kova

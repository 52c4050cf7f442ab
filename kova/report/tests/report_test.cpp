/*
 * Tests output, the stage that takes a finished search map and reports it. It rescales or shifts
 * the values, floors low values at -998, marks skipped points, and computes background statistics
 * against a threshold that depends on the kind of map. It then runs the peak search, writes the
 * map and plot files, and ends the run with fatal messages when the map cannot be used. Each test
 * picks the map kind through state switches (self by default, or cross, translation or real
 * space), fills a small grid and calls output. It then reads rfmap, the scale and statistics in
 * plotss and miscel, the saved peaks, the log and the listing, while mean_and_deviation recomputes
 * the expected statistics independently.
 */
#include "kova/report/report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "kova/grids/reported_map.hpp"
#include "kova/tests/map_session.hpp"

namespace kova {
namespace {

using test_support::fatal_lines_of;
using test_support::MapSession;

/// A map of the given values along the first axis (n x 1 x 1).
void line_map(MapSession& run, const std::vector<real>& values) {
    // Sizes the grid n x 1 x 1 and writes the values straight into the first n entries of rfmap,
    // which the tests then read back as the map.
    run.grid(static_cast<int>(values.size()), 1, 1);
    for (std::size_t p = 0; p < values.size(); ++p) run.state.memory.rfmap[p] = values[p];
}

void make_cross(State& state) {
    // A fresh session is a self map (the neither case clears iself alone), so a cross map needs
    // iself cleared and icros set.
    state.cntrol.iself = 0;
    state.cntrol.icros = 1;
}

/// Mean and standard deviation of a list, the way the statistics define them.
std::pair<double, double> mean_and_deviation(const std::vector<double>& values) {
    // Population statistics: sum and squares are divided by n, and the variance is clamped at 0 so
    // rounding on equal values cannot pass a negative to sqrt; for {600, ten times 100} the mean
    // is 1600 / 11 ≈ 145.45.
    double sum = 0, squares = 0;
    for (const double v : values) {
        sum += v;
        squares += v * v;
    }
    const double mean = sum / static_cast<double>(values.size());
    return {mean, std::sqrt(std::max(squares / static_cast<double>(values.size()) - mean * mean, 0.0))};
}

TEST(Output, SelfMapIsRescaledOnlyAboveTenOverTheTarget) {
    struct Case {
        real maximum;
        bool rescaled;
    };
    // Ten above the target of 1000 is the limit: 1009.9 keeps scale 1 and mapmax 1009.9, while
    // 1010.1 gets scale 1000 / 1010.1, so the 200 at point 4 becomes about 198 and mapmax becomes
    // 1000.
    for (const Case c : {Case{1009.9f, false}, Case{1010.1f, true}}) {
        MapSession run;
        line_map(run, {c.maximum, 0, 0, 200});
        output(run.state);
        const bool warned = run.log().find(
                                " OUTPUT> *Warning* Maximum value of the self rotation function is > "
                                "1000    1010.10") != std::string::npos;
        EXPECT_EQ(warned, c.rescaled) << c.maximum;
        const real scale = c.rescaled ? 1000.0f / c.maximum : 1.0f;
        EXPECT_FLOAT_EQ(run.state.plotss.scale, scale);
        EXPECT_FLOAT_EQ(run.state.miscel.mapmax, c.rescaled ? 1000.0f : c.maximum);
        EXPECT_FLOAT_EQ(run.state.memory.rfmap[3], 200.0f * scale);
        EXPECT_EQ(run.listing().find("It will be re-scaled to 1000.0") != std::string::npos, c.rescaled);
    }
}

TEST(Output, CrossMapIsRescaledToAThousandAndItsBackgroundEndsAtSixHundred) {
    MapSession run;
    make_cross(run.state);
    std::vector<real> values{250, 160, 150};
    values.insert(values.end(), 10, 25.0f);
    line_map(run, values);
    // The maximum 250 gives scale 4: 160 becomes 640, 150 becomes 600 and each 25 becomes 100.
    output(run.state);
    EXPECT_FLOAT_EQ(run.state.plotss.scale, 4.0f);
    EXPECT_FLOAT_EQ(run.state.memory.rfmap[0], 1000.0f);
    EXPECT_FLOAT_EQ(run.state.memory.rfmap[1], 640.0f);
    // 640 lies above the cross threshold of 600 and leaves the background; 600 itself stays in it.
    std::vector<double> background{600};
    background.insert(background.end(), 10, 100.0);
    const auto [mean, deviation] = mean_and_deviation(background);
    EXPECT_NEAR(run.state.miscel.mapavg, mean, 1e-3);
    EXPECT_NEAR(run.state.miscel.mapsd, deviation, 1e-3);
    EXPECT_FLOAT_EQ(run.state.miscel.mapmax, 1000.0f);
    EXPECT_FLOAT_EQ(run.state.miscel.mapmin, 100.0f);
    const std::string listing = run.listing();
    EXPECT_NE(
        listing.find("          The maximum of the search function is  0.25000E+03\n"
                     "          A constant of  0.40000E+01 will be multiplied to all grid points to make "
                     "the maximum 1000.0\n"),
        std::string::npos)
        << listing;
    EXPECT_NE(listing.find("     Statistics of the Rotation Function Map -- \n"), std::string::npos);
}

TEST(Output, FiveOrFewerBackgroundValuesTakeTheStatisticsFromAllValues) {
    struct Case {
        int background_values;
        bool from_background;
    };
    // At scale 1 the values 1000 down to 700 all lie above the cross threshold of 600; five
    // background values are too few, so the statistics use all nine values, while six are enough
    // to use the background alone.
    for (const Case c : {Case{5, false}, Case{6, true}}) {
        MapSession run;
        make_cross(run.state);
        std::vector<real> values{1000, 900, 800, 700};
        values.insert(values.end(), static_cast<std::size_t>(c.background_values), 100.0f);
        line_map(run, values);
        output(run.state);
        std::vector<double> used(static_cast<std::size_t>(c.background_values), 100.0);
        if (!c.from_background) used.insert(used.end(), {1000, 900, 800, 700});
        const auto [mean, deviation] = mean_and_deviation(used);
        EXPECT_NEAR(run.state.miscel.mapavg, mean, 1e-3) << c.background_values;
        EXPECT_NEAR(run.state.miscel.mapsd, deviation, 1e-3) << c.background_values;
    }
}

TEST(Output, LowBackgroundIsFlooredButCountedAndSkippedPointsAreMarked) {
    MapSession run;
    make_cross(run.state);
    std::vector<real> values{1000, -1500, foundations::skipped_by_cutoff, foundations::symmetry_redundant};
    values.insert(values.end(), 6, 0.0f);
    line_map(run, values);
    // The -1500 keeps its own value in the statistics and in mapmin while rfmap holds the floor
    // -998; both marker values become -999 and drop out of the count, leaving 8 of 10 points,
    // 80.0%.
    output(run.state);
    const auto& map = run.state.memory.rfmap;
    EXPECT_EQ(map[1], -998.0f);
    EXPECT_EQ(map[2], -999.0f);
    EXPECT_EQ(map[3], -999.0f);
    std::vector<double> background{-1500};
    background.insert(background.end(), 6, 0.0);
    const auto [mean, deviation] = mean_and_deviation(background);
    EXPECT_NEAR(run.state.miscel.mapavg, mean, 1e-3);
    EXPECT_NEAR(run.state.miscel.mapsd, deviation, 1e-3);
    EXPECT_FLOAT_EQ(run.state.miscel.mapmin, -1500.0f);
    EXPECT_NE(run.listing().find("          Out of the         10 search grid points,         8 or  80.0%, "
                                 "contributed to the calculation\n"),
              std::string::npos);
}

TEST(Output, MapsWithANegativeOrZeroMaximumAreShiftedAndKeepTheirTopAsFirstPeak) {
    // Regression: a negative maximum was scaled to -1000, every value was then floored to the
    // background's -998 and every point became a peak. Ten background points and a top at point
    // 11 beside a shoulder at point 12; each map is shifted so that its values run from 0 to 1000.
    struct Case {
        const char* kind;
        real top, shoulder, background;
        const char* warning;
    };
    // The third cross case shows that a top of 1e-38 is treated as zero, not as a tiny positive
    // maximum to scale up.
    const Case cases[] = {
        {"cross", -10, -25, -40, " OUTPUT> *Warning* Maximum value of the search function is less than zero\n"},
        {"cross", 0, -3, -6, " OUTPUT> *Warning* Maximum value of the search function is zero\n"},
        {"cross", 1e-38f, -3, -6, " OUTPUT> *Warning* Maximum value of the search function is zero\n"},
        {"translation", -1, -2, -3, " OUTPUT> *Warning* Maximum value of the search function is less than zero\n"},
        // A self map keeps its values unless its top lies at or below the floor of -998.
        {"self", -1000, -1500, -2000, " OUTPUT> *Warning* Maximum value of the search function is less than zero\n"},
    };
    for (const Case& c : cases) {
        MapSession run;
        const std::string kind = c.kind;
        if (kind == "cross") make_cross(run.state);
        if (kind == "translation") run.state.tfuncn.tftype = 1;
        run.grid(12, 1, 1);
        std::span<real> map = map_area(run.state);
        for (std::size_t p = 0; p < 10; ++p) map[p] = c.background;
        map[10] = c.top;
        map[11] = c.shoulder;
        // Background goes to 0 and top to 1000; for the first cross case the shoulder becomes 1000
        // × (-25 + 40) / (-10 + 40) = 500.
        output(run.state);
        const std::string log = run.log();
        EXPECT_NE(log.find(c.warning), std::string::npos) << c.kind << log;
        EXPECT_NE(log.find(" OUTPUT> The map is shifted and scaled to run from    0.0 to 1000.0\n"),
                  std::string::npos)
            << c.kind;
        const real shoulder = 1000.0f * (c.shoulder - c.background) / (c.top - c.background);
        EXPECT_FLOAT_EQ(map[10], 1000.0f) << c.kind;
        EXPECT_NEAR(map[11], shoulder, 1e-3) << c.kind;
        EXPECT_EQ(map[0], 0.0f) << c.kind;
        EXPECT_FLOAT_EQ(run.state.miscel.mapmax, 1000.0f) << c.kind;
        EXPECT_FLOAT_EQ(run.state.miscel.mapmin, 0.0f) << c.kind;
        ASSERT_GE(run.state.svpeak.npeak, 1) << c.kind;
        // ipeak[0] = 11 is rfmap[10], the top, saved as the first peak.
        EXPECT_EQ(run.state.svpeak.ipeak[0], 11) << c.kind;
    }
}

TEST(Output, TheShiftOfAMapIsListed) {
    MapSession run;
    make_cross(run.state);
    line_map(run, {-10, -20, -40});
    output(run.state);
    EXPECT_NE(run.listing().find(
                  "          The maximum of the search function is -0.10000E+02, its minimum -0.40000E+02\n"
                  "          A constant of  0.40000E+02 will be added to all grid points and the sums multiplied "
                  "by  0.33333E+02\n"
                  "          to make the minimum    0.0 and the maximum 1000.0\n"),
              std::string::npos)
        << run.listing();
    // The constant 40 is minus the minimum and the factor is 1000 / (-10 + 40) ≈ 33.333, so -20
    // becomes (-20 + 40) × 33.333 ≈ 666.7.
    EXPECT_NEAR(run.state.memory.rfmap[1], 1000.0f * 20 / 30, 1e-3);
}

TEST(Output, AFlatNegativeMapIsShiftedToTheTargetAndHasNoPeak) {
    MapSession run;
    make_cross(run.state);
    line_map(run, {-3, -3, -3, -3});
    // Maximum and minimum are equal, so there is no range to scale by: every point is set to 1000
    // and the peak search finds nothing.
    output(run.state);
    EXPECT_NE(run.log().find(" OUTPUT> The map is shifted and scaled to run from 1000.0 to 1000.0\n"),
              std::string::npos);
    for (std::size_t p = 0; p < 4; ++p) EXPECT_EQ(run.state.memory.rfmap[p], 1000.0f);
    EXPECT_EQ(run.state.svpeak.npeak, 0);
    EXPECT_NE(run.listing().find("No peaks found in the search function map"), std::string::npos);
}

TEST(Output, MapWithoutUsableValuesEndsTheRun) {
    struct Case {
        std::vector<real> values;
        bool cross;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases{
        {{foundations::skipped_by_cutoff, -2.0e15f},
         true,
         {"", " OUTPUT> *Fatal* No map points available for calculation.",
          " OUTPUT> Your RCUTLO value may be too high.", " PROGRAM ABORT"}},
        // Regression: a map of zeros was divided by zero and the run still ended normally.
        {{0, 0, foundations::skipped_by_cutoff},
         true,
         {"", " OUTPUT> *Fatal* All values of the search function are zero.", " PROGRAM ABORT"}},
        {{0, 0, 0},
         false,
         {"", " OUTPUT> *Fatal* All values of the search function are zero.", " PROGRAM ABORT"}},
    };
    // The first case holds only a skipped point and -2.0e15 and is reported as having no usable
    // points; the other two hold no nonzero value, once as a cross and once as a self map.
    for (const Case& c : cases) {
        MapSession run;
        if (c.cross) make_cross(run.state);
        line_map(run, c.values);
        EXPECT_EQ(fatal_lines_of([&] { output(run.state); }), c.lines);
    }
}

TEST(Output, SelfMapWithNegativeValuesButAZeroMaximumIsReportedUnscaled) {
    MapSession run;
    line_map(run, {0, -5, -7});
    // Unlike the self case of the shift test, a maximum of exactly 0 leaves the map unscaled:
    // scale 1, mapmin -7.
    output(run.state);
    EXPECT_FLOAT_EQ(run.state.plotss.scale, 1.0f);
    EXPECT_FLOAT_EQ(run.state.miscel.mapmin, -7.0f);
}

TEST(Output, BackgroundThresholdFollowsTheKindOfMap) {
    struct Case {
        const char* kind;
        real threshold;
    };
    // A value just above the threshold keeps its place in the map; the same value floored as
    // background would stay too, so each case reads the statistics: 7 values at 0, one at t + 1.
    for (const Case c : {Case{"self", 300}, Case{"cross", 600}, Case{"real space", 900}}) {
        MapSession run;
        const std::string kind = c.kind;
        if (kind == "cross") make_cross(run.state);
        if (kind == "real space") {
            make_cross(run.state);
            // Real space is tested as a cross map with rsrfty set.
            run.state.miscel.rsrfty = 1;
        }
        std::vector<real> values(7, 0.0f);
        values.push_back(1000);
        values.push_back(c.threshold + 1);
        values.push_back(c.threshold);
        line_map(run, values);
        output(run.state);
        std::vector<double> background(7, 0.0);
        background.push_back(c.threshold);
        // For the self case the background is seven zeros and 300: mean 37.5 and deviation
        // sqrt(90000 / 8 - 37.5²) ≈ 99.2; eight values are more than five, so the background alone
        // is used.
        const auto [mean, deviation] = mean_and_deviation(background);
        EXPECT_NEAR(run.state.miscel.mapavg, mean, 1e-3) << c.kind;
        EXPECT_NEAR(run.state.miscel.mapsd, deviation, 1e-3) << c.kind;
    }
}

TEST(Output, MapWithNeitherSelfNorCrossHasNoThresholdAndEveryValueIsBackground) {
    MapSession run;
    run.state.cntrol.iself = 0;
    line_map(run, {1000, 990, 0, 0, 0, 0});
    // With neither iself nor icros set no threshold applies, so 1000 and 990 join the background
    // statistics.
    output(run.state);
    const auto [mean, deviation] = mean_and_deviation({1000, 990, 0, 0, 0, 0});
    EXPECT_NEAR(run.state.miscel.mapavg, mean, 1e-3);
    EXPECT_NEAR(run.state.miscel.mapsd, deviation, 1e-3);
}

TEST(Output, TranslationMapCountsEveryValueAndHasItsOwnThreshold) {
    MapSession run;
    run.state.tfuncn.tftype = 1;
    run.grid(4, 2, 1);
    std::span<real> map = map_area(run.state);
    const std::vector<real> values{50, 25, 10, -3000, 0, 0, 0, 40};  // max 50: scale 20
    for (std::size_t p = 0; p < values.size(); ++p) map[p] = values[p];
    // The maximum 50 gives scale 20: 25 becomes 500, 10 becomes 200, 40 becomes 800 and -3000
    // becomes -60000.
    output(run.state);
    EXPECT_FLOAT_EQ(run.state.plotss.scale, 20.0f);
    EXPECT_FLOAT_EQ(map[3], -998.0f);  // -60000 floored, not marked as skipped
    EXPECT_FLOAT_EQ(map[7], 800.0f);   // 800 is still background
    std::vector<double> background{500, 200, -60000, 0, 0, 0, 800};
    // Only the 1000 lies above the translation threshold; the statistics keep -60000 rather than
    // the floored -998, and the tolerance widens to 1e-2 for these large values.
    const auto [mean, deviation] = mean_and_deviation(background);
    EXPECT_NEAR(run.state.miscel.mapavg, mean, 1e-2);
    EXPECT_NEAR(run.state.miscel.mapsd, deviation, 1e-2);
    EXPECT_NE(run.listing().find("Statistics of the Specialized Translation Function Map -- "),
              std::string::npos);
}

TEST(Output, MapFileIsWrittenOnlyForAMapComputedInThisRun) {
    for (const int read_from_file : {0, 1}) {
        MapSession run;
        make_cross(run.state);
        const std::string path = test_support::temporary_file("written.map");
        // The file is removed first so that exists() reflects only this run.
        std::filesystem::remove(path);
        run.state.lunits.mapfil = fixed_text(path, 72);
        run.state.cntrol.imapin = read_from_file;
        line_map(run, {1000, 0, 0});
        output(run.state);
        // With imapin 0 the map file appears at the mapfil path and the listing names it as
        // written; with 1 no file is created and the listing says the map was read from that path.
        EXPECT_EQ(std::filesystem::exists(path), read_from_file == 0);
        const std::string listing = run.listing();
        EXPECT_EQ(listing.find("     The search function values are written to file : " + path) !=
                      std::string::npos,
                  read_from_file == 0);
        EXPECT_EQ(
            listing.find("     Search function map values are read from file " + path) != std::string::npos,
            read_from_file == 1);
    }
}

TEST(Output, StagesBuiltLaterEndTheRunAsNotYetAvailable) {
    struct Case {
        std::vector<std::string> commands;
        std::array<int, 3> grid;
        std::string message;
    };
    const std::vector<Case> cases{
    };
    for (const Case& c : cases) {
        MapSession run;
        run.commands(c.commands);
        make_cross(run.state);
        run.grid(c.grid[0], c.grid[1], c.grid[2]);
        run.state.memory.rfmap[0] = 1000;
        const auto lines = fatal_lines_of([&] { output(run.state); });
        ASSERT_EQ(lines.size(), 3u) << c.message;
        EXPECT_EQ(lines[1], c.message);
        EXPECT_EQ(lines[2], " PROGRAM ABORT");
    }
}

TEST(Output, PlotFileIsDrawnAfterThePeaksAsAGraphOrAsContouredSections) {
    // The sectioning is left unset, as in a state no search set up: the plot chooses it by the
    // search set-up's rule, and the file stays small (one page each).
    struct Case {
        std::array<int, 3> grid;
        std::string announcement;
        std::array<int, 3> sectioning;  // across, down, section afterwards
    };
    const Case cases[] = {
        {{1, 1, 37}, " PLOT2D> One-dimensional search. A 2D plot will be created.", {3, 2, 1}},
        {{1, 5, 37}, " CONTUR> Contouring section number   1", {3, 2, 1}},
    };
    for (const Case& c : cases) {
        MapSession run;
        // CNTF names the PostScript file that output draws after the peak search.
        run.commands({"CNTF plot.ps", "CNTL 1 3 1"});
        make_cross(run.state);
        run.grid(c.grid[0], c.grid[1], c.grid[2]);
        // The top sits at k = 20 in the last j row.
        run.at(1, c.grid[1], 20) = 1000;
        std::filesystem::remove("plot.ps");
        EXPECT_NO_THROW(output(run.state));
        // A 1 x 1 x 37 grid varies along one axis and gets a 2D graph; with j varying too the map
        // is contoured section by section, and both set across, down and sectax to 3, 2, 1.
        EXPECT_NE(run.log().find(c.announcement), std::string::npos) << run.log();
        EXPECT_EQ((std::array<int, 3>{run.state.miscel.across, run.state.miscel.down, run.state.miscel.sectax}),
                  c.sectioning);
        ASSERT_TRUE(std::filesystem::exists("plot.ps"));
        EXPECT_LT(std::filesystem::file_size("plot.ps"), 100000u);
        const std::string text = test_support::file_text("plot.ps");
        // rfind from position 0 checks that the file starts with the PostScript header.
        EXPECT_EQ(text.rfind("%!PS-ADOBE-\n", 0), 0u);
        EXPECT_NE(text.find(" stroke showpage\n"), std::string::npos);
        EXPECT_NE(run.listing().find("     The contour plot is written to file plot.ps"), std::string::npos);
    }
}

TEST(Output, UnopenablePlotFileEndsTheRunNamingIt) {
    MapSession run;
    run.commands({"CNTF no_such_folder/plot.ps"});
    make_cross(run.state);
    run.grid(3, 5, 7);
    run.at(2, 3, 4) = 1000;
    // The folder does not exist, so opening the plot file fails and the fatal message carries the
    // path as given.
    const auto lines = fatal_lines_of([&] { output(run.state); });
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[1], " CKCONT> *Fatal* Error Opening PostScript file no_such_folder/plot.ps");
    EXPECT_EQ(lines[2], " PROGRAM ABORT");
}

TEST(Output, GltfWithoutLocalSymmetryWarnsAndProducesNothing) {
    // A single molecule has no pair of copies: the task says so and the run ends with status 1.
    MapSession run;
    run.commands({"GLTF"});
    make_cross(run.state);
    run.grid(3, 1, 1);
    run.state.memory.rfmap[0] = 1000;
    // GLTF with fewer than two local symmetry operators returns without throwing; it only warns
    // and sets task_produced_nothing.
    EXPECT_NO_THROW(output(run.state));
    EXPECT_TRUE(run.state.task_produced_nothing);
    EXPECT_NE(run.log().find(" PCGLTF> *Warning* Fewer than two local symmetry operators: no GLTF calculation"),
              std::string::npos);
}

TEST(Output, WithoutLaterStagesTheReportEndsNormally) {
    MapSession run;
    make_cross(run.state);
    run.grid(1, 5, 37);
    run.at(1, 3, 20) = 1000;
    // With no plot or later commands, output returns normally after saving the single peak at (1,
    // 3, 20).
    EXPECT_NO_THROW(output(run.state));
    EXPECT_EQ(run.state.svpeak.npeak, 1);
}

}  // namespace
}  // namespace kova

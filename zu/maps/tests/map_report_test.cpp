// Tests of zu's map report on small hand maps: statistics, packing and cut-off markers, the
// Fourier maps' scale, the maps with nothing to report, and the peak search that follows.
#include "zu/maps/map_report.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::Session;

/// A grid map of four values per point with `values` in slot f and other numbers elsewhere.
std::vector<real> grid_map(const std::vector<real>& values, int f) {
    std::vector<real> map(4 * values.size(), 77.0f);
    for (std::size_t p = 0; p < values.size(); ++p) map[4 * p + static_cast<std::size_t>(f - 1)] = values[p];
    return map;
}

TEST(Output, AGridMapsStatisticsCountContributedPackingAndCutOffPoints) {
    Session run;
    run.state.slimtz.ngrid = {2, 3, 1};
    // Two packing rejections, one cut-off rejection (and -1000 itself is one), two values.
    const auto map = grid_map({10.0f, -1.0e20f, 30.0f, -5000.0f, -1.0e16f, -1000.0f}, 3);
    ASSERT_TRUE(output(run.state, 3, map));
    const std::string listing = run.print_file();
    EXPECT_NE(listing.find("     The search results for FUNCTION FOFC  -- \n\n\n"
                           "          The maximum of the function is    30.00\n"
                           "          The minimum of the function is    10.00\n"
                           "          The average of the function is    20.00\n"
                           "          The s. d.   of the function is    10.00\n\n"
                           "                 2 out of the        6 grid points, or  33.33%, contributed to the calculations\n"
                           "                 2 out of the        6 grid points, or  33.33%, are removed by packing "
                           "considerations\n"
                           "                 2 out of the        6 grid points, or  33.33%, are removed by the RCUToff "
                           "criteria.\n"),
              std::string::npos)
        << listing;
    EXPECT_FLOAT_EQ(run.state.slimtz.map_max[2], 30.0f);
    EXPECT_FLOAT_EQ(run.state.slimtz.map_min[2], 10.0f);
    EXPECT_FLOAT_EQ(run.state.slimtz.map_mean[2], 20.0f);
    EXPECT_FLOAT_EQ(run.state.slimtz.map_sd[2], 10.0f);
    EXPECT_FLOAT_EQ(run.state.slimtz.map_scale, 1.0f);
    // No value passes the peak threshold (mean - 2 sd = 0): the peak search says so.
    EXPECT_EQ(run.log(), " PKSEAR> No peaks found in the function map\n");
}

TEST(Output, ConstantAndRampMaps) {
    struct Case {
        std::vector<real> values;
        real mean;
        real sd;
    };
    const Case cases[] = {
        {{5, 5, 5, 5}, 5.0f, 0.0f},                                          // equal values: s.d. 0
        {{1, 2, 3, 4}, 2.5f, std::sqrt(1.25f)},                              // ramp
        {{1.0e4f + 1, 1.0e4f + 2, 1.0e4f + 3, 1.0e4f + 4}, 1.0e4f + 2.5f, std::sqrt(1.25f)},  // sums in double
    };
    for (const Case& c : cases) {
        Session run;
        run.state.slimtz.ngrid = {4, 1, 1};
        ASSERT_TRUE(output(run.state, 1, grid_map(c.values, 1)));
        EXPECT_FLOAT_EQ(run.state.slimtz.map_mean[0], c.mean);
        EXPECT_NEAR(run.state.slimtz.map_sd[0], c.sd, 1e-5f);
    }
}

TEST(Output, AMapWithEveryPointRejectedIsReportedAsEmpty) {
    Session run;
    run.state.slimtz.ngrid = {3, 1, 1};
    EXPECT_FALSE(output(run.state, 2, grid_map({-1.0e20f, -1.0e20f, -2000.0f}, 2)));
    EXPECT_EQ(run.log(), " OUTPUT> *Warning* No grid point available for function F2F2\n");
    EXPECT_NE(run.print_file().find("          No grid points are left for this calculation.\n"), std::string::npos);
    EXPECT_FLOAT_EQ(run.state.slimtz.map_max[1], 0.0f);
}

TEST(Output, FourierMapsAreScaledToAHundredAtTheirMaximum) {
    Session run;
    run.state.slimtz.ngrid = {2, 2, 1};
    // One value per point; every point enters, markers or not.
    ASSERT_TRUE(output(run.state, 5, std::vector<real>{50.0f, 25.0f, 0.0f, -25.0f}));
    EXPECT_FLOAT_EQ(run.state.slimtz.map_scale, 2.0f);
    EXPECT_FLOAT_EQ(run.state.slimtz.map_max[4], 100.0f);
    EXPECT_FLOAT_EQ(run.state.slimtz.map_min[4], -50.0f);
    EXPECT_FLOAT_EQ(run.state.slimtz.map_mean[4], 25.0f);
    const std::string listing = run.print_file();
    EXPECT_NE(listing.find("          Number of grid points along cell edges in the Fourier transform    2   2   1\n\n"),
              std::string::npos);
    EXPECT_EQ(listing.find("grid points, or"), std::string::npos);

    Session negative;
    negative.state.slimtz.ngrid = {2, 1, 1};
    EXPECT_FALSE(output(negative.state, 6, std::vector<real>{-1.0f, -3.0f}));
    EXPECT_EQ(negative.log(), " OUTPUT> *Warning* The maximum value for function EOEC is less than 0\n");
}

TEST(Output, ThePeakSearchFollowsOnTheReportedFunctionsSlot) {
    // Slot 2 (F2F2) peaks at the fourth point; the other slots hold 77 everywhere.
    Session run;
    run.state.slimtz.ngrid = {5, 1, 1};
    run.state.slimtz.slim = {{{0.0f, 0.4f, 0.1f}, {0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}}};
    run.state.slimtz.pkcut = 1.0f;
    ASSERT_TRUE(output(run.state, 2, grid_map({10.0f, 10.0f, 10.0f, 40.0f, 10.0f}, 2)));
    const std::string listing = run.print_file();
    // Mean 16, s.d. 12: the threshold 28 keeps the peak at x = 0.3, (40 - 16) / 12 = 2 sigmas.
    EXPECT_NE(listing.find("     F2F2 FUNCTION MAP PEAK SEARCH --\n\n          Peaks are cut off at  1.00 sigma level , "
                           "or on absolute scale, at  28.00\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("                 1       4   1   1        0.3000    0.0000    0.0000      40.00     2.00"
                           "        0\n"),
              std::string::npos)
        << listing;
    EXPECT_EQ(run.log(), " PKSEAR> Number of peaks in TF map   1\n");

    // A Fourier map lists CC_F and R_F, here of an empty reflection list: 0.00 both.
    Session fourier;
    fourier.state.slimtz.ngrid = {4, 1, 1};
    fourier.state.slimtz.pkcut = 1.0f;
    ASSERT_TRUE(output(fourier.state, 5, std::vector<real>{1.0f, 1.0f, 5.0f, 1.0f}));
    EXPECT_NE(fourier.print_file().find("                 1       3   1   1        0.5000    0.0000    0.0000     100.00     "
                                        "1.73    0.00    0.00      0\n"),
              std::string::npos)
        << fourier.print_file();
}

}  // namespace
}  // namespace zu

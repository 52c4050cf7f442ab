// The interference function, its table, grid and box with their listings, against the closed
// form and values worked by hand.
#include "kova/rotation/interference_function.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <sstream>
#include <string>

#include "kova/tests/rotation_function_fixtures.hpp"

namespace kova {
namespace {

using testing::HandMadeCrystals;

// Checks the interference function G(x) = 3 (sin x - x cos x) / x^3 at hand-worked points, then
// the three stores built from it in a geegee: the look-up table from gtgfun, the fine grid from
// gtggrd and the integer-offset box from filbox. Each store test builds a HandMadeCrystals pair
// with identical cells and sets the integration radius (and the box size where used) in
// state.slimtz before calling the builder. It then compares stored entries with run.g_of or the
// closed form and searches the print listing for fixed lines.
constexpr double pi = 3.141592653589793;

TEST(InterferenceFunction, ClosedFormAtKnownPoints) {
    struct Case {
        double x;
        double expected;
    };
    // 3 (sin x - x cos x) / x^3: at pi it is 3/pi^2, at 2 pi -3/(4 pi^2); its first zero is the first
    // root of tan x = x; near 0 it is 1 - x^2/10.
    const Case cases[] = {
        {pi, 3.0 / (pi * pi)},
        {2 * pi, -3.0 / (4 * pi * pi)},
        {4.493409457909064, 0.0},
        {1.0e-2, 1.0 - 1.0e-4 / 10.0},
    };
    // The tolerance is absolute, so the zero case only asks that G at the first root of tan x = x
    // lies within 1e-7 of zero.
    for (const Case& c : cases) EXPECT_NEAR(interference_function(c.x), c.expected, 1e-7) << c.x;
}

TEST(InterferenceFunction, TableCoversHRFromZeroToTwo) {
    HandMadeCrystals run({80, 80, 80, 90, 90, 90}, {80, 80, 80, 90, 90, 90});
    run.state.slimtz.radius = 25.0f;
    gtgfun(run.state);
    const geegee& g = run.state.geegee;
    // With radius 25 the table reaches H = 2/25 (H R = 2), so gstep = 0.08^2 / 399, about 1.604e-5
    // in H squared, spread over 400 entries with the first at H = 0.
    EXPECT_FLOAT_EQ(g.gstep, static_cast<real>((2.0 / 25.0) * (2.0 / 25.0) / 399.0));
    EXPECT_EQ(g.gtab[0], 1.0f);
    // Entry 400 sits at H R = 2, x = 4 pi: G = -3 / (16 pi^2).
    EXPECT_NEAR(g.gtab[399], -3.0 / (16 * pi * pi), 1e-5);
    // Entry j at H squared = (j - 1) gstep.
    for (const int j : {2, 50, 200}) {
        // x = 2 pi R H with H = sqrt((j - 1) gstep): for j = 2, H is about 0.004 and x is about
        // 0.63.
        const double x = 2 * pi * 25.0 * std::sqrt((j - 1) * static_cast<double>(g.gstep));
        EXPECT_NEAR(g.gtab[static_cast<std::size_t>(j - 1)], interference_function(x), 1e-6) << j;
    }
    const std::string listing = run.print.str();
    EXPECT_NE(listing.find("     The G function values are obtained by table look-up\n"), std::string::npos);
    EXPECT_NE(listing.find(" Angstroms, produces a maximum value of H*radius of  2.00\n"), std::string::npos);
    EXPECT_NE(listing.find("          The first  100 G function table values follow\n"), std::string::npos);
    EXPECT_NE(listing.find("          1.0000"), std::string::npos);
}

TEST(InterferenceFunction, GridSamplesTheBoxInTenthsOfAnIndex) {
    struct Case {
        std::array<int, 3> boxs;
        int first_listed;
        int last_listed;
    };
    const Case cases[] = {{{1, 1, 1}, 1, 11}, {{3, 3, 3}, 9, 23}, {{5, 5, 5}, 19, 33}};
    for (const Case& c : cases) {
        HandMadeCrystals run({40, 50, 60, 90, 100, 90}, {40, 50, 60, 90, 100, 90});
        run.state.slimtz.radius = 20.0f;
        run.state.slimtz.boxs = c.boxs;
        gtggrd(run.state);
        const geegee& g = run.state.geegee;
        // The grid steps a tenth of an index from -boxs/2, so the point at h = 0 is 5 boxs + 1: a
        // box of 3 puts it at 16.
        const int centre = 5 * c.boxs[0] + 1;
        EXPECT_EQ(g.gorig[0], -0.5f * static_cast<real>(c.boxs[0]));
        EXPECT_EQ(ggrid_at(g, centre, centre, centre), 1.0f);
        // The first point along h lies at -boxs/2; along k, 0.3 from the centre.
        const double h = -0.5 * c.boxs[0];
        EXPECT_NEAR(ggrid_at(g, 1, centre, centre), run.g_of({h, 0, 0}, 0.001), 2e-6);
        // Offsets of +2, +3 and -1 points from the centre are 0.2, 0.3 and -0.1 in index units.
        EXPECT_NEAR(ggrid_at(g, centre + 2, centre + 3, centre - 1), run.g_of({0.2, 0.3, -0.1}, 0.001), 2e-6);
        // The listing: the central l section, rows and columns from first to last.
        const std::string listing = run.print.str();
        std::ostringstream header;
        header << "(l = " << (centre < 10 ? " " : "") << centre << " with k across and h down)";
        EXPECT_NE(listing.find(header.str()), std::string::npos) << listing;
        const int listed = c.last_listed - c.first_listed + 1;
        std::istringstream lines(listing);
        std::string line;
        int rows = 0;
        std::string header_line;
        while (std::getline(lines, line)) {
            // A listed row is 13 leading characters plus 7 per column and holds a decimal point.
            // The column header is 2 characters shorter, and only the first line of that length is
            // kept.
            const bool is_row = line.size() == static_cast<std::size_t>(13 + 7 * listed) &&
                                line.find('.') != std::string::npos;
            if (is_row) rows += 1;
            if (line.size() == static_cast<std::size_t>(13 + 7 * listed - 2) && header_line.empty())
                header_line = line;
        }
        EXPECT_EQ(rows, listed) << listing;
        char expected_header_start[32];
        // The header opens with 13 blanks and then the first listed column number in a field of 5.
        std::snprintf(expected_header_start, sizeof expected_header_start, "%13s%5d", "", c.first_listed);
        EXPECT_EQ(header_line.rfind(expected_header_start, 0), 0u) << header_line;
        char expected_header_end[16];
        std::snprintf(expected_header_end, sizeof expected_header_end, "%5d", c.last_listed);
        EXPECT_EQ(header_line.substr(header_line.size() - 5), expected_header_end);
    }
}

TEST(InterferenceFunction, BoxHoldsGAtIntegerOffsets) {
    HandMadeCrystals run({10, 12, 14, 90, 90, 90}, {10, 12, 14, 90, 90, 90});
    run.state.slimtz.radius = 8.0f;
    run.state.slimtz.boxs = {3, 1, 5};
    filbox(run.state);
    const geegee& g = run.state.geegee;
    // For boxs {3, 1, 5} the centre sits at indices (2, 1, 3), so index i means h offset i - 2 and
    // index k means l offset k - 3, giving (1, 1, 5) as (-1, 0, 2).
    EXPECT_EQ(gbox_at(g, 2, 1, 3), 1.0f);
    EXPECT_NEAR(gbox_at(g, 3, 1, 3), run.g_of({1, 0, 0}, 0.01), 1e-6);
    EXPECT_NEAR(gbox_at(g, 1, 1, 5), run.g_of({-1, 0, 2}, 0.01), 1e-6);
    const std::string listing = run.print.str();
    EXPECT_NE(listing.find("     The G function Values in the Integration Box (Radius=    8.00) --\n\n"
                           "            L sections, with H across\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("               Section L =  5\n"), std::string::npos);
}

}  // namespace
}  // namespace kova

// Tests of zu's contour pages: level rules, the contoured region, the section choice, the pages a
// report writes (one file for every reported function), the shape of the cell on the page, and
// the drawn lines of a field whose contours are known by construction.
#include "zu/plots/contour_plot.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "zu/maps/map_report.hpp"
#include "zu/tests/plot_support.hpp"

namespace zu {
namespace {

using testing::PlotRun;

// Each row converts one typed set (start, end, step) against a map's average and standard
// deviation, then checks the set and its level count. In the third row, end 8 becomes 0.1 + 8 *
// 0.05 = 0.5, which is below the start 6 kept in map units, so the two are exchanged. The step 1
// becomes 0.05, and (6 - 0.5) / 0.05 + 1 gives 111 levels.
TEST(ZuContourLevels, StartsUpToFiveAndEndsUpToTenAreInDeviations) {
    struct Case {
        std::array<real, 3> typed;
        real average;
        real deviation;
        std::array<real, 3> converted;
        int count;
    };
    // In the first row, 0.1 + 2 * 0.05 = 0.2 to 0.1 + 8 * 0.05 = 0.5 in steps of 0.05 gives (0.5 -
    // 0.2) / 0.05 + 1 = 7 levels.
    const Case table[] = {
        {{2, 8, 1}, 0.1f, 0.05f, {0.2f, 0.5f, 0.05f}, 7},     // all in deviations
        {{6, 8, 1}, 10.0f, 0.5f, {6.0f, 14.0f, 0.5f}, 17},     // start 6 above 5 stays; end avg + 8 sd
        {{6, 8, 1}, 0.1f, 0.05f, {0.5f, 6.0f, 0.05f}, 111},    // mixed: avg + 8 sd below 6, exchanged
        {{-20, -10, 2}, 0.0f, 1.0f, {-20.0f, -10.0f, 2.0f}, 6}, // end -10 in deviations (sd 1)
        {{-60, -60, 0}, 5.0f, 3.0f, {-60.0f, -60.0f, 0.0f}, 1}, // one level in map units
    };
    for (const Case& c : table) {
        std::array<real, 3> level = c.typed;
        const int count = foundations::convert_level_set(level, c.average, c.deviation, translation_level_rules);
        EXPECT_EQ(count, c.count) << c.typed[0] << " " << c.typed[1];
        for (std::size_t m = 0; m < 3; ++m) EXPECT_NEAR(level[m], c.converted[m], 1e-4f) << c.typed[0] << " " << m;
        // However the set was typed, conversion leaves start at or below end.
        EXPECT_LE(level[0], level[1]);
    }
}

TEST(ZuContourRegion, FractionsGridNumbersAndTheWholeAxis) {
    struct Case {
        real minimum;
        real maximum;
        int count;
        int first;
        int last;
        real first_value;
        real last_value;
    };
    const Case table[] = {
        {0.25f, 0.75f, 21, 6, 16, 0.25f, 0.75f},     // fractions
        {3.0f, 10.0f, 21, 3, 10, 0.10f, 0.45f},      // grid numbers
        {-999.0f, -999.0f, 21, 1, 21, 0.0f, 1.0f},   // not given: the whole axis
        {0.75f, 0.25f, 21, 6, 16, 0.25f, 0.75f},     // exchanged
        {-0.5f, 40.0f, 21, 1, 21, 0.0f, 1.0f},       // cut to the axis
        {0.3f, 0.8f, 1, 1, 1, 0.0f, 0.0f},           // a one-point axis: its point
    };
    for (const Case& c : table) {
        // A one-point axis is given a zero step, which the region must handle without dividing by
        // it.
        const AxisRegion region = region_limits(c.minimum, c.maximum, 0.0f, c.count > 1 ? 0.05f : 0.0f, c.count);
        EXPECT_EQ(region.first, c.first) << c.minimum << " " << c.maximum;
        EXPECT_EQ(region.last, c.last) << c.minimum << " " << c.maximum;
        EXPECT_NEAR(region.first_value, c.first_value, 1e-6f);
        EXPECT_NEAR(region.last_value, c.last_value, 1e-6f);
    }
}

// A hexagonal cell, x and y from 0 to 1 in 21 points, three sections along z.
void hexagonal_grid(PlotRun& run) {
    // Edges a = b = 40 A and gamma 120 make the section plane oblique; the three sections lie at z
    // = 0, 0.25 and 0.5.
    run.state.celdim.cell = {40, 40, 60, 90, 90, 120};
    run.axis(1, 0.0f, 0.05f, 21);
    run.axis(2, 0.0f, 0.05f, 21);
    run.axis(3, 0.0f, 0.25f, 3);
    run.sectioning(1, 2, 3);
}

// Ten times minus the distance in Angstrom, in the hexagonal cell, from (0.5, 0.5) in the section:
// a level -10 R is a circle of radius R.
real cone(double x, double y) {
    // u and v are Angstrom along a and b, and the squared length of u a + v b is u^2 + v^2 + 2uv
    // cos gamma. At (0.8, 0.5), u = 12 and v = 0, so the value is -120.
    const double u = (x - 0.5) * 40;
    const double v = (y - 0.5) * 40;
    return static_cast<real>(-10.0 * std::sqrt(u * u + v * v + 2 * u * v * std::cos(120.0 * std::numbers::pi / 180)));
}

// The points of the contour lines of the first level set on every page.
std::vector<testing::Position> drawn_points(const std::string& plot) {
    // Only blocks opened by a bare gsave line count. The frame's "moveto gsave" lines and the
    // net's "gsave 0.1 setlinewidth" line do not match, so ticks and net stay out.
    std::vector<testing::Position> points;
    std::size_t at = 0;
    while ((at = plot.find("\n gsave\n", at)) != std::string::npos) {
        const std::size_t end = plot.find("\n grestore\n", at);
        for (const auto& p : testing::positions(plot.substr(at, end - at)))
            if (p.words == "moveto" || p.words == "lineto") points.push_back(p);
        // The next search starts at this block's grestore, so each block is read once.
        at = end;
    }
    return points;
}

TEST(ZuContourPages, ACircleInTheHexagonalCellIsDrawnAsACircle) {
    struct Case {
        std::array<real, 4> region;  // CNTR: across min, down min, across max, down max
        real level;
        double radius;
    };
    // For the whole section, level -120 is a circle of 12 A. The part from 0.25 to 0.75 holds a 6
    // A circle, 0.15 of the 40 A edge, around 0.5.
    const Case table[] = {
        {{-999, -999, -999, -999}, -120.0f, 12.0},  // whole section
        {{0.25f, 0.25f, 0.75f, 0.75f}, -60.0f, 6.0},  // a part of it
    };
    for (const Case& c : table) {
        PlotRun run;
        hexagonal_grid(run);
        run.name_plot();
        run.state.contor.region = c.region;
        run.state.contor.nlset = 1;
        run.state.contor.level[0] = {c.level, c.level, 0.0f};
        ASSERT_TRUE(output(run.state, 1, run.grid_map(1, [](double x, double y, double) { return cone(x, y); })));
        const std::string plot = run.plot();
        // Three sections give three pages in one file with one prologue.
        EXPECT_EQ(testing::occurrences(plot, "stroke showpage"), 3);
        EXPECT_EQ(testing::occurrences(plot, "%!PS-ADOBE-"), 1);
        const auto points = drawn_points(plot);
        ASSERT_GT(points.size(), 3u * 20);
        // The centre is averaged over all pages together. The cone ignores z, so each page must
        // draw the circle at the same place for the distances below to hold.
        double cx = 0, cy = 0;
        for (const auto& p : points) {
            cx += p.x;
            cy += p.y;
        }
        cx /= static_cast<double>(points.size());
        cy /= static_cast<double>(points.size());
        // Dividing page distances by the scale, in inches per Angstrom, gives Angstrom again.
        const double scale = run.state.plotss.scale;
        // Linear interpolation over 2 A grid steps puts a point at most a few percent inside the
        // circle; a cell drawn square (or with the wrong angle) is off by up to 70 percent.
        for (const auto& p : points) {
            EXPECT_NEAR(std::hypot(p.x - cx, p.y - cy) / scale, c.radius, 0.04 * c.radius) << p.x << " " << p.y;
        }
        testing::expect_renders(run.plot_name);
    }
}

// The field of plot_fixture.txt and the lines the independent contouring draws through the whole
// section and through columns 4 to 10 (make_plot_fixture.py).
struct Fixture {
    int ncol = 0;
    int nrow = 0;
    std::vector<real> values;  // row by row, row 1 first
    struct Part {
        int first = 0;
        int last = 0;
        std::vector<std::vector<std::array<double, 2>>> lines;  // grid units of the part
    };
    // Keyed by part name; the test below expects two parts, one of them named region.
    std::map<std::string, Part> parts;
};

// After a leading word, the file gives the column and row counts and then the values. Records
// follow: "part name first last", "level value count" (read and set aside), and "line n" followed
// by n points for the current part.
Fixture read_fixture() {
    std::ifstream in(std::string(ZU_TEST_DATA) + "/plot_fixture.txt");
    Fixture fixture;
    std::string word;
    in >> word >> fixture.ncol >> fixture.nrow;
    // Row-major, ncol * nrow values.
    fixture.values.resize(static_cast<std::size_t>(fixture.ncol * fixture.nrow));
    for (auto& value : fixture.values) in >> value;
    Fixture::Part* part = nullptr;
    while (in >> word) {
        if (word == "part") {
            std::string name;
            in >> name;
            part = &fixture.parts[name];
            in >> part->first >> part->last;
        } else if (word == "level") {
            double level = 0;
            int count = 0;
            in >> level >> count;
        } else if (word == "line") {
            int points = 0;
            in >> points;
            auto& line = part->lines.emplace_back();
            for (int k = 0; k < points; ++k) {
                std::array<double, 2> p{};
                in >> p[0] >> p[1];
                line.push_back(p);
            }
        }
    }
    return fixture;
}

// Distance from p to the polyline.
double distance_to(const std::array<double, 2>& p, const std::vector<std::array<double, 2>>& line) {
    double best = 1e9;
    for (std::size_t k = 0; k + 1 < line.size(); ++k) {
        const double dx = line[k + 1][0] - line[k][0], dy = line[k + 1][1] - line[k][1];
        const double length = dx * dx + dy * dy;
        double t = length > 0 ? ((p[0] - line[k][0]) * dx + (p[1] - line[k][1]) * dy) / length : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(p[0] - line[k][0] - t * dx, p[1] - line[k][1] - t * dy));
    }
    if (line.size() == 1) best = std::hypot(p[0] - line[0][0], p[1] - line[0][1]);
    return best;
}

// The field is sampled on 13 by 11 points in one section and contoured at fixed levels. The drawn
// lines are mapped back to grid units and compared with the fixture's lines both ways.
TEST(ZuContourPages, DrawnLinesEqualAnIndependentContouringInAHexagonalCell) {
    const Fixture fixture = read_fixture();
    ASSERT_EQ(fixture.ncol, 13);
    ASSERT_EQ(fixture.parts.size(), 2u);
    for (const auto& [name, part] : fixture.parts) {
        PlotRun run;
        run.state.celdim.cell = {40, 40, 60, 90, 90, 120};
        // The 13 columns in steps of 1/12 and the 11 rows in steps of 0.1 both run from 0 to 1.
        run.axis(1, 0.0f, 1.0f / 12, 13);
        run.axis(2, 0.0f, 0.1f, 11);
        run.axis(3, 0.0f, 0.1f, 1);
        run.sectioning(1, 2, 3);
        run.name_plot();
        // CNTR 0.25 0.75 limits the across axis to fractions 0.25 to 0.75, which are columns 0.25
        // * 12 + 1 = 4 to 10, as the region part expects.
        if (name == "region") run.commands({"CNTR 0.25 0.75"});
        // Start 30 and end 70 lie above the ranges read in deviations (starts up to 5, ends up to
        // 10), so the levels are 30, 50 and 70 in map units.
        run.commands({"CNTL 30 70 20"});
        const auto map = run.grid_map(1, [&](double x, double y, double) {
            // Rounding 12x and 10y recovers column and row from 0, which index the row-major
            // fixture values.
            const int c = static_cast<int>(std::lround(x * 12)), r = static_cast<int>(std::lround(y * 10));
            return fixture.values[static_cast<std::size_t>(r * fixture.ncol + c)];
        });
        // The cell's orthogonalisation is kept, to check after drawing that it is unchanged.
        const auto corth = run.state.celdim.corth;
        ASSERT_TRUE(output(run.state, 1, map));
        EXPECT_EQ(run.state.celdim.corth, corth) << "the plot axes stay in the plot";
        const std::string plot = run.plot();
        // The frame's corners (first row: first and last column; first column: last row) give the
        // page position of every grid point of the part.
        const auto frame = testing::positions(plot);
        ASSERT_GT(frame.size(), 100u);
        const auto origin = frame[0], across_end = frame[1];
        testing::Position down_end;
        // Position 4 onward skips the two row edges. Tick moves carry "moveto gsave", so the first
        // plain moveto at the origin followed by a lineto is the left edge, ending at the last
        // row.
        for (std::size_t k = 4; k + 1 < frame.size(); ++k) {
            if (frame[k].words == "moveto" && frame[k + 1].words == "lineto" && frame[k].x == origin.x &&
                frame[k].y == origin.y) {
                down_end = frame[k + 1];
                break;
            }
        }
        const int columns = part.last - part.first + 1;
        // Page vectors of one column step and one row step; the part's 11 rows span 10 row steps
        // down the left edge.
        const double ax = (across_end.x - origin.x) / (columns - 1), ay = (across_end.y - origin.y) / (columns - 1);
        const double dx = (down_end.x - origin.x) / 10, dy = (down_end.y - origin.y) / 10;
        const double determinant = ax * dy - ay * dx;
        ASSERT_GT(std::abs(determinant), 1e-6);
        std::vector<std::array<double, 2>> drawn;
        std::vector<std::vector<std::array<double, 2>>> drawn_lines;
        for (const auto& p : drawn_points(plot)) {
            const double px = p.x - origin.x, py = p.y - origin.y;
            // Solves origin + (g1 - 1) A + (g2 - 1) D = p by Cramer's rule, giving grid numbers
            // counted from 1 within the part.
            const std::array<double, 2> grid{1 + (px * dy - py * dx) / determinant, 1 + (ax * py - ay * px) / determinant};
            // A moveto starts a new drawn line, and the linetos after it extend that line.
            if (p.words == "moveto") drawn_lines.emplace_back();
            drawn_lines.back().push_back(grid);
            drawn.push_back(grid);
        }
        // The line counts must match, and then every fixture point must lie within 0.01 grid units
        // of some drawn line.
        ASSERT_EQ(drawn_lines.size(), part.lines.size()) << name;
        for (const auto& line : part.lines) {
            for (const auto& point : line) {
                double best = 1e9;
                for (const auto& mine : drawn_lines) best = std::min(best, distance_to(point, mine));
                EXPECT_LT(best, 0.01) << name << ": " << point[0] << ", " << point[1];
            }
        }
        // The tracer also passes through cell centres; those lie within half a cell of the chords.
        for (const auto& point : drawn) {
            double best = 1e9;
            for (const auto& line : part.lines) best = std::min(best, distance_to(point, line));
            EXPECT_LT(best, 0.5) << name << ": " << point[0] << ", " << point[1];
        }
        testing::expect_renders(run.plot_name);
    }
}

// With the across region 0.25 to 0.75 and down unset, the region is columns 6 to 16 and all 21
// rows. The one level set is listed with line style 3.
TEST(ZuContourPages, TheListingNamesTheFileSectionsLevelsAndRegion) {
    PlotRun run;
    hexagonal_grid(run);
    run.name_plot();
    run.state.contor.region = {0.25f, -999.0f, 0.75f, -999.0f};
    run.state.contor.nlset = 1;
    run.state.contor.level[0] = {-100.0f, -20.0f, 40.0f};
    run.state.contor.lstyle[0] = 3;
    ASSERT_TRUE(output(run.state, 1, run.grid_map(1, [](double x, double y, double) { return cone(x, y); })));
    const std::string listing = run.print_file();
    EXPECT_NE(listing.find("     The contour plot is written to file " + run.plot_name), std::string::npos);
    EXPECT_NE(listing.find("     Section numbers to be plotted   1 to   3\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("     There will be  1 contour line types -- \n\n"
                           "           1     -100.00      -20.00       40.00  3 3  1.0 setlinewidth"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("     Contour region for each section in grid points\n\n"
                           "          Across :   6 to  16 out of   21 (  0.250 to   0.750 fractional)\n\n"
                           "          Down   :   1 to  21 out of   21 (  0.000 to   1.000 fractional)\n"),
              std::string::npos)
        << listing;
    // region_grid holds the first and last across points, then the first and last down points:
    // 0.25 and 0.75 at step 0.05 are points 6 and 16.
    EXPECT_EQ(run.state.contor.region_grid, (std::array<int, 4>{6, 16, 1, 21}));
    // The typed values stay as typed, for the next map of the run.
    EXPECT_EQ(run.state.contor.level[0], (std::array<real, 3>{-100.0f, -20.0f, 40.0f}));
    // The report lists the map's peaks first, then draws it.
    EXPECT_EQ(run.log(),
              " PKSEAR> Number of peaks in TF map   3\n"
              " CONTUR> Contouring F1F1 section number   1\n"
              " CONTUR> Contouring F1F1 section number   2\n"
              " CONTUR> Contouring F1F1 section number   3\n");
    testing::expect_renders(run.plot_name);
}

// F1F1 is the cone and FOFC its negative. Two reports on the same map add three pages each to one
// file.
TEST(ZuContourPages, EveryReportedFunctionAddsItsPagesToTheOneFile) {
    PlotRun run;
    hexagonal_grid(run);
    run.name_plot();
    run.state.contor.nlset = 1;
    run.state.contor.level[0] = {1.0f, 1.0f, 0.0f};  // avg + 1 sd of each map
    auto map = run.grid_map(1, [](double x, double y, double) { return cone(x, y); });
    const auto fofc = run.grid_map(3, [](double x, double y, double) { return -cone(x, y); });
    // Slot 2 of each four-value point holds FOFC, so copying those slots from the second map keeps
    // F1F1 from the first.
    for (std::size_t p = 2; p < map.size(); p += 4) map[p] = fofc[p];
    ASSERT_TRUE(output(run.state, 1, map));
    ASSERT_TRUE(output(run.state, 3, map));
    const std::string plot = run.plot();
    EXPECT_EQ(testing::occurrences(plot, "%!PS-ADOBE-"), 1);
    EXPECT_EQ(testing::occurrences(plot, "stroke showpage"), 6);
    const auto f1f1 = plot.find("(Search Function : F1F1) show");
    const auto fofc_page = plot.find("(Search Function : FOFC) show");
    ASSERT_NE(f1f1, std::string::npos);
    ASSERT_NE(fofc_page, std::string::npos);
    EXPECT_LT(f1f1, fofc_page);
    // No F1F1 page comes after the first FOFC page, so the pages are grouped by function in call
    // order.
    EXPECT_EQ(plot.find("(Search Function : F1F1) show", fofc_page), std::string::npos);
    // Each map's levels are judged against its own mean and sd, from the same typed set.
    const auto& limits = run.state.slimtz;
    const std::string listing = run.print_file();
    // The set {1, 1, 0} is one level at mean + 1 sd of each map, listed with a zero step in the
    // listing's 12-wide fields.
    const auto level_of = [](real mean, real sd) { return mean + sd; };
    char line[80];
    std::snprintf(line, sizeof line, "%12.2f%12.2f%12.2f  1 1", level_of(limits.map_mean[0], limits.map_sd[0]),
                  level_of(limits.map_mean[0], limits.map_sd[0]), 0.0);
    EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    std::snprintf(line, sizeof line, "%12.2f%12.2f%12.2f  1 1", level_of(limits.map_mean[2], limits.map_sd[2]),
                  level_of(limits.map_mean[2], limits.map_sd[2]), 0.0);
    EXPECT_NE(listing.find(line), std::string::npos) << line << "\n" << listing;
    testing::expect_renders(run.plot_name);
}

TEST(ZuContourPages, TheTopPeakSectionsStayInThePlot) {
    PlotRun run;
    run.state.celdim.cell = {30, 30, 30, 90, 90, 90};
    run.axis(1, 0.0f, 0.1f, 6);
    run.axis(2, 0.0f, 0.1f, 6);
    run.axis(3, 0.0f, 0.1f, 8);
    run.sectioning(1, 2, 3);
    const auto map = run.grid_map(2, [](double x, double y, double z) { return static_cast<real>(x + y + z); });
    // The report sets the map's statistics (and lists its own peaks); the plot is then drawn for
    // a peak list set by hand.
    ASSERT_TRUE(output(run.state, 2, map));
    // Clears the report's own log lines, so the log below holds only contur's.
    run.terminal.str("");
    run.name_plot();
    // Peaks on sections 7, 2, 7, 4 (packed indices of points (1, 1, k)).
    run.state.svpeak.peaks = {6 * 36 + 1, 1 * 36 + 1, 6 * 36 + 2, 3 * 36 + 1};
    run.state.svpeak.npeak = 4;
    const auto peaks_before = run.state.svpeak.peaks;
    contur(run.state, 2, map);
    EXPECT_EQ(run.state.svpeak.peaks, peaks_before);
    // Four peaks on three distinct sections give one page per section, in the increasing order the
    // log shows.
    EXPECT_NE(run.print_file().find("     3 sections containing the top  4 peaks will be plotted\n"), std::string::npos);
    EXPECT_EQ(run.log(),
              " CONTUR> Contouring F2F2 section number   2\n"
              " CONTUR> Contouring F2F2 section number   4\n"
              " CONTUR> Contouring F2F2 section number   7\n");
    // Section 7 lies at z = 0 + (7 - 1) * 0.1 = 0.600.
    EXPECT_NE(run.plot().find("(z = 0.600) show"), std::string::npos);
    EXPECT_EQ(run.state.slimtz.across, 1);
    testing::expect_renders(run.plot_name);
}

// Function 7 reads one value per grid point (24^3 values), not the four per point of the search
// maps. sect1 = sect2 = 7 selects section 7 alone, at z = 6/24 = 0.250.
TEST(ZuContourPages, AFourierMapLabelsItsSectionsByTheirPlace) {
    PlotRun run;
    run.state.celdim.cell = {30, 30, 30, 90, 90, 90};
    run.axis(1, 0.0f, 1.0f / 24, 24);
    run.axis(2, 0.0f, 1.0f / 24, 24);
    run.axis(3, 0.0f, 1.0f / 24, 24);
    run.sectioning(1, 2, 3);
    run.name_plot();
    run.state.contor.sect1 = 7;
    run.state.contor.sect2 = 7;
    std::vector<real> map(24 * 24 * 24);
    for (std::size_t p = 0; p < map.size(); ++p) map[p] = static_cast<real>(p % 24 + 1);
    ASSERT_TRUE(output(run.state, 7, map));
    EXPECT_EQ(run.log(), " PKSEAR> No peaks found in the function map\n CONTUR> Contouring ECEC section number   7\n");
    const std::string plot = run.plot();
    EXPECT_NE(plot.find("(z = 0.250) show"), std::string::npos);
    EXPECT_NE(plot.find("(Search Function : ECEC) show"), std::string::npos);
    testing::expect_renders(run.plot_name);
}

TEST(ZuContourPages, OneRowOrColumnGivesAMessageAndNoPages) {
    PlotRun run;
    run.state.celdim.cell = {30, 30, 30, 90, 90, 90};
    run.axis(1, 0.0f, 0.1f, 6);
    run.axis(2, 0.0f, 0.1f, 6);
    run.axis(3, 0.0f, 0.1f, 6);
    run.sectioning(1, 2, 3);
    run.name_plot();
    // Equal limits of 0.3 leave a single across column, so contouring is refused.
    run.state.contor.region = {0.3f, -999.0f, 0.3f, -999.0f};  // one column
    ASSERT_TRUE(output(run.state, 1, run.grid_map(1, [](double x, double, double) { return static_cast<real>(x); })));
    EXPECT_EQ(run.log(), " PKSEAR> No peaks found in the function map\n"
                         " CONTUR> NROW and/or NCOL is 1. Contouring will not be carried out\n");
    const std::string plot = run.plot();
    EXPECT_EQ(testing::occurrences(plot, "showpage"), 0);
    // The prologue is still written although no page is.
    EXPECT_NE(plot.find("%%Creator:Program ZU  -  V4.2  -  11/03\n"), std::string::npos);
    testing::expect_renders(run.plot_name);
}

TEST(ZuContourPages, AOnePointAxisInTheSectionPlaneWithFractionsIsItsPoint) {
    // SECT puts the one-point axis z down the page; CNTR in fractions must not divide by its step.
    PlotRun run;
    run.state.celdim.cell = {30, 30, 30, 90, 90, 90};
    run.axis(1, 0.0f, 0.1f, 6);
    run.axis(2, 0.0f, 0.1f, 6);
    // A one-point z axis at 0.5 with step 0, which sectioning (1, 3, 2) puts down the page.
    run.axis(3, 0.5f, 0.0f, 1);
    run.sectioning(1, 3, 2);
    run.name_plot();
    // The down limits 0.1 to 0.9 are fractions, and the one-point axis reduces them to its only
    // point at 0.500. The single row then stops the contouring.
    run.state.contor.region = {0.2f, 0.1f, 0.6f, 0.9f};
    ASSERT_TRUE(output(run.state, 1, run.grid_map(1, [](double x, double, double) { return static_cast<real>(x); })));
    EXPECT_EQ(run.log(), " PKSEAR> No peaks found in the function map\n"
                         " CONTUR> NROW and/or NCOL is 1. Contouring will not be carried out\n");
    EXPECT_NE(run.print_file().find("          Down   :   1 to   1 out of    1 (  0.500 to   0.500 fractional)\n"),
              std::string::npos)
        << run.print_file();
}

TEST(ZuContourPages, ARegionFarBelowMinus999AngstromIsScaledFromItsOwnPoints) {
    // A cell of 5000 A: the drawing's y runs from -2500 to -5000 A.
    PlotRun run;
    run.state.celdim.cell = {5000, 5000, 30, 90, 90, 90};
    run.axis(1, 0.5f, 0.1f, 6);
    run.axis(2, 0.5f, 0.1f, 6);
    run.axis(3, 0.0f, 0.5f, 2);
    run.sectioning(1, 2, 3);
    run.name_plot();
    ASSERT_TRUE(output(run.state, 1, run.grid_map(1, [](double x, double y, double) { return static_cast<real>(x * y); })));
    // The drawing spans 2500 A each way, so 6.4 inches over 2500 A gives the scale. The centre is
    // the middle of the drawn points, (2500 + 5000) / 2 = 3750 in x and -3750 in y, although every
    // y lies below -999.
    EXPECT_NEAR(run.state.plotss.scale, 6.4f / 2500.0f, 1e-7f);
    EXPECT_NEAR(run.state.plotss.data_centre_x, 3750.0f, 1e-2f);
    EXPECT_NEAR(run.state.plotss.data_centre_y, -3750.0f, 1e-2f);
    testing::expect_renders(run.plot_name);
}

// 401 columns along x exceed the limit of 400. The check comes before the plot file is made, so
// none exists afterwards.
TEST(ZuContourPages, MoreThan400RowsOrColumnsIsFatal) {
    PlotRun run;
    run.axis(1, 0.0f, 0.001f, 401);
    run.axis(2, 0.0f, 0.1f, 3);
    run.axis(3, 0.0f, 0.1f, 2);
    run.sectioning(1, 2, 3);
    run.name_plot();
    const auto map = run.grid_map(1, [](double x, double, double) { return static_cast<real>(x); });
    const auto lines = testing::fatal_lines([&] { output(run.state, 1, map); });
    EXPECT_EQ(lines, (std::vector<std::string>{"", " CKCONT> *Fatal* Number of rows or columns in the data [ 401   3] "
                                                   "exceeds maximum   400  400",
                                               " PROGRAM ABORT"}));
    EXPECT_FALSE(std::filesystem::exists(run.plot_name));
}

TEST(ZuContourPages, AnUnopenablePlotFileIsFatalAndNamed) {
    PlotRun run;
    run.axis(1, 0.0f, 0.1f, 3);
    run.axis(2, 0.0f, 0.1f, 3);
    run.axis(3, 0.0f, 0.1f, 1);
    run.sectioning(1, 2, 3);
    // A folder that does not exist makes the plot file unopenable.
    run.plot_name = (run.folder / "missing" / "plot.ps").string();
    run.name_plot();
    const auto map = run.grid_map(1, [](double x, double, double) { return static_cast<real>(x); });
    const auto lines = testing::fatal_lines([&] { output(run.state, 1, map); });
    EXPECT_EQ(lines, (std::vector<std::string>{"", " CKCONT> *Fatal* Error Opening PostScript file " + run.plot_name,
                                               " PROGRAM ABORT"}));
}

TEST(ZuContourPages, UnsetSectionAxesAreChosenAgainAndAnAxisWithoutStepStaysSmall) {
    PlotRun run;
    run.state.celdim.cell = {30, 30, 30, 90, 90, 90};
    run.axis(1, 0.0f, 0.1f, 4);
    run.axis(2, 0.0f, 0.1f, 5);
    run.axis(3, 0.0f, 0.1f, 3);
    // Zeros leave the section axes unset, so the plot chooses them.
    run.sectioning(0, 0, 0);
    // A step of -9999 marks x as having no limits. The choice then puts y across and z through the
    // sections, and the plot file stays under 200000 bytes.
    run.state.slimtz.slim[0][2] = -9999.0f;  // no limits along x
    run.name_plot();
    ASSERT_TRUE(output(run.state, 1, run.grid_map(1, [](double, double y, double) { return static_cast<real>(y); })));
    EXPECT_EQ(run.state.slimtz.across, 2);
    EXPECT_EQ(run.state.slimtz.section, 3);
    EXPECT_LT(std::filesystem::file_size(run.plot_name), 200000u);
    testing::expect_renders(run.plot_name);
}

}  // namespace
}  // namespace zu

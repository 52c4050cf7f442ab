// Whole runs that draw maps: a self-rotation map written with MAPF and contoured from that file,
// the two-fold section of a real crystal over the whole disc, and a known field contoured and
// compared with an independent contouring.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kova/plots/map_file.hpp"
#include "kova/tests/map_session.hpp"
#include "kova/tests/postscript_pages.hpp"
#include "kova/tests/rotation_function_fixtures.hpp"
#include "kova/tests/whole_run.hpp"

namespace kova {
namespace {

using test_support::contour_lines_by_page;
using test_support::lines_of_file;
using test_support::PageLine;

constexpr double pi = 3.14159265358979323846;

// Page position of the polar axis (phi, psi) on a section of phi 0..180 and psi 0..90: the
// stereographic positions span u -1..1 and v 0..1, so the page scale is min(7 / 1, 6.4 / 2) = 3.2
// inches about the data centre (0, 0.5) placed at (4.25, 6.2).
std::array<double, 2> polar_page_position(double phi, double psi) {
    const double d = pi / 180;
    const double denominator = 1 + std::fabs(std::sin(psi * d) * std::sin(phi * d));
    const double u = std::sin(psi * d) * std::cos(phi * d) / denominator;
    const double v = std::cos(psi * d) / denominator;
    return {4.25 + 3.2 * u, 6.2 + 3.2 * (v - 0.5)};
}

bool enclosed_by_a_line(const std::vector<PageLine>& lines, const std::array<double, 2>& at) {
    for (const PageLine& line : lines) {
        if (line.size() > 2 && test_support::inside_polygon(line, at[0], at[1])) return true;
    }
    return false;
}

std::vector<std::string> ncs_search_job(const std::vector<std::string>& extra) {
    std::vector<std::string> job{"TITL Self rotation of the two-copy P21 crystal (kappa 180)",
                                 "ACEL 60 80 70 90 100 90", "ASYM P21", "RESO 10 3.5", "RADI 25", "AOBS @ncs.hkl",
                                 "AFOR (3I4, 2F8.2)", "SANG P", "POLA XZK", "SLIM 1 0 180 5", "SLIM 2 0 90 5",
                                 "SLIM 3 180 180 5"};
    job.insert(job.end(), extra.begin(), extra.end());
    job.push_back("STOP");
    return job;
}

TEST(PlotRuns, SelfRotationMapReplottedFromItsFileEnclosesTheNcsAxis) {
    // The search, written with MAPF.
    auto search = std::make_unique<test_support::WholeRun>();
    search->copy_in(test_support::kova_test_data() / "p21_2mol_ncs2.hkl", "ncs.hkl");
    ASSERT_EQ(search->run(ncs_search_job({"MAPF @ncs.map"})), 0) << search->terminal.str();

    // The map read back: its statistics and the value at the NCS axis (grid point 7, 13, 1).
    auto read_back = std::make_unique<test_support::WholeRun>();
    read_back->copy_in(search->path("ncs.map"), "ncs.map");
    ASSERT_EQ(read_back->run({"PEAK 3 40 @ncs.map"}), 0) << read_back->terminal.str();
    const auto& n = read_back->state.slimtz.ngrid;
    ASSERT_EQ(n, (foundations::GridSizes{37, 19, 1}));
    const double average = read_back->state.miscel.mapavg;
    const double ncs_peak = read_back->state.memory.rfmap[static_cast<std::size_t>((13 - 1) * 37 + (7 - 1))];
    ASSERT_GT(ncs_peak, average + 3 * read_back->state.miscel.mapsd);
    const double level = average + 0.6 * (ncs_peak - average);

    // Plotted at 60 % of the way from the average to the NCS peak.
    auto plot = std::make_unique<test_support::WholeRun>();
    plot->copy_in(search->path("ncs.map"), "ncs.map");
    std::ostringstream levels;
    levels << "CNTL " << level << ' ' << level << " 0 3";
    ASSERT_EQ(plot->run({"PEAK 3 40 @ncs.map", "CNTF @plot.ps", levels.str()}), 0) << plot->terminal.str();
    const std::string file = plot->path("plot.ps");
    const auto lines = lines_of_file(file);
    ASSERT_EQ(test_support::page_count(lines), 1);
    const auto pages = contour_lines_by_page(lines);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_TRUE(enclosed_by_a_line(pages[0], polar_page_position(30, 60)));
    // A direction away from both peaks lies outside every line.
    EXPECT_FALSE(enclosed_by_a_line(pages[0], polar_page_position(150, 40)));

    // The crystal-axis labels of the default orthogonalisation: c* above the pole, a beyond phi 0,
    // b beside phi 90 on the equator.
    const auto label_after = [&](const std::string& label) {
        for (std::size_t k = 1; k < lines.size(); ++k)
            if (lines[k] == " (" + label + ") cshow") return lines[k - 1];
        return std::string("none");
    };
    EXPECT_EQ(label_after("c*"), "     4.2500 inch     8.1000 inch moveto");
    EXPECT_EQ(label_after("a"), "     7.7500 inch     4.3000 inch moveto");
    EXPECT_EQ(label_after("b"), "     4.4500 inch     4.3000 inch moveto");
    const std::string listing = plot->listing();
    EXPECT_NE(listing.find("     The contour plot is written to file " + file), std::string::npos);
    EXPECT_NE(listing.find("     Section numbers to be plotted   1 to   1"), std::string::npos);

    if (!test_support::has_ghostscript()) GTEST_SKIP() << "gs (Debian package ghostscript) is not installed";
    std::string messages;
    EXPECT_TRUE(test_support::renders_without_error(file, messages)) << messages;
    const std::string bare = plot->path("bare.ps");
    test_support::write_without_contours(lines, bare);
    constexpr int dpi = 100;
    const auto drawn = test_support::render_page(file, 1, dpi);
    const auto without = test_support::render_page(bare, 1, dpi);
    int inked = 0, points = 0;
    for (const PageLine& line : pages[0]) {
        for (const auto& p : line) {
            const int x = static_cast<int>(std::lround(p[0] * dpi));
            const int y = drawn.height - 1 - static_cast<int>(std::lround(p[1] * dpi));
            ++points;
            inked += drawn.ink_near(x, y, 1) && !without.ink_near(x, y, 0);
        }
    }
    ASSERT_GT(points, 10);
    EXPECT_GT(inked, points * 8 / 10) << inked << " of " << points;
}

TEST(PlotRuns, TwoFoldSectionOverTheWholeDiscDrawsEachCrystalTwoFoldWhereItsAxisLies) {
    // 1CBS (P212121): the two-folds lie along a, b and c. Over phi 0..180 and psi 0..180 the page is
    // the whole unit disc, scale min(7 / 2, 6.4 / 2) = 3.2 inches about (4.25, 6.2): c at the top
    // (psi 0) and the bottom (psi 180), a at both ends of the diameter (phi 0 and 180), b (phi 90,
    // psi 90, the direction of projection) in the centre.
    auto run = std::make_unique<test_support::WholeRun>();
    run->copy_in(test_support::foundations_test_data() / "1cbs_fobs.hkl", "1cbs.hkl");
    const std::vector<std::string> job = {
        "ACEL 45.65 47.56 77.61 90 90 90", "ASYM P212121", "AOBS @1cbs.hkl", "AFOR (3I4, 2F8.2)",
        "RESO 8 3.5", "RADI 25", "SANG P", "SLIM 1 0 180 5", "SLIM 2 0 180 5", "SLIM 3 180 180 5",
        "PEAK 3 10", "CNTF @disc.ps", "CNTL 2 4 1", "CNTL 5 9 2 3", "STOP"};
    ASSERT_EQ(run->run(job), 0) << run->terminal.str();
    const auto lines = lines_of_file(run->path("disc.ps"));
    ASSERT_EQ(test_support::page_count(lines), 1);
    const auto pages = contour_lines_by_page(lines);
    ASSERT_EQ(pages.size(), 1u);
    const std::array<std::array<double, 2>, 5> two_folds = {
        {{4.25, 9.4}, {4.25, 3.0}, {7.45, 6.2}, {1.05, 6.2}, {4.25, 6.2}}};
    std::array<int, 5> lines_at{};
    for (const PageLine& line : pages[0]) {
        ASSERT_FALSE(line.empty());
        // Each line keeps to one two-fold: within half an inch of it all along.
        std::size_t nearest = 0;
        double best = 1e9;
        for (std::size_t k = 0; k < two_folds.size(); ++k) {
            const double d = std::hypot(line[0][0] - two_folds[k][0], line[0][1] - two_folds[k][1]);
            if (d < best) {
                best = d;
                nearest = k;
            }
        }
        for (const auto& p : line)
            EXPECT_LT(std::hypot(p[0] - two_folds[nearest][0], p[1] - two_folds[nearest][1]), 0.5)
                << "a line near two-fold " << nearest << " strays to " << p[0] << ", " << p[1];
        ++lines_at[nearest];
    }
    for (std::size_t k = 0; k < two_folds.size(); ++k) EXPECT_GT(lines_at[k], 0) << "no line at two-fold " << k;
    // b, inside the section, is ringed by closed lines.
    EXPECT_TRUE(enclosed_by_a_line(pages[0], two_folds[4]));
}

/// The whole-number values of a stored map, in file order (the row numbers left out).
std::vector<int> stored_values(const std::string& path) {
    std::vector<int> values;
    bool in_sections = false;
    for (const std::string& line : lines_of_file(path)) {
        if (!in_sections) {
            in_sections = line == " Stop";
            continue;
        }
        if (line.find("Section") != std::string::npos) continue;
        for (std::size_t at = 6; at + 4 <= line.size(); at += 4)
            values.push_back(std::stoi(line.substr(at, 4)));
    }
    return values;
}

/// The rows of the peak table of a listing, split into words.
std::vector<std::vector<std::string>> peak_rows(const std::string& listing) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream all(listing);
    std::string line;
    bool in_table = false;
    while (std::getline(all, line)) {
        if (line.find("Listing of the Top") != std::string::npos)
            in_table = line.find("Peaks --") != std::string::npos;
        if (!in_table || line.size() <= 100 || line.rfind("            ", 0) != 0 || line[12] == ' ')
            continue;
        std::istringstream words(line);
        rows.emplace_back(std::istream_iterator<std::string>(words), std::istream_iterator<std::string>());
    }
    return rows;
}

// Regression guard for the two-copy self map and its stored copy: the copy's statistics are those
// of the whole numbers in the file (background: not skipped and not above 300), and differ from the
// search's by no more than the half unit of that rounding; the peak tables agree but for the heights,
// which differ by no more than half a unit.
TEST(PlotRuns, SelfRotationMapAndItsStoredCopyReportAlike) {
    auto search = std::make_unique<test_support::WholeRun>();
    search->copy_in(test_support::kova_test_data() / "p21_2mol_ncs2.hkl", "ncs.hkl");
    ASSERT_EQ(search->run(ncs_search_job({"PEAK 3 40", "MAPF @ncs.map"})), 0) << search->terminal.str();
    auto copy = std::make_unique<test_support::WholeRun>();
    copy->copy_in(search->path("ncs.map"), "ncs.map");
    ASSERT_EQ(copy->run({"PEAK 3 40 @ncs.map"}), 0) << copy->terminal.str();

    const std::vector<int> stored = stored_values(search->path("ncs.map"));
    ASSERT_EQ(stored.size(), 37u * 19u);
    double sum = 0, squares = 0;
    int background = 0;
    for (const int v : stored) {
        if (v <= -999 || v > 300) continue;
        sum += v;
        squares += static_cast<double>(v) * v;
        ++background;
    }
    const double mean = sum / background;
    const double deviation = std::sqrt(squares / background - mean * mean);
    const miscel& searched = search->state.miscel;
    const miscel& read = copy->state.miscel;
    EXPECT_NEAR(read.mapavg, mean, 1e-3);
    EXPECT_NEAR(read.mapsd, deviation, 1e-3);
    EXPECT_NEAR(read.mapavg, searched.mapavg, 0.5);
    EXPECT_NEAR(read.mapsd, searched.mapsd, 0.5);
    EXPECT_NEAR(read.mapmin, searched.mapmin, 0.5);
    EXPECT_NEAR(read.mapmax, searched.mapmax, 0.5);

    EXPECT_EQ(copy->state.svpeak.ipeak, search->state.svpeak.ipeak);
    const auto searched_rows = peak_rows(search->listing());
    const auto read_rows = peak_rows(copy->listing());
    ASSERT_EQ(searched_rows.size(), 2u);  // the crystal two-fold and the NCS two-fold
    ASSERT_EQ(read_rows.size(), searched_rows.size());
    for (std::size_t n = 0; n < read_rows.size(); ++n) {
        ASSERT_EQ(read_rows[n].size(), 12u);
        for (std::size_t w = 0; w < 10; ++w) EXPECT_EQ(read_rows[n][w], searched_rows[n][w]) << n << ' ' << w;
        EXPECT_NEAR(std::stod(read_rows[n][10]), std::stod(searched_rows[n][10]), 0.5);
    }
    // The second peak is the NCS two-fold at polar (30, 60, 180).
    EXPECT_EQ(read_rows[1][4], "30.000");
    EXPECT_EQ(read_rows[1][5], "60.000");
    EXPECT_EQ(read_rows[1][6], "180.000");
}

// The known field: two sections and the lines an independent contouring draws through them.
struct KnownSection {
    int ncol = 0;
    int nrow = 0;
    std::vector<double> values;  // row by row, row 1 first
    std::vector<std::vector<std::array<double, 2>>> lines;
};

std::vector<KnownSection> read_known_field() {
    std::ifstream in(test_support::kova_test_data() / "known_field_contours.txt");
    std::vector<KnownSection> sections;
    std::string word;
    while (in >> word) {
        if (word == "section") {
            int s = 0;
            KnownSection section;
            in >> s >> section.ncol >> section.nrow;
            section.values.resize(static_cast<std::size_t>(section.ncol * section.nrow));
            for (double& v : section.values) in >> v;
            sections.push_back(section);
        } else if (word == "level") {
            double level = 0;
            int count = 0;
            in >> level >> count;
        } else if (word == "line") {
            int count = 0;
            in >> count;
            std::vector<std::array<double, 2>> line(static_cast<std::size_t>(count));
            for (auto& p : line) in >> p[0] >> p[1];
            sections.back().lines.push_back(line);
        }
    }
    return sections;
}

TEST(PlotRuns, KnownFieldFromAMapFileIsDrawnWhereAnIndependentContouringPutsItsLines) {
    const std::vector<KnownSection> field = read_known_field();
    ASSERT_EQ(field.size(), 2u);
    const int ncol = field[0].ncol;
    const int nrow = field[0].nrow;

    // The map file: a self map of Eulerian angles, angle 1 across (0..240 in steps of 10), angle 2
    // down (0..180) and two sections of angle 3.
    test_support::MapSession maker;
    maker.grid(ncol, nrow, 2, 0, {0, 0, 0}, {10, 10, 10});
    maker.state.miscel.across = 1;
    maker.state.miscel.down = 2;
    maker.state.miscel.sectax = 3;
    for (int s = 1; s <= 2; ++s)
        for (int r = 1; r <= nrow; ++r)
            for (int c = 1; c <= ncol; ++c)
                maker.at(c, r, s) = static_cast<real>(field[static_cast<std::size_t>(s - 1)]
                                                          .values[static_cast<std::size_t>((r - 1) * ncol + c - 1)]);
    maker.state.lunits.mapfil = fixed_text("field.map", 72);
    mapout(maker.state);

    auto plot = std::make_unique<test_support::WholeRun>();
    plot->copy_in("field.map", "field.map");
    ASSERT_EQ(plot->run({"PEAK 3 40 @field.map", "CNTF @field.ps", "CNTL 250.5 750.5 250 3",
                         "TITL A known field (two peaks) \\ drawn"}),
              0)
        << plot->terminal.str();
    const std::string file = plot->path("field.ps");
    const auto lines = lines_of_file(file);
    const auto pages = contour_lines_by_page(lines);
    ASSERT_EQ(pages.size(), 2u);

    // Page inches back to grid units: angle 1 spans 240 degrees, angle 2 180, so the scale is
    // min(7.0 / 180, 6.4 / 240) inch per degree about the centre (120, 90).
    const double scale = 6.4 / 240;
    const auto grid_of = [&](const std::array<double, 2>& p) {
        return std::array<double, 2>{(p[0] - 4.25) / scale / 10 + 13, (p[1] - 6.2) / scale / 10 + 10};
    };
    for (std::size_t s = 0; s < 2; ++s) {
        std::vector<std::array<double, 2>> drawn;
        for (const PageLine& line : pages[s])
            for (const auto& p : line) drawn.push_back(grid_of(p));
        std::vector<std::array<double, 2>> expected;
        for (const auto& line : field[s].lines) expected.insert(expected.end(), line.begin(), line.end());
        ASSERT_FALSE(expected.empty());
        const auto nearest = [](const std::vector<std::array<double, 2>>& set, const std::array<double, 2>& p) {
            double best = 1e9;
            for (const auto& q : set) best = std::min(best, std::hypot(q[0] - p[0], q[1] - p[1]));
            return best;
        };
        // Every crossing the independent contouring finds is drawn ...
        for (const auto& p : expected) EXPECT_LT(nearest(drawn, p), 2e-3) << "section " << s + 1 << " at " << p[0] << ", " << p[1];
        // ... and every drawn point lies within a cell of that contouring.
        for (const auto& p : drawn) EXPECT_LT(nearest(expected, p), 1.0) << "section " << s + 1;
    }

    if (!test_support::has_ghostscript()) GTEST_SKIP() << "gs (Debian package ghostscript) is not installed";
    std::string messages;
    EXPECT_TRUE(test_support::renders_without_error(file, messages)) << messages;
    const std::string bare = plot->path("bare.ps");
    test_support::write_without_contours(lines, bare);
    constexpr int dpi = 100;
    for (int page = 1; page <= 2; ++page) {
        const auto drawn = test_support::render_page(file, page, dpi);
        const auto without = test_support::render_page(bare, page, dpi);
        int inked = 0, points = 0;
        for (const auto& line : field[static_cast<std::size_t>(page - 1)].lines) {
            for (const auto& g : line) {
                const double x_inch = 4.25 + ((g[0] - 13) * 10) * scale;
                const double y_inch = 6.2 + ((g[1] - 10) * 10) * scale;
                const int x = static_cast<int>(std::lround(x_inch * dpi));
                const int y = drawn.height - 1 - static_cast<int>(std::lround(y_inch * dpi));
                ++points;
                inked += drawn.ink_near(x, y, 1) && !without.ink_near(x, y, 0);
            }
        }
        EXPECT_GT(inked, points * 8 / 10) << "page " << page << ": " << inked << " of " << points;
    }
}

}  // namespace
}  // namespace kova

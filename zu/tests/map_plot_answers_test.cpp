// Whole runs that must find real answers in their plots: a grid search of the synthetic P212121
// crystal with the model turned by the true rotation, its stored map re-plotted with PEAK (the
// true section drawn, the true position inside the drawn line, the lines as an independent
// contouring draws them), and a one-dimensional search whose curves, read back through their own
// axis labels, are best at the true x.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "zu/driver.hpp"
#include "zu/tests/plot_support.hpp"

namespace zu {
namespace {

using testing::Session;
using Point = std::array<double, 2>;
using Line = std::vector<Point>;

std::string read_file(const std::filesystem::path& name) {
    std::ifstream file(name);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

int run_lines(Session& run, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    std::istringstream input(text + "STOP\n");
    return run_zu(run.state, input);
}

/// Copies the data files into the session's folder and names them there in `lines`.
std::vector<std::string> with_files(const Session& run, const std::vector<std::string>& files,
                                    std::vector<std::string> lines) {
    for (const auto& file : files) {
        std::filesystem::copy_file(std::string(ZU_TEST_DATA) + "/" + file, run.folder / file);
        for (auto& line : lines) {
            const auto at = line.find(" " + file);
            if (at != std::string::npos) line.replace(at + 1, file.size(), (run.folder / file).string());
        }
    }
    return lines;
}

/// The synthetic crystal (truth: R as ZYZ 20 50 110, T (0.13, 0.21, 0.32) with origin shifts of
/// halves) at 10-4 A with the model turned by the true R, searched without the sphere test.
std::vector<std::string> synthetic_search(const Session& run, std::vector<std::string> rest) {
    std::vector<std::string> lines{"CELL 60 70 80", "SYMM 19", "RESO 10 4", "FOBS p212121_1mol.hkl",
                                   "COOR FO PDB", "COOR IN p212121_1mol_model.pdb",
                                   "COOR RO 20 50 110", "COOR FL R", "SIZE -1"};
    lines.insert(lines.end(), rest.begin(), rest.end());
    return with_files(run, {"p212121_1mol.hkl", "p212121_1mol_model.pdb"}, lines);
}

/// The real 1CBS data (8-4 A) with the real model turned by its truth's R (T (0.387358, 0.437526,
/// 0.355694) with origin shifts of halves), searched without the sphere test.
std::vector<std::string> real_search(const Session& run, std::vector<std::string> rest) {
    std::vector<std::string> lines{"CELL 45.65 47.56 77.61", "SYMM 19", "RESO 8 4", "FOBS 1cbs_fobs.hkl",
                                   "COOR FO PDB", "COOR IN 1cbs_real_model.pdb",
                                   "COOR RO 74.9147 77.4789 183.677", "COOR FL R", "SIZE -1"};
    lines.insert(lines.end(), rest.begin(), rest.end());
    return with_files(run, {"1cbs_fobs.hkl", "1cbs_real_model.pdb"}, lines);
}

/// The pages of a plot file, each up to and with its "showpage".
std::vector<std::string> pages(const std::string& plot) {
    std::vector<std::string> found;
    std::size_t from = 0;
    for (auto at = plot.find("showpage", from); at != std::string::npos; at = plot.find("showpage", from)) {
        found.push_back(plot.substr(from, at + 8 - from));
        from = at + 8;
    }
    return found;
}

/// The function each page names in its panel, in page order.
std::vector<std::string> page_functions(const std::string& plot) {
    std::vector<std::string> names;
    for (const auto& page : pages(plot)) {
        const auto at = page.find("(Search Function : ");
        names.push_back(at == std::string::npos ? "?" : page.substr(at + 19, 4));
    }
    return names;
}

/// The contour lines of a section page (the gsave blocks after the frame and net), point by point.
std::vector<Line> contour_lines_on_page(const std::string& page) {
    std::vector<Line> lines;
    std::size_t at = 0;
    while ((at = page.find("\n gsave\n", at)) != std::string::npos) {
        const std::size_t end = page.find("\n grestore\n", at);
        for (const auto& p : testing::positions(page.substr(at, end - at))) {
            if (p.words == "moveto") lines.emplace_back();
            if (p.words == "moveto" || p.words == "lineto") lines.back().push_back({p.x, p.y});
        }
        at = end;
    }
    return lines;
}

/// Page positions turned into grid units (column, row from 1) through the frame of the page: its
/// first corner is grid point (1, 1), the end of its first edge (columns, 1) and the end of the
/// edge drawn from the same corner later (1, rows).
struct PageGrid {
    testing::Position origin;
    double ax = 0, ay = 0, dx = 0, dy = 0;
    PageGrid(const std::string& page, int columns, int rows) {
        const auto frame = testing::positions(page);
        origin = frame.at(0);
        const auto across_end = frame.at(1);
        testing::Position down_end;
        for (std::size_t k = 4; k + 1 < frame.size(); ++k) {
            if (frame[k].words == "moveto" && frame[k + 1].words == "lineto" && frame[k].x == origin.x &&
                frame[k].y == origin.y) {
                down_end = frame[k + 1];
                break;
            }
        }
        ax = (across_end.x - origin.x) / (columns - 1);
        ay = (across_end.y - origin.y) / (columns - 1);
        dx = (down_end.x - origin.x) / (rows - 1);
        dy = (down_end.y - origin.y) / (rows - 1);
    }
    Point grid(const Point& page) const {
        const double px = page[0] - origin.x, py = page[1] - origin.y;
        const double determinant = ax * dy - ay * dx;
        return {1 + (px * dy - py * dx) / determinant, 1 + (ax * py - ay * px) / determinant};
    }
};

double distance_to(const Point& p, const Line& line) {
    double best = 1e9;
    for (std::size_t k = 0; k + 1 < line.size(); ++k) {
        const double dx = line[k + 1][0] - line[k][0], dy = line[k + 1][1] - line[k][1];
        const double length = dx * dx + dy * dy;
        double t = length > 0 ? ((p[0] - line[k][0]) * dx + (p[1] - line[k][1]) * dy) / length : 0;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(p[0] - line[k][0] - t * dx, p[1] - line[k][1] - t * dy));
    }
    return best;
}

/// Whether a closed line goes round p (crossings of a ray to the right).
bool encloses(const Line& line, const Point& p) {
    if (line.size() < 4 || std::hypot(line.front()[0] - line.back()[0], line.front()[1] - line.back()[1]) > 1e-3)
        return false;
    bool inside = false;
    for (std::size_t k = 0, j = line.size() - 1; k < line.size(); j = k++) {
        if ((line[k][1] > p[1]) != (line[j][1] > p[1]) &&
            p[0] < (line[j][0] - line[k][0]) * (p[1] - line[k][1]) / (line[j][1] - line[k][1]) + line[k][0])
            inside = !inside;
    }
    return inside;
}

/// A fixture of make_search_plot_fixture.py: the level, the section of the stored F1F1 map that
/// holds the true position and the lines the independent contouring draws through it.
struct Fixture {
    double level = 0;
    int ncol = 0, nrow = 0;
    std::vector<double> values;  // row by row, row 1 (y = 0) first
    std::vector<Line> lines;     // grid units
};

Fixture read_fixture(const std::string& name) {
    std::ifstream in(std::string(ZU_TEST_DATA) + "/" + name);
    Fixture fixture;
    std::string word;
    in >> word >> fixture.level >> word >> fixture.ncol >> fixture.nrow;
    fixture.values.resize(static_cast<std::size_t>(fixture.ncol * fixture.nrow));
    for (auto& value : fixture.values) in >> value;
    int points = 0;
    while (in >> word >> points) {
        auto& line = fixture.lines.emplace_back();
        for (int k = 0; k < points; ++k) {
            Point p{};
            in >> p[0] >> p[1];
            line.push_back(p);
        }
    }
    return fixture;
}

/// Section `number` of the first map of a map file, values as stored (i4 after the i6 row number,
/// rows continued on further lines), divided by ten as the reader takes them.
std::vector<double> stored_section(const std::string& map, int number, int ncol, int nrow) {
    char heading[40];
    std::snprintf(heading, sizeof heading, "Section (in x3) = %4d", number);
    std::istringstream in(map.substr(map.find(heading)));
    std::string text;
    std::getline(in, text);
    std::vector<double> values;
    while (static_cast<int>(values.size()) < ncol * nrow && std::getline(in, text)) {
        for (std::size_t k = 6; k + 4 <= text.size(); k += 4) values.push_back(std::stoi(text.substr(k, 4)) / 10.0);
    }
    return values;
}

TEST(SearchPlotAnswers, TheStoredMapReplottedDrawsTheTrueSectionRoundTheTruePosition) {
    // F1F1 and FOFC over 0-0.5 on each axis at step 0.01 (132651 points), the maps stored and
    // drawn; the stored F1F1 map re-plotted with PEAK at the fixture's level.
    struct Case {
        std::string name;
        std::vector<std::string> (*search)(const Session&, std::vector<std::string>);
        std::string fixture;
        int section;        // the section holding the true z
        std::string label;  // its coordinate on the page
        Point truth;        // the true x, y in grid units (column, row from 1)
    };
    const Case table[] = {
        {"p212121_1mol", synthetic_search, "search_plot_fixture.txt", 33, "(z = 0.320) show", {14, 22}},
        // The truth's z 0.3557 lies within half a step of the section z = 0.36.
        {"1cbs real", real_search, "1cbs_search_plot_fixture.txt", 37, "(z = 0.360) show",
         {1 + 38.7358, 1 + 43.7526}},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        Session search;
        const std::string folder = search.folder.string();
        ASSERT_EQ(run_lines(search, c.search(search, {"SLIM 1 0 0.5 0.01", "SLIM 2 0 0.5 0.01", "SLIM 3 0 0.5 0.01",
                                                      "MAPF " + folder + "/search.map", "CNTF " + folder + "/search.ps",
                                                      "FUNC FOFC", "FUNC F1F1"})),
                  0)
            << search.log();
        // The file holds the F1F1 pages, then the FOFC pages, after one prologue.
        const std::string searched = read_file(search.folder / "search.ps");
        EXPECT_EQ(testing::occurrences(searched, "%!PS-ADOBE-"), 1);
        const auto functions = page_functions(searched);
        ASSERT_FALSE(functions.empty());
        EXPECT_EQ(functions.front(), "F1F1");
        EXPECT_EQ(functions.back(), "FOFC");
        EXPECT_TRUE(std::is_sorted(functions.begin(), functions.end())) << "F1F1 pages before FOFC pages";
        EXPECT_EQ(std::count(functions.begin(), functions.end(), "F1F1") +
                      std::count(functions.begin(), functions.end(), "FOFC"),
                  static_cast<long>(functions.size()));
        testing::expect_renders(folder + "/search.ps");

        // The stored F1F1 section at the true z is the field the independent contouring was given.
        const Fixture fixture = read_fixture(c.fixture);
        ASSERT_EQ(fixture.ncol, 51);
        ASSERT_EQ(fixture.nrow, 51);
        const std::string map = read_file(search.folder / "search.map");
        ASSERT_LT(map.find(" F1F1  Function"), map.find(" FOFC  Function"));
        const auto section = stored_section(map, c.section, 51, 51);
        ASSERT_EQ(section.size(), fixture.values.size());
        for (std::size_t k = 0; k < section.size(); ++k) ASSERT_DOUBLE_EQ(section[k], fixture.values[k]) << k;

        // Re-plotted at 60 % of the way from the map's mean to the solution's peak.
        Session replot;
        std::ostringstream level;
        level << fixture.level;
        ASSERT_EQ(run_lines(replot, {"CNTF " + replot.folder.string() + "/replot.ps",
                                     "CNTL " + level.str() + " " + level.str() + " 1",
                                     "PEAK 2 5 " + folder + "/search.map"}),
                  0)
            << replot.log();
        const std::string plot = read_file(replot.folder / "replot.ps");
        testing::expect_renders(replot.folder.string() + "/replot.ps");
        std::string true_section;
        for (const auto& page : pages(plot)) {
            EXPECT_NE(page.find("(Search Function : F1F1) show"), std::string::npos);
            if (page.find(c.label) != std::string::npos) true_section = page;
        }
        ASSERT_FALSE(true_section.empty()) << "the true section is not drawn\n" << replot.log();

        const PageGrid grid(true_section, 51, 51);
        std::vector<Line> drawn;
        for (const auto& line : contour_lines_on_page(true_section)) {
            Line in_grid;
            for (const auto& p : line) in_grid.push_back(grid.grid(p));
            drawn.push_back(in_grid);
        }
        ASSERT_FALSE(drawn.empty());
        // The true position lies inside a drawn line.
        EXPECT_TRUE(std::any_of(drawn.begin(), drawn.end(), [&](const Line& line) { return encloses(line, c.truth); }));
        // The drawn lines are the independent contouring's, both ways.
        ASSERT_EQ(drawn.size(), fixture.lines.size());
        for (const auto& line : fixture.lines) {
            for (const auto& point : line) {
                double best = 1e9;
                for (const auto& mine : drawn) best = std::min(best, distance_to(point, mine));
                EXPECT_LT(best, 0.01) << point[0] << ", " << point[1];
            }
        }
        for (const auto& line : drawn) {
            for (const auto& point : line) {
                double best = 1e9;
                for (const auto& theirs : fixture.lines) best = std::min(best, distance_to(point, theirs));
                // The tracer also passes through cell centres, within half a cell of the chords.
                EXPECT_LT(best, 0.5) << point[0] << ", " << point[1];
            }
        }
    }
}

/// A one-dimensional page read back through its own labels: the across labels ("( value ) cshow"
/// after the tick's moveto) give x, the value labels ("( value ) rshow") the function; the curve is
/// the line drawn after " stroke 1 setlinewidth".
struct Curve {
    std::vector<Point> across_labels;  // page x, value
    std::vector<Point> value_labels;   // page y, value
    std::vector<Point> points;         // x, function value
};

Curve read_curve(const std::string& page) {
    Curve curve;
    std::istringstream in(page);
    std::string text;
    testing::Position last;
    bool in_curve = false;
    std::vector<Point> drawn;
    while (std::getline(in, text)) {
        const auto at = testing::positions(text + "\n");
        if (!at.empty()) {
            last = at[0];
            if (in_curve) drawn.push_back({last.x, last.y});
            continue;
        }
        if (text.ends_with("rlineto (") || text.ends_with("rmoveto (")) {
            std::string value, close;
            std::getline(in, value);
            std::getline(in, close);
            if (close == " ) cshow stroke") curve.across_labels.push_back({last.x, std::stod(value)});
            if (close == " ) rshow stroke") curve.value_labels.push_back({last.y, std::stod(value)});
        }
        if (text == " stroke 1 setlinewidth") in_curve = true;
        if (in_curve && text.starts_with(" stroke ") && text != " stroke 1 setlinewidth") in_curve = false;
    }
    const auto through = [](const std::vector<Point>& labels, double at) {
        const Point a = labels.front(), b = labels.back();
        return a[1] + (at - a[0]) * (b[1] - a[1]) / (b[0] - a[0]);
    };
    if (curve.across_labels.size() >= 2 && curve.value_labels.size() >= 2) {
        for (const auto& p : drawn) curve.points.push_back({through(curve.across_labels, p[0]), through(curve.value_labels, p[1])});
    }
    return curve;
}

TEST(SearchPlotAnswers, AOneDimensionalSearchDrawsEachCurveBestAtTheTrueX) {
    // Along x from 0 to 0.5 at step 0.01 through the true y and z.
    Session run;
    const std::string folder = run.folder.string();
    ASSERT_EQ(run_lines(run, synthetic_search(run, {"SLIM 1 0 0.5 0.01", "SLIM 2 0.21 0.21 0.01",
                                                    "SLIM 3 0.32 0.32 0.01", "CNTF " + folder + "/line.ps",
                                                    "FUNC IOIC", "FUNC F1F1"})),
              0)
        << run.log();
    const std::string plot = read_file(run.folder / "line.ps");
    testing::expect_renders(folder + "/line.ps");
    EXPECT_EQ(page_functions(plot), (std::vector<std::string>{"F1F1", "IOIC"}));
    const auto all = pages(plot);
    ASSERT_EQ(all.size(), 2u);
    for (std::size_t p = 0; p < all.size(); ++p) {
        const Curve curve = read_curve(all[p]);
        ASSERT_EQ(curve.points.size(), 51u) << p;
        // Labels 0.0000 and 0.5000 at the ends of the x axis.
        EXPECT_EQ(curve.across_labels.front()[1], 0.0);
        EXPECT_EQ(curve.across_labels.back()[1], 0.5);
        // F1F1 is best at its highest, IOIC (an R factor) at its lowest.
        const bool highest = p == 0;
        const auto best = std::max_element(curve.points.begin(), curve.points.end(), [&](const Point& a, const Point& b) {
            return highest ? a[1] < b[1] : a[1] > b[1];
        });
        EXPECT_NEAR((*best)[0], 0.13, 0.01 + 1e-4) << p;
        // Every plotted x lies on the grid (the labels read back the search's own steps).
        for (std::size_t k = 0; k < curve.points.size(); ++k)
            EXPECT_NEAR(curve.points[k][0], 0.01 * static_cast<double>(k), 1e-4) << p << " " << k;
    }
    // The best values read back through the value labels are those the listing reports.
    const Curve f1f1 = read_curve(all[0]);
    double top = -1e9;
    for (const auto& point : f1f1.points) top = std::max(top, point[1]);
    EXPECT_NEAR(top, 99.97, 0.05);
}

TEST(SearchPlotAnswers, TheMapAndPlotFilesDoNotDependOnTheThreadCount) {
    std::string plots[2], maps[2];
    for (int t = 0; t < 2; ++t) {
        Session run;
        run.state.threads = t == 0 ? 1 : 3;
        const std::string folder = run.folder.string();
        ASSERT_EQ(run_lines(run, synthetic_search(run, {"SLIM 1 0 0.5 0.02", "SLIM 2 0 0.5 0.02", "SLIM 3 0 0.5 0.02",
                                                        "MAPF " + folder + "/search.map",
                                                        "CNTF " + folder + "/search.ps", "CNTL 2 5 1", "FUNC F1F1",
                                                        "FUNC FOFC"})),
                  0)
            << run.log();
        // The folder's name (in the data file's name) and the stamp of the map file's heading aside.
        const auto without_folder = [&](const std::string& text) {
            std::string out;
            std::size_t from = 0;
            for (auto at = text.find(folder); at != std::string::npos; at = text.find(folder, from)) {
                out.append(text, from, at - from);
                out += "F";
                from = at + folder.size();
            }
            out.append(text, from);
            return out;
        };
        plots[t] = without_folder(read_file(run.folder / "search.ps"));
        maps[t] = without_folder(read_file(run.folder / "search.map"));
        maps[t] = maps[t].substr(maps[t].find('\n'));
    }
    ASSERT_GT(plots[0].size(), 10000u);
    EXPECT_EQ(plots[0], plots[1]);
    EXPECT_EQ(maps[0], maps[1]);
}

}  // namespace
}  // namespace zu

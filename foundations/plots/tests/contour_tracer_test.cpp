// The contour tracer against an independent contouring of small fields, and its edge cases.
#include "foundations/plots/contour_tracer.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"

namespace foundations {
namespace {

struct Point {
    double x = 0.0;
    double y = 0.0;
};
using Line = std::vector<Point>;

struct LevelCase {
    double level = 0.0;
    std::vector<Line> lines;
    std::vector<bool> closed;
};

struct FieldCase {
    std::string name;
    mapval section;
    std::vector<LevelCase> levels;
};

// Reads contour_fixture.txt (see make_contour_fixture.py beside it).
std::vector<FieldCase> read_fixture() {
    std::ifstream in(std::string(FOUNDATIONS_TEST_DATA) + "/contour_fixture.txt");
    EXPECT_TRUE(in.good());
    std::vector<FieldCase> cases;
    std::string word;
    while (in >> word) {
        if (word == "field") {
            FieldCase field;
            int ncol = 0;
            int nrow = 0;
            in >> field.name >> ncol >> nrow;
            field.section.resize(ncol, nrow);
            for (int r = 1; r <= nrow; ++r)
                for (int c = 1; c <= ncol; ++c) in >> field.section.z(c, r);
            cases.push_back(std::move(field));
        } else if (word == "level") {
            LevelCase level;
            int count = 0;
            in >> level.level >> count;
            for (int k = 0; k < count; ++k) {
                int points = 0;
                int closed = 0;
                in >> word >> points >> closed;
                Line line(static_cast<std::size_t>(points));
                for (auto& point : line) in >> point.x >> point.y;
                level.lines.push_back(line);
                level.closed.push_back(closed == 1);
            }
            cases.back().levels.push_back(std::move(level));
        }
    }
    return cases;
}

std::vector<Line> trace(const mapval& section, real level) {
    interp state;
    curves lines;
    std::vector<Line> drawn;
    xyscan(level, section, state, lines, [&](const curves& finished) {
        Line line;
        for (int k = 0; k < finished.point_count; ++k) {
            const auto& p = finished.points[static_cast<std::size_t>(k)];
            line.push_back({p[0], p[1]});
        }
        drawn.push_back(line);
    });
    return drawn;
}

bool same_point(const Point& a, const Point& b, double tolerance) {
    return std::abs(a.x - b.x) <= tolerance && std::abs(a.y - b.y) <= tolerance;
}

bool on_grid_edge(const Point& p) {
    return std::abs(p.x - std::round(p.x)) < 1e-6 || std::abs(p.y - std::round(p.y)) < 1e-6;
}

bool is_closed(const Line& line) {
    return line.size() > 2 && same_point(line.front(), line.back(), 1e-5);
}

// Index of the drawn line holding a point equal to p, or -1.
int find_line(const std::vector<Line>& drawn, const Point& p) {
    for (std::size_t k = 0; k < drawn.size(); ++k)
        for (const auto& q : drawn[k])
            if (same_point(p, q, 2e-5)) return static_cast<int>(k);
    return -1;
}

// The fixture's low_beside_saddle field holds the closed line that flagging the edge left of every
// high point a line leaves (rather than the edges it crosses) never started.
TEST(ContourTracer, DrawsTheLinesOfAnIndependentContouring) {
    const auto cases = read_fixture();
    ASSERT_GT(cases.size(), 40u);
    for (const auto& field : cases) {
        for (const auto& level : field.levels) {
            SCOPED_TRACE(field.name + " at level " + std::to_string(level.level));
            const auto drawn = trace(field.section, static_cast<real>(level.level));
            ASSERT_EQ(drawn.size(), level.lines.size());
            std::vector<int> owner(drawn.size(), -1);
            for (std::size_t k = 0; k < level.lines.size(); ++k) {
                const Line& expected = level.lines[k];
                // Every crossing of the independent line is drawn, all of them on one line.
                const int line = find_line(drawn, expected.front());
                ASSERT_GE(line, 0) << "line " << k << " is missing";
                for (const auto& p : expected) {
                    EXPECT_EQ(find_line(drawn, p), line) << "crossing " << p.x << ", " << p.y;
                }
                EXPECT_EQ(owner[static_cast<std::size_t>(line)], -1) << "two lines drawn as one";
                owner[static_cast<std::size_t>(line)] = static_cast<int>(k);
                EXPECT_EQ(is_closed(drawn[static_cast<std::size_t>(line)]), level.closed[k]);
            }
            // Every drawn point on a grid edge is a crossing of the independent contouring; every
            // other drawn point (on a cell diagonal) lies within a cell of one.
            for (const auto& line : drawn) {
                for (const auto& p : line) {
                    double nearest = 1e9;
                    bool exact = false;
                    for (const auto& expected : level.lines)
                        for (const auto& q : expected) {
                            nearest = std::min(nearest, std::hypot(p.x - q.x, p.y - q.y));
                            exact = exact || same_point(p, q, 2e-5);
                        }
                    if (on_grid_edge(p)) {
                        EXPECT_TRUE(exact) << "drawn " << p.x << ", " << p.y;
                    } else {
                        EXPECT_LE(nearest, std::sqrt(2.0)) << "drawn " << p.x << ", " << p.y;
                    }
                }
            }
        }
    }
}

mapval make_section(int ncol, int nrow, real value) {
    mapval section;
    section.resize(ncol, nrow);
    for (auto& z : section.values) z = value;
    return section;
}

TEST(ContourTracer, ValuesEqualToTheLevelCountAsHigh) {
    struct Case {
        real left;
        real right;
        std::size_t lines;
    };
    const Case table[] = {{0.5f, 1.0f, 1}, {1.0f, 1.5f, 0}, {1.5f, 0.5f, 1}};
    for (const auto& row : table) {
        mapval section;
        section.resize(2, 2);
        section.z(1, 1) = section.z(1, 2) = row.left;
        section.z(2, 1) = section.z(2, 2) = row.right;
        EXPECT_EQ(trace(section, 1.0f).size(), row.lines) << row.left << " to " << row.right;
    }
}

TEST(ContourTracer, SingleHighPointGivesOneClosedLineOfNinePoints) {
    mapval section = make_section(5, 5, 0.0f);
    section.z(3, 3) = 2.0f;
    const auto drawn = trace(section, 1.0f);
    ASSERT_EQ(drawn.size(), 1u);
    ASSERT_EQ(drawn[0].size(), 9u);
    EXPECT_TRUE(same_point(drawn[0].front(), drawn[0].back(), 0.0));
}

TEST(ContourTracer, LevelsOutsideTheValuesDrawNothing) {
    mapval section = make_section(4, 3, 0.0f);
    section.z(2, 2) = 1.0f;
    EXPECT_TRUE(trace(section, 5.0f).empty());
    EXPECT_TRUE(trace(section, -5.0f).empty());
}

TEST(ContourTracer, LineOfMoreThanTheMaximumOfPointsIsFatal) {
    mapval section = make_section(400, 400, 0.0f);
    // A high serpentine: every other row high, joined alternately at the ends.
    for (int r = 2; r <= 399; r += 2) {
        for (int c = 2; c <= 399; ++c) section.z(c, r) = 2.0f;
        if (r + 2 <= 399) section.z((r / 2) % 2 == 1 ? 399 : 2, r + 1) = 2.0f;
    }
    try {
        trace(section, 1.0f);
        FAIL() << "no fatal end";
    } catch (const FatalError& error) {
        ASSERT_EQ(error.lines().size(), 3u);
        EXPECT_EQ(error.lines()[0], "");
        EXPECT_EQ(error.lines()[1], " XYCALC> *Fatal* Number of points in the curve exceeded the maximum of 1000");
        EXPECT_EQ(error.lines()[2], " PROGRAM ABORT");
    }
}

TEST(ContourTracer, EdgeMarksCannotOverflowOnALargeNoisySection) {
    // A checkerboard has a closed line around every high point: far more crossed edges than the
    // old store of 1000 marks, and every line is still drawn once.
    mapval section = make_section(60, 60, 0.0f);
    int high = 0;
    for (int r = 2; r <= 59; ++r)
        for (int c = 2; c <= 59; ++c)
            if ((c + r) % 2 == 0) {
                section.z(c, r) = 2.0f;
                ++high;
            }
    // Each cell's mean is 1.0, below 1.5: no two high points are joined.
    const auto drawn = trace(section, 1.5f);
    EXPECT_EQ(drawn.size(), static_cast<std::size_t>(high));
}

}  // namespace
}  // namespace foundations

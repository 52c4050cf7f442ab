// Tests of the rotation-function map as a source of orientations: kova's own cross-rotation map
// file, and small crafted maps for the statistics, histogram, line widths, cut-off rules, peaks and
// the files that must be refused.
#include "zu/maps/rotation_map.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/numerics/rotation.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::fatal_lines;
using testing::Session;

/// A rotation-function map file in kova's layout: grid counts along angles 1, 2, 3, sections along
/// angle 3 with angle 1 across, `value` (i, j, k) at each point.
struct CraftedMap {
    std::string kind = "Cross-rotation Search";
    std::string angles = " Euler Angles\n ZYZ Convention\n";
    std::array<int, 3> n{3, 3, 3};
    std::array<double, 3> step{10.0, 10.0, 10.0};
    std::string header_axes = "3 1 2";  // section, across, down
    std::string extra_records;
    std::function<int(int, int, int)> value = [](int, int, int) { return 100; };
    bool with_rows = true;  ///< false: the file ends after the first section header

    std::string text() const {
        std::string out = " Crafted map\n " + kind + "\n" + angles + " AXABZ  Orthogonalization\n";
        char line[200];
        for (int a = 0; a < 3; ++a) {
            const double end = step[static_cast<std::size_t>(a)] * (n[static_cast<std::size_t>(a)] - 1);
            std::snprintf(line, sizeof line, " Angle%2d  %9.4f%9.4f%9.4f%6d\n", a + 1, 0.0, end,
                          step[static_cast<std::size_t>(a)], n[static_cast<std::size_t>(a)]);
            out += line;
        }
        out += "   1000  A crystal reflections\n    100  Large terms\n Radius     25.000\n" + extra_records +
               " Stop\n";
        int section = 0, across = 0, down = 0;
        std::sscanf(header_axes.c_str(), "%d %d %d", &section, &across, &down);
        for (int k = 1; k <= n[2]; ++k) {
            std::snprintf(line, sizeof line,
                          "\n\n  Section (in Angle %1d) = %4d (with Angle %1d across and Angle %1d down the page)\n\n",
                          section, k, across, down);
            out += line;
            if (!with_rows) return out;
            for (int j = 1; j <= n[1]; ++j) {
                std::snprintf(line, sizeof line, " %5d", j);
                out += line;
                for (int i = 1; i <= n[0]; ++i) {
                    if (i > 1 && (i - 1) % 31 == 0) out += "\n      ";
                    std::snprintf(line, sizeof line, "%4d", value(i, j, k));
                    out += line;
                }
                out += "\n";
            }
        }
        return out;
    }
};

RotationFunctionMap read_map(Session& run, const std::string& text) {
    std::istringstream in(text);
    return rfstat(run.state, in, "crafted.map");
}

TEST(Rfstat, KovasOwnCrossRotationMapFile) {
    // kova_cross_p212121.map: kova's map of the model box against the P212121 crystal made with
    // ZYZ (20, 50, 110); numbers from rotation_map_statistics.py (numpy), see that script.
    Session run;
    run.commands({"FUNC RFMA 3.0 1.0 10"});  // from 3 deviations above the average to the maximum
    std::ifstream in(std::filesystem::path(ZU_TEST_DATA) / "kova_cross_p212121.map");
    ASSERT_TRUE(in);
    const RotationFunctionMap map = rfstat(run.state, in, "kova_cross_p212121.map");
    EXPECT_EQ(map.statistics.total, 26011);
    EXPECT_EQ(map.statistics.skipped, 13942);
    EXPECT_DOUBLE_EQ(map.statistics.maximum, 1000.0);
    EXPECT_DOUBLE_EQ(map.statistics.minimum, -257.0);
    EXPECT_NEAR(map.statistics.average, 97.6822, 1e-4);
    EXPECT_NEAR(map.statistics.deviation, 100.6613, 1e-4);
    EXPECT_EQ(map.statistics.histogram,
              (std::array<long long, 20>{13942, 0, 2, 0, 23, 186, 502, 426, 844, 892, 1155, 2479, 2073, 1541, 1212,
                                         392, 191, 94, 35, 22}));
    EXPECT_EQ(run.state.slimtz.ngrid, (std::array<int, 3>{37, 19, 37}));
    EXPECT_EQ(run.state.angtip.srchty, "E");
    EXPECT_EQ(run.state.angtip.eulcon, "ZYZ");
    EXPECT_FLOAT_EQ(run.state.tfrftf.rf_maximum, 1000.0f);

    // The four peaks of 1000 are the truth and its mates under the crystal's two-folds; each
    // must be one of them, up to the 360-degree wrap of angles 1 and 3.
    ASSERT_EQ(map.orientations.size(), 10u);
    Matrix3 truth{};
    real t1 = 20, t2 = 50, t3 = 110;
    foundations::euler1(t1, t2, t3, truth);
    bool truth_found = false;
    for (std::size_t rank = 0; rank < 4; ++rank) {
        EXPECT_FLOAT_EQ(map.map[static_cast<std::size_t>(map.orientations[rank] - 1)], 1000.0f);
        const auto point = foundations::pakind(map.orientations[rank], run.state.slimtz.ngrid);
        truth_found = truth_found || rfsame(orientation_matrix(run.state, point), std::span(&truth, 1)) == 1;
    }
    EXPECT_TRUE(truth_found);
    EXPECT_LT(map.map[static_cast<std::size_t>(map.orientations[4] - 1)], 1000.0f);
    EXPECT_NE(run.log().find(" RFPEAK> Number of RF peaks for TF     10\n"), std::string::npos) << run.log();
    const std::string listing = run.print_file();
    EXPECT_NE(listing.find("          The average of the RF values     97.68\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("          The search angle is Eulerian, with convention ZYZ\n"), std::string::npos);
}

// Crystal B of the map is the crystal the orientations place the model in: a map whose crystal B
// is not this run's CELL (crystals A and B swapped in kova) is pointed out, and the run goes on.
TEST(Rfstat, CrystalBOfTheMapIsComparedWithTheCell) {
    struct Case {
        const char* b_cell;  // the Bcell record's six values, none without the record
        bool warned;
    };
    const Case cases[] = {
        {nullptr, false},
        {"   60.000   70.000   80.000   90.000   90.000   90.000", false},
        {"   60.004   70.000   80.000   90.000   90.000   90.005", false},  // within 1e-4 and 0.01 degree
        {"  0.6000000E+02   70.000   80.000   90.000   90.000   90.000", false},  // an E field reads too
        {"   80.000   80.000   80.000   90.000   90.000   90.000", true},   // the model's box
        {"   60.000   70.000   80.000   90.000   90.000   90.020", true},
        {"   70.000   60.000   80.000   90.000   90.000   90.000", true},
    };
    for (const Case& c : cases) {
        Session run;
        run.commands({"CELL 60 70 80", "FUNC RFMA 0.5 1.0 3"});
        CraftedMap crafted;
        crafted.extra_records = " Acell     80.000   80.000   80.000   90.000   90.000   90.000\n";
        if (c.b_cell) crafted.extra_records += std::string(" Bcell  ") + c.b_cell + "\n";
        const RotationFunctionMap map = read_map(run, crafted.text());
        EXPECT_EQ(map.statistics.total, 27);  // the map is read whole either way
        const bool warned = run.log().find(" RFSTAT> *Warning* Crystal B of RF map crafted.map has the cell\n") !=
                            std::string::npos;
        EXPECT_EQ(warned, c.warned) << (c.b_cell ? c.b_cell : "no Bcell") << "\n" << run.log();
        if (c.warned) {
            EXPECT_NE(run.log().find(" RFSTAT> which is not the crystal cell\n"
                                     " RFSTAT>    60.000   70.000   80.000   90.00   90.00   90.00\n"),
                      std::string::npos)
                << run.log();
        }
    }
}

// A Bcell record whose six numbers do not read is the map file's reading error, naming the record
// by its number and the word as kova names it when it reads the file (it was named by its text
// alone, then by its number without the word).
TEST(Rfstat, ACrystalBCellThatDoesNotReadIsARefusedFile) {
    struct Case {
        std::string values;
        std::string what;
    };
    const Case cases[] = {
        {"   60.000   7x.000   80.000   90.000   90.000   90.000",
         "word 3, \"7X.000\", does not read as a number"},
        {"   60.000   70.000   80.000   90.000   90.000   1.0E+39",
         "word 7, \"1.0E+39\", is beyond single precision"},
        {"   60.000   70.000", "a number is missing"},
    };
    Session run;
    run.commands({"CELL 60 70 80"});
    CraftedMap crafted;
    for (const Case& c : cases) {
        crafted.extra_records = " Bcell  " + c.values + "\n";
        std::string message;
        for (const std::string& line : fatal_lines([&] { read_map(run, crafted.text()); }))
            message += line + "\n";
        EXPECT_NE(message.find(" RFSTAT> *Fatal* Error reading map file crafted.map: " + c.what +
                               " in record 12, in the records before the map's first section: \" Bcell  " +
                               c.values + "\"; mend the record or write the file again\n"),
                  std::string::npos)
            << message;
    }
}

TEST(Rfstat, ThirtyOneAcrossTakeOneLineAndThirtyTwoTwo) {
    for (const int across : {31, 32, 62}) {
        CraftedMap crafted;
        crafted.n = {across, 2, 2};
        crafted.value = [](int i, int j, int k) { return i + 100 * j + 7 * k; };
        const std::string text = crafted.text();
        const auto row = text.find("\n     1");
        const auto next_row = text.find("\n     2", row);
        const int lines = static_cast<int>(std::count(text.begin() + static_cast<long>(row),
                                                      text.begin() + static_cast<long>(next_row), '\n'));
        EXPECT_EQ(lines, (across + 30) / 31) << across;
        Session run;
        run.commands({"FUNC RFMA 0.0 1.0 0"});
        const RotationFunctionMap map = read_map(run, text);
        EXPECT_FLOAT_EQ(map.map.back(), static_cast<real>(across + 200 + 14)) << across;
        EXPECT_FLOAT_EQ(map.map[static_cast<std::size_t>(across)], 201.0f + 7.0f);  // (1, 2, 1)
    }
}

TEST(Rfstat, SkippedPointsCountInTheFirstBinOnlyAndAreNeverChosen) {
    CraftedMap crafted;
    crafted.value = [](int i, int j, int k) { return i == 1 && j == 1 && k == 1 ? -999 : 10 * (i + j + k); };
    Session run;
    run.commands({"FUNC RFMA -1.0 1.0 0"});  // lower level: -1 x the maximum
    const RotationFunctionMap map = read_map(run, crafted.text());
    EXPECT_EQ(map.statistics.total, 27);
    EXPECT_EQ(map.statistics.skipped, 1);
    EXPECT_EQ(map.statistics.histogram[0], 1);
    EXPECT_DOUBLE_EQ(map.statistics.minimum, 40.0);  // -999 is not a value of the statistics
    EXPECT_FLOAT_EQ(map.map[0], -999.0f);            // but it is stored
    EXPECT_EQ(map.orientations.size(), 26u);
    EXPECT_EQ(std::count(map.orientations.begin(), map.orientations.end(), 1), 0);
    // Highest first.
    EXPECT_EQ(map.orientations.front(), 27);
    for (std::size_t n = 1; n < map.orientations.size(); ++n) {
        EXPECT_GE(map.map[static_cast<std::size_t>(map.orientations[n - 1] - 1)],
                  map.map[static_cast<std::size_t>(map.orientations[n] - 1)]);
    }
}

TEST(Rfstat, HistogramBinsTakeTheirUpperBound) {
    // Values on the bounds and just above: bound b belongs to bin b, bound + 1 to bin b + 1.
    const std::vector<int> values{-998, -500, -499, 0, 1, 500, 501, 1000, 1001, 9999};
    CraftedMap crafted;
    crafted.n = {static_cast<int>(values.size()), 1, 1};
    crafted.value = [&](int i, int, int) { return values[static_cast<std::size_t>(i - 1)]; };
    Session run;
    const RotationFunctionMap map = read_map(run, crafted.text());
    std::array<long long, 20> expected{};
    expected[0] = 2;   // -998, -500
    expected[1] = 1;   // -499
    expected[8] = 1;   // 0
    expected[9] = 1;   // 1
    expected[18] = 1;  // 500
    expected[19] = 4;  // 501, 1000 and everything above
    EXPECT_EQ(map.statistics.histogram, expected);
}

TEST(Rfstat, AverageAndDeviationComeFromTheBackgroundWhenItHasSixValues) {
    struct Case {
        std::vector<int> values;
        double average;
        double deviation;
    };
    const Case cases[] = {
        // Six values of 600 or less: the background alone (100 .. 600).
        {{100, 200, 300, 400, 500, 600, 900, 1000}, 350.0, std::sqrt(350000.0 / 12.0)},
        // Five: every value not skipped.
        {{100, 200, 300, 400, 500, 700, 900, 1000, -999}, 512.5, std::sqrt(93593.75)},
    };
    for (const Case& c : cases) {
        CraftedMap crafted;
        crafted.n = {static_cast<int>(c.values.size()), 1, 1};
        crafted.value = [&](int i, int, int) { return c.values[static_cast<std::size_t>(i - 1)]; };
        Session run;
        const RotationFunctionMap map = read_map(run, crafted.text());
        EXPECT_NEAR(map.statistics.average, c.average, 1e-9);
        EXPECT_NEAR(map.statistics.deviation, c.deviation, 1e-6);
    }
}

TEST(Rfstat, CutOffsAreFractionsOfTheMaximumOrDeviationsAboveTheAverage) {
    // Values 1 .. 10 along angle 1: maximum 10, average 5.5, deviation sqrt(8.25).
    CraftedMap crafted;
    crafted.n = {10, 1, 1};
    crafted.value = [](int i, int, int) { return i; };
    struct Case {
        std::string command;
        std::vector<int> chosen;  // packed indices, highest first
    };
    const Case cases[] = {
        {"FUNC RFMA 0.8 1.0 0", {10, 9}},        // above 8, not above 10
        {"FUNC RFMA 0.5 0.8 0", {8, 7, 6}},      // above 5, not above 8
        {"FUNC RFMA 1.02 1.5 0", {9}},           // above 5.5 + 1.02 x 2.872 = 8.43, at most 5.5 + 1.5 x 2.872 = 9.81
        {"FUNC RFMA -1.5 1.0 0", {10, 9, 8, 7, 6, 5, 4, 3, 2}},  // above 5.5 - 1.5 x 2.872 = 1.19
    };
    for (const Case& c : cases) {
        Session run;
        run.commands({c.command});
        const RotationFunctionMap map = read_map(run, crafted.text());
        EXPECT_EQ(map.orientations, c.chosen) << c.command;
    }
}

TEST(Rfstat, NoPointBetweenTheCutOffsIsFatal) {
    CraftedMap crafted;
    Session run;
    run.commands({"FUNC RFMA 0.5 0.8 0"});  // every value is the maximum
    EXPECT_EQ(fatal_lines([&] { read_map(run, crafted.text()); }),
              (std::vector<std::string>{" RFSTAT> *Fatal* No RF grid points greater than selected cut-off",
                                        " Program Abort"}));
}

TEST(Rfpeak, PeaksBetweenTheLevelsMergedAndListed) {
    // Two peaks along angle 1 (0 .. 360 in steps of 30): 900 at 0 degrees and 800 at 360, the same
    // orientation, so they merge into one; 700 at 120 degrees; a shoulder of 650 beside it is no
    // peak.
    CraftedMap crafted;
    crafted.n = {13, 1, 1};
    crafted.step = {30.0, 10.0, 10.0};
    crafted.value = [](int i, int, int) {
        switch (i) {
            case 1: return 900;
            case 13: return 800;
            case 5: return 700;
            case 6: return 650;
            default: return 100;
        }
    };
    Session run;
    run.commands({"FUNC RFMA 0.5 1.0 10"});  // lower 0.5 x 900, upper 1.0 x 900
    const RotationFunctionMap map = read_map(run, crafted.text());
    EXPECT_EQ(map.orientations, (std::vector<int>{1, 5}));
    const std::string listing = run.print_file();
    EXPECT_NE(listing.find("          Total number of peaks located     2\n"), std::string::npos) << listing;
    EXPECT_NE(listing.find("            1       1   1   1       0.000    0.000    0.000    900.00"), std::string::npos)
        << listing;
    EXPECT_NE(run.log().find(" RFPEAK> Number of RF peaks for TF      2\n"), std::string::npos);
}

TEST(Rfpeak, OneIsADeviationCountForTheLowerLevelAndAFractionForTheUpper) {
    // Values 1 .. 10 at angle 1 and a single peak at 10: lower 1.0 means average + 1 deviation
    // (8.37), upper 1.0 the maximum.
    CraftedMap crafted;
    crafted.n = {10, 1, 1};
    crafted.value = [](int i, int, int) { return i; };
    Session run;
    run.commands({"FUNC RFMA 1.0 1.0 5"});
    const RotationFunctionMap map = read_map(run, crafted.text());
    EXPECT_EQ(map.orientations, (std::vector<int>{10}));
    // 0.9 is a fraction for both: above 9, up to 10.
    Session fraction;
    fraction.commands({"FUNC RFMA 0.95 2.0 5"});  // upper 2.0: average + 2 deviations = 11.2
    const RotationFunctionMap both = read_map(fraction, crafted.text());
    EXPECT_EQ(both.orientations, (std::vector<int>{10}));
}

TEST(Rfpeak, AFlatMapListsItsPeaksAtZeroDeviations) {
    CraftedMap crafted;
    crafted.n = {2, 1, 1};
    crafted.value = [](int, int, int) { return 500; };
    Session run;
    run.commands({"FUNC RFMA 0.5 1.0 1"});
    const RotationFunctionMap map = read_map(run, crafted.text());
    EXPECT_EQ(map.orientations, (std::vector<int>{1}));
    const std::string listing = run.print_file();
    EXPECT_NE(listing.find("  500.00     0.00\n"), std::string::npos) << listing;
    EXPECT_EQ(listing.find("NaN"), std::string::npos);
    EXPECT_EQ(listing.find("nan"), std::string::npos);
}

TEST(Rfsame, MatricesWithinTheToleranceAreTheSameOrientation) {
    Matrix3 a{}, b{}, c{};
    real t1 = 20, t2 = 50, t3 = 110;
    foundations::euler1(t1, t2, t3, a);
    real u1 = 22, u2 = 50, u3 = 110;  // 2 degrees apart: same
    foundations::euler1(u1, u2, u3, b);
    real v1 = 30, v2 = 50, v3 = 110;  // 10 degrees apart: not
    foundations::euler1(v1, v2, v3, c);
    const std::vector<Matrix3> listed{c, b, a};
    EXPECT_EQ(rfsame(a, listed), 2);
    EXPECT_EQ(rfsame(a, std::span(listed).first(1)), 0);
}

TEST(Rfstat, TheMapsAnglesAndConventionsBecomeTheRuns) {
    struct Case {
        std::string angles;
        void (*convert)(real&, real&, real&, Matrix3&);
    };
    const Case cases[] = {
        {" Euler Angles\n ZYZ Convention\n", foundations::euler1},
        {" Euler Angles\n ZXZ Convention\n", foundations::euler2},
        {" Polar Angles\n XZK Convention\n", foundations::polar1},
        {" Polar Angles\n XYK Convention\n", foundations::polar2},
    };
    for (const Case& c : cases) {
        CraftedMap crafted;
        crafted.angles = c.angles;
        crafted.step = {30.0, 20.0, 40.0};
        Session run;
        read_map(run, crafted.text());
        Matrix3 expected{};
        real t1 = 60, t2 = 20, t3 = 80;  // grid point (3, 2, 3)
        c.convert(t1, t2, t3, expected);
        const Matrix3 matrix = orientation_matrix(run.state, {3, 2, 3});
        for (std::size_t e = 0; e < 9; ++e) EXPECT_FLOAT_EQ(matrix[e], expected[e]) << c.angles;
        EXPECT_EQ(run.state.angtip.srchty, c.angles.substr(1, 1));
    }
}

TEST(Rfstat, RefusedMaps) {
    struct Case {
        std::function<void(CraftedMap&)> change;
        std::string message;
    };
    const Case cases[] = {
        {[](CraftedMap& m) { m.kind = "Self-rotation Search"; }, " RFSTAT> *Fatal* RF map must be from a cross search"},
        {[](CraftedMap& m) { m.kind = "Neither self- nor cross-rotation Search"; },
         " RFSTAT> *Fatal* RF map must be from a cross search"},
        {[](CraftedMap& m) { m.angles = " Lattmann Angles\n"; }, " RFSTAT> *Fatal* RF map angles must be Eulerian"},
        {[](CraftedMap& m) { m.angles = " Euler Angles\n XYZ Convention\n"; },
         " RFSTAT> *Fatal* RF map angles must be Eulerian"},
        // The file and the record are named on the next line (they were not).
        {[](CraftedMap& m) { m.header_axes = "3 1 1"; },
         " RFSTAT> *Fatal* Illegal sectioning information in RF map    1   1   3\n RFSTAT> Map file crafted.map: the "
         "section axes are not 1, 2 and 3 once each in record 15, in the header of section 1: \"  Section (in Angle "
         "3) =    1 (with Angle 1 across and Angle 1 down the page)\"; mend the record or write the file again\n"},
        {[](CraftedMap& m) { m.n = {201, 1, 1}; }, " RFSTAT> *Fatal* Too many points per line. Map can not be read in"},
        {[](CraftedMap& m) {
             m.n = {2, 2, 2};
             m.value = [](int, int, int) { return -999; };
         },
         " RFSTAT> *Fatal* No usable RF grid points"},
    };
    for (const Case& c : cases) {
        CraftedMap crafted;
        c.change(crafted);
        Session run;
        const auto lines = fatal_lines([&] { read_map(run, crafted.text()); });
        ASSERT_GE(lines.size(), 2u);
        std::string message;
        for (std::size_t n = lines.front().empty() ? 1 : 0; n < lines.size(); ++n) message += lines[n] + "\n";
        EXPECT_EQ(message.substr(0, c.message.size()), c.message) << message;
    }
    // A grid too large for the work area, even where its 32-bit product would wrap, is refused
    // before anything is stored (the rows are never read).
    CraftedMap huge;
    huge.n = {2, 65536, 65536};
    huge.step = {10.0, 0.001, 0.001};
    huge.with_rows = false;
    Session run;
    const auto lines = fatal_lines([&] { read_map(run, huge.text()); });
    EXPECT_EQ(lines.front().substr(0, 36), " RFSTAT> *Fatal* The RF map grid    ") << lines.front() << "\n" << lines.at(1);
}

TEST(Rfstat, AShortFileIsAReadingError) {
    CraftedMap crafted;
    std::string text = crafted.text();
    text.resize(text.rfind("\n     3"));
    Session run;
    const auto lines = fatal_lines([&] { read_map(run, text); });
    ASSERT_GE(lines.size(), 2u);
    EXPECT_TRUE(lines[1].starts_with(" RFSTAT> *Fatal* Error reading map file crafted.map: the file ends too early, "))
        << lines[1];
}

TEST(Rfstat, AFileCutAnywhereIsAReadingError) {
    // Regression: kova's map cut inside its last row was taken for RFMA and RFPE without a word,
    // the missing values as 0 and a cut "246" as 24. Every prefix fails, but the one that lacks
    // only the last line end.
    CraftedMap crafted;
    crafted.value = [](int, int, int) { return 246; };
    const std::string text = crafted.text();
    ASSERT_EQ(text.substr(text.size() - 5), " 246\n");
    for (std::size_t length = 0; length + 1 < text.size(); ++length) {
        Session run;
        const auto lines = fatal_lines([&] { read_map(run, text.substr(0, length)); });
        ASSERT_GE(lines.size(), 2u) << length;
        // A prefix ending in a line of white space (a row's first blanks) is said so.
        const bool white = lines[1].find("the file ends in a line of white space") != std::string::npos;
        EXPECT_TRUE(lines[1].starts_with(" RFSTAT> *Fatal* Error reading map file crafted.map: ") &&
                    (white || lines[1].find(": the file ends too early, ") != std::string::npos))
            << "cut after " << length << " characters: " << lines[1];
    }
    Session run;
    run.commands({"FUNC RFMA 0.5 1.0 0"});
    const RotationFunctionMap whole = read_map(run, text.substr(0, text.size() - 1));
    EXPECT_EQ(whole.statistics.total, 27);
    EXPECT_EQ(whole.statistics.maximum, 246.0);
}

// A blank line (empty, or blanks and tabs) where a record would start is passed over: the map
// reads as without it. Regression: one at the top gave "RF map must be from a cross search" of a
// cross map, one after "Stop" "Illegal sectioning information in RF map    0   0   0".
TEST(Rfstat, BlankLinesArePassedOverWhereARecordWouldStart) {
    struct Case {
        std::string name;
        std::string after;  // the text the blank line follows ("": the top of the file)
        std::string blank;
    };
    const Case cases[] = {
        {"an empty line at the top", "", "\n"},
        {"an empty line after the title", " Crafted map\n", "\n"},
        {"a line of blanks and tabs after Stop", " Stop\n", " \t \n"},
        {"an empty line between two rows of a section", "\n     1 ", ""},
    };
    CraftedMap crafted;
    crafted.value = [](int i, int j, int k) { return 100 * k + 10 * j + i; };
    const std::string whole = crafted.text();
    Session expected_run;
    const RotationFunctionMap expected = read_map(expected_run, whole);
    for (const Case& c : cases) {
        std::string text = whole;
        if (c.blank.empty()) {
            // After the first row line of the first section.
            const std::size_t row = text.find(c.after);
            text.insert(text.find('\n', row + 1) + 1, "\n");
        } else {
            const std::size_t at = c.after.empty() ? 0 : text.find(c.after) + c.after.size();
            text.insert(at, c.blank);
        }
        ASSERT_NE(text, whole) << c.name;
        Session run;
        try {
            const RotationFunctionMap read = read_map(run, text);
            EXPECT_EQ(read.map, expected.map) << c.name;
            EXPECT_EQ(read.orientations, expected.orientations) << c.name;
        } catch (const foundations::FatalError& error) {
            ADD_FAILURE() << c.name << ": " << ::testing::PrintToString(error.lines());
        }
    }
}

}  // namespace
}  // namespace zu

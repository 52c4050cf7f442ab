/*
 * Tests PELO map import at three levels. `place` feeds in-memory text straight to
 * read_pelo_records on a small grid from grid_of, checking where each value lands and which
 * records end the run. find_placed_values and rescale_imported_map are then run on a large vector
 * with one and with three threads, and the results must match. PeloRun, a MapSession, writes a
 * real file, runs the SLIM/PELO commands and chekin, then calls peloin and checks the listing, the
 * terminal log and the stored map. Fatal ends are compared line by line through fatal_lines_of.
 */
#include "kova/translation/pelo_import.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/numerics/constants.hpp"
#include "foundations/text/format.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "kova/setup/input_check.hpp"
#include "kova/tests/map_session.hpp"

namespace kova {
namespace {

using test_support::fatal_lines_of;
using test_support::MapSession;

/// A record "(3f10.2, f20.4)": third, second, first angle, value.
std::string record(double third, double second, double first, double value) {
    // The rendered text loses its last character; `place` and `PeloRun::file` each add "\n" after
    // every line themselves.
    static const foundations::Format format("(3f10.2, f20.4)");
    std::string text = format.render({third, second, first, value});
    text.pop_back();
    return text;
}

/// The grid from 0 in steps of 5 over every angle, n points each (step 0 on `flat` axes).
ImportGrid grid_of(int n, std::array<bool, 3> flat = {false, false, false}) {
    // Index 1 for any angle on a flat axis: grid_index returns 1 for a step of 0, and that axis is
    // given a single point.
    ImportGrid grid;
    for (std::size_t m = 0; m < 3; ++m) {
        grid.start[m] = 0;
        grid.step[m] = flat[m] ? 0.0f : 5.0f;
        grid.ngrid[m] = flat[m] ? 1 : n;
    }
    return grid;
}

struct Placed {
    std::vector<real> map;
    std::vector<char> placed;
    real at(const ImportGrid& g, int i, int j, int k) const {
        // Element packed index - 1 with the first parameter fastest; for n = 8, point (7, 5, 3) is
        // 2*64 + 4*8 + 6 = 166.
        return map[static_cast<std::size_t>((k - 1) * g.ngrid[0] * g.ngrid[1] + (j - 1) * g.ngrid[0] +
                                            (i - 1))];
    }
};

Placed place(const std::vector<std::string>& lines, const ImportGrid& grid) {
    std::string text;
    // Every line gets its line end, so read_pelo_records never sees a last line cut short here.
    for (const auto& line : lines) text += line + "\n";
    std::istringstream input(text);
    Placed result;
    // The map is sized to the grid and zero-filled; `placed` is sized and cleared by
    // read_pelo_records itself.
    result.map.assign(static_cast<std::size_t>(grid.ngrid[0] * grid.ngrid[1] * grid.ngrid[2]), 0.0f);
    read_pelo_records(input, "TEST.PEL", grid, result.map, result.placed);
    return result;
}

TEST(PeloRecords, EachValueGoesToItsGridPoint) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::array<bool, 3> flat;
        std::array<int, 3> point;
        real value;
    };
    // First case traced: field 3 (first angle 30) gives 30/5 + 1.5 = 7.5, so 7; 20 gives 5; 10
    // gives 3.
    const Case cases[] = {
        {"10, 20, 30 (third, second, first) fill (7, 5, 3)",
         {record(10, 20, 30, 150)},
         {},
         {7, 5, 3},
         150.0f},
        // (12.5 - 0)/5 + 1.5 = 4.0: halfway goes up.
        {"an angle halfway between grid values goes to the upper one",
         {record(0, 0, 12.5, 7)},
         {},
         {4, 1, 1},
         7.0f},
        {"just below halfway goes down", {record(0, 0, 12.49, 7)}, {}, {3, 1, 1}, 7.0f},
        {"a step of 0 gives index 1 whatever the angle",
         {record(0, 33, 0, 9)},
         {false, true, false},
         {1, 1, 1},
         9.0f},
        {"a later record of the same point wins",
         {record(5, 5, 5, 1), record(5, 5, 5, 2)},
         {},
         {2, 2, 2},
         2.0f},
        {"fields without a point take their last digits as decimals",
         {"      1000      2000      3000            12345678"},
         {},
         {7, 5, 3},
         1234.5678f},
        {"an all-blank record (a trailing empty line) is skipped",
         {record(10, 20, 30, 4), "", "   "},
         {},
         {7, 5, 3},
         4.0f},
    };
    // The count of marked points must be 1 in every case: a repeated record re-marks the same
    // point, and blank lines mark nothing.
    for (const Case& c : cases) {
        const ImportGrid grid = grid_of(8, c.flat);
        const Placed result = place(c.lines, grid);
        EXPECT_EQ(result.at(grid, c.point[0], c.point[1], c.point[2]), c.value) << c.what;
        int placed = 0;
        for (char p : result.placed) placed += p;
        EXPECT_EQ(placed, 1) << c.what;
    }
}

TEST(PeloRecords, RecordsOutsideTheGridOrUnreadableEndTheRun) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;
        std::vector<std::string> message;
    };
    // In the first case the first angle 40 gives 40/5 + 1.5 = 9.5, so index 9 on an 8-point grid;
    // the message names record 2.
    const Case cases[] = {
        {"an index above the grid",
         {record(0, 0, 0, 1), record(0, 0, 40, 1)},
         {"", " PELOIN> *Fatal* Record         2 of PELO file TEST.PEL lies outside the search grid",
          " PROGRAM ABORT"}},
        // -20: (-20/5) + 1.5 = -2.5, index -2 on every axis: (-3) 64 + (-3) 8 - 2 = -218.
        {"a packed index of 0 or less",
         {record(-20, -20, -20, 1)},
         {"", " PAKIND> *Fatal* Packed index [  -2  -2  -2    -218] is .le. 0", " PROGRAM ABORT"}},
        // Index 0 along the first angle with a positive packed index is caught too.
        {"an index of 0 with a positive packed index",
         {record(10, 0, -5, 1)},
         {"", " PELOIN> *Fatal* Record         1 of PELO file TEST.PEL lies outside the search grid",
          " PROGRAM ABORT"}},
        {"an angle far beyond any grid",
         {"      0.00      0.00   1.0E+12              1.0000"},
         {"", " PELOIN> *Fatal* Record         1 of PELO file TEST.PEL lies outside the search grid",
          " PROGRAM ABORT"}},
        {"letters in a field",
         {"      abcd"},
         {"", " PELOIN> *Fatal* Error reading PELO file TEST.PEL",
          " PELOIN> Record 1: F10.2, columns 1-10, \"      abcd\" does not read as a real number; mend the record or "
          "write the file again",
          " PROGRAM ABORT"}},
        // Regression: an empty file gave the start values -99999 and 99999 as the map's maximum and
        // minimum, and a shift from 999 to 999.
        {"an empty file", {}, {"", " PELOIN> *Fatal* PELO file TEST.PEL holds no values", " PROGRAM ABORT"}},
        {"blank records only",
         {"", "   ", "\t"},
         {"", " PELOIN> *Fatal* PELO file TEST.PEL holds no values", " PROGRAM ABORT"}},
    };
    for (const Case& c : cases) {
        // fatal_lines_of returns the lines of the fatal raised inside the call, so the whole
        // message, blank first line included, is compared.
        EXPECT_EQ(fatal_lines_of([&] { place(c.lines, grid_of(8)); }), c.message) << c.what;
    }
}

TEST(PeloRecords, TheMaximumAndTheRescaledMapAreTheSameOnOneAndThreeThreads) {
    // 100003 points in blocks of 1000: the last block is short; every seventh point, from 0, has no record: 14287.
    const std::size_t points = 100003;
    // A sine of period about 6283 points gives several maxima and minima across blocks; unplaced
    // points must not reach the maximum, minimum or rescaled values.
    std::vector<real> values(points);
    std::vector<char> placed(points);
    for (std::size_t p = 0; p < points; ++p) {
        values[p] = static_cast<real>(std::sin(0.001 * static_cast<double>(p)) * 100.0);
        // Missing points are p = 0, 7, ..., 100002: 100002/7 + 1 = 14287.
        placed[p] = p % 7 != 0;
    }
    std::vector<std::vector<real>> maps;
    for (int threads : {1, 3}) {
        // 1000-point blocks give 101 blocks, the last holding 3 points, so the short final block
        // is covered too.
        const foundations::ParallelLoop loop{threads, 1000};
        const PlacedValues found = find_placed_values(values, placed, loop);
        // 100 sin(0.001 p) is largest at p = 1571 (placed): 100 sin(1.571).
        EXPECT_EQ(found.maximum, static_cast<real>(std::sin(1.571) * 100.0)) << threads;
        EXPECT_EQ(found.missing, 14287) << threads;
        // ... and smallest where 0.001 p is near 3 pi / 2 + 2 pi n: at p = 17279 it rounds to -100.
        EXPECT_EQ(values[17279], -100.0f);
        EXPECT_EQ(found.minimum, -100.0f) << threads;
        std::vector<real> map = values;
        // Rescaling{offset, factor}: {0, 2} only doubles, as the check on map[1] shows; point 0
        // has no record and becomes the skipped marker.
        rescale_imported_map(map, placed, Rescaling{0.0f, 2.0f}, loop);
        EXPECT_EQ(map[0], foundations::skipped_by_cutoff);
        EXPECT_EQ(map[1], values[1] * 2.0f);
        maps.push_back(map);
        std::vector<real> shifted = values;
        rescale_imported_map(shifted, placed, Rescaling{100.0f, 0.5f}, loop);
        // The offset is added before the factor: (v + 100) * 0.5.
        EXPECT_EQ(shifted[1], (values[1] + 100.0f) * 0.5f);
        maps.push_back(shifted);
    }
    // Maps 0 and 2 are the factor-only results on 1 and 3 threads; maps 1 and 3 are the shifted
    // ones. Each point is rescaled on its own, so thread count must not change a bit.
    EXPECT_EQ(maps[0], maps[2]);
    EXPECT_EQ(maps[1], maps[3]);
}

/// A PELO run: the grid 0..40 in steps of 5 on every angle, the file written in a folder of its
/// own.
struct PeloRun : MapSession {

    void file(const std::string& name, const std::vector<std::string>& lines) {
        // The file is written under `name` as given, relative to the working folder;
        // FilesThatCannotBeUsedEndTheRun removes it after each case.
        std::ofstream out(name);
        for (const auto& line : lines) out << line << "\n";
    }
    void set_up(const std::string& typed_name) {
        // Each SLIM gives 0 to 40 in steps of 5, 9 points per angle and 729 in all; the PELO name
        // is typed as the case wants, so the open order can be tested.
        commands(
            {"SLIM 1 0 40 5", "SLIM 2 0 40 5", "SLIM 3 0 40 5", "PELO " + typed_name, "PEAK 1 5", "STOP"});
        chekin(state, 1);
        // Emptying the terminal text here means later log checks only see what peloin writes.
        terminal.str("");
    }
    real at(int i, int j, int k) {
        // The 9 x 9 x 9 layout, first index fastest: (3, 5, 7) is 6*81 + 4*9 + 2 = 524.
        return state.memory.rfmap[static_cast<std::size_t>((k - 1) * 81 + (j - 1) * 9 + (i - 1))];
    }
};

/// Every one of the 9 x 9 x 9 grid points with value f(first, second, third).
std::vector<std::string> full_map(double (*f)(double, double, double)) {
    std::vector<std::string> lines;
    // Third angle outermost, first innermost, written in record order third, second, first; all
    // 729 grid points get one record.
    for (int t3 = 0; t3 <= 40; t3 += 5)
        for (int t2 = 0; t2 <= 40; t2 += 5)
            for (int t1 = 0; t1 <= 40; t1 += 5) lines.push_back(record(t3, t2, t1, f(t1, t2, t3)));
    return lines;
}

double two_maxima(double t1, double t2, double t3) {
    // Two Gaussians centred on grid points: height 333 at (10, 20, 30), which is grid (3, 5, 7),
    // and about 111 at (35, 5, 15), which is (8, 2, 4) since 35/5 + 1.5 = 8.5.
    return 333.0 * std::exp(-((t1 - 10) * (t1 - 10) + (t2 - 20) * (t2 - 20) + (t3 - 30) * (t3 - 30)) / 50.0) +
           111.0 * std::exp(-((t1 - 35) * (t1 - 35) + (t2 - 5) * (t2 - 5) + (t3 - 15) * (t3 - 15)) / 50.0);
}

TEST(Peloin, ListsTheMaximaWithHeights999TimesValueOverMaximum) {
    PeloRun run;
    run.file("rf.pel", full_map(two_maxima));
    run.set_up("rf.pel");
    peloin(run.state);
    // 333 is the largest value: the map is multiplied by 3.
    const std::string listing = run.listing();
    // The listed name is the upper-cased name padded to 8 characters, while the file opened is the
    // lower-case one.
    EXPECT_NE(listing.find("          Map file name                   --   RF.PEL  \n"), std::string::npos);
    EXPECT_NE(listing.find("          Maximum value of the map is             333.0000\n"
                           "          This will be re-scaled to 999.0\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("            1       3   5   7      10.000   20.000   30.000"), std::string::npos);
    EXPECT_NE(listing.find("   999.00"), std::string::npos);
    EXPECT_NE(listing.find("            2       8   2   4      35.000    5.000   15.000"), std::string::npos);
    EXPECT_NE(listing.find("   333.00"), std::string::npos);
    EXPECT_FLOAT_EQ(run.at(3, 5, 7), 999.0f);
    // The second peak is about 111 times the factor 3, plus a tiny tail of the first Gaussian;
    // hence a tolerance.
    EXPECT_NEAR(run.at(8, 2, 4), 333.0f, 0.01f);
    // The imported map's conventions.
    EXPECT_EQ(run.state.angtyp.eulcon, "ZXZ");
    EXPECT_EQ(run.state.angtyp.polcon, "XYK");
    EXPECT_EQ(run.state.angtyp.orthcd, "BYBCX");
    EXPECT_EQ(run.state.geegee.gtype, 4);
}

TEST(Peloin, PointsWithoutARecordAreSkippedAndCounted) {
    PeloRun run;
    // The first record's angles 30, 20, 10 put the value 50, the largest, at (3, 5, 7); the other
    // six fill corners and axis points.
    run.file("part.pel", {record(30, 20, 10, 50), record(0, 0, 0, 25), record(5, 0, 0, 10),
                          record(0, 5, 0, 5), record(0, 0, 5, 5), record(10, 0, 0, 2), record(0, 10, 0, 1)});
    run.set_up("part.pel");
    peloin(run.state);
    EXPECT_NE(
        run.log().find(" PELOIN> *Warning*        722 grid points have no value in the PELO file and are "
                       "skipped\n"),
        std::string::npos)
        << run.log();
    // Listed as skipped, outside the statistics: 7 of 729 points counted; 50 becomes 999.
    EXPECT_EQ(run.at(9, 9, 9), -999.0f);
    EXPECT_FLOAT_EQ(run.at(3, 5, 7), 999.0f);
    EXPECT_NE(run.listing().find("          Out of the        729 search grid points,         7 or   1.0%"),
              std::string::npos)
        << run.listing();
}

double two_maxima_below_zero(double t1, double t2, double t3) {
    // The maximum becomes 333 - 400 = -67 and the minimum about -400, so peloin takes the shifted
    // branch.
    return two_maxima(t1, t2, t3) - 400.0;
}

TEST(Peloin, ANegativeMaximumIsShiftedAndTheMapListsTheSamePeaks) {
    // Regression: the map was multiplied by 999/|maximum|, its maximum became -999 and the report
    // stage levelled every point to -998. Shifted to run from 0 to 999, the map less 400 lists the
    // peaks of the map itself (the minimum of two_maxima on the grid is 0 to 1.0E-10).
    PeloRun run;
    run.file("neg.pel", full_map(two_maxima_below_zero));
    run.set_up("neg.pel");
    peloin(run.state);
    const std::string log = run.log();
    EXPECT_NE(log.find(" PELOIN> *Warning* Maximum value of the map is less than zero\n"
                       " PELOIN> The map is shifted and scaled to run from    0.0 to 999.0\n"),
              std::string::npos)
        << log;
    const std::string listing = run.listing();
    EXPECT_NE(listing.find("          Maximum value of the map is             -67.0000\n"
                           "          Minimum value of the map is            -400.0000\n"
                           "          A constant of  0.40000E+03 will be added and the sums multiplied by  "
                           "0.30000E+01\n"
                           "          to re-scale the map from    0.0 to 999.0\n"),
              std::string::npos)
        << listing;
    EXPECT_NEAR(run.at(3, 5, 7), 999.0f, 0.01f);
    // The shift is traced: offset 400, factor 999/333 = 3; the top gives (-67 + 400)*3 = 999 and
    // the second peak (111 - 400 + 400)*3 = 333.
    EXPECT_NEAR(run.at(8, 2, 4), 333.0f, 0.01f);
    EXPECT_NE(listing.find("            1       3   5   7      10.000   20.000   30.000"), std::string::npos);
    EXPECT_NE(listing.find("            2       8   2   4      35.000    5.000   15.000"), std::string::npos);
    EXPECT_EQ(listing.find("-998.00"), std::string::npos);
    EXPECT_NE(listing.find("          The minimum of the map is       0.00\n"), std::string::npos);
}

TEST(Peloin, AFlatNegativeMapIsShiftedTo999) {
    PeloRun run;
    // All values equal: the minimum is not below the maximum, so peloin reports the low end as
    // 999.0 rather than 0.0.
    run.file("flat.pel", full_map([](double, double, double) { return -3.0; }));
    run.set_up("flat.pel");
    peloin(run.state);
    EXPECT_NE(run.log().find(" PELOIN> The map is shifted and scaled to run from  999.0 to 999.0\n"),
              std::string::npos)
        << run.log();
    EXPECT_FLOAT_EQ(run.at(5, 5, 5), 999.0f);
    EXPECT_NE(run.listing().find("No peaks found in the search function map"), std::string::npos);
}

TEST(Peloin, AHugeNegativeValueStaysAValueAndIsNotTakenForASkippedPoint) {
    // 999 / 0.002 = 499500 times -1.0E10 would reach the skipped marker's size (1.0E15).
    PeloRun run;
    // The maximum is 0.002 (positive), so the factor is 999/0.002 = 499500 and -1.0E10 would scale
    // to about -5.0E15; rescale_imported_map clamps it to -largest_map_value.
    run.file("huge.pel", {record(0, 0, 0, 0.002), record(5, 5, 5, -1.0e10), record(10, 10, 10, 0.001)});
    run.set_up("huge.pel");
    peloin(run.state);
    EXPECT_FLOAT_EQ(run.at(1, 1, 1), 999.0f);
    EXPECT_EQ(run.at(2, 2, 2), -998.0f);  // a background value, floored by the report stage
    EXPECT_EQ(run.at(9, 9, 9), -999.0f);  // no record: skipped
    // 3 records of 729 points is 0.41%, listed as 0.4%; the clamped point still counts as having a
    // value.
    EXPECT_NE(run.listing().find("          Out of the        729 search grid points,         3 or   0.4%"),
              std::string::npos)
        << run.listing();
}

// The messages name the file that was opened, as typed or upper-cased, and both names tried when
// neither opens. Regression: they named the stored 8-character upper-case name ("BAD.PEL ") even
// when the file opened was "bad.pel".
TEST(Peloin, FilesThatCannotBeUsedEndTheRun) {
    struct Case {
        const char* what;
        std::vector<std::string> lines;  // empty: no file
        std::vector<std::string> message;
        // Both names default to "bad.pel", so most cases open the file as typed; cases setting
        // on_disc to "BAD.PEL" exercise the second, upper-cased attempt.
        const char* typed = "bad.pel";
        const char* on_disc = "bad.pel";
    };
    const Case cases[] = {
        {"a missing file", {}, {"", " PELOIN> *Fatal* Error opening PELO file bad.pel or BAD.PEL", " PROGRAM ABORT"}},
        {"a missing file typed in upper case",
         {},
         {"", " PELOIN> *Fatal* Error opening PELO file BAD.PEL", " PROGRAM ABORT"},
         "BAD.PEL"},
        {"a missing file with a long name",
         {},
         {"", " PELOIN> *Fatal* Error opening PELO file rotation.map or ROTATION", " PROGRAM ABORT"},
         "rotation.map"},
        {"a largest value of 0.0004",
         {record(0, 0, 0, 0.0004), record(5, 5, 5, -3)},
         {"", " PELOIN> *Fatal* Maximum value of the map is 0.", " PROGRAM ABORT"}},
        {"a largest value of -0.0009",
         {record(0, 0, 0, -0.0009), record(5, 5, 5, -3)},
         {"", " PELOIN> *Fatal* Maximum value of the map is 0.", " PROGRAM ABORT"}},
        {"an unreadable record",
         {record(0, 0, 0, 1), "      12x4"},
         {"", " PELOIN> *Fatal* Error reading PELO file bad.pel",
          " PELOIN> Record 2: F10.2, columns 1-10, \"      12x4\" does not read as a real number; mend the record or "
          "write the file again",
          " PROGRAM ABORT"}},
        {"an unreadable record in the upper-cased file",
         {record(0, 0, 0, 1), "      12x4"},
         {"", " PELOIN> *Fatal* Error reading PELO file BAD.PEL",
          " PELOIN> Record 2: F10.2, columns 1-10, \"      12x4\" does not read as a real number; mend the record or "
          "write the file again",
          " PROGRAM ABORT"},
         "bad.pel",
         "BAD.PEL"},
        {"a file of blank records", {""}, {"", " PELOIN> *Fatal* PELO file bad.pel holds no values", " PROGRAM ABORT"}},
        {"an empty file opened under its upper-cased name",
         {""},
         {"", " PELOIN> *Fatal* PELO file BAD.PEL holds no values", " PROGRAM ABORT"},
         "bad.pel",
         "BAD.PEL"},
        {"a record outside the grid",
         {record(0, 0, 45, 1)},
         {"", " PELOIN> *Fatal* Record         1 of PELO file rotation.map lies outside the search grid",
          " PROGRAM ABORT"},
         "rotation.map",
         "rotation.map"},
    };
    for (const Case& c : cases) {
        PeloRun run;
        // Cases without lines write no file, so both opens fail; {""} writes a file holding one
        // empty line.
        if (!c.lines.empty()) run.file(c.on_disc, c.lines);
        run.set_up(c.typed);
        EXPECT_EQ(fatal_lines_of([&] { peloin(run.state); }), c.message) << c.what;
        // Removing the file keeps it from satisfying the open of the next case; a file already
        // missing only makes remove return false.
        std::filesystem::remove(c.on_disc);
    }
}

TEST(Peloin, OpensTheNameAsTypedThenItsUpperCase) {
    struct Case {
        const char* on_disc;
        const char* typed;
    };
    for (const Case& c :
         {Case{"map.pel", "map.pel"}, Case{"MAP.PEL", "map.pel"}, Case{"MaP.pel", "MaP.pel"}}) {
        PeloRun run;
        run.file(c.on_disc, {record(0, 0, 0, 10)});
        run.set_up(c.typed);
        peloin(run.state);
        // A single record of 10 gives a maximum of 10, so this line appears only when a file was
        // actually opened and read.
        EXPECT_NE(run.listing().find("Maximum value of the map is              10.0000"), std::string::npos)
            << c.on_disc;
    }
}

}  // namespace
}  // namespace kova

/*
 * Tests mapout and mapinp, which write a map with its header records to a text file and read it
 * back into a run's state. Most tests build a MapSession and fill a grid, then write the file with
 * mapout, or through output when the peak listing is compared. They read it into a fresh session
 * with mapinp and compare the state, the listing or the file's lines. Other tests edit the written
 * lines first to reach the reader's fatal messages. The helpers set mapfil as 72-column fixed text
 * before each call, and read_map also raises imapin first.
 */
#include "kova/plots/map_file.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kova/grids/reported_map.hpp"
#include "kova/report/report.hpp"
#include "kova/tests/map_session.hpp"

namespace kova {
namespace {

using test_support::fatal_lines_of;
using test_support::file_lines;
using test_support::file_text;
using test_support::MapSession;
using test_support::temporary_file;

// Clears the self flag and sets the cross flag; the header then records a cross-rotation search.
void make_cross(State& state) {
    state.cntrol.iself = 0;
    state.cntrol.icros = 1;
}

// mapout takes the file name from lunits.mapfil, which is held as 72-column fixed text.
void write_map(MapSession& run, const std::string& path) {
    run.state.lunits.mapfil = fixed_text(path, 72);
    mapout(run.state);
}

// imapin is set to 1 before mapinp is called.
void read_map(MapSession& run, const std::string& path) {
    run.state.lunits.mapfil = fixed_text(path, 72);
    run.state.cntrol.imapin = 1;
    mapinp(run.state);
}

// Writes each line with a trailing newline, so an edited file keeps the writer's line layout.
void write_lines(const std::string& path, const std::vector<std::string>& lines) {
    std::ofstream out(path);
    for (const auto& line : lines) out << line << '\n';
}

/// The index of the first line that starts with `text`.
std::size_t line_starting(const std::vector<std::string>& lines, const std::string& text) {
    // rfind(text, 0) == 0 is a prefix test; with no match a failure is recorded and lines.size()
    // is returned.
    for (std::size_t n = 0; n < lines.size(); ++n) {
        if (lines[n].rfind(text, 0) == 0) return n;
    }
    ADD_FAILURE() << "no line starts with " << text;
    return lines.size();
}

/// A cross map of 7 x 5 x 4 Eulerian points with three separate maxima.
void peaked_cross_map(MapSession& run) {
    // The background, (i*7 + j*3 + k*5) mod 11 times 3, runs from 0 to 30, far below the three
    // planted maxima of 500, 420 and 380.
    make_cross(run.state);
    run.grid(7, 5, 4, 0, {0, 0, 0}, {20, 30, 40});
    for (int k = 1; k <= 4; ++k)
        for (int j = 1; j <= 5; ++j)
            for (int i = 1; i <= 7; ++i)
                run.at(i, j, k) = static_cast<real>((i * 7 + j * 3 + k * 5) % 11) * 3.0f;
    run.at(2, 2, 2) = 500;
    run.at(6, 4, 3) = 420;
    run.at(4, 1, 4) = 380;
}

TEST(MapFile, WrittenMapReadsBackWithTheSamePeaks) {
    const std::string path = temporary_file("round.map");
    MapSession first;
    first.commands(
        {"ACEL 50 60 70 90 100 90", "BCEL 51 61 71 90 90 120", "RADI 25", "CUTO 1.8", "RCUT -50 7"});
    peaked_cross_map(first);
    first.state.lunits.mapfil = fixed_text(path, 72);
    // Because mapfil is set, output writes the map file and also prints the peak rows compared
    // below.
    output(first.state);
    ASSERT_TRUE(std::filesystem::exists(path));

    MapSession second("second.prt");
    read_map(second, path);
    EXPECT_EQ(second.state.cntrol.icros, 1);
    EXPECT_EQ(second.state.slimtz.ngrid, first.state.slimtz.ngrid);
    EXPECT_EQ(second.state.slimtz.slim, first.state.slimtz.slim);
    EXPECT_EQ(second.state.celdim.cell[1], first.state.celdim.cell[1]);
    EXPECT_FLOAT_EQ(second.state.slimtz.radius, 25.0f);
    EXPECT_FLOAT_EQ(second.state.slimtz.bigcut, 1.8f);
    EXPECT_FLOAT_EQ(second.state.slimtz.rcutlo, -50.0f);
    second.state.cntrol.iself = 0;  // the input check's part
    // The map read back goes through the same output path, so its peak search and listing are
    // redone from the file's values.
    output(second.state);

    ASSERT_EQ(second.state.svpeak.npeak, first.state.svpeak.npeak);
    EXPECT_EQ(second.state.svpeak.ipeak, first.state.svpeak.ipeak);
    // Same listed rows: indices, angles and heights (the heights are whole numbers in the file).
    const auto rows = [](MapSession& run) {
        run.state.print.flush();
        std::vector<std::string> kept;
        for (const auto& line : file_lines(run.print_path)) {
            // A peak row is a line of over 100 characters whose first 12 are blank and whose 13th
            // is not; only the first 98 columns are compared.
            if (line.size() > 100 && line.rfind("            ", 0) == 0 && line[12] != ' ')
                kept.push_back(line);
        }
        return kept;
    };
    const auto first_rows = rows(first);
    EXPECT_EQ(first_rows.size(), 3u);
    const auto second_rows = rows(second);
    ASSERT_EQ(second_rows.size(), first_rows.size());
    for (std::size_t n = 0; n < first_rows.size(); ++n)
        EXPECT_EQ(second_rows[n].substr(0, 98), first_rows[n].substr(0, 98));
}

/// The lines of a listing that the report's statistics and peak listing print: the statistics
/// block and every row of the peak table. The rescaling lines are left out: a stored copy has been
/// rescaled already and multiplies by one.
std::vector<std::string> report_lines(MapSession& run) {
    // Keeps the block from "Statistics of the" through "The s. d.   of the Map is", less the
    // rescaling lines, plus every peak row anywhere in the listing.
    run.state.print.flush();
    std::vector<std::string> kept;
    bool in_statistics = false;
    for (const auto& line : file_lines(run.print_path)) {
        if (line.find("Statistics of the") != std::string::npos) in_statistics = true;
        const bool peak_row = line.size() > 100 && line.rfind("            ", 0) == 0 && line[12] != ' ';
        const bool rescaling = line.find("The maximum of the search function is") != std::string::npos ||
                               line.find("A constant of") != std::string::npos;
        if ((in_statistics && !rescaling) || peak_row) kept.push_back(line);
        if (line.find("The s. d.   of the Map is") != std::string::npos) in_statistics = false;
    }
    return kept;
}

/// A map of 37 x 6 x 2 points (two lines a row, two sections) of whole numbers: background from
/// -10 to 20, points skipped by the low cut-off and removed as symmetry-redundant, and three peaks.
void whole_number_map(MapSession& run) {
    run.grid(37, 6, 2, 0, {0, 0, 0}, {5, 10, 20});
    for (int k = 1; k <= 2; ++k)
        for (int j = 1; j <= 6; ++j)
            for (int i = 1; i <= 37; ++i)
                run.at(i, j, k) = static_cast<real>((i * 7 + j * 3 + k * 5) % 11) * 3.0f - 10.0f;
    run.at(3, 1, 1) = foundations::skipped_by_cutoff;
    run.at(33, 6, 2) = foundations::skipped_by_cutoff;
    run.at(34, 2, 1) = foundations::symmetry_redundant;
    run.at(5, 3, 1) = 500;
    run.at(32, 4, 2) = 420;
    run.at(20, 2, 2) = 380;
}

// Regression guard: a map and its stored copy must give the same statistics line by line and the
// same peak table, for self and cross maps (the cross map is rescaled by two before it is stored).
TEST(MapFile, MapAndItsStoredCopyGiveTheSameReport) {
    // Each pass writes a map from a first session and reads it into a second session whose only
    // command is the same PEAK threshold.
    for (const bool cross : {false, true}) {
        SCOPED_TRACE(cross ? "cross map" : "self map");
        const std::string path = temporary_file(cross ? "cross_copy.map" : "self_copy.map");
        MapSession first(cross ? "cross_first.prt" : "self_first.prt");
        first.commands({"ACEL 50 60 70 90 100 90", "PEAK 2 10"});
        if (cross) make_cross(first.state);
        whole_number_map(first);
        first.state.lunits.mapfil = fixed_text(path, 72);
        output(first.state);
        ASSERT_TRUE(std::filesystem::exists(path));

        MapSession second(cross ? "cross_second.prt" : "self_second.prt");
        second.commands({"PEAK 2 10"});
        read_map(second, path);
        if (cross) second.state.cntrol.iself = 0;  // the input check's part
        output(second.state);

        // The first cross map is scaled by 2 before it is stored. The copy holds the scaled
        // values, so reading it back leaves the scale at 1 and the statistics still match.
        EXPECT_EQ(first.state.plotss.scale, cross ? 2.0f : 1.0f);
        EXPECT_EQ(second.state.plotss.scale, 1.0f);
        const miscel& a = first.state.miscel;
        const miscel& b = second.state.miscel;
        EXPECT_EQ(b.mapavg, a.mapavg);
        EXPECT_EQ(b.mapsd, a.mapsd);
        EXPECT_EQ(b.mapmin, a.mapmin);
        EXPECT_EQ(b.mapmax, a.mapmax);
        EXPECT_EQ(second.state.svpeak.npeak, first.state.svpeak.npeak);
        EXPECT_EQ(second.state.svpeak.ipeak, first.state.svpeak.ipeak);
        const auto first_lines = report_lines(first);
        EXPECT_EQ(report_lines(second), first_lines);
        // The comparison covers the three peaks and the figures of the statistics.
        EXPECT_EQ(first.state.svpeak.npeak, 3);
        // The last kept line is peak row 3, so the comparison did reach the peak table.
        EXPECT_EQ(first_lines.back().substr(0, 17), "            3    ");
        EXPECT_TRUE(std::any_of(first_lines.begin(), first_lines.end(), [](const std::string& line) {
            return line.rfind("          The average of the map is", 0) == 0;
        }));
    }
}

// What a stored copy cannot keep: a background value below the floor enters the search's
// statistics as computed but is stored as -998, so the copy's average is higher by the difference
// over the number of background values, and its minimum is -998.
TEST(MapFile, BackgroundBelowTheFloorIsStoredAtTheFloor) {
    const std::string path = temporary_file("floor.map");
    MapSession first("floor_first.prt");
    first.grid(10, 1, 1);
    // Ten values: 1000 is the peak. Since 10 + 20 + ... + 80 = 360, the averages are (-1500 +
    // 360)/9 = -126.67 for the run and (-998 + 360)/9 = -70.89 for the copy.
    first.state.memory.rfmap = {1000, -1500, 10, 20, 30, 40, 50, 60, 70, 80};
    first.state.lunits.mapfil = fixed_text(path, 72);
    output(first.state);
    MapSession second("floor_second.prt");
    read_map(second, path);
    output(second.state);
    // Nine background values: -1500 (stored -998), 10, 20, ..., 80.
    EXPECT_NEAR(first.state.miscel.mapavg, (-1500.0 + 360.0) / 9.0, 1e-3);
    EXPECT_NEAR(second.state.miscel.mapavg, (-998.0 + 360.0) / 9.0, 1e-3);
    EXPECT_FLOAT_EQ(first.state.miscel.mapmin, -1500.0f);
    EXPECT_FLOAT_EQ(second.state.miscel.mapmin, -998.0f);
}

// Lines per row are the ceiling of across/31: 20 and 31 take 1 line, 32 and 62 take 2, and 200
// takes 7 because 6*31 = 186 < 200.
TEST(MapFile, RowsTakeThirtyOneValuesPerLine) {
    struct Case {
        int across;
        int lines;
    };
    for (const Case c : {Case{20, 1}, Case{31, 1}, Case{32, 2}, Case{62, 2}, Case{200, 7}}) {
        const std::string path = temporary_file("rows.map");
        MapSession run;
        make_cross(run.state);
        run.grid(c.across, 2, 1);
        // Axis 1 runs across and axis 2 down, so each of the two rows holds c.across values.
        run.state.miscel.across = 1;
        run.state.miscel.down = 2;
        run.state.miscel.sectax = 3;
        for (int i = 1; i <= c.across; ++i) {
            run.at(i, 1, 1) = static_cast<real>(i);
            run.at(i, 2, 1) = static_cast<real>(-i);
        }
        write_map(run, path);
        const auto lines = file_lines(path);
        const std::size_t header = line_starting(
            lines, "  Section (in Angle 3) =    1 (with Angle 1 across and Angle 2 down the page)");
        // After the section header come one more line and then the two rows, c.lines lines each,
        // which end the file.
        ASSERT_EQ(lines.size(), header + 2 + 2 * static_cast<std::size_t>(c.lines)) << c.across;
        // A row line starts with the row number in 6 columns, then one value per 4 columns: row 1
        // begins with 1 and 2.
        EXPECT_EQ(lines[header + 2].substr(0, 14), "     1   1   2") << c.across;
        EXPECT_EQ(lines[header + 2 + static_cast<std::size_t>(c.lines)].substr(0, 10), "     2  -1")
            << c.across;

        MapSession back;
        read_map(back, path);
        for (int i = 1; i <= c.across; ++i) {
            ASSERT_EQ(back.at(i, 1, 1), static_cast<real>(i)) << c.across;
            ASSERT_EQ(back.at(i, 2, 1), static_cast<real>(-i)) << c.across;
        }
    }
}

TEST(MapFile, TheFileIsTheSameOnAnyThreadCount) {
    // Thirteen sections: more than one batch of sections on every thread count tried.
    std::vector<std::vector<std::string>> files;
    // The thread count is the only difference between the three runs, and the three files must
    // match line for line.
    for (const int threads : {1, 3, 8}) {
        const std::string path = temporary_file("threads" + std::to_string(threads) + ".map");
        MapSession run;
        run.state.threads = threads;
        make_cross(run.state);
        run.grid(40, 3, 13);
        run.state.miscel.across = 1;
        run.state.miscel.down = 2;
        run.state.miscel.sectax = 3;
        for (int k = 1; k <= 13; ++k)
            for (int j = 1; j <= 3; ++j)
                for (int i = 1; i <= 40; ++i) run.at(i, j, k) = static_cast<real>(100 * k + 10 * j + i);
        write_map(run, path);
        files.push_back(file_lines(path));
    }
    std::size_t from = 0;
    for (int k = 1; k <= 13; ++k) {
        // The sections in order, each with its own values.
        const std::string header = "  Section (in Angle 3) = " + std::string(k < 10 ? "   " : "  ") +
                                   std::to_string(k) + " (with Angle 1 across and Angle 2 down the page)";
        // The search starts from the previous header, so finding each header proves the sections
        // come in rising order.
        const auto at = std::find(files[0].begin() + static_cast<std::ptrdiff_t>(from), files[0].end(), header);
        ASSERT_NE(at, files[0].end()) << k;
        from = static_cast<std::size_t>(at - files[0].begin());
        // Right-justifies v in 4 columns, the width of a stored value; values here reach 100*13 +
        // 10*3 + 40 = 1370, which fits.
        const auto i4 = [](int v) {
            const std::string digits = std::to_string(v);
            return std::string(4 - digits.size(), ' ') + digits;
        };
        EXPECT_EQ(files[0][from + 2].substr(0, 14), "     1" + i4(100 * k + 11) + i4(100 * k + 12)) << k;
    }
    EXPECT_EQ(files[1], files[0]);
    EXPECT_EQ(files[2], files[0]);
}

TEST(MapFile, SectionsFollowTheSectioningAnglesAndValuesRoundHalfAway) {
    const std::string path = temporary_file("sections.map");
    MapSession run;
    make_cross(run.state);
    run.grid(2, 3, 4);
    // Angle 3 runs across, angle 1 down and angle 2 as sections: with a 2 x 3 x 4 grid, each
    // section has 2 rows of 4 values.
    run.state.miscel.across = 3;
    run.state.miscel.down = 1;
    run.state.miscel.sectax = 2;
    run.at(2, 3, 4) = 2.5f;
    run.at(1, 3, 4) = -2.5f;
    run.at(2, 1, 1) = 7.49f;
    write_map(run, path);
    const auto lines = file_lines(path);
    const std::size_t last =
        line_starting(lines, "  Section (in Angle 2) =    3 (with Angle 3 across and Angle 1 down the page)");
    // at(1,3,4) = -2.5 sits in section 3, row 1, column 4 and rounds away from zero to -3;
    // at(2,3,4) = 2.5 rounds to 3.
    EXPECT_EQ(lines[last + 2], "     1   0   0   0  -3");
    EXPECT_EQ(lines[last + 3], "     2   0   0   0   3");
    const std::size_t first = line_starting(lines, "  Section (in Angle 2) =    1");
    // 7.49 in section 1, row 2, column 1 rounds to 7.
    EXPECT_EQ(lines[first + 3], "     2   7   0   0   0");
    // Two blank lines precede a section header and one follows it.
    EXPECT_EQ(lines[first - 2], "");
    EXPECT_EQ(lines[first - 1], "");
    EXPECT_EQ(lines[first + 1], "");
}

TEST(MapFile, MarkersReadBackAsSkippedAndFloor) {
    const std::string path = temporary_file("markers.map");
    MapSession run;
    make_cross(run.state);
    run.grid(3, 1, 1);
    // -999 is written and read back as skipped_by_cutoff, -998 comes back as the plain floor
    // value, and 1000 is unchanged.
    run.state.memory.rfmap = {-999, -998, 1000};
    write_map(run, path);
    MapSession back;
    read_map(back, path);
    EXPECT_EQ(back.state.memory.rfmap[0], foundations::skipped_by_cutoff);
    EXPECT_EQ(back.state.memory.rfmap[1], -998.0f);
    EXPECT_EQ(back.state.memory.rfmap[2], 1000.0f);
}

TEST(MapFile, HeaderRecordsHaveTheirColumns) {
    const std::string path = temporary_file("header.map");
    MapSession run;
    run.commands({"TITL A test map", "ORTH BYBCX", "ACUT 2 3 4000", "AOBS a.hkl"});
    make_cross(run.state);
    // Angle limits follow from start, step and count. Axis 1 starts at 0 with step 5 and 3 points,
    // so it ends at 10; axis 2 ends at 10 + 2.5 = 12.5. Axis 3 has one point, so it starts and
    // ends at 20 and its step prints as 0.
    run.grid(3, 2, 1, 0, {0, 10, 20}, {5, 2.5f, 1});
    run.state.acryst.nrefin = 12345;
    run.state.bcryst.nbigin = 678;
    write_map(run, path);
    const auto lines = file_lines(path);
    // The title record is a blank followed by the first 131 characters of the title.
    EXPECT_EQ(lines[0], " " + run.state.lunits.title.substr(0, 131));
    // Each record has fixed columns; the Aobsfile name is padded to 72 characters, the width of a
    // stored name.
    const std::vector<std::string> expected{
        " Cross-rotation Search",
        " Euler Angles",
        " ZYZ Convention",
        " BYBCX  Orthogonalization",
        " Angle 1     0.0000  10.0000   5.0000     3",
        " Angle 2    10.0000  12.5000   2.5000     2",
        " Angle 3    20.0000  20.0000   0.0000     1",
        "  12345  A crystal reflections",
        "    678  Large terms",
        " Radius     30.000",
        " Gevaluate       2",
        " Resolution     10.000    3.500",
        " Origin true",
        " Acell      1.000    1.000    1.000   90.000   90.000   90.000",
        " Acutoff      2.000    3.000 4000.000",
        " Aobsfile  a.hkl" + std::string(67, ' '),
        " Bcell      1.000    1.000    1.000   90.000   90.000   90.000",
        " Bcutoff      0.000    0.000    0.000",
        " Cutoff      1.500",
        " Rcutoff      0.000    0.000",
        " Stop",
    };
    ASSERT_GE(lines.size(), expected.size() + 1);
    // The comparison starts at the file's second line, because the first line is the title.
    for (std::size_t n = 0; n < expected.size(); ++n) EXPECT_EQ(lines[n + 1], expected[n]) << n;
}

TEST(MapFile, CrossMapReadIntoADefaultSelfRunSetsCross) {
    const std::string path = temporary_file("kind.map");
    MapSession run;
    make_cross(run.state);
    run.grid(2, 2, 2, 5);
    write_map(run, path);
    MapSession back;
    // A fresh session starts as a self search, so a cross flag afterwards can only come from the
    // file.
    ASSERT_EQ(back.state.cntrol.iself, 1);
    read_map(back, path);
    EXPECT_EQ(back.state.cntrol.icros, 1);
}

TEST(MapFile, SearchKindIsAlwaysRecordedOnce) {
    struct Case {
        int self;
        int cross;
        const char* record;
        int self_after;
        int cross_after;
    };
    // Read into a run that has its default self flag.
    const Case cases[] = {
        {1, 0, " Self-rotation Search", 1, 0},
        {0, 1, " Cross-rotation Search", 1, 1},
        {1, 1, " Cross-rotation Search", 1, 1},
        // Regression: a map of neither kind had no kind record and read back misplaced.
        {0, 0, " Neither self- nor cross-rotation Search", 0, 0},
    };
    for (const Case& c : cases) {
        const std::string path = temporary_file("kinds.map");
        MapSession run;
        run.state.cntrol.iself = c.self;
        run.state.cntrol.icros = c.cross;
        run.grid(2, 1, 1, 5);
        write_map(run, path);
        const auto lines = file_lines(path);
        // The kind record is always the second line, followed by the angle type. In the cross-only
        // case the reader sets icros and leaves the run's default self flag at 1.
        EXPECT_EQ(lines[1], c.record);
        EXPECT_EQ(lines[2], " Euler Angles");
        MapSession back;
        read_map(back, path);
        EXPECT_EQ(back.state.cntrol.iself, c.self_after) << c.record;
        EXPECT_EQ(back.state.cntrol.icros, c.cross_after) << c.record;
        // With no SANG or ORTH commands, the defaults E and AXABZ come back.
        EXPECT_EQ(back.state.angtyp.srchty, "E");
        EXPECT_EQ(back.state.angtyp.orthcd, "AXABZ");
    }
}

TEST(MapFile, PolarSearchRecordsItsConvention) {
    const std::string path = temporary_file("polar.map");
    MapSession run;
    run.commands({"SANG P", "POLA XYK"});
    run.grid(2, 1, 1, 5);
    write_map(run, path);
    // For a polar search the fourth line names the polar convention, and reading it sets polcon.
    EXPECT_EQ(file_lines(path)[3], " XYK Convention");
    MapSession back;
    read_map(back, path);
    EXPECT_EQ(back.state.angtyp.srchty, "P");
    EXPECT_EQ(back.state.angtyp.polcon, "XYK");
}

TEST(MapFile, RunsSectioningIsKeptAndTheFilesIsUsedOtherwise) {
    const std::string path = temporary_file("sect.map");
    MapSession run;
    make_cross(run.state);
    run.grid(4, 3, 2);
    run.at(4, 3, 2) = 9;
    run.state.miscel.across = 2;
    run.state.miscel.down = 3;
    run.state.miscel.sectax = 1;
    write_map(run, path);

    MapSession plain;
    // Without a SECT command the file's sectioning is taken: 2 across, 3 down, and sections in 1.
    read_map(plain, path);
    EXPECT_EQ(plain.state.miscel.across, 2);
    EXPECT_EQ(plain.state.miscel.down, 3);
    EXPECT_EQ(plain.state.miscel.sectax, 1);
    EXPECT_EQ(plain.at(4, 3, 2), 9.0f);

    MapSession sectioned;
    sectioned.commands({"SECT 3"});
    // SECT 3 puts the sections in axis 3; across stays 2 and down becomes 1, the axis left over.
    // at(4,3,2) still holds 9, because values land by grid index.
    read_map(sectioned, path);
    EXPECT_EQ(sectioned.state.miscel.sectax, 3);
    EXPECT_EQ(sectioned.state.miscel.across, 2);
    EXPECT_EQ(sectioned.state.miscel.down, 1);
    EXPECT_EQ(sectioned.at(4, 3, 2), 9.0f);
}

TEST(MapFile, StoredReflectionFileCommandsActLikeTypedOnes) {
    const std::string path = temporary_file("aobs.map");
    // "data/", 63 letters and ".hkl" make 72 characters, the full width of a stored name.
    const std::string name = "data/" + std::string(63, 'a') + ".hkl";  // 72 characters
    ASSERT_EQ(name.size(), 72u);
    MapSession run;
    run.commands({"AOBS " + name});
    make_cross(run.state);
    run.grid(2, 1, 1, 5);
    write_map(run, path);
    const auto lines = file_lines(path);
    EXPECT_EQ(lines[line_starting(lines, " Aobsfile")], " Aobsfile  " + name);

    MapSession back;
    read_map(back, path);
    EXPECT_EQ(back.state.cntrol.iaobs, 1);
    // The name read back keeps only its first 60 characters, padded to 72.
    EXPECT_EQ(back.state.acryst.file, fixed_text(name.substr(0, 60), 72));

    MapSession toggled;
    toggled.commands({"AOBS mine.hkl"});
    // With AOBS already typed, the stored Aobsfile record acts as a second AOBS, and the flag ends
    // at 0.
    read_map(toggled, path);
    EXPECT_EQ(toggled.state.cntrol.iaobs, 0);
}

TEST(MapFile, TooManyPointsAcrossAreRefusedOnBothSides) {
    const std::string path = temporary_file("wide.map");
    std::filesystem::remove(path);
    MapSession wide;
    make_cross(wide.state);
    // 201 points across is one more than the writer accepts.
    wide.grid(201, 1, 1);
    wide.state.miscel.across = 1;
    wide.state.miscel.down = 2;
    wide.state.miscel.sectax = 3;
    write_map(wide, path);
    // The writer refuses before creating anything: no file exists, and the log holds only the
    // warning.
    EXPECT_FALSE(std::filesystem::exists(path));
    EXPECT_EQ(wide.log(),
              " MAPOUT> *Warning* Too many points across the page [ 201]. Map will not be output\n");
    // The map is lost: the run ends with status 1. Regression: it ended with status 0.
    EXPECT_TRUE(wide.state.map_file_lost);

    MapSession run;
    make_cross(run.state);
    // 200 points across is the largest count accepted.
    run.grid(200, 1, 1);
    run.state.miscel.across = 1;
    run.state.miscel.down = 2;
    run.state.miscel.sectax = 3;
    write_map(run, path);
    EXPECT_FALSE(run.state.map_file_lost);
    auto lines = file_lines(path);
    const std::size_t limit = line_starting(lines, " Angle 1");
    // The point count of the Angle 1 record starts at column 38; overwriting it with 201 tests the
    // reader's own limit.
    EXPECT_EQ(lines[limit].substr(37), "   200");
    lines[limit].replace(37, 6, "   201");
    write_lines(path, lines);
    MapSession back;
    EXPECT_EQ(
        fatal_lines_of([&] { read_map(back, path); }),
        (std::vector<std::string>{"", " MAPINP> *Fatal* Too many points per line. Map will not be read in",
                                  " PROGRAM ABORT"}));
}

TEST(MapFile, OpenFailures) {
    MapSession run;
    make_cross(run.state);
    run.grid(2, 1, 1, 5);
    const std::string missing = temporary_file("none/folder.map");
    // A folder that does not exist makes the open fail: the writer warns and marks the map lost,
    // while the reader's failure is fatal.
    write_map(run, missing);
    EXPECT_EQ(run.log(), " MAPOUT> *Warning* Error Opening map file : " + missing + "\n");
    EXPECT_TRUE(run.state.map_file_lost);  // the run ends with status 1
    MapSession back;
    EXPECT_EQ(fatal_lines_of([&] { read_map(back, missing); }),
              (std::vector<std::string>{"", " MAPINP> *Fatal* Error opening map file " + missing,
                                        " PROGRAM ABORT"}));
}

TEST(MapFile, ForeignCommandsInAFileAreRefused) {
    const std::string path = temporary_file("foreign.map");
    MapSession run;
    make_cross(run.state);
    run.grid(2, 1, 1, 5);
    write_map(run, path);
    auto lines = file_lines(path);
    const std::size_t stop = line_starting(lines, " Stop");
    // Commands that a map file never holds are put before Stop, together with RADI, whose Radius
    // record the writer does produce.
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(stop),
                 {" PRIN /tmp/elsewhere.prt", " MAPF overwritten.map", " CXTA BTOC 1 2 3", " CNTF plot.ps",
                  " RADI 40"});
    write_lines(path, lines);

    MapSession back;
    read_map(back, path);
    // The print file, map file, CXTA setting and contour file all keep the reading run's values.
    EXPECT_EQ(back.state.lunits.prtfil, fixed_text("kova.prt", 72));
    EXPECT_EQ(back.state.lunits.mapfil, fixed_text(path, 72));
    EXPECT_EQ(back.state.ccryst.nbtoc, 0);
    EXPECT_EQ(back.state.plotss.psfil, std::string(60, ' '));
    EXPECT_FLOAT_EQ(back.state.slimtz.radius, 40.0f);  // a record the writer produces is taken
    const std::string log = back.messages();
    for (const char* refused :
         {"PRIN /tmp/elsewhere.prt", "MAPF overwritten.map", "CXTA BTOC 1 2 3", "CNTF plot.ps"}) {
        EXPECT_NE(log.find(std::string(" MAPINP> *Warning* Not a map file record, refused  > ") + refused +
                           "   IGNORED\n"),
                  std::string::npos)
            << log;
    }
}

TEST(MapFile, DeclaredGridIsCheckedBeforeAnyValueIsStored) {
    const std::string path = temporary_file("grid.map");
    MapSession run;
    make_cross(run.state);
    run.grid(4, 3, 2, 5);
    write_map(run, path);

    // A map area held from before grows to the file's grid and takes the file's values.
    MapSession small;
    // Ten sevens stand for an area held from before; after reading, the area has 4*3*2 = 24 values
    // and no 7 is left.
    small.state.memory.rfmap.assign(10, 7.0f);
    read_map(small, path);
    EXPECT_EQ(small.state.memory.rfmap.size(), 24u);
    EXPECT_EQ(std::count(small.state.memory.rfmap.begin(), small.state.memory.rfmap.end(), 7.0f), 0);

    // A grid beyond the storage limit: refused before any value is stored.
    auto text = file_lines(path);
    // 4 x 3001 x 3001 = 36 024 004 points, against an area of 9 000 000.
    text[line_starting(text, " Angle 2")] = " Angle 2     0.0000  10.0000   5.0000  3001";
    text[line_starting(text, " Angle 3")] = " Angle 3     0.0000  10.0000   5.0000  3001";
    write_lines(path, text);
    MapSession huge;
    huge.state.memory.rfmap.assign(10, 7.0f);
    const auto lines = fatal_lines_of([&] { read_map(huge, path); });
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], " MAPINP> *Fatal* The map grid        4    3001    3001 of file " + path);
    EXPECT_EQ(lines[2], " MAPINP> does not fit the map area of  9000000 points");
    const auto& area = huge.state.memory.rfmap;
    // The first ten slots keep their 7 and every later slot holds not_computed, so the refusal
    // came before any file value was stored.
    EXPECT_EQ(std::count(area.begin(), area.begin() + 10, 7.0f), 10);
    EXPECT_TRUE(std::all_of(area.begin() + 10, area.end(), [](real v) { return v == foundations::not_computed; }));
}

TEST(MapFile, SectionHeaderWithoutThreeDistinctAnglesIsRefused) {
    const std::string path = temporary_file("angles.map");
    MapSession run;
    make_cross(run.state);
    run.grid(2, 2, 2, 5);
    write_map(run, path);
    auto lines = file_lines(path);
    const std::size_t header = line_starting(lines, "  Section");
    // Angle 3 is named both as the section axis and as the down axis, so 1, 3, 3 is not a
    // permutation of the three axes.
    lines[header] = "  Section (in Angle 3) =    1 (with Angle 1 across and Angle 3 down the page)";
    write_lines(path, lines);
    MapSession back;
    const auto message = fatal_lines_of([&] { read_map(back, path); });
    ASSERT_EQ(message.size(), 4u);
    EXPECT_EQ(message[1], " MAPINP> *Fatal* Illegal sectioning information in map file    1   3   3");
    // The file and the record are named, as the map file's other errors name them (the record
    // was not).
    EXPECT_EQ(message[2], " MAPINP> Map file " + path +
                              ": the section axes are not 1, 2 and 3 once each in record " +
                              std::to_string(header + 1) + ", in the header of section 1: \"" +
                              lines[header] + "\"; mend the record or write the file again");
}

TEST(MapFile, ShortOrMalformedFileEndsTheRun) {
    const std::string path = temporary_file("short.map");
    MapSession run;
    make_cross(run.state);
    run.grid(3, 2, 2, 5);
    write_map(run, path);
    const auto lines = file_lines(path);
    struct Case {
        std::vector<std::string> lines;
        const char* what;
    };
    // cut drops the file's last line; bad puts an x into the start value of the Angle 2 record.
    std::vector<std::string> cut(lines.begin(), lines.end() - 1);
    std::vector<std::string> bad = lines;
    bad[line_starting(bad, " Angle 2")] = " Angle 2     x.0000  10.0000   5.0000     2";
    // The damaged record is named by its number and place, not by its text alone.
    const char* damaged =
        "a number does not read in record 7, in the records before the map's first section: \" Angle 2     x.0000  "
        "10.0000   5.0000     2\"; mend the record or write the file again";
    // Angle 2 is record 7: title, kind, angle type, convention, orthogonalization, Angle 1, Angle
    // 2.
    for (const Case& c : {Case{cut, "the file ends too early"}, Case{bad, damaged}}) {
        write_lines(path, c.lines);
        MapSession back;
        const auto message = fatal_lines_of([&] { read_map(back, path); });
        ASSERT_EQ(message.size(), 3u);
        EXPECT_NE(message[1].find(" MAPINP> *Fatal* Error reading map file " + path + ": " + c.what),
                  std::string::npos)
            << message[1];
    }
}

TEST(MapFile, AFileCutAnywhereIsTheReadingErrorNamingIt) {
    // Regression: a file cut inside a header record (Acell, a Bsymmetry card) applied the cut
    // record and ended with an interpreter or symmetry message naming no file; one cut inside the
    // last row was read without a word, the missing values as 0 and a cut "246" as 24. Every
    // prefix of a whole file is refused, but the one that lacks only the last line end.
    const std::string path = temporary_file("whole.map");
    MapSession run;
    run.commands({"TITL A cut map", "ACEL 50 60 70 90 100 90", "ASYM X,Y,Z", "ASYM -X,1/2+Y,-Z",
                  "BCEL 60 70 80 90 90 90", "BSYM X,Y,Z", "BSYM 1/2-X,-Y,1/2+Z", "AOBS a.hkl", "BOBS b.hkl",
                  "RCUT -50 7"});
    make_cross(run.state);
    // With 33 points across, each row takes two lines of 31 and 2 values, so the cuts land inside
    // rows as well as inside header records.
    run.grid(33, 2, 2, 5);
    run.at(33, 2, 2) = 246;
    // -999 at the start of a row must come back as skipped_by_cutoff when the file is whole.
    run.at(1, 2, 2) = -999;
    write_map(run, path);
    const std::string text = file_text(path);
    ASSERT_EQ(text.substr(text.size() - 5), " 246\n");
    for (const char* inside : {" Acell     50.0", " Bsymmetry 1/2-", " Stop", "  Section (in Angle 3) =    2"})
        ASSERT_NE(text.find(inside), std::string::npos) << inside;

    const std::string cut = temporary_file("cut.map");
    const std::string error = " MAPINP> *Fatal* Error reading map file " + cut + ": the file ends too early, ";
    const std::string advice = "; the file looks cut short: copy it again, or run the job that wrote it again";
    const std::string white_space = "the file ends in a line of white space (blanks or tabs) without a line end";
    // Every length from 0 up to two short of the whole file; the prefix that lacks only the final
    // newline is read separately below.
    for (std::size_t length = 0; length + 1 < text.size(); ++length) {
        std::ofstream(cut, std::ios::trunc) << text.substr(0, length);
        MapSession back;
        const std::vector<std::string> lines = fatal_lines_of([&] { read_map(back, cut); });
        ASSERT_EQ(lines.size(), 3u) << "cut after " << length << " characters";
        // A prefix ending in a line of white space (a row's first blanks) is said so.
        const bool white = lines[1].find(white_space) != std::string::npos;
        // The message must either name a trailing line of white space, or start with the early-end
        // error and end with the advice to copy or rerun.
        EXPECT_TRUE(white || (lines[1].starts_with(error) && lines[1].ends_with(advice)))
            << "cut after " << length << " characters: " << lines[1];
    }
    // Only the last line end missing: the whole map.
    std::ofstream(cut, std::ios::trunc) << text.substr(0, text.size() - 1);
    MapSession back;
    read_map(back, cut);
    EXPECT_EQ(back.at(33, 2, 2), 246.0f);
    EXPECT_EQ(back.at(32, 2, 2), 5.0f);
    EXPECT_EQ(back.at(1, 2, 2), foundations::skipped_by_cutoff);
}

TEST(MapFile, TranslationMapRecordsItsTypeAndReadsBackAsOne) {
    const std::string path = temporary_file("tfun.map");
    MapSession run;
    // tftype 2 marks a translation map, and the self flag is cleared as well.
    run.state.tfuncn.tftype = 2;
    run.state.cntrol.iself = 0;
    run.grid(3, 2, 1, 0, {0, 0, 0}, {0.1f, 0.1f, 0.1f});
    std::span<real> map = map_area(run.state);
    std::fill(map.begin(), map.begin() + 6, 0.0f);
    map[4] = 950;
    write_map(run, path);
    const auto lines = file_lines(path);
    // The type is written as a TFUNction record of its own.
    EXPECT_EQ(lines[line_starting(lines, " TFUN")], " TFUNction  2");

    MapSession back;
    read_map(back, path);
    // Regression: the type record was read as a command too short to act, so the map came back
    // as a rotation map.
    EXPECT_EQ(back.state.tfuncn.tftype, 2);
    // itfun stays 0 while the map value at index 4 returns unchanged.
    EXPECT_EQ(back.state.cntrol.itfun, 0);
    EXPECT_EQ(map_area(back.state)[4], 950.0f);
}

TEST(MapFile, FieldsThatWouldOverflowAreWrittenSoThatTheyReadBack) {
    const std::string path = temporary_file("wide_fields.map");
    MapSession run;
    make_cross(run.state);
    run.commands({"BCUT 2 1 1.0E7", "RCUT -10000 20", "PRER 123456 -2345678 1 1.5E9 2 3"});
    // 12000 points on axis 3 at step 0.02 end at 0 + 11999*0.02 = 239.98; axes 1 and 2 have a
    // single point each.
    run.grid(1, 1, 12000, 5, {0, 0, 0}, {1, 1, 0.02f});
    run.state.miscel.across = 1;
    run.state.miscel.down = 2;
    run.state.miscel.sectax = 3;
    run.state.acryst.nrefin = 12345678;
    run.state.miscel.rsrfty = 1;
    run.state.miscel.rsrfv = {Triple{10, 20, 30}, Triple{123456, -0.5f, 0.25f}, Triple{0, 0, 0}};
    write_map(run, path);
    const auto lines = file_lines(path);
    EXPECT_EQ(lines[line_starting(lines, " Angle 3")], " Angle 3     0.0000 239.9800   0.0200 12000");
    const std::size_t stop = line_starting(lines, " Stop");
    // No record up to Stop may hold an asterisk or run past 71 characters, so wide values have to
    // be written in a form that still fits.
    for (std::size_t n = 1; n <= stop; ++n) {
        EXPECT_EQ(lines[n].find('*'), std::string::npos) << lines[n];
        EXPECT_LE(lines[n].size(), 71u) << lines[n];
    }

    MapSession back;
    back.state.cntrol.iself = 0;
    read_map(back, path);
    EXPECT_EQ(back.state.slimtz.ngrid, (std::array<int, 3>{1, 1, 12000}));
    EXPECT_EQ(back.state.acryst.nrefin, 12345678);
    EXPECT_FLOAT_EQ(back.state.bcryst.fmax, 1.0e7f);
    EXPECT_FLOAT_EQ(back.state.slimtz.rcutlo, -10000.0f);
    EXPECT_FLOAT_EQ(back.state.slimtz.rcuthi, 20.0f);
    EXPECT_EQ(back.state.cntrol.iprer, 1);
    const Triple a = back.state.proret.dira;
    const Triple b = back.state.proret.dirb;
    // Six wide values leave room only for three significant digits each.
    EXPECT_NEAR(a[0], 123456.0f, 500.0f);
    EXPECT_NEAR(a[1], -2345678.0f, 5000.0f);
    EXPECT_FLOAT_EQ(a[2], 1.0f);
    EXPECT_NEAR(b[0], 1.5e9f, 1.0e7f);
    EXPECT_EQ(back.state.miscel.rsrfty, 1);
    EXPECT_FLOAT_EQ(back.state.miscel.rsrfv[1][0], 123456.0f);
    EXPECT_FLOAT_EQ(back.state.miscel.rsrfv[1][1], -0.5f);
    EXPECT_EQ(back.at(1, 1, 12000), 5.0f);
}

TEST(MapFile, LongCountsReadBack) {
    const std::string path = temporary_file("counts.map");
    // 999999 and 1000000 sit on either side of the change from six to seven digits, and -5 adds a
    // sign; both reflection counts must return exactly.
    for (const int count : {999999, 1000000, -5}) {
        MapSession run;
        make_cross(run.state);
        run.grid(2, 1, 1, 5);
        run.state.acryst.nrefin = count;
        run.state.bcryst.nbigin = count;
        write_map(run, path);
        MapSession back;
        read_map(back, path);
        EXPECT_EQ(back.state.acryst.nrefin, count);
        EXPECT_EQ(back.state.bcryst.nbigin, count);
    }
}

}  // namespace
}  // namespace kova

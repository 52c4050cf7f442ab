// Tests of the reflection readers: the filters and their listing, the real 1CBS data against an
// independent count, the storage limits and the fatal ends (their record formats:
// record_formats_test; intensities beyond single precision: reflection_intensity_limits_test;
// blank lines and repeated reflections: reflection_repeats_test).
#include "kova/records/reflection_files.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundations/reflections/resolution_shells.hpp"
#include "foundations/reflections/tests/reflection_fixtures.hpp"
#include "kova/records/records.hpp"
#include "kova/tests/reflection_reading.hpp"

namespace foundations {
namespace {

using kova::acryst;
using kova::bcryst;
using kova::ccryst;
using kova::MAXREF;
using kova::memory;
using kova::text_field;
using testing::fatal_lines;
using testing::has_line;
using testing::lines_of;
using testing::ScratchFolder;
using testing::set_cell;
using testing::set_group;

using reading_fixture::accept_everything;
using reading_fixture::cubic;
using reading_fixture::Reading;

// Each filter limit is given a record that sits exactly on it, to show that every limit keeps its
// own value. Of the 12 records, 7 are kept: (1,0,0), (2,0,0), (1,1,0) with sigma 0, (1,0,1) with
// sigma -1, (0,1,1) at fmin, (1,1,1) at fmax, and (0,1,-1). Two are rejected for resolution, one
// for sigma, one for fmin and one for fmax.
TEST(ReflectionReaders, FiltersAcceptEveryLimitItselfAndListTheirCounts) {
    ScratchFolder folder;
    Reading run(cubic, "P1");
    run.a.dmax = 8.0f;  // 1/d**2 = 1/64: (1, 0, 0)
    run.a.dmin = 4.0f;  // 1/d**2 = 1/16: (2, 0, 0)
    run.a.sigcut = 2.0f;
    run.a.fmin = 5.0f;
    run.a.fmax = 100.0f;
    run.a.file =
        text_field(folder.write("f.hkl", {
                                             "   1   0   0   10.00    5.00",  // at dmax, F/sigma = sigcut
                                             "   2   0   0   10.00    5.00",  // at dmin
                                             "   0   0   0   10.00    5.00",  // 1/d**2 = 0
                                             "   3   0   0   10.00    5.00",  // beyond dmin
                                             "   1   1   0    9.99    5.00",  // F/sigma below sigcut
                                             "   1   1   0    6.00    0.00",  // sigma 0: no sigma test
                                             "   1   0   1    6.00   -1.00",  // sigma below 0 likewise
                                             "   0   1   1    5.00    1.00",  // F = fmin
                                             "   1   1   0    4.99    1.00",  // below fmin
                                             "   1   1   1  100.00    1.00",  // F = fmax
                                             "   1   1  -1  100.01    1.00",  // above fmax
                                             "   0   1  -1   50.00    1.00",  // stored as (0, -1, 1)
                                         }));
    // Crystal 1 is crystal A. Its list is stored in the order of the kept records, so entry 6 is
    // (1,1,1) and entry 7 is the folded (0,-1,1).
    run.fobsin(1);
    ASSERT_EQ(run.a.nref, 7);
    const std::string text = run.print.str();
    for (
        const char* line : {
            "                12 reflections total were read in",
            "                 2 reflections were rejected for being outside the resolution range  8.00 - 4.00 Angstroms",
            "                 1 reflections were rejected for F(input) <  2.00 * Sigma(input)",
            "                 1 reflections were rejected for F(input) <     5.00",
            "                 1 reflections were rejected for F(input) >   100.00",
            "                 7 reflections are available for calculation after all the above rejections",
            // The index ranges are those of the file, before folding.
            "                   Minimum and Maximum H, K, L indices    0   0  -1     2   1   1",
            "     Intensity data for crystal A is calculated as Ihkl = Fhkl(input) ** 2.00",
        }) {
        EXPECT_TRUE(has_line(text, line)) << line;
    }
    EXPECT_EQ(run.hkl(7), (Hkl{0, -1, 1}));
    // The stored values are intensities F**2 at the default exponent 2: entry 1 has F = 10, giving
    // 100, and entry 6 has F = 100, giving 10000.
    EXPECT_FLOAT_EQ(run.value(1), 100.0f);
    EXPECT_FLOAT_EQ(run.value(6), 10000.0f);
    // The terminal gets only the count of kept reflections, in an 8-column field after the fixed
    // text.
    EXPECT_EQ(run.terminal.str(), " FOBSIN> Number of A crystal reflections        7\n");

    // Without an upper limit there is no upper test and no line for it.
    Reading open(cubic, "P1");
    // The copy carries over crystal A's file and every other limit, so fmax is the only change.
    // Setting it to 0 switches the upper test off, and (1,1,-1) with F = 100.01 is now kept too: 8
    // reflections.
    open.a = run.a;
    open.a.fmax = 0.0f;
    open.fobsin(1);
    EXPECT_EQ(open.a.nref, 8);
    EXPECT_EQ(open.print.str().find("F(input) >"), std::string::npos);
}

// The whole print listing of a two-record file is compared line by line. This fixes the column
// layout, the completeness figure and the shell table.
TEST(ReflectionReaders, ListingOfASmallFileColumnForColumn) {
    ScratchFolder folder;
    Reading run(cubic, "P1");
    run.a.dmax = 8.0f;
    run.a.dmin = 4.0f;
    // Two shells split the range between dmax and dmin into equal steps of 1/d**3. The first
    // boundary is ((1/512 + 1/64)/2)**(-1/3) = (1024/9)**(1/3) ≈ 4.85 A. So (1,0,0) at d = 8 falls
    // in shell 1 and (1,1,1) at d ≈ 4.62 falls in shell 2.
    run.shells.nshell = 2;
    const std::string name =
        folder.write("small.hkl", {"   1   0   0   10.00    1.00", "   1   1   1   20.00    1.00"});
    run.a.file = text_field(name);
    run.fobsin(1);
    // The file name is printed padded to the 72-column width of the file field.
    const std::string blank72(72 - name.size(), ' ');
    const std::vector<std::string> expected = {
        "",
        "",
        "1",
        "TITLE" + std::string(127, ' '),
        "",
        "",
        "     Reading Reflection Data for Crystal A",
        "",
        "",
        "          Reading from reflection file           -- " + name + blank72,
        "",
        "          Reading format (h, k, l, F, sig     )  -- (3I4, 3F8.2)" + std::string(60, ' '),
        "",
        "",
        "     After Reading Through the Reflection File --",
        "",
        "",
        "                 2 reflections total were read in",
        "                 0 reflections were rejected for being outside the resolution range  8.00 - 4.00 Angstroms",
        "                 0 reflections were rejected for F(input) <  1.00 * Sigma(input)",
        "                 0 reflections were rejected for F(input) <     1.00",
        "",
        "                 2 reflections are available for calculation after all the above rejections",
        // 4 pi / 3 (1/4**3 - 1/8**3) * 8**3 / 2 = 14.66 possible reflections in P1.
        "                   This accounts for about  13.6% of the possible reflections (assuming Primitive lattice)",
        "",
        "                   Minimum and Maximum H, K, L indices    1   0   0     1   1   1",
        "",
        "",
        "     Intensity data for crystal A is calculated as Ihkl = Fhkl(input) ** 2.00",
        "",
        "",
        "     Dividing the Reflections Into  2 Shells",
        "",
        "            Shell No.       1         2",
        "            Resolution    4.85      4.00",
        "            No. Refl.       1         1",
        "            Avg. Iobs  0.100E+03 0.400E+03",
        "",
        "            Total Number of Reflections =         2. Overall Average Iobs = 0.2500E+03.",
    };
    EXPECT_EQ(lines_of(run.print.str()), expected);
    // Each shell holds one reflection, so its mean is that reflection's intensity: 100 and 400.
    // Their overall mean is 250.
    EXPECT_EQ(run.shells.shnref[0], 1);
    EXPECT_FLOAT_EQ(run.shells.shavgi[1], 400.0f);
    EXPECT_FLOAT_EQ(run.a.avgint, 250.0f);
}

/// An independent reading of the 1CBS file: whitespace-separated columns, 1/d**2 of the
/// orthorhombic cell in double precision, the filters and the shells recomputed from their
/// definitions.
struct IndependentCount {
    // The count of records read, then the rejections per filter, each counted under the first
    // filter that rejects it, in the listing's order.
    int read = 0;
    int resolution = 0;
    int sigma = 0;
    int low = 0;
    int high = 0;
    // The kept reflections. Large terms are those whose intensity is above bigcut times their own
    // shell's mean.
    int available = 0;
    int large = 0;
    // The count and mean intensity of each of the 10 shells, indexed from 0. An empty shell's mean
    // is 0.
    std::vector<int> shell_count;
    std::vector<double> shell_mean;
    double mean = 0;

    IndependentCount(const std::string& file, double dmax, double dmin, double sigcut, double fmin,
                     double fmax, double bigcut) {
        // The edges of the orthorhombic 1CBS cell, the same cell the test gives its Reading.
        const double a = 45.65, b = 47.56, c = 77.61;
        // The shell boundaries are spaced evenly in 1/d**3, which gives shells of equal volume in
        // reciprocal space. So the two ends are kept as cubes.
        const double lo = 1 / (dmax * dmax * dmax);
        const double hi = 1 / (dmin * dmin * dmin);
        std::vector<double> limits;
        // Each boundary is taken back from 1/d**3 to 1/d**2 by the 2/3 power. With the defaults
        // dmax 10, dmin 3.5, the first one is (0.001 + 0.0022324)**(2/3) ≈ 0.02185, that is d ≈
        // 6.77 A.
        for (int j = 1; j <= 10; ++j) limits.push_back(std::pow(lo + j * (hi - lo) / 10, 2.0 / 3.0));
        limits.back() += 1e-6;
        // A reflection goes into the first shell whose upper boundary in 1/d**2 is at least its
        // own. Anything beyond the last boundary goes to shell 10.
        auto shell = [&](double s) {
            for (std::size_t j = 0; j < 10; ++j)
                if (limits[j] >= s) return j;
            return std::size_t{9};
        };
        shell_count.assign(10, 0);
        std::vector<double> sums(10, 0.0);
        struct Kept {
            double s;
            double intensity;
        };
        std::vector<Kept> kept;
        std::ifstream in(file);
        int h, k, l;
        double f, sig;
        // The file is read as free-form whitespace-separated numbers, not through the
        // Fortran-style format. A bug in the reader's format handling therefore cannot also hide
        // here. Reading stops at the first record that does not parse.
        while (in >> h >> k >> l >> f >> sig) {
            read += 1;
            const double s = h * h / (a * a) + k * k / (b * b) + l * l / (c * c);
            // The tests keep their limits inclusive, as the reader does. A sigma of 0 or less
            // skips the sigma test. An fmax of 0 switches the upper test off.
            if (s < 1 / (dmax * dmax) || s > 1 / (dmin * dmin)) {
                resolution += 1;
            } else if (sig > 0 && f / sig < sigcut) {
                sigma += 1;
            } else if (f < fmin) {
                low += 1;
            } else if (fmax > 0 && f > fmax) {
                high += 1;
            } else {
                available += 1;
                shell_count[shell(s)] += 1;
                // Intensity is F squared, the default exponent 2.
                sums[shell(s)] += f * f;
                kept.push_back({s, f * f});
            }
        }
        double total = 0;
        for (std::size_t j = 0; j < 10; ++j) {
            total += sums[j];
            shell_mean.push_back(shell_count[j] ? sums[j] / shell_count[j] : 0.0);
        }
        mean = total / available;
        // The test is strict: a reflection exactly at bigcut times its shell mean is not a large
        // term.
        for (const Kept& r : kept)
            if (r.intensity > bigcut * shell_mean[shell(r.s)]) large += 1;
    }
};

// The listing's counts are right-aligned so that they end in column 18. For example, 12 becomes 16
// blanks followed by "12".
std::string count_line(int n, const std::string& tail) {
    char number[16];
    std::snprintf(number, sizeof number, "%9d", n);
    return std::string(9, ' ') + number + tail;
}

TEST(ReflectionReaders, RealDataAgreeWithAnIndependentCount) {
    struct Case {
        real dmax, dmin, sigcut, fmin, fmax;
    };
    const Case cases[] = {
        {10.0f, 3.5f, 1.0f, 1.0f, 0.0f},     // the defaults
        {8.0f, 2.0f, 3.0f, 20.0f, 1500.0f},  // every filter at work
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dmin);
        ScratchFolder folder;
        const std::string file = folder.copy("1cbs_fobs.hkl");
        Reading run({45.65f, 47.56f, 77.61f, 90, 90, 90}, "P212121");
        run.a.dmax = c.dmax;
        run.a.dmin = c.dmin;
        run.a.sigcut = c.sigcut;
        run.a.fmin = c.fmin;
        run.a.fmax = c.fmax;
        run.a.file = text_field(file);
        run.a.format = text_field("(3I4,2F8.2)");
        run.fobsin(1);
        // 1.5 is the factor bobsin uses, as its listing line "I >  1.50 * I(average)" shows.
        const IndependentCount expected(file, c.dmax, c.dmin, c.sigcut, c.fmin, c.fmax, 1.5);
        // The 14540 is the record count of the copied data file. It is checked so that a shortened
        // copy shows up here and not as a count mismatch.
        EXPECT_EQ(expected.read, 14540);
        const std::string text = run.print.str();
        EXPECT_TRUE(has_line(text, count_line(expected.read, " reflections total were read in")));
        char sigma_tail[64];
        std::snprintf(sigma_tail, sizeof sigma_tail,
                      " reflections were rejected for F(input) < %5.2f * Sigma(input)",
                      static_cast<double>(c.sigcut));
        EXPECT_TRUE(has_line(text, count_line(expected.sigma, sigma_tail)));
        EXPECT_TRUE(has_line(text, count_line(expected.available,
                                              " reflections are available for calculation after "
                                              "all the above rejections")));
        const std::vector<std::string> lines = lines_of(text);
        int resolution = -1;
        int low = -1;
        int high = -1;
        for (const auto& line : lines) {
            if (line.find("outside the resolution range") != std::string::npos)
                resolution = std::stoi(line.substr(9, 9));
            // The fmin line and the sigma line both contain "F(input) < ". Only the fmin line
            // lacks "Sigma".
            if (line.find("F(input) < ") != std::string::npos && line.find("Sigma") == std::string::npos)
                low = std::stoi(line.substr(9, 9));
            if (line.find("F(input) > ") != std::string::npos) high = std::stoi(line.substr(9, 9));
        }
        EXPECT_EQ(resolution, expected.resolution);
        EXPECT_EQ(low, expected.low);
        // -1 means the line was never found, which is the expected result when fmax is 0.
        EXPECT_EQ(high, c.fmax > 0 ? expected.high : -1);
        ASSERT_EQ(run.a.nref, expected.available);
        for (std::size_t j = 0; j < 10; ++j) {
            EXPECT_EQ(run.shells.shnref[j], expected.shell_count[j]) << "shell " << j + 1;
            // The reader sums in real, while these means are doubles, so agreement is checked to a
            // relative 1e-5 and not exactly.
            EXPECT_NEAR(run.shells.shavgi[j], expected.shell_mean[j], 1e-5 * expected.shell_mean[j]) << j + 1;
        }
        EXPECT_NEAR(run.a.avgint, expected.mean, 1e-5 * expected.mean);
        // Completeness: 4 pi / 3 (1/dmin**3 - 1/dmax**3) V / 2 / 4 reflections are possible.
        const double possible =
            4 * M_PI / 3 * (std::pow(c.dmin, -3.0) - std::pow(c.dmax, -3.0)) * 45.65 * 47.56 * 77.61 / 2 / 4;
        for (const auto& line : lines) {
            if (line.find("possible reflections") == std::string::npos) continue;
            // The percentage sits in columns 44 to 48, printed to one decimal and capped at 100.
            // The 0.051 tolerance covers that rounding.
            EXPECT_NEAR(std::stod(line.substr(43, 5)), std::min(100.0, 100 * expected.available / possible),
                        0.051);
        }
        // Dropping the first 10 of count_line's 18 characters leaves the 8-column count field the
        // terminal line uses.
        EXPECT_EQ(run.terminal.str(), " FOBSIN> Number of A crystal reflections " +
                                          count_line(expected.available, "").substr(10) + "\n");

        // Crystal B's reading of the same file keeps the reflections above 1.5 times their shell mean.
        Reading large({45.65f, 47.56f, 77.61f, 90, 90, 90}, "P212121");
        // bobsin takes its resolution limits from crystal A's record, so A's record is copied in
        // whole. Only B's file, format and F limits are set on B.
        large.a = run.a;
        large.b.file = run.a.file;
        large.b.format = run.a.format;
        large.b.sigcut = c.sigcut;
        large.b.fmin = c.fmin;
        large.b.fmax = c.fmax;
        large.bobsin();
        EXPECT_EQ(large.b.nbig, expected.large);
        // bobsin keeps the large terms sorted by intensity from the largest down.
        for (std::size_t i = 1; i < static_cast<std::size_t>(large.b.nbig); ++i)
            ASSERT_GE(large.work.bint[i - 1], large.work.bint[i]) << "entry " << i + 1;
        EXPECT_EQ(large.terminal.str(), " BOBSIN> Number of B crystal reflections " +
                                            count_line(expected.available, "").substr(10) + "\n" +
                                            " BOBSIN> Number of B crystal large terms " +
                                            count_line(expected.large, "").substr(10) + "\n");
    }
}

/// The indices of reflection i (0-based) of a long file, each (h, k, l) another, with l > 0 (no two
/// Friedel mates), in the columns of (3I4).
std::string distinct_index(int i) {
    char text[16];
    // h runs from -100 to 99, k from 0 to 99, and l steps up by one every 20000 entries, starting
    // at 1. No two indices are alike and none are Friedel mates. For i = MAXREF = 500000 this
    // gives (-100, 0, 26), which still fits (3I4).
    std::snprintf(text, sizeof text, "%4d%4d%4d", i % 200 - 100, i / 200 % 100, i / 20000 + 1);
    return text;
}

/// A reading of crystals in the 8 A cubic cell of P1 that accepts every resolution.
Reading wide_resolution() {
    Reading run(cubic, "P1");
    run.a.dmax = 1000.0f;
    run.a.dmin = 0.01f;
    return run;
}

// A file of exactly MAXREF distinct kept reflections fills the list. The extra record, with F
// below the default fmin of 1.00, is rejected and so does not count against the limit.
TEST(ReflectionReaders, HoldAtMostMAXREFReflections) {
    ScratchFolder folder;
    const std::string name = (folder.path() / "many.hkl").string();
    {
        std::ofstream out(name);
        for (int i = 0; i < MAXREF; ++i) out << distinct_index(i) << "   10.00    1.00\n";
        out << distinct_index(MAXREF) << "    0.50    1.00\n";  // below fmin
    }
    Reading run = wide_resolution();
    run.a.file = text_field(name);
    run.fobsin(1);
    EXPECT_EQ(run.a.nref, MAXREF);

    // Regression: the limit counted the repeats of a reflection as reflections of their own.
    {
        std::ofstream out(name, std::ios::app);
        out << distinct_index(0) << "   20.00    1.00\n";  // itself again
        // distinct_index(1) is (-99, 0, 1), so (99, 0, -1) is its Friedel mate.
        out << "  99   0  -1   20.00    1.00\n";           // the Friedel mate of distinct_index(1)
    }
    Reading repeats = wide_resolution();
    repeats.a.file = text_field(name);
    repeats.fobsin(1);
    EXPECT_EQ(repeats.a.nref, MAXREF);
    EXPECT_TRUE(has_line(repeats.print.str(),
                         "                 2 reflections were rejected as repeats of a reflection read before"));
    // The first record of distinct_index(0) gave F = 10, so the kept value is 100, not the 400 of
    // the repeat.
    EXPECT_FLOAT_EQ(repeats.value(1), 100.0f);  // the first given is kept

    {
        std::ofstream out(name, std::ios::app);
        // This makes MAXREF + 1 distinct reflections that pass every filter, which is one too
        // many.
        out << distinct_index(MAXREF + 1) << "   10.00    1.00\n";
    }
    Reading over = wide_resolution();
    over.a.file = text_field(name);
    EXPECT_EQ(
        fatal_lines([&] { over.fobsin(1); }),
        (std::vector<std::string>{
            "", " FOBSIN> *Fatal* Number of reflections exceeds the maximum [   500000]", " PROGRAM ABORT"}));
    // The limit is tested before the second pass: nothing was stored.
    EXPECT_EQ(over.a.nref, 0);
    // The work area is never allocated, because the count fails before anything is stored.
    EXPECT_TRUE(over.work.apack.empty());
}

// With one shell, the mean intensity is (100 + 1 + 1) / 3 = 34, and 1.5 times that is 51. So each
// F = 10 record (intensity 100) is a large term, giving MAXBIG + 1 of them. The weak records with
// F = 1.00 sit exactly at the default fmin and are kept, which holds the mean down.
TEST(ReflectionReaders, HoldAtMostMAXBIGLargeTerms) {
    // 250001 strong reflections among twice as many weak ones: each strong one is a large term.
    ScratchFolder folder;
    const std::string name = (folder.path() / "strong.hkl").string();
    {
        std::ofstream out(name);
        for (int i = 0; i <= MAXBIG; ++i) {
            out << distinct_index(3 * i) << "   10.00    1.00\n"
                << distinct_index(3 * i + 1) << "    1.00    0.10\n"
                << distinct_index(3 * i + 2) << "    1.00    0.10\n";
        }
    }
    Reading run = wide_resolution();
    run.shells.nshell = 1;
    run.b.file = text_field(name);
    EXPECT_EQ(fatal_lines([&] { run.bobsin(); }),
              (std::vector<std::string>{
                  "", " BOBSIN> *Fatal* NBIG [   250001] is zero or greater than MAXBIG [   250000]",
                  " PROGRAM ABORT"}));
}

TEST(ReflectionReaders, IntensityFilesSkipTheirHeaderAndUseExponentOne) {
    ScratchFolder folder;
    const std::vector<std::string> records = {"header one", "header two", "header three",
                                              "   1   0   0     250      10", "   1   1   0    1234      10"};
    Reading run(cubic, "P1");
    run.a.file = text_field(folder.write("i.hkl", records));
    // "H" selects the intensity layout: three header records, then (3i4, 2f8.0). The listing shows
    // this in place of the format field.
    run.a.format = text_field("H");
    run.fobsin(1);
    ASSERT_EQ(run.a.nref, 2);
    // Intensities are stored as read, that is with exponent 1, not squared.
    EXPECT_FLOAT_EQ(run.value(1), 250.0f);
    EXPECT_FLOAT_EQ(run.value(2), 1234.0f);
    // Crystal A's record keeps its exponent. Only the listing and the stored values use 1.
    EXPECT_FLOAT_EQ(run.a.power, 2.0f);  // crystal A's exponent is kept
    EXPECT_TRUE(has_line(run.print.str(),
                         "     Intensity data for crystal A is calculated as Ihkl = Fhkl(input) ** 1.00"));
    EXPECT_TRUE(has_line(run.print.str(), "          Reading format (h, k, l, F, sig     )  -- (3i4, 2f8.0)" +
                                              std::string(60, ' ')));

    // Crystal B stores the exponent 1.
    Reading b(cubic, "P1");
    b.b.file = run.a.file;
    b.b.format = text_field("H");
    b.settings.bigcut = 1.0f;
    // With bigcut 1 the threshold is the mean (250 + 1234) / 2 = 742, which only 1234 exceeds.
    b.shells.nshell = 1;  // mean 742: only 1234 is large
    b.bobsin();
    EXPECT_FLOAT_EQ(b.b.power, 1.0f);
    EXPECT_EQ(b.b.nbig, 1);
    EXPECT_FLOAT_EQ(b.work.bint[0], 1234.0f);

    // A file of intensities cut short in its header holds no reflection.
    Reading empty(cubic, "P1");
    empty.a.file = text_field(folder.write("short.hkl", {"header one", "header two"}));
    empty.a.format = text_field("H");
    // The two records are used up as header, so nothing is left to read as a reflection.
    EXPECT_EQ(fatal_lines([&] { empty.fobsin(1); }),
              (std::vector<std::string>{"", " FOBSIN> *Fatal* No reflections available for crystal A",
                                        " PROGRAM ABORT"}));
}

// In phased mode the amplitude is stored unsquared, although the listing still names the exponent
// 2.
TEST(ReflectionReaders, PhasedModeStoresAmplitudesAndShowsTheExponent) {
    ScratchFolder folder;
    Reading run(cubic, "P1");
    run.settings.phased = true;
    run.a.file = text_field(folder.write(
        "p.hkl", {"   1   0   0   10.00    1.00   30.00", "   1   1  -1   20.00    1.00   60.00"}));
    run.fobsin(1);
    ASSERT_EQ(run.a.nref, 2);
    EXPECT_FLOAT_EQ(run.value(1), 10.0f);
    EXPECT_FLOAT_EQ(run.value(2), 20.0f);
    EXPECT_FLOAT_EQ(run.phase(1), 30.0f);
    // (1,1,-1) has a negative l, so it is stored as its Friedel mate (-1,-1,1) with the phase
    // negated: 60 becomes -60.
    EXPECT_FLOAT_EQ(run.phase(2), -60.0f);
    EXPECT_EQ(run.hkl(2), (Hkl{-1, -1, 1}));
    EXPECT_TRUE(has_line(run.print.str(),
                         "     Intensity data for crystal A is calculated as Ihkl = Fhkl(input) ** 2.00"));
    EXPECT_TRUE(has_line(run.print.str(), "          Reading format (h, k, l, F, sig, phi)  -- (3I4, 3F8.2)" +
                                              std::string(60, ' ')));
}

// With fast set, fobsin picks crystal A's large terms into the B list. The terminal names this
// step GTNBIG.
TEST(ReflectionReaders, FastFunctionSelectsTheLargeTermsInFileOrder) {
    ScratchFolder folder;
    Reading run(cubic, "P1");
    run.settings.fast = true;
    run.settings.bigcut = 1.0f;
    run.shells.nshell = 1;
    run.a.file =
        text_field(folder.write("f.hkl", {"   1   0   0    1.00    0.10", "   1   1   0    3.00    0.10",
                                          "   1   1   1    1.00    0.10", "   0   1   1    4.00    0.10"}));
    run.fobsin(1);
    // Mean intensity 27/4: the terms 9 and 16 are large, in the order of the file.
    ASSERT_EQ(run.b.nbig, 2);
    EXPECT_EQ(run.work.bhkl[0], (Hkl{1, 1, 0}));
    EXPECT_EQ(run.work.bhkl[1], (Hkl{0, 1, 1}));
    EXPECT_EQ(run.terminal.str(),
              " FOBSIN> Number of A crystal reflections        4\n"
              " GTNBIG> Number of A crystal large terms        2\n");
}

// Equal intensities keep their file order in the descending sort. The B record's avgint ends up as
// the mean of the large terms alone: (16 + 16) / 2 = 16. The 40.00% is 2 of 5.
TEST(ReflectionReaders, CrystalBKeepsItsLargeTermsInDescendingOrder) {
    ScratchFolder folder;
    Reading run(cubic, "P1");
    run.shells.nshell = 1;
    run.b.file =
        text_field(folder.write("b.hkl", {
                                             "   1   0   0    1.00    0.10",
                                             "   1   1  -1    4.00    0.10",  // folded to (-1, -1, 1)
                                             "   1   1   0    3.00    0.10",
                                             "   2   0   0    4.00    0.10",
                                             "   2   1   0    1.00    0.10",
                                         }));
    run.bobsin();
    // Mean of F**2 is 43/5 = 8.6; above 12.9: 16, 16 (file order) and nothing else.
    ASSERT_EQ(run.b.nbig, 2);
    EXPECT_EQ(run.work.bhkl[0], (Hkl{-1, -1, 1}));
    EXPECT_EQ(run.work.bhkl[1], (Hkl{2, 0, 0}));
    EXPECT_FLOAT_EQ(run.b.avgint, 16.0f);
    const std::string text = run.print.str();
    for (const char* line : {
             "     Reading Reflection Data for Crystal B ",
             "     Intensity of crystal B is calculated as  Ihkl = Fhkl(input) ** 2.00",
             "     Reflections with I >  1.50 * I(average) will be saved as the large terms for crystal B",
             "        2 strong reflections will be used in the calculation",
             "     This accounts for about 40.00% of the available data of crystal B",
             "     Dividing the Large Terms Into  1 Shells",
             "            Minimum and maximum indices   -1   2      -1   0       0   1",
         }) {
        EXPECT_TRUE(has_line(text, line)) << line;
    }
    // The B list's index ranges replace crystal A's.
    EXPECT_EQ(run.a.hklmm, (std::array<std::array<int, 3>, 2>{{{-1, -1, 0}, {2, 0, 1}}}));

    // Nothing above the factor times its shell mean ends the run.
    Reading flat(cubic, "P1");
    // Both intensities are 4, so the threshold of 1.5 * 4 = 6 leaves no large term, and a count of
    // 0 is fatal.
    flat.b.file = text_field(
        folder.write("flat.hkl", {"   1   0   0    2.00    0.10", "   1   1   0    2.00    0.10"}));
    EXPECT_EQ(fatal_lines([&] { flat.bobsin(); }),
              (std::vector<std::string>{
                  "", " BOBSIN> *Fatal* NBIG [        0] is zero or greater than MAXBIG [   250000]",
                  " PROGRAM ABORT"}));
}

TEST(ReflectionReaders, CrystalCIsReadWithoutPhasesIntoACleanList) {
    ScratchFolder folder;
    Reading run(cubic, "P1");
    run.shells.nshell = 1;
    run.settings.phased = true;  // crystal C is never read with phases: five fields suffice
    run.c.format = text_field("(3I4, 2F8.2)");
    run.c.file =
        text_field(folder.write("c.hkl", {"   1   0   0    1.00    0.10", "   1   1   0    5.00    0.10"}));
    // The C list is first filled with a non-empty value to show that cobsin clears every one of
    // the MAXBIG entries, not just the ones it writes.
    run.work.cint.assign(MAXBIG, 123.0f);
    run.work.chkl.assign(MAXBIG, Hkl{});
    // Intensities 1 and 25 give a mean of 13 and a threshold of 19.5, so only 25 is kept.
    run.cobsin();
    ASSERT_EQ(run.c.nbig, 1);
    EXPECT_FLOAT_EQ(run.work.cint[0], 25.0f);
    EXPECT_EQ(run.work.cint[1], empty_large_term);
    EXPECT_EQ(run.work.cint[MAXBIG - 1], empty_large_term);
    EXPECT_EQ(run.terminal.str(),
              " COBSIN> Number of C crystal reflections        2\n"
              " COBSIN> Number of C crystal large terms        1\n");
}

TEST(ReflectionReaders, FatalEndsNameTheFile) {
    ScratchFolder folder;
    const std::string missing = (folder.path() / "none.hkl").string();
    Reading a(cubic, "P1");
    a.a.file = text_field(missing);
    EXPECT_EQ(fatal_lines([&] { a.fobsin(1); }),
              (std::vector<std::string>{
                  "", " FOBSIN> *Fatal* Error opening A crystal reflection file " + text_field(missing),
                  " PROGRAM ABORT"}));
    Reading b(cubic, "P1");
    b.b.file = text_field(missing);
    EXPECT_EQ(
        fatal_lines([&] { b.bobsin(); }),
        (std::vector<std::string>{"", " BOBSIN> *Fatal* Error opening reflection file " + text_field(missing),
                                  " PROGRAM ABORT"}));
    Reading c(cubic, "P1");
    c.c.file = text_field(folder.write("c.hkl", {"   1   0   0    1.00    0.10"}));
    // "C" has no layout of its own for cobsin. It is parsed as a format and fails on the first
    // record.
    c.c.format = text_field("C");
    EXPECT_EQ(fatal_lines([&] { c.cobsin(); }),
              (std::vector<std::string>{
                  "", " COBSIN> *Fatal* Error reading reflection file " + c.c.file,
                  " COBSIN> Record 1 of format C: the format does not parse (must begin with '(' at column 1)",
                  " PROGRAM ABORT"}));
    Reading none(cubic, "P1");
    // In the 8 A cell, (9,9,9) lies at d = 8 / sqrt(243) ≈ 0.51 A, outside the resolution range,
    // so no reflection is left.
    none.b.file = text_field(folder.write("far.hkl", {"   9   9   9    1.00    0.10"}));
    EXPECT_EQ(fatal_lines([&] { none.bobsin(); }),
              (std::vector<std::string>{"", " BOBSIN> *Fatal* No reflections available from crystal B",
                                        " PROGRAM ABORT"}));
    // An index beyond the packing range ends the run in the packing.
    Reading wide(cubic, "P1");
    wide.a.dmax = 1000.0f;
    wide.a.dmin = 0.001f;
    // Only the second line of the fatal end is checked. The index 251 is refused by the packing,
    // not by the reader's own tests.
    wide.a.file = text_field(folder.write("wide.hkl", {" 251   0   0    1.00    0.10"}));
    EXPECT_EQ(fatal_lines([&] { wide.fobsin(1); }).at(1),
              " PAKHKL> *Fatal* Can not pack this index -   251    0    0");
}

// The record adapters keep what the library's list routines leave to the caller: the counts before
// an expansion, the list areas and the merged count.
TEST(ReflectionFileAdapters, ExpansionsKeepTheCountsBeforeThemAndMergesSetTheCount) {
    spgcym symmetry;
    for (int crystal = 1; crystal <= 3; ++crystal) set_group(symmetry, crystal, "P2");
    std::ostringstream print;
    std::ostringstream terminal;
    memory work;
    acryst a;
    kova::allocate_a_list(work);
    work.apack[0] = pakhkl({1, 2, 3});  // in P2 also (-1, 2, -3), folded to (1, -2, 3)
    work.aint[0] = 10.0f;
    a.nref = 1;
    xxpand cube;
    // expand records in nrefin the count it started from, and in nref the count after adding
    // symmetry equivalents.
    kova::expand(1, a, work, cube, symmetry, false, false, print, terminal);
    EXPECT_EQ(a.nrefin, 1);
    EXPECT_EQ(a.nref, 2);

    bcryst b;
    kova::allocate_b_list(work);
    work.bhkl[0] = {1, 2, 3};
    work.bint[0] = 10.0f;
    b.nbig = 1;
    // expanb and expanc do the same for the B and C lists, with nbigin and nbig.
    kova::expanb(b, work, symmetry, false, "TITLE", print, terminal);
    EXPECT_EQ(b.nbigin, 1);
    EXPECT_EQ(b.nbig, 2);
    EXPECT_EQ(work.bhkl[1], (Hkl{1, -2, 3}));

    ccryst c;
    kova::allocate_c_list(work);
    work.chkl[0] = {1, 2, 3};
    work.cint[0] = 4.0f;
    c.nbig = 1;
    kova::expanc(c, work, symmetry, "TITLE", print, terminal);
    EXPECT_EQ(c.nbigin, 1);
    EXPECT_EQ(c.nbig, 2);

    // Three entries, two distinct indices: the count becomes 2, first values summed.
    work.apack[0] = 5;
    work.apack[1] = 3;
    work.apack[2] = 5;
    work.aint[0] = 1.0f;
    work.aint[1] = 2.0f;
    work.aint[2] = 3.0f;
    int ntfref = 3;
    kova::refsum(work, ntfref, 1);
    EXPECT_EQ(ntfref, 2);
    EXPECT_EQ(work.apack[0], 3);
    EXPECT_EQ(work.aint[0], 2.0f);
    EXPECT_EQ(work.apack[1], 5);
    EXPECT_EQ(work.aint[1], 4.0f);
}

// Each reader takes an unphased file in one pass, storing as it counts, and lists, stores and ends
// exactly as when it read the file a second time to store: the transcript of a table of good and
// bad files (listing, terminal, fatal end, the lists kept) is the one the two-pass reader gave,
// committed in data/reflection_reading_transcript.txt (the list once allocated, a pack that needs
// the second pass, the fatal ends before and after the listing among them). Several of its files
// give reflections again as equivalents under P222: those are kept once, with the warning, and
// the summary counts the others as rejected repeats (the transcript's only change since).
TEST(ReflectionReaders, ReadingOnceListsStoresAndEndsAsTwoPassesDid) {
    struct Case {
        const char* name;
        real dmax;
        real dmin;
        const char* format;
        std::vector<std::string> records;
    };
    const std::string plain = "(3I4, 2F8.2)";
    std::vector<std::string> strong_and_weak;
    // This builds 60 records. Every sixth has a strong F of 80 + i, the rest F between 5 and 27,
    // with sigma cycling from 1 to 3. The index periods 7, 5 and 4 make the 60 triples distinct,
    // but several are equivalent under P222.
    for (int i = 0; i < 60; ++i) {
        const int h = 1 + i % 7;
        const int k = -3 + i % 5;
        const int l = -2 + i % 4;
        const double f = (i % 6 == 0) ? 80.0 + i : 5.0 + (i * 37 % 23);
        char line[64];
        std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f", h, k, l, f, 1.0 + (i % 3));
        strong_and_weak.emplace_back(line);
    }
    const std::vector<Case> cases = {
        {"filters", 8.0f, 4.0f, "(3I4, 2F8.2)",
         {"   1   0   0   10.00    5.00", "   2   0   0   10.00    5.00", "   0   0   0   10.00    5.00",
          "   3   0   0   10.00    5.00", "   1   1   0    9.99    5.00", "   1   1   0    6.00    0.00",
          "   1   1   0    6.00   -1.00", "   1   1   0    5.00    1.00", "   1   1   0    0.99    1.00",
          "   1   1   1  100.00    1.00", "   1   1  -1   50.00    2.00", "  -1   1  -1   70.00    2.00"}},
        {"strong and weak", 1000.0f, 1.0f, "(3I4, 2F8.2)", strong_and_weak},
        {"bad amplitude", 1000.0f, 1.0f, "(3I4, 2F8.2)",
         {"   1   0   0   10.00    5.00", "   2   0   0   10.00    5.00", "   2   1   0   1x.00    5.00",
          "   3   0   0   10.00    5.00"}},
        {"real in an index", 1000.0f, 1.0f, "(2I4, F4.1, 2F8.2)",
         {"   1   0 1.0   10.00    5.00"}},
        {"index beyond packing", 1000.0f, 0.001f, "(3I4, 2F8.2)",
         {"   1   0   0   10.00    1.00", " 251   0   0   20.00    1.00", "   2   0   0   30.00    1.00"}},
        {"indices at the packing's edge", 1000.0f, 0.001f, "(3I4, 2F8.2)",
         {"   1   0   0   10.00    1.00", " 250-250 500   20.00    1.00", "-250 250-500   25.00    1.00",
          "   2   0   0   30.00    1.00"}},
        {"none available", 8.0f, 4.0f, "(3I4, 2F8.2)",
         {"   9   9   9   10.00    1.00", "   0   0   0   10.00    1.00"}},
        {"ends within a reflection", 1000.0f, 1.0f, "(3I4, F8.2, /, F8.2)",
         {"   1   0   0   10.00", "    1.00", "   2   0   0   20.00"}},
        {"empty file", 1000.0f, 1.0f, "(3I4, 2F8.2)", {}},
        {"format does not parse", 1000.0f, 1.0f, "(3I4, 2F8.2",
         {"   1   0   0   10.00    1.00"}},
        {"intensities", 1000.0f, 1.0f, "H",
         {"header one", "header two", "header three", "   1   0   0     250      10",
          "   1   1   0    1234      10", "   2   1  -1      40      10"}},
    };
    // fobsin A once more after a first reading: the list is then allocated already.
    enum class Reader { a, a_again, b_fast, b, c };
    const std::vector<std::pair<Reader, const char*>> readers = {{Reader::a, "fobsin A"},
                                                                 {Reader::a_again, "fobsin A after another"},
                                                                 {Reader::b_fast, "fobsin B (fast)"},
                                                                 {Reader::b, "bobsin"},
                                                                 {Reader::c, "cobsin"}};

    ScratchFolder folder;
    // The files are named from the working folder, so that the listings do not hold the scratch
    // folder's name.
    const testing::WorkingFolder here(folder.path());
    // Each case's file takes the first six characters of the case name, for example "strong and
    // weak" becomes strong.hkl. These prefixes differ across all the cases.
    const auto file_of = [](const Case& one) { return std::string(one.name).substr(0, 6) + ".hkl"; };
    for (const Case& one : cases) {
        // All files are written before any reading, so the a_again reader can use strong.hkl
        // whatever case it is running.
        std::ofstream out(file_of(one));
        for (const std::string& record : one.records) out << record << '\n';
    }
    std::ostringstream transcript;
    for (const Case& one : cases) {
        const std::string name = file_of(one);
        for (const auto& [reader, reader_name] : readers) {
            // Each reader starts from a fresh Reading, so one case's lists and listing never carry
            // over into the next.
            Reading run(cubic, "P222");
            run.a.dmax = one.dmax;
            run.a.dmin = one.dmin;
            run.settings.fast = reader == Reader::b_fast;
            run.a.file = run.b.file = run.c.file = text_field(name);
            run.a.format = run.b.format = run.c.format = text_field(one.format);
            transcript << "=== " << one.name << ", " << reader_name << '\n';
            // A fatal end is caught so that the transcript also records the listing, the terminal
            // output and the lists as the failure left them.
            try {
                switch (reader) {
                    case Reader::a: run.fobsin(1); break;
                    case Reader::a_again:
                        // Reading strong.hkl first leaves the A list allocated. The second fobsin
                        // then has to reuse it.
                        run.a.file = text_field("strong.hkl");
                        run.fobsin(1);
                        run.a.file = text_field(name);
                        run.fobsin(1);
                        break;
                    case Reader::b_fast: run.fobsin(2); break;
                    case Reader::b: run.bobsin(); break;
                    case Reader::c: run.cobsin(); break;
                }
                transcript << "--- ended normally\n";
            } catch (const FatalError& error) {
                transcript << "--- fatal end\n";
                for (const std::string& line : error.lines()) transcript << line << '\n';
            }
            transcript << "--- print\n" << run.print.str() << "--- terminal\n" << run.terminal.str();
            // The sizes of the three work areas show whether each list was allocated at all.
            transcript << "--- lists: nref " << run.a.nref << ", nbig " << run.b.nbig << ", C " << run.c.nbig
                       << ", areas " << run.work.apack.size() << ' ' << run.work.bint.size() << ' '
                       << run.work.cint.size() << '\n';
            for (int i = 1; i <= run.a.nref; ++i) {
                const Hkl hkl = run.hkl(i);
                transcript << "A " << hkl[0] << ' ' << hkl[1] << ' ' << hkl[2] << ' ' << run.value(i) << '\n';
            }
            // A negative or zero nbig prints no entries.
            for (std::size_t i = 0; i < static_cast<std::size_t>(std::max(run.b.nbig, 0)); ++i) {
                const Hkl& hkl = run.work.bhkl.at(i);
                transcript << "B " << hkl[0] << ' ' << hkl[1] << ' ' << hkl[2] << ' ' << run.work.bint.at(i) << '\n';
            }
            for (std::size_t i = 0; i < static_cast<std::size_t>(std::max(run.c.nbig, 0)); ++i) {
                const Hkl& hkl = run.work.chkl.at(i);
                transcript << "C " << hkl[0] << ' ' << hkl[1] << ' ' << hkl[2] << ' ' << run.work.cint.at(i) << '\n';
            }
        }
    }
    const std::string expected_name = std::string(KOVA_TEST_DATA) + "/reflection_reading_transcript.txt";
    std::ifstream expected_file(expected_name);
    ASSERT_TRUE(expected_file) << expected_name;
    std::stringstream expected;
    expected << expected_file.rdbuf();
    // The transcript is compared line by line with the committed file, so that a mismatch points
    // at the line that differs.
    EXPECT_EQ(lines_of(transcript.str()), lines_of(expected.str()));
}

}  // namespace
}  // namespace foundations

// Tests of the resolution shells, the shell table, the large-term lists, normalisation, origin
// removal and the completeness estimate.
#include "foundations/reflections/resolution_shells.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/reflections/tests/list_columns.hpp"
#include "foundations/reflections/tests/reflection_fixtures.hpp"

namespace foundations {
namespace {

using testing::fatal_lines;
using testing::has_line;
using testing::LargeTermColumns;
using testing::lines_of;
using testing::ReflectionColumns;
using testing::set_cell;
using testing::set_group;

// A cubic cell of 8 Angstrom: 1/d**2 of (h, k, l) is (h*h + k*k + l*l) / 64, exact in floats.
celdim cubic_cells() {
    celdim cells;
    // Each of crystals 1 to 3 gets the same cell, so a test may pass any of these crystal numbers
    // and get the same 1/d**2 for an index.
    for (int crystal = 1; crystal <= 3; ++crystal) set_cell(cells, crystal, {8, 8, 8, 90, 90, 90});
    return cells;
}

/// Puts a term into a large-term list whose count becomes `count`; phases carried when `phased`.
void insert_term(LargeTermColumns& list, const Hkl& hkl, real value, real phase, int count, bool phased) {
    // The count is set before insert runs, so the view it receives already spans the new term's
    // slot, count - 1, from which the term moves up.
    list.count = count;
    insert(list.view(phased), {hkl, value, phase});
}

TEST(ResolutionShells, ShellsHaveEqualReciprocalVolumeAndTheLastHoldsDmin) {
    dshell shells;
    // dmax 10 and dmin 3.5; the checks below read ten limits, shlim[0] to shlim[9].
    gtdgrd(shells, 10.0f, 3.5f);
    // Equal volumes: the cubes of the shell radii, shlim**1.5, are equally spaced from 1/dmax**3.
    const double lo = 1.0 / 1000.0;
    const double hi = 1.0 / (3.5 * 3.5 * 3.5);
    for (int j = 0; j < 9; ++j) {
        // shlim holds 1/d**2, so the power 1.5 turns a limit into 1/d**3. Shell 1: 0.001 +
        // (0.023324 - 0.001) / 10 = 0.0032324.
        const double edge = std::pow(static_cast<double>(shells.shlim[static_cast<std::size_t>(j)]), 1.5);
        EXPECT_NEAR(edge, lo + (j + 1) * (hi - lo) / 10, 1e-6 * hi) << "shell " << j + 1;
    }
    // The last limit is 1/dmin**2 plus 1e-6, so a reflection computed at exactly dmin still lands
    // at or below it, as the next check shows.
    EXPECT_NEAR(shells.shlim[9], 1.0 / 12.25 + 1.0e-6, 2e-8);

    // A reflection exactly at 3.5 Angstrom (cell edge 3.5, index (1, 0, 0)) lies in the last shell.
    celdim cells;
    set_cell(cells, 1, {3.5f, 3.5f, 3.5f, 90, 90, 90});
    // gtresl takes h, k, l, the crystal and the cells; here it gives 1/12.25, the dmin value
    // itself. Shell indices are 0-based, so 9 is the tenth and last shell.
    EXPECT_EQ(shell_index(shells, gtresl(1, 0, 0, 1, cells)), 9);
    // Beyond the last limit (another crystal's cell) still counts in the last shell.
    EXPECT_EQ(shell_index(shells, 1.0f), 9);
    EXPECT_EQ(shell_index(shells, 0.0f), 0);
    // A value equal to a limit belongs to the shell that limit closes: the limits are inclusive
    // upper bounds.
    EXPECT_EQ(shell_index(shells, shells.shlim[3]), 3);
}

TEST(ResolutionShells, TableListsCountsMeansAndTheOverallMean) {
    dshell shells;
    shells.nshell = 3;
    // Limits are 1/d**2 but print as d: 1/100, 1/25 and 1/16 give the 10.00, 5.00 and 4.00 of the
    // Resolution row.
    shells.shlim = {1.0f / 100, 1.0f / 25, 1.0f / 16};
    ShellSums sums;
    // add takes a 0-based shell index and a value; shell 3 is left without reflections.
    sums.add(0, 5.5f);
    sums.add(1, 1000.0f);
    sums.add(1, 1469.0f);
    const ShellTable table = shell_statistics(sums, 3);
    // (1000 + 1469) / 2 = 1234.5, which prints rounded as 0.123E+04.
    EXPECT_FLOAT_EQ(table.mean[1], 1234.5f);
    // An empty shell's mean is 0 rather than 0/0, and it prints as 0.000E+00.
    EXPECT_EQ(table.mean[2], 0.0f);
    std::ostringstream print;
    // The overall mean weighs each reflection, not each shell: (5.5 + 1000 + 1469) / 3 = 824.83,
    // printed 0.8248E+03, and the total is the sum of the counts 1 + 2 + 0.
    write_shell_table(print, shells, table, ShellHeading::reflections);
    EXPECT_EQ(lines_of(print.str()),
              (std::vector<std::string>{
                  "",
                  "",
                  "     Dividing the Reflections Into  3 Shells",
                  "",
                  "            Shell No.       1         2         3",
                  "            Resolution   10.00      5.00      4.00",
                  "            No. Refl.       1         2         0",
                  "            Avg. Iobs  0.550E+01 0.123E+04 0.000E+00",
                  "",
                  "            Total Number of Reflections =         3. Overall Average Iobs = 0.8248E+03.",
              }));
    std::ostringstream large;
    // The heading choice changes the title's noun; only the title line is checked here.
    write_shell_table(large, shells, table, ShellHeading::large_terms);
    EXPECT_EQ(lines_of(large.str()).at(2), "     Dividing the Large Terms Into  3 Shells");
}

TEST(LargeTerms, InsertKeepsDescendingOrderWithTiesAfterStoredValues) {
    LargeTermColumns work;
    // Three fives and two threes test the tie rule: equal values keep their arrival order.
    const real values[] = {5, 3, 5, 1, 5, 3};
    int count = 0;
    // The count rises by one per call, so each term enters at the end and moves up only past
    // smaller values.
    for (int i = 0; i < 6; ++i) insert_term(work, {i, 0, 0}, values[i], 0.0f, ++count, false);
    // h records arrival order: the fives came at 0, 2 and 4, the threes at 1 and 5.
    const int expected_h[] = {0, 2, 4, 1, 5, 3};
    const real expected_value[] = {5, 5, 5, 3, 3, 1};
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(work.indices[i][0], expected_h[i]) << "entry " << i + 1;
        EXPECT_EQ(work.values[i], expected_value[i]) << "entry " << i + 1;
    }
    // A term below every stored one goes to the end, whatever the slot held before.
    work.values[6] = 1.0e9f;
    insert_term(work, {9, 9, 9}, 0.5f, 0.0f, ++count, false);
    EXPECT_EQ(work.indices[6], (Hkl{9, 9, 9}));
    EXPECT_EQ(work.values[6], 0.5f);
}

TEST(LargeTerms, PhasesMoveOnlyInCrystalBsListInPhasedMode) {
    LargeTermColumns work;
    insert_term(work, {1, 0, 0}, 1.0f, 10.0f, 1, true);
    // In phased mode each phase travels with its term: the value-2 term moves ahead and carries 20
    // into slot 0.
    insert_term(work, {2, 0, 0}, 2.0f, 20.0f, 2, true);
    EXPECT_EQ(work.phases[0], 20.0f);
    EXPECT_EQ(work.phases[1], 10.0f);
    LargeTermColumns plain;
    // Prefilled phases reveal any write: in unphased mode they must stay 7 while indices and
    // values still reorder.
    plain.phases.assign(MAXBIG, 7.0f);
    plain.values.assign(MAXBIG, empty_large_term);
    plain.indices.assign(MAXBIG, Hkl{});
    insert_term(plain, {1, 0, 0}, 1.0f, 10.0f, 1, false);
    insert_term(plain, {2, 0, 0}, 2.0f, 20.0f, 2, false);
    EXPECT_EQ(plain.phases[0], 7.0f);
    EXPECT_EQ(plain.phases[1], 7.0f);
    EXPECT_EQ(plain.indices[0], (Hkl{2, 0, 0}));
}

TEST(LargeTerms, OrderingGivesTheListOfTermByTermInsertion) {
    std::mt19937 random(7);
    // 41 levels over 3000 terms give about 73 terms per value, so any change in tie order would
    // show.
    std::uniform_int_distribution<int> level(0, 40);  // many ties
    LargeTermColumns inserted;
    LargeTermColumns appended;
    const int n = 3000;
    for (int i = 0; i < n; ++i) {
        const real value = static_cast<real>(level(random));
        // Distinct indices and phase = i mark each term's arrival, so the element-wise comparison
        // checks the exact order, ties included.
        const Hkl hkl{i % 97, i / 97, i % 5};
        const real phase = static_cast<real>(i);
        insert_term(inserted, hkl, value, phase, i + 1, true);
        appended.indices[static_cast<std::size_t>(i)] = hkl;
        appended.values[static_cast<std::size_t>(i)] = value;
        appended.phases[static_cast<std::size_t>(i)] = phase;
    }
    appended.count = n;
    // Sorting the whole list at once must match term-by-term insertion: a stable descending order
    // with phases moved alongside their terms.
    order_large_terms(appended.view(true));
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        ASSERT_EQ(appended.indices[i], inserted.indices[i]) << "entry " << i + 1;
        ASSERT_EQ(appended.values[i], inserted.values[i]) << "entry " << i + 1;
        ASSERT_EQ(appended.phases[i], inserted.phases[i]) << "entry " << i + 1;
    }
    // Slot n was never written, so ordering must leave the slots past the count untouched.
    EXPECT_EQ(appended.values[static_cast<std::size_t>(n)], empty_large_term);
}

// A crystal-A list in the cubic cell, two shells split at 1/d**2 = 2/64, with shell means 10 and 100.
struct SelectionCase {
    celdim cells = cubic_cells();
    ReflectionColumns a;
    LargeTermColumns b;
    // Written by gtnbig: the mean raw value of the kept terms.
    real avgint = 0;
    real dmax = 8.0f;
    dshell shells;

    SelectionCase() {
        shells.nshell = 2;
        // In this cell 1/d**2 = (h*h + k*k + l*l) / 64, so a sum of squares up to 2 falls in shell
        // 1 and from 3 to 12 in shell 2.
        shells.shlim = {2.0f / 64, 12.0f / 64};
        shells.shavgi = {10.0f, 100.0f};
    }
    void add(const Hkl& hkl, real value, real phase = 0) { a.add(hkl, value, phase); }
    /// gtnbig from the crystal-A list into the B list.
    void select(int icr, const LargeTermSettings& settings, std::ostream& print, std::ostream& terminal) {
        // The B list is viewed in phased mode, so each kept term brings its phase from the A list.
        gtnbig(icr, a.view(), b.view(true), avgint, dmax, shells, cells, settings, print, terminal);
    }
};

TEST(LargeTerms, SelectionKeepsTermsAboveTheirShellMeanInDescendingOrder) {
    SelectionCase c;
    c.add({1, 0, 0}, 15.0f, 1);   // shell 1: exactly 1.5 * 10 is not above
    c.add({1, 1, 0}, 16.0f, 2);   // shell 1: large
    c.add({2, 0, 0}, 140.0f, 3);  // shell 2: not above 150
    c.add({2, 1, 0}, 400.0f, 4);  // shell 2: large
    c.add({3, 0, 0}, 16.0f, 5);   // shell 2: not large
    c.add({0, 1, 1}, 16.0f, 6);   // shell 1: large, equal to an earlier term: after it
    c.add({3, 1, 1}, 151.0f, 7);  // shell 2: large
    std::ostringstream print;
    std::ostringstream terminal;
    LargeTermSettings settings;
    settings.phased = true;
    // Crystal 2 is reported as crystal B in both the terminal and the print messages.
    c.select(2, settings, print, terminal);
    // Four of the seven are kept, the 57.14% printed below.
    ASSERT_EQ(c.b.count, 4);
    // Descending by value: 400, 151, 16, 16, with the two 16s in file order; the phases confirm
    // each term came with its own.
    const Hkl expected[] = {{2, 1, 0}, {3, 1, 1}, {1, 1, 0}, {0, 1, 1}};
    const real phases[] = {4, 7, 2, 6};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(c.b.indices[i], expected[i]) << "entry " << i + 1;
        EXPECT_EQ(c.b.phases[i], phases[i]) << "entry " << i + 1;
    }
    // avgint averages only the kept raw intensities: (400 + 151 + 16 + 16) / 4 = 145.75.
    EXPECT_FLOAT_EQ(c.avgint, (400.0f + 151.0f + 16.0f + 16.0f) / 4);
    EXPECT_EQ(terminal.str(), " GTNBIG> Number of B crystal large terms        4\n");
    EXPECT_TRUE(
        has_line(print.str(),
                 "     Reflections with I >  1.50 * I(average) will be saved as large terms for crystal B"));
    EXPECT_TRUE(has_line(print.str(),
                         "     Number of strong reflections picked from the data set of crystal B       4"));
    EXPECT_TRUE(has_line(print.str(), "     This accounts for about  57.14% of the available data"));
    EXPECT_TRUE(has_line(print.str(), "     Dividing the Large Terms Into  2 Shells"));
}

TEST(LargeTerms, FastSelectionKeepsFileOrderAndScalesByTheMean) {
    // With orig each value becomes (I - mean) / mean; without it, I / mean.
    for (bool orig : {false, true}) {
        SelectionCase c;
        c.add({1, 1, 0}, 16.0f);
        c.add({2, 1, 0}, 400.0f);
        // All three exceed 1.5 times their shell mean, so the test isolates order and scaling: the
        // result keeps file order 16, 400, 20 rather than sorting.
        c.add({0, 1, 1}, 20.0f);
        // A list prefilled with 3s shows that the slots past the new count are reset to the empty
        // marker.
        c.b.values.assign(MAXBIG, 3.0f);
        c.b.indices.assign(MAXBIG, Hkl{});
        c.b.phases.assign(MAXBIG, 0.0f);
        std::ostringstream print;
        std::ostringstream terminal;
        LargeTermSettings settings;
        settings.fast = true;
        settings.orig = orig;
        c.select(2, settings, print, terminal);
        ASSERT_EQ(c.b.count, 3);
        // The mean is over the kept terms, 436 / 3 = 145.33; 400 becomes 2.752, or 1.752 with
        // orig.
        const real mean = (16.0f + 400.0f + 20.0f) / 3;
        const real raw[] = {16, 400, 20};
        for (std::size_t i = 0; i < 3; ++i) {
            EXPECT_FLOAT_EQ(c.b.values[i], orig ? (raw[i] - mean) / mean : raw[i] / mean) << i;
        }
        // Crystal B's selection in the fast function starts from a cleared list.
        EXPECT_EQ(c.b.values[3], empty_large_term);
        EXPECT_EQ(lines_of(print.str()).back(), orig
                                                    ? "     Patterson origin of this crystal is removed"
                                                    : "     Patterson origin of this crystal is NOT removed");
    }
}

TEST(LargeTerms, SelectionWithoutLargeTermsEndsTheRun) {
    SelectionCase c;
    // 10 is the shell-1 mean, below the 15 threshold, so nothing is kept.
    c.add({1, 0, 0}, 10.0f);
    std::ostringstream print;
    std::ostringstream terminal;
    // fatal_lines captures the output of a call that aborts; a zero count gets the same message as
    // one over MAXBIG.
    EXPECT_EQ(fatal_lines([&] { c.select(1, {}, print, terminal); }),
              (std::vector<std::string>{
                  "", " GTNBIG> *Fatal* NBIG [        0] is zero or greater than MAXBIG [   250000]",
                  " PROGRAM ABORT"}));
}

TEST(LargeTerms, SelectionStopsAtMAXBIG) {
    SelectionCase c;
    // MAXBIG + 1 copies of a qualifying term (16 > 15); the abort reports 250001, so counting goes
    // one past the limit before it stops.
    for (int i = 0; i <= MAXBIG; ++i) c.add({1, 1, 0}, 16.0f);
    std::ostringstream print;
    std::ostringstream terminal;
    EXPECT_EQ(fatal_lines([&] { c.select(1, {}, print, terminal); }).at(1),
              " GTNBIG> *Fatal* NBIG [   250001] is zero or greater than MAXBIG [   250000]");
}

TEST(Normalisation, InterpolatesTheMeanAndTruncatesLargeValues) {
    celdim cells = cubic_cells();
    dshell shells;
    shells.nshell = 2;
    shells.shlim = {2.0f / 64, 12.0f / 64};
    shells.shavgi = {0.5f, 100.0f};  // shell 1 mean below 1: interpolated from 1 at 1/dmax**2
    const real dmax = 8.0f;          // 1/dmax**2 = 1/64
    LargeTermColumns work;
    // (1, 0, 0): s = 1/64 = x0, <I> = 1. (1, 1, 0): s = 2/64 = x1, <I> = 0.5.
    // (2, 1, 1): s = 6/64, <I> = 0.5 + (4/64)/(10/64) * 99.5 = 40.3.
    const Hkl hkl[] = {{1, 0, 0}, {1, 1, 0}, {2, 1, 1}, {1, 0, 0},
                       {1, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    // Each value is its local mean times a chosen E: 3 at mean 1, 2 at mean 0.5 gives 4, and 40.3
    // at its own mean gives 1; the (1, 0, 0) copies give 9 to 13.
    const real value[] = {3.0f, 2.0f, 40.3f, 9.0f, 10.0f, 11.0f, 12.0f, 13.0f};
    for (std::size_t i = 0; i < 8; ++i) {
        work.indices[i] = hkl[i];
        work.values[i] = value[i];
    }
    work.count = 8;
    LargeTermSettings settings;
    settings.orig = true;
    std::ostringstream print;
    std::ostringstream terminal;
    // gtnorm changes the values in place. Each truncated term is listed with its raw value, shell,
    // the shell's stored mean (0.5, not the interpolated 1) and its E before the cap; the min and
    // max lines also report E before capping and before the 1 is subtracted.
    gtnorm(1, work.view(false), shells, dmax, cells, settings, print, terminal);
    EXPECT_FLOAT_EQ(work.values[0], 3.0f - 1);
    // 3 / 1 - 1 and 2 / 0.5 - 1: with orig, 1 is subtracted after dividing by the mean.
    EXPECT_FLOAT_EQ(work.values[1], 4.0f - 1);
    EXPECT_NEAR(work.values[2], 0.0f, 1e-6);  // a term at its local mean becomes 0
    // E values 9 to 13 exceed norm_cap, printed as 8.00, and become the cap before the 1 is
    // subtracted.
    for (std::size_t i = 3; i < 8; ++i) EXPECT_FLOAT_EQ(work.values[i], settings.norm_cap - 1) << i;
    // Five values above the cap, each listed.
    EXPECT_EQ(lines_of(print.str()), (std::vector<std::string>{
                                         "                 1   1   0   0  0.9000E+01   1  0.5000E+00  9.000",
                                         "                 2   1   0   0  0.1000E+02   1  0.5000E+00 10.000",
                                         "                 3   1   0   0  0.1100E+02   1  0.5000E+00 11.000",
                                         "                 4   1   0   0  0.1200E+02   1  0.5000E+00 12.000",
                                         "                 5   1   0   0  0.1300E+02   1  0.5000E+00 13.000",
                                         "",
                                         "          The minimum normalized (E) value    1.000",
                                         "          The maximum normalized (E) value   13.000",
                                         "",
                                         "               5 large E values were truncated to   8.00",
                                     }));
    // One more above the cap: still five lines, the count says six.
    work.values[0] = 30.0f;
    // The first call overwrote the values in place, so the inputs are restored; 30 / 1 = 30 adds a
    // sixth value above the cap.
    for (std::size_t i = 1; i < 8; ++i) work.values[i] = value[i];
    std::ostringstream again;
    settings.orig = false;
    gtnorm(1, work.view(false), shells, dmax, cells, settings, again, terminal);
    // Five listed terms plus the same five summary lines: the listing stops at five although six
    // are truncated.
    EXPECT_EQ(lines_of(again.str()).size(), 10u);
    EXPECT_EQ(lines_of(again.str()).back(), "               6 large E values were truncated to   8.00");
    // Without orig, 2 / 0.5 = 4 stays unshifted.
    EXPECT_FLOAT_EQ(work.values[1], 4.0f);
    // No shell is empty, so nothing reaches the terminal.
    EXPECT_EQ(terminal.str(), "");
}

// A shell without reflections has mean 0: its terms were divided by it. They are left out now,
// the others keep their order, and the terminal names the shell.
TEST(Normalisation, TermsOfAnEmptyShellAreLeftOutWithAWarning) {
    celdim cells = cubic_cells();
    dshell shells;
    shells.nshell = 3;
    shells.shlim = {2.0f / 64, 6.0f / 64, 12.0f / 64};
    shells.shavgi = {4.0f, 0.0f, 0.0f};  // shells 2 and 3 empty
    // Reflection counts per shell: 5 in shell 1, none in shells 2 and 3.
    shells.shnref = {5, 0, 0};
    const real dmax = 8.0f;
    LargeTermColumns work;
    // (1, 0, 0): s = 1/64 = x0 of shell 1, <I> = 4. (1, 1, 0): s = 2/64 = x1 of shell 1, <I> = 4.
    // (2, 1, 0): s = 5/64, shell 2. (2, 2, 1): s = 9/64, shell 3. (1, 1, 1): s = 3/64, shell 2.
    const Hkl hkl[] = {{2, 1, 0}, {1, 0, 0}, {2, 2, 1}, {1, 1, 0}, {1, 1, 1}};
    // Terms of the empty shells sit at positions 0, 2 and 4, mixed with the kept ones, to show the
    // survivors are packed in order.
    const real value[] = {50.0f, 8.0f, 60.0f, 12.0f, 70.0f};
    for (std::size_t i = 0; i < 5; ++i) {
        work.indices[i] = hkl[i];
        work.values[i] = value[i];
    }
    work.count = 5;
    LargeTermSettings settings;
    settings.orig = false;
    std::ostringstream print;
    std::ostringstream terminal;
    gtnorm(1, work.view(false), shells, dmax, cells, settings, print, terminal);
    // The two shell-1 terms move to the front and the count drops from 5 to 2.
    ASSERT_EQ(work.count, 2);
    EXPECT_EQ(work.indices[0], (Hkl{1, 0, 0}));
    EXPECT_FLOAT_EQ(work.values[0], 2.0f);  // 8 / 4
    EXPECT_EQ(work.indices[1], (Hkl{1, 1, 0}));
    EXPECT_FLOAT_EQ(work.values[1], 3.0f);  // 12 / 4
    // Vacated slots are reset to the empty marker.
    for (std::size_t i = 2; i < 5; ++i) EXPECT_EQ(work.values[i], empty_large_term) << i;
    // One warning per empty shell, naming how many terms it held: (2, 1, 0) and (1, 1, 1) in shell
    // 2, (2, 2, 1) in shell 3.
    EXPECT_EQ(terminal.str(),
              " GTNORM> *Warning* Shell  2 has no mean intensity -- its        2 large terms are left out\n"
              " GTNORM> *Warning* Shell  3 has no mean intensity -- its        1 large terms are left out\n");
    // No E value exceeds the cap, so the truncation block is absent, though the blank line before
    // the minimum is still printed.
    EXPECT_EQ(lines_of(print.str()), (std::vector<std::string>{
                                         "",
                                         "          The minimum normalized (E) value    2.000",
                                         "          The maximum normalized (E) value    3.000",
                                     }));
    // Every term in an empty shell: no large term is left, the selection's end.
    work.count = 1;
    work.indices[0] = {2, 1, 0};
    work.values[0] = 50.0f;
    // With no term left, gtnorm aborts with the selection's message, its GTNBIG prefix included.
    EXPECT_EQ(fatal_lines([&] { gtnorm(1, work.view(false), shells, dmax, cells, settings, print, terminal); }),
              (std::vector<std::string>{
                  "", " GTNBIG> *Fatal* NBIG [        0] is zero or greater than MAXBIG [   250000]",
                  " PROGRAM ABORT"}));
}

TEST(OriginRemoval, SubtractsTheShellMean) {
    SelectionCase c;
    c.add({1, 0, 0}, 15.0f);
    c.add({2, 1, 0}, 400.0f);
    // rmorgn changes the crystal-A list in place and only subtracts: 15 - 10 in shell 1 and 400 -
    // 100 in shell 2, with no division.
    rmorgn(1, c.a.view(), c.shells, c.cells);
    EXPECT_FLOAT_EQ(c.a.values[0], 5.0f);
    EXPECT_FLOAT_EQ(c.a.values[1], 300.0f);
}

TEST(Completeness, EstimatesFromTheReciprocalVolumeAndCapsAt100) {
    celdim cells = cubic_cells();
    spgcym symmetry;
    set_group(symmetry, 1, "P1");
    // P222 has four symmetry operators against one in P1, so crystal 2 expects a quarter as many
    // reflections.
    set_group(symmetry, 2, "P222");
    const real dmax = 10.0f;  // 10 to 3.5 Angstrom
    const real dmin = 3.5f;
    // Possible reflections: 4 pi / 3 (1/3.5**3 - 1/10**3) * 8**3 / 2 / nsym = 23.94 in P1.
    struct Case {
        int n;
        int crystal;
        std::string line;
    };
    // P1: 10 / 23.94 = 41.8%. P222: 23.94 / 4 = 5.985, so 5 gives 83.5%. 30 in P1 would be 125%,
    // capped at 100.0.
    const Case cases[] = {
        {10, 1,
         "                   This accounts for about  41.8% of the possible reflections (assuming Primitive lattice)"},
        {5, 2,
         "                   This accounts for about  83.5% of the possible reflections (assuming Primitive lattice)"},
        {30, 1,
         "                   This accounts for about 100.0% of the possible reflections (assuming Primitive lattice)"},
    };
    for (const Case& c : cases) {
        std::ostringstream print;
        // Each call prints the percentage line followed by a blank line.
        cmplet(c.n, c.crystal, dmax, dmin, cells, symmetry, print);
        EXPECT_EQ(lines_of(print.str()), (std::vector<std::string>{c.line, ""}));
    }
    std::ostringstream print;
    // cmplet aborts for crystal number 4 instead of printing an estimate.
    EXPECT_EQ(fatal_lines([&] { cmplet(1, 4, dmax, dmin, cells, symmetry, print); }),
              (std::vector<std::string>{"", " CMPLET> *Fatal* Unrecognized Crystal Name", " PROGRAM ABORT"}));
    // Crystal 1's reciprocal cell is replaced by values whose volume computes to zero, and cmplet
    // aborts rather than printing a percentage.
    cells.rcell[0] = {0.1f, 0.1f, 0.1f, 1.0f, 1.0f, 1.0f};  // flat: no volume
    EXPECT_EQ(
        fatal_lines([&] { cmplet(1, 1, dmax, dmin, cells, symmetry, print); }),
        (std::vector<std::string>{"", " CMPLET> *Fatal* Zero reciprocal cell volume", " PROGRAM ABORT"}));
}

}  // namespace
}  // namespace foundations

// Tests of the peak search on hand-made maps: the peaks found, their order, the listing with its
// heights in standard deviations and contacts, and the searched molecule put back.
#include "zu/maps/translation_peaks.hpp"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "zu/crystal/symmetry.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::Session;

// Builds a map of n points along axis 1 and one along axes 2 and 3, so the packed index of a point
// is its position + 1, and the scale stays 1.
ReportedMap one_dimensional(int function, const std::vector<real>& values) {
    ReportedMap map;
    map.function = function;
    map.values = values;
    map.ngrid = {static_cast<int>(values.size()), 1, 1};
    return map;
}

// Each case runs the search and then the sort, and compares the 1-based packed indices. For
// example, in the FOFC case the threshold is 48 and smaller is better, so 40, 45 and 30 are
// candidates. 45 has the smaller 40 and 30 beside it, so only 30 (index 4) and 40 (index 2)
// remain, smallest first.
TEST(PeakSearch, PeaksOfHandMadeMaps) {
    // Far below -900, so the grid maps take these points as removed; in an R-factor map they would
    // otherwise be the best value and block their neighbours.
    constexpr real removed = -1.0e20f;
    struct Case {
        std::string what;
        ReportedMap map;
        real threshold;
        std::vector<int> sorted;  // packed indices, best first
    };
    // Element 13 = 1 + 3 * (1 + 3 * 1) is i = j = k = 1 (packed 14). Element 0 touches it
    // diagonally, so 9 blocks the 5 there.
    ReportedMap plane;  // 3 x 3 x 2: a maximum in the middle of the upper layer
    plane.function = 1;
    plane.ngrid = {3, 3, 2};
    plane.values.assign(18, 1.0f);
    plane.values[13] = 9.0f;
    plane.values[0] = 5.0f;  // a corner beside the maximum: no peak
    const Case cases[] = {
        {"strictly increasing: the last point only", one_dimensional(1, {1, 2, 3, 4, 5, 6}), 0.0f, {6}},
        {"equal neighbours: both", one_dimensional(1, {0, 5, 5, 0, 1}), 0.5f, {2, 3, 5}},
        {"FOFC: minima below the threshold, smallest first", one_dimensional(3, {50, 40, 45, 30, 50}), 48.0f, {4, 2}},
        {"removed points neither peak nor block", one_dimensional(3, {40, removed, 45, 46}), 50.0f, {1, 3}},
        {"removed points neither peak nor block (F1F1)", one_dimensional(1, {4, removed, 3}), 0.0f, {1, 3}},
        {"threshold excludes the lower maximum", one_dimensional(2, {9, 1, 3, 1}), 5.0f, {1}},
        {"no wrap-around at the grid edges", one_dimensional(1, {5, 1, 1, 6}), 0.0f, {4, 1}},
        {"three dimensions", plane, 0.0f, {14}},
        {"Fourier map: greater than the threshold", one_dimensional(5, {1, 2, 1, 2, 1}), 1.0f, {2, 4}},
    };
    // Far fewer than MAXPKS peaks in every case, so nothing may reach the terminal.
    for (const Case& c : cases) {
        std::ostringstream terminal;
        std::vector<int> peaks = find_peaks(c.map, c.threshold, terminal);
        sort_best_first(c.map, peaks);
        EXPECT_EQ(peaks, c.sorted) << c.what;
        EXPECT_EQ(terminal.str(), "") << c.what;
    }
}

// Peaks in grid order are 1, 3, 5, 7 (values 3, 5, 3, 5). Pass 1 swaps 1 and 3, giving [3, 1, 5,
// 7]. Pass 2 swaps 1 and 7, giving [3, 7, 5, 1]. Peak 1 thus ends behind the equal peak 5, so the
// sort is not stable.
TEST(PeakSearch, EqualPeaksKeepTheirTieOrder) {
    // The quadratic sort exchanges only on a strictly better value.
    const ReportedMap map = one_dimensional(1, {3, 0, 5, 0, 3, 0, 5});
    std::ostringstream terminal;
    std::vector<int> peaks = find_peaks(map, 1.0f, terminal);
    sort_best_first(map, peaks);
    EXPECT_EQ(peaks, (std::vector<int>{3, 7, 5, 1}));
}

/// A session in P1, cell 20 A, with the searched molecule (one C-alpha at the origin) and a
/// fixed one (one C-alpha at x = 0.2), on the grid x = 0 to 0.4 step 0.1.
struct PeakRun {
    // The session whose state, print file and terminal each test reads.
    Session run;
    PeakRun() {
        run.commands({"CELL 20 20 20", "SYMM 1", "SLIM 1 0 0.4 0.1"});
        spgsym(run.state);
        // Molecule 0 is the searched one (R) and molecule 1 the fixed one (T); at x = 0 and 0.2 of
        // a 20 A cell their C-alphas are 4 A apart.
        for (int m = 0; m < 2; ++m) {
            Molecule& molecule = run.state.atmdat.molecules[static_cast<std::size_t>(m)];
            Atom atom;
            atom.name = "CA  ";
            atom.residue = "ALA ";
            atom.xyz = {m == 0 ? 0.0f : 0.2f, 0.0f, 0.0f};
            molecule.atoms = {atom};
            molecule.natom = 1;
            molecule.molflg = m == 0 ? 'R' : 'T';
        }
        // The limits give 5 points along x with step 0.1, and single points along y and z. Listed
        // positions are the start plus (I - 1) times the step.
        auto& limits = run.state.slimtz;
        limits.ngrid = {5, 1, 1};
        limits.slim[0][2] = 0.1f;
        limits.slim[0][1] = 0.4f;
        limits.slim[1] = {0, 0, 0};
        limits.slim[2] = {0, 0, 0};
        // Empties the terminal written during setup, so the tests see only what pksear writes.
        run.terminal.str("");
    }
    // Keeps only the printed peak lines. The pattern follows 15x, i3, 4x and the first two i4
    // columns of both line formats. The headers, which hold words there, don't match.
    std::vector<std::string> listing() {
        std::vector<std::string> lines;
        std::istringstream in(run.print_file());
        for (std::string line; std::getline(in, line);)
            if (std::regex_search(line, std::regex(R"(^ {15}[ \d]{2}\d {4}[ \d]{3}\d[ \d]{3}\d)")))
                lines.push_back(line);
        return lines;
    }
};

// Only the value 30 at packed index 2 (I = 2, x = 0.1) passes the threshold.
TEST(PeakSearch, ListingWithSigmasAndContacts) {
    PeakRun peaks;
    peaks.run.state.slimtz.pkcut = 1.9f;
    ReportedMap map = one_dimensional(1, {10, 30, 10, 10, 20});
    pksear(peaks.run.state, map, 16.0f, 7.0f, "F1F1", nullptr);
    // The threshold 16 + 1.9 x 7 = 29.3 keeps the point at x = 0.1 only, 2 A from the fixed atom.
    const std::string print = peaks.run.print_file();
    EXPECT_NE(print.find("     F1F1 FUNCTION MAP PEAK SEARCH --\n\n          Peaks are cut off at  1.90 sigma level , "
                         "or on absolute scale, at  29.30\n"),
              std::string::npos)
        << print;
    // Ht/Sigma is (30 - 16) / 7 = 2.00. One contact: the searched C-alpha at x = 0.1 is 2 A from
    // the fixed one.
    EXPECT_NE(print.find("\n                 1       2   1   1        0.1000    0.0000    0.0000      30.00     2.00"
                         "        1\n"),
              std::string::npos)
        << print;
    // Only the count line, since the constructor emptied the terminal.
    EXPECT_EQ(peaks.run.log(), " PKSEAR> Number of peaks in TF map   1\n");
    // The searched molecule is back where it was, flagged R.
    const Molecule& searched = peaks.run.state.atmdat.molecules[0];
    EXPECT_EQ(searched.molflg, 'R');
    EXPECT_EQ(searched.atoms[0].xyz, (Fractional{0, 0, 0}));
}

// The threshold is 44 - 1 x 3 = 41, so the candidates are 40 (index 2) and 30 (index 5), both
// bounded by 50s. Smaller is better, so 30 comes first with (44 - 30) / 3 = 4.67 and 40 follows
// with 1.33. At x = 0.4 the searched atom is 4 A from the fixed one, with no contact.
TEST(PeakSearch, RFactorMapListsPositiveSigmasAndFarPeaksWithoutContacts) {
    PeakRun peaks;
    peaks.run.state.slimtz.pkcut = 1.0f;
    ReportedMap map = one_dimensional(3, {50, 40, 50, 50, 30});
    pksear(peaks.run.state, map, 44.0f, 3.0f, "FOFC", nullptr);
    const std::string print = peaks.run.print_file();
    EXPECT_NE(print.find("                 1       5   1   1        0.4000    0.0000    0.0000      30.00     4.67"
                         "        0\n"
                         "                 2       2   1   1        0.1000    0.0000    0.0000      40.00     1.33"
                         "        1\n"),
              std::string::npos)
        << print;
}

// Twenty-four points alternate 0 and 3 + n; each nonzero point is beside zeros, so all 12 are
// peaks above 0.
TEST(PeakSearch, ListsAsManyAsAskedAndCountsAll) {
    PeakRun peaks;
    peaks.run.state.slimtz.npklst = 5;  // PEAK 2.0 5
    std::vector<real> values;
    for (int n = 0; n < 12; ++n) values.insert(values.end(), {0.0f, 3.0f + static_cast<real>(n)});
    ReportedMap map = one_dimensional(1, values);
    // The session's grid limits are set to the map's 24 points as well.
    peaks.run.state.slimtz.ngrid = {24, 1, 1};
    pksear(peaks.run.state, map, 0.0f, 1.0f, "F1F1", nullptr);
    // The count covers every peak found, while the listing stops at npklst.
    EXPECT_EQ(peaks.run.log(), " PKSEAR> Number of peaks in TF map  12\n");
    const std::string print = peaks.run.print_file();
    EXPECT_NE(print.find("          Total number of peaks found   12\n"), std::string::npos);
    EXPECT_NE(print.find("          Listing of the top    5 peaks --\n"), std::string::npos);
    EXPECT_EQ(peaks.listing().size(), 5u);
}

// With sd 0 the cut-off adds nothing, so the threshold is the mean 7.0002 and only 7.001 passes.
TEST(PeakSearch, FlatMapListsZeroSigmasAndNoPeaksMapSaysSo) {
    PeakRun peaks;
    // A map whose variance rounds to below 0 has standard deviation 0; its peak lists 0.00.
    ReportedMap flat = one_dimensional(1, {7, 7.001f, 7, 7, 7});
    pksear(peaks.run.state, flat, 7.0002f, 0.0f, "F1F1", nullptr);
    const auto lines = peaks.listing();
    ASSERT_EQ(lines.size(), 1u);
    // Column 72 starts the f7.2 height (15 + 3 + 4 + 12 + 4 + 30 + 4), and column 82 starts the
    // f6.2 sigma column after 3 more spaces.
    EXPECT_EQ(lines[0].substr(72, 7), "   7.00") << lines[0];
    EXPECT_EQ(lines[0].substr(82, 6), "  0.00") << lines[0];

    PeakRun none;
    ReportedMap low = one_dimensional(1, {1, 2, 1, 2, 1});
    pksear(none.run.state, low, 1.5f, 0.5f, "F1F1", nullptr);
    EXPECT_NE(none.run.print_file().find("\n\n          No peaks found in the function map\n"), std::string::npos);
    EXPECT_NE(none.run.log().find(" PKSEAR> No peaks found in the function map\n"), std::string::npos)
        << none.run.log();
    // The early return for an empty map still gives the searched molecule its flag back.
    EXPECT_EQ(none.run.state.atmdat.molecules[0].molflg, 'R');
}

// One symmetry operator and sd below -999 select the single-origin listing. The callback must get
// the origin, and its ccf and rf come out in the CC_F and R_F columns.
TEST(PeakSearch, SinglePositionInP1) {
    PeakRun peaks;
    ReportedMap map = one_dimensional(5, {100});
    map.ngrid = {1, 1, 1};
    pksear(peaks.run.state, map, 0.0f, -1000.0f, "POPC", [](const Fractional& t, real& rf, real& ccf) {
        EXPECT_EQ(t, (Fractional{0, 0, 0}));
        rf = 35.5f;
        ccf = 61.25f;
    });
    const std::string print = peaks.run.print_file();
    EXPECT_NE(print.find("Peaks are cut off at  0.00 sigma level , or on absolute scale, at   0.00\n"),
              std::string::npos);
    // The molecules at their own places: the C-alphas 4 A apart, no contact within 3 A.
    EXPECT_NE(print.find("                 1       1   1   1        0.0000    0.0000    0.0000    1000.00     0.00   "
                         "61.25   35.50      0\n"),
              std::string::npos)
        << print;
}

// Three molecules of 40000 atoms each make contct end fatally while the first peak is being
// checked.
TEST(PeakSearch, SearchedMoleculeIsRestoredAfterAFatalEnd) {
    PeakRun peaks;
    const std::vector<Atom> many(40000, peaks.run.state.atmdat.molecules[1].atoms[0]);
    for (int m = 1; m <= 3; ++m) {
        Molecule& molecule = peaks.run.state.atmdat.molecules[static_cast<std::size_t>(m)];
        molecule.atoms = many;
        molecule.natom = 40000;
        molecule.molflg = 'T';
    }
    ReportedMap map = one_dimensional(1, {10, 30, 10, 10, 20});
    EXPECT_EQ(testing::fatal_lines([&] { pksear(peaks.run.state, map, 0.0f, 1.0f, "F1F1", nullptr); }).front(),
              " CONTCT> *Fatal* Number of atoms exceeded the maximum of 112500");
    // The guard's destructor runs during the unwinding and restores both the flag and the saved
    // atoms.
    EXPECT_EQ(peaks.run.state.atmdat.molecules[0].molflg, 'R');
    EXPECT_EQ(peaks.run.state.atmdat.molecules[0].atoms[0].xyz, (Fractional{0, 0, 0}));
}

}  // namespace
}  // namespace zu

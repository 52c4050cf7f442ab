// Tests of zu's large terms, P1 expansion (against the orbits and direct structure-factor sums of
// an independent library), Fourier scale and difference coefficients.
#include "zu/data/reflection_expansion.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "zu/data/asymmetric_unit.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/crystal/symmetry.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::fatal_lines;
using testing::Session;

/// Puts entries (index, shell, F, second value) into the reflection list.
void set_list(State& state, const std::vector<std::tuple<Hkl, int, real, real>>& entries) {
    // Clears both arrays before refilling, so the list holds exactly the given entries in the
    // given order; the third value of each entry starts at zero, the slot the
    // difference-coefficient tests later read back as values[i][2].
    obsdat& data = state.obsdat;
    data.packed_index.clear();
    data.values.clear();
    for (const auto& [hkl, shell, f, second] : entries) {
        data.packed_index.push_back(pakhkl(hkl, shell, 0));
        data.values.push_back({f, second, 0.0f});
    }
    // Both counts are set to the same size, so a routine that changes nref can be checked against
    // nrefin as the input count.
    data.nref = data.nrefin = static_cast<int>(entries.size());
}

TEST(Gtlarg, KeepsTermsAboveTheirShellsMeanAndRecountsTheShells) {
    Session run;
    run.state.obsdat.term_limit = 100;
    obsshl& shells = run.state.obsshl;
    shells.nshell = 3;
    // Shell 1: F 1, 2, 3 (I 1, 4, 9, mean 14/3); shell 2 holds nothing by its count, so its mean
    // is 0 and its term counts as large; shell 3: F 4 and 4 (mean 16).
    set_list(run.state, {{{1, 0, 0}, 1, 1.0f, 1.0f},
                         {{2, 0, 0}, 1, 2.0f, 4.0f},
                         {{-3, 1, 0}, 1, 3.0f, 9.0f},
                         {{0, 5, 2}, 2, 0.5f, 0.25f},
                         {{4, 0, 7}, 3, 4.0f, 16.0f},
                         {{0, 1, 3}, 3, 4.0f, 16.0f}});
    // Counts and intensity sums are set by hand, not derived from the list, so shell 2 keeps a
    // zero count although it holds one reflection; the means in the comment above are these sums
    // over these counts.
    shells.count = {3, 0, 2};
    shells.shell_sum_i = {14.0f, 0.0f, 32.0f};
    // bigcut is the fraction of the shell mean an intensity must exceed: shell 1's cut is 0.5 x
    // 14/3, about 2.33, so I = 1 drops and 5 of the 6 terms stay, the 83.33% the listing reports.
    run.state.obsdat.bigcut = 0.5f;
    gtlarg(run.state);
    // Selected: F**2 > 0.5 x mean: 4 and 9 of shell 1 (> 2.33), the term of shell 2, both of shell 3.
    const obsdat& data = run.state.obsdat;
    ASSERT_EQ(data.nref, 5);
    EXPECT_EQ(data.nrefin, 5);
    std::vector<Hkl> kept;
    for (int p : data.packed_index) kept.push_back(unpack_reflection(p).hkl);
    EXPECT_EQ(kept, (std::vector<Hkl>{{2, 0, 0}, {-3, 1, 0}, {0, 5, 2}, {4, 0, 7}, {0, 1, 3}}));
    // hklmm holds the minimum and maximum of h, k and l over the kept terms: h from -3 to 4, k
    // from 0 to 5, l from 0 to 7; the dropped (1, 0, 0) changes none of them.
    EXPECT_EQ(data.hklmm, (std::array<int, 6>{-3, 4, 0, 5, 0, 7}));
    EXPECT_EQ(shells.count[0], 2);
    EXPECT_EQ(shells.count[1], 1);
    EXPECT_EQ(shells.count[2], 2);
    // Shells are recounted from the kept terms only: shell 1 now sums F 2 + 3 = 5 and I 4 + 9 =
    // 13.
    EXPECT_FLOAT_EQ(shells.shell_sum_f[0], 5.0f);
    EXPECT_FLOAT_EQ(shells.shell_sum_i[0], 13.0f);
    // Overall sums over the five kept terms: F 2 + 3 + 0.5 + 4 + 4 = 13.5 and I 4 + 9 + 0.25 + 16
    // + 16 = 45.25.
    EXPECT_FLOAT_EQ(shells.sum_f, 13.5f);
    EXPECT_FLOAT_EQ(shells.sum_i, 45.25f);
    EXPECT_FLOAT_EQ(shells.var_f, 45.25f - 13.5f * 13.5f / 5.0f);
    EXPECT_FLOAT_EQ(shells.var_i, (16.0f + 81.0f + 0.0625f + 256.0f + 256.0f) - 45.25f * 45.25f / 5.0f);
    EXPECT_EQ(run.log(), " GTLARG> Number of large terms        5\n");
    const std::string listing = run.print_file();
    EXPECT_NE(listing.find("          Reflections with I >  0.50 * I(average) will be selected for calculation.\n"),
              std::string::npos);
    EXPECT_NE(listing.find("          This accounts for about  83.33% of the available reflection data.\n"),
              std::string::npos);
    EXPECT_NE(listing.find("          Dividing the large terms into  3 shells\n"), std::string::npos);
}

TEST(Gtlarg, NoLargeTermsOrMoreThanTheTermLimitAreFatal) {
    Session none;
    none.state.obsdat.term_limit = 100;
    none.state.obsshl.nshell = 1;
    set_list(none.state, {{{1, 0, 0}, 1, 1.0f, 1.0f}, {{2, 0, 0}, 1, 1.0f, 1.0f}});
    none.state.obsshl.count = {2};
    none.state.obsshl.shell_sum_i = {2.0f};
    // Both intensities equal their shell mean and bigcut is 1, so neither exceeds the cut under
    // the strict comparison and nothing is selected.
    none.state.obsdat.bigcut = 1.0f;
    EXPECT_EQ(fatal_lines([&] { gtlarg(none.state); }),
              (std::vector<std::string>{" GTLARG> *Fatal* No large terms available.", " PROGRAM ABORT"}));

    Session many;
    // Two selected terms against a limit of one; the two fatal paths end in differently cased
    // abort lines, and the expected text keeps each as written.
    many.state.obsdat.term_limit = 1;
    many.state.obsshl.nshell = 1;
    set_list(many.state, {{{1, 0, 0}, 1, 5.0f, 25.0f}, {{2, 0, 0}, 1, 5.0f, 25.0f}});
    many.state.obsshl.count = {2};
    many.state.obsshl.shell_sum_i = {50.0f};
    EXPECT_EQ(fatal_lines([&] { gtlarg(many.state); }),
              (std::vector<std::string>{" GTLARG> *Fatal* Maximum number of large terms (MAXRER) exceeded",
                                        " Program Abort"}));
}

TEST(Expan1, ListsTheUniqueEquivalentsInTheUpperHalf) {
    Session p1;
    p1.commands({"SYMM 1"});
    spgsym(p1.state);
    // In P1 an index in the upper half is its own only image, with operator 1; one with l < 0 is
    // replaced by its Friedel mate and the operator number is negated to mark that.
    EXPECT_EQ(expan1(p1.state.spgcym, {1, 2, 3}), (std::vector<Equivalent>{{{1, 2, 3}, 1}}));
    EXPECT_EQ(expan1(p1.state.spgcym, {1, 2, -3}), (std::vector<Equivalent>{{{-1, -2, 3}, -1}}));
    Session p2;
    p2.commands({"CELL 50 60 70 90 100 90", "SYMM 3"});
    spgsym(p2.state);
    // The second operator here sends (1, 2, 3) to (-1, 2, -3), outside the upper half, so its
    // Friedel mate (1, -2, 3) is listed with operator -2.
    EXPECT_EQ(expan1(p2.state.spgcym, {1, 2, 3}), (std::vector<Equivalent>{{{1, 2, 3}, 1}, {{1, -2, 3}, -2}}));
    // On the plane l = 0 one of each Friedel pair is kept.
    EXPECT_EQ(expan1(p2.state.spgcym, {1, 2, 0}), (std::vector<Equivalent>{{{1, 2, 0}, 1}, {{-1, 2, 0}, 2}}));
}

/// The orbits of data/reflection_orbits.txt for one group: each index with its structure factor.
using OrbitMap = std::map<Hkl, std::pair<double, double>>;

// Reads the orbit file into a map from group name to orbits: a line starting with "group" sets the
// current group from its second word, any other line gives h k l and a member count, and that many
// following lines each give a member index and the two parts of its structure factor.
std::map<std::string, std::vector<OrbitMap>> read_orbits() {
    std::ifstream file(std::string(ZU_TEST_DATA) + "/reflection_orbits.txt");
    std::map<std::string, std::vector<OrbitMap>> groups;
    std::string line, current;
    while (std::getline(file, line)) {
        std::istringstream words(line);
        // rfind at position 0 only tests whether the line begins with "group".
        if (line.rfind("group", 0) == 0) {
            std::string word;
            words >> word >> current;
            continue;
        }
        Hkl given{};
        int count = 0;
        words >> given[0] >> given[1] >> given[2] >> count;
        OrbitMap orbit;
        for (int k = 0; k < count; ++k) {
            std::getline(file, line);
            std::istringstream member(line);
            Hkl hkl{};
            double a = 0, b = 0;
            member >> hkl[0] >> hkl[1] >> hkl[2] >> a >> b;
            orbit[hkl] = {a, b};
        }
        // Orbits are appended in file order, so each group's vector follows the file.
        groups[current].push_back(orbit);
    }
    return groups;
}

// Phase in degrees of the pair (a, b), moved into [0, 360): atan2 gives (-180, 180], so (a, b) =
// (0, -1) gives -90 and then 270.
double degrees_of(double b, double a) {
    double p = std::atan2(b, a) * 180.0 / std::numbers::pi;
    return p < 0 ? p + 360.0 : p;
}

// Smallest angle between two phases in degrees, whatever turn each is given in: 350 and 10 differ
// by 340, folded to 20.
double phase_difference(double a, double b) {
    const double d = std::fmod(std::fabs(a - b), 360.0);
    return std::min(d, 360.0 - d);
}

// The half of index space the expanded list is kept in: l > 0, or l = 0 with k > 0, or l = k = 0
// with h >= 0; so (-1, 2, 0) is in, (1, -2, 0) is not, and the origin counts as in.
bool in_upper_half(const Hkl& g) { return g[2] > 0 || (g[2] == 0 && (g[1] > 0 || (g[1] == 0 && g[0] >= 0))); }

TEST(Expand, TheHemisphereHoldsTheImagesOfAnIndependentLibraryWithTheirStructureFactors) {
    const auto orbits = read_orbits();
    // Groups 143 and above get a hexagonal cell and 195 and above a cubic one, as their lattices
    // require; the rest share a cell with beta 100.
    for (const std::string group : {"1", "4", "5", "19", "76", "92", "144", "152", "178", "199", "213"}) {
        Session run;
        std::string cell = "CELL 50 60 70 90 100 90";
        if (std::stoi(group) >= 143) cell = "CELL 50 50 70 90 90 120";
        if (std::stoi(group) >= 195) cell = "CELL 50 50 50";
        run.commands({cell, "SYMM " + group});
        spgsym(run.state);
        run.state.cntrol.eoec = 1;
        // Fixed pairs are written by list position below, so the calculated arrays must be
        // allocated before any is set.
        run.state.caldat.allocate();
        const spgcym& symmetry = run.state.spgcym;
        // Each orbit enters the list once, at the member the asymmetric unit holds, with the direct
        // sum as its fixed pair and the sum's phase as its observed phase.
        std::vector<std::tuple<Hkl, int, real, real>> entries;
        std::vector<const OrbitMap*> used;
        std::set<Hkl> expected;
        for (const OrbitMap& orbit : orbits.at(group)) {
            Hkl hkl = orbit.begin()->first;
            real phase = 0.0f;
            // cmnasu moves hkl in place to the orbit's member in the asymmetric unit; the phase it
            // returns is not used here.
            cmnasu(symmetry, run.state.celdim.cell[5], hkl, phase);
            // An asymmetric-unit member already collected means an orbit sharing its upper-half
            // members is in the list already, so it is not entered twice.
            if (expected.count(hkl)) continue;
            for (const auto& [member, f] : orbit) {
                if (in_upper_half(member)) expected.insert(member);
            }
            // at() throws if the asymmetric-unit member is not among the orbit's file members,
            // failing the test with an exception rather than a wrong comparison.
            const auto& f = orbit.at(hkl);
            // Every entry gets shell 3 and F 10, so the checks below can see that expansion copies
            // both unchanged to every image.
            entries.push_back({hkl, 3, 10.0f, static_cast<real>(degrees_of(f.second, f.first))});
            used.push_back(&orbit);
        }
        set_list(run.state, entries);
        // entries and used are filled in step, so index i of the list, of entries and of used name
        // the same orbit.
        for (std::size_t i = 0; i < entries.size(); ++i) {
            const auto& f = used[i]->at(std::get<0>(entries[i]));
            run.state.caldat.fixed[i] = {static_cast<real>(f.first), static_cast<real>(f.second)};
        }
        // The limit is the array bound divided by the number of operators, so an expansion
        // multiplying the list by at most nsym stays within it.
        run.state.obsdat.term_limit = MAXRER / symmetry.nsym;
        expand(run.state);

        const obsdat& data = run.state.obsdat;
        EXPECT_EQ(data.nrefin, static_cast<int>(entries.size())) << group;
        // nrefin keeps the input count while nref becomes the number of distinct upper-half
        // images.
        ASSERT_EQ(data.nref, static_cast<int>(expected.size())) << group;
        EXPECT_TRUE(std::is_sorted(data.packed_index.begin(), data.packed_index.end())) << group;
        std::set<Hkl> found;
        for (std::size_t i = 0; i < static_cast<std::size_t>(data.nref); ++i) {
            const PackedReflection r = unpack_reflection(data.packed_index[i]);
            found.insert(r.hkl);
            EXPECT_EQ(r.shell, 3) << group;
            const OrbitMap* orbit = nullptr;
            // Finds which entered orbit holds this image; if more than one did, the last would be
            // taken.
            for (const OrbitMap* o : used) {
                if (o->count(r.hkl)) orbit = o;
            }
            ASSERT_NE(orbit, nullptr) << group;
            const auto& f = orbit->at(r.hkl);
            const CalculatedPair& pair = run.state.caldat.fixed[i];
            const double scale = std::hypot(f.first, f.second);
            // The tolerance is relative to the modulus plus a small absolute floor: for a modulus
            // of 100 each part may differ by 0.0201.
            EXPECT_NEAR(pair.a, f.first, 2e-4 * scale + 1e-4) << group << " " << r.hkl[0] << " " << r.hkl[1] << " " << r.hkl[2];
            EXPECT_NEAR(pair.b, f.second, 2e-4 * scale + 1e-4) << group;
            // The observed phase of each image must match the phase of the library's sum for that
            // index to within a hundredth of a degree, and lie in [0, 360).
            EXPECT_LT(phase_difference(data.values[i][1], degrees_of(f.second, f.first)), 0.01) << group;
            EXPECT_GE(data.values[i][1], 0.0f);
            EXPECT_LT(data.values[i][1], 360.0f);
            EXPECT_FLOAT_EQ(data.values[i][0], 10.0f);
        }
        EXPECT_EQ(found, expected) << group;
    }
}

TEST(Expand, P1IsUnchangedAndATwoFoldAddsTheFlaggedMate) {
    Session p1;
    p1.commands({"SYMM 1"});
    spgsym(p1.state);
    set_list(p1.state, {{{1, 2, 3}, 1, 5.0f, 25.0f}, {{-1, 0, 2}, 2, 6.0f, 36.0f}});
    p1.state.obsdat.term_limit = MAXRER;
    // refsrt puts the list in sorted order first, so in P1 the packed indices after expand can be
    // compared with the copy taken before.
    refsrt(p1.state, 1);
    const auto before = p1.state.obsdat.packed_index;
    expand(p1.state);
    EXPECT_EQ(p1.state.obsdat.nref, 2);
    EXPECT_EQ(p1.state.obsdat.packed_index, before);
    EXPECT_NE(p1.print_file().find("\n\n                 2 input reflections have been expanded to         2 terms\n"),
              std::string::npos);
    EXPECT_NE(p1.log().find(" EXPAND> Number of reflections after expansion to P1        2\n"), std::string::npos);

    Session p2;
    p2.commands({"CELL 50 60 70 90 100 90", "SYMM 3"});
    spgsym(p2.state);
    set_list(p2.state, {{{1, 2, 3}, 4, 5.0f, 25.0f}});
    // (1, 2, 3) with one two-fold gives two terms; the image taken from the Friedel side, (1, -2,
    // 3), sorts first and carries flag 1, and both keep the input shell.
    p2.state.obsdat.term_limit = MAXRER / 2;
    expand(p2.state);
    ASSERT_EQ(p2.state.obsdat.nref, 2);
    const PackedReflection first = unpack_reflection(p2.state.obsdat.packed_index[0]);
    const PackedReflection second = unpack_reflection(p2.state.obsdat.packed_index[1]);
    EXPECT_EQ(first.hkl, (Hkl{1, -2, 3}));
    EXPECT_EQ(first.friedel, 1);
    EXPECT_EQ(first.shell, 4);
    EXPECT_EQ(second.hkl, (Hkl{1, 2, 3}));
    EXPECT_EQ(second.friedel, 0);
    // Both images carry the same F and second value.
    EXPECT_EQ(p2.state.obsdat.values[0], p2.state.obsdat.values[1]);
}

TEST(Expand, AThreeFoldScrewShiftsThePhasesByAThirdOfATurnPerL) {
    // P31: operator 2 is (-y, x - y, z + 1/3), translation (0, 0, 4) twelfths.
    Session run;
    run.commands({"CELL 50 50 70 90 90 120", "SYMM 144"});
    spgsym(run.state);
    run.state.cntrol.eoec = 1;
    run.state.caldat.allocate();
    // The second value 10 is the observed phase in degrees, as in the orbit test above.
    set_list(run.state, {{{2, 1, 1}, 1, 5.0f, 10.0f}});
    // A unit fixed pair at 0.5 radians, about 28.65 degrees, so the calculated phase can be
    // followed through the same shift.
    run.state.caldat.fixed[0] = {static_cast<real>(std::cos(0.5)), static_cast<real>(std::sin(0.5))};
    run.state.obsdat.term_limit = MAXRER / 3;
    // Images are taken before expand so each can be looked up by index in the expanded list.
    const std::vector<Equivalent> images = expan1(run.state.spgcym, {2, 1, 1});
    expand(run.state);
    int checked = 0;
    for (const Equivalent& e : images) {
        // Only images made by operator 2, from either (h, k, l) or its Friedel mate, are checked.
        if (std::abs(e.op) != 2) continue;
        for (std::size_t i = 0; i < run.state.obsdat.packed_index.size(); ++i) {
            if (unpack_reflection(run.state.obsdat.packed_index[i]).hkl != e.hkl) continue;
            // From (h, k, l): phi - 120 l; from (-h, -k, -l): -phi + 120 l.
            const double expected = e.op > 0 ? 10.0 - 120.0 : -10.0 + 120.0;
            EXPECT_LT(phase_difference(run.state.obsdat.values[i][1], expected), 1e-3);
            // The calculated phase follows the same rule: about 28.65 - 120 = -91.35 degrees for
            // the image from (h, k, l).
            const double calculated = (e.op > 0 ? 0.5 : -0.5) * 180.0 / std::numbers::pi + (e.op > 0 ? -120.0 : 120.0);
            const CalculatedPair& p = run.state.caldat.fixed[i];
            EXPECT_LT(phase_difference(degrees_of(p.b, p.a), calculated), 1e-3);
            ++checked;
        }
    }
    EXPECT_EQ(checked, 1);  // l > 0: only the image from (h, k, l) lies in the upper half
}

TEST(Scalfo, ScalesForTheRequestedFunctionAndRefusesAZeroSum) {
    Session eoec;
    // nsym enters the scale, so 4 operators with an F sum of 8 give 1/32, and F 2 becomes 0.0625.
    eoec.state.spgcym.nsym = 4;
    eoec.state.cntrol.eoec = 1;
    set_list(eoec.state, {{{1, 0, 0}, 1, 2.0f, 45.0f}, {{2, 0, 0}, 1, 6.0f, 90.0f}});
    eoec.state.obsshl.sum_f = 8.0f;
    scalfo(eoec.state);
    // a = 1 / sum F / nsym with an empty symmetry-molecule list; phases stay.
    EXPECT_FLOAT_EQ(eoec.state.obsdat.values[0][0], 2.0f / 32.0f);
    EXPECT_FLOAT_EQ(eoec.state.obsdat.values[1][1], 90.0f);

    Session popc;
    popc.state.spgcym.nsym = 2;
    popc.state.cntrol.popc = 1;
    popc.state.cntrol.phas = 1;
    // The first symmetry-molecule count is set to 2, so the list is not empty in this mode.
    popc.state.slimtz.symmetry_molecules[0] = 2;
    set_list(popc.state, {{{1, 0, 0}, 1, 3.0f, 9.0f}});
    popc.state.obsshl.sum_i = 16.0f;
    scalfo(popc.state);
    // PHAS: c = 1, f = sqrt(S) / S = 1/4.
    EXPECT_FLOAT_EQ(popc.state.obsdat.values[0][0], 1.5f);
    // The intensity 9 is scaled by 1/4 to 2.25.
    EXPECT_FLOAT_EQ(popc.state.obsdat.values[0][1], 2.25f);

    // Regression: a zero sum was divided by.
    popc.state.obsshl.sum_i = 0.0f;
    // Each mode checks its own sum: the intensity sum with popc set, the amplitude sum with eoec
    // set, and each zero ends the run with its own message.
    EXPECT_EQ(fatal_lines([&] { scalfo(popc.state); }).front(),
              " SCALFO> *Fatal* The sum of the observed intensities is zero: no scale");
    eoec.state.obsshl.sum_f = 0.0f;
    EXPECT_EQ(fatal_lines([&] { scalfo(eoec.state); }).front(),
              " SCALFO> *Fatal* The sum of the observed amplitudes is zero: no scale");
}

TEST(Difinp, AttachesCoefficientsByIndexAndCountsWhatIsMissing) {
    Session run;
    // With a = 40, (1, 0, 0) has spacing 40, outside the range 30 to 3, so its record is not used.
    run.commands({"CELL 40 50 60", "SYMM 19", "RESO 30 3"});
    spgsym(run.state);
    set_list(run.state, {{{1, 2, 3}, 2, 5.0f, 25.0f}, {{2, 2, 3}, 1, 5.0f, 25.0f}, {{4, 0, 5}, 1, 5.0f, 25.0f}});
    refsrt(run.state, 1);
    std::ofstream(run.folder / "diff.dat") << "   1  -2   3    7.50\n"   // an equivalent of (1, 2, 3)
                                              "   4   0   5    1.00\n"
                                              "   4   x   5    9.00\n"   // unreadable: passed over, named
                                              "  -4   0  -5    2.25\n"   // the Friedel mate: passed over
                                              "   9   9   9    3.00\n"   // not in the list
                                              "   1   0   0    4.00\n";  // outside the resolution range
    // The path is turned into the fixed-length text the file name field holds.
    run.state.tfrftf.diff_file = fixed_text((run.folder / "diff.dat").string(), file_name_length);
    difinp(run.state);
    // Coefficients are mapped by index so the checks below do not depend on list order.
    std::map<Hkl, real> coefficient;
    for (std::size_t i = 0; i < 3; ++i) {
        coefficient[unpack_reflection(run.state.obsdat.packed_index[i]).hkl] = run.state.obsdat.values[i][2];
    }
    // (1, -2, 3) is reached by symmetry from (1, 2, 3), so its 7.5 lands there.
    EXPECT_FLOAT_EQ(coefficient[(Hkl{1, 2, 3})], 7.5f);
    // Regression: the last of a reflection given twice was kept, without a word.
    EXPECT_FLOAT_EQ(coefficient[(Hkl{4, 0, 5})], 1.0f);
    // (2, 2, 3) has no record, so its third value stays at the zero set_list gave it, and it is
    // the one reflection counted as without a coefficient.
    EXPECT_FLOAT_EQ(coefficient[(Hkl{2, 2, 3})], 0.0f);
    // The unreadable record is named by record number, field, edit descriptor and columns: field 2
    // of (3i4, 2f8.2) is the second I4, columns 5 to 8.
    EXPECT_EQ(run.log().substr(run.log().find(" DIFINP>")),
              " DIFINP> *Warning*     1 records of the difference coefficient file do not read and were skipped\n"
              " DIFINP> The first is record 3, field 2 (k) of format (3i4, 2f8.2): I4, columns 5-8, \"   x\" does not "
              "read as an integer; mend it and read the file again to use its coefficient\n"
              " DIFINP> *Warning*        1 reflections repeat an equivalent read before: the first of each "
              "is kept\n"
              " DIFINP> Number of difference coefficients skipped      1\n"
              " DIFINP> Number of reflections without difference coefficients      1\n");

    // Regression: an unopenable file ended the run without the termination routine.
    run.state.tfrftf.diff_file = fixed_text((run.folder / "none.dat").string(), file_name_length);
    // The expected name is the path in the same fixed-length form as set above.
    EXPECT_EQ(fatal_lines([&] { difinp(run.state); }).front(),
              " DIFINP> *Fatal* Error opening difference coefficient file " +
                  fixed_text((run.folder / "none.dat").string(), file_name_length));
}

// Records of the difference-coefficient file that do not read are counted and the first in the file
// named; a file of which none reads is refused; blank lines are no records. Regression: a record
// whose coefficient was "abc" was counted only among the reflections without coefficients, and a
// file of which no record read ended with status 0.
TEST(Difinp, RecordsThatDoNotReadAreCountedAndTheFirstNamed) {
    struct Case {
        const char* name;
        std::string file;
        const char* format;
        std::vector<std::string> log;  // the DIFINP lines; a fatal end when the first is one
    };
    // One readable record for (1, 2, 3); with three reflections listed, the other two stay without
    // coefficients, hence the count 2 in the last line.
    const std::string good = "   1   2   3    7.50\n";
    const std::string missing = " DIFINP> Number of reflections without difference coefficients      2";
    // FILE in an expected line stands for the path written for that case; 1.0E+20 squared is
    // 1E+40, beyond the largest single-precision value, about 3.4E+38.
    const Case cases[] = {
        {"every record reads", good, "(3i4, 2f8.2)", {missing}},
        {"one coefficient abc", good + "   2   2   3     abc\n", "(3i4, 2f8.2)",
         {" DIFINP> *Warning*     1 records of the difference coefficient file do not read and were skipped",
          " DIFINP> The first is record 2, field 4 (coefficient) of format (3i4, 2f8.2): F8.2, columns 13-20, "
          "\"     abc\" does not read as a real number; mend it and read the file again to use its coefficient",
          missing}},
        {"two, the first named", "   2   2   3    1.2.\n" + good + "   4   0   5     abc\n", "(3i4, 2f8.2)",
         {" DIFINP> *Warning*     2 records of the difference coefficient file do not read and were skipped",
          " DIFINP> The first is record 1, field 4 (coefficient) of format (3i4, 2f8.2): F8.2, columns 13-20, "
          "\"    1.2.\" does not read as a real number; mend them and read the file again to use their "
          "coefficients",
          missing}},
        {"a coefficient whose square is beyond single precision", good + "   2   2   3 1.0E+20\n", "(3i4, 2f8.2)",
         {" DIFINP> *Warning*     1 records of the difference coefficient file do not read and were skipped",
          " DIFINP> The first is record 2, field 4 (coefficient) of format (3i4, 2f8.2): its square is beyond "
          "single precision; mend it and read the file again to use its coefficient",
          missing}},
        {"blank lines are no records", "\n" + good + "  \t \n\n", "(3i4, 2f8.2)", {missing}},
        {"none reads", "   2   2   3     abc\n\n   4   0   5     x\n", "(3i4, 2f8.2)",
         {"",
          " DIFINP> *Fatal* No record of difference coefficient file FILE reads",
          " DIFINP> The first is record 1, field 4 (coefficient) of format (3i4, 2f8.2): F8.2, columns 13-20, "
          "\"     abc\" does not read as a real number; mend the file or give its format with FUNC DIFF",
          " PROGRAM ABORT"}},
        {"a format that does not parse", good, "(3i4, 2f8.2",
         {"",
          " DIFINP> *Fatal* No record of difference coefficient file FILE reads",
          " DIFINP> The first is record 1 of format (3i4, 2f8.2: the format does not parse; mend the file or give "
          "its format with FUNC DIFF",
          " PROGRAM ABORT"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Session run;
        run.commands({"CELL 40 50 60", "SYMM 19", "RESO 30 3"});
        spgsym(run.state);
        set_list(run.state, {{{1, 2, 3}, 2, 5.0f, 25.0f}, {{2, 2, 3}, 1, 5.0f, 25.0f}, {{4, 0, 5}, 1, 5.0f, 25.0f}});
        refsrt(run.state, 1);
        const std::string name = (run.folder / "diff.dat").string();
        // Binary mode writes each body byte for byte, so line ends, the tab and the blank lines
        // reach difinp as given.
        std::ofstream(name, std::ios::binary) << c.file;
        run.state.tfrftf.diff_file = fixed_text(name, file_name_length);
        // The format is given in the same fixed-length form, sized to its field.
        run.state.tfrftf.diff_format = fixed_text(c.format, run.state.tfrftf.diff_format.size());
        std::vector<std::string> expected = c.log;
        for (std::string& line : expected) {
            // Only the first FILE in a line is replaced.
            if (const auto at = line.find("FILE"); at != std::string::npos) line.replace(at, 4, name);
        }
        // Fatal cases compare every line fatal_lines reports, abort line included.
        if (!expected.empty() && expected.front().empty()) {
            std::vector<std::string> lines = fatal_lines([&] { difinp(run.state); });
            expected.erase(expected.begin());
            EXPECT_EQ(lines, expected);
            continue;
        }
        difinp(run.state);
        const std::string log = run.log();
        std::vector<std::string> lines;
        // Collects each log line from the first DIFINP line to the end; the last line, with no
        // newline after it, is taken to the end of the log and ends the loop.
        for (std::size_t at = log.find(" DIFINP>"); at != std::string::npos && at < log.size();) {
            const auto end = log.find('\n', at);
            lines.push_back(log.substr(at, end - at));
            at = end == std::string::npos ? end : end + 1;
        }
        EXPECT_EQ(lines, expected);
    }
}

}  // namespace
}  // namespace zu

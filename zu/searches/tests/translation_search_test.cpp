// Tests of the grid translation search: the stepped phase factors against the direct structure
// factors in a hand-made P2 crystal, the progress lines, the same map and listing on any number
// of threads, the truth found in the synthetic P212121 crystal with its two best peaks scored as
// an independent program scores them, and the packing test dropping exactly its rejections.
#include "zu/searches/translation_search.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "zu/structure_factors/calculated_terms.hpp"
#include "zu/data/input_check.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/models/model_files.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/packing/packing.hpp"
#include "zu/data/reflection_expansion.hpp"
#include "zu/data/search_grid.hpp"
#include "zu/structure_factors/structure_factors.hpp"
#include "zu/crystal/symmetry.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::Session;

/// A hand-made crystal in P2 (b unique: x, y, z and -x, y, -z): ten terms, the searched
/// molecule's two copies given as pairs at the origin, a small fixed part, and Fo the amplitudes
/// of the model at t0 = (0.3, 0.1, 0.7) worked out here from F = F0 + p1 e(h.t) + p2 e(h.R2 t).
struct HandCrystal {
    Session run;
    static constexpr std::array<double, 3> t0{0.3, 0.1, 0.7};

    HandCrystal() {
        run.commands({"CELL 30 40 50 90 100 90", "SYMM 3"});
        spgsym(run.state);
        State& s = run.state;
        s.obsdat.term_limit = MAXRER / s.spgcym.nsym;
        s.caldat.allocate();
        const auto limit = static_cast<std::size_t>(s.obsdat.term_limit);
        for (int r = 0; r < 10; ++r) {
            const Hkl h{1 + r % 3, r % 4, 1 + r % 5};
            const std::complex<double> fixed(0.3 * (r % 2), 0.1), p1(3.0 + r, 1.0 - 0.5 * r), p2(2.0 - 0.2 * r, 1.5);
            const auto e = [](double cycles) { return std::polar(1.0, 2.0 * std::numbers::pi * cycles); };
            const double at_t0 = std::abs(fixed + p1 * e(h[0] * t0[0] + h[1] * t0[1] + h[2] * t0[2]) +
                                          p2 * e(-h[0] * t0[0] + h[1] * t0[1] - h[2] * t0[2]));
            s.obsdat.packed_index.push_back(pakhkl(h, 1 + r % 2, 0));
            s.obsdat.values.push_back({static_cast<real>(2.0 * at_t0), static_cast<real>(4.0 * at_t0 * at_t0), 0.0f});
            s.caldat.fixed[static_cast<std::size_t>(r)] = {static_cast<real>(fixed.real()), static_cast<real>(fixed.imag())};
            s.caldat.per_operator[static_cast<std::size_t>(r)] = {static_cast<real>(p1.real()), static_cast<real>(p1.imag())};
            s.caldat.per_operator[limit + static_cast<std::size_t>(r)] = {static_cast<real>(p2.real()),
                                                                          static_cast<real>(p2.imag())};
        }
        s.obsdat.nref = s.obsdat.nrefin = 10;
        s.slimtz.size = -1.0f;
    }
    /// A grid of n1 x n2 x n3 points from `start` in steps of 0.1.
    void grid(std::array<int, 3> n, std::array<real, 3> start = {0.3f, 0.1f, 0.0f}) {
        for (std::size_t a = 0; a < 3; ++a) {
            run.state.slimtz.ngrid[a] = n[a];
            run.state.slimtz.slim[a] = {start[a], start[a] + 0.1f * static_cast<real>(n[a] - 1), 0.1f};
        }
    }
    std::vector<real> scores(int threads = 1) {
        run.state.threads = threads;
        run.terminal.str("");
        return score_grid(run.state, {0, 0, 0}, ScoreFunctions{true, true, true, true});
    }
};

constexpr ScoreFunctions all{true, true, true, true};

TEST(GridSearch, SteppedPhaseFactorsScoreAsTheDirectStructureFactors) {
    HandCrystal crystal;
    crystal.grid({2, 2, 9});
    const std::vector<real> map = crystal.scores();
    const State& s = crystal.run.state;
    const ObservedLargeTerms observed = observed_large_terms(s);
    for (int p = 0; p < 36; ++p) {
        const int i = p % 2, j = (p / 2) % 2, k = p / 4;
        const Fractional t{0.3f + 0.1f * static_cast<real>(i), 0.1f + 0.1f * static_cast<real>(j),
                           0.1f * static_cast<real>(k)};
        std::vector<CalculatedPair> pairs;
        for (int r = 0; r < 10; ++r) {
            const MovedTerm term = updatf(s, r, t);
            pairs.push_back({term.a, term.b});
        }
        TranslationScores direct;
        gtccrf(observed, pairs, all, direct);
        const auto at = static_cast<std::size_t>(4 * p);
        EXPECT_NEAR(map[at], direct.ccf, 1e-3) << p;
        EXPECT_NEAR(map[at + 1], direct.cci, 1e-3) << p;
        EXPECT_NEAR(map[at + 2], direct.rf, 1e-3) << p;
        EXPECT_NEAR(map[at + 3], direct.ri, 1e-3) << p;
    }
    // Fo is proportional to |Fc(t0)|: the point (1, 1, 8) scores CC 100 and R 0.
    const std::size_t at_t0 = 4 * (0 + 2 * (0 + 2 * 7));
    EXPECT_NEAR(map[at_t0], 100.0f, 1e-3);
    EXPECT_NEAR(map[at_t0 + 1], 100.0f, 1e-3);
    EXPECT_NEAR(map[at_t0 + 2], 0.0f, 1e-3);
    EXPECT_NEAR(map[at_t0 + 3], 0.0f, 1e-3);
}

TEST(GridSearch, TableLookUpsScoreCloseToTheExactPhases) {
    HandCrystal exact, looked_up;
    exact.grid({2, 3, 9});
    looked_up.grid({2, 3, 9});
    looked_up.run.state.cntrol.tabl = 1;
    tables(looked_up.run.state.luktbl);
    const std::vector<real> a = exact.scores(), b = looked_up.scores();
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t n = 0; n < a.size(); ++n) EXPECT_NEAR(a[n], b[n], 0.5) << n;
}

TEST(GridSearch, OnlyRequestedSlotsAreWritten) {
    HandCrystal crystal;
    crystal.grid({1, 1, 3});
    const std::vector<real> map = score_grid(crystal.run.state, {0, 0, 0}, ScoreFunctions{false, false, true, false});
    for (std::size_t p = 0; p < 3; ++p) {
        EXPECT_EQ(map[4 * p], 0.0f);
        EXPECT_EQ(map[4 * p + 1], 0.0f);
        EXPECT_GT(map[4 * p + 2], 0.0f);
        EXPECT_EQ(map[4 * p + 3], 0.0f);
    }
}

TEST(GridSearch, ProgressLinesAtEveryTenthOfThePoints) {
    struct Case {
        std::array<int, 3> n;
        std::vector<std::string> percents;
    };
    const Case cases[] = {
        {{1, 1, 1}, {"100.0"}},
        // every = int(0.7 + 0.5) = 1: a line after each point.
        {{7, 1, 1}, {" 14.3", " 28.6", " 42.9", " 57.1", " 71.4", " 85.7", "100.0"}},
        // every = int(2.5 + 0.5) = 3: after points 3, 6, ..., 24.
        {{1, 5, 5}, {" 12.0", " 24.0", " 36.0", " 48.0", " 60.0", " 72.0", " 84.0", " 96.0"}},
        // every = int(1757.6 + 0.5) = 1758: nine lines, none at the last point.
        {{26, 26, 26}, {" 10.0", " 20.0", " 30.0", " 40.0", " 50.0", " 60.0", " 70.0", " 80.0", " 90.0"}},
    };
    for (const Case& c : cases) {
        HandCrystal crystal;
        crystal.grid(c.n, {0.0f, 0.0f, 0.0f});
        for (int threads : {1, 3}) {
            crystal.scores(threads);
            std::string expected;
            for (const std::string& p : c.percents) expected += " SEARCH> Completed " + p + "% of the search.\n";
            EXPECT_EQ(crystal.run.log(), expected) << c.n[0] * c.n[1] * c.n[2] << " points, " << threads << " threads";
        }
    }
}

TEST(GridSearch, TheMapDoesNotDependOnTheThreadCount) {
    HandCrystal crystal;
    crystal.grid({5, 4, 13}, {0.0f, 0.0f, 0.0f});
    const std::vector<real> one = crystal.scores(1);
    const std::vector<real> three = crystal.scores(3);
    EXPECT_EQ(one, three);
}

/// The committed fixture's CC(F), R(F), CC(I) and R(I) per position "x y z".
std::map<std::string, std::array<double, 4>> reference_scores() {
    std::ifstream in(std::string(ZU_TEST_DATA) + "/grid_search_reference.txt");
    std::map<std::string, std::array<double, 4>> scores;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string x, y, z;
        std::array<double, 4> values{};
        fields >> x >> y >> z >> values[0] >> values[1] >> values[2] >> values[3];
        scores[x + " " + y + " " + z] = values;
    }
    return scores;
}

/// The listed peaks of the function named in the print file: "x y z" (two decimals) and height.
std::vector<std::pair<std::string, double>> listed_peaks(const std::string& print, const std::string& name) {
    std::vector<std::pair<std::string, double>> peaks;
    const auto from = print.find("     " + name + " FUNCTION MAP PEAK SEARCH --");
    if (from == std::string::npos) return peaks;
    std::istringstream in(print.substr(from));
    const std::regex line(R"(^ {15}[ \d]{3} {4}[ \d]{4}[ \d]{4}[ \d]{4} {4} +(\S+) +(\S+) +(\S+) +(\S+) +\S+ +\d+$)");
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_match(text, m, line)) {
            const auto two = [](const std::string& v) { return v.substr(0, v.size() - 2); };
            peaks.emplace_back(two(m[1]) + " " + two(m[2]) + " " + two(m[3]), std::stod(m[4]));
        } else if (text.find("Page") != std::string::npos || text.find("search results") != std::string::npos) {
            if (!peaks.empty()) break;
        }
    }
    return peaks;
}

/// The synthetic P212121 crystal at 10-4 Angstrom (direct summation) with its data and the search
/// model read (copied into the session's folder), followed by `rest`.
std::vector<std::string> synthetic_crystal(const Session& run, const std::vector<std::string>& rest) {
    for (const std::string file : {"p212121_1mol.hkl", "p212121_1mol_model.pdb"})
        std::filesystem::copy_file(std::string(ZU_TEST_DATA) + "/" + file, run.folder / file);
    const std::string folder = run.folder.string();
    std::vector<std::string> lines{"CELL 60 70 80", "SYMM 19", "RESO 10 4", "FOBS " + folder + "/p212121_1mol.hkl",
                                   "DIRE T", "COOR FO PDB", "COOR IN " + folder + "/p212121_1mol_model.pdb"};
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

/// The model turned by the truth's R, searched without the sphere test over x, y 0.01-0.49 and z
/// 0-0.5 in steps of 0.02 (the truth (0.13, 0.21, 0.32) is a grid point).
std::vector<std::string> synthetic_search(const Session& run) {
    return synthetic_crystal(run, {"COOR RO 20 50 110", "COOR FL R", "SIZE -1", "SLIM 1 0.01 0.49 0.02",
                                   "SLIM 2 0.01 0.49 0.02", "SLIM 3 0 0.5 0.02", "FUNC F1F1", "FUNC FOFC",
                                   "PEAK 2.0 4"});
}

/// The text with every `what` replaced by "F".
std::string replaced(const std::string& text, const std::string& what) {
    std::string out;
    std::size_t from = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, from)) {
        out.append(text, from, at - from);
        out += "F";
        from = at + what.size();
    }
    out.append(text, from);
    return out;
}

int run_lines(Session& run, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    std::istringstream input(text + "STOP\n");
    return run_zu(run.state, input);
}

TEST(GridSearch, FindsTheSyntheticTruthWithTheIndependentScoresOnAnyThreadCount) {
    Session one, three;
    one.state.threads = 1;
    three.state.threads = 3;
    ASSERT_EQ(run_lines(one, synthetic_search(one)), 0) << one.log();
    ASSERT_EQ(run_lines(three, synthetic_search(three)), 0) << three.log();
    // The same listing and terminal log (the folders' names aside).
    const auto without_folder = [](const std::string& text, const Session& run) {
        std::string upper = run.folder.string();
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return replaced(replaced(text, run.folder.string()), upper);
    };
    EXPECT_EQ(without_folder(one.print_file(), one), without_folder(three.print_file(), three));
    EXPECT_EQ(without_folder(one.log(), one), without_folder(three.log(), three));

    const std::string print = one.print_file();
    const auto reference = reference_scores();
    const auto cc = listed_peaks(print, "F1F1");
    const auto r = listed_peaks(print, "FOFC");
    ASSERT_GE(cc.size(), 2u) << print;
    ASSERT_GE(r.size(), 2u) << print;
    EXPECT_EQ(cc[0].first, "0.13 0.21 0.32");
    EXPECT_EQ(r[0].first, "0.13 0.21 0.32");
    EXPECT_EQ(cc[0].second, 100.00);
    for (int n = 0; n < 2; ++n) {
        ASSERT_TRUE(reference.count(cc[n].first)) << cc[n].first;
        ASSERT_TRUE(reference.count(r[n].first)) << r[n].first;
        EXPECT_NEAR(cc[n].second, reference.at(cc[n].first)[0], 0.1) << cc[n].first;
        EXPECT_NEAR(r[n].second, reference.at(r[n].first)[1], 0.1) << r[n].first;
    }
    EXPECT_NE(print.find("            16250 out of the    16250 grid points, or 100.00%, contributed to the calculations"),
              std::string::npos);
}

TEST(GridSearch, TheStoredMapReadBackListsTheSamePeaks) {
    Session search;
    std::vector<std::string> lines = synthetic_search(search);
    lines.push_back("MAPF " + search.folder.string() + "/search.map");
    ASSERT_EQ(run_lines(search, lines), 0) << search.log();
    const auto searched = listed_peaks(search.print_file(), "F1F1");
    ASSERT_GE(searched.size(), 4u) << search.print_file();
    EXPECT_EQ(searched[0].first, "0.13 0.21 0.32");

    // The file holds F1F1 then FOFC; PEAK reads back its first map.
    Session again;
    ASSERT_EQ(run_lines(again, {"PEAK 2.0 4 " + search.folder.string() + "/search.map"}), 0) << again.log();
    const auto read = listed_peaks(again.print_file(), "F1F1");
    ASSERT_EQ(read.size(), searched.size()) << again.print_file();
    for (std::size_t n = 0; n < read.size(); ++n) {
        EXPECT_EQ(read[n].first, searched[n].first) << n;
        EXPECT_NEAR(read[n].second, searched[n].second, 0.05 + 1e-4) << n;  // stored to 0.1
    }
}

TEST(GridSearch, OnePointGridsScoreAsTheIndependentProgram) {
    // Each fixture position searched as a grid of one point: the four scores against numpy's.
    Session run;
    run.commands(synthetic_crystal(
        run, {"COOR RO 20 50 110", "COOR FL R", "SIZE -1", "FUNC F1F1", "FUNC F2F2", "FUNC FOFC", "FUNC IOIC", "STOP"}));
    State& s = run.state;
    spgsym(s);
    ASSERT_EQ(chekin(s), InputCheck::task);
    atmfff(s);
    fobsin(s);
    gtlarg(s);
    sfcalc(s, 1, 1);
    const auto reference = reference_scores();
    ASSERT_EQ(reference.size(), 4u);
    for (const auto& [where, expected] : reference) {
        std::istringstream position(where);
        for (std::size_t a = 0; a < 3; ++a) {
            real t = 0;
            position >> t;
            s.slimtz.slim[a] = {t, t, 0.02f};
            s.slimtz.ngrid[a] = 1;
        }
        const std::vector<real> map = score_grid(s, {0, 0, 0}, all);
        ASSERT_EQ(map.size(), 4u);
        EXPECT_NEAR(map[0], expected[0], 0.1) << where;  // F1F1
        EXPECT_NEAR(map[1], expected[2], 0.1) << where;  // F2F2
        EXPECT_NEAR(map[2], expected[1], 0.1) << where;  // FOFC
        EXPECT_NEAR(map[3], expected[3], 0.1) << where;  // IOIC
    }
}

TEST(GridSearch, FourFunctionsAreReportedInTheirOrderEachWithItsBestPeakAtTheTruth) {
    Session run;
    const std::vector<std::string> lines = synthetic_crystal(
        run, {"COOR RO 20 50 110", "COOR FL R", "SIZE -1", "SLIM 1 0.09 0.17 0.02", "SLIM 2 0.17 0.25 0.02",
              "SLIM 3 0.28 0.36 0.02", "FUNC IOIC", "FUNC FOFC", "FUNC F2F2", "FUNC F1F1", "PEAK 1.0 1"});
    ASSERT_EQ(run_lines(run, lines), 0) << run.log();
    const std::string print = run.print_file();
    std::size_t last = 0;
    for (const std::string name : {"F1F1", "F2F2", "FOFC", "IOIC"}) {
        const auto at = print.find("     The search results for FUNCTION " + name + "  -- ");
        ASSERT_NE(at, std::string::npos) << name;
        EXPECT_GT(at, last) << name;
        last = at;
        const auto peaks = listed_peaks(print, name);
        ASSERT_EQ(peaks.size(), 1u) << name;
        EXPECT_EQ(peaks[0].first, "0.13 0.21 0.32") << name;
    }
    int counts = 0;
    for (auto at = run.log().find(" PKSEAR> Number of peaks in TF map"); at != std::string::npos;
         at = run.log().find(" PKSEAR> Number of peaks in TF map", at + 1))
        ++counts;
    EXPECT_EQ(counts, 4) << run.log();
}

TEST(GridSearch, TheSphereTestDropsExactlyThePackingSearchsRejections) {
    // The packing search of the model in its crystal orientation with SIZE 16.5 on 11 x 11 x 11
    // points, checked against independent counts: "*" and "#" mark its sphere-test rejections.
    std::ifstream file(std::string(ZU_TEST_DATA) + "/p212121_packing_reference.txt");
    std::vector<bool> rejected;
    const std::regex row(R"(^ +\d+\|(.{11})\|$)");
    for (std::string line; std::getline(file, line);) {
        std::smatch m;
        if (!std::regex_match(line, m, row)) continue;
        for (const char c : m[1].str()) rejected.push_back(c == '*' || c == '#');
    }
    ASSERT_EQ(rejected.size(), 1331u);

    Session run;
    run.commands(synthetic_crystal(run, {"COOR RO 20 50 110 E 0 0 0", "COOR FL R", "SIZE 16.5", "SLIM 1 0 1 0.1",
                                         "SLIM 2 0 1 0.1", "SLIM 3 0 1 0.1", "FUNC F1F1", "STOP"}));
    State& s = run.state;
    spgsym(s);
    ASSERT_EQ(chekin(s), InputCheck::task);
    atmfff(s);
    fobsin(s);
    gtlarg(s);
    sfcalc(s, 1, 1);
    cklmts(s, 1);
    const Fractional centre = gtsize(s);
    const std::vector<real> map = score_grid(s, centre, ScoreFunctions{true, false, false, false});
    ASSERT_EQ(map.size(), 4u * 1331u);
    int dropped = 0;
    for (std::size_t p = 0; p < 1331; ++p) {
        EXPECT_EQ(map[4 * p] == packing_rejected, rejected[p]) << p;
        if (map[4 * p] == packing_rejected) ++dropped;
        else EXPECT_GT(map[4 * p], -100.0f) << p;
    }
    EXPECT_EQ(dropped, 132);
    // The points kept between rejections along a row (the phases anchored afresh after each) score
    // as the structure factors computed directly at the point.
    const ObservedLargeTerms observed = observed_large_terms(s);
    for (std::size_t p = 0; p < 1331; ++p) {
        if (rejected[p]) continue;
        const Fractional t{0.1f * static_cast<real>(p % 11), 0.1f * static_cast<real>((p / 11) % 11),
                           0.1f * static_cast<real>(p / 121)};
        std::vector<CalculatedPair> pairs;
        for (int r = 0; r < s.obsdat.nrefin; ++r) {
            const MovedTerm term = updatf(s, r, t);
            pairs.push_back({term.a, term.b});
        }
        TranslationScores direct;
        gtccrf(observed, pairs, ScoreFunctions{true, false, false, false}, direct);
        EXPECT_NEAR(map[4 * p], direct.ccf, 1e-2) << p;
    }
}

}  // namespace
}  // namespace zu

#include "kova/translation_functions.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/p1_expansion.hpp"
#include "foundations/packed_indices.hpp"
#include "foundations/reflections.hpp"
#include "kova/input_check.hpp"
#include "kova/tests/map_session.hpp"

namespace kova {
namespace {

using foundations::Hkl;
using test_support::fatal_lines_of;
using test_support::file_lines;
using test_support::MapSession;

/// A folder of its own for one test, made the working folder (the coefficient files have fixed
/// names); the previous working folder comes back and the folder is removed at the end.
struct ScratchFolder {
    std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::path path;
    ScratchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kova_tfun_XXXXXX").string();
        path = ::mkdtemp(pattern.data());
        std::filesystem::current_path(path);
    }
    ~ScratchFolder() {
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(path);
    }
};

struct Term {
    Hkl hkl;
    real value;
    real phase;
};

/// One record of a coefficient file.
struct Record {
    Hkl hkl;
    double amplitude;
    double phase;
};

std::vector<Record> read_records(const std::string& name) {
    std::vector<Record> records;
    for (const std::string& line : file_lines(name)) {
        EXPECT_EQ(line.size(), 28u) << line;
        records.push_back(
            {{std::stoi(line.substr(0, 4)), std::stoi(line.substr(4, 4)), std::stoi(line.substr(8, 4))},
             std::stod(line.substr(12, 8)),
             std::stod(line.substr(20, 8))});
    }
    return records;
}

/// A translation-search run on hand-made data: crystal A's cell (and B's, the same), B's large
/// terms and A's expanded terms in the look-up cube, in a scratch folder.
struct TranslationRun : MapSession {
    ScratchFolder folder;

    explicit TranslationRun(int type,
                            const std::vector<std::string>& cell = {"ACEL 60 64 72 90 90 90", "ASYM P1"}) {
        std::vector<std::string> lines = cell;
        lines.push_back("AOBS fobs.dat");
        commands(lines);
        chekin(state, 1);
        state.celdim.cell[1] = state.celdim.cell[0];
        state.celdim.rmet[1] = state.celdim.rmet[0];
        state.tfuncn.tftype = type;
        state.cntrol.itfun = 1;
        foundations::allocate_b_list(state.memory);
        state.xxpand.allocate();
        terminal.str("");
    }
    void b_terms(const std::vector<Term>& terms) {
        for (std::size_t t = 0; t < terms.size(); ++t) {
            state.memory.bhkl[t] = terms[t].hkl;
            state.memory.bint[t] = terms[t].value;
            state.memory.bphase[t] = terms[t].phase;
        }
        state.bcryst.nbig = static_cast<int>(terms.size());
    }
    void a_terms(const std::vector<Term>& terms) {
        for (const Term& t : terms) foundations::ckahkl(state.xxpand, t.hkl, t.value, t.phase, true);
    }
    bool run(const Matrix3& c, const Triple& t = {0, 0, 0}) {
        const int type = state.tfuncn.tftype;
        if (type == 1) return tfunc1(state, c);
        if (type == 2) return tfunc2(state, c, t);
        return tfunc3(state, c);
    }
    std::vector<Record> records() {
        return read_records("tfun" + std::to_string(state.tfuncn.tftype) + ".dat");
    }
};

constexpr Matrix3 twofold_z{-1, 0, 0, 0, -1, 0, 0, 0, 1};
constexpr Matrix3 identity{1, 0, 0, 0, 1, 0, 0, 0, 1};

TEST(CoefficientList, ABoxOfOnePointGivesOneCoefficientPerTermAtTheIndexByHand) {
    // Two-fold along z: x = -(c^T h) = (h, k, -l), an integer point; with boxs 1 1 1 p = x and
    // G = 1, so the type-1 coefficient of h is IB IA at q = p - h = (0, 0, -2l), kept as (0, 0, 2l).
    TranslationRun run(1);
    run.state.slimtz.boxs = {1, 1, 1};
    run.b_terms({{{1, 2, 3}, 2.0f, 0}, {{2, -1, 1}, 3.0f, 0}, {{4, 4, 4}, 1.0f, 0}});
    // A at (1, 2, -3) and (2, -1, -1), folded into the cube as their mates; nothing at (4, 4, -4).
    run.a_terms({{{-1, -2, 3}, 5.0f, 0}, {{-2, 1, 1}, 5.0f, 0}});
    ASSERT_TRUE(run.run(twofold_z));
    EXPECT_NE(run.log().find(" TFUNC1> Number of reflections saved      2\n"), std::string::npos)
        << run.log();
    const auto records = run.records();
    ASSERT_EQ(records.size(), 2u);
    // In packed-index order: (0, 0, 2) = 15 is the largest, 1400; (0, 0, 6) = 10 is 933.33.
    EXPECT_EQ(records[0].hkl, (Hkl{0, 0, 2}));
    EXPECT_EQ(records[1].hkl, (Hkl{0, 0, 6}));
    EXPECT_EQ(file_lines("tfun1.dat")[0], "   0   0   2 1400.00    0.00");
    EXPECT_EQ(file_lines("tfun1.dat")[1], "   0   0   6  933.33    0.00");
    const std::string listing = run.listing();
    EXPECT_NE(listing.find("     Searching for Translation Element along the Local Symmetry Axis\n"),
              std::string::npos);
    EXPECT_NE(listing.find("          Scale factor to make maximum coefficient 1400 --        93.33334\n"),
              std::string::npos)
        << listing;
    EXPECT_NE(listing.find("               2 reflections are written to file : tfun1.dat\n"),
              std::string::npos);
    EXPECT_NE(listing.find("          Minimum and Maximum Indices :    0   0   2     0   0   6\n"),
              std::string::npos);
    // The written list is the new coefficient list, and its index extremes crystal A's.
    EXPECT_EQ(run.state.tfuncn.ntfref, 2);
    EXPECT_EQ(run.state.acryst.hklmm, (std::array<std::array<int, 3>, 2>{{{0, 0, 2}, {0, 0, 6}}}));
}

TEST(CoefficientList, SignsMatesZerosAndTheOriginAreWrittenAsTheFileWants) {
    struct Case {
        const char* what;
        int type;
        std::vector<Term> b, a;
        Matrix3 c;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        // Origin removal leaves negative intensities: a negative sum is |sum| with phase 180.
        {"a negative type-1 sum",
         1,
         {{{1, 2, 3}, 2.0f, 0}, {{2, -1, 1}, 3.0f, 0}},
         {{{-1, -2, 3}, -5.0f, 0}, {{-2, 1, 1}, 2.0f, 0}},
         twofold_z,
         {"   0   0   2  840.00    0.00", "   0   0   6 1400.00  180.00"}},
        // (1, 2, 3) and (2, 1, 3) both land on (0, 0, 6) and cancel; (2, -1, 1) stays.
        {"a sum of zero is not written",
         1,
         {{{1, 2, 3}, 2.0f, 0}, {{2, 1, 3}, 2.0f, 0}, {{2, -1, 1}, 3.0f, 0}},
         {{{-1, -2, 3}, 5.0f, 0}, {{-2, -1, 3}, -5.0f, 0}, {{-2, 1, 1}, 2.0f, 0}},
         twofold_z,
         {"   0   0   2 1400.00    0.00"}},
        // Type 3 keeps q = h: (1, -2, 0) is written as its mate (-1, 2, 0) with 360 - phase;
        // phase 10 + 20 = 30 becomes 330.
        {"l = 0 and k < 0 is written as its mate",
         3,
         {{{1, -2, 0}, 2.0f, 10.0f}, {{0, 1, 1}, 1.0f, 0.0f}},
         // (0, -1, -1) is registered as its mate with the phase negated, and read back so.
         {{{-1, 2, 0}, 5.0f, 20.0f}, {{0, -1, -1}, 5.0f, 90.0f}},
         identity,
         {"  -1   2   0 1400.00  330.00", "   0   1   1  700.00   90.00"}},
        // (0, 0, 0) is dropped after the scaling it took part in: type 3 with the term h = 0
        // (81, the maximum) and (0, 1, 1) = 5, scaled by 1400/81.
        {"(0, 0, 0) is not written",
         3,
         {{{0, 0, 0}, 9.0f, 0.0f}, {{0, 1, 1}, 1.0f, 0.0f}},
         {{{0, 0, 0}, 9.0f, 0.0f}, {{0, -1, -1}, 5.0f, 45.0f}},
         identity,
         {"   0   1   1   86.42   45.00"}},
    };
    for (const Case& c : cases) {
        TranslationRun run(c.type);
        run.state.slimtz.boxs = {1, 1, 1};
        run.b_terms(c.b);
        run.a_terms(c.a);
        ASSERT_TRUE(run.run(c.c)) << c.what << "\n" << run.log();
        EXPECT_EQ(file_lines("tfun" + std::to_string(c.type) + ".dat"), c.expected) << c.what;
    }
}

TEST(CoefficientList, AListOfNothingButTheOriginOrZerosEndsWithoutFileOrMap) {
    struct Case {
        const char* what;
        std::vector<Term> a;
        const char* warning;
    };
    // c = -1: x = h, p = h and q = p - h = 0 for every term.
    const Matrix3 inversion{-1, 0, 0, 0, -1, 0, 0, 0, -1};
    const Case cases[] = {
        {"only (0, 0, 0)", {{{1, 2, 3}, 5.0f, 0}}, " TFUNC1> *Warning* No usable reflection found\n"},
        {"no term of A near any rotated index",
         {{{7, 7, 7}, 5.0f, 0}},
         " TFUNC1> *Warning* No usable reflection found\n"},
    };
    for (const Case& c : cases) {
        TranslationRun run(1);
        run.state.slimtz.boxs = {1, 1, 1};
        run.b_terms({{{1, 2, 3}, 2.0f, 0}});
        run.a_terms(c.a);
        EXPECT_FALSE(run.run(inversion)) << c.what;
        EXPECT_NE(run.log().find(c.warning), std::string::npos) << c.what << "\n" << run.log();
        EXPECT_FALSE(std::filesystem::exists("tfun1.dat")) << c.what;
        EXPECT_EQ(run.state.tfuncn.ntfref, 0) << c.what;
        EXPECT_EQ(run.listing().find("Statistics of"), std::string::npos) << c.what;
    }
}

TEST(CoefficientList, TypesTwoAndThreeTakeAnIndexOutsideTheCubeAsAbsentWhileTypeOneStops) {
    // c = 100 x identity sends x = -(100 h) outside the look-up cube.
    const Matrix3 far{100, 0, 0, 0, 100, 0, 0, 0, 100};
    for (int type : {2, 3}) {
        TranslationRun run(type);
        run.state.slimtz.boxs = {1, 1, 1};
        run.b_terms({{{3, 0, 1}, 2.0f, 0}});
        EXPECT_FALSE(run.run(far)) << type;
        EXPECT_NE(run.log().find("> *Warning* No usable reflection found"), std::string::npos) << run.log();
    }
    TranslationRun run(1);
    run.state.slimtz.boxs = {1, 1, 1};
    run.b_terms({{{3, 0, 1}, 2.0f, 0}});
    const auto lines = fatal_lines_of([&] { run.run(far); });
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], " CKBHKL> *Fatal* MAXH too small");
}

TEST(CoefficientList, MoreThanAFullListIsMergedAndFillingGoesOn) {
    // 4410 terms of B, 125 box points each, all on the 4410 indices q = h of type 3: 551250
    // contributions. The full list is merged at 500000 entries (4000 terms, 4000 indices) and
    // filling goes on: 4000 + 51250 entries are listed as saved.
    TranslationRun run(3);
    run.state.slimtz.boxs = {5, 5, 5};
    std::vector<Term> b, a;
    for (int l = 1; l <= 10; ++l)
        for (int k = -10; k <= 10; ++k)
            for (int h = -10; h <= 10; ++h)
                b.push_back({{h, k, l}, static_cast<real>(1 + (h + 2 * k + 3 * l + 60) % 7), 0});
    for (int l = 0; l <= 12; ++l)
        for (int k = -12; k <= 12; ++k)
            for (int h = -12; h <= 12; ++h) a.push_back({{h, k, l}, 1.0f, 0});
    run.b_terms(b);
    run.a_terms(a);
    ASSERT_TRUE(run.run(identity));
    EXPECT_NE(run.log().find(" TFUNC3> Number of reflections saved  55250\n"), std::string::npos)
        << run.log();
    const auto records = run.records();
    ASSERT_EQ(records.size(), b.size());
    // Every box point holds A = 1 and sees the same G: F is 1400 IB / 7.
    std::map<Hkl, double> expected;
    for (const Term& t : b) expected[t.hkl] = 1400.0 * t.value / 7.0;
    for (const Record& r : records) {
        ASSERT_TRUE(expected.count(r.hkl)) << r.hkl[0] << " " << r.hkl[1] << " " << r.hkl[2];
        EXPECT_NEAR(r.amplitude, expected[r.hkl], 0.011);
        EXPECT_NEAR(r.phase, 0.0, 0.011);
    }
}

TEST(CoefficientList, OverflowsWhenMergingAFullListFreesNothing) {
    // Type 1 with c = 1: q = -2h + box offset, more than 500000 distinct indices.
    TranslationRun run(1);
    run.state.slimtz.boxs = {5, 5, 5};
    std::vector<Term> b, a;
    for (int l = 1; l <= 50; ++l)
        for (int k = -25; k <= 25; ++k)
            for (int h = -25; h <= 25; ++h) b.push_back({{h, k, l}, 1.0f, 0});
    for (int l = 0; l <= 53; ++l)
        for (int k = -28; k <= 28; ++k)
            for (int h = -28; h <= 28; ++h) a.push_back({{h, k, l}, 1.0f, 0});
    run.b_terms(b);
    run.a_terms(a);
    const auto lines = fatal_lines_of([&] { run.run(identity); });
    EXPECT_EQ(lines, (std::vector<std::string>{"", " TFUNC1> *Fatal* Number of reflections exceeds MAXREF",
                                               " PROGRAM ABORT"}));
}

}  // namespace
}  // namespace kova

#include "kova/translation/translation_functions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/crystal/cell.hpp"
#include "foundations/crystal/p1_expansion.hpp"
#include "foundations/crystal/packed_indices.hpp"
#include "kova/records/reflection_files.hpp"
#include "kova/setup/input_check.hpp"
#include "kova/tests/map_session.hpp"

namespace kova {
namespace {

using foundations::Hkl;
using test_support::fatal_lines_of;
using test_support::file_lines;
using test_support::file_text;
using test_support::MapSession;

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
        kova::allocate_b_list(state.memory);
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

/// A run ready for tserch: crystal B's de-orthogonalisation as the self search sets it, polar
/// angles "XZK", the B terms and A terms of a two-fold along z (boxs 1 1 1).
struct AxisRun : TranslationRun {
    explicit AxisRun(int type) : TranslationRun(type) {
        foundations::gtomdm(2, state.celdim, state.angtyp.orthcd, state.miscel.bdeorth, state.print,
                            terminal);
        state.angtyp.srchty = "P";
        state.angtyp.polcon = "XZK";
        state.slimtz.boxs = {1, 1, 1};
        b_terms({{{1, 2, 3}, 2.0f, 30.0f}, {{2, -1, 1}, 3.0f, 40.0f}, {{0, 1, 2}, 1.0f, 50.0f}});
        a_terms({{{-1, -2, 3}, 5.0f, 10.0f}, {{-2, 1, 1}, 5.0f, 20.0f}, {{0, -1, 2}, 5.0f, 60.0f}});
        terminal.str("");
    }
};

TEST(Tserch, ListsTheSetUpOfEachType) {
    struct Case {
        int type;
        Triple angles;
        real tfpar;
        std::array<real, 2> tfpar2;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {1,
         {0, 0, 180},
         0,
         {0, 0},
         {"     Translation Search along Local Symmetry Axis --",
          "          Local Symmetry Axis Angles :      0.000     0.000   180.000, Type : Polar, Convention : XZK",
          "          Rotation (C) Matrix :    -1.0000  0.0000  0.0000    0.0000 -1.0000  0.0000    0.0000  0.0000  "
          "1.0000",
          "          The size of the integration box is    1   1   1",
          "     Searching for Translation Element along the Local Symmetry Axis"}},
        // 10.8 A along z is 0.15 of c = 72.
        {2,
         {0, 0, 180},
         10.8f,
         {0, 0},
         {"          Translation Elements :   10.800 Angs. Converted to Fractional :     0.0000    0.0000    0.1500",
          "     Searching for the Location of the Local Symmetry Axis",
          "          Scale factor to make the maximum coefficient 1400 --        93.33334"}},
        // Type 3 states the target it scales to, 1400, as types 1 and 2 do.
        {3,
         {0, 0, 180},
         0.1f,
         {0.45f, 0.2778f},
         {"          Location for the first molecule (fractional) :     0.1000    0.4500    0.2778",
          "     Searching for the Location of the Local Symmetry Axis",
          "          Scale factor to make the maximum coefficient 1400 -- "}},
    };
    for (const Case& c : cases) {
        AxisRun run(c.type);
        run.state.tfuncn.tfang = c.angles;
        run.state.tfuncn.tfpar = c.tfpar;
        run.state.tfuncn.tfpar2 = c.tfpar2;
        ASSERT_TRUE(tserch(run.state)) << c.type << run.log();
        const std::string listing = run.listing();
        for (const std::string& line : c.lines)
            EXPECT_NE(listing.find(line), std::string::npos) << c.type << ": " << line << "\n" << listing;
        if (c.type != 2) {
            EXPECT_EQ(listing.find("Translation Elements"), std::string::npos);
        }
        if (c.type != 3) {
            EXPECT_EQ(listing.find("Location for the first molecule"), std::string::npos);
        }
    }
}

TEST(Tserch, TypeTwoWithOperatorsPassesOverThemWithoutTranslation) {
    // Operators 1 and a two-fold along z about R = 1 give the same single pass as R = the two-fold
    // without operators, with no translation: the same file. The translation given is unused.
    AxisRun plain(2);
    plain.state.tfuncn.tfang = {0, 0, 180};
    ASSERT_TRUE(tserch(plain.state)) << plain.log();
    const auto expected = file_lines("tfun2.dat");
    ASSERT_EQ(expected.size(), 3u);

    AxisRun locked(2);
    locked.state.tfuncn.tfang = {0, 0, 0};
    locked.state.tfuncn.tfpar = 10.8f;
    locked.state.loksym.nloc = 2;
    locked.state.loksym.locrot[0] = identity;
    locked.state.loksym.locrot[1] = twofold_z;
    ASSERT_TRUE(tserch(locked.state)) << locked.log();
    EXPECT_EQ(file_lines("tfun2.dat"), expected);
    EXPECT_NE(locked.log().find(
                  " TSERCH> *Warning* The translation element is not used with local symmetry operators\n"),
              std::string::npos)
        << locked.log();
    EXPECT_NE(
        locked.listing().find("          Translation Elements :    0.000 Angs. Converted to Fractional :     "
                              "0.0000    0.0000    0.0000\n"),
        std::string::npos)
        << locked.listing();
}

TEST(Tserch, ATypeOtherThanOneToThreeSearchesNothing) {
    // TFUN 5 ... sets the task but keeps type 0.
    AxisRun run(0);
    run.state.tfuncn.tfang = {0, 0, 180};
    EXPECT_FALSE(tserch(run.state));
    EXPECT_EQ(run.log(), " TSERCH> *Warning* TFUN type    0 is not 1, 2 or 3: no search\n");
    EXPECT_FALSE(std::filesystem::exists("tfun0.dat"));
}

TEST(Tserch, UnknownConventionsAndSearchTypesAreFatal) {
    struct Case {
        const char* srchty;
        const char* eulcon;
        const char* polcon;
        const char* message;
    };
    const Case cases[] = {
        {"E", "ZZZ", "XZK", " TSERCH> *Fatal* Unknown Euler angle type ZZZ"},
        {"P", "ZYZ", "XXK", " TSERCH> *Fatal* Unknown Polar angle type XXK"},
        {"Q", "ZYZ", "XZK", " TSERCH> *Fatal* Unknown search angle Q"},
    };
    for (const Case& c : cases) {
        AxisRun run(1);
        run.state.angtyp.srchty = c.srchty;
        run.state.angtyp.eulcon = c.eulcon;
        run.state.angtyp.polcon = c.polcon;
        EXPECT_EQ(fatal_lines_of([&] { tserch(run.state); }),
                  (std::vector<std::string>{"", c.message, " PROGRAM ABORT"}));
    }
}

/// A hand-made search with its coefficient files computed independently (make_tfun_formulas.py).
struct FormulaFixture {
    std::string cell;
    real radius = 0;
    std::array<int, 3> boxs{};
    Matrix3 c{};
    Triple t{}, x0{};
    std::vector<Term> b, a;
    std::map<int, std::vector<Record>> expected;

    FormulaFixture() {
        std::ifstream in(std::string(KOVA_TEST_DATA) + "/tfun_formulas.txt");
        std::string word;
        auto terms = [&in](std::vector<Term>& list) {
            std::size_t n = 0;
            in >> n;
            for (std::size_t i = 0; i < n; ++i) {
                Term term{};
                in >> term.hkl[0] >> term.hkl[1] >> term.hkl[2] >> term.value >> term.phase;
                list.push_back(term);
            }
        };
        while (in >> word) {
            if (word == "cell") {
                std::getline(in, cell);
            } else if (word == "radius") {
                in >> radius;
            } else if (word == "boxs") {
                in >> boxs[0] >> boxs[1] >> boxs[2];
            } else if (word == "c") {
                for (real& v : c) in >> v;
            } else if (word == "t") {
                in >> t[0] >> t[1] >> t[2];
            } else if (word == "x0") {
                in >> x0[0] >> x0[1] >> x0[2];
            } else if (word == "b") {
                terms(b);
            } else if (word == "a") {
                terms(a);
            } else if (word == "expect") {
                int type = 0;
                std::size_t n = 0;
                in >> type >> n;
                for (std::size_t i = 0; i < n; ++i) {
                    Record r{};
                    in >> r.hkl[0] >> r.hkl[1] >> r.hkl[2] >> r.amplitude >> r.phase;
                    expected[type].push_back(r);
                }
            }
        }
    }
};

TEST(CoefficientList, FilesOfEachTypeAgreeWithAnIndependentComputation) {
    const FormulaFixture fixture;
    ASSERT_EQ(fixture.expected.size(), 3u);
    for (int type = 1; type <= 3; ++type) {
        TranslationRun run(type, {"ACEL" + fixture.cell, "ASYM P1"});
        run.state.slimtz.radius = fixture.radius;
        run.state.slimtz.boxs = fixture.boxs;
        run.state.tfuncn.tfpar = fixture.x0[0];
        run.state.tfuncn.tfpar2 = {fixture.x0[1], fixture.x0[2]};
        run.b_terms(fixture.b);
        run.a_terms(fixture.a);
        ASSERT_TRUE(run.run(fixture.c, fixture.t)) << type << run.log();
        const auto records = run.records();
        const auto& expected = fixture.expected.at(type);
        ASSERT_EQ(records.size(), expected.size()) << type;
        for (std::size_t r = 0; r < records.size(); ++r) {
            ASSERT_EQ(records[r].hkl, expected[r].hkl) << type << " record " << r;
            EXPECT_NEAR(records[r].amplitude, expected[r].amplitude, 0.02) << type << " record " << r;
            // A phase is known as well as the amplitude allows.
            const double tolerance = 0.02 + 2.0 / std::max(expected[r].amplitude, 1.0);
            const double difference = std::remainder(records[r].phase - expected[r].phase, 360.0);
            EXPECT_NEAR(difference, 0.0, tolerance) << type << " record " << r;
        }
    }
}

// ---- The whole-program runs of the science table (kova/tests/programs/tfun*.com) ----

std::string program_expected(const std::string& run, const std::string& file) {
    return std::string(KOVA_TEST_DATA) + "/../programs/" + run + ".expected/" + file;
}

struct Peak {
    std::array<double, 3> x;
    double height;
    double sigmas;
};

/// The peaks listed in a run's print file, in listed order.
std::vector<Peak> listed_peaks(const std::string& run) {
    std::vector<Peak> peaks;
    bool in_table = false;
    for (const std::string& line : file_lines(program_expected(run, "kova.prt"))) {
        if (line.find("Listing of the Top") != std::string::npos &&
            line.find("Peaks --") != std::string::npos)
            in_table = true;
        if (!in_table) continue;
        std::istringstream fields(line);
        int number = 0, i = 0, j = 0, k = 0;
        Peak peak{};
        if (fields >> number >> i >> j >> k >> peak.x[0] >> peak.x[1] >> peak.x[2] >> peak.height >>
            peak.sigmas)
            peaks.push_back(peak);
    }
    return peaks;
}

/// The grid of a run's map, from its terminal log.
std::array<int, 3> map_grid(const std::string& run) {
    for (const std::string& line : file_lines(program_expected(run, "terminal.log"))) {
        const std::string prefix = " CHKFFT> Number of grid points in the Fourier transform ";
        if (line.rfind(prefix, 0) == 0) {
            std::istringstream fields(line.substr(prefix.size()));
            std::array<int, 3> n{};
            fields >> n[0] >> n[1] >> n[2];
            return n;
        }
    }
    ADD_FAILURE() << run << ": no grid";
    return {1, 1, 1};
}

/// Whether a and b are within one grid step of each other modulo `period`.
bool within_step(double a, double b, int n, double period = 1.0) {
    return std::fabs(std::remainder(a - b, period)) <= 1.0 / n + 1e-6;
}

TEST(TranslationScience, EachMapPeaksAtTheAnswerKnownByConstruction) {
    // P1, two copies related by a two-fold along c through (0.35, 0.45) with a screw of 0.15 c;
    // P21, two copies related by a local two-fold, the second at (0.55, 0.25, 0.55).
    {
        // Type 1: the highest peak off the plane z = 0 lies at the screw, z = 0.15 or 0.85.
        const auto n = map_grid("tfun1_p1_twofold");
        const auto peaks = listed_peaks("tfun1_p1_twofold");
        const auto off = std::find_if(peaks.begin(), peaks.end(),
                                      [&](const Peak& p) { return !within_step(p.x[2], 0.0, n[2]); });
        ASSERT_NE(off, peaks.end());
        EXPECT_TRUE(within_step(off->x[2], 0.15, n[2]) || within_step(off->x[2], 0.85, n[2])) << off->x[2];
    }
    {
        // Type 2: the top peak at x, y = 0.35, 0.45 modulo 1/2.
        const auto n = map_grid("tfun2_p1_twofold");
        const auto peaks = listed_peaks("tfun2_p1_twofold");
        ASSERT_FALSE(peaks.empty());
        EXPECT_TRUE(within_step(peaks[0].x[0], 0.35, n[0], 0.5)) << peaks[0].x[0];
        EXPECT_TRUE(within_step(peaks[0].x[1], 0.45, n[1], 0.5)) << peaks[0].x[1];
    }
    struct Case {
        const char* run;
        std::array<double, 3> second;
    };
    for (const Case& c :
         {Case{"tfun3_p1_twofold", {0.60, 0.45, 0.4278}}, Case{"tfun3_p21_ncs2", {0.55, 0.25, 0.55}}}) {
        // Type 3: the top peak at the second copy.
        const auto n = map_grid(c.run);
        const auto peaks = listed_peaks(c.run);
        ASSERT_FALSE(peaks.empty()) << c.run;
        for (std::size_t m = 0; m < 3; ++m)
            EXPECT_TRUE(within_step(peaks[0].x[m], c.second[m], n[m])) << c.run << " axis " << m;
    }
}

TEST(TranslationScience, EachFileHoldsHalfSpaceIndicesOnceWithTheCountAndExtremesListed) {
    for (const char* run : {"tfun1_p1_twofold", "tfun2_p1_twofold", "tfun3_p1_twofold", "tfun3_p21_ncs2"}) {
        const std::string name = std::string("tfun") + run[4] + ".dat";
        const auto records = read_records(program_expected(run, name));
        ASSERT_FALSE(records.empty()) << run;
        std::map<Hkl, int> seen;
        Hkl low{9999, 9999, 9999}, high{-999, -999, -999};
        double largest = 0;
        for (const Record& r : records) {
            const auto [h, k, l] = r.hkl;
            EXPECT_TRUE(l > 0 || (l == 0 && k > 0) || (l == 0 && k == 0 && h > 0))
                << run << " " << h << " " << k << " " << l;
            EXPECT_EQ(++seen[r.hkl], 1) << run << " " << h << " " << k << " " << l;
            // A value that is not exactly 0 is written, even when it rounds to 0.00.
            EXPECT_GE(r.amplitude, 0.0) << run;
            EXPECT_TRUE(r.phase >= 0.0 && r.phase < 360.0) << run;
            largest = std::max(largest, r.amplitude);
            for (std::size_t m = 0; m < 3; ++m) {
                low[m] = std::min(low[m], r.hkl[m]);
                high[m] = std::max(high[m], r.hkl[m]);
            }
        }
        EXPECT_LE(largest, 1400.0) << run;
        const std::string listing = file_text(program_expected(run, "kova.prt"));
        std::ostringstream count, extremes;
        count << std::setw(16) << records.size() << " reflections are written to file : " << name;
        EXPECT_NE(listing.find(count.str()), std::string::npos) << run << ": " << count.str();
        extremes << "Minimum and Maximum Indices : ";
        for (int v : low) extremes << std::setw(4) << v;
        extremes << "  ";
        for (int v : high) extremes << std::setw(4) << v;
        EXPECT_NE(listing.find(extremes.str()), std::string::npos) << run << ": " << extremes.str();
    }
}

}  // namespace
}  // namespace kova

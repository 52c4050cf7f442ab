// Tests of zu's observed reflections: the packed index, the sorts and merges, and the reading of
// the real 1CBS data against an independent reading, unchanged when every reflection is given as
// another member of its orbit.
#include "zu/data/observed_reflections.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <filesystem>
#include <fstream>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "zu/data/reflection_expansion.hpp"
#include "zu/crystal/symmetry.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::fatal_lines;
using testing::Session;

TEST(Pakhkl, PacksAndUnpacksIndexShellAndFlag) {
    struct Case {
        Hkl hkl;
        int shell;
        int flag;
        Hkl unpacked;
    };
    const Case cases[] = {
        {{0, 0, 0}, 1, 0, {0, 0, 0}},           {{1, 2, 3}, 4, 1, {1, 2, 3}},
        {{1, 2, -3}, 0, 0, {-1, -2, 3}},        {{-250, -250, 1}, 10, 1, {-250, -250, 1}},
        {{250, 250, 387}, 10, 1, {250, 250, 387}}, {{-250, -250, 388}, 0, 0, {-250, -250, 388}},
        {{250, -250, 0}, 3, 0, {250, -250, 0}}, {{-7, 5, 0}, 2, 1, {-7, 5, 0}},
    };
    for (const Case& c : cases) {
        const int packed = pakhkl(c.hkl, c.shell, c.flag);
        const PackedReflection r = unpack_reflection(packed);
        EXPECT_EQ(r.hkl, c.unpacked);
        EXPECT_EQ(r.shell, c.shell);
        EXPECT_EQ(r.friedel, c.flag);
        EXPECT_EQ(packed_shell(packed), c.shell);
        const Hkl& u = c.unpacked;
        EXPECT_EQ(packed, ((u[0] + 250) + 501 * (u[1] + 250) + 251001 * u[2]) * 22 + 2 * c.shell + c.flag);
    }
    // Ascending packed indices order by l, then k, then h, then shell and flag.
    EXPECT_LT(pakhkl({250, 250, 1}, 10, 1), pakhkl({-250, -250, 2}, 0, 0));
    EXPECT_LT(pakhkl({250, 1, 2}, 10, 1), pakhkl({-250, 2, 2}, 0, 0));
    EXPECT_LT(pakhkl({1, 2, 2}, 10, 1), pakhkl({2, 2, 2}, 0, 0));
    EXPECT_LT(pakhkl({1, 2, 2}, 3, 1), pakhkl({1, 2, 2}, 4, 0));
}

TEST(Pakhkl, IndicesOutsideThePackingRangeAreFatal) {
    EXPECT_EQ(fatal_lines([] { pakhkl({-250, -250, 0}, 0, 0); }),
              (std::vector<std::string>{" PAKHKL> *Fatal* Packed index [    0    0    0           0] is .le. 0",
                                        " PROGRAM ABORT"}));
    EXPECT_EQ(fatal_lines([] { pakhkl({251, 0, 1}, 0, 0); }),
              (std::vector<std::string>{
                  " PAKHKL> *Fatal* Can not pack this index -   251    0    1, MAXH, K, and/or L may be too small",
                  " PAKHKL> Current maximum H, K, L     250  250  250", " PROGRAM ABORT"}));
    EXPECT_EQ(fatal_lines([] { pakhkl({3, -251, -2}, 0, 0); }).front(),
              " PAKHKL> *Fatal* Can not pack this index -    -3  251    2, MAXH, K, and/or L may be too small");
    // Regression: l above 387 once wrapped into a negative or a wrong positive index; it is counted
    // in 64 bits and refused.
    EXPECT_EQ(fatal_lines([] { pakhkl({250, 250, 388}, 0, 0); }),
              (std::vector<std::string>{" PAKHKL> *Fatal* Packed index [  500  500  388  2148066536] is .le. 0",
                                        " PROGRAM ABORT"}));
    EXPECT_EQ(fatal_lines([] { pakhkl({0, 0, 100000}, 0, 0); }).size(), 2u);
}

TEST(Refsum, MergesRunsOfEqualIndicesAndKeepsTheFourthWords) {
    Session run;
    std::vector<CoefficientEntry> list{{6, 7, 7, 0.5f}, {1, 2, 5, 1.5f}, {3, 4, 5, 2.5f}};
    int n = 3;
    refsum(run.state, list, n);
    ASSERT_EQ(n, 2);
    EXPECT_EQ(list[0].packed, 5);
    EXPECT_FLOAT_EQ(list[0].first, 4.0f);
    EXPECT_FLOAT_EQ(list[0].second, 6.0f);
    EXPECT_EQ(list[1].packed, 7);
    EXPECT_FLOAT_EQ(list[1].first, 6.0f);
    EXPECT_FLOAT_EQ(list[1].second, 7.0f);
    EXPECT_FLOAT_EQ(list[0].fourth, 0.5f);
    EXPECT_FLOAT_EQ(list[1].fourth, 1.5f);
    EXPECT_FLOAT_EQ(list[2].fourth, 2.5f);
    EXPECT_EQ(run.state.obsdat.nref, 0);  // the list count is restored

    std::vector<CoefficientEntry> one{{1, 2, 9, 3}};
    n = 1;
    refsum(run.state, one, n);
    EXPECT_EQ(n, 1);
    EXPECT_EQ(one[0].packed, 9);
}

TEST(Refsum, ALongListMergesAsAStableSortAndRunSumsInListOrder) {
    // Indices over the whole packed range and many repeats: each merged entry is the sum, in list
    // order, of its index's entries, and the indices ascend.
    Session run;
    std::vector<CoefficientEntry> list;
    std::uint32_t seed = 12345;
    const auto next = [&seed] { return seed = seed * 1664525u + 1013904223u; };
    for (int i = 0; i < 20000; ++i) {
        const int packed = i % 3 == 0 ? static_cast<int>(next() >> 1) + 1 : static_cast<int>(next() % 700) * 4099 + 1;
        const real first = static_cast<real>(next() % 2001) / 7.0f - 100.0f;
        const real second = static_cast<real>(next() % 2001) / 3.0f - 300.0f;
        list.push_back({first, second, packed, static_cast<real>(i)});
    }
    std::map<int, std::pair<real, real>> sums;
    for (const CoefficientEntry& e : list) {
        const auto [at, fresh] = sums.try_emplace(e.packed, e.first, e.second);
        if (!fresh) {
            at->second.first += e.first;
            at->second.second += e.second;
        }
    }
    CoefficientMergeSpace space;
    for (int pass = 0; pass < 2; ++pass) {
        // Without and with a work space that another list has used first.
        std::vector<CoefficientEntry> merged = list;
        int n = static_cast<int>(list.size());
        if (pass == 0) refsum(run.state, merged, n);
        else refsum(run.state, merged, n, space);
        ASSERT_EQ(n, static_cast<int>(sums.size()));
        std::size_t i = 0;
        for (const auto& [packed, sum] : sums) {
            EXPECT_EQ(merged[i].packed, packed);
            EXPECT_EQ(merged[i].first, sum.first) << i;
            EXPECT_EQ(merged[i].second, sum.second) << i;
            ++i;
        }
        for (std::size_t j = 0; j < merged.size(); ++j) EXPECT_EQ(merged[j].fourth, static_cast<real>(j));
        if (pass == 0) {
            std::vector<CoefficientEntry> other(list.rbegin(), list.rend());
            int m = static_cast<int>(other.size());
            refsum(run.state, other, m, space);
        }
    }
}

TEST(Refsrt, OptionsMoveTheirValuesAndAnOtherOptionIsFatal) {
    Session run;
    obsdat& data = run.state.obsdat;
    data.packed_index = {30, 10, 20};
    data.values = {{3, 33, 300}, {1, 11, 100}, {2, 22, 200}};
    data.nref = 3;
    refsrt(run.state, 1);
    EXPECT_EQ(data.packed_index, (std::vector<int>{10, 20, 30}));
    // Option 1 moves F and the second value; the third stays in place.
    EXPECT_EQ(data.values, (std::vector<std::array<real, 3>>{{1, 11, 300}, {2, 22, 100}, {3, 33, 200}}));

    data.packed_index = {30, 10, 20};
    data.values = {{3, 33, 300}, {1, 11, 100}, {2, 22, 200}};
    run.state.caldat.allocate();
    run.state.caldat.fixed[0] = {3, -3};
    run.state.caldat.fixed[1] = {1, -1};
    run.state.caldat.fixed[2] = {2, -2};
    refsrt(run.state, 3);
    EXPECT_EQ(data.values, (std::vector<std::array<real, 3>>{{1, 11, 100}, {2, 22, 200}, {3, 33, 300}}));
    for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(run.state.caldat.fixed[static_cast<std::size_t>(i)].b, -(i + 1.0f));

    EXPECT_EQ(fatal_lines([&] { refsrt(run.state, 4); }),
              (std::vector<std::string>{" REFSRT> *Fatal* Illegal option number 4", " PROGRAM ABORT"}));
}

/// Copies a data file into the session's folder and returns its name there.
std::string copy_data(Session& run, const std::string& name) {
    std::filesystem::copy_file(std::string(ZU_TEST_DATA) + "/" + name, run.folder / name);
    return (run.folder / name).string();
}

/// A run on the 1CBS crystal with the fixture's reading settings, its FOBS file named.
void read_1cbs(Session& run, const std::string& file) {
    run.commands({"CELL 45.65 47.56 77.61", "SYMM 19", "RESO 20 2.5", "FREJ 1.5 60 1000", "FUNC SHEL 8",
                  "FUNC CUTO 0.7", "FOBS " + copy_data(run, file)});
    spgsym(run.state);
    fobsin(run.state);
}

/// The words after the name on the line of data/1cbs_reading.txt that starts with `name`.
std::vector<double> reading_line(const std::string& name) {
    std::ifstream file(std::string(ZU_TEST_DATA) + "/1cbs_reading.txt");
    for (std::string line; std::getline(file, line);) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first != name) continue;
        std::vector<double> values;
        for (double v; words >> v;) values.push_back(v);
        return values;
    }
    return {};
}

std::string formatted(const char* pattern, double value) {
    char text[200];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

TEST(Fobsin, TheReal1cbsDataAgreeWithAnIndependentReading) {
    Session run;
    read_1cbs(run, "1cbs_fobs.hkl");
    const auto counts = reading_line("counts");
    const std::string listing = run.print_file();
    const char* lines[] = {
        "%9.0f reflections total were read in",
        "%9.0f reflections were rejected for being outside the resolution range 20.00 - 2.50 Angstroms",
        "%9.0f reflections were rejected for F(input) <  1.50 * Sigma(input)",
        "%9.0f reflections were rejected for F(input) <    60.00",
        "%9.0f reflections were rejected for F(input) >  1000.00",
        "%9.0f reflections are available for calculation after all the above rejections",
    };
    for (std::size_t k = 0; k < 6; ++k) {
        EXPECT_NE(listing.find("         " + formatted(lines[k], counts[k])), std::string::npos) << lines[k];
    }
    EXPECT_EQ(run.state.obsdat.nrefin, static_cast<int>(counts[5]));
    EXPECT_EQ(run.state.obsdat.nref, static_cast<int>(counts[5]));
    const auto extremes = reading_line("extremes");
    const auto& m = run.state.obsdat.hklmm;
    EXPECT_EQ((std::vector<double>{double(m[0]), double(m[2]), double(m[4]), double(m[1]), double(m[3]), double(m[5])}),
              extremes);
    EXPECT_NE(listing.find(formatted("This accounts for about %5.1f%% of the possible reflections (assuming Primitive",
                                     reading_line("completeness")[0])),
              std::string::npos);
    const auto limits = reading_line("limits");
    const auto shells = reading_line("shells");
    ASSERT_EQ(run.state.obsshl.nshell, 8);
    for (std::size_t s = 0; s < 8; ++s) {
        EXPECT_NEAR(run.state.obsshl.limit[s], limits[s], 1e-6 * limits[s]) << s;
        EXPECT_EQ(run.state.obsshl.count[s], static_cast<int>(shells[s])) << s;
    }
    // Sorted by packed index, each in the asymmetric unit with its shell.
    const auto& packed = run.state.obsdat.packed_index;
    EXPECT_TRUE(std::is_sorted(packed.begin(), packed.end()));
    for (int p : packed) EXPECT_GE(packed_shell(p), 1);

    gtlarg(run.state);
    const auto large = reading_line("large");
    int total = 0;
    for (std::size_t s = 0; s < 8; ++s) {
        EXPECT_EQ(run.state.obsshl.count[s], static_cast<int>(large[s])) << s;
        total += static_cast<int>(large[s]);
    }
    EXPECT_EQ(run.state.obsdat.nrefin, total);
    EXPECT_EQ(run.state.obsdat.nref, total);
}

TEST(Fobsin, EveryReflectionGivenAsAnotherEquivalentOrFriedelMateGivesTheSameList) {
    Session original;
    read_1cbs(original, "1cbs_fobs.hkl");
    Session scrambled;
    read_1cbs(scrambled, "1cbs_fobs_scrambled.hkl");
    EXPECT_EQ(scrambled.state.obsdat.nrefin, original.state.obsdat.nrefin);
    EXPECT_EQ(scrambled.state.obsdat.packed_index, original.state.obsdat.packed_index);
    EXPECT_EQ(scrambled.state.obsdat.values, original.state.obsdat.values);
    EXPECT_EQ(scrambled.state.obsshl.count, original.state.obsshl.count);
    EXPECT_FLOAT_EQ(scrambled.state.obsshl.sum_i, original.state.obsshl.sum_i);
    gtlarg(original.state);
    gtlarg(scrambled.state);
    EXPECT_EQ(scrambled.state.obsdat.packed_index, original.state.obsdat.packed_index);
    EXPECT_EQ(scrambled.state.obsshl.count, original.state.obsshl.count);
}

TEST(Fobsin, TheSyntheticCrystalIsCompleteAtItsResolution) {
    Session run;
    run.commands({"CELL 60 70 80", "SYMM 19", "RESO 25 3.2", "FOBS " + copy_data(run, "p212121_1mol.hkl")});
    spgsym(run.state);
    fobsin(run.state);
    EXPECT_NE(run.print_file().find("This accounts for about 100.0% of the possible reflections (assuming Primitive "
                                    "lattice)"),
              std::string::npos);
}

/// Writes records (h, k, l, F, sigma) in the default format into the session's folder.
std::string write_records(Session& run, const std::vector<std::array<double, 5>>& records, const std::string& name,
                          const char* record_format = "%4d%4d%4d%8.2f%8.2f\n") {
    std::ofstream file(run.folder / name);
    for (const auto& r : records) {
        char line[64];
        std::snprintf(line, sizeof line, record_format, int(r[0]), int(r[1]), int(r[2]), r[3], r[4]);
        file << line;
    }
    return (run.folder / name).string();
}

TEST(Fobsin, ValuesOnEveryLimitAreAcceptedAndSigmaAtOrBelowZeroSkipsItsTest) {
    // Cell 16 A cubic, every metric value exact in binary: (2, 0, 0) lies exactly at 8 A and
    // (8, 0, 0) exactly at 2 A.
    Session run;
    const std::string file = write_records(run,
                                           {{2, 0, 0, 30, 15},      // on the low-resolution limit; F/sigma = 2
                                            {8, 0, 0, 30, 15},      // on the high-resolution limit
                                            {3, 0, 0, 5, 1},        // F on the minimum amplitude
                                            {4, 0, 0, 100, 50},     // F on the maximum amplitude
                                            {5, 0, 0, 20, 0},       // sigma 0: no sigma test
                                            {6, 0, 0, 20, -5},      // sigma below 0: no sigma test
                                            {1, 0, 0, 50, 1},       // outside: 16 A
                                            {9, 0, 0, 50, 1},       // outside: 1.8 A
                                            {7, 0, 0, 29.99, 15}},  // F/sigma below 2
                                           "limits.hkl");
    run.commands({"CELL 16 16 16", "SYMM 1", "RESO 8 2", "FREJ 2 5 100", "FOBS " + file});
    spgsym(run.state);
    fobsin(run.state);
    EXPECT_EQ(run.state.obsdat.nrefin, 6) << run.print_file();
    const std::string listing = run.print_file();
    EXPECT_NE(listing.find("        2 reflections were rejected for being outside"), std::string::npos);
    EXPECT_NE(listing.find("        1 reflections were rejected for F(input) <  2.00 * Sigma(input)"), std::string::npos);
    EXPECT_NE(listing.find("        0 reflections were rejected for F(input) >   100.00"), std::string::npos);
    EXPECT_NE(listing.find("Minimum and Maximum H, K, L indices    2   0   0     8   0   0"), std::string::npos);

    // Without a maximum amplitude there is no upper test and no line for it.
    Session open;
    open.commands({"CELL 16 16 16", "SYMM 1", "RESO 8 2", "FREJ 2 5", "FOBS " + file});
    spgsym(open.state);
    fobsin(open.state);
    EXPECT_EQ(open.print_file().find("rejected for F(input) >"), std::string::npos);
}

TEST(Fobsin, AReflectionGivenTwiceCountsOnce) {
    // Regression: in P21 both (3, 1, 0) and (-3, 1, 0) passed the asymmetric unit, so a file
    // holding both members of that orbit counted one reflection twice. A reflection given twice
    // (here also as its Friedel mate) keeps its first record, with a warning.
    Session run;
    const std::string file = write_records(run,
                                           {{3, 1, 0, 40, 1},
                                            {1, 2, 3, 50, 1},
                                            {-3, 1, 0, 41, 1},    // the two-fold's image of (3, 1, 0)
                                            {-1, -2, -3, 51, 1},  // the Friedel mate of (1, 2, 3)
                                            {2, 2, 2, 60, 1}},
                                           "twice.hkl");
    run.commands({"CELL 30 35 40 90 100 90", "SYMM P21", "RESO 20 3", "FOBS " + file});
    spgsym(run.state);
    fobsin(run.state);
    const obsdat& data = run.state.obsdat;
    ASSERT_EQ(data.nref, 3);
    EXPECT_EQ(data.nrefin, 3);
    std::vector<std::pair<Hkl, real>> list;
    for (int i = 0; i < data.nref; ++i)
        list.emplace_back(unpack_reflection(data.packed_index[static_cast<std::size_t>(i)]).hkl,
                          data.values[static_cast<std::size_t>(i)][0]);
    EXPECT_EQ(list, (std::vector<std::pair<Hkl, real>>{{{3, 1, 0}, 40.0f}, {{2, 2, 2}, 60.0f}, {{1, 2, 3}, 50.0f}}));
    const auto& counts = run.state.obsshl.count;
    EXPECT_EQ(std::accumulate(counts.begin(), counts.end(), 0), 3) << run.print_file();
    EXPECT_NE(run.log().find(" FOBSIN> *Warning*        2 reflections repeat an equivalent read before: the first "
                             "of each is kept\n"),
              std::string::npos)
        << run.log();
}

TEST(Fobsin, PowerAndTemperatureFactorCorrectionFormTheIntensities) {
    struct Case {
        std::vector<std::string> commands;
        real value1;
        real value2;
        bool b_message;
    };
    // (1, 0, 0) in a 20 A cell: s2 = 1/400.
    const Case cases[] = {
        {{}, 40.0f, 1600.0f, false},
        {{"POWE 1"}, std::sqrt(40.0f), 40.0f, false},
        {{"BCOR 40"}, 40.0f * std::exp(0.25f * 40.0f / 400.0f), 1600.0f * std::exp(0.5f * 40.0f / 400.0f), true},
    };
    for (const Case& c : cases) {
        Session run;
        std::vector<std::string> lines{"CELL 20 20 20", "SYMM 1", "RESO 30 2",
                                       "FOBS " + write_records(run, {{1, 0, 0, 40, 1}}, "one.hkl")};
        lines.insert(lines.end(), c.commands.begin(), c.commands.end());
        run.commands(lines);
        spgsym(run.state);
        fobsin(run.state);
        ASSERT_EQ(run.state.obsdat.nref, 1);
        EXPECT_NEAR(run.state.obsdat.values[0][0], c.value1, 1e-4f * c.value1);
        EXPECT_NEAR(run.state.obsdat.values[0][1], c.value2, 1e-4f * c.value2);
        EXPECT_EQ(run.log().find("Input Fobs modified with B of   40.0") != std::string::npos, c.b_message);
    }
}

TEST(Fobsin, IntensitiesBeyondSinglePrecisionAreFatal) {
    // The squares of the intensities are summed: their sum must stay below about 3.4E38. F = 1000:
    // POWE 6 gives I = 1E18 (square 1E36), POWE 7 gives 1E21; POWE 6.4 gives 1.6E19, whose square
    // 2.5E38 fits once but not twice. (20, 0, 0) in a 20 A cell has s2 = 1, and BCOR 150 multiplies
    // its intensity by exp(75) = 3.7E32. F = 0.02 to the power -12 is 2.4E20; F = 1.0E19 squared is
    // 1E38, whose square is far beyond; F = 1.0E18 gives I = 1E36, which single precision holds, and
    // its square 1E72. The message names the first record whose squared intensity is too large, and
    // POWE only when given. Regression: POWE 20 filled the statistics with Infinity and NaN and the
    // run ended with status 0; one amplitude of 1.0E+19 blamed "POWE [   2.00]", given by nobody;
    // F = 1.0E18 was said to have its intensity alone beyond single precision.
    struct Case {
        std::vector<std::string> commands;
        std::vector<std::array<double, 5>> records;
        std::vector<std::string> fatal;  // the message's lines before PROGRAM ABORT; empty: read
    };
    const std::array<double, 5> strong{1, 0, 0, 1000, 1};
    const std::array<double, 5> other{0, 1, 0, 1000, 1};
    const std::string power = " FOBSIN> *Fatal* Intensities beyond single precision with POWE [";
    const std::string first_alone =
        " FOBSIN> Record 1 of reflection file FILE holds F = 0.1000E+04: the square of its intensity is beyond single precision";
    const std::string mend = " FOBSIN> Give a smaller POWE, or mend the record or leave it out with the upper limit of F of FREJ";
    const Case cases[] = {
        {{"POWE 6"}, {strong, other}, {}},
        {{"POWE 7"}, {strong}, {power + "   7.00]", first_alone, mend}},
        {{"POWE 6.4"}, {strong}, {}},
        {{"POWE 6.4"}, {strong, other},
         {power + "   6.40]",
          " FOBSIN> No squared intensity of reflection file FILE is beyond single precision alone, but the sum of the "
          "squares is",
          " FOBSIN> Give a smaller POWE, or leave out the largest amplitudes with the upper limit of F of FREJ"}},
        {{"POWE 2", "BCOR 150"}, {{20, 0, 0, 1000, 1}},
         {power + "   2.00] and BCOR [150.0]", first_alone, mend}},
        {{"POWE 2", "BCOR 150"}, {strong}, {}},
        {{"FREJ 0 0.01", "POWE -12"}, {{1, 0, 0, 0.02, 0}},
         {power + " -12.00]",
          " FOBSIN> Record 1 of reflection file FILE holds F = 0.2000E-01: the square of its intensity is beyond "
          "single precision",
          mend}},
        // The initial power, and B correction alone.
        {{"RESO 30 0.9"}, {strong, {0, 0, 1, 1.0e19, 1}},
         {" FOBSIN> *Fatal* Intensities beyond single precision",
          " FOBSIN> Record 2 of reflection file FILE holds F = 0.1000E+20: the square of its intensity is beyond "
          "single precision",
          " FOBSIN> Mend the record, or leave it out with the upper limit of F of FREJ"}},
        {{"RESO 30 0.9"}, {{0, 0, 1, 1.0e18, 1}},
         {" FOBSIN> *Fatal* Intensities beyond single precision",
          " FOBSIN> Record 1 of reflection file FILE holds F = 0.1000E+19: the square of its intensity is beyond "
          "single precision",
          " FOBSIN> Mend the record, or leave it out with the upper limit of F of FREJ"}},
        {{"BCOR 150"}, {{20, 0, 0, 1000, 1}},
         {" FOBSIN> *Fatal* Intensities beyond single precision with BCOR [150.0]", first_alone,
          " FOBSIN> Mend the record, or leave it out with the upper limit of F of FREJ"}},
    };
    for (const Case& c : cases) {
        Session run;
        const std::string file = write_records(run, c.records, "data.hkl", "%4d%4d%4d%8.1E%8.2f\n");
        std::vector<std::string> lines{"CELL 20 20 20", "SYMM 1", "RESO 30 0.9", "FORM (3I4, 2E8.1)", "FOBS " + file};
        lines.insert(lines.end(), c.commands.begin(), c.commands.end());
        run.commands(lines);
        spgsym(run.state);
        const std::string what = lines.back();
        if (c.fatal.empty()) {
            fobsin(run.state);
            const std::string print = run.print_file();
            EXPECT_EQ(print.find("Infinity"), std::string::npos) << what << "\n" << print;
            EXPECT_EQ(print.find("NaN"), std::string::npos) << what << "\n" << print;
        } else {
            std::vector<std::string> expected;
            for (std::string line : c.fatal) {
                if (const auto at = line.find("FILE"); at != std::string::npos) line.replace(at, 4, file);
                expected.push_back(line);
            }
            expected.push_back(" PROGRAM ABORT");
            EXPECT_EQ(fatal_lines([&] { fobsin(run.state); }), expected) << what;
        }
    }
}

TEST(Fobsin, BadFilesEndTheRunWithTheirFatalMessages) {
    Session run;
    run.commands({"CELL 20 20 20", "SYMM 1", "RESO 10 2"});
    spgsym(run.state);
    const std::string missing = (run.folder / "missing.hkl").string();
    run.state.obsdat.file = fixed_text(missing, file_name_length);
    EXPECT_EQ(fatal_lines([&] { fobsin(run.state); }).front(),
              " FOBSIN> *Fatal* Error opening reflection file " + fixed_text(missing, file_name_length));

    std::ofstream(run.folder / "bad.hkl") << "   1   0   0   30.00    1.00\n   2   0   0   3x.00    1.00\n";
    run.state.obsdat.file = fixed_text((run.folder / "bad.hkl").string(), file_name_length);
    const auto bad = fatal_lines([&] { fobsin(run.state); });
    ASSERT_EQ(bad.size(), 3u);
    EXPECT_EQ(bad[0].substr(0, 45), " FOBSIN> *Fatal* Error reading reflection fil");
    EXPECT_NE(bad[1].find("Record 2, field 4"), std::string::npos);

    run.state.obsdat.file = fixed_text(write_records(run, {{1, 0, 0, 0.5, 1}}, "weak.hkl"), file_name_length);
    EXPECT_EQ(fatal_lines([&] { fobsin(run.state); }),
              (std::vector<std::string>{" FOBSIN> *Fatal* No available reflections found.", " PROGRAM ABORT"}));
    EXPECT_NE(run.log().find(" FOBSIN> Number of reflections        0\n"), std::string::npos);
    EXPECT_NE(run.print_file().find("reflections are available for calculation"), std::string::npos);

    // A phase column (FUNC EOEC) holds angles: 1.0E+30 was once read without a word.
    std::ofstream(run.folder / "phased.hkl") << "   1   0   0   30.00    1.00   45.00\n   2   0   0   30.00    1.00 1.0E+30\n";
    run.state.obsdat.file = fixed_text((run.folder / "phased.hkl").string(), file_name_length);
    run.state.obsdat.format = fixed_text("(3I4, 3F8.2)", format_length);
    run.state.cntrol.eoec = 1;
    const auto phased = fatal_lines([&] { fobsin(run.state); });
    run.state.cntrol.eoec = 0;
    ASSERT_EQ(phased.size(), 3u);
    EXPECT_EQ(phased[1], " FOBSIN> Record 2, field 6 (phi) of format (3I4, 3F8.2): the phase is larger than any angle a "
                         "file holds (larger than 100000 degrees)");

    // Regression: equal resolution limits once divided by zero in the shells and the completeness.
    run.state.obsdat.dmin = run.state.obsdat.dmax = 3.0f;
    EXPECT_EQ(fatal_lines([&] { fobsin(run.state); }),
              (std::vector<std::string>{" FOBSIN> *Fatal* The resolution limits are equal (  3.00 Angstroms)",
                                        " PROGRAM ABORT"}));
}

// The limit counts the reflections kept: a file of 150000 reflections and repeats of them reads.
// Regression: the repeats counted as reflections of their own and ended the run.
TEST(Fobsin, MoreReflectionsThanTheListHoldsAreFatal) {
    struct Case {
        int distinct;                        // reflections, each given once
        std::vector<std::string> repeats;    // records after them that give some again
        std::vector<std::string> fatal;      // the run's end; nothing when it reads
    };
    const Case cases[] = {
        {MAXREF + 1, {}, {" FOBSIN> *Fatal* Number of available reflections [   150001] exceeds the maximum [   150000]",
                          " PROGRAM ABORT"}},
        // (0, 0, 1) itself, the Friedel mate of (1, 0, 1) and that of (0, 0, 1).
        {MAXREF, {"   0   0   1   40.00    1.00", "  -1   0  -1   40.00    1.00", "   0   0  -1   40.00    1.00"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distinct);
        Session run;
        {
            std::ofstream file(run.folder / "many.hkl");
            int written = 0;
            for (int l = 0; written < c.distinct; ++l) {
                for (int k = 0; k < 100 && written < c.distinct; ++k) {
                    for (int h = 0; h < 100 && written < c.distinct; ++h, ++written) {
                        char line[40];
                        std::snprintf(line, sizeof line, "%4d%4d%4d   30.00    1.00\n", h, k, l + 1);
                        file << line;
                    }
                }
            }
            for (const std::string& record : c.repeats) file << record << "\n";
        }
        run.commands({"CELL 500 500 500", "SYMM 1", "RESO 1000 1", "FOBS " + (run.folder / "many.hkl").string()});
        spgsym(run.state);
        if (!c.fatal.empty()) {
            EXPECT_EQ(fatal_lines([&] { fobsin(run.state); }), c.fatal);
            continue;
        }
        fobsin(run.state);
        EXPECT_EQ(run.state.obsdat.nref, MAXREF);
        EXPECT_NE(run.print_file().find("        3 reflections were rejected as repeats of a reflection read before"),
                  std::string::npos);
        EXPECT_NE(run.print_file().find("   150000 reflections are available for calculation"), std::string::npos);
    }
}

TEST(Fobsin, AnAmplitudeBetweenASmallMinimumAndOneHundredthIsCountedButNotStored) {
    Session run;
    run.commands({"CELL 20 20 20", "SYMM 1", "RESO 30 2", "FREJ 0.5 0.001", "FORM (3I4, 2F8.3)",
                  "FOBS " + write_records(run, {{1, 0, 0, 40, 1}, {2, 0, 0, 0.005, 0}}, "small.hkl",
                                          "%4d%4d%4d%8.3f%8.3f\n")});
    spgsym(run.state);
    fobsin(run.state);
    EXPECT_NE(run.print_file().find("        2 reflections are available"), std::string::npos);
    EXPECT_EQ(run.state.obsdat.nref, 1);
}

}  // namespace
}  // namespace zu

// Tests of the reflection reader: a pass through a small file, the filter's order of tests, the
// counts and their lines, files of intensities, and the problem line of a fatal end.
#include "foundations/reflections/reflection_reader.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundations/reflections/tests/reflection_fixtures.hpp"

namespace foundations {
namespace {

using testing::lines_of;
using testing::ScratchFolder;

// 1/d**2 of (h, k, l) in a cubic cell of 8 Angstrom, exact in floats.
real cubic_s(const Hkl& hkl) {
    return static_cast<real>(hkl[0] * hkl[0] + hkl[1] * hkl[1] + hkl[2] * hkl[2]) / 64.0f;
}

/// Reads every reflection of one pass.
std::vector<Reflection> read_all(ReflectionFile& file, bool with_phase) {
    std::vector<Reflection> all;
    EXPECT_TRUE(read_pass(file, with_phase, [&](const Reflection& r) { all.push_back(r); }));
    return all;
}

TEST(ReflectionReader, CountsEachRejectionOfASmallFileAndListsThem) {
    ScratchFolder folder;
    // Resolution 6 to 2 Angstrom: s from 1/36 to 1/4, i.e. h*h + k*k + l*l from 1.78 to 16.
    const std::string name = folder.write("small.hkl", {
                                                           "   1   0   0   50.00    1.00",  // s too low
                                                           "   4   1   0   50.00    1.00",  // s too high
                                                           "   2   0   0    3.00    2.00",  // F/sigma 1.5 < 2
                                                           "   2   1   0    4.00    0.00",  // F < 5 (sigma 0)
                                                           "   2   1   1   90.00    1.00",  // F > 80
                                                           "   2   2   0   40.00    1.00",  // kept
                                                           "   0   0  -3   20.00    1.00",  // kept
                                                       });
    ReflectionFile file(name + "   ", "(3I4, 2F8.2)  ", false);
    ASSERT_TRUE(file.open());
    const ReflectionFilter filter = make_filter(6.0f, 2.0f, 2.0f, 5.0f, 80.0f);
    ReflectionCounts counts;
    std::vector<Hkl> kept;
    ASSERT_TRUE(read_pass(file, false, [&](const Reflection& r) {
        const Rejection why = filter.test(cubic_s(r.hkl), r.f, r.sigma);
        counts.count(why);
        if (why == Rejection::none) kept.push_back(r.hkl);
    }));
    EXPECT_EQ(counts.read, 7);
    EXPECT_EQ(counts.resolution, 2);
    EXPECT_EQ(counts.sigma, 1);
    EXPECT_EQ(counts.low, 1);
    EXPECT_EQ(counts.high, 1);
    EXPECT_EQ(counts.available, 2);
    EXPECT_EQ(kept, (std::vector<Hkl>{{2, 2, 0}, {0, 0, -3}}));

    std::ostringstream print;
    write_counts(print, counts, {6.0f, 2.0f, 2.0f, 5.0f, 80.0f});
    write_available(print, counts.available);
    EXPECT_EQ(lines_of(print.str()),
              (std::vector<std::string>{
                  "     After Reading Through the Reflection File --",
                  "",
                  "",
                  "                 7 reflections total were read in",
                  "                 2 reflections were rejected for being outside the resolution range  6.00 - 2.00 "
                  "Angstroms",
                  "                 1 reflections were rejected for F(input) <  2.00 * Sigma(input)",
                  "                 1 reflections were rejected for F(input) <     5.00",
                  "                 1 reflections were rejected for F(input) >    80.00",
                  "",
                  "                 2 reflections are available for calculation after all the above rejections",
              }));
    // Without an upper limit the F > fmax line is left out.
    std::ostringstream open_ended;
    write_counts(open_ended, counts, {6.0f, 2.0f, 2.0f, 5.0f, 0.0f});
    EXPECT_EQ(lines_of(open_ended.str()).size(), 7u);

    // A second pass reads the same reflections again.
    EXPECT_EQ(read_all(file, false).size(), 7u);
}

TEST(ReflectionReader, FilterTestsResolutionThenSigmaThenLowThenHigh) {
    const ReflectionFilter filter = make_filter(10.0f, 2.0f, 3.0f, 1.0f, 100.0f);  // s from 0.01 to 0.25
    struct Case {
        real s;
        real f;
        real sigma;
        Rejection expected;
    };
    const Case cases[] = {
        {0.005f, 0.5f, 1.0f, Rejection::resolution},  // fails every test: the first one counts
        {0.300f, 500.0f, 1.0f, Rejection::resolution},
        {0.100f, 0.5f, 1.0f, Rejection::sigma},  // below fmin too
        {0.100f, 0.5f, 0.0f, Rejection::low},    // no sigma: no F/sigma test
        {0.100f, 0.5f, -1.0f, Rejection::low},
        {0.100f, 200.0f, 1.0f, Rejection::high},
        {0.100f, 100.0f, 1.0f, Rejection::none},  // at the limits: kept
        {0.010f, 3.0f, 1.0f, Rejection::none},
        {0.250f, 1.0f, 0.0f, Rejection::none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(filter.test(c.s, c.f, c.sigma), c.expected) << c.s << ' ' << c.f << ' ' << c.sigma;
    }
    // No upper limit when fmax is 0.
    EXPECT_EQ(make_filter(10.0f, 2.0f, 3.0f, 1.0f, 0.0f).test(0.1f, 1.0e9f, 1.0f), Rejection::none);
}

TEST(ReflectionReader, FilesOfIntensitiesSkipTheirHeaderAndReadWithExponentOne) {
    const WorkingFormat intensities = working_format("H  ", 2.5f);
    EXPECT_TRUE(intensities.intensities);
    EXPECT_EQ(intensities.text, std::string(intensity_format));
    EXPECT_EQ(intensities.power, 1.0f);
    const WorkingFormat plain = working_format("(3I4, 3F8.2)", 2.5f);
    EXPECT_FALSE(plain.intensities);
    EXPECT_EQ(plain.text, "(3I4, 3F8.2)");
    EXPECT_EQ(plain.power, 2.5f);

    ScratchFolder folder;
    const std::string name = folder.write(
        "i.hkl", {"header one", "header two", "header three", "   1   2   3  100.00   10.00", "  -1   0   4   20."});
    ReflectionFile file(name, intensities.text, true);
    ASSERT_TRUE(file.open());
    const std::vector<Reflection> all = read_all(file, false);
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0].hkl, (Hkl{1, 2, 3}));
    EXPECT_EQ(all[0].f, 100.0f);
    EXPECT_EQ(all[0].sigma, 10.0f);
    EXPECT_EQ(all[1].hkl, (Hkl{-1, 0, 4}));
    EXPECT_EQ(all[1].f, 20.0f);

    // A header cut short: the file holds no reflection.
    ReflectionFile short_file(folder.write("short.hkl", {"header one", "header two"}), intensities.text, true);
    ASSERT_TRUE(short_file.open());
    EXPECT_FALSE(short_file.start_pass());
    EXPECT_TRUE(read_all(short_file, false).empty());

    EXPECT_FALSE(ReflectionFile(folder.path().string() + "/missing.hkl", "(3I4, 2F8.2)", false).open());
}

TEST(ReflectionReader, PhasesAndTheProblemOfARecordThatDoesNotRead) {
    ScratchFolder folder;
    const std::string name =
        folder.write("p.hkl", {"   1   2   3   10.00    1.00   45.00", "   1   2   4   1x.00    1.00   45.00"});
    ReflectionFile file(name, "(3I4, 3F8.2)", false);
    ASSERT_TRUE(file.open());
    ASSERT_TRUE(file.start_pass());
    Reflection r;
    ASSERT_EQ(file.next(true, r), ReflectionFile::Status::reflection);
    EXPECT_EQ(r.phase, 45.0f);
    ASSERT_EQ(file.next(true, r), ReflectionFile::Status::unreadable);
    EXPECT_EQ(file.problem().rfind("Record 2, field 4 (F) of format (3I4, 3F8.2): ", 0), 0u) << file.problem();

    // The problem goes before the last line of the fatal message.
    static const Format problem_line("(' READER> ', a)");
    EXPECT_EQ(with_problem("\n FATAL\n ABORT", problem_line, "what"),
              (std::vector<std::string>{"", " FATAL", " READER> what", " ABORT"}));
    EXPECT_EQ(with_problem("\n FATAL\n ABORT", problem_line, ""),
              (std::vector<std::string>{"", " FATAL", " ABORT"}));
}

TEST(ReflectionReader, IndexBoxWidensToEveryIndex) {
    std::array<std::array<int, 3>, 2> box{{{9999, 9999, 9999}, {-999, -999, -999}}};
    widen(box, {3, -2, 5});
    widen(box, {-1, 4, 0});
    EXPECT_EQ(box[0], (std::array<int, 3>{-1, -2, 0}));
    EXPECT_EQ(box[1], (std::array<int, 3>{3, 4, 5}));
}

}  // namespace
}  // namespace foundations

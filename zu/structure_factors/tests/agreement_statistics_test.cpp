// Tests of the calculated structure-factor file and of the agreement statistics, on a hand list
// of twenty reflections whose sums are computed here independently.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "zu/structure_factors/agreement_statistics.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/crystal/symmetry.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::Session;
using Key = std::array<int, 3>;

// One hand reflection: its index, its resolution shell, Fo and the calculated pair (A, B) that
// goes into the fixed pairs.
struct Reflection {
    Key hkl;
    int shell;
    real fo;
    real a;
    real b;
};

/// Twenty reflections in three shells; the EEO class (even h, even k, odd l) lies in shell 2 only.
std::vector<Reflection> twenty() {
    // Index, shell, Fo and Fc all come from i, so every run builds the same list.
    std::vector<Reflection> list;
    for (int i = 0; i < 20; ++i) {
        // h runs -2..2, k 0..2 and l 1..7; for example i = 7 gives (0, 1, 3).
        const Key h{i % 5 - 2, (i / 5) % 3, 1 + i / 3};
        const bool eeo = h[0] % 2 == 0 && h[1] % 2 == 0 && h[2] % 2 != 0;
        // The other reflections take shells 1, 2, 3 by i % 3; i = 0 gives (-2, 0, 1), an EEO
        // index, so shell 2.
        const int shell = eeo ? 2 : 1 + i % 3;
        // (i 37) % 11 lies in 0..10, so Fo lies in 40..110 in steps of 7.
        const real fo = 40.0f + 7.0f * static_cast<real>((i * 37) % 11);
        // Fc is half of Fo plus an offset of -3..3, so it stays at 17 or more and is never zero.
        const real fc = 0.5f * fo + static_cast<real>((i * 13) % 7) - 3.0f;
        const real angle = 0.3f * static_cast<real>(i);
        // The pair has modulus fc and phase 0.3 i radians.
        list.push_back({h, shell, fo, fc * std::cos(angle), fc * std::sin(angle)});
    }
    return list;
}

void load(Session& run, const std::vector<Reflection>& list) {
    run.commands({"CELL 30 40 50", "SYMM 1", "FOBS obs.hkl"});
    spgsym(run.state);
    obsdat& data = run.state.obsdat;
    // The calculated store must be allocated before fixed[i] is written below.
    run.state.caldat.allocate();
    double sum_f = 0.0;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The shell number is packed into the index word beside h, k, l.
        data.packed_index.push_back(pakhkl(list[i].hkl, list[i].shell, 0));
        // The second value is the intensity, Fo squared.
        data.values.push_back({list[i].fo, list[i].fo * list[i].fo, 0.0f});
        run.state.caldat.fixed[i] = {list[i].a, list[i].b};
        sum_f += list[i].fo;
    }
    data.nref = data.nrefin = static_cast<int>(list.size());
    run.state.obsshl.sum_f = static_cast<real>(sum_f);
    run.state.obsshl.limit = {0.01f, 0.04f, 0.09f};
    // Three shells match the shell numbers 1..3 given by twenty().
    run.state.obsshl.nshell = 3;
}

/// The terminal's four totals (CC F, CC I, R F, R I).
std::array<double, 4> totals(const std::string& log) {
    std::array<double, 4> values{};
    // Each label ends just before its printed number, so the next 8 characters hold it; stod skips
    // the leading blanks.
    const char* labels[] = {"(F1F1) ", "I (F2F2) ", "on F (FOFC) ", "I (IOIC) "};
    for (std::size_t i = 0; i < 4; ++i) {
        const auto at = log.find(labels[i]);
        EXPECT_NE(at, std::string::npos) << labels[i];
        // A missing label leaves 0 and has already failed the EXPECT above.
        if (at != std::string::npos) values[i] = std::stod(log.substr(at + std::string(labels[i]).size(), 8));
    }
    return values;
}

TEST(Gtstat, TotalsAgreeWithAnIndependentComputation) {
    const std::vector<Reflection> list = twenty();
    Session run;
    load(run, list);
    gtstat(run.state);
    // Pearson correlation of F and of I, and R factors after scaling by the ratio of the sums.
    const auto pearson = [](const std::vector<double>& x, const std::vector<double>& y) {
        double mx = 0, my = 0;
        for (std::size_t i = 0; i < x.size(); ++i) mx += x[i], my += y[i];
        mx /= static_cast<double>(x.size());
        my /= static_cast<double>(y.size());
        double sxy = 0, sxx = 0, syy = 0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            sxy += (x[i] - mx) * (y[i] - my);
            sxx += (x[i] - mx) * (x[i] - mx);
            syy += (y[i] - my) * (y[i] - my);
        }
        return 100.0 * sxy / std::sqrt(sxx * syy);
    };
    // Scales y by sum x / sum y before summing the differences; the weight is 100 for F and 50 for
    // I, as the totals are printed.
    const auto r_factor = [](const std::vector<double>& x, const std::vector<double>& y, double weight) {
        double sx = 0, sy = 0, d = 0;
        for (std::size_t i = 0; i < x.size(); ++i) sx += x[i], sy += y[i];
        for (std::size_t i = 0; i < x.size(); ++i) d += std::abs(x[i] - sx / sy * y[i]);
        return weight * d / sx;
    };
    std::vector<double> fo, fc, io, ic;
    for (const Reflection& r : list) {
        fo.push_back(r.fo);
        // |Fc| is the modulus of the pair, here fc itself.
        fc.push_back(std::hypot(r.a, r.b));
        io.push_back(static_cast<double>(r.fo) * r.fo);
        ic.push_back(fc.back() * fc.back());
    }
    const std::array<double, 4> got = totals(run.log());
    // A tolerance of 0.006 allows for rounding to two decimals.
    EXPECT_NEAR(got[0], pearson(fo, fc), 0.006);
    EXPECT_NEAR(got[1], pearson(io, ic), 0.006);
    EXPECT_NEAR(got[2], r_factor(fo, fc, 100.0), 0.006);
    EXPECT_NEAR(got[3], r_factor(io, ic, 50.0), 0.006);
    const std::string print = run.print_file();
    EXPECT_NE(print.find("     Distribution for all the reflections --"), std::string::npos);
    // The EEO class, all in shell 2: zeros in the other shells.
    const auto eeo = print.find("     Distribution for the hkl EEO reflections --");
    ASSERT_NE(eeo, std::string::npos);
    int in_class = 0;
    for (const Reflection& r : list) in_class += r.hkl[0] % 2 == 0 && r.hkl[1] % 2 == 0 && r.hkl[2] % 2 != 0;
    // At least two EEO reflections, so the count in shell 2 is not the trivial 0 or 1.
    ASSERT_GT(in_class, 1);
    const std::string counts = print.substr(print.find("No. Refl. ", eeo), 120);
    std::ostringstream expected;
    // Three fields of ten characters: 0 in shell 1, the class count in shell 2, 0 in shell 3,
    // forty characters after the ten-character label.
    expected << "No. Refl.          0" << std::string(9 - std::to_string(in_class).size(), ' ') << ' ' << in_class
             << "         0";
    EXPECT_EQ(counts.substr(0, 40), expected.str()) << counts;
    // ... and its averages, correlations, scales and R factors in the other shells are zeros.
    const std::string block = print.substr(eeo, print.find("R   (IOIC)", print.find("Scale  (I)", eeo)) - eeo);
    // An empty shell prints 0.00 for its average.
    EXPECT_NE(block.find("       avg. Fobs       0.00"), std::string::npos) << block;
}

TEST(Gtstat, APerfectModelScoresOneHundredAndZero) {
    std::vector<Reflection> list = twenty();
    for (Reflection& r : list) {
        // Fc = Fo / 2 with phase 0 is exactly proportional to Fo, so the scale is 2 in every shell
        // and the R factors are 0.
        r.a = 0.5f * r.fo;
        r.b = 0.0f;
    }
    Session run;
    load(run, list);
    gtstat(run.state);
    EXPECT_NE(run.log().find(" GTSTAT> The correlation coefficient on F (F1F1)  100.00\n"
                             " GTSTAT> The correlation coefficient on I (F2F2)  100.00\n"
                             " GTSTAT> The R           factor      on F (FOFC)    0.00\n"
                             " GTSTAT> The R           factor      on I (IOIC)    0.00\n"),
              std::string::npos)
        << run.log();
    EXPECT_NE(run.print_file().find("       Scale  (F)    2.0000    2.0000    2.0000"), std::string::npos);
}

TEST(Gtstat, AModelWithoutScatteringPrintsZerosNeverNaN) {
    // Regression: sum Fc = 0 (an untyped model) divided by zero in the scales and R factors.
    std::vector<Reflection> list = twenty();
    // Every Fc zero makes sum Fc zero, the divisor of the scales and R factors.
    for (Reflection& r : list) r.a = r.b = 0.0f;
    Session run;
    load(run, list);
    gtstat(run.state);
    EXPECT_EQ(run.print_file().find("NaN"), std::string::npos);
    EXPECT_EQ(run.log().find("NaN"), std::string::npos);
    EXPECT_NE(run.log().find(" GTSTAT> The correlation coefficient on F (F1F1)    0.00\n"), std::string::npos);
}

TEST(Gtstat, WithPhasesInTheSecondValueTakesTheSquareOfF) {
    const std::vector<Reflection> list = twenty();
    Session intensities, phases;
    load(intensities, list);
    load(phases, list);
    // With eoec = 1 the second value no longer holds the intensity; setting it to 123 shows it is
    // not read, since the totals match those from Fo squared.
    phases.state.cntrol.eoec = 1;
    for (auto& v : phases.state.obsdat.values) v[1] = 123.0f;
    gtstat(intensities.state);
    gtstat(phases.state);
    EXPECT_EQ(totals(phases.log()), totals(intensities.log()));
}

std::string file_text(const std::filesystem::path& path) {
    std::ifstream in(path);
    // Reads the whole file into one string.
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Newobs, WritesThreeOrFourValuesAfterTheIndexAndWarnsOfValuesTooWide) {
    Session run;
    load(run, twenty());
    run.state.obsdat.fcalc_file = fixed_text((run.folder / "f.dat").string(), file_name_length);
    // A = 0, B = -2.5 gives |Fc| 2.50 and phase 270, so phases print in 0..360 rather than as -90.
    run.state.caldat.fixed[0] = {0.0f, -2.5f};
    newobs(run.state);
    std::istringstream with(file_text(run.folder / "f.dat"));
    std::string first;
    std::getline(with, first);
    // Three I4 index fields, then Fo, |Fc| and the phase in F8.2 fields.
    EXPECT_EQ(first, "  -2   0   1   40.00    2.50  270.00");

    run.state.cntrol.fobs = 0;  // generated indices: no Fobs column, no statistics
    // 123456.00 needs nine characters, one more than F8.2 holds.
    run.state.caldat.fixed[1] = {123456.0f, 0.0f};
    newobs(run.state);
    std::istringstream without(file_text(run.folder / "f.dat"));
    std::getline(without, first);
    // Without Fo only |Fc| and the phase follow the index.
    EXPECT_EQ(first, "  -2   0   1    2.50  270.00");
    std::getline(without, first);
    // The over-wide value prints as eight asterisks while its phase still prints.
    EXPECT_EQ(first, "  -1   0   1********    0.00");
    EXPECT_NE(run.log().find(" NEWOBS> *Warning*         1 values do not fit their F8.2 fields"), std::string::npos);
    // The maximum is still reported in full, whatever the field width.
    EXPECT_NE(run.log().find(" NEWOBS> The maximum Fcalc      123456.00\n"), std::string::npos);
}

TEST(Newobs, AFileThatCannotBeWrittenEndsTheRun) {
    Session run;
    load(run, twenty());
    // The folder does not exist, so the file cannot be opened.
    const std::string name = (run.folder / "no_such_folder" / "f.dat").string();
    run.state.obsdat.fcalc_file = fixed_text(name, file_name_length);
    // The fatal message names the file and ends with the abort line.
    EXPECT_EQ(testing::fatal_lines([&] { newobs(run.state); }),
              (std::vector<std::string>{" NEWOBS> *Fatal* Error opening file " + name, " PROGRAM ABORT"}));
}

}  // namespace
}  // namespace zu

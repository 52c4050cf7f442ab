// Tests of the reflection readers with a file that gives a reflection more than once, as itself,
// its Friedel mate or a symmetry equivalent under the crystal's own operators: only the first of
// each is kept, so the lists, shell means and large terms are those of the file without the
// repeats, and the terminal says how many were left out.
#include "kova/records/reflection_files.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundations/reflections/tests/reflection_fixtures.hpp"
#include "kova/records/records.hpp"
#include "kova/tests/reflection_reading.hpp"

namespace foundations {
namespace {

using kova::text_field;
using testing::ScratchFolder;

using reading_fixture::cubic;
using reading_fixture::Reading;

enum class Reader { fobsin_a, fobsin_b, bobsin, cobsin };

/// A reading of `records` by `reader` in a cubic cell of group `group` that accepts every record
/// with a non-zero index and keeps every term above half its shell's mean.
struct RepeatReading {
    Reading run;
    RepeatReading(std::string_view group, bool phased) : run(cubic, group) {
        run.a.dmax = 1000.0f;
        run.a.dmin = 0.01f;
        run.a.sigcut = 0.0f;
        run.a.fmin = -1.0e6f;
        run.b.sigcut = run.c.sigcut = 0.0f;
        run.b.fmin = run.c.fmin = -1.0e6f;
        run.settings.phased = phased;
        run.settings.bigcut = 0.5f;
        run.shells.nshell = 1;
    }
    void read(Reader reader, const ScratchFolder& folder, const std::vector<std::string>& records) {
        run.a.file = run.b.file = run.c.file = text_field(folder.write("f.hkl", records));
        switch (reader) {
            case Reader::fobsin_a: return run.fobsin(1);
            case Reader::fobsin_b: return run.fobsin(2);
            case Reader::bobsin: return run.bobsin();
            case Reader::cobsin: return run.cobsin();
        }
    }
    /// What the reading kept: the list of crystal A, or the large terms of B or C, and the means.
    std::string kept(Reader reader) const {
        std::string text;
        const auto add = [&text](const Hkl& hkl, real value, real phase) {
            text += std::to_string(hkl[0]) + " " + std::to_string(hkl[1]) + " " + std::to_string(hkl[2]) + " " +
                    std::to_string(value) + " " + std::to_string(phase) + "\n";
        };
        if (reader == Reader::fobsin_a || reader == Reader::fobsin_b) {
            for (int i = 1; i <= run.a.nref; ++i) add(run.hkl(i), run.value(i), run.phase(i));
            text += "mean " + std::to_string(run.a.avgint) + " shell " + std::to_string(run.shells.shnref[0]) + " " +
                    std::to_string(run.shells.shavgi[0]) + "\n";
        } else if (reader == Reader::bobsin) {
            for (std::size_t i = 0; i < static_cast<std::size_t>(run.b.nbig); ++i)
                add(run.work.bhkl[i], run.work.bint[i], run.settings.phased ? run.work.bphase[i] : 0.0f);
            text += "mean " + std::to_string(run.b.avgint) + "\n";
        } else {
            for (std::size_t i = 0; i < static_cast<std::size_t>(run.c.nbig); ++i)
                add(run.work.chkl[i], run.work.cint[i], 0.0f);
            text += "mean " + std::to_string(run.c.avgint) + "\n";
        }
        return text;
    }
};

// Regression: a file of each reflection and its Friedel mate gave kova twice the reflections, each
// term used twice in every sum, with no word.
TEST(ReflectionReaders, KeepTheFirstOfEachRepeatedReflection) {
    // Four reflections; then a file that repeats three of them, each repeat with another F: (1, 2, 3)
    // after its Friedel mate (-1, -2, -3), which comes first and is kept; (2, 1, 1) as its image
    // (-h, k, -l) under the 2-fold along b of P212121; and (1, 0, 0) as itself. In P1 the image under
    // the 2-fold is a reflection of its own.
    const std::vector<std::string> unique{
        "   1   0   0   10.00    1.00   10.00", "   1   2   3   20.00    1.00   20.00",
        "   0   2   1   30.00    1.00   30.00", "   2   1   1   40.00    1.00   40.00"};
    const std::vector<std::string> repeated{
        "   1   0   0   10.00    1.00   10.00", "  -1  -2  -3   99.00    1.00   50.00",
        "   1   2   3   20.00    1.00   20.00", "   0   2   1   30.00    1.00   30.00",
        "   1   0   0   55.00    1.00   60.00", "   2   1   1   40.00    1.00   40.00",
        "  -2   1  -1   77.00    1.00   70.00"};
    struct Case {
        const char* group;
        std::vector<std::string> records;  // read with the repeats
        std::vector<std::string> same_as;  // the file whose reading keeps the same
        int repeats;
    };
    const Case cases[] = {
        {"P212121", repeated, {repeated[0], repeated[1], repeated[3], repeated[5]}, 3},
        {"P1", repeated, {repeated[0], repeated[1], repeated[3], repeated[5], repeated[6]}, 2},
        {"P212121", unique, unique, 0},
    };
    for (const Case& c : cases) {
        for (const Reader reader : {Reader::fobsin_a, Reader::fobsin_b, Reader::bobsin, Reader::cobsin}) {
            for (const bool phased : {false, true}) {
                SCOPED_TRACE(std::string(c.group) + ", reader " + std::to_string(static_cast<int>(reader)) +
                             (phased ? ", phased" : ""));
                ScratchFolder folder;
                RepeatReading with(c.group, phased);
                with.read(reader, folder, c.records);
                RepeatReading without(c.group, phased);
                without.read(reader, folder, c.same_as);
                EXPECT_EQ(with.kept(reader), without.kept(reader));
                const std::string routine = reader == Reader::bobsin   ? " BOBSIN>"
                                            : reader == Reader::cobsin ? " COBSIN>"
                                                                       : " FOBSIN>";
                const std::string warning = routine + " *Warning*        " + std::to_string(c.repeats) +
                                            " reflections repeat an equivalent read before: the first of each is kept\n";
                const std::string log = with.run.terminal.str();
                if (c.repeats == 0) {
                    EXPECT_EQ(log.find("*Warning*"), std::string::npos) << log;
                } else {
                    EXPECT_NE(log.find(warning), std::string::npos) << log;
                }
                EXPECT_EQ(without.run.terminal.str().find("*Warning*"), std::string::npos);
            }
        }
    }
}

}  // namespace
}  // namespace foundations

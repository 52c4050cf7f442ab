// Tests of the reflection readers' check of the intensities F**p against single precision: the
// fatal end before the listing, naming the first record whose squared intensity is too large, or
// the sum of the squares, and the setting the user gave.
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
using testing::fatal_lines;
using testing::ScratchFolder;

using reading_fixture::accept_everything;
using reading_fixture::Reading;

// The intensities F**p are summed, squared and multiplied in single precision: the sum of their
// squares must stay below about 3.4E38, or the run ends before the reading is listed. F = 1000:
// p = 6 gives I = 1E18 (square 1E36), p = 7 gives 1E21; p = 6.4 gives 1.6E19, whose square 2.5E38
// fits once but not twice (a repeat of the reflection is counted once). F = 0.02 to the power -12
// is 2.4E20; F = 1.0E19 squared is 1E38, whose square is far beyond. The message names the first record whose squared intensity is too large
// alone, and a power only
// when a command gave it. Regression: APOW 14 listed "Avg. Iobs Infinity" and ended on a NaN at
// the identity; APOW 20 blamed NBIG; one amplitude of 1.0E+19 blamed "APOW [   2.00]", a power
// no command gave, and APOW 1E10 showed as "[*******]".
TEST(ReflectionReaders, IntensitiesBeyondSinglePrecisionEndTheRunBeforeTheListing) {
    enum class Reader { fobsin_a, fobsin_b, bobsin, cobsin };
    struct Case {
        Reader reader;
        real power;
        std::string command;  // the command that gave the power; empty: the initial one
        std::vector<std::string> records;
        bool phased;
        std::vector<std::string> fatal;  // the message's lines between its empty first and last; empty: read
        bool intensities = false;         // a file of kind H: three header records, the exponent 1
    };
    const std::string strong = "   1   0   0 1000.00    1.00";
    const std::string other = "   0   1   0 1000.00    1.00";
    const std::string weak = "   1   0   0    0.02    0.00";
    const std::string strong_mate = "  -1   0   0 1000.00    1.00";  // the Friedel mate of strong
    const std::string huge = "   0   0   1 1.0E+19    1.00";
    const std::string beyond = " FOBSIN> *Fatal* Intensities beyond single precision";
    const std::string first_alone =
        " FOBSIN> Record 1 of reflection file FILE holds F = 0.1000E+04: the square of its intensity is beyond single precision";
    const std::string sum_only =
        " FOBSIN> No squared intensity of reflection file FILE is beyond single precision alone, but the sum of the squares is";
    const std::string mend_a = " FOBSIN> Give a smaller APOW, or mend the record or leave it out with the upper limit of F of ACUT";
    const Case cases[] = {
        {Reader::fobsin_a, 6.0f, "APOW", {strong, other}, false, {}},
        {Reader::fobsin_a, 7.0f, "APOW", {strong}, false, {beyond + " with APOW [   7.00]", first_alone, mend_a}},
        {Reader::fobsin_a, 6.4f, "APOW", {strong}, false, {}},
        // A repeat of a reflection is left out before the sums: its square is not added. Regression:
        // crystal A's reading summed the repeats' squares too (those of B and C did not).
        {Reader::fobsin_a, 6.4f, "APOW", {strong, strong_mate}, false, {}},
        {Reader::fobsin_b, 6.4f, "BPOW", {strong, strong_mate}, false, {}},
        {Reader::fobsin_a, 6.4f, "APOW", {strong, other}, false,
         {beyond + " with APOW [   6.40]", sum_only,
          " FOBSIN> Give a smaller APOW, or leave out the largest amplitudes with the upper limit of F of ACUT"}},
        // Phased, the values stored are F**(p/2), but the intensities are still F**p.
        {Reader::fobsin_a, 14.0f, "APOW", {strong}, true, {beyond + " with APOW [  14.00]", first_alone, mend_a}},
        {Reader::fobsin_a, -12.0f, "APOW", {weak}, false,
         {beyond + " with APOW [ -12.00]",
          " FOBSIN> Record 1 of reflection file FILE holds F = 0.2000E-01: the square of its intensity is beyond "
          "single precision",
          mend_a}},
        // A power no field of f7.2 holds.
        {Reader::fobsin_a, 1.0e10f, "APOW", {weak, other}, false,
         {beyond + " with APOW [ 0.100E+11]",
          " FOBSIN> Record 2 of reflection file FILE holds F = 0.1000E+04: the square of its intensity is beyond "
          "single precision",
          mend_a}},
        // One amplitude too large with the initial power: the record, not the power.
        {Reader::fobsin_a, 2.0f, "", {strong, huge}, false,
         {beyond,
          " FOBSIN> Record 2 of reflection file FILE holds F = 0.1000E+20: the square of its intensity is beyond "
          "single precision",
          " FOBSIN> Mend the record, or leave it out with the upper limit of F of ACUT"}},
        // F = 1.0E18 gives I = 1E36, which single precision holds; its square 1E72 overflows the
        // sums. Regression: the message said the intensity alone was beyond single precision.
        {Reader::fobsin_a, 2.0f, "", {"   0   0   1 1.0E+18    1.00"}, false,
         {beyond,
          " FOBSIN> Record 1 of reflection file FILE holds F = 0.1000E+19: the square of its intensity is beyond "
          "single precision",
          " FOBSIN> Mend the record, or leave it out with the upper limit of F of ACUT"}},
        // A file of intensities is read with the exponent 1, whatever APOW gave: no power is named.
        // 1.5E19 squared is 2.25E38, twice that beyond. Regression: "with APOW [   1.00]".
        {Reader::fobsin_a, 3.0f, "APOW",
         {"header", "header", "header", "   0   0   1 1.5E+19    1.00", "   0   0   2 1.5E+19    1.00"}, false,
         {beyond, sum_only, " FOBSIN> Leave out the largest amplitudes with the upper limit of F of ACUT"}, true},
        {Reader::fobsin_b, 7.0f, "BPOW", {strong}, false,
         {beyond + " with BPOW [   7.00]", first_alone,
          " FOBSIN> Give a smaller BPOW, or mend the record or leave it out with the upper limit of F of BCUT"}},
        {Reader::bobsin, 6.0f, "BPOW", {strong, other}, false, {}},
        {Reader::bobsin, 20.0f, "BPOW", {strong}, false,
         {" BOBSIN> *Fatal* Intensities beyond single precision with BPOW [  20.00]",
          " BOBSIN> Record 1 of reflection file FILE holds F = 0.1000E+04: the square of its intensity is beyond "
          "single precision",
          " BOBSIN> Give a smaller BPOW, or mend the record or leave it out with the upper limit of F of BCUT"}},
        {Reader::bobsin, 14.0f, "BPOW", {strong}, true,
         {" BOBSIN> *Fatal* Intensities beyond single precision with BPOW [  14.00]",
          " BOBSIN> Record 1 of reflection file FILE holds F = 0.1000E+04: the square of its intensity is beyond "
          "single precision",
          " BOBSIN> Give a smaller BPOW, or mend the record or leave it out with the upper limit of F of BCUT"}},
        {Reader::cobsin, 6.0f, "CXTA POWE", {strong, other}, false, {}},
        {Reader::cobsin, 7.0f, "CXTA POWE", {strong}, false,
         {" COBSIN> *Fatal* Intensities beyond single precision with CXTA POWE [   7.00]",
          " COBSIN> Record 1 of reflection file FILE holds F = 0.1000E+04: the square of its intensity is beyond "
          "single precision",
          " COBSIN> Give a smaller CXTA POWE, or mend the record or leave it out with the upper limit of F of CXTA "
          "REJE"}},
        {Reader::cobsin, 2.0f, "", {huge}, false,
         {" COBSIN> *Fatal* Intensities beyond single precision",
          " COBSIN> Record 1 of reflection file FILE holds F = 0.1000E+20: the square of its intensity is beyond "
          "single precision",
          " COBSIN> Mend the record, or leave it out with the upper limit of F of CXTA REJE"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fatal.empty() ? c.records.front() : c.fatal.front());
        ScratchFolder folder;
        Reading run = accept_everything();
        run.settings.phased = c.phased;
        run.settings.bigcut = 0.5f;
        run.shells.nshell = 1;
        const std::string name = folder.write("f.hkl", c.records);
        const std::string file = text_field(name);
        run.a.file = run.b.file = run.c.file = file;
        run.a.power = run.b.power = run.c.power = c.power;
        run.a.power_command = run.b.power_command = run.c.power_command = c.command;
        if (c.intensities) run.a.format = text_field("H");
        run.b.sigcut = run.c.sigcut = 0.0f;
        run.b.fmin = run.c.fmin = -1.0e6f;
        const auto read = [&] {
            switch (c.reader) {
                case Reader::fobsin_a: return run.fobsin(1);
                case Reader::fobsin_b: return run.fobsin(2);
                case Reader::bobsin: return run.bobsin();
                case Reader::cobsin: return run.cobsin();
            }
        };
        if (c.fatal.empty()) {
            read();
            EXPECT_EQ(run.print.str().find("Infinity"), std::string::npos) << run.print.str();
            EXPECT_EQ(run.print.str().find("NaN"), std::string::npos) << run.print.str();
        } else {
            std::vector<std::string> expected{""};
            for (std::string line : c.fatal) {
                if (const auto at = line.find("FILE"); at != std::string::npos) line.replace(at, 4, name);
                expected.push_back(line);
            }
            expected.push_back(" PROGRAM ABORT");
            EXPECT_EQ(fatal_lines(read), expected);
            EXPECT_EQ(run.print.str(), "");
            EXPECT_EQ(run.terminal.str(), "");
        }
    }
}

}  // namespace
}  // namespace foundations

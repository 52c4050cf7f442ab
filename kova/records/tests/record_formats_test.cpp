// Tests of the run-time record formats of the reflection readers: reflections read as their
// formats lay them out, and formats and fields that do not read named record by record.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kova/tests/reflection_reading.hpp"

namespace foundations {
namespace {

using kova::text_field;
using reading_fixture::accept_everything;
using reading_fixture::cubic;
using reading_fixture::Reading;
using testing::fatal_lines;
using testing::ScratchFolder;

TEST(RecordFormats, ReadReflectionsAsTheirFormatsLayThemOut) {
    struct Case {
        const char* format;
        std::vector<std::string> records;
        Hkl hkl;
        real f;
        real phase;
    };
    const std::string plain = "   1   2   3  123.45    1.00   45.00";
    const Case cases[] = {
        {"(3I4, 3F8.2)", {plain}, {1, 2, 3}, 123.45f, 45.0f},
        {"(3i4, 3f8.2)", {plain}, {1, 2, 3}, 123.45f, 45.0f},
        // Implied decimal point: digits without a point are divided by 10**d.
        {"(3I4, 3F8.2)", {"   1   2   3   12345     100    4500"}, {1, 2, 3}, 123.45f, 45.0f},
        {"(3I4, 3F8.0)", {"   1   2   3     250       1    -120"}, {1, 2, 3}, 250.0f, -120.0f},
        // Blanks inside a field are ignored.
        {"(3I4, 3F8.2)", {"   1   2   3   12 34    1.00   4 5.0"}, {1, 2, 3}, 12.34f, 45.0f},
        // A short record reads as if padded with blanks: sigma and phase 0.
        {"(3I4, 3F8.2)", {"   1   2   3   10.50"}, {1, 2, 3}, 10.5f, 0.0f},
        {"(3I4, 3E12.4)", {"   1   2   3  0.1234E+03  0.1000E+01 -0.4500E+02"}, {1, 2, 3}, 123.4f, -45.0f},
        {"(3(I4), 2(F8.2), F8.2)", {plain}, {1, 2, 3}, 123.45f, 45.0f},
        {"(3I4, 3(F8.2))", {plain}, {1, 2, 3}, 123.45f, 45.0f},
        {"(2X, 3I3, 4X, 3F8.2)", {"    1  2  3    123.45    1.00   45.00"}, {1, 2, 3}, 123.45f, 45.0f},
        // One reflection over two records.
        {"(3I4 / 3F8.2)", {"   1   2   3", "  123.45    1.00   45.00"}, {1, 2, 3}, 123.45f, 45.0f},
        // Trailing blanks of the 72-column field are no part of the format.
        {"  (3I4, 3F8.2)", {plain}, {1, 2, 3}, 123.45f, 45.0f},
        // A negative l is stored under the Friedel mate, its phase negated.
        {"(3I4, 3F8.2)", {"  -1  -2  -3  123.45    1.00   45.00"}, {1, 2, 3}, 123.45f, -45.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        ScratchFolder folder;
        Reading run = accept_everything();
        run.a.file = text_field(folder.write("f.hkl", c.records));
        run.a.format = text_field(c.format);
        run.fobsin(1);
        ASSERT_EQ(run.a.nref, 1);
        EXPECT_EQ(run.hkl(1), c.hkl);
        EXPECT_FLOAT_EQ(run.value(1), c.f);
        EXPECT_FLOAT_EQ(run.phase(1), c.phase);
    }
}

TEST(RecordFormats, FormatsAndFieldsThatDoNotReadAreTheReadingError) {
    struct Case {
        const char* format;
        std::string record;
        bool phased;
        std::string problem;  // the line after the reading error, without " FOBSIN> "
    };
    const std::string plain = "   1   2   3  123.45    1.00   45.00";
    const std::string no_field = ": the format has no field for it: a phased reading needs h, k, l, F, sig and phi";
    const Case cases[] = {
        // one-letter formats without a layout
        {"C", plain, false, "Record 1 of format C: the format does not parse (must begin with '(' at column 1)"},
        {"S", plain, false, "Record 1 of format S: the format does not parse (must begin with '(' at column 1)"},
        {"(3I4, 3F8.2", plain, false,  // unbalanced parentheses
         "Record 1 of format (3I4, 3F8.2: the format does not parse (missing ')')"},
        {"(3I4, 3Q8.2)", plain, false,  // unknown descriptor
         "Record 1 of format (3I4, 3Q8.2): the format does not parse (unknown edit descriptor 'Q' at column 8)"},
        {"(3I99999, 3F8.2)", plain, false,  // absurd width
         "Record 1 of format (3I99999, 3F8.2): the format does not parse (width 99999 outside 1 to 1000 at "
         "column 4)"},
        {"(3I4, 999999(F8.2))", plain, false,  // absurd repeat count
         "Record 1 of format (3I4, 999999(F8.2)): the format does not parse (repeat count 999999 outside 1 to "
         "10000 at column 7)"},
        {"(3I4, 3F8.2)", "   a   2   3  123.45    1.00   45.00", false,  // a letter in an I field
         "Record 1, field 1 (h) of format (3I4, 3F8.2): I4, columns 1-4, \"   a\" does not read as an integer"},
        {"(3I4, 3F8.2)", "   1   2   3  12x.45    1.00   45.00", false,  // a letter in an F field
         "Record 1, field 4 (F) of format (3I4, 3F8.2): F8.2, columns 13-20, \"  12x.45\" does not read as a "
         "real number"},
        {"(3F4.0, 3F8.2)", plain, false,  // a real where h stands
         "Record 1, field 1 (h) of format (3F4.0, 3F8.2): an integer is needed, the format reads a real number"},
        {"(3I4, I8, 2F8.2)", plain, false,  // an integer where F stands
         "Record 1, field 4 (F) of format (3I4, I8, 2F8.2): I8, columns 13-20, \"  123.45\" does not read as an "
         "integer"},
        {"(3A4, 3F8.2)", plain, false,  // text fields
         "Record 1, field 1 (h) of format (3A4, 3F8.2): an integer is needed, the format reads a text"},
        {"(3I4, 2F8.2)", plain, true,  // too few fields for the phase: reverts to an I field
         "Record 1, field 6 (phi) of format (3I4, 2F8.2)" + no_field},
        // Too few fields, reverting to a real field: the phase would come from the next reflection.
        {"(3I4, F8.2, (F8.2))", plain, true, "Record 1, field 6 (phi) of format (3I4, F8.2, (F8.2))" + no_field},
        {"(3I4, F8.2)", plain, false,
         "Record 1, field 5 (sig) of format (3I4, F8.2): the format has no field for it: a reading needs h, k, l, "
         "F and sig"},
        {"(3I4, 3F8.2)", "   1   2   3  1.0E99    1.00   45.00", false,  // beyond single precision
         "Record 1, field 4 (F) of format (3I4, 3F8.2): the value is beyond single precision"},
        {"(3I4, 3F8.2)", "   1   2   3  123.45    1.00 1.0E+30", true,  // a phase no file holds (RSRF, TFUN)
         "Record 1, field 6 (phi) of format (3I4, 3F8.2): the phase is larger than any angle a file holds (larger "
         "than 100000 degrees)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format + std::string(" | ") + c.record);
        ScratchFolder folder;
        Reading run = accept_everything();
        run.settings.phased = c.phased;
        const std::string name = folder.write("f.hkl", {c.record, c.record});
        run.a.file = text_field(name);
        run.a.format = text_field(c.format);
        EXPECT_EQ(fatal_lines([&] { run.fobsin(1); }),
                  (std::vector<std::string>{
                      "", " FOBSIN> *Fatal* Error reading A crystal reflection file " + text_field(name),
                      " FOBSIN> " + c.problem, " PROGRAM ABORT"}));
    }
}

// Every reader names the record and field that did not read, counting records from the top of
// the file (a file of intensities has three header records).
TEST(RecordFormats, EveryReaderNamesTheRecordAndFieldThatDidNotRead) {
    enum class Reader { fobsin_a, fobsin_b, bobsin, cobsin };
    struct Case {
        Reader reader;
        const char* format;
        bool phased;
        std::vector<std::string> records;
        std::string problem;  // the line after the reading error, without its prefix
    };
    const std::string one = "   1   0   0   10.00    1.00   30.00";
    const std::string two = "   1   1   0   20.00    1.00   60.00";
    const std::string letter = "   1   1   1   1x.00    1.00   90.00";
    const std::string no_phase =
        "Record 1, field 6 (phi) of format (3I4, 2F8.2): the format has no field for it: a phased reading needs "
        "h, k, l, F, sig and phi";
    const std::string letter_in_f =
        "Record 3, field 4 (F) of format (3I4, 3F8.2): F8.2, columns 13-20, \"   1x.00\" does not read as a real "
        "number";
    const std::string cut_short = "Record 4, field 4 (F) of format (3I4 / 2F8.2): the file ends before it; the file looks cut "
                                  "short: copy it or write it again";
    const std::vector<std::string> pairs = {"   1   0   0", "   10.00    1.00", "   1   1   0"};
    const std::string header_letter =
        "Record 5, field 5 (sig) of format (3i4, 2f8.0): F8.0, columns 21-28, \"     1.x\" does not read as a "
        "real number";
    const std::vector<std::string> intensities = {"header 1", "header 2", "header 3", "   1   0   0    10.0     1.0",
                                                  "   1   1   0    20.0     1.x"};
    const Case cases[] = {
        // An ordinary F/sigma file read for a phased run.
        {Reader::fobsin_a, "(3I4, 2F8.2)", true, {one, two}, no_phase},
        {Reader::fobsin_b, "(3I4, 2F8.2)", true, {one, two}, no_phase},
        {Reader::bobsin, "(3I4, 2F8.2)", true, {one, two}, no_phase},
        // A letter in a numeric field of the third record.
        {Reader::fobsin_a, "(3I4, 3F8.2)", false, {one, two, letter}, letter_in_f},
        {Reader::fobsin_b, "(3I4, 3F8.2)", false, {one, two, letter}, letter_in_f},
        {Reader::bobsin, "(3I4, 3F8.2)", false, {one, two, letter}, letter_in_f},
        {Reader::cobsin, "(3I4, 3F8.2)", false, {one, two, letter}, letter_in_f},
        // A reflection over two records, the file cut short within the second reflection.
        {Reader::fobsin_a, "(3I4 / 2F8.2)", false, pairs, cut_short},
        {Reader::bobsin, "(3I4 / 2F8.2)", false, pairs, cut_short},
        {Reader::cobsin, "(3I4 / 2F8.2)", false, pairs, cut_short},
        // A file of intensities: the header records count.
        {Reader::fobsin_a, "H", false, intensities, header_letter},
        {Reader::cobsin, "H", false, intensities, header_letter},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.reader)) + " " + c.format);
        ScratchFolder folder;
        Reading run(cubic, "P1");
        run.settings.phased = c.phased;
        const std::string name = text_field(folder.write("f.hkl", c.records));
        run.a.file = run.b.file = run.c.file = name;
        run.a.format = run.b.format = run.c.format = text_field(c.format);
        std::vector<std::string> expected;
        switch (c.reader) {
            case Reader::fobsin_a:
                expected = {"", " FOBSIN> *Fatal* Error reading A crystal reflection file " + name,
                            " FOBSIN> " + c.problem, " PROGRAM ABORT"};
                EXPECT_EQ(fatal_lines([&] { run.fobsin(1); }), expected);
                break;
            case Reader::fobsin_b:
                expected = {"", " FOBSIN> *Fatal* Error reading B crystal reflection file " + name,
                            " FOBSIN> " + c.problem, " PROGRAM ABORT"};
                EXPECT_EQ(fatal_lines([&] { run.fobsin(2); }), expected);
                break;
            case Reader::bobsin:
                expected = {"", " BOBSIN> *Fatal* Error reading reflection file " + name, " BOBSIN> " + c.problem, " PROGRAM ABORT"};
                EXPECT_EQ(fatal_lines([&] { run.bobsin(); }), expected);
                break;
            case Reader::cobsin:
                expected = {"", " COBSIN> *Fatal* Error reading reflection file " + name, " COBSIN> " + c.problem, " PROGRAM ABORT"};
                EXPECT_EQ(fatal_lines([&] { run.cobsin(); }), expected);
                break;
        }
    }
}

}  // namespace
}  // namespace foundations

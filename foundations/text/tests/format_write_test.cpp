// Tests of the format engine's output: a table written by the Fortran run time, listing lines of
// the programs, and values that do not suit their descriptors.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "foundations/text/format.hpp"
#include "foundations/text/tests/format_case_table.hpp"

namespace foundations {
namespace {

using namespace format_cases;

// Each output case of the table gives a format text, its values and the text the Fortran run time
// wrote, and each must render to that text exactly.
TEST(FormatOutput, MatchesFortranRunTimeCaseTable) {
    const auto cases = load_case_table().output;
    // An empty or cut-short table would let the loop pass with nothing checked, so at least 200
    // cases must load before any is compared.
    ASSERT_GE(cases.size(), 200u) << "case table incomplete";
    for (const auto& c : cases) {
        // With this many cases, the label and format in the trace are what identify the one that
        // failed.
        SCOPED_TRACE(c.label + "  " + c.format);
        const Format format(c.format);
        EXPECT_EQ(format.render(std::span<const FormatValue>(c.values)), c.expected);
    }
}

TEST(FormatOutput, WriteSendsTheRenderedRecords) {
    // The leading '/' ends an empty record before the text, which gives the first "\n", and i4
    // right-justifies 3 as "   3".
    static const Format f("(/, ' GTCELL> *Fatal* ', 'Unknow Crystal Number', i4, /, ' PROGRAM ABORT')");
    std::ostringstream out;
    f.write(out, {3});
    EXPECT_EQ(out.str(), "\n GTCELL> *Fatal* Unknow Crystal Number   3\n PROGRAM ABORT\n");
    // write and render must give the same bytes for the same values.
    EXPECT_EQ(out.str(), f.render({3}));
}

// write builds its records in a small space of its own that grows for long output: every case of
// the table, and records far longer than a listing line (positioned back into, several of them),
// come out as render gives them.
TEST(FormatOutput, WriteAgreesWithRenderAtAnyLength) {
    for (const auto& c : load_case_table().output) {
        SCOPED_TRACE(c.label + "  " + c.format);
        std::ostringstream out;
        Format(c.format).write(out, std::span<const FormatValue>(c.values));
        EXPECT_EQ(out.str(), c.expected);
    }
    // 300x puts "tail" at columns 301 to 304, then t2 moves back to column 2, where 3i4 writes "
    // 1   2   3". tr600 and f8.3 push the record past 600 columns, and after '/' the group 2(1x,
    // 40a) takes the 120 strings over several records.
    static const Format f("(300x, a, t2, 3i4, tr600, f8.3, /, 2(1x, 40a))");
    std::vector<FormatValue> values = {"tail", 1, 2, 3, 0.5};
    for (int i = 0; i < 120; ++i)
        values.emplace_back(std::string(i % 7 + 1, static_cast<char>('a' + i % 26)));
    const std::span<const FormatValue> list(values);
    std::ostringstream out;
    f.write(out, list);
    const std::string expected = f.render(list);
    EXPECT_EQ(out.str(), expected);
    // Column 1 keeps the blank left by 300x, because t2 starts the three integers at index 1.
    EXPECT_EQ(expected.substr(0, 13), "    1   2   3");
    EXPECT_EQ(expected.substr(300, 4), "tail");
    EXPECT_GT(expected.size(), 1000u);
}

// One parsed Format is rendered with several lists in turn.
TEST(FormatOutput, ReusesOneParsedFormat) {
    static const Format f("(1x, i3, f7.2)");
    EXPECT_EQ(f.render({1, 2.5}), "   1   2.50\n");
    // -0.125 in f7.2 comes out as "  -0.12" in this engine.
    EXPECT_EQ(f.render({-2, -0.125}), "  -2  -0.12\n");
    // With no values the record stops at the first data descriptor, so the text is only an empty
    // record.
    EXPECT_EQ(f.render(), "\n");
    // text() gives back the format exactly as written, spaces included.
    EXPECT_EQ(f.text(), "(1x, i3, f7.2)");
}

// The listing lines of the programs, with the text each must produce column for column.
TEST(FormatOutput, ListingLines) {
    struct Case {
        const char* format;
        std::vector<FormatValue> values;
        const char* expected;
    };
    // Each '/' ends a record, so "//" after a text gives two more line ends, and a trailing '$'
    // leaves the last record without its "\n".
    const Case cases[] = {
        {"(/, 5x, 'Search Information --', //)", {}, "\n     Search Information --\n\n\n"},
        {"(//, 10x, 3(3f11.6, 3x))",
         {1.0f, 0.0f, 0.0f, 0.0f, 0.5f, -0.8660254f, 0.0f, 0.8660254f, 0.5f},
         "\n\n"
         "             1.000000   0.000000   0.000000      0.000000   0.500000  -0.866025      0.000000"
         "   0.866025   0.500000\n"},
        {"(' FOBSIN> ', 'Number of ', a, ' crystal reflections ', i8)",
         {"A", 4213},
         " FOBSIN> Number of A crystal reflections     4213\n"},
        {"(/, ' GTCELL> *Fatal* ', 'Unknow Crystal Number', i4, /, ' PROGRAM ABORT')",
         {4},
         "\n GTCELL> *Fatal* Unknow Crystal Number   4\n PROGRAM ABORT\n"},
        {"(/, ' FOBSIN> *Fatal* ', 'Error ', 2a, ' crystal ', 'reflection file ', a, /, ' PROGRAM ABORT')",
         {"reading ", "B", "fobs.dat"},
         "\n FOBSIN> *Fatal* Error reading B crystal reflection file fobs.dat\n PROGRAM ABORT\n"},
        {"(/, ' FOBSIN> *Fatal* ', 'Number of reflections exceeds ', 'the maximum [', i9, ']', /, "
         "' PROGRAM ABORT')",
         {500000},
         "\n FOBSIN> *Fatal* Number of reflections exceeds the maximum [   500000]\n PROGRAM ABORT\n"},
        {"(//, 5x, 'Intensity data for crystal ', a, ' is ', 'calculated as Ihkl = Fhkl(input) **', f5.2)",
         {"A", 2.0f},
         "\n\n     Intensity data for crystal A is calculated as Ihkl = Fhkl(input) ** 2.00\n"},
        {"(5x, 'This accounts for about', f6.2, '% of the ', 'available data of crystal B')",
         {100.0f * 1234 / 5678},
         "     This accounts for about 21.73% of the available data of crystal B\n"},
        {"(19x, 'Minimum and Maximum H, K, L indices ', 3i4, 2x, 3i4)",
         {-20, 0, 0, 20, 25, 30},
         "                   Minimum and Maximum H, K, L indices  -20   0   0    20  25  30\n"},
        {"(' MERIDO> ',$)", {}, " MERIDO> "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Format(c.format).render(std::span<const FormatValue>(c.values)), c.expected);
    }
}

// An integer given to f or e is written as a real. 9007199254740993 is 2**53 + 1, which a double
// cannot hold, and the expected text shows the nearest double, 2**53.
TEST(FormatOutput, IntegerGivenToRealDescriptorIsConvertedExactly) {
    EXPECT_EQ(Format("(f6.2, e11.4)").render({3, -12}), "  3.00-0.1200E+02\n");
    EXPECT_EQ(Format("(f20.1)").render({9007199254740993LL}), "  9007199254740992.0\n");
}

// A writer that must not leave asterisks in a file asks first which number does not fit.
TEST(FormatOutput, TheFirstNumberTooWideForItsFieldIsFound) {
    struct Case {
        const char* format;
        std::vector<FormatValue> values;
        std::optional<std::size_t> unfit;
    };
    // -999.999 fits f8.3 exactly in 8 columns, and e8.2 fits 1.0e30 through its exponent. The
    // index counts on across '/' and reversion, so 123.0 in the third f4.1 gives 2.
    const Case cases[] = {
        {"(3f8.3)", {1.0f, -999.999f, 9999.999f}, std::nullopt},
        {"(3f8.3)", {1.0f, 10000.0f, -10000.0f}, 1},   // "10000.000" needs 9 columns
        {"(3f8.3)", {1.0f, 2.0f, -1000.0f}, 2},         // "-1000.000" too
        {"(3f8.3)", {1.0f, 1.0e9f, 1.0e30f}, 1},         // the first of two
        {"(f6.2)", {1000.0f}, 0},                        // a B of 1000 in the PDB field
        {"(i5, f4.1)", {100000, 1.0}, 0},
        {"(i5, f4.1)", {99999, -10.0}, 1},
        {"(e8.2)", {1.0e30}, std::nullopt},
        {"(f2.0)", {std::nan("")}, 0},                   // "NaN" needs 3 columns
        {"(a2, f4.1)", {"****", 1.0}, std::nullopt},     // asterisks of a text are its own
        {"(i3, /, 2f5.1)", {1, 2.0, 12345.0}, 2},        // on the record after a '/'
        {"(f4.1)", {1.0, 2.0, 123.0}, 2},                // after reversion
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_EQ(Format(c.format).find_unfit_value(std::span<const FormatValue>(c.values)), c.unfit);
    }
}

// A value whose kind does not suit its descriptor throws logic_error: a real or a text for i, a
// text for f or e, a number for a.
TEST(FormatOutput, MismatchedValueIsAProgrammingError) {
    struct Case {
        const char* format;
        FormatValue value;
    };
    const Case cases[] = {
        {"(i5)", 2.5},    {"(i5)", 2.5f}, {"(i5)", "12"}, {"(f8.2)", "1.5"},
        {"(e12.4)", "x"}, {"(a)", 1},     {"(a4)", 1.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        EXPECT_THROW(Format(c.format).render({c.value}), std::logic_error);
    }
}

// A value left over when the format has no data descriptor to revert to can never be used, so
// render throws. With no values the text is written alone.
TEST(FormatOutput, ListOutlastingAFormatWithoutDataIsAProgrammingError) {
    EXPECT_THROW(Format("('text')").render({1}), std::logic_error);
    EXPECT_THROW(Format("(i3, ('no data'))").render({1, 2}), std::logic_error);
    EXPECT_EQ(Format("('text')").render(), "text\n");
}

// 100000 values at ten per record give 10000 records.
TEST(FormatOutput, LongListingsStayLinear) {
    static const Format f("(10(1x, f9.3))");
    std::vector<FormatValue> values;
    for (int i = 0; i < 100000; ++i) values.emplace_back(static_cast<float>(i) * 0.001f);
    const std::string text = f.render(std::span<const FormatValue>(values));
    // Each record is ten fields of 1x plus f9.3, 100 columns, and a "\n", so 101 characters.
    EXPECT_EQ(text.size(), 10000u * 101u);
    // Each field is a blank from 1x and then the value right-justified in nine columns.
    EXPECT_EQ(text.substr(0, 20), "     0.000     0.001");
}

}  // namespace
}  // namespace foundations

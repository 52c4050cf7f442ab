// Tests of the format engine: output against a table written by the Fortran run time, input
// fields, malformed formats and unreadable fields, and listing lines of the programs.
#include "foundations/text/format.hpp"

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

namespace foundations {
namespace {

// ---------------------------------------------------------------------------------------------
// Output: data/format_cases.txt, written by data/make_format_cases.f90 (gfortran).

struct OutputCase {
    // Names the case in failure traces; it is the text after "@@case " on the case's first line.
    std::string label;
    std::string format;
    // Values keep the kind their tag gives: "@@i" makes a long long, "@@d" a double, "@@s" a float
    // and "@@a" text. A descriptor's output can depend on whether it gets a float or a double, so
    // the kind matters.
    std::vector<FormatValue> values;
    // Exact text of every record the format writes, newlines included, as gfortran wrote it.
    std::string expected;
};

// A read of `count` items from `records`; gfortran's result is `fields`, or an error or the end
// of the input.
struct InputCase {
    std::string label;
    std::string format;
    std::vector<std::string> records;
    // Number of list items passed to read; a format can hold more or fewer data descriptors than
    // this.
    std::size_t count = 0;
    // One width for each A descriptor that has no width of its own, used in order. The coordinate
    // test below shows seven lengths for seven bare A descriptors.
    std::vector<std::size_t> text_lengths;
    // Stays fields unless an "@@error" or "@@eof" line sets it; the test then expects
    // FormatReadError or FormatEndOfInput instead of values.
    enum class Outcome { fields, error, end_of_input } outcome = Outcome::fields;
    // Expected values in item order, checked only when the outcome is fields.
    std::vector<FormatField> fields;
};

struct CaseTable {
    std::vector<OutputCase> output;
    std::vector<InputCase> input;
};

// Reads data/format_cases.txt (layout described in data/make_format_cases.f90).
CaseTable load_case_table() {
    // FOUNDATIONS_TEST_DATA must be defined when the test is built; it names the directory that
    // holds the data files.
    const std::string path = std::string(FOUNDATIONS_TEST_DATA) + "/format_cases.txt";
    // Binary mode keeps the bytes as written, so the parser alone decides where '\n' splits lines
    // and expected output keeps its exact characters.
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot open " + path);
    std::stringstream buffer;
    buffer << file.rdbuf();
    const std::string text = buffer.str();

    CaseTable table;
    std::size_t at = 0;
    // Returns the line at `at` without its '\n' and moves past it. Every line, the last included,
    // must end in '\n', or this throws "truncated case table".
    auto next_line = [&] {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) throw std::runtime_error("truncated case table");
        std::string line = text.substr(at, end - at);
        at = end + 1;
        return line;
    };
    // Drops the first and last character, so "|  12 |" gives "  12 ". The bars keep leading and
    // trailing blanks, which change how a field reads or prints.
    auto between_bars = [](const std::string& rest) { return rest.substr(1, rest.size() - 2); };
    while (at < text.size()) {
        std::string line = next_line();
        // Each block starts with "@@case " (output) or "@@read " (input); the label is the rest of
        // the line after those seven characters.
        if (line.rfind("@@case ", 0) == 0) {
            OutputCase c;
            c.label = line.substr(7);
            // Value lines run up to "@@output"; the lines after it are the expected text, not
            // tagged lines.
            for (line = next_line(); line != "@@output"; line = next_line()) {
                // Only the first four characters decide the tag, so "@@format ..." is caught by
                // "@@fo"; the value tags include their trailing space.
                const std::string tag = line.substr(0, 4);
                const std::string rest = line.substr(4);
                if (tag == "@@fo") {
                    // Skips the nine characters of "@@format " to keep the format exactly as
                    // written, inner blanks included.
                    c.format = line.substr(9);
                } else if (tag == "@@i ") {
                    c.values.emplace_back(std::stoll(rest));
                } else if (tag == "@@d ") {
                    c.values.emplace_back(std::strtod(rest.c_str(), nullptr));
                } else if (tag == "@@s ") {
                    // strtof gives a float, so the engine gets the same single-precision value
                    // that the Fortran program printed.
                    c.values.emplace_back(std::strtof(rest.c_str(), nullptr));
                } else if (tag == "@@a ") {
                    c.values.emplace_back(between_bars(rest));
                } else {
                    throw std::runtime_error("unknown line: " + line);
                }
            }
            // Expected output runs raw from just after the "@@output" line up to "@@end\n", and
            // may span several records. Adding 6 skips exactly "@@end\n".
            const std::size_t end = text.find("@@end\n", at);
            if (end == std::string::npos) throw std::runtime_error("missing @@end in " + c.label);
            c.expected = text.substr(at, end - at);
            at = end + 6;
            table.output.push_back(std::move(c));
        } else if (line.rfind("@@read ", 0) == 0) {
            InputCase c;
            c.label = line.substr(7);
            // An input block ends at a bare "@@end" line. Tags run up to the first space, and
            // "@@result" only marks where the expected values start, so it stores nothing.
            for (line = next_line(); line != "@@end"; line = next_line()) {
                const std::size_t space = line.find(' ');
                const std::string tag = line.substr(0, space);
                // A tag with no space, such as "@@error" or "@@result", gets an empty rest.
                const std::string rest = space == std::string::npos ? "" : line.substr(space + 1);
                if (tag == "@@format") {
                    c.format = rest;
                } else if (tag == "@@record") {
                    c.records.push_back(between_bars(rest));
                } else if (tag == "@@count") {
                    c.count = std::stoul(rest);
                } else if (tag == "@@lengths") {
                    std::istringstream lengths(rest);
                    for (std::size_t n; lengths >> n;) c.text_lengths.push_back(n);
                } else if (tag == "@@result") {
                } else if (tag == "@@i") {
                    c.fields.emplace_back(std::stoll(rest));
                } else if (tag == "@@d") {
                    c.fields.emplace_back(std::strtod(rest.c_str(), nullptr));
                } else if (tag == "@@a") {
                    c.fields.emplace_back(between_bars(rest));
                } else if (tag == "@@error") {
                    c.outcome = InputCase::Outcome::error;
                } else if (tag == "@@eof") {
                    c.outcome = InputCase::Outcome::end_of_input;
                } else {
                    throw std::runtime_error("unknown line: " + line);
                }
            }
            table.input.push_back(std::move(c));
        } else {
            // Nothing may stand between blocks, not even a blank line, so a damaged or misaligned
            // table fails loudly.
            throw std::runtime_error("expected @@case or @@read, got: " + line);
        }
    }
    return table;
}

TEST(FormatOutput, MatchesFortranRunTimeCaseTable) {
    const auto cases = load_case_table().output;
    // A lower bound on the count, so a loader that stops early cannot pass by checking only a few
    // cases.
    ASSERT_GE(cases.size(), 200u) << "case table incomplete";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label + "  " + c.format);
        const Format format(c.format);
        // render returns every record of one write as a single string, each record ended by '\n'.
        EXPECT_EQ(format.render(std::span<const FormatValue>(c.values)), c.expected);
    }
}

TEST(FormatOutput, WriteSendsTheRenderedRecords) {
    // Parsed once and kept; the leading '/' ends an empty first record, and i4 puts 3 as "   3".
    static const Format f("(/, ' GTCELL> *Fatal* ', 'Unknow Crystal Number', i4, /, ' PROGRAM ABORT')");
    std::ostringstream out;
    // write must put on the stream exactly the text render returns, as the next two checks show.
    f.write(out, {3});
    EXPECT_EQ(out.str(), "\n GTCELL> *Fatal* Unknow Crystal Number   3\n PROGRAM ABORT\n");
    EXPECT_EQ(out.str(), f.render({3}));
}

TEST(FormatOutput, ReusesOneParsedFormat) {
    static const Format f("(1x, i3, f7.2)");
    // 1x plus i3 gives "   1", and f7.2 gives "   2.50". The exactly representable tie -0.125
    // comes out as -0.12, as gfortran wrote it.
    EXPECT_EQ(f.render({1, 2.5}), "   1   2.50\n");
    EXPECT_EQ(f.render({-2, -0.125}), "  -2  -0.12\n");
    // With no values the format stops at its first data descriptor, yet still ends one record, so
    // the result is a lone "\n".
    EXPECT_EQ(f.render(), "\n");
    EXPECT_EQ(f.text(), "(1x, i3, f7.2)");
}

// The listing lines of the programs, with the text each must produce column for column.
TEST(FormatOutput, ListingLines) {
    struct Case {
        const char* format;
        std::vector<FormatValue> values;
        const char* expected;
    };
    // Among the cases: "//" after a constant ends two records and the end of the format a third,
    // giving three newlines. A '$' leaves the record open, so no newline follows. 100.0f*1234/5678
    // is 21.733…, printed by f6.2 as " 21.73".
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
        // Each case takes a new Format, so parsing and rendering are checked together.
        EXPECT_EQ(Format(c.format).render(std::span<const FormatValue>(c.values)), c.expected);
    }
}

TEST(FormatOutput, IntegerGivenToRealDescriptorIsConvertedExactly) {
    // An integer under F or E is turned into a real: 3 prints as "  3.00", and -12 under e11.4 as
    // "-0.1200E+02".
    EXPECT_EQ(Format("(f6.2, e11.4)").render({3, -12}), "  3.00-0.1200E+02\n");
    // 9007199254740993 is 2^53+1, which no double holds. The expected text is the double it
    // converts to, 2^53, printed in full.
    EXPECT_EQ(Format("(f20.1)").render({9007199254740993LL}), "  9007199254740992.0\n");
}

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
        // A kind mismatch (a real or text for I, text for F or E, a number for A) is a
        // logic_error, not a format error.
        EXPECT_THROW(Format(c.format).render({c.value}), std::logic_error);
    }
}

TEST(FormatOutput, ListOutlastingAFormatWithoutDataIsAProgrammingError) {
    EXPECT_THROW(Format("('text')").render({1}), std::logic_error);
    // After i3 takes 1, the format goes back to its last group, ('no data'), which has no data
    // descriptor for 2, so 2 can never be placed.
    EXPECT_THROW(Format("(i3, ('no data'))").render({1, 2}), std::logic_error);
    EXPECT_EQ(Format("('text')").render(), "text\n");
}

TEST(FormatOutput, LongListingsStayLinear) {
    static const Format f("(10(1x, f9.3))");
    std::vector<FormatValue> values;
    for (int i = 0; i < 100000; ++i) values.emplace_back(static_cast<float>(i) * 0.001f);
    const std::string text = f.render(std::span<const FormatValue>(values));
    // 100000 values make 10000 records of ten fields, each field 1+9 columns, plus a newline: 101
    // characters per record.
    EXPECT_EQ(text.size(), 10000u * 101u);
    EXPECT_EQ(text.substr(0, 20), "     0.000     0.001");
}

// ---------------------------------------------------------------------------------------------
// Input

// Records handed out one at a time, as a file reader would.
RecordSource records_of(const std::vector<std::string>& records) {
    // The position is shared through a pointer, so every copy of the returned callable moves
    // through the same records; a lambda's call operator is const and could not advance a plain
    // captured counter.
    auto next = std::make_shared<std::size_t>(0);
    // Hands out the records in order, then nullopt for every later call; nullopt is how the reader
    // sees the end of the input.
    return [records, next]() -> std::optional<std::string> {
        if (*next == records.size()) return std::nullopt;
        return records[(*next)++];
    };
}

// Puts the kind and value into one string, so one comparison checks both and a failure shows which
// kind was read.
std::string show(const FormatField& field) {
    if (const auto* i = std::get_if<long long>(&field)) return "integer " + std::to_string(*i);
    if (const auto* d = std::get_if<double>(&field)) {
        std::ostringstream text;
        // Seventeen significant digits tell any two distinct doubles apart, so values that are
        // close but differ still compare unequal.
        text.precision(17);
        text << "real " << *d;
        return text.str();
    }
    return "text |" + std::get<std::string>(field) + "|";
}

TEST(FormatInput, MatchesFortranRunTimeCaseTable) {
    const auto cases = load_case_table().input;
    ASSERT_GE(cases.size(), 70u) << "case table incomplete";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label + "  " + c.format);
        const Format format(c.format);
        std::vector<FormatField> fields;
        switch (c.outcome) {
            case InputCase::Outcome::fields: {
                // ASSERT stops the whole test at the first case that throws or reads the wrong
                // number of fields, so later cases do not run.
                ASSERT_NO_THROW(format.read(records_of(c.records), c.count, fields, c.text_lengths));
                ASSERT_EQ(fields.size(), c.fields.size());
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    EXPECT_EQ(show(fields[i]), show(c.fields[i])) << "field " << i + 1;
                    if (const auto* d = std::get_if<double>(&fields[i])) {
                        // The sign of a zero must match as well, since the table records -0 and 0
                        // apart.
                        EXPECT_EQ(std::signbit(*d), std::signbit(std::get<double>(c.fields[i])));
                    }
                }
                break;
            }
            case InputCase::Outcome::error:
                EXPECT_THROW(format.read(records_of(c.records), c.count, fields, c.text_lengths),
                             FormatReadError);
                break;
            case InputCase::Outcome::end_of_input:
                EXPECT_THROW(format.read(records_of(c.records), c.count, fields, c.text_lengths),
                             FormatEndOfInput);
                break;
        }
    }
}

TEST(FormatInput, ReadsTheDefaultReflectionFormat) {
    static const Format f("(3I4, 3F8.2)");
    // Count 6 takes every descriptor. The I4 fields keep their sign, and the F8.2 fields with a
    // point use the digits as written.
    const auto fields = f.read_record("  12  -3   7  123.45    5.67   90.00", 6);
    ASSERT_EQ(fields.size(), 6u);
    EXPECT_EQ(std::get<long long>(fields[0]), 12);
    EXPECT_EQ(std::get<long long>(fields[1]), -3);
    EXPECT_EQ(std::get<long long>(fields[2]), 7);
    EXPECT_EQ(std::get<double>(fields[3]), 123.45);
    EXPECT_EQ(std::get<double>(fields[4]), 5.67);
    EXPECT_EQ(std::get<double>(fields[5]), 90.0);
    // Three blanks and 12345 under F8.2 read 123.45; the phase column of a short record is 0.
    const auto implied = f.read_record("   1   2   3   12345     100", 6);
    EXPECT_EQ(std::get<double>(implied[3]), 123.45);
    // "     100" in the fifth field has no point, so the two implied decimals make it 1.00. The
    // record ends at column 28, so columns 29 to 36 read as blanks.
    EXPECT_EQ(std::get<double>(implied[4]), 1.0);
    EXPECT_EQ(std::get<double>(implied[5]), 0.0);
}

TEST(FormatInput, ReusesTheFieldStorageAcrossRecords) {
    static const Format f("(3i4, 2f8.0)");
    std::vector<FormatField> fields;
    // The same vector is passed each time; read_record replaces its contents instead of appending.
    f.read_record("   1   2   3    1234      56", 5, fields);
    f.read_record("  -1  -2  -3      10       2", 5, fields);
    // Still five fields after two reads of five, so the second call did not add to the first.
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(std::get<long long>(fields[0]), -1);
    EXPECT_EQ(std::get<double>(fields[3]), 10.0);
}

TEST(FormatInput, ReadsTheCoordinateRecordLayout) {
    static const Format f("(a,2x,i5,1x,a,a,a,a,a,a,3x,3f8.3,2f6.2)");
    // One width for each of the seven bare A descriptors, in order; this read would fail without
    // them.
    const std::size_t lengths[] = {4, 4, 1, 4, 1, 4, 1};
    std::vector<FormatField> fields;
    // Columns: 1-4 "ATOM", 7-11 "   12", 13-16 " CA ", 17 "A", 18-21 "ALA ", 22 "A", 23-26 "  17",
    // 27 "A". After 3x the reals start at column 31.
    f.read_record("ATOM     12  CA AALA A  17A     11.104  -6.134  -6.504  1.00 12.50", 13, fields, lengths);
    ASSERT_EQ(fields.size(), 13u);
    EXPECT_EQ(std::get<std::string>(fields[0]), "ATOM");
    EXPECT_EQ(std::get<long long>(fields[1]), 12);
    EXPECT_EQ(std::get<std::string>(fields[2]), " CA ");
    EXPECT_EQ(std::get<std::string>(fields[3]), "A");
    EXPECT_EQ(std::get<std::string>(fields[4]), "ALA ");
    EXPECT_EQ(std::get<std::string>(fields[5]), "A");
    EXPECT_EQ(std::get<std::string>(fields[6]), "  17");
    EXPECT_EQ(std::get<std::string>(fields[7]), "A");
    EXPECT_EQ(std::get<double>(fields[8]), 11.104);
    EXPECT_EQ(std::get<double>(fields[10]), -6.504);
    EXPECT_EQ(std::get<double>(fields[12]), 12.5);
}

TEST(FormatInput, ReadRecordStopsAtTheEndOfItsRecord) {
    // The '/' asks for a second record, and read_record has only one.
    EXPECT_THROW(Format("(i4, /, i4)").read_record("   1   2", 2), FormatEndOfInput);
    // With three items, "(2i4)" goes back to its start and needs a new record.
    EXPECT_THROW(Format("(2i4)").read_record("   1   2", 3), FormatEndOfInput);
    EXPECT_THROW(Format("(i4)").read(records_of({}), 1), FormatEndOfInput);
    // After the last item the format runs on to the next data descriptor: a '/' on the way asks
    // for another record, unless a colon stops it first.
    EXPECT_THROW(Format("(i4, /, i4)").read_record("   1   2", 1), FormatEndOfInput);
    // With no items left, the colon ends the read before the '/' can ask for another record.
    EXPECT_EQ(Format("(i4, :, /, i4)").read_record("   1   2", 1).size(), 1u);
}

// Input the Fortran run time accepts but that this engine refuses: a reflection file that holds
// such a field is more likely damaged than meant.
TEST(FormatInput, RefusesFieldsWithoutDigits) {
    struct Case {
        const char* format;
        const char* record;
    };
    const Case cases[] = {
        {"(f8.2)", "-       "},  // gfortran: 0
        {"(f8.2)", ".       "},  // gfortran: 0
        {"(f8.2)", "-.      "},  // gfortran: -0
        {"(f8.2)", "--1     "},  // gfortran: -0
        {"(f8.2)", "1.5e+   "},  // gfortran (file): 1.5
        {"(f8.2)", "1,5     "},  // gfortran (file): the comma ends the field, 0.01
        {"(f8.2)", "1.5q2   "},  // gfortran: Q exponent, 150
        {"(f8.2)", "inf     "},  // gfortran: Infinity
        {"(f8.2)", "1E1000  "},  // gfortran: Infinity
        {"(i4)", "  - "},        // gfortran (file): 0
        {"(i5)", "  +5+"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " [" + c.record + "]");
        EXPECT_THROW(Format(c.format).read_record(c.record, 1), FormatReadError);
    }
}

TEST(FormatInput, ReadErrorNamesTheField) {
    static const Format f("(3I4, 3F8.2)");
    try {
        f.read_record("   1   2   3  12.x45    5.67", 5);
        FAIL() << "no FormatReadError";
    } catch (const FormatReadError& e) {
        const std::string what = e.what();
        // Fields are counted from 1. Three I4 fields take columns 1 to 12, so the fourth, F8.2,
        // takes 13 to 20, and the message quotes those eight characters.
        EXPECT_NE(what.find("field 4 (F8.2, record 1, columns 13-20)"), std::string::npos) << what;
        EXPECT_NE(what.find("\"  12.x45\""), std::string::npos) << what;
    }
}

TEST(FormatInput, FormatsThatCannotReadRaiseReadErrors) {
    EXPECT_THROW(Format("('text', i4)").read_record("   1", 1), FormatReadError);  // constant in input
    EXPECT_THROW(Format("(a, i4)").read_record("abcd   1", 2), FormatReadError);   // A without length
    EXPECT_THROW(Format("(4x)").read_record("   1", 1), FormatReadError);          // no data descriptor
    // The second item sends the format back to its last group, (4x), which holds no data
    // descriptor, so the item cannot be read.
    EXPECT_THROW(Format("(i4, (4x))").read(records_of({"   1", "   2"}), 2), FormatReadError);
    // With zero items nothing is read, so a format without data descriptors is accepted.
    EXPECT_EQ(Format("(4x)").read_record("   1", 0).size(), 0u);
}

TEST(FormatInput, AbsurdFieldsStayInsideTheRecord) {
    // A wide field on a short record, a tab far to the right, a wide skip: all read blanks.
    const auto fields = Format("(t1000, i5, 1000x, f1000.3, tl1000, i1)").read_record("12", 3);
    ASSERT_EQ(fields.size(), 3u);
    // After t1000 the I5 field lies past the two-character record and reads only blanks, which
    // give 0.
    EXPECT_EQ(std::get<long long>(fields[0]), 0);
    EXPECT_EQ(std::get<double>(fields[1]), 0.0);
    EXPECT_EQ(std::get<long long>(fields[2]), 0);
    // Nested repeat counts are bounded before they can spin.
    EXPECT_THROW(Format("(10000(10000(10000x)), i4)"), FormatError);
}

TEST(FormatInput, ManyRecordsReadQuickly) {
    static const Format f("(3I4, 3F8.2)");
    std::vector<FormatField> fields;
    double sum = 0;
    for (int i = 0; i < 200000; ++i) {
        // Count 5 leaves the last F8.2 unread; the fourth field is 123.45 on every pass.
        f.read_record("  12  -3   7  123.45    5.67   90.00", 5, fields);
        sum += std::get<double>(fields[3]);
    }
    // 200000 times 123.45 is 24690000; the small tolerance allows for rounding in the running sum.
    EXPECT_NEAR(sum, 200000 * 123.45, 1e-3);
}

// ---------------------------------------------------------------------------------------------
// Malformed formats

TEST(FormatParse, MalformedFormatsRaiseFormatError) {
    // Limits taken with the next test: widths up to 1000 pass and 1001 fails, repeat counts 10000
    // and 10001, skips 1000 and 1001. A descriptor count per pass is bounded too, so three nested
    // groups of 100 fail even though each count is small.
    const char* const cases[] = {
        "",                     // empty
        "i4",                   // no parentheses
        "(i4",                  // unbalanced
        "(i4))",                // text after the end
        "((i4)",                // unbalanced group
        "(i4) x",               // text after the end
        "(q4)",                 // unknown descriptor
        "(g12.4)",              // not supported
        "(d12.4)",              // not supported
        "(2p, f8.2)",           // scale factors not supported
        "(sp, i4)",             // sign control not supported
        "(i)",                  // I needs a width
        "(i0)",                 // zero width
        "(f8)",                 // F needs decimals
        "(f0.2)",               // zero width
        "(f8.)",                // missing decimals
        "(e12.0)",              // E needs a digit
        "(e12.4e)",             // missing exponent digits
        "(e12.4e0)",            // zero exponent digits
        "(a0)",                 // zero width
        "(i4.5)",               // more digits than the width
        "(i1001)",              // absurd width
        "(f1001.2)",            // absurd width
        "(f8.1001)",            // absurd decimals
        "(10001i4)",            // absurd repeat count
        "(1001x)",              // absurd skip
        "(0i4)",                // zero repeat count
        "(0x)",                 // zero skip
        "(0(i4))",              // zero group count
        "(t0)",                 // tab to column 0
        "(t)",                  // tab without column
        "(tl)",                 // tab without distance
        "(3'ab')",              // count before a constant
        "(2:)",                 // count before a colon
        "(2$)",                 // count before a dollar
        "('abc)",               // unterminated constant
        "(\"abc)",              // unterminated constant
        "(5hab)",               // Hollerith past the end
        "(h)",                  // Hollerith without length
        "(,i4)",                // leading comma
        "(i4,)",                // trailing comma
        "(i4,,i4)",             // double comma
        "(bq)",                 // blank control typo
        "(100(100(100(i4))))",  // a million descriptors per pass
        "C",                    // the one-letter formats of the readers
        "S",
        "(3I4, 3F8.2",       // truncated
        "(3I4; 3F8.2)",      // wrong separator
        "(3I4, 3F8.2, \t)",  // trailing comma and tab
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // Braces make this a temporary built from text; "Format(text);" would declare a variable
        // named text and construct nothing.
        EXPECT_THROW(Format{text}, FormatError);
    }
}

TEST(FormatParse, AcceptsWhatFortranAccepts) {
    const char* const cases[] = {
        "  (3I4, 3F8.2)     ",  // blanks around, as a 72-character field holds it
        "(10000i4)",
        "(1000x)",
        "(i1000)",
        "(f1000.999)",
        "(e20.4e4)",
        "(a1000)",
        "(5x'text')",
        "(//)",
        "(i4/i4)",
        "(i4:i4)",
        "(2hab)",
        "(t5, tl3, tr2)",
        "(bn, bz)",
        "(' x ',$)",
        "()",
        "(x)",
        "(a)",
        "(i 4 , f 8 . 2)",
    };
    for (const char* text : cases) {
        SCOPED_TRACE(text);
        // Braces for the same reason as above: they build a Format instead of declaring a variable
        // named text.
        EXPECT_NO_THROW(Format{text});
    }
}

TEST(FormatParse, GroupsNestTwentyDeep) {
    auto nested = [](int groups) {
        // nested(20) gives 21 opening parentheses: the outer pair plus 20 groups around i4.
        return std::string(groups + 1, '(') + "i4" + std::string(groups + 1, ')');
    };
    // Each value reaches the end of the format and goes back to the innermost group, so each value
    // gets its own record.
    EXPECT_EQ(Format(nested(20)).render({1, 2}), "   1\n   2\n");
    // One group more than 20 is refused when the format is parsed.
    EXPECT_THROW(Format{nested(21)}, FormatError);
    EXPECT_THROW(Format{nested(500)}, FormatError);
}

TEST(FormatParse, ErrorSaysWhatAndWhere) {
    try {
        Format f("(3I4, 3Q8.2)");
        FAIL() << "no FormatError";
    } catch (const FormatError& e) {
        const std::string what = e.what();
        EXPECT_NE(what.find("(3I4, 3Q8.2)"), std::string::npos) << what;
        EXPECT_NE(what.find("'Q'"), std::string::npos) << what;
        // Columns count from 1 at the opening parenthesis: '(' 1, '3' 2, 'I' 3, '4' 4, ',' 5,
        // blank 6, '3' 7, 'Q' 8.
        EXPECT_NE(what.find("column 8"), std::string::npos) << what;
    }
}

TEST(FormatParse, MovedFormatKeepsItsProgram) {
    Format a("(i3)");
    Format b(std::move(a));
    EXPECT_EQ(b.render({5}), "  5\n");
    Format c("(a)");
    c = std::move(b);
    // After the move assignment, c renders with i3, not its own "(a)": the parsed program came
    // with b.
    EXPECT_EQ(c.render({7}), "  7\n");
}

}  // namespace
}  // namespace foundations

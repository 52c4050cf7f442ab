// Tests of the format engine's input: reads against a table from the Fortran run time, record
// layouts of the programs, unreadable fields and the status-returning reads.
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

// ---------------------------------------------------------------------------------------------
// Input

// Records handed out one at a time, as a file reader would.
RecordSource records_of(const std::vector<std::string>& records) {
    auto next = std::make_shared<std::size_t>(0);
    return [records, next]() -> std::optional<std::string> {
        if (*next == records.size()) return std::nullopt;
        return records[(*next)++];
    };
}

std::string show(const FormatField& field) {
    if (const auto* i = std::get_if<long long>(&field)) return "integer " + std::to_string(*i);
    if (const auto* d = std::get_if<double>(&field)) {
        std::ostringstream text;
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
                ASSERT_NO_THROW(format.read(records_of(c.records), c.count, fields, c.text_lengths));
                ASSERT_EQ(fields.size(), c.fields.size());
                for (std::size_t i = 0; i < fields.size(); ++i) {
                    EXPECT_EQ(show(fields[i]), show(c.fields[i])) << "field " << i + 1;
                    if (const auto* d = std::get_if<double>(&fields[i])) {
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
    EXPECT_EQ(std::get<double>(implied[4]), 1.0);
    EXPECT_EQ(std::get<double>(implied[5]), 0.0);
}

TEST(FormatInput, ReusesTheFieldStorageAcrossRecords) {
    static const Format f("(3i4, 2f8.0)");
    std::vector<FormatField> fields;
    f.read_record("   1   2   3    1234      56", 5, fields);
    f.read_record("  -1  -2  -3      10       2", 5, fields);
    ASSERT_EQ(fields.size(), 5u);
    EXPECT_EQ(std::get<long long>(fields[0]), -1);
    EXPECT_EQ(std::get<double>(fields[3]), 10.0);
}

TEST(FormatInput, ReadsTheCoordinateRecordLayout) {
    static const Format f("(a,2x,i5,1x,a,a,a,a,a,a,3x,3f8.3,2f6.2)");
    const std::size_t lengths[] = {4, 4, 1, 4, 1, 4, 1};
    std::vector<FormatField> fields;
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
    EXPECT_THROW(Format("(i4, /, i4)").read_record("   1   2", 2), FormatEndOfInput);
    EXPECT_THROW(Format("(2i4)").read_record("   1   2", 3), FormatEndOfInput);
    EXPECT_THROW(Format("(i4)").read(records_of({}), 1), FormatEndOfInput);
    // After the last item the format runs on to the next data descriptor: a '/' on the way asks
    // for another record, unless a colon stops it first.
    EXPECT_THROW(Format("(i4, /, i4)").read_record("   1   2", 1), FormatEndOfInput);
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
        EXPECT_NE(what.find("field 4 (F8.2, record 1, columns 13-20)"), std::string::npos) << what;
        EXPECT_NE(what.find("\"  12.x45\""), std::string::npos) << what;
    }
}

TEST(FormatInput, FormatsThatCannotReadRaiseReadErrors) {
    EXPECT_THROW(Format("('text', i4)").read_record("   1", 1), FormatReadError);  // constant in input
    EXPECT_THROW(Format("(a, i4)").read_record("abcd   1", 2), FormatReadError);   // A without length
    EXPECT_THROW(Format("(4x)").read_record("   1", 1), FormatReadError);          // no data descriptor
    EXPECT_THROW(Format("(i4, (4x))").read(records_of({"   1", "   2"}), 2), FormatReadError);
    EXPECT_EQ(Format("(4x)").read_record("   1", 0).size(), 0u);
}

TEST(FormatInput, AbsurdFieldsStayInsideTheRecord) {
    // A wide field on a short record, a tab far to the right, a wide skip: all read blanks.
    const auto fields = Format("(t1000, i5, 1000x, f1000.3, tl1000, i1)").read_record("12", 3);
    ASSERT_EQ(fields.size(), 3u);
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
        f.read_record("  12  -3   7  123.45    5.67   90.00", 5, fields);
        sum += std::get<double>(fields[3]);
    }
    EXPECT_NEAR(sum, 200000 * 123.45, 1e-3);
}

// ---------------------------------------------------------------------------------------------
// Reads that return a status

// The message of the throwing read for the same read: "" when it reads.
std::string thrown_message(const Format& format, const std::vector<std::string>& records, std::size_t count,
                           const std::vector<std::size_t>& text_lengths) {
    std::vector<FormatField> fields;
    try {
        format.read(records_of(records), count, fields, text_lengths);
    } catch (const std::runtime_error& e) {
        return e.what();
    }
    return "";
}

TEST(FormatInput, TryReadAgreesWithTheCaseTable) {
    const auto cases = load_case_table().input;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label + "  " + c.format);
        const Format format(c.format);
        std::vector<FormatField> fields;
        const FormatReadStatus status =
            format.try_read(records_of(c.records), c.count, fields, c.text_lengths);
        switch (c.outcome) {
            case InputCase::Outcome::fields:
                ASSERT_TRUE(status.is_read()) << status.message;
                ASSERT_EQ(fields.size(), c.fields.size());
                for (std::size_t i = 0; i < fields.size(); ++i)
                    EXPECT_EQ(show(fields[i]), show(c.fields[i])) << "field " << i + 1;
                break;
            case InputCase::Outcome::error:
                EXPECT_TRUE(status.is_error());
                EXPECT_EQ(status.field, fields.size() + 1);
                break;
            case InputCase::Outcome::end_of_input:
                EXPECT_TRUE(status.is_end_of_input());
                break;
        }
        EXPECT_EQ(status.message, thrown_message(format, c.records, c.count, c.text_lengths));
    }
}

// try_read_views with a source that keeps one record at a time in a single buffer, overwritten by
// each new record as a file reader's line is: every case of the table reads as try_read reads it.
TEST(FormatInput, TryReadViewsAgreesWithTryRead) {
    for (const auto& c : load_case_table().input) {
        SCOPED_TRACE(c.label + "  " + c.format);
        const Format format(c.format);
        std::size_t next = 0;
        std::string buffer;
        const RecordViewSource views = [&]() -> std::optional<std::string_view> {
            if (next == c.records.size()) return std::nullopt;
            buffer = c.records[next++];
            return buffer;
        };
        std::vector<FormatField> expected_fields, fields;
        const FormatReadStatus expected =
            format.try_read(records_of(c.records), c.count, expected_fields, c.text_lengths);
        const FormatReadStatus status = format.try_read_views(views, c.count, fields, c.text_lengths);
        EXPECT_EQ(status.outcome, expected.outcome);
        EXPECT_EQ(status.message, expected.message);
        EXPECT_EQ(status.field, expected.field);
        EXPECT_EQ(status.record, expected.record);
        EXPECT_EQ(status.detail, expected.detail);
        ASSERT_EQ(fields.size(), expected_fields.size());
        for (std::size_t i = 0; i < fields.size(); ++i) EXPECT_EQ(show(fields[i]), show(expected_fields[i]));
    }
}

TEST(FormatInput, TryReadStatusCarriesWhatTheExceptionsCarry) {
    struct Case {
        const char* format;
        std::vector<std::string> records;
        std::size_t count;
        FormatReadStatus::Outcome outcome;
        std::size_t field;   // error: the field that does not read
        std::size_t record;  // error: its record
        const char* detail;  // error: the short reason
    };
    using Outcome = FormatReadStatus::Outcome;
    const Case cases[] = {
        {"(3I4, 3F8.2)",
         {"   1   2   3  12.x45    5.67"},
         5,
         Outcome::error,
         4,
         1,
         "F8.2, columns 13-20, \"  12.x45\" does not read as a real number"},
        {"(i4, /, i4)",
         {"   1", "  x2"},
         2,
         Outcome::error,
         2,
         2,
         "I4, columns 1-4, \"  x2\" does not read as an integer"},
        {"('text', i4)", {"   1"}, 1, Outcome::error, 1, 1, "a character constant cannot be read"},
        {"(i4, /, i4)", {"   1"}, 2, Outcome::end_of_input, 0, 0, ""},
        {"(i4)", {}, 1, Outcome::end_of_input, 0, 0, ""},
        {"(2i4)", {"   1   2"}, 2, Outcome::read, 0, 0, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.format) + " " + std::to_string(c.records.size()) + " records");
        const Format format(c.format);
        std::vector<FormatField> fields;
        const FormatReadStatus status = format.try_read(records_of(c.records), c.count, fields);
        EXPECT_EQ(status.outcome, c.outcome) << status.message;
        EXPECT_EQ(status.field, c.field);
        EXPECT_EQ(status.record, c.record);
        EXPECT_EQ(status.detail, c.detail);
        if (c.outcome != Outcome::error) continue;
        try {
            format.read(records_of(c.records), c.count, fields);
            ADD_FAILURE() << "no FormatReadError";
        } catch (const FormatReadError& e) {
            EXPECT_EQ(status.message, e.what());
            EXPECT_EQ(status.field, e.field());
            EXPECT_EQ(status.record, e.record());
            EXPECT_EQ(status.detail, e.detail());
        }
    }
}

// A file read to its end record by record, without exceptions: every record read, then the end.
TEST(FormatInput, TryReadRecordWalksAFileToItsEnd) {
    static const Format f("(3I4, F8.2)");
    const std::vector<std::string> lines = {"   1   2   3    4.50", "  -1   0   7   -2.25", "   9"};
    std::vector<FormatField> fields;
    double sum = 0;
    for (const auto& line : lines) {
        const FormatReadStatus status = f.try_read_record(line, 4, fields);
        ASSERT_TRUE(status.is_read()) << status.message;
        sum += std::get<double>(fields[3]);
    }
    EXPECT_EQ(sum, 2.25);  // the last record is short: its missing columns read blank, 0
    const FormatReadStatus past = f.try_read_record("   1", 5, fields);
    EXPECT_TRUE(past.is_end_of_input());
    EXPECT_EQ(fields.size(), 4u);  // the fields read before the end stay
    EXPECT_EQ(past.message, "format \"(3I4, F8.2)\": end of input after 4 of 5 fields");
}

}  // namespace
}  // namespace foundations

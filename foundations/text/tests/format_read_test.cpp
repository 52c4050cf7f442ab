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

// ---------------------------------------------------------------------------------------------
// Reads through field places

// Reads `record` through the field places of `format`, if it has them, and through the format
// itself: both read or neither does, and the values are the same doubles (sign included). False
// when the format has no places for the list.
bool expect_places_read_as_the_format(const Format& format, std::size_t count, const std::string& record) {
    SCOPED_TRACE(format.text() + " |" + record + "|");
    const auto places = format.find_field_places(count);
    if (!places) return false;
    std::vector<FormatField> fields;
    const FormatReadStatus status = format.try_read_record(record, count, fields);
    std::vector<double> values(count, -1.0);
    const bool read = read_numbers_at(record, *places, values);
    EXPECT_EQ(read, status.is_read()) << status.message;
    if (!read || !status.is_read()) return true;
    for (std::size_t i = 0; i < count; ++i) {
        const double expected = std::holds_alternative<long long>(fields[i])
                                    ? static_cast<double>(std::get<long long>(fields[i]))
                                    : std::get<double>(fields[i]);
        EXPECT_EQ(values[i], expected) << "field " << i + 1;
        EXPECT_EQ(std::signbit(values[i]), std::signbit(expected)) << "field " << i + 1;
    }
    return true;
}

TEST(FormatInput, FieldPlacesSayWhereEachNumberStands) {
    struct Case {
        const char* format;
        std::size_t count;
        std::vector<std::size_t> positions;  // empty: the format has no places for the list
        std::vector<bool> blank_zero;        // per field, when given
    };
    const std::vector<Case> cases{
        {"(3I4, 2F8.2)", 5, {0, 4, 8, 12, 20}, {}},
        {"(3I4, F8.2, 20X, F8.2)", 5, {0, 4, 8, 12, 40}, {}},
        {"(3I4, 3F8.2)", 5, {0, 4, 8, 12, 20}, {}},  // the list ends before the last field
        {"(2X, 3I3, T20, F8.2, TL4, E10.3)", 5, {2, 5, 8, 19, 23}, {}},
        {"(2(I2, 1X), I4, BZ, 2F6.1, BN, F4.0)", 6, {0, 3, 6, 10, 16, 22}, {false, false, false, true, true, false}},
        {"(3I4, 2F8.2, :, 'never reached')", 5, {0, 4, 8, 12, 20}, {}},
        {"(TR3, 3I4, TL20, 2F8.2)", 5, {3, 7, 11, 0, 8}, {}},
        // A list that outlasts the format, a '/', an A and a constant before the last field.
        {"(3I4)", 5, {}, {}},
        {"(3I4, /, 2F8.2)", 5, {}, {}},
        {"(3I4, A4, 2F8.2)", 5, {}, {}},
        {"(3I4, ' ', 2F8.2)", 5, {}, {}},
        {"(3I4, 2F8.2, 'read as a constant')", 5, {}, {}},
        {"(3I4, 2F8.2, /)", 5, {}, {}},
        {"(5X)", 5, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        const auto places = Format(c.format).find_field_places(c.count);
        if (c.positions.empty()) {
            EXPECT_FALSE(places.has_value());
            continue;
        }
        ASSERT_TRUE(places.has_value());
        ASSERT_EQ(places->size(), c.count);
        for (std::size_t i = 0; i < c.count; ++i) {
            EXPECT_EQ((*places)[i].position, c.positions[i]) << "field " << i + 1;
            if (!c.blank_zero.empty()) {
                EXPECT_EQ((*places)[i].blank_zero, c.blank_zero[i]) << "field " << i + 1;
            }
        }
    }
}

// The awkward records of the Fortran rules, read through field places and through the format.
TEST(FormatInput, FieldPlacesReadAsTheFormatReads) {
    const std::vector<std::string> formats{"(3I4, 2F8.2)", "(3I4, F8.2, 20X, F8.2)", "(3I4, 3F8.2)",
                                           "(BZ, 3I4, 2F8.2, F8.0)", "(3I4, F8.2, E12.4, F8.3)",
                                           "(I2, I3, I4, F25.3, F3.0, F4.2)"};
    const std::vector<std::string> records{
        "  12  -3   7  123.45    5.67   90.00",
        "   1   2   3   12345     100",         // F without a point: implied decimals
        "   1   2   3",                         // short: the F fields are past its end
        "",                                     // empty
        "   1   2",                             // short within the I fields
        "   1   2   3   -0.00   +0.00",         // signed zeros
        "   1   2   3       -       +",         // a sign alone
        "   1   2   3       .    1.  ",         // a point alone, a point last
        "   1   2   3  1.5E+2   1.5+02  1.5D2",  // exponents, a sign alone as one
        "   1   2   3  1.5e-2  -2.5d+1  3.E1 ",
        "   1   2   3   1 2.5  1  2  ",          // blanks within fields (zeros under BZ)
        "   1   2   3     .5-    -.25",          // a sign after the digits
        " 1 2 3 4 5 6 7 8 9 0 1 2 3 4 5 6 7",    // blanks everywhere
        "  -1+  2 -3   1.2.3  12x.45",           // a sign last, two points, a letter
        "  +0  -0  00 0000000000000000000000012.5 1234",
        "   1   2   3 12345678901234567890.123456789", // more digits than a double holds
        "   1   2   31234567.812345678",          // fields without blanks between them
        "9999-9999999999999999999999999999999999999999",
        "   1   2   3\t 12.50   1.00",             // a tab
        "   1   2   3  1.0E99   1E-99  1.0E400",  // beyond single precision, below, beyond double
        "   1   2   30000000000000000000000000000000000000001",
    };
    std::size_t compared = 0;
    for (const std::string& text : formats) {
        const Format format(text);
        for (std::size_t count = 1; count <= 6; ++count) {
            for (const std::string& record : records) {
                if (expect_places_read_as_the_format(format, count, record)) ++compared;
            }
        }
    }
    EXPECT_GE(compared, formats.size() * 5 * records.size());
    // Every one-record case of the Fortran run time's table too.
    std::size_t table_compared = 0;
    for (const auto& c : load_case_table().input) {
        if (c.records.size() != 1 || !c.text_lengths.empty()) continue;
        if (expect_places_read_as_the_format(Format(c.format), c.count, c.records[0])) ++table_compared;
    }
    EXPECT_GT(table_compared, 10u);
}

// A real in its common shape ([sign] digits [. digits] between blanks) reads as the same text
// followed by the exponent "E0" (which takes the general way through the number) and as strtod
// reads the number it stands for.
TEST(FormatInput, PlainRealsReadAsWithAnExponentAndAsStrtod) {
    struct Case {
        const char* field;
        int decimals;
        const char* number;  // what strtod reads
    };
    const std::vector<Case> cases{
        {"  859.85", 2, "859.85"},        {"   12345", 2, "123.45"},
        {"  -0.001", 2, "-0.001"},        {"      .1", 2, "0.1"},
        {"     -.7", 0, "-0.7"},          {"  +3.   ", 2, "3"},
        {"0.30000000000000004", 1, "0.30000000000000004"},
        {"999999999999999", 3, "999999999999.999"},  // fifteen digits: exact as a double
        {"9999999999999999", 3, "9999999999999.999"},  // sixteen: not
        {"1234567.891", 0, "1234567.891"}, {"     7", 7, "0.0000007"},
        {"00000000000000000000000000012.5", 0, "12.5"},
        {"  1.00000000000000000000001", 0, "1.00000000000000000000001"},
        {"                         5", 23, "5e-23"},   // past the exact powers of ten
        {" 2 5 . 5", 0, "25.5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const std::string field = c.field;
        const std::size_t last = field.find_last_not_of(' ');
        const std::string with_exponent = field.substr(0, last + 1) + "E0";
        const auto format_of = [&](std::size_t width) {
            return "(F" + std::to_string(width) + "." + std::to_string(c.decimals) + ")";
        };
        const Format plain(format_of(field.size()));
        const Format exponent(format_of(with_exponent.size()));
        const double value = std::get<double>(plain.read_record(field, 1)[0]);
        EXPECT_EQ(value, std::get<double>(exponent.read_record(with_exponent, 1)[0]));
        EXPECT_EQ(value, std::strtod(c.number, nullptr));
        EXPECT_EQ(std::signbit(value), c.number[0] == '-');
    }
    // A sweep of four-digit fields under each implied decimal count.
    for (int decimals = 0; decimals <= 25; ++decimals) {
        const Format plain("(F8." + std::to_string(decimals) + ")");
        const Format exponent("(F10." + std::to_string(decimals) + ")");
        for (int digits = -9999; digits <= 9999; digits += 7) {
            const std::string field = std::to_string(digits);
            const double value = std::get<double>(plain.read_record(std::string(8 - field.size(), ' ') + field, 1)[0]);
            const std::string exponent_field = std::string(8 - field.size(), ' ') + field + "E0";
            ASSERT_EQ(value, std::get<double>(exponent.read_record(exponent_field, 1)[0])) << field << " " << decimals;
            ASSERT_EQ(value, std::strtod((field + "e-" + std::to_string(decimals)).c_str(), nullptr)) << field;
        }
    }
}

}  // namespace
}  // namespace foundations

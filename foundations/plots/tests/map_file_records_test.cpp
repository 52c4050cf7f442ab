// The shared records of the map files: rows of 31 values a line written and read back, command
// records of reals that always read back word by word, and the reader's one input error.
#include "foundations/plots/map_file_records.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/tests/support/line_ends.hpp"
#include "foundations/text/fatal.hpp"

namespace foundations {
namespace {

using test_support::with_line_ends;

TEST(MapRows, ALineHoldsThirtyOneValuesAndReadsBack) {
    struct Case {
        int across;
        int lines;
    };
    for (const Case c : {Case{1, 1}, Case{20, 1}, Case{31, 1}, Case{32, 2}, Case{62, 2}, Case{63, 3}}) {
        std::vector<int> values;
        for (int i = 0; i < c.across; ++i) values.push_back(i % 2 == 0 ? -999 : 10 * i);
        std::ostringstream out;
        write_map_row(out, 7, values);
        write_map_row(out, 8, values);
        const std::string text = out.str();
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 * c.lines) << c.across;
        EXPECT_EQ(text.substr(0, 10), "     7-999") << c.across;

        std::istringstream in(text);
        MapFileReader reader(in, "rows.map");
        std::vector<int> read;
        read_map_sections(reader, {c.across, 2, 1}, [&](int column, int row, int section, int value) {
            EXPECT_EQ(section, 1);
            EXPECT_EQ(column, static_cast<int>(read.size()) % c.across + 1);
            EXPECT_EQ(row, static_cast<int>(read.size()) / c.across + 1);
            read.push_back(value);
        });
        std::vector<int> expected = values;
        expected.insert(expected.end(), values.begin(), values.end());
        EXPECT_EQ(read, expected) << c.across;
    }
}

// The row writer puts numbers into text by itself: every line must be what the formats
// "(1x, i5, 31i4)" and "(6x, 31i4)" make of it, asterisks for a number too wide included.
TEST(MapRows, RowsAreWhatTheirFormatsWrite) {
    static const Format first_line("(1x, i5, 31i4)");
    static const Format next_line("(6x, 31i4)");
    const std::vector<int> awkward{
        0, 1, -1, 9, -9, 10, -99, 999, -999, 1000, 9999, -1000, 10000, 2147483647, -2147483647 - 1};
    struct Case {
        int row;
        int across;
    };
    for (const Case c : {Case{1, 0}, Case{7, 1}, Case{99999, 31}, Case{100000, 32}, Case{-9999, 40},
                         Case{-10000, 63}, Case{-2147483647 - 1, 70}}) {
        std::vector<int> values;
        for (int i = 0; i < c.across; ++i)
            values.push_back(awkward[static_cast<std::size_t>(i) % awkward.size()]);
        std::string expected;
        for (int first = 0; first < c.across || first == 0; first += map_values_per_line) {
            std::vector<FormatValue> list;
            if (first == 0) list.emplace_back(c.row);
            for (int i = first; i < std::min(first + map_values_per_line, c.across); ++i)
                list.emplace_back(values[static_cast<std::size_t>(i)]);
            expected += (first == 0 ? first_line : next_line).render(list);
        }
        std::string text = "kept ";
        append_map_row(text, c.row, values);
        EXPECT_EQ(text, "kept " + expected) << c.row << " " << c.across;
        std::ostringstream out;
        write_map_row(out, c.row, values);
        EXPECT_EQ(out.str(), expected) << c.row << " " << c.across;
    }
}

TEST(MapRows, FourHeaderRecordsStandBetweenSections) {
    std::istringstream in(
        "     1   1   2\n     2   3   4\n\n\n  Section header\n\n     1   5   6\n     2   7   8\n");
    MapFileReader reader(in, "two.map");
    std::vector<int> read;
    read_map_sections(reader, {2, 2, 2}, [&](int, int, int, int value) { read.push_back(value); });
    EXPECT_EQ(read, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

// Regression: a lone carriage return (files of old Mac tools) was no line end, so a map file
// written so was one record and ended too early.
TEST(MapRows, RecordsEndAtALineFeedACarriageReturnOrBoth) {
    std::ostringstream out;
    std::vector<int> values(33);
    for (int i = 0; i < 33; ++i) values[static_cast<std::size_t>(i)] = 7 * i - 100;
    write_map_row(out, 1, values);
    write_map_row(out, 2, values);
    out << "\n\n  Section header\n\n";
    write_map_row(out, 1, values);
    write_map_row(out, 2, values);
    const std::string text = out.str();
    const auto read_all = [](const std::string& file) {
        std::istringstream in(file);
        MapFileReader reader(in, "ends.map");
        std::vector<int> read;
        read_map_sections(reader, {33, 2, 2}, [&](int, int, int, int value) { read.push_back(value); });
        return read;
    };
    const std::vector<int> expected = read_all(text);
    ASSERT_EQ(expected.size(), 132u);
    for (const std::string ending : {"\r", "\r\n", ""}) {
        const std::string file = with_line_ends(text, ending);
        SCOPED_TRACE(::testing::PrintToString(ending));
        EXPECT_EQ(read_all(file), expected);
        // Without the end of its last line, as a map file may be.
        EXPECT_EQ(read_all(file.substr(0, file.find_last_not_of("\r\n") + 1)), expected);
        // A header record ended by a lone carriage return is whole.
        std::istringstream header(" Acell     50.0\r Bcell     60.0\n");
        MapFileReader reader(header, "ends.map");
        EXPECT_EQ(reader.next(), " Acell     50.0");
        EXPECT_EQ(reader.next(), " Bcell     60.0");
    }
}

TEST(MapFileReader, ErrorsNameTheFileAndTheReader) {
    struct Case {
        std::string text;
        std::string routine;
        std::string message;
    };
    const Case cases[] = {
        {"", "MAPINP",
         " MAPINP> *Fatal* Error reading map file x.map: the file ends too early, before its first record, in row 1 "
         "(of 1) of section 1 (of 1); the file looks cut short: copy it again, or run the job that wrote it again"},
        {"     1   1  ab\n", "RFSTAT",
         " RFSTAT> *Fatal* Error reading map file x.map: a number does not read in record 1, in row 1 (of 1) of "
         "section 1 (of 1): \"     1   1  ab\"; mend the record or write the file again"},
    };
    for (const Case& c : cases) {
        std::istringstream in(c.text);
        MapFileReader reader(in, "x.map", c.routine);
        try {
            read_map_sections(reader, {2, 1, 1}, [](int, int, int, int) {});
            ADD_FAILURE() << "no error for " << c.text;
        } catch (const FatalError& error) {
            EXPECT_EQ(error.kind(), FatalKind::terminate);
            ASSERT_EQ(error.lines().size(), 3u);
            EXPECT_EQ(error.lines()[1], c.message);
            EXPECT_EQ(error.lines()[2], " PROGRAM ABORT");
        }
    }
}

/// The second line of the reading error that `read` ends with, or a failure.
template <class Read>
std::string reading_error(const std::string& text, Read read) {
    std::istringstream in(text);
    MapFileReader reader(in, "cut.map");
    try {
        read(reader);
    } catch (const FatalError& error) {
        return error.lines().size() == 3 ? error.lines()[1] : "";
    }
    return "no error";
}

TEST(MapFileReader, ACutFileIsRefusedWhereverTheCutFalls) {
    // Regression: a row cut by the end of the file read its missing values as 0 and a cut "246"
    // as 24. Every prefix of two sections of rows two lines long fails, but the one that lacks
    // only the last line end.
    std::ostringstream out;
    std::vector<int> values(33, 5);
    values.back() = 246;
    write_map_row(out, 1, values);
    out << "\n\n  Section header\n\n";
    write_map_row(out, 1, values);
    const std::string text = out.str();
    ASSERT_EQ(text.substr(text.size() - 5), " 246\n");
    const std::string cut = " MAPINP> *Fatal* Error reading map file cut.map: the file ends too early, ";
    const std::string advice = "; the file looks cut short: copy it again, or run the job that wrote it again";
    const std::string white_space = "the file ends in a line of white space (blanks or tabs) without a line end";
    const auto read_all = [](MapFileReader& reader) {
        read_map_sections(reader, {33, 1, 2}, [](int, int, int, int) {});
    };
    for (std::size_t length = 0; length + 1 < text.size(); ++length) {
        const std::string error = reading_error(text.substr(0, length), read_all);
        // A prefix ending in a line of white space (a row's first blanks) is said so.
        const bool white = error.find(white_space) != std::string::npos;
        EXPECT_TRUE(white || (error.starts_with(cut) && error.ends_with(advice)))
            << "cut after " << length << ": " << error;
    }
    // The message says where the file ends: the record, and the row and section or the header.
    // Records 1-2 are section 1's row, 3-6 the header of section 2, 7-8 its row.
    const struct {
        std::size_t length;
        std::string where;
    } places[] = {
        {0, "before its first record, in row 1 (of 1) of section 1 (of 2)"},
        {131, "after record 1, in row 1 (of 1) of section 1 (of 2)"},
        {141, "inside record 2, which has no line end, in row 1 (of 1) of section 1 (of 2)"},
        {145, "after record 2, in the header of section 2 (of 2)"},
        {147, "after record 3, in the header of section 2 (of 2)"},
        {310, "inside record 8, which has no line end, in row 1 (of 1) of section 2 (of 2)"},
    };
    for (const auto& place : places)
        EXPECT_EQ(reading_error(text.substr(0, place.length), read_all), cut + place.where + advice)
            << "cut after " << place.length;
    // Cut after the first blanks of record 2: a line of white space, said with its place.
    EXPECT_EQ(reading_error(text.substr(0, 140), read_all),
              " MAPINP> *Fatal* Error reading map file cut.map: Record 2: the file ends in a line of white space "
              "(blanks or tabs) without a line end, likely a cut, in row 1 (of 1) of section 1 (of 2); copy the file "
              "or write it again, or remove the line if the file is whole");
    std::istringstream in(text.substr(0, text.size() - 1));
    MapFileReader reader(in, "whole.map");
    std::vector<int> read;
    read_map_sections(reader, {33, 1, 2}, [&](int, int, int, int value) { read.push_back(value); });
    ASSERT_EQ(read.size(), 66u);
    EXPECT_EQ(read.back(), 246);
}

// Regression: a damaged record was named by its text alone, so in a map of thousands of rows alike
// it could not be found.
TEST(MapFileReader, ADamagedRecordIsNamedByItsNumberAndItsPlaceInTheMap) {
    // Two sections of two rows of two values; records 1-2 are section 1's rows, 3-6 the header of
    // section 2, 7-8 its rows.
    const std::string rows = "     1   1   2\n     2   3   4\n\n\n  Section header\n\n     1   5   6\n";
    const auto read_all = [](MapFileReader& r) {
        read_map_sections(r, {2, 2, 2}, [](int, int, int, int) {});
    };
    const auto header = [](MapFileReader& r) {
        static const Format limit("(10x, 3f9.4, i6)");
        r.next();
        r.count();
        r.fields(limit, 4);
        r.locate("in the header of section 1");
        static const Format section_header("(20x, i1, 21x, i1, 18x, i1)");
        r.fields(section_header, 3);
    };
    const std::string angle = " Angle 1     0.0000 180.0000  10.0000   19\n";
    const std::string section =
        "  Section (in Angle x) =    1 (with Angle 1 across and Angle 3 down the page)";
    const struct {
        std::string text;
        std::function<void(MapFileReader&)> read;
        std::string message;
    } cases[] = {
        {rows + "     2   7  x8\n", read_all,
         "a number does not read in record 8, in row 2 (of 2) of section 2 (of 2): \"     2   7  x8\""},
        // A line shorter than its values inside the file, not at its end.
        {"     1   1  2\n     2   3   4\n", read_all,
         "a value is missing in record 1, in row 1 (of 2) of section 1 (of 2): \"     1   1  2\""},
        {" KOVA\n   1x40  A crystal reflections\n", header,
         "a count does not read in record 2, in the records before the map's first section: \"   1x40  A crystal "
         "reflections\""},
        {" KOVA\n   1140  A crystal reflections\n Angle 1     0.0000 180.0000  1O.0000   19\n", header,
         "a number does not read in record 3, in the records before the map's first section: \" Angle 1     "
         "0.0000 180.0000  1O.0000   19\""},
        {" KOVA\n   1140  A crystal reflections\n" + angle + section + "\n", header,
         "a number does not read in record 4, in the header of section 1: \"" + section + "\""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(reading_error(c.text, c.read), " MAPINP> *Fatal* Error reading map file cut.map: " +
                                                     c.message + "; mend the record or write the file again");
}

TEST(MapFileReader, AHeaderRecordWithoutItsLineEndIsACutFile) {
    // Every header record has more records after it: one the end of the file cut is never used in
    // part, whatever it holds.
    const std::string cut =
        " MAPINP> *Fatal* Error reading map file cut.map: the file ends too early, inside record 1, which has no line "
        "end, in the records before the map's first section; the file looks cut short: copy it again, or run the job "
        "that wrote it again";
    static const Format limit("(10x, 3f9.4, i6)");
    EXPECT_EQ(reading_error(" Acell     50.0", [](MapFileReader& r) { r.next(); }), cut);
    EXPECT_EQ(reading_error(" Bsymmetry 1/2-", [](MapFileReader& r) { r.text(70); }), cut);
    EXPECT_EQ(reading_error(" Angle 1     0.0000 180.0000  10.0000    1",
                            [](MapFileReader& r) { r.fields(limit, 4); }),
              cut);
    EXPECT_EQ(reading_error("   1140  A crystal", [](MapFileReader& r) { r.count(); }), cut);
    EXPECT_EQ(reading_error(" Acell     50.0\n", [](MapFileReader& r) { r.next(); }), "no error");
}

TEST(MapFileReader, CountsAreTheFirstWordWhateverTheirWidth) {
    std::istringstream in("   1234   reflections\n 12345678  A crystal reflections\n many\n");
    MapFileReader reader(in, "c.map");
    EXPECT_EQ(reader.count(), 1234);
    EXPECT_EQ(reader.count(), 12345678);
    EXPECT_THROW(reader.count(), FatalError);
}

TEST(CommandRecords, RealsThatOverflowTheirFieldStillReadBackAsWords) {
    std::ostringstream out;
    write_real_record(out, "Cell", std::array<real, 6>{50, 60, 70, 90, 90, 120});
    write_real_record(out, "Frejection", std::array<real, 3>{1.5f, 2.0f, 123456.0f});
    write_count_record(out, 1234567, "Large terms");
    EXPECT_EQ(out.str(),
              " Cell     50.000   60.000   70.000   90.000   90.000  120.000\n"
              " Frejection      1.500    2.000 0.1234560E+06\n"
              "     1234567  Large terms\n");
}

TEST(AxisPermutation, EachAxisOnce) {
    EXPECT_TRUE(is_axis_permutation(1, 2, 3));
    EXPECT_TRUE(is_axis_permutation(3, 1, 2));
    EXPECT_FALSE(is_axis_permutation(1, 1, 3));
    EXPECT_FALSE(is_axis_permutation(0, 2, 3));
    EXPECT_FALSE(is_axis_permutation(1, 2, 4));
}

}  // namespace
}  // namespace foundations

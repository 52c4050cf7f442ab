// Tests of the records a file's end cut short: where a read takes its items from, which cut
// positions fall inside a number, and the line reader that says whether a line had its end.
#include "foundations/text/cut_records.hpp"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "foundations/text/format.hpp"

namespace foundations {
namespace {

TEST(ReadPlaces, EachItemStandsInItsRecordAndColumnsAsTheReadTakesIt) {
    struct Place {
        std::size_t record;
        std::size_t first_column;  // 1-based, as the messages give it
        std::size_t width;
        bool is_number;
        const char* descriptor;
    };
    struct Case {
        const char* format;
        std::size_t count;
        std::vector<std::size_t> text_lengths;
        std::vector<Place> places;  // empty: no read of the list can succeed
    };
    const std::vector<Case> cases{
        {"(3I4, 3F8.2)", 5, {}, {{1, 1, 4, true, "I4"}, {1, 5, 4, true, "I4"}, {1, 9, 4, true, "I4"},
                                 {1, 13, 8, true, "F8.2"}, {1, 21, 8, true, "F8.2"}}},
        // The PDB atom record: texts by their lengths, skips, then x, y, z, occupancy and B.
        {"(a,2x,i5,1x,a,a,a,a,a,a,3x,3f8.3,2f6.2)", 13, {4, 4, 1, 4, 1, 4, 1},
         {{1, 1, 4, false, "A"}, {1, 7, 5, true, "I5"}, {1, 13, 4, false, "A"}, {1, 17, 1, false, "A"},
          {1, 18, 4, false, "A"}, {1, 22, 1, false, "A"}, {1, 23, 4, false, "A"}, {1, 27, 1, false, "A"},
          {1, 31, 8, true, "F8.3"}, {1, 39, 8, true, "F8.3"}, {1, 47, 8, true, "F8.3"}, {1, 55, 6, true, "F6.2"},
          {1, 61, 6, true, "F6.2"}}},
        // A slash, a tab and a reversion to the last group take items from later records.
        {"(3a4 / 2x, 2f10.3, t30, f10.3)", 6, {}, {{1, 1, 4, false, "A4"}, {1, 5, 4, false, "A4"},
                                                   {1, 9, 4, false, "A4"}, {2, 3, 10, true, "F10.3"},
                                                   {2, 13, 10, true, "F10.3"}, {2, 30, 10, true, "F10.3"}}},
        {"(i3, (2f5.1))", 5, {}, {{1, 1, 3, true, "I3"}, {1, 4, 5, true, "F5.1"}, {1, 9, 5, true, "F5.1"},
                                  {2, 1, 5, true, "F5.1"}, {2, 6, 5, true, "F5.1"}}},
        {"(e12.4e2, tl6, i6)", 2, {}, {{1, 1, 12, true, "E12.4"}, {1, 7, 6, true, "I6"}}},
        // No read can succeed: a character constant, an A with neither width nor length.
        {"('x', i4)", 1, {}, {}},
        {"(a, i4)", 2, {}, {}},
    };
    for (const Case& c : cases) {
        const auto places = Format(c.format).find_read_places(c.count, c.text_lengths);
        if (c.places.empty()) {
            EXPECT_FALSE(places.has_value()) << c.format;
            continue;
        }
        ASSERT_TRUE(places.has_value()) << c.format;
        ASSERT_EQ(places->size(), c.places.size()) << c.format;
        for (std::size_t i = 0; i < c.places.size(); ++i) {
            const ReadPlace& got = (*places)[i];
            const Place& want = c.places[i];
            EXPECT_EQ(got.field, i + 1) << c.format;
            EXPECT_EQ(got.record, want.record) << c.format << " item " << i + 1;
            EXPECT_EQ(got.place.position + 1, want.first_column) << c.format << " item " << i + 1;
            EXPECT_EQ(got.place.width, want.width) << c.format << " item " << i + 1;
            EXPECT_EQ(got.is_number, want.is_number) << c.format << " item " << i + 1;
            EXPECT_EQ(got.descriptor, want.descriptor) << c.format << " item " << i + 1;
        }
    }
}

// The places of numbers agree with where the read takes them: a record read through the format
// gives each number from the columns its place names.
TEST(ReadPlaces, AgreeWithTheNumbersTheReadTakes) {
    const Format format("(2x, i3, f7.2 / t4, f6.1, 1x, i2)");
    const auto places = format.find_read_places(4).value();
    const std::vector<std::string> records{"  12345.678", "   -12.5 42"};
    std::size_t at = 0;
    const std::vector<FormatField> fields = format.read([&]() -> std::optional<std::string> {
        if (at == records.size()) return std::nullopt;
        return records[at++];
    }, 4);
    for (std::size_t i = 0; i < 4; ++i) {
        const ReadPlace& p = places[i];
        const std::string alone = records[p.record - 1].substr(p.place.position, p.place.width);
        std::vector<double> value(1);
        ASSERT_TRUE(read_numbers_at(alone, std::vector<FieldPlace>{{p.place.is_integer, 0, p.place.width,
                                                                    p.place.decimals, false}},
                                    value));
        const double read = std::holds_alternative<long long>(fields[i])
                                ? static_cast<double>(std::get<long long>(fields[i]))
                                : std::get<double>(fields[i]);
        EXPECT_EQ(value[0], read) << "item " << i + 1;
    }
}

TEST(CutRecords, ALastLineStopsInsideANumberOnlyBetweenItsFirstAndLastColumn) {
    const auto reflection = Format("(3I4, 3F8.2)").find_read_places(5).value();
    const auto atom = Format("(a,2x,i5,1x,a,a,a,a,a,a,3x,3f8.3,2f6.2)")
                          .find_read_places(13, std::vector<std::size_t>{4, 4, 1, 4, 1, 4, 1})
                          .value();
    struct Case {
        const std::vector<ReadPlace>* places;
        std::size_t length;
        std::size_t cut_field;  // 0: not cut
    };
    const Case cases[] = {
        {&reflection, 0, 0},   // nothing of the record: its fields read as blanks
        {&reflection, 1, 1},   // h cut after its first column
        {&reflection, 4, 0},   // at the end of h
        {&reflection, 12, 0},  // after l
        {&reflection, 17, 4},  // "   2   1   9  136" of "   2   1   9  136.67"
        {&reflection, 19, 4},
        {&reflection, 20, 0},  // F whole
        {&reflection, 27, 5},
        {&reflection, 28, 0},  // sigma whole: the phase column is not read
        {&reflection, 33, 0},
        {&atom, 3, 0},         // "END": only text before the serial number
        {&atom, 5, 0},         // "ATOM ": within the skipped columns
        {&atom, 9, 2},         // inside the serial number
        {&atom, 15, 0},        // inside the atom name: a text's blanks may be left off
        {&atom, 35, 9},        // inside x
        {&atom, 54, 0},        // after z: occupancy and B left off
        {&atom, 57, 12},       // inside the occupancy
        {&atom, 66, 0},
        {&atom, 80, 0},
    };
    for (const Case& c : cases) {
        const ReadPlace* cut = find_cut_field(*c.places, 1, c.length);
        EXPECT_EQ(cut == nullptr ? 0 : cut->field, c.cut_field) << "length " << c.length;
    }
    // A later record of the read is not the first.
    EXPECT_EQ(find_cut_field(reflection, 2, 17), nullptr);
    EXPECT_EQ(describe_cut(reflection[3], 17), "the file ends after column 17, inside field 4 (F8.2, columns 13-20)");
    EXPECT_EQ(describe_cut_of_field(reflection[3], 17),
              "F8.2, columns 13-20: the file ends after column 17, inside the field");
}

TEST(CutRecords, TheProblemNamesTheRecordOfTheFileAndWhatIsCut) {
    const auto atom = Format("(a,2x,i5,1x,a,a,a,a,a,a,3x,3f8.3,2f6.2)")
                          .find_read_places(13, std::vector<std::size_t>{4, 4, 1, 4, 1, 4, 1})
                          .value();
    struct Case {
        std::vector<std::size_t> lengths;
        bool last_unended;
        const char* atom_problem;  // nullptr: a whole record
        const char* last_record_problem;
    };
    const Case cases[] = {
        // "ATOM     20  CB  PHE A   3      11." with or without its line end.
        {{37}, false, "Record 21: the record ends after column 37, before the end of its coordinates in column 54",
         nullptr},
        {{37}, true, "Record 21: the record ends after column 37, before the end of its coordinates in column 54",
         "Record 21: the file ends after column 37, inside field 9 (F8.3, columns 31-38)"},
        {{5}, true, "Record 21: the record ends after column 5, before the end of its coordinates in column 54",
         nullptr},
        {{0}, false, "Record 21: the record is empty: its coordinates end in column 54", nullptr},
        {{54}, true, nullptr, nullptr},
        {{58}, false, nullptr, nullptr},
        {{58}, true, "Record 21: the file ends after column 58, inside field 12 (F6.2, columns 55-60)",
         "Record 21: the file ends after column 58, inside field 12 (F6.2, columns 55-60)"},
        {{80}, true, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        ReadRecords records;
        records.start(21);
        for (std::size_t length : c.lengths) records.take(length, !c.last_unended);
        const auto atom_problem = find_cut_atom_record(atom, 10, records);
        const auto last_problem = find_cut_last_record(atom, records);
        EXPECT_EQ(atom_problem.value_or("whole"), c.atom_problem ? c.atom_problem : "whole") << c.lengths[0];
        EXPECT_EQ(last_problem.value_or("whole"), c.last_record_problem ? c.last_record_problem : "whole")
            << c.lengths[0];
    }
    // A record of two: the coordinates stand in the second, whose number the problem gives.
    const auto two = Format("(3a4 / 3f10.3, f6.2)").find_read_places(7).value();
    ReadRecords records;
    records.start(8);
    records.take(12, true);
    records.take(25, true);
    EXPECT_EQ(find_cut_atom_record(two, 5, records).value_or("whole"),
              "Record 9: the record ends after column 25, before the end of its coordinates in column 30");
}

TEST(CutRecords, ALineSaysWhetherItsEndClosedIt) {
    std::istringstream in("first\nsecond\r\nthird\rlast");
    std::string line;
    bool ended = false;
    struct Expected {
        const char* text;
        bool ended;
    };
    // A carriage return alone is taken as the first half of a line end.
    const Expected lines[] = {{"first", true}, {"second", true}, {"third\rlast", false}};
    for (const Expected& e : lines) {
        ASSERT_TRUE(read_line(in, line, ended));
        EXPECT_EQ(line, e.text);
        EXPECT_EQ(ended, e.ended) << e.text;
    }
    EXPECT_FALSE(read_line(in, line, ended));
    std::istringstream carriage("only\r");
    ASSERT_TRUE(read_line(carriage, line, ended));
    EXPECT_EQ(line, "only");
    EXPECT_TRUE(ended);
    std::istringstream empty_last("a\n");
    ASSERT_TRUE(read_line(empty_last, line, ended));
    EXPECT_TRUE(ended);
    EXPECT_FALSE(read_line(empty_last, line, ended));
}

}  // namespace
}  // namespace foundations

// Tests of the records a file's end cut short: where a read takes its items from, which cut
// positions fall inside a number, and the line reader that says whether a line had its end.
#include "foundations/text/cut_records.hpp"

#include <gtest/gtest.h>

#include <array>
#include <istream>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "foundations/text/format.hpp"
#include "foundations/tests/support/line_ends.hpp"

namespace foundations {
namespace {

using test_support::TrickleBuffer;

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
    // The Diamond layout: x, y, z, B, then the residue name, residue number and atom name.
    const auto diamond =
        Format("(4f10.3, 25x, a, a, 3x, a)").find_read_places(7, std::vector<std::size_t>{3, 4, 4}).value();
    struct Case {
        const std::vector<ReadPlace>* places;
        std::size_t length;
        std::size_t held;       // columns every record before holds text in (0: none before)
        std::size_t cut_field;  // 0: not cut
    };
    const Case cases[] = {
        {&reflection, 0, 0, 0},    // nothing of the record: its fields read as blanks
        {&reflection, 1, 0, 1},    // h cut after its first column
        {&reflection, 4, 0, 0},    // at the end of h
        {&reflection, 12, 0, 0},   // after l
        {&reflection, 17, 0, 4},   // "   2   1   9  136" of "   2   1   9  136.67"
        {&reflection, 19, 0, 4},
        {&reflection, 20, 0, 0},   // F whole
        {&reflection, 27, 0, 5},
        {&reflection, 28, 0, 0},   // sigma whole: the phase column is not read
        {&reflection, 33, 0, 0},
        // At a field boundary, short of numbers the records before hold: the first number missing.
        {&reflection, 20, 28, 5},  // sigma held by the records before
        {&reflection, 20, 36, 5},
        {&reflection, 12, 28, 4},  // F and sigma held: F is named
        {&reflection, 20, 20, 0},  // the records before end after F too: a whole short record
        {&reflection, 20, 21, 5},  // they hold text in sigma's first column
        {&reflection, 28, 36, 0},  // only the phase, which is not read, is missing
        {&reflection, 17, 28, 4},  // inside F: the field it stops inside
        {&atom, 3, 0, 0},          // "END": only text before the serial number
        {&atom, 5, 0, 0},          // "ATOM ": within the skipped columns
        {&atom, 9, 0, 2},          // inside the serial number
        {&atom, 15, 0, 0},         // inside the atom name: a text's blanks may be left off
        {&atom, 15, 66, 9},        // ... not when the records before hold numbers after it
        {&atom, 35, 0, 9},         // inside x
        {&atom, 54, 0, 0},         // after z: occupancy and B left off
        {&atom, 54, 66, 12},       // ... which the records before hold
        {&atom, 54, 54, 0},        // ... which they leave off too
        {&atom, 60, 66, 13},       // after the occupancy, before B
        {&atom, 57, 0, 12},        // inside the occupancy
        {&atom, 66, 0, 0},
        {&atom, 66, 80, 0},        // the element and charge are no numbers read
        {&atom, 80, 0, 0},
        // Text after the numbers, cut where the records before hold it ("ALA   1   N" and longer):
        // a name's blanks may be left off, so the last name, "C" of "CA", is whole.
        {&diamond, 40, 76, 5},     // after B: the residue name the records before hold
        {&diamond, 50, 76, 5},     // in the blanks before it
        {&diamond, 67, 76, 5},     // inside the residue name, with more text held after it
        {&diamond, 70, 76, 6},     // inside the residue number
        {&diamond, 74, 76, 7},     // in the blanks before the atom name
    };
    for (const Case& c : cases) {
        const ReadPlace* cut = find_cut_field(*c.places, 1, c.length, c.held);
        EXPECT_EQ(cut == nullptr ? 0 : cut->field, c.cut_field) << "length " << c.length << ", held " << c.held;
    }
    // A later record of the read is not the first.
    EXPECT_EQ(find_cut_field(reflection, 2, 17), nullptr);
    EXPECT_EQ(find_cut_field(reflection, 2, 12, 28), nullptr);
    EXPECT_EQ(describe_cut(reflection[3], 17),
              "the file ends after column 17, inside field 4 (F8.2, columns 13-20); the file looks cut short: copy it "
              "or write it again");
    EXPECT_EQ(describe_cut(reflection[4], 20),
              "the file ends after column 20, before field 5 (F8.2, columns 21-28), which the records before it hold; "
              "the file may have been cut short: end its last line if the file is whole; copy it or write it again if "
              "it was cut");
    EXPECT_EQ(describe_cut_of_field(reflection[3], 17),
              "F8.2, columns 13-20: the file ends after column 17, inside the field; the file looks cut short: copy "
              "it or write it again");
    EXPECT_EQ(describe_cut_of_field(reflection[4], 20),
              "F8.2, columns 21-28: the file ends after column 20, before the field, which the records before it "
              "hold; the file may have been cut short: end its last line if the file is whole; copy it or write it "
              "again if it was cut");
}

// How far records hold text: up to their last non-blank column, whatever blanks pad them; each
// place of a read keeps the fewest columns of the reads kept, and a read not kept counts for nothing.
TEST(CutRecords, TheReadsKeptHoldTextAsFarAsTheirShortestRecord) {
    EXPECT_EQ(text_columns(""), 0u);
    EXPECT_EQ(text_columns("    "), 0u);
    EXPECT_EQ(text_columns("   1   2   3  100.00    "), 20u);
    ReadRecords records;
    EXPECT_EQ(records.held_at(1), 0u);
    const auto read = [&](std::size_t first, std::vector<std::string_view> texts, bool kept) {
        records.start(first);
        for (std::string_view text : texts) records.take(text, true);
        if (kept) records.keep();
    };
    read(1, {"N   ALA    1", "     1.000     2.000     3.000    20.000"}, true);
    EXPECT_EQ(records.held_at(1), 12u);
    EXPECT_EQ(records.held_at(2), 40u);
    EXPECT_EQ(records.held_at(3), 0u);
    read(3, {"CA  ALA    1", "     2.000     3.000     4.000                  "}, true);
    EXPECT_EQ(records.held_at(2), 30u);
    read(5, {"TITLE"}, false);
    EXPECT_EQ(records.held_at(1), 12u);
    // A read of fewer records: the places it lacks hold nothing.
    read(6, {"C   ALA    1"}, true);
    EXPECT_EQ(records.held_at(1), 12u);
    EXPECT_EQ(records.held_at(2), 0u);
}

TEST(CutRecords, TheProblemNamesTheRecordOfTheFileAndWhatIsCut) {
    const auto atom = Format("(a,2x,i5,1x,a,a,a,a,a,a,3x,3f8.3,2f6.2)")
                          .find_read_places(13, std::vector<std::size_t>{4, 4, 1, 4, 1, 4, 1})
                          .value();
    struct Case {
        std::size_t length;
        bool last_unended;
        std::size_t before;        // the text columns of the one atom record before (0: none)
        const char* atom_problem;  // nullptr: a whole record
        const char* last_record_problem;
    };
    const std::string file_cut = "; the file looks cut short: copy it or write it again";
    // Stopping before a field, the last line may be a whole record without its trailing fields.
    const std::string maybe_cut =
        "; the file may have been cut short: end its last line if the file is whole; copy it or write it again if it "
        "was cut";
    const std::string record_cut = "; the record looks cut short: mend it or write the file again";
    const std::string atom_ends = "Record 21: the record ends after column ";
    const Case cases[] = {
        // "ATOM     20  CB  PHE A   3      11." with or without its line end.
        {37, false, 0, "37, before the end of its coordinates in column 54", nullptr},
        {37, true, 0, "37, before the end of its coordinates in column 54",
         "Record 21: the file ends after column 37, inside field 9 (F8.3, columns 31-38)"},
        {5, true, 0, "5, before the end of its coordinates in column 54", nullptr},
        {0, false, 0, "", nullptr},
        {54, true, 0, nullptr, nullptr},
        {58, false, 0, nullptr, nullptr},
        {58, true, 0, "Record 21: the file ends after column 58, inside field 12 (F6.2, columns 55-60)",
         "Record 21: the file ends after column 58, inside field 12 (F6.2, columns 55-60)"},
        {80, true, 0, nullptr, nullptr},
        // After z, at the end of the file, when the record before holds the occupancy and B.
        {54, true, 66,
         "Record 21: the file ends after column 54, before field 12 (F6.2, columns 55-60), which the records "
         "before it hold",
         "Record 21: the file ends after column 54, before field 12 (F6.2, columns 55-60), which the records "
         "before it hold"},
        {54, false, 66, nullptr, nullptr},
        {54, true, 54, nullptr, nullptr},
        {60, true, 80,
         "Record 21: the file ends after column 60, before field 13 (F6.2, columns 61-66), which the records "
         "before it hold",
         "Record 21: the file ends after column 60, before field 13 (F6.2, columns 61-66), which the records "
         "before it hold"},
    };
    // What a problem says in full: where the record or the file ends, and what to do.
    const auto said = [&](const Case& c, const char* problem, bool atom) -> std::string {
        if (problem == nullptr) return "whole";
        const std::string where = problem;
        if (!atom || where.starts_with("Record"))
            return where + (where.ends_with("which the records before it hold") ? maybe_cut : file_cut);
        if (c.length == 0) return "Record 21: the record is empty: its coordinates end in column 54" + record_cut;
        return atom_ends + where + (c.last_unended ? file_cut : record_cut);
    };
    for (const Case& c : cases) {
        ReadRecords records;
        if (c.before > 0) {
            records.start(20);
            records.take(std::string(c.before, '1'), true);
            records.keep();
        }
        records.start(21);
        records.take(std::string(c.length, '1'), !c.last_unended);
        const auto atom_problem = find_cut_atom_record(atom, 10, records);
        const auto last_problem = find_cut_last_record(atom, records);
        EXPECT_EQ(atom_problem.value_or("whole"), said(c, c.atom_problem, true)) << c.length;
        EXPECT_EQ(last_problem.value_or("whole"), said(c, c.last_record_problem, false)) << c.length;
    }
    // A record of two: the coordinates stand in the second, whose number the problem gives.
    const auto two = Format("(3a4 / 3f10.3, f6.2)").find_read_places(7).value();
    ReadRecords records;
    records.start(8);
    records.take(std::string(12, 'A'), true);
    records.take(std::string(25, '1'), true);
    EXPECT_EQ(find_cut_atom_record(two, 5, records).value_or("whole"),
              "Record 9: the record ends after column 25, before the end of its coordinates in column 30" +
                  record_cut);
}

// A last line of blanks and tabs without its line end is said in one wording by every routine a
// reader asks of its last line (regression: "\t\t" did not read as an integer "inside the field").
// It holds no start of a PDB record name, none beginning with a blank: the PDB readers warn of it.
TEST(CutRecords, ALastLineOfWhiteSpaceIsSaidInOneWording) {
    const auto atom = Format("(a,2x,i5,1x,a,a,a,a,a,a,3x,3f8.3,2f6.2)")
                          .find_read_places(13, std::vector<std::size_t>{4, 4, 1, 4, 1, 4, 1})
                          .value();
    constexpr std::array<std::string_view, 2> names{"ATOM", "HETATM"};
    const std::string said =
        "Record 21: the file ends in a line of white space (blanks or tabs) without a line end, likely a cut; copy "
        "the file or write it again, or remove the line if the file is whole";
    struct Case {
        std::string line;
        bool ended;
        bool white;  // said as a line of white space
    };
    const Case cases[] = {
        {"   ", false, true}, {"\t\t", false, true}, {" \t ", false, true}, {std::string(80, ' '), false, true},
        {"   ", true, false}, {"\t", true, false},    {"  1", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(is_white_space_last_line(c.line, c.ended), c.white) << c.line;
        ReadRecords records;
        records.start(20);
        records.take(std::string(66, '1'), true);
        records.keep();
        records.start(21);
        records.take(c.line, c.ended);
        EXPECT_FALSE(find_cut_record_name(c.line, c.ended, 21, names).has_value()) << c.line;
        if (!c.white) continue;
        EXPECT_EQ(describe_white_space_line(21), said);
        EXPECT_EQ(find_cut_last_record(atom, records).value_or("none"), said) << c.line;
        EXPECT_EQ(find_cut_atom_record(atom, 10, records).value_or("none"), said) << c.line;
        EXPECT_EQ(find_cut_atom_record(atom, 10, records, ShortRecord::cut_atom_or_other).value_or("none"), said)
            << c.line;
    }
}

// A last line without its line end that stops inside the name of an atom record was an atom
// record: read as a record of another kind it would be dropped.
TEST(CutRecords, ALastLineCutInsideAnAtomRecordNameIsNamed) {
    constexpr std::array<std::string_view, 2> names{"ATOM", "HETATM"};
    struct Case {
        std::string_view line;
        bool ended;
        const char* name;  // the record name it is cut from; nullptr: not cut
    };
    const Case cases[] = {
        {"A", false, "ATOM"},    {"AT", false, "ATOM"},     {"ato", false, "ATOM"},  {"H", false, "HETATM"},
        {"HETA", false, "HETATM"}, {"hetat", false, "HETATM"}, {"ATO", true, nullptr},  {"ATOM", false, nullptr},
        {"HETATM", false, nullptr}, {"", false, nullptr},     {"END", false, nullptr}, {" A", false, nullptr},
        {"AX", false, nullptr},
    };
    for (const Case& c : cases) {
        const auto problem = find_cut_record_name(c.line, c.ended, 20, names);
        if (c.name == nullptr) {
            EXPECT_FALSE(problem.has_value()) << c.line;
            continue;
        }
        EXPECT_EQ(problem.value_or("whole"), "Record 20: the file ends after column " + std::to_string(c.line.size()) +
                                                 ", inside the record name " + c.name + "; " +
                                                 std::string(cut_file_advice))
            << c.line;
    }
}

// A line that holds the start of an atom record name and no more is found with its line end too:
// as a file's last line it may be a record cut short whose line end an editor put back.
TEST(CutRecords, TheStartOfARecordNameAloneIsFound) {
    constexpr std::array<std::string_view, 2> names{"ATOM", "HETATM"};
    struct Case {
        std::string_view line;
        const char* name;  // the record name whose start it holds; nullptr: none
    };
    const Case cases[] = {
        {"A", "ATOM"},   {"ato", "ATOM"},   {"H", "HETATM"}, {"HETAT", "HETATM"}, {"ATOM", nullptr},
        {"HETATM", nullptr}, {"", nullptr}, {"END", nullptr}, {" A", nullptr},    {"ATO ", nullptr},
        {"HX", nullptr},
    };
    for (const Case& c : cases) {
        const auto name = find_record_name_start(c.line, names);
        EXPECT_EQ(std::string(name.value_or("none")), c.name == nullptr ? "none" : c.name) << c.line;
    }
}

// A record too short for an atom in a layout whose records carry no record name may be a title or
// trailer line: both are named, for the first record of an atom; a later record of an atom is cut.
TEST(CutRecords, AShortRecordOfALayoutWithoutRecordNamesMayBeATitleOrTrailer) {
    const auto one = Format("(3x, a, a, a, 4f10.5)").find_read_places(7, std::array<std::size_t, 3>{4, 4, 4}).value();
    const auto two = Format("(3a4 / 3f10.3, f6.2)").find_read_places(7).value();
    const std::string ends = ": the record ends after column 7, before the end of its coordinates in column ";
    struct Case {
        bool two_records;  // the coordinates in the second record of an atom
        bool ended;
        ShortRecord short_record;
        std::string expected;
    };
    const Case cases[] = {
        {false, true, ShortRecord::cut_atom_or_other, "Record 4" + ends + "45; " + std::string(other_line_advice)},
        {false, false, ShortRecord::cut_atom_or_other,
         "Record 4" + ends + "45; " + std::string(other_last_line_advice)},
        {false, true, ShortRecord::cut_atom, "Record 4" + ends + "45; " + std::string(cut_record_advice)},
        {false, false, ShortRecord::cut_atom, "Record 4" + ends + "45; " + std::string(cut_file_advice)},
        {true, true, ShortRecord::cut_atom_or_other, "Record 5" + ends + "30; " + std::string(cut_record_advice)},
        {true, false, ShortRecord::cut_atom_or_other, "Record 5" + ends + "30; " + std::string(cut_file_advice)},
    };
    for (const Case& c : cases) {
        ReadRecords records;
        records.start(4);
        if (c.two_records) records.take("N   ALA    1", true);
        records.take("chain A", c.ended);
        const auto problem = find_cut_atom_record(c.two_records ? two : one, 5, records, c.short_record);
        EXPECT_EQ(problem.value_or("whole"), c.expected);
    }
}

// Regression: a lone carriage return (files of old Mac tools) was no line end, so such a file was
// one line.
TEST(CutRecords, ALineEndsAtALineFeedACarriageReturnOrBothAndSaysWhetherItsEndClosedIt) {
    struct Line {
        std::string text;
        bool ended;
    };
    struct Case {
        std::string input;
        std::vector<Line> lines;
    };
    const std::vector<Case> cases = {
        {"first\nsecond\r\nthird\rlast",
         {{"first", true}, {"second", true}, {"third", true}, {"last", false}}},
        {"a\rb\rc\r", {{"a", true}, {"b", true}, {"c", true}}},
        {"a\r\rb", {{"a", true}, {"", true}, {"b", false}}},
        {"a\n\rb\r\n", {{"a", true}, {"", true}, {"b", true}}},
        {"x\r\n\r\ny", {{"x", true}, {"", true}, {"y", false}}},
        {"only\r", {{"only", true}}},
        {"\r\n", {{"", true}}},
        {"a\n", {{"a", true}}},
        {"", {}},
    };
    for (const Case& c : cases) {
        for (const bool trickle : {false, true}) {
            SCOPED_TRACE(::testing::PrintToString(c.input) + (trickle ? " a character at a time" : ""));
            TrickleBuffer buffer(c.input);
            std::istringstream whole(c.input);
            std::istream trickled(&buffer);
            std::istream& in = trickle ? trickled : static_cast<std::istream&>(whole);
            std::string line;
            bool ended = false;
            for (const Line& expected : c.lines) {
                ASSERT_TRUE(read_line(in, line, ended));
                EXPECT_EQ(line, expected.text);
                EXPECT_EQ(ended, expected.ended);
            }
            EXPECT_FALSE(read_line(in, line, ended));
            EXPECT_TRUE(in.eof());
        }
    }
}

}  // namespace
}  // namespace foundations

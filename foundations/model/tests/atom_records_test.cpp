// Tests of what the PDB readers say of atom records they pass over and of a last line holding only
// the start of a record name.
#include "foundations/model/atom_records.hpp"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/text/format.hpp"

namespace foundations {
namespace {

// Regression: the warning named the columns of the number that does not read, not which number.
TEST(AtomRecords, TheFirstRecordSkippedNamesTheItemThatDoesNotRead) {
    const Format layout("(a,2x,i5,1x,a,a,a,a,a,a,3x,3f8.3,2f6.2)");
    constexpr std::array<std::size_t, 7> texts{4, 4, 1, 4, 1, 4, 1};
    const std::string good = "ATOM     20  CB  PHE A   3      11.000  12.000  13.000  1.00 20.00";
    struct Case {
        std::size_t column;  // 1-based start of the field replaced
        std::string field;   // what it holds instead
        std::string item;    // the item named
    };
    const Case cases[] = {
        {7, "  x20", "serial number"},    {31, "  1x.000", "x coordinate"}, {39, "  12.0y0", "y coordinate"},
        {47, "   abc  ", "z coordinate"}, {55, " 1.0.0", "occupancy"},      {61, "  1.5E", "B value"},
    };
    for (const Case& c : cases) {
        std::string record = good;
        record.replace(c.column - 1, c.field.size(), c.field);
        std::vector<FormatField> fields;
        const FormatReadStatus status = layout.try_read_record(record, 13, fields, texts);
        ASSERT_TRUE(status.is_error()) << record;
        SkippedAtomRecords skipped;
        skipped.note(10, status);
        std::ostringstream terminal;
        warn_skipped_atom_records(terminal, skipped, "ATMINP");
        EXPECT_EQ(terminal.str(),
                  " ATMINP> *Warning*     1 ATOM/HETATM lines with unreadable numbers were skipped\n"
                  " ATMINP> The first is record 10: its " +
                      c.item + ": " + status.detail + "; mend it and read the file again to keep its atom\n");
    }
}

TEST(AtomRecords, ALastLineHoldingTheStartOfARecordNameIsNamed) {
    std::ostringstream terminal;
    warn_record_name_start(terminal, "ATMINP", "in.pdb", 248, "ATO", "ATOM");
    EXPECT_EQ(
        terminal.str(),
        " ATMINP> *Warning* Record 248 of file in.pdb, its last line, holds only \"ATO\", the start of the record "
        "name ATOM\n"
        " ATMINP> The file may have been cut there and its last line ended by an editor: copy it or write it "
        "again if it was cut; if not, remove the line\n");
}

TEST(AtomRecords, ALastLineOfWhiteSpaceIsAWarningInTheWordsOfEveryReader) {
    std::ostringstream terminal;
    warn_white_space_last_line(terminal, "RFPCTF", "refined.pdb", 249);
    EXPECT_EQ(
        terminal.str(),
        " RFPCTF> *Warning* File refined.pdb: Record 249: the file ends in a line of white space (blanks or "
        "tabs) without a line end, likely a cut; copy the file or write it again, or remove the line if the "
        "file is whole\n"
        " RFPCTF> No PDB record begins with a blank: the line holds no part of an atom record, and the atoms "
        "before it are read\n");
}

}  // namespace
}  // namespace foundations

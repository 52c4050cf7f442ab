// The records both programs' map files share: command records of reals that always read back,
// the record reader with its one input error, and the rows of a section (31 values a line).
#pragma once

#include <functional>
#include <istream>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/crystal/symmetry.hpp"
#include "foundations/numerics/constants.hpp"
#include "foundations/text/command_line.hpp"
#include "foundations/text/format.hpp"

namespace foundations {

/// Values per line of a map row.
inline constexpr int map_values_per_line = 31;
/// Columns of a stored command record that are read back (columns 2 to 71 of the record).
inline constexpr int map_command_record_columns = 70;

/// A command record of reals "(1x, a, 2x, 6f9.3)"; values that would overflow their F field are
/// written in E form instead, so that every number stays a word of its own and reads back.
void write_real_record(std::ostream& out, const std::string& label, std::span<const real> values);

/// A real-space record "(1x, a, 2x, 3f12.5, 2x, a)", with E-form values where F would overflow.
void write_real_space_record(std::ostream& out, const std::string& label, std::span<const real, 3> vector,
                             const std::string& tail);

/// A count record "(1x, i6, 2x, a)"; a count of seven or more digits widens the field (the reader
/// takes the first word).
void write_count_record(std::ostream& out, int count, const std::string& label);

/// The reading error of a map file, a fatal end of the termination kind naming the file:
/// " MAPINP> *Fatal* Error reading map file NAME: WHAT" (`routine` in place of MAPINP).
[[noreturn]] void map_file_reading_error(const std::string& name, std::string_view what,
                                         std::string_view routine = "MAPINP");

/// The records of a map file, with the file name for the messages. Every read that finds no
/// record, or a number that does not read, is the map file's reading error. A blank line (empty,
/// or blanks and tabs only) with its line end where a record would start is passed over, as every
/// reader of the package passes one over: the empty records the writers put around each section
/// header are passed so too, and only the title, the file's first record, may be blank. A file whose writing
/// stopped (a full disk) ends inside a record: every record but the last row's ends with its line
/// end, so a header record the end of the file has cut is "the file ends too early", never a
/// record used in part; the message says after which record, where in the map that is, and to
/// copy or write the file again.
class MapFileReader {
  public:
    /// `routine` names the reader in its messages.
    MapFileReader(std::istream& in, std::string name, std::string routine = "MAPINP")
        : in_(in), name_(std::move(name)), routine_(std::move(routine)) {}

    /// The title, the file's first record: columns 2.., `length` characters, padded with blanks.
    /// A blank first record is a blank title when the next record that is not blank is the one
    /// that follows the title (`is_second`); else blank lines stand above the title, which is that
    /// record.
    std::string title(std::size_t length, const std::function<bool(std::string_view)>& is_second);
    /// The next record, without its line end.
    std::string next();
    /// Columns 2.. of the next record, `length` characters, padded with blanks.
    std::string text(std::size_t length);
    /// The next record read by `format` into `count` values.
    std::vector<FormatField> fields(const Format& format, std::size_t count);
    /// The same into `values` (cleared first, its storage reused: the rows of a map allocate
    /// nothing).
    void fields(const Format& format, std::size_t count, std::vector<FormatField>& values);
    /// A count record: the first word of the next record as an integer.
    int count();
    /// A line of `count` values of a map row read by "(6x, 31i4)" into `values`. Every field must
    /// be there: a line shorter than its fields at the end of the file is a cut file (a cut "246"
    /// is not 24), and elsewhere a record too short. Only the file's last line may lack its line
    /// end.
    void row_values(std::size_t count, std::vector<FormatField>& values);
    const std::string& name() const { return name_; }
    /// The reading error of the record read last, which is there but does not hold what it must:
    /// `what` ("a number does not read"), the record by its number and place in the map, its text
    /// and what to do: " MAPINP> *Fatal* Error reading map file NAME: a number does not read in
    /// record 31, in row 3 (of 3) of section 1 (of 1): "     1   1  ab"; mend the record or write
    /// the file again".
    [[noreturn]] void refuse_damaged(std::string_view what) const;
    /// The same words for a message of its own, naming the file: "Map file NAME: WHAT in record
    /// 31, in the header of section 1: "..."; mend the record or write the file again".
    std::string describe_damaged(std::string_view what) const;
    /// Says where the records read next stand, for a file that ends there: "in the header of
    /// section 1", "in row 5 (of 11) of section 2 (of 5)". Until it is first called they are the
    /// heading and command records, "before the map's first section".
    void locate(std::string place) { place_ = std::move(place); }

  private:
    /// Reads the next line into record_, counting it; the end of the file is the reading error.
    bool read_counted_line();
    /// The reading error of a file that ends before its map does: where it ends and what to do.
    /// `inside`: the last record read has no line end.
    [[noreturn]] void refuse_early_end(bool inside);
    /// Reads the next record into record_; a record the end of the file cut before its line end
    /// is the reading error unless `last_may_be_unended`.
    const std::string& read_record(bool last_may_be_unended = false);
    /// The reading error of a record that does not hold what it must: a cut file when nothing
    /// follows it, else refuse_damaged(`what`).
    [[noreturn]] void refuse_record(std::string_view what);

    std::istream& in_;
    std::string name_;
    std::string routine_;
    std::string record_;
    std::size_t records_ = 0;  // records read, the last one whole or not
    bool held_ = false;        // record_ is the next record, read ahead by title()
    std::string place_ = "in the records before the map's first section";
};

/// Whether `record` is the search-kind record of a rotation-function map file, the record that
/// follows its title (" Cross-rotation Search", " Self-rotation Search" or " Neither self- nor
/// cross-rotation Search").
bool is_search_kind_record(std::string_view record);

/// What the words of one kind of stored command record hold after its label.
struct StoredRecord {
    std::string_view keyword;  ///< the first four letters of word 1, upper case
    std::string_view option;   ///< the first four letters of word 2 when they name the record, else empty
    /// One letter per word after the label: 'r' a number as rrread reads it, 'i' as iiread reads
    /// it; a last '*' repeats the letter before it for every further word; "s" the rest of the
    /// record is a symmetry operator (or a space-group name or number); a word past the letters,
    /// or every word when empty, is not checked (a file name, TRUE, SEARCH).
    std::string_view values;
};

/// The reading error of word `k` of the stored command record read last, which does not read as a
/// number: "word 2, "X0.000", does not read as a number in record 11, ..." (or "is beyond single
/// precision").
[[noreturn]] void refuse_stored_word(const MapFileReader& reader, int k, std::string_view word);

/// Checks the stored command record read last (`line` upper-cased and split into `words` by the
/// parser) before it is applied: a word that does not read as a number, or a symmetry operator
/// that does not read by `cards`, is the reading error naming the record and the word. Records of
/// no kind in `kinds` are not checked.
void check_stored_record(const MapFileReader& reader, std::string_view line, const parsin& words,
                         std::span<const StoredRecord> kinds, const SymmetryCardOptions& cards);

/// The integer of a field read by an I descriptor.
int field_integer(const FormatField& field);
/// The real of a field read by an F descriptor.
real field_real(const FormatField& field);

/// Whether the across, down and section axes of a map are 1, 2 and 3 once each.
constexpr bool is_axis_permutation(int across, int down, int section) {
    return across >= 1 && across <= 3 && down >= 1 && down <= 3 && section >= 1 && section <= 3 && across != down &&
           down != section && across != section;
}

/// The sizes of the map sections of a file: points across, rows down, sections.
struct SectionSizes {
    int across = 0;
    int down = 0;
    int sections = 0;
};

/// Reads the rows of every section (the first header already passed): per row, lines
/// "(6x, 31i4)" of 31 values and one with the rest; `store` (column, row, section, value) takes
/// each value; the four header records between sections are passed over.
void read_map_sections(MapFileReader& reader, const SectionSizes& sizes,
                       const std::function<void(int, int, int, int)>& store);

/// Writes one row r of a section: "(1x, i5, 31i4)" with r and the first up to 31 values, then
/// "(6x, 31i4)" lines with the rest.
void write_map_row(std::ostream& out, int row, std::span<const int> values);
/// The same row appended to `text`, character for character: a map holds hundreds of thousands
/// of values, and this puts them into text without going through a format.
void append_map_row(std::string& text, int row, std::span<const int> values);

}  // namespace foundations

// Records that the end of a file cut short: the last line of a file without its line end that
// stops inside a number, and an atom record that ends before its coordinates do.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/text/format.hpp"

namespace foundations {

/// The next line of `in`: false at the end of the file; else `line` holds it without its line
/// end ("\n", "\r\n" or a lone "\r") and `ended` says whether it had one. Only a file's last line can lack
/// one: a file whose writing or copying stopped (a full disk, an interrupted copy) ends so.
bool read_line(std::istream& in, std::string& line, bool& ended);

/// The columns of `text` up to its last non-blank character: how far a record holds text.
std::size_t text_columns(std::string_view text);

/// The number field of `places` taken from record `record` of a read that a record text of
/// `length` characters leaves unread: the field the text stops inside (its first column lies
/// within the text, its last beyond it) or, when the text stops at a field boundary, the first
/// number field beyond it that starts before column `held` + 1, `held` being how many columns
/// every record taken at that place of the reads before holds text in (0 when none came before:
/// a short record then reads as the format pads it). Nothing when the text stops in skipped
/// columns or text, beyond every field, or short of fields the records before left blank too.
/// When no number field is cut, a text field is: one that every record before holds text beyond
/// (the text stops inside it), or one the text stops short of where those records hold text (a
/// name after the numbers of a line cut after its B).
const ReadPlace* find_cut_field(std::span<const ReadPlace> places, std::size_t record, std::size_t length,
                                std::size_t held = 0);

/// What a reading error says of record `record`, the file's last line without its line end when
/// `ended` is false, that stops inside one of the record names `names` ("Record 20: the file ends
/// after column 3, inside the record name ATOM; the file looks cut short: ..."): a cut atom record
/// read as a record of another kind would be dropped. Nothing for any other line, nor for one
/// holding only white space (no record name begins with a blank: the readers warn of it).
std::optional<std::string> find_cut_record_name(std::string_view line, bool ended, std::size_t record,
                                                std::span<const std::string_view> names);

/// The one of `names` whose start, and no more, `line` holds, in capitals or not ("ATO" of
/// "ATOM"); nothing for an empty line or any other. A file's last line that holds only that may
/// be a record cut by the end of the file, its line end then put back by an editor.
std::optional<std::string_view> find_record_name_start(std::string_view line,
                                                       std::span<const std::string_view> names);

/// Whether `line`, read without a line end (`ended` false, so the file's last line), holds only
/// blanks and tabs. Every reader refuses such a line: a record cut after its first blanks ("   "
/// of "   4   0   0"), or a file whose writing stopped there, leaves one.
bool is_white_space_last_line(std::string_view line, bool ended);

/// What every reader says of record `record` when it is_white_space_last_line ("Record 285: the
/// file ends in a line of white space (blanks or tabs) without a line end, likely a cut; ..."),
/// with `where` after the cause when given ("in row 1 (of 5) of section 1 (of 5)").
std::string describe_white_space_line(std::size_t record, std::string_view where = {});

/// What is said of a last line without its line end that find_cut_field found cut short.
inline constexpr std::string_view cut_file_advice = "the file looks cut short: copy it or write it again";

/// What is said of a last line without its line end that stops at a field boundary, short of a
/// number the records before it hold: a whole file whose last record leaves its trailing fields
/// blank (a reflection without sigma, an atom without B) ends so too when only its final line end
/// is missing, so both remedies are named.
inline constexpr std::string_view unended_line_advice =
    "the file may have been cut short: end its last line if the file is whole; copy it or write it again if it "
    "was cut";

/// What is said of a record with its line end that ends before its coordinates do.
inline constexpr std::string_view cut_record_advice = "the record looks cut short: mend it or write the file again";

/// What may be too short for an atom's coordinates besides an atom record cut short.
enum class ShortRecord {
    cut_atom,           ///< only an atom record (a PDB ATOM or HETATM record, a later record of an atom)
    cut_atom_or_other,  ///< also a title or trailer line (layouts whose records carry no record name)
};

/// What is said of a record too short for an atom that may be a title or trailer line, with its
/// line end and as the file's last line without one.
inline constexpr std::string_view other_line_advice =
    "the line is not an atom record (a title or trailer: remove it) or a record cut short (write the file again)";
inline constexpr std::string_view other_last_line_advice =
    "the line is not an atom record (a title or trailer: remove it) or the file was cut short (copy it or write "
    "it again)";

/// "F8.2, columns 13-20": a field as the messages name it.
std::string field_columns(const ReadPlace& field);

/// "the file ends after column 17, inside field 4 (F8.2, columns 13-20); the file looks cut
/// short: ...": a last line of `length` characters without its line end, cut inside `field`
/// (cut_file_advice) or before it (`before_field_advice`: a file whose records may leave their
/// trailing fields blank may be whole but for its final line end).
std::string describe_cut(const ReadPlace& field, std::size_t length,
                         std::string_view before_field_advice = unended_line_advice);

/// The same said of a field a message has named already ("Record 232, field 4 (F) of format
/// (3I4, 2F8.2): ..."): "F8.2, columns 13-20: the file ends after column 17, inside the field;
/// the file looks cut short: ...".
std::string describe_cut_of_field(const ReadPlace& field, std::size_t length);

/// The records one read took from a file, and how far the records of the reads before held text.
struct ReadRecords {
    std::size_t first = 1;             ///< the file's number of the read's first record
    std::vector<std::size_t> lengths;  ///< the length of each record the read took, in order
    std::vector<std::size_t> columns;  ///< the text_columns of each of them
    bool last_unended = false;         ///< the last of them is the file's last line, without a line end
    bool last_white = false;           ///< that line holds only blanks and tabs
    /// Per record of a read, in order: the fewest columns holding text among the records taken
    /// there by the reads kept so far; empty before the first.
    std::vector<std::size_t> held;

    /// Starts a read at file record `record`.
    void start(std::size_t record) {
        first = record;
        lengths.clear();
        columns.clear();
        last_unended = false;
        last_white = false;
    }
    /// Notes a record taken by the read.
    void take(std::string_view text, bool ended) {
        lengths.push_back(text.size());
        columns.push_back(text_columns(text));
        last_unended = !ended;
        last_white = is_white_space_last_line(text, ended);
    }
    /// The read gave what the file holds (an atom, a reflection): its records join those a last
    /// line cut short is compared with.
    void keep();
    /// The columns every record kept at place `record` (1-based) of a read holds text in.
    std::size_t held_at(std::size_t record) const {
        return record >= 1 && record <= held.size() ? held[record - 1] : 0;
    }
};

/// What a reading error says of a read whose last record is the file's last line without its
/// line end, holding only white space (describe_white_space_line) or stopping inside a number of
/// `places` or before one the reads kept held ("Record 232: the file ends after column 17, inside
/// field 4 (F8.2, columns 13-20); the file looks cut short: ..."); nothing when the read holds no
/// such record.
std::optional<std::string> find_cut_last_record(std::span<const ReadPlace> places, const ReadRecords& records,
                                                std::string_view before_field_advice = unended_line_advice);

/// What a reading error says of an atom record cut short: the record holding the last coordinate
/// (item `last_coordinate` of `places`, 0-based) ends before that field does, with or without its
/// line end ("Record 21: the record ends after column 5, before the end of its coordinates in
/// column 54; the record looks cut short: ..."), or the read is cut as find_cut_last_record says.
/// Nothing for a whole record. With `short_record` cut_atom_or_other, a first record of an atom
/// too short is said to be a title or trailer line or a record cut short. A last line of white
/// space is said as describe_white_space_line says, before anything else.
std::optional<std::string> find_cut_atom_record(std::span<const ReadPlace> places,
                                                std::size_t last_coordinate, const ReadRecords& records,
                                                ShortRecord short_record = ShortRecord::cut_atom);

}  // namespace foundations

// Records that the end of a file cut short: the last line of a file without its line end that
// stops inside a number, and an atom record that ends before its coordinates do.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "foundations/text/format.hpp"

namespace foundations {

/// The next line of `in`: false at the end of the file; else `line` holds it without its line
/// end ("\n", or "\r\n") and `ended` says whether it had one. Only a file's last line can lack
/// one: a file whose writing or copying stopped (a full disk, an interrupted copy) ends so.
bool read_line(std::istream& in, std::string& line, bool& ended);

/// The number field of `places` taken from record `record` of a read that a record text of
/// `length` characters stops inside (the field's first column lies within the text, its last
/// beyond it); nothing when the text stops at a field boundary, in skipped columns or text, or
/// beyond every field.
const ReadPlace* find_cut_field(std::span<const ReadPlace> places, std::size_t record, std::size_t length);

/// "the file ends after column 17, inside field 4 (F8.2, columns 13-20)": a last line of
/// `length` characters without its line end, cut inside `field`.
std::string describe_cut(const ReadPlace& field, std::size_t length);

/// The same said of a field a message has named already ("Record 232, field 4 (F) of format
/// (3I4, 2F8.2): ..."): "F8.2, columns 13-20: the file ends after column 17, inside the field".
std::string describe_cut_of_field(const ReadPlace& field, std::size_t length);

/// The records one read took from a file.
struct ReadRecords {
    std::size_t first = 1;             ///< the file's number of the read's first record
    std::vector<std::size_t> lengths;  ///< the length of each record the read took, in order
    bool last_unended = false;         ///< the last of them is the file's last line, without a line end

    /// Starts a read at file record `record`.
    void start(std::size_t record) {
        first = record;
        lengths.clear();
        last_unended = false;
    }
    /// Notes a record of `length` characters taken by the read.
    void take(std::size_t length, bool ended) {
        lengths.push_back(length);
        last_unended = !ended;
    }
};

/// What a reading error says of a read whose last record is the file's last line without its
/// line end, stopping inside a number of `places` ("Record 232: the file ends after column 17,
/// inside field 4 (F8.2, columns 13-20)"); nothing when the read holds no such record.
std::optional<std::string> find_cut_last_record(std::span<const ReadPlace> places,
                                                const ReadRecords& records);

/// What a reading error says of an atom record cut short: the record holding the last coordinate
/// (item `last_coordinate` of `places`, 0-based) ends before that field does, with or without its
/// line end ("Record 21: the record ends after column 5, before the end of its coordinates in
/// column 54"), or the read is cut as find_cut_last_record says. Nothing for a whole record.
std::optional<std::string> find_cut_atom_record(std::span<const ReadPlace> places,
                                                std::size_t last_coordinate, const ReadRecords& records);

}  // namespace foundations

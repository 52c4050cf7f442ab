// Records that the end of a file cut short.
#include "foundations/text/cut_records.hpp"

#include <algorithm>
#include <cctype>
#include <istream>
#include <string>

namespace foundations {

bool read_line(std::istream& in, std::string& line, bool& ended) {
    line.clear();
    ended = false;
    const std::istream::sentry ready(in, true);
    if (!ready) return false;
    // A line ends at "\n", "\r\n" or a lone "\r" (files of old Mac tools); the "\n" of a "\r\n"
    // is looked for past the end of the stream's buffer too.
    std::streambuf& buffer = *in.rdbuf();
    constexpr auto end = std::char_traits<char>::eof();
    for (int c = buffer.sbumpc(); c != end; c = buffer.sbumpc()) {
        if (c == '\r' && buffer.sgetc() == '\n') c = buffer.sbumpc();
        if (c == '\n' || c == '\r') {
            ended = true;
            return true;
        }
        line.push_back(static_cast<char>(c));
    }
    // The end of the file: a last line without its line end, or no line at all.
    in.setstate(line.empty() ? std::ios::eofbit | std::ios::failbit : std::ios::eofbit);
    return !line.empty();
}

std::size_t text_columns(std::string_view text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string_view::npos ? 0 : last + 1;
}

const ReadPlace* find_cut_field(std::span<const ReadPlace> places, std::size_t record, std::size_t length,
                                std::size_t held) {
    const ReadPlace* before = nullptr;  // the first number field the text stops short of
    for (const ReadPlace& field : places) {
        if (!field.is_number || field.record != record) continue;
        const std::size_t start = field.place.position;
        if (start < length && length < start + field.place.width) return &field;
        if (length <= start && start < held && (before == nullptr || start < before->place.position))
            before = &field;
    }
    if (before != nullptr) return before;
    // Text fields: a name's blanks may be left off, so only text the records before all hold
    // beyond the stop tells that something was cut.
    for (const ReadPlace& field : places) {
        if (field.is_number || field.record != record) continue;
        const std::size_t start = field.place.position;
        const std::size_t end = start + field.place.width;
        if (start < length && length < end && end < held) return &field;
        if (length <= start && start < held && (before == nullptr || start < before->place.position))
            before = &field;
    }
    return before;
}

bool is_white_space_last_line(std::string_view line, bool ended) {
    return !ended && !line.empty() && line.find_first_not_of(" \t") == std::string_view::npos;
}

std::string describe_white_space_line(std::size_t record, std::string_view where) {
    return "Record " + std::to_string(record) +
           ": the file ends in a line of white space (blanks or tabs) without a line end, likely a cut" +
           (where.empty() ? std::string() : ", " + std::string(where)) +
           "; copy the file or write it again, or remove the line if the file is whole";
}

std::optional<std::string_view> find_record_name_start(std::string_view line,
                                                       std::span<const std::string_view> names) {
    if (line.empty()) return std::nullopt;
    for (const std::string_view name : names) {
        if (line.size() >= name.size()) continue;
        bool prefix = true;
        for (std::size_t k = 0; k < line.size() && prefix; ++k)
            prefix = std::toupper(static_cast<unsigned char>(line[k])) == name[k];
        if (prefix) return name;
    }
    return std::nullopt;
}

std::optional<std::string> find_cut_record_name(std::string_view line, bool ended, std::size_t record,
                                                std::span<const std::string_view> names) {
    if (ended) return std::nullopt;
    const std::optional<std::string_view> name = find_record_name_start(line, names);
    if (!name) return std::nullopt;
    return "Record " + std::to_string(record) + ": the file ends after column " + std::to_string(line.size()) +
           ", inside the record name " + std::string(*name) + "; " + std::string(cut_file_advice);
}

void ReadRecords::keep() {
    if (held.empty()) {
        held = columns;
        return;
    }
    for (std::size_t i = 0; i < held.size(); ++i) held[i] = i < columns.size() ? std::min(held[i], columns[i]) : 0;
}

namespace {

/// "F8.2, columns 13-20".
/// Whether a text of `length` characters stops before `field` rather than inside it.
bool stops_before(const ReadPlace& field, std::size_t length) { return length <= field.place.position; }

/// A number cut inside was cut; a text stopping before a field may be a whole record without its
/// trailing fields that lacks only its line end.
std::string advice_for(const ReadPlace& field, std::size_t length) {
    return std::string(stops_before(field, length) ? unended_line_advice : cut_file_advice);
}

}  // namespace

std::string field_columns(const ReadPlace& field) {
    return field.descriptor + ", columns " + std::to_string(field.place.position + 1) + "-" +
           std::to_string(field.place.position + field.place.width);
}

std::string describe_cut(const ReadPlace& field, std::size_t length, std::string_view before_field_advice) {
    return "the file ends after column " + std::to_string(length) + (stops_before(field, length) ? ", before" : ", inside") +
           " field " + std::to_string(field.field) + " (" + field_columns(field) + ")" +
           (stops_before(field, length) ? ", which the records before it hold; " + std::string(before_field_advice)
                                        : "; " + std::string(cut_file_advice));
}

std::string describe_cut_of_field(const ReadPlace& field, std::size_t length) {
    return field_columns(field) + ": the file ends after column " + std::to_string(length) +
           (stops_before(field, length) ? ", before the field, which the records before it hold; "
                                        : ", inside the field; ") +
           advice_for(field, length);
}

std::optional<std::string> find_cut_last_record(std::span<const ReadPlace> places, const ReadRecords& records,
                                                std::string_view before_field_advice) {
    if (!records.last_unended || records.lengths.empty()) return std::nullopt;
    const std::size_t last = records.lengths.size();
    if (records.last_white) return describe_white_space_line(records.first + last - 1);
    const ReadPlace* cut = find_cut_field(places, last, records.lengths.back(), records.held_at(last));
    if (cut == nullptr) return std::nullopt;
    return "Record " + std::to_string(records.first + last - 1) + ": " +
           describe_cut(*cut, records.lengths.back(), before_field_advice);
}

std::optional<std::string> find_cut_atom_record(std::span<const ReadPlace> places,
                                                std::size_t last_coordinate, const ReadRecords& records,
                                                ShortRecord short_record) {
    if (records.last_unended && records.last_white && !records.lengths.empty())
        return describe_white_space_line(records.first + records.lengths.size() - 1);
    if (last_coordinate < places.size()) {
        const ReadPlace& z = places[last_coordinate];
        const std::size_t end = z.place.position + z.place.width;
        if (z.record >= 1 && z.record <= records.lengths.size() && records.lengths[z.record - 1] < end) {
            const std::size_t length = records.lengths[z.record - 1];
            const std::string ends = length == 0 ? "the record is empty: its coordinates end"
                                                 : "the record ends after column " + std::to_string(length) +
                                                       ", before the end of its coordinates";
            // Only the file's last line can lack its line end: then the file, not the record, was cut.
            const bool file_cut = records.last_unended && z.record == records.lengths.size();
            // A record that opens an atom and carries no record name may be no atom record at all.
            const bool other = short_record == ShortRecord::cut_atom_or_other && z.record == 1;
            const std::string_view advice = other ? (file_cut ? other_last_line_advice : other_line_advice)
                                                  : (file_cut ? cut_file_advice : cut_record_advice);
            return "Record " + std::to_string(records.first + z.record - 1) + ": " + ends + " in column " +
                   std::to_string(end) + "; " + std::string(advice);
        }
    }
    return find_cut_last_record(places, records);
}

}  // namespace foundations

// The records both programs' map files share.
#include "foundations/plots/map_file_records.hpp"

#include <algorithm>
#include <array>
#include <variant>

#include "foundations/reflections/reflection_reader.hpp"
#include "foundations/text/cut_records.hpp"
#include "foundations/text/fatal.hpp"

namespace foundations {

namespace {

/// The longest record a reader takes a command from: column 1 blank, then the command columns.
constexpr std::size_t command_record_length = map_command_record_columns + 1;

/// The F field `fixed` and the two E fields tried in turn when a value does not fit it.
struct NumberFields {
    // These are referenced, not copied. The callers pass their function-local static formats.
    const Format& fixed;
    const Format& wide;
    const Format& narrow;
};

// This removes the line end from rendered output so that several fields join on one line.
std::string one_line(std::string text) {
    if (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// A value fits only if the F field leaves a leading blank to part it from the field before, and
// shows no overflow asterisks. For example, f9.3 of 12345.678 fills all nine columns, so it does
// not fit.
bool fits_with_blank(const Format& fixed, real value) {
    const std::string text = fixed.render({value});
    return text.front() == ' ' && text.find('*') == std::string::npos;
}

bool all_fit(const Format& fixed, std::span<const real> values) {
    return std::all_of(values.begin(), values.end(), [&](real v) { return fits_with_blank(fixed, v); });
}

/// The numbers of a command record whose values do not all fit their F fields.
std::string numbers_text(const NumberFields& fields, std::span<const real> values, std::size_t room) {
    // Values that fit keep their F field, and the rest use the wide E field. If the result exceeds
    // `room`, the narrow E field is tried instead. The narrow text is returned even when it is
    // still too long.
    for (const Format* exponent : {&fields.wide, &fields.narrow}) {
        std::string text;
        for (const real v : values)
            text += one_line((fits_with_blank(fields.fixed, v) ? fields.fixed : *exponent).render({v}));
        if (text.size() <= room || exponent == &fields.narrow) return text;
    }
    return {};
}

}  // namespace

void write_real_record(std::ostream& out, const std::string& label, std::span<const real> values) {
    static const Format fixed("(f9.3)");
    // The single-format record is used only when every value fits f9.3.
    if (all_fit(fixed, values)) {
        static const Format record("(1x, a, 2x, 6f9.3)");
        std::vector<FormatValue> list{label};
        for (const real v : values) list.emplace_back(v);
        record.write(out, list);
        return;
    }
    static const Format wide("(1x, e13.7)");
    static const Format narrow("(1x, e9.3)");
    static const Format record("(1x, a, 2x, a)");
    // The 3 is column 1 plus the two blanks after the label.
    const std::size_t room = command_record_length - 3 - label.size();
    record.write(out, {label, numbers_text({fixed, wide, narrow}, values, room)});
}

void write_real_space_record(std::ostream& out, const std::string& label, std::span<const real, 3> vector,
                             const std::string& tail) {
    static const Format fixed("(f12.5)");
    if (all_fit(fixed, vector)) {
        static const Format record("(1x, a, 2x, 3f12.5, 2x, a)");
        record.write(out, {label, vector[0], vector[1], vector[2], tail});
        return;
    }
    static const Format wide("(1x, e13.7)");
    static const Format narrow("(1x, e11.5)");
    static const Format record("(1x, a, 2x, a, 2x, a)");
    // The 5 is column 1 plus the two blanks after the label and the two before the tail.
    const std::size_t room = command_record_length - 5 - label.size() - tail.size();
    record.write(out, {label, numbers_text({fixed, wide, narrow}, vector, room), tail});
}

void write_count_record(std::ostream& out, int count, const std::string& label) {
    // i6 holds -99999 to 999999. i11 holds any 32-bit int, including -2147483648, which is 11
    // characters.
    if (count >= -99999 && count <= 999999) {
        static const Format record("(1x, i6, 2x, a)");
        record.write(out, {count, label});
    } else {
        static const Format wide("(1x, i11, 2x, a)");
        wide.write(out, {count, label});
    }
}

void map_file_reading_error(const std::string& name, std::string_view what, std::string_view routine) {
    static const Format message(
        "(/, 1x, a, '> *Fatal* Error reading map file ', a, ': ', a, /, ' PROGRAM ABORT')");
    raise_fatal(FatalKind::terminate, split_lines(message.render({routine, name, std::string(what)})));
}

void MapFileReader::refuse_early_end(bool inside) {
    // There are three cases: the file ends inside the last record, which has no line end; it ends
    // before any record; or it ends after record `records_`.
    const std::string where = inside           ? "inside record " + std::to_string(records_) + ", which has no line end"
                              : records_ == 0 ? std::string("before its first record")
                                              : "after record " + std::to_string(records_);
    map_file_reading_error(name_,
                           "the file ends too early, " + where + ", " + place_ +
                               "; the file looks cut short: copy it again, or run the job that wrote it again",
                           routine_);
}

// `ended` reports whether the line had a line end. Every physical line is counted, blank ones
// included, so messages number records as they stand in the file.
bool MapFileReader::read_counted_line() {
    bool ended = true;
    if (!read_line(in_, record_, ended)) refuse_early_end(false);
    ++records_;
    return ended;
}

const std::string& MapFileReader::read_record(bool last_may_be_unended) {
    // A record held back by title is handed out once without reading.
    if (held_) {
        held_ = false;
        return record_;
    }
    bool ended = read_counted_line();
    while (ended && is_blank_record(record_)) ended = read_counted_line();
    if (is_white_space_last_line(record_, ended))
        map_file_reading_error(name_, describe_white_space_line(records_, place_), routine_);
    // A record without a line end is allowed only where the caller says it may be the last one.
    // row_values does this.
    if (!ended && !last_may_be_unended) refuse_early_end(true);
    return record_;
}

void MapFileReader::refuse_record(std::string_view what) {
    // An early end of the file is reported before damage: first a cut inside the record, then an
    // end just after it.
    if (in_.eof()) refuse_early_end(true);
    if (in_.peek() == std::char_traits<char>::eof()) refuse_early_end(false);
    refuse_damaged(what);
}

namespace {

/// What is wrong with record `record` read last, where it stands and what to do.
std::string damaged_record(std::string_view what, std::size_t record, const std::string& place,
                           const std::string& text) {
    return std::string(what) + " in record " + std::to_string(record) + ", " + place + ": \"" + text +
           "\"; mend the record or write the file again";
}

}  // namespace

void MapFileReader::refuse_damaged(std::string_view what) const {
    map_file_reading_error(name_, damaged_record(what, records_, place_, record_), routine_);
}

// This gives the same text as refuse_damaged, but returns it to the caller instead of raising it.
std::string MapFileReader::describe_damaged(std::string_view what) const {
    return "Map file " + name_ + ": " + damaged_record(what, records_, place_, record_);
}

namespace {

/// Columns 2.. of `record`, `length` characters, padded with blanks.
std::string columns_from_second(const std::string& record, std::size_t length) {
    // Column 1 is skipped. resize both pads with blanks and cuts longer text down to `length`.
    std::string text = record.size() > 1 ? record.substr(1) : std::string();
    text.resize(length, ' ');
    return text;
}

}  // namespace

// The first line is read without skipping blanks. If it is blank, the next non-blank record is
// read. When `is_second` accepts that record, the title was empty and the record is held for the
// next read.
std::string MapFileReader::title(std::size_t length, const std::function<bool(std::string_view)>& is_second) {
    if (!read_counted_line()) refuse_early_end(true);
    if (!is_blank_record(record_)) return columns_from_second(record_, length);
    read_record();
    if (!is_second(record_)) return columns_from_second(record_, length);
    held_ = true;
    return std::string(length, ' ');
}

std::string MapFileReader::next() {
    return read_record();
}

std::string MapFileReader::text(std::size_t length) {
    return columns_from_second(next(), length);
}

std::vector<FormatField> MapFileReader::fields(const Format& format, std::size_t count) {
    std::vector<FormatField> values;
    fields(format, count, values);
    return values;
}

void MapFileReader::fields(const Format& format, std::size_t count, std::vector<FormatField>& values) {
    const std::string& record = read_record();
    const FormatReadStatus status = format.try_read_record(record, count, values);
    if (status.is_error()) refuse_damaged("a number does not read");
    if (status.is_end_of_input()) refuse_damaged("a number is missing");
}

void MapFileReader::row_values(std::size_t count, std::vector<FormatField>& values) {
    // A record holds 6 label columns followed by up to 31 four-column values, so 31 values need 6
    // + 124 = 130 columns. The length is checked first so that a short record gets the early-end
    // check in refuse_record.
    static const Format line("(6x, 31i4)");
    constexpr std::size_t row_label_columns = 6;
    constexpr std::size_t value_columns = 4;
    const std::string& record = read_record(true);
    if (record.size() < row_label_columns + value_columns * count) refuse_record("a value is missing");
    const FormatReadStatus status = line.try_read_record(record, count, values);
    if (status.is_error()) refuse_damaged("a number does not read");
    if (status.is_end_of_input()) refuse_damaged("a value is missing");
}

// The text kept runs from the start of the record to the blank after its first word, leading
// blanks included. For example, "     42  NAME" gives "     42". Anything longer than 12
// characters is refused before it reaches the i12 read.
int MapFileReader::count() {
    const std::string record = next();
    const auto start = record.find_first_not_of(' ');
    const auto end = start == std::string::npos ? std::string::npos : record.find(' ', start);
    const std::string number = record.substr(0, end);
    if (number.size() > 12) refuse_damaged("a count does not read");
    static const Format count_field("(i12)");
    std::vector<FormatField> value;
    if (!count_field.try_read_record(number, 1, value).is_read()) refuse_damaged("a count does not read");
    return field_integer(value[0]);
}

bool is_search_kind_record(std::string_view record) {
    static constexpr std::array<std::string_view, 3> kinds{" Cross-rotation Search", " Self-rotation Search",
                                                           " Neither self- nor cross-rotation Search"};
    // On an all-blank record, npos + 1 wraps to 0 and the text is empty. Leading characters must
    // match exactly, one blank included.
    const std::string_view text = record.substr(0, record.find_last_not_of(" \t") + 1);
    return std::find(kinds.begin(), kinds.end(), text) != kinds.end();
}

namespace {

/// What is wrong with a symmetry operator that does not read.
std::string symmetry_fault(const SymmetryCardReading& reading) {
    using Fault = SymmetryCardReading::Fault;
    // A character passed over is named first: the faults after it may be of its making.
    if (!reading.invalid.empty()) {
        std::string fault("\"");
        return fault.append(reading.invalid.substr(0, 1)).append("\" is no character of an operator");
    }
    switch (reading.fault) {
        case Fault::translation:
            return "a translation does not read";
        case Fault::fourth_row:
            return "it has more than three rows";
        case Fault::determinant: {
            std::string fault("the determinant of its rotation is ");
            return fault.append(std::to_string(reading.determinant)).append(", not +1");
        }
        case Fault::none:
            break;
    }
    return {};
}

/// Whether the first word of a symmetry card is a space-group name or number, as the programs'
/// symmetry readers take it.
bool is_group_name(std::string_view card) {
    // The first word ends at a blank, comma, tab or '='. For example, "P 21 21 21" gives "P",
    // which counts as a name. "19" counts as a number. "X,Y,Z" gives "X", which is neither.
    const std::string_view word = card.substr(0, std::min(card.find_first_of(" ,\t="), card.size()));
    if (word.empty()) return false;
    if (std::string_view("PABCFIR").find(word.front()) != std::string_view::npos) return true;
    return word.size() <= 3 && word.find_first_not_of("0123456789") == std::string_view::npos;
}

}  // namespace

void check_stored_record(const MapFileReader& reader, std::string_view line, const parsin& words,
                         std::span<const StoredRecord> kinds, const SymmetryCardOptions& cards) {
    if (words.nword < 1) return;
    // Only the first four characters of a word are compared. The kinds are searched in order, and
    // the first match wins.
    const auto start = [&](int k) { return word_text(line, words, k).substr(0, 4); };
    const StoredRecord* kind = nullptr;
    for (const StoredRecord& k : kinds) {
        if (start(1) == k.keyword && (k.option.empty() || (words.nword >= 2 && start(2) == k.option))) {
            kind = &k;
            break;
        }
    }
    if (kind == nullptr) return;
    const int first = kind->option.empty() ? 2 : 3;
    if (kind->values == "s") {
        if (words.nword < first) return;
        const std::string_view card = words_text(line, words, first, words.nword);
        if (is_group_name(card)) return;
        const SymmetryCardReading reading = parse_symmetry_card(card, cards);
        if (reading.fault == SymmetryCardReading::Fault::none && reading.invalid.empty()) return;
        reader.refuse_damaged("the symmetry operator \"" + std::string(card) + "\" does not read (" +
                              symmetry_fault(reading) + ")");
    }
    // There is one letter per word: 'i' reads as an integer and any other letter as a real. A
    // trailing '*' repeats the last letter for every further word, so "ir*" over words 2 to 5
    // checks i, r, r, r. Without '*', words beyond the letters are not checked. "*" alone checks
    // nothing.
    const std::string_view letters = kind->values;
    const bool repeated = letters.ends_with('*');
    const std::size_t given = repeated ? letters.size() - 1 : letters.size();
    for (int k = first; k <= words.nword; ++k) {
        const auto at = static_cast<std::size_t>(k - first);
        if (at >= given && !(repeated && given > 0)) break;
        const char letter = letters[std::min(at, given - 1)];
        const std::string_view word = word_text(line, words, k);
        if (!reads_as_number(word, letter == 'i')) refuse_stored_word(reader, k, word);
    }
}

void refuse_stored_word(const MapFileReader& reader, int k, std::string_view word) {
    std::string what = "word " + std::to_string(k) + ", \"";
    what.append(word).append(is_beyond_single_precision(word) ? "\", is beyond single precision"
                                                              : "\", does not read as a number");
    reader.refuse_damaged(what);
}

// std::get throws std::bad_variant_access if the field holds a different alternative.
int field_integer(const FormatField& field) { return static_cast<int>(std::get<long long>(field)); }

real field_real(const FormatField& field) { return static_cast<real>(std::get<double>(field)); }

void read_map_sections(MapFileReader& reader, const SectionSizes& sizes,
                       const std::function<void(int, int, int, int)>& store) {
    std::vector<FormatField> values;
    const std::string of_sections = " (of " + std::to_string(sizes.sections) + ")";
    const std::string of_rows = " (of " + std::to_string(sizes.down) + ")";
    // Values are stored section by section, then row by row, then column by column within a row.
    // `locate` names the place that any error in the row will report.
    for (int s = 1; s <= sizes.sections; ++s) {
        for (int r = 1; r <= sizes.down; ++r) {
            reader.locate("in row " + std::to_string(r) + of_rows + " of section " + std::to_string(s) + of_sections);
            for (int first = 1; first <= sizes.across; first += map_values_per_line) {
                // Each row is split into lines of at most map_values_per_line values. For example,
                // 40 columns at 31 per line read 31 values and then 9.
                const int count = std::min(map_values_per_line, sizes.across - first + 1);
                reader.row_values(static_cast<std::size_t>(count), values);
                for (int c = first; c < first + count; ++c)
                    store(c, r, s, field_integer(values[static_cast<std::size_t>(c - first)]));
            }
        }
        // One header record stands between consecutive sections. None follows the last section.
        if (s < sizes.sections) {
            // The header's empty records are passed over: its one record that is not blank.
            reader.locate("in the header of section " + std::to_string(s + 1) + of_sections);
            reader.next();
        }
    }
}

void write_map_row(std::ostream& out, int row, std::span<const int> values) {
    std::string text;
    append_map_row(text, row, values);
    out << text;
}

namespace {

/// Writes `value` as an I field of `width` columns from `field` on: right-justified, or asterisks
/// where it needs more columns. Returns the column after the field.
char* put_integer_field(char* field, int value, std::ptrdiff_t width) {
    // Digits are written from the right until the magnitude runs out or the field is full. For
    // example, -123 in four columns gives "-123". -1234 leaves no room for the sign, and 12345
    // leaves a digit over, so both give "****".
    char* const end = field + width;
    char* at = end;
    // The magnitude as unsigned, so that the most negative int has one too.
    unsigned magnitude = value < 0 ? 0u - static_cast<unsigned>(value) : static_cast<unsigned>(value);
    do {
        *--at = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0 && at > field);
    if (magnitude != 0 || (value < 0 && at == field)) {
        std::fill(field, end, '*');
        return end;
    }
    if (value < 0) *--at = '-';
    std::fill(field, at, ' ');
    return end;
}

}  // namespace

void append_map_row(std::string& text, int row, std::span<const int> values) {
    constexpr std::ptrdiff_t row_width = 5;
    constexpr std::ptrdiff_t value_width = 4;
    // The longest line: six columns before the values, 31 values and the end of the line.
    std::array<char, 6 + value_width * map_values_per_line + 1> line{};
    const std::size_t size = values.size();
    const auto per_line = static_cast<std::size_t>(map_values_per_line);
    // The `first == 0` test makes a row with no values still write one line carrying its label.
    // Continuation lines leave the label columns blank, so 40 values give the label plus 31
    // values, then blanks plus 9.
    for (std::size_t first = 0; first < size || first == 0; first += per_line) {
        char* at = line.data();
        *at++ = ' ';
        if (first == 0) {
            at = put_integer_field(at, row, row_width);
        } else {
            at = std::fill_n(at, row_width, ' ');
        }
        for (std::size_t c = first; c < std::min(first + per_line, size); ++c)
            at = put_integer_field(at, values[c], value_width);
        *at++ = '\n';
        text.append(line.data(), static_cast<std::size_t>(at - line.data()));
    }
}

}  // namespace foundations

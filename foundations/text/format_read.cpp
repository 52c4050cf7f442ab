// The format engine's input: a parsed format run over input records, giving the fields of a
// read list, or the end of the input, or the field that does not read.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <optional>
#include <utility>

#include "foundations/text/format.hpp"
#include "foundations/text/format_program.hpp"

namespace foundations {

namespace {

using namespace format_engine;

// ---------------------------------------------------------------------------------------------
// Input fields

// Characters of a field of `width` columns; columns past the end of the record read as blanks.
struct FieldText {
    std::string_view visible;
    std::size_t width;
    char operator[](std::size_t i) const { return i < visible.size() ? visible[i] : ' '; }
};

FieldText field_at(std::string_view record, std::size_t position, std::size_t width) {
    if (position >= record.size()) return {{}, width};
    return {{record.data() + position, std::min(width, record.size() - position)}, width};
}

// Iw: optional sign and digits. Blanks are ignored (BN) or, after the first non-blank, zeros
// (BZ); the blanks that pad a short record are always ignored. An all-blank field is 0; a sign
// without digits does not read. The value must fit 32 bits.
bool parse_integer(const FieldText& field, bool blank_zero, long long& value) {
    bool negative = false;
    bool started = false;  // a sign or digit has been seen
    bool any_digit = false;
    unsigned long long magnitude = 0;
    for (char c : field.visible) {
        if (c == ' ') {
            if (!blank_zero || !started) continue;
            c = '0';
        }
        if (c == '+' || c == '-') {
            if (started) return false;
            negative = c == '-';
            started = true;
        } else if (is_digit(c)) {
            started = any_digit = true;
            magnitude = magnitude * 10 + static_cast<unsigned>(c - '0');
            if (magnitude > 2147483648ULL) return false;
        } else {
            return false;
        }
    }
    if (started && !any_digit) return false;
    if (!negative && magnitude > 2147483647ULL) return false;
    value = negative ? -static_cast<long long>(magnitude) : static_cast<long long>(magnitude);
    return true;
}

// At most 15 digits are an exact double, and so is 10^k up to k = 22: one multiplication or
// division of the two then rounds correctly, as from_chars does (Clinger, PLDI 1990).
constexpr unsigned long long exact_mantissa = 999'999'999'999'999ULL;
constexpr long long exact_powers = 22;

double exact_scaled(unsigned long long mantissa, long long scale) {
    static constexpr std::array<double, exact_powers + 1> powers_of_ten{
        1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
    const auto m = static_cast<double>(mantissa);
    return scale < 0 ? m / powers_of_ten[static_cast<std::size_t>(-scale)]
                     : m * powers_of_ten[static_cast<std::size_t>(scale)];
}

// The common shape of an F field, [sign] digits [. digits] between blanks, read as parse_real
// reads it; false for anything else (an exponent, a lone sign or point, more digits than a
// double holds exactly), which parse_real then reads the long way.
bool parse_plain_real(const FieldText& field, int decimals, bool blank_zero, double& value) {
    bool negative = false;
    bool started = false;  // a sign, digit or point has been seen
    bool point = false;
    bool any_digit = false;
    long long fraction_digits = 0;
    unsigned long long mantissa = 0;
    for (char c : field.visible) {
        if (c == ' ') {
            if (!blank_zero || !started) continue;
            c = '0';
        }
        if (is_digit(c)) {
            mantissa = mantissa * 10 + static_cast<unsigned>(c - '0');
            if (mantissa > exact_mantissa) return false;
            any_digit = started = true;
            if (point) ++fraction_digits;
        } else if (c == '.' && !point) {
            point = started = true;
        } else if ((c == '+' || c == '-') && !started) {
            negative = c == '-';
            started = true;
        } else {
            return false;
        }
    }
    if (!started) {  // all blank
        value = 0;
        return true;
    }
    if (!any_digit) return false;
    const long long scale = -(point ? fraction_digits : static_cast<long long>(decimals));
    if (scale < -exact_powers || scale > exact_powers) return false;
    const double magnitude = exact_scaled(mantissa, scale);
    value = negative ? -magnitude : magnitude;
    return true;
}

// Fw.d and Ew.d: [sign] digits [. digits] [exponent], the exponent being a letter E or D
// (either case) with an optional sign, or a sign alone ("1.5+02"), followed by digits. Without
// a point the value is the digits times 10^-d. Blanks as for parse_integer. An all-blank field is
// 0; a field needs at least one digit before the exponent.
bool parse_real(const FieldText& field, int decimals, bool blank_zero, double& value) {
    if (parse_plain_real(field, decimals, blank_zero, value)) return true;
    enum class Part { before, mantissa, exponent_sign, exponent };
    Part part = Part::before;
    bool negative = false;
    bool point = false;
    int fraction_digits = 0;
    bool exponent_negative = false;
    bool exponent_digit = false;
    long long exponent = 0;
    std::array<char, max_width + 24> digits;  // mantissa digits from the first non-zero one
    std::size_t count = 0;
    bool any_digit = false;
    for (char c : field.visible) {
        if (c == ' ') {
            if (!blank_zero || part == Part::before) continue;
            c = '0';
        }
        switch (part) {
            case Part::before:
                if (c == '+' || c == '-') {
                    negative = c == '-';
                    part = Part::mantissa;
                    continue;
                }
                part = Part::mantissa;
                [[fallthrough]];
            case Part::mantissa:
                if (is_digit(c)) {
                    any_digit = true;
                    if (point) ++fraction_digits;
                    if (count > 0 || c != '0') digits[count++] = c;
                    continue;
                }
                if (c == '.' && !point) {
                    point = true;
                    continue;
                }
                if (!any_digit) return false;
                if (c == 'E' || c == 'e' || c == 'D' || c == 'd') {
                    part = Part::exponent_sign;
                    continue;
                }
                if (c == '+' || c == '-') {
                    exponent_negative = c == '-';
                    part = Part::exponent;
                    continue;
                }
                return false;
            case Part::exponent_sign:
                part = Part::exponent;
                if (c == '+' || c == '-') {
                    exponent_negative = c == '-';
                    continue;
                }
                [[fallthrough]];
            case Part::exponent:
                if (!is_digit(c)) return false;
                exponent_digit = true;
                exponent = std::min<long long>(exponent * 10 + (c - '0'), 1'000'000);
                continue;
        }
    }
    if (part == Part::before) {  // all blank
        value = 0;
        return true;
    }
    if (!any_digit) return false;
    if ((part == Part::exponent_sign || part == Part::exponent) && !exponent_digit) return false;
    if (count == 0) {
        value = negative ? -0.0 : 0.0;
        return true;
    }
    const long long scale = (exponent_negative ? -exponent : exponent) - (point ? fraction_digits : decimals);
    if (count <= 15 && scale >= -exact_powers && scale <= exact_powers) {
        unsigned long long mantissa = 0;
        for (std::size_t i = 0; i < count; ++i) mantissa = mantissa * 10 + static_cast<unsigned>(digits[i] - '0');
        const double magnitude = exact_scaled(mantissa, scale);
        value = negative ? -magnitude : magnitude;
        return true;
    }
    char* end = digits.data() + count;
    *end++ = 'e';
    end = std::to_chars(end, digits.data() + digits.size(), scale).ptr;
    double magnitude = 0;
    const auto result = std::from_chars(digits.data(), end, magnitude, std::chars_format::scientific);
    if (result.ec == std::errc::result_out_of_range) {
        if (static_cast<long long>(count) + scale > 0) return false;  // overflow
        magnitude = 0;                                                // underflow reads as zero
    } else if (result.ec != std::errc() || !std::isfinite(magnitude)) {
        return false;
    }
    value = negative ? -magnitude : magnitude;
    return true;
}

// The descriptors that only move within a record or set the blank mode, as every read walks
// them: X, T, TL, $, BN and BZ.
void move_within_record(const Instruction& in, std::size_t& position, bool& blank_zero) {
    switch (in.op) {
        case Op::skip:
            position += static_cast<std::size_t>(in.width);
            break;
        case Op::tab:
            position = static_cast<std::size_t>(in.width - 1);
            break;
        case Op::tab_left:
            position = position > static_cast<std::size_t>(in.width) ? position - static_cast<std::size_t>(in.width)
                                                                     : 0;
            break;
        case Op::blank_null:
            blank_zero = false;
            break;
        case Op::blank_zero:
            blank_zero = true;
            break;
        default:  // $ and everything else: no move
            break;
    }
}

// The places of the first `count` fields: the walk of run_input over the program without a record,
// giving up at whatever would read something other than a number or leave the first record.
std::optional<std::vector<FieldPlace>> find_places(const FormatProgram& program, std::size_t count) {
    std::vector<FieldPlace> places;
    GroupCounters groups;
    std::size_t position = 0;
    bool blank_zero = false;
    std::size_t pc = 0;
    const auto& code = program.code;
    for (;;) {
        if (pc == code.size()) {
            if (places.size() == count) return places;
            return std::nullopt;  // a reversion to the next record, or no data descriptor
        }
        const Instruction& in = code[pc++];
        switch (in.op) {
            case Op::integer:
            case Op::fixed:
            case Op::exponent:
                for (int r = 0; r < in.repeat; ++r) {
                    if (places.size() == count) return places;
                    const auto width = static_cast<std::size_t>(in.width);
                    places.push_back({in.op == Op::integer, position, width, in.digits, blank_zero});
                    position += width;
                }
                break;
            case Op::text:
            case Op::literal:
            case Op::slash:
                return std::nullopt;
            case Op::colon:
                if (places.size() == count) return places;
                break;
            case Op::skip:
            case Op::tab:
            case Op::tab_left:
            case Op::dollar:
            case Op::blank_null:
            case Op::blank_zero:
                move_within_record(in, position, blank_zero);
                break;
            case Op::group_begin:
            case Op::group_end:
                pc = groups.step(in, pc);
                break;
        }
    }
}

// "F8.2": the descriptor of a field.
std::string describe_descriptor(const Instruction& in) {
    std::string text = descriptor_name(in.op);
    if (in.width > 0) text += std::to_string(in.width);
    if (in.op == Op::fixed || in.op == Op::exponent) {
        text += '.';
        text += std::to_string(in.digits);
    }
    return text;
}

std::string describe_columns(std::size_t position, std::size_t width) {
    return "columns " + std::to_string(position + 1) + "-" + std::to_string(position + width);
}

// The reads' observer of the fields they take: none.
struct IgnoreFields {
    void operator()(const Instruction&, std::size_t, std::size_t, std::size_t, bool) const {}
};

// Runs the program over input records. `next_record(view)` makes `view` the next record and
// returns false at the end of the input. True when the list was read; else `on_failure` has been
// given the status that says why (the end of the input or an error), and `fields` holds the fields
// read before it. (The throwing reads pass a sink that throws, so a read that succeeds builds no
// status.) `on_field(descriptor, position, width, record, blank_zero)` sees each field before it
// is read.
template <class NextRecord, class OnFailure, class OnField = IgnoreFields>
bool run_input(const FormatProgram& program, const std::string& text, std::string_view record,
               NextRecord&& next_record, std::size_t count, std::span<const std::size_t> text_lengths,
               std::vector<FormatField>& fields, OnFailure&& on_failure, OnField&& on_field = {}) {
    fields.clear();
    GroupCounters groups;
    std::size_t position = 0;
    std::size_t record_number = 1;
    std::size_t texts = 0;  // character items read so far
    bool blank_zero = false;
    bool read_any = false;  // a field was read since the start or the last reversion
    auto new_record = [&] {
        if (!next_record(record)) return false;
        ++record_number;
        position = 0;
        return true;
    };
    auto end_of_input = [&] {
        on_failure(FormatReadStatus::end_of_input("format \"" + text + "\": end of input after " +
                                                  std::to_string(fields.size()) + " of " +
                                                  std::to_string(count) + " fields"));
        return false;
    };
    // The field after the last one read does not read: `what` in full, `detail` in short.
    auto fail = [&](const std::string& what, const std::string& detail) {
        on_failure(FormatReadStatus::error("format \"" + text + "\"" + what, fields.size() + 1, record_number,
                                           detail));
        return false;
    };
    auto unreadable = [&](const Instruction& in, std::size_t width, std::string_view why) {
        const FieldText field = field_at(record, position, width);
        const std::string quoted = " \"" + std::string(field.visible) + "\" " + std::string(why);
        return fail(": field " + std::to_string(fields.size() + 1) + " (" + describe_descriptor(in) +
                        ", record " + std::to_string(record_number) + ", " +
                        describe_columns(position, width) + ")" + quoted,
                    describe_descriptor(in) + ", " + describe_columns(position, width) + "," + quoted);
    };
    std::size_t pc = 0;
    const auto& code = program.code;
    for (;;) {
        if (pc == code.size()) {
            if (fields.size() == count) return true;
            if (!read_any)
                return fail(" has no data edit descriptor for the remaining " +
                                std::to_string(count - fields.size()) + " fields",
                            "the format has no data edit descriptor for it");
            if (!new_record()) return end_of_input();
            pc = program.reversion;
            read_any = false;
            continue;
        }
        const Instruction& in = code[pc++];
        switch (in.op) {
            case Op::integer:
            case Op::fixed:
            case Op::exponent:
            case Op::text:
                for (int r = 0; r < in.repeat; ++r) {
                    if (fields.size() == count) return true;
                    std::size_t width = static_cast<std::size_t>(in.width);
                    if (in.op == Op::text) {
                        const bool has_length = texts < text_lengths.size();
                        const std::size_t length = has_length ? text_lengths[texts] : width;
                        if (width == 0) {
                            if (!has_length) return unreadable(in, 0, "has no width and no text length");
                            width = length;
                        }
                        on_field(in, position, width, record_number, blank_zero);
                        const FieldText field = field_at(record, position, width);
                        std::string value;
                        if (width >= length) {
                            value.reserve(length);
                            for (std::size_t i = width - length; i < width; ++i) value += field[i];
                        } else {
                            value.reserve(length);
                            for (std::size_t i = 0; i < width; ++i) value += field[i];
                            value.append(length - width, ' ');
                        }
                        fields.emplace_back(std::move(value));
                        ++texts;
                    } else if (in.op == Op::integer) {
                        on_field(in, position, width, record_number, blank_zero);
                        long long value = 0;
                        if (!parse_integer(field_at(record, position, width), blank_zero, value))
                            return unreadable(in, width, "does not read as an integer");
                        fields.emplace_back(value);
                    } else {
                        on_field(in, position, width, record_number, blank_zero);
                        double value = 0;
                        if (!parse_real(field_at(record, position, width), in.digits, blank_zero, value))
                            return unreadable(in, width, "does not read as a real number");
                        fields.emplace_back(value);
                    }
                    position += width;
                    read_any = true;
                }
                break;
            case Op::literal:
                return fail(": a character constant cannot be read", "a character constant cannot be read");
            case Op::slash:
                for (int r = 0; r < in.repeat; ++r) {
                    if (!new_record()) return end_of_input();
                }
                break;
            case Op::colon:
                if (fields.size() == count) return true;
                break;
            case Op::skip:
            case Op::tab:
            case Op::tab_left:
            case Op::dollar:
            case Op::blank_null:
            case Op::blank_zero:
                move_within_record(in, position, blank_zero);
                break;
            case Op::group_begin:
            case Op::group_end:
                pc = groups.step(in, pc);
                break;
        }
    }
}

// The throwing reads' sink: the exception for a status that is not a record read.
[[noreturn]] void throw_failure(FormatReadStatus&& status) {
    if (status.is_error())
        throw FormatReadError(status.message, status.field, status.record, std::move(status.detail));
    throw FormatEndOfInput(status.message);
}

// The status-returning reads' sink.
struct KeepStatus {
    FormatReadStatus& status;
    void operator()(FormatReadStatus&& failure) const { status = std::move(failure); }
};

// Reads the list from the records `next` supplies (RecordSource or RecordViewSource); false,
// after `on_failure`, when it cannot.
template <class Source, class OnFailure>
bool read_from_source(const FormatProgram& program, const std::string& text, const Source& next,
                      std::size_t count, std::vector<FormatField>& fields,
                      std::span<const std::size_t> text_lengths, OnFailure&& on_failure) {
    auto current = next();
    if (!current) {
        fields.clear();
        on_failure(FormatReadStatus::end_of_input("format \"" + text + "\": end of input"));
        return false;
    }
    auto next_record = [&](std::string_view& record) {
        current = next();
        if (!current) return false;
        record = *current;
        return true;
    };
    return run_input(program, text, *current, next_record, count, text_lengths, fields, on_failure);
}

// Reads the list from `record` alone.
template <class OnFailure>
bool read_from_record(const FormatProgram& program, const std::string& text, std::string_view record,
                      std::size_t count, std::vector<FormatField>& fields,
                      std::span<const std::size_t> text_lengths, OnFailure&& on_failure) {
    return run_input(
        program, text, record, [](std::string_view&) { return false; }, count, text_lengths, fields,
        on_failure);
}

}  // namespace

FormatReadStatus Format::try_read(const RecordSource& next, std::size_t count,
                                  std::vector<FormatField>& fields,
                                  std::span<const std::size_t> text_lengths) const {
    FormatReadStatus status;
    read_from_source(*program_, text_, next, count, fields, text_lengths, KeepStatus{status});
    return status;
}

FormatReadStatus Format::try_read_views(const RecordViewSource& next, std::size_t count,
                                        std::vector<FormatField>& fields,
                                        std::span<const std::size_t> text_lengths) const {
    FormatReadStatus status;
    read_from_source(*program_, text_, next, count, fields, text_lengths, KeepStatus{status});
    return status;
}

FormatReadStatus Format::try_read_record(std::string_view record, std::size_t count,
                                         std::vector<FormatField>& fields,
                                         std::span<const std::size_t> text_lengths) const {
    FormatReadStatus status;
    read_from_record(*program_, text_, record, count, fields, text_lengths, KeepStatus{status});
    return status;
}

void Format::read(const RecordSource& next, std::size_t count, std::vector<FormatField>& fields,
                  std::span<const std::size_t> text_lengths) const {
    read_from_source(*program_, text_, next, count, fields, text_lengths, throw_failure);
}

void Format::read_record(std::string_view record, std::size_t count, std::vector<FormatField>& fields,
                         std::span<const std::size_t> text_lengths) const {
    read_from_record(*program_, text_, record, count, fields, text_lengths, throw_failure);
}

std::optional<std::vector<FieldPlace>> Format::find_field_places(std::size_t count) const {
    return find_places(*program_, count);
}

std::optional<std::vector<ReadPlace>> Format::find_read_places(std::size_t count,
                                                               std::span<const std::size_t> text_lengths) const {
    // The read itself, over blank records: blanks read as every field, and where the format takes
    // its fields does not depend on what the records hold.
    std::vector<ReadPlace> places;
    const auto note = [&places](const Instruction& in, std::size_t position, std::size_t width, std::size_t record,
                                bool blank_zero) {
        const bool number = in.op != Op::text;
        places.push_back({places.size() + 1, record,
                          FieldPlace{in.op == Op::integer, position, width, number ? in.digits : 0, blank_zero}, number,
                          describe_descriptor(in)});
    };
    std::vector<FormatField> fields;
    FormatReadStatus status;
    const auto blank = [](std::string_view& record) {
        record = {};
        return true;
    };
    if (!run_input(*program_, text_, std::string_view(), blank, count, text_lengths, fields, KeepStatus{status}, note))
        return std::nullopt;
    return places;
}

bool read_numbers_at(std::string_view record, std::span<const FieldPlace> places, std::span<double> values) {
    for (std::size_t i = 0; i < places.size(); ++i) {
        const FieldPlace& place = places[i];
        const FieldText field = field_at(record, place.position, place.width);
        if (place.is_integer) {
            long long value = 0;
            if (!parse_integer(field, place.blank_zero, value)) return false;
            values[i] = static_cast<double>(value);
        } else if (!parse_real(field, place.decimals, place.blank_zero, values[i])) {
            return false;
        }
    }
    return true;
}

std::vector<FormatField> Format::read(const RecordSource& next, std::size_t count) const {
    std::vector<FormatField> fields;
    read(next, count, fields);
    return fields;
}

std::vector<FormatField> Format::read_record(std::string_view record, std::size_t count) const {
    std::vector<FormatField> fields;
    read_record(record, count, fields);
    return fields;
}

}  // namespace foundations

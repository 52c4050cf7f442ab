// The format engine's output: a parsed format run over a list of values, giving records whose
// fields follow the rules of the Fortran run time.
#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <memory_resource>
#include <optional>
#include <ostream>
#include <stdexcept>

#include "foundations/text/format.hpp"
#include "foundations/text/format_program.hpp"

namespace foundations {

namespace {

using namespace format_engine;

// ---------------------------------------------------------------------------------------------
// Output fields. Each writes exactly `field.size()` characters.

void fill(std::span<char> field, char c) {
    std::fill(field.begin(), field.end(), c);
}

// Right-justifies `parts` (concatenated) in the field, or fills it with asterisks if too long.
void right_justify(std::span<char> field, std::initializer_list<std::string_view> parts) {
    std::size_t length = 0;
    for (auto part : parts) length += part.size();
    if (length > field.size()) return fill(field, '*');
    auto out = field.begin() + static_cast<std::ptrdiff_t>(field.size() - length);
    std::fill(field.begin(), out, ' ');
    for (auto part : parts) out = std::copy(part.begin(), part.end(), out);
}

// Infinity and NaN as the Fortran run time writes them: "Infinity" when it fits, else "Inf".
void nonfinite_field(std::span<char> field, double value) {
    const std::size_t w = field.size();
    if (w < 3) return fill(field, '*');
    if (std::isnan(value)) return right_justify(field, {"NaN"});
    const bool negative = value < 0;
    if (negative && w == 3) return fill(field, '*');
    const std::string_view word = w > (negative ? 8u : 7u) ? "Infinity" : "Inf";
    right_justify(field, {negative ? "-" : "", word});
}

// Iw and Iw.m: at least m digits (zeros in front); Iw.0 writes a zero as blanks.
void integer_field(std::span<char> field, long long value, int minimum_digits) {
    const unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    std::array<char, 24> digits{};
    std::size_t length = static_cast<std::size_t>(
        std::to_chars(digits.data(), digits.data() + digits.size(), magnitude).ptr - digits.data());
    if (minimum_digits == 0 && magnitude == 0) length = 0;
    const std::size_t shown = std::max(length, static_cast<std::size_t>(std::max(minimum_digits, 0)));
    if ((value < 0) + shown > field.size()) return fill(field, '*');
    fill(field, ' ');
    auto end = field.end();
    std::copy_backward(digits.begin(), digits.begin() + static_cast<std::ptrdiff_t>(length), end);
    std::fill(end - static_cast<std::ptrdiff_t>(shown), end - static_cast<std::ptrdiff_t>(length), '0');
    if (value < 0) *(end - static_cast<std::ptrdiff_t>(shown) - 1) = '-';
}

// Fw.d: the exact binary value rounded to d decimals, ties to even (as the C library and the
// Fortran run time do). The sign of a negative value that rounds to zero is kept ("-0.00"). The
// zero before the point of |x| < 1 is dropped when the field has no room for it.
void fixed_field(std::span<char> field, double value, int decimals) {
    if (!std::isfinite(value)) return nonfinite_field(field, value);
    std::array<char, 2 * max_width + 360> buffer;
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), std::fabs(value),
                                      std::chars_format::fixed, decimals);
    if (result.ec != std::errc()) return fill(field, '*');
    const std::string_view text(buffer.data(), static_cast<std::size_t>(result.ptr - buffer.data()));
    const std::size_t d = static_cast<std::size_t>(decimals);
    std::string_view whole = d > 0 ? text.substr(0, text.size() - d - 1) : text;
    const std::string_view fraction = d > 0 ? text.substr(text.size() - d) : std::string_view();
    const bool negative = std::signbit(value);
    if (whole == "0" && d > 0 && negative + whole.size() + 1 + d > field.size()) whole = {};
    right_justify(field, {negative ? "-" : "", whole, ".", fraction});
}

// Ew.d and Ew.dEe: 0.ddddE+xx with d significant digits; without Ee an exponent of three
// digits drops the letter ("0.1000+101"). The zero before the point goes first when tight.
void exponent_field(std::span<char> field, double value, int digits, int exponent_digits) {
    if (!std::isfinite(value)) return nonfinite_field(field, value);
    std::array<char, max_width + 40> buffer;
    std::array<char, max_width + 1> mantissa;
    int exponent = 0;
    const double magnitude = std::fabs(value);
    if (magnitude == 0) {
        std::fill_n(mantissa.begin(), digits, '0');
    } else {
        const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), magnitude,
                                          std::chars_format::scientific, digits - 1);
        if (result.ec != std::errc()) return fill(field, '*');
        // buffer holds "D.DDDe+XX" (or "De+XX" for one digit).
        const char* p = buffer.data();
        mantissa[0] = *p++;
        if (*p == '.') ++p;
        for (int i = 1; i < digits; ++i) mantissa[static_cast<std::size_t>(i)] = *p++;
        ++p;  // 'e'
        std::from_chars(*p == '+' ? p + 1 : p, result.ptr, exponent);
        exponent += 1;
    }
    std::array<char, max_width + 4> exponent_text;
    std::size_t exponent_length = 0;
    const unsigned magnitude_exponent = static_cast<unsigned>(exponent < 0 ? -exponent : exponent);
    std::array<char, 8> exponent_digits_text{};
    const std::size_t exponent_digit_count = static_cast<std::size_t>(
        std::to_chars(exponent_digits_text.data(), exponent_digits_text.data() + exponent_digits_text.size(),
                      magnitude_exponent)
            .ptr -
        exponent_digits_text.data());
    std::size_t width_of_exponent;
    bool with_letter = true;
    if (exponent_digits == 0) {
        if (magnitude_exponent <= 99) {
            width_of_exponent = 2;
        } else if (magnitude_exponent <= 999) {
            width_of_exponent = 3;
            with_letter = false;
        } else {
            return fill(field, '*');
        }
    } else {
        width_of_exponent = static_cast<std::size_t>(exponent_digits);
        if (exponent_digit_count > width_of_exponent) return fill(field, '*');
    }
    if (with_letter) exponent_text[exponent_length++] = 'E';
    exponent_text[exponent_length++] = exponent < 0 ? '-' : '+';
    for (std::size_t i = exponent_digit_count; i < width_of_exponent; ++i)
        exponent_text[exponent_length++] = '0';
    for (std::size_t i = 0; i < exponent_digit_count; ++i)
        exponent_text[exponent_length++] = exponent_digits_text[i];

    const bool negative = std::signbit(value);
    const std::size_t d = static_cast<std::size_t>(digits);
    const bool room_for_zero = negative + 2 + d + exponent_length <= field.size();
    right_justify(field, {negative ? "-" : "",
                          room_for_zero ? "0." : ".",
                          {mantissa.data(), d},
                          {exponent_text.data(), exponent_length}});
}

// ---------------------------------------------------------------------------------------------
// Output records

// Builds records in `out`. Positioning (X, T, TL) only moves the column; the record grows
// with blanks when a later field is written beyond its end, so trailing positioning adds no
// blanks. A field written left of the end replaces what was there.
class RecordWriter {
  public:
    explicit RecordWriter(std::pmr::string& out) : out_(out), start_(out.size()) {}

    void put(std::string_view field) {
        const std::size_t at = start_ + column_;
        if (at > out_.size()) out_.append(at - out_.size(), ' ');
        const std::size_t overlap = std::min(field.size(), out_.size() - at);
        out_.replace(at, overlap, field.substr(0, overlap));
        out_.append(field.substr(overlap));
        column_ += field.size();
    }

    void move_right(std::size_t n) { column_ += n; }
    void move_left(std::size_t n) { column_ = column_ > n ? column_ - n : 0; }
    void move_to(std::size_t column) { column_ = column; }

    void end_record() {
        out_ += '\n';
        start_ = out_.size();
        column_ = 0;
    }

  private:
    std::pmr::string& out_;
    std::size_t start_;
    std::size_t column_ = 0;
};
[[noreturn]] void wrong_value(const std::string& text, Op op, std::size_t item) {
    throw std::logic_error("format \"" + text + "\": value " + std::to_string(item + 1) +
                           " does not suit the " + descriptor_name(op) + " edit descriptor");
}

// Integers given to F or E are converted exactly; any other mismatch of value and descriptor
// (a real or text for I, a number for A, a text for F or E) is a programming error. False when
// the value is a number too wide for its field, which is then filled with asterisks.
bool write_value(RecordWriter& record, const Instruction& in, const FormatValue& value,
                 const std::string& text, std::size_t item) {
    std::array<char, max_width> buffer;
    const std::span<char> field(buffer.data(), static_cast<std::size_t>(in.width));
    const auto& v = value.value();
    switch (in.op) {
        case Op::integer:
            if (!std::holds_alternative<long long>(v)) wrong_value(text, in.op, item);
            integer_field(field, std::get<long long>(v), in.digits);
            break;
        case Op::fixed:
        case Op::exponent: {
            double x;
            if (const auto* i = std::get_if<long long>(&v)) {
                x = static_cast<double>(*i);
            } else if (const auto* r = std::get_if<double>(&v)) {
                x = *r;
            } else {
                wrong_value(text, in.op, item);
            }
            if (in.op == Op::fixed) {
                fixed_field(field, x, in.digits);
            } else {
                exponent_field(field, x, in.digits, in.exponent);
            }
            break;
        }
        case Op::text: {
            const auto* s = std::get_if<std::string>(&v);
            if (!s) wrong_value(text, in.op, item);
            const std::string_view str(*s);
            const std::size_t w = static_cast<std::size_t>(in.width);
            if (w == 0) {
                record.put(str);
                return true;
            }
            if (str.size() >= w) {
                record.put(str.substr(0, w));
                return true;
            }
            fill(field.first(w - str.size()), ' ');
            std::copy(str.begin(), str.end(), field.begin() + static_cast<std::ptrdiff_t>(w - str.size()));
            record.put({field.data(), field.size()});
            return true;
        }
        default:
            return true;
    }
    record.put({field.data(), field.size()});
    // A number's field holds at least one character other than '*' whenever the number fits.
    return std::any_of(field.begin(), field.end(), [](char c) { return c != '*'; });
}

/// Writes `values` through `program` into `out`; `unfit`, when given, receives the place in
/// `values` of the first number too wide for its field.
void run_output(const FormatProgram& program, const std::string& text, std::span<const FormatValue> values,
                std::pmr::string& out, std::optional<std::size_t>* unfit = nullptr) {
    RecordWriter record(out);
    GroupCounters groups;
    std::size_t next = 0;
    bool written = false;  // a value went out since the start or the last reversion
    bool keep_open = false;
    bool finished = false;
    std::size_t pc = 0;
    const auto& code = program.code;
    while (!finished) {
        if (pc == code.size()) {
            if (next == values.size()) break;
            if (!written)
                throw std::logic_error("format \"" + text +
                                       "\" has no data edit descriptor for the remaining " +
                                       std::to_string(values.size() - next) + " values");
            record.end_record();
            pc = program.reversion;
            written = false;
            continue;
        }
        const Instruction& in = code[pc++];
        if (is_data_descriptor(in.op)) {
            for (int r = 0; r < in.repeat && !finished; ++r) {
                finished = next == values.size();
                if (!finished) {
                    if (!write_value(record, in, values[next], text, next) && unfit != nullptr && !*unfit)
                        *unfit = next;
                    ++next;
                    written = true;
                }
            }
            continue;
        }
        switch (in.op) {
            case Op::literal:
                record.put(std::string_view(program.literals).substr(in.link, in.length));
                break;
            case Op::skip:
                record.move_right(static_cast<std::size_t>(in.width));
                break;
            case Op::tab:
                record.move_to(static_cast<std::size_t>(in.width - 1));
                break;
            case Op::tab_left:
                record.move_left(static_cast<std::size_t>(in.width));
                break;
            case Op::slash:
                for (int r = 0; r < in.repeat; ++r) record.end_record();
                break;
            case Op::colon:
                finished = next == values.size();
                break;
            case Op::dollar:
                keep_open = true;
                break;
            case Op::group_begin:
            case Op::group_end:
                pc = groups.step(in, pc);
                break;
            default:  // BN, BZ, and the data descriptors handled above
                break;
        }
    }
    if (!keep_open) record.end_record();
}

/// Where the records of one write are built: on the stack for the usual listing line or two,
/// taking heap storage only for longer output, so that a listing costs no allocation per line.
class RecordSpace {
  public:
    RecordSpace() : resource_(stack_.data(), stack_.size()), text_(&resource_) {
        text_.reserve(usual_length);
    }
    std::pmr::string& text() { return text_; }

  private:
    static constexpr std::size_t usual_length = 255;
    std::array<std::byte, 2 * usual_length> stack_;
    std::pmr::monotonic_buffer_resource resource_;
    std::pmr::string text_;
};

}  // namespace

std::string Format::render(std::span<const FormatValue> values) const {
    RecordSpace space;
    run_output(*program_, text_, values, space.text());
    return std::string(space.text());
}

std::string Format::render(std::initializer_list<FormatValue> values) const {
    return render(std::span<const FormatValue>(values.begin(), values.size()));
}

std::optional<std::size_t> Format::find_unfit_value(std::span<const FormatValue> values) const {
    RecordSpace space;
    std::optional<std::size_t> unfit;
    run_output(*program_, text_, values, space.text(), &unfit);
    return unfit;
}

std::optional<std::size_t> Format::find_unfit_value(std::initializer_list<FormatValue> values) const {
    return find_unfit_value(std::span<const FormatValue>(values.begin(), values.size()));
}

void Format::write(std::ostream& out, std::span<const FormatValue> values) const {
    RecordSpace space;
    run_output(*program_, text_, values, space.text());
    out.write(space.text().data(), static_cast<std::streamsize>(space.text().size()));
}

void Format::write(std::ostream& out, std::initializer_list<FormatValue> values) const {
    write(out, std::span<const FormatValue>(values.begin(), values.size()));
}

}  // namespace foundations

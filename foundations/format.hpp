// The format engine: writes values and reads records through Fortran-style edit descriptors
// ("(/, 5x, 'Search Information --', //)", "(3I4, 3F8.2)"), parsed once per Format object.
#pragma once

#include <cstddef>
#include <functional>
#include <initializer_list>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace foundations {

/// A format text that does not parse (unbalanced parentheses, unknown descriptor, absurd width
/// or repeat count). what() says what is wrong.
class FormatError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

/// A record that does not read through its format: a field that is not a number of the
/// descriptor's kind. what() says which field.
class FormatReadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// The end of the input came before the read list was complete.
class FormatEndOfInput : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// One value of an output list: an integer (I), a real (F, E) or a text (A).
class FormatValue {
public:
    FormatValue(int value) : value_(static_cast<long long>(value)) {}
    FormatValue(long value) : value_(static_cast<long long>(value)) {}
    FormatValue(long long value) : value_(value) {}
    FormatValue(unsigned value) : value_(static_cast<long long>(value)) {}
    FormatValue(std::size_t value) : value_(static_cast<long long>(value)) {}
    FormatValue(float value) : value_(static_cast<double>(value)), single_(true) {}
    FormatValue(double value) : value_(value) {}
    FormatValue(const char* value) : value_(std::string(value)) {}
    FormatValue(std::string_view value) : value_(std::string(value)) {}
    FormatValue(const std::string& value) : value_(value) {}

    const std::variant<long long, double, std::string>& value() const { return value_; }
    /// True when the value came from a float: output rounds the float's exact value.
    bool is_single() const { return single_; }

private:
    std::variant<long long, double, std::string> value_;
    bool single_ = false;
};

/// One field read from a record: I gives an integer, F and E a real, A a text.
using FormatField = std::variant<long long, double, std::string>;

/// Supplies the next input record, or nothing at the end of the input.
using RecordSource = std::function<std::optional<std::string>()>;

struct FormatProgram;  // the parsed descriptor list (format.cpp)

/// A parsed format. Construct once (for example as a `static const` at the output statement)
/// and use for any number of writes or reads.
///
/// Output follows the rules of a standard Fortran compiler: repeat counts on descriptors and on
/// parenthesised groups; '/' ends a record; when the list outlasts the format, the current
/// record ends and the format reverts to the last top-level group (with its repeat count);
/// output stops at the first data descriptor with no value left; a value that does not fit
/// fills its field with asterisks; F drops the leading zero of |x| < 1 when the field is tight;
/// rounding is that of the exact binary value, half away from zero. Character fields: Aw right-
/// justifies a shorter text and keeps the leftmost w characters of a longer one. The first
/// character of a record is written unchanged (no carriage control).
///
/// Input: I, F (implied decimal point when the field has none), E, A, nX, '/', repeat counts and
/// groups; blanks are ignored, short records are padded with blanks, an all-blank numeric field
/// reads 0.
class Format {
public:
    /// Parses `text`, which must be enclosed in parentheses. Throws FormatError.
    explicit Format(std::string_view text);
    ~Format();
    Format(Format&&) noexcept;
    Format& operator=(Format&&) noexcept;
    Format(const Format&) = delete;
    Format& operator=(const Format&) = delete;

    const std::string& text() const { return text_; }

    /// The records produced by writing `values`, each ended by a newline.
    std::string render(std::span<const FormatValue> values) const;
    std::string render(std::initializer_list<FormatValue> values = {}) const;

    /// Writes the records of `values` to `out`.
    void write(std::ostream& out, std::span<const FormatValue> values) const;
    void write(std::ostream& out, std::initializer_list<FormatValue> values = {}) const;

    /// Reads `count` fields, taking records from `next` as the format asks for them (one to
    /// start, one more at each '/' and at each reversion). Throws FormatReadError for a field
    /// that does not read (or a data descriptor whose kind cannot take input) and
    /// FormatEndOfInput when `next` runs dry first.
    std::vector<FormatField> read(const RecordSource& next, std::size_t count) const;

    /// The same, reading from a single record; reaching past it is FormatEndOfInput.
    std::vector<FormatField> read_record(std::string_view record, std::size_t count) const;

private:
    std::string text_;
    std::unique_ptr<FormatProgram> program_;
};

}  // namespace foundations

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
#include <utility>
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
/// descriptor's kind. what() says which field; field(), record() and detail() say it in parts
/// for a reader that names the field in its own words.
class FormatReadError : public std::runtime_error {
public:
    FormatReadError(const std::string& message, std::size_t field, std::size_t record, std::string detail)
        : std::runtime_error(message), field_(field), record_(record), detail_(std::move(detail)) {}

    /// The place in the read list (1-based) of the field that did not read.
    std::size_t field() const { return field_; }
    /// The record of this read (1-based: the first record this read took is 1) it stands in.
    std::size_t record() const { return record_; }
    /// What is wrong, without the format text and the field number ("F8.2, columns 13-20,
    /// \"12x.45\" does not read as a real number").
    const std::string& detail() const { return detail_; }

private:
    std::size_t field_;
    std::size_t record_;
    std::string detail_;
};

/// The end of the input came before the read list was complete.
class FormatEndOfInput : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

/// What a reading call found: the read list complete, the end of the input before it was, or a
/// field that does not read (`message` and the parts are what FormatEndOfInput and FormatReadError
/// carry for the throwing reads).
struct FormatReadStatus {
    enum class Outcome { read, end_of_input, error };

    Outcome outcome = Outcome::read;
    std::string message;      ///< end of input or error: the whole message
    std::size_t field = 0;    ///< error: as FormatReadError::field()
    std::size_t record = 0;   ///< error: as FormatReadError::record()
    std::string detail;       ///< error: as FormatReadError::detail()

    bool is_read() const { return outcome == Outcome::read; }
    bool is_end_of_input() const { return outcome == Outcome::end_of_input; }
    bool is_error() const { return outcome == Outcome::error; }

    static FormatReadStatus end_of_input(std::string message) {
        return {Outcome::end_of_input, std::move(message), 0, 0, {}};
    }
    static FormatReadStatus error(std::string message, std::size_t field, std::size_t record, std::string detail) {
        return {Outcome::error, std::move(message), field, record, std::move(detail)};
    }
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

/// Supplies the next input record as a view that stays valid until the next call, or nothing at
/// the end of the input: a reader that keeps its line in a buffer of its own copies no record.
using RecordViewSource = std::function<std::optional<std::string_view>()>;

struct FormatProgram;  // the parsed descriptor list (format_program.hpp)

/// Where a numeric field of a read list stands in its record, as its format places it.
struct FieldPlace {
    bool is_integer = false;   ///< I (else F or E)
    std::size_t position = 0;  ///< first column, counted from 0
    std::size_t width = 0;
    int decimals = 0;          ///< d of F and E: where the point is when the field has none
    bool blank_zero = false;   ///< BZ in force
};

/// Where an item of a read list is taken from: the record of the read holding it and its columns
/// there, as the format places it whatever the records hold.
struct ReadPlace {
    std::size_t field = 0;   ///< place in the read list, 1-based
    std::size_t record = 1;  ///< the record of the read (1 for the first record the read takes)
    FieldPlace place;        ///< its columns and, for a number, its edit
    bool is_number = false;  ///< I, F or E (else A)
    std::string descriptor;  ///< the edit descriptor as the format gives it: "F8.2", "I4", "A"
};

/// Reads the fields at `places` of `record` into `values` (as many), each exactly as the
/// format's reads read it (columns past the end of the record are blanks; an I field's value,
/// within 32 bits, is exact as a double); false at the first field that does not read.
bool read_numbers_at(std::string_view record, std::span<const FieldPlace> places, std::span<double> values);

/// A parsed format. Construct once (for example as a `static const` at the output statement)
/// and use for any number of writes or reads.
///
/// Descriptors: Iw, Iw.m, Fw.d, Ew.d, Ew.dEe, A, Aw, nX, 'text' and "text" (a doubled quote
/// stands for one), nHtext, '/', ':', Tn, TLn, TRn, BN, BZ and '$' (the last record is left
/// open: no newline); repeat counts on descriptors and on parenthesised groups; upper or lower
/// case; blanks are insignificant outside texts and commas may be left out between items.
/// Widths and counts are bounded (widths 1 to 1000, repeat counts up to 10000, groups nested
/// at most 20 deep); anything else is a FormatError.
///
/// Output follows the rules of the Fortran run time (gfortran): '/' ends a record; when the list
/// outlasts the format, the current record ends and the format reverts to the last top-level
/// group (with its repeat count), or to its start when it has no group; output stops at the
/// first data descriptor (or ':') with no value left, after writing the texts before it; a value
/// that does not fit fills its field with asterisks; F and E drop the zero before the point when
/// the field is tight; reals are rounded from their exact binary value, ties to even, so a float
/// prints as a REAL*4 variable does; a negative value that rounds to zero keeps its sign
/// ("-0.00"); positioning (X, T) at the end of a record adds no blanks. Aw right-justifies a
/// shorter text and keeps the leftmost w characters of a longer one. An integer given to F or E
/// is converted exactly; a real or text given to I, a number given to A or a text given to F or
/// E is a programming error (std::logic_error), as is a list that outlasts a format without
/// data descriptors. The first character of a record is written unchanged (no carriage control).
///
/// Input: I, F and E (implied decimal point when the field has none; exponents "E+02", "E2",
/// "D2", "+02"), A, nX, T, '/', repeat counts and groups, reversion to a new record; blanks are
/// ignored (BZ makes them zeros), short records are padded with blanks, an all-blank numeric
/// field reads 0. Stricter than gfortran: a field needs a digit unless it is blank (a lone sign
/// or point does not read), and an I field must fit 32 bits.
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

    /// The place (0-based) in `values` of the first number that a write would find too wide for
    /// its field and fill with asterisks; nothing when every number fits.
    std::optional<std::size_t> find_unfit_value(std::span<const FormatValue> values) const;
    std::optional<std::size_t> find_unfit_value(std::initializer_list<FormatValue> values) const;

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

    /// The same two reads into `fields` (cleared first, its storage reused: a loop over many
    /// records allocates nothing for numeric fields). `text_lengths` gives the length of each
    /// character item in list order, as a Fortran character variable would: A then reads that
    /// many characters, and Aw keeps the rightmost ones of a wider field or pads a narrower
    /// one with blanks. An A without width and without a length is a FormatReadError.
    void read(const RecordSource& next, std::size_t count, std::vector<FormatField>& fields,
              std::span<const std::size_t> text_lengths = {}) const;
    void read_record(std::string_view record, std::size_t count, std::vector<FormatField>& fields,
                     std::span<const std::size_t> text_lengths = {}) const;

    /// The same two reads returning what they found instead of throwing: a loop over the records
    /// of a file ends on `is_end_of_input()` and reports `is_error()` in its own words.
    FormatReadStatus try_read(const RecordSource& next, std::size_t count, std::vector<FormatField>& fields,
                              std::span<const std::size_t> text_lengths = {}) const;
    FormatReadStatus try_read_record(std::string_view record, std::size_t count, std::vector<FormatField>& fields,
                                     std::span<const std::size_t> text_lengths = {}) const;
    /// try_read taking its records as views.
    FormatReadStatus try_read_views(const RecordViewSource& next, std::size_t count, std::vector<FormatField>& fields,
                                    std::span<const std::size_t> text_lengths = {}) const;

    /// The places of the first `count` fields when the format reads them all from one record as
    /// numbers (I, F, E), with no A, character constant, '/' or reversion before the last of
    /// them; nothing otherwise. Reading a record field by field through these places gives what
    /// try_read_record gives for it; where a field does not read, try_read_record says why.
    std::optional<std::vector<FieldPlace>> find_field_places(std::size_t count) const;

    /// The places of the first `count` items of a read (`text_lengths` as for read), whatever
    /// the format: in which record of the read each stands and in which columns. Nothing when no
    /// read of them can succeed (a character constant, an A without width or length, no data
    /// descriptor).
    std::optional<std::vector<ReadPlace>> find_read_places(std::size_t count,
                                                           std::span<const std::size_t> text_lengths = {}) const;

private:
    std::string text_;
    std::unique_ptr<FormatProgram> program_;
};

}  // namespace foundations

// The reflection reader both programs build on: a reflection file read record by record through
// its run-time format, the resolution, sigma and amplitude filter, and the counts a reading lists.
#pragma once

#include <array>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/numerics/constants.hpp"
#include "foundations/text/format.hpp"

namespace foundations {

/// The record format of files of kind H (intensities after three header records).
inline constexpr std::string_view intensity_format = "(3i4, 2f8.0)";

/// The text of a blank-padded field up to its last non-blank character.
std::string without_trailing_blanks(const std::string& field);

/// Whether a line of a reflection file is blank: empty, or blanks and tabs only. Such a line, with
/// its line end, holds no reflection, and the readers pass it over where a reflection would start
/// (editors and scripts often leave one at the end of a file). The file's last line without its
/// line end is read even when blank: a record cut after its first blanks ("   " of "   4   0   0")
/// must still be found cut short.
bool is_blank_record(std::string_view line);

/// Reads the next line of `file` into `line` as read_line does (false at the end of the file),
/// counting every line taken in `records`; at the start of a record (`starting`) blank lines with
/// their line end are passed over, for the readers of reflection files that keep their own count.
bool read_reflection_line(std::istream& file, std::string& line, bool& ended, std::size_t& records, bool starting);

/// One record of a reflection file.
struct Reflection {
    Hkl hkl{};
    real f = 0;
    real sigma = 0;
    real phase = 0;
};

/// A reflection file read through its run-time record format. A format that does not parse, a
/// field that does not read, a field of the wrong kind (a real where h, k or l stands, an
/// integer where F, sigma or the phase stands), a value beyond single precision, an F or sigma
/// whose square is, a file that ends within a reflection, and a last line without its line end
/// that stops inside a number, or at a field boundary short of a number every reflection before
/// it holds (a file cut short), are all the reading error; problem() then says which record and
/// field, in words. A blank line where a reflection would start is passed over (it is no record of
/// the reading; record numbers stay the file's line numbers); the records of a reflection that a
/// format spreads over several lines are taken as they come.
class ReflectionFile {
  public:
    /// `name` and `format_text` may carry trailing blanks; `intensities`: three header records
    /// come before the first reflection.
    ReflectionFile(const std::string& name, const std::string& format_text, bool intensities);

    bool open();

    /// Starts a pass at the first record (after the header of a file of intensities). Returns
    /// false when the header is cut short: the file then holds no reflection.
    bool start_pass();

    enum class Status { reflection, end, unreadable };

    /// Reads the next reflection: h, k, l, F, sigma and, when asked, the phase.
    Status next(bool with_phase, Reflection& reflection);

    /// What did not read, once next() has said so: "Record 7, field 4 (F) of format (3I4,
    /// 3F8.2): F8.2, columns 13-20, "12x.45" does not read as a real number".
    const std::string& problem() const { return problem_; }

    /// The file's record the reflection last read starts in.
    std::size_t reflection_record() const { return reflection_record_; }

  private:
    Status fail(std::size_t record, std::size_t field, const std::string& why);
    /// The reading error of the file's last line, read last, that holds only white space.
    Status fail_white_space_line();
    std::size_t missing_field(std::size_t count);
    const std::optional<std::vector<FieldPlace>>& places_of(std::size_t count);
    bool take_line(std::string_view& line);
    Status keep_last_line();
    Status check_last_line(std::size_t first, std::size_t count);
    Status take_fields(std::size_t first, std::size_t count, bool with_phase, Reflection& reflection);

    std::string name_;
    std::string format_text_;
    bool intensities_;
    std::ifstream stream_;
    // The file is read in large blocks; its lines are views into the block, without their line
    // ends (the last one may lack its own).
    std::vector<char> block_;
    std::size_t line_start_ = 0;  // the next line's first character in block_
    std::size_t block_end_ = 0;   // the end of what block_ holds
    bool return_known_ = false;   // return_at_ holds for the block as it is
    std::size_t return_at_ = 0;   // the first '\r' at or after line_start_ in block_, else block_end_
    bool read_to_end_ = false;    // nothing more to take from the stream
    bool line_ended_ = true;      // the last line taken had its line end
    std::size_t line_length_ = 0; // the length of the last line taken, without its line end
    std::size_t line_columns_ = 0;  // how many columns of it hold text
    // The fewest columns holding text in the last record of the reflections read so far in this
    // pass; nothing before the first.
    std::optional<std::size_t> held_;
    std::size_t records_ = 0;  // records taken in this pass, header included
    std::size_t reflection_record_ = 0;  // the record the reflection last read starts in
    bool format_ready_ = false;
    std::optional<Format> format_;
    std::string format_problem_;
    std::optional<std::size_t> missing_of_five_;
    std::optional<std::size_t> missing_of_six_;
    // Where h, k, l, F, sig (and phi) stand when the format reads them all from one record as
    // numbers of the right kinds: such a record is read field by field, with no list of values.
    bool places_of_five_known_ = false;
    bool places_of_six_known_ = false;
    std::optional<std::vector<FieldPlace>> places_of_five_;
    std::optional<std::vector<FieldPlace>> places_of_six_;
    std::vector<FormatField> fields_;
    std::string problem_;
};

/// Reads one pass, handing each reflection to `take`; false when a record does not read.
bool read_pass(ReflectionFile& file, bool with_phase, const std::function<void(const Reflection&)>& take);

/// The record format and exponent a reading works with: a file of kind H (a format starting with
/// 'H') is read with the intensity format and exponent 1.
struct WorkingFormat {
    std::string text;
    real power;
    bool intensities;
};

/// The working format of a file given `format` (a blank-padded field) and exponent `power`.
WorkingFormat working_format(const std::string& format, real power);

/// Why a reading turns a reflection away: the filter's tests in their order, then a repeat (a
/// reflection that passes them all but repeats one kept before, see repeated_reflections.hpp).
enum class Rejection { none, resolution, sigma, low, high, repeat };

/// The four tests of a record, in order: resolution (s = 1/d**2 from smin to smax), F/sigma below
/// sigcut (sigma > 0 only), F below fmin, F above fmax (when fmax > 0).
struct ReflectionFilter {
    real smin;
    real smax;
    real sigcut;
    real fmin;
    real fmax;

    Rejection test(real s, real f, real sigma) const;
};

/// The filter of resolution range dmax..dmin (Angstrom) and the given limits.
ReflectionFilter make_filter(real dmax, real dmin, real sigcut, real fmin, real fmax);

/// The reflections a pass read, and what the filter did with them: `available` counts those kept,
/// each reflection once.
struct ReflectionCounts {
    int read = 0;
    int resolution = 0;
    int sigma = 0;
    int low = 0;
    int high = 0;
    int repeated = 0;
    int available = 0;

    void count(Rejection why);
};

/// The settings a reading's counting lines name.
struct ReadingLimits {
    real dmax;
    real dmin;
    real sigcut;
    real fmin;
    real fmax;
};

/// Writes the counting lines of a reading (the F > fmax line only when fmax > 0, the repeats' line
/// only when there are repeats).
void write_counts(std::ostream& print, const ReflectionCounts& counts, const ReadingLimits& limits);

/// Writes the line of the reflections left after all rejections.
void write_available(std::ostream& print, int available);

/// Widens the index box ([0] lowest, [1] highest h, k, l) to hold `hkl`.
void widen(std::array<std::array<int, 3>, 2>& box, const Hkl& hkl);

/// The lines of a fatal end, with the line `problem_line` makes of what did not read (when there
/// is something) before the last line.
std::vector<std::string> with_problem(const std::string& message, const Format& problem_line,
                                      const std::string& problem);

}  // namespace foundations

// The reflection reader: a file read through its run-time record format, the filter and the
// counting lines.
#include "foundations/reflections/reflection_reader.hpp"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <ostream>
#include <variant>

#include "foundations/text/cut_records.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/read_limits.hpp"
#include "foundations/text/run_files.hpp"

namespace foundations {

namespace {

/// The names of the fields of a reflection record, in read order.
constexpr std::array<std::string_view, 6> field_names{"h", "k", "l", "F", "sig", "phi"};

std::string kind_of(const FormatField& field) {
    if (std::holds_alternative<long long>(field)) return "an integer";
    if (std::holds_alternative<double>(field)) return "a real number";
    return "a text";
}

/// What is wrong with the value read for field `field` (0-based: 3 F, 4 sig, 5 phi), or nothing:
/// a value beyond single precision, an amplitude or sigma whose square is (both are squared into
/// intensities and summed), or a phase larger than any angle a file holds.
std::optional<std::string> find_value_problem(std::size_t field, double value) {
    if (!(std::fabs(value) <= std::numeric_limits<real>::max())) return "the value is beyond single precision";
    if (field < 5 && !has_single_precision_square(value)) return "its square is beyond single precision";
    if (field == 5 && !is_within_phase_range(value)) return phase_range_problem();
    return std::nullopt;
}

}  // namespace

std::string without_trailing_blanks(const std::string& field) {
    const auto end = field.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : field.substr(0, end + 1);
}

bool is_blank_record(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }

bool read_reflection_line(std::istream& file, std::string& line, bool& ended, std::size_t& records, bool starting) {
    do {
        if (!read_line(file, line, ended)) return false;
        ++records;
    } while (starting && ended && is_blank_record(line));
    return true;
}

ReflectionFile::ReflectionFile(const std::string& name, const std::string& format_text, bool intensities)
    : name_(without_trailing_blanks(name)),
      format_text_(without_trailing_blanks(format_text)),
      intensities_(intensities) {}

bool ReflectionFile::open() { return open_readable(stream_, name_); }

bool ReflectionFile::start_pass() {
    stream_.clear();
    stream_.seekg(0);
    line_start_ = block_end_ = 0;
    return_known_ = false;
    read_to_end_ = false;
    records_ = 0;
    held_.reset();
    if (!intensities_) return true;
    std::string_view header;
    for (int i = 0; i < 3; ++i) {
        if (!take_line(header)) return false;
        ++records_;
    }
    return true;
}

/// The next line of the file without its line end ("\n", "\r\n" or a lone "\r"); false at the
/// end of the file. The view lasts until the next call. line_ended_ says whether a line end
/// closed it.
bool ReflectionFile::take_line(std::string_view& line) {
    constexpr std::size_t block_size = 1 << 16;
    for (;;) {
        const char* start = block_.data() + line_start_;
        const std::size_t left = block_end_ - line_start_;
        // Where the next carriage return stands is kept until a line passes it: a file without
        // any is searched once a block.
        if (!return_known_ || return_at_ < line_start_) {
            const void* found = left == 0 ? nullptr : std::memchr(start, '\r', left);
            return_at_ = found == nullptr
                             ? block_end_
                             : static_cast<std::size_t>(static_cast<const char*>(found) - block_.data());
            return_known_ = true;
        }
        const std::size_t before_return = return_at_ - line_start_;
        const void* newline = before_return == 0 ? nullptr : std::memchr(start, '\n', before_return);
        if (newline != nullptr) {
            const auto length = static_cast<std::size_t>(static_cast<const char*>(newline) - start);
            line = {start, length};
            line_start_ += length + 1;
            line_ended_ = true;
            return true;
        }
        // A carriage return ends the line, with the "\n" after it when one follows; one at the end
        // of the block waits for the next block to tell.
        if (return_at_ < block_end_ && (return_at_ + 1 < block_end_ || read_to_end_)) {
            line = {start, before_return};
            line_start_ = return_at_ + 1;
            if (line_start_ < block_end_ && block_[line_start_] == '\n') ++line_start_;
            line_ended_ = true;
            return true;
        }
        if (read_to_end_) {
            if (left == 0) return false;
            line = {start, left};
            line_start_ = block_end_;
            line_ended_ = false;
            return true;
        }
        // The start of a line goes to the front of the block, which grows when it cannot hold it.
        if (left > 0) std::memmove(block_.data(), start, left);
        line_start_ = 0;
        block_end_ = left;
        return_known_ = false;
        if (block_.size() < block_size) block_.resize(block_size);
        if (left == block_.size()) block_.resize(2 * block_.size());
        const std::streamsize got = stream_.rdbuf() == nullptr
                                        ? 0
                                        : stream_.rdbuf()->sgetn(block_.data() + block_end_,
                                                                 static_cast<std::streamsize>(block_.size() - block_end_));
        if (got <= 0) {
            read_to_end_ = true;
        } else {
            block_end_ += static_cast<std::size_t>(got);
        }
    }
}

ReflectionFile::Status ReflectionFile::next(bool with_phase, Reflection& reflection) {
    std::size_t first = records_ + 1;  // the record this reflection starts in, past blank lines
    reflection_record_ = first;
    if (!format_ready_) {
        format_ready_ = true;
        try {
            format_.emplace(format_text_);
        } catch (const FormatError& error) {
            format_.reset();
            format_problem_ = error.what();
            const std::string prefix = "format \"" + format_text_ + "\": ";
            if (format_problem_.starts_with(prefix)) format_problem_.erase(0, prefix.size());
        }
    }
    if (!format_) return fail(first, 0, "the format does not parse (" + format_problem_ + ")");
    const std::size_t count = with_phase ? 6 : 5;
    if (const std::size_t missing = missing_field(count); missing != 0)
        return fail(first, missing,
                    with_phase
                        ? "the format has no field for it: a phased reading needs h, k, l, F, sig and phi"
                        : "the format has no field for it: a reading needs h, k, l, F and sig");
    bool starting = true;  // no record of this reflection taken yet
    bool white = false;    // the file's last line holds only white space: it ends the read
    auto next_record = [this, &first, &starting, &white]() -> std::optional<std::string_view> {
        std::string_view line;
        do {
            if (!take_line(line)) return std::nullopt;
            ++records_;
        } while (starting && line_ended_ && is_blank_record(line));
        if (is_white_space_last_line(line, line_ended_)) {
            white = true;
            return std::nullopt;
        }
        if (starting) {
            starting = false;
            first = reflection_record_ = records_;
        }
        line_length_ = line.size();
        line_columns_ = text_columns(line);
        return line;
    };
    // A field that does not read on the file's last line, which has no line end and stops inside
    // that field ("  -" of an index cut after its sign), was cut short there.
    const auto fail_read = [&](const FormatReadStatus& status) {
        const std::size_t record = first + status.record - 1;
        if (!line_ended_ && record == records_) {
            const std::vector<ReadPlace> places = format_->find_read_places(count).value_or(std::vector<ReadPlace>{});
            for (const ReadPlace& field : places) {
                const std::size_t start = field.place.position;
                if (field.field == status.field && field.record == status.record && start < line_length_ &&
                    line_length_ < start + field.place.width)
                    return fail(record, status.field,
                                status.detail + "; the file ends after column " + std::to_string(line_length_) +
                                    ", inside the field; " + std::string(cut_file_advice));
            }
        }
        return fail(record, status.field, status.detail);
    };
    if (const auto& places = places_of(count)) {
        const std::optional<std::string_view> line = next_record();
        if (!line) return white ? fail_white_space_line() : Status::end;
        std::array<double, 6> numbers{};
        if (read_numbers_at(*line, *places, std::span(numbers).first(count))) {
            for (std::size_t i = 0; i < 3; ++i) reflection.hkl[i] = static_cast<int>(numbers[i]);
            std::array<real, 3> values{};
            for (std::size_t i = 3; i < count; ++i) {
                if (const auto why = find_value_problem(i, numbers[i])) return fail(first, i + 1, *why);
                values[i - 3] = static_cast<real>(numbers[i]);
            }
            reflection.f = values[0];
            reflection.sigma = values[1];
            reflection.phase = with_phase ? values[2] : 0.0f;
            return line_ended_ ? keep_last_line() : check_last_line(first, count);
        }
        // The record reads through the format itself, which says what does not read.
        const FormatReadStatus status = format_->try_read_record(*line, count, fields_);
        if (status.is_error()) return fail_read(status);
    } else {
        const FormatReadStatus status = format_->try_read_views(next_record, count, fields_);
        if (status.is_end_of_input()) {
            if (white) return fail_white_space_line();
            // The end of the file between reflections ends the pass; within one it is an error.
            if (fields_.empty()) return Status::end;
            return fail(records_ + 1, fields_.size() + 1, "the file ends before it; " + std::string(cut_file_advice));
        }
        if (status.is_error()) return fail_read(status);
    }
    const Status taken = take_fields(first, count, with_phase, reflection);
    if (taken != Status::reflection) return taken;
    return line_ended_ ? keep_last_line() : check_last_line(first, count);
}

/// A reflection read whose last record had its line end: how far that record holds text joins
/// what a last line cut short is compared with.
ReflectionFile::Status ReflectionFile::keep_last_line() {
    held_ = held_ ? std::min(*held_, line_columns_) : line_columns_;
    return Status::reflection;
}

/// A reflection read up to the file's last line, which has no line end: the reading error when
/// that line stops inside a number of the reflection, or short of a number every reflection
/// before it holds (the file was cut short there).
ReflectionFile::Status ReflectionFile::check_last_line(std::size_t first, std::size_t count) {
    const std::vector<ReadPlace> places = format_->find_read_places(count).value_or(std::vector<ReadPlace>{});
    const std::size_t record = records_ - first + 1;  // of this read
    if (const ReadPlace* cut = find_cut_field(places, record, line_length_, held_.value_or(0)))
        return fail(records_, cut->field, describe_cut_of_field(*cut, line_length_));
    return Status::reflection;
}

/// The reflection of the fields the format has read into fields_, or what is wrong with them.
ReflectionFile::Status ReflectionFile::take_fields(std::size_t first, std::size_t count, bool with_phase,
                                                   Reflection& reflection) {
    for (std::size_t i = 0; i < 3; ++i) {
        const auto* index = std::get_if<long long>(&fields_[i]);
        if (index == nullptr)
            return fail(first, i + 1, "an integer is needed, the format reads " + kind_of(fields_[i]));
        reflection.hkl[i] = static_cast<int>(*index);  // the engine keeps I fields within 32 bits
    }
    std::array<real, 3> values{};
    for (std::size_t i = 3; i < count; ++i) {
        const auto* value = std::get_if<double>(&fields_[i]);
        if (value == nullptr)
            return fail(first, i + 1, "a real number is needed, the format reads " + kind_of(fields_[i]));
        if (const auto why = find_value_problem(i, *value)) return fail(first, i + 1, *why);
        values[i - 3] = static_cast<real>(*value);
    }
    reflection.f = values[0];
    reflection.sigma = values[1];
    reflection.phase = with_phase ? values[2] : 0.0f;
    return Status::reflection;
}

ReflectionFile::Status ReflectionFile::fail(std::size_t record, std::size_t field, const std::string& why) {
    problem_ = "Record " + std::to_string(record);
    if (field >= 1 && field <= field_names.size()) {
        problem_ += ", field " + std::to_string(field) + " (" + std::string(field_names[field - 1]) + ")";
    }
    problem_ += " of format " + format_text_ + ": " + why;
    return Status::unreadable;
}

ReflectionFile::Status ReflectionFile::fail_white_space_line() {
    problem_ = describe_white_space_line(records_);
    return Status::unreadable;
}

/// The first of `count` fields that one pass through the format does not reach (0: it
/// reaches them all). A format with fewer would revert and take the rest from the next
/// record, which holds another reflection. The test reads blank records through the format
/// followed by ':' and a text: the text is reached, and cannot be read, only when the list
/// outlasts the format.
std::size_t ReflectionFile::missing_field(std::size_t count) {
    std::optional<std::size_t>& known = count == 5 ? missing_of_five_ : missing_of_six_;
    if (known) return *known;
    known = 0;
    const std::string& text = format_text_;
    const auto start = text.find_first_not_of(' ');
    if (start == std::string::npos || text[start] != '(' || text.back() != ')') return 0;
    const std::string list = text.substr(start + 1, text.size() - start - 2);
    std::optional<Format> probe;
    try {
        probe.emplace("(" + list + ", :, 'end')");
    } catch (const FormatError&) {
        return *known;
    }
    std::vector<FormatField> fields;
    const FormatReadStatus status =
        probe->try_read([] { return std::optional<std::string>(std::string()); }, count, fields);
    if (status.is_error()) known = status.field;
    return *known;
}

/// The places of the `count` fields of a reflection when the format reads them all from one
/// record as numbers, h, k and l through I and the rest through F or E; nothing otherwise.
const std::optional<std::vector<FieldPlace>>& ReflectionFile::places_of(std::size_t count) {
    bool& known = count == 5 ? places_of_five_known_ : places_of_six_known_;
    std::optional<std::vector<FieldPlace>>& places = count == 5 ? places_of_five_ : places_of_six_;
    if (known) return places;
    known = true;
    places = format_->find_field_places(count);
    if (places) {
        for (std::size_t i = 0; i < places->size(); ++i) {
            if ((*places)[i].is_integer != (i < 3)) places.reset();
            if (!places) break;
        }
    }
    return places;
}

bool read_pass(ReflectionFile& file, bool with_phase, const std::function<void(const Reflection&)>& take) {
    if (!file.start_pass()) return true;
    Reflection reflection;
    for (;;) {
        switch (file.next(with_phase, reflection)) {
            case ReflectionFile::Status::end:
                return true;
            case ReflectionFile::Status::unreadable:
                return false;
            case ReflectionFile::Status::reflection:
                take(reflection);
                break;
        }
    }
}

WorkingFormat working_format(const std::string& format, real power) {
    if (!format.empty() && format[0] == 'H') return {std::string(intensity_format), 1.0f, true};
    return {format, power, false};
}

Rejection ReflectionFilter::test(real s, real f, real sigma) const {
    if (s < smin || s > smax) return Rejection::resolution;
    if (sigma > 0 && f / sigma < sigcut) return Rejection::sigma;
    if (f < fmin) return Rejection::low;
    if (fmax > 0 && f > fmax) return Rejection::high;
    return Rejection::none;
}

ReflectionFilter make_filter(real dmax, real dmin, real sigcut, real fmin, real fmax) {
    return {1.0f / (dmax * dmax), 1.0f / (dmin * dmin), sigcut, fmin, fmax};
}

void ReflectionCounts::count(Rejection why) {
    read += 1;
    switch (why) {
        case Rejection::resolution:
            resolution += 1;
            break;
        case Rejection::sigma:
            sigma += 1;
            break;
        case Rejection::low:
            low += 1;
            break;
        case Rejection::high:
            high += 1;
            break;
        case Rejection::repeat:
            repeated += 1;
            break;
        case Rejection::none:
            available += 1;
            break;
    }
}

void write_counts(std::ostream& print, const ReflectionCounts& counts, const ReadingLimits& limits) {
    static const Format after("(5x, 'After Reading Through the Reflection File --', //)");
    static const Format total("(9x, i9, ' reflections total were read in')");
    static const Format resolution(
        "(9x, i9, ' reflections were rejected for being outside ', "
        "'the resolution range ', f5.2, ' -', f5.2, ' Angstroms')");
    static const Format sigma(
        "(9x, i9, ' reflections were rejected for F(input) < ', f5.2, ' * Sigma(input)')");
    static const Format low("(9x, i9, ' reflections were rejected for F(input) < ', f8.2)");
    static const Format high("(9x, i9, ' reflections were rejected for F(input) > ', f8.2)");
    static const Format repeats(
        "(9x, i9, ' reflections were rejected as repeats of a reflection read before')");
    after.write(print);
    total.write(print, {counts.read});
    resolution.write(print, {counts.resolution, limits.dmax, limits.dmin});
    sigma.write(print, {counts.sigma, limits.sigcut});
    low.write(print, {counts.low, limits.fmin});
    if (limits.fmax > 0) high.write(print, {counts.high, limits.fmax});
    if (counts.repeated > 0) repeats.write(print, {counts.repeated});
}

void write_available(std::ostream& print, int available) {
    static const Format f(
        "(/, 9x, i9, ' reflections are available for calculation ', "
        "'after all the above rejections')");
    f.write(print, {available});
}

void widen(std::array<std::array<int, 3>, 2>& box, const Hkl& hkl) {
    for (std::size_t i = 0; i < 3; ++i) {
        box[0][i] = std::min(box[0][i], hkl[i]);
        box[1][i] = std::max(box[1][i], hkl[i]);
    }
}

std::vector<std::string> with_problem(const std::string& message, const Format& problem_line,
                                      const std::string& problem) {
    std::vector<std::string> lines = split_lines(message);
    if (!problem.empty()) lines.insert(lines.end() - 1, split_lines(problem_line.render({problem})).front());
    return lines;
}

}  // namespace foundations

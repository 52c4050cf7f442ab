// Fuzz target of the run-time format engine: a format text is parsed, written with no values and
// with integers, and used to read fields from records; where it has field places for the list,
// the first record read through them must read as the format reads it.
//
// Input: one byte with the number of fields to read (its value modulo 16), then the format text
// up to the first newline, then the records, one a line.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundations/text/format.hpp"
#include "fuzz/scratch_folder.hpp"

namespace {

using foundations::Format;

/// Writes `count` integers through the format. A list the format cannot take (an integer for
/// an A descriptor, a list that outlasts a format without data descriptors) is the engine's
/// documented programming error; anything else escapes.
void write_integers(const Format& format, std::size_t count) {
    std::vector<foundations::FormatValue> values;
    for (std::size_t i = 0; i < count; ++i) values.emplace_back(static_cast<int>(i * 37) - 50);
    try {
        (void)format.render(values);
    } catch (const std::logic_error& error) {
        if (std::string_view(error.what()).rfind("format \"", 0) != 0) throw;
    }
}

/// The record read through the format's field places, when it has them: it reads exactly when the
/// format reads it, to the same values (sign included).
void check_places(const Format& format, std::size_t count, const std::string& record,
                  const foundations::FormatReadStatus& status, const std::vector<foundations::FormatField>& fields) {
    const auto places = format.find_field_places(count);
    if (!places) return;
    std::vector<double> values(count);
    const bool read = foundations::read_numbers_at(record, *places, values);
    if (read != status.is_read()) std::abort();
    if (!read) return;
    for (std::size_t i = 0; i < count; ++i) {
        const auto* integer = std::get_if<long long>(&fields[i]);
        const auto* real = std::get_if<double>(&fields[i]);
        if (integer == nullptr && real == nullptr) std::abort();
        const double expected = integer != nullptr ? static_cast<double>(*integer) : *real;
        const bool both_nan = std::isnan(expected) && std::isnan(values[i]);
        if (!both_nan && (values[i] != expected || std::signbit(values[i]) != std::signbit(expected))) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t count = data[0] % 16;
    const std::string_view rest = fuzz::as_text(data + 1, size - 1);
    const std::size_t end_of_format = rest.find('\n');
    const std::string_view text = rest.substr(0, end_of_format);
    std::vector<std::string> records;
    if (end_of_format != std::string_view::npos) {
        std::string_view remaining = rest.substr(end_of_format + 1);
        while (!remaining.empty()) {
            const std::size_t end = remaining.find('\n');
            records.emplace_back(remaining.substr(0, end));
            remaining = end == std::string_view::npos ? std::string_view() : remaining.substr(end + 1);
        }
    }
    try {
        const Format format(text);
        (void)format.render();
        write_integers(format, count);
        std::size_t next = 0;
        const foundations::RecordSource source = [&]() -> std::optional<std::string> {
            if (next >= records.size()) return std::nullopt;
            return records[next++];
        };
        std::vector<foundations::FormatField> fields;
        static constexpr std::size_t text_lengths[] = {3, 8, 1, 20};
        try {
            format.read(source, count, fields, text_lengths);
        } catch (const foundations::FormatReadError&) {
        } catch (const foundations::FormatEndOfInput&) {
        }
        try {
            format.read_record(records.empty() ? std::string() : records.front(), count, fields);
        } catch (const foundations::FormatReadError&) {
        } catch (const foundations::FormatEndOfInput&) {
        }
        // The status-returning read raises nothing for a record that does not read.
        const std::string first = records.empty() ? std::string() : records.front();
        const foundations::FormatReadStatus status = format.try_read_record(first, count, fields, text_lengths);
        check_places(format, count, first, status, fields);
    } catch (const foundations::FormatError&) {
    }
    return 0;
}

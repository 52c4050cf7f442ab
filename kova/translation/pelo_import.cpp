// Import of a rotation-function map from a PELO map file.
#include "kova/translation/pelo_import.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <istream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "foundations/text/cut_records.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/numerics/search_map.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/text/run_files.hpp"
#include "kova/grids/reported_map.hpp"
#include "kova/report/report.hpp"
#include "kova/grids/search_region.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;

namespace {

std::string trimmed(const std::string& text) {
    const std::size_t end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

bool is_blank(const std::string& text) {
    return text.find_first_not_of(" \t\r") == std::string::npos;
}

[[noreturn]] void raise_file_error(const char* what, const std::string& name) {
    static const Format message(
        "(/, ' PELOIN> *Fatal* ', 'Error ', a, ' PELO file ', a, /, ' PROGRAM ABORT')");
    foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render({what, name})));
}

/// The grid index of an angle along one parameter: 1 for a step of 0, else the integer part
/// (towards zero) of (angle - start)/step + 1.5, so that an angle halfway between two grid values
/// goes to the upper one. Nothing when the index is beyond any grid.
std::optional<int> grid_index(double angle, real start, real step) {
    if (step == 0) return 1;
    const double position = std::trunc((angle - double{start}) / double{step} + 1.5);
    if (!(std::fabs(position) < 1.0e9)) return std::nullopt;
    return static_cast<int>(position);
}

/// What is said of a last line without its line end that stops short of a field: a PELO record
/// without its value is never whole, so ending the line would only give the next refusal.
constexpr std::string_view no_value_advice =
    "the record holds no value: mend the record or write the file again";

/// Grid points per block of the passes over an imported map.
constexpr std::int64_t points_per_block = 65536;

}  // namespace

PlacedValues find_placed_values(std::span<const real> map, const std::vector<char>& placed,
                                const foundations::ParallelLoop& loop) {
    const auto points = static_cast<std::int64_t>(placed.size());
    const std::int64_t blocks = (points + loop.block_size - 1) / loop.block_size;
    std::vector<PlacedValues> per_block(static_cast<std::size_t>(std::max<std::int64_t>(blocks, 0)));
    foundations::parallel_for(points, loop, [&](std::int64_t first, std::int64_t last, int) {
        PlacedValues& block = per_block[static_cast<std::size_t>(first / loop.block_size)];
        for (auto p = static_cast<std::size_t>(first); p < static_cast<std::size_t>(last); ++p) {
            if (placed[p]) {
                block.maximum = std::max(block.maximum, map[p]);
                block.minimum = std::min(block.minimum, map[p]);
            } else {
                block.missing += 1;
            }
        }
    });
    PlacedValues all;
    for (const PlacedValues& block : per_block) {
        all.maximum = std::max(all.maximum, block.maximum);
        all.minimum = std::min(all.minimum, block.minimum);
        all.missing += block.missing;
    }
    return all;
}

void rescale_imported_map(std::span<real> map, const std::vector<char>& placed, const Rescaling& rescaling,
                          const foundations::ParallelLoop& loop) {
    foundations::parallel_for(
        static_cast<std::int64_t>(placed.size()), loop, [&](std::int64_t first, std::int64_t last, int) {
            for (auto p = static_cast<std::size_t>(first); p < static_cast<std::size_t>(last); ++p)
                map[p] = placed[p] ? std::clamp(rescaling.applied_to(map[p]), -foundations::largest_map_value,
                                                foundations::largest_map_value)
                                   : foundations::skipped_by_cutoff;
        });
}

PeloRecords read_pelo_records(std::istream& input, const std::string& name, const ImportGrid& grid,
                              std::span<real> map, std::vector<char>& placed) {
    static const Format record("(3f10.2, f20.4)");
    static const Format outside(
        "(/, ' PELOIN> *Fatal* ', 'Record ', i9, ' of PELO file ', a, ' lies outside the search grid', /, "
        "' PROGRAM ABORT')");
    const std::int64_t points = foundations::MapLayout{grid.ngrid}.points();
    placed.assign(static_cast<std::size_t>(std::max<std::int64_t>(points, 0)), 0);
    PeloRecords result;
    std::vector<foundations::FormatField> fields;
    std::string line;
    long long number = 0;
    bool ended = true;
    foundations::ReadRecords taken;
    while (foundations::read_line(input, line, ended)) {
        number += 1;
        if (is_blank(line) && ended) continue;
        const foundations::FormatReadStatus status = record.try_read_record(line, 4, fields);
        taken.start(static_cast<std::size_t>(number));
        taken.take(line, ended);
        static const std::vector<foundations::ReadPlace> places = record.find_read_places(4).value();
        static const Format damaged(
            "(/, ' PELOIN> *Fatal* ', 'Error reading PELO file ', a, /, ' PELOIN> ', a, /, ' PROGRAM ABORT')");
        if (!ended) {
            // The last line has no line end: a number it stops inside, or stops short of where
            // the records before it hold numbers, was cut short. A PELO record ends with its value,
            // so one that stops short of a field is no whole record lacking only its line end.
            if (const auto cut = foundations::find_cut_last_record(places, taken, no_value_advice)) {
                foundations::raise_fatal(FatalKind::terminate,
                                         foundations::split_lines(damaged.render({trimmed(name), *cut})));
            }
        }
        if (!status.is_read()) {
            const std::string problem = "Record " + std::to_string(number) + ": " + status.detail +
                                        "; mend the record or write the file again";
            foundations::raise_fatal(FatalKind::terminate,
                                     foundations::split_lines(damaged.render({trimmed(name), problem})));
        }
        // A record whose value field is blank, its line ending inside or after the angles, holds
        // no value: read as 0 it would overwrite the point's value given earlier in the file.
        const foundations::ReadPlace& value_field = places[3];
        if (foundations::text_columns(line) <= value_field.place.position) {
            const std::size_t columns = foundations::text_columns(line);
            const std::string problem = "Record " + std::to_string(number) +
                                        ": the record holds no value: its text ends after column " +
                                        std::to_string(columns) + ", before field 4 (" +
                                        foundations::field_columns(value_field) + "); " +
                                        std::string(foundations::cut_record_advice);
            foundations::raise_fatal(FatalKind::terminate,
                                     foundations::split_lines(damaged.render({trimmed(name), problem})));
        }
        std::array<double, 4> values{};
        for (std::size_t f = 0; f < 4; ++f) {
            const double* value = std::get_if<double>(&fields[f]);
            if (value == nullptr || !std::isfinite(*value)) raise_file_error("reading", name);
            values[f] = *value;
        }
        taken.keep();
        // The record holds the third angle first: parameter m (first angle = parameter 1) is field 2 - m.
        std::array<int, 3> index{};
        bool beyond = false;
        for (std::size_t m = 0; m < 3; ++m) {
            const auto found = grid_index(values[2 - m], grid.start[m], grid.step[m]);
            beyond = beyond || !found;
            index[m] = found.value_or(0);
        }
        if (!beyond) {
            const int packed = foundations::pakind({index[0], index[1], index[2]}, grid.ngrid);
            const bool inside = foundations::MapLayout{grid.ngrid}.is_inside(index[0], index[1], index[2]) &&
                                static_cast<std::size_t>(packed) <= map.size();
            if (inside) {
                const auto at = static_cast<std::size_t>(packed - 1);
                map[at] = static_cast<real>(values[3]);
                placed[at] = 1;
                result.records += 1;
                continue;
            }
        }
        foundations::raise_fatal(FatalKind::terminate,
                                 foundations::split_lines(outside.render({number, name})));
    }
    if (input.bad()) raise_file_error("reading", name);
    if (result.records == 0) {
        // An empty file would leave the start values of the search for the largest and smallest
        // value standing as the map's.
        static const Format empty(
            "(/, ' PELOIN> *Fatal* ', 'PELO file ', a, ' holds no values', /, ' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(empty.render({trimmed(name)})));
    }
    return result;
}

void peloin(State& state) {
    angtyp& types = state.angtyp;
    types.polcon = "XYK";
    types.eulcon = "ZXZ";
    types.orthcd = "BYBCX";
    state.geegee.gtype = 4;

    std::ostream& print = state.print;
    foundations::nupage(print, state.lunits.title);
    const std::string name = fixed_text(state.fitfit.impnam, 8);
    static const Format heading(
        "(5x, 'Reading the Rotation Function Values from the ', 'PELO Program', //, 10x, "
        "'Map file name                   --   ', a, /, 10x, 'Reading format (Th3, Th2, Th1)  --   (3F10.2, F20.4)')");
    heading.write(print, {name});

    cklmts(state, 1);

    // The name as typed first (a lower-case name opens as such), then the upper-cased one. The
    // messages name the file that was opened, or every name tried.
    const std::string as_typed = trimmed(state.fitfit.import_file_as_typed);
    const std::string upper = trimmed(name);
    std::ifstream file;
    std::string opened = as_typed;
    if (!foundations::open_readable(file, as_typed)) {
        opened = upper;
        if (upper == as_typed || !foundations::open_readable(file, upper))
            raise_file_error("opening", upper == as_typed ? upper : as_typed + " or " + upper);
    }

    ImportGrid grid;
    for (std::size_t m = 0; m < 3; ++m) {
        grid.start[m] = state.slimtz.slim[m][0];
        grid.step[m] = state.slimtz.slim[m][2];
    }
    grid.ngrid = state.slimtz.ngrid;
    const std::span<real> map = reported_map(state);
    std::vector<char> placed;
    read_pelo_records(file, opened, grid, map, placed);
    file.close();

    // The maximum of the values the map holds (a later record of a point replaced the earlier).
    foundations::ParallelLoop loop;
    loop.threads = state.threads;
    loop.block_size = points_per_block;
    const PlacedValues values = find_placed_values(map, placed, loop);
    const real maximum = values.maximum;
    const std::int64_t missing = values.missing;
    if (std::fabs(maximum) < 0.001f) {
        foundations::raise_fatal(FatalKind::terminate,
                                 {"", " PELOIN> *Fatal* Maximum value of the map is 0.", " PROGRAM ABORT"});
    }
    const Rescaling rescaling = rescaling_to(imported_maximum, values.minimum, maximum);
    if (rescaling.is_shifted()) {
        // A factor would turn the map upside down: it is shifted to run from 0 to 999.0 instead.
        static const Format negative("(' PELOIN> *Warning* ', 'Maximum value of the map is less than zero')");
        negative.write(state.terminal);
        const real low = values.minimum < maximum ? 0.0f : imported_maximum;
        static const Format shifted_terminal(
            "(' PELOIN> The map is shifted and scaled to run from ', f6.1, ' to 999.0')");
        shifted_terminal.write(state.terminal, {low});
        static const Format shifted(
            "(//, 10x, 'Maximum value of the map is ', f20.4, /, 10x, 'Minimum value of the map is ', f20.4, /, "
            "10x, 'A constant of ', e12.5, ' will be added and the sums multiplied by ', e12.5, /, 10x, "
            "'to re-scale the map from ', f6.1, ' to 999.0')");
        shifted.write(print, {maximum, values.minimum, rescaling.offset, rescaling.factor, low});
    } else {
        static const Format rescaled(
            "(//, 10x, 'Maximum value of the map is ', f20.4, /, 10x, 'This will be re-scaled to 999.0')");
        rescaled.write(print, {maximum});
    }
    rescale_imported_map(map, placed, rescaling, loop);
    if (missing > 0) {
        static const Format skipped(
            "(' PELOIN> *Warning* ', i10, ' grid points have no value in the PELO file and are skipped')");
        skipped.write(state.terminal, {static_cast<long long>(missing)});
    }
    output(state);
}

}  // namespace kova

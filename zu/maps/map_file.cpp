// zu's translation-function map file: writer and reader.
#include "zu/maps/map_file.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <ostream>
#include <string>

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/numerics/search_map.hpp"
#include "foundations/plots/map_file_records.hpp"
#include "foundations/text/command_line.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/run_files.hpp"
#include "zu/commands/commands.hpp"
#include "zu/state/map_functions.hpp"
#include "zu/data/search_grid.hpp"
#include "zu/crystal/symmetry.hpp"

namespace zu {

using foundations::FatalKind;
using foundations::Format;
using foundations::GridPoint;
using foundations::MapFileReader;

namespace {

/// zu's grid-index messages have no empty line before them.
constexpr foundations::GridIndexOptions grid_options{false};

std::string trimmed(const std::string& text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

/// The run's sectioning when it has one, else the one its grid gives.
Sectioning sectioning_of(const State& state) {
    const slimtz& limits = state.slimtz;
    if (foundations::is_axis_permutation(limits.across, limits.down, limits.section)) {
        return {limits.across, limits.down, limits.section};
    }
    return choose_sectioning(limits.ngrid);
}

int count_along(const State& state, int axis) { return state.slimtz.ngrid[static_cast<std::size_t>(axis - 1)]; }

int nearest(double value) {
    return static_cast<int>(std::clamp(std::round(value), -997.0, 9999.0));
}

/// The warning of a map file that could not be opened or written; the map is lost, which the
/// run's end status reports.
void warn_map_file(State& state, const char* what, const std::string& name) {
    static const Format warning("(' MAPOUT> *Warning* ','Error ',a,' file : ',a)");
    warning.write(state.terminal, {what, name});
    state.map_file_lost = true;
}

/// Opens the map unit on the map-file name unless it is open already; false (after the warning)
/// when it cannot be.
bool open_map_unit(State& state, const std::string& name) {
    if (state.map_unit.is_open()) return true;
    if (foundations::open_writable(state.map_unit, name)) return true;
    warn_map_file(state, "Opening", name);
    return false;
}

void write_records(const State& state, int ifun, std::ostream& out) {
    static const Format text("(1x,a)");
    static const Format named("(1x,a,2x,a)");
    text.write(out, {state.lunits.title.substr(0, 131)});
    named.write(out, {function_names.substr(static_cast<std::size_t>(4 * (ifun - 1)), 4), "Function"});
    named.write(out, {state.angtip.orthcd, "Orthogonalization"});
    // The point count is i6 where two blanks and i4 stood, in the columns the reader takes it from.
    static const Format limit("(1x,'x',i1,2x,3f11.5,i6)");
    for (int n = 1; n <= 3; ++n) {
        const auto axis = static_cast<std::size_t>(n - 1);
        const auto& s = state.slimtz.slim[axis];
        limit.write(out, {n, s[0], s[1], s[2], state.slimtz.ngrid[axis]});
    }
    foundations::write_count_record(out, state.obsdat.nrefin, " reflections");

    foundations::write_real_record(out, "Cell", state.celdim.cell);
    foundations::write_real_record(out, "Model", state.celdim.mcell);
    symout(state.spgcym, out);
    // The molecule size as the user gave it with SIZE (-1 when the packing test is off), not the
    // squared diameter the packing set-up of a grid search keeps in its place.
    const real size = state.slimtz.size_as_given > 0.0f ? state.slimtz.size_as_given : -1.0f;
    foundations::write_real_record(out, "Size", std::array{size});
    static const Format contacts("(1x,a,f9.3,2i6)");
    contacts.write(out, {"Function Dcutoff", state.slimtz.contact_distance, state.slimtz.max_contacts,
                         state.slimtz.calpha_step});
    foundations::write_real_record(out, "Resolution", std::array{state.obsdat.dmax, state.obsdat.dmin});
    foundations::write_real_record(out, "Frejection",
                                   std::array{state.obsdat.sigcut, state.obsdat.fmin, state.obsdat.fmax});
    named.write(out, {"Fobsfile", state.obsdat.file});
    text.write(out, {"Stop"});
}

// ---- reading

/// The function number 1..7 of a four-character name; 0 for none.
int function_number(const std::string& name) {
    for (int f = 1; f <= 7; ++f) {
        if (function_names.substr(static_cast<std::size_t>(4 * (f - 1)), 4) == name) return f;
    }
    return 0;
}

/// Whether `record` is the function record that follows a map file's title (" F1F1  Function").
bool is_function_record(std::string_view record) {
    const std::string_view text = record.substr(0, record.find_last_not_of(" \t") + 1);
    return text.size() == 15 && text.substr(5) == "  Function" &&
           function_number(std::string(text.substr(1, 4))) != 0;
}

/// The stored command records whose values are checked before they are applied, so that one that
/// does not read names the file and the record.
constexpr std::array<foundations::StoredRecord, 7> stored_records{{
    {"CELL", "", "r*"},
    {"MODE", "", "r*"},
    {"SYMM", "", "s"},
    {"SIZE", "", "r*"},
    {"FUNC", "DCUT", "rii"},
    {"RESO", "", "r*"},
    {"FREJ", "", "r*"},
}};

/// The command records up to "Stop", each applied as the command it stands for.
void replay_commands(State& state, MapFileReader& reader) {
    const foundations::ParserOptions options{foundations::CommandVariant::translation, &state.terminal,
                                             &state.echo};
    const int columns = foundations::map_command_record_columns;
    int n = columns;
    while (n >= 0) {
        std::string line = reader.text(static_cast<std::size_t>(columns));
        const std::string copy = line;
        foundations::parser(line, copy, columns, state.parsin, options);
        foundations::check_stored_record(reader, line, state.parsin, stored_records,
                                         foundations::zu_symmetry_cards);
        intprt(state, line, copy, n, CommandSource::map_file);
    }
}

/// The file's sections are laid out along axes 1, 2, 3 once each and its grid fits the work area;
/// checked before any value is stored.
void check_declared_grid(const State& state, const Sectioning& file, int function,
                         const MapFileReader& reader) {
    const std::string& name = reader.name();
    if (!foundations::is_axis_permutation(file.across, file.down, file.section)) {
        static const Format illegal(
            "(' MAPINP> *Fatal* Illegal sectioning information in map file ',3i4,/,' MAPINP> ',a,/,"
            "' PROGRAM ABORT')");
        foundations::raise_fatal(
            FatalKind::terminate,
            foundations::split_lines(
                illegal.render({file.across, file.down, file.section,
                                reader.describe_damaged("the section axes are not 1, 2 and 3 once each")})));
    }
    const auto& n = state.slimtz.ngrid;
    const std::int64_t points = foundations::MapLayout{n}.points();
    const std::int64_t words = function <= 4 ? 4 * points : points;
    if (n[0] < 1 || n[1] < 1 || n[2] < 1 || words > map_file_area) {
        static const Format too_large(
            "(' MAPINP> *Fatal* The map grid ',3i8,' of file ',a,/,' MAPINP> does not fit the map area of ',"
            "i8,' words',/,' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate,
                                 foundations::split_lines(too_large.render({n[0], n[1], n[2], name, map_file_area})));
    }
}

}  // namespace

int map_file_value(int ifun, real value, real scale) {
    if (ifun <= 4) {
        if (value < packing_rejection_below) return -999;
        if (value < -1.0e5f) return -998;
        return nearest(10.0 * static_cast<double>(value));
    }
    return nearest(10.0 * static_cast<double>(scale) * static_cast<double>(value));
}

bool mapout(State& state, int ifun, std::span<const real> result) {
    // The map must hold every point of the grid it is written on: a grid of unset or stray sizes
    // writes nothing rather than a file of any size.
    const auto& n = state.slimtz.ngrid;
    const std::int64_t points = foundations::MapLayout{n}.points();
    if (n[0] < 1 || n[1] < 1 || n[2] < 1 || (ifun <= 4 ? 4 * points : points) > static_cast<std::int64_t>(result.size())) {
        return false;
    }
    const Sectioning axes = sectioning_of(state);
    const int across = count_along(state, axes.across);
    if (across > max_map_file_across) {
        static const Format too_wide(
            "(' MAPOUT> *Warning* ','Too many points across the ','page [',i4,']. Map will not be output')");
        too_wide.write(state.terminal, {across});
        // The map is lost as surely as on a full disk.
        state.map_file_lost = true;
        return false;
    }
    const std::string name = trimmed(state.angtip.mapfil);
    if (!open_map_unit(state, name)) return false;
    std::ofstream& out = state.map_unit;
    write_records(state, ifun, out);
    if (!out) {
        warn_map_file(state, "Writing", name);
        return false;
    }

    const int down = count_along(state, axes.down);
    const int sections = count_along(state, axes.section);
    const real scale = state.slimtz.map_scale;
    static const Format header(
        "(//,2x,'Section (in x',i1,') = ',i4,' (with x',i1,' across and x',i1,' down the page)',/)");
    std::vector<int> row(static_cast<std::size_t>(across));
    for (int s = 1; s <= sections; ++s) {
        header.write(out, {axes.section, s, axes.across, axes.down});
        for (int r = 1; r <= down; ++r) {
            for (int c = 1; c <= across; ++c) {
                GridPoint point{c, r, s};
                foundations::cvindx(point, axes.across, axes.down, state.slimtz.ngrid, grid_options);
                const auto p = static_cast<std::size_t>(foundations::pakind(point, state.slimtz.ngrid, grid_options));
                const std::size_t at = ifun <= 4 ? 4 * (p - 1) + static_cast<std::size_t>(ifun - 1) : p - 1;
                row[static_cast<std::size_t>(c - 1)] = map_file_value(ifun, result[at], scale);
            }
            foundations::write_map_row(out, r, row);
        }
        if (!out) {
            warn_map_file(state, "Writing", name);
            return false;
        }
    }
    if (!foundations::is_written(out)) {
        warn_map_file(state, "Writing", name);
        return false;
    }
    return true;
}

std::optional<MapFileContents> mapinp(State& state) {
    const std::string name = trimmed(state.angtip.mapfil);
    std::ifstream in;
    if (!foundations::open_readable(in, name)) {
        static const Format failure("(' MAPINP> *Warning* ','Error opening map file ',a)");
        failure.write(state.terminal, {name});
        return std::nullopt;
    }
    cntrol& flags = state.cntrol;
    flags.f1f1 = flags.f2f2 = flags.fofc = flags.ioic = flags.popc = flags.eoec = flags.ecec = 0;

    // A header record the end of the file has cut is the reading error, never a record used in part.
    MapFileReader reader(in, name);
    state.lunits.title = reader.title(131, is_function_record) + " ";
    const std::string function_name = reader.text(4);
    MapFileContents contents;
    contents.function = function_number(function_name);
    if (contents.function == 0) {
        foundations::map_file_reading_error(name, "\"" + function_name + "\" is not a translation function");
    }
    int* const flag[] = {&flags.f1f1, &flags.f2f2, &flags.fofc, &flags.ioic, &flags.popc, &flags.eoec, &flags.ecec};
    *flag[contents.function - 1] = 1;
    state.angtip.orthcd = reader.text(5);

    static const Format limit("(5x,3f11.5,i6)");
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const auto values = reader.fields(limit, 4);
        auto& s = state.slimtz.slim[axis];
        for (std::size_t m = 0; m < 3; ++m) s[m] = foundations::field_real(values[m]);
        const int count = foundations::field_integer(values[3]);
        state.slimtz.ngrid[axis] = count;
        s[2] = count > 1 ? (s[1] - s[0]) / static_cast<real>(count - 1) : 0.0f;
    }
    state.obsdat.nrefin = reader.count();
    replay_commands(state, reader);

    // The section header, its empty records passed over.
    reader.locate("in the header of section 1");
    static const Format section_header("(15x,i1,16x,i1,13x,i1)");
    const auto numbers = reader.fields(section_header, 3);
    const Sectioning file{foundations::field_integer(numbers[1]), foundations::field_integer(numbers[2]),
                          foundations::field_integer(numbers[0])};
    if (foundations::is_axis_permutation(file.across, file.down, file.section) && count_along(state, file.across) > max_map_file_across) {
        static const Format too_wide(
            "(' MAPINP> *Warning* ','Too many points per line. Map ','will not be read in')");
        too_wide.write(state.terminal);
        return std::nullopt;
    }
    check_declared_grid(state, file, contents.function, reader);
    slimtz& limits = state.slimtz;
    if (limits.across == 0) {
        limits.across = file.across;
        limits.down = file.down;
        limits.section = file.section;
    }

    const auto points = static_cast<std::size_t>(foundations::MapLayout{limits.ngrid}.points());
    const bool grid_map = contents.function <= 4;
    contents.result.assign(grid_map ? 4 * points : points, grid_map ? -1.0e20f : 0.0f);
    const foundations::SectionSizes sizes{count_along(state, file.across), count_along(state, file.down),
                                          count_along(state, file.section)};
    foundations::read_map_sections(reader, sizes, [&](int c, int r, int s, int v) {
        GridPoint point{c, r, s};
        foundations::cvindx(point, file.across, file.down, limits.ngrid, grid_options);
        const auto p = static_cast<std::size_t>(foundations::pakind(point, limits.ngrid, grid_options));
        if (grid_map) {
            const real value = v <= -999 ? -1.0e20f : (v == -998 ? -1.0e10f : static_cast<real>(v) / 10.0f);
            contents.result[4 * (p - 1) + static_cast<std::size_t>(contents.function - 1)] = value;
        } else {
            contents.result[p - 1] = static_cast<real>(v) / 10.0f;
        }
    });
    return contents;
}

}  // namespace zu

// The search-function map file: writer and reader.
#include "kova/plots/map_file.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "foundations/text/command_line.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/run_files.hpp"
#include "foundations/crystal/symmetry.hpp"
#include "foundations/numerics/search_map.hpp"
#include "foundations/plots/map_file_records.hpp"
#include "kova/commands/command_words.hpp"
#include "kova/commands/commands.hpp"
#include "kova/grids/reported_map.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;
using foundations::GridPoint;
using foundations::MapFileReader;
using foundations::write_count_record;
using foundations::write_real_record;
using foundations::write_real_space_record;
using foundations::field_integer;
using foundations::field_real;

namespace {

// The width in columns of each command record read back from a map file; read_commands_of_file
// also uses it as the starting value of its loop counter `n`, which must begin at zero or above
// for the loop to run.
constexpr int command_record_columns = foundations::map_command_record_columns;

// Only trailing blanks are removed and leading ones are kept, so "map.dat   " gives "map.dat". An
// empty or all-blank name gives an empty string.
std::string trimmed(const std::string& text) {
    const auto end = text.find_last_not_of(' ');
    return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

/// The search angles across, down and numbering the sections: the run's own when they are 1, 2, 3
/// in some order, else chosen from the grid as the search set-up chooses them.
struct Sectioning {
    int across = 0;
    int down = 0;
    int section = 0;
};

// The section axis is the one with fewest points, with ties going to axis 3 and then axis 2. The
// across axis is the first one with the most points. Down is whatever is left, because 1 + 2 + 3 =
// 6. For example, ngrid {30, 10, 40} gives section 2 (40 > 10 and 10 <= 30), across 3 (40 > 30)
// and down 6 - 3 - 2 = 1.
Sectioning sectioning_of(const State& state) {
    const miscel& m = state.miscel;
    if (foundations::is_axis_permutation(m.across, m.down, m.sectax)) return {m.across, m.down, m.sectax};
    const auto& n = state.slimtz.ngrid;
    Sectioning s;
    s.section = n[2] <= std::min(n[0], n[1]) ? 3 : (n[1] <= n[0] ? 2 : 1);
    s.across = 1;
    for (int a = 2; a <= 3; ++a) {
        if (n[static_cast<std::size_t>(a - 1)] > n[static_cast<std::size_t>(s.across - 1)]) s.across = a;
    }
    if (s.across == s.section) s.across = s.section == 1 ? 2 : 1;
    s.down = 6 - s.across - s.section;
    return s;
}

// `axis` must be 1..3; the result is that angle's grid-point count.
int count_along(const State& state, int axis) {
    return state.slimtz.ngrid[static_cast<std::size_t>(axis - 1)];
}

void write_name_record(std::ostream& out, const std::string& label, const std::string& name) {
    static const Format record("(1x, a, 2x, a)");
    record.write(out, {label, name});
}

// read_header reads these records back in this same order: title, kind, angle type and convention,
// orthogonalisation, three limit records, then two counts. Any change here must be matched there.
void write_header(State& state, std::ostream& out) {
    const cntrol& flags = state.cntrol;
    const angtyp& types = state.angtyp;
    static const Format text("(1x, a)");
    // The title is cut at 131 characters, which is the length read_header asks for.
    text.write(out, {state.lunits.title.substr(0, 131)});

    // Exactly one search-kind record, so that the records after it stay in place.
    if (flags.icros) {
        // read_header decides the search kind from the first character alone: 'C', 'S' or 'N'.
        text.write(out, {"Cross-rotation Search"});
    } else if (flags.iself) {
        text.write(out, {"Self-rotation Search"});
    } else {
        text.write(out, {"Neither self- nor cross-rotation Search"});
    }
    // This writes two records, "Euler Angles" or "Polar Angles" followed by the convention.
    // read_header takes one character of the first and three of the second.
    static const Format angles("(1x, a, ' Angles', /, 1x, a, ' Convention')");
    if (types.srchty == "E") angles.write(out, {"Euler", types.eulcon});
    if (types.srchty == "P") angles.write(out, {"Polar", types.polcon});
    static const Format orthogonalisation("(1x, a, 2x, a)");
    orthogonalisation.write(out, {types.orthcd, "Orthogonalization"});

    // The point count is i6 where two blanks and i4 stood: the same columns, and room for more
    // than 9999 points.
    static const Format limit("(1x, 'Angle', i2, 2x, 3f9.4, i6)");
    // Each record holds the start, two further limits and the point count of one angle. Its
    // leading 1x, 'Angle', i2 and 2x fill the 10 columns that read_header skips with 10x.
    for (int n = 1; n <= 3; ++n) {
        const auto& s = state.slimtz.slim[static_cast<std::size_t>(n - 1)];
        limit.write(out, {n, s[0], s[1], s[2], state.slimtz.ngrid[static_cast<std::size_t>(n - 1)]});
    }
    write_count_record(out, state.acryst.nrefin, "A crystal reflections");
    write_count_record(out, state.bcryst.nbigin, "Large terms");
}

// Each record's keyword begins with the four letters that map_file_keywords accepts on reading
// (Radius→RADI, Acell→ACEL, Cxtal Rejection→CXTA REJE). A record this function writes under any
// new keyword would be refused when the file is read back.
void write_commands(State& state, std::ostream& out) {
    const cntrol& flags = state.cntrol;
    static const Format word("(1x, a)");
    static const Format integers("(1x, a, 2x, 3i6)");
    write_real_record(out, "Radius", std::array{state.slimtz.radius});
    integers.write(out, {"Gevaluate", state.geegee.gtype});
    write_real_record(out, "Resolution", std::array{state.acryst.dmax, state.acryst.dmin});
    word.write(out, {flags.iorig ? "Origin true" : "Origin false"});
    write_real_record(out, "Acell", state.celdim.cell[0]);
    foundations::symout(1, state.spgcym, out);
    write_real_record(out, "Acutoff", std::array{state.acryst.sigcut, state.acryst.fmin, state.acryst.fmax});
    // Only one of the two file names is written, and the fit file wins over the observed-data
    // file.
    if (state.fitfit.afit) {
        write_name_record(out, "Afitfile", state.fitfit.afitnm);
    } else if (flags.iaobs) {
        write_name_record(out, "Aobsfile", state.acryst.file);
    }
    // B-crystal records are written only for a cross-rotation search.
    if (flags.icros) {
        write_real_record(out, "Bcell", state.celdim.cell[1]);
        foundations::symout(2, state.spgcym, out);
        write_real_record(out, "Bcutoff",
                          std::array{state.bcryst.sigcut, state.bcryst.fmin, state.bcryst.fmax});
        if (state.fitfit.bfit) {
            write_name_record(out, "Bfitfile", state.fitfit.bfitnm);
        } else if (flags.ibobs) {
            write_name_record(out, "Bobsfile", state.bcryst.file);
        }
    }
    if (flags.icobs) {
        write_real_record(out, "Cxtal Cell", state.celdim.cell[2]);
        foundations::symout(3, state.spgcym, out);
        write_real_record(out, "Cxtal Rejection",
                          std::array{state.ccryst.sigcut, state.ccryst.fmin, state.ccryst.fmax});
        write_name_record(out, "Cxtal Fobsfile", state.ccryst.file);
    }
    write_real_record(out, "Cutoff", std::array{state.slimtz.bigcut});
    write_real_record(out, "Rcutoff", std::array{state.slimtz.rcutlo, state.slimtz.rcuthi});
    if (flags.iprer) {
        const proret& p = state.proret;
        write_real_record(out, "Prerot",
                          std::array{p.dira[0], p.dira[1], p.dira[2], p.dirb[0], p.dirb[1], p.dirb[2]});
    }
    const miscel& m = state.miscel;
    // All three vectors are written, and only the one numbered rsrfty is marked "Search". With
    // rsrfty 2, that is the Rsrf Acenter record.
    if (m.rsrfty > 0) {
        static constexpr std::array<const char*, 3> labels{"Rsrf Rotation", "Rsrf Acenter", "Rsrf Bcenter"};
        for (int v = 1; v <= 3; ++v) {
            write_real_space_record(out, labels[static_cast<std::size_t>(v - 1)],
                                    std::span<const real, 3>(m.rsrfv[static_cast<std::size_t>(v - 1)]),
                                    v == m.rsrfty ? "Search" : "");
        }
    }
    // interpret_map_file_command keeps this type only when it is 1..3.
    if (state.tfuncn.tftype > 0) {
        static const Format type("(1x, a, i3)");
        type.write(out, {"TFUNction", state.tfuncn.tftype});
    }
    word.write(out, {"Stop"});
}

/// A map value as written: the nearest integer, halves away from zero, kept within the four
/// columns (the report stage leaves every value in -999..1010).
int written_value(real value) {
    // Halves go away from zero, so 12.5 gives 13 and -0.5 gives -1. Below the range, -1500 is
    // written as -999, which read_sections turns back into skipped_by_cutoff rather than -999.
    // Above the range, values stop at 9999.
    const double rounded = std::round(static_cast<double>(value));
    return static_cast<int>(std::clamp(rounded, -999.0, 9999.0));
}

/// The warning of a map file that could not be opened or written; the map is lost, which the
/// run's end status reports.
void warn_map_file(State& state, const char* what, const std::string& name) {
    // The message goes to the terminal, and the flag records that the map was lost.
    static const Format warning("(' MAPOUT> *Warning* ', 'Error ', a, ' map file : ', a)");
    warning.write(state.terminal, {what, name});
    state.map_file_lost = true;
}

// ---- reading

void read_header(State& state, MapFileReader& reader) {
    lunits& units = state.lunits;
    units.title = reader.title(131, foundations::is_search_kind_record) + " ";

    // 'S' and 'C' each set their own flag without clearing the other. Only 'N' clears both, and
    // any other letter leaves both flags as they were.
    const char kind = reader.text(1)[0];
    if (kind == 'S') state.cntrol.iself = 1;
    if (kind == 'C') state.cntrol.icros = 1;
    if (kind == 'N') {
        state.cntrol.iself = 0;
        state.cntrol.icros = 0;
    }
    angtyp& types = state.angtyp;
    types.srchty = reader.text(1);
    if (types.srchty == "P") types.polcon = reader.text(3);
    if (types.srchty == "E") types.eulcon = reader.text(3);
    types.orthcd = reader.text(5);

    static const Format limit("(10x, 3f9.4, i6)");
    // The limits and grid counts from the file replace the run's own; the later size checks and
    // section reading rely on these counts.
    for (std::size_t n = 0; n < 3; ++n) {
        const auto values = reader.fields(limit, 4);
        for (std::size_t m = 0; m < 3; ++m) state.slimtz.slim[n][m] = field_real(values[m]);
        state.slimtz.ngrid[n] = field_integer(values[3]);
    }
    state.acryst.nrefin = reader.count();
    state.bcryst.nbigin = reader.count();
}

/// The stored command records whose values are checked before they are applied, so that one that
/// does not read names the file and the record.
constexpr std::array<foundations::StoredRecord, 19> stored_records{{
    {"RADI", "", "r*"},      {"GEVA", "", "i*"},      {"RESO", "", "r*"},    {"ACEL", "", "r*"},
    {"ASYM", "", "s"},       {"ACUT", "", "r*"},      {"BCEL", "", "r*"},    {"BSYM", "", "s"},
    {"BCUT", "", "r*"},      {"CXTA", "CELL", "r*"},  {"CXTA", "SYMM", "s"}, {"CXTA", "REJE", "r*"},
    {"CUTO", "", "r*"},      {"RCUT", "", "r*"},      {"PRER", "", "r*"},    {"RSRF", "ROTA", "rrr"},
    {"RSRF", "ACEN", "rrr"}, {"RSRF", "BCEN", "rrr"}, {"TFUN", "", "i"},
}};

// Each record is read at full width and checked against stored_records before it is interpreted.
void read_commands_of_file(State& state, MapFileReader& reader) {
    const foundations::ParserOptions options{foundations::CommandVariant::rotation, &state.terminal,
                                             &state.echo};
    // The loop ends only when interpreting a record leaves `n` negative. `n` goes by reference
    // through interpret_map_file_command to intprt, and a refused record or a TFUN record leaves
    // it unchanged.
    int n = command_record_columns;
    while (n >= 0) {
        std::string line = reader.text(command_record_columns);
        // The text as read is kept beside the parsed line, and both are handed on.
        const std::string copy = line;
        foundations::parser(line, copy, command_record_columns, state.parsin, options);
        foundations::check_stored_record(reader, line, state.parsin, stored_records,
                                         foundations::kova_symmetry_cards);
        interpret_map_file_command(state, line, copy, n);
    }
}

/// The declared grid fits the map area and the file's section layout is usable: checked before any
/// value is stored.
void check_declared_grid(State& state, const Sectioning& file, std::size_t area,
                         const MapFileReader& reader) {
    const std::string& name = reader.name();
    // The three checks run in this order, and each one ends the run. Sectioning is checked first
    // because count_along needs axes in 1..3.
    if (!foundations::is_axis_permutation(file.across, file.down, file.section)) {
        static const Format illegal(
            "(/, ' MAPINP> *Fatal* Illegal sectioning information in map file ', 3i4, /, ' MAPINP> ', a, /, "
            "' PROGRAM ABORT')");
        foundations::raise_fatal(
            FatalKind::terminate,
            foundations::split_lines(
                illegal.render({file.across, file.down, file.section,
                                reader.describe_damaged("the section axes are not 1, 2 and 3 once each")})));
    }
    // max_map_file_across is the same 200-point limit that mapout applies before writing.
    if (count_along(state, file.across) > max_map_file_across) {
        static const Format too_wide(
            "(/, ' MAPINP> *Fatal* ', 'Too many points per line. Map ', 'will not be read in', /, ' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(too_wide.render()));
    }
    const auto& n = state.slimtz.ngrid;
    const std::int64_t points = foundations::MapLayout{n}.points();
    // A grid with any zero or negative count is refused, and so is one whose points exceed either
    // MAXGRD or the area handed in.
    if (n[0] < 1 || n[1] < 1 || n[2] < 1 || points > MAXGRD || points > static_cast<std::int64_t>(area)) {
        static const Format too_large(
            "(/, ' MAPINP> *Fatal* The map grid ', 3i8, ' of file ', a, /, ' MAPINP> does not fit the map area of ', "
            "i8, ' points', /, ' PROGRAM ABORT')");
        foundations::raise_fatal(
            FatalKind::terminate,
            foundations::split_lines(too_large.render(
                {n[0], n[1], n[2], name,
                 static_cast<long long>(std::min<std::size_t>(area, static_cast<std::size_t>(MAXGRD)))})));
    }
}

void read_sections(State& state, MapFileReader& reader, const Sectioning& file, std::span<real> area) {
    const foundations::MapView map(area, state.slimtz.ngrid);
    const foundations::SectionSizes sizes{count_along(state, file.across), count_along(state, file.down),
                                          count_along(state, file.section)};
    // Values arrive in file order: column along the across angle, row along the down angle, then
    // section. cvindx turns these into grid indices i, j, k. Values of -999 or below become
    // skipped_by_cutoff, matching the -999 floor in written_value.
    foundations::read_map_sections(reader, sizes, [&](int c, int r, int s, int value) {
        GridPoint point{c, r, s};
        foundations::cvindx(point, file.across, file.down, state.slimtz.ngrid);
        map(point.i, point.j, point.k) = value <= -999 ? foundations::skipped_by_cutoff : static_cast<real>(value);
    });
}

/// The commands a map file holds: what the writer produces, nothing else.
constexpr std::array<std::string_view, 21> map_file_keywords{
    "RADI", "GEVA", "RESO", "ORIG", "ACEL", "ASYM", "ACUT", "AFIT", "AOBS", "BCEL", "BSYM",
    "BCUT", "BFIT", "BOBS", "CXTA", "CUTO", "RCUT", "PRER", "RSRF", "TFUN", "STOP"};
constexpr std::array<std::string_view, 4> map_file_crystal_c_options{"CELL", "SYMM", "REJE", "FOBS"};

template <std::size_t size>
bool is_listed(const std::array<std::string_view, size>& list, std::string_view word) {
    // Only the first four letters are compared, so "RADIUS" and "RADI" both match. A word shorter
    // than four letters never matches.
    return word.size() >= 4 && std::find(list.begin(), list.end(), word.substr(0, 4)) != list.end();
}

}  // namespace

void interpret_map_file_command(State& state, const std::string& line, const std::string& copy, int& n) {
    const CommandWords words(state.parsin, line, copy);
    if (words.count() == 0) return;
    // A CXTA record is accepted only with a second word from CELL, SYMM, REJE or FOBS. "CXTA CELL
    // ..." passes, while "CXTA" on its own is refused.
    const std::string_view keyword = words.word(1);
    const bool accepted = is_listed(map_file_keywords, keyword) &&
                          (keyword.substr(0, 4) != "CXTA" ||
                           (words.count() >= 2 && is_listed(map_file_crystal_c_options, words.word(2))));
    if (!accepted) {
        static const Format refused(
            "(' MAPINP> *Warning* Not a map file record, refused  > ', a, '   IGNORED')");
        // The refused record is echoed from its first word on. Nothing in the state changes, `n`
        // included.
        refused.write(state.terminal, {std::string(words.typed_from(1))});
        return;
    }
    if (keyword.substr(0, 4) == "TFUN") {
        // The record of the map of a translation search along an axis: its type, which decides
        // how the map is reported.
        if (words.count() >= 2) {
            const int type = words.integer_value(2);
            // A type outside 1..3, or a missing second word, keeps the tftype already set.
            if (type >= 1 && type <= 3) state.tfuncn.tftype = type;
        }
        return;
    }
    intprt(state, line, copy, n);
}

bool mapout(State& state) {
    // The width check comes before the file is opened, so a map that is too wide leaves no file
    // behind.
    const Sectioning axes = sectioning_of(state);
    const int across = count_along(state, axes.across);
    if (across > max_map_file_across) {
        static const Format too_wide(
            "(' MAPOUT> *Warning* ', 'Too many points across the ', 'page [', i4, ']. Map will not be output')");
        too_wide.write(state.terminal, {across});
        // The map is lost as surely as on a full disk.
        state.map_file_lost = true;
        return false;
    }
    const std::span<const real> map = reported_map(state);
    const foundations::ConstMapView grid_map(map, state.slimtz.ngrid);
    const std::string name = trimmed(state.lunits.mapfil);
    std::ofstream out;
    if (!foundations::open_writable(out, name)) {
        warn_map_file(state, "Opening", name);
        return false;
    }
    write_header(state, out);
    write_commands(state, out);
    // A single check covers both the header and the command records. A failure returns before any
    // section is written.
    if (!out) {
        warn_map_file(state, "Writing", name);
        return false;
    }

    const int down = count_along(state, axes.down);
    const int sections = count_along(state, axes.section);
    static const Format header(
        "(//, 2x, 'Section (in Angle ', i1, ') = ', i4, ' (with Angle ', i1, ' across and Angle ', i1, "
        "' down the page)', /)");
    // Each section is put into text on its own and written whole; the rows go into text without a
    // format (a map holds hundreds of thousands of values).
    const foundations::MapLayout& layout = grid_map.layout();
    // This turns a page position (column, row, section) into grid indices and then into a storage
    // position in the map.
    const auto position_of = [&](int c, int r, int s) {
        GridPoint point{c, r, s};
        foundations::cvindx(point, axes.across, axes.down, state.slimtz.ngrid);
        return layout.position(point.i, point.j, point.k);
    };
    // Along a row only the across angle changes, one step of it the same distance in the map.
    const std::int64_t step =
        across > 1 && down > 0 && sections > 0 ? position_of(2, 1, 1) - position_of(1, 1, 1) : 0;
    std::string text;
    // The row buffer is reused for every row. max(across, 0) keeps a negative count from sizing
    // the vector.
    std::vector<int> row(static_cast<std::size_t>(std::max(across, 0)));
    for (int s = 1; s <= sections; ++s) {
        text.clear();
        // mapinp reads this header with (20x, i1, 21x, i1, 18x, i1). The 2x plus 'Section (in
        // Angle ' make 20 columns before the section axis. ') = ', i4 and ' (with Angle ' make 21
        // before the across axis, and ' across and Angle ' makes 18 before the down axis.
        text += header.render({axes.section, s, axes.across, axes.down});
        for (int r = 1; r <= down; ++r) {
            const std::int64_t start = position_of(1, r, s);
            for (int c = 1; c <= across; ++c) {
                const std::int64_t at = start + step * (c - 1);
                row[static_cast<std::size_t>(c - 1)] = written_value(map[static_cast<std::size_t>(at)]);
            }
            foundations::append_map_row(text, r, row);
        }
        out << text;
        if (!out) {
            warn_map_file(state, "Writing", name);
            return false;
        }
    }
    // A failure at close is reported and marks the map lost in the same way as a failed write.
    if (!foundations::close_written(out)) {
        warn_map_file(state, "Writing", name);
        return false;
    }
    return true;
}

void mapinp(State& state) {
    const std::string name = trimmed(state.lunits.mapfil);
    std::ifstream in;
    if (!foundations::open_readable(in, name)) {
        static const Format failure(
            "(/, ' MAPINP> *Fatal* ', 'Error opening map file ', a, /, ' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(failure.render({name})));
    }
    MapFileReader reader(in, name);
    // Header records and then command records, the order write_header and write_commands produced
    // them in; reading the commands may set tftype.
    read_header(state, reader);
    read_commands_of_file(state, reader);

    // The section header, its empty records passed over.
    reader.locate("in the header of section 1");
    static const Format section_header("(20x, i1, 21x, i1, 18x, i1)");
    const auto numbers = reader.fields(section_header, 3);
    // The section axis is the first number on the header record, followed by across and then down,
    // as the Format in mapout writes them.
    const Sectioning file{field_integer(numbers[1]), field_integer(numbers[2]), field_integer(numbers[0])};

    // The map area is known only now: the TFUN record decides which map the file fills.
    const std::span<real> area = map_area(state);
    check_declared_grid(state, file, area.size(), reader);
    miscel& m = state.miscel;
    // The run's own sectioning is kept when its across angle is 1..3; otherwise the file's layout
    // is adopted.
    if (m.across < 1 || m.across > 3) {
        m.across = file.across;
        m.down = file.down;
        m.sectax = file.section;
    }
    read_sections(state, reader, file, area);
}

}  // namespace kova

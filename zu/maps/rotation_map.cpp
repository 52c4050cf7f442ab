// The rotation-function map as a source of orientations.
#include "zu/maps/rotation_map.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "foundations/crystal/cell_fit.hpp"
#include "foundations/numerics/rotation.hpp"
#include "foundations/numerics/search_map.hpp"
#include "foundations/plots/map_file_records.hpp"
#include "foundations/text/command_line.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "zu/data/search_grid.hpp"
#include "zu/state/print_file.hpp"

namespace zu {

using foundations::FatalKind;
using foundations::Format;
using foundations::FormatValue;
using foundations::GridPoint;
using foundations::MapFileReader;

namespace {

// Options passed to every cvindx and pakind call in this file.
constexpr foundations::GridIndexOptions grid_options{false};

// Renders the message, splits it into lines and ends the run; being noreturn, callers need nothing
// after the call.
[[noreturn]] void fatal(const Format& message, std::initializer_list<FormatValue> values = {}) {
    foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render(values)));
}

real as_real(double value) { return static_cast<real>(value); }

/// The angle of grid index `index` along rotation angle `axis` (0-based).
real angle_at(const State& state, std::size_t axis, int index) {
    // The limits hold start, end and increment, and index 1 is the start: a start of 0, an
    // increment of 5 and index 3 give 10.
    const auto& limits = state.slimtz.rotation_limits[axis];
    return limits[0] + limits[2] * static_cast<real>(index - 1);
}

/// A map whose crystal B is not this run's crystal (crystals A and B swapped in the cross search,
/// or another crystal's map): a warning with both cells, and the run goes on.
void check_crystal_b_cell(const State& state, const MapFileReader& reader, const std::string& record) {
    // The record's words as kova reads them back: one that does not read is named as kova names it.
    static constexpr std::array<foundations::StoredRecord, 1> bcell{{{"BCEL", "", "r*"}}};
    // The record's first column is dropped before parsing, and the parsed words are type-checked
    // as a BCEL record so that one that does not read names the file and the record.
    const int columns = foundations::map_command_record_columns;
    std::string line = record.substr(1, static_cast<std::size_t>(columns));
    const std::string copy = line;
    foundations::parsin words;
    foundations::parser(line, copy, columns, words,
                        {foundations::CommandVariant::rotation, nullptr, nullptr});
    foundations::check_stored_record(reader, line, words, bcell, foundations::kova_symmetry_cards);
    // The six numbers are F fields, or E fields for a value too wide.
    static const Format number("(f40.0)");
    foundations::CellValues map_cell{};
    std::vector<foundations::FormatField> value;
    // Word 1 is the keyword, so words 2 to 7 are the six cell values; fewer than seven words
    // refuses the record.
    for (int k = 2; k <= 7; ++k) {
        if (k > words.nword) reader.refuse_damaged("a number is missing");
        const std::string_view word = foundations::word_text(line, words, k);
        if (word.size() > 40 || !number.try_read_record(std::string(word), 1, value).is_read())
            foundations::refuse_stored_word(reader, k, word);
        map_cell[static_cast<std::size_t>(k - 2)] = foundations::field_real(value[0]);
    }
    const auto& cell = state.celdim.cell;
    // A matching cell says nothing; only a differing one warns.
    if (foundations::cells_match(map_cell, cell)) return;
    static const Format differs(
        "(' RFSTAT> *Warning* ','Crystal B of RF map ',a,' has the cell',/,' RFSTAT> ',3f9.3,3f8.2,/,"
        "' RFSTAT> ','which is not the crystal cell',/,' RFSTAT> ',3f9.3,3f8.2,/,"
        "' RFSTAT> ','Its orientations are those of another crystal (crystals A and B swapped?)')");
    differs.write(state.terminal,
                  {reader.name(), map_cell[0], map_cell[1], map_cell[2], map_cell[3], map_cell[4],
                   map_cell[5], cell[0], cell[1], cell[2], cell[3], cell[4], cell[5]});
}

/// The header records of the map up to the first section's rows: the run takes the angle type,
/// conventions, orthogonalisation code, limits and grid; the sectioning is returned.
Sectioning read_header(State& state, MapFileReader& reader) {
    // The title runs up to the search-kind record, whose first character must be C for a cross
    // search.
    reader.title(131, foundations::is_search_kind_record);
    if (reader.text(1) != "C") {
        // A self-rotation map, or one from neither search, relates no model to the crystal.
        static const Format message(
            "(/,' RFSTAT> *Fatal* ','RF map must be from a cross ','search',/,' PROGRAM ABORT')");
        fatal(message);
    }
    angtip& angles = state.angtip;
    // The angle type comes next, and only P or E is followed by a three-character convention; any
    // other type leaves the convention empty and so fails the known test.
    const std::string type = reader.text(1);
    std::string convention;
    if (type == "P" || type == "E") convention = reader.text(3);
    const bool known = (type == "E" && (convention == "ZYZ" || convention == "ZXZ")) ||
                       (type == "P" && (convention == "XZK" || convention == "XYK"));
    if (!known) {
        static const Format message(
            "(' RFSTAT> *Fatal* ','RF map angles must be Eulerian ZYZ or ZXZ or polar XZK or XYK',/,"
            "' Program Abort')");
        fatal(message);
    }
    angles.srchty = type;
    (type == "P" ? angles.polcon : angles.eulcon) = convention;
    angles.orthcd = reader.text(5);

    // Each of the three limit records gives start, end, increment and point count; the increment
    // is kept as the file gives it.
    static const Format limit("(10x,3f9.4,i6)");
    for (std::size_t n = 0; n < 3; ++n) {
        const auto values = reader.fields(limit, 4);
        for (std::size_t m = 0; m < 3; ++m) state.slimtz.rotation_limits[n][m] = foundations::field_real(values[m]);
        state.slimtz.ngrid[n] = foundations::field_integer(values[3]);
    }
    // The two records after the limits are passed over unchecked, and the command records start
    // after them.
    reader.next();
    reader.next();
    // The command records up to "Stop"; crystal B's cell is the crystal the orientations place the
    // model in, and should be this run's crystal.
    for (std::string record = reader.next(); record.substr(std::min<std::size_t>(record.size(), 1), 4) != "Stop";
         record = reader.next()) {
        // Only Bcell records are parsed; every other command record is passed over.
        if (record.compare(0, 7, " Bcell ") == 0) check_crystal_b_cell(state, reader, record);
    }
    // The section header, its empty records passed over.
    reader.locate("in the header of section 1");
    // The section axis is taken from column 21, the across axis from column 43 and the down axis
    // from column 62; the fields come back as section, across, down and are reordered into the
    // Sectioning.
    static const Format section_header("(20x,i1,21x,i1,18x,i1)");
    const auto numbers = reader.fields(section_header, 3);
    const Sectioning file{foundations::field_integer(numbers[1]), foundations::field_integer(numbers[2]),
                          foundations::field_integer(numbers[0])};

    // Checked before any value is stored.
    if (!foundations::is_axis_permutation(file.across, file.down, file.section)) {
        static const Format illegal(
            "(' RFSTAT> *Fatal* Illegal sectioning information in RF map ',3i4,/,' RFSTAT> ',a,/,' Program Abort')");
        fatal(illegal, {file.across, file.down, file.section,
                        reader.describe_damaged("the section axes are not 1, 2 and 3 once each")});
    }
    const auto& n = state.slimtz.ngrid;
    if (n[static_cast<std::size_t>(file.across - 1)] > max_rotation_map_across) {
        static const Format too_wide(
            "(/,' RFSTAT> *Fatal* ','Too many points per line. Map ','can not be read in',/,' PROGRAM ABORT')");
        fatal(too_wide);
    }
    // A non-positive size or a grid with more points than rotation_map_area ends the run before
    // the map vector is sized.
    if (n[0] < 1 || n[1] < 1 || n[2] < 1 || foundations::MapLayout{n}.points() > rotation_map_area) {
        static const Format too_large(
            "(' RFSTAT> *Fatal* The RF map grid ',3i8,' of file ',a,/,' RFSTAT> does not fit the map area of ',"
            "i8,' words',/,' Program Abort')");
        fatal(too_large, {n[0], n[1], n[2], reader.name(), rotation_map_area});
    }
    return file;
}

/// The histogram bin (0-based) of a value.
std::size_t histogram_bin(int value) {
    // A value goes to the first bin whose bound it does not exceed; a value above every bound but
    // the last lands in the last bin, so the last bound is never compared.
    for (std::size_t b = 0; b + 1 < rotation_histogram_bounds.size(); ++b) {
        if (value <= rotation_histogram_bounds[b]) return b;
    }
    return rotation_histogram_bounds.size() - 1;
}

/// A cut-off level: a fraction of the maximum, or a number of deviations above the average.
double cut_off_level(bool fraction, real t, const RotationMapStatistics& statistics) {
    // A fraction of 0.5 with maximum 80 gives 40; three deviations with average 10 and deviation 5
    // give 25.
    return fraction ? static_cast<double>(t) * statistics.maximum
                    : statistics.average + static_cast<double>(t) * statistics.deviation;
}

void list_statistics(State& state, const RotationFunctionMap& rotation_map, const std::string& file_name) {
    const RotationMapStatistics& s = rotation_map.statistics;
    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format heading("(/,5x,'Statistics of the rotation function map ',/)");
    heading.write(print);
    static const Format reading("(10x,'Reading from map file -- ',a,/)");
    reading.write(print, {file_name});
    static const Format counts(
        "(10x,'Total number of grid points in map  ',i8,/,10x,'Number of grid points skipped in RF ',i8,/)");
    counts.write(print, {s.total, s.skipped});
    static const Format values(
        "(10x,'The maximum of the RF values ',f9.2,/,10x,'The minimum of the RF values ',f9.2,/,10x,"
        "'The average of the RF values ',f9.2,/,10x,'The S.  D.  of the RF values ',f9.2,/)");
    values.write(print, {as_real(s.maximum), as_real(s.minimum), as_real(s.average), as_real(s.deviation)});
    const angtip& angles = state.angtip;
    static const Format angle_type("(10x,'The search angle is ',a,', with convention ',a,/)");
    if (angles.srchty == "E") {
        angle_type.write(print, {"Eulerian", angles.eulcon});
    } else {
        angle_type.write(print, {"Polar", angles.polcon});
    }
    static const Format orthogonalisation("(10x,'The orthogonalization convention is ',a)");
    orthogonalisation.write(print, {angles.orthcd});
    static const Format limits_head("(/,10x,'Rotation function angle limits -- ',/)");
    limits_head.write(print);
    static const Format limit(
        "(15x,'Angle ',i1,': Starting ',f8.2,', Ending ',f8.2,', Increment ',f8.2,', Number of grid points ',i3)");
    for (int n = 1; n <= 3; ++n) {
        const auto axis = static_cast<std::size_t>(n - 1);
        const auto& l = state.slimtz.rotation_limits[axis];
        limit.write(print, {n, l[0], l[1], l[2], state.slimtz.ngrid[axis]});
    }
    static const Format histogram_first(
        "(//,5x,'Histogram of the RF values---',/,10x,'Value  ',10i9,/,10x,'Number ',10i9,/)");
    static const Format histogram_second("(10x,'Value  ',10i9,/,10x,'Number ',10i9,/)");
    // The histogram prints as two rows of ten, bins 0 to 9 then 10 to 19, each row listing the
    // bounds above the counts.
    for (std::size_t half = 0; half < 2; ++half) {
        std::vector<FormatValue> list;
        for (std::size_t b = 10 * half; b < 10 * half + 10; ++b) list.emplace_back(rotation_histogram_bounds[b]);
        for (std::size_t b = 10 * half; b < 10 * half + 10; ++b) list.emplace_back(s.histogram[b]);
        (half == 0 ? histogram_first : histogram_second).write(print, list);
    }
}

/// Every grid point between FUNC RFMA's two cut-offs, highest first.
void choose_between_cut_offs(State& state, RotationFunctionMap& rotation_map) {
    const tfrftf& search = state.tfrftf;
    const RotationMapStatistics& s = rotation_map.statistics;
    // A cut-off of magnitude up to 1.01 is a fraction of the maximum, and a larger one is a count
    // of deviations: 0.5 means half the maximum, 3.0 means three deviations above the average.
    const bool lower_fraction = std::abs(search.cutoff_low) <= 1.01f;
    const bool upper_fraction = std::abs(search.cutoff_high) <= 1.01f;
    const double lower = cut_off_level(lower_fraction, search.cutoff_low, s);
    const double upper = cut_off_level(upper_fraction, search.cutoff_high, s);
    std::ostream& print = print_unit(state);
    static const Format greater(
        "(/,5x,'Rotation function values greater than ',f6.2,1x,a,' will be used',/,5x,"
        "'The actual cut-off value is ',f9.2,/)");
    greater.write(print, {search.cutoff_low, lower_fraction ? "times the maximum" : "sigma", as_real(lower)});
    static const Format less(
        "(/,5x,'Rotation function values less than ',f6.2,1x,a,' will be used',/,5x,"
        "'The actual cut-off value is ',f9.2,//)");
    less.write(print, {search.cutoff_high, upper_fraction ? "times the maximum" : "sigma", as_real(upper)});

    std::vector<int>& list = rotation_map.orientations;
    list.clear();
    for (std::size_t p = 0; p < rotation_map.map.size(); ++p) {
        const double value = rotation_map.map[p];
        // A point is kept only when its value lies in (lower, upper] and is not skipped; the
        // negated comparison also rejects a NaN.
        if (value <= rotation_map_skipped || !(value > lower) || value > upper) continue;
        // Going past max_orientations ends the run instead of dropping points, so the list never
        // holds only part of the window.
        if (static_cast<int>(list.size()) >= max_orientations) {
            static const Format too_many(
                "(' RFSTAT> *Fatal* ','Too many RF grid points',/,' RFSTAT> ','Please change the command FUNCtion ',"
                "'RFMAp',/,' Program Abort')");
            fatal(too_many);
        }
        // Orientations are stored as 1-based packed indices, the numbering pakind gives, so
        // map[index - 1] is the point's value.
        list.push_back(static_cast<int>(p + 1));
    }
    if (list.empty()) {
        static const Format none(
            "(' RFSTAT> *Fatal* ','No RF grid points greater ','than selected cut-off',/,' Program Abort')");
        fatal(none);
    }
    static const Format usable("(5x,'Number of usable RF grid points',i8,/)");
    usable.write(print, {list.size()});
    static const Format terminal("(' RFSTAT> ','Number of RF grid points for TF',i8)");
    terminal.write(state.terminal, {list.size()});
    // The chosen points are ordered highest value first.
    rfsort(rotation_map.map, list);
}

}  // namespace

// Reads and checks the header, then takes every value of every section into its packed position
// while counting, binning and summing. The average and deviation come from the background values
// when there are enough of them, and they are stored for the translation search. The orientations
// are then chosen either from the cut-off window or from the local peaks.
RotationFunctionMap rfstat(State& state, std::istream& map_unit, const std::string& file_name) {
    MapFileReader reader(map_unit, file_name, "RFSTAT");
    const Sectioning file = read_header(state, reader);
    const auto& n = state.slimtz.ngrid;

    RotationFunctionMap rotation_map;
    RotationMapStatistics& s = rotation_map.statistics;
    // The map has one zero-filled entry per grid point; the section reader fills each one from the
    // file.
    rotation_map.map.assign(static_cast<std::size_t>(foundations::MapLayout{n}.points()), 0.0f);
    double sum = 0.0, sum_squares = 0.0, background_sum = 0.0, background_squares = 0.0;
    long long background = 0;
    // The section sizes follow the file's own axis order, and cvindx maps each (across, down,
    // section) position back to grid order.
    const foundations::SectionSizes sizes{n[static_cast<std::size_t>(file.across - 1)],
                                          n[static_cast<std::size_t>(file.down - 1)],
                                          n[static_cast<std::size_t>(file.section - 1)]};
    foundations::read_map_sections(reader, sizes, [&](int c, int r, int k, int value) {
        GridPoint point{c, r, k};
        foundations::cvindx(point, file.across, file.down, n, grid_options);
        const auto p = static_cast<std::size_t>(foundations::pakind(point, n, grid_options));
        rotation_map.map[p - 1] = static_cast<real>(value);
        ++s.total;
        // Every value, skipped or not, counts in the total and the histogram.
        ++s.histogram[histogram_bin(value)];
        // Values at or below rotation_map_skipped leave the extremes, the sums and the background,
        // and are counted as skipped.
        if (value <= rotation_map_skipped) {
            ++s.skipped;
            return;
        }
        const double v = value;
        s.maximum = std::max(s.maximum, v);
        s.minimum = std::min(s.minimum, v);
        sum += v;
        sum_squares += v * v;
        // Values up to rotation_background_up_to form the background sums that are used for the
        // average when there are six or more of them.
        if (value <= rotation_background_up_to) {
            ++background;
            background_sum += v;
            background_squares += v * v;
        }
    });
    const long long used = s.total - s.skipped;
    if (used == 0) {
        static const Format none("(' RFSTAT> *Fatal* ','No usable RF grid points',/,' Program Abort')");
        fatal(none);
    }
    // Fewer than 6 background values say too little: all values not skipped are taken instead.
    const bool from_background = background >= 6;
    const double count = static_cast<double>(from_background ? background : used);
    s.average = (from_background ? background_sum : sum) / count;
    // As in any one-pass variance, rounding can make it slightly negative, so it is clamped at
    // zero before the root.
    const double variance = (from_background ? background_squares : sum_squares) / count - s.average * s.average;
    s.deviation = std::sqrt(std::max(variance, 0.0));
    state.tfrftf.rf_maximum = as_real(s.maximum);
    state.tfrftf.rf_average = as_real(s.average);
    state.tfrftf.rf_deviation = as_real(s.deviation);

    list_statistics(state, rotation_map, file_name);
    // A peak count of 0 takes every point between the cut-offs; any other count takes local peaks.
    if (state.tfrftf.peak_count == 0) {
        choose_between_cut_offs(state, rotation_map);
    } else {
        rfpeak(state, rotation_map);
    }
    return rotation_map;
}

// The grid indices become the three angles, and the matrix builder is chosen from the conventions
// read_header accepted: polar XYK uses polar2 and other polar maps polar1, while Eulerian ZXZ uses
// euler2 and other Eulerian maps euler1.
Matrix3 orientation_matrix(const State& state, const GridPoint& point) {
    real t1 = angle_at(state, 0, point.i);
    real t2 = angle_at(state, 1, point.j);
    real t3 = angle_at(state, 2, point.k);
    Matrix3 r{};
    const angtip& angles = state.angtip;
    if (angles.srchty == "P") {
        (angles.polcon == "XYK" ? foundations::polar2 : foundations::polar1)(t1, t2, t3, r);
    } else {
        (angles.eulcon == "ZXZ" ? foundations::euler2 : foundations::euler1)(t1, t2, t3, r);
    }
    return r;
}

int rfsame(const Matrix3& a, std::span<const Matrix3> listed) {
    for (std::size_t m = 0; m < listed.size(); ++m) {
        const Matrix3& b = listed[m];
        bool same = true;
        for (int i = 1; i <= 3 && same; ++i) {
            for (int j = 1; j <= 3 && same; ++j) {
                // Element (i, j) of a transpose(b).
                double p = 0.0;
                for (int k = 1; k <= 3; ++k) p += static_cast<double>(foundations::at(a, i, k)) * foundations::at(b, j, k);
                same = i == j ? p >= 0.95 : std::abs(p) <= 0.05;
            }
        }
        if (same) return static_cast<int>(m + 1);
    }
    return 0;
}

void rfpeak(State& state, RotationFunctionMap& rotation_map) {
    const tfrftf& search = state.tfrftf;
    const RotationMapStatistics& s = rotation_map.statistics;
    // The two tests differ: exactly 1.0 is a fraction for the upper level, a deviation count for
    // the lower one.
    const double lower = cut_off_level(search.cutoff_low < 1.0f, search.cutoff_low, s);
    const double upper = cut_off_level(search.cutoff_high <= 1.0f, search.cutoff_high, s);
    const auto& n = state.slimtz.ngrid;
    // The view reads the flat map by (i, j, k) on the run's grid.
    const foundations::ConstMapView map(rotation_map.map, n);

    std::vector<int>& list = rotation_map.orientations;
    list.clear();
    std::vector<Matrix3> matrices;
    bool full = false;
    // The scan runs with i fastest and stops every loop as soon as the list is full.
    for (int k = 1; k <= n[2] && !full; ++k) {
        for (int j = 1; j <= n[1] && !full; ++j) {
            for (int i = 1; i <= n[0] && !full; ++i) {
                const real v = map(i, j, k);
                // The same (lower, upper] window and skip test as the cut-off choice, with its own
                // fraction rules.
                if (v <= static_cast<real>(rotation_map_skipped) || !(v > lower) || v > upper) continue;
                bool peak = true;
                // A point is a peak when no neighbour inside the grid is higher. Neighbours
                // outside the grid are ignored, not wrapped, and an equal neighbour does not
                // disqualify, so a flat top can give several peaks.
                for (int dk = -1; dk <= 1 && peak; ++dk) {
                    for (int dj = -1; dj <= 1 && peak; ++dj) {
                        for (int di = -1; di <= 1 && peak; ++di) {
                            if (map.layout().is_inside(i + di, j + dj, k + dk) && map(i + di, j + dj, k + dk) > v)
                                peak = false;
                        }
                    }
                }
                if (!peak) continue;
                const GridPoint point{i, j, k};
                const Matrix3 matrix = orientation_matrix(state, point);
                const int index = foundations::pakind(point, n, grid_options);
                // Peaks of one orientation are merged: the higher value replaces the listed index
                // and matrix in place, so the list never holds two matching orientations.
                const int same = rfsame(matrix, matrices);
                if (same > 0) {
                    const auto m = static_cast<std::size_t>(same - 1);
                    if (v > rotation_map.map[static_cast<std::size_t>(list[m] - 1)]) {
                        list[m] = index;
                        matrices[m] = matrix;
                    }
                } else if (static_cast<int>(list.size()) >= max_orientations) {
                    static const Format warning(
                        "(' RFPEAK> *Warning* ','More than ',i5,' peaks found ','already, skipping...')");
                    warning.write(state.terminal, {max_orientations});
                    full = true;
                } else {
                    list.push_back(index);
                    matrices.push_back(matrix);
                }
            }
        }
    }
    if (list.empty()) {
        static const Format none("(' RFPEAK> *Fatal* ','No rotation function peaks found ',/,' Program Abort')");
        fatal(none);
    }
    // The matrices keep scan order after this sort, but they are not used again.
    rfsort(rotation_map.map, list);

    std::ostream& print = print_unit(state);
    static const Format criterion(
        "(/,5x,'Peaks in the rotation function map will be ','used',//,10x,'Peak selection criterion ',f5.2,"
        "', or on absolute scale ',f7.2)");
    criterion.write(print, {search.cutoff_low, as_real(lower)});
    static const Format total("(/,10x,'Total number of peaks located ',i5,/)");
    total.write(print, {list.size()});
    // At most 20 peaks are listed, with their grid indices, angles, value and height in
    // deviations.
    const std::size_t shown = std::min<std::size_t>(list.size(), 20);
    static const Format top("(5x,'Listing of the Top ',i4,' Peaks --',/)");
    top.write(print, {shown});
    static const Format row("(10x,i3,4x,3i4,3x,3f9.3,3x,f7.2,3x,f6.2)");
    for (std::size_t rank = 0; rank < shown; ++rank) {
        const GridPoint point = foundations::pakind(list[rank], n, grid_options);
        const real value = rotation_map.map[static_cast<std::size_t>(list[rank] - 1)];
        // A map of one value has no deviation: its peaks stand 0 deviations above the average.
        const real sigmas = s.deviation > 0.0 ? as_real((value - s.average) / s.deviation) : 0.0f;
        row.write(print, {rank + 1, point.i, point.j, point.k, angle_at(state, 0, point.i), angle_at(state, 1, point.j),
                          angle_at(state, 2, point.k), value, sigmas});
    }
    // The list is cut to peak_count only after sorting, so the highest peaks are the ones kept.
    if (search.peak_count < static_cast<int>(list.size())) list.resize(static_cast<std::size_t>(search.peak_count));
    static const Format terminal("(' RFPEAK> ','Number of RF peaks for TF ',i6)");
    terminal.write(state.terminal, {list.size()});
}

// Sorts by descending map value; the stable sort keeps tied orientations in the order they were
// found.
void rfsort(std::span<const real> map, std::vector<int>& orientations) {
    std::stable_sort(orientations.begin(), orientations.end(), [map](int a, int b) {
        return map[static_cast<std::size_t>(a - 1)] > map[static_cast<std::size_t>(b - 1)];
    });
}

}  // namespace zu

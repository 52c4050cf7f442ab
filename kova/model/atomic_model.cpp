// kova's atomic search model: atminp, atmfff, ckresi, gtgrup, atmout and the scattering-type table.
#include "kova/model/atomic_model.hpp"

#include <cctype>
#include <cmath>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundations/text/cut_records.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/text/read_limits.hpp"
#include "foundations/text/run_files.hpp"
#include "kova/grids/search_angles.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;
using foundations::FormatField;
using foundations::raise_fatal;

namespace {

/// The layout of an atom record, read and written.
constexpr const char* atom_record_layout = "(a, 2x, i5, 1x, a, a, a, a, a, a, 3x, 3f8.3, 2f6.2)";

/// The record names of atoms.
constexpr std::array<std::string_view, 2> atom_record_names{"ATOM", "HETATM"};

/// Atoms whose names and coordinates the reader lists.
constexpr int listed_atoms = 20;

/// Groups of this many atoms or fewer are dropped.
constexpr int smallest_dropped_group = 1;
// gtgrup drops any group with 1 to 100 atoms inclusive. Groups that took no atom at all are
// skipped separately, without a warning.
constexpr int largest_dropped_group = 100;

// Copies the built-in names and coefficients in type order, so tyname[t] and tycoef[t] describe
// type t + 1. ntype keeps its default of scattering_type_count.
attype make_scattering_types() {
    attype table;
    for (std::size_t t = 0; t < table.tyname.size(); ++t) {
        table.tyname[t] = std::string(foundations::builtin_scattering_type_names[t]);
    }
    table.tycoef = foundations::builtin_form_factor_coefficients;
    return table;
}

// The cast to unsigned char keeps std::toupper defined for characters with negative values.
std::string upper_case(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

/// Upper-cased, leading blanks moved to the end, the width kept.
std::string left_justified(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return std::string(text.size(), ' ');
    std::string moved = text.substr(first);
    moved.resize(text.size(), ' ');
    return upper_case(moved);
}

// For example, "12  " becomes "  12". An all-blank text is returned unchanged.
std::string right_justified(const std::string& text) {
    const std::size_t last = text.find_last_not_of(' ');
    if (last == std::string::npos) return text;
    const std::string kept = text.substr(0, last + 1);
    return std::string(text.size() - kept.size(), ' ') + kept;
}

// std::get throws if the field holds the other alternative. Callers rely on the layout reading
// each 'a' field as text and each 'f' field as a real.
const std::string& text_of(const FormatField& field) { return std::get<std::string>(field); }
double real_of(const FormatField& field) { return std::get<double>(field); }

/// Does `name` match `pattern`, a "?" in the pattern matching any character?
bool matches_pattern(const std::string& name, const std::string& pattern) {
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        if (pattern[k] == '?') continue;
        if (k >= name.size() || name[k] != pattern[k]) return false;
    }
    return true;
}

/// A range text split into its chain letter and its 4-character residue text.
struct RangeText {
    char chain = ' ';
    std::string residue;
};

// The text is first fixed to 6 characters. "A/  12" gives chain 'A' and residue "  12", while "
// 12  " has no separator in column 2 and gives chain ' ' and residue "  12".
RangeText split_range(const std::string& text) {
    const std::string t = foundations::fixed_text(text, 6);
    if (t[1] == '/' || t[1] == '|' || t[1] == ':') return {t[0], t.substr(2, 4)};
    return {' ', t.substr(0, 4)};
}

// A '?' chain in the range matches every chain, including a blank one.
bool chain_matches(const RangeText& range, char chain) { return range.chain == '?' || range.chain == chain; }

// range.residue always holds 4 characters, since split_range takes them from a 6-character text.
bool residue_matches(const RangeText& range, const std::string& residue) {
    for (std::size_t k = 0; k < 4; ++k) {
        if (range.residue[k] == '?') continue;
        if (k >= residue.size() || residue[k] != range.residue[k]) return false;
    }
    return true;
}

}  // namespace

// The function-local static is built once, on the first call, and its initialization is
// thread-safe in C++11.
const attype& scattering_types() {
    static const attype table = make_scattering_types();
    return table;
}

// type is 1-based, so the 0 that atmfff gives unmatched atoms must not reach here. c[2j] and
// c[2j+1] are a_j and b_j, and c[8] is c. At s_squared 0 the result is a1+a2+a3+a4+c.
double form_factor(int type, double s_squared) {
    const auto& c = scattering_types().tycoef[static_cast<std::size_t>(type - 1)];
    double f = c[8];
    for (std::size_t j = 0; j < 4; ++j) f += c[2 * j] * std::exp(-static_cast<double>(c[2 * j + 1]) * s_squared);
    return f;
}

ModelReading atminp(atmdat& model, const std::string& pdbinp, const std::string& title, std::ostream& terminal,
                    std::ostream& print) {
    // Every array is emptied first, so a file with no usable atom leaves natom 0 and no atoms from
    // an earlier model.
    model.natom = 0;
    model.xyzb.clear();
    model.itype.clear();
    model.aname.clear();
    model.chain.clear();
    model.icode.clear();
    model.igroup.clear();
    model.atwork.clear();
    ModelReading reading;

    const std::string name = foundations::fixed_text(pdbinp, foundations::file_name_length);
    std::string path = name;
    // On an all-blank name, find_last_not_of gives npos, npos + 1 wraps to 0, and the path becomes
    // empty.
    path.erase(path.find_last_not_of(' ') + 1);
    std::ifstream file;
    if (!foundations::open_readable(file, path)) {
        static const Format cannot_open(
            "(' ATMINP> *Fatal* Error opening input atomic coordinate file ', a, /, ' Program Abort')");
        raise_fatal(FatalKind::terminate, foundations::split_lines(cannot_open.render({name})));
    }

    foundations::nupage(print, title);
    static const Format heading(
        "(/, 10x, 'Inputting model coordinates in PDB format --', /, "
        "10x, 'Input coordinate file name   -- ', a, //, 10x, 'Listing of the first  20 input atoms', /)");
    heading.write(print, {path});

    static const Format layout(atom_record_layout);
    static const Format listing("(10x, i3, 3f10.4, 2x, f6.2, 2x, 3a)");
    // The widths of the seven text fields in layout order: record name, atom name, alternate
    // location, residue name, chain, residue number and insertion code. Together with the serial,
    // three coordinates, occupancy and B, they make the 13 fields.
    static constexpr std::array<std::size_t, 7> text_lengths{4, 4, 1, 4, 1, 4, 1};
    std::vector<FormatField> fields;
    std::array<double, 3> sums{};
    // Computed once, on the first call. value() throws if the layout yields no read places.
    static const std::vector<foundations::ReadPlace> places = layout.find_read_places(13, text_lengths).value();
    static const Format reading_error(
        "(' ATMINP> *Fatal* Error reading input atomic coordinate file ', a, /, ' ATMINP> ', a, /, "
        "' PROGRAM ABORT')");
    std::string line;
    std::size_t record = 0;
    // Starts true so that the first call of read_line sees a completed previous line.
    bool ended = true;
    int models = 0;  // MODEL records
    foundations::ReadRecords taken;
    // The record name whose start alone the line read last holds, with its line end, and that line.
    std::optional<std::string_view> name_start;
    std::string name_start_line;
    bool white_last = false;  // the last line holds only white space, without its line end
    while (foundations::read_line(file, line, ended)) {
        ++record;
        taken.start(record);
        taken.take(line, ended);
        if (const auto problem = foundations::find_cut_record_name(line, ended, record, atom_record_names))
            raise_fatal(FatalKind::terminate, foundations::split_lines(reading_error.render({path, *problem})));
        // These two values are overwritten on every line, so the warnings after the loop concern
        // only the last line read.
        white_last = foundations::is_white_space_last_line(line, ended);
        name_start = foundations::find_record_name_start(line, atom_record_names);
        if (name_start) name_start_line = line;
        // Padding to 80 columns keeps the fixed-column substr calls and the record read within the
        // line.
        if (line.size() < 80) line.resize(80, ' ');
        // MODEL records are only counted. The atoms of every model go into the one molecule, and a
        // warning follows the loop.
        if (upper_case(line.substr(0, 6)) == "MODEL ") ++models;
        // Comparing 4 upper-cased characters accepts both ATOM and HETATM, the latter as "HETA".
        const std::string kind = upper_case(line.substr(0, 4));
        if (kind != "ATOM" && kind != "HETA") continue;
        // An atom record without its whole coordinates, or cut by the end of the file inside a
        // number, is no atom: the file was cut short.
        if (const auto problem = foundations::find_cut_atom_record(places, 10, taken))
            raise_fatal(FatalKind::terminate, foundations::split_lines(reading_error.render({path, *problem})));
        // A record whose fields do not read is noted and skipped, not fatal. The first such record
        // is reported once after the loop.
        if (const auto status = layout.try_read_record(line, 13, fields, text_lengths); !status.is_read()) {
            reading.unreadable.note(record, status);
            continue;
        }
        taken.keep();
        const std::string& raw_name = text_of(fields[2]);
        // Atoms are dropped as hydrogens when column 13 holds 'H', or when column 13 is blank and
        // column 14 holds 'H'.
        if (raw_name[0] == 'H' || (raw_name[0] == ' ' && raw_name[1] == 'H')) continue;
        const std::array<double, 3> xyz{real_of(fields[8]), real_of(fields[9]), real_of(fields[10])};
        // The model's density is placed on grids indexed from these: one no crystal holds ends
        // the run.
        if (const auto problem = foundations::find_coordinate_problem(xyz, record))
            raise_fatal(FatalKind::terminate, foundations::split_lines(reading_error.render({path, *problem})));
        // The check comes before the increment, so exactly max_model_atoms atoms are accepted and
        // one more ends the run.
        if (model.natom >= max_model_atoms) {
            static const Format too_many(
                "(/, ' ATMINP> *Fatal* Number of atoms exceeded the maximum of', i6, /, ' PROGRAM ABORT')");
            raise_fatal(FatalKind::terminate, foundations::split_lines(too_many.render({max_model_atoms})));
        }
        ++model.natom;
        std::string atom_name = left_justified(raw_name);
        // A non-blank alternate location replaces the fourth character of the name: " CA " with
        // 'A' becomes "CA A".
        if (text_of(fields[3])[0] != ' ') atom_name[3] = text_of(fields[3])[0];
        const std::array<std::string, 3> names{atom_name, left_justified(text_of(fields[4])),
                                               left_justified(text_of(fields[6]))};
        // A positive bover replaces every file B. Then any B of 2 or less, override included,
        // becomes bzero: with bover 0, a file B of 1.5 is stored as bzero.
        real b = model.bover > 0 ? model.bover : static_cast<real>(real_of(fields[12]));
        if (b <= 2.0f) b = model.bzero;
        // Only the first listed_atoms atoms are printed.
        if (model.natom <= listed_atoms)
            listing.write(print, {model.natom, static_cast<real>(xyz[0]), static_cast<real>(xyz[1]),
                                  static_cast<real>(xyz[2]), b, names[0], names[1], names[2]});
        model.xyzb.push_back({static_cast<real>(xyz[0]), static_cast<real>(xyz[1]), static_cast<real>(xyz[2]), b});
        model.itype.push_back(0);
        model.aname.push_back(names);
        model.chain.push_back(text_of(fields[5])[0]);
        model.icode.push_back(text_of(fields[7])[0]);
        model.igroup.push_back(0);
        // The sums are kept in double over the unshifted file coordinates, to give the centre.
        for (std::size_t k = 0; k < 3; ++k) sums[k] += xyz[k];
    }
    foundations::warn_skipped_atom_records(terminal, reading.unreadable, "ATMINP");
    if (name_start)
        foundations::warn_record_name_start(terminal, "ATMINP", path, record, name_start_line, *name_start);
    if (white_last) foundations::warn_white_space_last_line(terminal, "ATMINP", path, record);
    if (models > 1) {
        static const Format several(
            "(' ATMINP> *Warning* File ', a, ' holds ', a, ' models (MODEL records): their atoms are read as one ', "
            "'molecule')");
        several.write(terminal, {path, std::to_string(models)});
    }
    // The early return leaves atwork empty and the coordinates uncentred.
    if (model.natom == 0) {
        static const Format no_atom("(' ATMINP> *Warning* No usable atom in the model file ', a)");
        no_atom.write(terminal, {path});
        return reading;
    }
    model.atwork.assign(model.xyzb.size(), Triple{});
    Triple centre{};
    // The centre is the mean position, and every atom is shifted by it. For example, x values of 1
    // and 3 give a centre of 2 and become -1 and 1.
    for (std::size_t k = 0; k < 3; ++k) centre[k] = static_cast<real>(sums[k] / model.natom);
    static const Format count("(//, 10x, i5, ' atoms read in for model')");
    static const Format centre_line(
        "(/, 10x, 'Molecular center at ', 3f12.4, /, "
        "10x, 'The molecule will be translated to place the center at (0, 0, 0)')");
    count.write(print, {model.natom});
    centre_line.write(print, {centre[0], centre[1], centre[2]});
    for (auto& atom : model.xyzb)
        for (std::size_t k = 0; k < 3; ++k) atom[k] -= centre[k];
    return reading;
}

void atmfff(atmdat& model, std::ostream& terminal, std::ostream& print) {
    if (model.natom < 1) return;
    static const Format assigning("(/, 10x, 'Assigning atomic scattering types to the model')");
    assigning.write(print);
    const attype& table = scattering_types();
    std::array<int, scattering_type_count> counts{};
    for (std::size_t i = 0; i < static_cast<std::size_t>(model.natom); ++i) {
        const std::string& name = model.aname[i][0];
        int type = 0;
        // Searches from the last type down, so the highest-numbered matching pattern wins. Types
        // are stored 1-based, with 0 meaning no pattern matched.
        for (int t = table.ntype; t >= 1; --t) {
            if (matches_pattern(name, table.tyname[static_cast<std::size_t>(t - 1)])) {
                type = t;
                break;
            }
        }
        model.itype[i] = type;
        if (type == 0) {
            static const Format unknown(
                "(' ATMFFF> *Warning* Atom name <', a, '> is not in the atom type table', /, "
                "' ATMFFF> The atom will be ignored in the structure factor calculations')");
            unknown.write(terminal, {name});
        } else {
            ++counts[static_cast<std::size_t>(type - 1)];
        }
    }
    static const Format breakdown("(/, 10x, 'Break-down of atoms into scattering types', /)");
    static const Format type_line("(10x, 'ATOM-type ', a, 3x, 9f8.3, 3x, i5)");
    breakdown.write(print);
    // Only types that at least one atom received are printed.
    for (std::size_t t = 0; t < scattering_type_count; ++t) {
        if (counts[t] == 0) continue;
        const auto& c = table.tycoef[t];
        type_line.write(print, {table.tyname[t], c[0], c[1], c[2], c[3], c[4], c[5], c[6], c[7], c[8], counts[t]});
    }
}

// For atoms taken in order, this acts as a state machine. istate 0 means inside a range before its
// end residue, 1 means on the end residue, and 2 means the first atom after it. A range whose end
// never matches stays at 0.
void ckresi(const pcrefi& refinement, const atmdat& model, int& igrp, int& irange, int iatom, int& istate) {
    const auto i = static_cast<std::size_t>(iatom - 1);
    const char chain = model.chain[i];
    const std::string& residue = model.aname[i][2];
    if (igrp == 0) {
        // Groups and ranges are scanned in order, and the first start text that matches wins. With
        // no match, igrp stays 0 and irange and istate are left as they were.
        for (int g = 1; g <= max_rigid_groups; ++g) {
            const auto gi = static_cast<std::size_t>(g - 1);
            for (int r = 1; r <= refinement.nrange[gi]; ++r) {
                const RangeText start = split_range(refinement.grange[gi][static_cast<std::size_t>(r - 1)][0]);
                if (chain_matches(start, chain) && residue_matches(start, residue)) {
                    igrp = g;
                    irange = r;
                    istate = 0;
                    return;
                }
            }
        }
        return;
    }
    const RangeText end = split_range(
        refinement.grange[static_cast<std::size_t>(igrp - 1)][static_cast<std::size_t>(irange - 1)][1]);
    // Consecutive atoms of the end residue each give 1, and the first atom after them gives 2. An
    // atom that does not match while istate is 0 leaves it at 0.
    if (chain_matches(end, chain) && residue_matches(end, residue)) {
        istate = 1;
    } else if (istate == 1) {
        istate = 2;
    }
}

void gtgrup(pcrefi& refinement, atmdat& model, std::ostream& terminal, std::ostream& print) {
    std::array<int, max_rigid_groups> counts{};
    std::array<std::array<double, 3>, max_rigid_groups> sums{};
    int outside = 0;
    int open_group = 0;
    int open_range = 0;
    int state = 0;
    // Each atom is first tested against the open range. An istate of 2 closes it, and the same
    // atom is then tested as the start of another range. For a range 10-12, atoms of residues 10
    // to 12 join the group, and the first atom of 13 closes it.
    for (int atom = 1; atom <= model.natom; ++atom) {
        const auto i = static_cast<std::size_t>(atom - 1);
        model.igroup[i] = 0;
        if (open_group > 0) {
            ckresi(refinement, model, open_group, open_range, atom, state);
            if (state <= 1)
                model.igroup[i] = open_group;
            else
                open_group = 0;
        }
        if (open_group == 0) {
            ckresi(refinement, model, open_group, open_range, atom, state);
            model.igroup[i] = open_group;
        }
        const int g = model.igroup[i];
        if (g == 0) {
            ++outside;
            continue;
        }
        ++counts[static_cast<std::size_t>(g - 1)];
        for (std::size_t k = 0; k < 3; ++k) sums[static_cast<std::size_t>(g - 1)][k] += model.xyzb[i][k];
    }

    std::array<int, max_rigid_groups> renumbered{};
    std::array<int, max_rigid_groups> kept_counts{};
    // Copies are needed because nrange is cleared below and the kept groups are rewritten into
    // slots 0 to ngroup-1.
    const auto old_ranges = refinement.grange;
    const auto old_nrange = refinement.nrange;
    refinement.ngroup = 0;
    refinement.nrange.fill(0);
    for (std::size_t g = 0; g < max_rigid_groups; ++g) {
        if (counts[g] == 0) continue;
        // A dropped group's renumbered entry stays 0.
        if (counts[g] >= smallest_dropped_group && counts[g] <= largest_dropped_group) {
            static const Format too_few(
                "(' GTGRUP> *Warning* Only', i3, ' atoms found for group', /, ' GTGRUP> Group will be ignored')");
            too_few.write(terminal, {counts[g]});
            continue;
        }
        const auto n = static_cast<std::size_t>(refinement.ngroup);
        ++refinement.ngroup;
        renumbered[g] = refinement.ngroup;
        kept_counts[n] = counts[g];
        // gcen is the mean of the group's atoms, which atminp has already centred at the origin.
        for (std::size_t k = 0; k < 3; ++k) model.gcen[n][k] = static_cast<real>(sums[g][k] / counts[g]);
        refinement.grange[n] = old_ranges[g];
        refinement.nrange[n] = old_nrange[g];
    }
    // Atoms of dropped groups get 0 here, so they join the ungrouped atoms.
    for (auto& g : model.igroup)
        if (g > 0) g = renumbered[static_cast<std::size_t>(g - 1)];

    if (refinement.ngroup == 0) {
        static const Format none("(' GTGRUP> No user-defined rigid groups found')");
        none.write(terminal);
        return;
    }
    static const Format setting(
        "(/, 10x, 'Setting up rigid groups for P1PC refinement', /, 10x, 'Number of rigid groups found ', i2)");
    static const Format group_count("(' GTGRUP> Number of rigid groups', i2)");
    static const Format atom_counts("(' GTGRUP> Number of atoms in each group', 6i5)");
    static const Format group_line("(/, 10x, 'Group #', i2, ', with ', i5, ' atoms centered ', 'at ', 3f8.3)");
    static const Format range_line("(15x, 'Residue range ', a, ' - ', a)");
    setting.write(print, {refinement.ngroup});
    group_count.write(terminal, {refinement.ngroup});
    std::vector<foundations::FormatValue> values;
    for (int g = 0; g < refinement.ngroup; ++g) values.emplace_back(kept_counts[static_cast<std::size_t>(g)]);
    atom_counts.write(terminal, values);
    for (std::size_t g = 0; g < static_cast<std::size_t>(refinement.ngroup); ++g) {
        group_line.write(print, {static_cast<int>(g + 1), kept_counts[g], model.gcen[g][0], model.gcen[g][1],
                                 model.gcen[g][2]});
        for (std::size_t r = 0; r < static_cast<std::size_t>(refinement.nrange[g]); ++r)
            range_line.write(print, {refinement.grange[g][r][0], refinement.grange[g][r][1]});
    }
    // outside counts only atoms that no range took. Atoms of dropped groups are not included, even
    // though their igroup is now 0.
    if (outside > 0) {
        static const Format outside_print("(/, 10x, 'Number of atoms not belonging to any group', i5)");
        static const Format outside_terminal("(' GTGRUP> Number of atoms not belonging to any group', i5)");
        outside_print.write(print, {outside});
        outside_terminal.write(terminal, {outside});
    }
}

namespace {

/// The values of an atom record as the layout writes them.
std::vector<foundations::FormatValue> atom_record_values(long long serial, const std::array<std::string, 3>& names,
                                                         char chain, char icode, const Triple& xyz, real b) {
    // The serial is mapped into 0 to 99999 so it fits i5, negatives included: 100001 gives 1 and
    // -1 gives 99999.
    constexpr long long serial_cycle = 100000;
    const long long written = ((serial % serial_cycle) + serial_cycle) % serial_cycle;
    // atminp stores the residue number left-justified, so "12  " is written as "  12".
    const std::string residue_number = right_justified(foundations::fixed_text(names[2], 4));
    // The 13 values follow the layout's fields in order, with occupancy always 1.0.
    return {"ATOM", written, " ", foundations::fixed_text(names[0], 4), foundations::fixed_text(names[1], 4),
            std::string(1, chain), residue_number, std::string(1, icode), xyz[0], xyz[1], xyz[2], 1.0f, b};
}

/// What the number at place `item` of atom_record_values is.
const char* atom_record_value_name(std::size_t item) {
    static constexpr std::array<const char*, 5> numbers{"x coordinate", "y coordinate", "z coordinate", "occupancy",
                                                        "B value"};
    // Items 8 to 12 are the three coordinates, occupancy and B. Every other item is called
    // "number".
    return item >= 8 && item < 8 + numbers.size() ? numbers[item - 8] : "number";
}

}  // namespace

std::string model_atom_record(long long serial, const std::array<std::string, 3>& names, char chain, char icode,
                              const Triple& xyz, real b) {
    static const Format layout(atom_record_layout);
    std::string record = layout.render(atom_record_values(serial, names, chain, icode, xyz, b));
    // The rendered record ends in a newline, which is removed so that callers add their own line
    // ends.
    if (!record.empty() && record.back() == '\n') record.pop_back();
    return record;
}

std::optional<UnfitAtomValue> find_unfit_atom_value(long long serial, const std::array<std::string, 3>& names,
                                                    char chain, char icode, const Triple& xyz, real b) {
    static const Format layout(atom_record_layout);
    const std::vector<foundations::FormatValue> values = atom_record_values(serial, names, chain, icode, xyz, b);
    const std::optional<std::size_t> item = layout.find_unfit_value(values);
    if (!item) return std::nullopt;
    // Items 8 to 10 give the coordinate and item 12 gives B. Any other item reports 1.0, the
    // occupancy written.
    const real value = *item >= 8 && *item <= 10 ? xyz[*item - 8] : *item == 12 ? b : 1.0f;
    return UnfitAtomValue{serial, names, atom_record_value_name(*item), value};
}

void warn_unfit_model(std::ostream& terminal, std::string_view routine, int peak, const UnfitAtomValue& unfit,
                      const std::string& file_name) {
    static const Format number("(f16.3)");
    std::string value = number.render({unfit.value});
    // The f16.3 text is stripped of its leading blanks, then of trailing blanks and its newline.
    value = value.substr(value.find_first_not_of(' '));
    value.erase(value.find_last_not_of(" \n") + 1);
    std::string atom;
    // Non-blank names are trimmed and joined by one blank: "CA  ", "ALA ", "  12" give "CA ALA
    // 12".
    for (const std::string& name : unfit.names) {
        const std::size_t first = name.find_first_not_of(' ');
        if (first == std::string::npos) continue;
        if (!atom.empty()) atom += ' ';
        atom += name.substr(first, name.find_last_not_of(' ') - first + 1);
    }
    static const Format warning(
        "(1x, a, '> *Warning* Atom ', a, ' (', a, ') of the model for RF peak #', a, ': its ', a, ' ', a, "
        "' does not fit format ', a, /, 1x, a, '> The model is not written to file ', a)");
    warning.write(terminal, {routine, std::to_string(unfit.serial), atom, std::to_string(peak), unfit.what, value,
                             atom_record_layout, routine, file_name});
}

std::optional<UnfitAtomValue> atmout(const atmdat& model, const pcrefi& refinement, const angtyp& types,
                                     std::ostream& out) {
    // apply returns y = r x, with r read through foundations::at by row i and column j from 1 to
    // 3.
    auto apply = [](const Matrix3& r, const Triple& x) {
        Triple y{};
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) y[static_cast<std::size_t>(i - 1)] += foundations::at(r, i, j) * x[static_cast<std::size_t>(j - 1)];
        return y;
    };
    const Matrix3 overall = search_rotation(types, refinement.angov);
    std::array<Matrix3, max_rigid_groups> group_rotation{};
    std::array<Triple, max_rigid_groups> group_shift{};
    for (int g = 1; g <= refinement.ngroup; ++g) {
        // pcpar holds three angles for group 1 at 0 to 2, then six values per later group starting
        // at 6g-9: group 2 uses 3 to 8 and group 3 uses 9 to 14. Group 1's shift stays zero.
        const std::size_t first = g == 1 ? 0 : static_cast<std::size_t>(6 * g - 9);
        const Triple angles{refinement.pcpar[first], refinement.pcpar[first + 1], refinement.pcpar[first + 2]};
        group_rotation[static_cast<std::size_t>(g - 1)] = search_rotation(types, angles);
        if (g >= 2)
            group_shift[static_cast<std::size_t>(g - 1)] = {refinement.pcpar[first + 3], refinement.pcpar[first + 4],
                                                            refinement.pcpar[first + 5]};
    }
    std::string records;
    for (std::size_t i = 0; i < static_cast<std::size_t>(model.natom); ++i) {
        const Triple x{model.xyzb[i][0], model.xyzb[i][1], model.xyzb[i][2]};
        // When igroup has no entries, every atom takes the overall rotation.
        const int g = model.igroup.empty() ? 0 : model.igroup[i];
        Triple moved{};
        if (g == 0) {
            moved = apply(overall, x);
        } else {
            const auto gi = static_cast<std::size_t>(g - 1);
            // A grouped atom is rotated about its group centre, then placed at gpos plus the
            // group's shift: moved = R(x - gcen) + gpos + shift.
            const Triple local{x[0] - model.gcen[gi][0], x[1] - model.gcen[gi][1], x[2] - model.gcen[gi][2]};
            moved = apply(group_rotation[gi], local);
            for (std::size_t k = 0; k < 3; ++k) moved[k] += refinement.gpos[gi][k] + group_shift[gi][k];
        }
        const auto serial = static_cast<long long>(i + 1);
        // The records are collected in a string and checked one by one before writing. So the
        // first atom with an unfit number returns with nothing written to out.
        if (auto unfit = find_unfit_atom_value(serial, model.aname[i], model.chain[i], model.icode[i], moved,
                                               model.xyzb[i][3]))
            return unfit;
        records += model_atom_record(serial, model.aname[i], model.chain[i], model.icode[i], moved, model.xyzb[i][3]);
        records += '\n';
    }
    out << records << "TER\n";
    return std::nullopt;
}

}  // namespace kova

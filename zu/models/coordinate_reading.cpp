// zu's coordinate reader. Coordinates are stored as fractions of the crystal cell; reading converts
// through one matrix chosen by the coordinate type.
#include "zu/models/coordinate_reading.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "foundations/model/atom_records.hpp"
#include "foundations/text/cut_records.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/read_limits.hpp"
#include "foundations/text/run_files.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/models/coordinate_layouts.hpp"
#include "zu/state/print_file.hpp"

namespace zu {

using foundations::Format;
using foundations::FormatField;
using namespace coordinate_layouts;

namespace {

/// Whether a record of a coordinate file is blank or an END record: no atom in any layout.
bool is_end_or_blank_record(std::string_view record) {
    const auto first = record.find_first_not_of(" \t");
    if (first == std::string_view::npos) return true;
    const auto last = record.find_last_not_of(" \t");
    return last - first == 2 && upper_left(std::string(record.substr(first, 3)), 3) == "END";
}

/// The record names of PDB atoms.
constexpr std::array<std::string_view, 2> pdb_atom_records{"ATOM", "HETATM"};

/// What item `field` (1-based) of the read list of an atom is in the layout of format code `code`
/// (the WH, Diamond and user layouts).
std::string read_item_name(const std::string& code, std::size_t field) {
    static constexpr std::array<const char*, 4> numbers{"x coordinate", "y coordinate", "z coordinate",
                                                        "B value"};
    const std::size_t first = code == "DIA" ? 1 : 4;
    if (field >= first && field < first + numbers.size()) return numbers[field - first];
    return "field " + std::to_string(field);
}

/// Warns for each of `headers`, the header records of a Diamond file, that reads as a whole atom
/// record in the layout `format` (whose read list `places` has the atom name as item 7): a file
/// that lost a header record loses its first atom among them. The cell line holds no names, and
/// the title and column headers do not read as numbers.
void warn_atoms_in_headers(std::ostream& terminal, const Format& format,
                           const std::optional<std::vector<foundations::ReadPlace>>& places,
                           const std::vector<std::string>& headers, const std::string& file_name) {
    if (!places || places->size() < 7 || (*places)[6].record != 1) return;
    std::vector<FormatField> fields;
    static constexpr std::array<std::size_t, 3> diamond_texts{3, 4, 4};
    for (std::size_t k = 0; k < headers.size(); ++k) {
        if (foundations::text_columns(headers[k]) <= (*places)[6].place.position) continue;
        if (!format.try_read_record(headers[k], 7, fields, diamond_texts).is_read()) continue;
        static const Format warning(
            "(' ATMINP> *Warning* ','Record ',i1,' of coordinate file ',a,', a header record of a Diamond file ',"
            "'(its first three), reads as an atom: ',a,1x,a,1x,a,/,' ATMINP> ','A header record may be missing: ',"
            "'put it back and read the file again to keep that atom')");
        warning.write(terminal,
                      {k + 1, file_name, trimmed(upper_left(text(fields[6]), 4)),
                       trimmed(upper_left(text(fields[4]), 4)), trimmed(upper_left(text(fields[5]), 4))});
    }
}

/// The first word of a record, upper-cased.
std::string first_word(std::string_view record) {
    const auto first = record.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::string();
    const auto end = record.find_first_of(" \t", first);
    std::string word(
        record.substr(first, end == std::string_view::npos ? std::string_view::npos : end - first));
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word;
}

/// What the record of an atom whose x, y or z does not read holds besides: a line as long as an
/// atom record of a one-record layout, a record after the names record of a layout of several.
enum class AtomShape { none, whole_record, after_names };

/// The shape of record `line` that does not read as `status` says, in the layout whose items
/// stand as `places` say (z is item `last_coordinate`). In a one-record layout the line must
/// reach into the record's last item, and another of x, y and z must read: a trailer line of
/// words as long as an atom record is no atom.
AtomShape last_record_shape(const std::optional<std::vector<foundations::ReadPlace>>& places,
                            std::size_t last_coordinate, const foundations::FormatReadStatus& status,
                            std::string_view line) {
    if (!places || last_coordinate < 2 || last_coordinate >= places->size()) return AtomShape::none;
    const std::size_t z = last_coordinate + 1;  // 1-based, as status.field
    if (status.field + 2 < z || status.field > z) return AtomShape::none;
    if ((*places)[last_coordinate].record > 1) return status.record > 1 ? AtomShape::after_names : AtomShape::none;
    std::size_t last_start = 0;
    for (const foundations::ReadPlace& place : *places)
        if (place.record == 1) last_start = std::max(last_start, place.place.position);
    if (foundations::text_columns(line) <= last_start) return AtomShape::none;
    for (std::size_t k = last_coordinate - 2; k <= last_coordinate; ++k) {
        double value = 0.0;
        if (k + 1 != status.field &&
            foundations::read_numbers_at(line, std::span(&(*places)[k].place, 1), std::span(&value, 1)))
            return AtomShape::whole_record;
    }
    return AtomShape::none;
}

/// Whether the first record of an atom read as `taken` says, in a layout of several records an
/// atom whose second holds z (item `last_coordinate` of `places`), is a line of another kind (a
/// title): the second record is too short for the coordinates and no longer than the names record,
/// and the next line of `file` is long enough for them. Reads that line.
bool is_title_before_names(const std::vector<foundations::ReadPlace>& places, std::size_t last_coordinate,
                           const foundations::ReadRecords& taken, std::istream& file) {
    if (last_coordinate >= places.size() || places[last_coordinate].record != 2 || taken.lengths.size() < 2)
        return false;
    const std::size_t coordinates_end = places[last_coordinate].place.position + places[last_coordinate].place.width;
    std::size_t names_end = 0;
    for (const foundations::ReadPlace& place : places)
        if (place.record == 1) names_end = std::max(names_end, place.place.position + place.place.width);
    if (taken.lengths[1] >= coordinates_end || taken.columns[1] == 0 || taken.columns[1] > names_end ||
        taken.last_unended)
        return false;
    std::string line;
    bool ended = true;
    return foundations::read_line(file, line, ended) && line.size() >= coordinates_end;
}

}  // namespace

void coordinate_reading_error(const std::string& file_name, const std::string& problem, const char* routine) {
    static const Format message(
        "(1x,a,'> *Fatal* ','Error reading coordinate file ',a,/,1x,a,'> ',a,/,' PROGRAM ABORT')");
    fatal(message, {routine, file_name, routine, problem});
}

void check_coordinates(const std::array<double, 3>& xyz, const std::string& file_name, std::size_t record,
                       const char* routine) {
    const std::optional<std::string> problem = foundations::find_coordinate_problem(xyz, record);
    if (problem) coordinate_reading_error(file_name, *problem, routine);
}

void atminp(State& state) {
    Molecule& molecule = state.atmdat.molecules[0];
    std::array<double, 3> sum{};
    if (molecule.natom > 0) {
        for (int k = 0; k < 3; ++k)
            sum[static_cast<std::size_t>(k)] =
                static_cast<double>(molecule.molcen[static_cast<std::size_t>(k)]) * molecule.natom;
    } else {
        molecule.atoms.clear();
        molecule.natom = 0;
    }
    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format head("(/,5x,'Inputting molecule #1 coordinates --',/)");
    head.write(print);
    const std::string file_name = trimmed(molecule.crdfil);
    std::ifstream file;
    if (!foundations::open_readable(file, file_name)) {
        static const Format message(
            "(' ATMINP> *Fatal* ','Cannot open coordinate file ',a,/,' PROGRAM ABORT')");
        fatal(message, {file_name});
    }
    static const Format name_line("(/,10x,'Input coordinate file name   -- ',a)");
    name_line.write(print, {file_name});

    const Layout layout = layout_of(state);
    if (layout.name.empty()) {
        static const Format message(
            "(' ATMINP> *Fatal* ','Unknown coordinate format type ',a,/,' PROGRAM ABORT')");
        fatal(message, {state.corman.crdfmt});
    }
    const Format format = parsed(layout.format, "ATMINP");
    static const Format format_line("(/,10x,'Input coordinate file format -- ',a,': ',a)");
    format_line.write(print, {layout.name, layout.format});
    const std::string code = state.corman.crdfmt;
    std::string record;
    std::size_t records = 0;  // records taken from the file
    bool ended = true;
    std::vector<std::string> headers;  // the three header records of a Diamond file
    if (code == "DIA") {
        for (int k = 0; k < 3; ++k)
            if (foundations::read_line(file, record, ended)) {
                ++records;
                headers.push_back(record);
            }
    }
    const bool permute = permutation_on(state, "ATMINP");

    const std::string& type = state.corman.crdtyp;
    const char* listing = type_text(type);
    if (!listing) {
        static const Format message("(' ATMINP> *Fatal* ','Unknown coordinate type ',a,/,' PROGRAM ABORT')");
        fatal(message, {type});
    }
    static const Format type_line("(/,10x,'Input coordinate type        -- ',a)");
    type_line.write(print, {listing});
    gtomdm(state, 1);
    Matrix3 m = state.celdim.cdeorth;
    if (type != "OA") {
        gtomdm(state, 2);
        print_gonalization(state, "   ortho", state.celdim.morth);
        m = product(m, state.celdim.morth);
        if (type == "DA") {
            const auto& mc = state.celdim.mcell;
            m = product(m, diagonal(1.0f / mc[0], 1.0f / mc[1], 1.0f / mc[2]));
        }
    }
    print_gonalization(state, "de-ortho", state.celdim.cdeorth);
    static const Format matrix_line(
        "(//,10x,'The following matrix will be pre-multiplied ','to the input coordinates',//,15x,3(3f10.5,3x))");
    print_rows(print, matrix_line, {}, m);
    static const Format listing_head("(//,10x,'Listing of the first ',i3,' input atoms',/)");
    listing_head.write(print, {20});

    const bool pdb = code == "PDB";
    std::vector<FormatField> fields;
    static constexpr std::array<std::size_t, 7> pdb_texts{4, 4, 1, 4, 1, 4, 1};
    static constexpr std::array<std::size_t, 3> four_texts{4, 4, 4};
    static constexpr std::array<std::size_t, 3> diamond_texts{3, 4, 4};
    // The items of an atom as the layout places them: a record that ends before its last
    // coordinate (z, item 11 of a PDB record, 6 of the others) or a last line cut inside a number
    // is refused. Blank lines, END and TER records between the atoms of the other layouts are
    // passed over.
    const std::span<const std::size_t> lengths = pdb             ? std::span<const std::size_t>(pdb_texts)
                                                 : code == "DIA" ? std::span<const std::size_t>(diamond_texts)
                                                                 : std::span<const std::size_t>(four_texts);
    const std::optional<std::vector<foundations::ReadPlace>> places =
        format.find_read_places(pdb ? 13 : 7, lengths);
    const std::size_t last_coordinate = pdb ? 10 : code == "DIA" ? 2 : 5;
    // The column where the coordinates of a one-record atom end: a TER record shorter than that
    // (the end of a chain) is no atom either.
    const std::size_t coordinates_end =
        places && (*places)[last_coordinate].record == 1
            ? (*places)[last_coordinate].place.position + (*places)[last_coordinate].place.width
            : 0;
    foundations::ReadRecords taken;
    bool atom_start = true;  // the next record begins an atom
    // After a record that does not read, the rest of the file is only counted: its records, and
    // how many of them read as atoms.
    bool counting = false;
    std::size_t counted = 0;
    const foundations::RecordViewSource next = [&]() -> std::optional<std::string_view> {
        for (;;) {
            if (!foundations::read_line(file, record, ended)) return std::nullopt;
            ++records;
            if (!pdb && atom_start) {
                // A last line of white space is read (the file may have been cut there), but by
                // the count of the records after one that does not read.
                if (is_end_or_blank_record(record) &&
                    (counting || !foundations::is_white_space_last_line(record, ended)))
                    continue;
                // In a layout of several records an atom, no atom's names record opens with the
                // word TER, MODEL or ENDMDL (a name has four characters).
                if (coordinates_end == 0 || record.size() < coordinates_end) {
                    const std::string word = first_word(record);
                    if (word == "TER") continue;
                    // The atoms of several models would be read as one molecule.
                    if (!counting && (word == "MODEL" || word == "ENDMDL"))
                        coordinate_reading_error(
                            file_name,
                            "Record " + std::to_string(records) +
                                (word == "MODEL" ? ": a MODEL record, the start of a model"
                                                 : ": an ENDMDL record, the end of a model") +
                                ": this layout holds the atoms of one model only; keep one, "
                                "without its MODEL and ENDMDL records",
                            "ATMINP");
                }
            }
            if (atom_start) taken.start(records);
            atom_start = false;
            taken.take(record, ended);
            if (counting) ++counted;
            return record;
        }
    };
    // Whether the read of an atom gave it: a record that ends before its coordinates do, or a last
    // line cut inside a number, was cut short, whether it reads or not; a record that does not read
    // ends the input (kept in `unread`), and so does the end of the file between atoms; within an
    // atom (a layout of several records) the file was cut short.
    std::optional<foundations::FormatReadStatus> unread;
    std::size_t unread_record = 0;
    std::string unread_line;  // that record, in a one-record layout
    const auto read_whole = [&](const foundations::FormatReadStatus& status) {
        if (taken.last_unended && taken.last_white)
            coordinate_reading_error(file_name, foundations::describe_white_space_line(records), "ATMINP");
        // The file ends after the first record of an atom of several records, or only a blank
        // line or an END record follows it: a trailer line read as an atom's names, or a file cut
        // short after them.
        const bool names_alone = places && (*places)[last_coordinate].record == 2 && taken.lengths.size() == 2 &&
                                 !status.is_end_of_input() && is_end_or_blank_record(record);
        if ((status.is_end_of_input() && !taken.lengths.empty()) || names_alone) {
            const bool other = taken.lengths.size() == 1 || names_alone;
            coordinate_reading_error(
                file_name,
                "Record " + std::to_string(taken.first) +
                    (other ? ": no record of coordinates follows it; " +
                                 std::string(taken.last_unended ? foundations::other_last_line_advice
                                                                : foundations::other_line_advice)
                           : ": the file ends within the atom that begins there; " +
                                 std::string(foundations::cut_file_advice)),
                "ATMINP");
        }
        if (places && is_title_before_names(*places, last_coordinate, taken, file)) {
            coordinate_reading_error(file_name,
                                     "Record " + std::to_string(taken.first) +
                                         ": the next record reads as the names of an atom, not as the coordinates "
                                         "of this one; " +
                                         std::string(foundations::other_line_advice),
                                     "ATMINP");
        }
        if (places && !taken.lengths.empty()) {
            if (const auto problem = foundations::find_cut_atom_record(
                    *places, last_coordinate, taken, foundations::ShortRecord::cut_atom_or_other))
                coordinate_reading_error(file_name, *problem, "ATMINP");
        }
        if (!status.is_read()) {
            if (!status.is_end_of_input()) {
                unread = status;
                unread_record = taken.first + status.record - 1;
                if (taken.lengths.size() == 1) unread_line = record;
            }
            return false;
        }
        taken.keep();
        return true;
    };
    static const Format atom_line("(10x,i3,3f10.4,2x,3f10.4,2x,f6.2,2x,3a)");
    int added = 0;
    int models = 0;                           // MODEL records of a PDB file
    foundations::SkippedAtomRecords skipped;  // PDB atom records passed over
    // The record name whose start alone the PDB line read last holds, with its line end, and that line.
    std::optional<std::string_view> name_start;
    std::string name_start_line;
    bool white_last = false;  // a PDB file's last line holds only white space, without its line end
    warn_atoms_in_headers(state.terminal, format, places, headers, file_name);
    while (true) {
        Atom atom;
        std::array<double, 3> read{};  // the coordinates as the file holds them
        real b = 0.0f;
        atom_start = true;
        taken.start(records + 1);
        if (pdb) {
            const auto line = next();
            if (!line) break;
            if (const auto problem =
                    foundations::find_cut_record_name(*line, ended, records, pdb_atom_records))
                coordinate_reading_error(file_name, *problem, "ATMINP");
            white_last = foundations::is_white_space_last_line(*line, ended);
            name_start = foundations::find_record_name_start(*line, pdb_atom_records);
            if (name_start) name_start_line = *line;
            if (first_word(*line) == "MODEL") ++models;
            const std::string kind = upper_left(std::string(line->substr(0, 4)), 4);
            if (kind != "ATOM" && kind != "HETA") continue;
            if (places) {
                if (const auto problem = foundations::find_cut_atom_record(*places, last_coordinate, taken))
                    coordinate_reading_error(file_name, *problem, "ATMINP");
            }
            if (const auto status = format.try_read_record(*line, 13, fields, pdb_texts); !status.is_read()) {
                skipped.note(records, status);
                continue;
            }
            taken.keep();
            const std::string raw = text(fields[2]);
            // Hydrogens: a name beginning with H, or with a blank and H.
            std::string raw_upper = raw;
            for (char& ch : raw_upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
            if (raw_upper.rfind("H", 0) == 0 || raw_upper.rfind(" H", 0) == 0) continue;
            atom.name = upper_left(raw, 4);
            const std::string alternate = text(fields[3]);
            if (!alternate.empty() && alternate[0] != ' ') atom.name[3] = alternate[0];
            atom.residue = upper_left(text(fields[4]), 4);
            atom.chain = text(fields[5]).empty() ? ' ' : text(fields[5])[0];
            atom.number = upper_left(text(fields[6]), 4);
            atom.icode = text(fields[7]).empty() ? ' ' : text(fields[7])[0];
            for (std::size_t k = 0; k < 3; ++k) read[k] = number(fields[8 + k]);
            b = static_cast<real>(number(fields[12]));
        } else if (code == "DIA") {
            if (!read_whole(format.try_read_views(next, 7, fields, diamond_texts))) break;
            for (std::size_t k = 0; k < 3; ++k) read[k] = number(fields[k]);
            b = static_cast<real>(number(fields[3]));
            atom.residue = upper_left(text(fields[4]), 4);
            atom.number = upper_left(text(fields[5]), 4);
            atom.name = upper_left(text(fields[6]), 4);
            if (atom.name == "DECK") continue;
        } else {
            const bool wh = code == "WH ";
            std::size_t first_number = 3;
            if (!read_whole(format.try_read_views(next, 7, fields, four_texts))) break;
            if (wh) {
                atom.residue = upper_left(text(fields[0]), 4);
                atom.number = upper_left(text(fields[1]), 4);
                atom.name = upper_left(text(fields[2]), 4);
            } else {
                atom.name = upper_left(text(fields[0]), 4);
                atom.residue = upper_left(text(fields[1]), 4);
                atom.number = upper_left(text(fields[2]), 4);
            }
            for (std::size_t k = 0; k < 3; ++k) read[k] = number(fields[first_number + k]);
            b = static_cast<real>(number(fields[6]));
        }
        check_coordinates(read, file_name, taken.first, "ATMINP");
        std::array<real, 3> c{};
        for (std::size_t k = 0; k < 3; ++k) c[k] = static_cast<real>(read[k]);
        if (permute) c = permuted(state.corman.iperm, c);
        if (molecule.natom + 1 > MAXATM) {
            static const Format message(
                "(/,' ATMINP> *Fatal* ','Number of atoms exceeded the ','maximum of',i6,/,' PROGRAM ABORT')");
            fatal(message, {MAXATM});
        }
        atom.xyz = transformed(m, c);
        if (state.corman.bover > 0.0f) b = state.corman.bover;
        b += state.corman.bincr;
        if (b <= 0.0f) b = state.corman.bzero;
        atom.b = b;
        ++added;
        if (added <= 20) {
            atom_line.write(print, {added, c[0], c[1], c[2], atom.xyz[0], atom.xyz[1], atom.xyz[2], atom.b,
                                    atom.name, atom.residue, atom.number});
        }
        for (int k = 0; k < 3; ++k) sum[static_cast<std::size_t>(k)] += atom.xyz[static_cast<std::size_t>(k)];
        molecule.atoms.push_back(atom);
        molecule.natom = static_cast<int>(molecule.atoms.size());
    }
    if (unread) {
        // The rest of the file, read as atoms are but kept nowhere: whether the record that does
        // not read ended a list of atoms followed by a trailer, or atoms were lost.
        counting = true;
        std::size_t atoms_after = 0;
        for (;;) {
            atom_start = true;
            taken.start(records + 1);
            const foundations::FormatReadStatus status = format.try_read_views(next, 7, fields, lengths);
            if (status.is_end_of_input()) break;
            // A record too short for its coordinates would be refused as cut short, not read.
            if (status.is_read() &&
                !(places && foundations::find_cut_atom_record(*places, last_coordinate, taken)))
                ++atoms_after;
        }
        static const Format warning(
            "(' ATMINP> *Warning* ','Record ',a,' of coordinate file ',a,' does not read: its ',a,': ',a,/,"
            "' ATMINP> ','The input ends there, with ',a,' read; ',a)");
        const std::string after = counted == 0 ? "no record follows it"
                                  : counted == 1
                                      ? "the record after it is not read"
                                      : "the " + std::to_string(counted) + " records after it are not read";
        warning.write(state.terminal,
                      {std::to_string(unread_record), file_name, read_item_name(code, unread->field),
                       unread->detail, std::to_string(added) + (added == 1 ? " atom" : " atoms"), after});
        // Items are read in order: one failing after z leaves x, y and z read, an atom's coordinates,
        // which no trailer line holds.
        const bool coordinates_read = unread->field > last_coordinate + 1;
        // The last record, whose x, y or z does not read, is an atom too when it holds its names:
        // as long as an atom record (one-record layouts), or after its names record.
        // In a layout of several records an atom, the file's last atom leaves its later records after it.
        std::size_t atom_records = 1;
        if (places)
            for (const foundations::ReadPlace& place : *places)
                atom_records = std::max(atom_records, place.record);
        const AtomShape shape = last_record_shape(places, last_coordinate, *unread, unread_line);
        const bool last_atom =
            counted + unread->record == atom_records && !coordinates_read && shape != AtomShape::none;
        if (coordinates_read || atoms_after > 0 || last_atom) {
            const std::string atoms = std::to_string(atoms_after);
            static const Format lost(
                "(' ATMINP> ',a,'; mend the record and read the file again; ',"
                "'the run ends with status 1')");
            lost.write(state.terminal,
                       {last_atom ? std::string(shape == AtomShape::whole_record
                                                    ? "It is as long as an atom record and another of its "
                                                      "coordinates reads: it is an atom, not a trailer"
                                                    : "It follows its names record: it is an atom, not a trailer")
                        : !coordinates_read ? "Atoms after it: " + atoms
                        : atoms_after == 0
                            ? std::string("Its x, y and z read: it is an atom, not a trailer")
                            : "Its x, y and z read: it is an atom, not a trailer; atoms after it: " + atoms});
            state.coordinate_atoms_lost = true;
        }
    }
    foundations::warn_skipped_atom_records(state.terminal, skipped, "ATMINP");
    if (name_start)
        foundations::warn_record_name_start(state.terminal, "ATMINP", file_name, records, name_start_line,
                                            *name_start);
    if (white_last) foundations::warn_white_space_last_line(state.terminal, "ATMINP", file_name, records);
    if (models > 1) {
        static const Format warning(
            "(' ATMINP> *Warning* ','File ',a,' holds ',a,' models (MODEL records): ','their atoms are read as one ',"
            "'molecule')");
        warning.write(state.terminal, {file_name, std::to_string(models)});
    }
    if (added == 0) {
        static const Format warning(
            "(' ATMINP> *Warning* ','No new atoms were read in from ','the file ',a)");
        warning.write(state.terminal, {file_name});
        if (molecule.natom == 0) molecule.molcen[0] = molecule.molcen[1] = molecule.molcen[2] = -9999.0f;
        return;
    }
    static const Format read_line("(//,10x,i5,' atoms read in for molecule #1')");
    read_line.write(print, {added});
    if (molecule.natom > added) {
        static const Format total_line("(//,10x,i5,' atoms present for molecule #1')");
        total_line.write(print, {molecule.natom});
    }
    for (int k = 0; k < 3; ++k)
        molecule.molcen[static_cast<std::size_t>(k)] =
            static_cast<real>(sum[static_cast<std::size_t>(k)] / molecule.natom);
    static const Format centre_line("(//,10x,'Molecular center at ',3f10.4)");
    centre_line.write(print, {molecule.molcen[0], molecule.molcen[1], molecule.molcen[2]});
    molecule.molcen[3] = 0.0f;
}

}  // namespace zu

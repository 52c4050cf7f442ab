// zu's coordinate writer, residue numbers as text and scattering types. Writing converts the
// stored fractions through one matrix chosen by the coordinate type.
#include "zu/models/model_files.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string_view>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/run_files.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/models/coordinate_layouts.hpp"
#include "zu/state/print_file.hpp"

namespace zu {

using foundations::Format;
using foundations::FormatField;
using foundations::FormatValue;
using namespace coordinate_layouts;

namespace {

/// Folds chain and insertion code into the residue number of a layout without their own fields.
std::string folded_number(const Atom& atom) {
    // The stored number is cut or padded to exactly four characters and then right-justified, so
    // the codes placed below always land inside a four-character field.
    std::string n = atom.number;
    n.resize(4, ' ');
    n = right_justified(n);
    // A non-blank insertion code takes the first blank of upper_left's four-character result, or
    // its last place when there is no blank, and the field is right-justified again.
    if (atom.icode != ' ') {
        std::string left = upper_left(n, 4);
        const auto blank = left.find(' ');
        left[blank == std::string::npos ? 3 : blank] = atom.icode;
        n = right_justified(left);
    }
    // The chain goes into the last blank left, or over the first character when all four are
    // taken.
    if (atom.chain != ' ') {
        const auto blank = n.find_last_of(' ');
        n[blank == std::string::npos ? 0 : blank] = atom.chain;
    }
    return n;
}

/// The matrix that takes stored coordinates into those a file of coordinate type `type` holds,
/// and the Diamond cell line that goes with it; nothing for an unknown type.
struct OutputMatrix {
    // These defaults serve the DF type: the identity leaves the stored fractions as they are.
    Matrix3 m = foundations::identity_matrix;
    // The default Diamond cell line has unit lengths and right angles. DA keeps the unit lengths
    // but takes the cell's own angles, and DF takes the whole cell.
    std::array<real, 6> cell_line{1, 1, 1, 90, 90, 90};
};

// The matrix is picked by the two-letter type. OA uses celdim.corth, read after gtomdm(state, 1).
// DA scales each fraction by its cell length, so a fraction of 0.25 on an axis of 40 Å becomes 10.
// DF keeps the defaults. Any other type gives nothing.
std::optional<OutputMatrix> find_output_matrix(State& state, const std::string& type) {
    const auto& cell = state.celdim.cell;
    OutputMatrix out;
    if (type == "OA") {
        gtomdm(state, 1);
        out.m = state.celdim.corth;
    } else if (type == "DA") {
        out.m = diagonal(cell[0], cell[1], cell[2]);
        out.cell_line = {1, 1, 1, cell[3], cell[4], cell[5]};
    } else if (type == "DF") {
        out.cell_line = cell;
    } else {
        return std::nullopt;
    }
    return out;
}

/// The coordinates atom `atom` has in the file: the matrix applied, then the permutation.
std::array<real, 3> file_coordinates(const State& state, const Matrix3& m, bool permute, const Atom& atom) {
    // transformed multiplies the matrix by the stored fractions. The permutation from corman.iperm
    // is applied afterwards, to the converted coordinates.
    const std::array<real, 3> c = transformed(m, atom.xyz);
    return permute ? permuted(state.corman.iperm, c) : c;
}

/// The values of the record of atom number `serial` in the layout of format code `code`.
std::vector<FormatValue> record_values(const std::string& code, int serial, const Atom& atom,
                                       const std::array<real, 3>& c) {
    // PDB caps the serial at 99999 so that a longer molecule still fills its field. It writes a
    // fixed occupancy of 1.0 and keeps chain and insertion code in their own fields. WH, Diamond
    // and any other code fold them into the residue number instead.
    if (code == "PDB")
        return {"ATOM", std::min(serial, 99999), " ", atom.name, atom.residue, std::string(1, atom.chain),
                right_justified(atom.number), std::string(1, atom.icode), c[0], c[1], c[2], 1.0f, atom.b};
    // The WH code is compared with its trailing blank.
    if (code == "WH ") return {atom.residue, folded_number(atom), atom.name, c[0], c[1], c[2], atom.b};
    // Diamond keeps at most the first three characters of the residue name.
    if (code == "DIA") return {c[0], c[1], c[2], atom.b, atom.residue.substr(0, 3), folded_number(atom), atom.name};
    // Any code other than the three above gets the name-first user layout.
    return {atom.name, atom.residue, folded_number(atom), c[0], c[1], c[2], atom.b};
}

/// What value `item` of record_values is, for the layout of format code `code`.
const char* record_value_name(const std::string& code, std::size_t item) {
    // Item indices follow the order of record_values. The four numbers start at item 8 for PDB, at
    // item 0 for Diamond, and at item 3 for WH and the user layout.
    static constexpr std::array<const char*, 4> numbers{"x coordinate", "y coordinate", "z coordinate", "B value"};
    const std::size_t first = code == "PDB" ? 8 : code == "DIA" ? 0 : 3;
    // PDB items 11 and 12 are handled first. Item 11 would otherwise fall on the fourth entry, "B
    // value", and item 12 would fall outside the table.
    if (code == "PDB" && item == 11) return "occupancy";
    if (code == "PDB" && item == 12) return "B value";
    if (item >= first && item < first + numbers.size()) return numbers[item - first];
    // Any other item, such as the PDB serial at item 1, is reported as a number.
    return "number";
}

/// A number of molecule 1 too wide for its field in the layout's format (which would write
/// asterisks): the atom (1-based) and the value's place in its record.
struct TooWide {
    // This is the 1-based position of the atom in molecule 1; atmout subtracts one to index its
    // atoms.
    int serial;
    // This is an index into the values that record_values builds for that atom.
    std::size_t item;
};

/// The first number of molecule 1 that the layout cannot write; nothing when every record fits,
/// and when the layout, its format or the coordinate type is unknown (atmout ends the run there).
std::optional<TooWide> find_too_wide(State& state) {
    // This runs before atmout opens anything, so a value too wide for its field is caught before
    // the output file is touched.
    const Layout layout = layout_of(state);
    if (layout.name.empty()) return std::nullopt;
    std::optional<Format> format;
    try {
        format.emplace(layout.format);
    } catch (const foundations::FormatError&) {
        return std::nullopt;
    }
    const std::optional<OutputMatrix> matrix = find_output_matrix(state, state.corman.crdtyp);
    if (!matrix) return std::nullopt;
    // The permutation applies here only to OA output, and only when cntrol.permute is non-zero.
    const bool permute = state.cntrol.permute != 0 && state.corman.crdtyp == "OA";
    int serial = 0;
    for (const Atom& atom : state.atmdat.molecules[0].atoms) {
        ++serial;
        const std::vector<FormatValue> values =
            record_values(state.corman.crdfmt, serial, atom, file_coordinates(state, matrix->m, permute, atom));
        try {
            // find_unfit_value gives the index of the first value its field cannot hold, and the
            // first atom with such a value ends the scan.
            if (const auto item = format->find_unfit_value(values)) return TooWide{serial, *item};
        } catch (const std::logic_error&) {
            return std::nullopt;  // values that do not suit the format: atmout ends the run on them
        }
    }
    return std::nullopt;
}

}  // namespace

// Digits are taken from the highest place, 10^(n-1), downward. Leading zeros stay as the fill, but
// the last column always gets a digit, so 0 prints as a single "0". The sign goes just before the
// first digit and needs a free column: iwrite(4, 0, -42) gives " -42", while iwrite(3, 0, -123)
// and iwrite(3, 0, 1234) give "***".
std::string iwrite(int n, int zeros, int value) {
    std::string out(static_cast<std::size_t>(n), zeros ? '0' : ' ');
    const bool negative = value < 0;
    // The negation is done in long long, so the most negative int does not overflow.
    long long v = negative ? -static_cast<long long>(value) : value;
    long long power = 1;
    for (int k = 1; k < n; ++k) power *= 10;
    int first_digit = -1;
    for (int k = 0; k < n; ++k) {
        const long long digit = v / power;
        // A quotient above 9 can only occur at k = 0, where it means the value needs more than n
        // columns; after that the remainder is below ten times the current power.
        if (digit > 9) return std::string(static_cast<std::size_t>(n), '*');
        v -= digit * power;
        power /= 10;
        if (digit != 0 || first_digit >= 0 || k == n - 1) {
            out[static_cast<std::size_t>(k)] = static_cast<char>('0' + digit);
            if (first_digit < 0) first_digit = k;
        }
    }
    if (negative) {
        // With zero fill, the columns before the sign keep their zeros: iwrite(5, 1, -42) gives
        // "00-42".
        if (first_digit <= 0) return std::string(static_cast<std::size_t>(n), '*');
        out[static_cast<std::size_t>(first_digit - 1)] = '-';
    }
    return out;
}

void atmout(State& state) {
    // Only molecule 1 is ever written.
    Molecule& molecule = state.atmdat.molecules[0];
    const std::string file_name = trimmed(state.corman.outfil);
    if (molecule.natom == 0) {
        // Nothing to write: the file is neither made nor changed, the terminal says so, and the
        // run ends with status 1 (a job whose product is this file has produced nothing).
        static const Format warning(
            "(' ATMOUT> *Warning* ','Molecule #1 has no atoms: coordinate file ',a,' not written')");
        warning.write(state.terminal, {file_name});
        state.coordinate_file_lost = true;
        return;
    }
    // A file of asterisks reads back as no atoms: a number the layout cannot hold leaves the file
    // unmade (or unchanged), and the run ends with status 1.
    if (const std::optional<TooWide> wide = find_too_wide(state)) {
        // The serial is 1-based, so the atom sits at serial - 1.
        const Atom& atom = molecule.atoms[static_cast<std::size_t>(wide->serial - 1)];
        static const Format warning(
            "(' ATMOUT> *Warning* ','Atom ',i5,' (',a,1x,a,1x,a,'): its ',a,' does not fit format ',a,/,"
            "' ATMOUT> ','Coordinate file ',a,' not written')");
        warning.write(state.terminal, {wide->serial, trimmed(atom.name), trimmed(atom.residue), trimmed(atom.number),
                                       record_value_name(state.corman.crdfmt, wide->item), layout_of(state).format,
                                       file_name});
        state.coordinate_file_lost = true;
        return;
    }
    // From here on the print file receives the report. The output file is opened before the layout
    // and the type are checked, so an unknown layout or type ends the run with the file already
    // opened.
    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format head("(/,5x,'Outputing molecule #1 coordinates --',/)");
    head.write(print);
    std::ofstream file;
    if (!foundations::open_writable(file, file_name)) {
        static const Format message("(' ATMOUT> *Fatal* ','Cannot open coordinate file ',a,/,' PROGRAM ABORT')");
        fatal(message, {file_name});
    }
    static const Format name_line("(/,10x,'Output coordinate file name   -- ',a)");
    name_line.write(print, {file_name});
    const Layout layout = layout_of(state);
    if (layout.name.empty()) {
        static const Format message("(' ATMOUT> *Fatal* ','Unknown coordinate format type ',a,/,' PROGRAM ABORT')");
        fatal(message, {state.corman.crdfmt});
    }
    const Format format = parsed(layout.format, "ATMOUT");
    static const Format format_line("(/,10x,'Output coordinate file format -- ',a,': ',a)");
    format_line.write(print, {layout.name, layout.format});
    // This copy of the format code selects both the record values and the extra Diamond header
    // lines.
    const std::string code = state.corman.crdfmt;

    const std::string& type = state.corman.crdtyp;
    // type_text gives the listing text for a known type and null for any other, which ends the
    // run.
    const char* listing = type_text(type);
    if (!listing) {
        static const Format message("(' ATMOUT> *Fatal* ','Unknown coordinate type ',a,/,' PROGRAM ABORT')");
        fatal(message, {type});
    }
    static const Format type_line("(/,10x,'Output coordinate type        -- ',a)");
    type_line.write(print, {listing});
    // value_or falls back to the identity and the default cell line if find_output_matrix does not
    // know a type that type_text accepted.
    const OutputMatrix matrix = find_output_matrix(state, type).value_or(OutputMatrix{});
    const Matrix3& m = matrix.m;
    if (type == "OA") print_gonalization(state, "ortho", m);
    const std::array<real, 6>& cell_line = matrix.cell_line;
    static const Format diamond_cell("(6f10.3)");
    // A Diamond file opens with the six cell numbers, then a title line and a header line, and
    // only then the atom records.
    if (code == "DIA") {
        diamond_cell.write(file, {cell_line[0], cell_line[1], cell_line[2], cell_line[3], cell_line[4], cell_line[5]});
    }
    static const Format matrix_line(
        "(//,10x,'The following matrix will be pre-multiplied ','to the stored coordinates',//,15x,3(3f10.5,3x))");
    print_rows(print, matrix_line, {}, m);
    if (code == "DIA") {
        static const Format line("(a)");
        const std::string& title = state.lunits.title;
        // This writes the title from its fifteenth character on, at most 118 characters of it. A
        // title of 14 characters or fewer gives an empty line.
        line.write(file, {title.size() > 14 ? title.substr(14, 118) : std::string()});
        line.write(file, {"Column Headers ... "});
    }
    const bool permute = permutation_on(state, "ATMOUT");
    static const Format listing_head("(//,10x,'Listing of the first ',i3,' atoms',/)");
    listing_head.write(print, {std::min(molecule.natom, 20)});
    static const Format atom_line("(10x,i3,3f10.4,2x,3f10.4,2x,f6.2,2x,3a)");
    // The bounds start at ±1000 and are replaced by the first atom within them. The range covers
    // the coordinates as written to the file, not the stored fractions.
    std::array<real, 3> low{1000, 1000, 1000}, high{-1000, -1000, -1000};
    int serial = 0;
    for (const Atom& atom : molecule.atoms) {
        ++serial;
        const std::array<real, 3> c = file_coordinates(state, m, permute, atom);
        for (std::size_t k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], c[k]);
            high[k] = std::max(high[k], c[k]);
        }
        // The print listing shows the stored fractions beside the file coordinates, for the first
        // 20 atoms only.
        if (serial <= 20) {
            atom_line.write(print, {serial, atom.xyz[0], atom.xyz[1], atom.xyz[2], c[0], c[1], c[2], atom.b, atom.name,
                                    atom.residue, atom.number});
        }
        try {
            // Values the format cannot take at all end the run here; find_too_wide leaves those to
            // this call.
            format.write(file, record_values(code, serial, atom, c));
        } catch (const std::logic_error& error) {
            static const Format message("(' ATMOUT> *Fatal* ','Bad coordinate file format ',a,/,' ATMOUT> ',a,/,' PROGRAM ABORT')");
            fatal(message, {layout.format, error.what()});
        }
    }
    // A failure reported when the file is closed ends the run.
    if (!foundations::close_written(file)) {
        static const Format message("(' ATMOUT> *Fatal* ','Error writing coordinate file ',a,/,' PROGRAM ABORT')");
        fatal(message, {file_name});
    }
    static const Format written("(//,10x,i5,' atoms of molecule #1 written')");
    written.write(print, {molecule.natom});
    static const Format range(
        "(/,10x,'The minimum coordinates ',3f12.4,/,10x,'The maximum coordinates ',3f12.4)");
    range.write(print, {low[0], low[1], low[2], high[0], high[1], high[2]});
}

int scattering_type(const attype& types, const std::string& name) {
    for (int n = types.ntype; n >= 1; --n) {
        const std::string& pattern = types.names[static_cast<std::size_t>(n - 1)];
        // A blank pattern never matches, not even a blank name.
        if (pattern.find_first_not_of(' ') == std::string::npos) continue;
        bool match = true;
        for (std::size_t k = 0; k < 4 && match; ++k) {
            const char p = k < pattern.size() ? pattern[k] : ' ';
            match = p == '?' || p == (k < name.size() ? name[k] : ' ');
        }
        // Type numbers are 1-based, which leaves 0 for no match.
        if (match) return n;
    }
    return 0;
}

void atmfff(State& state) {
    bool first = true;
    for (int i = 0; i < MAXCOR; ++i) {
        Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(i)];
        // Only molecules flagged T or R that have atoms take part; the others keep their types.
        if ((molecule.molflg != 'T' && molecule.molflg != 'R') || molecule.natom == 0) continue;
        // The section heading is printed once, before the first molecule that qualifies, and not
        // at all when none does.
        if (first) {
            nupage(state);
            static const Format head(
                "(/,5x,'Assigning atomic scattering types to ','molecules with T or R flags -- ')");
            head.write(print_unit(state));
            first = false;
        }
        std::ostream& print = print_unit(state);
        static const Format molecule_line("(//,8x,'Molecule #',i2,', with flag ',a,' --',/)");
        molecule_line.write(print, {i + 1, std::string(1, molecule.molflg)});
        // The counts are indexed by type - 1. Atoms of type 0 get the terminal warning and are
        // left out of the counts.
        std::array<int, MAXTYP> counts{};
        for (Atom& atom : molecule.atoms) {
            // This overwrites any earlier type, so a rerun reassigns every atom from the current
            // table.
            atom.type = scattering_type(state.attype, atom.name);
            if (atom.type == 0) {
                static const Format warning(
                    "(' ATMFFF> *Warning* ','Atom name <',a,'> is not in ','the atom type table',/,' ATMFFF> ',"
                    "'The atom will ','be ignored in the structure factor calculations')");
                warning.write(state.terminal, {atom.name});
            } else {
                ++counts[static_cast<std::size_t>(atom.type - 1)];
            }
        }
        static const Format count_line("(/,10x,'Number of atoms in the molecule ',i5)");
        count_line.write(print, {molecule.natom});
        static const Format breakdown("(/,10x,'Break-down of atoms into scattering types',/)");
        breakdown.write(print);
        static const Format type_line("(10x,'ATOM-type ',a,3x,9f8.3,3x,i5)");
        // Only types that occur in the molecule are listed, each with its nine coefficients and
        // its count.
        for (int n = 0; n < state.attype.ntype; ++n) {
            const int count = counts[static_cast<std::size_t>(n)];
            if (count == 0) continue;
            const auto& a = state.attype.coefficients[static_cast<std::size_t>(n)];
            type_line.write(print, {state.attype.names[static_cast<std::size_t>(n)], a[0], a[1], a[2], a[3], a[4], a[5],
                                    a[6], a[7], a[8], count});
        }
    }
}

}  // namespace zu

// Coordinate files of zu. Coordinates are stored as fractions of the crystal cell; reading and
// writing convert through one matrix chosen by the coordinate type.
#include "zu/models/model_files.hpp"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <optional>
#include <ostream>
#include <span>
#include <stdexcept>
#include <string_view>

#include "foundations/model/atom_records.hpp"
#include "foundations/text/cut_records.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/read_limits.hpp"
#include "foundations/text/run_files.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/state/print_file.hpp"

namespace zu {

using foundations::Format;
using foundations::FormatField;
using foundations::FormatValue;

namespace {

[[noreturn]] void fatal(const Format& message, std::initializer_list<FormatValue> values) {
    foundations::raise_fatal(foundations::FatalKind::terminate, foundations::split_lines(message.render(values)));
}

std::array<real, 3> transformed(const Matrix3& m, const std::array<real, 3>& v) {
    std::array<real, 3> r{};
    for (int i = 1; i <= 3; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= 3; ++j) sum += static_cast<double>(foundations::at(m, i, j)) * v[static_cast<std::size_t>(j - 1)];
        r[static_cast<std::size_t>(i - 1)] = static_cast<real>(sum);
    }
    return r;
}

Matrix3 product(const Matrix3& a, const Matrix3& b) {
    Matrix3 c{};
    foundations::matmpy(a, b, c);
    return c;
}

Matrix3 diagonal(real x, real y, real z) { return Matrix3{x, 0, 0, 0, y, 0, 0, 0, z}; }

void print_rows(std::ostream& print, const Format& format, std::initializer_list<FormatValue> head, const Matrix3& m) {
    std::vector<FormatValue> values(head);
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) values.emplace_back(foundations::at(m, i, j));
    format.write(print, values);
}

void print_gonalization(State& state, const char* which, const Matrix3& m) {
    static const Format line("(/,10x,'The ',a,'gonalization matrix (Convention : ',a,')',/,15x,3(3f10.6,4x))");
    print_rows(print_unit(state), line, {which, state.angtip.orthcd}, m);
}

std::string upper_left(std::string text, std::size_t width) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    const auto first = text.find_first_not_of(' ');
    text = first == std::string::npos ? std::string() : text.substr(first);
    text.resize(width, ' ');
    return text;
}

std::string right_justified(const std::string& text) {
    const auto last = text.find_last_not_of(' ');
    if (last == std::string::npos) return std::string(text.size(), ' ');
    std::string core = text.substr(0, last + 1);
    const auto first = core.find_first_not_of(' ');
    core = core.substr(first);
    return std::string(text.size() - core.size(), ' ') + core;
}

std::string trimmed(const std::string& text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

double number(const FormatField& field) {
    if (const auto* i = std::get_if<long long>(&field)) return static_cast<double>(*i);
    if (const auto* d = std::get_if<double>(&field)) return *d;
    return 0.0;
}

std::string text(const FormatField& field) {
    if (const auto* s = std::get_if<std::string>(&field)) return *s;
    return std::string();
}

/// The layout of a format code: its listing name and format text; empty name for an unknown code.
struct Layout {
    std::string name;
    std::string format;
};

Layout layout_of(const State& state) {
    const corman& c = state.corman;
    if (c.crdfmt == "PDB") return {"PDB format ", trimmed(c.pdbfmt)};
    if (c.crdfmt == "WH ") return {"WH format ", trimmed(c.whfmt)};
    if (c.crdfmt == "DIA") return {"Diamond format ", trimmed(c.diafmt)};
    if (c.crdfmt == "USE") return {"User-specified format ", trimmed(c.usrfmt)};
    return {};
}

/// The format of a layout; a format text the engine refuses ends the run naming it.
Format parsed(const std::string& text, const char* routine) {
    try {
        return Format(text);
    } catch (const foundations::FormatError& error) {
        static const Format message("(1x,a,'> *Fatal* ','Bad coordinate file format ',a,/,1x,a,'> ',a,/,' PROGRAM ABORT')");
        fatal(message, {routine, text, routine, error.what()});
    }
}

const char* type_text(const std::string& type) {
    if (type == "OA") return "Angstrom   orthogonalized  ";
    if (type == "DA") return "Angstrom   deorthogonalized";
    if (type == "DF") return "fractional deorthogonalized";
    return nullptr;
}

/// The permutation switched off, with the routine's warning, when the type is not OA.
bool permutation_on(State& state, const char* routine) {
    if (state.cntrol.permute == 0) return false;
    if (state.corman.crdtyp != "OA") {
        static const Format warning(
            "(1x,a,'> *Warning* ','Only OA coordinate type allowed ','for permutation.',1x,a,'> ','The coordinates will ',"
            "'not be permuted.')");
        warning.write(state.terminal, {routine, routine});
        state.cntrol.permute = 0;
        return false;
    }
    static const Format line("(/,10x,'The ',a,' coordinates will be permuted ','according to ',3i2)");
    const auto& p = state.corman.iperm;
    line.write(print_unit(state), {std::string_view(routine) == "ATMINP" ? "input" : "output", p[0], p[1], p[2]});
    return true;
}

std::array<real, 3> permuted(const std::array<int, 3>& p, const std::array<real, 3>& c) {
    return {c[static_cast<std::size_t>(p[0] - 1)], c[static_cast<std::size_t>(p[1] - 1)],
            c[static_cast<std::size_t>(p[2] - 1)]};
}

/// Folds chain and insertion code into the residue number of a layout without their own fields.
std::string folded_number(const Atom& atom) {
    std::string n = atom.number;
    n.resize(4, ' ');
    n = right_justified(n);
    if (atom.icode != ' ') {
        std::string left = upper_left(n, 4);
        const auto blank = left.find(' ');
        left[blank == std::string::npos ? 3 : blank] = atom.icode;
        n = right_justified(left);
    }
    if (atom.chain != ' ') {
        const auto blank = n.find_last_of(' ');
        n[blank == std::string::npos ? 0 : blank] = atom.chain;
    }
    return n;
}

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
    static constexpr std::array<const char*, 4> numbers{"x coordinate", "y coordinate", "z coordinate", "B value"};
    const std::size_t first = code == "DIA" ? 1 : 4;
    if (field >= first && field < first + numbers.size()) return numbers[field - first];
    return "field " + std::to_string(field);
}

/// The first word of a record, upper-cased.
std::string first_word(std::string_view record) {
    const auto first = record.find_first_not_of(" \t");
    if (first == std::string_view::npos) return std::string();
    const auto end = record.find_first_of(" \t", first);
    std::string word(record.substr(first, end == std::string_view::npos ? std::string_view::npos : end - first));
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return word;
}

}  // namespace

void coordinate_reading_error(const std::string& file_name, const std::string& problem, const char* routine) {
    static const Format message("(1x,a,'> *Fatal* ','Error reading coordinate file ',a,/,1x,a,'> ',a,/,' PROGRAM ABORT')");
    fatal(message, {routine, file_name, routine, problem});
}

void check_coordinates(const std::array<double, 3>& xyz, const std::string& file_name, std::size_t record,
                       const char* routine) {
    const std::optional<std::string> problem = foundations::find_coordinate_problem(xyz, record);
    if (problem) coordinate_reading_error(file_name, *problem, routine);
}

std::string iwrite(int n, int zeros, int value) {
    std::string out(static_cast<std::size_t>(n), zeros ? '0' : ' ');
    const bool negative = value < 0;
    long long v = negative ? -static_cast<long long>(value) : value;
    long long power = 1;
    for (int k = 1; k < n; ++k) power *= 10;
    int first_digit = -1;
    for (int k = 0; k < n; ++k) {
        const long long digit = v / power;
        if (digit > 9) return std::string(static_cast<std::size_t>(n), '*');
        v -= digit * power;
        power /= 10;
        if (digit != 0 || first_digit >= 0 || k == n - 1) {
            out[static_cast<std::size_t>(k)] = static_cast<char>('0' + digit);
            if (first_digit < 0) first_digit = k;
        }
    }
    if (negative) {
        if (first_digit <= 0) return std::string(static_cast<std::size_t>(n), '*');
        out[static_cast<std::size_t>(first_digit - 1)] = '-';
    }
    return out;
}

void atminp(State& state) {
    Molecule& molecule = state.atmdat.molecules[0];
    std::array<double, 3> sum{};
    if (molecule.natom > 0) {
        for (int k = 0; k < 3; ++k) sum[static_cast<std::size_t>(k)] = static_cast<double>(molecule.molcen[static_cast<std::size_t>(k)]) * molecule.natom;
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
        static const Format message("(' ATMINP> *Fatal* ','Cannot open coordinate file ',a,/,' PROGRAM ABORT')");
        fatal(message, {file_name});
    }
    static const Format name_line("(/,10x,'Input coordinate file name   -- ',a)");
    name_line.write(print, {file_name});

    const Layout layout = layout_of(state);
    if (layout.name.empty()) {
        static const Format message("(' ATMINP> *Fatal* ','Unknown coordinate format type ',a,/,' PROGRAM ABORT')");
        fatal(message, {state.corman.crdfmt});
    }
    const Format format = parsed(layout.format, "ATMINP");
    static const Format format_line("(/,10x,'Input coordinate file format -- ',a,': ',a)");
    format_line.write(print, {layout.name, layout.format});
    const std::string code = state.corman.crdfmt;
    std::string record;
    std::size_t records = 0;  // records taken from the file
    bool ended = true;
    if (code == "DIA") {
        for (int k = 0; k < 3; ++k)
            if (foundations::read_line(file, record, ended)) ++records;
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
    const std::span<const std::size_t> lengths =
        pdb ? std::span<const std::size_t>(pdb_texts)
            : code == "DIA" ? std::span<const std::size_t>(diamond_texts) : std::span<const std::size_t>(four_texts);
    const std::optional<std::vector<foundations::ReadPlace>> places = format.find_read_places(pdb ? 13 : 7, lengths);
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
                if (is_end_or_blank_record(record)) continue;
                // In a layout of several records an atom, no atom's names record opens with the
                // word TER, MODEL or ENDMDL (a name has four characters).
                if (coordinates_end == 0 || record.size() < coordinates_end) {
                    const std::string word = first_word(record);
                    if (word == "TER") continue;
                    // The atoms of several models would be read as one molecule.
                    if (!counting && (word == "MODEL" || word == "ENDMDL"))
                        coordinate_reading_error(file_name,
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
    const auto read_whole = [&](const foundations::FormatReadStatus& status) {
        if (status.is_end_of_input() && !taken.lengths.empty()) {
            coordinate_reading_error(file_name,
                                     "Record " + std::to_string(taken.first) +
                                         ": the file ends within the atom that begins there; " +
                                         std::string(foundations::cut_file_advice),
                                     "ATMINP");
        }
        if (places && !taken.lengths.empty()) {
            if (const auto problem = foundations::find_cut_atom_record(*places, last_coordinate, taken))
                coordinate_reading_error(file_name, *problem, "ATMINP");
        }
        if (!status.is_read()) {
            if (!status.is_end_of_input()) {
                unread = status;
                unread_record = taken.first + status.record - 1;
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
    while (true) {
        Atom atom;
        std::array<double, 3> read{};  // the coordinates as the file holds them
        real b = 0.0f;
        atom_start = true;
        taken.start(records + 1);
        if (pdb) {
            const auto line = next();
            if (!line) break;
            if (const auto problem = foundations::find_cut_record_name(*line, ended, records, pdb_atom_records))
                coordinate_reading_error(file_name, *problem, "ATMINP");
            if (first_word(*line) == "MODEL") ++models;
            const std::string kind = upper_left(std::string(line->substr(0, 4)), 4);
            if (kind != "ATOM" && kind != "HETA") continue;
            if (places) {
                if (const auto problem = foundations::find_cut_atom_record(*places, last_coordinate, taken))
                    coordinate_reading_error(file_name, *problem, "ATMINP");
            }
            if (const auto status = format.try_read_record(*line, 13, fields, pdb_texts); !status.is_read()) {
                skipped.note(records, status.detail);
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
            atom_line.write(print, {added, c[0], c[1], c[2], atom.xyz[0], atom.xyz[1], atom.xyz[2], atom.b, atom.name,
                                    atom.residue, atom.number});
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
            if (status.is_read() && !(places && foundations::find_cut_atom_record(*places, last_coordinate, taken)))
                ++atoms_after;
        }
        static const Format warning(
            "(' ATMINP> *Warning* ','Record ',a,' of coordinate file ',a,' does not read: its ',a,': ',a,/,"
            "' ATMINP> ','The input ends there, with ',a,' read; ',a)");
        const std::string after = counted == 0   ? "no record follows it"
                                  : counted == 1 ? "the record after it is not read"
                                                 : "the " + std::to_string(counted) + " records after it are not read";
        warning.write(state.terminal, {std::to_string(unread_record), file_name,
                                       read_item_name(code, unread->field), unread->detail,
                                       std::to_string(added) + (added == 1 ? " atom" : " atoms"), after});
        if (atoms_after > 0) {
            static const Format lost("(' ATMINP> ','Atoms after it: ',a,'; mend the record and read the file ',"
                                     "'again; the run ends with status 1')");
            lost.write(state.terminal, {std::to_string(atoms_after)});
            state.coordinate_atoms_lost = true;
        }
    }
    foundations::warn_skipped_atom_records(state.terminal, skipped, "ATMINP");
    if (models > 1) {
        static const Format warning(
            "(' ATMINP> *Warning* ','File ',a,' holds ',a,' models (MODEL records): ','their atoms are read as one ',"
            "'molecule')");
        warning.write(state.terminal, {file_name, std::to_string(models)});
    }
    if (added == 0) {
        static const Format warning("(' ATMINP> *Warning* ','No new atoms were read in from ','the file ',a)");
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
        molecule.molcen[static_cast<std::size_t>(k)] = static_cast<real>(sum[static_cast<std::size_t>(k)] / molecule.natom);
    static const Format centre_line("(//,10x,'Molecular center at ',3f10.4)");
    centre_line.write(print, {molecule.molcen[0], molecule.molcen[1], molecule.molcen[2]});
    molecule.molcen[3] = 0.0f;
}

namespace {

/// The matrix that takes stored coordinates into those a file of coordinate type `type` holds,
/// and the Diamond cell line that goes with it; nothing for an unknown type.
struct OutputMatrix {
    Matrix3 m = foundations::identity_matrix;
    std::array<real, 6> cell_line{1, 1, 1, 90, 90, 90};
};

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
    const std::array<real, 3> c = transformed(m, atom.xyz);
    return permute ? permuted(state.corman.iperm, c) : c;
}

/// The values of the record of atom number `serial` in the layout of format code `code`.
std::vector<FormatValue> record_values(const std::string& code, int serial, const Atom& atom,
                                       const std::array<real, 3>& c) {
    if (code == "PDB")
        return {"ATOM", std::min(serial, 99999), " ", atom.name, atom.residue, std::string(1, atom.chain),
                right_justified(atom.number), std::string(1, atom.icode), c[0], c[1], c[2], 1.0f, atom.b};
    if (code == "WH ") return {atom.residue, folded_number(atom), atom.name, c[0], c[1], c[2], atom.b};
    if (code == "DIA") return {c[0], c[1], c[2], atom.b, atom.residue.substr(0, 3), folded_number(atom), atom.name};
    return {atom.name, atom.residue, folded_number(atom), c[0], c[1], c[2], atom.b};
}

/// What value `item` of record_values is, for the layout of format code `code`.
const char* record_value_name(const std::string& code, std::size_t item) {
    static constexpr std::array<const char*, 4> numbers{"x coordinate", "y coordinate", "z coordinate", "B value"};
    const std::size_t first = code == "PDB" ? 8 : code == "DIA" ? 0 : 3;
    if (code == "PDB" && item == 11) return "occupancy";
    if (code == "PDB" && item == 12) return "B value";
    if (item >= first && item < first + numbers.size()) return numbers[item - first];
    return "number";
}

/// A number of molecule 1 too wide for its field in the layout's format (which would write
/// asterisks): the atom (1-based) and the value's place in its record.
struct TooWide {
    int serial;
    std::size_t item;
};

/// The first number of molecule 1 that the layout cannot write; nothing when every record fits,
/// and when the layout, its format or the coordinate type is unknown (atmout ends the run there).
std::optional<TooWide> find_too_wide(State& state) {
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
    const bool permute = state.cntrol.permute != 0 && state.corman.crdtyp == "OA";
    int serial = 0;
    for (const Atom& atom : state.atmdat.molecules[0].atoms) {
        ++serial;
        const std::vector<FormatValue> values =
            record_values(state.corman.crdfmt, serial, atom, file_coordinates(state, matrix->m, permute, atom));
        try {
            if (const auto item = format->find_unfit_value(values)) return TooWide{serial, *item};
        } catch (const std::logic_error&) {
            return std::nullopt;  // values that do not suit the format: atmout ends the run on them
        }
    }
    return std::nullopt;
}

}  // namespace

void atmout(State& state) {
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
    const std::string code = state.corman.crdfmt;

    const std::string& type = state.corman.crdtyp;
    const char* listing = type_text(type);
    if (!listing) {
        static const Format message("(' ATMOUT> *Fatal* ','Unknown coordinate type ',a,/,' PROGRAM ABORT')");
        fatal(message, {type});
    }
    static const Format type_line("(/,10x,'Output coordinate type        -- ',a)");
    type_line.write(print, {listing});
    const OutputMatrix matrix = find_output_matrix(state, type).value_or(OutputMatrix{});
    const Matrix3& m = matrix.m;
    if (type == "OA") print_gonalization(state, "ortho", m);
    const std::array<real, 6>& cell_line = matrix.cell_line;
    static const Format diamond_cell("(6f10.3)");
    if (code == "DIA") {
        diamond_cell.write(file, {cell_line[0], cell_line[1], cell_line[2], cell_line[3], cell_line[4], cell_line[5]});
    }
    static const Format matrix_line(
        "(//,10x,'The following matrix will be pre-multiplied ','to the stored coordinates',//,15x,3(3f10.5,3x))");
    print_rows(print, matrix_line, {}, m);
    if (code == "DIA") {
        static const Format line("(a)");
        const std::string& title = state.lunits.title;
        line.write(file, {title.size() > 14 ? title.substr(14, 118) : std::string()});
        line.write(file, {"Column Headers ... "});
    }
    const bool permute = permutation_on(state, "ATMOUT");
    static const Format listing_head("(//,10x,'Listing of the first ',i3,' atoms',/)");
    listing_head.write(print, {std::min(molecule.natom, 20)});
    static const Format atom_line("(10x,i3,3f10.4,2x,3f10.4,2x,f6.2,2x,3a)");
    std::array<real, 3> low{1000, 1000, 1000}, high{-1000, -1000, -1000};
    int serial = 0;
    for (const Atom& atom : molecule.atoms) {
        ++serial;
        const std::array<real, 3> c = file_coordinates(state, m, permute, atom);
        for (std::size_t k = 0; k < 3; ++k) {
            low[k] = std::min(low[k], c[k]);
            high[k] = std::max(high[k], c[k]);
        }
        if (serial <= 20) {
            atom_line.write(print, {serial, atom.xyz[0], atom.xyz[1], atom.xyz[2], c[0], c[1], c[2], atom.b, atom.name,
                                    atom.residue, atom.number});
        }
        try {
            format.write(file, record_values(code, serial, atom, c));
        } catch (const std::logic_error& error) {
            static const Format message("(' ATMOUT> *Fatal* ','Bad coordinate file format ',a,/,' ATMOUT> ',a,/,' PROGRAM ABORT')");
            fatal(message, {layout.format, error.what()});
        }
    }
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
        if (pattern.find_first_not_of(' ') == std::string::npos) continue;
        bool match = true;
        for (std::size_t k = 0; k < 4 && match; ++k) {
            const char p = k < pattern.size() ? pattern[k] : ' ';
            match = p == '?' || p == (k < name.size() ? name[k] : ' ');
        }
        if (match) return n;
    }
    return 0;
}

void atmfff(State& state) {
    bool first = true;
    for (int i = 0; i < MAXCOR; ++i) {
        Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(i)];
        if ((molecule.molflg != 'T' && molecule.molflg != 'R') || molecule.natom == 0) continue;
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
        std::array<int, MAXTYP> counts{};
        for (Atom& atom : molecule.atoms) {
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

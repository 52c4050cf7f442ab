// Edits of the model store. Coordinates stay fractions of the crystal cell; rotations act on
// orthogonal Angstrom about a centre.
#include "zu/models/model_store.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <initializer_list>
#include <optional>
#include <vector>
#include <ostream>

#include "foundations/numerics/rotation.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/read_limits.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/models/model_files.hpp"
#include "zu/state/print_file.hpp"

namespace zu {

using foundations::Format;
using foundations::FormatValue;

namespace {

using Vector = std::array<real, 3>;

// The message is rendered with its values, split into lines and raised as a terminating fatal
// error; this never returns.
[[noreturn]] void fatal(const Format& message, std::initializer_list<FormatValue> values) {
    foundations::raise_fatal(foundations::FatalKind::terminate, foundations::split_lines(message.render(values)));
}

// This computes m·v with 1-based access m(i, j). Each component sums row i against v in double and
// is then rounded back to real.
Vector transformed(const Matrix3& m, const Vector& v) {
    Vector r{};
    for (int i = 1; i <= 3; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= 3; ++j) sum += static_cast<double>(foundations::at(m, i, j)) * v[static_cast<std::size_t>(j - 1)];
        r[static_cast<std::size_t>(i - 1)] = static_cast<real>(sum);
    }
    return r;
}

// `which` is placed before "gonalization", so "ortho" and "de-ortho" give the two headings. The
// nine elements follow row by row, after the convention taken from angtip.orthcd.
void print_matrix(State& state, const char* which, const Matrix3& m) {
    static const Format line("(/,10x,'The ',a,'gonalization matrix (Convention : ',a,')',/,15x,3(3f10.6,4x))");
    std::vector<FormatValue> values{which, state.angtip.orthcd};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) values.emplace_back(foundations::at(m, i, j));
    line.write(print_unit(state), values);
}

/// A CE or TR vector as fractions of the crystal cell, by its coordinate type.
Vector fractional_vector(State& state, const Vector& v, const char* routine) {
    // A blank vector type, either two spaces or empty, falls back to the coordinate type of the
    // file.
    std::string type = state.corman.vectyp;
    if (type == "  " || type.empty()) type = state.corman.crdtyp;
    const auto& cell = state.celdim.cell;
    if (type == "DF") return v;
    // DA divides by the cell lengths: 10 Å along an axis of 50 Å becomes the fraction 0.2.
    if (type == "DA") return {v[0] / cell[0], v[1] / cell[1], v[2] / cell[2]};
    if (type == "OA") {
        // The de-orthogonalizing matrix is read from celdim.cdeorth after gtomdm(state, 1), and it
        // is printed before use.
        gtomdm(state, 1);
        print_matrix(state, "de-ortho", state.celdim.cdeorth);
        return transformed(state.celdim.cdeorth, v);
    }
    // Any other type ends the run and names the calling routine.
    static const Format message("(1x,a,'> *Fatal* ','Unknown coordinate type ',a,/,' PROGRAM ABORT')");
    fatal(message, {routine, type});
}

// The type is decided with the same fallback. DF and unknown types give null, so callers print the
// typed vector only when it was in Angstrom.
const char* angstrom_text(State& state) {
    std::string type = state.corman.vectyp;
    if (type == "  " || type.empty()) type = state.corman.crdtyp;
    if (type == "DA") return "Angstrom   deorthogonalized";
    if (type == "OA") return "Angstrom   orthogonalized";
    return nullptr;
}

void clear(Molecule& molecule) {
    molecule = Molecule{};
}

// Slots are 1-based. `first` is 2 where molecule 1 is the other party of the command, so slot 1
// cannot also be the slot given.
bool slot_ok(int n, int first) { return n >= first && n <= MAXCOR; }

/// Whether the fractions of `x` stay within largest_move.
bool is_within_range(const Vector& x) {
    // A single fraction out of range fails the whole vector.
    return std::all_of(x.begin(), x.end(), is_within_move_range);
}

/// Whether molecule 1's atoms, each moved by `move`, and its new centre and accumulated
/// translation (`others`) stay within largest_move; otherwise the terminal is told that COOR
/// `option` is refused, and the molecule stays as it was.
template <typename Move>
bool moves_within_range(State& state, const Move& move, std::initializer_list<std::optional<Vector>> others,
                        const char* routine, const char* option) {
    // The atoms are tested at their moved positions, not their current ones. An entry of `others`
    // that holds nothing is skipped.
    const std::vector<Atom>& atoms = state.atmdat.molecules[0].atoms;
    if (std::all_of(atoms.begin(), atoms.end(), [&](const Atom& atom) { return is_within_range(move(atom.xyz)); }) &&
        std::all_of(others.begin(), others.end(),
                    [](const std::optional<Vector>& x) { return !x || is_within_range(*x); }))
        return true;
    static const Format warning("(1x,a,'> *Warning* ','Coordinates beyond ',i6,'  > COOR ',a,'   IGNORED')");
    // largest_move is shown truncated to an int.
    warning.write(state.terminal, {routine, static_cast<int>(largest_move), option});
    return false;
}

/// The centre of molecule 1, or nothing when it has none.
std::optional<Vector> centre_of(const Molecule& molecule) {
    // A first component at or below no_molecule_centre marks a molecule without a centre.
    if (molecule.molcen[0] <= no_molecule_centre) return std::nullopt;
    return Vector{molecule.molcen[0], molecule.molcen[1], molecule.molcen[2]};
}

}  // namespace

// The test is inclusive on both sides: a fraction equal to ±largest_move still counts as in range.
bool is_within_move_range(real fraction) { return std::fabs(fraction) <= largest_move; }

void atmtrn(State& state) {
    Molecule& molecule = state.atmdat.molecules[0];
    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format head("(/,5x,'Translating molecule #1 by a specified ','vector --',/)");
    head.write(print);
    static const Format vector_line("(/,10x,'The translation vector is (',3f10.4,') in ',a,' coordinates.')");
    const Vector typed = state.corman.trnvec;
    // The vector is shown as typed only when it was in Angstrom; then it is turned into fractions.
    if (const char* text = angstrom_text(state)) vector_line.write(print, {typed[0], typed[1], typed[2], text});
    // With a DA vector (4, 0, 0) and a cell with a = 40 Å, t becomes (0.1, 0, 0), so a centre at x
    // = 0.25 moves to 0.35.
    const Vector t = fractional_vector(state, typed, "ATMTRN");
    const auto translated = [&t](const Vector& x) { return Vector{x[0] + t[0], x[1] + t[1], x[2] + t[2]}; };
    const std::optional<Vector> old_centre = centre_of(molecule);
    // The accumulated translation grows by the same vector. It is range-checked together with the
    // moved atoms and the moved centre before anything changes.
    const Vector shift = translated(molecule.molsft);
    if (!moves_within_range(state, translated,
                            {old_centre ? std::optional(translated(*old_centre)) : std::nullopt, shift}, "ATMTRN",
                            "TR"))
        return;
    // From here on trnvec holds the fractional vector, not the typed one.
    state.corman.trnvec = t;
    vector_line.write(print, {t[0], t[1], t[2], "fractional deorthogonalized"});
    // A molecule without a centre (terms from a file, no CE) keeps the marker: moved, it would
    // look like a centre to the packing test.
    for (std::size_t k = 0; k < 3; ++k) {
        if (old_centre) molecule.molcen[k] += t[k];
        molecule.molsft[k] = shift[k];
    }
    // The centre and the accumulated translation move even when there are no atoms; only the atom
    // listing is skipped.
    if (molecule.natom == 0) return;
    static const Format listing("(//,10x,'Listing of the first ',i2,' atoms ',/)");
    listing.write(print, {std::min(molecule.natom, 20)});
    static const Format atom_line("(10x,i3,3f10.4,f6.2,2x,3a)");
    int count = 0;
    // Every atom moves, but only the first 20 are listed, with their new fractions.
    for (Atom& atom : molecule.atoms) {
        for (std::size_t k = 0; k < 3; ++k) atom.xyz[k] += t[k];
        if (++count <= 20)
            atom_line.write(print, {count, atom.xyz[0], atom.xyz[1], atom.xyz[2], atom.b, atom.name, atom.residue, atom.number});
    }
    static const Format centre("(/,10x,'Center of molecule moved to ',3f10.4)");
    centre.write(print, {molecule.molcen[0], molecule.molcen[1], molecule.molcen[2]});
    static const Format done("(/,10x,'Number of atoms translated ',i5)");
    done.write(print, {molecule.natom});
}

void atmcen(State& state) {
    Molecule& molecule = state.atmdat.molecules[0];
    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format head("(/,5x,'Centering molecule #1 at a specified ','position -- ',/)");
    head.write(print);
    static const Format position_line("(/,10x,'The new center is at (',3f10.3,') in ',a,' coordinates.')");
    const Vector typed = state.corman.cenpos;
    if (const char* text = angstrom_text(state)) position_line.write(print, {typed[0], typed[1], typed[2], text});
    // p is the requested centre, in fractions.
    const Vector p = fractional_vector(state, typed, "ATMCEN");
    const std::optional<Vector> old_centre = centre_of(molecule);
    // The atoms move by the difference between the requested centre and the current one. For
    // example, moving from (0.2, 0.3, 0.4) to (0.5, 0.5, 0.5) shifts every atom by (0.3, 0.2,
    // 0.1). Without a centre or without atoms the difference is zero here.
    const Vector shift = old_centre && molecule.natom > 0
                             ? Vector{p[0] - (*old_centre)[0], p[1] - (*old_centre)[1], p[2] - (*old_centre)[2]}
                             : Vector{};
    const auto centred = [&shift](const Vector& x) { return Vector{x[0] + shift[0], x[1] + shift[1], x[2] + shift[2]}; };
    // The accumulated translation grows by the move from an existing centre.
    std::optional<Vector> new_shift;
    if (old_centre) {
        new_shift = molecule.molsft;
        for (std::size_t k = 0; k < 3; ++k) (*new_shift)[k] += p[k] - (*old_centre)[k];
    }
    // The requested centre and the grown translation are checked along with the atoms, so a
    // refused CE changes nothing.
    if (!moves_within_range(state, centred, {p, new_shift}, "ATMCEN", "CE")) return;
    position_line.write(print, {p[0], p[1], p[2], "fractional deorthogonalized"});
    // Without atoms only the bookkeeping moves. The translation grows when there was a centre, and
    // the centre becomes p either way, so a molecule without a centre gains one.
    if (molecule.natom == 0) {
        if (molecule.molcen[0] > no_molecule_centre)
            for (std::size_t k = 0; k < 3; ++k) molecule.molsft[k] += p[k] - molecule.molcen[k];
        for (std::size_t k = 0; k < 3; ++k) molecule.molcen[k] = p[k];
        return;
    }
    Vector t{};
    // The centre, the accumulated translation and every atom all move by the same t, so molsft
    // keeps recording the total move.
    for (std::size_t k = 0; k < 3; ++k) {
        t[k] = p[k] - molecule.molcen[k];
        molecule.molcen[k] = p[k];
        molecule.molsft[k] += t[k];
    }
    static const Format vector_line("(/,10x,'The translation vector is (',3f10.3,') in ',a,' coordinates.')");
    vector_line.write(print, {t[0], t[1], t[2], "fractional deorthogonalized"});
    static const Format listing("(//,10x,'Listing of the first ',i2,' atoms ',/)");
    listing.write(print, {std::min(molecule.natom, 20)});
    static const Format atom_line("(10x,i3,4f12.5,2x,3a)");
    int count = 0;
    for (Atom& atom : molecule.atoms) {
        for (std::size_t k = 0; k < 3; ++k) atom.xyz[k] += t[k];
        if (++count <= 20)
            atom_line.write(print, {count, atom.xyz[0], atom.xyz[1], atom.xyz[2], atom.b, atom.name, atom.residue, atom.number});
    }
    static const Format done("(//,10x,'Number of atoms centered ',i5)");
    done.write(print, {molecule.natom});
}

void atmrot(State& state) {
    Molecule& molecule = state.atmdat.molecules[0];
    // A molecule without atoms is left alone, and nothing is printed.
    if (molecule.natom == 0) return;
    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format head("(/,5x,'Rotating molecule #1 by a specified set of ','angles --',/)");
    head.write(print);
    const corman& settings = state.corman;
    real a1 = settings.rotang[0], a2 = settings.rotang[1], a3 = settings.rotang[2];
    Matrix3 r{};
    static const Format angles("(/,10x,'The ',a,' rotation angles are ',3f10.3,'. (Convention : ',a,')')");
    static const Format convention_fatal("(' ATMROT> *Fatal* ','Unknown ',a,'angle convention ',a,/,' PROGRAM ABORT')");
    // Polar angles (type P) use the polar convention XZK or XYK, and Eulerian angles (type E) use
    // the Euler convention ZYZ or ZXZ. Each convention picks the function that fills the rotation
    // matrix r from the three angles.
    if (settings.rottyp == "P") {
        const std::string& convention = state.angtip.polcon;
        angles.write(print, {"Polar", a1, a2, a3, convention});
        if (convention == "XZK") {
            foundations::polar1(a1, a2, a3, r);
        } else if (convention == "XYK") {
            foundations::polar2(a1, a2, a3, r);
        } else {
            // An unknown convention is written to the print file before the fatal error ends the
            // run.
            convention_fatal.write(print, {"Polar", convention});
            fatal(convention_fatal, {"Polar", convention});
        }
    } else if (settings.rottyp == "E") {
        const std::string& convention = state.angtip.eulcon;
        angles.write(print, {"Eulerian", a1, a2, a3, convention});
        if (convention == "ZYZ") {
            foundations::euler1(a1, a2, a3, r);
        } else if (convention == "ZXZ") {
            foundations::euler2(a1, a2, a3, r);
        } else {
            convention_fatal.write(print, {"Euler", convention});
            fatal(convention_fatal, {"Euler", convention});
        }
    } else {
        static const Format message("(' ATMROT> *Fatal* ','Unknown rotation angle type ',a,/,' PROGRAM ABORT')");
        fatal(message, {settings.rottyp});
    }
    {
        static const Format line("(/,10x,'The rotation matrix : ',3(3f9.5,2x))");
        std::vector<FormatValue> values;
        for (int i = 1; i <= 3; ++i)
            for (int j = 1; j <= 3; ++j) values.emplace_back(foundations::at(r, i, j));
        line.write(print, values);
    }
    // Both matrices are read after gtomdm(state, 1). Both are needed because the rotation acts on
    // orthogonal Angstrom while the atoms are stored as fractions.
    gtomdm(state, 1);
    const Matrix3& orth = state.celdim.corth;
    const Matrix3& deorth = state.celdim.cdeorth;
    print_matrix(state, "   ortho", orth);
    print_matrix(state, "de-ortho", deorth);
    // A first rotcen component below -9990 is the marker for rotating about the molecule's stored
    // centre.
    const bool about_centre = settings.rotcen[0] < -9990.0f;
    Vector c{};
    if (about_centre) {
        c = {molecule.molcen[0], molecule.molcen[1], molecule.molcen[2]};
        static const Format line("(/,10x,'Rotation will be carried out around the ','center-of-mass of the molecule.')");
        line.write(print);
    } else {
        static const Format line("(/,10x,'Rotation will be carried out around the ','following input position.')");
        line.write(print);
        // The input position is converted by the file's coordinate type crdtyp, not by vectyp as
        // CE and TR vectors are.
        const std::string& type = settings.crdtyp;
        const auto& cell = state.celdim.cell;
        const Vector& p = settings.rotcen;
        if (type == "OA") {
            c = transformed(deorth, p);
        } else if (type == "DA") {
            c = {p[0] / cell[0], p[1] / cell[1], p[2] / cell[2]};
        } else if (type == "DF") {
            c = p;
        } else {
            static const Format message("(' ATMROT> *Fatal* ','Unknown coordinate type ',a,/,' PROGRAM ABORT')");
            fatal(message, {type});
        }
    }
    // The centre in orthogonal Angstrom is computed only to be printed.
    const Vector big_c = transformed(orth, c);
    static const Format centre_line("(/,10x,'Rotation center in ',a,' coordinates : ',3f10.5)");
    centre_line.write(print, {"fractional deorthogonalized", c[0], c[1], c[2]});
    centre_line.write(print, {"Angstrom     orthogonalized", big_c[0], big_c[1], big_c[2]});
    // Each point x becomes c + D·R·O·(x − c), with O and D the ortho and de-ortho matrices. The
    // offset from the centre is orthogonalized, rotated and turned back into fractions. The old
    // and new orthogonal offsets are handed back for the listing when asked for.
    auto rotated = [&](const Vector& x, Vector* old_o, Vector* new_o) {
        const Vector o = transformed(orth, {x[0] - c[0], x[1] - c[1], x[2] - c[2]});
        const Vector n = transformed(r, o);
        const Vector f = transformed(deorth, n);
        if (old_o) *old_o = o;
        if (new_o) *new_o = n;
        return Vector{c[0] + f[0], c[1] + f[1], c[2] + f[2]};
    };
    const auto moved = [&](const Vector& x) { return rotated(x, nullptr, nullptr); };
    // Rotating about the stored centre leaves that centre in place. Rotating about an input
    // position turns the centre with the atoms, and it is range-checked with them.
    const std::optional<Vector> new_centre =
        about_centre ? std::nullopt : std::optional(moved({molecule.molcen[0], molecule.molcen[1], molecule.molcen[2]}));
    if (!moves_within_range(state, moved, {new_centre}, "ATMROT", "RO")) return;
    static const Format listing(
        "(//,10x,'Listing of the first ',i2,' atoms ',//,10x,'No.',3x,'x',6x,'y',6x,'z',7x,'Xo',5x,'Yo',5x,'Zo',6x,"
        "'Xn',5x,'Yn',5x,'Zn',6x,'xn',5x,'yn',5x,'zn',6x,'B')");
    listing.write(print, {std::min(molecule.natom, 20)});
    static const Format atom_line("(10x,i3,3f7.3,1x,3f7.2,1x,3f7.2,1x,3f7.3,1x,f6.2,1x,3a)");
    int count = 0;
    // Every atom is rotated. The listing of the first 20 shows the old fractions, the old and new
    // Angstrom offsets and the new fractions.
    for (Atom& atom : molecule.atoms) {
        Vector o{}, n{};
        const Vector old = atom.xyz;
        atom.xyz = rotated(old, &o, &n);
        if (++count <= 20)
            atom_line.write(print, {count, old[0], old[1], old[2], o[0], o[1], o[2], n[0], n[1], n[2], atom.xyz[0],
                                    atom.xyz[1], atom.xyz[2], atom.b, atom.name, atom.residue, atom.number});
    }
    if (new_centre) {
        const Vector& centre = *new_centre;
        for (std::size_t k = 0; k < 3; ++k) molecule.molcen[k] = centre[k];
        static const Format line("(//,10x,'The molecular center after rotation : ',3f10.5)");
        line.write(print, {centre[0], centre[1], centre[2]});
    }
    static const Format done("(//,10x,'Number of atoms rotated ',i5)");
    done.write(print, {molecule.natom});
}

void atmchn(State& state, char chain) {
    Molecule& molecule = state.atmdat.molecules[0];
    // Without atoms nothing is changed and nothing is reported.
    if (molecule.natom == 0) return;
    for (Atom& atom : molecule.atoms) atom.chain = chain;
    static const Format line("(' ATMCHN> ',' Atoms of molecule #1 are given the ','chain name ',a)");
    line.write(state.terminal, {std::string(1, chain)});
}

void atmadd(State& state, int n) {
    Molecule& molecule = state.atmdat.molecules[0];
    if (molecule.natom == 0) return;
    // Every new number is worked out first: the molecule is renumbered whole or not at all.
    std::vector<std::string> numbers;
    numbers.reserve(molecule.atoms.size());
    for (const Atom& atom : molecule.atoms) {
        std::string field = atom.number;
        // The field is padded or cut to four characters before it is parsed.
        field.resize(4, ' ');
        const auto first = field.find_first_not_of(' ');
        // A blank field takes n itself, left-justified: n = 5 gives "5   ".
        if (first == std::string::npos) {
            // One warning for each blank field, as it is met.
            static const Format warning("(' ATMADD> *Warning* ','Blank residue number field, ',' 0 assumed.')");
            warning.write(state.terminal);
            numbers.push_back(iwrite(4, 0, n));
            const auto f = numbers.back().find_first_not_of(' ');
            numbers.back() = (numbers.back().substr(f) + "    ").substr(0, 4);
            continue;
        }
        const auto last = field.find_last_not_of(' ');
        std::string core = field.substr(first, last - first + 1);
        char prefix = 0, suffix = 0;
        // A leading minus sign belongs to the number.
        bool negative = false;
        // A lone "-" is not a sign. It ends up as a suffix with no digits, which aborts the
        // command.
        if (core[0] == '-' && core.size() > 1) {
            negative = true;
            core = core.substr(1);
        }
        // A trailing non-digit is taken as the insertion code and a leading one as a prefix. With
        // both, or with no digits between them, the number cannot be renumbered.
        if (!std::isdigit(static_cast<unsigned char>(core.back()))) {
            suffix = core.back();
            core.pop_back();
        }
        if (!core.empty() && !std::isdigit(static_cast<unsigned char>(core.front()))) {
            prefix = core.front();
            core = core.substr(1);
        }
        const bool digits = !core.empty() && std::all_of(core.begin(), core.end(), [](char ch) {
            return std::isdigit(static_cast<unsigned char>(ch)) != 0;
        });
        std::string text;
        if (!(prefix && suffix) && digits) {
            // For example, "12A" with n = 5 gives 17, written "17  " and then "17A ". "X9" with n
            // = 1 gives "X10 ", because the prefix shifts the left-justified number one place
            // right.
            const int value = (negative ? -1 : 1) * std::stoi(core) + n;
            text = iwrite(4, 0, value);
            const auto f = text.find_first_not_of(' ');
            text = (text.substr(f) + "    ").substr(0, 4);
            // The suffix takes the first blank, or the last place when the number fills all four
            // columns.
            if (suffix) {
                const auto blank = text.find(' ');
                text[blank == std::string::npos ? 3 : blank] = suffix;
            }
            if (prefix) {
                // A prefix needs a free fourth column; otherwise the asterisks stop the command.
                if (text[3] != ' ') text = "****";
                else text = std::string(1, prefix) + text.substr(0, 3);
            }
        }
        // The command stops at this atom for a negative value with a prefix, a field that could
        // not be parsed, or a number too wide for four columns.
        if (text.empty() || text.find('*') != std::string::npos || (negative && prefix)) {
            static const Format warning(
                "(' ATMADD> *Warning* ','Can not modify this residue ','number ',a4,/,' ATMADD> Residue re-numbering ',"
                "'aborted')");
            warning.write(state.terminal, {field});
            return;
        }
        numbers.push_back(text);
    }
    for (std::size_t k = 0; k < numbers.size(); ++k) molecule.atoms[k].number = numbers[k];
    static const Format terminal_line(
        "(' ATMADD> ','Residue numbers in molecule #1 have been ','modified by adding ',i4)");
    terminal_line.write(state.terminal, {n});
    static const Format print_line(
        "(/,5x,'COORdinate ADd command ---',/,10x,'Residue numbers in molecule #1 have been ','modified by adding ',i4)");
    print_line.write(print_unit(state), {n});
}

void atmsto(State& state, int n) {
    // Slot n must lie between 2 and MAXCOR; any other value is silently ignored.
    if (!slot_ok(n, 2)) return;
    auto& m = state.atmdat.molecules;
    const int count = m[0].natom;
    // Whatever slot n held is replaced. Molecule 1 is then reset to the Molecule defaults, and the
    // count was taken before the move.
    m[static_cast<std::size_t>(n - 1)] = std::move(m[0]);
    clear(m[0]);
    static const Format terminal_line("(' ATMSTO> ',i5,' atoms of molecule #1 stored into ','molecule #',i2)");
    terminal_line.write(state.terminal, {count, n});
    static const Format print_line(
        "(/,5x,'COORdinate STore command ---',/,10x,i5,' atoms of molecule #1 stored into molecule #',i2,/,10x,"
        "'Molecule #1 is re-initialized')");
    print_line.write(print_unit(state), {count, n});
}

void atmrtv(State& state, int n) {
    // Slot n must lie between 2 and MAXCOR; any other value does nothing.
    if (!slot_ok(n, 2)) return;
    auto& m = state.atmdat.molecules;
    Molecule& source = m[static_cast<std::size_t>(n - 1)];
    const int count = source.natom;
    // The retrieved molecule replaces molecule 1 entirely, and slot n is reset to the defaults.
    m[0] = std::move(source);
    clear(source);
    static const Format terminal_line("(' ATMRTV> ',i5,' atoms of molecule #',i2,' restored into molecule #1')");
    terminal_line.write(state.terminal, {count, n});
    static const Format print_line(
        "(/,5x,'COORdinate REtrieve command ---',/,10x,i5,' atoms of molecule #',i2,' restored into molecule #1',/,"
        "10x,'Molecule #',i2,' is re-initialized')");
    print_line.write(print_unit(state), {count, n, n});
}

void atmcpy(State& state, int i, int j) {
    // Any slot from 1 to MAXCOR may be the source i or the target j. Equal or out-of-range slots
    // do nothing.
    if (!slot_ok(i, 1) || !slot_ok(j, 1) || i == j) return;
    auto& m = state.atmdat.molecules;
    // Slot j becomes a full copy of slot i, replacing its previous contents; slot i is unchanged.
    m[static_cast<std::size_t>(j - 1)] = m[static_cast<std::size_t>(i - 1)];
    const int count = m[static_cast<std::size_t>(i - 1)].natom;
    static const Format terminal_line("(' ATMCPY> ',i5,' atoms of molecule #',i2,' copied to molecule #',i2)");
    terminal_line.write(state.terminal, {count, i, j});
    static const Format print_line(
        "(/,5x,'COOR COpy command ---',/,10x,i5,' atoms of molecule #',i2,' copied to molecule #',i2)");
    print_line.write(print_unit(state), {count, i, j});
}

void atmswp(State& state, int i, int j) {
    if (!slot_ok(i, 1) || !slot_ok(j, 1) || i == j) return;
    auto& m = state.atmdat.molecules;
    // Everything held in the two slots changes places.
    std::swap(m[static_cast<std::size_t>(i - 1)], m[static_cast<std::size_t>(j - 1)]);
    static const Format terminal_line("(' ATMSWP> ','Information for molecule #',i2,' swapped with molecule #',i2)");
    terminal_line.write(state.terminal, {i, j});
    static const Format print_line(
        "(/,5x,'COOR SWap command ---',/,10x,'Information ','for molecule #',i2,' swapped with molecule #',i2)");
    print_line.write(print_unit(state), {i, j});
}

void atmapd(State& state, int n) {
    if (!slot_ok(n, 2)) return;
    auto& m = state.atmdat.molecules;
    Molecule& one = m[0];
    Molecule& target = m[static_cast<std::size_t>(n - 1)];
    // Nothing happens when molecule 1 has no atoms.
    if (one.natom == 0) return;
    // The limit is checked before any change, so exceeding MAXATM ends the run with both molecules
    // as they were.
    if (target.natom + one.natom > MAXATM) {
        static const Format message(
            "(' ATMAPD> *Fatal* ','Number of atoms exceeded the ','maximum of',i6,/,' PROGRAM ABORT')");
        fatal(message, {MAXATM});
    }
    const int count = one.natom;
    // Molecule 1's atoms go after the target's own atoms, in their original order.
    target.atoms.insert(target.atoms.end(), one.atoms.begin(), one.atoms.end());
    target.natom = static_cast<int>(target.atoms.size());
    // The new centre is the plain mean of all the target's fractions, with every atom weighted
    // alike. Target atoms at x = 0.1 and 0.3 plus appended atoms at 0.5 and 0.7 give 0.4.
    std::array<double, 3> sum{};
    for (const Atom& atom : target.atoms)
        for (std::size_t k = 0; k < 3; ++k) sum[k] += atom.xyz[k];
    for (std::size_t k = 0; k < 3; ++k) target.molcen[k] = static_cast<real>(sum[k] / target.natom);
    // Molecule 1 is emptied field by field: no atoms, flag 'U', a blank file name of
    // file_name_length characters, and the centre marker -9999.
    one.atoms.clear();
    one.natom = 0;
    one.molflg = 'U';
    one.crdfil = std::string(file_name_length, ' ');
    one.molcen[0] = one.molcen[1] = one.molcen[2] = -9999.0f;
    static const Format terminal_line("(' ATMAPD> ',i5,' atoms of molecule #1 appended to ','molecule #',i2)");
    terminal_line.write(state.terminal, {count, n});
    std::ostream& print = print_unit(state);
    static const Format print_line(
        "(/,5x,'COORdinate APpend command ---',/,10x,i5,' atoms of molecule #1 appended to molecule #',i2)");
    print_line.write(print, {count, n});
    static const Format summary(
        "(10x,'Number of atoms in the molecule  ',i5,/,10x,'The new center-of-mass of the molecule ',3f10.4,/,10x,"
        "'Molecule #1 is re-initialized')");
    summary.write(print, {target.natom, target.molcen[0], target.molcen[1], target.molcen[2]});
}

}  // namespace zu

// Tests of the calculated-term store at work: terms from calculated structure-factor files (read,
// matched, paired with the symmetry copies), the moved R molecule, and the fatal ends.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <complex>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "zu/structure_factors/agreement_statistics.hpp"
#include "zu/structure_factors/calculated_terms.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/structure_factors/generated_reflections.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/structure_factors/structure_factors.hpp"
#include "zu/crystal/symmetry.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::fatal_lines;
using testing::Session;
using Complex = std::complex<double>;
using Key = std::array<int, 3>;

// Writes the text exactly as given and adds no line end, so a case can end a file inside a record,
// as the cut-phase case does.
void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

/// A small model of carbon, nitrogen, oxygen and sulphur atoms.
std::vector<Atom> model_atoms() {
    std::vector<Atom> atoms;
    // Each row holds fractional x, y, z, then B, then the integer type stored in Atom::type.
    const double values[][5] = {{0.11, 0.23, 0.31, 15, 1}, {0.42, 0.05, 0.17, 22, 2}, {0.27, 0.36, 0.08, 30, 3},
                                {0.05, 0.41, 0.22, 18, 1}, {0.33, 0.18, 0.44, 25, 4}, {0.21, 0.12, 0.05, 12, 3},
                                {0.38, 0.29, 0.36, 19, 1}, {0.15, 0.07, 0.12, 27, 2}};
    for (const auto& v : values) {
        Atom atom;
        atom.xyz = {static_cast<real>(v[0]), static_cast<real>(v[1]), static_cast<real>(v[2])};
        atom.b = static_cast<real>(v[3]);
        atom.type = static_cast<int>(v[4]);
        atoms.push_back(atom);
    }
    return atoms;
}

// m counts from 1, so molecule 1 is element 0. natom is kept equal to the number of atoms handed
// in.
void set_molecule(State& state, int m, char flag, std::vector<Atom> atoms) {
    Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(m - 1)];
    molecule.atoms = std::move(atoms);
    molecule.natom = static_cast<int>(molecule.atoms.size());
    molecule.molflg = flag;
}

void set_up(Session& run, const std::string& group, const std::string& cell) {
    // spgsym runs before refgen because the generated list keeps one index per symmetry orbit, so
    // the operators must already be set. RESO 20 4 is the same for every session, so two sessions
    // with equal group and cell list the same reflections in the same order.
    run.commands({"CELL " + cell, "SYMM " + group, "RESO 20 4"});
    spgsym(run.state);
    refgen(run.state);
}

// Reads the summed fixed term of list entry i (zero-based) as the complex number a + ib.
Complex fixed_pair(const State& state, int i) {
    const CalculatedPair& p = state.caldat.fixed[static_cast<std::size_t>(i)];
    return {p.a, p.b};
}

// Gives the sum of |x - y| divided by the sum of |y|, with y the reference. For example, x = {1}
// and y = {2} give 1 / 2 = 0.5. Both vectors must be in the same reflection order, and y must be
// at least as long as x.
double relative_difference(const std::vector<Complex>& x, const std::vector<Complex>& y) {
    double difference = 0.0, total = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        difference += std::abs(x[i] - y[i]);
        total += std::abs(y[i]);
    }
    return difference / total;
}

std::vector<Complex> fixed_pairs(const State& state) {
    std::vector<Complex> out;
    // One complex term for each listed reflection, in list order, from 0 to nref - 1.
    for (int i = 0; i < state.obsdat.nref; ++i) out.push_back(fixed_pair(state, i));
    return out;
}

TEST(Sfread, FiveRecordsAsTermsOfATMolecule) {
    Session run;
    // The reflection list is built by hand below, not by refgen, so the file's records can be
    // matched against exactly four known indices in group 19.
    run.commands({"CELL 30 40 50", "SYMM 19", "RESO 20 3"});
    spgsym(run.state);
    obsdat& data = run.state.obsdat;
    // The expected pairs below follow this list order, not the file's order: entry 1 is (3,3,3)
    // and takes the file's fifth record.
    for (const Key& h : {Key{1, 2, 3}, Key{3, 3, 3}, Key{2, 0, 4}, Key{5, 5, 5}}) {
        data.packed_index.push_back(pakhkl(h, 1, 0));
        data.values.push_back({1, 1, 0});
    }
    // nref and nrefin are both set, because sfcalc is given a list that refgen did not build.
    data.nref = data.nrefin = 4;
    write_file(run.folder / "t.fc",
               "   1   2   3   10.00   30.00\n"   // kept
               "   0   0   1   99.00    0.00\n"   // d = 50 Angstrom: outside RESO, rejected
               "  -1   2   3   20.00   10.00\n"   // the same reflection by the two-fold along a: a repeat
               "   2   0   4    5.00   90.00\n"
               "   3   3   3    7.00  180.00\n");
    // With molflg T and a file named, sfcalc(state, 1, 0) reads the terms from the file into the
    // fixed pairs that fixed_pair reads. The file uses the default format (3I4, 2F8.2).
    Molecule& molecule = run.state.atmdat.molecules[0];
    molecule.molflg = 'T';
    molecule.fcfile = fixed_text((run.folder / "t.fc").string(), file_name_length);
    sfcalc(run.state, 1, 0);
    // The file gives phases in degrees. Each kept term is expected to be std::polar(F, phi in
    // radians); for example, 7.00 at 180 degrees gives (-7, 0).
    const double radians = std::numbers::pi / 180.0;
    EXPECT_LT(std::abs(fixed_pair(run.state, 0) - std::polar(10.0, 30 * radians)), 1e-4);  // the first of equal keys
    EXPECT_LT(std::abs(fixed_pair(run.state, 1) - std::polar(7.0, 180 * radians)), 1e-4);
    EXPECT_LT(std::abs(fixed_pair(run.state, 2) - std::polar(5.0, 90 * radians)), 1e-4);
    EXPECT_EQ(fixed_pair(run.state, 3), Complex(0.0, 0.0));  // beyond the file's last entry: nothing
    // Regression: the repeat was counted among the terms kept, without a word.
    EXPECT_NE(run.log().find(" SFREAD> *Warning*        1 reflections repeat an equivalent read before: the "
                             "first of each is kept\n"
                             " SFREAD>      3 calculated structure factors kept for molecule # 1\n"),
              std::string::npos)
        << run.log();
    // The print-file tally must add up: 5 read is 1 outside the range, plus 1 repeat, plus 3 kept.
    const std::string print = run.print_file();
    EXPECT_NE(print.find("                 5 reflections total were read in\n"
                         "                 1 reflections were rejected for being outside the resolution range\n"
                         "                 1 reflections were rejected as repeats of a reflection read "
                         "before\n"
                         "                 3 reflections were kept\n"),
              std::string::npos)
        << print;
    EXPECT_NE(print.find("     The molecule is flagged T\n"), std::string::npos);

    // A listed reflection inside the file's range that the file lacks ends the run.
    data.packed_index[2] = pakhkl({1, 0, 4}, 1, 0);
    EXPECT_EQ(fatal_lines([&] { sfcalc(run.state, 1, 0); }),
              (std::vector<std::string>{" SFREAD> *Fatal* A pair can not be found for reflection    1   0   4",
                                        " PROGRAM ABORT"}));
}

TEST(Sfread, FilesThatCannotServeEndTheRun) {
    // One unusable file per case. Each case runs in a fresh session with molecule 1 flagged R, and
    // must end in a fatal message naming the file's path.
    struct Case {
        std::string text;    // empty: no file
        std::string format;  // empty: the default (3I4, 2F8.2)
        std::string first_line;
        std::string problem;  // the start of the line naming the record; empty: no such line
    };
    // Shared start of the first fatal line. The path is added to it when the lines are compared.
    const std::string reading = " SFREAD> *Fatal* Error reading molecule # 1 reflection file > ";
    const Case cases[] = {
        {"", "", " SFREAD> *Fatal* Error opening molecule # 1 reflection file > ", ""},
        {"   1   2   3   abcde   30.00\n", "", reading, " SFREAD> Record 1, field 4 (F) of format (3I4, 2F8.2): "},
        {"   0   0   1   10.00   30.00\n", "", " SFREAD> *Fatal* No reflections found in file > ", ""},
        {"   1   0   1   10.00   30.00\n", "(3I4, 2F8.2", reading, ""},  // a format that does not parse
        // An index read through an F or E field is converted to an integer only within its range
        // (3E+22 once was converted regardless).
        {"  3.0E22     2.0     3.0   10.00   30.00\n", "(3F8.0, 2F8.2)", reading,
         " SFREAD> Record 1, field 1 (h) of format (3F8.0, 2F8.2): the index is beyond the integer range"},
        {"     1.0     0.0     1.0   10.00   30.00\n     1.0     0.0-2.15E+9   10.00   30.00\n", "(3F8.0, 2F8.2)",
         reading, " SFREAD> Record 2, field 3 (l) of format (3F8.0, 2F8.2): the index is beyond the integer range"},
        {"   1   0   1\n1.0E+20      1.0\n", "(3I4/2E8.1)", reading,
         " SFREAD> Record 1, field 4 (F) of format (3I4/2E8.1): its square is beyond single precision"},
        // An F whose square, or a phase, beyond single precision.
        {"   1   0   1 1.0E+30   30.00\n", "", reading,
         " SFREAD> Record 1, field 4 (F) of format (3I4, 2F8.2): its square is beyond single precision"},
        {"   1   0   1   10.00 1.0E+39\n", "", reading,
         " SFREAD> Record 1, field 5 (phi) of format (3I4, 2F8.2): the value is beyond single precision"},
        // A phase no file holds, though single precision does (1.0E+30 was once read).
        {"   1   0   1   10.00 1.0E+30\n", "", reading,
         " SFREAD> Record 1, field 5 (phi) of format (3I4, 2F8.2): the phase is larger than any angle a file holds "
         "(larger than 100000 degrees)"},
        {"   1   0   1   10.00   30.00\n   1   0   2   10.00-100001.\n", "", reading,
         " SFREAD> Record 2, field 5 (phi) of format (3I4, 2F8.2): the phase is larger than any angle a file holds "
         "(larger than 100000 degrees)"},
        // The last term cut inside its phase: the file ends without its line end.
        {"   1   0   1   10.00   30.00\n   1   0   2   10.00   3", "", reading,
         " SFREAD> Record 2, field 5 (phi) of format (3I4, 2F8.2): F8.2, columns 21-28: the file ends after column 24, "
         "inside the field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format + "\n" + c.text);
        Session run;
        set_up(run, "19", "30 40 50");
        const std::filesystem::path path = run.folder / "bad.fc";
        // When text is empty, no file is written, so the open itself fails, which is the first
        // case.
        if (!c.text.empty()) write_file(path, c.text);
        Molecule& molecule = run.state.atmdat.molecules[0];
        molecule.molflg = 'R';
        molecule.fcfile = fixed_text(path.string(), file_name_length);
        // A non-empty format replaces the molecule's default fcform. The fourth case gives a
        // format without its closing parenthesis.
        if (!c.format.empty()) molecule.fcform = fixed_text(c.format, format_length);
        // R molecules are read through sfcalc(state, 0, 1), as in the other R cases in this file.
        const auto lines = fatal_lines([&] { sfcalc(run.state, 0, 1); });
        // A case with no record line ends after two lines: the fatal line and PROGRAM ABORT. A
        // case that names a record has that line between them.
        ASSERT_EQ(lines.size(), c.problem.empty() ? 2u : 3u);
        EXPECT_EQ(lines[0], c.first_line + path.string());
        if (!c.problem.empty()) {
            // rfind with position 0 succeeds only at the start, so this checks that the line
            // begins with the expected text. Anything the program adds after that prefix is not
            // pinned.
            EXPECT_EQ(lines[1].rfind(c.problem, 0), 0u) << lines[1];
        }
        EXPECT_EQ(lines.back(), " PROGRAM ABORT");
    }
}

/// Writes the P1 hemisphere of the model, computed by direct summation, as fcalc.dat of a P1
/// run, and returns its path.
std::filesystem::path p1_file_of_model(Session& run, const std::string& cell) {
    // A separate P1 session with the same cell and resolution lists every index of the
    // half-sphere, not only the asymmetric unit of group 19. dire = 1 sets the direct-summation
    // route that the file names, and newobs writes the computed terms to the path set in
    // fcalc_file.
    Session p1;
    set_up(p1, "1", cell);
    set_molecule(p1.state, 1, 'T', model_atoms());
    p1.state.cntrol.dire = 1;
    sfcalc(p1.state, 1, 0);
    const std::filesystem::path path = run.folder / "model_p1.fc";
    p1.state.obsdat.fcalc_file = fixed_text(path.string(), file_name_length);
    newobs(p1.state);
    return path;
}

// Checks that an R molecule read from the P1 file gives the same per-operator terms as the same
// atoms computed directly.
TEST(Sfpair, TermsFromAP1FileOfTheModelEqualTheDirectRoute) {
    const std::string cell = "30 40 50";
    Session direct, paired;
    set_up(direct, "19", cell);
    set_up(paired, "19", cell);
    set_molecule(direct.state, 1, 'R', model_atoms());
    direct.state.cntrol.dire = 1;
    sfcalc(direct.state, 0, 1);
    Molecule& molecule = paired.state.atmdat.molecules[0];
    molecule.molflg = 'R';
    molecule.fcfile = fixed_text(p1_file_of_model(paired, cell).string(), file_name_length);
    sfcalc(paired.state, 0, 1);
    // The P1 file holds the molecule's terms of symmetry-equivalent indices: none is a repeat.
    EXPECT_EQ(paired.log().find("repeat"), std::string::npos) << paired.log();
    // term_limit is the stride between operator blocks of per_operator. Operator k (from 1) and
    // entry i sit at (k - 1) * limit + i; for example, limit 1000, k = 2 and i = 5 give 1005.
    const std::size_t limit = static_cast<std::size_t>(direct.state.obsdat.term_limit);
    // Group 19 has four operators, so all four blocks are compared.
    for (int k = 1; k <= 4; ++k) {
        std::vector<Complex> a, b;
        for (int i = 0; i < direct.state.obsdat.nref; ++i) {
            const CalculatedPair& p = direct.state.caldat.per_operator[static_cast<std::size_t>(k - 1) * limit + static_cast<std::size_t>(i)];
            const CalculatedPair& q = paired.state.caldat.per_operator[static_cast<std::size_t>(k - 1) * limit + static_cast<std::size_t>(i)];
            a.emplace_back(q.a, q.b);
            b.emplace_back(p.a, p.b);
        }
        // The tolerance is relative and loose, because the file stores F and phi with two
        // decimals.
        EXPECT_LT(relative_difference(a, b), 1e-3) << "operator " << k;
    }
    // The R molecule from a file is placed by its translation: the same as its atoms moved.
    const std::array<real, 3> v{0.1f, 0.25f, -0.35f};
    molecule.molsft = v;
    updatr(paired.state);
    Session moved;
    set_up(moved, "19", cell);
    std::vector<Atom> atoms = model_atoms();
    for (Atom& atom : atoms) {
        for (std::size_t axis = 0; axis < 3; ++axis) atom.xyz[axis] += v[axis];
    }
    set_molecule(moved.state, 1, 'T', atoms);
    moved.state.cntrol.dire = 1;
    sfcalc(moved.state, 1, 0);
    EXPECT_LT(relative_difference(fixed_pairs(paired.state), fixed_pairs(moved.state)), 1e-3);
    EXPECT_NE(paired.log().find(" UPDATR> Calculating structure factors for R molecule with vector :    0.1000   0.2500  -0.3500\n"),
              std::string::npos);
}

// Checks that a file listing only one symmetry-unique member of each index is refused: the pair
// for another operator's index cannot be found.
TEST(Sfpair, AFileInTheAsymmetricUnitOnlyIsNotEnough) {
    Session run;
    set_up(run, "19", "30 40 50");
    // fcalc.dat of a P212121 run holds h, k, l >= 0 only; operator 2 turns (1, 1, 1) to (-1, -1, 1).
    Session source;
    // The source session is group 19 itself, so newobs writes only the reflections of its own
    // list.
    set_up(source, "19", "30 40 50");
    set_molecule(source.state, 1, 'T', model_atoms());
    source.state.cntrol.dire = 1;
    sfcalc(source.state, 1, 0);
    const std::filesystem::path path = run.folder / "asu.fc";
    source.state.obsdat.fcalc_file = fixed_text(path.string(), file_name_length);
    newobs(source.state);
    Molecule& molecule = run.state.atmdat.molecules[0];
    molecule.molflg = 'R';
    molecule.fcfile = fixed_text(path.string(), file_name_length);
    const auto lines = fatal_lines([&] { sfcalc(run.state, 0, 1); });
    ASSERT_EQ(lines.size(), 2u);
    // Only the first 50 characters are compared, so the index printed after them is not pinned.
    EXPECT_EQ(lines[0].substr(0, 50), " SFPAIR> *Fatal* Can not find pair for reflection ");
}

// Checks that updatf, given the shift v, reproduces the terms of the shifted model in a monoclinic
// group (group 4).
TEST(Updatf, EqualsTheDirectSumOfTheMovedModel) {
    const std::string cell = "35 40 45 90 105 90";
    const std::array<real, 3> v{0.31f, -0.12f, 0.47f};
    std::vector<Atom> moved_atoms = model_atoms();
    for (Atom& atom : moved_atoms) {
        for (std::size_t axis = 0; axis < 3; ++axis) atom.xyz[axis] += v[axis];
    }
    Session moved;
    set_up(moved, "4", cell);
    set_molecule(moved.state, 1, 'T', moved_atoms);
    moved.state.cntrol.dire = 1;
    sfcalc(moved.state, 1, 0);
    // tabl = 0 uses exact cosines; tabl = 1 uses the lookup tables, which is why its tolerance is
    // a hundred times looser. With no T molecule, the fixed pairs do not add to the moved terms.
    for (int tabl : {0, 1}) {
        Session run;
        set_up(run, "4", cell);
        set_molecule(run.state, 1, 'R', model_atoms());
        run.state.cntrol.dire = 1;
        run.state.cntrol.tabl = tabl;
        // sfcalc(state, 1, 1) fills both the fixed pairs and the per-operator pairs that updatf
        // combines.
        sfcalc(run.state, 1, 1);
        std::vector<Complex> updated;
        for (int i = 0; i < run.state.obsdat.nref; ++i) {
            // updatf is called here with the bare translation; the later tests pass a TurnedVector
            // built by turned_vector.
            const MovedTerm term = updatf(run.state, i, v);
            updated.emplace_back(term.a, term.b);
        }
        EXPECT_LT(relative_difference(updated, fixed_pairs(moved.state)), tabl ? 1e-2 : 1e-5) << tabl;
    }
}

/// updatf written out term by term: the fixed pair plus each operator's pair turned by the phase
/// h.(R_k v), from the 0.1-degree tables or cos_sin_of_cycles, added in operator order.
Complex updatf_term_by_term(const State& state, int i, const TurnedVector& v) {
    const Hkl h = unpack_reflection(state.obsdat.packed_index[static_cast<std::size_t>(i)]).hkl;
    const std::size_t limit = static_cast<std::size_t>(state.obsdat.term_limit);
    double a = state.caldat.fixed[static_cast<std::size_t>(i)].a, b = state.caldat.fixed[static_cast<std::size_t>(i)].b;
    for (int k = 0; k < v.nsym; ++k) {
        const auto& w = v.turned[static_cast<std::size_t>(k)];
        // The first product is cast to double, so the whole dot product is formed in double from
        // the real components.
        const double p = h[0] * static_cast<double>(w[0]) + h[1] * w[1] + h[2] * w[2];
        double c = 0.0, s = 0.0;
        if (state.cntrol.tabl) {
            // The cast truncates toward zero, and % then keeps the sign. For example, p = -0.25
            // gives j = -size/4, which the next line maps to 3*size/4, the same angle.
            long long j = static_cast<long long>(p * luktbl::size) % luktbl::size;
            if (j < 0) j += luktbl::size;
            c = state.luktbl.cosine[static_cast<std::size_t>(j)];
            s = state.luktbl.sine[static_cast<std::size_t>(j)];
        } else {
            // Without tables, cycle_steps() is passed along with the phase in cycles, and c and s
            // are filled in place.
            cos_sin_of_cycles(p, cycle_steps(), c, s);
        }
        const CalculatedPair& pair = state.caldat.per_operator[static_cast<std::size_t>(k) * limit + static_cast<std::size_t>(i)];
        a += pair.a * c - pair.b * s;
        b += pair.a * s + pair.b * c;
    }
    return {static_cast<real>(a), static_cast<real>(b)};
}

TEST(Updatf, EqualsTheDirectSumOfTheMovedModelForOneToSixOperators) {
    // Groups with 1, 2, 3, 4 and 6 operators: the operators are taken two at a time, so odd counts
    // leave one over. A fixed molecule adds to every term.
    struct Case {
        const char* group;
        const char* cell;
    };
    const Case cases[] = {{"1", "35 40 45 80 95 105"}, {"4", "35 40 45 90 105 90"}, {"144", "35 35 45 90 90 120"},
                          {"19", "30 40 50 90 90 90"}, {"169", "35 35 45 90 90 120"}};
    // The same v is used for every group. The shifted atoms leave the unit cell, which must not
    // matter, because updatf works from phases.
    const std::array<real, 3> v{0.31f, -0.12f, 0.47f};
    std::vector<Atom> fixed_atoms = model_atoms();
    for (Atom& atom : fixed_atoms) atom.xyz = {atom.xyz[1], atom.xyz[2], atom.xyz[0]};
    for (const Case& c : cases) {
        std::vector<Atom> moved_atoms = model_atoms();
        for (Atom& atom : moved_atoms) {
            for (std::size_t axis = 0; axis < 3; ++axis) atom.xyz[axis] += v[axis];
        }
        Session moved;
        set_up(moved, c.group, c.cell);
        set_molecule(moved.state, 1, 'T', moved_atoms);
        set_molecule(moved.state, 2, 'T', fixed_atoms);
        moved.state.cntrol.dire = 1;
        sfcalc(moved.state, 1, 0);
        for (int tabl : {0, 1}) {
            Session run;
            set_up(run, c.group, c.cell);
            set_molecule(run.state, 1, 'R', model_atoms());
            set_molecule(run.state, 2, 'T', fixed_atoms);
            run.state.cntrol.dire = 1;
            run.state.cntrol.tabl = tabl;
            sfcalc(run.state, 1, 1);
            // The tables are built before updatf reads them, and only in the tables case.
            if (tabl) tables(run.state.luktbl);
            const TurnedVector turned = turned_vector(run.state.spgcym, v);
            // The reference loops over v.nsym entries, so turned_vector must yield one turned
            // vector per operator.
            ASSERT_EQ(turned.nsym, run.state.spgcym.nsym);
            std::vector<Complex> updated;
            for (int i = 0; i < run.state.obsdat.nref; ++i) {
                const MovedTerm term = updatf(run.state, i, turned);
                updated.emplace_back(term.a, term.b);
                // The check is exact equality with the written-out sum, not a tolerance, so the
                // order of additions and the table step must both agree.
                ASSERT_EQ(updated.back(), updatf_term_by_term(run.state, i, turned)) << c.group << " " << tabl << " " << i;
            }
            EXPECT_LT(relative_difference(updated, fixed_pairs(moved.state)), tabl ? 1e-2 : 1e-5) << c.group << " " << tabl;
        }
    }
}

// Components in the tens of thousands make h . w times the table size pass the 32-bit range. The
// result must still equal the reference, whose remainder is taken in 64 bits.
TEST(Updatf, FarVectorsTurnEachPairByItsWholeAngle) {
    // Angles of more than 2^31 table steps take the same steps as small ones would.
    Session run;
    set_up(run, "169", "35 35 45 90 90 120");
    set_molecule(run.state, 1, 'R', model_atoms());
    run.state.cntrol.dire = 1;
    sfcalc(run.state, 1, 1);
    tables(run.state.luktbl);
    for (const std::array<real, 3> v : {std::array<real, 3>{123456.7f, -98765.4f, 54321.1f}, std::array<real, 3>{-0.37f, 0.81f, -2.5f}}) {
        const TurnedVector turned = turned_vector(run.state.spgcym, v);
        for (int tabl : {0, 1}) {
            run.state.cntrol.tabl = tabl;
            for (int i = 0; i < run.state.obsdat.nref; ++i) {
                const MovedTerm term = updatf(run.state, i, turned);
                ASSERT_EQ(Complex(term.a, term.b), updatf_term_by_term(run.state, i, turned)) << v[0] << " " << tabl << " " << i;
            }
        }
    }
}

TEST(Updatf, RangeGivesEachEntryUpdatfsValueBitForBit) {
    // Near, far (angles past 2^31 table steps) and very far vectors (past the fast step forms),
    // with and without tables, on the whole list and on a part starting inside it.
    Session run;
    set_up(run, "169", "35 35 45 90 90 120");
    set_molecule(run.state, 1, 'R', model_atoms());
    run.state.cntrol.dire = 1;
    sfcalc(run.state, 1, 1);
    tables(run.state.luktbl);
    const int n = run.state.obsdat.nref;
    // The check below needs at least two blocks of updatf_range.
    ASSERT_GT(n, 256);  // more than one block of updatf_range
    for (const std::array<real, 3> v :
         {std::array<real, 3>{-0.37f, 0.81f, -2.5f}, std::array<real, 3>{0.0f, 0.0f, 0.0f},
          std::array<real, 3>{123456.7f, -98765.4f, 54321.1f}, std::array<real, 3>{3.0e12f, 1.0e-3f, -2.0e11f}}) {
        const TurnedVector turned = turned_vector(run.state.spgcym, v);
        for (int tabl : {0, 1}) {
            run.state.cntrol.tabl = tabl;
            // The ranges are: the whole list; from 5 ending two short of the end; only the last
            // entry; and an empty range starting at 3, which must write nothing.
            for (const auto& [first, count] : {std::pair{0, n}, std::pair{5, n - 7}, std::pair{n - 1, 1}, std::pair{3, 0}}) {
                // One extra slot beyond count holds the marker shell -9 with a and b set to 7. A
                // write past the range would overwrite it.
                std::vector<MovedTerm> terms(static_cast<std::size_t>(count) + 1, MovedTerm{-9, 7.0f, 7.0f});
                updatf_range(run.state, first, count, turned, terms.data());
                for (int j = 0; j < count; ++j) {
                    const MovedTerm one = updatf(run.state, first + j, turned);
                    const MovedTerm& term = terms[static_cast<std::size_t>(j)];
                    ASSERT_EQ(term.shell, one.shell) << v[0] << " " << tabl << " " << first + j;
                    // Comparing bit patterns also catches -0 against +0 and differing NaNs, which
                    // == on floats would miss.
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(term.a), std::bit_cast<std::uint32_t>(one.a)) << v[0] << " " << tabl << " " << first + j;
                    ASSERT_EQ(std::bit_cast<std::uint32_t>(term.b), std::bit_cast<std::uint32_t>(one.b)) << v[0] << " " << tabl << " " << first + j;
                }
                EXPECT_EQ(terms.back().shell, -9);  // nothing written past the range
            }
        }
    }
}

TEST(Updatf, TableStepWithoutDivisionAtEveryWholeTurn) {
    // Every whole number of turns within 2^31 steps either way, a step to each side, each of them
    // and the doubles next to it, and parts of a step beyond it: the step of the 64-bit remainder,
    // made non-negative.
    constexpr long long size = luktbl::size;
    // The reference step: truncate to a 64-bit integer, take the remainder by size, and add size
    // if negative. For example, -1.5 truncates to -1, which gives size - 1.
    const auto remainder_step = [](double steps) {
        const long long j = static_cast<long long>(steps) % size;
        return j < 0 ? j + size : j;
    };
    // largest_turn is the most whole turns of size steps that stay within 2^31 - 1, so every q
    // tested fits in 32 bits. Values of q at or beyond the limits are skipped by the next check.
    constexpr long long largest_turn = 2147483647LL / size;
    for (long long turn = -largest_turn; turn <= largest_turn; ++turn) {
        for (const long long offset : {-1LL, 0LL, 1LL}) {
            const long long q = turn * size + offset;
            if (q <= -2147483648LL || q >= 2147483647LL) continue;
            const double whole = static_cast<double>(q);
            // outwards points away from zero. nextafter toward it and the added fractions move
            // steps away from zero and keep the same truncation, while nextafter toward zero falls
            // just inside, to q - 1 or q + 1.
            const double outwards = q < 0 ? -1.0 : 1.0;
            for (const double steps : {whole, std::nextafter(whole, 0.0), std::nextafter(whole, 4.0e9 * outwards),
                                       whole + 0.25 * outwards, whole + 0.999 * outwards}) {
                ASSERT_EQ(moved_terms::table_step_of_steps(steps), remainder_step(steps)) << steps;
            }
        }
    }
    // The ends of the 32-bit range, and table_step (of a phase in cycles) on both sides of them.
    for (const double steps : {2147483647.75, 2147483647.0, 2147482800.0, -2147483647.75, -2147483647.0, -2147482800.0}) {
        EXPECT_EQ(moved_terms::table_step_of_steps(steps), remainder_step(steps)) << steps;
    }
    // table_step takes a phase in cycles and must equal the step of p * size. 0.00027 tests a
    // phase smaller than one step; ±3.0e9 and the phases near 596523.235, just under and over 2^31
    // / size, test phases whose step count lies past 2^31.
    for (const double p : {596523.2354, 596523.2356, -596523.2354, -596523.2356, 0.00027, -0.00027, 1.0, -1.0, 3.0e9, -3.0e9}) {
        EXPECT_EQ(moved_terms::table_step(p), remainder_step(p * size)) << p;
    }
}

TEST(Updatf, RangeWithTablesTakesTheStepOfEveryAngle) {
    // The table path of updatf_range against the step written out in 64-bit integers: whole turns
    // of either sign (the step 0 reached from both sides), eighths of a turn, angles just short of
    // whole turns, and angles close to 2^31 steps on either side of the block's bound, each over
    // the whole list and a part that starts and ends inside blocks.
    Session run;
    // Group 1 with its single operator keeps every turned component equal to v, so the chosen
    // angles reach the table step unchanged.
    set_up(run, "1", "35 40 45 80 95 105");
    set_molecule(run.state, 1, 'R', model_atoms());
    run.state.cntrol.dire = 1;
    // tabl is set before sfcalc, so the run is built for the table path throughout.
    run.state.cntrol.tabl = 1;
    sfcalc(run.state, 1, 1);
    tables(run.state.luktbl);
    const int n = run.state.obsdat.nref;
    // More than two blocks, so the inner range can start and end inside different blocks.
    ASSERT_GT(n, 600);  // more than two blocks of updatf_range
    // largest_h is the largest absolute index component over the list. near_limit uses it to aim
    // the steps.
    int largest_h = 0;
    for (int i = 0; i < n; ++i) {
        const Hkl h = unpack_reflection(run.state.obsdat.packed_index[static_cast<std::size_t>(i)]).hkl;
        largest_h = std::max({largest_h, std::abs(h[0]), std::abs(h[1]), std::abs(h[2])});
    }
    // A component that takes the largest index to 2^31 steps times the factor.
    const auto near_limit = [largest_h](double factor) {
        return static_cast<real>(factor * 2147483648.0 / (luktbl::size * static_cast<double>(largest_h)));
    };
    struct Case {
        std::array<real, 3> v;
        const char* what;
    };
    const Case cases[] = {
        {{1.0f, -2.0f, 3.0f}, "whole turns"},
        {{0.125f, -0.375f, 0.625f}, "eighths of a turn"},
        {{-0.99999f, 0.99999f, -1.0e-5f}, "just short of whole turns"},
        {{0.0f, 0.0f, 0.0f}, "origin"},
        {{near_limit(0.998), 0.0f, 0.0f}, "below 2^31 steps"},
        {{0.0f, -near_limit(0.998), 0.0f}, "below -2^31 steps"},
        {{0.0f, 0.0f, near_limit(1.5)}, "past 2^31 steps"},
        {{-near_limit(0.6), near_limit(0.6), -near_limit(0.6)}, "past -2^31 steps by the sum"},
    };
    for (const Case& c : cases) {
        const TurnedVector turned = turned_vector(run.state.spgcym, c.v);
        // The second range runs from entry 200 with n - 300 entries, so it starts and ends inside
        // blocks.
        for (const auto& [first, count] : {std::pair{0, n}, std::pair{200, n - 300}}) {
            std::vector<MovedTerm> terms(static_cast<std::size_t>(count));
            updatf_range(run.state, first, count, turned, terms.data());
            for (int j = 0; j < count; ++j) {
                const Complex expected = updatf_term_by_term(run.state, first + j, turned);
                const MovedTerm& term = terms[static_cast<std::size_t>(j)];
                // The reference sum is rounded to real before comparing bits, as updatf_range
                // returns reals.
                ASSERT_EQ(std::bit_cast<std::uint32_t>(term.a), std::bit_cast<std::uint32_t>(static_cast<real>(expected.real())))
                    << c.what << " " << first + j;
                ASSERT_EQ(std::bit_cast<std::uint32_t>(term.b), std::bit_cast<std::uint32_t>(static_cast<real>(expected.imag())))
                    << c.what << " " << first + j;
            }
        }
    }
}

// At the origin every phase is zero, so table step 0 turns nothing, and each term is the plain sum
// of the four operator pairs.
TEST(Updatf, WithTablesAtTheOriginAddsEachPairUnchanged) {
    Session run;
    set_up(run, "19", "30 40 50");
    set_molecule(run.state, 1, 'R', model_atoms());
    run.state.cntrol.dire = 1;
    run.state.cntrol.tabl = 1;
    sfcalc(run.state, 1, 1);
    // With no T molecule set, the fixed part is expected to add nothing to the sum.
    const std::size_t limit = static_cast<std::size_t>(run.state.obsdat.term_limit);
    for (int i = 0; i < 20; ++i) {
        Complex sum = 0.0;
        for (std::size_t k = 0; k < 4; ++k) {
            const CalculatedPair& p = run.state.caldat.per_operator[k * limit + static_cast<std::size_t>(i)];
            sum += Complex(p.a, p.b);
        }
        const MovedTerm term = updatf(run.state, i, std::array<real, 3>{0, 0, 0});
        // The tolerance grows with the size of the sum, so large terms are compared relatively and
        // small ones absolutely.
        EXPECT_NEAR(term.a, sum.real(), 1e-3 * (1 + std::abs(sum)));
        EXPECT_NEAR(term.b, sum.imag(), 1e-3 * (1 + std::abs(sum)));
    }
}

// With only a T molecule (number 2), updatr finds no R molecule. The fixed terms must come out
// exactly as before, and the two log lines must explain why.
TEST(Updatr, WithoutAnRMoleculeKeepsTheTMolecules) {
    Session run;
    set_up(run, "19", "30 40 50");
    set_molecule(run.state, 2, 'T', model_atoms());
    run.state.cntrol.dire = 1;
    sfcalc(run.state, 1, 1);
    const std::vector<Complex> before = fixed_pairs(run.state);
    updatr(run.state);
    EXPECT_EQ(fixed_pairs(run.state), before);
    EXPECT_NE(run.log().find(" UPDATR> No molecule with R flag found.\n"
                             " UPDATR> Structure factors based on T molecules only.\n"),
              std::string::npos);
}

TEST(Sfcalc, MoleculesWithoutInformation) {
    Session run;
    set_up(run, "19", "30 40 50");
    // Molecule 2 is flagged T but given no atoms and no file. sfcalc warns, skips it, and reflags
    // it U, as the check after the log shows.
    run.state.atmdat.molecules[1].molflg = 'T';
    sfcalc(run.state, 1, 0);
    EXPECT_NE(run.log().find(" SFCALC> *Warning* No information present for T molecule # 2.\n"
                             " SFCALC> This molecule will be ignored.\n"),
              std::string::npos);
    EXPECT_EQ(run.state.atmdat.molecules[1].molflg, 'U');
    // The same lack of information in an R molecule is fatal instead of a warning.
    run.state.atmdat.molecules[2].molflg = 'R';
    EXPECT_EQ(fatal_lines([&] { sfcalc(run.state, 0, 1); }),
              (std::vector<std::string>{" SFCALC> *Fatal* No information present for R molecule # 3", " PROGRAM ABORT"}));
}

TEST(Sfcalc, MoreReflectionsThanThePerOperatorStoreHoldsAreRefused) {
    // Regression: a list longer than 2,400,000 / NSYM overran the per-operator store.
    Session run;
    set_up(run, "19", "30 40 50");
    set_molecule(run.state, 1, 'R', model_atoms());
    // term_limit is set one below nref, so the list is one entry longer than each operator block
    // holds. sfcalc must refuse before filling the blocks.
    run.state.obsdat.term_limit = run.state.obsdat.nref - 1;
    const auto lines = fatal_lines([&] { sfcalc(run.state, 0, 1); });
    ASSERT_EQ(lines.size(), 2u);
    // Only the start of the line is compared, so the counts printed after it are not pinned.
    EXPECT_EQ(lines[0].substr(0, 44), " SFCALC> *Fatal* Number of reflections [    ");
}

TEST(Atmexp, TooManyAtomsEndTheRunAndNoAtomsOnlyWarn) {
    Session run;
    set_up(run, "19", "30 40 50");
    // The count is one more than a quarter of max_work_atoms. With the four operators of group 19,
    // four copies of each atom exceed the maximum.
    WorkAtoms atoms(static_cast<std::size_t>(max_work_atoms / 4 + 1));
    int n = static_cast<int>(atoms.size());
    EXPECT_EQ(fatal_lines([&] { atmexp(run.state, atoms, n, 0); }),
              (std::vector<std::string>{" ATMEXP> *Fatal* Number of atoms exceeded the maximum of ******",
                                        " PROGRAM ABORT"}));
    // A count of zero only warns, and the run goes on.
    int none = 0;
    atmexp(run.state, atoms, none, 0);
    EXPECT_NE(run.log().find(" ATMEXP> *Warning* No atoms available for expansion\n"), std::string::npos);
}

}  // namespace
}  // namespace zu

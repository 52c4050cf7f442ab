// Tests of the edits of zu's model store: rigid motions, chain and residue numbers, the four slots,
// and models moved by known answers onto their crystals.
#include "zu/models/model_store.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zu/crystal/cells.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::Session;

void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

std::string atom_line(const std::string& name, const std::string& number, double x, double y, double z) {
    char coordinates[64];
    std::snprintf(coordinates, sizeof coordinates, "%8.3f%8.3f%8.3f%6.2f%6.2f", x, y, z, 1.0, 20.0);
    return "ATOM      1 " + name + " ALA A" + number + "    " + coordinates + "\n";
}

const std::string three_atoms = atom_line(" N  ", "   1", 1.0, 2.0, 3.0) + atom_line(" CA ", "  12", 4.5, -1.0, 2.5) +
                                atom_line(" C  ", " -5 ", -2.0, 0.5, 7.0);

double distance(const State& state, const std::array<real, 3>& p, const std::array<real, 3>& q) {
    return std::sqrt(gtdist(state.celdim, {p[0] - q[0], p[1] - q[1], p[2] - q[2]}, 1e30f));
}

/// A session with the three atoms read into molecule 1 in a monoclinic cell.
struct Loaded : Session {
    Loaded() {
        write_file(folder / "m.pdb", three_atoms);
        commands({"CELL 40 50 60 90 110 90", "COOR FO PDB", "COOR IN " + (folder / "m.pdb").string()});
    }
    std::vector<Atom> atoms() const { return state.atmdat.molecules[0].atoms; }
};

void expect_same_atoms(const State& state, const std::vector<Atom>& a, const std::vector<Atom>& b, double tolerance,
                       const std::string& what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_LT(distance(state, a[k].xyz, b[k].xyz), tolerance) << what;
}

TEST(RigidMotions, MovesAndTheirInversesReturnTheMolecule) {
    struct Case {
        std::vector<std::string> there, back;
    };
    const Case cases[] = {
        {{"COOR TR 1.5 -2 3 OA"}, {"COOR TR -1.5 2 -3 OA"}},
        {{"COOR TR 0.1 0.2 -0.3 DF"}, {"COOR TR -0.1 -0.2 0.3 DF"}},
        {{"COOR TR 4 5 6 DA"}, {"COOR TR -4 -5 -6 DA"}},
        {{"COOR RO 30 60 75 P"}, {"COOR RO 30 60 285 P"}},
        {{"COOR RO 30 60 75 P 5 5 5"}, {"COOR RO 30 60 285 P 5 5 5"}},
        {{"COOR RO 20 50 110"}, {"COOR RO 70 50 160"}},  // the inverse by SciPy (crystal truth file)
    };
    for (const auto& c : cases) {
        Loaded run;
        const auto before = run.atoms();
        const auto centre = run.state.atmdat.molecules[0].molcen;
        run.commands(c.there);
        run.commands(c.back);
        expect_same_atoms(run.state, before, run.atoms(), 1e-3, c.there[0]);
        for (std::size_t k = 0; k < 3; ++k)
            EXPECT_NEAR(run.state.atmdat.molecules[0].molcen[k], centre[k], 1e-5) << c.there[0];
    }
}

TEST(RigidMotions, RotationsKeepDistancesAndTheirCentre) {
    Loaded run;
    const auto before = run.atoms();
    const auto centre = run.state.atmdat.molecules[0].molcen;
    run.commands({"COOR RO 35 70 110"});
    const auto after = run.atoms();
    for (std::size_t i = 0; i < 3; ++i)
        for (std::size_t j = i + 1; j < 3; ++j)
            EXPECT_NEAR(distance(run.state, after[i].xyz, after[j].xyz), distance(run.state, before[i].xyz, before[j].xyz),
                        1e-4);
    // About its own centre the mean of the atoms stays where it was.
    for (std::size_t k = 0; k < 3; ++k) {
        double mean = 0;
        for (const Atom& a : after) mean += a.xyz[k];
        EXPECT_NEAR(mean / 3, centre[k], 1e-6);
        EXPECT_FLOAT_EQ(run.state.atmdat.molecules[0].molcen[k], centre[k]);
    }
    // A half turn about z through the origin in an orthogonal cell: (x, y, z) to (-x, -y, z).
    Session turn;
    write_file(turn.folder / "m.pdb", three_atoms);
    turn.commands({"CELL 40 50 60", "COOR FO PDB", "COOR IN " + (turn.folder / "m.pdb").string(),
                   "COOR RO 180 0 0 E 0 0 0"});
    const Atom& first = turn.state.atmdat.molecules[0].atoms[0];
    EXPECT_NEAR(first.xyz[0], -1.0 / 40, 1e-6);
    EXPECT_NEAR(first.xyz[1], -2.0 / 50, 1e-6);
    EXPECT_NEAR(first.xyz[2], 3.0 / 60, 1e-6);
}

TEST(RigidMotions, CentreAndTranslationOfAMoleculeWithAndWithoutAtoms) {
    Loaded run;
    run.commands({"COOR CE 0.25 0.5 0.75 DF"});
    const auto& molecule = run.state.atmdat.molecules[0];
    for (std::size_t k = 0; k < 3; ++k) {
        double mean = 0;
        for (const Atom& a : molecule.atoms) mean += a.xyz[k];
        EXPECT_NEAR(mean / 3, 0.25 * (k + 1), 1e-6);
    }
    Session empty;
    empty.commands({"CELL 40 50 60", "COOR CE 0.1 0.2 0.3 DF", "COOR TR 0.5 0 0 DF"});
    const auto& m = empty.state.atmdat.molecules[0];
    EXPECT_NEAR(m.molcen[0], 0.6, 1e-6);
    EXPECT_NEAR(m.molsft[0], 0.5, 1e-6);  // the first CE found no centre to move from
    EXPECT_NEAR(m.molcen[2], 0.3, 1e-6);

    // Without atoms and without a centre (terms from COOR FC) a translation moves the accumulated
    // translation only: the centre keeps its marker. Regression: 1000 cells took -9999 to -8999,
    // which the packing test then took for a centre.
    Session terms;
    terms.commands({"CELL 40 50 60", "COOR FC terms.dat", "COOR TR 1000 0.5 0 DF"});
    const auto& t = terms.state.atmdat.molecules[0];
    EXPECT_EQ(t.molcen[0], -9999.0f);
    EXPECT_EQ(t.molcen[1], -9999.0f);
    EXPECT_EQ(t.molsft[0], 1000.0f);
    EXPECT_EQ(t.molsft[1], 0.5f);
    // Its accumulated translation is held within 1000 cell edges like any coordinate.
    terms.commands({"COOR TR 0.5 0 0 DF"});
    EXPECT_EQ(t.molsft[0], 1000.0f);
    EXPECT_NE(terms.log().find(" ATMTRN> *Warning* Coordinates beyond   1000  > COOR TR   IGNORED"),
              std::string::npos);
}

TEST(RigidMotions, MovesBeyondTheCoordinateRangeAreRefused) {
    // A number of the move beyond what its type allows (1000 cell edges as fractions, 100000
    // Angstrom, 100000 for angles and matrix elements), or a move that would take an atom, the
    // centre or the accumulated translation beyond 1000 cell edges, is refused with a warning
    // naming the option; the molecule, its centre and its accumulated translation stay as they
    // were. Regressions: COOR TR 1e30 0 0 was taken and left a molecule whose structure factors
    // were all zero; a move of 99999 cells changed the scores of the same crystal position.
    struct Case {
        std::vector<std::string> moves;  // the last one is refused
        std::string warning;
    };
    const std::string cells = "Values beyond   1000  > COOR ";
    const std::string values = "Values beyond 100000  > COOR ";
    const std::string coordinates = "Coordinates beyond   1000  > COOR ";
    const Case cases[] = {
        {{"COOR TR 1e30 0 0"}, " CORINT> *Warning* " + cells + "TR   IGNORED\n"},
        {{"COOR TR 0 -100001 0 DF"}, " CORINT> *Warning* " + cells + "TR   IGNORED\n"},
        {{"COOR TR 99999 0 0 DF"}, " CORINT> *Warning* " + cells + "TR   IGNORED\n"},
        {{"COOR TR 0 -1000.01 0 DF"}, " CORINT> *Warning* " + cells + "TR   IGNORED\n"},
        {{"COOR TR 0 0 100001 OA"}, " CORINT> *Warning* " + values + "TR   IGNORED\n"},
        {{"COOR CE 0 0 2e5 OA"}, " CORINT> *Warning* " + values + "CE   IGNORED\n"},
        {{"COOR CE 0 0 1001"}, " CORINT> *Warning* " + cells + "CE   IGNORED\n"},
        {{"COOR RO 1e30 0 0"}, " CORINT> *Warning* " + values + "RO   IGNORED\n"},
        {{"COOR RO 10 20 30 E 0 0 1e30"}, " CORINT> *Warning* " + cells + "RO   IGNORED\n"},
        {{"COOR RO 10 20 30 E 0 0 1001"}, " CORINT> *Warning* " + cells + "RO   IGNORED\n"},
        {{"COOR RO 1 0 0 M 0 1e6 0 0 0 1"}, " CORINT> *Warning* " + values + "RO   IGNORED\n"},
        // 40000 Angstrom is 1000 edges of the 40 Angstrom cell: within range typed, not moved.
        {{"COOR TR 40001 0 0 DA"}, " ATMTRN> *Warning* " + coordinates + "TR   IGNORED\n"},
        // Within range one by one, beyond it together.
        {{"COOR TR 600 0 0 DF", "COOR TR 600 0 0 DF"}, " ATMTRN> *Warning* " + coordinates + "TR   IGNORED\n"},
        {{"COOR TR 0 0 990 DF", "COOR CE 0 0 999.99 DF"}, " ATMCEN> *Warning* " + coordinates + "CE   IGNORED\n"},
        // A half turn about a point 900 cell edges away along a takes the atoms to 1800.
        {{"COOR RO 180 0 0 E 900 0 0 DF"}, " ATMROT> *Warning* " + coordinates + "RO   IGNORED\n"},
    };
    for (const Case& c : cases) {
        Loaded run;
        run.commands({"COOR TY DF"});
        run.commands(std::vector<std::string>(c.moves.begin(), c.moves.end() - 1));
        const Molecule before = run.state.atmdat.molecules[0];
        run.terminal.str("");
        run.commands({c.moves.back()});
        const std::string log = run.log();
        EXPECT_NE(log.find(c.warning), std::string::npos) << c.moves.back() << "\n" << log;
        const Molecule& after = run.state.atmdat.molecules[0];
        ASSERT_EQ(after.atoms.size(), before.atoms.size());
        for (std::size_t a = 0; a < after.atoms.size(); ++a)
            EXPECT_EQ(after.atoms[a].xyz, before.atoms[a].xyz) << c.moves.back();
        for (std::size_t k = 0; k < 3; ++k) {
            EXPECT_EQ(after.molcen[k], before.molcen[k]) << c.moves.back();
            EXPECT_EQ(after.molsft[k], before.molsft[k]) << c.moves.back();
        }
    }
    // The same moves just within range are taken.
    Loaded run;
    run.commands({"COOR TY DF", "COOR TR 0 -990 0", "COOR TR 0 990 0", "COOR RO 180 0 0 E 400 0 0",
                  "COOR TR -39000 0 0 DA"});
    EXPECT_EQ(run.log().find("IGNORED"), std::string::npos) << run.log();
    // The half turn about z takes the centre, near the origin, to about 800 along a; -39000
    // Angstrom along a are 975 edges back.
    EXPECT_NEAR(run.state.atmdat.molecules[0].molcen[0], 800.0 - 975.0, 0.01);
}

TEST(ModelSlots, StoreRetrieveCopySwapAppend) {
    Loaded run;
    run.commands({"COOR SI 12", "COOR TR 0.1 0 0 DF", "COOR FL T"});
    const Molecule before = run.state.atmdat.molecules[0];
    run.commands({"COOR ST 3"});
    EXPECT_EQ(run.state.atmdat.molecules[0].natom, 0);
    EXPECT_EQ(run.state.atmdat.molecules[0].molflg, 'U');
    run.commands({"COOR RE 3"});
    const Molecule& back = run.state.atmdat.molecules[0];
    EXPECT_EQ(back.natom, 3);
    EXPECT_EQ(back.molcen, before.molcen);
    EXPECT_EQ(back.molsft, before.molsft);
    EXPECT_EQ(back.molflg, 'T');
    EXPECT_EQ(run.state.atmdat.molecules[2].natom, 0);

    // Out-of-range or self moves do nothing.
    run.commands({"COOR SW 1 1", "COOR CO 1 5", "COOR ST 1"});
    EXPECT_EQ(run.state.atmdat.molecules[0].natom, 3);

    run.commands({"COOR CO 1 2", "COOR SW 2 4"});
    EXPECT_EQ(run.state.atmdat.molecules[1].natom, 0);
    EXPECT_EQ(run.state.atmdat.molecules[3].natom, 3);
    // Append: the target's centre becomes the mean of all its atoms.
    run.commands({"COOR TR 0.2 0 0 DF", "COOR AP 4"});
    const Molecule& target = run.state.atmdat.molecules[3];
    EXPECT_EQ(target.natom, 6);
    double mean = 0;
    for (const Atom& a : target.atoms) mean += a.xyz[0];
    EXPECT_NEAR(target.molcen[0], mean / 6, 1e-6);
    EXPECT_EQ(run.state.atmdat.molecules[0].natom, 0);
    EXPECT_FLOAT_EQ(run.state.atmdat.molecules[0].molcen[0], -9999.0f);
}

TEST(ModelEdits, ChainAndRenumberingAllOrNothing) {
    struct Case {
        std::vector<std::string> numbers;
        int add;
        std::vector<std::string> expected;  // empty: refused, nothing changes
    };
    const Case cases[] = {
        {{"12A ", "-5  ", "1   "}, 100, {"112A", "95  ", "101 "}},
        {{"A12 ", "7   "}, 3, {"A15 ", "10  "}},
        {{"1   ", "A12B", "7   "}, 100, {}},
        {{"1   ", "9990"}, 100, {}},
        {{"-999"}, -1, {}},
    };
    for (const auto& c : cases) {
        Session run;
        std::string text;
        for (const auto& n : c.numbers) text += atom_line(" CA ", n, 1, 2, 3);
        write_file(run.folder / "r.pdb", text);
        run.commands({"CELL 40 50 60", "COOR FO PDB", "COOR IN " + (run.folder / "r.pdb").string(),
                      "COOR AD " + std::to_string(c.add), "COOR CH z"});
        const auto& atoms = run.state.atmdat.molecules[0].atoms;
        for (std::size_t k = 0; k < atoms.size(); ++k) {
            std::string original = c.numbers[k];
            const auto first = original.find_first_not_of(' ');
            original = (original.substr(first) + "    ").substr(0, 4);
            EXPECT_EQ(atoms[k].number, c.expected.empty() ? original : c.expected[k]) << c.numbers[k];
            EXPECT_EQ(atoms[k].chain, 'Z');
        }
        EXPECT_EQ(run.log().find("Residue re-numbering aborted") != std::string::npos, c.expected.empty());
    }
}

// Each blank residue-number field gets its own warning and counts as 0.
TEST(ModelEdits, BlankResidueNumbersWarnedForEachAtom) {
    Session run;
    write_file(run.folder / "r.pdb", atom_line(" N  ", "    ", 1, 2, 3) + atom_line(" CA ", "  12", 1, 2, 3) +
                                         atom_line(" C  ", "    ", 1, 2, 3));
    run.commands({"CELL 40 50 60", "COOR FO PDB", "COOR IN " + (run.folder / "r.pdb").string(), "COOR AD 5"});
    const auto& atoms = run.state.atmdat.molecules[0].atoms;
    ASSERT_EQ(atoms.size(), 3u);
    EXPECT_EQ(atoms[0].number, "5   ");
    EXPECT_EQ(atoms[1].number, "17  ");
    EXPECT_EQ(atoms[2].number, "5   ");
    const std::string log = run.log();
    const std::string warning = " ATMADD> *Warning* Blank residue number field,  0 assumed.\n";
    const auto first = log.find(warning);
    ASSERT_NE(first, std::string::npos);
    const auto second = log.find(warning, first + 1);
    ASSERT_NE(second, std::string::npos);
    EXPECT_EQ(log.find(warning, second + 1), std::string::npos);
}

// The chain identifier is upper-cased like every other command word, in the store and in the
// file written. Regression: a lower-case command file wrote chain b.
TEST(ModelEdits, ChainIdentifierIsUpperCased) {
    for (const std::string chain_line : {"COOR CH B", "coor ch b", "COOR CH bz"}) {
        Session run;
        write_file(run.folder / "r.pdb", three_atoms);
        const std::string out = (run.folder / "out.pdb").string();
        run.commands({"CELL 40 50 60", "COOR FO PDB", "COOR IN " + (run.folder / "r.pdb").string(), chain_line,
                      "COOR OU " + out});
        for (const Atom& atom : run.state.atmdat.molecules[0].atoms) EXPECT_EQ(atom.chain, 'B') << chain_line;
        EXPECT_NE(run.log().find(" ATMCHN>  Atoms of molecule #1 are given the chain name B\n"), std::string::npos)
            << chain_line;
        std::ifstream written(out);
        std::string record;
        int atoms = 0;
        while (std::getline(written, record)) {
            if (!record.starts_with("ATOM")) continue;
            ++atoms;
            ASSERT_GT(record.size(), 21u);
            EXPECT_EQ(record[21], 'B') << chain_line << ": " << record;  // PDB column 22
        }
        EXPECT_EQ(atoms, 3) << chain_line;
    }
}

// Models moved by the known answers of synthetic crystals give the crystal's atoms.
struct PdbAtoms {
    std::vector<std::array<double, 3>> xyz;
};

PdbAtoms pdb_atoms(const std::filesystem::path& path, bool protein_only = false) {
    std::ifstream in(path);
    std::string line;
    PdbAtoms atoms;
    while (std::getline(in, line)) {
        if (line.rfind("ATOM", 0) != 0 && (protein_only || line.rfind("HETATM", 0) != 0)) continue;
        if (line.size() > 12 && (line[12] == 'H' || (line[12] == ' ' && line[13] == 'H'))) continue;
        atoms.xyz.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)), std::stod(line.substr(46, 8))});
    }
    return atoms;
}

void expect_close(const PdbAtoms& a, const PdbAtoms& b, double tolerance, const std::string& what) {
    ASSERT_EQ(a.xyz.size(), b.xyz.size()) << what;
    ASSERT_FALSE(a.xyz.empty());
    double worst = 0;
    for (std::size_t k = 0; k < a.xyz.size(); ++k)
        for (std::size_t i = 0; i < 3; ++i) worst = std::max(worst, std::fabs(a.xyz[k][i] - b.xyz[k][i]));
    EXPECT_LT(worst, tolerance) << what;
}

const std::filesystem::path data = ZU_TEST_DATA;

/// A data file copied into the test's own working folder and named there: a command line holds
/// 80 columns, so a long checkout path must not reach it.
std::string in_working_folder(const std::string& name) {
    std::filesystem::copy_file(data / name, name, std::filesystem::copy_options::overwrite_existing);
    return name;
}

TEST(KnownAnswers, OneMoleculeMovedOntoItsCrystal) {
    Session run;
    const std::string model = "COOR IN " + in_working_folder("p212121_1mol_model.pdb");
    const std::string out = (run.folder / "placed.pdb").string();
    run.commands({"CELL 60 70 80", "COOR FO PDB", model, "COOR RO 20 50 110 E 0 0 0", "COOR TR 0.13 0.21 0.32 DF",
                  "COOR OU " + out, "COOR TY DF", "COOR OU " + out + ".df", "COOR TY DA", "COOR OU " + out + ".da"});
    const PdbAtoms crystal = pdb_atoms(data / "p212121_1mol_crystal.pdb");
    expect_close(pdb_atoms(out), crystal, 0.01, "OA");
    PdbAtoms fractions = crystal;
    for (auto& p : fractions.xyz) p = {p[0] / 60, p[1] / 70, p[2] / 80};
    expect_close(pdb_atoms(out + ".df"), fractions, 0.0006, "DF");
    expect_close(pdb_atoms(out + ".da"), crystal, 0.01, "DA");
}

TEST(KnownAnswers, RealModelByMatrixAndOrthogonalVector) {
    Session run;
    const std::string out = (run.folder / "placed.pdb").string();
    run.commands({"CELL 45.65 47.56 77.61", "COOR FO PDB", "COOR IN " + in_working_folder("1cbs_real_model.pdb"),
                  // The rows of the truth rounded to five decimals, to fit a command line.
                  "COOR RO .00561 .96717 .25407 M -.22559 -.24630 .94258 .97421 -.06261 .21680",
                  "COOR TR 17.68288 20.80872 27.60542 OA", "COOR OU " + out});
    expect_close(pdb_atoms(out), pdb_atoms(data / "1cbs.pdb", true), 0.01, "1cbs");
}

TEST(KnownAnswers, TwoCopiesGatheredWithStoreAppendRetrieve) {
    Session run;
    const std::string model = "COOR IN " + in_working_folder("p21_2mol_ncs2_model.pdb");
    const std::string out = (run.folder / "placed.pdb").string();
    run.commands({"CELL 60 80 70 90 100 90", "COOR FO PDB", model, "COOR RO 30 40 50 E 0 0 0",
                  "COOR TR 0.1 0.25 0.2 DF", "COOR ST 2", model, "COOR RO 30 80 230 E 0 0 0",
                  "COOR TR 0.55 0.25 0.55 DF", "COOR AP 2", "COOR RE 2", "COOR OU " + out});
    expect_close(pdb_atoms(out), pdb_atoms(data / "p21_2mol_ncs2_crystal.pdb"), 0.01, "ncs2");
}

}  // namespace
}  // namespace zu

namespace zu {
namespace {

TEST(ModelEdits, FatalEndsOfMovesAndAppend) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {{"COOR RO 1 2 3 Q"}, {" ATMROT> *Fatal* Unknown rotation angle type Q", " PROGRAM ABORT"}},
        {{"POLA ABC", "COOR RO 1 2 3 P"}, {" ATMROT> *Fatal* Unknown Polarangle convention ABC", " PROGRAM ABORT"}},
        {{"COOR TR 1 2 3 XX"}, {" ATMTRN> *Fatal* Unknown coordinate type XX", " PROGRAM ABORT"}},
        {{"COOR TY QQ", "COOR CE 1 2 3"}, {" ATMCEN> *Fatal* Unknown coordinate type QQ", " PROGRAM ABORT"}},
        {{"COOR TY QQ", "COOR RO 1 2 3 E 1 1 1"}, {" ATMROT> *Fatal* Unknown coordinate type QQ", " PROGRAM ABORT"}},
    };
    for (const auto& c : cases) {
        Loaded run;
        EXPECT_EQ(testing::fatal_lines([&] { run.commands(c.lines); }), c.expected) << c.lines.back();
    }
    // Appending past the most atoms a molecule holds.
    Session big;
    std::string text;
    for (int k = 0; k < MAXATM / 2 + 1; ++k) text += "ALA    1CA      1.00000   2.00000   3.00000  20.00000\n";
    write_file(big.folder / "half.wh", text);
    const std::string in = "COOR IN " + (big.folder / "half.wh").string();
    EXPECT_EQ(testing::fatal_lines([&] { big.commands({"COOR FO WH", in, "COOR ST 2", in, "COOR AP 2"}); }),
              (std::vector<std::string>{" ATMAPD> *Fatal* Number of atoms exceeded the maximum of 40000",
                                        " PROGRAM ABORT"}));
}

TEST(ModelEdits, ChainAndInsertionCodeFoldIntoTheResidueNumberOfOtherLayouts) {
    struct Case {
        char chain;
        std::string number;
        char icode;
        std::string folded;
    };
    const Case cases[] = {
        {'A', "  12", 'B', "A12B"}, {' ', "  12", 'B', " 12B"}, {'A', "  12", ' ', " A12"},
        {'C', "1234", ' ', "C234"}, {' ', "1234", 'X', "123X"}, {' ', "   7", ' ', "   7"},
    };
    for (const auto& c : cases) {
        Session run;
        char line[100];
        std::snprintf(line, sizeof line, "ATOM      1  CA  ALA %c%s%c   %8.3f%8.3f%8.3f%6.2f%6.2f\n", c.chain,
                      c.number.c_str(), c.icode, 1.0, 2.0, 3.0, 1.0, 20.0);
        write_file(run.folder / "c.pdb", line);
        const std::string out = (run.folder / "c.wh").string();
        run.commands({"CELL 40 50 60", "COOR FO PDB", "COOR IN " + (run.folder / "c.pdb").string(), "COOR FO WH",
                      "COOR OU " + out});
        std::ifstream in(out);
        std::string written;
        std::getline(in, written);
        EXPECT_EQ(written.substr(7, 4), c.folded) << line;
    }
}

}  // namespace
}  // namespace zu

// Tests of the packing tests and the packing search: the sphere test, the C-alpha contact test,
// the atom selection, the map and its rulers, and the whole search against an independent map.
#include "zu/packing/packing.hpp"
#include "zu/data/search_grid.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "zu/driver.hpp"
#include "zu/crystal/symmetry.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::Session;

const std::filesystem::path data = ZU_TEST_DATA;

/// A data file copied into the test's own working folder and named there (command lines hold 80
/// columns, so a long checkout path must not reach them).
std::string in_working_folder(const std::string& name) {
    std::filesystem::copy_file(data / name, name, std::filesystem::copy_options::overwrite_existing);
    return name;
}

// Joins the lines into one job and runs it through the driver. The tests expect status 0 for a
// finished run and 1 for a failed one.
int run_lines(Session& run, const std::vector<std::string>& lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    std::istringstream input(text);
    return run_zu(run.state, input);
}

Atom make_atom(const std::string& name, const std::string& residue, Fractional xyz) {
    Atom atom;
    atom.name = fixed_text(name, 4);
    atom.residue = fixed_text(residue, 4);
    atom.number = "1   ";
    atom.xyz = xyz;
    return atom;
}

/// Puts the atoms into molecule m (1-based) with the flag, its centre the mean of the atoms
/// (or `centre` when given) and the packing radius.
void set_molecule(State& state, int m, char flag, const std::vector<Atom>& atoms, real radius = 0.0f,
                  std::optional<Fractional> centre = std::nullopt) {
    Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(m - 1)];
    molecule.atoms = atoms;
    molecule.natom = static_cast<int>(atoms.size());
    molecule.molflg = flag;
    // The -9999 centre stays when there are neither atoms nor an explicit centre. The test at 454
    // relies on this to get a molecule that has no centre.
    Fractional c{-9999.0f, -9999.0f, -9999.0f};
    if (centre) {
        c = *centre;
    } else if (!atoms.empty()) {
        c = {0, 0, 0};
        for (const Atom& a : atoms)
            for (std::size_t i = 0; i < 3; ++i) c[i] += a.xyz[i] / static_cast<real>(atoms.size());
    }
    // The fourth component holds the packing radius. gtsize fills in a radius of 0 from SIZE when
    // SIZE is given (see 432 and 447).
    molecule.molcen = {c[0], c[1], c[2], radius};
}

/// A session in the given cell and space group, its symmetry set up.
void crystal(Session& run, const std::string& cell, const std::string& group) {
    run.commands({"CELL " + cell, "SYMM " + group});
    spgsym(run.state);
    run.terminal.str("");
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The model is flagged R as the searched molecule. Each SLIM runs 0 to 1 in steps of 0.1, giving
// 11 points per axis and 1331 in all.
const std::vector<std::string> packing_job = {
    "CELL 60 70 80 90 90 90", "SYMM 19", "COOR FO PDB", "COOR IN p212121_1mol_model.pdb",
    "COOR RO 20 50 110 E 0 0 0", "COOR FL R", "SIZE 16.5", "FUNC DCUT 6.0 4", "FUNC PACK",
    "SLIM 1 0 1 0.1", "SLIM 2 0 1 0.1", "SLIM 3 0 1 0.1", "STOP"};

TEST(PackingSearch, EveryMapCharacterAndStatisticsLineAsAnIndependentComputation) {
    // Fixture: zu/tests/data/packing_reference.py (numpy, double precision).
    in_working_folder("p212121_1mol_model.pdb");
    Session run;
    ASSERT_EQ(run_lines(run, packing_job), 0) << run.log();
    EXPECT_NE(run.log().find(" ZUMAIN> Program finished successfully.\n"), std::string::npos);
    // Only the lines that sum up the search, the section headers of the map, and the map rows (a
    // number followed by '|') are compared with the reference.
    const std::regex wanted(R"((          After the search|          This leaves|  Section \(in|\s+\d+\|).*)");
    std::vector<std::string> got;
    for (const auto& line : lines_of(run.print_file()))
        if (std::regex_match(line, wanted)) got.push_back(line);
    std::ifstream file(data / "p212121_packing_reference.txt");
    std::stringstream expected;
    expected << file.rdbuf();
    EXPECT_EQ(got, lines_of(expected.str()));
}

TEST(PackingSearch, SameListingOnOneAndThreeThreads) {
    in_working_folder("p212121_1mol_model.pdb");
    std::vector<std::string> listings;
    for (const int threads : {1, 3}) {
        Session run;
        run.state.threads = threads;
        ASSERT_EQ(run_lines(run, packing_job), 0);
        listings.push_back(run.print_file());
    }
    // The whole print file must be the same byte for byte, so the thread count must not change the
    // order or the contents of the output.
    EXPECT_EQ(listings[0], listings[1]);
}

TEST(SphereTest, Table) {
    // Cell 10 A: a fractional 0.5 is 5 A. The searched molecule sits at the origin.
    struct Case {
        std::string what;
        std::string group;
        real size;
        real searched_radius;
        std::optional<Fractional> fixed_centre;  // a T molecule of radius 2 there
        Fractional t;
        int expected;
    };
    // The expected code is 0 when the translation passes, 1 when the searched molecule meets its
    // own mate, and 2 when it meets a fixed one. For example, in row 2 the centres are 3.75 Å
    // apart, less than 3 + 2. In row 3 the fixed centre at 0.9 is 2.25 Å away through the face. In
    // row 7 both kinds of clash occur, and 2 is returned.
    const Case cases[] = {
        {"at exactly the contact distance: passes", "1", 30, 3, Fractional{0, 0, 0}, {0.5f, 0, 0}, 0},
        {"closer than the contact distance", "1", 30, 3, Fractional{0, 0, 0}, {0.375f, 0, 0}, 2},
        {"fixed molecule across the cell face", "1", 30, 3, Fractional{0.9f, 0, 0}, {0.125f, 0, 0}, 2},
        {"P1 without fixed molecules: no mates", "1", 30, 30, std::nullopt, {0, 0, 0}, 0},
        {"own 2(1) mate at exactly the diameter", "4", 30, 2.5f, std::nullopt, {0, 0, 0}, 0},
        {"own 2(1) mate closer than the diameter", "4", 30, 2.6f, std::nullopt, {0, 0, 0}, 1},
        {"fixed molecules before own mates", "4", 30, 2.6f, Fractional{0.25f, 0, 0}, {0, 0, 0}, 2},
    };
    for (const Case& c : cases) {
        Session run;
        crystal(run, "10 10 10", c.group);
        run.state.slimtz.size = c.size;
        set_molecule(run.state, 1, 'R', {make_atom("CA", "ALA", {0, 0, 0})}, c.searched_radius);
        if (c.fixed_centre) set_molecule(run.state, 2, 'T', {make_atom("CA", "ALA", *c.fixed_centre)}, 2.0f);
        // gtsize returns the searched molecule's centre, here the origin, and builds the list of
        // fixed centres that ckpack tests.
        const Fractional cen = gtsize(run.state);
        EXPECT_EQ(ckpack(run.state, c.t, cen), c.expected) << c.what;
        // The order of translation and centre does not matter.
        EXPECT_EQ(ckpack(run.state, cen, c.t), c.expected) << c.what;
    }
}

TEST(SphereTest, CentreListRadiiAndImages) {
    Session run;
    crystal(run, "10 10 10", "4");  // P21: -x, y+1/2, -z
    run.state.slimtz.size = 4.0f;
    set_molecule(run.state, 1, 'R', {make_atom("CA", "ALA", {0, 0, 0})});
    set_molecule(run.state, 2, 'T', {make_atom("CA", "ALA", {0.1f, 0.2f, 0.3f})});
    const Fractional cen = gtsize(run.state);
    EXPECT_EQ(cen, (Fractional{0, 0, 0}));
    const corman& settings = run.state.corman;
    // There are two centres: the fixed molecule's own, and its image under the second P21
    // operator. The identity image is not repeated. This is the 1 + (nsym − 1) per molecule also
    // used at 468.
    ASSERT_EQ(settings.ncentr, 2);
    // The image (-0.1, 0.7, -0.3) is listed reduced into 0 to 1; radii 4 + 4 become 64.
    EXPECT_NEAR(settings.pakcen[1][0], 0.9f, 1e-6);
    EXPECT_NEAR(settings.pakcen[1][1], 0.7f, 1e-6);
    EXPECT_NEAR(settings.pakcen[1][2], 0.7f, 1e-6);
    // Each listed radius is the sum of the searched and fixed radii, squared: (4 + 4)² = 64.
    EXPECT_FLOAT_EQ(settings.pakcen[0][3], 64.0f);
    EXPECT_FLOAT_EQ(run.state.slimtz.size, 64.0f);  // the squared diameter
    EXPECT_FLOAT_EQ(run.state.atmdat.molecules[1].molcen[3], 4.0f);  // the default radius written back
    const std::string print = run.print_file();
    EXPECT_NE(print.find(" 1 input molecules have been expanded to   2 molecules."), std::string::npos) << print;
    EXPECT_NE(print.find("               1  0.1000  0.2000  0.3000  4.00    2  0.9000  0.7000  0.7000  4.00\n"),
              std::string::npos)
        << print;
}

TEST(SphereTest, WithoutSizeNoRadiusIsGivenAndNoListOfRadii) {
    Session run;
    crystal(run, "10 10 10", "1");
    // A negative SIZE switches the sphere test off. The radius is then left at 0 and SIZE at -1,
    // and the centres are printed without radii.
    run.state.slimtz.size = -1.0f;
    set_molecule(run.state, 1, 'R', {make_atom("CA", "ALA", {0, 0, 0})});
    set_molecule(run.state, 2, 'T', {make_atom("CA", "ALA", {0.5f, 0, 0})});
    gtsize(run.state);
    EXPECT_FLOAT_EQ(run.state.atmdat.molecules[1].molcen[3], 0.0f);
    EXPECT_FLOAT_EQ(run.state.slimtz.size, -1.0f);
    const std::string print = run.print_file();
    EXPECT_NE(print.find("Packing calculation will be turned off during the search."), std::string::npos);
    EXPECT_NE(print.find("               1  0.5000  0.0000  0.0000\n"), std::string::npos) << print;
}

TEST(SphereTest, FixedMoleculeWithoutAtomsOrCentreIsLeftOutWithAWarning) {
    Session run;
    crystal(run, "10 10 10", "1");
    set_molecule(run.state, 1, 'R', {make_atom("CA", "ALA", {0, 0, 0})}, 3.0f);
    // A fixed molecule with no atoms keeps the -9999 centre from set_molecule.
    set_molecule(run.state, 2, 'T', {});  // terms from a file: centre -9999
    const Fractional cen = gtsize(run.state);
    EXPECT_EQ(run.state.corman.ncentr, 0);
    EXPECT_NE(run.log().find(" GTSIZE> *Warning* Molecule # 2 with T flag has neither atoms nor a center;\n"
                             " GTSIZE> it is left out of the packing test.\n"),
              std::string::npos)
        << run.log();
    // With no centre listed, nothing can clash, so any translation passes.
    EXPECT_EQ(ckpack(run.state, {0.3f, 0.3f, 0.3f}, cen), 0);
}

TEST(SphereTest, CentreListHoldsFiftyAndWarnsForEachLeftOut) {
    // P 4 3 2 (24 operators): three fixed molecules give 3 + 3 x 23 = 72 centres; 22 are left out.
    Session run;
    crystal(run, "100 100 100", "207");
    ASSERT_EQ(run.state.spgcym.nsym, 24);
    set_molecule(run.state, 1, 'R', {make_atom("CA", "ALA", {0, 0, 0})});
    for (int m = 2; m <= 4; ++m)
        set_molecule(run.state, m, 'T', {make_atom("CA", "ALA", {0.1f * static_cast<real>(m), 0.05f, 0.02f})});
    gtsize(run.state);
    EXPECT_EQ(run.state.corman.ncentr, MAXCEN);
    const std::string warning = " GTSIZE> *Warning* Too many molecules with T flags. Only the first  50 used.\n";
    std::string expected;
    // One warning is written for each of the 22 centres beyond the 50 kept.
    for (int n = 0; n < 22; ++n) expected += warning;
    EXPECT_EQ(run.log(), expected);
    EXPECT_NE(run.print_file().find(" 3 input molecules have been expanded to  50 molecules."), std::string::npos);
}

TEST(SphereTest, NoSearchedMoleculeIsFatalOutsideThePackingSearch) {
    Session run;
    crystal(run, "10 10 10", "1");
    // Called directly with no R molecule, gtsize aborts. The packing search at 688 runs without
    // one.
    EXPECT_EQ(testing::fatal_lines([&] { gtsize(run.state); }),
              (std::vector<std::string>{" GTSIZE> *Fatal* No molecule with R flag found", " PROGRAM ABORT"}));
}

TEST(ContactTest, SelectionEveryKthAtomAndNucleicAcids) {
    Session run;
    crystal(run, "10 10 10", "1");
    // The 2 × 3 × 1 grid takes the first six slots of the list, so the selected atoms start at
    // slot 7.
    run.state.slimtz.ngrid = {2, 3, 1};
    run.state.slimtz.calpha_step = 2;
    std::vector<Atom> searched;
    for (int n = 1; n <= 7; ++n) {
        searched.push_back(make_atom("CA", "ALA", {0.01f * n, 0, 0}));
        // The CB atoms are interleaved with the CA atoms, so the step can be seen to count
        // selected atoms, not all atoms.
        searched.push_back(make_atom("CB", "ALA", {0, 0, 0}));
    }
    set_molecule(run.state, 1, 'R', searched);
    // GUA contributes P, C4', N9, N1 but not C4; CYT contributes C4 as well.
    const char* names[] = {"P", "C4'", "C4", "N9", "N1", "O6"};
    std::vector<Atom> guanine, cytosine;
    for (const char* name : names) guanine.push_back(make_atom(name, "GUA", {0.5f, 0, 0}));
    for (const char* name : names) cytosine.push_back(make_atom(name, "CYT", {0.7f, 0, 0}));
    set_molecule(run.state, 2, 'T', guanine);
    set_molecule(run.state, 3, 'T', cytosine);
    const CalphaList list = gtcart(run.state);
    // Behind 6 grid points: searched atoms 2, 4, 6; then every other of GUA's 4 and CYT's 5.
    EXPECT_EQ(list.ir1, 7);
    EXPECT_EQ(list.ir2, 9);
    EXPECT_EQ(list.it1, 10);
    EXPECT_EQ(list.it2, 13);
    // Slot 7 holds the second CA (x = 0.02) and slot 9 the sixth (x = 0.06). Every second selected
    // CA is picked, and no CB is.
    EXPECT_FLOAT_EQ(list.xyz(7)[0], 0.02f);
    EXPECT_FLOAT_EQ(list.xyz(9)[0], 0.06f);
    EXPECT_EQ(run.log(),
              " GTCART> Every 2th Ca atom will be picked.\n"
              " GTCART> Number of Ca atoms for molecule  with R flag     3\n"
              " GTCART> Number of Ca atoms for molecules with T flags    4\n");
}

TEST(ContactTest, AtomsBeyondTheLastSlotAreFatal) {
    Session run;
    crystal(run, "10 10 10", "1");
    // 2000 × 3000 grid points leave no slot for even one atom.
    run.state.slimtz.ngrid = {2000, 3000, 1};  // the grid takes all 6,000,000 slots
    set_molecule(run.state, 1, 'R', {make_atom("CA", "ALA", {0, 0, 0})});
    EXPECT_EQ(testing::fatal_lines([&] { gtcart(run.state); }),
              (std::vector<std::string>{" GTCART> *Fatal* Too many Ca or P atoms to save.", " PROGRAM ABORT"}));
}

TEST(ContactTest, SearchedMoleculeWithoutSelectedAtomsAcceptsEverything) {
    Session run;
    crystal(run, "10 10 10", "1");
    run.state.slimtz.ngrid = {1, 1, 1};
    set_molecule(run.state, 1, 'R', {make_atom("CB", "ALA", {0, 0, 0})});
    set_molecule(run.state, 2, 'T', {make_atom("CA", "ALA", {0, 0, 0})});
    const CalphaList list = gtcart(run.state);
    EXPECT_EQ(list.ir1, 0);
    // When the searched molecule has no selected atom, the fixed molecule's CA is not gathered
    // either, so both ranges are empty.
    EXPECT_EQ(list.it2, 0);
    EXPECT_EQ(run.log(), " GTCART> *Warning* No atoms found in molecule with R flag\n");
    // 9.0 is the square of the 3 Å cut-off, and 8 is the number of contacts allowed before a
    // translation is rejected (see the table below).
    const CalphaContactTest test = prepare_contact_test(run.state, list, 9.0f, 8);
    EXPECT_EQ(capack(test, run.state.celdim, {0, 0, 0}), 0);
}

TEST(ContactTest, Table) {
    // Cell 8 A: a fractional 0.375 is exactly 3 A, the cut-off. The searched molecule's atoms sit
    // on the x axis at 0, 0.0625, ...; fixed atoms at 0.375 beyond them on y count one contact each.
    struct Case {
        std::string what;
        std::string group;
        int searched_atoms;
        int fixed_atoms;
        real fixed_offset;  // along y
        int expected;
    };
    const Case cases[] = {
        {"a pair at exactly the cut-off is a contact: 8 allowed", "1", 8, 8, 0.375f, 0},
        {"the ninth contact rejects", "1", 9, 9, 0.375f, 2},
        {"just beyond the cut-off", "1", 9, 9, 0.376f, 0},
        {"P1: no own mates", "1", 20, 0, 0.0f, 0},
    };
    for (const Case& c : cases) {
        Session run;
        crystal(run, "8 8 8", c.group);
        run.state.slimtz.ngrid = {1, 1, 1};
        std::vector<Atom> searched, fixed;
        for (int n = 0; n < c.searched_atoms; ++n)
            searched.push_back(make_atom("CA", "ALA", {0.0625f * static_cast<real>(n) / 8.0f, 0, 0}));
        for (int n = 0; n < c.fixed_atoms; ++n)
            fixed.push_back(make_atom("CA", "ALA", {0.0625f * static_cast<real>(n) / 8.0f, c.fixed_offset, 0}));
        set_molecule(run.state, 1, 'R', searched);
        if (!fixed.empty()) set_molecule(run.state, 2, 'T', fixed);
        const CalphaList list = gtcart(run.state);
        const CalphaContactTest test = prepare_contact_test(run.state, list, 9.0f, 8);
        EXPECT_EQ(capack(test, run.state.celdim, {0, 0, 0}), c.expected) << c.what;
    }
}

TEST(ContactTest, ContactsWithFixedMoleculesCountTowardsTheOwnMatesLimit) {
    // P2 (x, y, z and -x, y, -z), cell 16 A (a fractional 0.1875 is 3 A). Atoms near the axis at
    // z = 0.09375 meet their own images 3 A away; atoms at (0.5, y, 0.25) meet a fixed atom 3 A
    // away along z and nothing else.
    struct Case {
        int fixed_contacts;
        int own_pairs;
        int expected;
    };
    // Fixed contacts are counted before own-mate contacts, against one limit of 8. In {5, 4} the
    // total reaches 9 while own mates are being counted, so the result is 1. Nine fixed contacts
    // alone give 2.
    const Case cases[] = {{5, 3, 0}, {5, 4, 1}, {9, 0, 2}, {0, 8, 0}, {0, 9, 1}};
    for (const Case& c : cases) {
        Session run;
        crystal(run, "16 16 16", "3");
        run.state.slimtz.ngrid = {1, 1, 1};
        std::vector<Atom> searched, fixed;
        for (int n = 0; n < c.own_pairs; ++n)
            searched.push_back(make_atom("CA", "ALA", {0, 0.0625f * static_cast<real>(n), 0.09375f}));
        for (int n = 0; n < c.fixed_contacts; ++n) {
            // These atoms' own images lie 8 Å away, so they add only their fixed contact.
            searched.push_back(make_atom("CA", "ALA", {0.5f, 0.03125f * static_cast<real>(n), 0.25f}));
            fixed.push_back(make_atom("CA", "ALA", {0.5f, 0.03125f * static_cast<real>(n), 0.4375f}));
        }
        set_molecule(run.state, 1, 'R', searched);
        if (!fixed.empty()) set_molecule(run.state, 2, 'T', fixed);
        const CalphaList list = gtcart(run.state);
        const CalphaContactTest test = prepare_contact_test(run.state, list, 9.0f, 8);
        EXPECT_EQ(capack(test, run.state.celdim, {0, 0, 0}), c.expected)
            << c.fixed_contacts << " fixed, " << c.own_pairs << " own";
    }
}

/// The map lines pakout prints for a grid of `across` x 2 x 1 points with one "*" at (2, 1, 1).
std::string printed_map(int across) {
    Session run;
    slimtz& limits = run.state.slimtz;
    limits.ngrid = {across, 2, 1};
    // Axis 1 runs across the page, axis 2 down, and axis 3 gives the sections.
    limits.across = 1;
    limits.down = 2;
    limits.section = 3;
    PackingMap map;
    // The classes are stored with i fastest, then j, then k (see 666). Index 1 is point (2, 1, 1),
    // and class 1 prints as '*'.
    map.classes.assign(static_cast<std::size_t>(2 * across), 0.0f);
    map.classes[1] = 1.0f;
    // Index across + 2 is point (3, 2, 1), so class 4 shows as '+' in row 2, column 3.
    if (across > 2) map.classes[static_cast<std::size_t>(across) + 2] = 4.0f;
    pakout(run.state, map);
    return run.print_file() + run.log();
}

TEST(PackingMap, RulersAndMarks) {
    const std::string three = printed_map(3);
    EXPECT_NE(three.find("  Section (in x3) =    1 (with x1 across and x2 down the page)\n\n"
                         "\n"
                         "               ---\n"
                         "             1| * |\n"
                         "             2|  +|\n"
                         "               ---\n"
                         "\n"),
              std::string::npos)
        << three;
    const std::string five = printed_map(5);
    EXPECT_NE(five.find("\n                   5\n               -----\n             1| *   |\n             2|  +  |\n"),
              std::string::npos)
        << five;
    const std::string hundred = printed_map(100);
    std::string ruler(15, ' ');
    // Each number is right-aligned in a five-column field, so its last digit stands above its own
    // column. For example, "    5" is above column 5 and "  100" above column 100.
    for (int m = 5; m <= 100; m += 5) ruler += (m < 10 ? "    " : (m < 100 ? "   " : "  ")) + std::to_string(m);
    EXPECT_NE(hundred.find(ruler + "\n" + std::string(15, ' ') + std::string(100, '-') + "\n"), std::string::npos)
        << hundred;
    EXPECT_NE(hundred.find("             1| *" + std::string(98, ' ') + "|\n"), std::string::npos);
    // 101 columns exceed the map width, so only the warning is written and the map dump is
    // skipped.
    const std::string too_wide = printed_map(101);
    EXPECT_NE(too_wide.find(" PAKOUT> *Warning* Too many points along the axes.\n"
                            " PAKOUT> Packing map will not be output\n"),
              std::string::npos);
    EXPECT_EQ(too_wide.find("Dumping the Packing Function Map"), std::string::npos);
}

TEST(PackingMap, AxesChosenBySect) {
    // Axis 2 across, axis 1 down, axis 3 the sections: point (i, j, k) = (1, 3, 2) is row 1,
    // column 3 of section 2.
    Session run;
    slimtz& limits = run.state.slimtz;
    limits.ngrid = {2, 3, 2};
    limits.across = 2;
    limits.down = 1;
    limits.section = 3;
    PackingMap map;
    map.classes.assign(12, 0.0f);
    // The index is (k−1)·nx·ny + (j−1)·nx + (i−1) with nx = 2 and ny = 3, which gives 6 + 4 + 0 =
    // 10 for point (1, 3, 2).
    map.classes[(2 - 1) * 6 + (3 - 1) * 2 + (1 - 1)] = 3.0f;
    pakout(run.state, map);
    const std::string print = run.print_file();
    EXPECT_NE(print.find("  Section (in x3) =    2 (with x2 across and x1 down the page)\n\n\n"
                         "               ---\n"
                         "             1|  #|\n"
                         "             2|   |\n"),
              std::string::npos)
        << print;
}

TEST(PackingSearch, MoleculeLargerThanTheCellWarnsAndFails) {
    Session run;
    // A 25 Å molecule in a 20 Å cell must stop the search before any result is printed, with
    // status 1.
    const int status = run_lines(run, {"CELL 20 20 20", "SYMM 1", "SIZE 25", "FUNC PACK", "STOP"});
    EXPECT_EQ(status, 1);
    EXPECT_NE(run.log().find(" PAKING> *Warning* Size of molecule [25.00] exeeds cell length [  20.00]\n"),
              std::string::npos)
        << run.log();
    EXPECT_EQ(run.log().find("Program finished successfully."), std::string::npos);
    EXPECT_EQ(run.print_file().find("Search Results"), std::string::npos);
}

TEST(PackingSearch, WithoutSearchedMoleculeOnlyTheSphereTestRuns) {
    Session run;
    // P21, cell 40: a sphere of radius 10.5 at the translation itself meets its 2(1) mate (-x,
    // y+1/2, -z) 20 A away at x = 0 and x = 0.5, 28 A away at x = 0.25.
    ASSERT_EQ(run_lines(run, {"CELL 40 40 40", "SYMM 4", "SIZE 10.5", "FUNC PACK", "SLIM 1 0 0.5 0.25", "STOP"}), 0);
    // With no atoms for the contact test, its section is not printed, but the sphere test still
    // runs over the three x points.
    EXPECT_NE(run.log().find(" GTCART> *Warning* No atoms found in molecule with R flag\n"), std::string::npos);
    const std::string print = run.print_file();
    EXPECT_EQ(print.find("Ca        contact considerations"), std::string::npos);
    EXPECT_NE(print.find("After the search,       2 out of       3 points, or  66.67% are rejected by spherical"),
              std::string::npos)
        << print;
}

TEST(PackingSearch, NothingToTestWarnsAndFails) {
    // The sphere test off and no atom for the contact test: no test could reject a point, so a map
    // of allowed points would say nothing. Regression: the blank map ended with status 0.
    struct Case {
        const char* what;
        std::vector<std::string> model;
    };
    const Case cases[] = {
        {"no molecule flagged R", {}},
        {"a searched molecule without C-alpha atoms",
         {"COOR FO PDB", "COOR IN", "COOR FL R"}},
    };
    for (const Case& c : cases) {
        Session run;
        // The model holds one CB atom, so a molecule flagged R from it has no C-alpha atom for the
        // contact test.
        const std::string model = (run.folder / "cb_only.pdb").string();
        std::ofstream(model) << "ATOM      1  CB  ALA A   1       1.000   2.000   3.000  1.00 20.00\n";
        std::vector<std::string> job{"CELL 40 40 40", "SYMM 4", "SIZE -1"};
        // "COOR IN" stands for the line that reads the model, and is completed with the file's
        // path.
        for (const std::string& line : c.model) job.push_back(line == "COOR IN" ? "COOR IN " + model : line);
        job.insert(job.end(), {"FUNC PACK", "SLIM 1 0 0.5 0.25", "STOP"});
        EXPECT_EQ(run_lines(run, job), 1) << c.what;
        EXPECT_NE(run.log().find(" GTCART> *Warning* No atoms found in molecule with R flag\n"
                                 " PAKING> *Warning* No atoms for the Ca contact test and the sphere test is off "
                                 "(SIZE): no packing search\n"),
                  std::string::npos)
            << c.what << "\n"
            << run.log();
        EXPECT_EQ(run.log().find("Program finished successfully."), std::string::npos) << c.what;
        EXPECT_EQ(run.print_file().find("Search Results"), std::string::npos) << c.what;
        EXPECT_EQ(run.print_file().find("Dumping the Packing Function Map"), std::string::npos) << c.what;
    }
}

TEST(SearchGrid, LimitsPointsAndSectioning) {
    Session run;
    // The three lines test three cases: a start above the end on axis 1, an end that is not on a
    // step on axis 2, and a step so small on axis 3 that only one point is left.
    run.commands({"SLIM 1 1.0 0.0 0.1", "SLIM 2 0 1 0.3", "SLIM 3 0.2 0.9 0.00001"});
    run.terminal.str("");
    cklmts(run.state, 1);
    const slimtz& limits = run.state.slimtz;
    // Axis 1 still gives 11 points. Axis 2 gives 0, 0.3, 0.6 and 0.9, with its end cut back to
    // 0.9. Axis 3 gives a single point, its end set to its start, 0.2.
    EXPECT_EQ(limits.ngrid, (std::array<int, 3>{11, 4, 1}));
    EXPECT_FLOAT_EQ(limits.slim[1][1], 0.9f);
    EXPECT_FLOAT_EQ(limits.slim[2][1], 0.2f);
    // Axis 3, with its single point, becomes the section axis, and axes 1 and 2 are laid across
    // and down. The total is 11 × 4 × 1 = 44 points.
    EXPECT_EQ(limits.section, 3);
    EXPECT_EQ(limits.across, 1);
    EXPECT_EQ(limits.down, 2);
    EXPECT_EQ(run.log(), " CKLMTS> Number of search grid points       44\n");
    EXPECT_NE(run.print_file().find("          xyz(2)  --  Starting :   0.0000, Ending :   0.9000, Increment :   "
                                    "0.3000, No. of Points    4\n"),
              std::string::npos);
}

}  // namespace
}  // namespace zu

// Tests of the contact count and listing: known contacts of 1CBS and its image, pairs across a
// cell face counted once, the window in oblique cells, the order of equal distances, the list of
// the 50 closest, and the atom limit.
#include "zu/packing/contacts.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

// Fixtures are read from the folder that the ZU_TEST_DATA macro names.
const std::filesystem::path data = ZU_TEST_DATA;

// Copies the fixture into the current folder, overwriting any earlier copy, and returns the bare
// name so that job lines can refer to it by a short relative path.
std::string in_working_folder(const std::string& name) {
    std::filesystem::copy_file(data / name, name, std::filesystem::copy_options::overwrite_existing);
    return name;
}

// The residue number is padded to the four-column field by fixed_text, and the coordinates are
// fractional.
Atom calpha(const std::string& number, Fractional xyz) {
    Atom atom;
    atom.name = "CA  ";
    atom.residue = "ALA ";
    atom.number = fixed_text(number, 4);
    atom.xyz = xyz;
    return atom;
}

// m is 1-based. The atoms replace whatever the molecule held, and natom is kept equal to their
// count. Unlike the packing tests' helper, no centre or radius is set.
void set_molecule(State& state, int m, char flag, const std::vector<Atom>& atoms) {
    Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(m - 1)];
    molecule.atoms = atoms;
    molecule.natom = static_cast<int>(atoms.size());
    molecule.molflg = flag;
}

// spgsym is called after the CELL and SYMM commands so that the symmetry is set up. The terminal
// buffer is then cleared, so later log checks see only what the code under test writes.
void crystal(Session& run, const std::string& cell, const std::string& group) {
    run.commands({"CELL " + cell, "SYMM " + group});
    spgsym(run.state);
    run.terminal.str("");
}

// A row of the listing has this layout: a right-aligned index ending in column 14, the first
// atom's 12 name columns at 19, operator and centring numbers at 35 and 41, the second atom's
// names at 47, and the six-column distance at 63. Row 168 below is one example. The slices taken
// by the tests depend on these columns.
std::vector<std::string> listing_lines(const std::string& print) {
    const std::regex line(R"( {12}[ \d]{2}\d {4}.{12} {4}[ \d]\d {4}[ \d]\d {4}.{12} {4}[ \d.]{6})");
    std::vector<std::string> lines;
    std::istringstream in(print);
    for (std::string text; std::getline(in, text);)
        if (std::regex_match(text, line)) lines.push_back(text);
    return lines;
}

TEST(Contacts, OneCbsAndItsImageHaveTheIndependentlyCountedPairs) {
    // Fixture: zu/tests/data/contacts_reference.py (numpy): 22 pairs, each once.
    in_working_folder("1cbs_protein.pdb");
    // The second copy is the same file put through the given matrix and the 0.5, 0.5, 0 shift.
    // Both copies are flagged T, the cut-off is 6.0, and the contacts are listed.
    Session run;
    std::istringstream job(
        "CELL 45.65 47.56 77.61 90 90 90\nSYMM 1\nCOOR FO PDB\nCOOR IN 1cbs_protein.pdb\nCOOR FL T\nCOOR ST 2\n"
        "COOR IN 1cbs_protein.pdb\nCOOR RO 1 0 0 M 0 -1 0 0 0 -1\nCOOR TR 0.5 0.5 0 DF\nCOOR FL T\n"
        "FUNC DCUT 6.0\nFUNC CONT\nSTOP\n");
    ASSERT_EQ(run_zu(run.state, job), 0) << run.log();
    EXPECT_EQ(run.state.svpeak.ncontact, 22);
    const std::string print = run.print_file();
    EXPECT_NE(print.find("          Number of atom pairs found     22\n"), std::string::npos);
    EXPECT_NE(print.find("          Listing of the  22 closest contacts \n"), std::string::npos);

    // Each listed pair as "distance residue number - residue number", the two ends in order.
    auto pair_text = [](std::string distance, std::string first, std::string second) {
        // The two ends are ordered so that a pair reads the same whichever copy the listing or the
        // reference names first.
        if (second < first) std::swap(first, second);
        return distance + " " + first + " - " + second;
    };
    std::vector<std::string> listed;
    for (const std::string& line : listing_lines(print)) {
        auto residue = [](const std::string& names) {
            // A names field such as "CA  ALA 7   " gives "ALA" from columns 4 to 6 and "7   " from
            // columns 8 to 11. With the trailing blanks cut, the result is "ALA 7".
            std::string r = names.substr(4, 3) + " " + names.substr(8, 4);
            return r.substr(0, r.find_last_not_of(' ') + 1);
        };
        // The first two columns of the distance field are dropped, so "  2.00" becomes "2.00". The
        // 6.0 cut-off keeps every distance below 10.
        listed.push_back(pair_text(line.substr(63, 6).substr(2), residue(line.substr(19, 12)),
                                   residue(line.substr(47, 12))));
        EXPECT_EQ(line.substr(35, 8), " 1     1") << line;  // the identity, in P1
    }
    std::vector<std::string> expected;
    std::ifstream file(data / "1cbs_contacts_reference.txt");
    // Only reference lines of the form "distance AB residue - residue nearest image" are kept.
    const std::regex reference(R"( *([\d.]+) AB (\w+ \d+) - (\w+ \d+) nearest image)");
    for (std::string line; std::getline(file, line);) {
        std::smatch m;
        if (std::regex_match(line, m, reference)) expected.push_back(pair_text(m[1], m[2], m[3]));
    }
    ASSERT_EQ(expected.size(), 22u);
    // The listing is ordered by distance and the reference is not, so the two are compared as
    // sorted lists.
    std::sort(listed.begin(), listed.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(listed, expected);
}

TEST(Contacts, PairAcrossACellFaceIsCountedOnce) {
    // P1, cell 10 A: the two atoms are 1 A apart through the face x = 0.
    struct Case {
        std::string what;
        bool same_molecule;
    };
    // The partner is either atom 1 of molecule 3 or a second atom of molecule 1. In the second
    // case the close partner is that atom's lattice translate. The direct separation is 9 Å in
    // both cases.
    for (const Case& c : {Case{"two molecules", false}, Case{"one molecule and its lattice translate", true}}) {
        Session run;
        crystal(run, "10 10 10", "1");
        // A nonzero cont makes contct print the listing as well as count.
        run.state.cntrol.cont = 1;
        const Atom first = calpha("1", {0.05f, 0.5f, 0.5f});
        const Atom second = calpha("2", {0.95f, 0.5f, 0.5f});
        if (c.same_molecule) {
            set_molecule(run.state, 1, 'T', {first, second});
        } else {
            set_molecule(run.state, 1, 'T', {first});
            set_molecule(run.state, 3, 'T', {second});
        }
        contct(run.state);
        EXPECT_EQ(run.state.svpeak.ncontact, 1) << c.what;
        EXPECT_EQ(run.state.svpeak.contacts[0].op, 11) << c.what;
        EXPECT_NEAR(run.state.svpeak.contacts[0].d2, 1.0f, 1e-4) << c.what;
        EXPECT_EQ(listing_lines(run.print_file()).size(), 1u) << c.what;
        // The codes are stored as reals and rounded here. Atom 1 of molecule 1 gives 5·1+1 = 6,
        // atom 2 of molecule 1 gives 11, and atom 1 of molecule 3 gives 8.
        const std::string codes = std::to_string(std::lround(run.state.svpeak.contacts[0].atom1)) + " " +
                                  std::to_string(std::lround(run.state.svpeak.contacts[0].atom2));
        EXPECT_EQ(codes, c.same_molecule ? "6 11" : "6 8") << c.what;  // 5 x atom + molecule
    }
}

TEST(Contacts, SymmetryMateGivesItsOperatorAndCentringNumbers) {
    // C2 (x, y, z and -x, y, -z; centring 1/2, 1/2, 0), cell 20 A: the atom's two-fold image is
    // 2 A away, its centred images far.
    Session run;
    crystal(run, "20 20 20", "5");
    run.state.cntrol.cont = 1;
    // The atom's two-fold image (-0.05, 0.1, 0) differs by 0.1 in x, which is 2 Å in the 20 Å
    // cell. The only contact is therefore with the molecule's own mate under operator 2.
    set_molecule(run.state, 2, 'T', {calpha("7", {0.05f, 0.1f, 0.0f})});
    contct(run.state);
    ASSERT_EQ(run.state.svpeak.ncontact, 1) << run.print_file();
    EXPECT_EQ(run.state.svpeak.contacts[0].op, 21);
    const auto lines = listing_lines(run.print_file());
    ASSERT_EQ(lines.size(), 1u);
    // The atom meets its own image, so both ends name residue 7. The operator and centring columns
    // read 2 and 1, matching op 21.
    EXPECT_EQ(lines[0], "              1    CA  ALA 7        2     1    CA  ALA 7         2.00");
}

TEST(Contacts, WindowIsWideEnoughInAnObliqueCell) {
    // gamma = 20 degrees: the difference (-0.46, 0.46, 0) is only 1.6 A long, though its
    // components exceed 1.5 D / a = 0.45 for D = 3.
    Session run;
    crystal(run, "10 10 10 90 90 20", "1");
    set_molecule(run.state, 1, 'T', {calpha("1", {0.0f, 0.0f, 0.0f})});
    set_molecule(run.state, 2, 'T', {calpha("2", {0.46f, -0.46f, 0.0f})});
    // No cont is set, so this checks only the count. The pair must not be dropped by a per-axis
    // fractional window.
    contct(run.state);
    EXPECT_EQ(run.state.svpeak.ncontact, 1);
}

TEST(Contacts, EqualDistancesLaterFoundFirstAndTheListKeepsFifty) {
    svpeak peaks;
    // The arguments are the two atom codes, the distance value, and the operator code.
    consrt(peaks, 6, 7, 4.0f, 11);
    consrt(peaks, 11, 12, 4.0f, 21);
    consrt(peaks, 16, 17, 1.0f, 31);
    EXPECT_EQ(peaks.contacts[0].op, 31);
    EXPECT_EQ(peaks.contacts[1].op, 21);  // found later, at the same distance: first
    EXPECT_EQ(peaks.contacts[2].op, 11);
    // The values 2 to 61 are added. In the sorted list, index 0 holds 1, indices 1 and 2 hold 2
    // and 3, indices 3 to 5 hold the three 4s, and index k holds k − 1 from 6 on. So slot 49 holds
    // 48.
    for (int n = 0; n < 60; ++n) consrt(peaks, 1, 2, 2.0f + static_cast<real>(n), 11);
    EXPECT_FLOAT_EQ(peaks.contacts[49].d2, 48.0f);  // 1, 2, ..., 4, 4, ..., 48; the rest dropped
    // A value larger than everything a full list keeps does not enter it.
    consrt(peaks, 1, 2, 100.0f, 41);
    EXPECT_FLOAT_EQ(peaks.contacts[49].d2, 48.0f);
}

TEST(Contacts, EqualDistancesInTheListingFollowTheSearchOrder) {
    // Two pairs 2 A apart: (atom 1 of molecule 1, atom 1 of molecule 2) is met before (atom 2 of
    // molecule 1, ...), so it is listed second.
    Session run;
    crystal(run, "20 20 20", "1");
    run.state.cntrol.cont = 1;
    // Atoms 1 and 3, and atoms 2 and 4, lie 0.1 apart in x, which is 2 Å. The cross pairs are 10 Å
    // apart in y.
    set_molecule(run.state, 1, 'T', {calpha("1", {0.1f, 0.1f, 0.1f}), calpha("2", {0.1f, 0.6f, 0.1f})});
    set_molecule(run.state, 2, 'T', {calpha("3", {0.2f, 0.1f, 0.1f}), calpha("4", {0.2f, 0.6f, 0.1f})});
    contct(run.state);
    ASSERT_EQ(run.state.svpeak.ncontact, 2);
    // The code 11 = 5·2+1 is atom 2 of molecule 1, and 6 is atom 1.
    EXPECT_EQ(std::lround(run.state.svpeak.contacts[0].atom1), 11);
    EXPECT_EQ(std::lround(run.state.svpeak.contacts[1].atom1), 6);
}

TEST(Contacts, MoreThanFiftyListsTheFiftyClosest) {
    Session run;
    crystal(run, "100 100 100", "1");
    run.state.cntrol.cont = 1;
    run.state.slimtz.contact_distance = 6.0f;
    set_molecule(run.state, 1, 'T', {calpha("1", {0.5f, 0.5f, 0.5f})});
    std::vector<Atom> around;
    for (int n = 0; n < 60; ++n)
        around.push_back(calpha(std::to_string(n + 2), {0.5f + (1.0f + 0.05f * static_cast<real>(59 - n)) / 100.0f, 0.5f, 0.5f}));
    set_molecule(run.state, 2, 'T', around);
    contct(run.state);
    EXPECT_EQ(run.state.svpeak.ncontact, 60);
    const std::string print = run.print_file();
    EXPECT_NE(print.find("          Number of atom pairs found     60\n"), std::string::npos);
    EXPECT_NE(print.find("          Listing of the  50 closest contacts \n"), std::string::npos);
    const auto lines = listing_lines(print);
    ASSERT_EQ(lines.size(), 50u);
    EXPECT_EQ(lines.front().substr(63), "  1.00");
    // The 50th closest is n = 10, at 1 + 0.05·49 = 3.45 Å, which is residue number 12.
    EXPECT_EQ(lines.back().substr(63), "  3.45");
    EXPECT_EQ(lines.back().substr(47, 12), "CA  ALA 12  ");
}

TEST(Contacts, CountWithoutListingWritesNothing) {
    Session run;
    crystal(run, "10 10 10", "1");
    set_molecule(run.state, 1, 'T', {calpha("1", {0.05f, 0.5f, 0.5f})});
    set_molecule(run.state, 2, 'T', {calpha("2", {0.1f, 0.5f, 0.5f})});
    const std::string before = run.print_file();
    contct(run.state);
    EXPECT_EQ(run.state.svpeak.ncontact, 1);
    // Without cont, the count is made but neither the log nor the print file gains a line.
    EXPECT_EQ(run.log(), "");
    EXPECT_EQ(run.print_file(), before);
}

TEST(Contacts, NoAtomsWarnsOnlyForTheListing) {
    Session run;
    crystal(run, "10 10 10", "1");
    // The molecule is flagged R only, so no atom qualifies for the contact search.
    set_molecule(run.state, 1, 'R', {calpha("1", {0.05f, 0.5f, 0.5f})});
    EXPECT_FALSE(contct(run.state));
    EXPECT_EQ(run.log(), "");
    run.state.cntrol.cont = 1;
    EXPECT_FALSE(contct(run.state));  // nothing listed: the run ends with status 1
    EXPECT_EQ(run.log(), " CONTCT> *Warning* No Ca atoms with T flags found\n");
    EXPECT_EQ(run.state.svpeak.ncontact, 0);
}

TEST(Contacts, MoreAtomsThanTheListHoldsIsFatal) {
    Session run;
    crystal(run, "10 10 10", "1");
    // Three molecules of 40,000 atoms give 120,000 atoms, above the stated maximum.
    const std::vector<Atom> many(40000, calpha("1", {0.5f, 0.5f, 0.5f}));
    for (int m = 1; m <= 3; ++m) set_molecule(run.state, m, 'T', many);
    EXPECT_EQ(testing::fatal_lines([&] { contct(run.state); }),
              (std::vector<std::string>{" CONTCT> *Fatal* Number of atoms exceeded the maximum of 112500",
                                        " PROGRAM ABORT"}));
}

}  // namespace
}  // namespace zu

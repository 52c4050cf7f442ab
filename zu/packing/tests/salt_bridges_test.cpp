// Tests of the salt-bridge listing: 1CBS in its crystal against an independent listing, a
// residue on a two-fold axis, P1 without images, the default cut-off.
#include "zu/packing/salt_bridges.hpp"

#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "zu/driver.hpp"
#include "zu/crystal/symmetry.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::Session;

// Runs the salt-bridge listing and compares the lines after its heading with expected text. It
// either runs the whole command driver on a PDB file or calls sltbrg directly on a hand-built
// molecule. For the direct calls, crystal must come first: it sets the cell and symmetry, runs
// spgsym, clears the terminal and replaces molecule 1's atoms. side_chain builds atoms whose text
// fields have fixed widths and whose coordinates are fractional. bridge_lines cuts the listing out
// of the print file so that each test compares only that part.
const std::filesystem::path data = ZU_TEST_DATA;

Atom side_chain(const std::string& residue, const std::string& name, const std::string& number, std::array<real, 3> xyz) {
    Atom atom;
    atom.name = fixed_text(name, 4);
    atom.residue = fixed_text(residue, 4);
    atom.number = fixed_text(number, 4);
    atom.xyz = xyz;
    return atom;
}

// The terminal is cleared after spgsym so that later checks on the terminal see only what sltbrg
// writes. natom is set together with the vector so that the two agree.
void crystal(Session& run, const std::string& cell, const std::string& group, const std::vector<Atom>& atoms) {
    run.commands({"CELL " + cell, "SYMM " + group});
    spgsym(run.state);
    run.terminal.str("");
    Molecule& molecule = run.state.atmdat.molecules[0];
    molecule.atoms = atoms;
    molecule.natom = static_cast<int>(atoms.size());
}

/// The non-empty lines of the listing after its heading, without the closing legend.
std::vector<std::string> bridge_lines(const std::string& print) {
    std::vector<std::string> lines;
    // If the heading is absent, find returns npos and substr throws std::out_of_range, which fails
    // the test.
    std::istringstream in(print.substr(print.find("          Number of atoms from polar side chains")));
    for (std::string line; std::getline(in, line);) {
        // The listing ends at the legend, at the echo of input commands, or at a line holding only
        // "1", whichever comes first.
        if (line.find("A * represents") != std::string::npos || line.find("Listing of input commands") != std::string::npos ||
            line == "1")
            break;
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// The crystal case uses space group 19 and the 4.5 cut-off given by COOR SA. Its listing must
// match the reference file line for line.
TEST(SaltBridges, OneCbsInItsCrystalAsAnIndependentListing) {
    // Fixture: zu/tests/data/salt_bridges_reference.py (numpy).
    std::filesystem::copy_file(data / "1cbs_protein.pdb", "1cbs_protein.pdb");
    Session run;
    std::istringstream job(
        "CELL 45.65 47.56 77.61 90 90 90\nSYMM 19\nCOOR FO PDB\nCOOR IN 1cbs_protein.pdb\nCOOR SA 4.5\nSTOP\n");
    // run_zu returns 0 when the job ends normally; otherwise the log is shown with the failure.
    ASSERT_EQ(run_zu(run.state, job), 0) << run.log();
    const std::string print = run.print_file();
    EXPECT_NE(print.find("          Distance cut-off for selecting residues    4.5\n"), std::string::npos);
    EXPECT_NE(print.find("\n          A * represents a residue from a symmetry-related molecule\n"), std::string::npos);
    std::ifstream file(data / "1cbs_salt_bridges_reference.txt");
    std::vector<std::string> expected;
    // Empty lines are dropped here as bridge_lines drops them, so blank spacing does not matter.
    for (std::string line; std::getline(file, line);)
        if (!line.empty()) expected.push_back(line);
    EXPECT_EQ(bridge_lines(print), expected);
}

TEST(SaltBridges, ResidueOnATwoFoldPairsWithItsOwnImage) {
    // P2 (-x, y, -z), cell 20 A: LYS 5 NZ 2 A from its image across the axis; ASP 9 and ASP 12
    // 3 A apart pair as well (no charge rule); SER 3 OG is near LYS 5.
    Session run;
    // Coordinates are fractional. NZ at x 0.05 has its image at -0.05, which is 0.1 of 20 A,
    // giving the 2.00* self-pair. The ASP CG atoms differ by 0.15 in y, which is 3.00 A.
    crystal(run, "20 20 20", "3",
            {side_chain("LYS", "NZ", "5", {0.05f, 0.3f, 0.0f}), side_chain("LYS", "CE", "5", {0.1f, 0.3f, 0.0f}),
             side_chain("SER", "OG", "3", {0.05f, 0.4f, 0.0f}), side_chain("ASP", "CG", "9", {0.5f, 0.5f, 0.25f}),
             side_chain("ASP", "CG", "12", {0.5f, 0.65f, 0.25f})});
    sltbrg(run.state);
    const std::string print = run.print_file();
    EXPECT_EQ(bridge_lines(print),
              (std::vector<std::string>{
                  "          Number of atoms from polar side chains        4",
                  "          Number of atoms after symmetry expansion      8",
                  "              1  LYS 5    | LYS 5       2.00*",
                  "                            SER 3       2.00    2.83 ",
                  "                            SER 3       2.83    2.00*",
                  "              2  ASP 9    | ASP 12      3.00 ",
              }));
    EXPECT_NE(print.find("A * represents a residue from a symmetry-related molecule"), std::string::npos);
    // The cut-off is stored squared: 5 * 5 = 25.
    EXPECT_FLOAT_EQ(run.state.corman.sbcut, 25.0f);  // the default 5, squared
}

TEST(SaltBridges, InP1NoImagesNoMarksNoLegendAndTheDefaultCutOff) {
    Session run;
    // HIS CG is not counted, so four atoms give three polar ones. P1 has one operator, so
    // expansion keeps 3. GLU CD and ARG CZ differ by 0.2 in y, which is 4.00 A, and HIS NE2 lies
    // midway, 2.00 A from each.
    crystal(run, "20 20 20", "1",
            {side_chain("GLU", "CD", "1", {0.1f, 0.1f, 0.1f}), side_chain("ARG", "CZ", "2", {0.1f, 0.3f, 0.1f}),
             side_chain("HIS", "NE2", "3", {0.1f, 0.2f, 0.1f}), side_chain("HIS", "CG", "3", {0.1f, 0.2f, 0.1f})});
    sltbrg(run.state);
    const std::string print = run.print_file();
    EXPECT_NE(print.find("          Distance cut-off for selecting residues    5.0\n"), std::string::npos);
    EXPECT_EQ(bridge_lines(print), (std::vector<std::string>{
                                       "          Number of atoms from polar side chains        3",
                                       "          Number of atoms after symmetry expansion      3",
                                       "              1  GLU 1    | ARG 2       4.00 ",
                                       "                            HIS 3       2.00    2.00 ",
                                   }));
    // With no images there are no asterisks, and the legend is left out.
    EXPECT_EQ(print.find("A * represents"), std::string::npos);
}

TEST(SaltBridges, EmptyMoleculeListsNothingAfterAWarning) {
    Session run;
    crystal(run, "20 20 20", "1", {});
    const std::string before = run.print_file();
    // The print file must not change, and the cut-off stays 0 because nothing was tested.
    EXPECT_FALSE(sltbrg(run.state));  // nothing listed: the run ends with status 1
    EXPECT_EQ(run.print_file(), before);
    EXPECT_EQ(run.terminal.str(), " SLTBRG> *Warning* No atoms in molecule # 1: no salt bridges to test\n");
    EXPECT_FLOAT_EQ(run.state.corman.sbcut, 0.0f);
}

}  // namespace
}  // namespace zu

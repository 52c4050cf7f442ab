// Tests of the parts of the rotation-function-driven search: the solution codes, the merging of
// equivalent solutions, the packing test's limit, the peak file's header and the reader of refined
// models.
#include "zu/searches/rotation_search.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "zu/crystal/cells.hpp"
#include "zu/driver.hpp"
#include "zu/crystal/symmetry.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::fatal_lines;
using testing::Session;

const std::filesystem::path data = ZU_TEST_DATA;

void crystal(Session& run, const std::string& cell, const std::string& group) {
    run.commands({"CELL " + cell, "SYMM " + group});
    spgsym(run.state);
    run.terminal.str("");
}

Atom make_atom(const std::string& name, Fractional xyz) {
    Atom atom;
    atom.name = fixed_text(name, 4);
    atom.residue = "ALA ";
    atom.number = "1   ";
    atom.xyz = xyz;
    return atom;
}

SolutionRow row_at(real cc, Fractional t, std::array<real, 3> angles) {
    SolutionRow row;
    row.cc = cc;
    row.r = 50.0f;
    row.translation = t;
    row.angles = angles;
    return row;
}

TEST(SolutionCode, PeakAndOrientationRoundTrip) {
    EXPECT_EQ(solution_code(40, 1000), 41040.5f);
    EXPECT_EQ(decode_solution(41040.5f), (std::array<int, 2>{40, 1000}));
    EXPECT_EQ(decode_solution(solution_code(1, 1)), (std::array<int, 2>{1, 1}));
    EXPECT_EQ(decode_solution(solution_code(7, 0)), (std::array<int, 2>{7, 0}));
}

TEST(Rfmerg, TwoAngstromAndSixDegrees) {
    // Cell edges of 100 A: 0.019 is 1.9 A, 0.021 is 2.1 A. Orientations ZYZ (a, 0, 0) differ by a
    // degrees.
    struct Case {
        const char* what;
        Fractional second;
        real turn;
        bool merged;
    };
    const Case cases[] = {
        {"1.9 A and 5 degrees apart", {0.119f, 0.1f, 0.1f}, 5.0f, true},
        {"2.1 A apart", {0.121f, 0.1f, 0.1f}, 5.0f, false},
        {"1.5 A along two axes (2.1 A in all)", {0.115f, 0.115f, 0.1f}, 0.0f, false},
        {"7 degrees apart", {0.1f, 0.1f, 0.1f}, 7.0f, false},
        {"a lattice translation away", {1.1f, 0.1f, -0.9f}, 0.0f, true},
    };
    for (const Case& c : cases) {
        Session run;
        crystal(run, "100 100 100", "1");
        std::vector<SolutionRow> rows(4);
        rows[0] = row_at(50.0f, {0.1f, 0.1f, 0.1f}, {0.0f, 0.0f, 0.0f});
        rows[2] = row_at(40.0f, c.second, {c.turn, 0.0f, 0.0f});
        rfmerg(run.state, rows);
        EXPECT_EQ(rows[0].cc, 50.0f) << c.what;  // the earlier row always survives
        EXPECT_EQ(rows[2].holds_solution(), !c.merged) << c.what;
    }
}

TEST(Rfmerg, DifferenceOfNinetyEightHundredthsIsMinusTwo) {
    // 0.99 - 0.01 = 0.98 counts as -0.02: 1 A in a 50 A cell, merged; 0.945 (-0.055, 2.75 A) is
    // not.
    Session run;
    crystal(run, "50 50 50", "1");
    std::vector<SolutionRow> rows{row_at(50.0f, {0.99f, 0.5f, 0.5f}, {10.0f, 20.0f, 30.0f}),
                                  row_at(40.0f, {0.01f, 0.5f, 0.5f}, {10.0f, 20.0f, 30.0f}),
                                  row_at(30.0f, {0.045f, 0.5f, 0.5f}, {10.0f, 20.0f, 30.0f})};
    rfmerg(run.state, rows);
    EXPECT_TRUE(rows[0].holds_solution());
    EXPECT_FALSE(rows[1].holds_solution());
    EXPECT_TRUE(rows[2].holds_solution());
}

TEST(Rfmerg, AnEmptyRowDeletesNothing) {
    Session run;
    crystal(run, "100 100 100", "1");
    std::vector<SolutionRow> rows(3);
    rows[0].translation = {0.2f, 0.2f, 0.2f};  // empty: its scores are -9999
    rows[1] = row_at(40.0f, {0.2f, 0.2f, 0.2f}, {0.0f, 0.0f, 0.0f});
    rfmerg(run.state, rows);
    EXPECT_TRUE(rows[1].holds_solution());
}

TEST(Rfmerg, PolarAnglesCompareTheirRotations) {
    Session run;
    crystal(run, "100 100 100", "1");
    run.state.angtip.srchty = "P";
    std::vector<SolutionRow> rows{row_at(50.0f, {0.1f, 0.1f, 0.1f}, {30.0f, 60.0f, 100.0f}),
                                  row_at(40.0f, {0.1f, 0.1f, 0.1f}, {30.0f, 60.0f, 105.0f}),
                                  row_at(30.0f, {0.1f, 0.1f, 0.1f}, {30.0f, 60.0f, 120.0f})};
    rfmerg(run.state, rows);
    EXPECT_FALSE(rows[1].holds_solution());
    EXPECT_TRUE(rows[2].holds_solution());
}

/// Six C-alpha atoms of the searched molecule 20 A apart along x in a 100 A P1 cell, and a fixed
/// molecule with one atom 2 A from each of the first `close` of them.
int contacts_with(int close, int searched_atoms = 6) {
    Session run;
    crystal(run, "100 100 100", "1");
    run.commands({"FUNC DCUT 3.0 2"});
    std::vector<Atom> searched, fixed;
    for (int a = 0; a < searched_atoms; ++a) searched.push_back(make_atom("CA", {0.1f * static_cast<real>(a), 0.5f, 0.5f}));
    for (int a = 0; a < close; ++a) fixed.push_back(make_atom("CA", {0.1f * static_cast<real>(a), 0.52f, 0.5f}));
    Molecule& r = run.state.atmdat.molecules[0];
    r.atoms = searched;
    r.natom = searched_atoms;
    r.molflg = 'R';
    Molecule& t = run.state.atmdat.molecules[1];
    t.atoms = fixed;
    t.natom = close;
    t.molflg = close > 0 ? 'T' : 'U';
    const RepresentativeAtoms atoms = rfcart(run.state, 0);
    return rfpack(run.state, atoms, 0, {0.0f, 0.0f, 0.0f});
}

TEST(Rfpack, AllowedContactsPassOneMoreRejects) {
    EXPECT_EQ(contacts_with(0), 0);
    EXPECT_EQ(contacts_with(2), 2);  // m = 2: accepted
    EXPECT_EQ(contacts_with(3), 3);  // m + 1: rejected
    EXPECT_EQ(contacts_with(5), 3);  // counting stops once past m
    // Five representative atoms or fewer: never rejected.
    EXPECT_EQ(contacts_with(5, 5), 0);
}

TEST(Rfpack, SymmetryCopiesCount) {
    // P21 along b in a 100 A cell: the copy (-x, y + 1/2, -z) of the atom at (0.3, 0.1, 0.3) lies
    // at (0.7, 0.6, 0.7), 1 A from the sixth atom. Each pair is looked at once (from the earlier
    // atom), so the pair counts one contact.
    for (const int m : {1, 2}) {
        Session run;
        crystal(run, "100 100 100", "4");
        run.commands({"FUNC DCUT 3.0 " + std::to_string(m)});
        std::vector<Atom> searched;
        for (int a = 0; a < 5; ++a) searched.push_back(make_atom("CA", {0.3f + 0.05f * static_cast<real>(a), 0.1f, 0.3f}));
        searched.push_back(make_atom("CA", {0.7f, 0.61f, 0.7f}));
        Molecule& r = run.state.atmdat.molecules[0];
        r.atoms = searched;
        r.natom = 6;
        r.molflg = 'R';
        const RepresentativeAtoms atoms = rfcart(run.state, 0);
        ASSERT_EQ(atoms.searched.size(), 6u);
        EXPECT_EQ(rfpack(run.state, atoms, 0, {0.0f, 0.0f, 0.0f}), 1);
        // Moved by a whole cell the placement is the same.
        EXPECT_EQ(rfpack(run.state, atoms, 0, {1.0f, -1.0f, 2.0f}), 1);
    }
}

/// The contacts of rfpack counted the plain way: every pair, every shift, every operator.
int brute_force_contacts(const State& state, const std::vector<Fractional>& searched,
                         const std::vector<Fractional>& fixed, const Fractional& t) {
    const real d = state.slimtz.contact_distance;
    const auto& cell = state.celdim.cell;
    const auto close = [&](Fractional diff) {
        for (std::size_t k = 0; k < 3; ++k)
            if (!(std::abs(diff[k]) < 1.5f * d / cell[k])) return false;
        return gtdist(state.celdim, diff, d * d) <= d * d;
    };
    std::vector<Fractional> all;
    for (const auto& x : searched) all.push_back({x[0] + t[0], x[1] + t[1], x[2] + t[2]});
    all.insert(all.end(), fixed.begin(), fixed.end());
    int n = 0;
    for (std::size_t p = 0; p < searched.size(); ++p)
        for (std::size_t q = p + 1; q < searched.size(); ++q)
            for (int s1 = -1; s1 <= 1; ++s1)
                for (int s2 = -1; s2 <= 1; ++s2)
                    for (int s3 = -1; s3 <= 1; ++s3)
                        if ((s1 || s2 || s3) && close({all[p][0] + s1 - all[q][0], all[p][1] + s2 - all[q][1],
                                                       all[p][2] + s3 - all[q][2]}))
                            ++n;
    for (std::size_t p = 0; p < searched.size(); ++p)
        for (const SymmetryOperation& op : symmetry_operations(state.spgcym)) {
            const Fractional y = op.image(all[p]);
            for (std::size_t q = op.is_identity() ? searched.size() : p; q < all.size(); ++q) {
                if (op.s == 1 && q == p) continue;
                if (close(reduce_to_nearest_image({y[0] - all[q][0], y[1] - all[q][1], y[2] - all[q][2]}))) ++n;
            }
        }
    return n;
}

TEST(Rfpack, CountsAsEveryPairWouldInP212121WithAFixedMolecule) {
    // Random C-alpha atoms (a fixed pseudo-random sequence) in a small P212121 cell, so that
    // there are many contacts of every kind; the allowed number is high enough that the count
    // runs to its end.
    Session run;
    crystal(run, "30 34 38", "19");
    run.commands({"FUNC DCUT 4.0 99"});
    unsigned seed = 12345;
    const auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<real>((seed >> 8) % 10000) / 10000.0f;
    };
    std::vector<Atom> searched, fixed;
    std::vector<Fractional> searched_xyz, fixed_xyz;
    for (int a = 0; a < 30; ++a) {
        searched_xyz.push_back({0.3f * next(), 0.3f * next(), 0.3f * next()});
        searched.push_back(make_atom("CA", searched_xyz.back()));
    }
    for (int a = 0; a < 20; ++a) {
        fixed_xyz.push_back({next(), next(), next()});
        fixed.push_back(make_atom("CA", fixed_xyz.back()));
    }
    Molecule& r = run.state.atmdat.molecules[0];
    r.atoms = searched;
    r.natom = 30;
    r.molflg = 'R';
    Molecule& t = run.state.atmdat.molecules[2];
    t.atoms = fixed;
    t.natom = 20;
    t.molflg = 'T';
    const RepresentativeAtoms atoms = rfcart(run.state, 0);
    ASSERT_EQ(atoms.searched.size(), 30u);
    ASSERT_EQ(atoms.fixed.size(), 20u);
    int total = 0;
    for (int trial = 0; trial < 20; ++trial) {
        const Fractional shift{next() * 2.0f - 0.5f, next(), next()};
        const int expected = brute_force_contacts(run.state, searched_xyz, fixed_xyz, shift);
        total += expected;
        EXPECT_EQ(rfpack(run.state, atoms, 0, shift), std::min(expected, 100)) << trial;
    }
    EXPECT_GT(total, 20);  // the placements do make contacts
}

TEST(PeakFile, HeaderSettingsAsATable) {
    struct Case {
        std::string header;
        std::string srchty, eulcon, polcon, orthcd;
    };
    const Case cases[] = {
        {"STOP\n", "E", "ZYZ", "XZK", "AXABZ"},
        {"EULER ZXZ\nSTOP\n", "E", "ZXZ", "XZK", "AXABZ"},
        {"SANGLE P\npolar xyk\nSTOP\n", "P", "ZYZ", "XYK", "AXABZ"},
        {"ORTHOGONAL BYBCX\nSTOP\n", "E", "ZYZ", "XZK", "BYBCX"},
        // A second word of the wrong length, a short first word, 0000 and unknown words: ignored.
        {"EULER ZYXZ\nORTH AXAB\nPOLA XZ\nEUL ZXZ\n0000 SANG P\nTITLE of the file\n\nSTOP\n", "E", "ZYZ", "XZK",
         "AXABZ"},
        // The first four characters decide: STOPPED ends the header too, and what follows is an
        // orientation line (two words: passed over).
        {"SANG P\nSTOPPED here\nEULE ZXZ\n", "P", "ZYZ", "XZK", "AXABZ"},
    };
    for (const Case& c : cases) {
        Session run;
        std::istringstream file(c.header + "10 20 30\n");
        const PeakFile peaks = read_peak_file(run.state, file);
        EXPECT_EQ(run.state.angtip.srchty, c.srchty) << c.header;
        EXPECT_EQ(run.state.angtip.eulcon, c.eulcon) << c.header;
        EXPECT_EQ(run.state.angtip.polcon, c.polcon) << c.header;
        EXPECT_EQ(run.state.angtip.orthcd, c.orthcd) << c.header;
        EXPECT_EQ(peaks.orientations.size(), 1u) << c.header;
        EXPECT_EQ(run.log(), "") << "the peak file is read silently";
    }
}

TEST(PeakFile, OrientationLines) {
    Session run;
    std::istringstream file("STOP\nCOMMENT 1 2 3\n 1 2\n\n 10.5 -20 3E1 extra words\ncomm 4 5 6\n 7 8 9\n");
    const PeakFile peaks = read_peak_file(run.state, file);
    ASSERT_EQ(peaks.orientations.size(), 2u);
    EXPECT_EQ(peaks.orientations[0], (std::array<real, 3>{10.5f, -20.0f, 30.0f}));
    EXPECT_EQ(peaks.orientations[1], (std::array<real, 3>{7.0f, 8.0f, 9.0f}));
}

TEST(PeakFile, ErrorsAndLimits) {
    {
        Session run;
        // Without its STOP line the file says what it lacks and where the line goes.
        std::istringstream file("EULE ZYZ\n10 20 30\n");
        EXPECT_EQ(fatal_lines([&] { read_peak_file(run.state, file); }),
                  (std::vector<std::string>{
                      " RFPKIN> *Fatal* Error reading the RF peak file rf.map",
                      " RFPKIN> The file has no STOP line: the orientations follow a line STOP that ends the header",
                      " RFPKIN> Put a line STOP after the header lines (EULE, ORTH, POLA, SANG) and before the first "
                      "orientation",
                      " PROGRAM ABORT"}));
    }
    {
        Session run;
        std::string text = "STOP\n";
        for (int i = 0; i < 1001; ++i) text += "1 2 3\n";
        std::istringstream file(text);
        const PeakFile peaks = read_peak_file(run.state, file);
        EXPECT_EQ(peaks.orientations.size(), 1000u);
        EXPECT_TRUE(peaks.too_many);
        EXPECT_EQ(run.log(), " RFPKIN> *Warning* Too many RF peaks, skipping...\n");
    }
}

// An angle that does not read ends the run naming the file, the record and the angle, as the
// file's other errors do. Regression: the number reader's bare "RRREAD> *Fatal* Unrecognized
// character in number  > 6X.00".
TEST(PeakFile, AnglesThatDoNotReadNameTheFileAndRecord) {
    struct Case {
        std::string line;  // record 4, after "EULE ZYZ", "STOP" and an orientation
        std::string problem;
    };
    const std::string rule = ", does not read as a number (digits, a sign, a decimal point and an exponent E only)";
    const std::string precision = ": the value is beyond single precision";
    const Case cases[] = {
        {" 40.00  6x.00 60.00", "Record 4: angle 2, \"6X.00\"" + rule},
        {std::string(" 40.00 50.00 6") + '\0' + ".00", "Record 4: angle 3, \"6" + std::string(1, '\0') + ".00\"" + rule},
        {"abc 50 60", "Record 4: angle 1, \"ABC\"" + rule},
        {" 40.00 1E2.5 60", "Record 4: angle 2, \"1E2.5\"" + rule},   // a decimal point in the exponent
        // A number beyond single precision is said to be so, not to hold a character that is no
        // part of a number (regression: the rule above was given for "1.0E+39").
        {" 40.00 50.00 1E99", "Record 4: angle 3, \"1E99\"" + precision},
        {" 1.0E+39 50.00 60", "Record 4: angle 1, \"1.0E+39\"" + precision},
        {" 40.00 -4.5E38 60", "Record 4: angle 2, \"-4.5E38\"" + precision},
        {" 40.00 50.00 1E99999999999", "Record 4: angle 3, \"1E99999999999\"" + precision},
    };
    for (const Case& c : cases) {
        Session run;
        std::istringstream file("EULE ZYZ\nSTOP\n 10.00 20.00 30.00\n" + c.line + "\n 70 80 90\n");
        EXPECT_EQ(fatal_lines([&] { read_peak_file(run.state, file); }),
                  (std::vector<std::string>{" RFPKIN> *Fatal* Error reading the RF peak file rf.map", " RFPKIN> " + c.problem,
                                            " RFPKIN> Mend the record and run the job again", " PROGRAM ABORT"}))
            << c.line;
        EXPECT_EQ(run.log(), "") << c.line;
    }
}

// A file cut inside its last orientation line, without the line end, must not give an angle with
// its last digits lost; a last line with its line end, or with a blank or a word after its third
// angle, reads.
TEST(PeakFile, LastLineCutInsideTheThirdAngle) {
    struct Case {
        std::string text;
        std::size_t orientations;  // read when the file is taken
        std::string cut;           // the fatal's record line, when refused
    };
    const Case cases[] = {
        {"STOP\n120.00  40.00 300.00\n120.00  40.00 3", 0, " RFPKIN> Record 3: the file ends at column 15, in or right after the third angle, without a line end: the "
         "angle may be cut short"},
        {"STOP\n120.00  40.00 300.00", 0, " RFPKIN> Record 2: the file ends at column 20, in or right after the third "
         "angle, without a line end: the angle may be cut short"},
        {"STOP\n120.00  40.00 3\n", 1, ""},
        {"STOP\n120.00  40.00 300.00 ", 1, ""},
        {"STOP\n120.00  40.00 300.00 1000.0", 1, ""},
        {"STOP\n120.00  40.00 300.00\r\n", 1, ""},
        // Cut inside the first or second angle, without a line end.
        {"STOP\n120.00  40.00 300.00\n10.00  40", 0, " RFPKIN> Record 3: the file ends at column 9, without a line "
         "end, after 2 of the 3 angles: the line is cut short"},
        {"STOP\n120.00  40.0", 0, " RFPKIN> Record 2: the file ends at column 12, without a line end, after 2 of the "
         "3 angles: the line is cut short"},
        {"STOP\n120.00  40.00 300.00\n-", 0, " RFPKIN> Record 3: the file ends at column 1, without a line end, "
         "after 1 of the 3 angles: the line is cut short"},
        {"STOP\n120.00  40.00 300.00\n 1", 0, " RFPKIN> Record 3: the file ends at column 2, without a line end, "
         "after 1 of the 3 angles: the line is cut short"},
        // One or two words with a line end, or not numbers: passed over as before.
        {"STOP\n120.00  40.00 300.00\n10.00  40\n", 1, ""},
        {"STOP\n120.00  40.00 300.00\nEND", 1, ""},
        {"STOP\n120.00  40.00 300.00\nCOMM 1", 1, ""},
        {"STOP\n120.00  40.00 300.00\nCOMMENT 1 2 3", 1, ""},
    };
    for (const Case& c : cases) {
        Session run;
        std::istringstream file(c.text);
        if (c.cut.empty()) {
            EXPECT_EQ(read_peak_file(run.state, file).orientations.size(), c.orientations) << c.text;
        } else {
            EXPECT_EQ(fatal_lines([&] { read_peak_file(run.state, file); }),
                      (std::vector<std::string>{" RFPKIN> *Fatal* Error reading the RF peak file rf.map", c.cut,
                                                " RFPKIN> End the last line if the file is whole; copy the file "
                                                "again if it was cut",
                                                " PROGRAM ABORT"}))
                << c.text;
        }
    }
}

std::string atom_record(const std::string& record, const std::string& name, double x) {
    char line[100];
    std::snprintf(line, sizeof line, "%-6s%5d %-4s ALA A   1    %8.3f%8.3f%8.3f  1.00 20.00           C", record.c_str(), 1,
                  name.c_str(), x, 2.0, 3.0);
    return line;
}

/// A P1 crystal of cell 10 10 10 whose models are read as PDB records, its terminal cleared.
void ready_for_pdb_models(Session& run) {
    crystal(run, "10 10 10", "1");
    run.commands({"COOR FO PDB"});
    gtomdm(run.state, 1);
    run.terminal.str("");
}

TEST(RefinedModels, ModelsEndAtTerAndRemarksAfterAtoms) {
    Session run;
    ready_for_pdb_models(run);
    std::ostringstream text;
    text << "REMARK before any atom\n"
         << atom_record("ATOM", " CA ", 1.0) << "\n"
         << atom_record("ATOM", " HA ", 1.0) << "\n"   // hydrogens are not read
         << atom_record("HETATM", "HB", 1.0) << "\n"
         << atom_record("hetatm", " O  ", 3.0) << "\n"
         << "TER\n"
         << "REMARK between the models\n"
         << atom_record("ATOM", " N  ", 5.0) << "\n"
         << "REMARK ends the second model\n"
         << atom_record("ATOM", " C  ", 7.0) << "\n"
         << "END\n";
    std::istringstream file(text.str());
    std::vector<std::vector<std::string>> names;
    std::vector<Fractional> centres;
    const int count = read_refined_models(run.state, file, [&](RefinedModel& model) {
        std::vector<std::string> list;
        for (const Atom& atom : model.atoms) list.push_back(atom.name);
        names.push_back(list);
        centres.push_back(model.centre);
    });
    EXPECT_EQ(count, 3);
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], (std::vector<std::string>{"CA  ", "O   "}));
    EXPECT_EQ(names[1], (std::vector<std::string>{"N   "}));
    EXPECT_EQ(names[2], (std::vector<std::string>{"C   "}));
    EXPECT_NEAR(centres[0][0], 0.2f, 1e-6f);
    EXPECT_NEAR(centres[0][1], 0.2f, 1e-6f);
    EXPECT_EQ(run.log(), "");
}

// What closes a refined model besides TER: an END after atoms (two PDB files joined are two
// models; regression: they were read as one), never ENDMDL, and MODEL records inside one model
// are named. The first word of a record decides, in capitals or not.
TEST(RefinedModels, RecordsThatCloseAModel) {
    const std::string a = atom_record("ATOM", " CA ", 1.0) + "\n";
    const std::string b = atom_record("ATOM", " N  ", 5.0) + "\n";
    const std::string spans =
        " RFPCTF> *Warning* Refined model 1 of file rf.map (the records up to its TER, END or REMARK) spans 2 MODEL "
        "records: their atoms are read as one molecule\n"
        " RFPCTF> Put a TER after the atoms of each MODEL to search each one as a model of its own\n";
    struct Case {
        std::string name;
        std::string file;
        std::vector<std::size_t> atoms;  // of each model handed on
        std::string log;
    };
    const Case cases[] = {
        {"two files joined, each closed by END", a + "END\n" + b + "END\n", {1, 1}, ""},
        {"three atoms, two files", a + a + "END\n" + b + "END\n", {2, 1}, ""},
        {"TER then END closes once", a + "TER\n" + b + "TER\nEND\n", {1, 1}, ""},
        {"END before any atom", "END\n" + a + "TER\n", {1}, ""},
        {"end in lower case, blanks after it", a + "end   \n" + b, {1, 1}, ""},
        {"ENDMDL closes no model", "MODEL        1\n" + a + "ENDMDL\nMODEL        2\n" + b + "ENDMDL\nEND\n", {2},
         spans},
        {"each MODEL ended by TER", "MODEL        1\n" + a + "TER\nENDMDL\nMODEL        2\n" + b + "TER\nENDMDL\n",
         {1, 1}, ""},
    };
    for (const Case& c : cases) {
        Session run;
        ready_for_pdb_models(run);
        std::istringstream file(c.file);
        std::vector<std::size_t> atoms;
        read_refined_models(run.state, file, [&](RefinedModel& model) { atoms.push_back(model.atoms.size()); });
        EXPECT_EQ(atoms, c.atoms) << c.name;
        EXPECT_EQ(run.log(), c.log) << c.name;
    }
}

TEST(RefinedModels, StopAfterModelThousand) {
    Session run;
    ready_for_pdb_models(run);
    std::string text;
    for (int m = 0; m < 1002; ++m) text += atom_record("ATOM", " CA ", 1.0) + "\nTER\n";
    std::istringstream file(text);
    int searched = 0;
    EXPECT_EQ(read_refined_models(run.state, file, [&](RefinedModel&) { ++searched; }), 1000);
    EXPECT_EQ(searched, 1000);
    EXPECT_EQ(run.log(), " RFPCTF> *Warning* More than 1000 models: the later models are not searched\n");
}

TEST(RefinedModels, ReadingWritesNothingAndTheEndIsReportedAfterwards) {
    // The reader only says how it ended; the warning or fatal error comes when the caller asks for
    // it, after the models read were searched. A model with too many atoms is not handed on.
    struct Case {
        std::string name;
        int models;           // one-atom models before
        int crowded_atoms;    // atoms of a last model (0: none)
        struct {
            int models;
            bool too_many_models;
            bool too_many_atoms;
        } expected;  // what the read's end says
        std::vector<std::string> fatal;  // the fatal error's lines (empty: none)
        std::string warning;
    };
    const Case cases[] = {
        {"ends at the end of the file", 3, 0, {3, false, false}, {}, ""},
        {"model 1001", 1001, 0, {1000, true, false}, {},
         " RFPCTF> *Warning* More than 1000 models: the later models are not searched\n"},
        {"a model of 40000 atoms is read", 2, max_model_atoms, {3, false, false}, {}, ""},
        {"a model of 40001 atoms ends the run", 2, max_model_atoms + 1, {2, false, true},
         {" RFPCTF> *Fatal* Number of atoms exceeded the maximum of 40000", " PROGRAM ABORT"}, ""},
    };
    for (const Case& c : cases) {
        Session run;
        ready_for_pdb_models(run);
        std::string text;
        for (int m = 0; m < c.models; ++m) text += atom_record("ATOM", " CA ", 1.0) + "\nTER\n";
        for (int a = 0; a < c.crowded_atoms; ++a) text += atom_record("ATOM", " CA ", 1.0) + "\n";
        std::istringstream file(text);
        int handed = 0;
        const RefinedModelsRead read = read_refined_model_records(run.state, file, [&](RefinedModel&) { ++handed; });
        EXPECT_EQ(read.models, c.expected.models) << c.name;
        EXPECT_EQ(handed, c.expected.models) << c.name;
        EXPECT_EQ(read.too_many_models, c.expected.too_many_models) << c.name;
        EXPECT_EQ(read.too_many_atoms, c.expected.too_many_atoms) << c.name;
        EXPECT_EQ(run.log(), "") << c.name;
        if (c.fatal.empty()) {
            report_refined_models_end(run.state, read);
            EXPECT_EQ(run.log(), c.warning) << c.name;
        } else {
            EXPECT_EQ(fatal_lines([&] { report_refined_models_end(run.state, read); }), c.fatal) << c.name;
        }
    }
}

// A refined model's coordinate that no crystal holds ends the reading naming the file and its
// record, counted in the whole file, also when the model's records were sifted for the atom limit.
TEST(RefinedModels, CoordinatesBeyondAnyCrystalEndTheReading) {
    struct Case {
        std::string name;
        int others;  // unreadable records between the far atom and the first of its model (more
                     // than the atom limit: the model's records are sifted at once)
    };
    const Case cases[] = {{"a short model", 2}, {"a model sifted for the atom limit", max_model_atoms + 2}};
    for (const Case& c : cases) {
        Session run;
        ready_for_pdb_models(run);
        run.commands({"FUNC RFFI refined.pdb"});
        std::string text = "REMARK models\n" + atom_record("ATOM", " CA ", 1.0) + "\nTER\n";
        text += atom_record("ATOM", " CA ", 1.0) + "\n";
        for (int r = 0; r < c.others; ++r) text += "ATOM      1  CA  ALA A   1       1.x00   2.000   3.000\n";
        std::string far = atom_record("ATOM", " CB ", 2.0);
        far.replace(30, 8, "1.0E+308");
        text += far + "\nTER\n";
        const std::string record = std::to_string(3 + c.others + 2);
        std::istringstream file(text);
        int searched = 0;
        EXPECT_EQ(fatal_lines([&] { read_refined_models(run.state, file, [&](RefinedModel&) { ++searched; }); }),
                  (std::vector<std::string>{" RFPCTF> *Fatal* Error reading coordinate file refined.pdb",
                                            " RFPCTF> Record " + record +
                                                ": the x coordinate lies beyond any crystal (larger than 100000)",
                                            " PROGRAM ABORT"}))
            << c.name;
        EXPECT_EQ(searched, 1) << c.name;
    }
}

TEST(RefinedModels, TheAtomLimitCountsOnlyRecordsThatHoldAtoms) {
    // A model's hydrogens and records that do not read are no atoms: a model of 40000 atoms
    // among them is read whole and the reading goes on; one atom more ends it. A one-atom model
    // follows the long one in each file.
    struct Case {
        std::string name;
        int atoms;        // C-alpha records of the long model
        int others;       // hydrogen and unreadable records, half before its atoms, half after
        int models;       // models handed on
        bool too_many;    // the reading ended at the long model
    };
    const Case cases[] = {
        {"40000 atoms among hydrogens and unreadable records", max_model_atoms, 10, 2, false},
        {"40000 atoms among more such records than atoms allowed", max_model_atoms, 2 * max_model_atoms, 2, false},
        {"40001 atoms among hydrogens and unreadable records", max_model_atoms + 1, 10, 0, true},
    };
    for (const Case& c : cases) {
        Session run;
        ready_for_pdb_models(run);
        std::string text;
        const auto add_others = [&](int count) {
            for (int r = 0; r < count; ++r)
                text += (r % 2 == 0 ? atom_record("ATOM", " HA ", 1.0)
                                    : "ATOM      1  CA  ALA A   1       1.x00   2.000   3.000") +
                        "\n";
        };
        add_others(c.others / 2);
        for (int a = 0; a < c.atoms; ++a) text += atom_record("ATOM", " CA ", 1.0) + "\n";
        add_others(c.others - c.others / 2);
        text += "TER\n" + atom_record("ATOM", " N  ", 5.0) + "\nTER\n";
        std::istringstream file(text);
        std::vector<std::size_t> sizes;
        const RefinedModelsRead read =
            read_refined_model_records(run.state, file, [&](RefinedModel& model) { sizes.push_back(model.atoms.size()); });
        EXPECT_EQ(read.models, c.models) << c.name;
        EXPECT_EQ(read.too_many_atoms, c.too_many) << c.name;
        if (c.models == 2) {
            EXPECT_EQ(sizes, (std::vector<std::size_t>{static_cast<std::size_t>(c.atoms), 1u})) << c.name;
        }
        EXPECT_EQ(run.log(), "") << c.name;
    }
}

/// The RFPE search of the P212121 crystal with the true angles between two decoys.
}  // namespace
}  // namespace zu

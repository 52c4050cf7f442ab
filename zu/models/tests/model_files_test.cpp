// Tests of zu's coordinate files: the four layouts in the three coordinate types, the PDB columns,
// the B rules, the permutation, residue numbers as text, scattering types and the fatal ends.
#include "zu/models/model_files.hpp"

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

// Writes `text` to `path`, replacing any file already there. The tests use it both for input files
// and for an "older file" whose survival shows that a refused write left it untouched.
void write_file(const std::filesystem::path& path, const std::string& text) {
    std::ofstream out(path);
    out << text;
}

std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

/// A PDB ATOM line built column by column.
std::string pdb_line(const std::string& record, const std::string& name, char alternate, const std::string& residue,
                     char chain, const std::string& number, char icode, double x, double y, double z, double b) {
    char coordinates[64];
    std::snprintf(coordinates, sizeof coordinates, "%8.3f%8.3f%8.3f%6.2f%6.2f", x, y, z, 1.0, b);
    // The pieces line up with the PDB columns: record 1-6, serial 7-11, blank 12, name 13-16,
    // alternate 17, residue 18-20, blank 21, chain 22, number 23-26, insertion code 27, three
    // blanks 28-30, then x, y, z in 31-54, occupancy fixed at 1.00 and B in 61-66.
    return record + "    1 " + name + alternate + residue + " " + chain + number + icode + "   " + coordinates + "\n";
}

/// Orthogonal distance in Angstrom between two fractional points of the crystal cell.
double distance(const State& state, const std::array<real, 3>& p, const std::array<real, 3>& q) {
    // gtdist is given the fractional difference p - q and its square root is taken, so the result
    // is a length in Angstrom in the cell's orthogonal frame. This is why an oblique cell can be
    // used to compare points.
    return std::sqrt(gtdist(state.celdim, {p[0] - q[0], p[1] - q[1], p[2] - q[2]}, 1e30f));
}

// Four atoms: two PRO backbone atoms, a THR oxygen with a negative x, and a chlorine HETATM.
// Residue numbers run from 1 to 1001 and B values from 12 to 45.5, so names, numbers and signs all
// get exercised.
const std::string source_atoms =
    pdb_line("ATOM  ", " N  ", ' ', "PRO", ' ', "   1", ' ', 18.202, 0.107, -3.581, 30.05) +
    pdb_line("ATOM  ", " CA ", ' ', "PRO", ' ', "   1", ' ', 17.306, 1.239, -3.262, 28.82) +
    pdb_line("ATOM  ", " OG1", ' ', "THR", ' ', " 102", ' ', -7.5, 21.25, 33.125, 45.5) +
    pdb_line("HETATM", "CL  ", ' ', "CL ", ' ', "1001", ' ', 3.0, -4.0, 5.0, 12.0);

// Each case reads the PDB source into molecule 1, writes it in the case's layout and type, and
// moves it to slot 2 with COOR ST 2. That leaves molecule 1 empty for the reread, so molecules[1]
// holds the original and molecules[0] holds what came back.
TEST(CoordinateFiles, EveryLayoutAndCoordinateTypeReadsBackWhatItWrote) {
    struct Case {
        std::string layout, type;
        double tolerance;  // Angstrom: the printed decimals
    };
    // Tolerances follow from the decimals written. A three-decimal Angstrom field errs at most
    // 0.0005 per axis, sqrt(3)*0.0005 = 0.0009 < 0.002. A three-decimal fraction errs 0.0005 edge,
    // 0.035 Angstrom on the 70 edge, hence 0.05. WH's five decimals shrink both by a hundred.
    const Case cases[] = {
        {"PDB", "OA", 0.002}, {"PDB", "DA", 0.002}, {"PDB", "DF", 0.05},  {"WH", "OA", 0.0001},
        {"WH", "DA", 0.0001}, {"WH", "DF", 0.001},  {"DIA", "OA", 0.002}, {"DIA", "DA", 0.002},
        {"DIA", "DF", 0.05},  {"USE", "OA", 0.002}, {"USE", "DA", 0.002}, {"USE", "DF", 0.05},
    };
    for (const auto& c : cases) {
        Session run;
        write_file(run.folder / "source.pdb", source_atoms);
        const std::string out = (run.folder / "written.dat").string();
        run.commands({"CELL 50 60 70 80 95 105", "MODE 50 60 70 80 95 105", "COOR FO PDB",
                      "COOR IN " + (run.folder / "source.pdb").string(), "COOR FO " + c.layout, "COOR TY " + c.type,
                      "COOR OU " + out, "COOR ST 2", "COOR IN " + out});
        const auto& original = run.state.atmdat.molecules[1].atoms;
        const auto& back = run.state.atmdat.molecules[0].atoms;
        ASSERT_EQ(back.size(), 4u) << c.layout << " " << c.type;
        for (std::size_t k = 0; k < back.size(); ++k) {
            EXPECT_LT(distance(run.state, original[k].xyz, back[k].xyz), c.tolerance) << c.layout << " " << c.type;
            // B is written with two decimals (f6.2 in PDB), so rounding moves it by at most 0.005.
            EXPECT_NEAR(original[k].b, back[k].b, 0.006) << c.layout << " " << c.type;
            EXPECT_EQ(original[k].name, back[k].name) << c.layout;
            EXPECT_EQ(original[k].number, back[k].number) << c.layout;
            // Only the first three characters are compared, since the PDB residue field has three
            // columns while the stored residue has four (see "ALA " below).
            EXPECT_EQ(original[k].residue.substr(0, 3), back[k].residue.substr(0, 3)) << c.layout;
        }
    }
}

TEST(CoordinateFiles, PdbColumnsThirteenToTwentySevenComeBack) {
    Session run;
    const std::string line = pdb_line("ATOM  ", " CA ", 'A', "ALA", 'A', "  12", 'A', 11.104, 13.207, 2.1, 12.0);
    write_file(run.folder / "one.pdb", line);
    const std::string out = (run.folder / "out.pdb").string();
    // With no COOR ST in between, COOR OU writes back exactly the molecule that was just read.
    run.commands({"CELL 40 50 60", "COOR FO PDB", "COOR IN " + (run.folder / "one.pdb").string(), "COOR OU " + out});
    const Atom& atom = run.state.atmdat.molecules[0].atoms.at(0);
    // The leading blank of " CA " is dropped and the alternate location A is kept as the name's
    // fourth character. The residue number is stored left-justified as text.
    EXPECT_EQ(atom.name, "CA A");
    EXPECT_EQ(atom.residue, "ALA ");
    EXPECT_EQ(atom.chain, 'A');
    EXPECT_EQ(atom.number, "12  ");
    EXPECT_EQ(atom.icode, 'A');
    const std::string written = read_file(out);
    // substr(12, 15) covers columns 13 to 27, from the atom name through the insertion code. This
    // checks that those fifteen columns are written exactly as they were read.
    EXPECT_EQ(written.substr(12, 15), line.substr(12, 15));
    EXPECT_EQ(written.substr(0, 4), "ATOM");
    EXPECT_EQ(written.substr(30, 24), line.substr(30, 24));  // x, y, z to three decimals
}

TEST(CoordinateFiles, AnEmptyMoleculeIsNotWrittenAndTheFileIsNamed) {
    // Nothing to write: a warning names the molecule and the file, and a file already there is
    // left as it was. Regression: COOR OU said nothing.
    Session run;
    const std::string out = (run.folder / "out.pdb").string();
    write_file(out, "an older file\n");
    write_file(run.folder / "one.pdb", pdb_line("ATOM  ", " CA ", ' ', "ALA", 'A', "  12", ' ', 1.0, 2.0, 3.0, 12.0));
    // The first COOR OU comes before any atom is read. The second comes after COOR ST 2 has
    // emptied molecule 1. Both must give the same warning, hence the search for a second
    // occurrence.
    run.commands({"CELL 40 50 60", "COOR FO PDB", "COOR OU " + out, "COOR IN " + (run.folder / "one.pdb").string(),
                  "COOR ST 2", "COOR OU " + out});
    const std::string warning = " ATMOUT> *Warning* Molecule #1 has no atoms: coordinate file " + out + " not written\n";
    const std::string log = run.log();
    const auto first = log.find(warning);
    ASSERT_NE(first, std::string::npos) << log;
    EXPECT_NE(log.find(warning, first + 1), std::string::npos) << log;  // before the IN and after the ST
    EXPECT_EQ(read_file(out), "an older file\n");
    EXPECT_EQ(run.print_file().find("Outputing molecule #1"), std::string::npos);
}

TEST(CoordinateFiles, NumbersTooWideForTheLayoutLeaveTheFileAsItWas) {
    // A number the layout's field cannot hold would be written as asterisks, and the file would
    // read back as no atoms: the warning names the atom, the number and the format, the file is
    // neither made nor changed, and the run will end with status 1. Regression: COOR TR 20000 0 0
    // then COOR OU wrote "********" for every coordinate, status 0.
    struct Case {
        std::vector<std::string> commands;  // after the model is read (PDB, OA, cell 40 50 60)
        std::string problem;                // after "Atom     1 (N PRO 1): its "; empty: written
    };
    // The PDB write format exactly as the warning prints it; the first four cases and the B case
    // expect it word for word.
    const std::string pdb = "(a,2x,i5,1x,a,a,a,a,a,a,3x,3f8.3,2f6.2)";
    const Case cases[] = {
        {{"COOR TR 20000 0 0"}, "x coordinate does not fit format " + pdb},
        {{"COOR TR 9000 0 0"}, ""},  // 9018.202 fills the eight columns
        {{"COOR TR 0 0 -9000"}, "z coordinate does not fit format " + pdb},  // -9003.581
        {{"COOR TR 0 0 -996"}, ""},                                          // -999.581
        {{"COOR TR 10000 0 0", "COOR FO WH"}, "x coordinate does not fit format (3x, a, a, a, 4f10.5)"},
        {{"CELL 2000 2000 2000", "COOR TR 600 0 0 DF", "COOR FO DIA", "COOR TY DA"},
         "x coordinate does not fit format (4f10.3, 25x, a, a, 3x, a)"},
        {{"COOR TR 0 10000 0", "COOR FO USE (3a4, 3f6.1, f5.1)"}, "y coordinate does not fit format (3a4, 3f6.1, f5.1)"},
        // A temperature factor of 1234.5 read from a WH file is too wide for the PDB field.
        {{"COOR ST 2", "COOR FO WH", "COOR IN @WH@", "COOR FO PDB"}, "B value does not fit format " + pdb},
    };
    for (const Case& c : cases) {
        Session run;
        write_file(run.folder / "one.pdb", pdb_line("ATOM  ", " N  ", ' ', "PRO", ' ', "   1", ' ', 18.202, 0.107, -3.581, 30.05));
        write_file(run.folder / "one.wh", "   PRO 1   N     18.20200   0.10700  -3.58100 1234.50000\n");
        const std::string out = (run.folder / "out.dat").string();
        write_file(out, "an older file\n");
        run.commands({"CELL 40 50 60", "COOR FO PDB", "COOR IN " + (run.folder / "one.pdb").string()});
        // Commands run one at a time after the PDB read. The @WH@ token is swapped for the WH
        // file's path, which only exists once the session folder does.
        for (std::string command : c.commands) {
            if (const auto at = command.find("@WH@"); at != std::string::npos)
                command.replace(at, 4, (run.folder / "one.wh").string());
            run.commands({command});
        }
        // Empties the captured terminal so the log holds only the COOR OU exchange. The exact
        // comparison of the whole log below depends on this.
        run.terminal.str("");
        run.commands({"COOR OU " + out});
        const std::string log = run.log();
        SCOPED_TRACE(c.commands.front() + "\n" + log);
        // An empty problem means every number fits. So there is no warning and no asterisk, the
        // older file is replaced, and the lost-file flag stays false.
        if (c.problem.empty()) {
            EXPECT_EQ(log.find("*Warning*"), std::string::npos);
            EXPECT_EQ(read_file(out).find('*'), std::string::npos) << read_file(out);
            EXPECT_NE(read_file(out), "an older file\n");
            EXPECT_FALSE(run.state.coordinate_file_lost);
            continue;
        }
        EXPECT_EQ(log, " PARSER> COOR OU " + out + "\n ATMOUT> *Warning* Atom     1 (N PRO 1): its " + c.problem +
                           "\n ATMOUT> Coordinate file " + out + " not written\n");
        EXPECT_EQ(read_file(out), "an older file\n");
        EXPECT_TRUE(run.state.coordinate_file_lost);
        EXPECT_EQ(run.print_file().find("Outputing molecule #1"), std::string::npos);
    }
}

TEST(CoordinateFiles, HydrogensAndUnreadableRecordsAreSkippedHetatmRead) {
    Session run;
    // Holds a REMARK, two hydrogens, a zinc HETATM, an ATOM line whose x cannot be read, and a
    // lower-case "atom" record with B 0. Only the zinc and the lower-case CB must be stored, so
    // the record name is matched without regard to case.
    const std::string text = "REMARK a remark\n" +
                             pdb_line("ATOM  ", "HG21", ' ', "THR", 'A', "   5", ' ', 1, 2, 3, 10) +
                             pdb_line("ATOM  ", " HB1", ' ', "THR", 'A', "   5", ' ', 1, 2, 3, 10) +
                             pdb_line("HETATM", "ZN  ", ' ', "ZN ", 'A', " 201", ' ', 1, 2, 3, 10) +
                             "ATOM      2  CB  THR A   5       1.x00   2.000   3.000  1.00 10.00\n" +
                             pdb_line("atom  ", " CB ", ' ', "THR", 'A', "   5", ' ', 4, 5, 6, 0);
    write_file(run.folder / "h.pdb", text);
    run.commands({"CELL 40 50 60", "COOR FO PDB", "COOR BZ 25", "COOR IN " + (run.folder / "h.pdb").string()});
    const auto& atoms = run.state.atmdat.molecules[0].atoms;
    ASSERT_EQ(atoms.size(), 2u);
    EXPECT_EQ(atoms[0].name, "ZN  ");
    EXPECT_EQ(atoms[1].name, "CB  ");
    // The CB kept is the lower-case record, since the unreadable one has B 10.
    EXPECT_FLOAT_EQ(atoms[1].b, 25.0f);  // B 0 becomes BZ
    // The centre is the mean of the stored atoms.
    EXPECT_NEAR(run.state.atmdat.molecules[0].molcen[0], (1.0 / 40 + 4.0 / 40) / 2, 1e-6);
}

TEST(CoordinateFiles, AngstromAlongTheModelAxesAndPermutation) {
    Session run;
    write_file(run.folder / "p.pdb", pdb_line("ATOM  ", " CA ", ' ', "GLY", ' ', "   1", ' ', 5, 10, 15, 20));
    const std::string file = (run.folder / "p.pdb").string();
    // With COOR TY DA each Angstrom value is divided by its model edge: 5/10, 10/20, 15/30 all
    // give 0.5.
    run.commands({"CELL 10 20 30", "MODE 10 20 30", "COOR FO PDB", "COOR TY DA", "COOR IN " + file});
    const auto& a = run.state.atmdat.molecules[0].atoms.at(0).xyz;
    EXPECT_NEAR(a[0], 0.5, 1e-6);
    EXPECT_NEAR(a[1], 0.5, 1e-6);
    EXPECT_NEAR(a[2], 0.5, 1e-6);

    // PE 2 1 3 takes (x, y, z) as (y, x, z) in OA, and is refused with DA.
    Session permuted;
    write_file(permuted.folder / "p.pdb", pdb_line("ATOM  ", " CA ", ' ', "GLY", ' ', "   1", ' ', 1, 2, 3, 20));
    const std::string other = (permuted.folder / "p.pdb").string();
    // The cell is cubic with edge 10, so under PE 2 1 3 the point (1, 2, 3) lands at fractions
    // (0.2, 0.1, 0.3): y is read as x and x as y.
    permuted.commands({"CELL 10 10 10", "MODE 10 10 10", "COOR FO PDB", "COOR PE 2 1 3", "COOR IN " + other});
    const auto& p = permuted.state.atmdat.molecules[0].atoms.at(0).xyz;
    EXPECT_NEAR(p[0], 0.2, 1e-6);
    EXPECT_NEAR(p[1], 0.1, 1e-6);
    // This second read appends to molecule 1 as atom index 1. With DA the permutation is refused,
    // so x and y stay in their own places and permute is reset to 0.
    permuted.commands({"COOR TY DA", "COOR IN " + other});
    const auto& q = permuted.state.atmdat.molecules[0].atoms.at(1).xyz;
    EXPECT_NEAR(q[0], 0.1, 1e-6);
    EXPECT_NEAR(q[1], 0.2, 1e-6);
    EXPECT_EQ(permuted.state.cntrol.permute, 0);
    EXPECT_NE(permuted.log().find(" ATMINP> *Warning* Only OA coordinate type allowed for permutation. ATMINP> "
                                  "The coordinates will not be permuted.\n"),
              std::string::npos);
}

TEST(CoordinateFiles, ReadingTheSameFileTwiceDoublesTheMolecule) {
    Session run;
    write_file(run.folder / "s.pdb", source_atoms);
    const std::string file = (run.folder / "s.pdb").string();
    run.commands({"CELL 50 60 70", "COOR FO PDB", "COOR IN " + file});
    const auto centre = run.state.atmdat.molecules[0].molcen;
    run.commands({"COOR IN " + file});
    // Reading appends rather than replaces: four atoms become eight. Each position now appears
    // twice, so the mean and the centre stay where they were.
    EXPECT_EQ(run.state.atmdat.molecules[0].natom, 8);
    for (std::size_t k = 0; k < 3; ++k) EXPECT_NEAR(run.state.atmdat.molecules[0].molcen[k], centre[k], 1e-6);
}

TEST(CoordinateFiles, FatalEnds) {
    struct Case {
        std::vector<std::string> lines;
        std::vector<std::string> expected;
    };
    // The first case has neither a format nor a reachable file, since model.pdb is written in the
    // session folder but named without a path. The open failure is still what is reported, so the
    // file is opened before the format is checked.
    const Case cases[] = {
        {{"COOR IN model.pdb"}, {" ATMINP> *Fatal* Cannot open coordinate file model.pdb", " PROGRAM ABORT"}},
        {{"COOR IN FILE"}, {" ATMINP> *Fatal* Unknown coordinate format type    ", " PROGRAM ABORT"}},
        {{"COOR FO PDB", "COOR TY XX", "COOR IN FILE"}, {" ATMINP> *Fatal* Unknown coordinate type XX", " PROGRAM ABORT"}},
        {{"COOR FO PDB", "COOR IN FILE", "COOR TY QQ", "COOR OU out.pdb"},
         {" ATMOUT> *Fatal* Unknown coordinate type QQ", " PROGRAM ABORT"}},
    };
    for (const auto& c : cases) {
        Session run;
        write_file(run.folder / "model.pdb", source_atoms);
        std::vector<std::string> lines;
        for (std::string line : c.lines) {
            // FILE stands for the model's full path. out.pdb becomes a COOR OU into the session
            // folder, so that the fourth case fails at output, on the type set after reading.
            if (line.ends_with("FILE")) line = line.substr(0, line.size() - 4) + (run.folder / "model.pdb").string();
            if (line.ends_with("out.pdb")) line = "COOR OU " + (run.folder / "out.pdb").string();
            lines.push_back(line);
        }
        EXPECT_EQ(testing::fatal_lines([&] { run.commands(lines); }), c.expected) << c.lines.back();
    }
    // A user format that the format engine refuses is a fatal message, not a crash.
    Session user;
    write_file(user.folder / "u.dat", "N   PRO 1      1.000   2.000   3.000 20.00\n");
    const auto lines = testing::fatal_lines(
        [&] { user.commands({"COOR FO USE (3A4,3F8.3,F6.2", "COOR IN " + (user.folder / "u.dat").string()}); });
    ASSERT_GE(lines.size(), 2u);
    // The format lacks its closing parenthesis. Only the start of the first line is fixed, since
    // the rest carries the format engine's own words; rfind at 0 tests for a prefix.
    EXPECT_EQ(lines[0].rfind(" ATMINP> *Fatal* Bad coordinate file format", 0), 0u) << lines[0];
    EXPECT_EQ(lines.back(), " PROGRAM ABORT");
}

// A coordinate no crystal holds (an F8.3 field takes 1.0E+308) once gave NaN structure factors
// and a normal end: every layout refuses it naming the file and the record; 100000 itself reads.
TEST(CoordinateFiles, CoordinatesBeyondAnyCrystalAreAReadingError) {
    struct Case {
        const char* layout;  // COOR FO words
        std::string text;
        const char* problem;  // the second line; empty: the file reads
    };
    const std::string good_pdb = pdb_line("ATOM  ", " CA ", ' ', "ALA", ' ', "   1", ' ', 1, 2, 3, 20);
    // 1.0E+308 fits exactly in the eight columns of x, so the value gets past the fixed-width read
    // and must be refused by its size.
    const std::string far_pdb = "ATOM      2  CB  ALA     1    1.0E+308   2.000   3.000  1.00 20.00\n";
    // Record numbers count every line of the file, REMARK and DIA header lines included. That is
    // why the same kind of fault is named as Record 2, 3 or 4. The limit is exceeded only above
    // 100000: 100000.0 reads, 100000.1 is refused.
    const Case cases[] = {
        {"PDB", good_pdb + far_pdb, "Record 2: the x coordinate lies beyond any crystal (larger than 100000)"},
        {"PDB", "REMARK\n" + good_pdb + "ATOM      2  CB  ALA     1       1.000-1.0E+06   3.000  1.00 20.00\n",
         "Record 3: the y coordinate lies beyond any crystal (larger than 100000)"},
        {"PDB", "ATOM      2  CB  ALA     1       1.000   2.000100000.0  1.00 20.00\n", ""},
        {"PDB", "ATOM      2  CB  ALA     1       1.000   2.000100000.1  1.00 20.00\n",
         "Record 1: the z coordinate lies beyond any crystal (larger than 100000)"},
        // A hydrogen is passed over whatever it holds.
        {"PDB", good_pdb + "ATOM      2  HB  ALA     1    1.0E+308   2.000   3.000  1.00 20.00\n", ""},
        {"WH",
         "ALA    1CA      1.00000   2.00000   3.00000  20.00000\n"
         "ALA    1CB     1.0E+308   2.00000   3.00000  20.00000\n",
         "Record 2: the x coordinate lies beyond any crystal (larger than 100000)"},
        {"DIA",
         "  50.000  60.000  70.000  90.000  90.000  90.000\ntitle\nheaders\n"
         "     1.000     2.000  1.0E+200    20.000                         ALA   1   CA\n",
         "Record 4: the z coordinate lies beyond any crystal (larger than 100000)"},
        {"USE", "CA  ALA    1  1.0E+10     2.000     3.000    20.000\n",
         "Record 1: the x coordinate lies beyond any crystal (larger than 100000)"},
        // A user format over two records: the atom's first record is named.
        {"USE (3A4/4F10.3)",
         "CA  ALA    1\n     1.000     2.000     3.000    20.000\n"
         "CB  ALA    1\n     1.000 -1.0E+99     3.000    20.000\n",
         "Record 3: the y coordinate lies beyond any crystal (larger than 100000)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.layout) + "\n" + c.text);
        Session run;
        const std::string name = (run.folder / "far.dat").string();
        write_file(name, c.text);
        const std::vector<std::string> lines{"CELL 50 60 70", std::string("COOR FO ") + c.layout, "COOR IN " + name};
        if (std::string(c.problem).empty()) {
            run.commands(lines);
            // Each accepted file stores exactly one atom: the hydrogen case keeps only its good
            // CA, and the boundary case has a single line.
            EXPECT_EQ(run.state.atmdat.molecules[0].natom, 1);
            continue;
        }
        EXPECT_EQ(testing::fatal_lines([&] { run.commands(lines); }),
                  (std::vector<std::string>{" ATMINP> *Fatal* Error reading coordinate file " + name,
                                            std::string(" ATMINP> ") + c.problem, " PROGRAM ABORT"}));
    }
}

// A file without an atom is named in the warning.
TEST(CoordinateFiles, AFileWithoutAtomsIsNamed) {
    Session run;
    const std::string name = (run.folder / "empty.pdb").string();
    // A file of zero bytes: the read ends without error, and the warning alone reports that
    // nothing was added.
    write_file(name, "");
    run.commands({"CELL 50 60 70", "COOR FO PDB", "COOR IN " + name});
    EXPECT_NE(run.log().find(" ATMINP> *Warning* No new atoms were read in from the file " + name + "\n"),
              std::string::npos)
        << run.log();
}

TEST(CoordinateFiles, MoreThanTheMostAtomsIsFatal) {
    Session run;
    std::string text;
    text.reserve(45 * 40001);
    // One WH line more than MAXATM, so the read must stop on the last line. The expected message
    // names 40000 as the maximum.
    for (int k = 0; k < MAXATM + 1; ++k) text += "ALA    1CA      1.00000   2.00000   3.00000  20.00000\n";
    write_file(run.folder / "big.wh", text);
    EXPECT_EQ(testing::fatal_lines([&] { run.commands({"COOR FO WH", "COOR IN " + (run.folder / "big.wh").string()}); }),
              (std::vector<std::string>{"", " ATMINP> *Fatal* Number of atoms exceeded the maximum of 40000",
                                        " PROGRAM ABORT"}));
}

TEST(ResidueNumberText, IntegersRightJustified) {
    struct Case {
        int n, zeros, value;
        std::string text;
    };
    // iwrite right-justifies value in n columns. A non-zero zeros pads with 0 instead of blanks. A
    // value needing more than n characters gives n asterisks: -1000 needs five in four, with or
    // without zeros.
    const Case cases[] = {
        {4, 0, 12345, "****"}, {4, 0, -5, "  -5"}, {4, 0, 0, "   0"},    {4, 1, 7, "0007"},
        {4, 0, 9999, "9999"},  {4, 0, -999, "-999"}, {4, 0, -1000, "****"}, {4, 1, -1000, "****"},
        {6, 0, 123, "   123"},
    };
    for (const auto& c : cases) EXPECT_EQ(iwrite(c.n, c.zeros, c.value), c.text) << c.value;
}

TEST(ScatteringTypes, NamesMatchTheirPatternsFromTheLastTypeDown) {
    struct Case {
        std::string name;
        int type;
    };
    attype types;
    // A returned type counts from 1 and 0 means no match. CA+2 gives 6 rather than CA's 1, because
    // types are tried from the last down.
    const Case cases[] = {{"CA  ", 1}, {"CA+2", 6}, {"CL  ", 9}, {"ZN  ", 0}, {"CU  ", 13},
                          {"FE2 ", 12}, {"F   ", 8}, {"OG1 ", 3}, {"NZ  ", 2}};
    for (const auto& c : cases) EXPECT_EQ(scattering_type(types, c.name), c.type) << c.name;
    // A type added after the thirteen is tried first.
    types.ntype = 14;
    types.names[13] = "ZN??";
    EXPECT_EQ(scattering_type(types, "ZN  "), 14);
}

TEST(ScatteringTypes, TypedMoleculesKeepTheirTemperatureFactors) {
    Session run;
    write_file(run.folder / "t.pdb",
               pdb_line("ATOM  ", " CA ", ' ', "GLY", ' ', "   1", ' ', 1, 2, 3, 600) +
                   pdb_line("HETATM", "ZN  ", ' ', "ZN ", ' ', "   2", ' ', 1, 2, 3, 20));
    run.commands({"CELL 40 50 60", "COOR FO PDB", "COOR IN " + (run.folder / "t.pdb").string(), "COOR FL R"});
    // atmfff types every atom of molecule 1. The zinc has no pattern, so it is left as type 0 with
    // a warning, and the CA's B of 600 is kept as read.
    atmfff(run.state);
    const auto& atoms = run.state.atmdat.molecules[0].atoms;
    EXPECT_EQ(atoms[0].type, 1);
    EXPECT_FLOAT_EQ(atoms[0].b, 600.0f);  // never mixed with the type
    EXPECT_EQ(atoms[1].type, 0);
    EXPECT_NE(run.log().find(" ATMFFF> *Warning* Atom name <ZN  > is not in the atom type table\n"), std::string::npos);
    EXPECT_NE(run.print_file().find("ATOM-type C???"), std::string::npos);
}

}  // namespace
}  // namespace zu

namespace zu {
namespace {

TEST(CoordinateFiles, OrthogonalOutputOfStoredFractions) {
    // Expected values from python3-gemmi 0.5.7:
    //   c = gemmi.UnitCell(40, 50, 60, 90, 110, 90); c.orthogonalize(gemmi.Fractional(x, y, z))
    struct Case {
        std::array<double, 3> fractional, orthogonal;
    };
    // Worked for the first case: with only beta = 110, y = 50 * 0.2 = 10. x = 40 * 0.1 + 60 * 0.3
    // * cos 110 = 4 - 6.1564 = -2.1564, and z = 60 * 0.3 * sin 110 = 16.9145.
    const Case cases[] = {
        {{0.1, 0.2, 0.3}, {-2.1564, 10.0000, 16.9145}},
        {{-0.25, 0.5, 0.75}, {-25.3909, 25.0000, 42.2862}},
        {{0.9, -0.3, 0.05}, {34.9739, -15.0000, 2.8191}},
    };
    testing::Session run;
    std::string text;
    for (const auto& c : cases) {
        char line[80];
        // A WH record holding the fractions and a B of 20 in F10.5 fields, read as DF and then
        // written as orthogonal Angstrom in a PDB file.
        std::snprintf(line, sizeof line, "   ALA    1CA  %10.5f%10.5f%10.5f%10.5f\n", c.fractional[0], c.fractional[1],
                      c.fractional[2], 20.0);
        text += line;
    }
    std::ofstream(run.folder / "f.wh") << text;
    const std::string out = (run.folder / "o.pdb").string();
    run.commands({"CELL 40 50 60 90 110 90", "MODE 40 50 60 90 110 90", "COOR FO WH", "COOR TY DF",
                  "COOR IN " + (run.folder / "f.wh").string(), "COOR FO PDB", "COOR TY OA", "COOR OU " + out});
    std::ifstream in(out);
    std::string line;
    for (const auto& c : cases) {
        ASSERT_TRUE(std::getline(in, line));
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_NEAR(std::stod(line.substr(30 + 8 * i, 8)), c.orthogonal[i], 0.0006) << line;
    }
}

}  // namespace
}  // namespace zu

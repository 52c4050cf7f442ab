// The atomic search model: the PDB reader's record kinds, hydrogens, names, B rules and limits,
// the scattering types, the rigid groups from residue ranges and the refined-model records.
#include "kova/model/atomic_model.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"

namespace kova {
namespace {

/// The model file copied into the test's own working folder and named there: model file names
/// are held in a fixed-width field, so a long checkout path must not reach it.
std::string model_in_working_folder(const std::string& name) {
    std::filesystem::copy_file(std::filesystem::path(KOVA_TEST_DATA) / name, name,
                               std::filesystem::copy_options::overwrite_existing);
    return name;
}


/// A standard PDB atom line (80 columns): record name in 1-6, serial 7-11, name 13-16, alternate
/// location 17, residue 18-20, chain 22, residue number 23-26, insertion code 27, x y z 31-54,
/// occupancy 55-60, B 61-66.
std::string atom_line(const char* record, int serial, const char* name, char alt, const char* residue, char chain,
                      int number, double x, double y, double z, double b, char icode = ' ') {
    char text[96];
    std::snprintf(text, sizeof text, "%-6s%5d %-4s%c%-3s %c%4d%c   %8.3f%8.3f%8.3f%6.2f%6.2f          %2s",
                  record, serial, name, alt, residue, chain, number, icode, x, y, z, 1.0, b, "");
    return text;
}

void write_file(const std::string& name, const std::vector<std::string>& lines) {
    std::ofstream out(name);
    for (const auto& line : lines) out << line << '\n';
}

struct Reading {
    atmdat model;
    ModelReading found;
    std::ostringstream terminal;
    std::ostringstream print;
};

void read_model(Reading& r, const std::vector<std::string>& lines, real bover = 0, real bzero = 30.0f) {
    write_file("model.pdb", lines);
    r.model.bover = bover;
    r.model.bzero = bzero;
    r.found = atminp(r.model, "model.pdb", "Model test", r.terminal, r.print);
}

TEST(AtomicModelReading, KeepsAtomAndHetatmRecordsAndSkipsHydrogensAndOtherLines) {
    struct Case {
        std::string line;
        bool kept;
        std::string name;  // stored atom name when kept
    };
    const std::vector<Case> cases{
        {atom_line("ATOM", 1, " CA ", ' ', "ALA", 'A', 1, 1, 2, 3, 20), true, "CA  "},
        {atom_line("HETATM", 2, "ZN", ' ', "ZN", 'A', 2, 1, 2, 3, 20), true, "ZN  "},
        {atom_line("atom", 3, " n  ", ' ', "gly", 'a', 3, 1, 2, 3, 20), true, "N   "},
        {atom_line("ANISOU", 4, " CA ", ' ', "ALA", 'A', 1, 1, 2, 3, 20), false, ""},
        {"REMARK   1 ATOM-LIKE TEXT", false, ""},
        {atom_line("ATOM", 5, " H  ", ' ', "ALA", 'A', 1, 1, 2, 3, 20), false, ""},
        {atom_line("HETATM", 6, "HG  ", ' ', "HG", 'A', 1, 1, 2, 3, 20), false, ""},
        {atom_line("HETATM", 7, " HG ", ' ', "HG", 'A', 1, 1, 2, 3, 20), false, ""},
        {atom_line("ATOM", 8, "1HB ", ' ', "ALA", 'A', 1, 1, 2, 3, 20), true, "1HB "},
        {atom_line("ATOM", 9, " CA ", 'B', "ALA", 'A', 1, 1, 2, 3, 20), true, "CA B"},
        {atom_line("ATOM", 10, " OXT", 'A', "ALA", 'A', 1, 1, 2, 3, 20), true, "OXTA"},
    };
    for (const auto& c : cases) {
        Reading r;
        read_model(r, {c.line});
        ASSERT_EQ(r.model.natom, c.kept ? 1 : 0) << c.line;
        if (c.kept) {
            EXPECT_EQ(r.model.aname[0][0], c.name) << c.line;
        }
    }
}

TEST(AtomicModelReading, StoresNamesUpperCasedAndLeftJustifiedAndCentresTheCoordinates) {
    Reading r;
    read_model(r, {atom_line("ATOM", 1, " CA ", ' ', "ala", 'b', 12, 0, 0, 0, 20, 'x'),
                   atom_line("ATOM", 2, " CB ", ' ', "ALA", 'B', 12, 2, 4, 6, 20)});
    ASSERT_EQ(r.model.natom, 2);
    EXPECT_EQ(r.model.aname[0][1], "ALA ");
    EXPECT_EQ(r.model.aname[0][2], "12  ");
    EXPECT_EQ(r.model.chain[0], 'b');
    EXPECT_EQ(r.model.icode[0], 'x');
    const std::array<real, 3> first{-1, -2, -3};
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(r.model.xyzb[0][k], first[k]);
        EXPECT_FLOAT_EQ(r.model.xyzb[1][k], -first[k]);
    }
    EXPECT_NE(r.print.str().find("    2 atoms read in for model"), std::string::npos);
    EXPECT_NE(r.print.str().find("Molecular center at       1.0000      2.0000      3.0000"), std::string::npos);
}

TEST(AtomicModelReading, ALineEndingAfterItsCoordinatesReadsBlankBAndUnreadableNumbersAreCountedInOneWarning) {
    Reading r;
    std::string bad = atom_line("ATOM", 2, " CB ", ' ', "ALA", 'A', 1, 1, 2, 3, 20);
    bad.replace(32, 3, "1x.");
    std::string bad_b = atom_line("ATOM", 3, " CG ", ' ', "ALA", 'A', 1, 1, 2, 3, 20);
    bad_b.replace(62, 2, "zz");
    read_model(r, {atom_line("ATOM", 1, " CA ", ' ', "ALA", 'A', 1, 1, 2, 3, 20).substr(0, 54), bad, bad_b,
                   "REMARK 1x.0 not an atom"});
    ASSERT_EQ(r.model.natom, 1);
    EXPECT_FLOAT_EQ(r.model.xyzb[0][3], 30.0f);  // blank B is at most 2, so BZ
    EXPECT_EQ(r.found.unreadable.count, 2);
    // The first of them is named, with what does not read in it.
    EXPECT_EQ(r.terminal.str(), " ATMINP> *Warning*     2 ATOM/HETATM lines with unreadable numbers were skipped\n"
                                " ATMINP> The first is record 2: its x coordinate: F8.3, columns 31-38, \"  1x.000\" "
                                "does not read as a real number; mend them and read the file again to keep their "
                                "atoms\n");
}

// A coordinate no crystal holds (1.0E+308 fits an F8.3 field) once overflowed the integer grid
// indices of the model's density in P1PC and GLTF: the reading ends naming the file and record.
TEST(AtomicModelReading, CoordinatesBeyondAnyCrystalEndTheReading) {
    struct Case {
        std::size_t column;  // first column (from 0) of the 8-column field replaced
        const char* field;
        const char* problem;  // empty: the atom reads
    };
    const Case cases[] = {
        {30, "1.0E+308", "Record 3: the x coordinate lies beyond any crystal (larger than 100000)"},
        {38, "-1.00E+6", "Record 3: the y coordinate lies beyond any crystal (larger than 100000)"},
        {46, "100000.1", "Record 3: the z coordinate lies beyond any crystal (larger than 100000)"},
        {46, "-100000.", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        std::string far = atom_line("ATOM", 2, " CB ", ' ', "ALA", 'A', 1, 1, 2, 3, 20);
        far.replace(c.column, 8, c.field);
        const std::vector<std::string> lines{"REMARK", atom_line("ATOM", 1, " CA ", ' ', "ALA", 'A', 1, 1, 2, 3, 20),
                                             far};
        Reading r;
        if (std::string(c.problem).empty()) {
            read_model(r, lines);
            EXPECT_EQ(r.model.natom, 2);
            continue;
        }
        try {
            read_model(r, lines);
            FAIL() << "a coordinate beyond any crystal was read";
        } catch (const foundations::FatalError& e) {
            EXPECT_EQ(e.lines(), (std::vector<std::string>{
                                     " ATMINP> *Fatal* Error reading input atomic coordinate file model.pdb",
                                     std::string(" ATMINP> ") + c.problem, " PROGRAM ABORT"}));
        }
    }
}

TEST(AtomicModelReading, OverallAndSmallestBValues) {
    struct Case {
        real bover, bzero, read, expected;
    };
    const Case cases[] = {{0, 25, 1.5f, 25}, {0, 25, 2.0f, 25}, {0, 25, 2.01f, 2.01f},
                          {20, 30, 55, 20},  {0, 30, 600, 600}, {1.5f, 25, 40, 25}};
    for (const auto& c : cases) {
        Reading r;
        read_model(r, {atom_line("ATOM", 1, " CA ", ' ', "ALA", 'A', 1, 0, 0, 0, c.read)}, c.bover, c.bzero);
        ASSERT_EQ(r.model.natom, 1);
        EXPECT_FLOAT_EQ(r.model.xyzb[0][3], c.expected) << c.read << " BO " << c.bover << " BZ " << c.bzero;
    }
}

TEST(AtomicModelReading, AcceptsTwelveThousandAtomsAndStopsAtTheNext) {
    std::vector<std::string> lines;
    for (int i = 1; i <= max_model_atoms; ++i) lines.push_back(atom_line("ATOM", i % 100000, " CA ", ' ', "ALA", 'A', i % 10000, 1, 1, 1, 20));
    Reading full;
    read_model(full, lines);
    EXPECT_EQ(full.model.natom, max_model_atoms);
    lines.push_back(lines.back());
    Reading over;
    try {
        read_model(over, lines);
        FAIL() << "12001 atoms were accepted";
    } catch (const foundations::FatalError& e) {
        EXPECT_EQ(e.kind(), foundations::FatalKind::terminate);
        ASSERT_EQ(e.lines().size(), 3u);
        EXPECT_EQ(e.lines()[0], "");
        EXPECT_EQ(e.lines()[1], " ATMINP> *Fatal* Number of atoms exceeded the maximum of 12000");
        EXPECT_EQ(e.lines()[2], " PROGRAM ABORT");
    }
}

TEST(AtomicModelReading, MissingFileIsFatalWithItsNameAndAnEmptyFileWarns) {
    atmdat model;
    std::ostringstream terminal, print;
    try {
        atminp(model, "absent.pdb", "t", terminal, print);
        FAIL() << "a missing file was read";
    } catch (const foundations::FatalError& e) {
        ASSERT_EQ(e.lines().size(), 2u);
        EXPECT_EQ(e.lines()[0], " ATMINP> *Fatal* Error opening input atomic coordinate file absent.pdb" +
                                    std::string(62, ' '));
        EXPECT_EQ(e.lines()[1], " Program Abort");
    }
    Reading r;
    read_model(r, {"REMARK nothing here", "END"});
    EXPECT_EQ(r.model.natom, 0);
    EXPECT_EQ(r.terminal.str(), " ATMINP> *Warning* No usable atom in the model file model.pdb\n");
}

TEST(AtomicModelTypes, TypesFollowTheLastMatchingPatternAndKeepBApart) {
    struct Case {
        const char* name;
        int type;
    };
    const Case cases[] = {{" CA ", 1}, {"CL1 ", 9}, {"CU  ", 13}, {"FE  ", 12}, {" F1 ", 8}, {"CA+2", 6},
                          {" N  ", 2}, {" O  ", 3}, {" SD ", 4}, {" P  ", 5}, {"MG  ", 7}, {"BR  ", 10},
                          {" I  ", 11}, {"1HB ", 0}, {"ZN  ", 0}};
    std::vector<std::string> lines;
    int serial = 0;
    for (const auto& c : cases) lines.push_back(atom_line("HETATM", ++serial, c.name, ' ', "LIG", 'A', 1, 0, 0, 0, 600));
    Reading r;
    read_model(r, lines);
    atmfff(r.model, r.terminal, r.print);
    ASSERT_EQ(r.model.natom, static_cast<int>(std::size(cases)));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(r.model.itype[i], cases[i].type) << cases[i].name;
        EXPECT_FLOAT_EQ(r.model.xyzb[i][3], 600.0f) << "a B of 600 stays a B, whatever the type";
    }
    EXPECT_NE(r.terminal.str().find(" ATMFFF> *Warning* Atom name <1HB > is not in the atom type table\n"
                                    " ATMFFF> The atom will be ignored in the structure factor calculations\n"),
              std::string::npos);
    EXPECT_NE(r.print.str().find("ATOM-type CU??     11.820   3.375   7.112   0.244   5.781   7.988   1.145  "
                                 "19.900   1.144       1"),
              std::string::npos);
}

TEST(AtomicModelTypes, TheSearchModelOfTheSyntheticCrystalsReadsAndTypesWhole) {
    // The model holds 1091 ATOM records, no hydrogen, centroid at the origin; by the first letter
    // of the name (python3 over columns 13-16): C 687, N 184, O 214, S 6.
    atmdat model;
    std::ostringstream terminal, print;
    atminp(model, model_in_working_folder("p212121_1mol_model.pdb"), "t", terminal, print);
    atmfff(model, terminal, print);
    ASSERT_EQ(model.natom, 1091);
    EXPECT_EQ(terminal.str(), "");
    std::array<int, scattering_type_count + 1> counts{};
    for (int t : model.itype) ++counts[static_cast<std::size_t>(t)];
    EXPECT_EQ(counts[0], 0);
    EXPECT_EQ(counts[1], 687);
    EXPECT_EQ(counts[2], 184);
    EXPECT_EQ(counts[3], 214);
    EXPECT_EQ(counts[4], 6);
    const std::size_t at = print.str().find("Molecular center at ");
    ASSERT_NE(at, std::string::npos);
    std::istringstream centre(print.str().substr(at + 20, 36));
    for (int k = 0; k < 3; ++k) {
        double v = 1;
        centre >> v;
        EXPECT_NEAR(v, 0, 1e-4);
    }
}

TEST(AtomicModelTypes, FormFactorsFollowTheTableCoefficients) {
    // f(0) = a1 + a2 + a3 + a4 + c, summed by hand from the table; for the neutral light atoms
    // these are the electron numbers (C 6.000, N 6.990, O 7.999, S 15.999, P 14.999).
    const struct {
        int type;
        double f0;
    } cases[] = {{1, 6.000}, {2, 6.990}, {3, 7.999}, {4, 15.999}, {5, 14.999}, {6, 17.993}, {7, 10.000},
                 {8, 9.997}, {9, 17.991}, {10, 35.984}, {11, 53.995}, {12, 23.999}, {13, 27.002}};
    for (const auto& c : cases) EXPECT_NEAR(form_factor(c.type, 0.0), c.f0, 2e-3) << c.type;
    // Carbon at s = 0.25 (2 A resolution): the four Gaussians by hand.
    const double s2 = 0.0625;
    const double carbon = 2.261 * std::exp(-22.69 * s2) + 1.562 * std::exp(-0.657 * s2) +
                          1.051 * std::exp(-9.756 * s2) + 0.839 * std::exp(-55.59 * s2) + 0.287;
    EXPECT_NEAR(form_factor(1, s2), carbon, 1e-5);
}

/// A model of residues in chains, each residue holding `per_residue` atoms.
struct Residue {
    char chain;
    int number;
};

Reading grouped_model(const std::vector<Residue>& residues, int per_residue) {
    std::vector<std::string> lines;
    int serial = 0;
    for (const auto& res : residues)
        for (int a = 0; a < per_residue; ++a) {
            ++serial;
            lines.push_back(atom_line("ATOM", serial, " C  ", ' ', "ALA", res.chain, res.number, serial, 0, 0, 20));
        }
    Reading r;
    read_model(r, lines);
    return r;
}

void add_range(pcrefi& p, int group, const std::string& start, const std::string& end) {
    auto& n = p.nrange[static_cast<std::size_t>(group - 1)];
    p.grange[static_cast<std::size_t>(group - 1)][static_cast<std::size_t>(n)] = {
        foundations::fixed_text(start, 6), foundations::fixed_text(end, 6)};
    ++n;
}

TEST(AtomicModelGroups, ResidueRangesMatchChainsWildcardsAndRunsOfTheEndResidue) {
    // Residues in file order; each has 11 atoms so that any range of 10 residues keeps its group.
    std::vector<Residue> residues;
    for (int n = 1; n <= 25; ++n) residues.push_back({'A', n});
    residues.push_back({'B', 15});
    for (int n = 100; n <= 110; ++n) residues.push_back({' ', n});
    struct Case {
        std::string start, end;
        std::vector<int> residue_indices;  // indices into `residues` of the grouped residues
    };
    std::vector<int> a10_to_20, b15, wild, blank;
    for (int i = 9; i <= 19; ++i) a10_to_20.push_back(i);
    wild.push_back(0);                                       // A 1
    for (int i = 9; i <= 18; ++i) wild.push_back(i);       // A 10..19: "1" first, blank fourth
    wild.push_back(25);                                      // B 15
    for (int i = 26; i <= 36; ++i) wild.push_back(i);        // blank 100..110 ("1??" matches 1xx too)
    for (int i = 26; i <= 36; ++i) blank.push_back(i);
    const std::vector<Case> cases{
        {"A/10", "A/20", a10_to_20},
        {"?/1??", "?/1??", wild},
        {"100", "110", blank},
        {"A:10", "A|20", a10_to_20},
    };
    for (const auto& c : cases) {
        Reading r = grouped_model(residues, 11);
        pcrefi p;
        add_range(p, 1, c.start, c.end);
        gtgrup(p, r.model, r.terminal, r.print);
        std::vector<int> expected(static_cast<std::size_t>(r.model.natom), 0);
        for (int index : c.residue_indices)
            for (int a = 0; a < 11; ++a) expected[static_cast<std::size_t>(index * 11 + a)] = 1;
        EXPECT_EQ(r.model.igroup, expected) << c.start << " - " << c.end;
    }
}

TEST(AtomicModelGroups, SmallGroupsAreDroppedAndTheRestRenumbered) {
    // 100 atoms (10 residues x 10) in group 1 is dropped; 101 atoms in group 2 stays as group 1.
    std::vector<Residue> residues;
    for (int n = 1; n <= 10; ++n) residues.push_back({'A', n});
    for (int n = 11; n <= 20; ++n) residues.push_back({'A', n});
    Reading r = grouped_model(residues, 10);
    // One more atom in residue 20.
    std::vector<std::string> lines;
    {
        std::ifstream in("model.pdb");
        std::string line;
        while (std::getline(in, line)) lines.push_back(line);
    }
    lines.push_back(atom_line("ATOM", 201, " O  ", ' ', "ALA", 'A', 20, 1, 1, 1, 20));
    read_model(r, lines);
    pcrefi p;
    add_range(p, 1, "A/1", "A/10");
    add_range(p, 2, "A/11", "A/20");
    add_range(p, 3, "C/1", "C/9");
    gtgrup(p, r.model, r.terminal, r.print);
    EXPECT_EQ(p.ngroup, 1);
    EXPECT_EQ(p.nrange[0], 1);
    EXPECT_EQ(p.grange[0][0][0], "A/11  ");
    for (int i = 0; i < 100; ++i) EXPECT_EQ(r.model.igroup[static_cast<std::size_t>(i)], 0);
    for (int i = 100; i < 201; ++i) EXPECT_EQ(r.model.igroup[static_cast<std::size_t>(i)], 1);
    EXPECT_EQ(r.terminal.str(),
              " GTGRUP> *Warning* Only100 atoms found for group\n"
              " GTGRUP> Group will be ignored\n"
              " GTGRUP> Number of rigid groups 1\n"
              " GTGRUP> Number of atoms in each group  101\n");
    // The group centre is the mean of its atoms in the centred frame.
    double sum = 0;
    for (int i = 100; i < 201; ++i) sum += r.model.xyzb[static_cast<std::size_t>(i)][0];
    EXPECT_NEAR(r.model.gcen[0][0], sum / 101, 1e-3);
}

TEST(AtomicModelGroups, NoKeptGroupSaysSoOnTheTerminal) {
    Reading r = grouped_model({{'A', 1}}, 3);
    pcrefi p;
    add_range(p, 1, "A/1", "A/1");
    gtgrup(p, r.model, r.terminal, r.print);
    EXPECT_EQ(p.ngroup, 0);
    EXPECT_EQ(r.terminal.str(),
              " GTGRUP> *Warning* Only  3 atoms found for group\n"
              " GTGRUP> Group will be ignored\n"
              " GTGRUP> No user-defined rigid groups found\n");
}

TEST(AtomicModelWriting, RecordsHaveTheFixedColumnsAndWrapLargeSerials) {
    struct Case {
        long long serial;
        std::array<std::string, 3> names;
        char chain, icode;
        Triple xyz;
        real b;
        std::string expected;
    };
    const std::vector<Case> cases{
        {12, {"CA  ", "ALA ", "10  "}, 'A', ' ', {1.5f, -2.25f, 100.125f}, 30.0f,
         "ATOM     12  CA  ALA A  10       1.500  -2.250 100.125  1.00 30.00"},
        {123456, {"CA B", "GLY ", "1234"}, 'B', 'C', {0, 0, 0}, 600.0f,
         "ATOM  23456  CA BGLY B1234C      0.000   0.000   0.000  1.00600.00"},
        {100000, {"OXT ", "SER ", "7   "}, ' ', ' ', {-9.5f, 0, 0}, 2.5f,
         "ATOM      0  OXT SER     7      -9.500   0.000   0.000  1.00  2.50"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(model_atom_record(c.serial, c.names, c.chain, c.icode, c.xyz, c.b), c.expected) << c.serial;
}

// A number the record's field cannot hold would be written as asterisks, and the model read back
// without that atom: the writer names the atom and the number and writes nothing of the model.
TEST(AtomicModelWriting, ANumberTooWideForItsFieldIsNamedAndItsModelIsNotWritten) {
    const std::array<std::string, 3> names{"CB  ", "PHE ", "3   "};
    struct Case {
        Triple xyz;
        real b;
        const char* what;  // nullptr: the record fits
        real value;
    };
    const Case cases[] = {
        {{9999.999f, -999.999f, 0}, 99.0f, nullptr, 0},  // the widest numbers F8.3 holds
        {{10000.0f, 0, 0}, 20.0f, "x coordinate", 10000.0f},
        {{0, -1000.0f, 0}, 20.0f, "y coordinate", -1000.0f},
        {{0, 0, 20000.0f}, 20.0f, "z coordinate", 20000.0f},
        {{0, 0, 0}, 1000.0f, "B value", 1000.0f},  // F6.2 holds 999.99
    };
    for (const Case& c : cases) {
        const auto unfit = find_unfit_atom_value(7, names, 'A', ' ', c.xyz, c.b);
        if (c.what == nullptr) {
            EXPECT_FALSE(unfit.has_value()) << model_atom_record(7, names, 'A', ' ', c.xyz, c.b);
            continue;
        }
        ASSERT_TRUE(unfit.has_value()) << c.what;
        EXPECT_EQ(unfit->serial, 7);
        EXPECT_STREQ(unfit->what, c.what);
        EXPECT_EQ(unfit->value, c.value);
    }
    // The model of two atoms, the second moved 20000 A along x from the centre: nothing is written.
    Reading r;
    read_model(r, {atom_line("ATOM", 1, " CA ", ' ', "ALA", 'A', 5, 0, 0, 0, 30),
                   atom_line("ATOM", 2, " CB ", ' ', "ALA", 'A', 5, 2, 0, 0, 30)});
    r.model.xyzb[1][0] = 20000.0f;
    std::ostringstream written;
    const auto unfit = atmout(r.model, pcrefi{}, angtyp{}, written);
    ASSERT_TRUE(unfit.has_value());
    EXPECT_EQ(written.str(), "");
    std::ostringstream terminal;
    warn_unfit_model(terminal, "P1POPC", 2, *unfit, "rigid.pdb");
    EXPECT_EQ(terminal.str(),
              " P1POPC> *Warning* Atom 2 (CB ALA 5) of the model for RF peak #2: its x coordinate 20000.000 does not "
              "fit format (a, 2x, i5, 1x, a, a, a, a, a, a, 3x, 3f8.3, 2f6.2)\n"
              " P1POPC> The model is not written to file rigid.pdb\n");
}

TEST(AtomicModelWriting, WrittenModelReadsBackRotatedWithItsNamesAndTrueB) {
    Reading r;
    read_model(r, {atom_line("HETATM", 1, "CA+2", ' ', "CA", 'A', 5, 1, 0, 0, 30),
                   atom_line("ATOM", 2, " CA ", 'B', "ALA", 'C', 123, -1, 0, 0, 600, 'I')});
    atmfff(r.model, r.terminal, r.print);
    ASSERT_EQ(r.model.itype[0], 6);
    pcrefi p;
    p.angov = {90, 0, 0};  // ZYZ: a quarter turn about z takes x to y
    std::ostringstream written;
    atmout(r.model, p, angtyp{}, written);
    write_file("rigid.pdb", {written.str()});
    Reading back;
    read_model(back, {written.str()});
    ASSERT_EQ(back.model.natom, 2);
    EXPECT_NE(written.str().find("  1.00 30.00\n"), std::string::npos) << written.str();
    EXPECT_EQ(written.str().substr(written.str().size() - 4), "TER\n");
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(back.model.aname[i], r.model.aname[i]);
        EXPECT_EQ(back.model.chain[i], r.model.chain[i]);
        EXPECT_EQ(back.model.icode[i], r.model.icode[i]);
        EXPECT_FLOAT_EQ(back.model.xyzb[i][3], r.model.xyzb[i][3]);
    }
    EXPECT_NEAR(back.model.xyzb[0][0], 0, 1e-3);
    EXPECT_NEAR(back.model.xyzb[0][1], 1, 1e-3);
    EXPECT_NEAR(back.model.xyzb[1][1], -1, 1e-3);
}

TEST(AtomicModelWriting, TheRotatedSearchModelIsTheFileThatAnIndependentReaderChecked) {
    // kova/tests/data/check_written_model.py read this file with gemmi: every name, residue,
    // chain and B as in the input, coordinates the centred input rotated by ZYZ (10, 20, 30) to
    // 0.0005 A.
    atmdat model;
    std::ostringstream terminal, print;
    atminp(model, model_in_working_folder("p212121_1mol_model.pdb"), "t", terminal, print);
    atmfff(model, terminal, print);
    pcrefi p;
    p.angov = {10, 20, 30};
    std::ostringstream written;
    atmout(model, p, angtyp{}, written);
    std::ifstream in(std::string(KOVA_TEST_DATA) + "/p212121_1mol_model_zyz_10_20_30.pdb");
    std::stringstream expected;
    expected << in.rdbuf();
    EXPECT_EQ(written.str(), expected.str());
}

TEST(AtomicModelWriting, GroupAtomsMoveAboutTheirCentreToTheirPosition) {
    // Group 1 turned a quarter about z about its centre and placed at gpos; group 2 also shifted.
    std::vector<Residue> residues;
    for (int n = 1; n <= 22; ++n) residues.push_back({'A', n});
    Reading r = grouped_model(residues, 10);
    pcrefi p;
    add_range(p, 1, "A/1", "A/11");
    add_range(p, 2, "A/12", "A/22");
    gtgrup(p, r.model, r.terminal, r.print);
    ASSERT_EQ(p.ngroup, 2);
    p.pcpar = {};
    p.pcpar[0] = 90;  // group 1 angles (pcpar 1..3); group 2's angles (pcpar 4..6) stay 0
    p.pcpar[6] = 1;   // group 2's shift (pcpar 7..9)
    p.pcpar[7] = 2;
    p.pcpar[8] = 3;
    p.gpos[0] = {10, 20, 30};
    p.gpos[1] = {-5, 0, 0};
    std::ostringstream written;
    atmout(r.model, p, angtyp{}, written);
    Reading back;
    read_model(back, {written.str()});
    ASSERT_EQ(back.model.natom, 220);
    // The written coordinates, as they stand in the file.
    std::istringstream lines(written.str());
    std::string line;
    std::vector<Triple> xyz;
    while (std::getline(lines, line))
        if (line.rfind("ATOM", 0) == 0)
            xyz.push_back({std::stof(line.substr(30, 8)), std::stof(line.substr(38, 8)), std::stof(line.substr(46, 8))});
    ASSERT_EQ(xyz.size(), 220u);
    // Atom 1 of group 1: local (dx, dy, dz) -> (-dy, dx, dz) + gpos 1.
    const double dx = r.model.xyzb[0][0] - r.model.gcen[0][0];
    const double dy = r.model.xyzb[0][1] - r.model.gcen[0][1];
    EXPECT_NEAR(xyz[0][0], -dy + 10, 2e-3);
    EXPECT_NEAR(xyz[0][1], dx + 20, 2e-3);
    // Atom 111 (group 2): unrotated, local + gpos 2 + shift.
    const double ex = r.model.xyzb[110][0] - r.model.gcen[1][0];
    EXPECT_NEAR(xyz[110][0], ex - 5 + 1, 2e-3);
    EXPECT_NEAR(xyz[110][1], 2, 2e-3);
    EXPECT_NEAR(xyz[110][2], 3, 2e-3);
}

}  // namespace
}  // namespace kova

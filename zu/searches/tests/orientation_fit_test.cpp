// Tests of the orientation fit: the search model's own P1 box data with the model turned by the
// inverse of a known rotation, fitted over a small grid around the answer and a region of decoys
// (the answer is known by construction: the data are the model's unrotated amplitudes); the same
// listing on one and three threads; each orientation scored alone; fixed molecules left out; the
// angle routines of the conventions (polar XYK by polar2); the refusals.
#include "zu/searches/orientation_fit.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/numerics/rotation.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::Session;

/// The P1 box of the search model (cell 80, 30-5 Angstrom, direct summation) with its data and
/// the model read, the model turned by the inverse of ZYZ (20, 50, 110), followed by `rest`.
std::vector<std::string> turned_model(const Session& run, const std::vector<std::string>& rest,
                                      const std::string& rotation = "COOR RO 70 50 160") {
    std::filesystem::copy_file(std::string(ZU_TEST_DATA) + "/1cbs_model_p1box.hkl", run.folder / "box.hkl");
    std::filesystem::copy_file(std::string(ZU_TEST_DATA) + "/p212121_1mol_model.pdb", run.folder / "model.pdb");
    const std::string folder = run.folder.string();
    std::vector<std::string> lines{"CELL 80 80 80", "SYMM 1", "RESO 30 5", "FOBS " + folder + "/box.hkl", "DIRE T",
                                   "COOR FO PDB", "COOR IN " + folder + "/model.pdb", rotation};
    lines.insert(lines.end(), rest.begin(), rest.end());
    return lines;
}

/// Angle 1 over the answer's 20 and five decoys 60 degrees apart, angles 2 and 3 one step of 20
/// degrees to either side of 50 and 110: 54 orientations.
const std::vector<std::string> answer_and_decoys{"SLIM 1 20 320 60", "SLIM 2 30 70 20", "SLIM 3 90 130 20"};

int run_lines(Session& run, std::vector<std::string> lines) {
    std::string text;
    for (const auto& line : lines) text += line + "\n";
    std::istringstream input(text + "STOP\n");
    return run_zu(run.state, input);
}

std::vector<std::string> with(std::vector<std::string> lines, const std::vector<std::string>& more) {
    lines.insert(lines.end(), more.begin(), more.end());
    return lines;
}

struct Peak {
    std::array<double, 3> angles{};
    double height = 0.0;
};

/// The listed peaks of the function named in the print file.
std::vector<Peak> listed_peaks(const std::string& print, const std::string& name) {
    std::vector<Peak> peaks;
    const auto from = print.find("     " + name + " FUNCTION MAP PEAK SEARCH --");
    if (from == std::string::npos) return peaks;
    std::istringstream in(print.substr(from));
    const std::regex line(R"(^ {15}[ \d]{3} {4}[ \d]{4}[ \d]{4}[ \d]{4} {4} +(\S+) +(\S+) +(\S+) +(\S+) +\S+ +\d+$)");
    for (std::string text; std::getline(in, text);) {
        std::smatch m;
        if (std::regex_match(text, m, line)) {
            peaks.push_back({{std::stod(m[1]), std::stod(m[2]), std::stod(m[3])}, std::stod(m[4])});
        } else if (text.find("search results") != std::string::npos) {
            break;
        }
    }
    return peaks;
}

/// The line "The maximum of the function is ..." of the function's report.
std::string maximum_line(const std::string& print, const std::string& name) {
    const auto from = print.find("The search results for FUNCTION " + name);
    if (from == std::string::npos) return "no report of " + name;
    const auto at = print.find("The maximum of the function is", from);
    return print.substr(at, print.find('\n', at) - at);
}

std::size_t count_of(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

/// The text with the session's folder (as typed and upper-cased) removed.
std::string without_folder(std::string text, const Session& run) {
    std::string upper = run.folder.string();
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (const std::string& what : {run.folder.string(), upper})
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at)) text.erase(at, what.size());
    return text;
}

TEST(OrientationFit, TheTurnedModelIsFoundAtItsOrientationWithTheSameListingOnOneAndThreeThreads) {
    Session one, three;
    one.state.threads = 1;
    three.state.threads = 3;
    const auto lines = [&](const Session& run) {
        return turned_model(run, with(answer_and_decoys, {"COOR FL R", "FUNC F1F1", "FUNC FOFC", "FUNC ROTF",
                                                          "PEAK 1.0 3"}));
    };
    ASSERT_EQ(run_lines(one, lines(one)), 0) << one.log();
    ASSERT_EQ(run_lines(three, lines(three)), 0) << three.log();
    EXPECT_EQ(without_folder(one.print_file(), one), without_folder(three.print_file(), three));
    EXPECT_EQ(without_folder(one.log(), one), without_folder(three.log(), three));

    const std::string print = one.print_file();
    for (const std::string name : {"F1F1", "FOFC"}) {
        const auto peaks = listed_peaks(print, name);
        ASSERT_FALSE(peaks.empty()) << name << print;
        EXPECT_EQ(peaks[0].angles, (std::array<double, 3>{20.0, 50.0, 110.0})) << name;
    }
    // The model's own amplitudes: a correlation near 100 % at the answer.
    EXPECT_GT(listed_peaks(print, "F1F1")[0].height, 99.0);
    // Every orientation sums the model's atoms once, its lines in the order of the visit.
    EXPECT_EQ(count_of(one.log(), " DIRSUM> Number  of reflections "), 54u);
    EXPECT_NE(print.find("          Search will be carried out in Eulerian angles, with convention ZYZ\n"),
              std::string::npos);
    EXPECT_NE(print.find("          Angle 1  --  Starting :   20.00, Ending :  320.00, Increment :   60.00, "
                         "No. of Points    6\n"),
              std::string::npos);
    EXPECT_NE(print.find("          The orthogonalization matrix (Convention : AXABZ)\n"
                         "                80.000000  0.000000  0.000000      0.000000 80.000000 -0.000000"
                         "      0.000000  0.000000 80.000000\n"),
              std::string::npos)
        << print;
    EXPECT_NE(print.find("          The de-orthogonalization matrix (Convention : AXABZ)\n"
                         "                 0.012500  0.000000 -0.000000     -0.000000  0.012500  0.000000"
                         "      0.000000  0.000000  0.012500\n"),
              std::string::npos);
    EXPECT_NE(one.log().find(" ZUMAIN> Program finished successfully.\n"), std::string::npos);
}

TEST(OrientationFit, EachOrientationIsScoredAloneAndFixedMoleculesStayOut) {
    // The answer's score is the same in a one-point grid, after 53 other orientations, and with a
    // fixed copy of the model present.
    Session alone, among, fixed;
    const std::vector<std::string> fit{"FUNC F1F1", "FUNC ROTF"};
    ASSERT_EQ(run_lines(alone, turned_model(alone, with({"COOR FL R", "SLIM 1 20 20 0", "SLIM 2 50 50 0",
                                                         "SLIM 3 110 110 0"},
                                                        fit))),
              0)
        << alone.log();
    ASSERT_EQ(run_lines(among, turned_model(among, with(with({"COOR FL R"}, answer_and_decoys), fit))), 0);
    // A second turned copy read after the first was stored as molecule 2, flagged T.
    const std::string model = fixed.folder.string() + "/model.pdb";
    ASSERT_EQ(run_lines(fixed, turned_model(fixed, with(with({"COOR FL T", "COOR ST 2", "COOR IN " + model,
                                                              "COOR RO 70 50 160", "COOR FL R"},
                                                             answer_and_decoys),
                                                        fit))),
              0)
        << fixed.log();
    EXPECT_EQ(fixed.state.atmdat.molecules[1].molflg, 'T');
    EXPECT_EQ(fixed.state.atmdat.molecules[1].natom, 1091);
    const std::string expected = maximum_line(alone.print_file(), "F1F1");
    EXPECT_NE(expected.find("The maximum of the function is"), std::string::npos) << expected;
    EXPECT_EQ(maximum_line(among.print_file(), "F1F1"), expected);
    EXPECT_EQ(maximum_line(fixed.print_file(), "F1F1"), expected);
    // The fixed copy changes nothing at all in the map.
    const auto report = [](const std::string& print) {
        const auto at = print.find("The search results for FUNCTION F1F1");
        return print.substr(at, print.find("Total number of peaks", at) - at);
    };
    EXPECT_EQ(report(fixed.print_file()), report(among.print_file()));
}

/// The four statistics lines of the function's report.
std::string statistics(const std::string& print, const std::string& name) {
    const auto from = print.find("The search results for FUNCTION " + name);
    if (from == std::string::npos) return "no report of " + name;
    const auto at = print.find("The maximum of the function is", from);
    const auto end = print.find("The s. d.   of the function is", at);
    return print.substr(at, print.find('\n', end) - at);
}

TEST(OrientationFit, SymmetryCopiesStayOut) {
    // The synthetic P212121 crystal's data scored in their own group and declared P1: the same
    // reflections and the same molecule alone give the same maps (copies would change them).
    const auto lines = [](const Session& run, const std::string& group) {
        std::filesystem::copy_file(std::string(ZU_TEST_DATA) + "/p212121_1mol.hkl", run.folder / "data.hkl");
        std::filesystem::copy_file(std::string(ZU_TEST_DATA) + "/p212121_1mol_model.pdb", run.folder / "model.pdb");
        const std::string folder = run.folder.string();
        return std::vector<std::string>{"CELL 60 70 80", "SYMM " + group, "RESO 30 5", "FOBS " + folder + "/data.hkl",
                                        "DIRE T", "COOR FO PDB", "COOR IN " + folder + "/model.pdb", "COOR FL R",
                                        "SLIM 1 10 30 10", "SLIM 2 50 50 0", "SLIM 3 110 110 0", "FUNC F1F1",
                                        "FUNC IOIC", "FUNC ROTF"};
    };
    Session own, p1;
    ASSERT_EQ(run_lines(own, lines(own, "19")), 0) << own.log();
    ASSERT_EQ(run_lines(p1, lines(p1, "1")), 0) << p1.log();
    ASSERT_EQ(own.state.spgcym.nsym, 4);
    EXPECT_EQ(own.state.obsdat.nref, p1.state.obsdat.nref);
    for (const std::string name : {"F1F1", "IOIC"}) {
        EXPECT_EQ(statistics(own.print_file(), name), statistics(p1.print_file(), name)) << name;
        EXPECT_NE(statistics(own.print_file(), name).find("The s. d."), std::string::npos) << name;
    }
}

TEST(OrientationFit, TableLookUpsAreFilledAndFindTheAnswer) {
    Session run;
    ASSERT_EQ(run_lines(run, turned_model(run, with(with({"COOR FL R", "TABL T"}, answer_and_decoys),
                                                    {"FUNC F1F1", "FUNC ROTF", "PEAK 1.0 3"}))),
              0)
        << run.log();
    EXPECT_TRUE(run.state.luktbl.filled);
    EXPECT_EQ(count_of(run.log(), " DIRSUM> The sin, cos and exp functions are obtained by table lookup\n"), 54u);
    const auto peaks = listed_peaks(run.print_file(), "F1F1");
    ASSERT_FALSE(peaks.empty()) << run.print_file();
    EXPECT_EQ(peaks[0].angles, (std::array<double, 3>{20.0, 50.0, 110.0}));
    EXPECT_GT(peaks[0].height, 98.0);
}

TEST(OrientationFit, EachConventionTakesItsOwnAngleRoutine) {
    struct Case {
        const char* type;
        const char* convention;
        void (*routine)(real&, real&, real&, foundations::Matrix3&);
    };
    for (const Case& c : {Case{"E", "ZYZ", foundations::euler1}, Case{"E", "ZXZ", foundations::euler2},
                          Case{"P", "XZK", foundations::polar1}, Case{"P", "XYK", foundations::polar2}}) {
        angtip angles;
        angles.srchty = c.type;
        (angles.srchty == "E" ? angles.eulcon : angles.polcon) = c.convention;
        real a = 30.0f, b = 40.0f, k = 70.0f;
        foundations::Matrix3 expected{};
        c.routine(a, b, k, expected);
        EXPECT_EQ(orientation_matrix(angles, 30.0f, 40.0f, 70.0f), expected) << c.convention;
    }
    // XYK is not XZK: the same angles give another rotation.
    angtip xyk;
    xyk.srchty = "P";
    xyk.polcon = "XYK";
    angtip xzk = xyk;
    xzk.polcon = "XZK";
    EXPECT_NE(orientation_matrix(xyk, 30.0f, 40.0f, 70.0f), orientation_matrix(xzk, 30.0f, 40.0f, 70.0f));
}

TEST(OrientationFit, PolarXYKAnglesOfTheAnswerFitTheModel) {
    // The answer's XYK angles (from the truth file of the synthetic crystal built with the same R)
    // scored as a one-point grid: polar2 gives the model's own orientation; the same angles read
    // as XZK do not.
    const std::vector<std::string> xyk_angles{"COOR FL R", "SLIM 1 289.9922 289.9922 0", "SLIM 2 71.1248 71.1248 0",
                                              "SLIM 3 134.958 134.958 0", "FUNC F1F1", "FUNC ROTF P"};
    Session xyk, xzk;
    ASSERT_EQ(run_lines(xyk, turned_model(xyk, with({"POLA XYK"}, xyk_angles))), 0) << xyk.log();
    ASSERT_EQ(run_lines(xzk, turned_model(xzk, with({"POLA XZK"}, xyk_angles))), 0) << xzk.log();
    EXPECT_NE(xyk.print_file().find("Search will be carried out in Polar angles, with convention XYK"),
              std::string::npos);
    const auto value = [](const std::string& line) { return std::stod(line.substr(line.rfind(' '))); };
    EXPECT_GT(value(maximum_line(xyk.print_file(), "F1F1")), 99.0);
    EXPECT_LT(value(maximum_line(xzk.print_file(), "F1F1")), 60.0);
}

TEST(OrientationFit, RefusalsEndTheRunBeforeAnyOrientationIsScored) {
    struct Case {
        std::vector<std::string> lines;
        std::string message;
    };
    const std::vector<Case> cases{
        {{"EULE ZZZ", "COOR FL R", "FUNC F1F1", "FUNC ROTF"},
         " ROTFIT> *Fatal* Unrecognized Eulerian angle convention ZZZ\n PROGRAM ABORT\n"},
        {{"POLA XXK", "COOR FL R", "FUNC F1F1", "FUNC ROTF P"},
         " ROTFIT> *Fatal* Unrecognized Polar angle convention XXK\n PROGRAM ABORT\n"},
        // 1 x 2000 x 2999 = 5,998,000 points: within the grid's limit, but not above the 1091
        // atoms of the model held twice (5,998,000 + 2182 > 6,000,000).
        {{"COOR FL R", "SLIM 1 0 0 0", "SLIM 2 0 199.9 0.1", "SLIM 3 0 299.8 0.1", "FUNC F1F1", "FUNC ROTF"},
         " ROTFIT> *Fatal* Grid position exceeded maximum\n PROGRAM ABORT\n"},
    };
    for (const Case& c : cases) {
        Session run;
        EXPECT_EQ(run_lines(run, turned_model(run, c.lines)), 1) << c.message;
        EXPECT_NE(run.log().find(c.message), std::string::npos) << run.log();
        EXPECT_EQ(run.log().find("DIRSUM>"), std::string::npos) << c.message;
        EXPECT_EQ(run.log().find("Program finished successfully."), std::string::npos) << c.message;
    }
}

TEST(OrientationFit, TheGridMustFitAboveTheMoleculesAtoms) {
    struct Case {
        std::int64_t points;
        int atoms;
        bool fits;
    };
    for (const Case& c : {Case{5920000, 40000, true}, Case{5920001, 40000, false}, Case{6000000, 0, true},
                          Case{5997818, 1091, true}, Case{5997819, 1091, false}, Case{5998000, 1091, false}}) {
        EXPECT_EQ(grid_fits_above_atoms(c.points, c.atoms), c.fits) << c.points << " " << c.atoms;
    }
}

TEST(OrientationFit, ASearchedMoleculeWithoutAtomsIsRefused) {
    // The R molecule stands for a calculated structure-factor file only: nothing to turn.
    Session run;
    std::filesystem::copy_file(std::string(ZU_TEST_DATA) + "/1cbs_model_p1box.hkl", run.folder / "box.hkl");
    const std::string box = run.folder.string() + "/box.hkl";
    const std::vector<std::string> lines{"CELL 80 80 80", "SYMM 1", "RESO 30 5", "FOBS " + box, "COOR FC " + box,
                                         "COOR FL R", "FUNC F1F1", "FUNC ROTF"};
    EXPECT_EQ(run_lines(run, lines), 1);
    EXPECT_NE(run.log().find(" ROTFIT> *Fatal* No molecule with R flag found\n PROGRAM ABORT\n"), std::string::npos)
        << run.log();
}

TEST(OrientationFit, MolrotPlacesEachAtomFromTheCentre) {
    // A quarter turn about z on fractional coordinates: (x, y, z) -> (-y, x, z), then the centre.
    const std::vector<Atom> atoms{Atom{{0.1f, 0.2f, 0.3f}, 20.0f, "C   ", "ALA ", "   1", 'A', ' ', 2},
                                  Atom{{-0.4f, 0.0f, 0.5f}, 30.0f, "O   ", "ALA ", "   1", 'A', ' ', 4}};
    const foundations::Matrix3 quarter{0, 1, 0, -1, 0, 0, 0, 0, 1};
    WorkAtoms work;
    molrot(atoms, {0.5f, 0.25f, 0.0f}, quarter, work);
    ASSERT_EQ(work.size(), 2u);
    EXPECT_FLOAT_EQ(work[0].x[0], 0.3f);
    EXPECT_FLOAT_EQ(work[0].x[1], 0.35f);
    EXPECT_FLOAT_EQ(work[0].x[2], 0.3f);
    EXPECT_FLOAT_EQ(work[1].x[0], 0.5f);
    EXPECT_FLOAT_EQ(work[1].x[1], -0.15f);
    EXPECT_FLOAT_EQ(work[1].x[2], 0.5f);
    EXPECT_EQ(work[1].b, 30.0f);
    EXPECT_EQ(work[1].type, 4);
}

}  // namespace
}  // namespace zu

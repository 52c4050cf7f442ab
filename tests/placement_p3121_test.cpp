// The placement advice on the two P3121 crystals of examples/data, against their construction:
// each copy the jobs of examples/p3121_two_copies place is measured against the crystal its
// script makes (make_p3121_two_copies.py): the angle of the rotation between the placed and the
// true orientation and the distance between the centroids, up to the group's operators, the
// lattice and the origins the group allows. The one-copy crystal of examples/p3121 is measured
// the same way: the chain fails on it at 10 to 5 Angstrom and places the model at 10 to 3.5. Both
// crystals are checked against the model files their scripts write: the files hold the
// construction, their atoms keep apart, and zu's amplitudes of them are the shipped data. Every
// figure measured here is required, at the page's precision, in the page's own sentence.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "placement_support.hpp"

namespace {

using namespace placement;
using manual_figures::figure;
using manual_figures::page_says;

class PlacementAdvice : public ExampleFolder {};

// The two-copy crystal: the copies as make_p3121_two_copies.py put them.
const Crystal two_copy_crystal = p3121(78, 132);
const Matrix copy_1 = euler_zyz(42, 63, 152), copy_2 = euler_zyz(117, 37, 258);
constexpr Vector copy_1_at{0.22, 0.89, 0.05}, copy_2_at{0.16, 0.66, 0.53};

TEST_F(PlacementAdvice, WithoutSymrTheFiveOrientationsSearchedAreOneCopy) {
    const Vector centre = centroid_of(read_atoms(folder_ / "1cbs_search_model.pdb"));
    const std::vector<Copy> truth{made_at(two_copy_crystal, copy_1, copy_1_at, centre),
                                  made_at(two_copy_crystal, copy_2, copy_2_at, centre)};
    ASSERT_NO_FATAL_FAILURE(make("two_copies"));  // cross.com, place.com
    const auto rows = solution_rows(folder_ / "place.prt");
    ASSERT_EQ(rows.size(), 5u);
    constexpr double within_degrees = 5, within_angstrom = 1;
    for (const auto& row : rows) {
        const Distance d = nearest_true_copy(two_copy_crystal, truth, placed_by(two_copy_crystal, row, centre));
        EXPECT_EQ(d.copy, 2) << "orientation " << row[1] << " " << row[2] << " " << row[3];
        EXPECT_LT(d.degrees, within_degrees);
        EXPECT_LT(d.angstrom, within_angstrom);
        EXPECT_EQ(row[7], rows[0][7]);  // one correlation coefficient: one placement, five times
    }
    EXPECT_TRUE(page_says(advice_page, "each row is copy 2, within " + figure(within_degrees, 0) + " degrees and " +
                                           figure(within_angstrom, 0) + " Angstrom of its true place."));

    // kova's peaks above copy 1's first: copy 2 at each of its places under the group's operators,
    // and one grid point beside it.
    const auto peaks = peak_rows(folder_ / "cross.prt");
    auto orientation = [](const std::vector<double>& peak) { return euler_zyz(peak[4], peak[5], peak[6]); };
    const auto first_of_copy_1 = std::find_if(peaks.begin(), peaks.end(), [&](const auto& peak) {
        return orientation_degrees(two_copy_crystal, orientation(peak), copy_1) < within_degrees;
    });
    ASSERT_NE(first_of_copy_1, peaks.end());
    ASSERT_NE(first_of_copy_1, peaks.begin());
    EXPECT_LT(orientation_degrees(two_copy_crystal, orientation(peaks[0]), copy_2), within_degrees);
    int places = 0, beside = 0;
    for (auto peak = peaks.begin(); peak != first_of_copy_1; ++peak) {
        const double from_top = orientation_degrees(two_copy_crystal, orientation(*peak), orientation(peaks[0]));
        if (from_top < 0.5) {
            ++places;
        } else {
            EXPECT_LT(orientation_degrees(two_copy_crystal, orientation(*peak), copy_2), 2 * within_degrees);
            ++beside;
        }
    }
    EXPECT_EQ(places, static_cast<int>(two_copy_crystal.operators.size()));
    EXPECT_EQ(beside, 1);  // "a neighbouring grid point"
    EXPECT_TRUE(page_says(advice_page, "only from peak " + figure((*first_of_copy_1)[0], 0) +
                                           " of kova's list down, below the " +
                                           figure(places, manual_figures::spelled) +
                                           " places of copy 2 and a neighbouring grid point of it"));
}

TEST_F(PlacementAdvice, WithSymrBothCopiesArePlacedAtTheTruth) {
    const Vector centre = centroid_of(read_atoms(folder_ / "1cbs_search_model.pdb"));
    const std::vector<Copy> truth{made_at(two_copy_crystal, copy_1, copy_1_at, centre),
                                  made_at(two_copy_crystal, copy_2, copy_2_at, centre)};
    ASSERT_NO_FATAL_FAILURE(make("two_copies_symr"));  // cross_symr.com, place.com, second.com
    const auto first = solution_rows(folder_ / "place.prt");
    ASSERT_EQ(first.size(), 3u);
    // Row 1 and row 2: copy 2 at two neighbouring grid orientations; row 3: copy 1, weaker.
    const Distance top = nearest_true_copy(two_copy_crystal, truth, placed_by(two_copy_crystal, first[0], centre));
    EXPECT_EQ(top.copy, 2);
    EXPECT_NEAR(top.degrees, 2.7, 0.05);
    EXPECT_NEAR(top.angstrom, 0.18, 0.005);
    EXPECT_EQ(nearest_true_copy(two_copy_crystal, truth, placed_by(two_copy_crystal, first[1], centre)).copy, 2);
    const Distance alone =
        nearest_true_copy(two_copy_crystal, truth, placed_by(two_copy_crystal, first[2], centre), top.origin);
    EXPECT_EQ(alone.copy, 1);
    EXPECT_NEAR(alone.degrees, 3.4, 0.05);
    EXPECT_NEAR(alone.angstrom, 0.40, 0.005);
    EXPECT_TRUE(page_says(advice_page, "Row 1 is copy 2, " + figure(top.degrees, 1) + " degrees and " +
                                           figure(top.angstrom, 2) + " Angstrom from its true place;"));
    EXPECT_TRUE(page_says(advice_page, "row 3 is copy 1, " + figure(alone.degrees, 1) + " degrees and " +
                                           figure(alone.angstrom, 2) + " Angstrom from its true place with the "
                                                                       "origin of row 1."));

    // second.com fixes the copy of row 1 as it stands there, and searches the map again.
    const fs::path second = EXAMPLES "/p3121_two_copies/second.com";
    const std::vector<double> fixed_angles = job_numbers(second, "COOR RO"),
                              fixed_shift = job_numbers(second, "COOR TR");
    ASSERT_EQ(fixed_angles, (std::vector<double>{first[0][1], first[0][2], first[0][3]}));
    ASSERT_EQ(fixed_shift, (std::vector<double>{first[0][4], first[0][5], first[0][6]}));
    const auto rows = solution_rows(folder_ / "second.prt");
    ASSERT_GE(rows.size(), 2u);
    // The second copy, placed with the origin of the first: the pair is the crystal.
    const Distance next =
        nearest_true_copy(two_copy_crystal, truth, placed_by(two_copy_crystal, rows[0], centre), top.origin);
    EXPECT_EQ(next.copy, 1);
    EXPECT_NEAR(next.degrees, 3.4, 0.05);
    EXPECT_NEAR(next.angstrom, 0.40, 0.005);
    // With copy 2 fixed, copy 1 scores far above its own first score and above the next orientation.
    EXPECT_GT(rows[0][7], first[2][7] + 30.0);
    EXPECT_GT(rows[0][7], rows[1][7] + 30.0);
    const Distance runner_up = nearest_true_copy(two_copy_crystal, truth, placed_by(two_copy_crystal, rows[1], centre));
    EXPECT_NEAR(runner_up.degrees, 59.3, 0.05);
    EXPECT_TRUE(page_says(advice_page, "Row 1 places copy 1 as the first run did, " + figure(next.degrees, 1) +
                                           " degrees and " + figure(next.angstrom, 2) +
                                           " Angstrom from its true place with the origin of the fixed copy 2"));
    EXPECT_TRUE(page_says(advice_page, "The next orientation is " + figure(runner_up.degrees, 1) +
                                           " degrees from the orientation of any copy."));
}

// The one-copy crystal: the test model as make_p3121_one_copy.py put it.
const Crystal one_copy_crystal = p3121(48, 56);
const Matrix one_copy = euler_zyz(284, 124, 221);
constexpr Vector one_copy_at{0.81, 0.08, 0.03};

TEST_F(PlacementAdvice, OneCopyCrystalIsPlacedAt3Point5AngstromButNotAt5) {
    const std::vector<Vector> model = read_atoms(folder_ / "test_model.pdb");
    ASSERT_EQ(model.size(), 248u);
    const Vector centre = centroid_of(model);
    const std::vector<Copy> truth{made_at(one_copy_crystal, one_copy, one_copy_at, centre)};
    // The box of 70 Angstrom holds the model's extent with RADI 18 and a margin.
    double extent = 0;
    for (const Vector& x : model)
        for (const Vector& y : model) extent = std::max(extent, std::hypot(x[0] - y[0], x[1] - y[1], x[2] - y[2]));
    EXPECT_LT(extent + 18 + 5, 70);
    EXPECT_TRUE(page_says(advice_page, "its extent of " + figure(extent, 1) + " Angstrom plus `RADI 18`"));
    // A crystal: its copy keeps clear of its symmetry mates.
    const double closest =
        closest_approach(one_copy_crystal, {copy_atoms(one_copy_crystal, model, one_copy, one_copy_at)});
    EXPECT_GT(closest, 2.5);
    EXPECT_TRUE(page_says(advice_page, "no atom of the copy comes within " + figure(closest, 2) +
                                           " Angstrom of an atom of a symmetry mate"));
    EXPECT_TRUE(page_says(EXAMPLES "/README.md", "No atom of the copy comes within " + figure(closest, 2) +
                                                     " Angstrom of an atom of a symmetry mate."));

    // 10 to 5 Angstrom: no row is the copy.
    ASSERT_NO_FATAL_FAILURE(make("one_copy_5"));  // cross_5.com, place_5.com
    const auto low = solution_rows(folder_ / "place.prt");
    ASSERT_EQ(low.size(), 5u);
    for (const auto& row : low) {
        const Distance d = nearest_true_copy(one_copy_crystal, truth, placed_by(one_copy_crystal, row, centre));
        EXPECT_TRUE(d.degrees > 10.0 || d.angstrom > 2.0) << "orientation " << row[1] << " " << row[2] << " " << row[3];
    }
    const Distance wrong = nearest_true_copy(one_copy_crystal, truth, placed_by(one_copy_crystal, low[0], centre));
    const Distance near_orientation =
        nearest_true_copy(one_copy_crystal, truth, placed_by(one_copy_crystal, low[1], centre));
    EXPECT_TRUE(page_says(advice_page, "Row 1 is " + figure(wrong.degrees, 1) + " degrees from the true orientation;"));
    EXPECT_TRUE(page_says(advice_page, "row 2 is " + figure(near_orientation.degrees, 1) +
                                           " degrees from it, but its centroid is " +
                                           figure(near_orientation.angstrom, 1) + " Angstrom from the true one"));
    // Its score stands barely above the next row's.
    EXPECT_LT(low[0][7], low[1][7] + 5.0);
    EXPECT_TRUE(page_says(advice_page, "Row 1 scores CC " + figure(low[0][7], 2) + " % against " +
                                           figure(low[1][7], 2) + " % for row 2."));

    // 10 to 3.5 Angstrom: row 1 is the copy, far above the next row.
    ASSERT_NO_FATAL_FAILURE(make("one_copy_3_5"));  // cross_3.5.com, place_3.5.com
    const auto high = solution_rows(folder_ / "place.prt");
    ASSERT_GE(high.size(), 2u);
    const Distance placed = nearest_true_copy(one_copy_crystal, truth, placed_by(one_copy_crystal, high[0], centre));
    EXPECT_LT(placed.degrees, 10.0);
    EXPECT_LT(placed.angstrom, 1.0);
    EXPECT_GT(high[0][7], high[1][7] + 10.0);
    EXPECT_TRUE(page_says(advice_page, "Row 1 is the copy, " + figure(placed.degrees, 1) + " degrees and " +
                                           figure(placed.angstrom, 2) + " Angstrom from its true place, and it "
                                           "stands out: CC " + figure(high[0][7], 2) + " % against " +
                                           figure(high[1][7], 2) + " % for row 2."));
}

/// The atoms of a model file by chain (orthogonal Angstrom), and its CRYST1 record.
struct ModelFile {
    std::string cryst1;
    std::map<char, std::vector<Vector>> chains;
};

ModelFile read_model_file(const fs::path& name) {
    std::ifstream in(name);
    ModelFile model;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("CRYST1", 0) == 0) {
            model.cryst1 = line.substr(0, 66);
            model.cryst1.erase(model.cryst1.find_last_not_of(' ') + 1);
        }
        if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0)
            model.chains[line.at(21)].push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                                                 std::stod(line.substr(46, 8))});
    }
    return model;
}

/// The numbers of each line of a reflection file: h, k, l and the amplitudes after them.
std::vector<std::vector<double>> reflection_rows(const fs::path& name) {
    std::ifstream in(name);
    std::vector<std::vector<double>> rows;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::vector<double> numbers;
        for (double x; words >> x;) numbers.push_back(x);
        if (numbers.size() >= 5) rows.push_back(numbers);
    }
    return rows;
}

TEST_F(PlacementAdvice, TheCrystalsAmplitudesAreThoseOfTheirModelFiles) {
    // Each script writes the placed copies (a chain each) beside its data. The file must hold the
    // construction the tests above measure placements against, atom for atom to the file's 0.001
    // Angstrom; its copies must keep clear of each other and of their symmetry mates; and zu's
    // FUNC SFCA on it, with all six operators of P3121, must give the shipped amplitudes. The
    // scripts sum gemmi's form factors over unrounded coordinates, zu its own tables over the
    // file's: CC 0.99999 and R 0.49 % on the two-copy crystal, CC 0.99999 and R 0.47 % on the
    // one-copy crystal. In place of the shipped files, the amplitudes of one asymmetric unit (the
    // model files without their symmetry images, computed once with gemmi over the same
    // reflections) give CC 0.24, R 149 % and CC 0.23, R 156 %.
    struct Placed {
        Matrix rotation;
        Vector at;  // x_crystal = R x_model + T, T the orthogonal image of `at`
    };
    struct Case {
        const char *model_file, *search_model, *data, *job;
        Crystal crystal;
        std::vector<Placed> copies;
        std::string cryst1;
        const char *page_before, *page_after;  // examples/README.md's sentence around the closest approach
    };
    // The agreement each model file's amplitudes must reach, as examples/README.md gives it.
    constexpr double least_correlation = 0.999, greatest_r = 0.02;
    const Case cases[] = {
        {"p3121_two_copies_model.pdb",
         "1cbs_search_model.pdb",
         "p3121_two_copies.hkl",
         "CELL 78 78 132 90 90 120\nRESO 8 3.5\n",
         two_copy_crystal,
         {{copy_1, copy_1_at}, {copy_2, copy_2_at}},
         "CRYST1   78.000   78.000  132.000  90.00  90.00 120.00 P 31 2 1",
         "No two atoms of different copies or symmetry mates are closer than ",
         " Angstrom."},
        {"p3121_one_copy_model.pdb",
         "test_model.pdb",
         "p3121_one_copy.hkl",
         "CELL 48 48 56 90 90 120\nRESO 10 3.5\n",
         one_copy_crystal,
         {{one_copy, one_copy_at}},
         "CRYST1   48.000   48.000   56.000  90.00  90.00 120.00 P 31 2 1",
         "No atom of the copy comes within ",
         " Angstrom of an atom of a symmetry mate."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model_file);
        const ModelFile model = read_model_file(folder_ / c.model_file);
        EXPECT_EQ(model.cryst1, c.cryst1);
        const std::vector<Vector> search_model = read_atoms(folder_ / c.search_model);
        const Matrix orth = c.crystal.orthogonalisation(), fractionalise = inverse(orth);
        ASSERT_EQ(model.chains.size(), c.copies.size());
        std::vector<std::vector<Vector>> copies;
        double worst = 0;
        for (std::size_t n = 0; n < c.copies.size(); ++n) {
            const std::vector<Vector>& atoms = std::next(model.chains.begin(), n)->second;
            ASSERT_EQ(atoms.size(), search_model.size());
            const Vector shift = times(orth, c.copies[n].at);
            copies.emplace_back();
            for (std::size_t i = 0; i < atoms.size(); ++i) {
                const Vector made = times(c.copies[n].rotation, search_model[i]);
                worst = std::max(
                    worst, std::hypot(atoms[i][0] - made[0] - shift[0], atoms[i][1] - made[1] - shift[1],
                                      atoms[i][2] - made[2] - shift[2]));
                copies.back().push_back(times(fractionalise, atoms[i]));
            }
        }
        EXPECT_LE(worst, 0.0009);  // half of 0.001 along each axis
        const double closest = closest_approach(c.crystal, copies);
        EXPECT_GT(closest, 2.5);
        EXPECT_TRUE(page_says(EXAMPLES "/README.md", c.page_before + figure(closest, 2) + c.page_after));

        // Every shipped reflection is taken (no sigma or amplitude cut); the exact summation.
        std::ofstream(folder_ / "sfca.com")
            << "TITL The shipped amplitudes against the model file\n"
            << c.job << "SYMM P3121\nFOBS " << c.data << "\nFREJ 0.01 0.01\nCOOR FO PDB\nCOOR IN "
            << c.model_file << "\nCOOR FL T\nDIRE T\nFUNC SFCA fcalc.hkl\nSTOP\n";
        ASSERT_EQ(run(ZU_PROGRAM, folder_ / "sfca.com"), 0);
        // fcalc.hkl: h, k, l (zu's indices of each reflection), the shipped F, zu's |F| and phase:
        // every shipped amplitude once.
        std::vector<double> shipped, passed_on;
        for (const auto& row : reflection_rows(folder_ / c.data)) shipped.push_back(row[3]);
        const auto computed = reflection_rows(folder_ / "fcalc.hkl");
        for (const auto& row : computed) passed_on.push_back(row[3]);
        std::sort(shipped.begin(), shipped.end());
        std::sort(passed_on.begin(), passed_on.end());
        ASSERT_EQ(passed_on, shipped);
        double sum_o = 0, sum_c = 0, sum_oo = 0, sum_cc = 0, sum_oc = 0, difference = 0;
        for (const auto& row : computed) {
            const double fo = row[3], fc = row[4];
            sum_o += fo;
            sum_c += fc;
            sum_oo += fo * fo;
            sum_cc += fc * fc;
            sum_oc += fo * fc;
            difference += std::abs(fo - fc);
        }
        const double count = static_cast<double>(computed.size());
        const double correlation =
            (sum_oc - sum_o * sum_c / count) /
            std::sqrt((sum_oo - sum_o * sum_o / count) * (sum_cc - sum_c * sum_c / count));
        std::cout << c.model_file << ": CC " << correlation << ", R " << difference / sum_o << "\n";
        EXPECT_GE(correlation, least_correlation);
        EXPECT_LT(difference / sum_o, greatest_r);
    }
    EXPECT_TRUE(page_says(EXAMPLES "/README.md", "(correlation at least " + figure(least_correlation, 3) +
                                                     ", R below " + figure(100 * greatest_r, 0) + " %)."));
}

}  // namespace

// The figures of the manual's placement advice, checked against the truth. The 1CBS search model
// placed by the shipped jobs lies at a known r.m.s. distance from the deposited model: the chain
// kova cross.com -> zu place.com places it with the best grid orientation, the chain kova
// refine.com (P1PC) -> zu RFPC with the refined model; the page quotes 0.74 and 0.43 Angstrom.
// Each copy the jobs of examples/p3121_two_copies place is measured against the crystal's
// construction (make_p3121_two_copies.py): the angle of the rotation between the placed and the
// true orientation and the distance between the centroids, up to the group's operators, the
// lattice and the origins the group allows. The one-copy crystal of examples/p3121 is measured
// the same way: the chain fails on it at 10 to 5 Angstrom and places the model at 10 to 3.5.
// Both P3121 crystals are checked against the model files their scripts write: the files hold the
// construction, their atoms keep apart, and zu's amplitudes of them are the shipped data.
// Every figure measured here is also required, formatted at the precision the page gives, in the
// page's own sentence (placement-advice.md, tutorial.md, README.md, examples/README.md): a figure
// changed on either side fails. So are the figures those pages give of the shipped data and models
// (residues, atoms, resolution) and of the groups they name (their orders).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "foundations/crystal/space_groups.hpp"
#include "manual_figures.hpp"

namespace {

namespace fs = std::filesystem;
using Vector = std::array<double, 3>;
using Matrix = std::array<Vector, 3>;

constexpr Vector cell{45.65, 47.56, 77.61};

// The deposited position of the search model, x_crystal = R x_model + T (orthogonal Angstrom, a
// along X, c* along Z), from the model's superposition on the deposited 1CBS coordinates made
// with an independent library (gemmi) when the synthetic data were prepared.
constexpr Matrix truth_rotation{{{0.00561361, 0.96717025, 0.25406731},
                                 {-0.22558727, -0.24629707, 0.94257527},
                                 {0.97420679, -0.06260560, 0.21679868}}};
constexpr Vector truth_translation{17.68288, 20.80872, 27.60542};

Vector times(const Matrix& m, const Vector& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

Matrix product(const Matrix& a, const Matrix& b) {
    Matrix c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
    return c;
}

/// The rotation of Eulerian angles ZYZ (degrees): Rz(a) Ry(b) Rz(c).
Matrix euler_zyz(double a, double b, double c) {
    const double to_radians = std::acos(-1.0) / 180.0;
    auto about_z = [&](double t) {
        const double s = std::sin(t * to_radians), k = std::cos(t * to_radians);
        return Matrix{{{k, -s, 0}, {s, k, 0}, {0, 0, 1}}};
    };
    const double s = std::sin(b * to_radians), k = std::cos(b * to_radians);
    const Matrix about_y{{{k, 0, s}, {0, 1, 0}, {-s, 0, k}}};
    return product(product(about_z(a), about_y), about_z(c));
}

std::vector<Vector> read_atoms(const fs::path& name) {
    std::ifstream in(name);
    std::vector<Vector> atoms;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0)
            atoms.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                             std::stod(line.substr(46, 8))});
    return atoms;
}

/// The r.m.s. distance of a placed model from the deposited one, the smallest over the four
/// operators of P212121 and the origins the group allows (shifts of one half along each axis).
double distance_from_truth(const std::vector<Vector>& model, const std::vector<Vector>& placed) {
    struct Operator {
        Vector sign, shift;
    };
    constexpr Operator operators[] = {{{1, 1, 1}, {0, 0, 0}},
                                      {{-1, -1, 1}, {0.5, 0, 0.5}},
                                      {{1, -1, -1}, {0.5, 0.5, 0}},
                                      {{-1, 1, -1}, {0, 0.5, 0.5}}};
    double best = std::numeric_limits<double>::max();
    for (const Operator& op : operators)
        for (int origin = 0; origin < 64; ++origin) {
            double sum = 0;
            for (std::size_t n = 0; n < model.size(); ++n) {
                const Vector truth = times(truth_rotation, model[n]);
                for (int i = 0; i < 3; ++i) {
                    const double offset = 0.5 * ((origin >> (2 * i)) & 3) - 0.5;
                    const double fraction = op.sign[i] * placed[n][i] / cell[i] + op.shift[i] + offset;
                    const double d = (fraction - (truth[i] + truth_translation[i]) / cell[i]) * cell[i];
                    sum += d * d;
                }
            }
            best = std::min(best, std::sqrt(sum / model.size()));
        }
    return best;
}

/// The solution rows of a zu translation-search table: the numbers after the row number.
std::vector<std::vector<double>> solution_rows(const fs::path& listing) {
    std::ifstream in(listing);
    std::vector<std::vector<double>> rows;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("Listing of the top") != std::string::npos) inside = true;
        if (!inside) continue;
        std::istringstream words(line);
        std::vector<double> numbers;
        for (double x; words >> x;) numbers.push_back(x);
        if (numbers.size() >= 8 && words.eof())
            rows.push_back(numbers);
        else if (!rows.empty())
            break;
    }
    return rows;
}

using manual_figures::figure;
using manual_figures::page_says;

const fs::path advice_page = DOCS "/placement-advice.md", tutorial_page = DOCS "/tutorial.md";

/// A folder of its own holding a copy of every file of examples/data, where the jobs run.
class ExampleFolder : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        folder_ = fs::temp_directory_path() / ("placement-route-" + std::to_string(random()));
        fs::create_directories(folder_);
        for (const auto& entry : fs::directory_iterator(EXAMPLE_DATA))
            fs::copy_file(entry.path(), folder_ / entry.path().filename());
    }
    void TearDown() override { fs::remove_all(folder_); }

    /// Makes a run of the manual's figure table (the jobs the measures below read), and checks the
    /// sentences that give its figures.
    void make(const std::string& name) {
        const auto& table = manual_figures::runs();
        const auto found = std::find_if(table.begin(), table.end(), [&](const auto& r) { return r.name == name; });
        ASSERT_NE(found, table.end()) << name;
        ASSERT_NO_FATAL_FAILURE(manual_figures::make_run(*found, folder_, KOVA_PROGRAM, ZU_PROGRAM));
        EXPECT_GT(manual_figures::check_sentences(name, folder_), 0) << name;
    }

    int run(const std::string& program, const fs::path& job) const {
        const std::string command =
            "cd '" + folder_.string() + "' && '" + program + "' < '" + job.string() + "' > /dev/null";
        const int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    fs::path folder_;
};

class PlacementRoute : public ExampleFolder {};

TEST_F(PlacementRoute, RefinedOrientationLiesCloserToTheTruthThanTheGridOrientation) {
    const std::vector<Vector> model = read_atoms(folder_ / "1cbs_search_model.pdb");
    ASSERT_EQ(model.size(), 1091u);

    // The grid: every orientation zu placed from the cross-rotation map; the nearest to the truth.
    // cross.com, place.com, refine.com (P1PC) and the page's RFPC job on its rigid.pdb.
    ASSERT_NO_FATAL_FAILURE(make("placed_1cbs"));
    const auto grid_rows = solution_rows(folder_ / "place.prt");
    ASSERT_EQ(grid_rows.size(), 8u);
    double grid = std::numeric_limits<double>::max();
    for (const auto& row : grid_rows) {
        // No., three angles, three fractions: the model turned about its centre of gravity (the
        // origin of its file) and moved there.
        const Matrix rotation = euler_zyz(row[1], row[2], row[3]);
        std::vector<Vector> placed;
        for (const Vector& x : model) {
            const Vector turned = times(rotation, x);
            placed.push_back(
                {turned[0] + row[4] * cell[0], turned[1] + row[5] * cell[1], turned[2] + row[6] * cell[2]});
        }
        grid = std::min(grid, distance_from_truth(model, placed));
    }

    // P1PC's refined model, moved by the translation RFPC found for it.
    const auto refined_rows = solution_rows(folder_ / "rfpc.prt");
    ASSERT_EQ(refined_rows.size(), 1u);
    const auto& row = refined_rows[0];  // No., model, three fractions, ...
    std::vector<Vector> placed;
    for (const Vector& x : read_atoms(folder_ / "rigid.pdb"))
        placed.push_back({x[0] + row[2] * cell[0], x[1] + row[3] * cell[1], x[2] + row[4] * cell[2]});
    ASSERT_EQ(placed.size(), model.size());
    const double refined = distance_from_truth(model, placed);

    EXPECT_NEAR(grid, 0.74, 0.005);
    EXPECT_NEAR(refined, 0.43, 0.005);
    EXPECT_TRUE(page_says(advice_page, "the route P1PC -> RFPC places the model " + figure(refined, 2) +
                                           " Angstrom from the truth, the grid orientation " + figure(grid, 2) +
                                           " Angstrom."));
    EXPECT_TRUE(page_says(tutorial_page, "its 1091 atoms are " + figure(grid, 2) + " Angstrom (r.m.s.)"));
}

TEST(PlacementRouteTruth, PagesGiveTheDepositedPlaceAsTheTruthHoldsIt) {
    // The deposited orientation as ZYZ angles (R = Rz(a) Ry(b) Rz(c): R13 = cos a sin b,
    // R23 = sin a sin b, R33 = cos b, R31 = -sin b cos c, R32 = sin b sin c) and the deposited
    // translation in fractions of the cell edges, as the pages give them.
    const double to_degrees = 180.0 / std::acos(-1.0);
    const Matrix& r = truth_rotation;
    const double a = std::atan2(r[1][2], r[0][2]) * to_degrees, b = std::acos(r[2][2]) * to_degrees;
    double c = std::atan2(r[2][1], -r[2][0]) * to_degrees;
    if (c < 0) c += 360;
    const Matrix back = euler_zyz(a, b, c);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) EXPECT_NEAR(back[i][j], r[i][j], 1e-6);
    const std::string angles = "(" + figure(a, 1) + ", " + figure(b, 1) + ", " + figure(c, 1) + ")";
    EXPECT_TRUE(page_says(tutorial_page, "is the grid point nearest the true orientation " + angles + "."));
    EXPECT_TRUE(page_says(PROJECT_TOP "/README.md", "The true rotation of the model in the crystal, ZYZ " + angles));
    EXPECT_TRUE(page_says(EXAMPLES "/README.md", "The model sits in the crystal at the rotation ZYZ " + angles));
    EXPECT_TRUE(page_says(DOCS "/kova-fast-rotation-function.md", "the true rotation, ZYZ " + angles));
    EXPECT_TRUE(page_says(EXAMPLES "/README.md", "the true rotation ZYZ (" + figure(a, 2) + ", " + figure(b, 2) + ", " +
                                                     figure(c, 2) + ")"));
    std::string fractions = "(";
    for (int i = 0; i < 3; ++i) fractions += figure(truth_translation[i] / cell[i], 3) + (i < 2 ? ", " : ")");
    EXPECT_TRUE(page_says(tutorial_page, "is the deposited position of 1CBS, " + fractions + " in fractions"));
    EXPECT_TRUE(page_says(DOCS "/zu-fourier-translation-functions.md", "deposited translation " + fractions));
    EXPECT_TRUE(page_says(DOCS "/zu-translation-search.md", "the best at the deposited position " + fractions));
}

/// The peaks of a kova peak list: the twelve numbers of each row (No., I, J, K, three Eulerian and
/// three polar angles, height, height over sigma).
std::vector<std::vector<double>> peak_rows(const fs::path& listing) {
    std::ifstream in(listing);
    std::vector<std::vector<double>> rows;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("Ht/Sigma") != std::string::npos) inside = true;
        if (!inside) continue;
        std::istringstream words(line);
        std::vector<double> numbers;
        for (double x; words >> x;) numbers.push_back(x);
        if (numbers.size() == 12 && words.eof())
            rows.push_back(numbers);
        else if (!rows.empty())
            break;
    }
    return rows;
}

TEST_F(PlacementRoute, TheAnswerStandsOutOfTheCrossRotationPeaks) {
    // The tutorial's step 3: the top peak in standard deviations, and how far it stands above the
    // first peak that is not one of its symmetry copies (a lower height).
    ASSERT_NO_FATAL_FAILURE(make("cross_1cbs"));
    const auto peaks = peak_rows(folder_ / "cross.prt");
    ASSERT_GE(peaks.size(), 5u);
    const auto next = std::find_if(peaks.begin(), peaks.end(), [&](const auto& p) { return p[10] < peaks[0][10]; });
    ASSERT_NE(next, peaks.end());
    EXPECT_TRUE(page_says(tutorial_page, "The answer stands out at " + figure(peaks[0][11], 0) +
                                             " standard deviations, " +
                                             figure(100.0 * (peaks[0][10] / (*next)[10] - 1.0), 0) +
                                             " % above the next peak (" + figure(peaks[0][10], 0) + " against " +
                                             figure((*next)[10], 2) + ")"));

    // The README's peaks: the grid point nearest the truth and the peaks that are its images under
    // the two-folds of P212121 (rotations diag(1, 1, 1), diag(-1, -1, 1), diag(1, -1, -1),
    // diag(-1, 1, -1), the same on the orthogonal axes of this cell).
    const auto nearest = std::find_if(peaks.begin(), peaks.end(), [](const auto& p) {
        return p[4] == 75.0 && p[5] == 80.0 && p[6] == 185.0;
    });
    ASSERT_NE(nearest, peaks.end());
    const Matrix at = euler_zyz((*nearest)[4], (*nearest)[5], (*nearest)[6]);
    std::vector<int> images;
    for (const auto& peak : peaks) {
        if (&peak == &*nearest) continue;
        const Matrix other = euler_zyz(peak[4], peak[5], peak[6]);
        for (const Vector& axes : {Vector{1, 1, 1}, Vector{-1, -1, 1}, Vector{1, -1, -1}, Vector{-1, 1, -1}}) {
            double trace = 0;  // of other^T diag(axes) at
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) trace += other[i][j] * axes[i] * at[i][j];
            if (trace > 3 - 1e-3) images.push_back(static_cast<int>(peak[0]));
        }
    }
    ASSERT_EQ(images.size(), 3u);
    EXPECT_TRUE(page_says(PROJECT_TOP "/README.md", "which is peak " + figure((*nearest)[0], 0) +
                                                        "; peaks " +
                                                        std::to_string(images[0]) + ", " + std::to_string(images[1]) +
                                                        " and " + std::to_string(images[2]) +
                                                        " are the same solution under the crystal's two-folds"));
}

TEST(PlacementRouteData, TutorialDataTable) {
    // The tutorial's table of the 1CBS data and model: the highest resolution of the observed
    // amplitudes (1/d^2 = h^2/a^2 + k^2/b^2 + l^2/c^2 in this orthorhombic cell), and the search
    // model's atoms, centroid and principal axes (its second moments have no cross terms).
    std::ifstream in(fs::path(EXAMPLE_DATA) / "1cbs_fobs.hkl");
    double smallest = std::numeric_limits<double>::max();
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        double h = 0, k = 0, l = 0;
        if (!(words >> h >> k >> l)) continue;
        const double s2 = h * h / (cell[0] * cell[0]) + k * k / (cell[1] * cell[1]) + l * l / (cell[2] * cell[2]);
        if (s2 > 0) smallest = std::min(smallest, 1 / std::sqrt(s2));
    }
    EXPECT_TRUE(page_says(tutorial_page, "reflections to " + figure(smallest, 1) + " Angstrom, format"));

    const std::vector<Vector> atoms = read_atoms(fs::path(EXAMPLE_DATA) / "1cbs_search_model.pdb");
    Vector centre{};
    for (const Vector& x : atoms)
        for (int i = 0; i < 3; ++i) centre[i] += x[i] / static_cast<double>(atoms.size());
    Matrix moments{};
    for (const Vector& x : atoms)
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) moments[i][j] += (x[i] - centre[i]) * (x[j] - centre[j]) / atoms.size();
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(centre[i], 0.0, 0.001);
        for (int j = 0; j < 3; ++j)
            if (i != j) {
                EXPECT_LT(std::abs(moments[i][j]), 1e-3 * moments[i][i]) << i << " " << j;
            }
    }
    const std::string count = std::to_string(atoms.size());
    EXPECT_TRUE(page_says(tutorial_page, "1CBS chain A without hydrogens, " + count +
                                             " atoms, its centroid at the origin and its principal axes along x, y, z"));
    EXPECT_TRUE(page_says(EXAMPLES "/README.md", "(1CBS chain A without hydrogens, " + count + " atoms)"));
}

/// A placement or a true copy: the orientation (orthogonal, x' = R x) and the fractional centroid.
struct Copy {
    Matrix rotation;
    Vector centroid;
};

/// A crystal in the orthogonalisation a along X, c* along Z: its cell, its group's operators
/// (fractional rotation and translation) and the origin shifts the group allows.
struct Crystal {
    Vector edges, angles;  // Angstrom, degrees
    std::vector<std::pair<Matrix, Vector>> operators;
    std::vector<Vector> origins;

    Matrix orthogonalisation() const {
        const double to_radians = std::acos(-1.0) / 180.0;
        const double ca = std::cos(angles[0] * to_radians), cb = std::cos(angles[1] * to_radians);
        const double cg = std::cos(angles[2] * to_radians), sg = std::sin(angles[2] * to_radians);
        const double volume = std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
        return {{{edges[0], edges[1] * cg, edges[2] * cb},
                 {0, edges[1] * sg, edges[2] * (ca - cb * cg) / sg},
                 {0, 0, edges[2] * volume / sg}}};
    }
};

Matrix transposed(const Matrix& m) {
    Matrix t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = m[j][i];
    return t;
}

Matrix inverse(const Matrix& m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            r[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
        }
    return r;
}

/// P3121, fractional: x,y,z; -y,x-y,z+1/3; -x+y,-x,z+2/3; y,x,-z; x-y,-y,-z+2/3; -x,-x+y,-z+1/3.
/// Its allowed origins differ by (0, 0, 1/2).
Crystal p3121(double a, double c) {
    Crystal crystal{{a, a, c}, {90, 90, 120}, {}, {{0, 0, 0}, {0, 0, 0.5}}};
    crystal.operators = {{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
                         {{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {0, 0, 1.0 / 3}},
                         {{{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, {0, 0, 2.0 / 3}},
                         {{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, {0, 0, 0}},
                         {{{{1, -1, 0}, {0, -1, 0}, {0, 0, -1}}}, {0, 0, 2.0 / 3}},
                         {{{{-1, 0, 0}, {-1, 1, 0}, {0, 0, -1}}}, {0, 0, 1.0 / 3}}};
    return crystal;
}

/// How far a placed copy lies from a true one: the copy (1-based), the rotation angle between the
/// orientations (degrees), the distance between the centroids (Angstrom), the origin used.
struct Distance {
    int copy = 0;
    double degrees = 0, angstrom = 0;
    std::size_t origin = 0;
};

/// The true copy nearest to a placement, over the group's operators, the lattice and the allowed
/// origins (or only the origin given): the nearest centroid among the images whose orientation is
/// within `within_degrees`, else the nearest orientation.
Distance nearest_true_copy(const Crystal& crystal, const std::vector<Copy>& truth, const Copy& placed,
                           std::optional<std::size_t> origin_in_use = std::nullopt, double within_degrees = 20.0) {
    const Matrix orth = crystal.orthogonalisation(), fractionalise = inverse(orth);
    const double to_degrees = 180.0 / std::acos(-1.0);
    Distance best;
    bool best_aligned = false;
    for (std::size_t n = 0; n < truth.size(); ++n)
        for (const auto& [rotation, translation] : crystal.operators) {
            const Matrix turned = product(product(product(orth, rotation), fractionalise), truth[n].rotation);
            const Matrix relative = product(transposed(placed.rotation), turned);
            const double cosine = (relative[0][0] + relative[1][1] + relative[2][2] - 1) / 2;
            const double degrees = std::acos(std::clamp(cosine, -1.0, 1.0)) * to_degrees;
            const Vector image = times(rotation, truth[n].centroid);
            for (std::size_t o = 0; o < crystal.origins.size(); ++o) {
                if (origin_in_use && *origin_in_use != o) continue;
                Vector d{};
                for (int i = 0; i < 3; ++i) {
                    d[i] = placed.centroid[i] - image[i] - translation[i] - crystal.origins[o][i];
                    d[i] -= std::round(d[i]);
                }
                // The nearest lattice image: the reduced difference and its neighbours.
                double angstrom = std::numeric_limits<double>::max();
                for (int shift = 0; shift < 27; ++shift) {
                    const Vector s{d[0] + shift % 3 - 1, d[1] + shift / 3 % 3 - 1, d[2] + shift / 9 - 1};
                    const Vector v = times(orth, s);
                    angstrom = std::min(angstrom, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
                }
                const bool aligned = degrees <= within_degrees;
                const bool better = best.copy == 0 || (aligned && !best_aligned) ||
                                    (aligned == best_aligned && (aligned ? angstrom < best.angstrom
                                                                         : degrees < best.degrees));
                if (better) {
                    best = {static_cast<int>(n + 1), degrees, angstrom, o};
                    best_aligned = aligned;
                }
            }
        }
    return best;
}

/// The centroid of a model file, in orthogonal Angstrom.
Vector centroid_of(const std::vector<Vector>& atoms) {
    Vector sum{};
    for (const Vector& x : atoms)
        for (int i = 0; i < 3; ++i) sum[i] += x[i] / static_cast<double>(atoms.size());
    return sum;
}

/// A copy placed by a row of a zu RFMA table (No., three ZYZ angles, three fractions, ...): zu
/// turns the model about its centroid c and moves it by the translation, so the placed centroid
/// is c + t.
Copy placed_by(const Crystal& crystal, const std::vector<double>& row, const Vector& model_centroid) {
    const Vector c = times(inverse(crystal.orthogonalisation()), model_centroid);
    return {euler_zyz(row[1], row[2], row[3]), {c[0] + row[4], c[1] + row[5], c[2] + row[6]}};
}

/// The true copy of a crystal made as x_crystal = R x_model + T with T the orthogonal image of
/// the fractional centroid `at` (the model's centroid at the origin of its file).
Copy made_at(const Crystal& crystal, const Matrix& rotation, const Vector& at, const Vector& model_centroid) {
    const Vector turned = times(inverse(crystal.orthogonalisation()), times(rotation, model_centroid));
    return {rotation, {at[0] + turned[0], at[1] + turned[1], at[2] + turned[2]}};
}

/// The numbers of the first line of a job that starts with `command` (after the command words).
std::vector<double> job_numbers(const fs::path& job, const std::string& command) {
    std::ifstream in(job);
    for (std::string line; std::getline(in, line);)
        if (line.rfind(command, 0) == 0) {
            std::istringstream words(line.substr(command.size()));
            std::vector<double> numbers;
            for (double x; words >> x;) numbers.push_back(x);
            return numbers;
        }
    return {};
}

/// The angle (degrees) between two orientations of a model in a crystal (orthogonal, x' = R x),
/// the smallest over the group's operators applied to the second.
double orientation_degrees(const Crystal& crystal, const Matrix& placed, const Matrix& other) {
    const Matrix orth = crystal.orthogonalisation(), fractionalise = inverse(orth);
    double best = 180;
    for (const auto& operation : crystal.operators) {
        const Matrix turned = product(product(product(orth, operation.first), fractionalise), other);
        const Matrix relative = product(transposed(placed), turned);
        const double cosine = (relative[0][0] + relative[1][1] + relative[2][2] - 1) / 2;
        best = std::min(best, std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / std::acos(-1.0));
    }
    return best;
}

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

/// A copy's atoms in fractions: the model's atoms (orthogonal Angstrom) turned about the origin
/// of its file and moved there to the fractional position `at`.
std::vector<Vector> copy_atoms(const Crystal& crystal, const std::vector<Vector>& model, const Matrix& rotation,
                               const Vector& at) {
    const Matrix fractionalise = inverse(crystal.orthogonalisation());
    std::vector<Vector> fractions;
    for (const Vector& x : model) {
        const Vector f = times(fractionalise, times(rotation, x));
        fractions.push_back({f[0] + at[0], f[1] + at[1], f[2] + at[2]});
    }
    return fractions;
}

/// The shortest distance between an atom of a copy (fractions) and an atom of another copy or of a
/// symmetry mate or lattice neighbour of any copy (Angstrom): whether the crystal packs. The first
/// operator is the identity. A pair of images is passed over when their bounding spheres lie
/// farther apart than the closest approach found so far.
double closest_approach(const Crystal& crystal, const std::vector<std::vector<Vector>>& copies) {
    const Matrix orth = crystal.orthogonalisation();
    auto centre_of = [](const std::vector<Vector>& atoms) {
        Vector c{};
        for (const Vector& a : atoms)
            for (int i = 0; i < 3; ++i) c[i] += a[i] / static_cast<double>(atoms.size());
        return c;
    };
    auto length = [&](const Vector& fractions) {
        const Vector v = times(orth, fractions);
        return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    };
    std::vector<double> radius;
    for (const auto& fractions : copies) {
        const Vector c = centre_of(fractions);
        double r = 0;
        for (const Vector& a : fractions) r = std::max(r, length({a[0] - c[0], a[1] - c[1], a[2] - c[2]}));
        radius.push_back(r);
    }
    double best = std::numeric_limits<double>::max();
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const Vector centre = centre_of(copies[i]);
        for (std::size_t j = 0; j < copies.size(); ++j)
            for (std::size_t n = 0; n < crystal.operators.size(); ++n) {
                const auto& [rotation, translation] = crystal.operators[n];
                std::vector<Vector> image;
                for (const Vector& f : copies[j]) {
                    const Vector turned = times(rotation, f);
                    image.push_back(
                        {turned[0] + translation[0], turned[1] + translation[1], turned[2] + translation[2]});
                }
                const Vector image_centre = centre_of(image);
                for (int shift = 0; shift < 125; ++shift) {
                    // The lattice images around the one nearest the copy.
                    const Vector s{shift % 5 - 2.0 - std::round(image_centre[0] - centre[0]),
                                   shift / 5 % 5 - 2.0 - std::round(image_centre[1] - centre[1]),
                                   shift / 25 - 2.0 - std::round(image_centre[2] - centre[2])};
                    if (i == j && n == 0 && s == Vector{}) continue;
                    const Vector apart{image_centre[0] + s[0] - centre[0], image_centre[1] + s[1] - centre[1],
                                       image_centre[2] + s[2] - centre[2]};
                    if (length(apart) - radius[i] - radius[j] > best) continue;
                    for (const Vector& a : copies[i])
                        for (const Vector& b : image)
                            best = std::min(
                                best, length({b[0] + s[0] - a[0], b[1] + s[1] - a[1], b[2] + s[2] - a[2]}));
                }
            }
    }
    return best;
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
        EXPECT_GE(correlation, 0.999);
        EXPECT_LT(difference / sum_o, 0.02);
    }
}

TEST(PlacementAdviceModel, TestCrystalOverlapsItsMates) {
    // examples/data/test_p3121.hkl (make_crystal_systems.py): the test model at ZYZ (20, 50, 110),
    // centroid (0.13, 0.21, 0.32), in a cell of 42 42 50: a fixture of the programs' mechanics,
    // no crystal.
    const std::vector<Vector> model = read_atoms(fs::path(EXAMPLE_DATA) / "test_model.pdb");
    const Crystal small = p3121(42, 50);
    const double closest =
        closest_approach(small, {copy_atoms(small, model, euler_zyz(20, 50, 110), {0.13, 0.21, 0.32})});
    EXPECT_LT(closest, 1.0);
    EXPECT_TRUE(page_says(EXAMPLES "/README.md", "atoms of the copy and of a symmetry mate come within " +
                                                     figure(closest, 2) + " Angstrom"));
}

TEST(PlacementAdviceModel, SearchModelExtent) {
    // The box advice: the 1CBS search model reaches 27.5 Angstrom from its centroid, and its two
    // farthest atoms are 48.9 Angstrom apart.
    const std::vector<Vector> atoms = read_atoms(fs::path(EXAMPLE_DATA) / "1cbs_search_model.pdb");
    ASSERT_EQ(atoms.size(), 1091u);
    const Vector c = centroid_of(atoms);
    double reach = 0, extent = 0;
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        const Vector& x = atoms[i];
        reach = std::max(reach, std::hypot(x[0] - c[0], x[1] - c[1], x[2] - c[2]));
        for (std::size_t j = i + 1; j < atoms.size(); ++j) {
            const Vector& y = atoms[j];
            extent = std::max(extent, std::hypot(x[0] - y[0], x[1] - y[1], x[2] - y[2]));
        }
    }
    EXPECT_NEAR(reach, 27.5, 0.05);
    EXPECT_NEAR(extent, 48.9, 0.05);
    EXPECT_TRUE(page_says(advice_page, "reaches " + figure(reach, 1) + " Angstrom from its centre, and its two "
                                           "farthest atoms are " + figure(extent, 1) + " Angstrom apart: an extent of " +
                                           figure(extent, 0) + " Angstrom."));
    // The shipped jobs' radius and box leave a margin beyond the extent and the radius.
    const std::vector<double> radius = job_numbers(EXAMPLES "/1cbs/cross.com", "RADI"),
                              box = job_numbers(EXAMPLES "/1cbs/model_box.com", "CELL");
    ASSERT_FALSE(radius.empty());
    ASSERT_FALSE(box.empty());
    EXPECT_EQ(job_numbers(EXAMPLES "/p3121_two_copies/cross.com", "RADI"), radius);
    const double needed = std::round(extent) + radius[0];
    EXPECT_GT(box[0] - needed, 2.0);
    EXPECT_TRUE(page_says(advice_page, figure(extent, 0) + " + " + figure(radius[0], 0) + " is " + figure(needed, 0) +
                                           ", which leaves a margin of " + figure(box[0] - needed, 0) + " Angstrom."));
}

TEST(PlacementAdviceModel, GroupOrdersOfSectionOne) {
    // The times a cross-rotation map against a model in P1 holds each solution: the rotations of
    // crystal B's group. Counted by closing two generators under products (integer matrices on
    // the crystal axes), and in the package's space-group table.
    using Integer = std::array<std::array<int, 3>, 3>;
    auto times_integer = [](const Integer& a, const Integer& b) {
        Integer c{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                for (int k = 0; k < 3; ++k) c[i][j] += a[i][k] * b[k][j];
        return c;
    };
    struct Group {
        const char* name;
        Integer turn, two_fold;  // the principal axis along c, a two-fold normal to it
    };
    const Group groups[] = {{"P3121", {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}},
                            {"P41212", {{{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}},
                            {"P6122", {{{1, -1, 0}, {1, 0, 0}, {0, 0, 1}}}, {{{1, -1, 0}, {0, -1, 0}, {0, 0, -1}}}}};
    foundations::symspg table;
    foundations::inispg(table);
    std::vector<double> orders;
    for (const Group& group : groups) {
        std::vector<Integer> rotations{group.turn, group.two_fold};
        for (std::size_t n = 0; n < rotations.size(); ++n)
            for (std::size_t m = 0; m <= n; ++m)
                for (const Integer& made : {times_integer(rotations[n], rotations[m]),
                                            times_integer(rotations[m], rotations[n])})
                    if (std::find(rotations.begin(), rotations.end(), made) == rotations.end())
                        rotations.push_back(made);
        const auto entry = std::find(table.spname.begin(), table.spname.end(), foundations::padded_group_name(group.name));
        ASSERT_NE(entry, table.spname.end()) << group.name;
        EXPECT_EQ(table.spnsym[static_cast<std::size_t>(entry - table.spname.begin())],
                  static_cast<int>(rotations.size()))
            << group.name;
        orders.push_back(static_cast<double>(rotations.size()));
    }
    using manual_figures::spelled;
    EXPECT_TRUE(page_says(advice_page, figure(orders[0], spelled) + " times in P3121, " + figure(orders[1], spelled) +
                                           " in P41212, " + figure(orders[2], spelled) + " in P6122."));
}

TEST(PlacementAdviceModel, TestModelResidues) {
    // The one-copy crystal's model: its residues, each counted once (chain, number and insertion
    // code of its atom records).
    std::ifstream in(fs::path(EXAMPLE_DATA) / "test_model.pdb");
    std::vector<std::string> residues;
    for (std::string line; std::getline(in, line);)
        if ((line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) &&
            (residues.empty() || residues.back() != line.substr(21, 6)))
            residues.push_back(line.substr(21, 6));
    std::sort(residues.begin(), residues.end());
    ASSERT_EQ(std::unique(residues.begin(), residues.end()), residues.end()) << "a residue split in the file";
    const std::string count = figure(static_cast<double>(residues.size()), 0);
    EXPECT_TRUE(page_says(advice_page, "the one-copy crystal in P3121 of `examples/p3121/`: a " + count +
                                           "-residue model, placed"));
    EXPECT_TRUE(page_says(advice_page, "holds one copy of a " + count + "-residue piece of the 1CBS model"));
    EXPECT_TRUE(page_says(EXAMPLES "/README.md", "one copy of a " + count + "-residue piece of the 1CBS model"));
}

}  // namespace

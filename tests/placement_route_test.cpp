// The figures of the manual's placement advice, checked against the truth: the 1CBS search model
// placed by the shipped jobs lies at a known r.m.s. distance from the deposited model. The chain
// kova cross.com -> zu place.com places it with the best grid orientation, the chain kova
// refine.com (P1PC) -> zu RFPC with the refined model; the page quotes 0.74 and 0.43 Angstrom.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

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

class PlacementRoute : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        folder_ = fs::temp_directory_path() / ("placement-route-" + std::to_string(random()));
        fs::create_directories(folder_);
        for (const auto& entry : fs::directory_iterator(EXAMPLE_DATA))
            fs::copy_file(entry.path(), folder_ / entry.path().filename());
    }
    void TearDown() override { fs::remove_all(folder_); }

    int run(const std::string& program, const fs::path& job) const {
        const std::string command =
            "cd '" + folder_.string() + "' && '" + program + "' < '" + job.string() + "' > /dev/null";
        const int raw = std::system(command.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    fs::path folder_;
};

TEST_F(PlacementRoute, RefinedOrientationLiesCloserToTheTruthThanTheGridOrientation) {
    const std::vector<Vector> model = read_atoms(folder_ / "1cbs_search_model.pdb");
    ASSERT_EQ(model.size(), 1091u);

    // The grid: every orientation zu placed from the cross-rotation map; the nearest to the truth.
    ASSERT_EQ(run(KOVA_PROGRAM, EXAMPLE_JOBS "/cross.com"), 0);
    ASSERT_EQ(run(ZU_PROGRAM, EXAMPLE_JOBS "/place.com"), 0);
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
    ASSERT_EQ(run(KOVA_PROGRAM, EXAMPLE_JOBS "/refine.com"), 0);
    std::ofstream(folder_ / "rfpc.com") << "PRIN rfpc.prt\nCELL 45.65 47.56 77.61\nSYMM P212121\nRESO 8 4\n"
                                           "FOBS 1cbs_fobs.hkl\nCOOR FO PDB\nCOOR IN 1cbs_search_model.pdb\n"
                                           "COOR FL R\nFUNC RFPC\nFUNC RFFI rigid.pdb\nSTOP\n";
    ASSERT_EQ(run(ZU_PROGRAM, folder_ / "rfpc.com"), 0);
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
}

}  // namespace

// What the placement tests share: rotations and crystals in plain arrays (orthogonal, a along X,
// c* along Z), the readers of the listings and files the shipped jobs make, the measure of a placed
// copy against its crystal's construction, and the folder of its own where the jobs run.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "manual_figures.hpp"

namespace placement {

namespace fs = std::filesystem;
using Vector = std::array<double, 3>;
using Matrix = std::array<Vector, 3>;

/// m v, and the product of two matrices.
Vector times(const Matrix& m, const Vector& v);
Matrix product(const Matrix& a, const Matrix& b);

/// The transpose and the inverse (by cofactors) of a matrix.
Matrix transposed(const Matrix& m);
Matrix inverse(const Matrix& m);

/// The rotation of Eulerian angles ZYZ (degrees): Rz(a) Ry(b) Rz(c).
Matrix euler_zyz(double a, double b, double c);

/// The atoms of the ATOM and HETATM records of a PDB file (orthogonal Angstrom).
std::vector<Vector> read_atoms(const fs::path& name);

/// The centroid of a model file, in orthogonal Angstrom.
Vector centroid_of(const std::vector<Vector>& atoms);

/// The solution rows of a zu translation-search table: the numbers after the row number.
std::vector<std::vector<double>> solution_rows(const fs::path& listing);

/// The peaks of a kova peak list: the twelve numbers of each row (No., I, J, K, three Eulerian and
/// three polar angles, height, height over sigma).
std::vector<std::vector<double>> peak_rows(const fs::path& listing);

/// The numbers of the first line of a job that starts with `command` (after the command words).
std::vector<double> job_numbers(const fs::path& job, const std::string& command);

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

/// P3121, fractional: x,y,z; -y,x-y,z+1/3; -x+y,-x,z+2/3; y,x,-z; x-y,-y,-z+2/3; -x,-x+y,-z+1/3.
/// Its allowed origins differ by (0, 0, 1/2).
Crystal p3121(double a, double c);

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
                           std::optional<std::size_t> origin_in_use = std::nullopt, double within_degrees = 20.0);

/// A copy placed by a row of a zu RFMA table (No., three ZYZ angles, three fractions, ...): zu
/// turns the model about its centroid c and moves it by the translation, so the placed centroid
/// is c + t.
Copy placed_by(const Crystal& crystal, const std::vector<double>& row, const Vector& model_centroid);

/// The true copy of a crystal made as x_crystal = R x_model + T with T the orthogonal image of
/// the fractional centroid `at` (the model's centroid at the origin of its file).
Copy made_at(const Crystal& crystal, const Matrix& rotation, const Vector& at, const Vector& model_centroid);

/// The angle (degrees) between two orientations of a model in a crystal (orthogonal, x' = R x),
/// the smallest over the group's operators applied to the second.
double orientation_degrees(const Crystal& crystal, const Matrix& placed, const Matrix& other);

/// A copy's atoms in fractions: the model's atoms (orthogonal Angstrom) turned about the origin
/// of its file and moved there to the fractional position `at`.
std::vector<Vector> copy_atoms(const Crystal& crystal, const std::vector<Vector>& model, const Matrix& rotation,
                               const Vector& at);

/// The shortest distance between an atom of a copy (fractions) and an atom of another copy or of a
/// symmetry mate or lattice neighbour of any copy (Angstrom): whether the crystal packs. The first
/// operator is the identity. A pair of images is passed over when their bounding spheres lie
/// farther apart than the closest approach found so far.
double closest_approach(const Crystal& crystal, const std::vector<std::vector<Vector>>& copies);

inline const fs::path advice_page = DOCS "/placement-advice.md", tutorial_page = DOCS "/tutorial.md";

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

}  // namespace placement

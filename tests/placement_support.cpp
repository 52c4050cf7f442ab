// What the placement tests share (placement_support.hpp): rotations and crystals in plain arrays,
// the readers of the listings the shipped jobs make, and the measure of a placed copy.
#include "placement_support.hpp"

#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>

namespace placement {

// Row-by-column product of a 3x3 matrix and a column vector, m v; it serves both for turning
// orthogonal coordinates and for the fractional-to-orthogonal conversions below.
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

Matrix transposed(const Matrix& m) {
    Matrix t{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) t[i][j] = m[j][i];
    return t;
}

// Inverse by cofactors over the determinant; the matrix must be non-singular. Here it mostly
// inverts an orthogonalisation matrix to get the fractionalising one.
Matrix inverse(const Matrix& m) {
    const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                       m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                       m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    Matrix r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // The cyclic indices take the cofactor of m[j][i], not m[i][j], which transposes the
            // cofactors into the adjugate. The cyclic order also gives each cofactor its sign
            // without a separate (-1)^(i+j) factor.
            const int i1 = (j + 1) % 3, i2 = (j + 2) % 3, j1 = (i + 1) % 3, j2 = (i + 2) % 3;
            r[i][j] = (m[i1][j1] * m[i2][j2] - m[i1][j2] * m[i2][j1]) / det;
        }
    return r;
}

// Angles are in degrees, and the result is R = Rz(a) Ry(b) Rz(c) acting on column vectors. For
// example, euler_zyz(90, 0, 0) takes (1, 0, 0) to (0, 1, 0).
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

// Takes x, y and z from the fixed PDB columns 31-38, 39-46 and 47-54 of each ATOM or HETATM record
// and skips all other records. A file that cannot be opened gives an empty list. A blank or short
// coordinate field makes std::stod or substr throw.
std::vector<Vector> read_atoms(const fs::path& name) {
    std::ifstream in(name);
    std::vector<Vector> atoms;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0)
            atoms.push_back({std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                             std::stod(line.substr(46, 8))});
    return atoms;
}

// Each term is divided by the count before it is summed, so an empty list gives the zero vector
// rather than a division of zero by zero.
Vector centroid_of(const std::vector<Vector>& atoms) {
    Vector sum{};
    for (const Vector& x : atoms)
        for (int i = 0; i < 3; ++i) sum[i] += x[i] / static_cast<double>(atoms.size());
    return sum;
}

// Collects rows only after the first line containing "Listing of the top". Lines that do not
// qualify are skipped until the first row is found, and the first such line after that ends the
// table.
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
        // words.eof() holds only when every token on the line was read as a number. A row ending
        // in text is therefore rejected even if it has eight or more numbers in front.
        if (numbers.size() >= 8 && words.eof())
            rows.push_back(numbers);
        else if (!rows.empty())
            break;
    }
    return rows;
}

// Works like solution_rows but starts at the "Ht/Sigma" heading and accepts rows of exactly twelve
// numbers. The tests use column 10 as the height and column 11 as that height in standard
// deviations.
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

// Returns the numbers after the first line that starts with the command, stopping at the first
// token that is not a number. When no line matches, the result is empty.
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

// The cell is a, a, c with gamma 120 degrees. The two allowed origins differ by half of c, and the
// operators are rotations and translations in fractional coordinates.
Crystal p3121(double a, double c) {
    Crystal crystal{{a, a, c}, {90, 90, 120}, {}, {{0, 0, 0}, {0, 0, 0.5}}};
    // For example, the second operator takes (x, y, z) to (-y, x - y, z + 1/3).
    crystal.operators = {{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
                         {{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {0, 0, 1.0 / 3}},
                         {{{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, {0, 0, 2.0 / 3}},
                         {{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, {0, 0, 0}},
                         {{{{1, -1, 0}, {0, -1, 0}, {0, 0, -1}}}, {0, 0, 2.0 / 3}},
                         {{{{-1, 0, 0}, {-1, 1, 0}, {0, 0, -1}}}, {0, 0, 1.0 / 3}}};
    return crystal;
}

// Searches every true copy, every operator and every allowed origin (only origin_in_use if it is
// given) for the best match to the placed copy. Copies are numbered from 1, so copy 0 in best
// marks that nothing has been chosen yet.
Distance nearest_true_copy(const Crystal& crystal, const std::vector<Copy>& truth, const Copy& placed,
                           std::optional<std::size_t> origin_in_use, double within_degrees) {
    const Matrix orth = crystal.orthogonalisation(), fractionalise = inverse(orth);
    const double to_degrees = 180.0 / std::acos(-1.0);
    Distance best;
    bool best_aligned = false;
    for (std::size_t n = 0; n < truth.size(); ++n)
        for (const auto& [rotation, translation] : crystal.operators) {
            // A fractional operator is carried into the orthogonal frame as orth R orth^-1 before
            // it is composed with the true orientation. Without this, an operator of a hexagonal
            // cell would not be a proper rotation on orthogonal axes.
            const Matrix turned = product(product(product(orth, rotation), fractionalise), truth[n].rotation);
            const Matrix relative = product(transposed(placed.rotation), turned);
            // The rotation angle follows from the trace: the identity gives cosine 1 and 0
            // degrees, and diag(1, -1, -1) gives cosine -1 and 180 degrees. The clamp keeps
            // rounding just past ±1 from making acos return NaN.
            const double cosine = (relative[0][0] + relative[1][1] + relative[2][2] - 1) / 2;
            const double degrees = std::acos(std::clamp(cosine, -1.0, 1.0)) * to_degrees;
            const Vector image = times(rotation, truth[n].centroid);
            for (std::size_t o = 0; o < crystal.origins.size(); ++o) {
                if (origin_in_use && *origin_in_use != o) continue;
                Vector d{};
                for (int i = 0; i < 3; ++i) {
                    d[i] = placed.centroid[i] - image[i] - translation[i] - crystal.origins[o][i];
                    // Rounding brings each fractional difference into [-0.5, 0.5], which removes
                    // whole lattice translations.
                    d[i] -= std::round(d[i]);
                }
                // The nearest lattice image: the reduced difference and its neighbours.
                double angstrom = std::numeric_limits<double>::max();
                // In an oblique cell the reduced fractional difference is not always the shortest
                // vector in Angstrom. The 27 neighbouring lattice images, with shifts of -1, 0 and
                // +1 along each axis, are therefore measured as well.
                for (int shift = 0; shift < 27; ++shift) {
                    const Vector s{d[0] + shift % 3 - 1, d[1] + shift / 3 % 3 - 1, d[2] + shift / 9 - 1};
                    const Vector v = times(orth, s);
                    angstrom = std::min(angstrom, std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]));
                }
                // A match within within_degrees always beats one outside it. Among aligned matches
                // the smaller distance wins, and among unaligned ones the smaller angle wins.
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

// The row holds No., three ZYZ angles and three fractions. The turn is taken about the model's
// centroid, so the centroid is not rotated and only moves by the row's fractions.
Copy placed_by(const Crystal& crystal, const std::vector<double>& row, const Vector& model_centroid) {
    const Vector c = times(inverse(crystal.orthogonalisation()), model_centroid);
    return {euler_zyz(row[1], row[2], row[3]), {c[0] + row[4], c[1] + row[5], c[2] + row[6]}};
}

// Unlike placed_by, the turn here is about the coordinate origin, so the placed centroid is at
// plus the turned centroid in fractions.
Copy made_at(const Crystal& crystal, const Matrix& rotation, const Vector& at, const Vector& model_centroid) {
    const Vector turned = times(inverse(crystal.orthogonalisation()), times(rotation, model_centroid));
    return {rotation, {at[0] + turned[0], at[1] + turned[1], at[2] + turned[2]}};
}

double orientation_degrees(const Crystal& crystal, const Matrix& placed, const Matrix& other) {
    const Matrix orth = crystal.orthogonalisation(), fractionalise = inverse(orth);
    // 180 degrees is the largest angle a rotation can have, so any symmetry image lowers this
    // starting value or leaves it unchanged.
    double best = 180;
    for (const auto& operation : crystal.operators) {
        const Matrix turned = product(product(product(orth, operation.first), fractionalise), other);
        const Matrix relative = product(transposed(placed), turned);
        const double cosine = (relative[0][0] + relative[1][1] + relative[2][2] - 1) / 2;
        best = std::min(best, std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / std::acos(-1.0));
    }
    return best;
}

// Each atom is turned about the origin in orthogonal Angstrom, converted to fractions and then
// shifted by at, which is in fractions.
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

// Returns the shortest atom-to-atom distance between any copy and any symmetry and lattice image
// of any copy, including its own images. If there are no copies, the result is the largest double.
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
        // The bounding radius is the largest distance in Angstrom of any atom from the copy's
        // fractional centroid.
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
                // The 125 shifts cover a 5x5x5 block of lattice translations, -2 to +2 along each
                // axis, around the translation that brings the image's centre nearest this copy's
                // centre.
                for (int shift = 0; shift < 125; ++shift) {
                    // The lattice images around the one nearest the copy.
                    const Vector s{shift % 5 - 2.0 - std::round(image_centre[0] - centre[0]),
                                   shift / 5 % 5 - 2.0 - std::round(image_centre[1] - centre[1]),
                                   shift / 25 - 2.0 - std::round(image_centre[2] - centre[2])};
                    // A copy is never compared with itself unmoved. This relies on operator 0
                    // being the identity, as it is in p3121.
                    if (i == j && n == 0 && s == Vector{}) continue;
                    const Vector apart{image_centre[0] + s[0] - centre[0], image_centre[1] + s[1] - centre[1],
                                       image_centre[2] + s[2] - centre[2]};
                    // If the centres are farther apart than both radii plus the best distance so
                    // far, no pair of atoms can be closer. The costly atom-by-atom loop is then
                    // skipped.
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

}  // namespace placement

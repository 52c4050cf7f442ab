// The pentamer crystal of bench/whole-chain checked against its model file: the shipped amplitudes
// are those zu computes from crystal_model.pdb with the crystal's cell and all six operators of
// P3121, and no atom of the five copies comes within 2.5 Angstrom of another copy or of a
// symmetry mate. The operators and the distances are written out here, apart from the programs.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "program_runs.hpp"

namespace {

namespace fs = std::filesystem;
using Vector = std::array<double, 3>;
using Matrix = std::array<Vector, 3>;

/// The least distance (Angstrom) between atoms of two copies, or of a copy and a symmetry mate,
/// that the crystal keeps; kova-threads.md and layout.md give it.
constexpr double least_approach = 2.5;

/// The six operators of P3121 (International Tables, group 152): x' = rotation x + twelfths / 12.
struct Operator {
    std::array<std::array<int, 3>, 3> rotation;
    std::array<int, 3> twelfths;
};
constexpr std::array<Operator, 6> p3121 = {{
    {{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},     // x, y, z
    {{{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {0, 0, 4}},   // -y, x-y, z+1/3
    {{{{-1, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}, {0, 0, 8}},   // -x+y, -x, z+2/3
    {{{{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}}, {0, 0, 0}},    // y, x, -z
    {{{{1, -1, 0}, {0, -1, 0}, {0, 0, -1}}}, {0, 0, 8}},  // x-y, -y, -z+2/3
    {{{{-1, 0, 0}, {-1, 1, 0}, {0, 0, -1}}}, {0, 0, 4}},  // -x, -x+y, -z+1/3
}};

/// Orthogonalisation of a cell with a along X and c* along Z (the coordinate files' convention).
Matrix orthogonalisation(const std::array<double, 6>& cell) {
    const double to_radians = std::acos(-1.0) / 180.0;
    const double ca = std::cos(cell[3] * to_radians), cb = std::cos(cell[4] * to_radians);
    const double cg = std::cos(cell[5] * to_radians), sg = std::sin(cell[5] * to_radians);
    const double volume =
        cell[0] * cell[1] * cell[2] * std::sqrt(1 - ca * ca - cb * cb - cg * cg + 2 * ca * cb * cg);
    return {{{cell[0], cell[1] * cg, cell[2] * cb},
             {0, cell[1] * sg, cell[2] * (ca - cb * cg) / sg},
             {0, 0, volume / (cell[0] * cell[1] * sg)}}};
}

Vector times(const Matrix& m, const Vector& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2],
            m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

/// The inverse of an upper triangular matrix.
Matrix inverse_upper(const Matrix& m) {
    Matrix r{};
    r[0][0] = 1 / m[0][0];
    r[1][1] = 1 / m[1][1];
    r[2][2] = 1 / m[2][2];
    r[0][1] = -m[0][1] * r[1][1] / m[0][0];
    r[1][2] = -m[1][2] * r[2][2] / m[1][1];
    r[0][2] = -(m[0][1] * r[1][2] + m[0][2] * r[2][2]) / m[0][0];
    return r;
}

Vector apply(const Operator& op, const Vector& x) {
    Vector y{};
    for (int i = 0; i < 3; ++i)
        y[i] = op.rotation[i][0] * x[0] + op.rotation[i][1] * x[1] + op.rotation[i][2] * x[2] +
               op.twelfths[i] / 12.0;
    return y;
}

double length(const Matrix& orth, const Vector& fractions) {
    const Vector d = times(orth, fractions);
    return std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
}

struct Approach {
    double between_copies = std::numeric_limits<double>::infinity();
    double to_mates = std::numeric_limits<double>::infinity();
};

/// The closest approach of two atoms of different copies of the asymmetric unit, and of an atom and
/// a symmetry mate or lattice translate of any copy (itself included), in Angstrom. Copies are lists
/// of fractional coordinates; a pair of copies is passed over when their bounding spheres lie
/// farther apart than the closest approach found so far.
Approach closest_approach(const std::array<double, 6>& cell, const std::vector<std::vector<Vector>>& copies) {
    const Matrix orth = orthogonalisation(cell);
    auto centre_of = [](const std::vector<Vector>& atoms) {
        Vector c{};
        for (const Vector& a : atoms)
            for (int i = 0; i < 3; ++i) c[i] += a[i] / atoms.size();
        return c;
    };
    std::vector<double> radius;
    for (const auto& atoms : copies) {
        const Vector c = centre_of(atoms);
        double r = 0;
        for (const Vector& a : atoms) r = std::max(r, length(orth, {a[0] - c[0], a[1] - c[1], a[2] - c[2]}));
        radius.push_back(r);
    }
    Approach found;
    for (std::size_t i = 0; i < copies.size(); ++i) {
        const Vector centre = centre_of(copies[i]);
        for (std::size_t j = 0; j < copies.size(); ++j)
            for (std::size_t n = 0; n < p3121.size(); ++n) {
                std::vector<Vector> image;
                for (const Vector& a : copies[j]) image.push_back(apply(p3121[n], a));
                const Vector image_centre = centre_of(image);
                for (int s = 0; s < 27; ++s) {
                    const Vector shift{s % 3 - 1 - std::round(image_centre[0] - centre[0]),
                                       s / 3 % 3 - 1 - std::round(image_centre[1] - centre[1]),
                                       s / 9 - 1 - std::round(image_centre[2] - centre[2])};
                    const bool mate = n != 0 || shift != Vector{0, 0, 0};
                    if (!mate && i == j) continue;
                    double& best = mate ? found.to_mates : found.between_copies;
                    const Vector apart{image_centre[0] + shift[0] - centre[0],
                                       image_centre[1] + shift[1] - centre[1],
                                       image_centre[2] + shift[2] - centre[2]};
                    if (length(orth, apart) - radius[i] - radius[j] > best) continue;
                    for (const Vector& a : copies[i])
                        for (const Vector& b : image)
                            best =
                                std::min(best, length(orth, {b[0] + shift[0] - a[0], b[1] + shift[1] - a[1],
                                                             b[2] + shift[2] - a[2]}));
                }
            }
    }
    return found;
}

TEST(ClosestApproach, HandValues) {
    // Cell 105.7 105.7 171.6 90 90 120: a step of 0.01 along a is 1.057 Angstrom, along c 1.716.
    const std::array<double, 6> cell{105.7, 105.7, 171.6, 90, 90, 120};
    struct Case {
        const char* what;
        std::vector<std::vector<Vector>> copies;
        double between_copies, to_mates;  // none: no such pair; unchecked: not looked at here
    };
    const double none = std::numeric_limits<double>::infinity();
    const double unchecked = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        // The two-fold along a+b (y, x, -z) takes z = 0.01 to -0.01.
        {"an atom beside the two-fold", {{{0.1, 0.1, 0.01}}}, none, 0.02 * 171.6},
        {"two copies 0.01 c apart", {{{0.2, 0.3, 0.4}}, {{0.2, 0.3, 0.41}}}, 0.01 * 171.6, unchecked},
        // Across the cell's edge: the copies meet only through a lattice translation.
        {"two copies across the cell's edge",
         {{{0.995, 0.3, 0.3}}, {{0.005, 0.3, 0.3}}},
         0.99 * 105.7,
         0.01 * 105.7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Approach found = closest_approach(cell, c.copies);
        if (std::isinf(c.between_copies)) {
            EXPECT_TRUE(std::isinf(found.between_copies)) << found.between_copies;
        } else {
            EXPECT_NEAR(found.between_copies, c.between_copies, 1e-9);
        }
        if (!std::isnan(c.to_mates)) {
            EXPECT_NEAR(found.to_mates, c.to_mates, 1e-9);
        }
    }
}

struct ModelFile {
    std::array<double, 6> cell{};
    std::string group;
    std::map<char, std::vector<Vector>> atoms, alpha_carbons;  // orthogonal, by chain
};

ModelFile read_model(const fs::path& name) {
    std::ifstream in(name);
    ModelFile model;
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("CRYST1", 0) == 0) {
            std::istringstream words(line.substr(6, 48));
            for (double& value : model.cell) words >> value;
            model.group = line.substr(55, 11);
            model.group.erase(model.group.find_last_not_of(' ') + 1);
        } else if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) {
            const Vector x{std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                           std::stod(line.substr(46, 8))};
            model.atoms[line[21]].push_back(x);
            if (line.substr(12, 4) == " CA ") model.alpha_carbons[line[21]].push_back(x);
        }
    }
    return model;
}

std::vector<std::vector<Vector>> fractions(const ModelFile& model,
                                           const std::map<char, std::vector<Vector>>& chains) {
    const Matrix fractionalisation = inverse_upper(orthogonalisation(model.cell));
    std::vector<std::vector<Vector>> copies;
    for (const auto& [chain, atoms] : chains) {
        copies.emplace_back();
        for (const Vector& x : atoms) copies.back().push_back(times(fractionalisation, x));
    }
    return copies;
}

TEST(PentamerCrystal, CopiesAndSymmetryMatesKeepApart) {
    const ModelFile model = read_model(PENTAMER_DATA "/crystal_model.pdb");
    ASSERT_EQ(model.group, "P 31 2 1");
    EXPECT_EQ(model.cell, (std::array<double, 6>{105.7, 105.7, 171.6, 90, 90, 120}));
    ASSERT_EQ(model.atoms.size(), 5u);
    for (const auto& [chain, atoms] : model.atoms) EXPECT_EQ(atoms.size(), 740u) << chain;

    const Approach every_atom = closest_approach(model.cell, fractions(model, model.atoms));
    EXPECT_GE(every_atom.between_copies, least_approach);
    EXPECT_GE(every_atom.to_mates, least_approach);
    const Approach alpha = closest_approach(model.cell, fractions(model, model.alpha_carbons));
    EXPECT_GE(alpha.between_copies, least_approach);
    EXPECT_GE(alpha.to_mates, least_approach);
    std::cout << "closest approach between copies " << every_atom.between_copies << " A, to symmetry mates "
              << every_atom.to_mates << " A; C-alpha atoms " << alpha.between_copies << " A and "
              << alpha.to_mates << " A\n";
}

struct Reflection {
    int h, k, l;
    double f, other;
};

std::vector<Reflection> read_reflections(const fs::path& name) {
    std::ifstream in(name);
    std::vector<Reflection> list;
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        Reflection r{};
        if (words >> r.h >> r.k >> r.l >> r.f >> r.other) list.push_back(r);
    }
    return list;
}

TEST(PentamerCrystal, AmplitudesAreThoseOfTheModelFile) {
    std::string pattern = (fs::temp_directory_path() / "pentamer_crystal_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    fs::copy_file(PENTAMER_DATA "/crystal_model.pdb", folder / "crystal_model.pdb");
    fs::copy_file(PENTAMER_DATA "/crystal_fobs.hkl", folder / "crystal_fobs.hkl");
    // Every shipped reflection is taken (no sigma or amplitude cut); the exact summation.
    std::ofstream(folder / "sfca.com")
        << "TITL Pentamer crystal: the shipped amplitudes against the model file\n"
           "CELL 105.7 105.7 171.6 90 90 120\n"
           "SYMM 152\n"
           "RESO 8 3.5\n"
           "FOBS crystal_fobs.hkl\n"
           "FREJ 0.01 0.01\n"
           "COOR FO PDB\n"
           "COOR IN crystal_model.pdb\n"
           "COOR FL T\n"
           "DIRE T\n"
           "FUNC SFCA fcalc.hkl\n"
           "STOP\n";
    const program_runs::Run run = program_runs::run_program(ZU_PROGRAM, folder, folder / "sfca.com",
                                                            folder / "sfca.log", folder / "sfca.err");
    ASSERT_EQ(run.status, 0) << program_runs::file_text(folder / "sfca.log");

    // fcalc.hkl holds h, k, l, Fobs, |Fcalc| and the phase of every shipped reflection. Both
    // amplitudes carry two decimals; zu sums in single precision.
    const std::vector<Reflection> shipped = read_reflections(folder / "crystal_fobs.hkl");
    const std::vector<Reflection> computed = read_reflections(folder / "fcalc.hkl");
    ASSERT_GT(shipped.size(), 13000u);
    ASSERT_EQ(computed.size(), shipped.size());
    double worst = 0, difference = 0, sum = 0;
    for (const Reflection& r : computed) {
        worst = std::max(worst, std::abs(r.f - r.other));
        difference += std::abs(r.f - r.other);
        sum += r.f;
    }
    EXPECT_LE(worst, 0.03);
    EXPECT_LE(difference / sum, 1e-4);
    fs::remove_all(folder);
}


/// The text of one job of bench/whole-chain (the lines of its `cat > "$work/CRYSTAL/JOB.com"`
/// here-document), so that the test runs the job the benchmark times.
std::string whole_chain_job(const std::string& crystal, const std::string& job) {
    std::ifstream in(WHOLE_CHAIN);
    const std::string start = "cat > \"$work/" + crystal + "/" + job + ".com\" <<'JOB'";
    std::string text;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (inside && line == "JOB") return text;
        if (inside) text += line + "\n";
        if (line == start) inside = true;
    }
    return {};
}

/// A count as the manual writes it, with a comma between thousands (16,523).
std::string with_thousands(long count) {
    const std::string digits = std::to_string(count);
    std::string text;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
        text += digits[i];
    }
    return text;
}

TEST(PentamerCrystal, TheThreadsPageGivesTheTermCountOfTheTimedCrossFunction) {
    // docs/kova-threads.md quotes the number of crystal B's terms after expansion to P1 in the
    // benchmark's cross-rotation job and the orientations of its grid; the job is run here on one
    // orientation (the count does not depend on the grid), after the model-box job that makes
    // crystal A's data.
    std::string pattern = (fs::temp_directory_path() / "pentamer_terms_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    fs::copy_file(PENTAMER_DATA "/search_model.pdb", folder / "search_model.pdb");
    fs::copy_file(PENTAMER_DATA "/crystal_fobs.hkl", folder / "crystal_fobs.hkl");
    const std::string box = whole_chain_job("pentamer", "model_box");
    std::string cross = whole_chain_job("pentamer", "cross");
    ASSERT_FALSE(box.empty());
    ASSERT_NE(cross.find("SLIM 1 0 355 5\nSLIM 2 0 180 5\nSLIM 3 0 355 5\n"), std::string::npos) << cross;
    // The orientations the timed job searches: the points of its three SLIM axes.
    long orientations = 1;
    for (const char* axis : {"SLIM 1 ", "SLIM 2 ", "SLIM 3 "}) {
        double start = 0, end = 0, step = 0;
        ASSERT_EQ(std::sscanf(cross.c_str() + cross.find(axis) + 7, "%lf %lf %lf", &start, &end, &step), 3) << axis;
        orientations *= std::lround((end - start) / step) + 1;
    }
    program_runs::replace_all(cross, "SLIM 1 0 355 5\nSLIM 2 0 180 5\nSLIM 3 0 355 5\n",
                              "SLIM 1 0 0 5\nSLIM 2 0 0 5\nSLIM 3 0 0 5\n");
    std::ofstream(folder / "model_box.com") << box;
    std::ofstream(folder / "cross.com") << cross;
    ASSERT_EQ(program_runs::run_program(ZU_PROGRAM, folder, folder / "model_box.com", folder / "model_box.log",
                                        folder / "model_box.err").status, 0);
    ASSERT_EQ(program_runs::run_program(KOVA_PROGRAM, folder, folder / "cross.com", folder / "cross.log",
                                        folder / "cross.err").status, 0)
        << program_runs::file_text(folder / "cross.log");

    const std::string log = program_runs::file_text(folder / "cross.log");
    const std::string label = "EXPANB> Number of B crystal large terms after expansion to P1";
    const auto at = log.find(label);
    ASSERT_NE(at, std::string::npos) << log;
    const long terms = std::stol(log.substr(at + label.size()));
    EXPECT_GT(terms, 10000);
    std::ifstream page_file(DOCS "/kova-threads.md");
    std::string page;
    for (std::string word; page_file >> word;) page += (page.empty() ? "" : " ") + word;
    std::string phrase = "(";
    phrase += with_thousands(terms);
    phrase += " expanded terms of crystal B, ";
    phrase += with_thousands(orientations);
    phrase += " orientations";
    EXPECT_NE(page.find(phrase), std::string::npos)
        << "kova-threads.md does not give the " << terms << " expanded terms and " << orientations
        << " orientations of the benchmark's cross function";
    fs::remove_all(folder);
}

}  // namespace

// Whether a unit cell fits the rotations of its space group, and the words for a misfit.
#include "foundations/crystal/cell_fit.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <optional>

namespace foundations {

namespace {

/// The direct metric tensor G (G(i, j) = e_i . e_j) of a cell, in double.
using Metric = std::array<std::array<double, 3>, 3>;

Metric metric_of(const CellValues& cell) {
    constexpr CellOptions exact{CellOptions::Radians::exact};
    const std::array<double, 3> edge{cell[0], cell[1], cell[2]};
    const std::array<double, 3> cosine{cos_degrees(cell[3], exact), cos_degrees(cell[4], exact),
                                       cos_degrees(cell[5], exact)};
    Metric g{};
    for (std::size_t i = 0; i < 3; ++i) g[i][i] = edge[i] * edge[i];
    // The angle between edges i and j is the one named after the third edge.
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = i + 1; j < 3; ++j) g[i][j] = g[j][i] = edge[i] * edge[j] * cosine[3 - i - j];
    }
    return g;
}

/// u . v in the metric g.
double dot(const Metric& g, const std::array<double, 3>& u, const std::array<double, 3>& v) {
    double sum = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) sum += u[i] * g[i][j] * v[j];
    }
    return sum;
}

/// The edge (0, 1, 2) that a lattice vector is, or the opposite of; nothing for another vector.
std::optional<std::size_t> find_edge(const std::array<double, 3>& vector) {
    for (std::size_t i = 0; i < 3; ++i) {
        if (std::fabs(vector[i]) == 1.0 && vector[(i + 1) % 3] == 0 && vector[(i + 2) % 3] == 0) return i;
    }
    return std::nullopt;
}

double angle_degrees(double cosine) { return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi; }

bool is_blank(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

std::string trimmed(const std::string& text) {
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

}  // namespace

bool cell_fits_operators(const CellValues& cell, int count,
                         const std::array<IntegerMatrix3, max_symmetry_operators>& rotations) {
    const Metric g = metric_of(cell);
    const int n = std::clamp(count, 0, max_symmetry_operators);
    if (n == 0) return true;
    // The group's average of the metric, (1/n) sum of R^T G R over its rotations R, which every
    // rotation keeps: its angles are the values the group fixes (90 or 120 degrees) and the cell's
    // own where the group leaves them free. Each of the cell's angles is measured against it, so
    // that an angle 0.006 degree off is 0.006 off, not the 0.012 between it and its mirror image.
    Metric kept{};
    for (std::size_t k = 0; k < static_cast<std::size_t>(n); ++k) {
        // Column j of the rotation is the image of edge j.
        std::array<std::array<double, 3>, 3> image{};
        for (int j = 1; j <= 3; ++j) {
            for (int i = 1; i <= 3; ++i) image[j - 1][i - 1] = at(rotations[k], i, j);
        }
        for (std::size_t j = 0; j < 3; ++j) {
            // An edge mapped onto another edge (or its opposite) must have its length.
            if (const auto i = find_edge(image[j])) {
                const double edge = std::sqrt(g[j][j]);
                if (std::fabs(std::sqrt(g[*i][*i]) - edge) > cell_edge_tolerance * edge) return false;
            }
            for (std::size_t i = 0; i < 3; ++i) kept[i][j] += dot(g, image[i], image[j]) / n;
        }
    }
    for (std::size_t i = 0; i < 3; ++i) {
        const double edge = std::sqrt(g[i][i]);
        if (std::fabs(std::sqrt(std::max(kept[i][i], 0.0)) - edge) > cell_edge_tolerance * edge) return false;
        for (std::size_t j = i + 1; j < 3; ++j) {
            const double given = angle_degrees(g[i][j] / std::sqrt(g[i][i] * g[j][j]));
            const double fixed = angle_degrees(kept[i][j] / std::sqrt(kept[i][i] * kept[j][j]));
            if (std::fabs(fixed - given) > cell_angle_tolerance) return false;
        }
    }
    return true;
}

bool cells_match(const CellValues& first, const CellValues& second) {
    for (std::size_t k = 0; k < 3; ++k) {
        const double edge = std::fabs(static_cast<double>(first[k]));
        if (std::fabs(static_cast<double>(first[k]) - second[k]) > cell_edge_tolerance * edge) return false;
        if (std::fabs(static_cast<double>(first[k + 3]) - second[k + 3]) > cell_angle_tolerance) return false;
    }
    return true;
}

int table_group_number(const symspg& table, const std::string& name, int number) {
    if (!is_blank(name)) {
        const auto found = std::find(table.spname.begin(), table.spname.end(), padded_group_name(name));
        return found == table.spname.end() ? 0 : static_cast<int>(found - table.spname.begin()) + 1;
    }
    if (number < 1 || number > space_group_numbers) return 0;
    return table.spnsym[static_cast<std::size_t>(number - 1)] > 0 ? number : 0;
}

std::string group_description(const symspg& table, const std::string& name, int number) {
    if (!is_blank(name)) return "space group " + trimmed(name);
    const int found = table_group_number(table, name, number);
    if (found == 0) return "its symmetry cards";
    return "space group " + trimmed(table.spname[static_cast<std::size_t>(found - 1)]) + " (number " +
           std::to_string(found) + ")";
}

std::string_view crystal_system_needs(int number) {
    // International Tables, Vol. A, Table 2.1.2.1: the crystal systems by space-group number.
    if (number < 1 || number > space_group_numbers) {
        return "Every symmetry operator must keep the lengths of the cell's edges and the angles between them.";
    }
    if (number <= 2) return "";
    if (number <= 15) return "A monoclinic group (b unique) needs alpha = gamma = 90.";
    if (number <= 74) return "An orthorhombic group needs alpha = beta = gamma = 90.";
    if (number <= 142) return "A tetragonal group needs a = b and alpha = beta = gamma = 90.";
    if (number <= 194) return "A trigonal or hexagonal group (on hexagonal axes) needs a = b, alpha = beta = 90, gamma = 120.";
    return "A cubic group needs a = b = c and alpha = beta = gamma = 90.";
}

}  // namespace foundations

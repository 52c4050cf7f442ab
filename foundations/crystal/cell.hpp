// Unit cells: one cell completed from its six values (reciprocal cell, metric tensors, volume,
// orthogonalisation by the five axis conventions), and kova's records of crystals A, B and C
// (crystal numbers 1, 2, 3) over it: completion and listing, 1/d-squared and squared lengths.
#pragma once

#include <array>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>

#include "foundations/numerics/constants.hpp"
#include "foundations/numerics/matrix.hpp"

namespace foundations {

/// Six values of one crystal: a, b, c then alpha, beta, gamma (or their reciprocal or metric
/// counterparts), 0-based.
using CellValues = std::array<real, 6>;

/// How a cell's angles in degrees become radians: the one point where the programs' cell
/// arithmetic differs.
struct CellOptions {
    enum class Radians {
        package_factor,  ///< the package's single-precision degree factor
        exact,           ///< pi/180 in double
    };
    Radians radians = Radians::package_factor;
};

/// kova's cells.
inline constexpr CellOptions kova_cells{};
/// zu's cells.
inline constexpr CellOptions zu_cells{CellOptions::Radians::exact};

/// Cosine, sine and arc cosine of angles in degrees, in double. Cosines and sines are exact at
/// multiples of 90 degrees (cos 90 = 0, cos 180 = -1, sin 90 = 1, ...); an arc cosine of a value
/// just outside -1..1 is taken at the end of the range.
double cos_degrees(double angle, const CellOptions& options);
double sin_degrees(double angle, const CellOptions& options);
double acos_degrees(double cosine, const CellOptions& options);

/// One cell completed from its six values.
struct CompletedCell {
    /// a, b, c in Angstrom, alpha, beta, gamma in degrees.
    CellValues cell{};
    /// a*, b*, c* and the cosines of alpha*, beta*, gamma* (below 0.0001 in size: 0).
    CellValues reciprocal{};
    /// a², b², c², 2bc cos alpha, 2ac cos beta, 2ab cos gamma (cross terms below 0.01: 0).
    CellValues direct_metric{};
    /// a*², b*², c*², 2b*c* cos alpha*, 2a*c* cos beta*, 2a*b* cos gamma* (cross terms below 1e-6: 0).
    CellValues reciprocal_metric{};
    /// Volume in cubic Angstrom.
    real volume = 0;
};

/// Turns the angles given as cosines (magnitude 1 or less) into degrees.
void angles_from_cosines(CellValues& cell, const CellOptions& options);

/// The reciprocal cell (angles in degrees) of a cell whose angles are in degrees, and its volume.
CellValues reciprocal_cell(const CellValues& cell, const CellOptions& options, double& volume);

/// The direct metric of a cell whose angles are in degrees.
CellValues direct_metric(const CellValues& cell, const CellOptions& options);

/// Completes a cell whose angles are in degrees (angles_from_cosines first where they may be
/// cosines). An edge a below 1 Angstrom means that the reciprocal cell was given: the direct cell
/// is then its reciprocal, and the volume the inverse.
CompletedCell complete_cell(const CellValues& given, const CellOptions& options);

/// The quadratic form of a metric (direct or reciprocal) at (x, y, z), in double; 0 for a
/// negative form.
real metric_length_squared(const CellValues& metric, double x, double y, double z);

/// The orthogonalisation matrix of a completed cell by the axis convention code ("AXABZ",
/// "BYBCX", "CZBCX", "CXCAZ", "Y3XYC"): its columns are the edges a, b, c in Angstrom in the
/// orthogonal frame. Nothing for another code. Y3XYC uses only a and alpha.
std::optional<Matrix3> orthogonalisation_matrix(const CompletedCell& cell, std::string_view code,
                                                const CellOptions& options);

/// Whether a = b = c and alpha = beta = gamma to 1 part in 100000.
bool is_rhombohedral(const CellValues& cell);

/// celdim: direct and reciprocal cells and metric tensors of crystals A, B and C (index crystal - 1).
struct celdim {
    /// a, b, c in Angstrom, alpha, beta, gamma in degrees; a = 1 means that no cell was given.
    std::array<CellValues, 3> cell{{{1, 1, 1, 90, 90, 90}, {1, 1, 1, 90, 90, 90}, {1, 1, 1, 90, 90, 90}}};
    /// Volume of crystal B's cell in cubic Angstrom (written only when crystal B is completed).
    real volume = 0;
    /// a*, b*, c*, then the reciprocal angles: in degrees after recell, their cosines after gtcell.
    std::array<CellValues, 3> rcell{};
    /// Direct metric: a², b², c², 2bc cos alpha, 2ac cos beta, 2ab cos gamma.
    std::array<CellValues, 3> dmet{};
    /// Reciprocal metric: a*², b*², c*², 2b*c* cos alpha*, 2a*c* cos beta*, 2a*b* cos gamma*.
    std::array<CellValues, 3> rmet{};
};

/// gtcell: completes one crystal's cell (angles given as cosines, a reciprocal cell given in place
/// of the direct one, reciprocal cell, metric tensors) and lists it on the print file; crystals B
/// and C start a new page (headed by the page title) first.
void gtcell(int crystal, celdim& cells, std::ostream& print, const std::string& title);

/// recell: reciprocal cell of one crystal from its direct cell (angles in degrees); for crystal B
/// also the cell volume.
void recell(int crystal, celdim& cells);

/// gtresl: 1/d-squared of reflection (h, k, l) in one crystal (0 for a negative form).
real gtresl(int h, int k, int l, int crystal, const celdim& cells);

/// gtdist: the same reciprocal quadratic form for a real reciprocal-lattice vector.
real gtdist(real h, real k, real l, int crystal, const celdim& cells);

/// gtrdst: squared length in square Angstrom of a fractional vector in one crystal.
real gtrdst(real x1, real x2, real x3, int crystal, const celdim& cells);

/// gtomdm: orthogonalisation matrix of crystal A, or the de-orthogonalisation matrix of crystal B
/// or C, by the axis convention orthcd ("AXABZ", "BYBCX", "CZBCX", "CXCAZ", "Y3XYC"); listed on the
/// print file. Warnings go to the terminal. gtcell must have completed the crystal first.
void gtomdm(int crystal, const celdim& cells, std::string_view orthcd, Matrix3& matrix, std::ostream& print,
            std::ostream& terminal);

}  // namespace foundations

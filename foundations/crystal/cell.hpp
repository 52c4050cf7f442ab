// Unit cells of crystals A, B and C (crystal numbers 1, 2, 3): completion of a cell into its
// reciprocal cell and metric tensors, 1/d-squared and squared lengths, and the
// orthogonalisation matrices of the five axis conventions.
#pragma once

#include <array>
#include <iosfwd>
#include <string>
#include <string_view>

#include "foundations/numerics/constants.hpp"
#include "foundations/numerics/matrix.hpp"

namespace foundations {

/// Six values of one crystal: a, b, c then alpha, beta, gamma (or their reciprocal or metric
/// counterparts), 0-based.
using CellValues = std::array<real, 6>;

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

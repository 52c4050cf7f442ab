// 3x3 matrices and 3-vectors: product, matrix-vector and vector products, scaled inversion and
// the same-rotation test. Matrices are stored column by column: element (i, j), 1-based, at
// position i + 3(j - 1), reached through at(m, i, j).
#pragma once

#include <array>

#include "foundations/numerics/constants.hpp"

namespace foundations {

using Matrix3 = std::array<real, 9>;
using Vector3 = std::array<real, 3>;

/// Element (i, j), 1-based, of a column-major 3x3 matrix.
inline real& at(Matrix3& m, int i, int j) { return m[static_cast<std::size_t>(i - 1 + 3 * (j - 1))]; }
inline real at(const Matrix3& m, int i, int j) { return m[static_cast<std::size_t>(i - 1 + 3 * (j - 1))]; }

inline constexpr Matrix3 identity_matrix{1, 0, 0, 0, 1, 0, 0, 0, 1};

/// How a program's copy of matinv reports its fatal errors.
struct MatinvOptions {
    bool empty_line_before = true;  ///< the rotation-function program's layout; the translation-function program has none
};

/// matmpy: c = a b (c must not be a or b).
void matmpy(const Matrix3& a, const Matrix3& b, Matrix3& c);
/// matvec: y = a x.
void matvec(const Matrix3& a, const Vector3& x, Vector3& y);
/// veccrs: c = a x b, the vector product.
void veccrs(const Vector3& a, const Vector3& b, Vector3& c);
/// matinv: b = inverse of a by the scaled adjugate; b may be a. Fatal (terminate kind) on a zero
/// or singular matrix.
void matinv(const Matrix3& a, Matrix3& b, const MatinvOptions& options = {});
/// smmatx: flag = 1 when a and b are the same rotation (tolerance 0.05 when flag < 0 on entry,
/// else 0.1), else 0.
void smmatx(const Matrix3& a, const Matrix3& b, int& flag);

}  // namespace foundations

// 3x3 matrix tools: product, matrix-vector and vector products, inversion by the scaled adjugate
// and the same-rotation test. Column-major storage, element (i, j) reached through at(m, i, j).
#include "foundations/numerics/matrix.hpp"

#include <algorithm>
#include <cmath>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"

namespace foundations {

void matmpy(const Matrix3& a, const Matrix3& b, Matrix3& c) {
    // Formed in a local first, so that a caller passing c as a or b still gets the product.
    Matrix3 product{};
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            real sum = 0;
            for (int k = 1; k <= 3; ++k) sum += at(a, i, k) * at(b, k, j);
            at(product, i, j) = sum;
        }
    }
    c = product;
}

void matvec(const Matrix3& a, const Vector3& x, Vector3& y) {
    Vector3 result{};
    for (int i = 1; i <= 3; ++i) {
        real sum = 0;
        for (int j = 1; j <= 3; ++j) sum += at(a, i, j) * x[static_cast<std::size_t>(j - 1)];
        result[static_cast<std::size_t>(i - 1)] = sum;
    }
    y = result;
}

void veccrs(const Vector3& a, const Vector3& b, Vector3& c) {
    const Vector3 result{a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    c = result;
}

void matinv(const Matrix3& a, Matrix3& b, const MatinvOptions& options) {
    real largest = -1;
    for (real element : a) largest = std::max(largest, std::fabs(element));
    if (!(largest > 0)) {
        static const Format with_empty_line(
            "(/, ' MATINV> *Fatal* ', 'Maximum element of the matrix ', 'is 0 ', /, ' PROGRAM ABORT')");
        static const Format without_empty_line(
            "(' MATINV> *Fatal* ', 'Maximum element of the matrix ', 'is 0 ', /, ' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate,
                    split_lines((options.empty_line_before ? with_empty_line : without_empty_line).render()));
    }

    // Scaling by the largest element makes the singularity test relative: |det a| < 0.001 s^3.
    double s[3][3];
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) s[i - 1][j - 1] = static_cast<double>(at(a, i, j)) / largest;
    const double cofactor[3][3] = {
        {s[1][1] * s[2][2] - s[1][2] * s[2][1], s[1][2] * s[2][0] - s[1][0] * s[2][2],
         s[1][0] * s[2][1] - s[1][1] * s[2][0]},
        {s[0][2] * s[2][1] - s[0][1] * s[2][2], s[0][0] * s[2][2] - s[0][2] * s[2][0],
         s[0][1] * s[2][0] - s[0][0] * s[2][1]},
        {s[0][1] * s[1][2] - s[0][2] * s[1][1], s[0][2] * s[1][0] - s[0][0] * s[1][2],
         s[0][0] * s[1][1] - s[0][1] * s[1][0]},
    };
    const double determinant = s[0][0] * cofactor[0][0] + s[0][1] * cofactor[0][1] + s[0][2] * cofactor[0][2];
    // Written so that a determinant that is not a number (an element of a was) counts as singular.
    if (!(std::fabs(determinant) >= 0.001)) {
        static const Format with_empty_line(
            "(/, ' MATINV> *Fatal* ', 'Determinant of the matrix is 0 ', /, ' PROGRAM ABORT')");
        static const Format without_empty_line(
            "(' MATINV> *Fatal* ', 'Determinant of the matrix is 0 ', /, ' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate,
                    split_lines((options.empty_line_before ? with_empty_line : without_empty_line).render()));
    }

    // The inverse is the transposed cofactor matrix over det(a / s) s.
    const double scale = determinant * largest;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) at(b, i, j) = static_cast<real>(cofactor[j - 1][i - 1] / scale);
}

void smmatx(const Matrix3& a, const Matrix3& b, int& flag) {
    const real tolerance = flag < 0 ? 0.05f : 0.1f;
    flag = 0;
    Matrix3 transposed{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) at(transposed, i, j) = at(b, j, i);
    Matrix3 c{};
    matmpy(a, transposed, c);
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) {
            const real element = at(c, i, j);
            const bool same = i == j ? element >= 1 - tolerance : std::fabs(element) <= tolerance;
            if (!same) return;
        }
    }
    flag = 1;
}

}  // namespace foundations

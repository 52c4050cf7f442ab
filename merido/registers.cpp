// Copying, transposing, multiplying, inverting, normalising and printing the registers.
#include "merido/registers.hpp"

#include <algorithm>
#include <cmath>
#include <functional>
#include <ostream>
#include <vector>

#include "foundations/text/format.hpp"
#include "foundations/numerics/matrix.hpp"
#include "merido/listing.hpp"

namespace merido {

using foundations::at;
using foundations::Format;

// A target outside 1..11 makes the call do nothing, without a message. A source outside it reads
// register 11, so angequ(3, 0) copies register 11 into 3. Angles, type and convention move
// together, so the register keeps describing its own angles.
void angequ(State& state, int ia1, int ia2) {
    if (!is_in_range(ia1, 1, register_count)) return;
    ia2 = or_working_register(ia2);
    anglez& a = state.anglez;
    register_at(a.angles, ia1) = register_at(a.angles, ia2);
    register_at(a.types, ia1) = register_at(a.types, ia2);
    register_at(a.conventions, ia1) = register_at(a.conventions, ia2);
    static const Format done("(' ANGEQU> ','angle #',I2,' is set equal to #',I2)");
    done.write(state.out, {ia1, ia2});
}

// The same rules as angequ apply: the call is silent on a bad target and reads register 11 for a
// bad source.
void matequ(State& state, int im1, int im2) {
    if (!is_in_range(im1, 1, register_count)) return;
    im2 = or_working_register(im2);
    register_at(state.matrix.matrices, im1) = register_at(state.matrix.matrices, im2);
    static const Format done("(' MATEQU> ','Matrix #',I2,' is set equal to #',I2)");
    done.write(state.out, {im1, im2});
}

void vecequ(State& state, int iv1, int iv2) {
    if (!is_in_range(iv1, 1, register_count)) return;
    iv2 = or_working_register(iv2);
    register_at(state.pointz.vectors, iv1) = register_at(state.pointz.vectors, iv2);
    static const Format done("(' VECEQU> ','vector #',I2,' is set equal to #',I2)");
    done.write(state.out, {iv1, iv2});
}

// Only the pairs above the diagonal are swapped: (1,2), (1,3) and (2,3). Visiting every pair would
// swap each back.
void trnmat(State& state, int n) {
    if (!is_in_range(n, 1, register_count)) return;
    Matrix3& m = register_at(state.matrix.matrices, n);
    for (int i = 1; i <= 3; ++i)
        for (int j = i + 1; j <= 3; ++j) std::swap(at(m, i, j), at(m, j, i));
    static const Format done("(' TRNMAT> ','Matrix # ',I2,' is transposed')");
    done.write(state.out, {n});
}

// Both factors must name registers, else nothing happens; only the destination falls back to 11.
void matmat(State& state, int m1, int m2, int m3) {
    if (!is_in_range(m1, 1, register_count) || !is_in_range(m2, 1, register_count)) return;
    m3 = or_working_register(m3);
    auto& matrices = state.matrix.matrices;
    // The product is complete before it is stored, so m3 may be m1 or m2.
    Matrix3 product{};
    foundations::matmpy(register_at(matrices, m1), register_at(matrices, m2), product);
    register_at(matrices, m3) = product;

    static const Format one_line("(' MATMAT> ','Matrix',3(3F7.3,1X))");
    auto write_one_line = [&](const Matrix3& m) {
        std::vector<foundations::FormatValue> values;
        append_row_by_row(values, m);
        one_line.write(state.out, values);
    };
    // The listings read the registers after the store, so when m3 is m1 or m2 that line already
    // shows the product.
    write_one_line(register_at(matrices, m1));
    static const Format post("(' MATMAT> ','Post-multiplied by')");
    post.write(state.out);
    write_one_line(register_at(matrices, m2));
    static const Format loaded("(' MATMAT> ','The product matrix is loaded into matrix # ',I2)");
    loaded.write(state.out, {m3});
    write_one_line(register_at(matrices, m3));
}

void matvec(State& state, int im, int ip1, int ip2) {
    if (!is_in_range(im, 1, register_count) || !is_in_range(ip1, 1, register_count)) return;
    ip2 = or_working_register(ip2);
    const Matrix3& m = register_at(state.matrix.matrices, im);
    // The point is copied, so ip2 may equal ip1; the result also goes through a temporary before
    // it is stored.
    const Vector3 point = register_at(state.pointz.vectors, ip1);

    static const Format matrix_number("(' MATVEC> ','Matrix #',I2)");
    static const Format row("(' MATVEC> ',10X,3F15.6)");
    static const Format point_number("(' MATVEC> ','applied to point #',I2)");
    static const Format loaded("(' MATVEC> ','The result is loaded into point #',I2)");
    matrix_number.write(state.out, {im});
    write_rows(state.out, row, m);
    point_number.write(state.out, {ip1});
    row.write(state.out, {point[0], point[1], point[2]});

    Vector3 result{};
    foundations::matvec(m, point, result);
    register_at(state.pointz.vectors, ip2) = result;
    loaded.write(state.out, {ip2});
    row.write(state.out, {result[0], result[1], result[2]});
}

// Nothing is set aside first: register n is listed, overwritten by its inverse through
// foundations::matinv with m as both input and output, then listed again under the same number.
void matinv(State& state, int n) {
    if (!is_in_range(n, 1, register_count)) return;
    Matrix3& m = register_at(state.matrix.matrices, n);
    static const Format inverting("(' MATINV> ','Inverting matrix #',I2)");
    static const Format row("(' MATINV> ',10X,3F15.6)");
    inverting.write(state.out, {n});
    write_rows(state.out, row, m);

    // The calculator's fatal messages have no empty line before them.
    foundations::matinv(m, m, foundations::MatinvOptions{.empty_line_before = false});

    static const Format saved("(' MATINV> ','The inverse is saved in matrix #',I2)");
    saved.write(state.out, {n});
    write_rows(state.out, row, m);
}

// The banks are handled in turn: matrices, angles, vectors. A value of 0 lists all eleven under a
// plural heading, 1..11 lists one under a singular heading, and any other number skips the bank.
// pmpapv(0, 5, -1) thus lists eleven matrices, angle 5 and no vector.
void pmpapv(State& state, int im, int ia, int iv) {
    std::ostream& out = state.out;
    static const Format all_heading("(' PMPAPV> ','Dumping all ',A)");
    static const Format one_heading("(' PMPAPV> ','Dumping ',A,' #',I2)");

    static const Format matrix_line("(' PMPAPV> ','#',I2,2X,3(3F7.3,1X))");
    auto write_matrix = [&](int k) {
        // The register number goes first, then the nine elements, filling the I2 and the
        // 3(3F7.3,1X) fields.
        std::vector<foundations::FormatValue> values{k};
        append_row_by_row(values, register_at(state.matrix.matrices, k));
        matrix_line.write(out, values);
    };
    static const Format angle_line("(' PMPAPV> ','#',I2,2X,3F7.2,2X,A,2X,A)");
    auto write_angle = [&](int k) {
        const auto& angles = register_at(state.anglez.angles, k);
        // The type letter becomes a one-character string for its A field.
        angle_line.write(
            out, {k, angles[0], angles[1], angles[2], std::string(1, register_at(state.anglez.types, k)),
                  register_at(state.anglez.conventions, k)});
    };
    static const Format vector_line("(' PMPAPV> ','#',I2,2X,3F7.3,2X,A,2X,A)");
    auto write_vector = [&](int k) {
        const Vector3& v = register_at(state.pointz.vectors, k);
        vector_line.write(out, {k, v[0], v[1], v[2]});
    };

    // The table lets one loop apply the same selection rule to all three banks, each with its own
    // names and writer.
    struct Bank {
        int selected;
        const char* all_name;
        const char* one_name;
        std::function<void(int)> write;
    };
    const Bank banks[] = {
        {im, "matrices", "matrix", write_matrix},
        {ia, "angles", "angle", write_angle},
        {iv, "vectors", "vector", write_vector},
    };
    for (const Bank& bank : banks) {
        if (bank.selected == 0) {
            all_heading.write(out, {bank.all_name});
            for (int k = 1; k <= register_count; ++k) bank.write(k);
        } else if (is_in_range(bank.selected, 1, register_count)) {
            one_heading.write(out, {bank.one_name, bank.selected});
            bank.write(bank.selected);
        }
    }
}

void vecnrm(State& state, int iv) {
    if (!is_in_range(iv, 1, register_count)) return;
    Vector3& v = register_at(state.pointz.vectors, iv);
    // The length is summed in double from the real components. For (3, 4, 0) it is 5, and the
    // vector becomes (0.6, 0.8, 0).
    const double length = std::sqrt(static_cast<double>(v[0]) * v[0] + static_cast<double>(v[1]) * v[1] +
                                    static_cast<double>(v[2]) * v[2]);
    if (length > 0.01) {
        for (real& component : v) component = static_cast<real>(component / length);
    }
    static const Format normalized("(' VECNRM> ','Vector #',I2,' normalized.')");
    static const Format components("(' VECNRM> ','Vector  ',2X,3F12.4)");
    // The message and components are written whether or not the vector was scaled.
    normalized.write(state.out, {iv});
    components.write(state.out, {v[0], v[1], v[2]});
}

void vecvec(State& state, int iv1, int iv2) {
    if (!is_in_range(iv1, 1, register_count) || !is_in_range(iv2, 1, register_count)) return;
    // Both registers are normalised in place and stay so, and each call prints its own two lines
    // first. A vector 0.01 long or shorter is left as is, so the dot product is then not a cosine.
    vecnrm(state, iv1);
    vecnrm(state, iv2);
    const Vector3& a = register_at(state.pointz.vectors, iv1);
    const Vector3& b = register_at(state.pointz.vectors, iv2);
    const double dot = static_cast<double>(a[0]) * b[0] + static_cast<double>(a[1]) * b[1] +
                       static_cast<double>(a[2]) * b[2];
    // Two normalised vectors can give a product a rounding beyond 1 in magnitude; the angle is
    // taken of the bounded value. The angle is in degrees with pi taken as 3.1416.
    const double angle = std::acos(std::clamp(dot, -1.0, 1.0)) * 180.0 / 3.1416;
    static const Format between("(' VECVEC> ','Dot product between vector #',I2,' and #',I2)");
    static const Format values("(' VECVEC> ','Product value ',F10.3,', Angle ',F10.3)");
    between.write(state.out, {iv1, iv2});
    values.write(state.out, {static_cast<real>(dot), static_cast<real>(angle)});
}

}  // namespace merido

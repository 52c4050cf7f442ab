// The SYMS task: orientations related to given orientations by crystal symmetry (symsho).
#include "kova/report/symmetry_related_orientations.hpp"

#include <ostream>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/crystal/redundant_orientations.hpp"
#include "foundations/numerics/rotation.hpp"

namespace kova {

using foundations::Format;
using foundations::FormatValue;

namespace {

using Convert = void (*)(real&, real&, real&, Matrix3&);

/// The routine that derives angles in the search type and convention; fatal for any other.
Convert check_search_convention(const angtyp& angles) {
    // The formats are static, so each is built once across calls.
    static const Format unknown_type("(/, ' SYMSHO> *Fatal* Unknown search angle ', a, /, ' PROGRAM ABORT')");
    static const Format unknown_convention(
        "(/, ' SYMSHO> *Fatal* Unknown ', a, ' angle type ', a, /, ' PROGRAM ABORT')");
    // The rendered message is split into lines because raise_fatal takes a list of lines.
    const auto fatal = [](const Format& f, std::initializer_list<FormatValue> values) {
        foundations::raise_fatal(foundations::FatalKind::terminate,
                                 foundations::split_lines(f.render(values)));
    };
    // srchty and the conventions are compared as whole strings: Euler accepts ZYZ or ZXZ, polar
    // accepts XZK or XYK, and anything else, including padded text, is fatal.
    if (angles.srchty == "E") {
        if (angles.eulcon == "ZYZ") return foundations::euler1;
        if (angles.eulcon == "ZXZ") return foundations::euler2;
        fatal(unknown_convention, {"Euler", angles.eulcon});
    }
    if (angles.srchty == "P") {
        if (angles.polcon == "XZK") return foundations::polar1;
        if (angles.polcon == "XYK") return foundations::polar2;
        fatal(unknown_convention, {"Polar", angles.polcon});
    }
    fatal(unknown_type, {angles.srchty});
    return nullptr;
}

Matrix3 product(const Matrix3& a, const Matrix3& b) {
    Matrix3 c{};
    foundations::matmpy(a, b, c);
    return c;
}

Matrix3 as_reals(const foundations::IntegerMatrix3& s) {
    Matrix3 m{};
    // Each integer entry is converted in storage order, so the layout of the integer matrix is
    // kept.
    for (std::size_t e = 0; e < 9; ++e) m[e] = static_cast<real>(s[e]);
    return m;
}

void write_matrix(std::ostream& print, const char* label, const Matrix3& m) {
    static const Format line("(13x, a, 3(1x, 3f8.4))");
    std::vector<FormatValue> values{label};
    // i is the outer loop and j the inner, so the nine values follow at(m, i, j) with i changing
    // slowest, after the label.
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) values.emplace_back(foundations::at(m, i, j));
    line.write(print, values);
}

}  // namespace

void symsho(State& state) {
    const shosym& list = state.shosym;
    // With no SYMS angles nothing is printed, and the search convention is not even checked.
    if (list.nsyms <= 0) return;
    const Convert convert = check_search_convention(state.angtyp);
    const Matrix3& aorth = state.miscel.aorth;
    const Matrix3& bdeorth = state.miscel.bdeorth;
    Matrix3 adeorth{}, bortho{};
    // adeorth is the inverse of aorth and bortho the inverse of bdeorth, supplying the D of
    // crystal A and the O of crystal B.
    foundations::matinv(aorth, adeorth);
    foundations::matinv(bdeorth, bortho);

    // Each operator taken to the orthogonal frame: crystal B's as Ob Sb Db, crystal A's inverse
    // as Oa Sa^-1 Da.
    const foundations::spgcym& symmetry = state.spgcym;
    const auto count_a = static_cast<std::size_t>(symmetry.nsym[0]);
    const auto count_b = static_cast<std::size_t>(symmetry.nsym[1]);
    // The operators are transformed once, outside the angle loop: left holds one matrix per B
    // operator and right one per A operator.
    std::vector<Matrix3> left(count_b), right(count_a);
    for (std::size_t kb = 0; kb < count_b; ++kb)
        left[kb] = product(product(bortho, as_reals(symmetry.irot[1][kb])), bdeorth);
    for (std::size_t ka = 0; ka < count_a; ++ka)
        right[ka] =
            product(product(aorth, as_reals(foundations::integer_inverse(symmetry.irot[0][ka]))), adeorth);

    std::ostream& print = state.print;
    const bool euler = state.angtyp.srchty == "E";
    static const Format heading(
        "(5x, 'Calculating Symmetry Related Rotation Angles from ', 'Input Rotation Angles --', //)");
    static const Format input(
        "(10x, 'Input angle #', i2, '. Angle type ', a, '. Convention ', a, '. Angle values ', 3f10.3)");
    static const Format columns(
        "(/, 10x, 'The symmetry-related angles will be listed as ', a, ' angles, in convention ', a, //, 15x, "
        "' No.', 4x, 'Asymm', 3x, 'Bsymm', 7x, 'R o t a t i o n    A n g l e s')");
    static const Format related("(15x, i4, 2(6x, i2), 6x, 3f10.3)");
    for (std::size_t n = 0; n < static_cast<std::size_t>(list.nsyms); ++n) {
        foundations::nupage(print, state.lunits.title);
        heading.write(print);
        const std::string& code = list.cdsyms[n];
        const auto& angles = list.ansyms[n];
        // The first character of the code is the angle type and the rest is the convention, e.g.
        // "EZYZ" prints "E" and "ZYZ".
        input.write(print, {static_cast<int>(n) + 1, code.substr(0, 1), code.substr(1), angles[0], angles[1],
                            angles[2]});
        write_matrix(print, "Rotation (rho)                Matrix : ", list.rmsyms[n]);
        write_matrix(print, "A Crystal Orthogonalization   Matrix : ", aorth);
        write_matrix(print, "B Crystal Deorthogonalization Matrix : ", bdeorth);
        columns.write(print,
                      {euler ? "Eulerian" : "Polar", euler ? state.angtyp.eulcon : state.angtyp.polcon});
        int number = 0;
        // Rows run with A operators outer and B operators inner, numbered continuously. With 2 and
        // 2 operators, rows 1 to 4 are (1,1), (1,2), (2,1), (2,2).
        for (std::size_t ka = 0; ka < count_a; ++ka)
            for (std::size_t kb = 0; kb < count_b; ++kb) {
                // The related orientation is (Ob Sb Db) R (Oa Sa^-1 Da), converted to angles by
                // the routine chosen for the search convention.
                Matrix3 m = product(product(left[kb], list.rmsyms[n]), right[ka]);
                real t1 = -9999.0f, t2 = 0, t3 = 0;
                convert(t1, t2, t3, m);
                ++number;
                related.write(print,
                              {number, static_cast<int>(ka) + 1, static_cast<int>(kb) + 1, t1, t2, t3});
            }
    }
}

}  // namespace kova

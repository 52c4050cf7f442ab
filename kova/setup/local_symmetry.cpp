// Local-symmetry operators from the LOCS axes (locsym) and the check of each axis (ckaxis).
#include "kova/setup/local_symmetry.hpp"

#include <cmath>
#include <optional>
#include <ostream>
#include <tuple>
#include <utility>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/numerics/rotation.hpp"

namespace kova {
namespace {

using foundations::Format;
using foundations::Matrix3;

/// At most this many closure passes may append operators.
constexpr int max_appending_passes = 5;

[[noreturn]] void raise_too_many_operators() {
    static const Format f(
        "(/, ' LOCSYM> *Fatal* Number of operators exceeds the maximum [100]', /, ' PROGRAM ABORT')");
    foundations::raise_fatal(foundations::FatalKind::terminate, foundations::split_lines(f.render()));
}

/// Appends an operator, checking the storage limit first.
void append_operator(const Matrix3& m, int& nloc, std::span<Matrix3, MAXLOC> locrot) {
    // The check comes before the write, so the store at index nloc always stays inside the
    // MAXLOC-long span; raise_too_many_operators never returns.
    if (nloc >= MAXLOC) raise_too_many_operators();
    locrot[static_cast<std::size_t>(nloc)] = m;
    ++nloc;
}

// A linear search over the first count operators. flag is set to 1 before each smmatx call, and a
// match is counted only when the flag comes back as 1.
bool is_present(const Matrix3& m, int count, std::span<const Matrix3> locrot) {
    for (std::size_t k = 0; k < static_cast<std::size_t>(count); ++k) {
        int flag = 1;
        foundations::smmatx(m, locrot[k], flag);
        if (flag == 1) return true;
    }
    return false;
}

// Each of the nine elements may differ from the unit matrix by at most 0.001, read through the
// 1-based at().
bool is_identity(const Matrix3& m) {
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j)
            if (std::fabs(foundations::at(m, i, j) - (i == j ? 1.0f : 0.0f)) > 0.001f) return false;
    return true;
}

/// Whether operator j comes before operator i: ascending kappa, then psi, then phi, each with a
/// tolerance of 1 degree; operators that agree within 1 degree in all three go by their exact
/// angles, and equal ones keep their order, so that the order is strict and the sort ends.
bool comes_before(const std::array<real, 3>& j, const std::array<real, 3>& i) {
    // Compares kappa (index 2) first, then psi (1), then phi (0). A difference over 1 degree
    // decides; a smaller one passes on to the next angle. Example: j = (10, 50, 120.4) against i =
    // (0, 50, 120): kappa and psi tie, and phi 10 is not below 0 - 1, so j does not come before i.
    for (std::size_t a : {std::size_t{2}, std::size_t{1}, std::size_t{0}}) {
        if (j[a] < i[a] - 1.0f) return true;
        if (i[a] < j[a] - 1.0f) return false;
    }
    // Reached only when all three angles agree within 1 degree: an exact comparison in the same
    // kappa, psi, phi order.
    return std::tie(j[2], j[1], j[0]) < std::tie(i[2], i[1], i[0]);
}

void write_operator(const Format& f, int number, const std::array<real, 3>& angles, const Matrix3& m,
                    std::ostream& print, std::optional<int> fold = std::nullopt) {
    using foundations::at;
    // Axis rows take the fold column between the angles and the matrix; operator rows have none.
    if (fold)
        f.write(print, {number, angles[0], angles[1], angles[2], *fold, at(m, 1, 1), at(m, 1, 2), at(m, 1, 3),
                        at(m, 2, 1), at(m, 2, 2), at(m, 2, 3), at(m, 3, 1), at(m, 3, 2), at(m, 3, 3)});
    else
        f.write(print, {number, angles[0], angles[1], angles[2], at(m, 1, 1), at(m, 1, 2), at(m, 1, 3),
                        at(m, 2, 1), at(m, 2, 2), at(m, 2, 3), at(m, 3, 1), at(m, 3, 2), at(m, 3, 3)});
}

}  // namespace

void ckaxis(int k, real& phi, real& psi, real& kappa, locaxs& axes, int iloce, std::string_view polcon,
            std::span<const Matrix3> locrot, std::ostream& terminal) {
    Matrix3 m = locrot[static_cast<std::size_t>(k - 1)];
    phi = -1000.0f;
    // polcon picks the convention: "XZK" uses polar1/ckpol1, "XYK" uses polar2/ckpol2, and any
    // other text is fatal before any fold is touched.
    if (polcon == "XZK") {
        foundations::polar1(phi, psi, kappa, m);
        foundations::ckpol1(phi, psi, kappa, m, terminal);
    } else if (polcon == "XYK") {
        foundations::polar2(phi, psi, kappa, m);
        foundations::ckpol2(phi, psi, kappa, m, terminal);
    } else {
        static const Format f(
            "(/, ' CKAXIS> *Fatal* Unknown Polar Angle Type <', A, '>', /, ' PROGRAM ABORT')");
        foundations::raise_fatal(foundations::FatalKind::terminate,
                                 foundations::split_lines(f.render({polcon})));
    }
    // Only the first naxis slots have a fold entry; later operators get their angles without any
    // change to axfold.
    if (k > axes.naxis) return;
    int& fold = axes.axfold[static_cast<std::size_t>(k - 1)];
    // A rotation below 0.5 degrees counts as the identity and gets fold 0.
    if (kappa < 0.5f) {
        fold = 0;
        return;
    }
    // The fold is rounded to the nearest whole number: kappa 119.9 gives 360/119.9 + 0.5 = 3.50,
    // so n = 3.
    const int n = static_cast<int>(360.0f / kappa + 0.5f);
    // Without iloce the fold is recorded as it is, with no divisibility check and no snapping of
    // kappa.
    if (iloce == 0) {
        fold = n;
        return;
    }
    // The tolerance applies to n times kappa: for kappa 119.9, 360 - 359.7 = 0.3 passes, while
    // kappa 100 gives n = 4 and 360 - 400 = -40, which is fatal.
    if (std::fabs(360.0f - static_cast<real>(n) * kappa) > 0.5f) {
        static const Format f(
            "(/, ' CKAXIS> *Fatal* Input axis has rotation of', F6.1, "
            "' degrees -- Not divisible to 360.0', /, ' PROGRAM ABORT')");
        foundations::raise_fatal(foundations::FatalKind::terminate,
                                 foundations::split_lines(f.render({kappa})));
    }
    // kappa is written back to the caller snapped to exactly 360/n (119.9 becomes 120). The
    // printed angles and locang carry the snapped value.
    kappa = 360.0f / static_cast<real>(n);
    // A fold of 0 means none was given and n is taken. A different given fold draws a warning, and
    // n replaces it.
    if (fold == 0) {
        fold = n;
    } else if (fold != n) {
        static const Format f(
            "(' CKAXIS> *Warning* Input rotation has ', I2, ' fold symmetry, rather than that of ', "
            "I2, ' as input.', /, ' CKAXIS> ', I2, ' fold symmetry will be used')");
        f.write(terminal, {n, fold, n});
        fold = n;
    }
}

void locsym(locaxs& axes, int iloce, std::string_view polcon, int& nloc,
            std::span<std::array<real, 3>, MAXLOC> locang, std::span<Matrix3, MAXLOC> locrot,
            std::ostream& print, std::ostream& terminal, const std::string& title) {
    // With no axes, nloc and locrot are left as they were.
    if (axes.naxis == 0) return;
    static const Format row("(7X, I3, 3F8.2, 4X, 3(3X, 3F8.4))");

    foundations::nupage(print, title);
    static const Format axes_heading(
        "(5X, 'Listing of the Input Rotation Axes --', ///, 7X, 'No.', 3X, 'Phi', 5X, "
        "'Psi', 4X, 'Kappa', 1X, 'Fold', 5X, 'R o t a t i o n   M a t r i x', /)");
    static const Format axis_row("(7X, I3, 3F8.2, I4, 3(3X, 3F8.4))");
    axes_heading.write(print);
    // Each axis is checked first, so the fold in its row is the one ckaxis settled.
    for (int i = 1; i <= axes.naxis; ++i) {
        std::array<real, 3> angles{};
        ckaxis(i, angles[0], angles[1], angles[2], axes, iloce, polcon, locrot, terminal);
        write_operator(axis_row, i, angles, locrot[static_cast<std::size_t>(i - 1)], print,
                       axes.axfold[static_cast<std::size_t>(i - 1)]);
    }
    nloc = axes.naxis;

    // Only with iloce set are powers and products generated; otherwise the set is the input axes
    // plus the identity.
    if (iloce != 0) {
        for (int i = 1; i <= axes.naxis; ++i) {
            const Matrix3 axis = locrot[static_cast<std::size_t>(i - 1)];
            Matrix3 power = axis;
            // Adds powers 2..fold of each axis; a fold of 0 adds none. Example: a fourfold axis R
            // offers R^2, R^3 and R^4 (the identity), each kept only if it is new.
            for (int p = 2; p <= axes.axfold[static_cast<std::size_t>(i - 1)]; ++p) {
                Matrix3 next{};
                foundations::matmpy(axis, power, next);
                power = next;
                if (!is_present(power, nloc, locrot)) append_operator(power, nloc, locrot);
            }
        }
        // Close the set under products; products of operators appended in a pass wait for the next.
        for (int passes = 0;;) {
            const int present = nloc;
            for (std::size_t j = 0; j < static_cast<std::size_t>(present); ++j)
                for (std::size_t k = 0; k < static_cast<std::size_t>(present); ++k) {
                    if (k == j) continue;
                    Matrix3 product{};
                    foundations::matmpy(locrot[j], locrot[k], product);
                    // The search runs over nloc, so operators appended earlier in this pass are
                    // not added twice.
                    if (!is_present(product, nloc, locrot)) append_operator(product, nloc, locrot);
                }
            if (nloc == present) break;
            if (++passes > max_appending_passes) {
                static const Format f(
                    "(/, ' LOCSYM> *Fatal* Too many iterations to generate the local symmetry "
                    "elements', /, ' PROGRAM ABORT')");
                foundations::raise_fatal(foundations::FatalKind::terminate,
                                         foundations::split_lines(f.render()));
            }
        }
    }

    std::size_t identity = 0;
    while (identity < static_cast<std::size_t>(nloc) && !is_identity(locrot[identity])) ++identity;
    // If no identity is found, the operator in slot 0 is moved to the end so that slot 0 can take
    // the identity. Otherwise it moves into the identity's slot. Either way slot 0 is then set to
    // the exact identity.
    if (identity == static_cast<std::size_t>(nloc)) {
        static const Format f(
            "(' LOCSYM> *Warning* No identity operation found in the local symmetry', /, "
            "' LOCSYM> One will be inserted as the first operation')");
        f.write(terminal);
        append_operator(locrot[0], nloc, locrot);
    } else {
        locrot[identity] = locrot[0];
    }
    locrot[0] = foundations::identity_matrix;

    // Angles are recomputed for every operator in its final slot. For k <= naxis this rewrites
    // axfold for whatever operator now sits there; slot 1 holds the identity, so axfold[0] becomes
    // 0.
    for (int k = 1; k <= nloc; ++k) {
        auto& angles = locang[static_cast<std::size_t>(k - 1)];
        ckaxis(k, angles[0], angles[1], angles[2], axes, iloce, polcon, locrot, terminal);
    }

    const auto count = static_cast<std::size_t>(nloc);
    // An exchange sort ordered by comes_before; angles and matrices are swapped together, so each
    // locang entry stays with its locrot matrix.
    for (std::size_t i = 0; i + 1 < count; ++i)
        for (std::size_t j = i + 1; j < count; ++j)
            if (comes_before(locang[j], locang[i])) {
                std::swap(locang[i], locang[j]);
                std::swap(locrot[i], locrot[j]);
            }

    // The final listing starts a new page: heading and column titles to print, the count to the
    // terminal, then one row per operator without a fold.
    foundations::nupage(print, title);
    static const Format heading(
        "(//, 5X, 'Listing of the ', I3, ' Local Symmetry Operators (Polar Angle Convention : ', A, ')  --', //)");
    static const Format number("(' LOCSYM> Number of local symmetry operators ', I3)");
    static const Format columns(
        "(7X, 'No.', '   Phi  ', '   Psi  ', '  Kappa ', 10X, 'R o t a t i o n   M a t r i x', /)");
    heading.write(print, {nloc, polcon});
    number.write(terminal, {nloc});
    columns.write(print);
    for (std::size_t k = 0; k < count; ++k)
        write_operator(row, static_cast<int>(k + 1), locang[k], locrot[k], print);
}

}  // namespace kova

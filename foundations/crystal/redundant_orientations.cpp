// Symmetry-redundant points of the rotation-search grid (symred) and the orientations related to
// a test orientation through local and crystal symmetry (locasu).
#include "foundations/crystal/redundant_orientations.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <stdexcept>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/numerics/rotation.hpp"
#include "foundations/numerics/search_map.hpp"

namespace foundations {
namespace {

using Convert = void (*)(real&, real&, real&, Matrix3&);

/// The fatal messages of one routine about an unknown search type or convention.
struct ConventionMessages {
    // Both are references to function-local statics, so they stay valid for the whole run.
    const Format& unknown_type;        // the search type letter
    const Format& unknown_convention;  // "Euler" or "Polar", then the convention
};

// The formats are built once, on the first call.
const ConventionMessages& symred_messages() {
    static const Format type("(/, ' SYMRED> *Fatal* Unknown search angle ', A, /, ' PROGRAM ABORT')");
    static const Format convention(
        "(/, ' SYMRED> *Fatal* Unknown ', A, ' angle type ', A, /, ' PROGRAM ABORT')");
    static const ConventionMessages messages{type, convention};
    return messages;
}

const ConventionMessages& locasu_messages() {
    static const Format type("(/, ' LOCASU> *Fatal* Unknown Search Angle ', A, /, ' PROGRAM ABORT')");
    static const Format convention(
        "(/, ' LOCASU> *Fatal* Unknown ', A, ' Angle Type ', A, /, ' PROGRAM ABORT')");
    static const ConventionMessages messages{type, convention};
    return messages;
}

/// The conversion routine of the grid's search type and convention; fatal for any other.
Convert check_search_convention(const SearchGrid& grid, const ConventionMessages& messages) {
    // Search type E picks euler1 for ZYZ or euler2 for ZXZ; type P picks polar1 for XZK or polar2
    // for XYK; matches are exact.
    if (grid.srchty == "E") {
        if (grid.eulcon == "ZYZ") return euler1;
        if (grid.eulcon == "ZXZ") return euler2;
        raise_fatal(FatalKind::terminate,
                    split_lines(messages.unknown_convention.render({"Euler", grid.eulcon})));
    }
    if (grid.srchty == "P") {
        if (grid.polcon == "XZK") return polar1;
        if (grid.polcon == "XYK") return polar2;
        raise_fatal(FatalKind::terminate,
                    split_lines(messages.unknown_convention.render({"Polar", grid.polcon})));
    }
    // Any type other than E or P is fatal with the type message.
    raise_fatal(FatalKind::terminate, split_lines(messages.unknown_type.render({grid.srchty})));
}

// angles is a copy because the conversion takes its angles by non-const reference.
Matrix3 rotation_of(Convert convert, std::array<real, 3> angles) {
    Matrix3 r{};
    convert(angles[0], angles[1], angles[2], r);
    return r;
}

std::array<real, 3> angles_of(Convert convert, Matrix3 r) {
    // phi starts at -9999 before the matrix is handed to the conversion to read the angles back.
    std::array<real, 3> angles{-9999.0f, 0, 0};
    convert(angles[0], angles[1], angles[2], r);
    return angles;
}

std::array<real, 3> grid_angles(const SearchGrid& grid, int i1, int i2, int i3) {
    const int index[3] = {i1, i2, i3};
    std::array<real, 3> angles{};
    // Grid positions are 1-based: start 0, step 5 and position 3 give angle 10.
    for (std::size_t a = 0; a < 3; ++a)
        angles[a] = grid.start[a] + static_cast<real>(index[a] - 1) * grid.step[a];
    return angles;
}

Matrix3 product(const Matrix3& a, const Matrix3& b) {
    Matrix3 c{};
    matmpy(a, b, c);
    return c;
}

Matrix3 product(const Matrix3& a, const Matrix3& b, const Matrix3& c) {
    return product(product(a, b), c);
}

Matrix3 transposed(const Matrix3& a) {
    Matrix3 t{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) at(t, i, j) = at(a, j, i);
    return t;
}

Matrix3 as_reals(const IntegerMatrix3& s) {
    Matrix3 m{};
    // Copies all nine elements in storage order.
    for (std::size_t n = 0; n < 9; ++n) m[n] = static_cast<real>(s[n]);
    return m;
}

/// The 1-based grid position nearest to a derived angle; an axis with one point divides by 3.
std::int64_t nearest_grid_position(const SearchGrid& grid, std::size_t a, real angle) {
    // (angle - start) / step rounded, plus 1: start 0, step 5, angle 12.6 gives 2.52, rounded 3,
    // position 4. With one point the divisor 3 maps only angles within 1.5 of start to position 1.
    const real divisor = grid.ngrid[a] <= 1 ? 3.0f : grid.step[a];
    return std::lround((angle - grid.start[a]) / divisor) + 1;  // half away from zero
}

}  // namespace

std::int64_t SearchGrid::points() const {
    return MapLayout{ngrid}.points();
}

std::int64_t SearchGrid::packed(int i1, int i2, int i3) const {
    return MapLayout{ngrid}.position(i1, i2, i3);
}

IntegerMatrix3 integer_inverse(const IntegerMatrix3& s) {
    IntegerMatrix3 adjugate{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) {
            // cofactor of element (j, i)
            const int r1 = j % 3 + 1, r2 = (j + 1) % 3 + 1, c1 = i % 3 + 1, c2 = (i + 1) % 3 + 1;
            // Cyclic row and column picks give each cofactor its sign without a (-1)^(i+j) factor:
            // j = 1 uses rows 2, 3, j = 2 rows 3, 1, j = 3 rows 1, 2.
            at(adjugate, i, j) = at(s, r1, c1) * at(s, r2, c2) - at(s, r1, c2) * at(s, r2, c1);
        }
    // Expanding along row 1 reuses the first column of the adjugate.
    const int determinant = at(s, 1, 1) * at(adjugate, 1, 1) + at(s, 1, 2) * at(adjugate, 2, 1) +
                            at(s, 1, 3) * at(adjugate, 3, 1);
    // Only a determinant of +1 or -1 gives an integer inverse; any other throws
    // std::invalid_argument.
    if (determinant != 1 && determinant != -1)
        throw std::invalid_argument("integer_inverse: determinant is not +1 or -1");
    // Dividing by a determinant of +-1 equals multiplying by it.
    for (int& element : adjugate) element *= determinant;
    return adjugate;
}

std::int64_t symred(std::span<real> rfmap, const SearchGrid& grid, const Matrix3& aorth,
                    const Matrix3& bdeorth, const spgcym& symmetry, int nloc, int tftype,
                    std::ostream& terminal) {
    // Returns 0 without touching the map when local operators are set, tftype is positive, or the
    // grid is unset.
    if (nloc > 0 || tftype > 0 || grid.ngrid[0] < 1) return 0;
    const std::int64_t total = grid.points();
    if (total <= 0) return 0;
    // The map must cover every grid point, else std::invalid_argument.
    if (static_cast<std::int64_t>(rfmap.size()) < total)
        throw std::invalid_argument("symred: the map is smaller than the grid");
    // The convention is checked only after the early returns, so an unknown one is fatal only when
    // a reduction would run.
    const Convert convert = check_search_convention(grid, symred_messages());

    Matrix3 aorth_inverse{}, bortho{};
    matinv(aorth, aorth_inverse);
    matinv(bdeorth, bortho);

    // A grid orientation R is equivalent to Tb R Ta^-1 for every operator Ta of crystal A and Tb
    // of crystal B, both taken to the orthogonal frame. Crystal A's side uses the inverse of the
    // integer matrix: its transpose is the inverse only in orthogonal lattices, not in trigonal
    // and hexagonal ones.
    const auto count_a = static_cast<std::size_t>(symmetry.nsym[0]);
    const auto count_b = static_cast<std::size_t>(symmetry.nsym[1]);
    // left holds crystal B's count_b operators and right crystal A's count_a inverses, built once
    // outside the grid loop.
    std::vector<Matrix3> left(count_b), right(count_a);
    for (std::size_t kb = 0; kb < count_b; ++kb)
        left[kb] = product(bortho, as_reals(symmetry.irot[1][kb]), bdeorth);
    for (std::size_t ka = 0; ka < count_a; ++ka)
        right[ka] = product(aorth, as_reals(integer_inverse(symmetry.irot[0][ka])), aorth_inverse);

    std::int64_t removed = 0;
    for (int i1 = 1; i1 <= grid.ngrid[0]; ++i1)
        for (int i2 = 1; i2 <= grid.ngrid[1]; ++i2)
            for (int i3 = 1; i3 <= grid.ngrid[2]; ++i3) {
                const std::int64_t here = grid.packed(i1, i2, i3);
                // A point already marked is skipped as a source, so in loop order the first point
                // of each related set keeps its value and its mates are marked.
                if (is_redundant(rfmap[static_cast<std::size_t>(here)])) continue;
                const Matrix3 r = rotation_of(convert, grid_angles(grid, i1, i2, i3));
                for (std::size_t ka = 0; ka < count_a; ++ka)
                    for (std::size_t kb = 0; kb < count_b; ++kb) {
                        // The pair of first operators is skipped; other pairs that map the point
                        // onto itself are skipped further down.
                        if (ka == 0 && kb == 0) continue;
                        const auto angles = angles_of(convert, product(left[kb], r, right[ka]));
                        std::array<std::int64_t, 3> j{};
                        bool inside = true;
                        for (std::size_t a = 0; a < 3; ++a) {
                            // Images that round outside 1..ngrid on any axis are dropped;
                            // positions do not wrap.
                            j[a] = nearest_grid_position(grid, a, angles[a]);
                            inside = inside && j[a] >= 1 && j[a] <= grid.ngrid[a];
                        }
                        if (!inside) continue;
                        const std::int64_t there = grid.packed(static_cast<int>(j[0]), static_cast<int>(j[1]),
                                                               static_cast<int>(j[2]));
                        // A point fixed by an operator pair is its own mate, not a redundant copy.
                        if (there == here) continue;
                        real& value = rfmap[static_cast<std::size_t>(there)];
                        // Each point is counted once, however many pairs reach it.
                        if (!is_redundant(value)) {
                            value = symmetry_redundant;
                            ++removed;
                        }
                    }
            }

    if (removed > 0) {
        static const Format f("(' SYMRED> ', I8, ' grid points (', I3, '%) are removed due to symmetry')");
        // Rounded to the nearest percent: 37 removed of 1000 gives 3.7 + 0.5, truncated to 4.
        const auto percentage =
            static_cast<int>(100.0 * static_cast<double>(removed) / static_cast<double>(total) + 0.5);
        // Only written when something was removed.
        f.write(terminal, {removed, percentage});
    }
    return removed;
}

std::vector<RelatedOrientation> locasu(const std::array<real, 3>& tstang, const SearchGrid& grid,
                                       const Matrix3& aorth, const Matrix3& bdeorth, const spgcym& symmetry,
                                       int nloc, std::span<const Matrix3> locrot, std::ostream& print,
                                       std::ostream& terminal, const std::string& title) {
    // With fewer than two local operators nothing is compared or printed.
    if (nloc < 2) return {};
    const auto n = static_cast<std::size_t>(nloc);
    if (locrot.size() < n) throw std::invalid_argument("locasu: fewer matrices than operators");
    const Convert convert = check_search_convention(grid, locasu_messages());

    // Each local operator of an orientation R, taken to crystal A's fractional frame:
    // F = Db R L R^T Oa. Two orientations are related when every operator of one, as Sa F Sb^-1
    // for some crystal operators Sa and Sb, matches an operator of the other.
    const auto fractional_operator = [&](const Matrix3& r, std::size_t k) {
        // F = Db R L R^T Oa, built as (Db R L) R^T, then times Oa.
        return product(product(bdeorth, r, locrot[k]), transposed(r), aorth);
    };
    const Matrix3 r0 = rotation_of(convert, tstang);
    std::vector<Matrix3> reference(n);
    // The test orientation's operators are the references every grid point is matched against.
    for (std::size_t k = 0; k < n; ++k) reference[k] = fractional_operator(r0, k);

    const auto count_a = static_cast<std::size_t>(symmetry.nsym[0]);
    // Only crystal A's operators are used, for both Sa and Sb^-1.
    std::vector<Matrix3> operators(count_a), inverses(count_a);
    for (std::size_t k = 0; k < count_a; ++k) {
        operators[k] = as_reals(symmetry.irot[0][k]);
        inverses[k] = as_reals(integer_inverse(symmetry.irot[0][k]));
    }

    // The tolerance adds sin(step/2) over the three axes: steps of 5 degrees give 3 * sin(2.5
    // degrees), about 0.131.
    double rsmall_sum = 0;
    for (std::size_t a = 0; a < 3; ++a)
        rsmall_sum += std::sin(double{grid.step[a]} / 2.0 * double{degrees_to_radians});
    const auto rsmall = static_cast<real>(rsmall_sum);

    std::vector<RelatedOrientation> saved;
    for (int i1 = 1; i1 <= grid.ngrid[0]; ++i1)
        for (int i2 = 1; i2 <= grid.ngrid[1]; ++i2)
            for (int i3 = 1; i3 <= grid.ngrid[2]; ++i3) {
                const auto angles = grid_angles(grid, i1, i2, i3);
                const Matrix3 r = rotation_of(convert, angles);
                double total = 0;
                bool related = true;
                // Operator 0 is not matched; each later one must find a match, else the point is
                // dropped at once.
                for (std::size_t k2 = 1; k2 < n && related; ++k2) {
                    const Matrix3 f = fractional_operator(r, k2);
                    double best = 9999.0;
                    for (std::size_t ka = 0; ka < count_a; ++ka)
                        for (std::size_t kb = 0; kb < count_a; ++kb) {
                            const Matrix3 q = product(operators[ka], f, inverses[kb]);
                            for (const Matrix3& qk : reference) {
                                double squares = 0;
                                bool close = true;
                                // The element loop stops at the first difference beyond rsmall,
                                // and a candidate counts only when all nine pass; best keeps the
                                // smallest sum of squares.
                                for (std::size_t e = 0; e < 9 && close; ++e) {
                                    const real difference = q[e] - qk[e];
                                    close = std::fabs(difference) <= rsmall;
                                    squares += double{difference} * double{difference};
                                }
                                if (close) best = std::min(best, squares);
                            }
                        }
                    // best stays 9999 when no Sa, Sb and reference matched within tolerance, which
                    // marks the point unrelated.
                    if (best > 9900.0) related = false;
                    total += best;
                }
                if (!related) continue;
                // The fatal message reports one more than the limit, the count that would have
                // been stored.
                if (saved.size() >= static_cast<std::size_t>(max_related_orientations)) {
                    static const Format f(
                        "(/, ' LOCASU> *Fatal* Too many positions to save ', I4, /, ' PROGRAM ABORT')");
                    raise_fatal(FatalKind::terminate, split_lines(f.render({max_related_orientations + 1})));
                }
                // Score = 1000 times the mean best sum over the n - 1 matched operators; lower is
                // closer.
                saved.push_back({angles, static_cast<real>(1000.0 * total / static_cast<double>(n - 1))});
            }

    static const Format saved_line("(I6, 3F10.3, E12.3)");
    // Every saved point is listed on the terminal before merging, numbered from 1.
    for (std::size_t p = 0; p < saved.size(); ++p) {
        const auto& s = saved[p];
        saved_line.write(terminal, {p + 1, s.angles[0], s.angles[1], s.angles[2], s.score});
    }

    // Merge points within two steps of each other in every angle (angles wrap at 360), keeping
    // the lower score at the first kept point.
    std::vector<RelatedOrientation> kept;
    for (const auto& candidate : saved) {
        bool merged = false;
        for (auto& k : kept) {
            bool same = true;
            for (std::size_t a = 0; a < 3; ++a) {
                real d = std::fabs(candidate.angles[a] - k.angles[a]);
                // Differences wrap at 360: 350 counts as 10.
                if (d > 180.0f) d = 360.0f - d;
                same = same && d <= 2.0f * grid.step[a];
            }
            if (!same) continue;
            // A lower-scoring candidate replaces the kept entry, angles included, so the kept
            // point can move; each candidate is compared only until its first matching entry.
            if (candidate.score < k.score) k = candidate;
            merged = true;
            break;
        }
        if (!merged) kept.push_back(candidate);
    }

    nupage(print, title);
    static const Format heading("('     Checking the Symmetry in the Locked Self Rotation Function --', //)");
    static const Format test_angle(
        "(8X, 'Test Angle : ', 3F10.3, ',  Angle Type : ', A, ',  Convention : ', A)");
    static const Format allowed("(/, 8X, 'Maximum matrix element difference allowed ', F12.8)");
    static const Format none("(/, 8X, 'No related angles found')");
    static const Format related("(/, 8X, 'The Following Angles are related to the test angle', //)");
    static const Format related_line("(10X, I6, 3F10.3, E12.3)");
    heading.write(print);
    // The search type decides both the label and which convention is printed.
    const bool euler = grid.srchty == "E";
    test_angle.write(print, {tstang[0], tstang[1], tstang[2], euler ? "Euler" : "Polar",
                             euler ? grid.eulcon : grid.polcon});
    allowed.write(print, {rsmall});
    if (kept.empty()) {
        none.write(print);
    } else {
        related.write(print);
        for (std::size_t p = 0; p < kept.size(); ++p) {
            const auto& k = kept[p];
            related_line.write(print, {p + 1, k.angles[0], k.angles[1], k.angles[2], k.score});
        }
    }
    // Returns the merged list, in order of first appearance.
    return kept;
}

}  // namespace foundations

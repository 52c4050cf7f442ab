// Evaluation at given orientations (showit) and the kernel with its term listing (rotfn2).
#include "kova/report/orientation_evaluation.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <utility>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/numerics/matrix.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/numerics/rotation.hpp"
#include "kova/records/data_settings.hpp"
#include "kova/rotation/interference_function.hpp"
#include "kova/rotation/rotation_kernels.hpp"
#include "kova/plots/stereogram.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;
using foundations::FormatValue;

namespace {

/// The nine elements row by row, as the listings print a matrix.
std::vector<FormatValue> rows_of(const Matrix3& m) {
    // Both indices are 1-based, with i outer, so the values come out row by row.
    std::vector<FormatValue> values;
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) values.emplace_back(foundations::at(m, i, j));
    return values;
}

void write_matrix(std::ostream& print, const Format& format, const char* label, const Matrix3& m) {
    // The label goes first, to fill the format's leading a field ahead of the nine values.
    std::vector<FormatValue> values{label};
    for (const FormatValue& v : rows_of(m)) values.push_back(v);
    format.write(print, values);
}

const Format& matrix_line() {
    // Built once on first use and shared by every matrix line below.
    static const Format f("(13x, a, 3(1x, 3f8.4))");
    return f;
}

Matrix3 product(const Matrix3& a, const Matrix3& b) {
    Matrix3 c{};
    foundations::matmpy(a, b, c);
    return c;
}

// For a rotation this is the inverse, which list_locr uses to conjugate an operator as r l rᵀ.
Matrix3 transposed(const Matrix3& m) {
    Matrix3 t{};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) foundations::at(t, i, j) = foundations::at(m, j, i);
    return t;
}

void write_input_angle(std::ostream& print, int i, const std::string& code, const Triple& angles) {
    static const Format f(
        "(//, 10x, 'Input angle #', i2, '. Angle type ', a, '. Convention ', a, '. Angle values ', 3f10.3)");
    // The code string holds the type letter first and the three-letter convention after it.
    f.write(print, {i, code.substr(0, 1), code.substr(1, 3), angles[0], angles[1], angles[2]});
}

/// The search type letter and its convention.
std::pair<char, std::string> search_type(const angtyp& types) {
    // Only an srchty of exactly "E" gives Euler; anything else is treated as polar.
    if (types.srchty == "E") return {'E', types.eulcon};
    return {'P', types.polcon};
}

// For each MATR entry, prints the rotation and frame matrices, applies any prerotation, and forms
// the kernel matrix k = Bdeorth · r · Aorth. Without C crystals it prints k and, with data, lists
// the terms through rotfn2. With C crystals it lists B's matrix and each C matrix rotmat · r, with
// rotfu2 for B and rotfu6 for each C when C data are present.
void list_matr(State& state) {
    std::ostream& print = state.print;
    const shouit& lists = state.shouit;
    const bool data = has_a_source(state);
    const ccryst& c = state.ccryst;
    const miscel& frames = state.miscel;
    foundations::nupage(print, state.lunits.title);
    static const Format head("(/, 5x, 'Calculating Rotation Matrix from Input ', 'Rotation Angles --', /)");
    head.write(print);
    const auto [type, convention] = search_type(state.angtyp);
    for (int i = 1; i <= lists.nmatr; ++i) {
        const auto e = static_cast<std::size_t>(i - 1);
        // The first entry shares the page the heading began, so only later entries start a new
        // one.
        if (i > 1) foundations::nupage(print, state.lunits.title);
        write_input_angle(print, i, lists.cdmatr[e], lists.anmatr[e]);
        Matrix3 r = lists.rmmatr[e];
        write_matrix(print, matrix_line(), "Rotation (rho)                Matrix : ", r);
        write_matrix(print, matrix_line(), "A Crystal Orthogonalization   Matrix : ", frames.aorth);
        write_matrix(print, matrix_line(), "B Crystal Deorthogonalization Matrix : ", frames.bdeorth);
        if (c.nbtoc > 0) write_matrix(print, matrix_line(), "C Crystal Deorthogonalization Matrix : ", c.deorth);
        static const Format spaced("(/, 13x, a, 3(1x, 3f8.4))");
        if (state.cntrol.iprer) {
            write_matrix(print, spaced, "Pre-Rotation (prerot)         Matrix : ", state.proret.prerot);
            // r is multiplied by prerot on the right, so prerot acts first on a vector. k below is
            // built from this new r.
            r = product(r, state.proret.prerot);
            write_matrix(print, matrix_line(), "New rotation (rho x prerot)   Matrix : ", r);
            const Triple a = derived_angles(type, convention, r, "SHOWIT");
            static const Format angles("(13x, a, 1x, 3f8.3, '. (Convention : ', a, ').')");
            angles.write(print, {type == 'P' ? "Corresponding Polar           Angles : "
                                             : "Corresponding Eulerian        Angles : ",
                                 a[0], a[1], a[2], convention});
        }
        const Matrix3 k = product(product(frames.bdeorth, r), frames.aorth);
        if (c.nbtoc == 0) {
            write_matrix(print, spaced, "Rotation (C)                  Matrix : ", k);
            if (data) rotfn2(state, k);
            // Without C crystals the combined listing below does not apply.
            continue;
        }
        static const Format relations(
            "(/, 13x, 'Listing of the B crystal rho matrix and the ', i2, ' C crystal matrices (Angle type : ', "
            "a, ', Convention : ', a, ')', /)");
        relations.write(print, {c.nbtoc, std::string(1, type), convention});
        static const Format line("(15x, a, ' crystal : ', 3f8.2, 2x, 3(1x, 3f7.3), 1x, e11.4)");
        const bool c_data = state.cntrol.icobs != 0;
        real b_value = 0;
        double c_sum = 0;
        for (int m = 0; m <= c.nbtoc; ++m) {
            // m = 0 is crystal B's own rotation; m ≥ 1 applies the (m − 1)th C matrix after r.
            const Matrix3 w = m == 0 ? r : product(c.rotmat[static_cast<std::size_t>(m - 1)], r);
            const Triple a = derived_angles(type, convention, w, "SHOWIT");
            std::vector<FormatValue> values{m == 0 ? "B" : "C", a[0], a[1], a[2]};
            for (const FormatValue& v : rows_of(w)) values.push_back(v);
            if (c_data) {
                if (m == 0) {
                    b_value = rotfu2(state, k);
                    values.emplace_back(b_value);
                } else {
                    const real v = rotfu6(state, product(product(c.deorth, w), frames.aorth));
                    c_sum += v;
                    values.emplace_back(v);
                }
            }
            line.write(print, values);
        }
        if (c_data) {
            const auto s = static_cast<real>(c_sum);
            // The product keeps its sign unless both factors are negative, in which case it is
            // negated. So b = −2 and s = −3 give −6, b = 2 and s = −3 also give −6, and only b = 2
            // with s = 3 gives +6.
            const real combined = (b_value < 0 && s < 0) ? -(b_value * s) : b_value * s;
            static const Format total("(120x, e11.4)");
            total.write(print, {combined});
        }
    }
}

/// Lists the LOCR entries; false when there was nothing to list (no local symmetry).
void list_locr(State& state) {
    // In a self search each local operator l becomes r l rᵀ. In a cross search it becomes rmlocu ·
    // l · r, shown in Euler angles when the search is Euler and in polar angles otherwise. With
    // data, each gets its kernel value, and the mean is printed at the end of the entry.
    std::ostream& print = state.print;
    const shouit& lists = state.shouit;
    const loksym& local = state.loksym;
    const bool data = has_a_source(state);
    const bool cross = state.cntrol.icros != 0;
    const miscel& frames = state.miscel;
    const angtyp& types = state.angtyp;
    foundations::nupage(print, state.lunits.title);
    const updati& update = state.updati;
    if (!cross) {
        static const Format head(
            "(/, 5x, 'Updating local symmetry rotation matrix ', 'from input rotation angles (self search) --', /)");
        head.write(print);
    } else {
        static const Format head(
            "(/, 5x, 'Calculating locked cross rotation matrix ', 'from input rotation angles (cross search) --', "
            "/)");
        head.write(print);
        // An empty cdlocu gives a blank letter, so the applied-rotation line is skipped instead of
        // reading past the string.
        const char letter = update.cdlocu.empty() ? ' ' : update.cdlocu[0];
        if (letter == 'E' || letter == 'P') {
            static const Format applied(
                "(10x, 'Rotation to be applied to the standard ', 'orientation : ', 3f8.2, ' (', a, ' angles, ', "
                "'Convention : ', a, ')', /)");
            applied.write(print, {update.anlocu[0], update.anlocu[1], update.anlocu[2],
                                  letter == 'E' ? "Euler" : "Polar", update.cdlocu.substr(1, 3)});
        }
        static const Format matrix("(10x, 'The corresponding rotation matrix', /, 15x, 3(3f8.4, 4x), /)");
        matrix.write(print, rows_of(update.rmlocu));
    }
    const bool euler = cross && types.srchty == "E";
    const char type = euler ? 'E' : 'P';
    const std::string& convention = euler ? types.eulcon : types.polcon;
    for (int i = 1; i <= lists.nlocr; ++i) {
        const auto e = static_cast<std::size_t>(i - 1);
        // Later entries get a new page only when there are more than 30 operators.
        if (i > 1 && local.nloc > 30) foundations::nupage(print, state.lunits.title);
        write_input_angle(print, i, lists.cdlocr[e], lists.anlocr[e]);
        const Matrix3& r = lists.rmlocr[e];
        write_matrix(print, matrix_line(), "Rotation  (rho)               Matrix : ", r);
        if (data) {
            write_matrix(print, matrix_line(), "A Crystal Orthogonalization   Matrix : ", frames.aorth);
            write_matrix(print, matrix_line(), "B Crystal Deorthogonalization Matrix : ", frames.bdeorth);
        }
        static const Format head(
            "(/, 13x, 'New matrix for the ', i3, ' local ', 'symmetry operations follow (', a, ' angle, "
            "Convention : ', a, ')  --', /)");
        head.write(print, {local.nloc, euler ? "Eulerian" : "Polar", convention});
        static const Format line("(7x, i3, 3f8.2, 4x, 3(3x, 3f8.4), 2x, f9.3)");
        double sum = 0;
        for (int k = 1; k <= local.nloc; ++k) {
            const Matrix3& l = local.locrot[static_cast<std::size_t>(k - 1)];
            const Matrix3 m = cross ? product(product(update.rmlocu, l), r) : product(product(r, l), transposed(r));
            const Triple a = derived_angles(type, convention, m, "SHOWIT");
            std::vector<FormatValue> values{k, a[0], a[1], a[2]};
            for (const FormatValue& v : rows_of(m)) values.push_back(v);
            if (data) {
                const real v = kernel_value(state, kernel_matrix(frames.bdeorth, m, frames.aorth));
                values.emplace_back(v);
                // In a self search the first operator, the identity, is left out of the sum. The
                // divisor below matches: nloc − 1, which showit keeps at 1 or more by requiring
                // nloc > 1.
                if (cross || k >= 2) sum += v;
            }
            line.write(print, values);
        }
        if (data) {
            const int count = cross ? local.nloc : local.nloc - 1;
            static const Format average("(121x, f9.3)");
            average.write(print, {static_cast<real>(sum / count)});
        }
    }
}

}  // namespace

Triple derived_angles(char type, const std::string& convention, const Matrix3& r, std::string_view routine) {
    // A copy, because the routines take the matrix by reference and r must stay unchanged for the
    // caller.
    Matrix3 m = r;
    real a1 = -1000.0f, a2 = 0, a3 = 0;
    if (type == 'E' && convention == "ZYZ") {
        foundations::euler1(a1, a2, a3, m);
    } else if (type == 'E' && convention == "ZXZ") {
        foundations::euler2(a1, a2, a3, m);
    } else if (type == 'P' && convention == "XZK") {
        foundations::polar1(a1, a2, a3, m);
    } else if (type == 'P' && convention == "XYK") {
        foundations::polar2(a1, a2, a3, m);
    } else {
        // Any type and convention pair other than the four above ends the run, naming the calling
        // routine.
        static const Format unknown("(/, ' ', a6, '> *Fatal* ', 'Unknown ', a, a, /, ' PROGRAM ABORT')");
        foundations::raise_fatal(
            FatalKind::terminate,
            foundations::split_lines(unknown.render(
                {std::string(routine), type == 'E' ? "Euler angle type " : "Polar angle type ", convention})));
    }
    return {a1, a2, a3};
}

real rotfn2(State& state, const Matrix3& k) {
    const int count = state.bcryst.nbig;
    // More terms than can be listed ends the run before any value is computed.
    if (count > maximum_listed_terms) {
        static const Format too_many(
            "(/, ' ROTFN2> *Fatal* Number of reflections exceeds the maximum [', i6, ']', /, ' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate,
                                 foundations::split_lines(too_many.render({maximum_listed_terms})));
    }
    // The full value is computed first, over all count terms.
    const real value = rotfu2(state, k);
    // Each term's contribution: the kernel over that term alone, moved to the head of the list.
    struct Term {
        foundations::Hkl hkl;
        real contribution;
    };
    std::vector<Term> terms;
    terms.reserve(static_cast<std::size_t>(std::max(count, 0)));
    auto& hkl = state.memory.bhkl;
    auto& intensity = state.memory.bint;
    for (int n = 0; n < count; ++n) {
        const auto e = static_cast<std::size_t>(n);
        // Term e is moved to slot 0 and nbig is set to 1, so rotfu2 sees that term alone. The
        // swaps and nbig are undone before the next term, leaving the arrays in their original
        // order.
        std::swap(hkl[0], hkl[e]);
        std::swap(intensity[0], intensity[e]);
        state.bcryst.nbig = 1;
        const real contribution = rotfu2(state, k);
        state.bcryst.nbig = count;
        std::swap(hkl[0], hkl[e]);
        std::swap(intensity[0], intensity[e]);
        // Read after the swap back, so this is term e's own index.
        terms.push_back({hkl[e], contribution});
    }
    // Sorted in descending order. The sort is stable, so equal contributions keep their file
    // order.
    std::stable_sort(terms.begin(), terms.end(),
                     [](const Term& a, const Term& b) { return a.contribution > b.contribution; });
    const int listed = std::min(count, terms_listed_each_way);
    std::ostream& print = state.print;
    static const Format head(
        "(//, 10x, 'Listing of the top and the bottom ', i3, ' (out of the ', i5, ' total) large terms ', //)");
    head.write(print, {listed, count});
    // The rotated index K transposed hB, rounded half away from zero.
    const auto rotated = [&k](const foundations::Hkl& h) {
        std::array<int, 3> r{};
        for (std::size_t i = 0; i < 3; ++i) {
            const real x = static_cast<real>(h[0]) * k[3 * i] + static_cast<real>(h[1]) * k[3 * i + 1] +
                           static_cast<real>(h[2]) * k[3 * i + 2];
            r[i] = static_cast<int>(std::lround(x));
        }
        return r;
    };
    static const Format row("(10x, 3i5, f10.3, 2x, 3i5, 10x, 3i5, f10.3, 2x, 3i5)");
    for (int j = 1; j <= listed; ++j) {
        const Term& top = terms[static_cast<std::size_t>(j - 1)];
        // Counted from the end, so j = 1 pairs the largest contribution with the smallest. When
        // count is under twice listed, the two columns share terms.
        const Term& bottom = terms[static_cast<std::size_t>(count - j)];
        const auto rt = rotated(top.hkl);
        const auto rb = rotated(bottom.hkl);
        row.write(print, {top.hkl[0], top.hkl[1], top.hkl[2], top.contribution, rt[0], rt[1], rt[2], bottom.hkl[0],
                          bottom.hkl[1], bottom.hkl[2], bottom.contribution, rb[0], rb[1], rb[2]});
    }
    static const Format total("(/, 25x, f10.3)");
    total.write(print, {value});
    return value;
}

void showit(State& state) {
    // With crystal A's data counted as present the listing gives each value: AFIT and BFIT give no
    // data to compute them from.
    const std::string missing = has_a_source(state) ? find_missing_crystal(state) : std::string();
    if (!missing.empty()) {
        static const Format no_file(
            "(/, ' SHOWIT> *Fatal* ', 'No reflection file has been specified for Crystal ', a, /, "
            "' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(no_file.render({missing})));
    }
    if (state.shouit.nmatr > 0) list_matr(state);
    if (state.shouit.nlocr > 0) {
        // LOCR needs at least one operator besides the identity.
        if (state.loksym.nloc <= 1) {
            static const Format nothing(
                "(' SHOWIT> *Warning* LOCR orientations given without local symmetry: nothing to list')");
            nothing.write(state.terminal);
            // With MATR entries listed the run still showed something.
            if (state.shouit.nmatr == 0) state.task_produced_nothing = true;
        } else {
            list_locr(state);
            // The stereogram of the local-symmetry axes follows the listing of a self search.
            if (state.cntrol.icros == 0) locplt(state);
            state.cntrol.iself = 0;
            state.cntrol.icros = 0;
        }
    }
}

}  // namespace kova

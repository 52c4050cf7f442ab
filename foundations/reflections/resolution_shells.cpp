// Resolution shells, the shell table, large-term lists, normalisation, origin removal and the
// completeness estimate.
#include "foundations/reflections/resolution_shells.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <span>
#include <ostream>
#include <stdexcept>
#include <vector>

#include "foundations/crystal/cell.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/crystal/symmetry.hpp"

namespace foundations {

namespace {

// Converts a 0-based int index to the size_t that the std::array and span subscripts below take.
std::size_t at_index(int i) {
    return static_cast<std::size_t>(i);
}

/// Entries 1..count of a large-term list must lie inside its area.
void check_list_bounds(const LargeTerms& terms, int count) {
    // The indices column must be at least as long as the values column, since every slot that
    // receives a value also receives indices.
    if (count < 0 || static_cast<std::size_t>(count) > terms.values.size() ||
        terms.indices.size() < terms.values.size()) {
        throw std::out_of_range("large-term list: count " + std::to_string(count) + " outside its area");
    }
}

[[noreturn]] void raise_nbig(int nbig) {
    static const Format f(
        "(/, ' GTNBIG> *Fatal* ', 'NBIG [', i9, '] is zero or ', 'greater than MAXBIG [', i9, ']', "
        "/, ' PROGRAM ABORT')");
    raise_fatal(FatalKind::terminate, split_lines(f.render({nbig, MAXBIG})));
}

}  // namespace

// Shell limits are spaced evenly in 1/d**3, so each shell spans an equal volume of reciprocal
// space, then raised to 2/3 to give s = 1/d**2; e.g. two shells, dmax 2, dmin 1: lo 0.125, step
// 0.4375, limits 0.5625**(2/3) = 0.681 and 1.000001.
void gtdgrd(dshell& shells, real dmax, real dmin) {
    const real lo = 1.0f / (dmax * dmax * dmax);
    const real hi = 1.0f / (dmin * dmin * dmin);
    const int n = std::clamp(shells.nshell, 1, MAXSHL);
    const real step = (hi - lo) / static_cast<real>(n);
    for (int j = 1; j <= n; ++j) {
        shells.shlim[at_index(j - 1)] = std::pow(lo + static_cast<real>(j) * step, 2.0f / 3.0f);
    }
    // A reflection exactly at dmin falls inside the last shell.
    shells.shlim[at_index(n - 1)] += 1.0e-6f;
}

// Returns the 0-based first shell whose upper limit reaches s; an s beyond every limit falls in
// the last shell.
int shell_index(const dshell& shells, real s) {
    const int n = std::clamp(shells.nshell, 1, MAXSHL);
    for (int j = 0; j < n; ++j) {
        if (shells.shlim[at_index(j)] >= s) return j;
    }
    return n - 1;
}

void ShellSums::add(int shell, real value) {
    count[at_index(shell)] += 1;
    sum[at_index(shell)] += value;
}

// Shells with no reflection keep the table's initial mean; the overall mean weights every
// reflection, e.g. counts 2 and 1 with sums 10 and 2 give means 5 and 2 but overall 12 / 3 = 4.
ShellTable shell_statistics(const ShellSums& sums, int nshell) {
    ShellTable table;
    double total_sum = 0;
    for (int j = 0; j < std::clamp(nshell, 1, MAXSHL); ++j) {
        const std::size_t i = at_index(j);
        table.count[i] = sums.count[i];
        table.total += sums.count[i];
        total_sum += sums.sum[i];
        if (sums.count[i] != 0) table.mean[i] = static_cast<real>(sums.sum[i] / sums.count[i]);
    }
    if (table.total > 0) table.overall_mean = static_cast<real>(total_sum / table.total);
    return table;
}

void write_shell_table(std::ostream& print, const dshell& shells, const ShellTable& table,
                       ShellHeading heading) {
    static const Format reflections_heading("(//, 5x, 'Dividing the Reflections Into ', i2, ' Shells', /)");
    static const Format large_terms_heading("(//, 5x, 'Dividing the Large Terms Into ', i2, ' Shells', /)");
    static const Format numbers("(12x, 'Shell No. ', 10(i7, 3x))");
    static const Format resolutions("(12x, 'Resolution', 10(3x, f5.2, 2x))");
    static const Format counts("(12x, 'No. Refl. ', 10(i7, 3x))");
    static const Format means("(12x, 'Avg. Iobs ', 10e10.3)");
    static const Format totals(
        "(/, 12x, 'Total Number of Reflections = ', i9, '. Overall Average Iobs = ', e10.4, "
        "'.')");
    const int n = std::clamp(shells.nshell, 1, MAXSHL);
    (heading == ShellHeading::reflections ? reflections_heading : large_terms_heading).write(print, {n});
    std::vector<FormatValue> row;
    for (int j = 1; j <= n; ++j) row.emplace_back(j);
    numbers.write(print, row);
    row.clear();
    // Limits are s = 1/d**2, so the row prints d = 1/sqrt(s); a limit of 0.25 prints 2.00.
    for (int j = 0; j < n; ++j) row.emplace_back(1.0f / std::sqrt(shells.shlim[at_index(j)]));
    resolutions.write(print, row);
    row.clear();
    for (int j = 0; j < n; ++j) row.emplace_back(table.count[at_index(j)]);
    counts.write(print, row);
    row.clear();
    for (int j = 0; j < n; ++j) row.emplace_back(table.mean[at_index(j)]);
    means.write(print, row);
    totals.write(print, {table.total, table.overall_mean});
}

// The caller must already have raised count to include the new term, so slot count-1 is free; the
// term goes before the first stored value smaller than it, and the values from there on move down
// one slot.
void insert(const LargeTerms& terms, const LargeTerm& term) {
    const int count = terms.count;
    if (count < 1) throw std::out_of_range("insert: the list count must be raised for the new term");
    check_list_bounds(terms, count);
    const std::span<Hkl> indices = terms.indices;
    const std::span<real> values = terms.values;
    const bool with_phase = terms.has_phases();
    const Hkl& hkl = term.hkl;
    const real value = term.value;
    const auto n = at_index(count - 1);  // 0-based slot of the new count
    std::size_t j = 0;
    while (j < n && !(values[j] < value)) ++j;
    for (std::size_t m = n; m > j; --m) {
        indices[m] = indices[m - 1];
        values[m] = values[m - 1];
        if (with_phase) terms.phases[m] = terms.phases[m - 1];
    }
    indices[j] = hkl;
    values[j] = value;
    if (with_phase) terms.phases[j] = term.phase;
}

// Sorts a permutation of slots rather than the columns themselves, so indices, values and phases
// are reordered by one and the same order and stay aligned.
void order_large_terms(const LargeTerms& terms) {
    const int count = terms.count;
    check_list_bounds(terms, count);
    const std::span<Hkl> indices = terms.indices;
    const std::span<real> values = terms.values;
    const bool with_phase = terms.has_phases();
    const auto n = at_index(count);
    // A stable descending sort puts equal values in list order, which is where insert, taking
    // the terms one by one, puts a term equal to stored ones: after them.
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return values[a] > values[b]; });
    // Each column is copied out through a temporary, since writing column[i] in place would
    // overwrite entries a later order[i] still reads.
    auto permute = [&](auto& column) {
        using Value = typename std::remove_cvref_t<decltype(column)>::value_type;
        std::vector<Value> sorted(n);
        for (std::size_t i = 0; i < n; ++i) sorted[i] = column[order[i]];
        std::copy(sorted.begin(), sorted.end(), column.begin());
    };
    permute(indices);
    permute(values);
    if (with_phase) permute(terms.phases);
}

// Picks as large terms the reflections whose value exceeds bigcut times the mean intensity of
// their shell, aborts when there are none or more than MAXBIG, prints how many were picked with
// their shell table, and sets avgint to the large terms' overall mean; in the fast function it
// then normalises the values.
void gtnbig(int icr, const PackedReflections& list, const LargeTerms& terms, real& avgint, real dmax,
            const dshell& shells, const celdim& cells, const LargeTermSettings& settings, std::ostream& print,
            std::ostream& terminal) {
    const char* letter = icr == 1 ? "A" : "B";
    if (icr != 1 && settings.fast) std::fill(terms.values.begin(), terms.values.end(), empty_large_term);
    if (list.count < 0 || static_cast<std::size_t>(list.count) > list.packed.size() ||
        list.values.size() < list.packed.size()) {
        throw std::out_of_range("gtnbig: the crystal-A list holds fewer entries than nref");
    }
    // A count of 0 here checks only that the indices column is as long as the values column.
    check_list_bounds(terms, 0);
    const bool with_phase = !settings.fast && settings.phased;
    if (with_phase &&
        (list.phases.size() < list.packed.size() || terms.phases.size() < terms.values.size())) {
        throw std::out_of_range("gtnbig: a phased selection needs the phase columns");
    }
    int& nbig = terms.count;
    nbig = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(list.count); ++i) {
        const Hkl hkl = unpack_hkl(list.packed[i]);
        const real s = gtresl(hkl[0], hkl[1], hkl[2], icr, cells);
        const int j = shell_index(shells, s);
        // The negated comparison also skips a NaN value.
        if (!(list.values[i] > settings.bigcut * shells.shavgi[at_index(j)])) continue;
        // The fatal message reports nbig + 1, the count that would pass MAXBIG.
        if (nbig >= MAXBIG) raise_nbig(nbig + 1);
        const auto slot = at_index(nbig);
        if (slot >= terms.values.size()) throw std::out_of_range("gtnbig: the large-term list is full");
        nbig += 1;
        // In the fast function the terms stay in file order, without phases; otherwise the list
        // is put in descending order below, as term-by-term insertion would leave it.
        terms.indices[slot] = hkl;
        terms.values[slot] = list.values[i];
        if (with_phase) terms.phases[slot] = list.phases[i];
    }
    if (!settings.fast) {
        order_large_terms(
            {terms.indices, terms.values, settings.phased ? terms.phases : std::span<real>{}, nbig});
    }
    // Reached with 0, so the message reports that NBIG is zero.
    if (nbig == 0) raise_nbig(nbig);

    static const Format criterion(
        "(//, 5x, 'Reflections with I > ', f5.2, ' * I(average) ', "
        "'will be saved as large terms for crystal ', a)");
    static const Format picked(
        "(/, 5x, 'Number of strong reflections picked from ', 'the data set of crystal ', a, "
        "i8, /, 5x, 'This accounts ', 'for about ', f6.2, '% of the available data')");
    static const Format count_line("(' GTNBIG> ', 'Number of ', a, ' crystal large terms ', i8)");
    criterion.write(print, {settings.bigcut, letter});
    // list.count is at least 1 here, since nbig is nonzero and cannot exceed it.
    picked.write(print, {letter, nbig, 100.0f * static_cast<real>(nbig) / static_cast<real>(list.count)});
    count_line.write(terminal, {letter, nbig});

    ShellSums sums;
    for (std::size_t i = 0; i < at_index(nbig); ++i) {
        const Hkl& hkl = terms.indices[i];
        sums.add(shell_index(shells, gtresl(hkl[0], hkl[1], hkl[2], icr, cells)), terms.values[i]);
    }
    const ShellTable table = shell_statistics(sums, shells.nshell);
    // avgint is the mean of the large terms only, not of all reflections.
    avgint = table.overall_mean;
    write_shell_table(print, shells, table, ShellHeading::large_terms);

    // Outside the fast function the values stay as read, sorted and unnormalised.
    if (!settings.fast) return;
    if (settings.norm) {
        static const Format normalised(
            "(//, 5x, 'Reflection data are converted to ', 'normalized (E) values')");
        normalised.write(print);
        gtnorm(icr, terms, shells, dmax, cells, settings, print, terminal);
    } else {
        for (std::size_t i = 0; i < at_index(nbig); ++i) {
            real& v = terms.values[i];
            // With orig the mean is also subtracted: value 30 with avgint 10 gives 2 rather than
            // 3.
            v = settings.orig ? (v - avgint) / avgint : v / avgint;
        }
    }
    static const Format removed("(//, 5x, 'Patterson origin of this crystal is removed')");
    static const Format kept("(//, 5x, 'Patterson origin of this crystal is NOT ', 'removed')");
    (settings.orig ? removed : kept).write(print);
}

// Turns each large term into E**2 = I / <I>(s), caps it at norm_cap, and subtracts 1 when orig is
// set; terms whose interpolated mean is not positive are dropped and the survivors are packed to
// the front, with nbig lowered to match.
void gtnorm(int icr, const LargeTerms& terms, const dshell& shells, real dmax, const celdim& cells,
            const LargeTermSettings& settings, std::ostream& print, std::ostream& terminal) {
    static const Format truncated_term("(15x, i3, 3i4, e12.4, i4, e12.4, f7.3)");
    real emin = 1.0e20f;
    real emax = -1.0f;
    int truncated = 0;
    check_list_bounds(terms, terms.count);
    int& nbig = terms.count;
    std::array<int, MAXSHL> left_out{};
    std::size_t kept = 0;  // terms kept so far, moved up over those left out
    for (std::size_t i = 0; i < at_index(nbig); ++i) {
        const Hkl hkl = terms.indices[i];
        const real s = gtresl(hkl[0], hkl[1], hkl[2], icr, cells);
        const int j = shell_index(shells, s);
        // <I>(s) interpolated linearly between the shell's upper edge and the edge below it;
        // below the first shell from 1/dmax**2, with a mean of at least 1.
        const real x1 = shells.shlim[at_index(j)];
        const real y1 = shells.shavgi[at_index(j)];
        real x0;
        real y0;
        if (j > 0) {
            x0 = shells.shlim[at_index(j - 1)];
            y0 = shells.shavgi[at_index(j - 1)];
        } else {
            // 1/dmax**2 is the s of the lowest resolution, the lower edge of the first shell.
            x0 = 1.0f / (dmax * dmax);
            y0 = shells.shavgi[0] >= 1.0f ? shells.shavgi[0] : 1.0f;
        }
        // E.g. shell limits 0.1 and 0.2 with means 50 and 30: s = 0.15 in shell 1 gives 50 + (0.05
        // / 0.1) * (30 - 50) = 40.
        const real mean = y0 + (s - x0) / (x1 - x0) * (y1 - y0);
        // An empty shell has no mean to divide by.
        if (!(y1 > 0) || !(mean > 0)) {
            left_out[at_index(j)] += 1;
            continue;
        }
        real e2 = terms.values[i] / mean;
        // The range is taken before the cap, so emax reports the largest uncapped E**2.
        emin = std::min(emin, e2);
        emax = std::max(emax, e2);
        if (e2 > settings.norm_cap) {
            truncated += 1;
            // Every truncation is counted, but only the first five are printed.
            if (truncated <= 5) {
                truncated_term.write(print, {truncated, hkl[0], hkl[1], hkl[2], terms.values[i], j + 1,
                                             shells.shavgi[at_index(j)], e2});
            }
            e2 = settings.norm_cap;
        }
        terms.indices[kept] = hkl;
        terms.values[kept] = settings.orig ? e2 - 1.0f : e2;
        kept += 1;
    }
    static const Format warning(
        "(' GTNORM> *Warning* ', 'Shell ', i2, ' has no mean intensity -- its ', i8, "
        "' large terms are left out')");
    for (std::size_t j = 0; j < left_out.size(); ++j) {
        if (left_out[j] > 0) warning.write(terminal, {static_cast<int>(j + 1), left_out[j]});
    }
    // The slots freed at the end hold no term.
    std::fill(terms.values.begin() + static_cast<std::ptrdiff_t>(kept),
              terms.values.begin() + static_cast<std::ptrdiff_t>(nbig), empty_large_term);
    // Only the kept terms remain; a list emptied here aborts just as an empty selection does.
    nbig = static_cast<int>(kept);
    if (nbig == 0) raise_nbig(nbig);
    static const Format range(
        "(/, 10x, 'The minimum normalized (E) value ', f8.3, /, 10x, "
        "'The maximum normalized (E) value ', f8.3)");
    range.write(print, {emin, emax});
    if (truncated > 0) {
        static const Format count("(/, 10x, i6, ' large E values were truncated to ', f6.2)");
        count.write(print, {truncated, settings.norm_cap});
    }
}

// Subtracts each reflection's shell mean intensity from its value in place, so the values average
// about zero shell by shell.
void rmorgn(int icr, const PackedReflections& list, const dshell& shells, const celdim& cells) {
    if (list.count < 0 || static_cast<std::size_t>(list.count) > list.packed.size() ||
        list.values.size() < list.packed.size()) {
        throw std::out_of_range("rmorgn: the crystal-A list holds fewer entries than nref");
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(list.count); ++i) {
        const Hkl hkl = unpack_hkl(list.packed[i]);
        const int j = shell_index(shells, gtresl(hkl[0], hkl[1], hkl[2], icr, cells));
        list.values[i] -= shells.shavgi[at_index(j)];
    }
}

void cmplet(int n, int icr, real dmax, real dmin, const celdim& cells, const spgcym& symmetry,
            std::ostream& print) {
    if (icr < 1 || icr > 3) {
        static const Format f("(/, ' CMPLET> *Fatal* ', 'Unrecognized Crystal Name', /, ' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate, split_lines(f.render()));
    }
    const CellValues& r = cells.rcell[at_index(icr - 1)];
    // The formula treats r[3..5] as cosines of the reciprocal angles; a non-positive q makes the
    // volume 0, which aborts below.
    const real q = 1.0f - r[3] * r[3] - r[4] * r[4] - r[5] * r[5] + 2.0f * r[3] * r[4] * r[5];
    const real volume = q > 0 ? r[0] * r[1] * r[2] * std::sqrt(q) : 0.0f;
    if (!(volume > 0)) {
        static const Format f("(/, ' CMPLET> *Fatal* ', 'Zero reciprocal cell volume', /, ' PROGRAM ABORT')");
        raise_fatal(FatalKind::terminate, split_lines(f.render()));
    }
    // Reflections possible in the resolution range: the reciprocal-space shell over the reciprocal
    // cell volume, halved for Friedel's law and divided by the number of operators.
    const real possible = 12.5664f / 3.0f *
                          (1.0f / (dmin * dmin * dmin) - 1.0f / (dmax * dmax * dmax)) / volume *
                          0.5f / static_cast<real>(symmetry.nsym[at_index(icr - 1)]);
    // Capped at 100 percent; with n = 50 the example above gives 77.0.
    const real percentage = std::min(100.0f * static_cast<real>(n) / possible, 100.0f);
    static const Format line(
        "(19x, 'This accounts for about ', f5.1, '% of the ', "
        "'possible reflections (assuming Primitive lattice)', /)");
    line.write(print, {percentage});
}

}  // namespace foundations

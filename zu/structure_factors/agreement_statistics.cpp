// newobs and gtstat: the calculated structure-factor file and the agreement statistics.
#include "zu/structure_factors/agreement_statistics.hpp"

#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <ostream>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/run_files.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/state/print_file.hpp"

namespace zu {

using foundations::Format;
using foundations::FormatValue;

namespace {

/// `text` without its trailing blanks. A NUL is no blank: a file name that ends in one stays
/// whole, so that the name check refuses it as every name holding a NUL.
std::string trimmed(const std::string& text) {
    // Only spaces are cut, so an all-blank name becomes the empty string and a name with a
    // trailing tab or NUL is kept whole.
    const auto last = text.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : text.substr(0, last + 1);
}

/// Whether a value prints in an F8.2 field (else the field is all asterisks).
bool fits_f8_2(double value) { return value < 99999.995 && value > -9999.995; }

// Statistics need observed data to have been read (fobs set) and a summed observed amplitude above
// 1; both newobs and gtstat test this same condition.
bool has_statistics(const State& state) { return state.cntrol.fobs != 0 && state.obsshl.sum_f > 1.0f; }

/// Sums of one parity class in one bin.
struct Sums {
    // n counts the reflections summed; io and ic are intensities, and io2, ic2, ioic, fofc are the
    // squared and cross sums that the correlations need.
    long long n = 0;
    double fo = 0, fc = 0, fofc = 0, ioic = 0, io = 0, ic = 0, io2 = 0, ic2 = 0;
    // The common R sums use the all-class scale of the same bin, and the own R sums use this
    // class's own scale.
    double r_f_common = 0, r_i_common = 0, r_f_own = 0, r_i_own = 0;
    // Derived.
    double cc_f = 0, cc_i = 0, k_f = 0, k_i = 0;
};

// Class 0 gathers every reflection, and classes 1..8 split the same reflections by index parity.
constexpr int class_count = 9;
// Bins 0..MAXSHL-1 are resolution shells and the last bin, total_bin, holds every reflection.
constexpr int bin_count = MAXSHL + 1;
constexpr int total_bin = MAXSHL;

/// The parity class 1..8 (OOO, OOE, OEO, EOO, OEE, EOE, EEO, EEE) of an index.
int parity_class(const Hkl& h) {
    // The bits are h odd 4, k odd 2, l odd 1; a negative odd index also counts as odd because its
    // remainder is -1. Example: (1,2,-3) gives 4+1=5, which maps to class 3, OEO.
    const int odd = (h[0] % 2 != 0 ? 4 : 0) + (h[1] % 2 != 0 ? 2 : 0) + (h[2] % 2 != 0 ? 1 : 0);
    static constexpr std::array<int, 8> by_odd{8, 7, 6, 4, 5, 3, 2, 1};  // odd pattern hkl -> class
    return by_odd[static_cast<std::size_t>(odd)];
}

// A zero denominator yields 0 rather than a division, so empty or zero sums print as 0.
double ratio_or_zero(double top, double bottom) { return bottom != 0.0 ? top / bottom : 0.0; }

// This is the Pearson coefficient from raw sums, in percent. A product of variances at or below
// 0.001 gives 0; a single reflection has zero variance and lands here.
double correlation(double cross, double x, double y, double xx, double yy, double n) {
    const double product = (xx - x * x / n) * (yy - y * y / n);
    if (product <= 0.001) return 0.0;
    return 100.0 * (cross - x * y / n) / std::sqrt(product);
}

}  // namespace

void newobs(State& state) {
    // Output is written to the trimmed name, and failing to open it ends the run.
    const std::string name = trimmed(state.obsdat.fcalc_file);
    std::ofstream out;
    if (!foundations::open_writable(out, name)) {
        static const Format message("(' NEWOBS> *Fatal* ','Error opening file ',a,/,' PROGRAM ABORT')");
        foundations::raise_fatal(foundations::FatalKind::terminate, foundations::split_lines(message.render({name})));
    }
    static const Format opened("(' NEWOBS> ','Calculated structure factors are written ','to file ',a)");
    opened.write(state.terminal, {state.obsdat.fcalc_file});
    const bool with_fobs = has_statistics(state);
    static const Format record("(3i4,3f8.2)");
    double largest = 0.0;
    long long too_wide = 0;
    for (int i = 0; i < state.obsdat.nrefin; ++i) {
        const Hkl h = unpack_reflection(state.obsdat.packed_index[static_cast<std::size_t>(i)]).hkl;
        const CalculatedPair& pair = state.caldat.fixed[static_cast<std::size_t>(i)];
        const double a = pair.a, b = pair.b;
        // The amplitude is |A+iB| from the fixed pair, which holds every term added into it before
        // this call.
        const real fcalc = static_cast<real>(std::sqrt(a * a + b * b));
        // The phase is in degrees, folded into [0,360). For example, A=0 and B=-1 gives -90, which
        // is written as 270; a zero pair gets phase 0.
        real phase = a * a + b * b == 0.0 ? 0.0f : static_cast<real>(std::atan2(b, a) * 180.0 / std::numbers::pi);
        if (phase < 0.0f) phase += 360.0f;
        // A phase a rounding step below 360 (a centric term whose B is a rounding error below 0)
        // is written as the 0 it stands for, so that the file does not depend on summation order.
        if (phase >= 359.995f) phase = 0.0f;
        largest = std::max(largest, static_cast<double>(fcalc));
        // fits_f8_2 takes the largest magnitudes that still round into eight characters with two
        // decimals: 99999.995 would round to 100000.00, which needs nine.
        if (!fits_f8_2(fcalc)) ++too_wide;
        // With observed data, each record carries Fobs before Fcalc and the phase; otherwise it
        // holds only Fcalc and the phase.
        if (with_fobs) {
            const real fobs = state.obsdat.values[static_cast<std::size_t>(i)][0];
            if (!fits_f8_2(fobs)) ++too_wide;
            record.write(out, {h[0], h[1], h[2], fobs, fcalc, phase});
        } else {
            record.write(out, {h[0], h[1], h[2], fcalc, phase});
        }
    }
    // A failed write or close is also fatal, so a partial file is never followed by the summary.
    if (!foundations::close_written(out)) {
        static const Format message("(' NEWOBS> *Fatal* ','Error writing file ',a,/,' PROGRAM ABORT')");
        foundations::raise_fatal(foundations::FatalKind::terminate, foundations::split_lines(message.render({name})));
    }
    static const Format maximum("(' NEWOBS> ','The maximum Fcalc     ',f10.2)");
    maximum.write(state.terminal, {largest});
    if (too_wide > 0) {
        static const Format warning(
            "(' NEWOBS> *Warning* ',i9,' values do not fit their F8.2 fields and were written as asterisks;',/,"
            "' NEWOBS> ','the file will not read back')");
        warning.write(state.terminal, {too_wide});
    }
    // gtstat runs only after the file is complete, and only under the same condition that chose
    // the record layout.
    if (with_fobs) gtstat(state);
}

void gtstat(State& state) {
    if (!has_statistics(state)) return;
    const obsdat& data = state.obsdat;
    // Without phases, the second observed value is taken as the observed intensity itself.
    const bool phases = state.cntrol.eoec != 0;  // the second value holds a phase: Io = Fo**2
    std::array<std::array<Sums, bin_count>, class_count> sums{};
    struct Entry {
        int shell;
        int parity;
        double fo, io, fc, ic;
    };
    // Entries are kept because they are walked twice: once for the sums and again for the
    // residuals, which need the finished scales.
    std::vector<Entry> entries(static_cast<std::size_t>(data.nrefin));
    for (int i = 0; i < data.nrefin; ++i) {
        const PackedReflection u = unpack_reflection(data.packed_index[static_cast<std::size_t>(i)]);
        const auto& v = data.values[static_cast<std::size_t>(i)];
        const CalculatedPair& pair = state.caldat.fixed[static_cast<std::size_t>(i)];
        Entry e{u.shell, parity_class(u.hkl), v[0], phases ? static_cast<double>(v[0]) * v[0] : v[1], 0.0, 0.0};
        e.fc = std::sqrt(static_cast<double>(pair.a) * pair.a + static_cast<double>(pair.b) * pair.b);
        e.ic = e.fc * e.fc;
        entries[static_cast<std::size_t>(i)] = e;
    }
    // Every entry goes to total_bin; a shell bin is added only for shells 1..MAXSHL, and -1 marks
    // that there is none.
    const auto bins_of = [](const Entry& e) {
        std::array<int, 2> bins{total_bin, -1};
        if (e.shell >= 1 && e.shell <= MAXSHL) bins[1] = e.shell - 1;
        return bins;
    };
    for (const Entry& e : entries) {
        // Each entry is summed into class 0 and into its parity class. Shell 3 with class 5 adds
        // to sums[0][2], sums[0][total], sums[5][2] and sums[5][total].
        for (const int c : {0, e.parity}) {
            for (const int bin : bins_of(e)) {
                if (bin < 0) continue;
                Sums& s = sums[static_cast<std::size_t>(c)][static_cast<std::size_t>(bin)];
                ++s.n;
                s.fo += e.fo;
                s.fc += e.fc;
                s.fofc += e.fo * e.fc;
                s.ioic += e.io * e.ic;
                s.io += e.io;
                s.ic += e.ic;
                s.io2 += e.io * e.io;
                s.ic2 += e.ic * e.ic;
            }
        }
    }
    // Scales and correlations are derived for every non-empty cell before the residual pass, which
    // reads k_f and k_i.
    for (auto& row : sums) {
        for (Sums& s : row) {
            if (s.n == 0) continue;
            const double n = static_cast<double>(s.n);
            s.cc_f = correlation(s.fofc, s.fo, s.fc, s.io, s.ic, n);
            s.cc_i = correlation(s.ioic, s.io, s.ic, s.io2, s.ic2, n);
            // A model without scattering (sum Fc zero) gets zero scales, never a division by zero.
            s.k_f = ratio_or_zero(s.fo, s.fc);
            s.k_i = ratio_or_zero(s.io, s.ic);
        }
    }
    for (const Entry& e : entries) {
        for (const int bin : bins_of(e)) {
            if (bin < 0) continue;
            const Sums& all = sums[0][static_cast<std::size_t>(bin)];
            Sums& own = sums[static_cast<std::size_t>(e.parity)][static_cast<std::size_t>(bin)];
            // Both residuals scale Fc and Ic by the class-0 scale of this bin.
            const double rf = std::abs(e.fo - all.k_f * e.fc), ri = std::abs(e.io - all.k_i * e.ic);
            // This is the same cell as all, so in class 0 the common and own sums are equal.
            Sums& total = sums[0][static_cast<std::size_t>(bin)];
            total.r_f_common += rf;
            total.r_i_common += ri;
            total.r_f_own += rf;
            total.r_i_own += ri;
            own.r_f_common += rf;
            own.r_i_common += ri;
            // The own sums rescale with the parity class's own scale instead.
            own.r_f_own += std::abs(e.fo - own.k_f * e.fc);
            own.r_i_own += std::abs(e.io - own.k_i * e.ic);
        }
    }

    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format head(
        "(5x,'Distribution of scale factors, R factors, and ','correlation coefficients as functions of resolution ',/,"
        "5x,'and reflection index parity (Even, Odd)')");
    head.write(print);
    static const std::array<const char*, class_count> labels{"all the",     "the hkl OOO", "the hkl OOE",
                                                             "the hkl OEO", "the hkl EOO", "the hkl OEE",
                                                             "the hkl EOE", "the hkl EEO", "the hkl EEE"};
    static const Format class_head("(///,5x,'Distribution for ',a,' reflections --',/)");
    static const Format resolution_row("(7x,'Resolution',10f10.2,5x,'Total')");
    static const Format count_row("(7x,'No. Refl. ',11i10)");
    static const Format value_row("(7x,a,11f10.2)");
    static const Format scale_row("(7x,a,11f10.4)");
    // Each row holds the label followed by one value per bin, ending with the total; empty bins
    // print 0 without calling value.
    const auto row = [&](const Format& format, const char* label, const std::array<Sums, bin_count>& bins,
                         auto value) {
        std::vector<FormatValue> values{label};
        for (const Sums& s : bins) values.emplace_back(static_cast<real>(s.n > 0 ? value(s) : 0.0));
        format.write(print, values);
    };
    int printed = 0;
    for (int c = 0; c < class_count; ++c) {
        const auto& bins = sums[static_cast<std::size_t>(c)];
        // Classes with no reflections print nothing and do not count toward the page breaks.
        if (bins[total_bin].n == 0) continue;
        ++printed;
        // A new page starts before the fourth and seventh printed classes, so at most three
        // classes share a page.
        if (printed == 4 || printed == 7) nupage(state);
        class_head.write(print, {labels[static_cast<std::size_t>(c)]});
        std::vector<FormatValue> limits;
        for (int s = 0; s < MAXSHL; ++s) {
            const real limit = state.obsshl.limit[static_cast<std::size_t>(s)];
            // The limit is shown as 1/sqrt(limit), so 0.25 prints as 2.00; shells at or beyond
            // nshell, or with no positive limit, show 0.
            limits.emplace_back(s < state.obsshl.nshell && limit > 0.0f ? 1.0f / std::sqrt(limit) : 0.0f);
        }
        resolution_row.write(print, limits);
        std::vector<FormatValue> counts;
        for (const Sums& s : bins) counts.emplace_back(static_cast<int>(s.n));
        count_row.write(print, counts);
        row(value_row, "avg. Fobs ", bins, [](const Sums& s) { return s.fo / static_cast<double>(s.n); });
        row(value_row, "avg. Fcalc", bins, [](const Sums& s) { return s.fc / static_cast<double>(s.n); });
        row(value_row, "CC  (F1F1)", bins, [](const Sums& s) { return s.cc_f; });
        row(value_row, "CC  (F2F2)", bins, [](const Sums& s) { return s.cc_i; });
        // Common-scale rows appear only for the parity classes, because in class 0 they equal the
        // own-scale rows.
        if (c > 0) {
            row(value_row, "R   (FOFC)", bins, [](const Sums& s) { return 100.0 * ratio_or_zero(s.r_f_common, s.fo); });
            // The intensity R is printed as 50 times the summed residual over summed Io.
            row(value_row, "R   (IOIC)", bins, [](const Sums& s) { return 50.0 * ratio_or_zero(s.r_i_common, s.io); });
        }
        row(scale_row, "Scale  (F)", bins, [](const Sums& s) { return s.k_f; });
        row(value_row, "R   (FOFC)", bins, [](const Sums& s) { return 100.0 * ratio_or_zero(s.r_f_own, s.fo); });
        row(scale_row, "Scale  (I)", bins, [](const Sums& s) { return s.k_i; });
        row(value_row, "R   (IOIC)", bins, [](const Sums& s) { return 50.0 * ratio_or_zero(s.r_i_own, s.io); });
    }
    // Terminal totals come from class 0's total bin, where the own and common sums coincide.
    const Sums& total = sums[0][total_bin];
    static const Format correlations(
        "(' GTSTAT> ','The correlation coefficient on F (F1F1) ',f7.2,/,' GTSTAT> ','The correlation coefficient on ',"
        "'I (F2F2) ',f7.2)");
    correlations.write(state.terminal, {static_cast<real>(total.cc_f), static_cast<real>(total.cc_i)});
    static const Format r_factors(
        "(' GTSTAT> ','The R           factor      on F (FOFC) ',f7.2,/,' GTSTAT> ','The R           factor      on ',"
        "'I (IOIC) ',f7.2)");
    r_factors.write(state.terminal, {static_cast<real>(100.0 * ratio_or_zero(total.r_f_own, total.fo)),
                                     static_cast<real>(50.0 * ratio_or_zero(total.r_i_own, total.io))});
}

}  // namespace zu

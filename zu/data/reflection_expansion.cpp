// zu's large terms, P1 expansion, Fourier scale and difference coefficients.
#include "zu/data/reflection_expansion.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <fstream>
#include <numbers>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "foundations/numerics/constants.hpp"
#include "foundations/reflections/reflection_reader.hpp"
#include "foundations/reflections/repeated_reflections.hpp"
#include "foundations/text/cut_records.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/read_limits.hpp"
#include "foundations/text/run_files.hpp"
#include "zu/data/asymmetric_unit.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/state/print_file.hpp"

namespace zu {

using foundations::at;
using foundations::FatalKind;
using foundations::Format;

namespace {

// Renders the message with its values, splits it into lines and raises a terminating fatal error,
// so a call here never returns.
[[noreturn]] void fatal(const Format& message, std::initializer_list<foundations::FormatValue> values = {}) {
    foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render(values)));
}

/// The names of the fields of a difference-coefficient record, in read order.
constexpr std::array<std::string_view, 4> difference_field_names{"h", "k", "l", "coefficient"};

// Names the kind of value a format field read, for the message given when h, k, l or the
// coefficient is read as the wrong kind.
std::string kind_of(const foundations::FormatField& field) {
    if (std::holds_alternative<long long>(field)) return "an integer";
    if (std::holds_alternative<double>(field)) return "a real number";
    return "a text";
}

constexpr double radians_per_degree = std::numbers::pi / 180.0;

// Picks one of each Friedel pair: l > 0, or l = 0 and k > 0, or l = k = 0 and h >= 0. For example
// (1, -2, 0) is rejected and its mate (-1, 2, 0) is kept; (0, 0, 0) counts as upper.
bool in_upper_half(const Hkl& g) {
    return g[2] > 0 || (g[2] == 0 && (g[1] > 0 || (g[1] == 0 && g[0] >= 0)));
}

/// The phase shift -30 (h . t) of operator op's translation t (twelfths) on index h, degrees.
real phase_shift(const spgcym& symmetry, const Hkl& h, int op) {
    // Operators are numbered from 1; translations are in twelfths, so one whole cycle of h . t /
    // 12 is 360 degrees, hence 30 per unit. For example h = (1, 0, 0) and t = (6, 0, 0) give -180.
    const auto& t = symmetry.itrn[static_cast<std::size_t>(op - 1)];
    return -30.0f * static_cast<real>(h[0] * t[0] + h[1] * t[1] + h[2] * t[2]);
}

// fmod keeps the sign of its argument, so a negative remainder is lifted by 360 (-30 becomes 330);
// the last test catches a tiny negative value whose sum with 360 rounds to exactly 360 in single
// precision.
real reduced_phase(real phase) {
    real p = std::fmod(phase, 360.0f);
    if (p < 0.0f) p += 360.0f;
    return p >= 360.0f ? p - 360.0f : p;
}

}  // namespace

// Turns the shell intensity sums into shell averages in place, keeps the reflections whose F
// squared exceeds bigcut times their shell's average, then recomputes the shell sums and totals
// over the kept terms only.
void gtlarg(State& state) {
    obsdat& data = state.obsdat;
    obsshl& shells = state.obsshl;
    std::array<real, MAXSHL> average{};
    for (std::size_t s = 0; s < MAXSHL; ++s) {
        // An empty shell gets average 0, and a reflection in shell 0 is also compared with 0, so
        // any nonzero F from it passes.
        average[s] = shells.count[s] > 0 ? shells.shell_sum_i[s] / static_cast<real>(shells.count[s]) : 0.0f;
        shells.shell_sum_i[s] = average[s];
    }
    // Stored as h min, h max, k min, k max, l min, l max; the sentinels let the first selected
    // reflection set every bound.
    std::array<int, 6> extremes{9999, -999, 9999, -999, 9999, -999};
    const int accepted = data.nrefin;
    int selected = 0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(accepted); ++i) {
        const PackedReflection r = unpack_reflection(data.packed_index[i]);
        const real f = data.values[i][0];
        const real mean = r.shell >= 1 ? average[static_cast<std::size_t>(r.shell - 1)] : 0.0f;
        // The negated test also drops a NaN F. With bigcut 2 and a shell average of 100, F = 15
        // (225 > 200) is kept and F = 14 (196) is dropped.
        if (!(f * f > data.bigcut * mean)) continue;
        for (std::size_t k = 0; k < 3; ++k) {
            extremes[2 * k] = std::min(extremes[2 * k], r.hkl[k]);
            extremes[2 * k + 1] = std::max(extremes[2 * k + 1], r.hkl[k]);
        }
        // The write position never passes the read position, so compacting in place keeps the
        // order and overwrites only entries already read; the third value of each entry is not
        // moved.
        const auto to = static_cast<std::size_t>(selected++);
        data.packed_index[to] = data.packed_index[i];
        data.values[to][0] = data.values[i][0];
        data.values[to][1] = data.values[i][1];
    }
    if (selected == 0) {
        static const Format message("(' GTLARG> *Fatal* ','No large terms available.',/,' PROGRAM ABORT')");
        fatal(message);
    }
    // term_limit is the capacity of the large-term list; more selected terms than that end the
    // run.
    if (selected > data.term_limit) {
        static const Format message(
            "(' GTLARG> *Fatal* ','Maximum number of large terms ','(MAXRER) exceeded',/,' Program Abort')");
        fatal(message);
    }
    // nref and nrefin both become the selected count, and the lists are cut to it, so later steps
    // see only the large terms.
    data.nref = data.nrefin = selected;
    data.hklmm = extremes;
    data.packed_index.resize(static_cast<std::size_t>(selected));
    data.values.resize(static_cast<std::size_t>(selected));

    // Sums are kept in double to limit rounding over many terms; a term in shell 0 enters the
    // totals but no shell.
    std::array<double, MAXSHL> shell_f{}, shell_i{};
    shells.count.fill(0);
    double sum_f = 0.0, sum_i = 0.0, sum_i2 = 0.0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(selected); ++i) {
        const int shell = packed_shell(data.packed_index[i]);
        const double f = data.values[i][0];
        const double intensity = f * f;
        if (shell >= 1) {
            const auto s = static_cast<std::size_t>(shell - 1);
            shells.count[s] += 1;
            shell_f[s] += f;
            shell_i[s] += intensity;
        }
        sum_f += f;
        sum_i += intensity;
        sum_i2 += intensity * intensity;
    }
    for (std::size_t s = 0; s < MAXSHL; ++s) {
        shells.shell_sum_f[s] = static_cast<real>(shell_f[s]);
        shells.shell_sum_i[s] = static_cast<real>(shell_i[s]);
    }
    shells.sum_f = static_cast<real>(sum_f);
    shells.sum_i = static_cast<real>(sum_i);
    // These are n times the variances: sum of squares minus the squared sum over n; selected is at
    // least 1 here. For F = 3 and 5: 34 - 64 / 2 = 2.
    shells.var_f = static_cast<real>(sum_i - sum_f * sum_f / selected);
    shells.var_i = static_cast<real>(sum_i2 - sum_i * sum_i / selected);

    std::ostream& print = print_unit(state);
    static const Format factor_line(
        "(/,10x,'Reflections with I > ',f5.2,' * I(average) ','will be selected for calculation.',/)");
    factor_line.write(print, {data.bigcut});
    static const Format count_line("(10x,'Number of large terms selected ',i8)");
    count_line.write(print, {selected});
    static const Format share_line("(10x,'This accounts for about ',f6.2,'% of the ','available reflection data.')");
    // The share is taken against accepted, the count before selection, which is at least selected
    // and so never 0 here.
    share_line.write(print, {100.0 * selected / accepted});
    static const Format heading("(//,10x,'Dividing the large terms into ',i2,' shells',/)");
    heading.write(print, {shells.nshell});
    write_shell_table(print, shells, selected);
    static const Format terminal_line("(' GTLARG> ','Number of large terms ',i8)");
    terminal_line.write(state.terminal, {selected});
}

// Applies each rotation to hkl and to -hkl as a row vector times the matrix (component j uses
// column j), keeps only upper-half results not already listed, and records the operator with a
// negative sign when it came from -hkl, marking a Friedel mate. All results from +hkl come before
// those from -hkl.
std::vector<Equivalent> expan1(const spgcym& symmetry, const Hkl& hkl) {
    std::vector<Equivalent> list;
    for (const int sign : {1, -1}) {
        const Hkl g{sign * hkl[0], sign * hkl[1], sign * hkl[2]};
        for (int s = 1; s <= symmetry.nsym; ++s) {
            const auto& r = symmetry.irot[static_cast<std::size_t>(s - 1)];
            Hkl e{};
            for (int j = 1; j <= 3; ++j) {
                e[static_cast<std::size_t>(j - 1)] = g[0] * at(r, 1, j) + g[1] * at(r, 2, j) + g[2] * at(r, 3, j);
            }
            if (!in_upper_half(e)) continue;
            if (std::any_of(list.begin(), list.end(), [&e](const Equivalent& q) { return q.hkl == e; })) continue;
            // The check comes before the push, so the list holds at most MAXSYM entries.
            if (list.size() >= static_cast<std::size_t>(MAXSYM)) {
                static const Format message(
                    "(' EXPAN1> *Fatal* ','Not expecting more than ',i2,' symmetry pairs',/,' PROGRAM ABORT')");
                fatal(message, {MAXSYM});
            }
            list.push_back({e, sign * s});
        }
    }
    return list;
}

// Converts the calculated pairs from (A, B) to amplitude and phase in degrees, replaces each
// reflection by its first hemisphere equivalent and appends the others, then converts the pairs
// back to (A, B) and sorts everything by packed index.
void expand(State& state) {
    obsdat& data = state.obsdat;
    const spgcym& symmetry = state.spgcym;
    state.caldat.allocate();
    auto& pairs = state.caldat.fixed;
    const bool phased = state.cntrol.eoec != 0;
    const int n = data.nrefin;
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        const real a = pairs[i].a, b = pairs[i].b;
        // A pair with A squared plus B squared at or below 0.1 (amplitude below about 0.32) is
        // zeroed and later gives no calculated term to its equivalents.
        if (a * a + b * b > 0.1f) {
            pairs[i] = {std::sqrt(a * a + b * b), static_cast<real>(std::atan2(static_cast<double>(b), static_cast<double>(a)) / radians_per_degree)};
        } else {
            pairs[i] = {0.0f, 0.0f};
        }
    }
    // Cutting to nrefin drops any entries past the accepted reflections, so the appended
    // equivalents start right after them.
    data.packed_index.resize(static_cast<std::size_t>(n));
    data.values.resize(static_cast<std::size_t>(n));
    // The bound is the original count n, so the appended equivalents are never expanded again.
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        const PackedReflection entry = unpack_reflection(data.packed_index[i]);
        // Values and the calculated pair are copied before the inner loop, because push_back may
        // reallocate values and because the first equivalent overwrites entry i.
        const std::array<real, 3> values = data.values[i];
        const CalculatedPair calculated = pairs[i];
        const std::vector<Equivalent> equivalents = expan1(symmetry, entry.hkl);
        for (std::size_t j = 0; j < equivalents.size(); ++j) {
            const Equivalent& e = equivalents[j];
            const int op = std::abs(e.op);
            // The shift comes from the original index and the operator's translation; a mate takes
            // the negated phase. With a calculated phase of 40 and a shift of -180, the equivalent
            // gets 220 and a mate gets 140.
            const real shift = phase_shift(symmetry, entry.hkl, op);
            const bool mate = e.op < 0;
            const real phase = mate ? -calculated.b - shift : calculated.b + shift;
            // Only the observed phase is brought into 0 to 360; the calculated phase goes through
            // cosine and sine below, which need no reduction.
            const real observed_phase = reduced_phase(mate ? -values[1] - shift : values[1] + shift);
            // The equivalent keeps the shell of its original reflection; flag 1 marks a term made
            // from the Friedel mate.
            const int packed = pakhkl(e.hkl, entry.shell, mate ? 1 : 0);
            std::size_t to = i;
            if (j >= 1) {
                // number is the list size once this equivalent is appended, checked against both
                // the fixed MAXREF and the large-term capacity term_limit.
                const std::size_t number = data.packed_index.size() + 1;
                if (number > static_cast<std::size_t>(MAXREF)) {
                    static const Format message(
                        "(' EXPAND> *Fatal* ','Number of reflections exceeded ','the limit (MAXREF) of ',i9,"
                        "' PROGRAM ABORT')");
                    fatal(message, {MAXREF});
                }
                if (number > static_cast<std::size_t>(data.term_limit)) {
                    static const Format message(
                        "(' EXPAND> *Fatal* ','Number of reflections exceeded ','the limit (MAXRER) of ',i9,"
                        "' PROGRAM ABORT')");
                    fatal(message, {MAXRER});
                }
                to = data.packed_index.size();
                data.packed_index.push_back(packed);
                data.values.push_back(values);
                // A new entry starts with a zero calculated pair, which stays when the original
                // reflection had no calculated term.
                pairs[to] = {0.0f, 0.0f};
            }
            data.packed_index[to] = packed;
            // Only when eoec is set is the second value replaced by the shifted observed phase;
            // otherwise the copied second value stays as it is.
            if (phased) data.values[to][1] = observed_phase;
            if (calculated.a > 0.0f) pairs[to] = {calculated.a, phase};
        }
    }
    const int m = static_cast<int>(data.packed_index.size());
    std::ostream& print = print_unit(state);
    static const Format listed(
        "(/,10x,'Expanding the reflections to a hemisphere ',//,10x,i8,' input reflections have ','been expanded to ',"
        "i9,' terms')");
    listed.write(print, {n, m});
    data.nref = m;
    static const Format terminal_line("(' EXPAND> ','Number of reflections after expansion ','to P1 ',i8)");
    terminal_line.write(state.terminal, {m});
    // A nonzero amplitude from the first pass already exceeds sqrt(0.1), so this test mainly keeps
    // zero pairs at zero.
    for (std::size_t i = 0; i < static_cast<std::size_t>(m); ++i) {
        const real amplitude = pairs[i].a;
        if (amplitude > 0.1f) {
            const double phi = static_cast<double>(pairs[i].b) * radians_per_degree;
            pairs[i] = {static_cast<real>(amplitude * std::cos(phi)), static_cast<real>(amplitude * std::sin(phi))};
        } else {
            pairs[i] = {0.0f, 0.0f};
        }
    }
    // Appended equivalents sit unsorted at the end; option 3 sorts all three values and the
    // calculated pairs together, and difinp's binary search relies on this order.
    refsrt(state, 3);
}

// Scales the observed values in place by one of three rules chosen by the control flags: popc,
// then eoec or ecec, otherwise nothing is changed.
void scalfo(State& state) {
    const cntrol& flags = state.cntrol;
    obsdat& data = state.obsdat;
    const obsshl& shells = state.obsshl;
    const int n = data.nref;
    // nsym is taken as at least 1, so the divisions below never divide by 0.
    const int nsym = std::max(state.spgcym.nsym, 1);
    const bool empty_list = state.slimtz.symmetry_molecules[0] == 0;
    static const Format zero_sum(
        "(' SCALFO> *Fatal* ','The sum of the observed ',a,' is zero: no scale',/,' PROGRAM ABORT')");
    if (flags.popc) {
        double c = 1.0;
        if (!flags.phas) {
            const int op = empty_list ? 1 : state.slimtz.symmetry_molecules[0];
            const auto& terms = state.caldat.per_operator;
            // per_operator holds one block of term_limit terms per operator; the block of the
            // first listed symmetry molecule (operator 1 when the list is empty) is used, and the
            // loop stops at the end of the vector.
            const std::size_t base = static_cast<std::size_t>(op - 1) * static_cast<std::size_t>(data.term_limit);
            double sum = 0.0;
            for (std::size_t i = 0; i < static_cast<std::size_t>(n) && base + i < terms.size(); ++i) {
                const double a = terms[base + i].a, b = terms[base + i].b;
                sum += a * a + b * b;
            }
            // c is the root mean square calculated amplitude of that block; a value below 0.1, or
            // no terms, falls back to 1.
            c = n > 0 ? std::sqrt(sum / n) : 0.0;
            if (c < 0.1) c = 1.0;
        }
        // The negated test ends the run also for a negative or NaN sum.
        if (!(shells.sum_i > 0.0f)) fatal(zero_sum, {"intensities"});
        double f = 1.0 / (shells.sum_i * c);
        if (flags.phas) f *= std::sqrt(static_cast<double>(shells.sum_i));
        // With an empty molecule list and nsym 4, f becomes 2 f / 16, that is f / 8.
        if (empty_list) f = 2.0 * f / (static_cast<double>(nsym) * nsym);
        const double root = std::sqrt(f);
        // The first value is scaled by the square root of f and the second by f itself.
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            data.values[i][0] = static_cast<real>(data.values[i][0] * root);
            data.values[i][1] = static_cast<real>(data.values[i][1] * f);
        }
    } else if (flags.eoec || flags.ecec) {
        if (!(shells.sum_f > 0.0f)) fatal(zero_sum, {"amplitudes"});
        double a = 1.0 / shells.sum_f;
        // With ecec, or eoec with an empty molecule list, the scale 1 / sum of F is further
        // divided by nsym.
        if ((flags.eoec && empty_list) || flags.ecec) a /= nsym;
        for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
            data.values[i][0] = static_cast<real>(data.values[i][0] * a);
        }
    }
}

// Reads the difference coefficients through the given format and stores each as the third value of
// the large term with the same index, after range, repeat and asymmetric-unit handling; afterwards
// terms left without one are set to 0, and a list with no coefficient at all ends the run.
void difinp(State& state) {
    obsdat& data = state.obsdat;
    const tfrftf& search = state.tfrftf;
    std::ifstream file;
    if (!foundations::open_readable(file, foundations::without_trailing_blanks(search.diff_file))) {
        static const Format message(
            "(' DIFINP> *Fatal* ','Error opening difference coefficient file ',a,/,' PROGRAM ABORT')");
        fatal(message, {search.diff_file});
    }
    const int n = data.nrefin;
    // Every third value is marked first, so a large term that receives no coefficient can be told
    // apart after reading.
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) data.values[i][2] = foundations::not_computed;

    const std::string name = foundations::without_trailing_blanks(search.diff_file);
    const std::string format_text = foundations::without_trailing_blanks(search.diff_format);
    std::optional<Format> format;
    // If the format does not parse, format stays empty and the loop below counts every record as
    // unreadable.
    try {
        format.emplace(format_text);
    } catch (const foundations::FormatError&) {
        // A format that does not parse reads no record: every record is passed over as one that
        // does not read.
    }
    std::string line;
    std::size_t records = 0;  // records taken from the file
    bool ended = true;
    // A blank line where a coefficient would start is passed over: it is no record of the file's.
    bool starting = true;
    foundations::ReadRecords taken;
    // Supplies one line at a time to the format reader; the first line of each record starts a new
    // group in taken, so record numbers and a cut last record can be traced back.
    const foundations::RecordViewSource next = [&]() -> std::optional<std::string_view> {
        if (!foundations::read_reflection_line(file, line, ended, records, starting)) return std::nullopt;
        if (starting) {
            starting = false;
            taken.start(records);
        }
        taken.take(line, ended);
        return line;
    };
    // The records passed over because they do not read: how many, and the first.
    int unreadable = 0;
    int readable = 0;
    std::string first_unreadable;
    // Counts every unreadable record but describes only the first: its record number, the field
    // name when it is one of the four, the format and the reason.
    const auto pass_over = [&](std::size_t record, std::size_t field, const std::string& why) {
        if (unreadable++ > 0) return;
        first_unreadable = std::to_string(record);
        if (field >= 1 && field <= difference_field_names.size())
            first_unreadable += ", field " + std::to_string(field) + " (" +
                                std::string(difference_field_names[field - 1]) + ")";
        first_unreadable += " of format " + format_text + ": " + why;
    };
    // Where h, k, l and the coefficient stand, for a last line cut short.
    std::optional<std::vector<foundations::ReadPlace>> places;
    if (format) places = format->find_read_places(4);
    // The bounds are in 1 / d squared, so dmax gives the lower one: dmax 10 and dmin 2 give 0.01
    // to 0.25.
    const real smin = 1.0f / (data.dmax * data.dmax);
    const real smax = 1.0f / (data.dmin * data.dmin);
    const real gamma = state.celdim.cell[5];
    std::vector<foundations::FormatField> fields;
    int unmatched = 0;
    int within = 0;  // coefficients within the resolution range, each reflection once
    // A coefficient given again (the same index, its Friedel mate or a symmetry equivalent) is
    // passed over: the first within the range is kept, as for the observed reflections.
    foundations::SeenReflections seen = seen_reflections(state.spgcym);
    const auto begin = data.packed_index.begin();
    const auto end = begin + n;
    // Each pass handles one record; starting is set so that the next line read opens a new group
    // in taken.
    for (;;) {
        starting = true;
        if (!format) {
            if (!next()) break;
            pass_over(records, 0, "the format does not parse");
            continue;
        }
        // A status of end of input ends the loop; an error is checked only after the cut-record
        // test below.
        const auto status = format->try_read_views(next, 4, fields);
        if (status.is_end_of_input()) break;
        if (places) {
            // A record the end of the file cut inside a number is no coefficient: the file was
            // cut short.
            if (const auto cut = foundations::find_cut_last_record(*places, taken)) {
                static const Format message(
                    "(' DIFINP> *Fatal* ','Error reading difference coefficient file ',a,/,' DIFINP> ',a,/,"
                    "' PROGRAM ABORT')");
                fatal(message, {name, *cut});
            }
        }
        if (status.is_error()) {
            // status.record counts from 1 at the first line taken for this read, so the file's
            // record number is taken.first plus it minus 1.
            pass_over(taken.first + status.record - 1, status.field, status.detail);
            continue;
        }
        taken.keep();
        const auto* h = std::get_if<long long>(&fields[0]);
        const auto* k = std::get_if<long long>(&fields[1]);
        const auto* l = std::get_if<long long>(&fields[2]);
        const auto* value = std::get_if<double>(&fields[3]);
        if (!h || !k || !l) {
            // The first of h, k and l that is not an integer is named.
            const std::size_t field = !h ? 1 : !k ? 2 : 3;
            pass_over(taken.first, field, "an integer is needed, the format reads " + kind_of(fields[field - 1]));
            continue;
        }
        if (!value) {
            pass_over(taken.first, 4, "a real number is needed, the format reads " + kind_of(fields[3]));
            continue;
        }
        // A coefficient whose square is beyond single precision does not read: the maps square
        // and sum the coefficients.
        if (!foundations::has_single_precision_square(*value)) {
            pass_over(taken.first, 4, "its square is beyond single precision");
            continue;
        }
        ++readable;
        Hkl hkl{static_cast<int>(*h), static_cast<int>(*k), static_cast<int>(*l)};
        const real s2 = gtresl(state.celdim, hkl);
        // The range is inclusive at both ends, and the negated test also drops a NaN value.
        if (!(s2 >= smin && s2 <= smax)) continue;
        // Repeats are checked only after the range test, so within counts each unique in-range
        // reflection once.
        if (seen.is_repeat(hkl)) continue;
        ++within;
        real phase = 0.0f;
        // Moves hkl into the asymmetric unit so that it matches the indices of the sorted list;
        // the phase it returns is not used here.
        cmnasu(state.spgcym, gamma, hkl, phase);
        // The list is sorted by packed index: the first entry of this index, whatever its shell.
        if (!is_packable(hkl)) {
            ++unmatched;
            continue;
        }
        // With shell 0 and flag 0 the packed value is the smallest of this index (key times 22),
        // so lower_bound lands on the first entry of the index; comparing the packed keys then
        // confirms the index itself and not a later one.
        const int key = pakhkl(hkl, 0, 0);
        const auto found = std::lower_bound(begin, end, key);
        if (found != end && packed_key(*found) == packed_key(key)) {
            data.values[static_cast<std::size_t>(found - begin)][2] = static_cast<real>(*value);
        } else {
            ++unmatched;
        }
    }
    // Records were found but none read: the format or the file must be wrong, so the run ends
    // naming the first bad record.
    if (unreadable > 0 && readable == 0) {
        static const Format message(
            "(' DIFINP> *Fatal* ','No record of difference coefficient file ',a,' reads',/,"
            "' DIFINP> The first is record ',a,'; mend the file or give its format with FUNC DIFF',/,"
            "' PROGRAM ABORT')");
        fatal(message, {name, first_unreadable});
    }
    if (unreadable > 0) {
        static const Format warning(
            "(' DIFINP> *Warning*',i6,' records of the difference coefficient file do not read and were skipped',/,"
            "' DIFINP> The first is record ',a,'; mend ',a,' and read the file again to use ',a)");
        // Chooses singular or plural words for the warning text.
        const bool one = unreadable == 1;
        warning.write(state.terminal,
                      {unreadable, first_unreadable, one ? "it" : "them", one ? "its coefficient" : "their coefficients"});
    }
    foundations::warn_repeated_reflections(state.terminal, "DIFINP", seen.repeats());
    if (unmatched > 0) {
        static const Format skipped("(' DIFINP> ','Number of difference coefficients ','skipped ',i6)");
        skipped.write(state.terminal, {unmatched});
    }
    int without = 0;
    // Entries whose third value is above 1e15 are set to 0 and counted as terms without a
    // coefficient.
    for (std::size_t i = 0; i < static_cast<std::size_t>(n); ++i) {
        if (data.values[i][2] > 1.0e15f) {
            data.values[i][2] = 0.0f;
            ++without;
        }
    }
    // No large term with a coefficient leaves nothing for the difference map to score: every
    // solution would score 0 and the orientations be sorted on nothing. The run ends here, before
    // the search, saying why.
    if (n > 0 && without == n) {
        // The checks run from the plainest cause to the subtlest: no record at all, only blank
        // lines, nothing within the resolution range, and otherwise no index matching a large
        // term.
        if (records == 0) {
            static const Format message(
                "(' DIFINP> *Fatal* ','Difference coefficient file ',a,' is empty',/,"
                "' DIFINP> ','No large term has a difference coefficient: ',"
                "'give FUNC DIFF the file of the coefficients (h, k, l, coefficient), ',"
                "'or leave FUNC DIFF out',/,"
                "' PROGRAM ABORT')");
            fatal(message, {name});
        }
        if (readable == 0) {
            static const Format message(
                "(' DIFINP> *Fatal* ','Difference coefficient file ',a,' holds only blank lines',/,"
                "' DIFINP> ','No large term has a difference coefficient: ',"
                "'give FUNC DIFF the file of the coefficients (h, k, l, coefficient), ',"
                "'or leave FUNC DIFF out',/,"
                "' PROGRAM ABORT')");
            fatal(message, {name});
        }
        if (within == 0) {
            static const Format message(
                "(' DIFINP> *Fatal* ','Every record of difference coefficient file ',a,' lies outside the ',"
                "'resolution range ',f5.2,' -',f5.2,' Angstroms',/,"
                "' DIFINP> ','No large term has a difference coefficient: ',"
                "'give the coefficients of the reflections within RESO',/,' PROGRAM ABORT')");
            fatal(message, {name, data.dmax, data.dmin});
        }
        static const Format message(
            "(' DIFINP> *Fatal* ','No index of difference coefficient file ',a,' is that of a large term',/,"
            "' DIFINP> ',i8,' coefficients lie within the resolution range; none is at a large term or an ',"
            "'equivalent of one',/,"
            "' DIFINP> ','Give the coefficients of the FOBS reflections, indexed as in the FOBS file',/,"
            "' PROGRAM ABORT')");
        fatal(message, {name, within});
    }
    // When only some terms lack a coefficient the run goes on and only their count is shown.
    if (without > 0) {
        static const Format missing("(' DIFINP> ','Number of reflections without ','difference coefficients ',i6)");
        missing.write(state.terminal, {without});
    }
}

}  // namespace zu

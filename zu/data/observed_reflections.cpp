// zu's observed reflections and packed index.
#include "zu/data/observed_reflections.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <ostream>
#include <string>
#include <vector>

#include "foundations/numerics/radix_sort.hpp"
#include "foundations/reflections/intensity_limits.hpp"
#include "foundations/reflections/reflection_reader.hpp"
#include "foundations/reflections/repeated_reflections.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/read_limits.hpp"
#include "zu/data/asymmetric_unit.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/state/print_file.hpp"

namespace zu {

using foundations::FatalKind;
using foundations::Format;

namespace {

// row_length is the stride of k and plane_length the stride of l in pakhkl's packing, so each unit
// of l spans every (h, k) pair of a plane.
constexpr int row_length = 2 * MAXH + 1;  // 501
constexpr int plane_length = row_length * row_length;  // 251001

// Ends the run with the reflection file named in obsdat and, through with_problem, the reader's
// own problem text; it never returns, so a caller can put it straight after a failed test.
[[noreturn]] void reading_error(const State& state, const std::string& what, const std::string& problem) {
    static const Format message("(' FOBSIN> *Fatal* ','Error ',a,' reflection file ',a,/,' PROGRAM ABORT')");
    static const Format problem_line("(' FOBSIN> ',a)");
    foundations::raise_fatal(FatalKind::terminate,
                             foundations::with_problem(message.render({what, state.obsdat.file}), problem_line, problem));
}

/// The permutation that orders the first n packed indices ascending (equal indices keep their order).
std::vector<int> sorting_order(const std::vector<int>& keys, int n) {
    // Positions 0..n-1 ordered by their key; because stable_sort is used, entries with the same
    // packed index keep their file order. keys must hold at least n entries.
    std::vector<int> order(static_cast<std::size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&keys](int a, int b) { return keys[static_cast<std::size_t>(a)] < keys[static_cast<std::size_t>(b)]; });
    return order;
}

// Gathers items[order[i]] into a scratch vector and copies it back over the front of items;
// entries past order.size() are left as they were.
template <typename T, typename Allocator>
void permute(std::vector<T, Allocator>& items, const std::vector<int>& order) {
    std::vector<T> sorted(order.size());
    for (std::size_t i = 0; i < order.size(); ++i) sorted[i] = items[static_cast<std::size_t>(order[i])];
    std::copy(sorted.begin(), sorted.end(), items.begin());
}

}  // namespace

// pakhkl packs an index, a shell number s and a flag b into one positive int, folding hkl and its
// Friedel mate onto the same key.
int pakhkl(const Hkl& hkl, int s, int b) {
    Hkl index = hkl;
    // With l < 0 the whole index is negated, so (1, 2, -3) packs as (-1, -2, 3) and only l >= 0 is
    // ever stored.
    if (index[2] < 0) index = {-hkl[0], -hkl[1], -hkl[2]};
    const int h = index[0], k = index[1], l = index[2];
    // Only h and k are range-checked here; l is bounded solely by the int range test on the
    // result.
    if (h < -MAXH || h > MAXH || k < -MAXK || k > MAXK) {
        static const Format message(
            "(' PAKHKL> *Fatal* ','Can not pack this index - ',3i5,', MAXH, K, and/or L may be too small')");
        static const Format limits("(' PAKHKL> ','Current maximum H, K, L   ',3i5,/,' PROGRAM ABORT')");
        std::vector<std::string> lines = foundations::split_lines(message.render({h, k, l}));
        for (auto& line : foundations::split_lines(limits.render({MAXH, MAXK, MAXL}))) lines.push_back(line);
        foundations::raise_fatal(FatalKind::terminate, lines);
    }
    // Each hkl cell is 2 * packed_shells wide, with 2s + b in its low part. For example, hkl
    // (-MAXH, -MAXK, 0) with s = 1 and b = 0 gives 2. Distinct (s, b) pairs stay distinct only
    // while 2s + b is below 2 * packed_shells.
    const std::int64_t packed =
        (static_cast<std::int64_t>(h + MAXH) + std::int64_t{row_length} * (k + MAXK) + std::int64_t{plane_length} * l) *
            (2 * packed_shells) +
        2 * s + b;
    // A key that is zero, negative or beyond int cannot be stored in obsdat's int list, so the run
    // ends.
    if (packed <= 0 || packed > std::numeric_limits<int>::max()) {
        static const Format message("(' PAKHKL> *Fatal* ','Packed index [',3i5,i12,'] is .le. 0',/,' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate,
                                 foundations::split_lines(message.render({h + MAXH, k + MAXK, l, static_cast<long long>(packed)})));
    }
    return static_cast<int>(packed);
}

// Tests magnitudes, so a negative l is judged by its absolute value, as pakhkl's Friedel flip
// would give.
bool is_packable(const Hkl& hkl) {
    return std::abs(hkl[0]) <= MAXH && std::abs(hkl[1]) <= MAXK && std::abs(hkl[2]) <= 387;
}

// A stable comparison sort's order, through a least-significant-digit radix sort: three passes of
// 11 bits over the index with its sign bit flipped (so that the unsigned digits order as the
// signed index), each pass stable. A pass whose digit is the same for every entry is skipped.
void sort_by_packed_index(std::span<CoefficientEntry> entries, std::vector<CoefficientEntry>& buffer) {
    const std::size_t n = entries.size();
    const auto by_index = [](const CoefficientEntry& a, const CoefficientEntry& b) { return a.packed < b.packed; };
    // Below 64 entries the radix passes cost more than a plain stable sort, which gives the same
    // order.
    if (n < 64) {
        std::stable_sort(entries.begin(), entries.end(), by_index);
        return;
    }
    // The buffer only grows, so a CoefficientMergeSpace reused across refsum calls allocates once.
    if (buffer.size() < n) buffer.resize(n);
    // The flipped sign bit maps -1 to 0x7FFFFFFF and 0 to 0x80000000, so negative keys sort before
    // non-negative ones as ints would.
    foundations::stable_radix_sort(entries.data(), buffer.data(), n, [](const CoefficientEntry& e) {
        return static_cast<std::uint32_t>(e.packed) ^ 0x80000000u;
    });
}

// Option 2 sorts the coefficient entries by packed index. Options 1 and 3 sort obsdat's keys with
// its first two values, and option 3 also the third value and caldat.fixed. Each sort is stable,
// so equal keys keep their order.
void refsrt(State& state, int option, std::span<CoefficientEntry> coefficients) {
    if (option < 1 || option > 3) {
        static const Format message("(' REFSRT> *Fatal* ','Illegal option number',i2,/,' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render({option})));
    }
    const int n = state.obsdat.nref;
    // Reads nref rather than the size of the lists, so nref must already be set; zero or one entry
    // needs no sorting.
    if (n < 2) return;
    if (option == 2) {
        // Only as many entries as both nref and the span hold are sorted.
        const auto count = std::min(static_cast<std::size_t>(n), coefficients.size());
        std::vector<CoefficientEntry> buffer;
        sort_by_packed_index(coefficients.first(count), buffer);
        // The fourth word stays with its place, not with the entry.
        return;
    }
    obsdat& data = state.obsdat;
    const std::vector<int> order = sorting_order(data.packed_index, n);
    std::vector<std::array<real, 3>> moved(order.size());
    std::vector<int> keys(order.size());
    // The new order is gathered into copies first, because moving entries in place would overwrite
    // some before they are read.
    for (std::size_t i = 0; i < order.size(); ++i) {
        const auto from = static_cast<std::size_t>(order[i]);
        keys[i] = data.packed_index[from];
        moved[i] = data.values[from];
    }
    for (std::size_t i = 0; i < order.size(); ++i) {
        data.packed_index[i] = keys[i];
        data.values[i][0] = moved[i][0];
        data.values[i][1] = moved[i][1];
        // Under option 1 the third value stays at its position and does not follow its reflection.
        if (option == 3) data.values[i][2] = moved[i][2];
    }
    // caldat.fixed moves only when it holds at least one entry per reflection sorted; a shorter
    // list is left unsorted.
    if (option == 3 && state.caldat.fixed.size() >= order.size()) permute(state.caldat.fixed, order);
}

// Runs the merge with a scratch space made for this one call.
void refsum(State& state, std::span<CoefficientEntry> coefficients, int& n) {
    CoefficientMergeSpace space;
    refsum(state, coefficients, n, space);
}

// Sorts the first n entries by packed index and merges each run of equal keys into one entry whose
// first and second words are the run's sums. n comes back as the count of distinct keys. For
// example, keys 5, 3, 5 become 3 and 5, with the two 5s' words added, and n becomes 2.
void refsum(State&, std::span<CoefficientEntry> coefficients, int& n, CoefficientMergeSpace& space) {
    n = std::min(n, static_cast<int>(coefficients.size()));
    if (n < 2) return;
    std::vector<real>& fourth = space.fourth;
    fourth.resize(static_cast<std::size_t>(n));
    // The fourth words are saved before the sort so they can be put back by position, not by
    // entry.
    for (std::size_t i = 0; i < fourth.size(); ++i) fourth[i] = coefficients[i].fourth;
    // refsrt's option 2 on the first n entries.
    sort_by_packed_index(coefficients.first(static_cast<std::size_t>(n)), space.buffer);
    int written = 0;
    for (int i = 0; i < n;) {
        CoefficientEntry sum = coefficients[static_cast<std::size_t>(i)];
        int j = i + 1;
        for (; j < n && coefficients[static_cast<std::size_t>(j)].packed == sum.packed; ++j) {
            sum.first += coefficients[static_cast<std::size_t>(j)].first;
            sum.second += coefficients[static_cast<std::size_t>(j)].second;
        }
        // written never passes i, so writing the merged entry never overwrites an entry still to
        // be read.
        CoefficientEntry& target = coefficients[static_cast<std::size_t>(written++)];
        target.first = sum.first;
        target.second = sum.second;
        target.packed = sum.packed;
        i = j;
    }
    // The fourth words stay where they were.
    for (std::size_t i = 0; i < fourth.size(); ++i) coefficients[i].fourth = fourth[i];
    // Entries from written to the old n keep leftover sorted data; only the first n entries
    // returned count.
    n = written;
}

// Estimates the percentage of the reflections possible between dmax and dmin that the run
// accepted, from the reciprocal cell that celdim.rcell gives.
double completeness(const State& state) {
    const auto& r = state.celdim.rcell;
    const double ca = r[3], cb = r[4], cg = r[5];
    // g is 1 - cos²α* - cos²β* - cos²γ* + 2cosα*cosβ*cosγ*; a*b*c*·sqrt(g) is the reciprocal cell
    // volume, and g <= 0 means the angles admit no cell.
    const double g = 1.0 - ca * ca - cb * cb - cg * cg + 2.0 * ca * cb * cg;
    const double volume = g > 0.0 ? static_cast<double>(r[0]) * r[1] * r[2] * std::sqrt(g) : 0.0;
    if (g <= 0.0 || volume <= 0.0) {
        static const Format message("(' CMPLET> *Fatal* ','Zero reciprocal cell volume',/,' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render()));
    }
    const double dmin = state.obsdat.dmin, dmax = state.obsdat.dmax;
    // This is the sphere volume of the reciprocal shell between 1/dmax and 1/dmin, divided by the
    // cell volume to give lattice points. It is halved for Friedel mates and divided by the
    // operator count, at least 1, so it counts unique reflections.
    const double possible = ((1.0 / (dmin * dmin * dmin) - 1.0 / (dmax * dmax * dmax)) * 12.5664 / 3.0 / volume) * 0.5 /
                            std::max(state.spgcym.nsym, 1);
    // Indexed by latt. Only 1/factor of the points survive the centring absences (2 for A, B, C
    // and I, 4 for F, 3 for R), so the observed count is scaled up by it.
    static constexpr std::array<int, 8> centring_factor{1, 1, 2, 2, 2, 4, 2, 3};
    const int latt = state.spgcym.latt;
    const int factor = latt >= 2 && latt <= 7 ? centring_factor[static_cast<std::size_t>(latt)] : 1;
    // The result is capped at 100, since repeats and rounding can push the estimate past the
    // possible count.
    return std::min(100.0 * state.obsdat.nrefin / possible * factor, 100.0);
}

void cmplet(const State& state, std::ostream& print) {
    const double percent = completeness(state);
    const int latt = state.spgcym.latt;
    if (latt >= 2 && latt <= 7) {
        static const Format centred(
            "(19x,'This accounts for about ',f5.1,'% of the ','possible reflections (assuming ',a,' centered ','lattice)',/)");
        centred.write(print, {percent, std::string(1, "PABCFIR"[latt - 1])});
    } else {
        static const Format primitive(
            "(19x,'This accounts for about ',f5.1,'% of the ','possible reflections (assuming Primitive lattice)',/)");
        primitive.write(print, {percent});
    }
}

// Prints one column per shell, with the total count passed in as count.
void write_shell_table(std::ostream& print, const obsshl& shells, int count) {
    const auto n = static_cast<std::size_t>(shells.nshell);
    std::vector<foundations::FormatValue> numbers, resolutions, counts, sums_f, sums_i;
    for (std::size_t j = 0; j < n; ++j) {
        numbers.emplace_back(static_cast<int>(j + 1));
        // The limits are stored as 1/d², so 1/sqrt gives each shell's outer resolution in
        // Angstroms.
        resolutions.emplace_back(1.0f / std::sqrt(shells.limit[j]));
        counts.emplace_back(shells.count[j]);
        sums_f.emplace_back(shells.shell_sum_f[j]);
        sums_i.emplace_back(shells.shell_sum_i[j]);
    }
    static const Format number_row("(12x,'Shell No. ',10(i7,3x))");
    static const Format resolution_row("(12x,'Resolution',10(3x,f5.2,2x))");
    static const Format count_row("(12x,'No. Refl. ',10(i7,3x))");
    static const Format sum_f_row("(12x,'sum  Fobs ',10e10.3)");
    static const Format sum_i_row("(12x,'sum  Iobs ',10e10.3)");
    number_row.write(print, numbers);
    resolution_row.write(print, resolutions);
    count_row.write(print, counts);
    sum_f_row.write(print, sums_f);
    sum_i_row.write(print, sums_i);
    static const Format total(
        "(/,12x,'Total Number of Reflections = ',i9,'. sum Fobs = ',e11.4,', sum Iobs = ',e11.4,/,53x,'var Fobs = ',"
        "e11.4,', var Iobs = ',e11.4,'.')");
    total.write(print, {count, shells.sum_f, shells.sum_i, shells.var_f, shells.var_i});
}

// fobsin reads the reflection file twice. The first pass counts, filters and finds the index
// extremes, and its counts fill the listing, completeness and size checks. The second pass stores
// each accepted reflection moved into the asymmetric unit, sorts it and assigns shells.
void fobsin(State& state) {
    obsdat& data = state.obsdat;
    if (data.dmax == data.dmin) {
        // Equal limits leave no shell width and no reciprocal volume to estimate completeness in.
        static const Format message(
            "(' FOBSIN> *Fatal* ','The resolution limits are equal (',f6.2,' Angstroms)',/,' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render({data.dmin})));
    }
    // With eoec set the file carries phases, and the second value of each stored reflection holds
    // the phase instead of the intensity.
    const bool phased = state.cntrol.eoec != 0;
    const bool change_hand = phased && state.cntrol.hand != 0;
    foundations::ReflectionFile file(data.file, data.format, false);
    if (!file.open() || !file.start_pass()) reading_error(state, "opening", "");

    // First pass: count, filter and find the index extremes of the accepted reflections. A
    // reflection given again (itself, its Friedel mate or a symmetry equivalent) after the first
    // that passed the cut-offs is a rejection of its own, so that the counts, the completeness and
    // the storage limit count each reflection once.
    const foundations::ReflectionFilter filter =
        foundations::make_filter(data.dmax, data.dmin, data.sigcut, data.fmin, data.fmax);
    // Repeats are recognised under the crystal's own rotations, with the operator count clamped to
    // 0..MAXSYM.
    const std::span<const IntegerMatrix3> rotations(state.spgcym.irot.data(),
                                                    static_cast<std::size_t>(std::clamp(state.spgcym.nsym, 0, MAXSYM)));
    foundations::SeenReflections seen(rotations);
    foundations::ReflectionCounts counts;
    // The sentinels are replaced by the first accepted reflection; with none accepted the run
    // stops at the nrefin test below.
    std::array<int, 6> extremes{9999, -999, 9999, -999, 9999, -999};
    foundations::Reflection record;
    for (;;) {
        const auto status = file.next(false, record);
        if (status == foundations::ReflectionFile::Status::end) break;
        if (status == foundations::ReflectionFile::Status::unreadable) reading_error(state, "reading", file.problem());
        const real s2 = gtresl(state.celdim, record.hkl);
        const auto why = foundations::test_reflection(filter, seen, s2, record);
        counts.count(why);
        if (why != foundations::Rejection::none) continue;
        for (std::size_t i = 0; i < 3; ++i) {
            extremes[2 * i] = std::min(extremes[2 * i], record.hkl[i]);
            extremes[2 * i + 1] = std::max(extremes[2 * i + 1], record.hkl[i]);
        }
    }
    // nrefin is set here, before the listing, because cmplet reads it for the completeness.
    data.nrefin = counts.available;
    data.hklmm = extremes;
    if (!file.start_pass()) reading_error(state, "reading", "");

    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format heading("(5x,'Reading Reflection Data',//)");
    heading.write(print);
    static const Format source(
        "(10x,'READING FROM REFLECTION FILE           -- ',a,//,10x,'READING FORMAT (H, K, L, F, SIG)  -- ',a,//)");
    source.write(print, {data.file, data.format});
    static const Format after("(5x,'AFTER READING THROUGH THE REFLECTION FILE --',//)");
    after.write(print);
    static const Format total("(9x,i9,' reflections total were read in')");
    total.write(print, {counts.read});
    static const Format resolution(
        "(9x,i9,' reflections were rejected for being outside ','the resolution range ',f5.2,' -',f5.2,' Angstroms')");
    resolution.write(print, {counts.resolution, data.dmax, data.dmin});
    static const Format sigma("(9x,i9,' reflections were rejected for F(input) < ',f5.2,' * Sigma(input)')");
    sigma.write(print, {counts.sigma, data.sigcut});
    static const Format low("(9x,i9,' reflections were rejected for F(input) < ',f8.2)");
    low.write(print, {counts.low, data.fmin});
    if (data.fmax > 0.0f) {
        static const Format high("(9x,i9,' reflections were rejected for F(input) > ',f8.2)");
        high.write(print, {counts.high, data.fmax});
    }
    if (counts.repeated > 0) {
        static const Format repeats("(9x,i9,' reflections were rejected as repeats of a reflection read before')");
        repeats.write(print, {counts.repeated});
    }
    static const Format available(
        "(/,9x,i9,' reflections are available for calculation ','after all the above rejections')");
    available.write(print, {counts.available});
    cmplet(state, print);

    static const Format count_line("(' FOBSIN> ','Number of reflections ',i8)");
    count_line.write(state.terminal, {data.nrefin});
    // These tests follow the printed counts, so the listing shows why nothing, or too much, was
    // accepted.
    if (data.nrefin <= 0) {
        static const Format message("(' FOBSIN> *Fatal* ','No available reflections found.',/,' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render()));
    }
    if (data.nrefin > MAXREF) {
        static const Format message(
            "(' FOBSIN> *Fatal* ','Number of available reflections [',i9,'] exceeds the maximum [',i9,']',/,"
            "' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render({data.nrefin, MAXREF})));
    }

    static const Format extremes_line("(19x,'Minimum and Maximum H, K, L indices ',3i4,2x,3i4)");
    extremes_line.write(print, {extremes[0], extremes[2], extremes[4], extremes[1], extremes[3], extremes[5]});
    static const Format power_line("(//,5x,'Intensity data is calculated as ','Ihkl = Fhkl(input) **',f5.2)");
    power_line.write(print, {data.power});
    if (change_hand) {
        static const Format hand_line("(/,5x,'The handedness of the reflection phases is ','changed')");
        hand_line.write(print);
    }

    // Second pass: store the accepted reflections in the asymmetric unit.
    const std::size_t capacity = static_cast<std::size_t>(data.nrefin);
    // Sized from the first pass's count; the break below keeps the second pass within it.
    data.packed_index.assign(capacity, 0);
    data.values.assign(capacity, {0.0f, 0.0f, 0.0f});
    const real gamma = state.celdim.cell[5];
    int stored = 0;
    foundations::IntensitySquares squares;  // finds the first reflection too large alone
    // This is a fresh set, so each reflection's first occurrence passes again and later repeats
    // are dropped as in the first pass.
    foundations::SeenReflections stored_seen(rotations, capacity);  // the repeats are left out again
    for (;;) {
        const auto status = file.next(phased, record);
        if (status == foundations::ReflectionFile::Status::end) break;
        if (status == foundations::ReflectionFile::Status::unreadable) reading_error(state, "reading", file.problem());
        const real s2 = gtresl(state.celdim, record.hkl);
        // The first pass's verdict, then the test again of an amplitude below 0.01 read as 0.
        if (foundations::test_reflection(filter, stored_seen, s2, record) != foundations::Rejection::none) continue;
        // For example, an amplitude of 0.005 becomes 0, and the filter test repeated on it can
        // then reject it, for instance against fmin.
        const real f = record.f < 0.01f ? 0.0f : record.f;
        if (filter.test(s2, f, record.sigma) != foundations::Rejection::none) continue;
        // The file changed between the passes: the list holds what the first pass counted.
        if (static_cast<std::size_t>(stored) >= capacity) break;
        real phase = phased ? record.phase : 0.0f;
        // The hand is changed before cmnasu, so the negated phase is what gets reduced to 0..360.
        if (change_hand) phase = -phase;
        Hkl hkl = record.hkl;
        cmnasu(state.spgcym, gamma, hkl, phase);
        // Intensity is F to the power POWE; with the default power of 2, F = 10 gives 100. A B
        // above 10 scales it by exp(B·s²/2).
        double intensity = std::pow(static_cast<double>(f), static_cast<double>(data.power));
        if (data.bcor > 10.0f) intensity *= std::exp(0.5 * data.bcor * s2);
        squares.add(intensity, file.reflection_record(), f);
        const auto i = static_cast<std::size_t>(stored++);
        data.packed_index[i] = pakhkl(hkl, 0, 0);
        // The first value is the amplitude recomputed from the intensity. The second is the
        // reduced phase, or the intensity when the data carry no phase.
        data.values[i] = {static_cast<real>(std::sqrt(intensity)), phased ? phase : static_cast<real>(intensity), 0.0f};
    }
    if (stored == 0) {
        // Every amplitude the first pass accepted lay below 0.01 and reads as 0 now.
        static const Format message("(' FOBSIN> *Fatal* ','No available reflections found.',/,' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render()));
    }
    // nref must be set before refsrt, which sorts only the first nref entries.
    data.nrefin = stored;
    data.nref = stored;
    data.packed_index.resize(static_cast<std::size_t>(stored));
    data.values.resize(static_cast<std::size_t>(stored));
    // The stored index uses shell 0. Repacking it with the shell below changes only the low part
    // of each key, so the sorted order survives.
    refsrt(state, 1);
    foundations::warn_repeated_reflections(state.terminal, "FOBSIN", counts.repeated);

    // Shells of equal reciprocal volume from dmax to dmin.
    obsshl& shells = state.obsshl;
    const int n = shells.nshell;
    const double inner = 1.0 / std::pow(static_cast<double>(data.dmax), 3.0);
    const double outer = 1.0 / std::pow(static_cast<double>(data.dmin), 3.0);
    // The steps are equal in 1/d³, so each shell spans the same reciprocal volume. For example,
    // with dmax 10, dmin 2 and two shells, the steps are 0.062 from 0.001.
    const double step = (outer - inner) / n;
    shells.limit.fill(0.0f);
    for (int j = 1; j <= n; ++j) {
        // (1/d³)^(2/3) is 1/d², the units gtresl's s² is compared in; the example's limits are
        // 0.158 (d ≈ 2.51) and 0.25 (d = 2).
        shells.limit[static_cast<std::size_t>(j - 1)] = static_cast<real>(std::pow(inner + j * step, 2.0 / 3.0));
    }
    // Widens the last limit so that a reflection exactly at dmin is not lost to rounding.
    shells.limit[static_cast<std::size_t>(n - 1)] += 1.0e-6f;
    std::array<double, MAXSHL> shell_f{}, shell_i{};
    shells.count.fill(0);
    double sum_f = 0.0, sum_i = 0.0, sum_i2 = 0.0;
    for (std::size_t i = 0; i < static_cast<std::size_t>(stored); ++i) {
        const PackedReflection r = unpack_reflection(data.packed_index[i]);
        const real s2 = gtresl(state.celdim, r.hkl);
        // A reflection beyond every limit falls into the last shell.
        int shell = n;
        for (int j = 1; j <= n; ++j) {
            if (shells.limit[static_cast<std::size_t>(j - 1)] >= s2) {
                shell = j;
                break;
            }
        }
        const double fo = data.values[i][0];
        // Under phases the second value holds the phase, so the intensity comes back as the
        // amplitude squared. In either case io is fo².
        const double io = phased ? fo * fo : data.values[i][1];
        const auto s = static_cast<std::size_t>(shell - 1);
        shells.count[s] += 1;
        shell_f[s] += fo;
        shell_i[s] += io;
        sum_f += fo;
        sum_i += io;
        sum_i2 += io * io;
        data.packed_index[i] = pakhkl(r.hkl, shell, 0);
    }
    // The squares of the intensities are summed for the statistics and the scores: a power (or a
    // B correction) that takes them beyond single precision would fill the listings with
    // Infinity and NaN, so the run ends here.
    if (!foundations::has_single_precision_sum_of_squares(sum_i2)) {
        // The settings named are those the user gave: POWE, and BCOR when it applies.
        std::string settings = data.power_given ? foundations::power_setting("POWE", data.power) : std::string();
        if (data.bcor > 10.0f) {
            static const Format correction("(a, 'BCOR [', f5.1, ']')");
            std::string text = correction.render({settings.empty() ? std::string() : std::string(" and "), data.bcor});
            if (!text.empty() && text.back() == '\n') text.pop_back();
            settings += text;
        }
        foundations::raise_intensity_overflow({"FOBSIN", false, foundations::without_trailing_blanks(data.file), settings,
                                               data.power_given ? "POWE" : "", "FREJ", squares.first_too_large()});
    }
    // Sums below one amplitude unit are treated as empty and zeroed together.
    if (sum_f < 1.0) sum_f = sum_i = sum_i2 = 0.0;
    for (std::size_t j = 0; j < MAXSHL; ++j) {
        shells.shell_sum_f[j] = static_cast<real>(shell_f[j]);
        shells.shell_sum_i[j] = static_cast<real>(shell_i[j]);
    }
    shells.sum_f = static_cast<real>(sum_f);
    shells.sum_i = static_cast<real>(sum_i);
    // Since io is fo², sum_i is the sum of the amplitudes squared, so this is n times the
    // amplitudes' variance.
    shells.var_f = static_cast<real>(sum_i - sum_f * sum_f / stored);
    shells.var_i = static_cast<real>(sum_i2 - sum_i * sum_i / stored);

    static const Format shells_heading("(//,5x,'Dividing the reflections into ',i2,' shells',/)");
    shells_heading.write(print, {n});
    write_shell_table(print, shells, stored);
    // The B note goes to the terminal only, after the shell table is printed.
    if (data.bcor > 10.0f) {
        static const Format b_line("(' FOBSIN> ','Input Fobs modified with B of',f7.1)");
        b_line.write(state.terminal, {data.bcor});
    }
}

}  // namespace zu

// zu's Fourier translation functions POPC, EOEC and ECEC and the difference synthesis.
//
// Sign convention: the structure factors are F(h) = sum f exp(+2 pi i h.x) and fft3dd sums
// C(h') exp(-2 pi i h'.x), so a product F_i conj(F_j) placed at h' = h (R_j - R_i) peaks where the
// searched molecule's translation t makes the copies overlap as the data say.
#include "zu/searches/fourier_translation.hpp"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <numbers>
#include <ostream>
#include <string>
#include <utility>

#include "foundations/numerics/fourier_grid.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/numerics/radix_sort.hpp"
#include "foundations/reflections/reflection_reader.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/run_files.hpp"
#include "zu/structure_factors/calculated_terms.hpp"
#include "zu/maps/map_report.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/state/print_file.hpp"
#include "zu/data/reflection_expansion.hpp"
#include "zu/data/search_grid.hpp"
#include "zu/maps/translation_peaks.hpp"
#include "zu/structure_factors/translation_scores.hpp"

namespace zu {

using foundations::FatalKind;
using Grid = foundations::fft3do;
using foundations::Format;
using Complex = std::complex<double>;

namespace {

/// The texts and numbers of one of the three functions.
struct FunctionTexts {
    int function;
    const char* file;  ///< fixed name, in a 20-character field
    const Format& too_many_saved;
    const Format& saved;
    const Format& not_positive;
    const Format& written;
    const Format& too_many_coefficients;
};

const FunctionTexts& popc_texts() {
    static const Format too_many_saved("(' GTPOPC> *Fatal* ','Too many reflections to save ',/,' PROGRAM ABORT')");
    static const Format saved("(' GTPOPC> ','Number of reflections saved ',i6)");
    static const Format not_positive("(' GTPOPC> *Warning* ','Maximum coefficient is less ','than 0')");
    static const Format written("(' GTPOPC> ','Fourier coefficients have been written ','to file ',a)");
    static const Format too_many(
        "(' GTPOPC> *Warning* ','Too many reflections',/,' GTPOPC> ','FFT will not be carried out')");
    static const FunctionTexts texts{5, "popc.dat", too_many_saved, saved, not_positive, written, too_many};
    return texts;
}

const FunctionTexts& eoec_texts() {
    static const Format too_many_saved("(' GTEOEC> *Fatal* ','Too many reflections to save ',/,' PROGRAM ABORT')");
    static const Format saved("(' GTEOEC> ','Number of reflections saved ',i6)");
    static const Format not_positive("(' GTEOEC> *Warning* ','Maximum coefficient is less ','than 0')");
    static const Format written("(' GTEOEC> ','The Fourier coefficients have been ','written to file ',a)");
    static const Format too_many(
        "(' GTEOEC> *Warning* ','Too many Fourier coefficients ',' GTEOEC> The Fourier transform will not be done')");
    static const FunctionTexts texts{6, "eoec.dat", too_many_saved, saved, not_positive, written, too_many};
    return texts;
}

const FunctionTexts& ecec_texts() {
    static const Format too_many_saved("(' GTECEC> *Fatal* ','Too many reflections to save ',/,' PROGRAM ABORT')");
    static const Format saved("(' GTECEC> ','Number of reflections saved ',i6)");
    static const Format not_positive("(' GTECEC> *Warning* ','Maximum coefficient is less ','than 0')");
    static const Format written("(' GTECEC> ','The Fourier coefficients have been ','written to file ',a)");
    static const Format too_many(
        "(' GTECEC> *Warning* ','Too many Fourier coefficients ',' GTECEC> The Fourier transform will not be done')");
    static const FunctionTexts texts{7, "ecec.dat", too_many_saved, saved, not_positive, written, too_many};
    return texts;
}

/// The rotation-function-driven search forms POPC coefficients quietly: no listing, no file, no map.
bool is_quiet(const cntrol& flags) { return flags.rfma || flags.rfpc || flags.rfpe; }

bool has_fixed_molecule(const atmdat& models) {
    return std::any_of(models.molecules.begin(), models.molecules.end(),
                       [](const Molecule& m) { return m.molflg == 'T'; });
}

bool is_selected(const State& state, int op) {
    return state.slimtz.symmetry_molecules[0] == 0 || ckmlcl(state, op);
}

Complex fixed_term(const State& state, std::size_t l) {
    const CalculatedPair& p = state.caldat.fixed[l];
    return {p.a, p.b};
}

/// Copy `op` (1-based) of the searched molecule at the origin, for list entry l.
Complex copy_term(const State& state, int op, std::size_t l) {
    const std::size_t at = static_cast<std::size_t>(op - 1) * static_cast<std::size_t>(state.obsdat.term_limit) + l;
    const CalculatedPair& p = state.caldat.per_operator[at];
    return {p.a, p.b};
}

IntegerMatrix3 difference(const IntegerMatrix3& a, const IntegerMatrix3& b) {
    IntegerMatrix3 d{};
    for (std::size_t i = 0; i < d.size(); ++i) d[i] = a[i] - b[i];
    return d;
}

/// The work list of one function: entries added one by one, merged by index when full.
class CoefficientList {
public:
    CoefficientList(State& state, const FunctionTexts& texts, CoefficientSpace& space)
        : state_(state), texts_(texts), entries_(space.entries), merge_space_(space.merge) {}

    /// Adds C at index h M, turned into the half space.
    void add(const Hkl& h, const IntegerMatrix3& m, Complex c) {
        Hkl index = coefficient_index(h, m);
        if (fold_to_half_space(index)) c = std::conj(c);
        const int packed = pakhkl(index, 0, 0);
        if (count_ == max_saved_coefficients) {
            merge();
            if (count_ + 1 > max_saved_coefficients) {
                foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(texts_.too_many_saved.render()));
            }
        }
        if (static_cast<std::size_t>(count_) == entries_.size()) entries_.emplace_back();
        entries_[static_cast<std::size_t>(count_++)] = {static_cast<real>(c.real()), static_cast<real>(c.imag()), packed,
                                                        0.0f};
    }

    void merge() { refsum(state_, entries_, count_, merge_space_); }

    std::span<CoefficientEntry> merged() { return std::span(entries_).first(static_cast<std::size_t>(count_)); }

private:
    State& state_;
    const FunctionTexts& texts_;
    // Entries past the count are left from an earlier list and overwritten as the list grows.
    std::vector<CoefficientEntry>& entries_;
    CoefficientMergeSpace& merge_space_;
    int count_ = 0;
};

/// Unit modulus for PHAS (0 stays 0).
Complex unit(Complex c) {
    const double m = std::abs(c);
    return m > 0.0 ? c / m : Complex{};
}

/// The steps every function shares after its last coefficient: merge, scale to 1400, write the
/// file, compact into tfrftf and transform. False when nothing positive was formed, or when a
/// quiet (rotation-function-driven) list is too long to transform.
bool finish_coefficients(State& state, std::span<CoefficientEntry> merged, const FunctionTexts& texts, bool quiet) {
    tfrftf& search = state.tfrftf;
    search.ntfref = static_cast<int>(merged.size());
    if (!quiet) texts.saved.write(state.terminal, {search.ntfref});

    double largest = 0.0;
    for (const CoefficientEntry& e : merged) {
        largest = std::max(largest, double{e.first} * e.first + double{e.second} * e.second);
    }
    if (!(largest > 0.0)) {
        texts.not_positive.write(state.terminal);
        return false;
    }
    const double scale = coefficient_file_scale / std::sqrt(largest);
    for (CoefficientEntry& e : merged) {
        e.first = static_cast<real>(e.first * scale);
        e.second = static_cast<real>(e.second * scale);
    }

    const std::string file_name = fixed_text(texts.file, 20);
    std::ofstream file;
    static const Format cannot_write(
        "(' ZUMAIN> *Fatal* ','The coefficient file ',a,' cannot be written',/,' PROGRAM ABORT')");
    if (!quiet) {
        file.open(foundations::without_trailing_blanks(file_name), std::ios::trunc);
        if (!file)
            foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(cannot_write.render({file_name})));
    }
    std::array<int, 6>& extremes = state.obsdat.hklmm;
    extremes = {999, -999, 999, -999, 999, -999};
    static const Format record("(3i4,2f8.2)");
    int written = 0;
    for (const CoefficientEntry& e : merged) {
        const double re = e.first, im = e.second;
        const Hkl h = unpack_reflection(e.packed).hkl;
        if (!(re * re + im * im > 0.0) || h == Hkl{0, 0, 0}) continue;
        ++written;
        if (!quiet) {
            double phase = std::atan2(im, re) * 180.0 / std::numbers::pi;
            if (phase < 0.0) phase += 360.0;
            phase += 0.0;  // a zero imaginary part of either sign writes 0.00, never -0.00
            record.write(file, {h[0], h[1], h[2], static_cast<real>(std::sqrt(re * re + im * im)),
                                static_cast<real>(phase)});
        }
        for (std::size_t a = 0; a < 3; ++a) {
            extremes[2 * a] = std::min(extremes[2 * a], h[a]);
            extremes[2 * a + 1] = std::max(extremes[2 * a + 1], h[a]);
        }
    }
    if (!quiet) {
        if (!foundations::close_written(file))
            foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(cannot_write.render({file_name})));
        std::ostream& print = print_unit(state);
        static const Format count_line("(//,10x,i6,' reflections are written to file : ',a)");
        count_line.write(print, {written, file_name});
        static const Format advice(
            "(/,10x,'The file contains h, k, l, F, Phi in format ','(3i4, 2f8.2).',/,10x,'The reflections should be ',"
            "'input to a Fourier summation program, the calculation ','should be done in P1')");
        advice.write(print);
        static const Format indices("(/,10x,'Minimum and Maximum Indices : ',3i4,2x,3i4)");
        indices.write(print, {extremes[0], extremes[2], extremes[4], extremes[1], extremes[3], extremes[5]});
        texts.written.write(state.terminal, {file_name});
    }

    std::vector<FourierCoefficient>& compact = search.coefficients;
    compact.clear();
    compact.reserve(std::min<std::size_t>(merged.size(), max_fourier_coefficients));
    for (const CoefficientEntry& e : merged) {
        const double re = e.first, im = e.second;
        if (!(re * re + im * im > 0.0) || unpack_reflection(e.packed).hkl == Hkl{0, 0, 0}) continue;
        if (static_cast<int>(compact.size()) == max_fourier_coefficients) {
            // No transform: the list of an earlier call must not stand in for this one. The file
            // task keeps its file and ends normally; a search driven by rotation-function results
            // skips this orientation.
            texts.too_many_coefficients.write(state.terminal);
            search.coefficients.clear();
            return !quiet;
        }
        compact.push_back({e.packed, e.first, e.second});
    }
    search.ntfref = static_cast<int>(search.coefficients.size());
    if (texts.function != 5 || !quiet) chkfft(state, texts.function);
    return true;
}

/// The heading of a function's page: `listed` with the selected operators when the list is given
/// and honoured, else `all`.
void write_function_heading(State& state, const Format& listed, const Format& all, bool honour_list) {
    nupage(state);
    std::ostream& print = print_unit(state);
    const auto& list = state.slimtz.symmetry_molecules;
    if (honour_list && list[0] != 0) {
        std::vector<foundations::FormatValue> values;
        for (int i = 0; i < state.spgcym.nsym; ++i) values.emplace_back(list[static_cast<std::size_t>(i)]);
        listed.write(print, values);
    } else {
        all.write(print);
    }
}

/// EOEC and ECEC: the observed amplitude with its phase times each copy's conjugate.
bool phased_function(State& state, const FunctionTexts& texts, bool ecec) {
    static const Format eoec_listed("(5x,'FUNCTION EOEC between symmetry molecules Nos. ',24i2,/)");
    static const Format eoec_all("(5x,'FUNCTION EOEC between all symmetry molecules',/)");
    static const Format ecec_all("(5x,'FUNCTION ECEC between all symmetry molecules',/)");
    write_function_heading(state, eoec_listed, ecec ? ecec_all : eoec_all, !ecec);
    scalfo(state);
    const obsdat& data = state.obsdat;
    const int nsym = state.spgcym.nsym;
    const double to_radians = std::acos(-1.0) / 180.0;
    CoefficientSpace space;
    CoefficientList list(state, texts, space);
    for (std::size_t l = 0; l < static_cast<std::size_t>(data.nref); ++l) {
        const Hkl h = unpack_reflection(data.packed_index[l]).hkl;
        double p = 0.0;
        if (ecec) {
            const Complex ft = fixed_term(state, l);
            p = std::atan2(ft.imag(), ft.real());
        } else {
            p = data.values[l][1] * to_radians;
        }
        const Complex e = std::polar(static_cast<double>(data.values[l][0]), p);
        for (int i = 1; i <= nsym; ++i) {
            if (!ecec && !is_selected(state, i)) continue;
            list.add(h, state.spgcym.irot[static_cast<std::size_t>(i - 1)], e * std::conj(copy_term(state, i, l)));
        }
    }
    list.merge();
    return finish_coefficients(state, list.merged(), texts, false);
}

/// gtccr2 for the peak listing: the amplitude agreement of the list with the searched molecule
/// moved by t.
AmplitudeAgreement amplitude_agreement(const State& state) {
    return [&state](const Fractional& t, real& rf, real& ccf) {
        const obsdat& data = state.obsdat;
        const auto n = static_cast<std::size_t>(data.nref);
        const TurnedVector turned = turned_vector(state.spgcym, t);
        std::vector<real> fo(n);
        std::vector<int> shell(n);
        std::vector<CalculatedPair> calculated(n);
        std::vector<MovedTerm> moved(n);
        updatf_range(state, 0, static_cast<int>(n), turned, moved.data());
        for (std::size_t i = 0; i < n; ++i) {
            const MovedTerm& term = moved[i];
            fo[i] = data.values[i][0];
            shell[i] = term.shell;
            calculated[i] = {term.a, term.b};
        }
        gtccr2(fo, shell, calculated, rf, ccf);
    };
}

/// The operators' selection and the products of POPC for entry l, in the order gtpopc forms them:
/// `product(h, M, c)` for each pair of selected copies i < j (M = R_j - R_i, c = I F_i conj F_j,
/// unit modulus with PHAS) and, with fixed molecules, each copy and the fixed part (M = R_i).
template <typename Product>
void popc_products(const State& state, const std::vector<char>& selected, bool fixed, std::size_t first,
                   std::size_t last, Product&& product) {
    const obsdat& data = state.obsdat;
    const bool phas = state.cntrol.phas != 0;
    const auto& rotations = state.spgcym.irot;
    const int nsym = state.spgcym.nsym;
    for (std::size_t l = first; l < last; ++l) {
        const Hkl h = unpack_reflection(data.packed_index[l]).hkl;
        const double intensity = data.values[l][1];
        for (int i = 1; i <= nsym; ++i) {
            if (!selected[static_cast<std::size_t>(i - 1)]) continue;
            const Complex fi = copy_term(state, i, l);
            const IntegerMatrix3& ri = rotations[static_cast<std::size_t>(i - 1)];
            for (int j = i + 1; j <= nsym; ++j) {
                if (!selected[static_cast<std::size_t>(j - 1)]) continue;
                product(h, difference(rotations[static_cast<std::size_t>(j - 1)], ri), [&] {
                    Complex c = fi * std::conj(copy_term(state, j, l));
                    if (phas) c = unit(c);
                    return intensity * c;
                });
            }
            if (fixed) {
                product(h, ri, [&] {
                    Complex c = fixed_term(state, l) * std::conj(fi);
                    if (phas) c = unit(c);
                    return intensity * c;
                });
            }
        }
    }
}

/// popc_products over every entry of the list.
template <typename Product>
void popc_products(const State& state, const std::vector<char>& selected, bool fixed, Product&& product) {
    popc_products(state, selected, fixed, 0, static_cast<std::size_t>(std::max(state.obsdat.nref, 0)),
                  std::forward<Product>(product));
}

/// The products popc_products forms for each entry of the list: the same for every entry.
std::size_t products_per_entry(const std::vector<char>& selected, bool fixed) {
    const auto copies = static_cast<std::size_t>(std::count(selected.begin(), selected.end(), char{1}));
    return copies * (copies - (copies > 0 ? 1 : 0)) / 2 + (fixed ? copies : 0);
}

/// Entries of the list whose POPC products one thread indexes at a time.
constexpr std::int64_t entries_per_order_block = 256;

std::vector<char> selected_operators(const State& state) {
    std::vector<char> selected(static_cast<std::size_t>(std::max(state.spgcym.nsym, 0)));
    for (std::size_t i = 0; i < selected.size(); ++i) selected[i] = is_selected(state, static_cast<int>(i) + 1);
    return selected;
}

std::vector<IntegerMatrix3> operators_of(const State& state) {
    const auto& rotations = state.spgcym.irot;
    const auto nsym = static_cast<std::size_t>(std::clamp(state.spgcym.nsym, 0, static_cast<int>(rotations.size())));
    return std::vector<IntegerMatrix3>(rotations.begin(), rotations.begin() + static_cast<std::ptrdiff_t>(nsym));
}

/// Whether `order` was made from the reflections, operators, selection and fixed molecules of
/// `state`.
bool is_order_of(const CoefficientOrder& order, const State& state) {
    const auto n = static_cast<std::size_t>(std::max(state.obsdat.nref, 0));
    const auto& indices = state.obsdat.packed_index;
    return order.fixed == has_fixed_molecule(state.atmdat) && order.reflections.size() == n &&
           std::equal(order.reflections.begin(), order.reflections.end(), indices.begin()) &&
           order.operators == operators_of(state) && order.selected == selected_operators(state);
}

/// The order of the POPC products of `state`: each product's index (turned into the half space),
/// sorted stably as the merge of the work list sorts them. Nothing when the products would not
/// fit the work list at once (its merges and their limit then take the ordinary route).
std::optional<CoefficientOrder> coefficient_order(const State& state) {
    CoefficientOrder order;
    order.fixed = has_fixed_molecule(state.atmdat);
    order.selected = selected_operators(state);
    order.operators = operators_of(state);
    const auto n = static_cast<std::size_t>(std::max(state.obsdat.nref, 0));
    order.reflections.assign(state.obsdat.packed_index.begin(), state.obsdat.packed_index.begin() + static_cast<std::ptrdiff_t>(n));
    const std::size_t per_entry = products_per_entry(order.selected, order.fixed);
    const std::size_t count = n * per_entry;
    if (count > static_cast<std::size_t>(max_saved_coefficients)) return std::nullopt;
    static_assert(max_saved_coefficients < (1 << 24));
    // Each product's index (turned into the half space) beside its number, the entries in blocks
    // side by side: an entry's products have numbers of their own whatever the blocks. The words
    // are first written by the thread of their block.
    const auto keys = std::make_unique_for_overwrite<std::uint64_t[]>(count);
    order.products.resize(count);
    foundations::parallel_for(
        static_cast<std::int64_t>(n), foundations::ParallelLoop{state.threads, entries_per_order_block},
        [&](std::int64_t first, std::int64_t last, int) {
            std::size_t number = static_cast<std::size_t>(first) * per_entry;
            popc_products(state, order.selected, order.fixed, static_cast<std::size_t>(first),
                          static_cast<std::size_t>(last), [&](const Hkl& h, const IntegerMatrix3& m, auto&&) {
                              Hkl index = coefficient_index(h, m);
                              order.products[number].conjugate = fold_to_half_space(index);
                              const auto packed = static_cast<std::uint32_t>(pakhkl(index, 0, 0)) ^ 0x80000000u;
                              keys[number] = static_cast<std::uint64_t>(packed) << 32 | number;
                              ++number;
                          });
        });
    // Equal indices stay in product order, as the merge's sort keeps them.
    // The pairs (key, number) packed as key << 32 | number, the numbers ascending on entry, end
    // sorted by key and, for equal keys, by number.
    foundations::stable_radix_sort(keys.get(), std::make_unique_for_overwrite<std::uint64_t[]>(count).get(), count,
                                   [](std::uint64_t pair) { return static_cast<std::uint32_t>(pair >> 32); });
    int target = -1;
    for (std::size_t s = 0; s < count; ++s) {
        const bool first = s == 0 || keys[s] >> 32 != keys[s - 1] >> 32;
        if (first) {
            ++target;
            order.indices.push_back(static_cast<int>(static_cast<std::uint32_t>(keys[s] >> 32) ^ 0x80000000u));
        }
        CoefficientOrder::Product& product = order.products[static_cast<std::size_t>(keys[s] & 0xffffffffu)];
        product.target = target;
        product.first = first;
    }
    return order;
}

/// The merged POPC list of `state` formed through `order` in the work list of `space`: each
/// product rounded to single precision as the work list stores it, and added to its place in
/// product order, as the merge sums a run of equal indices.
std::span<CoefficientEntry> ordered_coefficients(const State& state, const CoefficientOrder& order, CoefficientSpace& space) {
    std::vector<CoefficientEntry>& merged = space.entries;
    merged.resize(order.indices.size());
    for (std::size_t i = 0; i < order.indices.size(); ++i) merged[i] = {0.0f, 0.0f, order.indices[i], 0.0f};
    std::size_t e = 0;
    popc_products(state, order.selected, order.fixed, [&](const Hkl&, const IntegerMatrix3&, auto&& value) {
        const CoefficientOrder::Product& product = order.products[e++];
        Complex c = value();
        if (product.conjugate) c = std::conj(c);
        const auto re = static_cast<real>(c.real()), im = static_cast<real>(c.imag());
        CoefficientEntry& entry = merged[static_cast<std::size_t>(product.target)];
        if (product.first) {
            entry.first = re;
            entry.second = im;
        } else {
            entry.first += re;
            entry.second += im;
        }
    });
    return std::span(merged);
}

}  // namespace

Hkl coefficient_index(const Hkl& h, const IntegerMatrix3& m) {
    Hkl out{};
    for (int k = 1; k <= 3; ++k)
        out[static_cast<std::size_t>(k - 1)] = h[0] * foundations::at(m, 1, k) + h[1] * foundations::at(m, 2, k) + h[2] * foundations::at(m, 3, k);
    return out;
}

bool fold_to_half_space(Hkl& h) {
    const bool turn = h[2] < 0 || (h[2] == 0 && h[1] < 0) || (h[2] == 0 && h[1] == 0 && h[0] < 0);
    if (turn)
        for (int& i : h) i = -i;
    return turn;
}

std::optional<Grid> choose_fourier_grid(const std::array<int, 3>& largest_index) {
    for (int factor : {30, 25, 21}) {
        Grid grid{};
        grid.nx = foundations::grid_axis_points(largest_index[0], factor);
        grid.ny = foundations::grid_axis_points(largest_index[1], factor);
        grid.nz = foundations::grid_axis_points(largest_index[2], factor);
        grid.hmax = std::abs(largest_index[0]);
        grid.kmax = std::abs(largest_index[1]);
        grid.lmax = std::abs(largest_index[2]);
        if (static_cast<long long>(grid.nx) * grid.ny * grid.nz <= MAXFFT) return grid;
    }
    return std::nullopt;
}

void rmself(State& state) {
    obsdat& data = state.obsdat;
    obsshl& shells = state.obsshl;
    const int nsym = state.spgcym.nsym;
    const int n = std::clamp(shells.nshell, 0, MAXSHL);
    std::array<double, MAXSHL> so{}, sc{};
    const auto entries = static_cast<std::size_t>(data.nref);
    for (std::size_t l = 0; l < entries; ++l) {
        const int s = packed_shell(data.packed_index[l]);
        if (s < 1 || s > n) continue;
        Complex f = fixed_term(state, l);
        for (int i = 1; i <= nsym; ++i)
            if (is_selected(state, i)) f += copy_term(state, i, l);
        so[static_cast<std::size_t>(s - 1)] += data.values[l][0];
        sc[static_cast<std::size_t>(s - 1)] += std::abs(f);
    }
    std::array<double, MAXSHL> k{};
    for (int s = 0; s < n; ++s) {
        const auto i = static_cast<std::size_t>(s);
        k[i] = so[i] > 0.0 ? (sc[i] / so[i]) * (sc[i] / so[i]) : sc[i];
    }
    // The weight applies to the calculated amplitudes, hence its square; the user's weight stays.
    const double w = state.slimtz.self_weight;
    const double w2 = w * w;
    double sum_i = 0.0;
    for (std::size_t l = 0; l < entries; ++l) {
        const int s = packed_shell(data.packed_index[l]);
        if (s >= 1 && s <= n) {
            double self = std::norm(fixed_term(state, l));
            for (int i = 1; i <= nsym; ++i) self += std::norm(copy_term(state, i, l));
            data.values[l][1] = static_cast<real>(data.values[l][1] * k[static_cast<std::size_t>(s - 1)] - w2 * self);
        }
        sum_i += data.values[l][1];
    }
    // The weighted removal can take the sum below zero; the scale takes its magnitude.
    if (is_quiet(state.cntrol)) {
        shells.sum_i = static_cast<real>(std::abs(sum_i));
        return;
    }
    if (data.nref > 0) sum_i = data.nrefin * std::abs(sum_i) / data.nref;
    shells.sum_i = static_cast<real>(sum_i);
    std::ostream& print = print_unit(state);
    static const Format title("(/,10x,'Scale factor to bring Fobs to \"absolute\" scale ',/)");
    title.write(print);
    std::vector<foundations::FormatValue> numbers, resolutions, factors;
    for (int s = 0; s < n; ++s) {
        const auto i = static_cast<std::size_t>(s);
        numbers.emplace_back(s + 1);
        resolutions.emplace_back(static_cast<real>(1.0 / std::sqrt(static_cast<double>(shells.limit[i]))));
        factors.emplace_back(static_cast<real>(std::sqrt(k[i])));
    }
    static const Format shell_line("(12x,'Shell No.    ',10(i7,3x))");
    shell_line.write(print, numbers);
    static const Format resolution_line("(12x,'Resolution   ',10(3x,f5.2,2x))");
    resolution_line.write(print, resolutions);
    static const Format factor_line("(12x,'Scale Factor ',10f10.5)");
    factor_line.write(print, factors);
    static const Format after("(/,12x,'After intra-molecular vector removal, sum ','Iobs = ',e11.4,//)");
    after.write(print, {shells.sum_i});
}

bool gtpopc(State& state) {
    CoefficientSpace space;
    return gtpopc(state, space);
}

bool gtpopc(State& state, CoefficientSpace& space) {
    const FunctionTexts& texts = popc_texts();
    const bool quiet = is_quiet(state.cntrol);
    const bool fixed = has_fixed_molecule(state.atmdat);
    const int nsym = state.spgcym.nsym;
    if (nsym < 2 && !fixed) {
        static const Format p1("(' GTPOPC> *Warning* ','No need to do translation ','search in space group P1.')");
        p1.write(state.terminal);
        const ReportedMap origin_only{5, {}, {1, 1, 1}, 1.0f};
        pksear(state, origin_only, 0.0f, -10000.0f, "POPC", amplitude_agreement(state));
        return true;
    }
    if (!quiet) {
        static const Format listed("(5x,'FUNCTION POPC between symmetry molecules Nos. ',24i2,/)");
        static const Format all("(5x,'FUNCTION POPC between all symmetry molecules',/)");
        write_function_heading(state, listed, all, true);
        static const Format weight("(//,10x,'Weight on the intra-molecular vectors ','(applied to Fcalc) ',f6.2,/)");
        weight.write(print_unit(state), {state.slimtz.self_weight});
    }
    if (state.slimtz.self_weight != 0.0f) rmself(state);
    if (state.tfrftf.repeat_switch == 0) scalfo(state);

    const obsdat& data = state.obsdat;
    const bool phas = state.cntrol.phas != 0;
    const auto& rotations = state.spgcym.irot;
    if (quiet) {
        // A search forms the list of every orientation in the same order: the order of the
        // first is kept and the products summed straight into their places.
        if (!(space.order && is_order_of(*space.order, state))) {
            std::optional<CoefficientOrder> order = coefficient_order(state);
            space.order = order ? std::make_shared<const CoefficientOrder>(std::move(*order)) : nullptr;
        }
        if (space.order) return finish_coefficients(state, ordered_coefficients(state, *space.order, space), texts, quiet);
    }
    CoefficientList list(state, texts, space);
    for (std::size_t l = 0; l < static_cast<std::size_t>(data.nref); ++l) {
        const Hkl h = unpack_reflection(data.packed_index[l]).hkl;
        const double intensity = data.values[l][1];
        for (int i = 1; i <= nsym; ++i) {
            if (!is_selected(state, i)) continue;
            const Complex fi = copy_term(state, i, l);
            const IntegerMatrix3& ri = rotations[static_cast<std::size_t>(i - 1)];
            for (int j = i + 1; j <= nsym; ++j) {
                if (!is_selected(state, j)) continue;
                Complex c = fi * std::conj(copy_term(state, j, l));
                if (phas) c = unit(c);
                list.add(h, difference(rotations[static_cast<std::size_t>(j - 1)], ri), intensity * c);
            }
            if (fixed) {
                Complex c = fixed_term(state, l) * std::conj(fi);
                if (phas) c = unit(c);
                list.add(h, ri, intensity * c);
            }
        }
    }
    list.merge();
    return finish_coefficients(state, list.merged(), texts, quiet);
}

bool gteoec(State& state) { return phased_function(state, eoec_texts(), false); }

bool gtecec(State& state) { return phased_function(state, ecec_texts(), true); }

std::vector<real> coefficient_map(const State& state, const Grid& grid) {
    std::vector<real> words;
    coefficient_map(state, foundations::GridFftPlan(grid), words);
    return words;
}

void coefficient_map(const State& state, const foundations::GridFftPlan& plan, std::vector<real>& words) {
    const Grid& grid = plan.grid();
    words.assign(static_cast<std::size_t>(grid.nx) * grid.ny * static_cast<std::size_t>(grid.nz), 0.0f);
    for (const FourierCoefficient& c : state.tfrftf.coefficients) {
        foundations::store_hermitian_coefficient(words, grid, unpack_reflection(c.packed).hkl, c.re, c.im);
    }
    foundations::fft3dd(words, plan);
}

void coefficient_map(const State& state, const foundations::GridFftPlan& plan, std::span<real> words,
                     foundations::TransformScope scope) {
    const Grid& grid = plan.grid();
    foundations::clear_hermitian_terms(words, grid, scope.threads);
    for (const FourierCoefficient& c : state.tfrftf.coefficients) {
        foundations::store_hermitian_coefficient(words, grid, unpack_reflection(c.packed).hkl, c.re, c.im);
    }
    scope.zero_beyond_maxima = true;
    foundations::fft3dd(words, plan, scope);
}

bool chkfft(State& state, int ifun) {
    const std::array<int, 6>& extremes = state.obsdat.hklmm;
    std::array<int, 3> largest{};
    for (std::size_t a = 0; a < 3; ++a) largest[a] = std::max(std::abs(extremes[2 * a]), std::abs(extremes[2 * a + 1]));
    static const Format indices("(' CHKFFT> ','Maximum h, k, l index ',3i4)");
    const std::optional<Grid> chosen = choose_fourier_grid(largest);
    if (!chosen) {
        indices.write(state.terminal, {largest[0], largest[1], largest[2]});
        static const Format too_many(
            "(' CHKFFT> *Warning* ','Too many grid points in map',/,' CHKFFT> ','FFT will not be carried out',/,"
            "' CHKFFT> ','Try using lower resolution data if ','possible, or increase MAXGRD')");
        too_many.write(state.terminal);
        return false;
    }
    const Grid& grid = *chosen;
    state.fft3do.grid = grid;
    state.fft3do.maxima_copy = largest;
    indices.write(state.terminal, {largest[0], largest[1], largest[2]});
    static const Format points("(' CHKFFT> ','Number of grid points in the Fourier ','transform ',3i4)");
    points.write(state.terminal, {grid.nx, grid.ny, grid.nz});
    std::vector<real> map = coefficient_map(state, grid);

    slimtz& limits = state.slimtz;
    limits.ngrid = {grid.nx, grid.ny, grid.nz};
    limits.slim = foundations::whole_grid_limits(limits.ngrid);
    cklmts(state, 2);
    output(state, ifun, map);
    return true;
}

real difmap(const State& state, const Fractional& t, std::vector<real>& map) {
    DifferenceMapSpace space;
    space.map = std::move(map);
    const real peak = difmap(state, t, space);
    map = std::move(space.map);
    return peak;
}

real difmap(const State& state, const Fractional& t, DifferenceMapSpace& space) {
    std::vector<real>& map = space.map;
    const obsdat& data = state.obsdat;
    const auto n = static_cast<std::size_t>(data.nref);
    // The grid comes from the indices of the list itself: the extremes of the asymmetric unit
    // miss expanded indices (hexagonal groups).
    std::array<int, 3> largest{};
    for (std::size_t l = 0; l < n; ++l) {
        const Hkl h = unpack_reflection(data.packed_index[l]).hkl;
        for (std::size_t a = 0; a < 3; ++a) largest[a] = std::max(largest[a], std::abs(h[a]));
    }
    const std::optional<Grid> chosen = choose_fourier_grid(largest);
    map.clear();
    if (!chosen) return 0.0f;
    const Grid& grid = *chosen;
    map.assign(static_cast<std::size_t>(grid.nx) * grid.ny * static_cast<std::size_t>(grid.nz), 0.0f);
    const TurnedVector turned = turned_vector(state.spgcym, t);
    const bool anom = state.cntrol.anom != 0;
    std::vector<MovedTerm>& moved = space.moved;
    moved.resize(n);
    updatf_range(state, 0, static_cast<int>(n), turned, moved.data());
    for (std::size_t l = 0; l < n; ++l) {
        const PackedReflection entry = unpack_reflection(data.packed_index[l]);
        const MovedTerm& term = moved[l];
        double p = std::atan2(static_cast<double>(term.b), static_cast<double>(term.a));
        // The quarter turn of the anomalous difference map, with this constant.
        if (anom) p += entry.friedel == 1 ? 1.5708 : -1.5708;
        const double value = data.values[l][2];
        foundations::store_hermitian_coefficient(map, grid, entry.hkl, static_cast<real>(value * std::cos(p)),
                                                 static_cast<real>(value * std::sin(p)));
    }
    foundations::fft3dd(map, grid);
    double highest = -1.0e20, sum_squares = 0.0;
    for (const real v : map) {
        highest = std::max(highest, static_cast<double>(v));
        sum_squares += static_cast<double>(v) * v;
    }
    // A map of zeros has no spread: 0, not 0/0.
    if (!(sum_squares > 0.0)) return 0.0f;
    return static_cast<real>(highest / std::sqrt(sum_squares / static_cast<double>(map.size())));
}

}  // namespace zu

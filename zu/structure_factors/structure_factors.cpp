// The structure factors of zu's models: sfcalc and its direct-summation and model-density routes.
#include "zu/structure_factors/structure_factors.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <ostream>
#include <span>

#include "foundations/numerics/fourier_grid.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "zu/structure_factors/calculated_terms.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/data/search_grid.hpp"

namespace zu {

using foundations::Format;
using foundations::FormatValue;

namespace {

// Fills the structure-factor pairs in state.caldat for the T and R molecules, from calculated
// files, by direct summation over atoms (exact or through lookup tables), or by putting widened
// Gaussian atom densities on a grid and transforming it. sfcalc drives both passes: T terms,
// summed over every operator, are added into the fixed pairs, while R terms are kept per used
// operator in blocks of term_limit pairs addressed by pair_slot. The direct route gathers the
// atoms, expands them with atmexp, sorts them with atmsrt and lays them out in SummedAtoms for
// dirsum, which sums the reflections in parallel. The FFT route, fftsum, chooses a grid unless
// repeat_switch keeps the last one, transforms the density, and reads each copy's term at the
// rotated index with its translation phase. dirsum and the T pass of fftsum add into the pairs, so
// sfcalc clears them first.
[[noreturn]] void fatal(const Format& message, std::initializer_list<FormatValue> values) {
    foundations::raise_fatal(foundations::FatalKind::terminate, foundations::split_lines(message.render(values)));
}

}  // namespace

// Unpacks each entry's index and computes its 1/d^2 from the cell, in list order, so the summation
// routes index both arrays by entry number.
ListEntries list_entries(const State& state) {
    const int n = state.obsdat.nref;
    ListEntries entries;
    entries.hkl.resize(static_cast<std::size_t>(n));
    entries.s2.resize(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const Hkl hkl = unpack_reflection(state.obsdat.packed_index[static_cast<std::size_t>(i)]).hkl;
        entries.hkl[static_cast<std::size_t>(i)] = hkl;
        entries.s2[static_cast<std::size_t>(i)] = gtresl(state.celdim, hkl);
    }
    return entries;
}

namespace {

/// The index h R_k (row vector times the operator's rotation).
Hkl rotated_index(const IntegerMatrix3& r, const Hkl& h) {
    Hkl out{};
    for (int j = 1; j <= 3; ++j) {
        int sum = 0;
        // Row vector times matrix: component j is the sum over m of h_m R(m, j), with R read
        // 1-based through foundations::at.
        for (int m = 1; m <= 3; ++m) sum += h[static_cast<std::size_t>(m - 1)] * foundations::at(r, m, j);
        out[static_cast<std::size_t>(j - 1)] = sum;
    }
    return out;
}

/// exp(2 pi i h.t / 12) for a translation in twelfths, exact at every multiple of 30 degrees.
std::array<double, 2> twelfths_phase(const Hkl& h, const Twelfths& t) {
    static constexpr std::array<double, 12> cosines{1.0, 0.86602540378443865, 0.5, 0.0, -0.5, -0.86602540378443865,
                                                    -1.0, -0.86602540378443865, -0.5, 0.0, 0.5, 0.86602540378443865};
    // The remainder is taken before the sign correction because % keeps the dividend's sign: h.t =
    // -7 gives -7, then 5 twelfths.
    int twelfths = (h[0] * t[0] + h[1] * t[1] + h[2] * t[2]) % 12;
    if (twelfths < 0) twelfths += 12;
    // The sine is read as the cosine 9 twelfths (270 degrees) further on: at 1 twelfth (30
    // degrees) the second entry is cosines[10] = 0.5.
    return {cosines[static_cast<std::size_t>(twelfths)], cosines[static_cast<std::size_t>((twelfths + 9) % 12)]};
}

// Pairs are stored operator by operator in blocks term_limit long, with k 1-based and i 0-based:
// term_limit 1000, k = 3 and i = 5 give slot 2005.
std::size_t pair_slot(const State& state, int k, int i) {
    return static_cast<std::size_t>(k - 1) * static_cast<std::size_t>(state.obsdat.term_limit) +
           static_cast<std::size_t>(i);
}

/// The atoms of the molecules flagged `flag` that are taken from atoms (no calculated file).
WorkAtoms gathered_atoms(const State& state, char flag) {
    // Atoms keep molecule order, and file order within each molecule; a molecule read from a
    // calculated file contributes no atoms here.
    WorkAtoms atoms;
    for (const Molecule& molecule : state.atmdat.molecules) {
        if (molecule.molflg != flag || has_calculated_file(molecule)) continue;
        for (const Atom& atom : molecule.atoms) atoms.push_back(WorkAtom{atom.xyz, atom.b, atom.type});
    }
    return atoms;
}

void check_atom_count(long long count) {
    // sfcalc passes a running total over the T molecules, so the limit applies to all T atoms
    // together, before expansion.
    if (count > max_work_atoms) {
        static const Format message(
            "(' SFCALC> *Fatal* ','Number of atoms exceeded the ','maximum of ',i6,/,' PROGRAM ABORT')");
        fatal(message, {max_work_atoms});
    }
}

/// f(s2) = c + sum of a_j exp(-b_j s2 / 4) for q = s2 / 4.
double form_factor(const std::array<real, 9>& c, double q) {
    // Coefficients are laid out as a1, b1, ..., a4, b4, then the constant in c[8]; q = s2/4 is
    // (sin theta / lambda)^2.
    double f = c[8];
    for (int j = 0; j < 4; ++j) f += c[static_cast<std::size_t>(2 * j)] * std::exp(-c[static_cast<std::size_t>(2 * j + 1)] * q);
    return f;
}

/// exp(-x) from the exponential table, x in table units (1/720); nothing beyond the table.
std::optional<double> table_exponential(const luktbl& t, double x) {
    // x is read 1-based at int(x + 1): x = 2.5 gives j = 3 and entry 2. A negative x takes the
    // reciprocal of the entry for -x, and either side returns nothing once j passes the table
    // size.
    if (x >= 0.0) {
        const long long j = static_cast<long long>(x + 1.0);
        if (j > luktbl::size) return std::nullopt;
        return t.exponential[static_cast<std::size_t>(j - 1)];
    }
    const long long j = static_cast<long long>(1.0 - x);
    if (j > luktbl::size) return std::nullopt;
    return 1.0 / t.exponential[static_cast<std::size_t>(j - 1)];
}

/// The (cos, sin) table entries of an angle in table steps (3600 per cycle).
std::array<double, 2> table_cos_sin(const luktbl& t, double p) {
    // The step truncates toward zero and is then made non-negative: p = -10.5 truncates to -10 and
    // reads step 3590.
    long long j = static_cast<long long>(p) % luktbl::size;
    if (j < 0) j += luktbl::size;
    return {t.cosine[static_cast<std::size_t>(j)], t.sine[static_cast<std::size_t>(j)]};
}

}  // namespace

// Only atoms of positive type are kept. Their B values are sorted and deduplicated, so each atom
// stores an index into distinct_b. Consecutive atoms of one type form a run, so input sorted by
// atmsrt gives one run per type, while unsorted input gives more runs with the same sum.
SummedAtoms::SummedAtoms(std::span<const WorkAtom> atoms) {
    std::vector<real> bs;
    for (const WorkAtom& atom : atoms) {
        if (atom.type > 0) bs.push_back(atom.b);
    }
    std::sort(bs.begin(), bs.end());
    bs.erase(std::unique(bs.begin(), bs.end()), bs.end());
    distinct_b.assign(bs.begin(), bs.end());
    for (const WorkAtom& atom : atoms) {
        if (atom.type <= 0) continue;
        if (runs.empty() || runs.back().type != atom.type) runs.push_back({atom.type, x.size(), x.size()});
        x.push_back(atom.x[0]);
        y.push_back(atom.x[1]);
        z.push_back(atom.x[2]);
        b_index.push_back(static_cast<int>(std::lower_bound(bs.begin(), bs.end(), atom.b) - bs.begin()));
        runs.back().last = x.size();
    }
}

// Overwrites coordinates in the order the constructor kept them, so the atoms must be the same
// list with the same types and B values as at construction; runs and B indices are left as they
// were.
void SummedAtoms::set_positions(std::span<const WorkAtom> atoms) {
    std::size_t i = 0;
    for (const WorkAtom& atom : atoms) {
        if (atom.type <= 0) continue;
        x[i] = atom.x[0];
        y[i] = atom.x[1];
        z[i] = atom.x[2];
        ++i;
    }
}

/// The direct sum for one index; `temperature` is scratch of one value per distinct B.
std::array<double, 2> direct_sum(const attype& types, const SummedAtoms& atoms, const Hkl& h, double s2,
                                 std::vector<double>& temperature) {
    // Each distinct B's exp(-B q) is computed once per index and each run's form factor once, so
    // the inner loop only forms phases and sums temperature-weighted cosines and sines, scaled by
    // f at the end of the run.
    const double q = s2 / 4.0;
    for (std::size_t u = 0; u < atoms.distinct_b.size(); ++u) temperature[u] = std::exp(-atoms.distinct_b[u] * q);
    const double h0 = h[0], h1 = h[1], h2 = h[2];
    const CycleSteps& steps = cycle_steps();
    double a = 0.0, b = 0.0;
    for (const SummedAtoms::Run& run : atoms.runs) {
        const double f = form_factor(types.coefficients[static_cast<std::size_t>(run.type - 1)], q);
        double ra = 0.0, rb = 0.0;
        for (std::size_t i = run.first; i < run.last; ++i) {
            double c = 0.0, s = 0.0;
            cos_sin_of_cycles(h0 * atoms.x[i] + h1 * atoms.y[i] + h2 * atoms.z[i], steps, c, s);
            const double t = temperature[static_cast<std::size_t>(atoms.b_index[i])];
            ra += t * c;
            rb += t * s;
        }
        a += f * ra;
        b += f * rb;
    }
    return {a, b};
}

SummationFactors summation_factors(const attype& types, const SummedAtoms& atoms, const ListEntries& entries) {
    SummationFactors factors;
    factors.distinct = atoms.distinct_b.size();
    factors.runs = atoms.runs.size();
    const std::size_t count = entries.s2.size();
    // Both tables are row-major by list entry: entry r's factors start at r*distinct and at
    // r*runs, which is where the second direct_sum reads them.
    factors.temperature.resize(count * factors.distinct);
    factors.form.resize(count * factors.runs);
    for (std::size_t r = 0; r < count; ++r) {
        const double q = entries.s2[r] / 4.0;
        for (std::size_t u = 0; u < factors.distinct; ++u)
            factors.temperature[r * factors.distinct + u] = std::exp(-atoms.distinct_b[u] * q);
        for (std::size_t run = 0; run < factors.runs; ++run)
            factors.form[r * factors.runs + run] =
                form_factor(types.coefficients[static_cast<std::size_t>(atoms.runs[run].type - 1)], q);
    }
    return factors;
}

std::array<double, 2> direct_sum(const SummedAtoms& atoms, const SummationFactors& factors, std::size_t r,
                                 const Hkl& h) {
    // Needs factors built by summation_factors from the same atoms and list; each run is summed as
    // in the first direct_sum, with form[run_index] in place of a form factor computed on the
    // spot.
    const double* temperature = factors.temperature.data() + r * factors.distinct;
    const double* form = factors.form.data() + r * factors.runs;
    const double h0 = h[0], h1 = h[1], h2 = h[2];
    const CycleSteps& steps = cycle_steps();
    double a = 0.0, b = 0.0;
    for (std::size_t run_index = 0; run_index < atoms.runs.size(); ++run_index) {
        const SummedAtoms::Run& run = atoms.runs[run_index];
        double ra = 0.0, rb = 0.0;
        for (std::size_t i = run.first; i < run.last; ++i) {
            double c = 0.0, s = 0.0;
            cos_sin_of_cycles(h0 * atoms.x[i] + h1 * atoms.y[i] + h2 * atoms.z[i], steps, c, s);
            const double t = temperature[static_cast<std::size_t>(atoms.b_index[i])];
            ra += t * c;
            rb += t * s;
        }
        a += form[run_index] * ra;
        b += form[run_index] * rb;
    }
    return {a, b};
}

/// The same sum with the sine, cosine and exponential from the tables.
std::array<double, 2> table_sum(const attype& types, const luktbl& t, std::span<const WorkAtom> atoms,
                                const Hkl& h, double s2) {
    // Scaling by 720 puts the exponents in the exponential table's units, and 3600 per cycle turns
    // h.x into table steps.
    const double q = s2 / 4.0 * 720.0;
    const double hv[3] = {h[0] * 3600.0, h[1] * 3600.0, h[2] * 3600.0};
    double a = 0.0, b = 0.0, f = 0.0;
    int previous = -1;
    for (const WorkAtom& atom : atoms) {
        if (atom.type <= 0) continue;
        // The form factor is recomputed whenever the type changes, so atoms sorted by type compute
        // it once per type; a Gaussian term whose exponent runs off the table is left out of f.
        if (atom.type != previous) {
            const auto& c = types.coefficients[static_cast<std::size_t>(atom.type - 1)];
            f = c[8];
            for (int j = 0; j < 4; ++j) {
                if (const auto e = table_exponential(t, c[static_cast<std::size_t>(2 * j + 1)] * q)) {
                    f += c[static_cast<std::size_t>(2 * j)] * *e;
                }
            }
            previous = atom.type;
        }
        const double x = atom.b * q;
        double temperature = 0.0;
        if (x >= 0.0) {
            const auto e = table_exponential(t, x);
            // An atom whose temperature exponent runs off the table contributes nothing to this
            // index.
            if (!e) continue;
            temperature = *e;
        } else {
            temperature = std::exp(-x / 720.0);  // no table entry for a negative exponent
        }
        const double p = hv[0] * atom.x[0] + hv[1] * atom.x[1] + hv[2] * atom.x[2];
        const auto cs = table_cos_sin(t, p);
        a += f * temperature * cs[0];
        b += f * temperature * cs[1];
    }
    return {a, b};
}


namespace {

void clear_pairs(CalculatedPairs& pairs, std::size_t first, std::size_t count) {
    std::fill(pairs.begin() + static_cast<std::ptrdiff_t>(first), pairs.begin() + static_cast<std::ptrdiff_t>(first + count),
              CalculatedPair{});
}

}  // namespace

void atmexp(State& state, WorkAtoms& atoms, int& n, int k) {
    // With no atoms, both the list and n are left unchanged.
    if (n < 1) {
        static const Format warning("(' ATMEXP> *Warning* ','No atoms available for ','expansion')");
        warning.write(state.terminal);
        return;
    }
    const spgcym& symmetry = state.spgcym;
    // With k = 0 every operator is applied: 100 atoms and 4 operators make 400. A single operator
    // k keeps the n originals and writes their images behind them, 2n in all.
    const long long total = k == 0 ? static_cast<long long>(n) * symmetry.nsym : 2LL * n;
    if (total > max_work_atoms) {
        static const Format message(
            "(' ATMEXP> *Fatal* ','Number of atoms exceeded the ','maximum of ',i6,/,' PROGRAM ABORT')");
        fatal(message, {max_work_atoms});
    }
    // Each image is R x + t/12 in fractional coordinates, with B and type copied from the atom.
    const auto image = [&symmetry](const WorkAtom& atom, int op) {
        const IntegerMatrix3& r = symmetry.irot[static_cast<std::size_t>(op - 1)];
        const Twelfths& t = symmetry.itrn[static_cast<std::size_t>(op - 1)];
        WorkAtom out = atom;
        for (int i = 1; i <= 3; ++i) {
            double sum = t[static_cast<std::size_t>(i - 1)] / 12.0;
            for (int j = 1; j <= 3; ++j) sum += foundations::at(r, i, j) * static_cast<double>(atom.x[static_cast<std::size_t>(j - 1)]);
            out.x[static_cast<std::size_t>(i - 1)] = static_cast<real>(sum);
        }
        return out;
    };
    // The list only grows, so entries past total left by an earlier call stay in place.
    atoms.resize(static_cast<std::size_t>(std::max<long long>(total, static_cast<long long>(atoms.size()))));
    if (k == 0) {
        // Operators run from last to first so that block 0, which holds the originals, is
        // overwritten last, by operator 1, each atom only after its own image is formed; every
        // other block is built from originals that are still intact.
        for (int op = symmetry.nsym; op >= 1; --op) {
            for (int a = 0; a < n; ++a) {
                atoms[static_cast<std::size_t>((op - 1) * n + a)] = image(atoms[static_cast<std::size_t>(a)], op);
            }
        }
        n = static_cast<int>(total);
    } else {
        // n is left unchanged, so a later call with another k overwrites the same block n..2n-1,
        // which dirsum reads from offset n.
        for (int a = 0; a < n; ++a) atoms[static_cast<std::size_t>(n + a)] = image(atoms[static_cast<std::size_t>(a)], k);
    }
}

void atmsrt(WorkAtoms& atoms, int n) {
    // The stable sort keeps file order within each type and puts each type in one block, which
    // gives SummedAtoms one run per type and lets table_sum form each form factor once.
    std::stable_sort(atoms.begin(), atoms.begin() + n,
                     [](const WorkAtom& x, const WorkAtom& y) { return x.type < y.type; });
}

namespace {

const Format& table_line() {
    static const Format line("(' DIRSUM> ','The sin, cos and exp functions are ','obtained by table lookup')");
    return line;
}

const Format& count_line() {
    static const Format line("(' DIRSUM> ',a,2x,i6,a,2x,i6,a)");
    return line;
}

}  // namespace

void write_dirsum_lines(std::ostream& terminal, bool tables, int nref, int atoms) {
    if (tables) table_line().write(terminal);
    count_line().write(terminal, {"Number  of reflections ", nref, ". Number of atoms ", atoms, "."});
    // Prints the same lines dirsum prints, with one progress line for each full thousand
    // reflections.
    for (int i = 1000; i <= nref; i += 1000) count_line().write(terminal, {"Working on reflection #", i});
}

void dirsum(State& state, const WorkAtoms& atoms, int n, int k) {
    const bool tabl = state.cntrol.tabl != 0;
    if (tabl) {
        // The tables are filled here only on first use; sfcalc refills them on each of its calls
        // when tabl is set.
        if (!state.luktbl.filled) tables(state.luktbl);
        table_line().write(state.terminal);
    }
    const Format& counts = count_line();
    const int nref = state.obsdat.nref;
    counts.write(state.terminal, {"Number  of reflections ", nref, ". Number of atoms ", n, "."});
    state.caldat.allocate();

    const ListEntries entries = list_entries(state);
    // For k = 0 the n expanded atoms start at 0; for an operator k, atmexp placed its n images at
    // n..2n-1.
    const std::span<const WorkAtom> summed(atoms.data() + (k == 0 ? 0 : n), static_cast<std::size_t>(n));
    std::vector<std::array<double, 2>> sums(static_cast<std::size_t>(nref));
    const attype& types = state.attype;
    const luktbl& t = state.luktbl;
    const SummedAtoms laid_out(summed);
    // One scratch vector per worker, indexed by the worker number parallel_for passes, so workers
    // do not share the per-B temperatures.
    std::vector<std::vector<double>> temperature(static_cast<std::size_t>(std::max(state.threads, 1)),
                                                 std::vector<double>(laid_out.distinct_b.size()));
    foundations::parallel_for(
        nref, foundations::ParallelLoop{state.threads, 50},
        [&](std::int64_t first, std::int64_t last, int worker) {
            for (std::int64_t i = first; i < last; ++i) {
                const auto u = static_cast<std::size_t>(i);
                sums[u] = tabl ? table_sum(types, t, summed, entries.hkl[u], entries.s2[u])
                               : direct_sum(types, laid_out, entries.hkl[u], entries.s2[u],
                                            temperature[static_cast<std::size_t>(worker)]);
            }
        },
        [&](std::int64_t first, std::int64_t last) {
            // Prints one line for each multiple of 1000 among the block's 1-based reflection
            // numbers first+1..last.
            for (std::int64_t i = first + 1; i <= last; ++i) {
                if (i % 1000 == 0) counts.write(state.terminal, {"Working on reflection #", static_cast<int>(i)});
            }
        });
    // The sums are added, not stored, so the caller clears the target pairs first; sfcalc does
    // this before each T and R pass.
    for (int i = 0; i < nref; ++i) {
        CalculatedPair& pair = k == 0 ? state.caldat.fixed[static_cast<std::size_t>(i)]
                                      : state.caldat.per_operator[pair_slot(state, k, i)];
        pair.a = static_cast<real>(pair.a + sums[static_cast<std::size_t>(i)][0]);
        pair.b = static_cast<real>(pair.b + sums[static_cast<std::size_t>(i)][1]);
    }
}

DensityGrid choose_density_grid(std::array<int, 3> largest_index, int laue, real dmin) {
    // Signs do not matter for the grid size. For laue values 5-10 and 15, h and k take their
    // common largest; for 11-14, all three axes do.
    for (int& index : largest_index) index = std::abs(index);
    if ((laue >= 5 && laue <= 10) || laue == 15) {
        largest_index[0] = largest_index[1] = std::max(largest_index[0], largest_index[1]);
    } else if (laue >= 11 && laue <= 14) {
        largest_index.fill(std::max({largest_index[0], largest_index[1], largest_index[2]}));
    }
    DensityGrid choice;
    // With dmin = 2.5, binc = 0.5 exp(2.6) + 2 = 8.73.
    choice.binc = static_cast<real>(0.5 * std::exp(static_cast<double>(dmin) + 0.1) + 2.0);
    int factor = 30;
    for (;;) {
        foundations::fft3do& g = choice.grid;
        g.nx = foundations::grid_axis_points(largest_index[0], factor);
        g.ny = foundations::grid_axis_points(largest_index[1], factor);
        g.nz = foundations::grid_axis_points(largest_index[2], factor);
        g.hmax = largest_index[0];
        g.kmax = largest_index[1];
        g.lmax = largest_index[2];
        const long long points = static_cast<long long>(g.nx) * g.ny * g.nz;
        // At most three sizes are tried, with factors 30, 25 and 21, and binc grows by 10 after
        // each refusal; a grid still too large at factor 21 ends the run, reporting half its
        // points.
        if (points <= max_density_points) return choice;
        if (factor > 25) {
            factor = 25;
        } else if (factor > 22) {
            factor = 21;
        } else {
            static const Format message(
                "(' FFTSUM> *Fatal* ','Program array size not big enough',/,' FFTSUM> ',"
                "'Re-compile program with larger MAXGRD [',i7,'] or use direct summation')");
            fatal(message, {points / 2});
        }
        choice.binc += 10.0f;
    }
}

AtomDensity atom_density(const attype& types, const WorkAtom& atom, real binc) {
    AtomDensity d;
    const auto& c = types.coefficients[static_cast<std::size_t>(atom.type - 1)];
    const double beff = static_cast<double>(atom.b) + binc;
    const double pi = std::numbers::pi;
    for (int j = 0; j < 5; ++j) {
        const double a = j < 4 ? c[static_cast<std::size_t>(2 * j)] : c[8];
        const double width = (j < 4 ? c[static_cast<std::size_t>(2 * j + 1)] : 0.0) + beff;
        if (width <= 0.0) continue;  // a term that cannot be widened into a density
        // Each Gaussian a exp(-w s2/4) of the widened form factor becomes a (4 pi / w)^1.5 exp(-4
        // pi^2 r^2 / w) in real space; the constant term takes only beff as its width.
        d.amplitude[static_cast<std::size_t>(j)] = a * std::pow(4.0 * pi / width, 1.5);
        d.exponent[static_cast<std::size_t>(j)] = 4.0 * pi * pi / width;
    }
    const auto rho = [&d](double r2) {
        double sum = 0.0;
        for (std::size_t j = 0; j < 5; ++j) sum += d.amplitude[j] * std::exp(-d.exponent[j] * r2);
        return sum;
    };
    const double peak = rho(0.0);
    // The radius is the first multiple of 0.3 up to 30 at which the density is no longer positive
    // or has fallen below 1/500 of its peak, or 30 if none does.
    d.radius = 30.0;
    for (int j = 1; j <= 100; ++j) {
        const double r = 0.3 * j;
        const double value = rho(r * r);
        if (value <= 0.0 || peak / value > 500.0) {
            d.radius = r;
            break;
        }
    }
    return d;
}

void atmrho(const celdim& cells, const foundations::fft3do& grid, const WorkAtom& atom, const AtomDensity& density,
            std::span<real> values, int first_plane, int last_plane) {
    const std::array<int, 3> n{grid.nx, grid.ny, grid.nz};
    std::array<long long, 3> low{}, high{};
    for (std::size_t axis = 0; axis < 3; ++axis) {
        const double centre = static_cast<double>(atom.x[axis]) * n[axis];
        // Per axis, the box spans the radius times the reciprocal length, in grid points, rounded
        // to the nearest point and left unwrapped.
        const double extent = density.radius * cells.rcell[axis] * n[axis];
        low[axis] = std::llround(centre - extent);
        high[axis] = std::llround(centre + extent);
    }
    // Direct metric in double: a^2, b^2, c^2, 2bc cos alpha, 2ac cos beta, 2ab cos gamma.
    const auto& cell = cells.cell;
    const double radians = std::numbers::pi / 180.0;
    const double m0 = static_cast<double>(cell[0]) * cell[0], m1 = static_cast<double>(cell[1]) * cell[1],
                 m2 = static_cast<double>(cell[2]) * cell[2];
    const double m3 = 2.0 * cell[1] * cell[2] * (cell[3] == 90.0f ? 0.0 : std::cos(cell[3] * radians));
    const double m4 = 2.0 * cell[0] * cell[2] * (cell[4] == 90.0f ? 0.0 : std::cos(cell[4] * radians));
    const double m5 = 2.0 * cell[0] * cell[1] * (cell[5] == 90.0f ? 0.0 : std::cos(cell[5] * radians));
    const double r2max = density.radius * density.radius;
    const auto wrap = [](long long v, int size) {
        long long w = v % size;
        return static_cast<std::size_t>(w < 0 ? w + size : w);
    };
    for (int plane = first_plane; plane < last_plane; ++plane) {
        // The unwrapped z of the box that fall on this plane.
        long long z = low[2] + ((plane - low[2]) % n[2] + n[2]) % n[2];
        for (; z <= high[2]; z += n[2]) {
            const double dz = static_cast<double>(z) / n[2] - atom.x[2];
            const std::size_t zoffset = static_cast<std::size_t>(plane) * static_cast<std::size_t>(n[1]);
            for (long long y = low[1]; y <= high[1]; ++y) {
                const double dy = static_cast<double>(y) / n[1] - atom.x[1];
                const std::size_t row = (zoffset + wrap(y, n[1])) * static_cast<std::size_t>(n[0]);
                // The squared distance is m0 dx^2 + m1 dy^2 + m2 dz^2 + m3 dy dz + m4 dx dz + m5
                // dx dy; the terms without dx are formed once per row.
                const double partial = m1 * dy * dy + m2 * dz * dz + m3 * dy * dz;
                for (long long x = low[0]; x <= high[0]; ++x) {
                    const double dx = static_cast<double>(x) / n[0] - atom.x[0];
                    const double d2 = partial + m0 * dx * dx + m4 * dx * dz + m5 * dx * dy;
                    if (d2 > r2max) continue;
                    double rho = 0.0;
                    for (std::size_t j = 0; j < 5; ++j) rho += density.amplitude[j] * std::exp(-density.exponent[j] * d2);
                    // Values are interleaved complex numbers, and only real parts are added to.
                    // Only planes first_plane..last_plane-1 are written, so threads given disjoint
                    // plane ranges never write the same value.
                    values[2 * (row + wrap(x, n[0]))] += static_cast<real>(rho);
                }
            }
        }
    }
}

namespace {

/// Density points one thread of fftsum fills at least: below it, starting the thread costs more
/// than the thread saves.
constexpr double density_points_per_thread = 100000.0;

/// The threads fftsum fills the density planes on: the run's threads, fewer when the atoms' boxes
/// hold too few points to keep them all busy.
int density_threads(const State& state, const foundations::fft3do& grid, const WorkAtoms& atoms,
                    const std::vector<AtomDensity>& densities) {
    const std::array<int, 3> n{grid.nx, grid.ny, grid.nz};
    double points = 0.0;
    for (std::size_t a = 0; a < atoms.size(); ++a) {
        if (atoms[a].type <= 0) continue;
        double box = 1.0;
        for (std::size_t axis = 0; axis < 3; ++axis) {
            // Each atom's box counts 2 r a* n + 1 points per axis; 250000 points in all give 2
            // threads, never fewer than 1 nor more than the run's threads.
            box *= 2.0 * densities[a].radius * state.celdim.rcell[axis] * n[axis] + 1.0;
        }
        points += box;
    }
    const double wanted = std::floor(points / density_points_per_thread);
    return static_cast<int>(std::clamp(wanted, 1.0, static_cast<double>(std::max(state.threads, 1))));
}

/// Grid points one thread of the density's transform takes at least.
constexpr std::int64_t transform_points_per_thread = 131072;

/// The threads the density's transform runs on: the run's threads, fewer for a small grid.
int transform_threads(const State& state, const foundations::fft3do& grid) {
    const std::int64_t points = static_cast<std::int64_t>(grid.nx) * grid.ny * grid.nz;
    // A 64 x 64 x 64 grid of 262144 points gets 2 threads.
    return static_cast<int>(std::clamp<std::int64_t>(points / transform_points_per_thread, 1, std::max(state.threads, 1)));
}

}  // namespace

void fftsum(State& state, int imode) {
    const spgcym& symmetry = state.spgcym;
    const obsdat& data = state.obsdat;
    const int nref = data.nref;
    state.caldat.allocate();
    const ListEntries entries = list_entries(state);
    const int repeat = state.tfrftf.repeat_switch;
    // The largest index per axis the transform is read at: every rotated index a copy needs.
    std::array<int, 3> read{};
    // Each copy's term is read at h R_k, so the grid must reach the largest rotated component on
    // each axis, not just the list's own.
    for (const auto& h : entries.hkl) {
        for (int k = 1; k <= symmetry.nsym; ++k) {
            const Hkl r = rotated_index(symmetry.irot[static_cast<std::size_t>(k - 1)], h);
            for (std::size_t axis = 0; axis < 3; ++axis) read[axis] = std::max(read[axis], std::abs(r[axis]));
        }
    }
    // With repeat_switch 1, the grid, its maxima and binc kept from an earlier call are reused
    // unchanged.
    if (repeat != 1) {
        // The largest index per axis: the list's extremes and every index read, so that no index
        // the transform is read at folds onto another.
        std::array<int, 3> largest{std::max(std::abs(data.hklmm[0]), std::abs(data.hklmm[1])),
                                   std::max(std::abs(data.hklmm[2]), std::abs(data.hklmm[3])),
                                   std::max(std::abs(data.hklmm[4]), std::abs(data.hklmm[5]))};
        for (std::size_t axis = 0; axis < 3; ++axis) largest[axis] = std::max(largest[axis], read[axis]);
        const DensityGrid choice = choose_density_grid(largest, symmetry.laue, data.dmin);
        state.fft3do.grid = choice.grid;
        state.fft3do.maxima_copy = {choice.grid.hmax, choice.grid.kmax, choice.grid.lmax};
        state.corman.fftinc = choice.binc;
    }
    const foundations::fft3do& grid = state.fft3do.grid;
    const real binc = state.corman.fftinc;
    static const Format grid_line("(' FFTSUM> ','Number of grid points in the electron ','density map ',3i4)");
    grid_line.write(state.terminal, {grid.nx, grid.ny, grid.nz});
    if (repeat == 0) {
        static const Format b_line("(' FFTSUM> ','Atomic B values increased by',f6.1,' for the FFT calculation')");
        b_line.write(state.terminal, {binc});
    }

    const WorkAtoms atoms = gathered_atoms(state, imode == 0 ? 'T' : 'R');
    std::vector<AtomDensity> densities(atoms.size());
    for (std::size_t a = 0; a < atoms.size(); ++a) {
        if (atoms[a].type > 0) densities[a] = atom_density(state.attype, atoms[a], binc);
    }
    const std::size_t points = static_cast<std::size_t>(grid.nx) * grid.ny * grid.nz;
    // The run's (or the worker's) grid, kept from one orientation to the next; new elements are left
    // unset, as every plane is cleared below.
    auto& values = state.density_space.values;
    // Two reals per point hold the complex values the transform works on.
    values.resize(2 * points);
    // Planes along z are cleared and filled side by side (each cleared as it is filled, while it
    // is at hand); each point sums its atoms in their order. A small model on a small grid is done
    // sooner on fewer threads than starting all of them costs.
    const std::size_t plane = 2 * static_cast<std::size_t>(grid.nx) * static_cast<std::size_t>(grid.ny);
    foundations::parallel_for(grid.nz, foundations::ParallelLoop{density_threads(state, grid, atoms, densities), 1},
                              [&](std::int64_t first, std::int64_t last, int) {
                                  // Each worker clears exactly its own planes, and atmrho then
                                  // writes only those planes, so no two workers touch the same
                                  // value.
                                  std::fill(values.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(first) * plane),
                                            values.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(last) * plane), 0.0f);
                                  for (std::size_t a = 0; a < atoms.size(); ++a) {
                                      if (atoms[a].type <= 0) continue;
                                      atmrho(state.celdim, grid, atoms[a], densities[a], values, static_cast<int>(first),
                                             static_cast<int>(last));
                                  }
                              });
    // Only the terms read need the transform's last passes: those within the grid's largest
    // indices when every index read lies within them (a grid kept from an earlier list may not
    // cover the list; then every term is made).
    foundations::TransformScope scope;
    scope.within_maxima = read[0] <= grid.hmax && read[1] <= grid.kmax;
    scope.threads = transform_threads(state, grid);
    foundations::fft3di(values, state.density_space.plan_for(grid), scope);

    // V/N turns the sum over grid points into the integral over the cell.
    const double scale = static_cast<double>(state.celdim.volume) / static_cast<double>(points);
    const auto p1_term = [&](const Hkl& h, double g) {
        const std::size_t at = foundations::complex_grid_offset(grid, h[0], h[1], h[2]);
        return std::array<double, 2>{g * values[at], -g * values[at + 1]};
    };
    const auto copy_term = [&](const Hkl& h, double g, int k) {
        const auto f = p1_term(rotated_index(symmetry.irot[static_cast<std::size_t>(k - 1)], h), g);
        const auto shift = twelfths_phase(h, symmetry.itrn[static_cast<std::size_t>(k - 1)]);
        // The rotated term is multiplied by exp(2 pi i h.t_k), the phase of the operator's
        // translation.
        return std::array<double, 2>{f[0] * shift[0] - f[1] * shift[1], f[0] * shift[1] + f[1] * shift[0]};
    };
    for (int i = 0; i < nref; ++i) {
        const auto u = static_cast<std::size_t>(i);
        // exp(binc s2/4) undoes the widening by binc: with binc = 10 and s2 = 0.16 it is exp(0.4)
        // = 1.49.
        const double g = scale * std::exp(binc * entries.s2[u] / 4.0);
        // The T pass sums all operators and adds the total to the fixed pair; the R pass stores
        // each used operator's term, replacing its slot.
        if (imode == 0) {
            double a = 0.0, b = 0.0;
            for (int k = 1; k <= symmetry.nsym; ++k) {
                const auto f = copy_term(entries.hkl[u], g, k);
                a += f[0];
                b += f[1];
            }
            CalculatedPair& pair = state.caldat.fixed[u];
            pair.a = static_cast<real>(pair.a + a);
            pair.b = static_cast<real>(pair.b + b);
        } else {
            for (int k = 1; k <= symmetry.nsym; ++k) {
                if (!is_operator_used(state, k)) continue;
                const auto f = copy_term(entries.hkl[u], g, k);
                state.caldat.per_operator[pair_slot(state, k, i)] = {static_cast<real>(f[0]), static_cast<real>(f[1])};
            }
        }
    }
}

void sfcalc(State& state, int doT, int doR) {
    state.caldat.allocate();
    // The tables are refilled on every call with tabl set.
    if (state.cntrol.tabl) tables(state.luktbl);
    const int nref = state.obsdat.nref;
    const bool dire = state.cntrol.dire != 0;
    static const Format direct_line("(' SFCALC> ','Structure factor calculation for ',a,' molecule by direct summation')");
    static const Format fft_line("(' SFCALC> ','Structure factor calculation for ',a,' molecule by fast Fourier transform')");

    if (doT == 1) {
        // The fixed pairs are cleared once, and each T molecule's file terms, direct sums and FFT
        // terms are then added into them.
        clear_pairs(state.caldat.fixed, 0, static_cast<std::size_t>(nref));
        long long gathered = 0;
        for (int m = 1; m <= MAXCOR; ++m) {
            Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(m - 1)];
            if (molecule.molflg != 'T') continue;
            if (has_calculated_file(molecule)) {
                sfread(state, m, 1, 0);
            } else if (molecule.natom == 0) {
                static const Format warning(
                    "(' SFCALC> *Warning* ','No information present for T ','molecule #',i2,'.',/,' SFCALC> ',"
                    "'This molecule ','will be ignored.')");
                warning.write(state.terminal, {m});
                // Marking the molecule U makes later passes skip it.
                molecule.molflg = 'U';
                molecule.natom = 0;
            } else {
                gathered += molecule.natom;
                check_atom_count(gathered);
            }
        }
        // The atoms of all T molecules are summed together in one pass after the loop, and the
        // result is added alongside the file terms read above.
        if (gathered > 0) {
            if (dire) {
                direct_line.write(state.terminal, {"T"});
                WorkAtoms atoms = gathered_atoms(state, 'T');
                int n = static_cast<int>(atoms.size());
                // Expansion by every operator turns the T atoms into all their symmetry copies,
                // which are summed into the fixed pairs.
                atmexp(state, atoms, n, 0);
                atmsrt(atoms, n);
                dirsum(state, atoms, n, 0);
            } else {
                fft_line.write(state.terminal, {"T"});
                fftsum(state, 0);
            }
        }
    }

    if (doR == 1) {
        for (int m = 1; m <= MAXCOR; ++m) {
            const Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(m - 1)];
            if (molecule.molflg != 'R') continue;
            // Each operator's block holds term_limit pairs, so a longer list would run into the
            // next operator's block.
            if (nref > state.obsdat.term_limit) {
                static const Format refused(
                    "(' SFCALC> *Fatal* ','Number of reflections [',i9,'] exceeds the ','per-operator store [',i9,"
                    "']',/,' PROGRAM ABORT')");
                fatal(refused, {nref, state.obsdat.term_limit});
            }
            // Each R molecule clears every operator's pairs before its own terms are written.
            for (int k = 1; k <= state.spgcym.nsym; ++k) {
                clear_pairs(state.caldat.per_operator, pair_slot(state, k, 0), static_cast<std::size_t>(nref));
            }
            if (has_calculated_file(molecule)) {
                sfread(state, m, 0, 1);
            } else if (molecule.natom == 0) {
                static const Format message(
                    "(' SFCALC> *Fatal* ','No information present for R ','molecule #',i2,/,' PROGRAM ABORT')");
                fatal(message, {m});
            } else if (!dire) {
                if (state.tfrftf.repeat_switch != 1) fft_line.write(state.terminal, {"R"});
                fftsum(state, 1);
            } else {
                direct_line.write(state.terminal, {"R"});
                check_atom_count(molecule.natom);
                WorkAtoms atoms;
                for (const Atom& atom : molecule.atoms) atoms.push_back(WorkAtom{atom.xyz, atom.b, atom.type});
                int n = static_cast<int>(atoms.size());
                // The atoms are sorted once. atmexp with an operator k writes the images to
                // n..2n-1 without changing n, so each used operator starts from the sorted
                // originals and dirsum sums that operator's own block.
                atmsrt(atoms, n);
                for (int k = 1; k <= state.spgcym.nsym; ++k) {
                    if (!is_operator_used(state, k)) continue;
                    atmexp(state, atoms, n, k);
                    dirsum(state, atoms, n, k);
                }
            }
        }
    }
}

}  // namespace zu

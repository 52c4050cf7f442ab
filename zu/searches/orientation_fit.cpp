// The orientation fit.
//
// Every orientation is scored from the structure factors of the turned molecule alone, summed
// afresh (never added to those of the orientation before), so that the orientations are
// independent of each other and run side by side: each thread turns and sums in scratch of its own,
// each orientation's scores go to its own grid point, and the summation lines that dirsum would
// write for each orientation are written afterwards, in the order of the visit, by the calling
// thread.
#include "zu/searches/orientation_fit.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/numerics/rotation.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/maps/map_report.hpp"
#include "zu/state/print_file.hpp"
#include "zu/data/search_grid.hpp"
#include "zu/structure_factors/translation_scores.hpp"
#include "zu/searches/translation_search.hpp"

namespace zu {

using foundations::Format;
using foundations::FormatValue;

namespace {

[[noreturn]] void fatal(const Format& message, std::initializer_list<FormatValue> values) {
    foundations::raise_fatal(foundations::FatalKind::terminate, foundations::split_lines(message.render(values)));
}

using AngleRoutine = void (*)(real&, real&, real&, Matrix3&);

/// The angle routine of the fit's angle type and convention; fatal for another.
AngleRoutine angle_routine(const angtip& angles) {
    static const Format convention(
        "(' ROTFIT> *Fatal* ','Unrecognized ',a,' angle ','convention ',a,/,' PROGRAM ABORT')");
    if (angles.srchty == "E") {
        if (angles.eulcon == "ZYZ") return foundations::euler1;
        if (angles.eulcon == "ZXZ") return foundations::euler2;
        fatal(convention, {"Eulerian", angles.eulcon});
    }
    if (angles.srchty == "P") {
        if (angles.polcon == "XZK") return foundations::polar1;
        if (angles.polcon == "XYK") return foundations::polar2;
        fatal(convention, {"Polar", angles.polcon});
    }
    static const Format type("(' ROTFIT> *Fatal* ','Unrecognized search angle type ',a,/,' PROGRAM ABORT')");
    fatal(type, {angles.srchty});
}

void print_matrix(State& state, const char* which, const Matrix3& m) {
    static const Format line("(/,10x,'The ',a,'gonalization matrix (Convention : ',a,')',/,15x,3(3f10.6,4x))");
    std::vector<FormatValue> values{which, state.angtip.orthcd};
    for (int i = 1; i <= 3; ++i)
        for (int j = 1; j <= 3; ++j) values.emplace_back(foundations::at(m, i, j));
    line.write(print_unit(state), values);
}

/// The searched molecule: the highest-numbered one flagged R that has atoms (1-based; 0: none).
int searched_molecule(const State& state) {
    for (int m = MAXCOR; m >= 1; --m) {
        const Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(m - 1)];
        if (molecule.molflg == 'R' && molecule.natom > 0) return m;
    }
    return 0;
}

/// What each thread works in, allocated before the loop: the turned atoms, their layout for the
/// summation, the temperature factors of one reflection, and Fc and Ic of every term.
struct Scratch {
    WorkAtoms turned;
    SummedAtoms laid_out;
    std::vector<double> temperature;
    std::vector<double> fc, ic;
};

}  // namespace

Matrix3 orientation_matrix(const angtip& angles, real angle1, real angle2, real angle3) {
    Matrix3 r{};
    angle_routine(angles)(angle1, angle2, angle3, r);
    return r;
}

void molrot(std::span<const Atom> atoms, const Fractional& centre, const Matrix3& matrix, WorkAtoms& work) {
    if (work.size() < atoms.size()) work.resize(atoms.size());
    for (std::size_t a = 0; a < atoms.size(); ++a) {
        const Atom& atom = atoms[a];
        WorkAtom& out = work[a];
        for (int i = 1; i <= 3; ++i) {
            double sum = centre[static_cast<std::size_t>(i - 1)];
            for (int j = 1; j <= 3; ++j)
                sum += static_cast<double>(foundations::at(matrix, i, j)) * atom.xyz[static_cast<std::size_t>(j - 1)];
            out.x[static_cast<std::size_t>(i - 1)] = static_cast<real>(sum);
        }
        out.b = atom.b;
        out.type = atom.type;
    }
}

void molrot(const State& state, int m, const Matrix3& matrix, WorkAtoms& work) {
    const Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(m - 1)];
    if (molecule.atoms.empty()) return;
    const Fractional centre{molecule.molcen[0], molecule.molcen[1], molecule.molcen[2]};
    molrot(molecule.atoms, centre, matrix, work);
}

bool grid_fits_above_atoms(std::int64_t points, int atoms) { return points + 2LL * atoms <= MAXGRD; }

void rotfit(State& state) {
    const int m = searched_molecule(state);
    if (m == 0) {
        static const Format none("(' ROTFIT> *Fatal* ','No molecule with R flag found',/,' PROGRAM ABORT')");
        fatal(none, {});
    }
    const Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(m - 1)];
    const int n = molecule.natom;

    cklmts(state, 1);
    gtomdm(state, 1);
    print_matrix(state, "ortho", state.celdim.corth);
    print_matrix(state, "de-ortho", state.celdim.cdeorth);

    // The scores of the grid lie above the turned atoms in the work area: a grid that does not fit
    // there is refused before any orientation is scored.
    const slimtz& limits = state.slimtz;
    const std::array<int, 3> points = limits.ngrid;
    const std::int64_t total = static_cast<std::int64_t>(points[0]) * points[1] * points[2];
    if (!grid_fits_above_atoms(total, n)) {
        static const Format too_large("(' ROTFIT> *Fatal* ','Grid position exceeded maximum',/,' PROGRAM ABORT')");
        fatal(too_large, {});
    }
    const AngleRoutine routine = angle_routine(state.angtip);
    const bool tabl = state.cntrol.tabl != 0;
    if (tabl) tables(state.luktbl);

    // The molecule's atoms ordered by scattering type (each type's form factor then comes once per
    // reflection); `unturned` gives every thread's work atoms their types and B values, and the
    // positions are set afresh for each orientation.
    std::vector<Atom> atoms = molecule.atoms;
    std::stable_sort(atoms.begin(), atoms.end(), [](const Atom& x, const Atom& y) { return x.type < y.type; });
    const Fractional centre{molecule.molcen[0], molecule.molcen[1], molecule.molcen[2]};
    WorkAtoms unturned;
    molrot(atoms, centre, foundations::identity_matrix, unturned);

    const ListEntries entries = list_entries(state);
    const auto count = entries.hkl.size();
    const ObservedLargeTerms observed = observed_large_terms(state);
    const ObservedSums sums = observed_sums(observed);
    const ScoreFunctions functions = requested_functions(state.cntrol);
    const std::array<bool, 4> wanted{functions.f1f1, functions.f2f2, functions.fofc, functions.ioic};
    const Matrix3 orth = state.celdim.corth;
    const Matrix3 deorth = state.celdim.cdeorth;
    const attype& types = state.attype;
    const luktbl& lookup = state.luktbl;

    // The temperature and form factors of every reflection are the same for every orientation:
    // formed once when they take no more than 256 MB, else per reflection and orientation.
    const SummedAtoms layout(unturned);
    const double factor_bytes =
        8.0 * static_cast<double>(count) * static_cast<double>(layout.distinct_b.size() + layout.runs.size());
    const bool cached = !tabl && factor_bytes <= 256.0 * 1024 * 1024;
    const SummationFactors factors = cached ? summation_factors(types, layout, entries) : SummationFactors{};

    const foundations::ParallelLoop loop{std::max(state.threads, 1), 1};
    const int threads = foundations::parallel_workers(total, loop);
    std::vector<Scratch> scratch;
    scratch.reserve(static_cast<std::size_t>(threads));
    for (int t = 0; t < threads; ++t) {
        Scratch s{unturned, SummedAtoms(unturned), {}, {}, {}};
        s.temperature.resize(s.laid_out.distinct_b.size());
        s.fc.resize(count);
        s.ic.resize(count);
        scratch.push_back(std::move(s));
    }

    std::vector<real> map(static_cast<std::size_t>(4 * total), 0.0f);
    // The orientations are visited with angle 1 outermost and angle 3 innermost.
    const auto score = [&](std::int64_t first, std::int64_t last, int worker) {
        Scratch& own = scratch[static_cast<std::size_t>(worker)];
        for (std::int64_t q = first; q < last; ++q) {
            const std::int64_t i = q / (static_cast<std::int64_t>(points[1]) * points[2]);
            const std::int64_t j = (q / points[2]) % points[1];
            const std::int64_t k = q % points[2];
            real angle1 = limits.slim[0][0] + static_cast<real>(i) * limits.slim[0][2];
            real angle2 = limits.slim[1][0] + static_cast<real>(j) * limits.slim[1][2];
            real angle3 = limits.slim[2][0] + static_cast<real>(k) * limits.slim[2][2];
            Matrix3 r{}, turned_orth{}, matrix{};
            routine(angle1, angle2, angle3, r);
            foundations::matmpy(r, orth, turned_orth);
            foundations::matmpy(deorth, turned_orth, matrix);
            molrot(atoms, centre, matrix, own.turned);
            if (!tabl) own.laid_out.set_positions(own.turned);
            const std::span<const WorkAtom> summed(own.turned.data(), static_cast<std::size_t>(n));
            for (std::size_t r_index = 0; r_index < count; ++r_index) {
                const auto f = tabl     ? table_sum(types, lookup, summed, entries.hkl[r_index], entries.s2[r_index])
                               : cached ? direct_sum(own.laid_out, factors, r_index, entries.hkl[r_index])
                                        : direct_sum(types, own.laid_out, entries.hkl[r_index], entries.s2[r_index],
                                                     own.temperature);
                // The terms as the store holds them, in single precision, from cleared pairs.
                const double a = static_cast<real>(f[0]), b = static_cast<real>(f[1]);
                own.ic[r_index] = a * a + b * b;
                own.fc[r_index] = std::sqrt(own.ic[r_index]);
            }
            TranslationScores scores;
            gtccrf(observed, sums, own.fc, own.ic, functions, scores);
            const auto slot = static_cast<std::size_t>(4 * (i + points[0] * (j + static_cast<std::int64_t>(points[1]) * k)));
            if (wanted[0]) map[slot] = scores.ccf;
            if (wanted[1]) map[slot + 1] = scores.cci;
            if (wanted[2]) map[slot + 2] = scores.rf;
            if (wanted[3]) map[slot + 3] = scores.ri;
        }
    };
    const int nref = state.obsdat.nref;
    const auto summed_lines = [&](std::int64_t first, std::int64_t last) {
        for (std::int64_t q = first; q < last; ++q) write_dirsum_lines(state.terminal, tabl, nref, n);
    };
    foundations::parallel_for(total, loop, score, summed_lines);

    bool reported = false;
    for (int f = 1; f <= 4; ++f)
        if (wanted[static_cast<std::size_t>(f - 1)] && output(state, f, map)) reported = true;
    if (!reported) foundations::raise_fatal(foundations::FatalKind::terminate, {});
}

}  // namespace zu

// The rotation-function-driven translation search (FUNC RFMA, RFPE, RFPC) as a whole: the
// set-up's listing, the representative atoms and the packing test, the merging of equivalent
// solutions, the progress lines and the final report. The searches of the orientations are in
// rotation_search_workers.cpp, the readers of the peak file and the refined models in
// rotation_search_inputs.cpp.
#include "zu/searches/rotation_search.hpp"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <ostream>

#include "foundations/numerics/matrix.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/numerics/rotation.hpp"
#include "foundations/text/command_line.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/run_files.hpp"
#include "zu/structure_factors/calculated_terms.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/commands/command_words.hpp"
#include "zu/searches/fourier_translation.hpp"
#include "zu/models/model_files.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/packing/packing.hpp"
#include "zu/state/print_file.hpp"
#include "zu/searches/rotation_search_parts.hpp"
#include "zu/maps/rotation_map.hpp"
#include "zu/data/search_grid.hpp"
#include "zu/structure_factors/structure_factors.hpp"

namespace zu {

using foundations::FatalKind;
using foundations::Format;
using foundations::FormatValue;
using namespace rotation_search_parts;

namespace rotation_search_parts {

// Renders the message with its values, splits the text into lines and raises a terminating fatal
// error with them, so no caller continues after it.
void fatal(const Format& message, std::initializer_list<FormatValue> values) {
    foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render(values)));
}

// The product m v, row i of m dotted with v, summed in double and stored as real; list_set_up uses
// it with the de-orthogonalisation matrix to turn an orthogonal Angstrom centre into fractions.
Fractional times(const Matrix3& m, const Fractional& v) {
    Fractional r{};
    for (int i = 1; i <= 3; ++i) {
        double sum = 0.0;
        for (int j = 1; j <= 3; ++j) sum += static_cast<double>(foundations::at(m, i, j)) * v[static_cast<std::size_t>(j - 1)];
        r[static_cast<std::size_t>(i - 1)] = static_cast<real>(sum);
    }
    return r;
}

}  // namespace rotation_search_parts

namespace {

// Key 2 names the R factor, key 3 the difference map peak, and any other key the correlation
// coefficient, matching the choice made by solution_key.
const char* sort_name(int key) {
    return key == 2 ? "R factor" : key == 3 ? "difference map peak" : "correlation coefficient";
}

// Lists the first five rows of the search as they stand. A row with cc below -999 is empty or was
// merged away (rfmerg sets -1.0e20), so it is skipped, but its place number is still counted. R is
// printed as 100 - r, and the difference value only with the DIFF switch, else 0.
void write_top_five(State& state, const RotationSearch& search) {
    static const Format head("(' RFTFUN> ','The current top 5 solutions')");
    head.write(state.terminal);
    static const Format line("(' RFTFUN> ',i2,3f7.1,2x,3f7.3,3f7.2,i3,i4,i7)");
    const bool diff = state.cntrol.diff != 0;
    for (std::size_t i = 0; i < 5; ++i) {
        const SolutionRow& row = search.rows[i];
        if (row.cc < -999.0f) continue;
        const auto code = decode_solution(row.code);
        line.write(state.terminal, {static_cast<int>(i + 1), row.angles[0], row.angles[1], row.angles[2],
                                    row.translation[0], row.translation[1], row.translation[2], row.cc,
                                    100.0f - row.r, diff ? row.d : 0.0f, static_cast<int>(row.contacts), code[0],
                                    code[1]});
    }
}

// The final listing: at most npklst rows of the compacted, ordered list. Refined models get a
// table with one model number in place of the rotation; all other sources get the three angles and
// both decoded numbers.
void write_report(State& state, const RotationSearch& search, int count) {
    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format head(
        "(/,5x,'Translation search results based on supplied ','rotation function information --',//)");
    head.write(print);
    static const Format counts(
        "(10x,'Number of possible solutions examined ',i8,//,10x,'Number of possible solutions rejected by ',"
        "'packing',i8,' (',f5.1,'%)',/)");
    counts.write(print, {static_cast<int>(search.examined), static_cast<int>(search.rejected), rejected_percent(search)});
    const int listed = std::min(count, state.slimtz.npklst);
    static const Format total(
        "(10x,'Total number of solutions found ',i3,//,10x,'Listing of the top ',i3,' solutions',//)");
    total.write(print, {count, listed});
    const bool diff = state.cntrol.diff != 0;
    // For refined models the first angle slot of a row is printed, truncated, as the model's
    // number, and only the first decoded number (the TF number) is shown.
    if (search.source == OrientationSource::refined_models) {
        static const Format table_head(
            "(15x,'No.','  Mol.',9x,'T r a n s l a t i o n ',4x,'    C.C.',5x,'R  ','   Diff.','  Contact',2x,"
            "'TF No.')");
        table_head.write(print);
        static const Format row_line("(15x,i3,i5,3x,3f10.3,3x,3f8.2,i6,i9)");
        for (int i = 0; i < listed; ++i) {
            const SolutionRow& row = search.rows[static_cast<std::size_t>(i)];
            const auto code = decode_solution(row.code);
            row_line.write(print, {i + 1, static_cast<int>(row.angles[0]), row.translation[0], row.translation[1],
                                   row.translation[2], row.cc, 100.0f - row.r, diff ? row.d : 0.0f,
                                   static_cast<int>(row.contacts), code[0]});
        }
        return;
    }
    static const Format table_head(
        "(15x,'No.',10x,'R o t a t i o n ',17x,'T r a n s l a t i o n ',4x,'    C.C.',5x,'R  ','   Diff.',"
        "'  Contact',2x,'TF No.',2x,'RF No.')");
    table_head.write(print);
    static const Format row_line("(15x,i3,3x,3f10.3,3x,3f10.3,3x,3f8.2,i6,i9,i7)");
    for (int i = 0; i < listed; ++i) {
        const SolutionRow& row = search.rows[static_cast<std::size_t>(i)];
        const auto code = decode_solution(row.code);
        row_line.write(print, {i + 1, row.angles[0], row.angles[1], row.angles[2], row.translation[0],
                               row.translation[1], row.translation[2], row.cc, 100.0f - row.r,
                               diff ? row.d : 0.0f, static_cast<int>(row.contacts), code[0], code[1]});
    }
}

/// The set-up's listing and the rotation centre in fractions.
void list_set_up(State& state, RotationSearch& search) {
    // The centre value carries its own code. At most -900 means the molecule's centre of gravity.
    // From 9000 up it is orthogonal Angstrom offset by 10000: 10012.5 gives x = 12.5 A, turned
    // into fractions with o_inverse. From 4000 up it is de-orthogonal Angstrom offset by 5000,
    // divided by the cell edges. Any other value is taken as fractional. o_inverse must be set
    // before this is called.
    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format head("(/,5x,'Translation search based on supplied RF --',//)");
    head.write(print);
    static const Format supplied("(10x,a,' have been supplied')");
    supplied.write(print, {search.source == OrientationSource::refined_models ? "PC-refined atomic models"
                           : search.source == OrientationSource::peak_file    ? "Rotation angles"
                                                                              : "Rotation function map"});
    if (search.source == OrientationSource::map) {
        static const Format all("(10x,'All positions within specified cut-offs in this ','map will be used in the search')");
        static const Format only("(10x,'Only the peak positions in this map will be ','used in the search')");
        (state.tfrftf.peak_count == 0 ? all : only).write(print);
    }
    static const Format rotated("(/,10x,'The atomic model will be rotated around ',a)");
    static const Format fractional("(10x,'The rotation center in fractional coordinates',3f10.4)");
    static const Format other("(10x,'The rotation center in ',a,' coordinates',3f10.3)");
    std::array<real, 3> c = state.tfrftf.centre;
    if (c[0] <= -900.0f) {
        rotated.write(print, {"its center of gravity"});
        const Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(search.r)];
        c = {molecule.molcen[0], molecule.molcen[1], molecule.molcen[2]};
    } else {
        rotated.write(print, {"a given position"});
        if (c[0] >= 9000.0f) {
            c[0] -= 10000.0f;
            other.write(print, {"orthogonal Angstrom", c[0], c[1], c[2]});
            c = times(search.o_inverse, c);
        } else if (c[0] >= 4000.0f) {
            c[0] -= 5000.0f;
            other.write(print, {"de-orthogonal Angstrom", c[0], c[1], c[2]});
            for (std::size_t k = 0; k < 3; ++k) c[k] /= state.celdim.cell[k];
        }
    }
    fractional.write(print, {c[0], c[1], c[2]});
    search.centre = c;

    // gtlmts sets the search limits whose region column is listed next.
    gtlmts(state);
    const auto& slim = state.slimtz.slim;
    static const Format region("(/,10x,'The region of the unit cell to search ','for TF peaks ',3f10.4)");
    region.write(print, {slim[0][1], slim[1][1], slim[2][1]});
    static const Format peaks("(/,10x,'Number of POPC peaks to search for each ','rotation',i3)");
    peaks.write(print, {state.tfrftf.rfsa_count});
    // Without DIFF there are no difference map values to sort on, so key 3 falls back to 1 in the
    // state itself, and later sorting and reports see key 1.
    if (!state.cntrol.diff && state.tfrftf.sort_key == 3) state.tfrftf.sort_key = 1;
    const char* sorted = sort_name(state.tfrftf.sort_key);
    static const Format sorted_line("(/,10x,'The solutions are sorted on the ',a)");
    sorted_line.write(print, {sorted});
    static const Format sorted_terminal("(' RFTFUN> ','The solutions will be sorted on the ',a)");
    sorted_terminal.write(state.terminal, {sorted});
    static const Format saved("(/,10x,a,' will be saved as possible solutions')");
    saved.write(print, {state.cntrol.rfsa ? "All positions with reasonable packing" : "Only the best position"});
    static const Format criteria(
        "(/,10x,'Packing check criteria',/,15x,'Distance cut-off for steric clashes ',f5.1,/,15x,"
        "'Maximum number of steric clashes allowed',i3,/,15x,'Every',i2,'th Ca position will be used')");
    criteria.write(print, {state.slimtz.contact_distance, state.slimtz.max_contacts, state.slimtz.calpha_step});
    static const Format atoms(
        "(/,10x,'Number of Ca atoms for R molecule ',i7,/,10x,'Number of Ca atoms for T molecules',i7)");
    atoms.write(print, {static_cast<int>(search.atoms.searched.size()), static_cast<int>(search.atoms.fixed.size())});
    static const Format merging(
        "(/,10x,'Peak merging criteria',/,15x,'Maximum difference in translation vectors  2.0',/,15x,"
        "'Maximum difference in orientations  6.0')");
    merging.write(print);
}

}  // namespace

namespace rotation_search_parts {

// The share of examined solutions rejected by packing, in percent: 25 rejected of 200 examined
// gives 12.5.
real rejected_percent(const RotationSearch& search) {
    // None examined: nothing was rejected.
    return search.examined > 0 ? static_cast<real>(100.0 * static_cast<double>(search.rejected) /
                                                   static_cast<double>(search.examined))
                               : 0.0f;
}

// Progress comes every c-th orientation, where c = max(1, n/10). Below 20 orientations c is 1, so
// each orientation reports its count. With n = 50, c = 5 and the lines come at o = 5, 10, ... as
// 10%, 20%, and so on.
void report_progress(State& state, const RotationSearch& search, int o, int n) {
    const int c = std::max(1, n / 10);
    if (c < 2) {
        static const Format done("(' RFTFUN> ','Completed ',i4,' RF angles')");
        done.write(state.terminal, {o});
        return;
    }
    if (o % c != 0) return;
    static const Format percent("(' RFTFUN> ','Completed ',f5.1,'% of the RF angles')");
    percent.write(state.terminal, {static_cast<real>(100.0 * o / n)});
    // The top five and the rejected share are written only for a rotation function map: at every
    // report when n is at least 100, else at every second one (o a multiple of 2c).
    if (search.source != OrientationSource::map) return;
    if (n >= 100 || o % (2 * c) == 0) {
        write_top_five(state, search);
        static const Format rejected("(' RFTFUN> ',f5.1,'% of possible solutions rejected ','by packing')");
        rejected.write(state.terminal, {rejected_percent(search)});
    }
}

}  // namespace rotation_search_parts

// Packs a peak number and an orientation number into one real, peak + 41 * orientation. The added
// 0.5 keeps the truncation in decode_solution from landing one below. Peak 3 of orientation 7
// gives 290.5, which decodes to 290 % 41 = 3 and 290 / 41 = 7. Peaks must stay below 41 for the
// pair to come back unchanged.
real solution_code(int peak, int orientation) { return static_cast<real>(peak + 41 * orientation) + 0.5f; }

std::array<int, 2> decode_solution(real code) {
    const int c = static_cast<int>(code);
    return {c % 41, c / 41};
}

// The value a row is ranked on (larger first in rftfun's sort): r for key 2, d for key 3, cc
// otherwise.
real solution_key(const SolutionRow& row, int sort_key) {
    return sort_key == 2 ? row.r : sort_key == 3 ? row.d : row.cc;
}

// Chooses the representative atoms for the packing test as indices, not positions, so rfpack later
// reads whatever positions the molecules hold at that moment. Only every k-th contact atom is
// kept, and the counter counts contact atoms only: k = 3 keeps the 3rd, 6th and so on. A k below 1
// is taken as 1.
RepresentativeAtoms rfcart(State& state, int r) {
    RepresentativeAtoms atoms;
    const int k = std::max(1, state.slimtz.calpha_step);
    static const Format too_many(
        "(' RFCART> *Warning* ','Too many Ca atoms from ',a,' molecule, skipping...',/,' RFCART> ','Please ',"
        "'change the FUNCtion DCUToff command')");
    const auto& molecules = state.atmdat.molecules;
    const Molecule& searched = molecules[static_cast<std::size_t>(r)];
    int counter = 0;
    for (std::size_t a = 0; a < searched.atoms.size(); ++a) {
        if (!is_contact_atom(searched.atoms[a])) continue;
        if (++counter % k != 0) continue;
        // The searched molecule alone may fill the limit: it then stops with a warning and the T
        // molecules still get their turn, though their first candidate will meet the full limit.
        if (static_cast<int>(atoms.searched.size()) >= max_representative_atoms) {
            too_many.write(state.terminal, {"R"});
            break;
        }
        atoms.searched.push_back(static_cast<int>(a));
    }
    for (std::size_t m = 0; m < molecules.size(); ++m) {
        const Molecule& molecule = molecules[m];
        if (molecule.molflg != 'T' || molecule.atoms.empty()) continue;
        // The every-k-th count restarts for each fixed molecule.
        counter = 0;
        for (std::size_t a = 0; a < molecule.atoms.size(); ++a) {
            if (!is_contact_atom(molecule.atoms[a])) continue;
            if (++counter % k != 0) continue;
            // The limit covers searched and fixed atoms together, so once it is reached every
            // remaining fixed molecule is dropped with a single warning.
            if (static_cast<int>(atoms.searched.size() + atoms.fixed.size()) >= max_representative_atoms) {
                too_many.write(state.terminal, {"T"});
                return atoms;
            }
            atoms.fixed.push_back({static_cast<int>(m), static_cast<int>(a)});
        }
    }
    return atoms;
}

// Counts close contacts of the searched molecule moved by t, stopping as soon as the count passes
// max_contacts, so any result above it only means rejected. A molecule with five or fewer
// representative atoms is never tested and scores 0. The positions hold the searched atoms first,
// then the fixed ones.
int rfpack(const State& state, const RepresentativeAtoms& atoms, int r, const Fractional& t) {
    int n = 0;
    const std::size_t searched_count = atoms.searched.size();
    if (searched_count <= 5) return 0;
    const int m = state.slimtz.max_contacts;
    const celdim& cells = state.celdim;
    const real d = state.slimtz.contact_distance;
    const real d2 = d * d;
    Fractional reach{};
    // A per-axis box in fractions (1.5 times the cut-off over the cell edge), which a difference
    // must pass before the squared distance from gtdist is compared with d squared.
    for (std::size_t k = 0; k < 3; ++k) reach[k] = 1.5f * d / cells.cell[k];
    const auto& molecules = state.atmdat.molecules;
    std::vector<Fractional> position;
    position.reserve(searched_count + atoms.fixed.size());
    for (const int a : atoms.searched) {
        const auto& x = molecules[static_cast<std::size_t>(r)].atoms[static_cast<std::size_t>(a)].xyz;
        position.push_back({x[0] + t[0], x[1] + t[1], x[2] + t[2]});
    }
    for (const auto& f : atoms.fixed) {
        position.push_back(molecules[static_cast<std::size_t>(f[0])].atoms[static_cast<std::size_t>(f[1])].xyz);
    }
    const auto close = [&](const Fractional& diff) {
        for (std::size_t k = 0; k < 3; ++k)
            if (!(std::abs(diff[k]) < reach[k])) return false;
        return gtdist(cells, diff, d2) <= d2;
    };
    // Lattice neighbours of the molecule itself: of the 26 cell shifts only those that pass the
    // per-axis pre-test are looked at (along each axis at most two of -1, 0, 1 can).
    for (std::size_t p = 0; p < searched_count; ++p) {
        // Pairs of searched atoms taken once each (q > p), against the molecule's own lattice
        // translates.
        for (std::size_t q = p + 1; q < searched_count; ++q) {
            std::array<std::array<int, 3>, 3> shifts{};
            std::array<int, 3> shift_count{};
            for (std::size_t k = 0; k < 3; ++k) {
                const real d_k = position[p][k] - position[q][k];
                for (int s_k = -1; s_k <= 1; ++s_k)
                    if (std::abs(d_k + static_cast<real>(s_k)) < reach[k]) shifts[k][static_cast<std::size_t>(shift_count[k]++)] = s_k;
            }
            for (int a = 0; a < shift_count[0]; ++a)
                for (int b = 0; b < shift_count[1]; ++b)
                    for (int c = 0; c < shift_count[2]; ++c) {
                        const int s1 = shifts[0][static_cast<std::size_t>(a)], s2 = shifts[1][static_cast<std::size_t>(b)],
                                  s3 = shifts[2][static_cast<std::size_t>(c)];
                        // The zero shift would compare the molecule with itself, whose contacts
                        // are not counted.
                        if (s1 == 0 && s2 == 0 && s3 == 0) continue;
                        const Fractional diff{position[p][0] + static_cast<real>(s1) - position[q][0],
                                              position[p][1] + static_cast<real>(s2) - position[q][1],
                                              position[p][2] + static_cast<real>(s3) - position[q][2]};
                        if (close(diff) && ++n > m) return n;
                    }
        }
    }
    // Symmetry copies, and the fixed molecules through the identity: each image is compared with
    // the atoms of a neighbour grid around it only (the others cannot pass the pre-test).
    const NeighbourGrid grid(position, reach);
    const auto operations = symmetry_operations(state.spgcym);
    for (std::size_t p = 0; p < searched_count; ++p) {
        for (const SymmetryOperation& op : operations) {
            const Fractional y = op.image(position[p]);
            const bool identity_operator = op.s == 1;
            // The identity image is tested only against the fixed atoms, since the pure lattice
            // shifts were covered above. Other operators start at q = p, so each pair of searched
            // atoms is counted once per operator.
            const std::size_t first = op.is_identity() ? searched_count : p;
            grid.for_each_candidate(y, [&](int candidate) {
                const auto q = static_cast<std::size_t>(candidate);
                // When op.s is 1 an atom's image is not compared with the atom itself.
                if (q < first || (identity_operator && q == p)) return true;
                // Each component into -0.5 .. 0.5 (exactly 0.5 stays 0.5), as
                // reduce_to_nearest_image does, without its remainder.
                Fractional diff{};
                for (std::size_t k = 0; k < 3; ++k) {
                    // Worked values: 0.7 becomes 0.7 - floor(1.2) = -0.3; -0.5 becomes -0.5 -
                    // floor(0) = -0.5, which is then set to 0.5.
                    real d_k = y[k] - position[q][k];
                    d_k -= std::floor(d_k + 0.5f);
                    diff[k] = d_k == -0.5f ? 0.5f : d_k;
                }
                // Returning false ends the grid walk once the count has passed the limit; the
                // check after the call then returns at once.
                return !(close(diff) && ++n > m);
            });
            if (n > m) return n;
        }
    }
    return n;
}

// The rotation matrix for three search angles: polar conventions when the type is "P", Euler
// conventions for any other type. An unknown convention is fatal.
Matrix3 search_rotation(const State& state, real a1, real a2, real a3) {
    const angtip& angles = state.angtip;
    Matrix3 r{};
    if (angles.srchty == "P") {
        if (angles.polcon == "XZK") {
            foundations::polar1(a1, a2, a3, r);
        } else if (angles.polcon == "XYK") {
            foundations::polar2(a1, a2, a3, r);
        } else {
            static const Format message(
                "(' RFTFUN> *Fatal* ','Unrecognized ',a,' angle ','convention -> ',a,/,' Program Abort')");
            fatal(message, {"Polar", angles.polcon});
        }
    } else {
        if (angles.eulcon == "ZYZ") {
            foundations::euler1(a1, a2, a3, r);
        } else if (angles.eulcon == "ZXZ") {
            foundations::euler2(a1, a2, a3, r);
        } else {
            static const Format message(
                "(' RFTFUN> *Fatal* ','Unrecognized ',a,' angle ','convention -> ',a,/,' Program Abort')");
            fatal(message, {"Euler", angles.eulcon});
        }
    }
    return r;
}

// Merges equivalent solutions in the order the rows stand: of two rows within 2 A in translation
// and 6 degrees in orientation, the later one gets cc = -1.0e20. That drops it from the compacted
// list and from the top-five lines.
void rfmerg(const State& state, std::vector<SolutionRow>& rows) {
    const celdim& cells = state.celdim;
    const bool polar = state.angtip.srchty == "P";
    const double limit = std::cos(6.0 * 3.1416 / 180.0);
    for (std::size_t r = 0; r < rows.size(); ++r) {
        if (!rows[r].holds_solution()) continue;
        const auto& a = rows[r].angles;
        // The inverse of row r's rotation, built from the angles: for polar angles the kappa is
        // negated, and for Euler angles the order is reversed with all three negated.
        const Matrix3 inverse = polar ? search_rotation(state, a[0], a[1], -a[2]) : search_rotation(state, -a[2], -a[1], -a[0]);
        for (std::size_t s = r + 1; s < rows.size(); ++s) {
            if (!rows[s].holds_solution()) continue;
            Fractional diff{};
            for (std::size_t k = 0; k < 3; ++k) diff[k] = rows[r].translation[k] - rows[s].translation[k];
            diff = reduce_to_nearest_image(diff);
            bool near = true;
            for (std::size_t k = 0; k < 3; ++k)
                if (!(std::abs(diff[k]) < 3.0f / cells.cell[k])) near = false;
            // The per-axis box of 3 A in fractions comes first, then the squared distance,
            // compared with 4 (2 A).
            if (!near || gtdist(cells, diff, 4.0f) > 4.0f) continue;
            const auto& b = rows[s].angles;
            const Matrix3 rs = search_rotation(state, b[0], b[1], b[2]);
            Matrix3 p{};
            foundations::matmpy(rs, inverse, p);
            // p is the rotation taking r's orientation to s's, and its trace is 1 + 2 cos(theta),
            // so (trace - 1) / 2 >= cos 6 degrees means the two orientations lie within 6 degrees.
            // Elements 0, 4 and 8 are the diagonal of the flat 3x3.
            const double trace = static_cast<double>(p[0]) + p[4] + p[8];
            if ((trace - 1.0) / 2.0 >= limit) rows[s].cc = -1.0e20f;
        }
    }
}

// Runs the whole search. The source is chosen with refined models before the peak file before the
// map. The RF file must open, and the searched molecule is the last one flagged R, with or without
// atoms. The representative atoms are chosen before any turn. The orthogonalisation matrices are
// copied before list_set_up, which needs o_inverse. Returns false when nothing was searched or
// nothing survived.
bool rftfun(State& state) {
    RotationSearch search;
    const cntrol& flags = state.cntrol;
    search.source = flags.rfpc ? OrientationSource::refined_models
                    : flags.rfpe ? OrientationSource::peak_file
                                 : OrientationSource::map;
    const std::string file_name = trimmed(state.tfrftf.rf_file);
    std::ifstream file;
    if (!foundations::open_readable(file, file_name)) {
        static const Format message(
            "(' RFTFUN> *Fatal* ','Error opening file containing RF ','information ',a,/,' PROGRAM ABORT')");
        fatal(message, {file_name});
    }
    const auto& molecules = state.atmdat.molecules;
    search.r = -1;
    for (std::size_t m = 0; m < molecules.size(); ++m)
        if (molecules[m].molflg == 'R') search.r = static_cast<int>(m);
    if (search.r < 0) {
        static const Format message("(' RFTFUN> *Fatal* ','No molecule with R flag found',/,' Program Abort')");
        fatal(message);
    }
    search.atoms = rfcart(state, search.r);

    RotationFunctionMap rotation_map;
    PeakFile peak_file;
    if (search.source == OrientationSource::map) {
        rotation_map = rfstat(state, file, file_name);
    } else if (search.source == OrientationSource::peak_file) {
        peak_file = read_peak_file(state, file);
        list_peak_file(state, peak_file);
    }
    search.examined = search.rejected = 0;
    gtomdm(state, 1);
    search.o = state.celdim.corth;
    search.o_inverse = state.celdim.cdeorth;
    list_set_up(state, search);
    search.self_removal = state.slimtz.self_weight != 0.0f;
    search.values_as_read = state.obsdat.values;

    Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(search.r)];
    // The orientations run one by one until one has fixed the transform's grid (and the repeat
    // switch has fixed the B increase); the rest run side by side, each worker on records of its
    // own, and are merged and reported in orientation order. In P1 without fixed molecules no
    // transform is made: the orientations run one by one.
    const bool side_by_side = state.threads > 1 && (state.spgcym.nsym >= 2 || std::any_of(molecules.begin(), molecules.end(),
                                                             [](const Molecule& m) { return m.molflg == 'T'; }));
    if (search.source == OrientationSource::refined_models) {
        search_refined_models(state, search, file, side_by_side);
    } else {
        // Only the orientation sources need the R molecule's own atoms here.
        if (molecule.atoms.empty()) {
            static const Format message(
                "(' RFTFUN> *Fatal* ','No usable atoms for molecule ','with R flag',/,' Program Abort')");
            fatal(message);
        }
        const int n = search.source == OrientationSource::map ? static_cast<int>(rotation_map.orientations.size())
                                                              : static_cast<int>(peak_file.orientations.size());
        search.orientation_count = n;
        if (search.source == OrientationSource::peak_file) {
            // Peak-file rows start with their orientation's angles, so a row keeps its angles even
            // when no translation was saved for it.
            for (int o = 0; o < n; ++o) search.rows[static_cast<std::size_t>(o)].angles = peak_file.orientations[static_cast<std::size_t>(o)];
        }
        const std::vector<Atom> saved = molecule.atoms;
        const auto angles_of = [&](int o) {
            std::array<real, 3> angles{};
            if (search.source == OrientationSource::map) {
                const foundations::GridPoint point =
                    foundations::pakind(rotation_map.orientations[static_cast<std::size_t>(o - 1)], state.slimtz.ngrid);
                const std::array<int, 3> index{point.i, point.j, point.k};
                for (std::size_t a = 0; a < 3; ++a) {
                    const auto& limits = state.slimtz.rotation_limits[a];
                    angles[a] = limits[0] + static_cast<real>(index[a] - 1) * limits[2];
                }
            } else {
                angles = peak_file.orientations[static_cast<std::size_t>(o - 1)];
            }
            return angles;
        };
        // Orientations run one at a time until one has set search.grid, but only when workers are
        // to be used. Each turn changes molecule.atoms, which are restored from the saved copy
        // after each, and repeat_switch is 1 from the second orientation on. The loop leaves o at
        // the first orientation not yet run.
        int o = 1;
        for (; o <= n && !(side_by_side && search.grid); ++o) {
            const std::array<real, 3> angles = angles_of(o);
            turn_molecule(state, search, search_rotation(state, angles[0], angles[1], angles[2]));
            rfpopc(state, search, o, angles);
            state.tfrftf.repeat_switch = 1;
            molecule.atoms = saved;
            report_progress(state, search, o, n);
        }
        // Whatever remains goes to the workers, starting at o.
        if (o <= n) search_orientations_side_by_side(state, search, o, n, angles_of, saved);
    }
    file.close();
    // Extra translations follow the orientations' own rows (at most max_solutions of them) until
    // the row array is full; any that do not fit are dropped.
    if (search.source != OrientationSource::map) {
        // The orientations' own rows, then the extra translations.
        const std::size_t own = static_cast<std::size_t>(std::min(search.orientation_count, max_solutions));
        std::size_t next = own;
        for (const SolutionRow& row : search.extra) {
            if (next >= search.rows.size()) break;
            search.rows[next++] = row;
        }
    }
    // A file without orientations or models ends with a warning naming the file, and false.
    if (search.orientation_count == 0 && search.source != OrientationSource::map) {
        // Nothing was searched: the file is named, not a search said to have found nothing.
        static const Format empty("(' RFTFUN> *Warning* ','The file ',a,' holds no ',a,': no search, no solution')");
        empty.write(state.terminal,
                    {file_name, search.source == OrientationSource::refined_models ? "refined model" : "orientation"});
        return false;
    }
    // Refined models are not merged, because their rows do not hold three rotation angles.
    if (search.source != OrientationSource::refined_models) rfmerg(state, search.rows);
    std::vector<SolutionRow> compact;
    // The cut of -1000 drops both rows that were never filled and rows merged away.
    for (const SolutionRow& row : search.rows)
        if (row.cc > -1000.0f) compact.push_back(row);
    const int count = static_cast<int>(compact.size());
    if (count == 0) {
        static const Format warning("(' RFTFUN> *Warning* ','No TF peaks found')");
        warning.write(state.terminal);
        return false;
    }
    // Rows from a map keep their order. Rows from other sources are ordered largest key first by
    // exchanging pairs, which does not keep the order of ties.
    if (search.source != OrientationSource::map) {
        const int key = state.tfrftf.sort_key;
        for (std::size_t i = 0; i < compact.size(); ++i)
            for (std::size_t j = i + 1; j < compact.size(); ++j)
                if (solution_key(compact[j], key) > solution_key(compact[i], key)) std::swap(compact[i], compact[j]);
    }
    // The rows become the compacted list, so count equals their number and the report lists
    // min(count, npklst) of them.
    search.rows = compact;
    write_report(state, search, count);
    return true;
}

}  // namespace zu

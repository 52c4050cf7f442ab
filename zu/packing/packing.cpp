// The sphere and C-alpha contact tests of a trial translation, and the packing search FUNC PACK
// with its statistics and character map.
#include "zu/packing/packing.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>

#include "foundations/crystal/packed_indices.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/state/print_file.hpp"
#include "zu/data/search_grid.hpp"

namespace zu {

using foundations::Format;
using foundations::FormatValue;

namespace {

/// A packing map row holds at most this many columns.
constexpr int most_map_columns = 100;

/// x modulo 1 with the sign of x, raised by 1 when negative: 0 to 1.
real into_unit_cell(real x) {
    // std::fmod keeps the sign of x, so a negative remainder is lifted by 1; for example -0.25
    // stays -0.25 and becomes 0.75, and 1.25 becomes 0.25.
    real v = std::fmod(x, 1.0f);
    if (v < 0.0f) v += 1.0f;
    return v;
}

}  // namespace

bool is_contact_atom(const Atom& atom) {
    const std::string& name = atom.name;
    // A C4 atom counts only outside residues GUA and ADE; every other name must equal one of the
    // five blank-padded four-character names exactly.
    if (name == "C4  ") return atom.residue != "GUA " && atom.residue != "ADE ";
    return name == "CA  " || name == "P   " || name == "N1  " || name == "N9  " || name == "C4' ";
}

Fractional gtsize(State& state) {
    std::ostream& print = print_unit(state);
    slimtz& limits = state.slimtz;
    corman& settings = state.corman;
    static const Format heading("(/,5x,'Size of molecules for packing considerations ','--',/)");
    heading.write(print);
    // The centre count is reset, so each call rebuilds the sphere-test list from the molecules
    // rather than adding to an earlier one.
    settings.ncentr = 0;
    static const Format too_many(
        "(' GTSIZE> *Warning* ','Too many molecules with T ','flags. Only the first ',i3,' used.')");
    static const Format no_centre_warning(
        "(' GTSIZE> *Warning* ','Molecule #',i2,' with T flag has neither atoms nor a center;',/,"
        "' GTSIZE> ','it is left out of the packing test.')");
    for (int m = 1; m <= MAXCOR; ++m) {
        Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(m - 1)];
        if (molecule.molflg != 'R' && molecule.molflg != 'T') continue;
        auto& centre = molecule.molcen;
        // With the sphere test on (SIZE > 0), a molecule without a positive radius is given SIZE
        // as its radius; this is written into the molecule's own centre, so it stays there after
        // the call.
        if (limits.size > 0.0f && centre[3] <= 0.0f) centre[3] = limits.size;
        const std::string flag(1, molecule.molflg);
        if (limits.size > 0.0f) {
            static const Format line(
                "(10x,'Molecule #',i2,', with flag ',a,'. Center at (',3f10.4,'). ','Radius is ',f6.2,' Angstroms.')");
            line.write(print, {m, flag, centre[0], centre[1], centre[2], centre[3]});
        } else {
            static const Format line("(10x,'Molecule #',i2,', with flag ',a,'. Center at (',3f10.4,').')");
            line.write(print, {m, flag, centre[0], centre[1], centre[2]});
        }
        // Molecules flagged R are printed but never enter the list of fixed centres; only T
        // molecules do.
        if (molecule.molflg != 'T') continue;
        if (centre[0] < no_molecule_centre) {
            // Terms from a file and no centre given: its place is unknown, so it cannot take part.
            no_centre_warning.write(state.terminal, {m});
            continue;
        }
        // Once MAXCEN centres are stored, each further T molecule prints the warning and is
        // skipped.
        if (settings.ncentr >= MAXCEN) {
            too_many.write(state.terminal, {MAXCEN});
            continue;
        }
        // The stored entry keeps the molecule's radius as its fourth value until the expansion
        // below turns it into a squared contact distance.
        settings.pakcen[static_cast<std::size_t>(settings.ncentr++)] = centre;
    }

    // The searched molecule is the first one flagged R; when there is none, its centre stays at
    // the origin.
    Fractional cen{0.0f, 0.0f, 0.0f};
    bool searched = false;
    for (const Molecule& molecule : state.atmdat.molecules) {
        if (molecule.molflg != 'R') continue;
        cen = {molecule.molcen[0], molecule.molcen[1], molecule.molcen[2]};
        if (limits.size > 0.0f) limits.size = molecule.molcen[3];
        searched = true;
        break;
    }
    // Having no R molecule is fatal only when the pack setting is 0; otherwise the search goes on
    // with the centre at the origin.
    if (!searched && state.cntrol.pack == 0) {
        static const Format fatal("(' GTSIZE> *Fatal* ','No molecule with R flag found',/,' PROGRAM ABORT')");
        foundations::raise_fatal(foundations::FatalKind::terminate, foundations::split_lines(fatal.render()));
    }

    if (limits.size > 0.0f) {
        static const Format radius("(/,10x,'Radius of the search molecule ',f6.1)");
        radius.write(print, {limits.size});
    } else {
        static const Format off("(/,10x,'Packing calculation will be turned off ','during the search.')");
        off.write(print);
    }
    static const Format metric("(/,10x,'Real space cell parameters squared ',/,15x,6f12.3)");
    const auto& dmet = state.celdim.dmet;
    metric.write(print, {dmet[0], dmet[1], dmet[2], dmet[3], dmet[4], dmet[5]});

    if (settings.ncentr == 0) {
        // With no fixed centres, SIZE becomes the squared diameter 4r², the bound that ckpack uses
        // for self-overlap; for example r = 20 gives 1600.
        if (limits.size > 0.0f) limits.size = 4.0f * limits.size * limits.size;
        return cen;
    }

    static const Format expanding(
        "(//,5x,'Expanding the centers of molecules with T ','flags by crystal symmetry --',/)");
    expanding.write(print);
    // The count before expansion is kept, so only the given T centres are expanded and their
    // images are never expanded again.
    const int given = settings.ncentr;
    const auto operations = symmetry_operations(state.spgcym);
    for (int i = 0; i < given; ++i) {
        const auto entry = settings.pakcen[static_cast<std::size_t>(i)];
        for (const SymmetryOperation& op : operations) {
            // Each given centre gains one image per non-identity operation, with its radius copied
            // over.
            if (op.is_identity()) continue;
            // When the list is full, the warning is printed again for every image that is left
            // out.
            if (settings.ncentr >= MAXCEN) {
                too_many.write(state.terminal, {MAXCEN});
                continue;
            }
            const Fractional image = op.image({entry[0], entry[1], entry[2]});
            settings.pakcen[static_cast<std::size_t>(settings.ncentr++)] = {
                into_unit_cell(image[0]), into_unit_cell(image[1]), into_unit_cell(image[2]), entry[3]};
        }
    }
    static const Format expanded(
        "(10x,i2,' input molecules have been expanded to ',i3,' molecules.',//,10x,'Listing of their centers ',"
        "'and radii -- ',/)");
    expanded.write(print, {given, settings.ncentr});
    std::vector<FormatValue> values;
    // The list is printed three centres to a line; a radius column is added only when the sphere
    // test is on.
    for (int e = 0; e < settings.ncentr; ++e) {
        const auto& entry = settings.pakcen[static_cast<std::size_t>(e)];
        values.insert(values.end(), {e + 1, entry[0], entry[1], entry[2]});
        if (limits.size > 0.0f) values.emplace_back(entry[3]);
    }
    if (limits.size > 0.0f) {
        static const Format list("(13x,i3,3f8.4,f6.2,2x,i3,3f8.4,f6.2,2x,i3,3f8.4,f6.2)");
        list.write(print, values);
        const real r = limits.size;
        for (int e = 0; e < settings.ncentr; ++e) {
            real& fourth = settings.pakcen[static_cast<std::size_t>(e)][3];
            // Each fourth value becomes (rT + r)², the squared distance at which the two spheres
            // touch; for example rT = 15 and r = 20 give 1225.
            fourth = (fourth + r) * (fourth + r);
        }
        // SIZE becomes (2r)², the squared distance at which the searched molecule touches a copy
        // of itself; for example r = 20 gives 1600.
        limits.size = 4.0f * r * r;
    } else {
        static const Format list("(13x,i3,3f8.4,2x,i3,3f8.4,2x,i3,3f8.4)");
        list.write(print, values);
    }
    return cen;
}

int ckpack(const State& state, const Fractional& t, const Fractional& cen) {
    // The tested centre is the searched molecule's centre moved by t. gtsize must have run first,
    // because the bounds below are the squared values it leaves behind.
    const Fractional p{t[0] + cen[0], t[1] + cen[1], t[2] + cen[2]};
    const corman& settings = state.corman;
    // Fixed centres are checked first, so a point that overlaps both a fixed molecule and its own
    // mates is reported as 2.
    for (int e = 0; e < settings.ncentr; ++e) {
        const auto& entry = settings.pakcen[static_cast<std::size_t>(e)];
        const Fractional d = reduce_to_nearest_image({p[0] - entry[0], p[1] - entry[1], p[2] - entry[2]});
        // The difference is reduced to its nearest lattice image, so only the closest copy of each
        // fixed centre is tested. Contact is strict: a distance exactly at the bound passes.
        if (gtdist(state.celdim, d, entry[3]) < entry[3]) return 2;
    }
    const real diameter_squared = state.slimtz.size;
    const spgcym& symmetry = state.spgcym;
    for (int s = 1; s <= symmetry.nsym; ++s) {
        for (int k = 1; k <= symmetry.ncen; ++k) {
            // Every pair of symmetry operator and centring is tried except (1, 1); the centre is
            // compared with its own image under each of them.
            if (s == 1 && k == 1) continue;
            const Fractional q = symmetry_operation(symmetry, s, k).image(p);
            const Fractional d = reduce_to_nearest_image({p[0] - q[0], p[1] - q[1], p[2] - q[2]});
            if (gtdist(state.celdim, d, diameter_squared) < diameter_squared) return 1;
        }
    }
    return 0;
}

CalphaList gtcart(State& state) {
    const slimtz& limits = state.slimtz;
    // Grid points take slots 1 to m1 m2 m3. ir2 starts at that count, so the first appended atom
    // lands in slot m1 m2 m3 + 1.
    const int grid_points = limits.ngrid[0] * limits.ngrid[1] * limits.ngrid[2];
    // A step below 1 is treated as 1, so every selected atom is taken.
    const int k = std::max(limits.calpha_step, 1);
    CalphaList list;
    list.first_slot = grid_points + 1;
    list.ir2 = grid_points;
    static const Format no_atoms(
        "(' GTCART> *Warning* ','No atoms found in molecule ','with R flag')");
    static const Format too_many(
        "(' GTCART> *Fatal* ','Too many Ca or P atoms to save.',/,' PROGRAM ABORT')");
    // append raises the end slot and stores the atom. The MAXGRD cap counts grid slots as well, so
    // a larger grid leaves room for fewer atoms.
    auto append = [&](int& last, const Fractional& xyz) {
        if (last >= MAXGRD) {
            foundations::raise_fatal(foundations::FatalKind::terminate, foundations::split_lines(too_many.render()));
        }
        ++last;
        list.atoms.push_back(xyz);
    };

    // The counter runs on across all R molecules without a reset. For example, with k = 3 the 3rd,
    // 6th and 9th selected atoms are taken, counted over those molecules together.
    int counter = 0;
    for (const Molecule& molecule : state.atmdat.molecules) {
        if (molecule.molflg != 'R') continue;
        // An R molecule without atoms drops the whole list; ir1 stays 0, which switches the
        // contact test off.
        if (molecule.atoms.empty()) {
            list.ir2 = 0;
            no_atoms.write(state.terminal);
            list.atoms.clear();
            return list;
        }
        for (const Atom& atom : molecule.atoms) {
            if (!is_contact_atom(atom)) continue;
            if (++counter % k == 0) append(list.ir2, atom.xyz);
        }
    }
    // If no atom was appended, ir2 has not moved. It is then reset to 0 and ir1 stays 0. For
    // example, with a 10x10x10 grid and k = 2, seven selected atoms give slots 1001 to 1003.
    if (list.ir2 == grid_points) {
        list.ir2 = 0;
        no_atoms.write(state.terminal);
        return list;
    }
    list.ir1 = grid_points + 1;
    static const Format every("(' GTCART> ','Every',i2,'th Ca atom will be picked.')");
    every.write(state.terminal, {k});
    static const Format searched_count("(' GTCART> ','Number of Ca atoms for molecule  with R ','flag  ',i4)");
    searched_count.write(state.terminal, {list.ir2 - list.ir1 + 1});

    list.it2 = list.ir2;
    for (const Molecule& molecule : state.atmdat.molecules) {
        if (molecule.molflg != 'T' || molecule.atoms.empty()) continue;
        // Unlike the R molecules, the counter restarts for each T molecule, so every fixed
        // molecule's k-th atom is counted from its own start.
        counter = 0;
        for (const Atom& atom : molecule.atoms) {
            if (!is_contact_atom(atom)) continue;
            if (++counter % k == 0) append(list.it2, atom.xyz);
        }
    }
    list.it1 = list.ir2 + 1;
    // An unchanged it2 means no fixed atoms were taken, and it is set to 0 to show that.
    if (list.it2 == list.ir2) {
        list.it2 = 0;
    } else {
        static const Format fixed_count("(' GTCART> ','Number of Ca atoms for molecules with T ','flags ',i4)");
        fixed_count.write(state.terminal, {list.it2 - list.it1 + 1});
    }
    return list;
}

CalphaContactTest prepare_contact_test(const State& state, const CalphaList& list, real cutoff_squared,
                                       int max_contacts) {
    CalphaContactTest test;
    test.cutoff_squared = cutoff_squared;
    test.max_contacts = max_contacts;
    test.operations = symmetry_operations(state.spgcym);
    // With no searched atoms, the test keeps empty atom vectors, and capack then passes every
    // point.
    if (list.ir1 == 0) return test;
    for (int slot = list.ir1; slot <= list.ir2; ++slot) test.searched.push_back(list.xyz(slot));
    if (list.it2 > 0) {
        for (int slot = list.it1; slot <= list.it2; ++slot) test.fixed.push_back(list.xyz(slot));
    }
    // The cut-off comes in squared, so its root sets how far the neighbour grids must look, in
    // fractional units. A negative value is clamped to 0 before the root is taken.
    const Fractional reach = fractional_reach(state.celdim, std::sqrt(std::max(cutoff_squared, 0.0f)));
    // Both grids are built over untranslated coordinates; capack moves its queries instead of the
    // atoms.
    test.searched_grid = NeighbourGrid(test.searched, reach);
    test.fixed_grid = NeighbourGrid(test.fixed, reach);
    return test;
}

int capack(const CalphaContactTest& test, const celdim& cells, const Fractional& t) {
    if (test.searched.empty()) return 0;
    const real cut = test.cutoff_squared;
    int contacts = 0;
    // Against the fixed molecules: every symmetry image of each translated atom.
    if (!test.fixed.empty()) {
        // Each searched atom, moved by t, is taken through every operation, including the
        // identity, and compared with the fixed atoms the grid offers near that image.
        for (const Fractional& x : test.searched) {
            const Fractional moved{x[0] + t[0], x[1] + t[1], x[2] + t[2]};
            for (const SymmetryOperation& op : test.operations) {
                const Fractional q = op.image(moved);
                // The callback returns false once the contact count exceeds max_contacts. A false
                // result from the walk means the walk was stopped, and the test answers 2 at once;
                // for example, with 8 allowed, the ninth contact rejects the point.
                const bool within = test.fixed_grid.for_each_candidate(q, [&](int j) {
                    const Fractional& y = test.fixed[static_cast<std::size_t>(j)];
                    const Fractional d = reduce_to_nearest_image({q[0] - y[0], q[1] - y[1], q[2] - y[2]});
                    // A distance exactly at the cut-off counts as a contact, unlike the strict
                    // test in ckpack.
                    if (gtdist(cells, d, cut) <= cut) ++contacts;
                    return contacts <= test.max_contacts;
                });
                if (!within) return 2;
            }
        }
    }
    // Against the molecule's own mates; the contacts found above count on. Each pair of atoms
    // i <= j once per operation, an atom with its own image only under another operator.
    const int n = static_cast<int>(test.searched.size());
    for (int i = 0; i < n; ++i) {
        const Fractional& x = test.searched[static_cast<std::size_t>(i)];
        const Fractional moved{x[0] + t[0], x[1] + t[1], x[2] + t[2]};
        for (const SymmetryOperation& op : test.operations) {
            if (op.is_identity()) continue;
            const Fractional q = op.image(moved);
            // Every searched atom y sits at y + t, so looking q - t up among the untranslated
            // atoms finds the same neighbours as looking q up among the moved ones.
            const Fractional back{q[0] - t[0], q[1] - t[1], q[2] - t[2]};
            const bool within = test.searched_grid.for_each_candidate(back, [&](int j) {
                // Candidates below i are skipped so that each unordered pair is counted once per
                // operation.
                if (j < i || (j == i && op.s == 1)) return true;
                const Fractional& y = test.searched[static_cast<std::size_t>(j)];
                const Fractional d = reduce_to_nearest_image(
                    {q[0] - (y[0] + t[0]), q[1] - (y[1] + t[1]), q[2] - (y[2] + t[2])});
                if (gtdist(cells, d, cut) <= cut) ++contacts;
                return contacts <= test.max_contacts;
            });
            // The limit here applies to the running total, so contacts with the fixed molecules
            // can push a point over the limit in this second stage.
            if (!within) return 1;
        }
    }
    return 0;
}

bool paking(State& state) {
    cklmts(state, 1);
    std::ostream& print = print_unit(state);
    static const Format heading(
        "(//,5x,'Packing search based on the spherical size of ','the molecule and Ca contacts.',//)");
    heading.write(print);
    // gtsize runs before the contact distance is squared and before the cell check, which relies
    // on SIZE already holding the squared diameter.
    const Fractional cen = gtsize(state);
    const CalphaList list = gtcart(state);
    slimtz& limits = state.slimtz;

    if (list.ir1 != 0) {
        static const Format searched_count(
            "(/,10x,'Ca atoms have been input for the packing ','calculations.',//,15x,'Number of Ca atoms for ',"
            "'molecule  with R flag ',i5)");
        searched_count.write(print, {list.ir2 - list.ir1 + 1});
        if (list.it2 > 0) {
            static const Format fixed_count("(/,15x,'Number of Ca atoms for molecules with T flag ',i5)");
            fixed_count.write(print, {list.it2 - list.it1 + 1});
        }
        const int k = limits.calpha_step;
        if (k == 1) {
            static const Format line("(/,15x,'Every Ca atom has been selected')");
            line.write(print);
        } else if (k == 2) {
            static const Format line("(/,15x,'Every other Ca atom has been selected')");
            line.write(print);
        } else if (k == 3) {
            static const Format line("(/,15x,'Every third Ca atom has been selected')");
            line.write(print);
        } else {
            static const Format line("(/,15x,'Every',i2,'th Ca atom has been selected')");
            line.write(print, {k});
        }
        static const Format criteria(
            "(/,15x,'Distance cut-off between Ca atoms ',f5.2,'. Maximum number of Ca contacts allowed ',i3)");
        criteria.write(print, {limits.contact_distance, limits.max_contacts});
        static const Format centre("(/,15x,'Center of the R flagged molecule ',3f10.4)");
        centre.write(print, {cen[0], cen[1], cen[2]});
    }
    // gtsize has already set SIZE, so this check sees whether the sphere test is on after gtsize's
    // changes.
    if (list.ir1 == 0 && limits.size <= 0.0f) {
        // Neither test can reject a point: a map of allowed points would say nothing.
        static const Format nothing(
            "(' PAKING> *Warning* ','No atoms for the Ca contact test and the sphere ','test is off (SIZE): ',"
            "'no packing search')");
        nothing.write(state.terminal);
        return false;
    }
    // The distance is squared in place in the state, the form that prepare_contact_test and capack
    // compare against; for example 3.0 becomes 9.0.
    limits.contact_distance = limits.contact_distance * limits.contact_distance;

    if (limits.size > 0.0f) {
        // The radius is recovered from the squared diameter; for example sqrt(1600) / 2 = 20.
        const real radius = std::sqrt(limits.size) / 2.0f;
        for (std::size_t a = 0; a < 3; ++a) {
            const real edge = state.celdim.cell[a];
            if (edge < radius) {
                static const Format too_large(
                    "(' PAKING> *Warning* ','Size of molecule [',f5.2,'] exeeds cell length [',f7.2,']')");
                too_large.write(state.terminal, {radius, edge});
                return false;
            }
        }
    }

    const CalphaContactTest test = prepare_contact_test(state, list, limits.contact_distance, limits.max_contacts);
    const std::array<int, 3> n = limits.ngrid;
    PackingMap map;
    map.total = n[0] * n[1] * n[2];
    map.classes.assign(static_cast<std::size_t>(map.total), 0.0f);
    const bool spheres = limits.size > 0.0f;
    // Every point to its own slot (its packed index - 1), so the map is the same on any number of threads.
    foundations::parallel_for(
        map.total, foundations::ParallelLoop{state.threads, 256},
        [&](std::int64_t first, std::int64_t last, int) {
            for (std::int64_t p = first; p < last; ++p) {
                // The flat index runs x fastest: p = i + n0 (j + n1 k). For example, with n = (10,
                // 20, 5) the index 734 gives i = 4, j = 13, k = 3.
                const int i = static_cast<int>(p % n[0]);
                const int j = static_cast<int>((p / n[0]) % n[1]);
                const int k = static_cast<int>(p / (static_cast<std::int64_t>(n[0]) * n[1]));
                // Each axis of SLIM gives its start (column 0) and its step (column 2); the
                // translation is start + index × step.
                const Fractional t{limits.slim[0][0] + static_cast<real>(i) * limits.slim[0][2],
                                   limits.slim[1][0] + static_cast<real>(j) * limits.slim[1][2],
                                   limits.slim[2][0] + static_cast<real>(k) * limits.slim[2][2]};
                real point_class = 0.0f;
                // The contact test runs only when the sphere test passes, so each point gets
                // exactly one class.
                const int sphere = spheres ? ckpack(state, t, cen) : 0;
                if (sphere != 0) {
                    // Sphere result 1 becomes class 1 ("*") and 2 becomes class 3 ("#"). Contact
                    // result 1 becomes class 2 ("=") and 2 becomes class 4 ("+").
                    point_class = sphere == 1 ? 1.0f : 3.0f;
                } else {
                    const int contact = capack(test, state.celdim, t);
                    if (contact != 0) point_class = contact == 1 ? 2.0f : 4.0f;
                }
                map.classes[static_cast<std::size_t>(p)] = point_class;
            }
        });
    // The rejection counts are taken after the parallel loop, in one pass over the finished map.
    for (const real c : map.classes) {
        if (c == 1.0f || c == 3.0f) ++map.sphere_rejected;
        if (c == 2.0f || c == 4.0f) ++map.contact_rejected;
    }

    const auto percent = [&map](int count) { return 100.0f * static_cast<real>(count) / static_cast<real>(map.total); };
    static const Format spheres_line(
        "(//,5x,'Search Results : ',//,10x,'After the search, ',i7,' out of ',i7,' points, or ',f6.2,"
        "'% are rejected by spherical ','packing considerations.')");
    spheres_line.write(print, {map.sphere_rejected, map.total, percent(map.sphere_rejected)});
    if (list.ir1 != 0) {
        static const Format contacts_line(
            "(/,10x,'After the search, ',i7,' out of ',i7,' points, or ',f6.2,'% are rejected by Ca        ',"
            "'contact considerations.')");
        contacts_line.write(print, {map.contact_rejected, map.total, percent(map.contact_rejected)});
    }
    const int allowed = map.total - map.sphere_rejected - map.contact_rejected;
    static const Format allowed_line(
        "(/,10x,'This leaves ',i7,', or ',f6.2,'%, of the grid points ','that are allowed by the above packing "
        "considerations.')");
    allowed_line.write(print, {allowed, percent(allowed)});
    pakout(state, map);
    return true;
}

void pakout(State& state, const PackingMap& map) {
    const slimtz& limits = state.slimtz;
    const foundations::GridSizes sizes{limits.ngrid[0], limits.ngrid[1], limits.ngrid[2]};
    const int across = limits.across;
    const int down = limits.down;
    // The axes are numbered 1 to 3 and sum to 6, so the section axis is the one left over; for
    // example, across 1 and down 3 give section 2.
    const int section = 6 - across - down;
    const int n_across = sizes[static_cast<std::size_t>(across - 1)];
    const int n_down = sizes[static_cast<std::size_t>(down - 1)];
    const int n_section = sizes[static_cast<std::size_t>(section - 1)];
    if (n_across > most_map_columns) {
        // A row holds at most 100 columns: no map rather than a cut one.
        static const Format too_many(
            "(' PAKOUT> *Warning* ','Too many points along the axes.',/,' PAKOUT> ','Packing map will not be output')");
        too_many.write(state.terminal);
        return;
    }
    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format legend(
        "(5x,'Dumping the Packing Function Map --',//,10x,'A # represents a grid point rejected based on spherical ',"
        "'packing of the R and T molecules.',/,10x,'A * represents a grid point rejected based on ',"
        "'spherical packing of the R molecules.',/,10x,'A + represents a grid point rejected based on Ca        ',"
        "'packing of the R and T molecules.',/,10x,'A = represents a grid point rejected based on Ca        ',"
        "'packing of the R molecules.',/)");
    legend.write(print);
    std::vector<FormatValue> ruler_numbers;
    // One ruler number is printed per five columns (5, 10, ...), at most 20 of them.
    for (int m = 1; m <= std::min(n_across / 5, 20); ++m) ruler_numbers.emplace_back(5 * m);
    const std::string dashes(static_cast<std::size_t>(n_across), '-');
    static const Format section_line(
        "(//,2x,'Section (in x',i1,') = ',i4,' (with x',i1,' across and x',i1,' down the page)',/)");
    static const Format ruler("(15x,20i5)");
    static const Format rule("(15x,a)");
    static const Format row_line("(11x,i3,'|',a,'|')");
    static constexpr char marks[] = {' ', '*', '=', '#', '+'};
    const foundations::GridIndexOptions grid_options{false};
    for (int q = 1; q <= n_section; ++q) {
        section_line.write(print, {section, q, across, down});
        ruler.write(print, ruler_numbers);
        rule.write(print, {dashes});
        for (int r = 1; r <= n_down; ++r) {
            std::string row(static_cast<std::size_t>(n_across), ' ');
            for (int c = 1; c <= n_across; ++c) {
                foundations::GridPoint point{c, r, q};
                // cvindx turns (column, row, section) into grid order. pakind then gives the
                // 1-based packed index, whose slot in classes is index - 1, as paking filled it.
                foundations::cvindx(point, across, down, sizes, grid_options);
                const int index = foundations::pakind(point, sizes, grid_options);
                const real value = map.classes[static_cast<std::size_t>(index - 1)];
                // Classes are rounded to the nearest whole number to pick a mark; anything outside
                // 0 to 4 prints blank.
                const long mark = std::lround(value);
                row[static_cast<std::size_t>(c - 1)] = mark >= 0 && mark <= 4 ? marks[mark] : ' ';
            }
            row_line.write(print, {r, row});
        }
        rule.write(print, {dashes});
        ruler.write(print, ruler_numbers);
    }
}

}  // namespace zu

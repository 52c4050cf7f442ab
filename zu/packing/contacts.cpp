// The contact count and listing of the molecules flagged T (FUNC CONT, and the contact count of
// each listed translation-function peak).
#include "zu/packing/contacts.hpp"

#include <algorithm>
#include <cmath>
#include <ostream>
#include <tuple>

#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/packing/packing.hpp"
#include "zu/state/print_file.hpp"

namespace zu {

using foundations::Format;

namespace {

/// A contact as the search meets it: its stage (0 lattice, 1 symmetry), the first atom, the
/// place of the lattice offset or symmetry operation in the search's order, the second atom.
/// Sorting by this key gives the order in which the atoms, offsets and operations are run
/// through, which decides the order of contacts at equal distance in the listing.
struct FoundContact {
    std::tuple<int, int, int, int> key;
    real d2 = 0.0f;
    int op = 11;
};

// Checks each fractional component strictly against the window, a cheap box test that rejects most
// candidates before gtdist works out the metric distance.
bool passes_window(const Fractional& d, const Fractional& window) {
    return std::fabs(d[0]) < window[0] && std::fabs(d[1]) < window[1] && std::fabs(d[2]) < window[2];
}

}  // namespace

// Gathers the contact atoms of the molecules flagged T that have atoms, in molecule order, and
// gives each a code that the listing later turns back into its molecule and atom.
ContactAtoms collect_contact_atoms(const State& state) {
    ContactAtoms atoms;
    // The count restarts for each molecule, so with a step of 3 the 3rd, 6th, 9th… contact atoms
    // of each molecule are taken; a step below 1 is used as 1.
    const int k = std::max(state.slimtz.calpha_step, 1);
    static const Format too_many(
        "(' CONTCT> *Fatal* ','Number of atoms exceeded the ','maximum of ',i6,/,' PROGRAM ABORT')");
    for (int m = 1; m <= MAXCOR; ++m) {
        const Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(m - 1)];
        if (molecule.molflg != 'T' || molecule.atoms.empty()) continue;
        int counter = 0;
        for (std::size_t a = 0; a < molecule.atoms.size(); ++a) {
            if (!is_contact_atom(molecule.atoms[a])) continue;
            if (++counter % k != 0) continue;
            // The check comes before the push, so the list never holds more than max_contact_atoms
            // entries; reaching that size with one more atom to add ends the run.
            if (static_cast<int>(atoms.xyz.size()) >= max_contact_atoms) {
                foundations::raise_fatal(foundations::FatalKind::terminate,
                                         foundations::split_lines(too_many.render({max_contact_atoms})));
            }
            atoms.xyz.push_back(molecule.atoms[a].xyz);
            // Atom index a and molecule m are packed as 5(a+1)+m, e.g. atom index 2 of molecule 3
            // gives 18; atom_of below takes 18 % 5 − 1 = 2 as the molecule index and 18 / 5 − 1 =
            // 2 as the atom index.
            atoms.code.push_back(static_cast<real>(5 * static_cast<int>(a + 1) + m));
        }
        const int last = static_cast<int>(atoms.xyz.size()) - 1;
        // Gives each atom just added the index of its molecule's last atom, e.g. molecules of 4
        // and 3 atoms give 3,3,3,3,6,6,6; a molecule with no atoms taken adds no entries.
        atoms.molecule_end.resize(atoms.xyz.size(), last);
    }
    return atoms;
}

// Keeps peaks.contacts sorted by squared distance at its fixed length: the new contact goes ahead
// of the first entry at least as far, so it also goes ahead of earlier ones at the same distance.
void consrt(svpeak& peaks, real c1, real c2, real d2, int op) {
    auto& list = peaks.contacts;
    const auto place = std::find_if(list.begin(), list.end(), [d2](const Contact& c) { return c.d2 >= d2; });
    // A contact farther than every entry is dropped.
    if (place == list.end()) return;
    // Shifts the entries from place on down by one, so the last one falls off the list.
    std::move_backward(place, list.end() - 1, list.end());
    *place = Contact{c1, c2, d2, op};
}

bool contct(State& state) {
    svpeak& peaks = state.svpeak;
    // Cleared first, so the early false return leaves zero contacts.
    peaks.ncontact = 0;
    const bool listing = state.cntrol.cont != 0;
    const ContactAtoms atoms = collect_contact_atoms(state);
    const int count = static_cast<int>(atoms.xyz.size());
    if (count == 0) {
        if (listing) {
            static const Format none("(' CONTCT> *Warning* ','No Ca atoms with T flags found')");
            none.write(state.terminal);
        }
        return false;
    }
    // Printed as set, without the lower bound of 1 that collect_contact_atoms applies.
    const int k = state.slimtz.calpha_step;
    if (listing) {
        static const Format every("(' CONTCT> ','Every',i2,'th Ca will be picked.')");
        every.write(state.terminal, {k});
        static const Format found("(' CONTCT> ','Number of Ca atoms found ',i4)");
        found.write(state.terminal, {count});
    }

    const celdim& cells = state.celdim;
    const real distance = state.slimtz.contact_distance;
    const real d2max = distance * distance;
    // The window on each fractional component: 1.5 D / edge, but never narrower than D |a*|, the
    // widest a contact's component can be in an oblique cell.
    const Fractional reach = fractional_reach(cells, distance);
    Fractional window{};
    for (std::size_t a = 0; a < 3; ++a) window[a] = std::max(1.5f * distance / cells.cell[a], reach[a]);
    // Cleared on every call, so entries from an earlier call are never listed.
    for (Contact& c : peaks.contacts) c = Contact{};

    const NeighbourGrid grid(atoms.xyz, window);
    std::vector<FoundContact> found;
    int contacts = 0;
    // Every pair within the cutoff is counted, but keys are kept only when listing, since only the
    // listing needs them.
    auto record = [&](const std::tuple<int, int, int, int>& key, real d2, int op) {
        ++contacts;
        if (listing) found.push_back({key, d2, op});
    };

    // Lattice stage: each atom with the lattice translates of the later atoms of its own molecule.
    // (Two molecules meet at their nearest image in the identity pass below, so a pair across a
    // cell face is counted once.)
    for (int s = 0; s < count; ++s) {
        const Fractional& x = atoms.xyz[static_cast<std::size_t>(s)];
        const int end = atoms.molecule_end[static_cast<std::size_t>(s)];
        grid.for_each_candidate(x, [&](int p) {
            // Only later atoms of the same molecule, so each pair is tried once and an atom is
            // never paired with its own translates.
            if (p <= s || p > end) return true;
            const Fractional& y = atoms.xyz[static_cast<std::size_t>(p)];
            int place = 0;
            for (int u1 = -1; u1 <= 1; ++u1) {
                for (int u2 = -1; u2 <= 1; ++u2) {
                    for (int u3 = -1; u3 <= 1; ++u3) {
                        if (u1 == 0 && u2 == 0 && u3 == 0) continue;
                        const Fractional d{x[0] + static_cast<real>(u1) - y[0], x[1] + static_cast<real>(u2) - y[1],
                                           x[2] + static_cast<real>(u3) - y[2]};
                        // Taken before the window test, so each of the 26 offsets keeps a fixed
                        // place in the key whether or not it passes.
                        const int here = place++;
                        if (!passes_window(d, window)) continue;
                        const real d2 = gtdist(cells, d, d2max);
                        if (d2 <= d2max) record({0, s, here, p}, d2, 11);
                    }
                }
            }
            return true;
        });
    }

    // Symmetry stage: each atom's images with the atoms from itself on; the identity pairs an atom
    // with the other molecules only.
    const std::vector<SymmetryOperation> operations = symmetry_operations(state.spgcym);
    for (int s = 0; s < count; ++s) {
        const Fractional& x = atoms.xyz[static_cast<std::size_t>(s)];
        const int end = atoms.molecule_end[static_cast<std::size_t>(s)];
        for (std::size_t o = 0; o < operations.size(); ++o) {
            const SymmetryOperation& op = operations[o];
            const Fractional q = op.image(x);
            grid.for_each_candidate(q, [&](int p) {
                // Skips earlier atoms, an atom with its own image when s is 1, and, under the
                // identity, the atom's own molecule, which the lattice stage covered.
                if (p < s || (p == s && op.s == 1) || (op.is_identity() && p <= end)) return true;
                const Fractional& y = atoms.xyz[static_cast<std::size_t>(p)];
                // Takes the difference to its nearest lattice image, so one operation stands for
                // all its translates.
                const Fractional d = reduce_to_nearest_image({q[0] - y[0], q[1] - y[1], q[2] - y[2]});
                if (!passes_window(d, window)) return true;
                const real d2 = gtdist(cells, d, d2max);
                // 10 s + k of the operation is kept so the listing can print both numbers.
                if (d2 <= d2max) record({1, s, static_cast<int>(o), p}, d2, 10 * op.s + op.k);
                return true;
            });
        }
    }
    // The count covers every pair found, even when the listing shows only the closest
    // max_listed_contacts.
    peaks.ncontact = contacts;
    if (!listing) return true;

    // Each key is unique, so after sorting the order no longer depends on how the grid hands out
    // candidates, and ties at equal distance are listed the same way on every run.
    std::sort(found.begin(), found.end(), [](const FoundContact& a, const FoundContact& b) { return a.key < b.key; });
    for (const FoundContact& c : found) {
        // Only contacts closer than the last entry could enter the list; consrt would drop the
        // others anyway.
        if (c.d2 < peaks.contacts[max_listed_contacts - 1].d2) {
            const auto s = static_cast<std::size_t>(std::get<1>(c.key));
            const auto p = static_cast<std::size_t>(std::get<3>(c.key));
            consrt(peaks, atoms.code[s], atoms.code[p], c.d2, c.op);
        }
    }

    nupage(state);
    std::ostream& print = print_unit(state);
    static const Format heading(
        "(//,5x,'Checking the Molecular Contacts of a Given ','Solution -- ',//,10x,'Only the Ca or P atoms of "
        "molecules with T ','flags will be used in the calculation',//,10x,'Number of Ca or P atoms found ',i4)");
    heading.write(print, {count});
    // Steps 1 to 3 get worded lines; larger steps print the number.
    if (k == 1) {
        static const Format line("(/,10x,'Every Ca atom has been selected')");
        line.write(print);
    } else if (k == 2) {
        static const Format line("(/,10x,'Every other Ca atom has been selected')");
        line.write(print);
    } else if (k == 3) {
        static const Format line("(/,10x,'Every third Ca atom has been selected')");
        line.write(print);
    } else {
        static const Format line("(/,10x,'Every',i2,'th Ca atom has been selected')");
        line.write(print, {k});
    }
    static const Format metric("(/,10x,'Real space cell parameters squared ',/,15x,6f12.3)");
    const auto& dmet = cells.dmet;
    metric.write(print, {dmet[0], dmet[1], dmet[2], dmet[3], dmet[4], dmet[5]});
    static const Format cutoff("(/,10x,'Distance cutoff is ',f6.2,//,10x,'Number of atom pairs found ',i6)");
    cutoff.write(print, {distance, contacts});
    // With no pairs, the heading and counts are printed but no table.
    if (contacts == 0) return true;

    // The table stops at the length of the kept list.
    const int listed = std::min(contacts, max_listed_contacts);
    static const Format header(
        "(/,10x,'Listing of the ',i3,' closest contacts ',//,12x,'No.',6x,'A T O M  1',3x,'Symm',2x,'Cent',5x,"
        "'A T O M  2',3x,'Distance',//)");
    header.write(print, {listed});
    static const Format line("(12x,i3,4x,3a,4x,i2,4x,i2,4x,3a,4x,f6.2)");
    auto atom_of = [&state](real code) -> const Atom& {
        const long c = std::lround(code);
        const Molecule& molecule = state.atmdat.molecules[static_cast<std::size_t>(c % 5 - 1)];
        return molecule.atoms[static_cast<std::size_t>(c / 5 - 1)];
    };
    for (int n = 0; n < listed; ++n) {
        const Contact& c = peaks.contacts[static_cast<std::size_t>(n)];
        const Atom& a1 = atom_of(c.atom1);
        const Atom& a2 = atom_of(c.atom2);
        // The Symm and Cent columns come from the tens and units of op, so a lattice contact shows
        // 1 and 1; the distance is the square root of the stored d2.
        line.write(print, {n + 1, a1.name, a1.residue, a1.number, c.op / 10, c.op % 10, a2.name, a2.residue,
                           a2.number, std::sqrt(c.d2)});
    }
    return true;
}

}  // namespace zu

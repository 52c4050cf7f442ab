// The salt-bridge listing of molecule 1 (COOR SA).
#include "zu/packing/salt_bridges.hpp"

#include <array>
#include <cmath>
#include <ostream>
#include <vector>

#include "foundations/text/format.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/crystal/crystal_neighbours.hpp"
#include "zu/state/print_file.hpp"

namespace zu {

using foundations::Format;

namespace {

// One row of the table: the residue name, the atom name, both blank-padded to four characters, and
// whether the row is charged.
struct SideChainAtom {
    std::string_view residue;
    std::string_view atom;
    bool charged;
};

/// The side-chain atoms of the listing; the first four rows are charged and form the bridges.
constexpr std::array<SideChainAtom, 11> side_chain_atoms{{
    {"ASP ", "CG  ", true},
    {"GLU ", "CD  ", true},
    {"LYS ", "NZ  ", true},
    {"ARG ", "CZ  ", true},
    {"SER ", "OG  ", false},
    {"THR ", "OG1 ", false},
    {"ASN ", "CG  ", false},
    {"GLN ", "CD  ", false},
    {"TYR ", "OH  ", false},
    {"HIS ", "ND1 ", false},
    {"HIS ", "NE2 ", false},
}};

// Only the first four rows, the charged ones, are searched, and only the residue name is compared.
bool is_charged_residue(std::string_view residue) {
    for (std::size_t r = 0; r < 4; ++r) {
        if (side_chain_atoms[r].residue == residue) return true;
    }
    return false;
}

}  // namespace

// The first row whose residue and atom both match decides the result: 1 for charged, 2 for
// uncharged polar, 0 for an atom not in the table.
int side_chain_kind(std::string_view residue, std::string_view atom) {
    for (const SideChainAtom& row : side_chain_atoms) {
        if (row.residue == residue && row.atom == atom) return row.charged ? 1 : 2;
    }
    return 0;
}

bool sltbrg(State& state) {
    const Molecule& molecule = state.atmdat.molecules[0];
    if (molecule.atoms.empty()) {
        static const Format none(
            "(' SLTBRG> *Warning* ','No atoms in molecule # 1: no salt bridges to test')");
        none.write(state.terminal);
        return false;
    }
    nupage(state);
    std::ostream& print = print_unit(state);
    real& cutoff = state.corman.sbcut;
    // A cut-off that is not positive defaults to 5 and is written back into the state.
    if (cutoff <= 0.0f) cutoff = 5.0f;
    static const Format heading(
        "(5x,'Identifying possible salt bridges for molecule #1',//,10x,'Symmetry-related molecules will be "
        "considered ','if symmetry cards are given',/,10x,'Distance ','cut-off for selecting residues ',f6.1,/)");
    heading.write(print, {cutoff});

    // Positions 0..n-1: the side-chain atoms of molecule 1; then their symmetry images, each with
    // the place of its atom in the molecule.
    std::vector<Fractional> xyz;
    // atom_of maps each position to the index of its atom in molecule 1, so an image prints as its
    // original residue.
    std::vector<std::size_t> atom_of;
    for (std::size_t a = 0; a < molecule.atoms.size(); ++a) {
        const Atom& atom = molecule.atoms[a];
        if (side_chain_kind(atom.residue, atom.name) == 0) continue;
        xyz.push_back(atom.xyz);
        atom_of.push_back(a);
    }
    const std::size_t n = xyz.size();
    static const Format side_chains("(10x,'Number of atoms from polar side chains   ',i6)");
    side_chains.write(print, {static_cast<int>(n)});
    const spgcym& symmetry = state.spgcym;
    // The images are appended after all the originals: for each original, the centring is the
    // outer loop and the operator the inner one, with (1, 1) skipped. For example, 40 atoms with
    // nsym = 4 and ncen = 2 give 320 positions.
    for (std::size_t j = 0; j < n; ++j) {
        for (int e = 1; e <= symmetry.ncen; ++e) {
            for (int o = 1; o <= symmetry.nsym; ++o) {
                if (o == 1 && e == 1) continue;
                xyz.push_back(symmetry_operation(symmetry, o, e).image(xyz[j]));
                atom_of.push_back(atom_of[j]);
            }
        }
    }
    const std::size_t total = xyz.size();
    static const Format expanded("(10x,'Number of atoms after symmetry expansion ',i6)");
    expanded.write(print, {static_cast<int>(total)});

    // The cut-off is squared in place in the state, to compare with squared distances.
    cutoff = cutoff * cutoff;
    const real c2 = cutoff;
    const celdim& cells = state.celdim;
    auto residue_of = [&](std::size_t place) -> const Atom& { return molecule.atoms[atom_of[place]]; };
    auto squared_distance = [&](std::size_t a, std::size_t b, real bound) {
        const Fractional d =
            reduce_to_nearest_image({xyz[a][0] - xyz[b][0], xyz[a][1] - xyz[b][1], xyz[a][2] - xyz[b][2]});
        return gtdist(cells, d, bound);
    };
    auto mark = [n](std::size_t place) { return std::string(place >= n ? "*" : " "); };
    static const Format bridge("(/,12x,i3,2x,a,a,' | ',a,a,f8.2,a)");
    static const Format neighbour("(28x,a,a,2f8.2,a)");
    int bridges = 0;
    // The first atom runs over the originals only, and the second over every later position. Pairs
    // of originals are listed once, and each original is paired with every image.
    for (std::size_t j = 0; j < n; ++j) {
        const Atom& first = residue_of(j);
        if (!is_charged_residue(first.residue)) continue;
        for (std::size_t l = j + 1; l < total; ++l) {
            const Atom& second = residue_of(l);
            if (!is_charged_residue(second.residue)) continue;
            const real d2 = squared_distance(j, l, c2);
            // A pair is listed when its nearest-image distance is within the cut-off, the bound
            // included.
            if (d2 > c2) continue;
            ++bridges;
            bridge.write(print, {bridges, first.residue, first.number, second.residue, second.number, std::sqrt(d2),
                                 mark(l)});
            // Under each bridge, every other position within the cut-off of either partner is
            // listed with its distances to both. The large bound lets gtdist return both distances
            // in full.
            for (std::size_t m = 0; m < total; ++m) {
                if (m == j || m == l) continue;
                const real d1 = squared_distance(j, m, 999999.0f);
                const real dl = squared_distance(l, m, 999999.0f);
                if (d1 <= c2 || dl <= c2) {
                    const Atom& near = residue_of(m);
                    neighbour.write(print, {near.residue, near.number, std::sqrt(d1), std::sqrt(dl), mark(m)});
                }
            }
        }
    }
    // The legend for "*" is printed only when there is more than one symmetry operator.
    if (symmetry.nsym > 1) {
        static const Format legend("(/,10x,'A * represents a residue from a symmetry-','related molecule')");
        legend.write(print);
    }
    return true;
}

}  // namespace zu

// Tests of zu's input check: one table of requests and molecules against the task that remains,
// the refusals, the retired molecules and the pruned symmetry-molecule list.
#include "zu/data/input_check.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::fatal_lines;
using testing::Session;

/// What a case's molecules are: flag and whether it has atoms (a), a structure-factor file (f) or
/// nothing (-), per slot, e.g. "Ra Ta U- U-".
void set_molecules(State& state, const std::string& text) {
    // Each slot reads three characters: its flag at 3m and its data letter at 3m + 1, with a space
    // between slots. The text therefore needs at least 11 characters, as in "Ra U- U- U-".
    for (std::size_t m = 0; m < 4; ++m) {
        Molecule& molecule = state.atmdat.molecules[m];
        molecule.molflg = text[3 * m];
        const char data = text[3 * m + 1];
        if (data == 'a') {
            // The atom list and natom are set to the same size, so the molecule counts as having
            // atoms.
            molecule.atoms.resize(2);
            molecule.natom = 2;
        }
        // A structure-factor file alone gives the molecule data. The table shows this: "Rf" leaves
        // a grid search, while "R-" ends with the no-R-flag warning.
        if (data == 'f') molecule.fcfile = fixed_text("model.fc", file_name_length);
    }
}

// Each case turns its request words into cntrol flags and fills the molecules. It then checks one
// of three results: the first message line, no task, or which single task is left.
TEST(Chekin, TheRequestsAndMoleculesLeaveOneTaskOrEndTheRun) {
    struct Case {
        std::string requests;   // FUNC keywords and FOBS
        std::string molecules;  // see set_molecules
        std::string outcome;    // the task left, "none", or the first fatal line
        // Names one flag to check after the check: "cont off", "tabl off" or "tabl on". Left
        // empty, no flag is checked.
        std::string flags_after = "";
    };
    const Case cases[] = {
        {"", "Ra U- U- U-", "none"},
        {"FOBS", "Ra U- U- U-", "none"},
        {"F1F1", "Ra U- U- U-", " CHEKIN> *Fatal* No reflection file available for the search"},
        {"F1F1 FOBS", "Ra Ra U- U-", " CHEKIN> *Fatal* Only one molecule with R flag is allowed."},
        {"F1F1 FOBS", "Ta U- U- U-", " CHEKIN> *Warning* No molecule with R flags. Search will not be done."},
        {"F1F1 FOBS", "R- U- U- U-", " CHEKIN> *Warning* No molecule with R flags. Search will not be done."},
        {"F1F1 FOBS", "Rf U- U- U-", "grid"},
        {"IOIC FOBS", "Ra Ta U- U-", "grid"},
        {"ECEC FOBS", "Ra U- U- U-", "popc"},
        {"ECEC FOBS", "Ra Ta U- U-", "ecec"},
        {"F1F1 ROTF FOBS", "Ra U- U- U-", "rotf"},
        // The orientation fit needs a grid function: asked for alone, the run ends with status 1.
        {"ROTF FOBS", "Ra U- U- U-", " CHEKIN> *Warning* FUNC ROTF needs F1F1, F2F2, FOFC or IOIC. Search will not be done."},
        {"ROTF POPC FOBS", "Ra U- U- U-", "popc"},
        {"FOFC EOEC FOBS", "Ra U- U- U-", "eoec"},
        {"EOEC POPC FOBS", "Ra U- U- U-", "popc"},
        {"SFCA", "Ra U- U- U-", "sfca"},
        {"SFCA F1F1 FOBS", "U- U- U- U-", "sfca"},
        {"F1F1 CONT FOBS", "Ra U- U- U-", "grid", "cont off"},
        {"F1F1 TABL FOBS", "Ra U- U- U-", "grid", "tabl off"},
        {"F1F1 TABL DIRE FOBS", "Ra U- U- U-", "grid", "tabl on"},
    };
    for (const Case& c : cases) {
        Session run;
        cntrol& f = run.state.cntrol;
        // This is a substring search, so a keyword counts wherever it appears in the request text.
        // No keyword used here is part of another.
        const auto requested = [&c](const char* word) { return c.requests.find(word) != std::string::npos; };
        f.f1f1 = requested("F1F1");
        f.ioic = requested("IOIC");
        f.fofc = requested("FOFC");
        f.ecec = requested("ECEC");
        f.eoec = requested("EOEC");
        f.popc = requested("POPC");
        f.rotf = requested("ROTF");
        f.sfca = requested("SFCA");
        f.cont = requested("CONT");
        f.tabl = requested("TABL");
        f.dire = requested("DIRE");
        f.fobs = requested("FOBS");
        // Every case runs with four symmetry operators, the count the last test also gives for
        // SYMM 19.
        run.state.spgcym.nsym = 4;
        set_molecules(run.state, c.molecules);
        const std::string label = c.requests + " / " + c.molecules;
        // Any outcome starting with " CHEKIN>" is read through fatal_lines, warnings included.
        // Such a case ends the run, and the result of chekin is never compared.
        if (c.outcome.rfind(" CHEKIN>", 0) == 0) {
            const auto lines = fatal_lines([&] { chekin(run.state); });
            EXPECT_EQ(lines.front(), c.outcome) << label;
            continue;
        }
        const InputCheck result = chekin(run.state);
        if (c.outcome == "none") {
            EXPECT_EQ(result, InputCheck::no_task) << label;
            continue;
        }
        EXPECT_EQ(result, InputCheck::task) << label;
        // The order of this chain decides the name when several flags stay set. For example, "ROTF
        // POPC FOBS" keeps rotf and popc but is named popc. The test checks this separately by
        // requiring that at most one stays set.
        const std::string task = f.sfca          ? "sfca"
                                 : f.popc        ? "popc"
                                 : f.eoec        ? "eoec"
                                 : f.ecec        ? "ecec"
                                 : f.grid_search ? "grid"
                                 : f.rotf        ? "rotf"
                                                 : "nothing";
        EXPECT_EQ(task, c.outcome) << label;
        // Exactly one of the grid search, the orientation fit and the Fourier tasks is left.
        if (!f.sfca) {
            // The flags were set from bools, so each adds 0 or 1. A sum of at most 1 means no two
            // of these tasks survived together.
            EXPECT_LE(f.grid_search + f.rotf + f.popc + f.eoec + f.ecec, 1) << label;
        }
        if (c.flags_after == "cont off") {
            EXPECT_EQ(f.cont, 0) << label;
        } else if (c.flags_after == "tabl off") {
            EXPECT_EQ(f.tabl, 0) << label;
        } else if (c.flags_after == "tabl on") {
            EXPECT_EQ(f.tabl, 1) << label;
        }
    }
}

// Molecule 2 is a T with no data, so it is retired with the one logged warning. Molecule 3 is
// unused but has atoms, and molecule 4 is turned to U after getting a file. Both leave no log
// line, yet every one of the three ends with flag U and no atoms.
TEST(Chekin, MoleculesWithoutDataAreRetiredWithAWarningAndUnusedOnesSilently) {
    Session run;
    run.state.cntrol.f1f1 = 1;
    run.state.cntrol.fobs = 1;
    set_molecules(run.state, "Ra T- Ua Rf");
    // Changing only the flag keeps slot 4's structure-factor file. This shows that a U molecule
    // holding a file is also cleared silently.
    run.state.atmdat.molecules[3].molflg = 'U';
    chekin(run.state);
    EXPECT_EQ(run.log(), " CHEKIN> *Warning* No information available for molecule # 2. It will be ignored.\n");
    EXPECT_EQ(run.state.atmdat.molecules[0].molflg, 'R');
    for (std::size_t m : {1u, 2u, 3u}) {
        EXPECT_EQ(run.state.atmdat.molecules[m].molflg, 'U');
        EXPECT_EQ(run.state.atmdat.molecules[m].natom, 0);
    }
}

// With SFCA and no reflection file, the check still returns a task and only logs two notes.
TEST(Chekin, StructureFactorsWithoutDataAreGeneratedWithANote) {
    Session run;
    run.state.cntrol.sfca = 1;
    EXPECT_EQ(chekin(run.state), InputCheck::task);
    EXPECT_EQ(run.log(),
              " CHEKIN> No reflection input for structure factor calculation.\n"
              " CHEKIN> The hkl indices will be auto-generated by the program.\n");
}

// The cases show the pruning rules: entries above n are dropped, repeats are merged, and the rest
// ascend. For example, {4, 2, 2, 9} with n 4 gives {2, 4}.
TEST(Chekin, TheSymmetryMoleculeListIsPruned) {
    struct Case {
        std::vector<int> given;
        int n;
        bool fixed;
        std::vector<int> pruned;
    };
    const Case cases[] = {
        {{4, 2, 2, 9}, 4, true, {2, 4}},
        {{2}, 4, false, {}},
        {{2}, 4, true, {2}},
        {{2, 1}, 2, true, {1}},        // fewer than 3 operators: the first entry goes
        {{3, 3, 3, 1, 2}, 4, false, {1, 2, 3}},
        {{5, 1, 2, 3, 4}, 2, true, {1, 2}},  // stops once it holds n entries
        {{4, 3, 2, 1}, 4, true, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        // The whole MAXSYM array is compared with a zero-filled one, so every slot after the
        // pruned entries must be zero.
        std::array<int, MAXSYM> list{};
        std::copy(c.given.begin(), c.given.end(), list.begin());
        prune_symmetry_molecules(list, c.n, c.fixed);
        std::array<int, MAXSYM> expected{};
        std::copy(c.pruned.begin(), c.pruned.end(), expected.begin());
        EXPECT_EQ(list, expected) << c.given.size() << " entries, n " << c.n;
    }
    // Through the check itself: FUNC POPC 4 2 2 9 with a fixed molecule in P212121.
    Session run;
    // The same list as the first case now comes through the command reader, with one R and one
    // fixed T molecule. The result lands in slimtz.symmetry_molecules as 2, 4 and then a zero.
    run.commands({"SYMM 19", "FUNC POPC 4 2 2 9"});
    run.state.spgcym.nsym = 4;
    run.state.cntrol.fobs = 1;
    set_molecules(run.state, "Ra Ta U- U-");
    chekin(run.state);
    EXPECT_EQ(run.state.slimtz.symmetry_molecules[0], 2);
    EXPECT_EQ(run.state.slimtz.symmetry_molecules[1], 4);
    EXPECT_EQ(run.state.slimtz.symmetry_molecules[2], 0);
}

}  // namespace
}  // namespace zu

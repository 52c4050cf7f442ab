// The input check (chekin, in three stages) and the self-search set-up (gtself).
#include "kova/setup/input_check.hpp"

#include "kova/records/data_settings.hpp"
#include "kova/rotation/interference_function.hpp"
#include "kova/rotation/rotation_kernels.hpp"

#include <algorithm>
#include <ostream>
#include <string>

#include "foundations/crystal/cell.hpp"
#include "foundations/crystal/cell_fit.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/crystal/p1_expansion.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/crystal/symmetry.hpp"

namespace kova {

using foundations::FatalKind;
using foundations::Format;

namespace {

bool is_blank(const std::string& text) {
    return text.find_first_not_of(' ') == std::string::npos;
}

Matrix3& orthogonalisation_matrix(State& state, int crystal) {
    if (crystal == 1) return state.miscel.aorth;
    if (crystal == 2) return state.miscel.bdeorth;
    return state.ccryst.deorth;
}

/// A cell that its group's rotations do not keep (an orthorhombic cell for a tetragonal group):
/// a warning naming both, and the run goes on.
void warn_cell_misfit(const State& state, int crystal) {
    const auto c = static_cast<std::size_t>(crystal - 1);
    const foundations::spgcym& symmetry = state.spgcym;
    const foundations::CellValues& cell = state.celdim.cell[c];
    if (foundations::cell_fits_operators(cell, symmetry.nsym[c], symmetry.irot[c])) return;
    static constexpr const char* letters[] = {"A", "B", "C"};
    static const Format misfit(
        "(' CHEKIN> *Warning* ', 'The cell of crystal ', a, 3f9.3, 3f8.2, ' does not fit ', a, /, ' CHEKIN> ', a)");
    const int number = foundations::table_group_number(state.symspg, symmetry.sgname[c], symmetry.sgnum[c]);
    misfit.write(state.terminal,
                 {letters[c], cell[0], cell[1], cell[2], cell[3], cell[4], cell[5],
                  foundations::group_description(state.symspg, symmetry.sgname[c], symmetry.sgnum[c]),
                  std::string(foundations::crystal_system_needs(number))});
}

/// Stage 1, step 1: cell, (de-)orthogonalisation and operators of one crystal.
void complete_crystal(State& state, int crystal) {
    const auto c = static_cast<std::size_t>(crystal - 1);
    // Crystal A's load value a = 1 means that no cell was given: there is nothing to check.
    const bool cell_given = state.celdim.cell[c][0] != 1.0f;
    foundations::gtcell(crystal, state.celdim, state.print, state.lunits.title);
    foundations::gtomdm(crystal, state.celdim, state.angtyp.orthcd, orthogonalisation_matrix(state, crystal),
                        state.print, state.terminal);
    foundations::spgcym& symmetry = state.spgcym;
    if (is_blank(symmetry.sgname[c]) && symmetry.sgnum[c] == 0 && symmetry.nsym[c] == 0) {
        static const Format p1("(' CHEKIN> ', 'No Symmetry Cards found, Default to P1')");
        p1.write(state.terminal);
        symmetry.nsym[c] = 1;
        symmetry.irot[c][0] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        symmetry.itrn[c][0] = {0, 0, 0};
    }
    foundations::spgsym(crystal, state.symspg, symmetry, state.print, state.terminal);
    if (cell_given) warn_cell_misfit(state, crystal);
}

/// Stage 1, step 3: a setting of crystal B or C left at zero or blank takes crystal A's.
template <typename Crystal>
void inherit_from_a(Crystal& crystal, const acryst& a) {
    if (crystal.sigcut <= 0) crystal.sigcut = a.sigcut;
    if (crystal.fmin <= 0) crystal.fmin = a.fmin;
    if (crystal.fmax <= 0 && a.fmax > 0) crystal.fmax = a.fmax;
    if (std::abs(crystal.power) < 0.01f) {
        crystal.power = a.power;
        crystal.power_command = a.power_command;
    }
    if (is_blank(crystal.format)) crystal.format = a.format;
    if (is_blank(crystal.file)) crystal.file = a.file;
}

void switch_off_a_sources(State& state) {
    state.cntrol.iaobs = 0;
    state.fitfit.afit = 0;
}

void switch_off_b_sources(State& state) {
    state.cntrol.ibobs = 0;
    state.fitfit.bfit = 0;
}

[[noreturn]] void raise_missing_cell(const Format& message) {
    foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render()));
}

const Format& missing_b_cell() {
    static const Format f(
        "(/, ' CHEKIN> *Fatal* ', 'For cross-searches, cell ', 'dimension ', 'for Crystal B MUST be input', /, "
        "' CHEKIN> ', 'Give the cell of crystal B with BCEL', /, ' PROGRAM ABORT')");
    return f;
}

/// A cell still at its load value once completed (a at most 1 Angstrom): none was given.
bool is_cell_missing(const State& state, int crystal) {
    return state.celdim.cell[static_cast<std::size_t>(crystal - 1)][0] <= 1.0f;
}

/// Whether crystal A's reflection file will be read with crystal A's cell: by the readers after
/// this check, or by the peak refinement of a map read back or imported, which reads it again
/// whether AOBS is on or not.
bool reads_a_file(const State& state) {
    const cntrol& c = state.cntrol;
    if (c.idata && !c.imapin && c.iaobs) return true;
    const bool map_given = c.imapin || state.fitfit.impmap;
    return c.ipkfi && map_given && state.miscel.rsrfty <= 0 && state.tfuncn.tftype == 0;
}

/// Stage 1, step 1: cells and symmetry; a = 1.0 is the load value and means that no cell was given.
void complete_cells(State& state) {
    const auto& cells = state.celdim.cell;
    complete_crystal(state, 1);
    for (int crystal : {2, 3}) {
        if (cells[static_cast<std::size_t>(crystal - 1)][0] != 1.0f) complete_crystal(state, crystal);
    }
}

/// Stage 1, step 2: box sizes beyond the maximum are reset to it.
void cap_box_sizes(State& state) {
    for (int& size : state.slimtz.boxs) {
        if (size <= MAXBOX) continue;
        static const Format too_big(
            "(' CHEKIN> *Warning* ', 'Current box size ', i2, ' exceeds the maximum ', i2, ' allowed.', /, "
            "' CHEKIN> ', 'Box size reset to the maximum size.')");
        too_big.write(state.terminal, {size, MAXBOX});
        size = MAXBOX;
    }
}

/// Stage 1, step 3: crystals B and C inherit crystal A's data settings.
void inherit_data_settings(State& state) {
    inherit_from_a(state.bcryst, state.acryst);
    inherit_from_a(state.ccryst, state.acryst);
}

/// Stage 1, steps 4 and 5: a reflection file replaces the fit data; without crystal A's data no
/// fast function.
void prefer_reflection_files(State& state) {
    cntrol& c = state.cntrol;
    if (c.iaobs) state.fitfit.afit = 0;
    if (c.ibobs) state.fitfit.bfit = 0;
    if (!has_a_source(state)) c.ifast = 0;
}

/// Stage 1, step 6: relationships between crystals B and C make a cross search.
void apply_b_to_c_relationships(State& state) {
    cntrol& c = state.cntrol;
    ccryst& crystal_c = state.ccryst;
    if (crystal_c.nbtoc >= 1 && crystal_c.nbtoc <= MAXSHO) {
        c.iself = 0;
        c.icros = 1;
        state.locaxs.naxis = 0;
        state.geegee.gtype = 2;
        c.ifast = c.ilocu = c.iloca = c.ilocf = c.itfun = 0;
        state.tfuncn.tftype = 0;
    } else {
        crystal_c.nbtoc = 0;
        // Crystal C's data are used only through B-to-C relationships: without one they would
        // give every orientation the value 0.
        if (c.icobs) {
            static const Format unused(
                "(' CHEKIN> *Warning* ', 'Crystal C data given without any B to C relationship', /, "
                "' CHEKIN> ', 'Crystal C data will not be used.')");
            unused.write(state.terminal);
            c.icobs = 0;
        }
        if (c.iloca) {
            c.iself = 1;
            c.icros = 0;
            switch_off_a_sources(state);
            switch_off_b_sources(state);
            c.iprer = c.ifast = 0;
        }
    }
}

/// Stage 1, step 7: a map read back or imported.
void apply_map_input(State& state) {
    cntrol& c = state.cntrol;
    if (c.imapin || state.fitfit.impmap) {
        c.iself = c.icros ? 0 : 1;
        if (!c.ixcor) {
            switch_off_a_sources(state);
            switch_off_b_sources(state);
        }
    }
}

/// Stage 1, step 8: symmetry-related orientations need no data.
void apply_symmetry_related_orientations(State& state) {
    cntrol& c = state.cntrol;
    if (state.shosym.nsyms != 0) {
        c.iself = c.icros ? 0 : 1;
        switch_off_a_sources(state);
        switch_off_b_sources(state);
        c.ifast = 0;
    }
}

/// Stage 1, step 9: evaluation at given orientations.
void apply_given_orientations(State& state) {
    cntrol& c = state.cntrol;
    if (state.shouit.nlocr != 0 || state.shouit.nmatr != 0) {
        c.ifast = 0;
        if (c.icros) {
            c.iself = 0;
            if (!has_a_source(state)) {
                switch_off_a_sources(state);
                switch_off_b_sources(state);
            } else if (!has_b_source(state)) {
                switch_off_a_sources(state);
            }
        } else {
            c.iself = 1;
            switch_off_b_sources(state);
        }
    }
}

/// Stage 1, step 10: cross- and self-rotation relations.
void apply_cross_relations(State& state) {
    cntrol& c = state.cntrol;
    if (c.ixcor) {
        c.iself = 0;
        c.icros = 1;
    }
}

/// Stage 1, step 11: local-symmetry fit maps.
void apply_local_fit_maps(State& state) {
    cntrol& c = state.cntrol;
    if (c.ilocf) {
        c.iself = 1;
        c.icros = 0;
        switch_off_b_sources(state);
        c.ifast = 0;
    }
}

/// Stage 1, step 12: translation along the local-symmetry axis.
void apply_axis_translation(State& state) {
    cntrol& c = state.cntrol;
    int& tftype = state.tfuncn.tftype;
    if (c.itfun) {
        if (tftype == 1 || tftype == 2) {
            c.iself = 1;
            c.icros = 0;
            switch_off_b_sources(state);
        }
        c.ifast = 0;
        if (tftype == 2 || tftype == 3) c.iorig = 0;
    } else {
        tftype = 0;
    }
}

/// Stage 1, step 13: real-space search, or the fast function.
void apply_real_space_or_fast(State& state) {
    cntrol& c = state.cntrol;
    if (state.miscel.rsrfty > 0) {
        c.iorig = c.itfun = 0;
        state.fitfit.impmap = 0;
        c.icobs = c.ifast = 0;
    } else if (c.ifast) {
        state.miscel.rsrfty = 0;
        state.shouit.nlocr = 0;
        state.shouit.nmatr = 0;
        c.itfun = c.iprer = c.ilocf = 0;
    }
}

/// Stage 1, steps 14 to 16: the kind of search, and whether reflection data are needed.
void choose_search_kind(State& state) {
    cntrol& c = state.cntrol;
    if (c.icros) {
        c.iself = c.iloca = c.ilocf = 0;
        if (!has_a_source(state) || !has_b_source(state)) {
            state.cross_data_missing = has_a_source(state) ? 'B' : 'A';
            switch_off_a_sources(state);
            if (!c.ixcor) switch_off_b_sources(state);
            c.icobs = 0;
        }
        c.idata = 1;
    } else if (c.iself) {
        c.iprer = 0;
        c.idata = 1;
    } else {
        c.idata = c.itfun || state.miscel.rsrfty > 0 ? 1 : 0;
    }
}

/// Stage 1, last: the cells the reading of the data needs are checked now, before any file is read.
/// Each crystal's reflections are read with its own cell (crystal B's too, before a self search
/// makes it a copy of crystal A): without one, every reflection would fall outside the resolution
/// range.
void check_cells_for_data(State& state) {
    const cntrol& c = state.cntrol;
    if (reads_a_file(state) && is_cell_missing(state, 1)) {
        static const Format missing_a(
            "(/, ' CHEKIN> *Fatal* ', 'For crystal A data, cell ', 'dimension ', "
            "'for Crystal A MUST be input', /, ' CHEKIN> ', 'Give the cell of crystal A with ACEL', /, "
            "' PROGRAM ABORT')");
        raise_missing_cell(missing_a);
    }
    if (!c.idata || c.imapin) return;
    if (c.icros && is_cell_missing(state, 2)) raise_missing_cell(missing_b_cell());
    if (c.iaobs && c.ibobs && is_cell_missing(state, 2)) {
        static const Format missing_b(
            "(/, ' CHEKIN> *Fatal* ', 'For crystal B data, cell ', 'dimension ', "
            "'for Crystal B MUST be input', /, ' CHEKIN> ', 'Give the cell of crystal B with BCEL', /, "
            "' PROGRAM ABORT')");
        raise_missing_cell(missing_b);
    }
    if (c.icobs && is_cell_missing(state, 3)) {
        static const Format missing_c(
            "(/, ' CHEKIN> *Fatal* ', 'For crystal C data, cell ', 'dimension ', "
            "'for Crystal C MUST be input', /, ' CHEKIN> ', 'Give the cell of crystal C with CXTA CELL', /, "
            "' PROGRAM ABORT')");
        raise_missing_cell(missing_c);
    }
}

/// Stage 1: the flags reconciled into one plan before any data are read, one step after another.
void stage_one(State& state) {
    complete_cells(state);
    cap_box_sizes(state);
    inherit_data_settings(state);
    prefer_reflection_files(state);
    apply_b_to_c_relationships(state);
    apply_map_input(state);
    apply_symmetry_related_orientations(state);
    apply_given_orientations(state);
    apply_cross_relations(state);
    apply_local_fit_maps(state);
    apply_axis_translation(state);
    apply_real_space_or_fast(state);
    choose_search_kind(state);
    check_cells_for_data(state);
}

/// Stage 2 step 8 to 12, also stage 3: expansion, G function, scale factors, self normalisation.
void expand_and_scale(State& state) {
    cntrol& c = state.cntrol;
    const foundations::LargeTermSettings settings = large_term_settings(state);
    expand(1, state.acryst, state.memory, state.xxpand, state.spgcym, c.ifast != 0, settings.phased,
           state.print, state.terminal, state.threads);
    expanb(state.bcryst, state.memory, state.spgcym, settings.phased, state.lunits.title, state.print,
           state.terminal);
    if (c.icobs)
        expanc(state.ccryst, state.memory, state.spgcym, state.lunits.title, state.print, state.terminal);

    const slimtz& limits = state.slimtz;
    if (state.geegee.gtype == 4) {
        static const Format formula(
            "(//, 5x, 'G Function values will be calculated from the ', 'formula', //, 5x, "
            "'The radius of integration is ', f6.2, ' Angstroms.')");
        formula.write(state.print, {limits.radius});
    } else if (state.geegee.gtype == 1) {
        gtgfun(state);
    } else if (state.geegee.gtype == 2) {
        gtggrd(state);
    } else {
        filbox(state);
    }

    // Scale factors of crystal A (s) and crystal C (sC).
    double s = c.iorig ? 1.0 : double{state.acryst.avgint};
    s *= 0.5 * limits.boxs[0] * limits.boxs[1] * limits.boxs[2];
    double s_c = 0;
    if (c.icobs) s_c = s * double{state.ccryst.avgint} * double(state.ccryst.nbig * state.ccryst.nbtoc);
    const int rsrfty = state.miscel.rsrfty;
    if (rsrfty > 0) s *= double{state.bcryst.avgint};
    if (state.tfuncn.tftype <= 1 && rsrfty <= 0) s *= double{state.bcryst.avgint} * state.bcryst.nbig;
    if (state.loksym.nloc > 1) s *= state.loksym.nloc;
    state.acryst.scale = static_cast<real>(1.0 / s);
    if (c.icobs) state.ccryst.scale = static_cast<real>(1.0 / s_c);
    for (std::size_t i = 0; i < static_cast<std::size_t>(state.bcryst.nbig); ++i)
        state.memory.bint[i] *= state.acryst.scale;
    if (c.icobs) {
        for (std::size_t i = 0; i < static_cast<std::size_t>(state.ccryst.nbig); ++i)
            state.memory.cint[i] *= state.ccryst.scale;
    }

    if (c.iself && !c.itfun && rsrfty == 0) {
        const Matrix3 identity_kernel =
            kernel_matrix(state.miscel.bdeorth, foundations::identity_matrix, state.miscel.aorth);
        normalise_self_rotation(state, kernel_value(state, identity_kernel));
    }

    if (state.shouit.nlocr != 0 || state.shouit.nmatr != 0 || c.ilocf) {
        static const Format scale_a("(//, 5x, 'Scale factor for rotation map values ', e15.6)");
        static const Format scale_c("(//, 5x, 'Scale factor for C   crystal  values ', e15.6)");
        static const Format cutoffs(
            "(//, 5x, 'Rotation Function Value Cut-offs ', '(RCUTLO, RCUTHI) ', 2f12.2)");
        scale_a.write(state.print, {state.acryst.scale});
        if (c.icobs) scale_c.write(state.print, {state.ccryst.scale});
        cutoffs.write(state.print, {limits.rcutlo, limits.rcuthi});
    }
}

void stage_two(State& state) {
    cntrol& c = state.cntrol;
    if (c.imapin) return;
    if (!c.icros) {
        gtself(state);
    } else if (state.celdim.cell[1][0] <= 1.0f) {
        raise_missing_cell(missing_b_cell());
    }
    // Nothing to expand or scale without the reflection files of the function: AFIT and BFIT give
    // no data, and the task that would use them ends naming the missing crystal.
    if (!find_missing_crystal(state).empty()) return;

    slimtz& limits = state.slimtz;
    const bool locked = state.loksym.nloc > 1;
    if (limits.rcutlo == 0) {
        if (c.iself)
            limits.rcutlo = locked ? -100.0f : 25.0f;
        else if (c.icros)
            limits.rcutlo = locked ? 0.0f : 500.0f;
    }
    if (limits.rcuthi == 0) limits.rcuthi = 20.0f;
    if (c.ifast) return;

    if (c.iorig) {
        rmorgn(1, state.acryst, state.memory, state.dshell, state.celdim);
        static const Format removed("(//, 5x, 'Patterson origin of crystal A is removed')");
        removed.write(state.print);
    } else {
        static const Format kept("(//, 5x, 'Patterson Origin of Crystal A is NOT removed')");
        kept.write(state.print);
    }
    static const Format expanding("(//, 5x, 'Expanding the Reflection data to a Hemisphere')");
    expanding.write(state.print);
    expand_and_scale(state);
}

}  // namespace

void chekin(State& state, int stage) {
    if (stage == 2) {
        stage_two(state);
    } else if (stage == 3) {
        expand_and_scale(state);
    } else {
        stage_one(state);
    }
}

void gtself(State& state) {
    foundations::nupage(state.print, state.lunits.title);
    static const Format heading(
        "(5x, 'Local Symmetry Search (Self Search) -- ', //, 10x, 'Setting the cell parameters and symmetry ', "
        "'operations of crystal B to be the same as crystal A')");
    heading.write(state.print);

    foundations::celdim& cells = state.celdim;
    cells.cell[1] = cells.cell[0];
    cells.rcell[1] = cells.rcell[0];
    cells.rmet[1] = cells.rmet[0];
    foundations::gtomdm(2, cells, state.angtyp.orthcd, state.miscel.bdeorth, state.print, state.terminal);

    foundations::spgcym& symmetry = state.spgcym;
    symmetry.nsym[1] = symmetry.nsym[0];
    for (std::size_t k = 0; k < static_cast<std::size_t>(symmetry.nsym[0]); ++k) {
        symmetry.irot[1][k] = symmetry.irot[0][k];
        symmetry.itrn[1][k] = symmetry.itrn[0][k];
    }

    if (has_a_file(state) && !state.cntrol.ifast) {
        gtnbig(2, state.acryst, state.bcryst, state.memory, state.dshell, state.celdim, large_term_settings(state),
               state.print, state.terminal);
    }
}

void normalise_self_rotation(State& state, double r0) {
    if (!(r0 > 0)) {
        static const Format not_positive(
            "(/, ' CHEKIN> *Fatal* ', 'Rotation function value at the identity is not positive: ', e12.4, /, "
            "' PROGRAM ABORT')");
        foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(not_positive.render({r0})));
    }
    const double factor = 1000.0 / r0;
    state.acryst.scale = static_cast<real>(double{state.acryst.scale} * factor);
    for (std::size_t i = 0; i < static_cast<std::size_t>(state.bcryst.nbig); ++i)
        state.memory.bint[i] = static_cast<real>(double{state.memory.bint[i]} * factor);
}

}  // namespace kova

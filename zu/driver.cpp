// The zu run: start-up, the command loop, the symmetry set-up, the choice of the one task and the
// termination routine.
#include "zu/driver.hpp"

#include <algorithm>
#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "foundations/text/command_input.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/structure_factors/agreement_statistics.hpp"
#include "zu/structure_factors/calculated_terms.hpp"
#include "zu/commands/commands.hpp"
#include "zu/packing/contacts.hpp"
#include "zu/searches/fourier_translation.hpp"
#include "zu/data/input_check.hpp"
#include "zu/structure_factors/generated_reflections.hpp"
#include "zu/maps/map_file.hpp"
#include "zu/maps/map_report.hpp"
#include "zu/models/model_files.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/searches/orientation_fit.hpp"
#include "zu/packing/packing.hpp"
#include "zu/data/reflection_expansion.hpp"
#include "zu/searches/rotation_search.hpp"
#include "zu/state/print_file.hpp"
#include "zu/packing/salt_bridges.hpp"
#include "zu/structure_factors/structure_factors.hpp"
#include "zu/crystal/symmetry.hpp"
#include "zu/searches/translation_search.hpp"

namespace zu {

using foundations::FatalError;
using foundations::FatalKind;
using foundations::Format;

namespace {

void finish_successfully(State& state) {
    // Success is claimed only for a listing the print file has taken, a map file written whole and
    // every coordinate file asked for written.
    check_print_written(state);
    if (state.map_unit.is_open()) state.map_unit.close();
    if (state.map_file_lost || state.coordinate_file_lost || state.coordinate_atoms_lost) return;
    static const Format finished("(' ZUMAIN> ','Program finished successfully.')");
    finished.write(state.terminal);
}

/// PEAK with a map file: the stored map read back with its settings and reported. A file that
/// does not open or is too wide leaves nothing to report.
void run_map_file_task(State& state) {
    const std::optional<MapFileContents> contents = mapinp(state);
    if (!contents) {
        state.task_produced_nothing = true;
        return;
    }
    // The report lists the stored map's peaks (pksear) and draws it when CNTF asks.
    if (!output(state, contents->function, contents->result)) {
        state.task_produced_nothing = true;
        return;
    }
    finish_successfully(state);
}

/// The calculating task the input check left, from the scattering types to its end. Each
/// step not built yet ends the run where it will be called.
void run_calculating_task(State& state) {
    const cntrol& flags = state.cntrol;
    atmfff(state);
    if (flags.fobs) fobsin(state);
    if (flags.sfca) {
        // Every molecule retired by the input check leaves nothing to calculate: a file of zeros
        // must not look like a result.
        const auto& molecules = state.atmdat.molecules;
        if (std::none_of(molecules.begin(), molecules.end(),
                         [](const Molecule& m) { return m.molflg == 'R' || m.molflg == 'T'; })) {
            static const Format nothing(
                "(' ZUMAIN> *Warning* ','No molecule with R or T flag carries information.',/,"
                "' ZUMAIN> ','No structure factors are calculated.')");
            foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(nothing.render()));
        }
        // Without FOBS the reflection list is generated from the cell, symmetry and RESO.
        if (!flags.fobs) refgen(state);
        sfcalc(state, 1, 1);
        updatr(state);
        newobs(state);
        finish_successfully(state);
        return;
    }
    gtlarg(state);
    if (flags.rfma || flags.rfpc || flags.rfpe) {
        sfcalc(state, 1, 0);
        if (flags.diff) difinp(state);
        expand(state);
        // A search that finds no solution has produced nothing: its warning, then status 1.
        if (!rftfun(state)) {
            state.task_produced_nothing = true;
            return;
        }
        finish_successfully(state);
        return;
    }
    // The map unit opens here on MAPF's or PEAK's name for tasks 7 to 9.
    if (flags.popc || flags.eoec || flags.ecec) {
        sfcalc(state, 1, 0);
        expand(state);
        sfcalc(state, 0, 1);
        const bool formed = flags.popc ? gtpopc(state) : flags.eoec ? gteoec(state) : gtecec(state);
        // No positive coefficient leaves the run without a result: its warning, then status 1.
        if (!formed) foundations::raise_fatal(FatalKind::terminate, {});
    } else if (flags.grid_search) {
        sfcalc(state, 1, 1);
        search(state);
    } else if (flags.rotf) {
        rotfit(state);
    }
    finish_successfully(state);
}

/// Tasks 2 to 4, which need only the models: the contact listing, the packing search or the salt
/// bridges, whichever comes first. False when none of them is asked for (or a stored map's peaks
/// come first). A packing search refused (a molecule larger than the cell, or nothing to test) ends
/// as a failed run; a listing without atoms to look at has produced nothing.
bool run_model_task(State& state) {
    const cntrol& flags = state.cntrol;
    if (flags.peak_map) return false;
    if (flags.cont) {
        state.task_produced_nothing = !contct(state);
    } else if (flags.pack) {
        if (!paking(state)) foundations::raise_fatal(FatalKind::terminate, {});
    } else if (flags.salt_bridges) {
        state.task_produced_nothing = !sltbrg(state);
    } else {
        return false;
    }
    if (!state.task_produced_nothing) finish_successfully(state);
    return true;
}

}  // namespace

void initss(State& state) {
    foundations::inispg(state.symspg);
    lunits& units = state.lunits;
    units.title = foundations::initial_title(55, "PROGRAM ZU", units.versn);
    state.obsshl.nshell = MAXSHL;
    state.tfrftf.rfsa_count = MAXRPK;
    for (auto& limits : state.slimtz.slim) limits = {0.0f, 0.0f, -9999.0f};
    state.slimtz.symmetry_molecules.fill(0);
    state.atmdat = zu::atmdat{};
    // Both cells are complete from the start, so that a run without CELL or MODE works on the
    // default cells.
    complete_cell(state, 1);
    complete_cell(state, 2);
}

void read_commands(State& state, std::istream& input) {
    foundations::read_run_commands(state, input, " ZUMAIN> ", foundations::CommandVariant::translation,
                                   state.parsin, [&state](const std::string& line, const std::string& copy, int& n) {
                                       intprt(state, line, copy, n);
                                   });
}

void endgam(State& state) {
    nupage(state);
    std::ostream& print = print_unit(state);
    foundations::list_echoed_commands(print, state.echo.str(), foundations::CommandVariant::translation);

    static const Format limits_head("(///,5x,'Program Storage Limits ---',//)");
    limits_head.write(print);
    static const Format symmetry_limits("(10x,'MAXSYM=',i2,', MAXH=',i3,', MAXK=',i3,', MAXL=',i3)");
    symmetry_limits.write(print, {MAXSYM, MAXH, MAXK, MAXL});
    static const Format model_limits("(10x,'MAXCOR=',i2,', MAXATM=',i5,', MAXCEN=',i3,', MAXTYP=',i2)");
    model_limits.write(print, {MAXCOR, MAXATM, MAXCEN, MAXTYP});
    static const Format reflection_limits("(10x,'MAXREF=',i7,', MAXRER=',i8)");
    reflection_limits.write(print, {MAXREF, MAXRER});
    static const Format grid_limits("(10x,'MAXGRD=',i8,', MAXFFT=',i8)");
    grid_limits.write(print, {MAXGRD, MAXFFT});
    static const Format peak_limits("(10x,'MAXSHL=',i2,', MAXPKS=',i6,', MAXRPK=',i2)");
    peak_limits.write(print, {MAXSHL, MAXPKS, MAXRPK});
    static const Format contour_limits("(10x,'MAXROW=',i3,', MAXCOL=',i3,', MAXPTS=',i5,', MAXCVS=',i5)");
    contour_limits.write(print, {MAXROW, MAXCOL, MAXPTS, MAXCVS});
    static const Format line_limits("(10x,'MAXLVL=',i2,', MAXLIN=',i2)");
    line_limits.write(print, {MAXLVL, MAXLIN});

    state.echo.str("");
    close_print_file(state);
}

int checked_thread_count(const foundations::ThreadCount& count, std::ostream& terminal) {
    static const Format refused(
        "(' ZUMAIN> *Warning* ZU_THREADS is not a positive integer; ', a, ' threads are used')");
    return foundations::thread_count_to_use(count, terminal, refused);
}

int run_zu(State& state, std::istream& input) {
    const bool ran = foundations::run_and_terminate(
        state.terminal, " ZUMAIN> ",
        [&] {
            initss(state);
            static const Format banner("(' ZUMAIN> ',/,' ZUMAIN> ','Program ',a,/,' ZUMAIN> ')");
            banner.write(state.terminal, {state.lunits.versn.substr(0, 21)});

            read_commands(state, input);
            spgsym(state);
            if (state.cntrol.peak_map) {
                run_map_file_task(state);
                endgam(state);
                return;
            }
            if (!run_model_task(state)) {
                // A run whose commands asked for no task (one that reads, edits and writes models)
                // has done all its commands asked for: it ends as every run that ends well does.
                if (chekin(state) == InputCheck::task) {
                    run_calculating_task(state);
                } else {
                    finish_successfully(state);
                }
            }
            endgam(state);
        },
        [&] { endgam(state); });
    return ran && !state.task_produced_nothing && !state.map_file_lost && !state.coordinate_file_lost &&
                   !state.coordinate_atoms_lost
               ? 0
               : 1;
}

}  // namespace zu

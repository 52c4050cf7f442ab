// The kova run: start-up, the command loop, the dispatch of the one task and the termination routine.
#include "kova/driver.hpp"

#include <istream>
#include <ostream>
#include <string>

#include "foundations/crystal/cell.hpp"
#include "foundations/text/command_input.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/text/run_files.hpp"
#include "foundations/crystal/pre_rotation.hpp"
#include "foundations/crystal/redundant_orientations.hpp"
#include "kova/records/reflection_files.hpp"
#include "foundations/reflections/resolution_shells.hpp"
#include "foundations/crystal/space_groups.hpp"
#include "kova/rotation/bessel_expansion.hpp"
#include "kova/commands/commands.hpp"
#include "kova/report/cross_solutions.hpp"
#include "kova/rotation/direct_search.hpp"
#include "kova/rotation/fast_rotation_function.hpp"
#include "kova/records/data_settings.hpp"
#include "kova/setup/input_check.hpp"
#include "kova/report/local_axis_fit.hpp"
#include "kova/setup/local_symmetry.hpp"
#include "kova/report/orientation_evaluation.hpp"
#include "kova/translation/pelo_import.hpp"
#include "kova/plots/contour_defaults.hpp"
#include "kova/plots/map_file.hpp"
#include "kova/rotation/real_space_rotation.hpp"
#include "kova/report/report.hpp"
#include "kova/grids/search_region.hpp"
#include "kova/report/symmetry_related_orientations.hpp"
#include "kova/translation/translation_functions.hpp"

namespace kova {

using foundations::FatalError;
using foundations::FatalKind;
using foundations::Format;

// Hands the KOVA_THREADS warning format to thread_count_to_use, whose a field takes the number of
// threads then used, and returns the count that routine settles on.
int checked_thread_count(const foundations::ThreadCount& count, std::ostream& terminal) {
    static const Format refused(
        "(' KOVA  > *Warning* KOVA_THREADS is not a positive integer; ', a, ' threads are used')");
    return foundations::thread_count_to_use(count, terminal, refused);
}

namespace {

// Returns at once if the file is already open, so both run_stages and endgam may call it. The
// fixed-length name loses its trailing blanks; an all-blank name becomes empty, since npos + 1
// wraps to 0.
void open_print_file(State& state) {
    if (state.print.is_open()) return;
    std::string name = state.lunits.prtfil;
    name.erase(name.find_last_not_of(' ') + 1);
    if (!foundations::open_writable(state.print, name)) {
        static const Format failure(
            "(/, ' KOVA  > *Fatal* Error opening print file ', a, /, ' PROGRAM ABORT')");
        failure.write(state.terminal, {name});
        // Nothing can be listed without a print file: end here rather than through endgam.
        throw FatalError(FatalKind::number_reader, {});
    }
}

/// The print file did not take what was written to it (a full disk): nothing more can be listed,
/// so the run ends at once.
[[noreturn]] void raise_print_write_error(const State& state) {
    // Same trimming as open_print_file, so the message shows the name without padding.
    std::string name = state.lunits.prtfil;
    name.erase(name.find_last_not_of(' ') + 1);
    static const Format failure("(/, ' KOVA  > *Fatal* Error writing print file ', a, /, ' PROGRAM ABORT')");
    // The rendered message goes out as separate lines with the number-reader fatal kind, the same
    // kind that a failed opening throws.
    foundations::raise_fatal(FatalKind::number_reader, foundations::split_lines(failure.render({name})));
}

/// The reflection files the task needs: crystal A, crystal B (its large terms only, unless the
/// fast function reads it whole) and crystal C.
void read_reflections(State& state) {
    // Order matters: crystal A is read first, and B only together with A. Under the fast function,
    // B is read whole through fobsin and each crystal gets gtalmn after reading; otherwise B goes
    // through bobsin. Crystal C is read with crystal A's record beside it.
    const cntrol& c = state.cntrol;
    const foundations::LargeTermSettings settings = large_term_settings(state);
    const std::string& title = state.lunits.title;
    if (c.iaobs) {
        kova::fobsin(1, state.acryst, state.bcryst, state.dshell, state.memory, state.celdim,
                            state.spgcym, settings, title, state.print, state.terminal);
        if (c.ifast) gtalmn(state, 1);
    }
    if (c.ibobs && c.iaobs) {
        if (c.ifast) {
            kova::fobsin(2, state.acryst, state.bcryst, state.dshell, state.memory, state.celdim,
                                state.spgcym, settings, title, state.print, state.terminal);
            gtalmn(state, 2);
        } else {
            kova::bobsin(state.acryst, state.bcryst, state.memory, state.dshell, state.celdim,
                                state.spgcym, settings, title, state.print, state.terminal);
        }
    }
    if (c.icobs) {
        kova::cobsin(state.acryst, state.ccryst, state.memory, state.dshell, state.celdim,
                            state.spgcym, settings, title, state.print, state.terminal);
    }
}

/// The PRER pre-rotation; directions that are co-linear switch it off.
void prepare_pre_rotation(State& state) {
    proret& pre = state.proret;
    // rotpre works from the two PRER directions and both orthogonalisation matrices.
    const foundations::PreRotation result =
        foundations::rotpre(pre.dira, pre.dirb, state.miscel.aorth, state.miscel.bdeorth, state.angtyp.polcon,
                            state.angtyp.orthcd, state.print, state.terminal, state.lunits.title);
    // When rotpre reports the pre-rotation not done, iprer is cleared and the proret record keeps
    // its old values.
    if (!result.done) {
        state.cntrol.iprer = 0;
        return;
    }
    // proret derives from PreRotation, so only its PreRotation part is replaced; any further
    // members of proret keep their values.
    static_cast<foundations::PreRotation&>(pre) = result;
}

/// The LOCA task: the grid orientations related to the test orientation.
void run_locasu(State& state) {
    // Marking the task as having produced nothing makes run_kova skip the success line and return
    // 1.
    if (state.loksym.nloc < 2) {
        static const Format none(
            "(' LOCASU> *Warning* Fewer than two local symmetry operators: no related orientations to list')");
        none.write(state.terminal);
        state.task_produced_nothing = true;
        return;
    }
    foundations::celdim& cells = state.celdim;
    // A first cell value of exactly 1 is the start-up cell 1 1 1 90 90 90, so B counts as unset
    // and A as set.
    if (cells.cell[1][0] == 1.0f && cells.cell[0][0] != 1.0f) {
        // Crystal B takes crystal A's cell when it has none of its own.
        cells.cell[1] = cells.cell[0];
        foundations::gtcell(2, cells, state.print, state.lunits.title);
        foundations::gtomdm(2, cells, state.angtyp.orthcd, state.miscel.bdeorth, state.print, state.terminal);
    }
    // Crystal B's limits are checked after its cell and matrices are final, before the related
    // orientations are searched.
    cklmts(state, 2);
    foundations::locasu(state.loksym.tstang, search_grid(state), state.miscel.aorth, state.miscel.bdeorth,
                        state.spgcym, state.loksym.nloc, state.loksym.locrot, state.print, state.terminal,
                        state.lunits.title);
}

/// The XCOR task on the ANGL list: the relations need two orientations at least.
void run_xscorr(State& state) {
    // A single ANGL entry can reach here, because run_task only asks for more than zero.
    if (state.shouit.nangl < 2) {
        static const Format none(
            "(' XSCORR> *Warning* Fewer than two ANGL orientations: no cross- and self-rotation relations to list')");
        none.write(state.terminal);
        state.task_produced_nothing = true;
        return;
    }
    xscorr(state);
}

/// The one task of the run, the first whose condition holds.
void run_task(State& state) {
    // Tasks are tried in this fixed order, and the first whose condition holds runs alone; for
    // example, a run with both LOCA and LOCR entries runs only LOCA.
    const cntrol& c = state.cntrol;
    if (c.iloca) return run_locasu(state);
    if (c.ilocf) return locfit(state);
    if (c.itfun) {
        // tserch reports whether it produced anything; false makes the run end with status 1.
        state.task_produced_nothing = !tserch(state);
        return;
    }
    // Real-space rotation comes before the map, list and search tasks below it.
    if (state.miscel.rsrfty > 0) {
        realrf(state);
        return output(state);
    }
    if (state.fitfit.impmap) return peloin(state);
    if (state.shouit.nlocr || state.shouit.nmatr) return showit(state);
    if (state.shosym.nsyms) return symsho(state);
    if (c.ixcor && state.shouit.nangl > 0) return run_xscorr(state);
    if (c.imapin) return output(state);
    // If neither a self- nor a cross-rotation is asked for, nothing runs, yet
    // task_produced_nothing stays false, so the run still ends with status 0 unless a file was
    // lost.
    if (!c.iself && !c.icros) return;
    if (c.ifast) {
        frfsum(state);
        return output(state);
    }
    // The search is given a step that runs cklmts with 1 on the state it works on, where LOCA uses
    // 2 after settling crystal B's cell.
    search(state, [](State& s) { cklmts(s, 1); });
    output(state);
}

/// What runs after the commands: the checks, the readers, the set-up steps and the one task.
void run_stages(State& state) {
    // Order matters: the print file opens first so every later step can list, the local symmetry
    // operators are built before any LOCU update changes them, and the pre-rotation is the last
    // step before the task.
    cntrol& c = state.cntrol;
    open_print_file(state);
    if (c.imapin) mapinp(state);
    chekin(state, 1);
    loksym& local = state.loksym;
    locsym(state.locaxs, c.iloce, state.angtyp.polcon, local.nloc, local.locang, local.locrot, state.print,
           state.terminal, state.lunits.title);
    if (c.ifast) chkfrf(state);
    // Resolution shells come from crystal A's dmax and dmin before any reflection is read; with
    // map input, no reflections are read.
    if (c.idata) {
        foundations::gtdgrd(state.dshell, state.acryst.dmax, state.acryst.dmin);
        if (!c.imapin) read_reflections(state);
        if (c.itfun) state.geegee.gtype = 4;
        // This assignment follows the translation one, so a run with TFUN and a real-space
        // rotation or MATR entries ends with gtype 2, not 4.
        if (state.miscel.rsrfty >= 1 || state.shouit.nmatr >= 1) state.geegee.gtype = 2;
        chekin(state, 2);
    }
    if (c.ilocu) {
        const updati& update = state.updati;
        foundations::locupd(update.cdlocu, update.anlocu, update.rmlocu, state.angtyp.polcon, local.nloc,
                            local.locang, local.locrot, state.print, state.lunits.title);
    }
    if (c.iprer) prepare_pre_rotation(state);
    run_task(state);
}

}  // namespace

// Start-up values: each local axis slot is a polar two-fold, each orientation slot holds
// default_orientation_code with zero angles, the orthogonalisation and update matrices are the
// identity, and B's and C's file and format texts are blank-filled to their fixed lengths.
void initss(State& state) {
    foundations::inispg(state.symspg);
    lunits& units = state.lunits;
    units.title = foundations::initial_title(41, "PROGRAM KOVA", units.versn);
    state.locaxs.axfold.fill(2);
    state.locaxs.axtype.fill('P');
    state.acryst.hklmm = {{{9999, 9999, 9999}, {-999, -999, -999}}};
    state.dshell.shnref.fill(0);
    state.dshell.shavgi.fill(0);
    for (auto& limits : state.slimtz.slim) limits = {0, 0, -9999.0f};
    for (auto& limits : state.glpctf.gslim) limits = {0, 0, -9999.0f};
    state.miscel.bdeorth = foundations::identity_matrix;
    state.miscel.aorth = foundations::identity_matrix;
    state.ccryst.deorth = foundations::identity_matrix;
    state.updati.rmloco = foundations::identity_matrix;
    state.updati.rmlocu = foundations::identity_matrix;

    const std::string code(default_orientation_code);
    shouit& lists = state.shouit;
    ccryst& relations = state.ccryst;
    for (auto* codes :
         {&lists.cdlocr, &lists.cdmatr, &lists.cdangl, &state.shosym.cdsyms, &relations.angcod}) {
        codes->fill(code);
    }
    for (auto* angles :
         {&lists.anlocr, &lists.anmatr, &lists.anangl, &state.shosym.ansyms, &relations.angles}) {
        angles->fill({0, 0, 0});
    }
    relations.rotmat.fill({});
    state.updati.cdlocu = code;
    state.updati.cdloco = code;
    state.updati.anlocu = {0, 0, 0};
    state.updati.anloco = {0, 0, 0};

    tfuncn& translation = state.tfuncn;
    translation.tfang = {0, 0, 0};
    translation.tfpar = 0;
    translation.tfpar2 = {0, 0};

    for (auto* power : {&state.bcryst.power, &state.ccryst.power}) *power = 0;
    for (auto* cut : {&state.bcryst.sigcut, &state.bcryst.fmin, &state.bcryst.fmax, &state.ccryst.sigcut,
                      &state.ccryst.fmin, &state.ccryst.fmax})
        *cut = 0;
    for (auto* text : {&state.bcryst.file, &state.ccryst.file}) *text = std::string(file_name_length, ' ');
    for (auto* text : {&state.bcryst.format, &state.ccryst.format}) *text = std::string(format_length, ' ');

    state.slimtz.rcutlo = 0;
    state.slimtz.rcuthi = 0;
    state.acryst.nrefin = 0;
    state.bcryst.nbigin = 0;
    state.ccryst.nbigin = 0;
}

// Each command line, its copy and the counter n go to intprt together with the state, and the
// commands are read under the rotation variant.
void read_commands(State& state, std::istream& input) {
    foundations::read_run_commands(state, input, " KOVA  > ", foundations::CommandVariant::rotation, state.parsin,
                                   [&state](const std::string& line, const std::string& copy, int& n) {
                                       intprt(state, line, copy, n);
                                   });
}

// Opens the print file if the run ended before run_stages did, so the echoed commands and the
// storage limits are listed for a run that stopped early too.
void endgam(State& state) {
    open_print_file(state);
    std::ostream& print = state.print;
    foundations::nupage(print, state.lunits.title);

    foundations::list_echoed_commands(print, state.echo.str(), foundations::CommandVariant::rotation);

    static const Format limits(
        "(///, 5x, 'Program Storage Limits ---', ///, "
        "10x, 'MAXH=', i3, ', MAXK=', i3, ', MAXL=', i3, /, "
        "10x, 'MAXREF=', i6, ', MAXBIG=', i6, /, "
        "10x, 'MAXGRD=', i7, /, "
        "10x, 'MAXLAX=', i2, ', MAXLOC=', i3, /, "
        "10x, 'MAXBOX=', i1, ', MAXSHL=', i2, ', MAXSHO=', i2, ', MAXPKS=', i4, /, "
        "10x, 'MAXROW=', i3, ', MAXCOL=', i3, ', MAXPTS=', i4, ', MAXCVS=', i4, /, "
        "10x, 'MAXLVL=', i1, ', MAXLIN=', i1)");
    limits.write(print, {MAXH, MAXK, MAXL, MAXREF, MAXBIG, MAXGRD, MAXLAX, MAXLOC, MAXBOX, MAXSHL, MAXSHO,
                         MAXPKS, MAXROW, MAXCOL, MAXPTS, MAXCVS, MAXLVL, MAXLIN});
    // The echo is cleared once it has been listed, and a print file that does not close cleanly
    // ends the run as a write error.
    state.echo.str("");
    if (!foundations::close_written(state.print)) raise_print_write_error(state);
}

int run_kova(State& state, std::istream& input) {
    // The second function, given to run_and_terminate beside the normal run, also calls endgam, so
    // the listing is written on that path as well.
    const bool ran = foundations::run_and_terminate(
        state.terminal, " KOVA  > ",
        [&] {
            initss(state);
            inicnt(state.contor, state.plotss);
            static const Format banner("(' KOVA  > ', /, ' KOVA  > Program ', a, /, ' KOVA  > ')");
            // Only the first 19 characters of the version text appear in the banner.
            banner.write(state.terminal, {state.lunits.versn.substr(0, 19)});

            read_commands(state, input);
            run_stages(state);
            // Any of the three flags withholds the success line, but endgam still runs.
            if (!state.task_produced_nothing && !state.map_file_lost && !state.model_file_lost) {
                // Success is claimed only for a listing the print file has taken.
                if (!foundations::is_written(state.print)) raise_print_write_error(state);
                static const Format finished("(' KOVA  > Program finished successfully.')");
                finished.write(state.terminal);
            }
            endgam(state);
        },
        [&] { endgam(state); });
    // Exit status 0 needs the run to complete with output produced and no map or model file lost;
    // anything else gives 1.
    return ran && !state.task_produced_nothing && !state.map_file_lost && !state.model_file_lost ? 0 : 1;
}

}  // namespace kova

// The zu run: start-up, the command loop, the symmetry set-up, the choice of the one task and the
// termination routine.
#include "zu/driver.hpp"

#include <istream>
#include <optional>
#include <ostream>
#include <string>

#include "foundations/text/command_input.hpp"
#include "foundations/text/pages.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "zu/cells.hpp"
#include "zu/agreement_statistics.hpp"
#include "zu/calculated_terms.hpp"
#include "zu/commands.hpp"
#include "zu/generated_reflections.hpp"
#include "zu/model_files.hpp"
#include "zu/print_file.hpp"
#include "zu/structure_factors.hpp"
#include "zu/symmetry.hpp"

namespace zu {

using foundations::FatalError;
using foundations::FatalKind;
using foundations::Format;

namespace {

/// The task that the flags select, in the order of precedence of the run, named as the user asked
/// for it; nothing when the commands asked for no task.
std::optional<std::string> selected_task(const cntrol& c) {
    if (c.peak_map) return "PEAK with a map file (peaks of a stored map)";
    if (c.cont) return "FUNC CONT (contacts of the models)";
    if (c.pack) return "FUNC PACK (packing search)";
    if (c.salt_bridges) return "COOR SA (salt bridges)";
    const bool grid = c.f1f1 || c.f2f2 || c.fofc || c.ioic;
    if (!c.sfca && !grid && !c.popc && !c.eoec && !c.rotf && !c.ecec) return std::nullopt;
    if (c.sfca) return "FUNC SFCA (structure factors)";
    if (c.rfma) return "FUNC RFMA (translation searches from a rotation-function map)";
    if (c.rfpc) return "FUNC RFPC (translation searches from refined models)";
    if (c.rfpe) return "FUNC RFPE (translation searches from a peak file)";
    if (c.popc) return "FUNC POPC (Fourier translation function)";
    if (c.eoec) return "FUNC EOEC (Fourier translation function)";
    if (c.ecec) return "FUNC ECEC (Fourier translation function)";
    if (c.rotf) return "FUNC ROTF (orientation fit)";
    return "FUNC F1F1, F2F2, FOFC or IOIC (grid translation search)";
}

[[noreturn]] void task_not_available(const std::string& task) {
    static const Format message(
        "(' ZUMAIN> *Fatal* ',a,' is not yet available in this version',/,"
        "' PROGRAM ABORT')");
    foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render({task})));
}

/// Whether the run is FUNC SFCA on generated indices (no FOBS), the structure-factor task that
/// needs no observed data.
bool is_structure_factors_on_generated_indices(const cntrol& c) {
    return !c.peak_map && !c.cont && !c.pack && !c.salt_bridges && c.sfca && !c.fobs;
}

void finish_successfully(State& state) {
    static const Format finished("(' ZUMAIN> ','Program finished successfully.')");
    finished.write(state.terminal);
    endgam(state);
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
        state.terminal,
        [&] {
            initss(state);
            static const Format banner("(' ZUMAIN> ',/,' ZUMAIN> ','Program ',a,/,' ZUMAIN> ')");
            banner.write(state.terminal, {state.lunits.versn.substr(0, 21)});

            read_commands(state, input);
            spgsym(state);
            if (const auto task = selected_task(state.cntrol)) {
                atmfff(state);
                if (is_structure_factors_on_generated_indices(state.cntrol)) {
                    refgen(state);
                    sfcalc(state, 1, 1);
                    updatr(state);
                    newobs(state);
                    finish_successfully(state);
                    return;
                }
                task_not_available(*task);
            }
            // The commands asked for no task: the run ends here, without the success message.
            endgam(state);
        },
        [&] { endgam(state); });
    return ran ? 0 : 1;
}

}  // namespace zu

// The kova run: start-up, the command loop, the dispatch of the one task and the termination routine.
#include "kova/driver.hpp"

#include <istream>
#include <ostream>
#include <string>

#include "foundations/command_input.hpp"
#include "foundations/fatal.hpp"
#include "foundations/format.hpp"
#include "foundations/pages.hpp"
#include "kova/commands.hpp"
#include "kova/plots/contour_defaults.hpp"

namespace kova {

using foundations::FatalError;
using foundations::FatalKind;
using foundations::Format;

std::string fixed_text(std::string_view text, std::size_t length) {
    std::string field(text.substr(0, std::min(text.size(), length)));
    field.resize(length, ' ');
    return field;
}

namespace {

/// The task the dispatch selects from the flags, in its order of precedence.
struct Task {
    const char* name;  // what the user asked for, for the not-yet-available message
};

Task select_task(const State& state) {
    const cntrol& c = state.cntrol;
    if (c.iloca) return {"LOCA (related orientations in the locked self-rotation function)"};
    if (c.ilocf) return {"LOCF (local-symmetry fit maps)"};
    if (c.itfun) return {"TFUN (translation along the local-symmetry axis)"};
    if (state.miscel.rsrfty > 0) return {"RSRF (real-space rotation function)"};
    if (state.fitfit.impmap) return {"PELO (import of a rotation-function map)"};
    if (state.shouit.nlocr || state.shouit.nmatr) return {"LOCR or MATR (evaluation at given orientations)"};
    if (state.shosym.nsyms) return {"SYMS (symmetry-related orientations)"};
    if (c.ixcor && state.shouit.nangl > 0) return {"XCOR (cross- and self-rotation relations)"};
    if (c.imapin) return {"PEAK with a map file (report stage on a stored map)"};
    if (!c.iself && !c.icros) return {"the input check"};
    if (c.ifast) return {"FAST (fast rotation function)"};
    return {"the direct rotation function"};
}

[[noreturn]] void task_not_available(const Task& task) {
    static const Format message("(/, ' KOVA  > *Fatal* Not yet available in this version: ', a, /, "
                                "' PROGRAM ABORT')");
    foundations::raise_fatal(FatalKind::terminate, foundations::split_lines(message.render({task.name})));
}

void open_print_file(State& state) {
    if (state.print.is_open()) return;
    std::string name = state.lunits.prtfil;
    name.erase(name.find_last_not_of(' ') + 1);
    state.print.open(name, std::ios::out | std::ios::trunc);
    if (!state.print) {
        static const Format failure("(/, ' KOVA  > *Fatal* Error opening print file ', a, /, ' PROGRAM ABORT')");
        failure.write(state.terminal, {name});
        // Nothing can be listed without a print file: end here rather than through endgam.
        throw FatalError(FatalKind::number_reader, {});
    }
}

void write_fatal_lines(std::ostream& terminal, const FatalError& error) {
    for (const auto& line : error.lines()) terminal << line << '\n';
    terminal.flush();
}

}  // namespace

void initss(State& state) {
    lunits& units = state.lunits;
    units.title = std::string(41, ' ') + "PROGRAM KOVA";
    units.title.resize(110, ' ');
    units.title += fixed_text(units.versn, 22);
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

    const std::string code(default_orientation_code);
    shouit& lists = state.shouit;
    ccryst& relations = state.ccryst;
    for (auto* codes : {&lists.cdlocr, &lists.cdmatr, &lists.cdangl, &state.shosym.cdsyms, &relations.angcod}) {
        codes->fill(code);
    }
    for (auto* angles : {&lists.anlocr, &lists.anmatr, &lists.anangl, &state.shosym.ansyms, &relations.angles}) {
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
    for (auto* text : {&state.bcryst.file, &state.bcryst.format, &state.ccryst.file, &state.ccryst.format})
        *text = std::string(72, ' ');

    state.slimtz.rcutlo = 0;
    state.slimtz.rcuthi = 0;
    state.acryst.nrefin = 0;
    state.bcryst.nbigin = 0;
    state.ccryst.nbigin = 0;
}

void read_commands(State& state, std::istream& input) {
    const foundations::ParserOptions options{foundations::CommandVariant::rotation, &state.terminal, &state.echo};
    foundations::read_command_lines(input, state.terminal, " KOVA  > ", options, state.parsin,
                                    [&state](const std::string& line, const std::string& copy, int& n) {
                                        intprt(state, line, copy, n);
                                    });
}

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
    limits.write(print, {MAXH, MAXK, MAXL, MAXREF, MAXBIG, MAXGRD, MAXLAX, MAXLOC, MAXBOX, MAXSHL, MAXSHO, MAXPKS,
                         MAXROW, MAXCOL, MAXPTS, MAXCVS, MAXLVL, MAXLIN});
    state.echo.str("");
    state.print.close();
}

int run_kova(State& state, std::istream& input) {
    try {
        initss(state);
        inicnt(state.contor, state.plotss);
        static const Format banner("(' KOVA  > ', /, ' KOVA  > Program ', a, /, ' KOVA  > ')");
        banner.write(state.terminal, {state.lunits.versn.substr(0, 19)});

        read_commands(state, input);
        open_print_file(state);
        task_not_available(select_task(state));
    } catch (const FatalError& error) {
        write_fatal_lines(state.terminal, error);
        if (error.kind() == FatalKind::terminate) {
            try {
                endgam(state);
            } catch (const FatalError& again) {
                write_fatal_lines(state.terminal, again);
            }
        }
        return 1;
    }
    static const Format finished("(' KOVA  > Program finished successfully.')");
    finished.write(state.terminal);
    endgam(state);
    return 0;
}

}  // namespace kova

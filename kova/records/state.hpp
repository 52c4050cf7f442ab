// The state of one kova run: its records, the terminal, the print file and the command echo.
#pragma once

#include <algorithm>
#include <fstream>
#include <iosfwd>
#include <sstream>

#include "foundations/crystal/cell.hpp"
#include "foundations/text/command_line.hpp"
#include "foundations/text/map_commands.hpp"
#include "foundations/text/program_run.hpp"
#include "foundations/numerics/fourier_grid.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/crystal/space_groups.hpp"
#include "foundations/crystal/symmetry.hpp"
#include "kova/records/records.hpp"

namespace kova {

/// The print file is opened after the commands (or by the termination routine when a fatal error
/// comes first).
struct State : foundations::ProgramRun {
    /// A run on `thread_count` threads (kova's main takes it from KOVA_THREADS); results never
    /// depend on it.
    explicit State(std::ostream& terminal_stream, int thread_count = foundations::hardware_threads())
        : ProgramRun(terminal_stream, thread_count) {}

    /// Set by a task that had nothing to show: the run ends with status 1 after its warning.
    bool task_produced_nothing = false;
    /// Set when the map file could not be written whole, or not at all for a map too wide for it
    /// (MAPOUT's warning said so): the listings stand, but a later job cannot read the map, so the
    /// run ends with status 1, claiming no success.
    bool map_file_lost = false;
    /// Set when a model was left out of the refined-model file because a number of it does not
    /// fit its field (the warning said so): the run ends with status 1, claiming no success.
    bool model_file_lost = false;
    /// Set by the input check when a cross function lacks one crystal's data, 'A' or 'B': it
    /// switches the other crystal's data off too, and the task's fatal message names this one.
    char cross_data_missing = 0;
    /// The command that last set the map-file name (MAPF or PEAK with a file), for the warning
    /// when the other one replaces it.
    foundations::MapFileCommand map_file_named_by = foundations::MapFileCommand::none;

    kova::lunits lunits;
    kova::cntrol cntrol;
    kova::angtyp angtyp;
    kova::comand comand;
    foundations::parsin parsin;
    kova::acryst acryst;
    kova::bcryst bcryst;
    kova::ccryst ccryst;
    kova::dshell dshell;
    foundations::celdim celdim;
    foundations::spgcym spgcym;
    /// The space-group table, filled at start-up.
    foundations::symspg symspg;
    kova::slimtz slimtz;
    kova::miscel miscel;
    kova::fitfit fitfit;
    kova::shouit shouit;
    kova::shosym shosym;
    kova::updati updati;
    kova::locaxs locaxs;
    kova::loksym loksym;
    kova::proret proret;
    kova::tfuncn tfuncn;
    kova::svpeak svpeak;
    kova::frfdat frfdat;
    kova::geegee geegee;
    kova::atmdat atmdat;
    kova::pcrefi pcrefi;
    kova::glpctf glpctf;
    kova::contor contor;
    kova::plotss plotss;
    /// The grid of the model density or of the coefficient map, chosen by inifft or chkfft.
    foundations::fft3do fft3do;
    /// Work storage: the reflection lists and the map, and the look-up cube; each area is
    /// allocated when the run first needs it.
    kova::memory memory;
    kova::xxpand xxpand;
};

}  // namespace kova

// The state of one zu run: its records, the terminal, the print file, the command echo and the
// clock that dates the pages.
#pragma once

#include <algorithm>
#include <ctime>
#include <fstream>
#include <functional>
#include <iosfwd>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/numerics/fourier_grid.hpp"
#include "foundations/numerics/large_pages.hpp"
#include "foundations/text/command_line.hpp"
#include "foundations/text/map_commands.hpp"
#include "foundations/text/program_run.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/crystal/space_groups.hpp"
#include "foundations/plots/plot_file.hpp"
#include "zu/state/contouring.hpp"
#include "zu/state/records.hpp"

namespace zu {

/// The local date and time of now.
std::tm local_time_now();

/// The model-density grid that fftsum fills and transforms, with the plan of its grid: made by
/// the first structure-factor calculation by transform and reused by every later one (a search
/// computes one for each orientation), so the grid is neither allocated nor planned again.
struct DensityGridSpace {
    /// Written in full (planes cleared, then filled) before it is read; on large pages when large.
    std::vector<real, foundations::LargePageAllocator<real>> values;
    std::optional<foundations::GridFftPlan> plan;

    /// The plan for `grid`, made anew only when the grid differs from the last one.
    const foundations::GridFftPlan& plan_for(const foundations::fft3do& grid) {
        const auto same = [&grid](const foundations::fft3do& g) {
            return g.nx == grid.nx && g.ny == grid.ny && g.nz == grid.nz && g.hmax == grid.hmax &&
                   g.kmax == grid.kmax && g.lmax == grid.lmax;
        };
        if (!plan || !same(plan->grid())) plan.emplace(grid);
        return *plan;
    }
};

/// The print file is opened by PRIN, or under its current name when a listing comes first.
struct State : foundations::ProgramRun {
    /// A run on `thread_count` threads (zu's main takes it from ZU_THREADS); results never depend
    /// on it.
    explicit State(std::ostream& terminal_stream, int thread_count = foundations::hardware_threads())
        : ProgramRun(terminal_stream, thread_count) {}

    /// The name the print file is open on (empty while it is closed).
    std::string print_open_name;
    /// The map unit: the map file of MAPF or PEAK, opened when the first map is written.
    std::ofstream map_unit;
    /// A task ran but produced nothing (its warning said why): the run ends with status 1.
    bool task_produced_nothing = false;
    /// The map file could not be opened or written whole, or a map was too wide for it (MAPOUT's
    /// warning said so): the listings stand, but a later job cannot read the map, so the run ends
    /// with status 1, claiming no success.
    bool map_file_lost = false;
    /// The command that last set the map-file name (MAPF or PEAK with a file), for the warning
    /// when the other one replaces it.
    foundations::MapFileCommand map_file_named_by = foundations::MapFileCommand::none;
    /// A COOR OU file was not written (molecule 1 empty, or a number too wide for the layout; the
    /// warning said so): the run goes on, but ends with status 1, claiming no success.
    bool coordinate_file_lost = false;
    /// A COOR IN file held a record that does not read, with records after it that read as atoms
    /// (ATMINP's warning said so): the input ended there, and the run ends with status 1.
    bool coordinate_atoms_lost = false;
    /// The date and time written into every page title.
    std::function<std::tm()> clock = local_time_now;

    /// The built-in space-group table (filled by initss).
    foundations::symspg symspg;
    zu::lunits lunits;
    zu::comand comand;
    zu::cntrol cntrol;
    zu::angtip angtip;
    foundations::parsin parsin;
    zu::slimtz slimtz;
    zu::atmdat atmdat;
    zu::attype attype;
    zu::corman corman;
    zu::spgcym spgcym;
    zu::celdim celdim;
    zu::obsdat obsdat;
    zu::obsshl obsshl;
    zu::caldat caldat;
    zu::luktbl luktbl;
    zu::fft3do fft3do;
    zu::tfrftf tfrftf;
    zu::contor contor;
    zu::plotss plotss;
    zu::svpeak svpeak;
    /// fftsum's work area (not a record: a worker searching orientations keeps its own).
    DensityGridSpace density_space;

    /// The contour plot file of the run: the first map plotted opens it (prologue once), every
    /// later map of the run adds its pages in report order.
    foundations::PlotFile contour_plot_file;
    bool contour_plot_open = false;
};

}  // namespace zu

// The manual's figure table: the rows of zu's pages, with the runs they name.
#include "manual_figures_table.hpp"

namespace manual_figures::table {

namespace {

// zu's pages.
constexpr const char* zu_page = "docs/zu.md";
// Rows about the default search region and its grid counts. The three rows with the same words "0
// to {} on every axis" take numbers 1, 2 and 3 of the same "The search limits" line, so the page
// holds only while all three axis limits print the same figure.
constexpr const char* data_page = "docs/zu-data.md";
// Rows about RF-driven searches. The "among {} others" row passes the count of RF peaks to
// all_but_one, so a run with three peaks must give "two others".
constexpr const char* rf_page = "docs/zu-rf-driven-search.md";
// Rows of the timed grid search. The nine figures are numbers 5-7, 9-11 and 13-15 of the bench's
// SLIM 1 line, read by grid_points as start, end and step for each axis. For example, 0, 0.5 and
// 0.01 give int(0.5 / 0.01 + 1.5) = 51 per axis, so 51 x 51 x 51 = 132651 points.
constexpr const char* grid_page = "docs/zu-translation-search.md";
// The turning angles come from numbers 5-7 of row 1, on the first row-1 line after the F1F1 peak
// heading. The box edge is the first number of the shipped job's CELL line.
constexpr const char* fit_page = "docs/zu-orientation-fit.md";
// The stored-map rows read the shipped map directly, under run "none". tenths turns the file's
// tenfold values back into map values (96 gives 9.6). as_fractions writes grid coordinates the way
// the page does, so 0.16667 becomes "1/6".
constexpr const char* plots_page = "docs/zu-plots.md";
// One row checks the width a wide map is refused at. The other takes the stored map's grid sizes
// from the last number of its x1, x2 and x3 lines, and its peak count from the print file of run
// zu_stored.
constexpr const char* map_page = "docs/zu-map-files.md";
// The agreement row has no sources: fourier_route_agreement reads the run folder itself and gives
// a power of ten, so an R of 0.005 must appear on the page as "1e-2".
constexpr const char* sfca_page = "docs/zu-structure-factors.md";
// Rows about packing and salt bridges. The salt row's figures come from rows 1 and 2 of the
// listing after its symmetry-expansion heading, plus the first ARG line of that part.
constexpr const char* contacts_page = "docs/zu-packing-and-contacts.md";

// Shipped files.
constexpr const char* box_job = "top/examples/1cbs/model_box.com";
// A file under "top/" is read from the project, not from a run folder. That is why rows on this
// map can name run "none" and need no run to be made.
constexpr const char* stored_map = "top/examples/data/tf_f1f1_small.map";
// records_of takes records 1 and 2 after the STOP line, each line holding a digit, with three
// numbers each at 2 decimals. That gives the six figures of the "COMMENT the angles follow" row.
constexpr const char* rf_peak_file = "top/examples/data/1cbs_rf_peaks.txt";
// Only this source file's "SLIM 1" line is read. Its numbers at positions 5-7, 9-11 and 13-15 are
// the grid's start, end and step on each of three axes.
constexpr const char* grid_bench = "top/bench/zu_grid_search_bench.cpp";
// Whole-program tests of zu: the synthetic P212121 model at its truth against its own data, and
// its packing search (the job the packing benchmark times).
constexpr const char* truth_listing = "top/zu/tests/programs/sfca_known_p212121.expected/terminal.log";
// Both files are the expected outputs of zu's whole-program tests. A row that quotes them stays
// tied to what those tests require, without a run of its own.
constexpr const char* packing_listing = "top/zu/tests/programs/packing_search.expected/zu.prt";

// Lines and headings of zu's listings.
constexpr const char* f1f1_peaks = "F1F1 FUNCTION MAP PEAK SEARCH";
// Used as a Source's `after`. Matching starts from the first line holding this heading, so a
// "sections containing" line is taken from the FOFC part rather than the F1F1 part that comes
// before it.
constexpr const char* fofc_peaks = "FOFC FUNCTION MAP PEAK SEARCH";
// Read with number -1, the last number of the line. That is the total count of points, not the
// per-axis counts before it.
constexpr const char* grid_points_line = "Number of search grid points";
// The heading the salt-bridge rows search after. Numbers 2 and 3 of rows 1 and 2 are the residue
// numbers that the page's LYS, GLU and ARG figures must match.
constexpr const char* salt_pairs = "after symmetry expansion";

// clang-format off
const std::vector<Sentence> sentences = {
    // zu.md.
    {zu_page, "zu_cell", "lists the crystal's cell, the model's, and the {} operators of P212121", {}, operators_listed},

    // zu-data.md: the default region of 1CBS at 6 Angstrom, without and with a fixed molecule.
    {data_page, "zu_grid_6", "(for P212121, 0 to {} on every axis; for P1 one point)",
     {{"terminal", "", "The search limits +[0-9]", 1, 1}}},
    {data_page, "zu_grid_6", "(for P212121, 0 to {} on every axis; for P1 one point)",
     {{"terminal", "", "The search limits +[0-9]", 2, 1}}},
    {data_page, "zu_grid_6", "(for P212121, 0 to {} on every axis; for P1 one point)",
     {{"terminal", "", "The search limits +[0-9]", 3, 1}}},
    {data_page, "zu_grid_6", "at 6 Angstrom that is {} x {} x {} = {} points,",
     {{"grid.prt", "", R"(xyz\(1\))", -1, 0}, {"grid.prt", "", R"(xyz\(2\))", -1, 0},
      {"grid.prt", "", R"(xyz\(3\))", -1, 0}, {"grid.prt", "", "Total Number of Grid Points", -1, 0}}},
    {data_page, "zu_grid_fixed", "points, or {} x {} x {} = {} with a fixed molecule.",
     {{"fixed.prt", "", R"(xyz\(1\))", -1, 0}, {"fixed.prt", "", R"(xyz\(2\))", -1, 0},
      {"fixed.prt", "", R"(xyz\(3\))", -1, 0}, {"fixed.prt", "", "Total Number of Grid Points", -1, 0}}},
    {data_page, "zu_grid_6", "(the Cheshire cell, no fixed molecule), its {} points and the end of the search",
     {{"terminal", "", grid_points_line, -1, 0}}},

    // zu-rf-driven-search.md: the peak file's form, with the first two orientations of the shipped one,
    // and three orientations of a peak file.
    {rf_page, "none", "COMMENT the angles follow {} {} {} {} {} {} ```",
     records_of(rf_peak_file, "STOP", R"(\d)", 1, 2, {2, 2, 2})},
    {rf_page, "rfpe", "with the true orientation (the deposited model's, in the peak file) among {} others",
     {{"terminal", "", "Number of RF peaks for TF", -1, 0}}, all_but_one},
    {rf_page, "rfpe", "of the {} translations examined ({} POPC peaks for each of the {} orientations), {} place the "
     "model too close to its symmetry mates",
     {{"zu.prt", "", "Number of possible solutions examined", -1, 0},
      {"zu.prt", "", "Number of POPC peaks to search for each rotation", -1, 0},
      {"terminal", "", "Number of RF peaks for TF", -1, spelled},
      {"zu.prt", "", "Number of possible solutions rejected by packing", 1, 0}}},

    // zu-translation-search.md: the data and grid of the timed search.
    {grid_page, "grid", "the real 1CBS data at 8-4 Angstrom ({} large terms,",
     {{"terminal", "", "Number of large terms", -1, 0}}},
    {grid_page, "grid", "large terms, {} operators)", {}, operators_listed},
    {grid_page, "none", "over 0-{} in steps of {} on each axis ({} points)",
     {{grid_bench, "", "SLIM 1", 5, 4}, {grid_bench, "", "SLIM 1", 6, 4}, {grid_bench, "", "SLIM 1", 7, 4},
      {grid_bench, "", "SLIM 1", 9, 4}, {grid_bench, "", "SLIM 1", 10, 4}, {grid_bench, "", "SLIM 1", 11, 4},
      {grid_bench, "", "SLIM 1", 13, 4}, {grid_bench, "", "SLIM 1", 14, 4}, {grid_bench, "", "SLIM 1", 15, 4}},
     grid_points},

    // zu-orientation-fit.md.
    {fit_page, "rotf", "The 1CBS search model, turned by the inverse of ZYZ ({}, {}, {}),",
     {{"zu.prt", f1f1_peaks, row_1, 5, 0}, {"zu.prt", f1f1_peaks, row_1, 6, 0}, {"zu.prt", f1f1_peaks, row_1, 7, 0}}},
    {fit_page, "rotf", "at 30-6 Angstrom over {} orientations:", {{"terminal", "", grid_points_line, -1, 0}}},
    {fit_page, "rotf", "The F1F1 map has {} peak, at the answer,",
     {{"zu.prt", f1f1_peaks, "Total number of peaks found", -1, spelled}}},
    {fit_page, "none", "fitted to its own calculated amplitudes in an {} Angstrom P1 box", {{box_job, "", "^CELL", 1, 0}}},

    // zu-plots.md: the two maps drawn.
    {plots_page, "zu_plots", "and the terminal a line per page, {} F1F1 pages and {} FOFC pages:",
     {{"zu.prt", f1f1_peaks, "sections containing", 1, spelled}, {"zu.prt", fofc_peaks, "sections containing", 1, spelled}}},
    {plots_page, "zu_plots", "in section order (\"{} sections containing the top {} peaks will be plotted\" for the FOFC "
     "map of the first example)",
     {{"zu.prt", fofc_peaks, "sections containing", 1, 0}, {"zu.prt", fofc_peaks, "sections containing", 2, 0}}},
    {plots_page, "zu_plots", "the panel: the section's coordinate (\"z = {}\" on the first page of the first example;",
     {{"plots.ps", "", R"(\(z = )", 1, 3}}},
    // The stored map drawn again.
    {plots_page, "zu_replot", "Its values run from {} to {} about a mean of {}, so the levels are given in standard "
     "deviations ({}):",
     {{"replot.prt", "", "The minimum of the function is", -1, 2}, {"replot.prt", "", "The maximum of the function is", -1, 2},
      {"replot.prt", "", "The average of the function is", -1, 2}, {"replot.prt", "", R"(s\. d\. +of the function is)", -1, 2}}},
    {plots_page, "zu_replot", "in steps of half of one, {} levels on each of its {} sections. {} of its points has no "
     "value,",
     {{"replot.prt", "", "setlinewidth", 5, spelled}, {"replot.prt", "", "Section numbers to be plotted", -1, spelled},
      {"replot.prt", "", "removed by packing", 1, spelled_capital}}},
    {plots_page, "none", "(x 0, 1/6, 1/3 and 1/2 across, y 0, {} and {} down)",
     {{stored_map, "", R"(^ x2 )", -2, 2}, {stored_map, "", R"(^ x2 )", -3, 1}}},
    {plots_page, "none", "(x 0, {}, 1/3 and {} across, y 0, 0.25 and 0.5 down) at x = {}, y = 0.25",
     {{stored_map, "", R"(^ x1 )", -2, 5}, {stored_map, "", R"(^ x1 )", -3, 5}, {stored_map, "", R"(^ x1 )", -2, 5}},
     as_fractions},
    {plots_page, "none", "although the map rises to 9.6 at (0, 0) and 7.5 at ({}, 0).",
     {{stored_map, "", R"(^ x1 )", -2, 5}}, as_fractions},
    {plots_page, "none", "passes the low point {} at (1/3, 0.25)",
     {{stored_map, "Section (in x3) =    1", R"(^\s*2\s)", 4, 0}}, tenths},
    {plots_page, "none", "although the map rises to {} at (0, 0) and {} at (1/6, 0).",
     {{stored_map, "Section (in x3) =    1", R"(^\s*1\s)", 2, 0}, {stored_map, "Section (in x3) =    1", R"(^\s*1\s)", 3, 0}},
     tenths},
    // One section drawn in part.
    {plots_page, "zu_region", "With x from 0 to 1 in steps of 0.05 ({} points), `CNTR 0.25 0.75` draws points {} to {} "
     "across",
     {{"region.prt", "", "Across :", 3, 0}, {"region.prt", "", "Across :", 1, 0}, {"region.prt", "", "Across :", 2, 0}}},
    {plots_page, "zu_region", "The section holds the answer, ({}, {}) on this grid,",
     {{"region.prt", peaks, row_2, 5, 2}, {"region.prt", peaks, row_2, 6, 2}}},
    {plots_page, "zu_region", "the drawn part shows the two at x = {}:", {{"region.prt", peaks, row_1, 5, 2}}},

    // zu-map-files.md.
    {map_page, "zu_wide", "An F1F1 map of {} points along x1:", {{"terminal", "", "Too many points across the page", -1, 0}}},
    {map_page, "zu_stored", "The stored F1F1 map of `tf_f1f1_small.map` ({} x {} x {} points) has {} peaks above one "
     "standard deviation;",
     {{stored_map, "", R"(^ x1 )", -1, 0}, {stored_map, "", R"(^ x2 )", -1, 0}, {stored_map, "", R"(^ x3 )", -1, 0},
      {"stored.prt", "", "Total number of peaks found", -1, spelled}}},

    // zu-structure-factors.md.
    {sfca_page, "sfca_routes", "Agreement with a direct summation: R about {}.", {}, fourier_route_agreement},
    {sfca_page, "none", "(the 1CBS search model in its {} Angstrom P1 box)", {{box_job, "", "^CELL", 1, 0}}},
    {sfca_page, "none", "A model at the true position of a crystal whose data were calculated from it gives {} and an R "
     "factor near 0.",
     {{truth_listing, "", R"(correlation coefficient on F \(F1F1\))", -1, 2}}},

    // zu-packing-and-contacts.md.
    {contacts_page, "none", "a point of the {}-C-alpha test model in P 21 21 21",
     {{packing_listing, "", "Number of Ca atoms for molecule", -1, 0}}},
    {contacts_page, "packing", "such as the {} residues of `small_model.pdb`, lists none.",
     {{"zu.prt", "", "Number of Ca atoms for molecule", -1, spelled}}},
    {contacts_page, "salt", "The pair between LYS {} and GLU {} of a symmetry mate appears from both ends, and ARG {} lies "
     "near both ends of the pair GLU {} - LYS {}:",
     {{"zu.prt", salt_pairs, row_1, 2, 0}, {"zu.prt", salt_pairs, row_1, 3, 0},
      {"zu.prt", salt_pairs, R"(^\s+ARG +\d+\s+[0-9.]+\s+[0-9.]+\s*$)", 1, 0},
      {"zu.prt", salt_pairs, row_2, 2, 0}, {"zu.prt", salt_pairs, row_2, 3, 0}}},
};

// Runs that sentences here name and that this test itself makes. Each name must differ from every
// run name in the other tables, since EveryRunHasOneName fails on a repeat. sfca_routes has two
// steps, writing direct.log and fourier.log, and the agreement row compares the two routes.
const std::vector<Run> run_table = {
    {"zu_cell", {{"zu", "docs/zu.md|TITL 1CBS cell and symmetry", "terminal"}}},
    {"zu_grid_6", {{"zu", "docs/zu-data.md|TITL 1CBS grid search at 6 A", "terminal", 1}}},
    {"zu_grid_fixed", {{"zu", "docs/zu-data.md|TITL 1CBS grid search at 6 A beside a fixed copy", "terminal", 1}}},
    {"rfpe", {{"zu", "docs/zu-rf-driven-search.md|FUNC RFFI 1cbs_rf_peaks.txt", "terminal"}}},
    {"zu_plots", {{"zu", "docs/zu-plots.md|TITL 1CBS: place the turned model and draw the maps", "terminal"}}},
    {"zu_replot", {{"zu", "docs/zu-plots.md|PRIN replot.prt", "terminal"}}},
    {"zu_region", {{"zu", "docs/zu-plots.md|PRIN region.prt", "terminal"}}},
    {"sfca_routes", {{"zu", "docs/zu-structure-factors.md|DIRE T", "direct.log"},
                     {"zu", "docs/zu-structure-factors.md|FUNC SFCA model.fc", "fourier.log"}}},
    {"zu_wide", {{"zu", "docs/zu-map-files.md|MAPF wide.map", "terminal", 1}}},
    {"zu_stored", {{"zu", "docs/zu-map-files.md|PRIN stored.prt", "terminal"}}},
};
// clang-format on

}  // namespace

// Returns a copy of the file-scope table, so a caller may change or reorder its result without
// touching the rows.
std::vector<Sentence> zu_page_sentences() { return sentences; }

// Returns a copy of the runs, as zu_page_sentences does for the rows.
std::vector<Run> zu_page_runs() { return run_table; }

}  // namespace manual_figures::table

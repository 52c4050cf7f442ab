// The manual's worked examples of maps and models (manual_rule_examples_test.cpp): contour levels
// and regions, thread rounds, zu's grids and symmetry-molecule list, map-file values, atomic
// models of kova and zu, rotations, the calculator, and the rules the pages show by runs.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "foundations/crystal/space_groups.hpp"
#include "foundations/crystal/symmetry.hpp"
#include "foundations/model/scattering_types.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/numerics/rotation.hpp"
#include "foundations/plots/contour_levels.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "kova/model/atomic_model.hpp"
#include "kova/rotation/direct_search.hpp"
#include "kova/tests/command_session.hpp"
#include "manual_figures.hpp"
#include "manual_rule_examples.hpp"
#include "merido/tests/session.hpp"
#include "zu/data/input_check.hpp"
#include "zu/data/search_grid.hpp"
#include "zu/maps/map_file.hpp"
#include "zu/models/model_files.hpp"
#include "zu/models/model_store.hpp"
#include "zu/plots/contour_plot.hpp"
#include "zu/tests/session.hpp"

namespace manual_rule_examples {

namespace {

using manual_figures::figure;
using manual_figures::spelled;

// Contour levels (kova-plots.md, zu-plots.md).

struct LevelSet {
    std::array<real, 3> level;
    int count;
};

// Builds the level triple from the typed low, high and step, then lets convert_level_set work on
// it with the map's average and deviation under `rules`. The rows read `level` back afterwards as
// map values and take `count` from the call's return. For example, KovaLevelsInDeviations gets its
// typed 1 and 4 back by computing (level - average) / deviation.
LevelSet levels(real lo, real hi, real step, real average, real deviation,
                const foundations::LevelRules& rules) {
    LevelSet set{{lo, hi, step}, 0};
    set.count = foundations::convert_level_set(set.level, average, deviation, rules);
    return set;
}

// zu's grids (zu-data.md, zu-plots.md).

/// zu's grid along axis 1 from `start` to `end` by `step`: its points and its last value.
std::pair<int, real> zu_axis(real start, real end, real step) {
    // A fresh session for each call, so no limits from an earlier row carry over.
    zu::testing::Session run;
    // Axes 2 and 3 are given 0 0 0, so only axis 1 carries the grid that the row asks about.
    run.commands({"SLIM 1 " + figure(start, 2) + " " + figure(end, 2) + " " + figure(step, 2), "SLIM 2 0 0 0",
                  "SLIM 3 0 0 0"});
    // The point count and the end value are read from slimtz only after cklmts has worked on the
    // limits that the SLIM commands set.
    zu::cklmts(run.state, 1);
    // The second value is the axis's end as zu keeps it after cklmts, not the typed `end`. This is
    // why PointsAlongAnAxis prints it for a step of 0.3, which does not divide 1.
    return {run.state.slimtz.ngrid[0], run.state.slimtz.slim[0][1]};
}

/// The points of the region zu chooses for a translation search of the 1CBS crystal at 6
/// Angstrom, without and with a fixed molecule.
std::array<int, 3> zu_default_region(bool fixed) {
    // No SLIM command is given, so the returned ngrid is the region that cklmts picks from the
    // cell, the resolution and the lattice alone.
    zu::testing::Session run;
    run.state.celdim.cell = {45.65f, 47.56f, 77.61f, 90.0f, 90.0f, 90.0f};
    run.state.obsdat.dmin = 6.0f;
    run.state.spgcym.laue = 4;  // mmm, P212121
    run.state.spgcym.latt = 1;
    // Setting molflg of the second molecule to 'T' is the only difference between the two calls
    // that DefaultRegion compares.
    if (fixed) run.state.atmdat.molecules[1].molflg = 'T';
    zu::cklmts(run.state, 1);
    return run.state.slimtz.ngrid;
}

// Formats the three point counts as "a x b x c = product", with the product computed in int.
std::string grid_product(const std::array<int, 3>& points) {
    return std::to_string(points[0]) + " x " + std::to_string(points[1]) + " x " + std::to_string(points[2]) +
           " = " + std::to_string(points[0] * points[1] * points[2]);
}

// kova's model file (kova-models-and-p1pc.md).

/// The atoms kova reads from a PDB file of the given records.
kova::atmdat kova_model(const std::vector<std::string>& records) {
    // The records go into a file in a folder of this call's own, which is removed when the
    // function returns, after atminp has read it.
    OwnFolder folder;
    const fs::path file = folder.path() / "model.pdb";
    std::ofstream out(file);
    for (const std::string& record : records) out << record << "\n";
    // The stream is closed before atminp opens the file by name, so every record has been written
    // out by then.
    out.close();
    kova::atmdat model;
    // The terminal and print output are collected only to be dropped; the rows look at the
    // returned model alone.
    std::ostringstream terminal, print;
    kova::atminp(model, file.string(), "model", terminal, print);
    // atmfff runs on the model that atminp filled. The rows then read natom, aname, itype and xyzb
    // from it.
    kova::atmfff(model, terminal, print);
    return model;
}

/// A PDB atom record of kova's columns: name in 13-16, residue name 18-20, residue number 23-26.
std::string atom_record(const std::string& name, const std::string& residue_number) {
    // 80 columns plus the terminating null. The format fills columns 1-66: "ATOM      1 " is 12
    // characters, so the left-justified %-4s name takes 13-16, ALA takes 18-20, chain A takes 22,
    // the right-justified %4s residue number takes 23-26, the three F8.3 coordinates take 31-54,
    // the occupancy takes 55-60 and the B takes 61-66.
    char record[81];
    std::snprintf(record, sizeof record, "ATOM      1 %-4s ALA A%4s    %8.3f%8.3f%8.3f  1.00 20.00",
                  name.c_str(), residue_number.c_str(), 1.0, 2.0, 3.0);
    return record;
}

/// `program` run on `job` in a folder holding `files` (name and text): the terminal log.
std::string run_on_files(const std::string& program, const std::string& job,
                         const std::vector<std::pair<std::string, std::string>>& files) {
    // Each file is written in binary, so its text reaches the program with exactly the line ends
    // the caller gave it.
    OwnFolder folder;
    for (const auto& [name, text] : files) std::ofstream(folder.path() / name, std::ios::binary) << text;
    std::ofstream(folder.path() / "job.com") << job;
    // The job comes in on standard input, and both output streams go to terminal.log. The single
    // quotes keep a folder or program path that has spaces as one shell word.
    const std::string command =
        "cd '" + folder.path().string() + "' && '" + program + "' < job.com > terminal.log 2>&1";
    // std::system returns -1 only when no command could be run. The program's own exit status is
    // not checked, so a failing run still yields its log.
    if (std::system(command.c_str()) == -1) return "(the program did not run)";
    std::ifstream terminal(folder.path() / "terminal.log");
    // Reads the whole log. The result is empty if terminal.log was never made.
    return std::string((std::istreambuf_iterator<char>(terminal)), {});
}

/// What kova says of the shipped two-fold map with its record `record` (1-based) made `damaged`:
/// the fatal line's text from `from` up to `to` (without it).
std::string damaged_map_message(int record, const std::string& damaged, const std::string& from,
                                const std::string& to) {
    // The shipped map is rebuilt line by line, with line `record` (counting from 1) swapped for
    // `damaged`. Every line gets "\n" back, including a last line that had none.
    std::ifstream shipped(project_top() / "examples/data/1cbs_twofold.map", std::ios::binary);
    std::string map, line;
    for (int n = 1; std::getline(shipped, line); ++n) map += (n == record ? damaged : line) + "\n";
    const std::string log =
        run_on_files(KOVA_PROGRAM, "PEAK 3 10 damaged.map\nSTOP\n", {{"damaged.map", map}});
    // If no fatal line appears, line_with gives its "(no line ...)" text. from_text keeps the
    // whole text when `from` is absent, so that text is returned instead of a message.
    const std::string fatal = from_text(line_with(log, "MAPINP> *Fatal*"), from);
    // When `to` is absent, find returns npos and substr keeps the rest of the line. For example,
    // record 11 made " Radius     X0.000" is cut at "; mend" in the files.md row but at a
    // backquote in the messages.md row.
    return fatal.substr(0, fatal.find(to));
}

/// The element a scattering-type pattern stands for, as the pages name it.
std::string element_of(int type) {
    // `type` counts from 1 into the built-in name table. Anything below 1 or past the table's size
    // gives "(no type)" instead of being used as an index.
    if (type < 1 || type > foundations::builtin_scattering_types) return "(no type)";
    const std::string pattern(foundations::builtin_scattering_type_names[static_cast<std::size_t>(type - 1)]);
    const std::vector<std::pair<std::string, std::string>> elements{{"C???", "carbon"},
                                                                    {"CL??", "chlorine"},
                                                                    {"FE??", "iron"},
                                                                    {"F???", "fluorine"},
                                                                    {"CA+?", "calcium"}};
    // The patterns are matched as whole strings, with '?' taken literally. A pattern missing from
    // this list is returned in parentheses, so an unexpected type shows up in the words.
    for (const auto& [name, element] : elements)
        if (pattern == name) return element;
    return "(" + pattern + ")";
}

/// What kova says of a model file of `good` whole atom records followed by `last` (with its line
/// end or not): the fatal end's line naming the record, or the terminal's warning (the file
/// named NAME, as the pages name it).
std::string kova_model_message(int good, const std::string& last, bool ended) {
    OwnFolder folder;
    const fs::path file = folder.path() / "model.pdb";
    std::ofstream out(file, std::ios::binary);
    // The good records are CA atoms with residue numbers 1 to `good`, right-justified in columns
    // 23-26. With good = 20, for example, the cut record follows residue 20.
    for (int n = 1; n <= good; ++n) out << atom_record(" CA ", std::to_string(n)) << "\n";
    // The binary stream writes `last` exactly as given. With ended false the file ends inside the
    // record, and no line end follows it.
    out << last << (ended ? "\n" : "");
    out.close();
    kova::atmdat model;
    std::ostringstream terminal, print;
    try {
        kova::atminp(model, file.string(), "model", terminal, print);
    } catch (const foundations::FatalError& error) {
        // A fatal end is reported from the first error line that holds "Record", starting at that
        // word.
        for (const std::string& line : error.lines())
            if (line.find("Record") != std::string::npos) return line.substr(line.find("Record"));
        return "(no record named)";
    }
    std::string said = line_with(terminal.str(), "Record");
    // The temporary file's path appears in the warning. Only its first occurrence is replaced with
    // NAME, so the words do not depend on the folder's name.
    if (const std::size_t at = said.find(file.string()); at != std::string::npos)
        said.replace(at, file.string().size(), "NAME");
    return said;
}

// True when find_unfit_atom_value finds nothing out of range for an atom that has serial 1, name
// CA ALA 1 and chain A, at `xyz` with B `b`.
bool atom_record_fits(const kova::Triple& xyz, real b) {
    return !kova::find_unfit_atom_value(1, {"CA", "ALA", "1"}, 'A', ' ', xyz, b).has_value();
}

/// The numbers of the row of peak `n` in the peak list ("Listing of the Top ... Peaks --") of a kova
/// print file.
std::vector<double> peak_row(const std::string& print, int n) {
    // The search starts at "Peaks --", so numbered lines earlier in the print file cannot be taken
    // for peak rows.
    std::istringstream in(from_text(print, "Peaks --"));
    for (std::string line; std::getline(in, line);) {
        const std::vector<double> numbers = manual_figures::numbers_of(line);
        // A row needs at least 12 numbers and must start with `n`. The first such line wins, and
        // an empty result tells the caller that there is no such peak.
        if (numbers.size() >= 12 && numbers[0] == n) return numbers;
    }
    return {};
}

}  // namespace

// Each row's words are made only when its function is called. Phrases of one paragraph are joined
// by '|', as Example requires.
std::vector<Example> map_and_model_examples() {
    return {
        {"CoarsePassThreshold", "docs/tutorial.md",
         [] {
             // examples/1cbs/self.com: its grid (the terminal's CKLMTS line) and the cut-off its
             // print file lists.
             const ProgramRun run = run_program(KOVA_PROGRAM, {shipped_job("examples/1cbs/self.com")},
                                                {"1cbs_fobs.hkl"}, {"self.prt"});
             const std::string& log = run.log;
             const std::string& print = run.files.at("self.prt");
             const int status = run.status;
             // The CKLMTS line has to give exactly four numbers. The two axis counts are at 0 and
             // 1 and the total is at 3, and these are the only ones printed.
             const std::vector<double> grid =
                 manual_figures::numbers_of(line_with(log, "Number of search grid points"));
             const std::vector<double> cutoffs =
                 manual_figures::numbers_of(line_with(print, "(RCUTLO, RCUTHI)"));
             // A failed run, an unexpected grid line or a missing cut-off line all give one marker
             // sentence, and no number is read.
             if (status != 0 || grid.size() != 4 || cutoffs.empty())
                 return std::string("(the job did not run)");
             // The sentence changes with the comparison, so a change to coarse_pass_minimum_points
             // or to the job's grid shows up in the words.
             const bool fewer = grid[3] < kova::coarse_pass_minimum_points;
             return "The grid has " + figure(grid[0], 0) + " x " + figure(grid[1], 0) + " = " +
                    figure(grid[3], manual_figures::grouped_thousands) + " points.|That is " +
                    (fewer ? "fewer than " : "(not fewer than) ") +
                    figure(kova::coarse_pass_minimum_points, manual_figures::grouped_thousands) +
                    ", so kova keeps the default low cut-off (" + figure(cutoffs[0], 0) + ")";
         }},
        // kova-plots.md and zu-plots.md: contour levels.
        {"KovaLevelsInDeviations", "docs/kova-plots.md",
         [] {
             const real average = 39.62f, deviation = 109.46f;
             const LevelSet set = levels(1, 4, 0.5f, average, deviation, {});
             return "So `CNTL 1 4 0.5` draws " + figure(set.count, spelled) + " levels from " +
                    figure((set.level[0] - average) / deviation, 0) + " to " +
                    figure((set.level[1] - average) / deviation, 0) + " r.m.s. deviations above the average";
         }},
        {"KovaLevelsInMapValues", "docs/kova-plots.md",
         [] {
             // Levels are given here as map values, not deviations. Each level is computed as
             // level[0] + n × step, not taken from an array.
             const LevelSet set = levels(100, 900, 200, 39.62f, 109.46f, {});
             std::string values;
             for (int n = 0; n < set.count; ++n)
                 values += (n == 0               ? ""
                            : n + 1 == set.count ? " and "
                                                 : ", ") +
                           figure(set.level[0] + n * set.level[2], 0);
             return "`CNTL 100 900 200` the map values " + values + ".";
         }},
        {"KovaLevelsExchanged", "docs/kova-plots.md",
         [] {
             // A map whose avg + 3 sd, 80, lies above 50.
             const LevelSet set = levels(50, 3, 10, 20, 20, {});
             // Checks that the low end is 50 and the high end is 80 (20 + 3 × 20), which means the
             // pair came back ordered low to high. Any other pair prints the parenthesised
             // alternative.
             const bool exchanged = set.level[0] == 50 && set.level[1] == 80;
             return std::string("(`CNTL 50 3 10` on a map whose avg + 3 sd lies above 50 draws ") +
                    (exchanged ? "from 50 up to it)" : "(not from 50 up to it))");
         }},
        {"ZuLevelsConverted", "docs/zu-plots.md",
         [] {
             const real mean = 0.1f, sd = 0.05f;
             // zu's translation rules replace kova's defaults. The sentence takes level[0] to be
             // the converted 8 and level[1] the kept 6, so that the drawing runs from the
             // converted value up to 6.
             const LevelSet set = levels(6, 8, 1, mean, sd, zu::translation_level_rules);
             return "on a map with mean " + figure(mean, 1) + " and sd " + figure(sd, 2) +
                    ", `CNTL 6 8 1` keeps 6 as a map value and turns 8 into " + figure(set.level[0], 1) +
                    ", and draws from " + figure(set.level[0], 1) + " up to " + figure(set.level[1], 0) + ".";
         }},
        {"ZuLevelsInDeviations", "docs/zu-plots.md",
         [] {
             // Both ends and the step come back converted. That is why the step is printed to two
             // places while the ends use one.
             const LevelSet set = levels(2, 8, 1, 0.1f, 0.05f, zu::translation_level_rules);
             return "So on that map `CNTL 2 8 1` draws " + figure(set.count, spelled) + " levels, " +
                    figure(set.level[0], 1) + " to " + figure(set.level[1], 1) + " in steps of " +
                    figure(set.level[2], 2) + ".";
         }},
        {"ZuRegionOfASection", "docs/zu-plots.md",
         [] {
             // A 0 to 1 axis in steps of 0.05 supplies the point count that region_limits needs
             // for both forms of a region. The same count is used for fractions (0.25 to 0.75) and
             // for point numbers (3 to 10).
             const auto [points, end] = zu_axis(0, 1, 0.05f);
             const zu::AxisRegion fraction = zu::region_limits(0.25f, 0.75f, 0, 0.05f, points);
             const zu::AxisRegion numbers = zu::region_limits(3, 10, 0, 0.05f, points);
             return "With x from 0 to " + figure(end, 0) + " in steps of 0.05 (" + std::to_string(points) +
                    " points), `CNTR 0.25 0.75` draws points " + std::to_string(fraction.first) + " to " +
                    std::to_string(fraction.last) + " across, and `CNTR 3 10` points " +
                    std::to_string(numbers.first) + " to " + std::to_string(numbers.last) + ".";
         }},

        // kova-threads.md and zu-rf-driven-search.md: rounds of blocks.
        {"KovaThreadRounds", "docs/kova-threads.md",
         [] {
             // rounds(t) is ceil(9 / t) in integers. With 8 threads it is (9 + 7) / 8 = 2, and
             // with 5 threads it is (9 + 4) / 5 = 2 as well. The count from parallel_workers is
             // printed only when it takes as many rounds as eight threads do.
             const int workers = foundations::parallel_workers(9, {8, 1});
             const auto rounds = [](int threads) { return (9 + threads - 1) / threads; };
             return "(nine orientations on eight threads take " + figure(rounds(8), spelled) + " rounds; " +
                    (rounds(workers) == rounds(8) ? figure(workers, spelled) : "(more)") +
                    " threads do the same)";
         }},
        {"ZuThreadRounds", "docs/zu-rf-driven-search.md",
         [] {
             // This is the same arithmetic as the kova row, so both pages state one rule for nine
             // orientations.
             const int workers = foundations::parallel_workers(9, {8, 1});
             const auto rounds = [](int threads) { return (9 + threads - 1) / threads; };
             return "nine orientations left after the first take " + figure(rounds(8), spelled) +
                    " rounds on eight threads, so " +
                    (rounds(workers) == rounds(8) ? figure(workers, spelled) : "(more)") +
                    " threads search them";
         }},

        // zu-data.md: the symmetry-molecule list and the search grid.
        {"SymmetryMoleculeList", "docs/zu-data.md",
         [] {
             zu::testing::Session run;
             // The FUNC line fills the session's symmetry-molecule list, which is then pruned here
             // against P212121's operators.
             run.commands({"FUNC POPC 4 2 2 9"});
             foundations::symspg table;
             foundations::inispg(table);
             int count = 0;
             std::array<foundations::IntegerMatrix3, foundations::max_symmetry_operators> rotations{};
             std::array<foundations::Twelfths, foundations::max_symmetry_operators> translations{};
             // The group name is padded to the width the table lookup expects. `count` receives
             // the number of operators loaded, and prune_symmetry_molecules is told that number.
             foundations::load_table_group(table, foundations::padded_group_name("P212121"), 0,
                                           {count, rotations, translations});
             // A copy, so pruning leaves the session's own list as it was.
             auto list = run.state.slimtz.symmetry_molecules;
             zu::prune_symmetry_molecules(list, count, true);
             std::string left;
             for (int op : list)
                 if (op != 0) left += (left.empty() ? "" : ", ") + std::to_string(op);
             return "In P212121 with a fixed molecule, `FUNC POPC 4 2 2 9` leaves " + left + ".";
         }},
        {"PointsAlongAnAxis", "docs/zu-data.md",
         [] {
             const auto [points, end] = zu_axis(0, 1, 0.3f);
             return "(0 to 1 in steps of 0.3 gives " + std::to_string(points) + " points ending at " +
                    figure(end, 1) + ")";
         }},
        {"DefaultRegion", "docs/zu-data.md",
         [] {
             // Two separate sessions, so the fixed molecule in the second call cannot affect the
             // first count.
             return "at 6 Angstrom that is " + grid_product(zu_default_region(false)) + " points, or " +
                    grid_product(zu_default_region(true)) + " with a fixed molecule.";
         }},

        // zu-map-files.md: values stored in a map file.
        {"MapFileTenths", "docs/zu-map-files.md",
         [] {
             // The value is stored as a whole number and read back by dividing by 10.0, which
             // shows how many tenths survive.
             const int stored = zu::map_file_value(1, 0.4567f, 1.0f);
             return "(0.4567 written as " + std::to_string(stored) + " comes back as " +
                    figure(stored / 10.0, 1) + ")";
         }},

        // zu-models.md: the widths of coordinate fields.
        {"CoordinateFieldWidths", "docs/zu-models.md",
         [] {
             const foundations::Format pdb("(F8.3)"), wh("(F10.5)");
             // Each range is bracketed on both sides. An F8.3 field has 8 characters with 3
             // decimals, so -999.999 and 9999.999 fit, while -1000.000 and 10000.000 need 9. F10.5
             // is checked only at its top end.
             const bool pdb_range = !pdb.find_unfit_value({-999.999}) && pdb.find_unfit_value({-1000.0}) &&
                                    !pdb.find_unfit_value({9999.999}) && pdb.find_unfit_value({10000.0});
             const bool wh_range = !wh.find_unfit_value({9999.99999}) && wh.find_unfit_value({10000.0});
             return std::string("an `F8.3` field of a PDB file holds ") +
                    (pdb_range ? "-999.999 to 9999.999" : "(another range)") +
                    " Angstrom, the WH layout's `F10.5` up to " +
                    (wh_range ? "9999.99999" : "(another value)") + ".";
         }},
        {"ZuScatteringTypes", "docs/zu-models.md",
         [] {
             zu::testing::Session run;
             // Names are passed padded to four characters, such as "CL  " and "CA+2", and looked
             // up in the session's type table.
             const auto type = [&run](const std::string& name) {
                 return element_of(zu::scattering_type(run.state.attype, name));
             };
             return "so CL is " + type("CL  ") + ", CA is " + type("CA  ") + ", CA+2 " + type("CA+2") + ".";
         }},

        // kova-models-and-p1pc.md: the model file.
        {"NamesLeftJustified", "docs/kova-models-and-p1pc.md",
         [] {
             const kova::atmdat model = kova_model({atom_record(" CA ", "  10")});
             if (model.natom != 1) return std::string("(no atom read)");
             // Trailing blanks are dropped before printing, so the words show only where the
             // leading blanks went: aname[0][0] is the atom name and aname[0][2] the residue
             // number.
             return "(` CA ` becomes `" + without_trailing_blanks(model.aname[0][0]) + "`, `  10` becomes `" +
                    without_trailing_blanks(model.aname[0][2]) + "`)";
         }},
        {"HydrogensAndMercury", "docs/kova-models-and-p1pc.md",
         [] {
             const kova::atmdat model =
                 kova_model({atom_record(" CA ", "   1"), atom_record(" HA ", "   1"),
                             atom_record("HG  ", "   2"), atom_record("1HB ", "   3")});
             // Only the names that were read are scanned. An atom left out of the model sets
             // neither flag, so the words then say that it was passed over.
             bool kept_1hb = false, kept_hg = false;
             for (int i = 0; i < model.natom; ++i) {
                 const std::string name =
                     without_trailing_blanks(model.aname[static_cast<std::size_t>(i)][0]);
                 kept_1hb = kept_1hb || name == "1HB";
                 kept_hg = kept_hg || name == "HG";
             }
             return std::string("so is a mercury atom named `HG`") + (kept_hg ? " (kept)" : "") +
                    ". A name beginning with a digit (`1HB`) is " + (kept_1hb ? "kept" : "(passed over)") +
                    ".";
         }},
        {"KovaScatteringTypes", "docs/kova-models-and-p1pc.md",
         [] {
             const kova::atmdat model = kova_model(
                 {atom_record(" CA ", "   1"), atom_record("CL1 ", "   2"), atom_record("FE  ", "   3"),
                  atom_record(" F1 ", "   4"), atom_record("CA+2", "   5"), atom_record("CA+ ", "   6")});
             // All six records must be read, because type(i) indexes the atoms in file order.
             if (model.natom != 6) return std::string("(not every atom read)");
             const auto type = [&model](int i) {
                 return element_of(model.itype[static_cast<std::size_t>(i)]);
             };
             return "so `CA` (an alpha carbon) is " + type(0) + ", `CL1` " + type(1) + ", `FE` " + type(2) +
                    " and `F1` " + type(3) + "; a " + type(4) + " ion must be named `CA+`, " +
                    (type(5) == "calcium" ? "alone or with one more character" : "and one more character") +
                    " (`CA+2`)";
         }},
        {"TypeKeptApartFromB", "docs/kova-models-and-p1pc.md",
         [] {
             std::string record = atom_record(" CA ", "   1");
             // Index 60 counting from 0 is column 61, so the six characters replace the B field
             // (61-66) that atom_record wrote as " 20.00".
             record.replace(60, 6, "600.00");
             const kova::atmdat model = kova_model({record});
             if (model.natom != 1) return std::string("(no atom read)");
             return "The type is kept apart from B: a carbon with a B of " + figure(model.xyzb[0][3], 0) +
                    " stays a " + element_of(model.itype[0]) + ".";
         }},
        {"SerialNumbersStartAgain", "docs/kova-models-and-p1pc.md",
         [] {
             const std::string last =
                 kova::model_atom_record(99999, {"CA", "ALA", "1"}, 'A', ' ', {1, 2, 3}, 20);
             const std::string next =
                 kova::model_atom_record(100000, {"CA", "ALA", "1"}, 'A', ' ', {1, 2, 3}, 20);
             // Columns 7-11 (substr(6, 5)) hold the serial number. std::stoi reads back what
             // model_atom_record wrote for 99999 and for 100000, so the restart value comes from
             // the writer itself.
             return "Serial numbers above " + std::to_string(std::stoi(last.substr(6, 5))) +
                    " start again from " + std::to_string(std::stoi(next.substr(6, 5)));
         }},
        {"RefinedModelFieldWidths", "docs/kova-models-and-p1pc.md",
         [] {
             // Each limit is shown by a value that fits next to the first one that does not, for x
             // at both ends and for B at its top end.
             const bool x_high =
                 atom_record_fits({9999.999f, 0, 0}, 20) && !atom_record_fits({10000, 0, 0}, 20);
             const bool x_low =
                 atom_record_fits({-999.999f, 0, 0}, 20) && !atom_record_fits({-1000, 0, 0}, 20);
             const bool b_high = atom_record_fits({0, 0, 0}, 999.99f) && !atom_record_fits({0, 0, 0}, 1000);
             return std::string("(a coordinate of ") + (x_high ? "10000" : "(another)") +
                    " Angstrom or more, or " + (x_low ? "-1000" : "(another)") +
                    " or less, in F8.3; a B of " + (b_high ? "1000" : "(another)") + " or more in F6.2)";
         }},

        // kova-translation-functions.md: a typed axis.
        {"PolarTwoFoldAlongZ", "docs/kova-translation-functions.md",
         [] {
             real phi = 0, psi = 0, kappa = 180;
             foundations::Matrix3 r{};
             foundations::polar1(phi, psi, kappa, r);
             const auto near = [](real value, real target) { return std::abs(value - target) < 1e-6f; };
             // r is read as nine values in a row, so 0, 4 and 8 are the diagonal. A diagonal of
             // (-1, -1, 1) within 1e-6 is taken as the two-fold about z, and the other entries are
             // not checked.
             const bool along_z = near(r[0], -1) && near(r[4], -1) && near(r[8], 1);
             return std::string("for example polar XZK (0, 0, 180) is a ") +
                    (along_z ? "two-fold along z" : "(no two-fold along z)");
         }},

        // merido.md: typed angles.
        {"MeridoAnglesModulo360", "docs/merido.md",
         [] {
             merido::testing::Session run;
             // Set 1 gets the angles 370, -30 and 10. The row reads back the first two to show 370
             // reduced and -30 kept as it is.
             run.command("AI 370 -30 10 E ZYZ 1");
             return "(370 gives " + figure(run.angles(1)[0], 0) + ", -30 stays " +
                    figure(run.angles(1)[1], 0) + ")";
         }},

        // kova-translation-functions.md: the PELO file's upper-case name; kova-refinement: LOCF.
        {"PeloUpperCaseName", "docs/kova-translation-functions.md",
         [] {
             const auto [log, status, files] =
                 run_program(KOVA_PROGRAM, {"ACEL 45.65 47.56 77.61 90 90 90\nPELO nothere.pel\nSTOP\n"}, {});
             // The row expects exit status 1. Any other status is added to the words so that it
             // shows up.
             return "(` " + line_with(log, "Error opening PELO file") + "` for `PELO nothere.pel`;" +
                    (status == 1 ? "" : " (status " + std::to_string(status) + ")");
         }},
        {"FitMapHalfRange", "docs/kova-refinement-and-evaluation.md",
         [] {
             const auto [log, status, files] = run_program(
                 KOVA_PROGRAM,
                 {"ACEL 70 66 74 90 90 90\nAOBS phased_crystal_p1.hkl\nAFOR (3I4, 3F8.2)\nRESO 20 5\nRADI 20\n"
                  "LOCS 30 60 180 2\nLOCF 0.5 0.7\nSTOP\n"},
                 {"phased_crystal_p1.hkl"});
             return "\" " + line_with(log, "half range") + "\" (for example `LOCF 0.5 0.7`)" +
                    (status == 1 ? "" : " (status " + std::to_string(status) + ")");
         }},

        // conventions.md: one rotation in two Eulerian conventions; small rotations derived.
        {"ZyzAndZxzAngles", "docs/conventions.md",
         [] {
             // One rotation built from the first convention's angles is read back by euler2, with
             // z1 set to -1000 beforehand, into the second convention's angles.
             real t1 = 74.9f, t2 = 77.5f, t3 = 183.7f;
             foundations::Matrix3 r{};
             foundations::euler1(t1, t2, t3, r);
             real z1 = -1000, z2 = 0, z3 = 0;
             foundations::euler2(z1, z2, z3, r);
             // The middle angle must agree to 0.01 degree before the offsets of the other two are
             // printed.
             if (std::abs(z2 - t2) > 0.01f) return std::string("(theta2 differs)");
             return "(theta1 + " + figure(z1 - t1, 0) + " and theta3 - " + figure(t3 - z3, 0) +
                    ", as the two conventions imply)";
         }},
        {"SmallRotationsDeriveAsIdentity", "docs/conventions.md",
         [] {
             // The smallest turn about an oblique axis whose derived polar angles are not (0, 0, 0).
             double smallest = 0;
             // kappa steps from 0.01 up to 10 degrees by 0.01 about the axis at (30, 60). The loop
             // stops at the first turn whose derived angles are not all exactly 0. If none
             // differs, smallest stays 0.
             for (int k = 1; k <= 1000 && smallest == 0; ++k) {
                 real phi = 30, psi = 60, kappa = static_cast<real>(k) * 0.01f;
                 foundations::Matrix3 r{};
                 foundations::polar1(phi, psi, kappa, r);
                 real derived_phi = -1000, derived_psi = 0, derived_kappa = 0;
                 foundations::polar1(derived_phi, derived_psi, derived_kappa, r);
                 if (derived_phi != 0 || derived_psi != 0 || derived_kappa != 0) smallest = k * 0.01;
             }
             // The turn is floored to a half degree. For example, 2.37 gives floor(4.74) / 2 =
             // 2.0, and 2.61 gives floor(5.22) / 2 = 2.5.
             return "Rotations of less than about " + figure(std::floor(smallest * 2) / 2, 1) +
                    " degrees derive as (0, 0, 0).";
         }},

        // kova-models-and-p1pc.md: the residues a range text takes.
        {"RigidGroupResidueText", "docs/kova-models-and-p1pc.md",
         [] {
             kova::test_support::Session run;
             run.commands({"GROU 1 ?/1?? ?/1??"});
             const auto taken = [&run](char chain) {
                 kova::atmdat model;
                 // 1200 CA ALA atoms in one chain, with residue numbers left-justified in four
                 // columns (such as "7   "), so each number from 1 to 1200 is tested once.
                 for (int n = 1; n <= 1200; ++n) {
                     std::string number = std::to_string(n);
                     number.resize(4, ' ');
                     model.aname.push_back({"CA  ", "ALA ", number});
                     model.chain.push_back(chain);
                 }
                 std::vector<int> residues;
                 for (int n = 1; n <= 1200; ++n) {
                     int group = 0, range = 0, state = 0;
                     // Atom n is taken when ckresi sets `group` to a value other than 0 for it.
                     // Each call starts from zeroed group, range and state.
                     kova::ckresi(run.state.pcrefi, model, group, range, n, state);
                     if (group != 0) residues.push_back(n);
                 }
                 return residues;
             };
             const std::vector<int> residues = taken('A');
             std::vector<std::string> runs;
             // Collapses consecutive numbers into runs. For example, 3, 4, 5, 9 becomes "3 to 5"
             // and "9", which are then joined as "3 to 5 and 9".
             for (std::size_t i = 0; i < residues.size();) {
                 std::size_t j = i;
                 while (j + 1 < residues.size() && residues[j + 1] == residues[j] + 1) ++j;
                 runs.push_back(i == j ? std::to_string(residues[i])
                                       : std::to_string(residues[i]) + " to " + std::to_string(residues[j]));
                 i = j + 1;
             }
             std::string named;
             for (std::size_t i = 0; i < runs.size(); ++i)
                 named += (i == 0 ? "" : i + 1 == runs.size() ? " and " : ", ") + runs[i];
             return std::string("`?/1??` takes, ") +
                    (taken('B') == residues ? "in every chain" : "(in chain A)") + ", residue " + named + ".";
         }},

        // zu-models.md: renumbering and axis permutations.
        {"RenumberingAllOrNothing", "docs/zu-models.md",
         [] {
             zu::testing::Session run;
             // A reference, so the numbers can still be checked after atmadd has worked on the
             // molecule.
             auto& atoms = run.state.atmdat.molecules[0].atoms;
             atoms.resize(2);
             atoms[0].number = "12A ";
             atoms[1].number = "A12B";
             run.state.atmdat.molecules[0].natom = 2;
             // One number starts with a digit and the other with a letter, so the two residues
             // cannot be renumbered in one way. The row checks that the first number is unchanged.
             zu::atmadd(run.state, 1);
             std::istringstream log(run.log());
             std::string warning;
             // Each log line is indented four spaces, so the page shows the warning as a block.
             for (std::string line; std::getline(log, line);) warning += "    " + line + "\n";
             return "zu warns\n\n" + warning + "\nand " +
                    (atoms[0].number == "12A " ? "no residue changes" : "(residue 12A changes)") + ".";
         }},
        {"PermutationOnly", "docs/zu-models.md",
         [] {
             const auto permutes = [](const std::string& line) {
                 // A fresh session for each command line, so a permutation set by one cannot carry
                 // into the other.
                 zu::testing::Session run;
                 run.commands({line});
                 return run.state.cntrol.permute != 0;
             };
             return std::string("`COOR PE 2 2 2` (which would write y three times and lose x and z), ") +
                    (!permutes("COOR PE 2 2 2") && permutes("COOR PE 2 3 1") ? "leaves the permutation off"
                                                                             : "(permutes)");
         }},

        // merido.md: the command's first two letters; too few values.
        {"MeridoFirstTwoLetters", "docs/merido.md",
         [] {
             merido::testing::Session run;
             run.command("VIEW 1 2 3 4");
             // The full word VIEW must fill the first three components of vector 4, and STOP must
             // end the run.
             const bool view = run.vector(4)[0] == 1 && run.vector(4)[1] == 2 && run.vector(4)[2] == 3;
             const bool stop = run.command("STOP") == merido::Outcome::end_run;
             return std::string("(`VIEW` is ") + (view ? "`VI`" : "(not VI)") + ", `STOP` is " +
                    (stop ? "`ST`" : "(not ST)") + ")";
         }},
        {"MeridoTooFewValues", "docs/merido.md",
         [] {
             merido::testing::Session run;
             const std::array<real, 6> before = run.state.pointz.cell;
             run.command("CE 40 50");
             // take() collects what the session said, and the line with "Not enough arguments" is
             // quoted from it.
             const std::string said = run.take();
             return "` " + line_with(said, "Not enough arguments") +
                    "` for `CE 40 50`|`CE 40 50` warns and " +
                    (run.state.pointz.cell == before ? "leaves the cell as it was" : "(changes the cell)");
         }},

        // tutorial.md: a map file keeps whole numbers.
        {"MapFileWholeNumbers", "docs/tutorial.md",
         [] {
             const ProgramRun run = run_program(
                 KOVA_PROGRAM,
                 {shipped_job("examples/1cbs/cross.com"), "PEAK 2 20 cross.map\nPRIN peaks.prt\nSTOP\n"},
                 {"model_p1box.hkl", "1cbs_fobs.hkl"}, {"cross.prt", "peaks.prt"});
             const std::vector<double> computed = peak_row(run.files.at("cross.prt"), 5);
             const std::vector<double> stored = peak_row(run.files.at("peaks.prt"), 5);
             if (computed.empty() || stored.empty()) return std::string("(no peak 5)");
             // In a peak row the second-to-last number is the height and the last is the ratio. A
             // whole-number stored height is printed with no decimals.
             const double height = stored[stored.size() - 2];
             return "(" + figure(computed[computed.size() - 2], 2) + " is stored as " +
                    figure(height, height == std::round(height) ? 0 : 2) +
                    "), and the mean and standard deviation of the stored values give ratios a little apart (" +
                    figure(stored.back(), 2) + " for " + figure(computed.back(), 2) + ")";
         }},

        // files.md and kova-models-and-p1pc.md: atom records a file's end or a cut left short.
        {"AtomRecordCutShort", "docs/files.md",
         [] {
             // Twenty whole records, then a record that ends after its x field and still has its
             // line end.
             const std::string said = kova_model_message(20, "ATOM     20  CB  PHE A   3      11.23", true);
             return "(`ATOM     20  CB  PHE A   3      11.23`, or|ATMINP> " + said;
         }},
        // files.md, messages.md and decisions.md: the shipped two-fold map with its Radius record
        // (record 11) and a symmetry record (record 18, -x, 1/2+y, 1/2-z) damaged.
        {"MapRecordThatDoesNotRead", "docs/files.md",
         [] {
             // Two damaged records: record 11 with a bad Radius value, and record 18 with a bad
             // symmetry operator. Each message is cut out of its fatal line.
             return "(`" + damaged_map_message(11, " Radius     X0.000", "word ", "; mend") + "`; `" +
                    damaged_map_message(18, " Asymmetry -x, 1/2+y, 1/2-Q", "the symmetry operator",
                                        " in record") +
                    "`)";
         }},
        {"MapRecordThatDoesNotReadMessages", "docs/messages.md",
         [] {
             // The same two damaged maps as the files.md row, cut at a backquote for the messages
             // page.
             return "Error reading map file NAME: " +
                    damaged_map_message(11, " Radius     X0.000", "word ", "`") + "|`" +
                    damaged_map_message(18, " Asymmetry -x, 1/2+y, 1/2-Q", "the symmetry operator",
                                        " in record") +
                    "`";
         }},
        {"MapRecordThatDoesNotReadDecisions", "docs/decisions.md",
         [] {
             // Only the Radius record's message is given here, after the page's own prefix.
             return "reading map file NAME: " + damaged_map_message(11, " Radius     X0.000", "word ", "`");
         }},
        // decisions.md: the last of the WH records of the shipped small model, its z made `abc`.
        {"LastWhRecordWhoseZDoesNotRead", "docs/decisions.md",
         [] {
             const ProgramRun written =
                 run_program(ZU_PROGRAM,
                             {"CELL 50 50 50 90 90 90\nCOOR FO PDB\nCOOR IN small_model.pdb\nCOOR FO WH\n"
                              "COOR OU out.wh\nSTOP\n"},
                             {"small_model.pdb"}, {"out.wh"});
             // The WH file that zu wrote is split into its records, so the last one can be
             // damaged.
             std::istringstream in(written.files.at("out.wh"));
             std::vector<std::string> records;
             for (std::string line; std::getline(in, line);) records.push_back(line);
             if (records.empty() || records.back().size() < 45) return std::string("(no WH record written)");
             // Characters 35-44 counting from 0, which are columns 36-45 and the last record's z
             // field, become "       abc". Records shorter than 45 characters are refused above,
             // so the replace stays inside the line.
             records.back().replace(35, 10, "       abc");
             std::string damaged;
             for (const std::string& record : records) damaged += record + "\n";
             const std::string log =
                 run_on_files(ZU_PROGRAM, "CELL 50 50 50 90 90 90\nCOOR FO WH\nCOOR IN in.wh\nSTOP\n",
                              {{"in.wh", damaged}});
             // The words run from "with " through "follows it" on the line where ATMINP says the
             // input ends.
             const std::string ends = line_with(log, "ATMINP> The input ends there");
             return "(`z = abc` in the last of " + std::to_string(records.size()) + " WH records: `" +
                    through_text(from_text(ends, "with "), "follows it") + "`";
         }},
        {"RecordNameCutByTheFilesEnd", "docs/files.md",
         [] {
             // 247 whole records and then "ATO" with no line end, so the file ends inside the
             // record name. Through "ATOM" gives the fatal message's opening.
             return "(`ATO`, `HETAT`: `" + through_text(kova_model_message(247, "ATO", false), "ATOM") + "`)";
         }},
        {"RecordNameCutByTheFilesEndKova", "docs/kova-models-and-p1pc.md",
         [] {
             return "naming the record and where it ends (`" +
                    through_text(kova_model_message(247, "ATO", false), "ATOM;") +
                    " ...`)|(` ATMINP> *Warning* " +
                    through_text(from_text(kova_model_message(247, "ATO", true), "Record"),
                                 "record name ATOM") +
                    "`";
         }},
    };
}

}  // namespace manual_rule_examples

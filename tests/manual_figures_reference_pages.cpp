// The manual's figure table: the rows of the reference pages (files.md, merido.md, messages.md),
// of the data that examples/README.md describes and of the placement advice's jobs, with the runs
// they name. A message the pages quote with its numbers is tied to the committed listing of the
// whole-program test that prints it, where there is one.
#include "manual_figures_table.hpp"

namespace manual_figures::table {

namespace {

// Pages.
constexpr const char* files_page = "docs/files.md";
// merido.md's rows all belong to run merido_rotations and read the logs its jobs write:
// reduced.log, fourfold.log, between.log and local.log. Its row on the command list has no sources
// and names merido_help_pages, as the matching messages.md row does.
constexpr const char* merido_page = "docs/merido.md";
// messages.md quotes the wide-map warning in two ways: from the files_wide run's terminal, and
// from the message's line in files_test's source. Its other messages come from the committed
// terminal.log files below under run "none", so each quoted number is what the test printed.
constexpr const char* messages_page = "docs/messages.md";
// decisions.md reuses the files_wide warning and the shift messages of negative_map and
// negative_pelo, quoting each number whole.
constexpr const char* decisions_page = "docs/decisions.md";
// examples/README.md's rows read the data scripts and shipped jobs directly under "none", except
// the model_box, one_copy_5 and readme_pelo rows, which read a run's output. One of its "none"
// rows has no sources and names orientations_in_rf_peak_file as its check.
constexpr const char* examples_readme = "examples/README.md";
// placement-advice.md quotes the RESO, RADI and FUNC RFMA lines of the jobs. Under run two_copies
// it also quotes place.prt's "Total number of solutions found", spelled, in two rows.
constexpr const char* advice = "docs/placement-advice.md";

// The scripts that made the data of examples/data, and the files they made.
constexpr const char* tfun_script = "top/kova/tests/data/make_tfun_fixtures.py";
// The row on this script takes the fifth to seventh numbers of the line matching "('p3121'," as
// the cell. It takes the rotation from "rotation = rz(", the P1 box's first number and the two
// numbers of "DMAX, DMIN =", all whole.
constexpr const char* systems_script = "top/tests/crystal_systems/data/make_crystal_systems.py";
// The BOX line gives the P1 box edge. The reflection_line pattern finds the line that writes a
// reflection, and its last two numbers, at 2 decimals and whole, fill "sigma = {} F + {}".
constexpr const char* one_copy_script = "top/examples/data/make_p3121_one_copy.py";
// It is read through the same reflection_line pattern as one_copy_script, so both README rows take
// the sigma rule from the line that writes the data.
constexpr const char* two_copies_script = "top/examples/data/make_p3121_two_copies.py";
// The header lines " x1 ", " x2 " and " x3 " each give their last number as one grid size, and "
// Cell" gives its first three numbers. The leading space in each pattern is part of what must
// match.
constexpr const char* small_map = "top/examples/data/tf_f1f1_small.map";
// Read by records_of in both files.md rows with the same five-entry decimals list {0, 0, 0, 2, 2}.
// The first row's template has fifteen placeholders and the second's five.
constexpr const char* fobs_1cbs = "top/examples/data/1cbs_fobs.hkl";
// The line each P3121 script writes a reflection with: h, k, l, F and sigma = 0.05 F + 1.
constexpr const char* reflection_line = R"(out\.write\('%4d%4d%4d%8\.2f%8\.2f)";

// Shipped jobs.
constexpr const char* cross_1cbs = "top/examples/1cbs/cross.com";
// cross_5's two RESO numbers are quoted whole in the README and advice rows. The first number of
// its RADI line fills the advice row on the model's extent.
constexpr const char* cross_5 = "top/examples/p3121/cross_5.com";
// cross_3_5's second RESO number is quoted at 1 decimal, where cross_5's is whole, so this job's
// limit keeps its fraction in every row that quotes it.
constexpr const char* cross_3_5 = "top/examples/p3121/cross_3.5.com";
// The third number of the FUNC RFMA line, spelled, is the peak count that both the README and the
// advice rows quote for place_5.com.
constexpr const char* place_5 = "top/examples/p3121/place_5.com";
// Its FUNC RFMA line gives the sigma level (first number, whole) and the peak count (third,
// spelled). The advice row that quotes both reads them from this one line.
constexpr const char* place_two_copies = "top/examples/p3121_two_copies/place.com";
// Its FUNC RFMA first and third numbers are both quoted whole, whereas place_two_copies' third
// number is spelled.
constexpr const char* second_two_copies = "top/examples/p3121_two_copies/second.com";

// Committed listings of whole-program tests that print the messages messages.md quotes.
constexpr const char* packing_too_large = "top/zu/tests/programs/packing_molecule_too_large.expected/terminal.log";
// Numbers 1, 2, 3, 5 and 6 of the "PELOIN> Record" line fill the message, and the fourth is not
// quoted. The listing's "11-20" reads as the numbers 11 and -20, so the template writes "{}{}",
// and the minus sign of -20 supplies the hyphen.
constexpr const char* pelo_cut = "top/kova/tests/programs/pelo_cut_in_last_record.expected/terminal.log";
// cell_of takes the six cell numbers from the line matching "cell of crystal A .* P43212".
constexpr const char* kova_misfit = "top/kova/tests/programs/cell_misfit.expected/terminal.log";
// zu prints the cell in an SPGSYM message instead of kova's CHEKIN one, so this log has its own
// pattern passed to cell_of.
constexpr const char* zu_misfit = "top/zu/tests/programs/cell_misfit.expected/terminal.log";
// messages.md quotes this log's shift line twice, once with both numbers at 1 decimal and once
// whole. decisions.md quotes it whole again, so the same two numbers appear in both forms.
constexpr const char* negative_map = "top/kova/tests/programs/peak_from_negative_map_file.expected/terminal.log";
// decisions.md takes this log's PELOIN shift line twice: only its second number for the PELO case
// of one sentence, and both numbers for another.
constexpr const char* negative_pelo = "top/kova/tests/programs/pelo_negative_map.expected/terminal.log";
// The five numbers of the "inside record" line fill, in order, the record, the row, the row count,
// the section and the section count, all whole.
constexpr const char* map_cut = "top/kova/tests/programs/peak_from_map_file_cut_in_row.expected/terminal.log";
// The last three numbers of the "inside the field" line are used (-3, -2, -1). As with pelo_cut,
// "13-20" gives 13 and -20, so the template writes "{}{}", and the third number is the column
// where the file ends.
constexpr const char* reflections_cut =
    "top/kova/tests/programs/reflections_cut_in_last_record.expected/terminal.log";
// The test of the files the programs write, which runs a map one point wider than kova's map file.
constexpr const char* files_test = "top/tests/program_files_test.cpp";

/// The six numbers of a cell on a line matching `line` of `file`: edges to 3 decimals, angles to 2.
std::vector<Source> cell_of(const char* file, const char* line) {
    // Numbers 1 to 6 of one line, the three edges at 3 decimals and the three angles at 2. A
    // misfit row's six placeholders take them in the order the line prints them.
    return {{file, "", line, 1, 3}, {file, "", line, 2, 3}, {file, "", line, 3, 3},
            {file, "", line, 4, 2}, {file, "", line, 5, 2}, {file, "", line, 6, 2}};
}

// clang-format off
const std::vector<Sentence> sentences = {
    // files.md: the map too wide for the file, and the shipped two-fold map read back.
    {files_page, "files_wide", "A polar search whose phi runs over a whole turn in half degrees has {} points across:",
     {{"terminal", "", "Too many points across the page", 1, 0}}},
    {files_page, "files_twofold", "The peaks, the {} two-folds at {}, are the same in both.",
     {{"readback.prt", "", "Listing of the Top.*Peaks", 1, spelled}, {"readback.prt", peaks, row_1, -2, 0}}},
    {files_page, "files_twofold", "The peaks, the {} two-folds at {}, are the same in both.",
     {{"twofold.prt", "", "Listing of the Top.*Peaks", 1, spelled}, {"twofold.prt", peaks, row_1, -2, 0}}},

    // files.md: the first records of the shipped 1CBS data, and the first as a phased record.
    {files_page, "none", "(the first lines of `1cbs_fobs.hkl`): ----+---1----+---2----+--- {} {} {} {} {} {} {} {} {} {} "
     "{} {} {} {} {} read with the format",
     records_of(fobs_1cbs, "", ".", 1, 3, {0, 0, 0, 2, 2})},
    {files_page, "none", "the phase in degrees, e.g. `(3I4, 3F8.2)`: {} {} {} {} {} 180.00 kova reads phases",
     records_of(fobs_1cbs, "", ".", 1, 1, {0, 0, 0, 2, 2})},

    // messages.md: the same warning, and messages the whole-program tests print.
    {messages_page, "files_wide", "400 in zu (`MAPOUT> *Warning* Too many points across the page [ {}]. Map will not be "
     "output`)",
     {{"terminal", "", "Too many points across the page", 1, 0}}},
    {messages_page, "merido_rotations", "| the command list ({} pages) | The first word is not a command. |", {},
     merido_help_pages},
    {messages_page, "none", "400 in zu: `MAPOUT> *Warning* Too many points across the page [ {}]. Map will not be output`",
     {{files_test, "", R"(" MAPOUT> \*Warning\* Too many points across the page)", 1, 0}}},
    {messages_page, "files_wide", "| `MAPOUT> *Warning* Too many points across the page [ {}]. Map will not be output` |",
     {{"terminal", "", "Too many points across the page", 1, 0}}},
    {messages_page, "none", "with `SIZE -1`) | `PAKING> *Warning* Size of molecule [{}] exeeds cell length [ {}]`, ",
     {{packing_too_large, "", "exeeds cell length", 1, 2}, {packing_too_large, "", "exeeds cell length", 2, 2}}},
    {messages_page, "none", "| `PAKING> *Warning* Size of molecule [{}] exeeds cell length [ {}]` | `FUNC PACK` refused",
     {{packing_too_large, "", "exeeds cell length", 1, 2}, {packing_too_large, "", "exeeds cell length", 2, 2}}},
    // "columns 11-20" reads as the numbers 11 and -20.
    {messages_page, "none", "`Record {}: the file ends after column {}, inside field {} (F10.2, columns {}{}); the file "
     "looks cut short: copy it or write it again`",
     {{pelo_cut, "", "PELOIN> Record", 1, 0}, {pelo_cut, "", "PELOIN> Record", 2, 0},
      {pelo_cut, "", "PELOIN> Record", 3, 0}, {pelo_cut, "", "PELOIN> Record", 5, 0},
      {pelo_cut, "", "PELOIN> Record", 6, 0}}},
    {messages_page, "none", "`CHEKIN> *Warning* The cell of crystal A {} {} {} {} {} {} does not fit space group P43212`",
     cell_of(kova_misfit, "cell of crystal A .* P43212")},
    {messages_page, "none", "`SPGSYM> *Warning* The crystal cell {} {} {} {} {} {} does not fit space group P43212`",
     cell_of(zu_misfit, "SPGSYM> .* P43212")},
    {messages_page, "none", "then `OUTPUT> The map is shifted and scaled to run from {} to {}` |",
     {{negative_map, "", "OUTPUT> The map is shifted", 1, 1}, {negative_map, "", "OUTPUT> The map is shifted", 2, 1}}},
    {messages_page, "none", "the file ends too early, inside record {}, which has no line end, in row {} (of {}) of "
     "section {} (of {}); the file looks cut short",
     {{map_cut, "", "inside record", 1, 0}, {map_cut, "", "inside record", 2, 0}, {map_cut, "", "inside record", 3, 0},
      {map_cut, "", "inside record", 4, 0}, {map_cut, "", "inside record", 5, 0}}},
    // "columns 13-20" reads as the numbers 13 and -20.
    {messages_page, "none", "(`F8.2, columns {}{}: the file ends after column {}, inside the field; the file looks cut "
     "short: copy it or write it again`)",
     {{reflections_cut, "", "inside the field", -3, 0}, {reflections_cut, "", "inside the field", -2, 0},
      {reflections_cut, "", "inside the field", -1, 0}}},

    {messages_page, "none", "a constant is added and the sums multiplied, so that the values run from {} to {} (the "
     "print file gives both).",
     {{negative_map, "", "OUTPUT> The map is shifted", 1, 0}, {negative_map, "", "OUTPUT> The map is shifted", 2, 0}}},

    // decisions.md: what the programs do now, as the runs and whole-program tests show it.
    {decisions_page, "files_wide", "its warning (`MAPOUT> *Warning* Too many points across the page [ {}]. Map will not "
     "be output`)",
     {{"terminal", "", "Too many points across the page", 1, 0}}},
    {decisions_page, "none", "are shifted and scaled to run from {} to {} ({} for `PELO`),",
     {{negative_map, "", "OUTPUT> The map is shifted", 1, 0}, {negative_map, "", "OUTPUT> The map is shifted", 2, 0},
      {negative_pelo, "", "PELOIN> The map is shifted", 2, 0}}},
    {decisions_page, "none", "a map whose maximum is negative is shifted to run from {} to {} (above)",
     {{negative_pelo, "", "PELOIN> The map is shifted", 1, 0}, {negative_pelo, "", "PELOIN> The map is shifted", 2, 0}}},

    // merido.md: the examples' results in the prose, from the page's own blocks.
    {merido_page, "merido_rotations", "Typed angles are reduced modulo 360 keeping their sign ({} gives {}, {} stays {}).",
     {{"top/docs/merido.md", "", "^AI 370", 1, 0}, {"reduced.log", "", "PMPAPV> # 1", 2, 0},
      {"top/docs/merido.md", "", "^AI 370", 2, 0}, {"reduced.log", "", "PMPAPV> # 1", 3, 0}}},
    {merido_page, "merido_rotations", "An unknown command prints the list of commands ({} pages;", {},
     merido_help_pages},
    {merido_page, "merido_rotations", "The vector becomes ({}, {}, {}) and the axis is z:",
     {{"fourfold.log", "", "PMPAPV> # 2", 2, 0}, {"fourfold.log", "", "PMPAPV> # 2", 3, 0},
      {"fourfold.log", "", "PMPAPV> # 2", 4, 0}}},
    {merido_page, "merido_rotations", "P turns by kappa = {} degrees about the axis ({}, {}, {}), psi = {} degrees from z "
     "at phi = {}:",
     {{"between.log", "", "PMPAPV> # 3", 4, 0}, {"between.log", "", "Eigenvector is", 1, 4},
      {"between.log", "", "Eigenvector is", 2, 4}, {"between.log", "", "Eigenvector is", 3, 4},
      {"between.log", "", "PMPAPV> # 3", 3, 0}, {"between.log", "", "PMPAPV> # 3", 2, 0}}},
    {merido_page, "merido_rotations", "so Q is the turn by {} degrees about z:",
     {{"local.log", "", "PMPAPV> # 5", 4, 0}}},

    // examples/README.md: the data files as their scripts made them.
    {examples_readme, "model_box", "in a P1 box of {} Angstrom, {} to {} Angstrom, {} reflections, h k l F phase",
     {{"top/examples/1cbs/model_box.com", "", "^CELL", 1, 0}, {"top/examples/1cbs/model_box.com", "", "^RESO", 2, 1},
      {"top/examples/1cbs/model_box.com", "", "^RESO", 1, 0}, {"model_box.log", "", "reflection indices generated", 1, 0}}},
    {examples_readme, "none", "a P1 crystal, cell {} {} {}, with two copies of a model",
     {{tfun_script, "", R"(cell = gemmi\.UnitCell\()", 1, 0}, {tfun_script, "", R"(cell = gemmi\.UnitCell\()", 2, 0},
      {tfun_script, "", R"(cell = gemmi\.UnitCell\()", 3, 0}}},
    // The second copy is made as (0.7 - x, 0.9 - y, z + 0.15): the axis halves the first two.
    {examples_readme, "none", "related by a two-fold along c through (x, y) = ({}, {})",
     {{tfun_script, "", R"(^\s*frac2 = )", 2, 2}, {tfun_script, "", R"(^\s*frac2 = )", 5, 2}}, halves},
    {examples_readme, "none", "with a screw of {} c, the first centred at ({}, {}, {}); amplitudes and phases, "
     "`(3I4, 3F8.2)`, {} to {} Angstrom.",
     {{tfun_script, "", R"(^\s*frac2 = )", -1, 2}, {tfun_script, "", R"(^\s*centre1 = )", 2, 1},
      {tfun_script, "", R"(^\s*centre1 = )", 3, 2}, {tfun_script, "", R"(^\s*centre1 = )", 4, 4},
      {tfun_script, "", "^DMAX, DMIN =", 1, 0}, {tfun_script, "", "^DMAX, DMIN =", 2, 0}}},
    {examples_readme, "none", "an F1F1 map on a {} x {} x {} grid in P212121 (cell {} {} {})",
     {{small_map, "", R"(^ x1 )", -1, 0}, {small_map, "", R"(^ x2 )", -1, 0}, {small_map, "", R"(^ x3 )", -1, 0},
      {small_map, "", "^ Cell", 1, 0}, {small_map, "", "^ Cell", 2, 0}, {small_map, "", "^ Cell", 3, 0}}},
    {examples_readme, "none", "a peak file of {} orientations of the search model for zu's `FUNC RFPE` "
     "(`docs/zu-rf-driven-search.md`): the true rotation ZYZ (74.91, 77.48, 183.68) first, then {} wrong ones.",
     {}, orientations_in_rf_peak_file},
    {examples_readme, "none", "1CBS model in a cell of {} {} {} Angstrom, at ZYZ ({}, {}, {}); the model alone in a P1 "
     "box of {} Angstrom; calculated data {} to {} Angstrom",
     {{systems_script, "", R"(\('p3121',)", 5, 0}, {systems_script, "", R"(\('p3121',)", 6, 0},
      {systems_script, "", R"(\('p3121',)", 7, 0}, {systems_script, "", R"(^\s*rotation = rz\()", 1, 0},
      {systems_script, "", R"(^\s*rotation = rz\()", 2, 0}, {systems_script, "", R"(^\s*rotation = rz\()", 3, 0},
      {systems_script, "", R"(^\s*box = gemmi\.UnitCell\()", 1, 0}, {systems_script, "", "^DMAX, DMIN =", 1, 0},
      {systems_script, "", "^DMAX, DMIN =", 2, 0}}},
    {examples_readme, "one_copy_5", "and of the model alone in a P1 box of {} Angstrom, {} reflections;",
     {{one_copy_script, "", "^BOX =", 1, 0}, {"cross.prt", "", "reflections total were read in", 1, 0}}},
    {examples_readme, "none", "h k l F sigma in `(3I4, 2F8.2)`, sigma = {} F + {}. The model file holds the placed copy "
     "(chain A)",
     {{one_copy_script, "", reflection_line, -2, 2}, {one_copy_script, "", reflection_line, -1, 0}}},
    {examples_readme, "none", "h k l F sigma in `(3I4, 2F8.2)`, sigma = {} F + {}. The model file holds the two placed "
     "copies (chains A and B)",
     {{two_copies_script, "", reflection_line, -2, 2}, {two_copies_script, "", reflection_line, -1, 0}}},

    {examples_readme, "readme_pelo", "a polar two-fold section with {} maxima, made by",
     {{"pelo.prt", "", "Listing of the Top.*Peaks", 1, spelled}}},
    // examples/README.md: what the shipped jobs search.
    {examples_readme, "none", "zu's translation searches for the {} highest peaks of `cross.map`",
     {{"top/examples/1cbs/place.com", "", "^FUNC RFMA", 3, spelled}}},
    {examples_readme, "none", "`place.com`, zu's search of the {} highest peaks of that map; `second.com`",
     {{place_two_copies, "", "^FUNC RFMA", 3, spelled}}},
    {examples_readme, "none", "`SYMR` on the data from {} to {} and from {} to {} Angstrom, each writing `cross.map`; "
     "`place_5.com` and `place_3.5.com`, zu's search of the {} highest peaks of that map",
     {{cross_5, "", "^RESO", 1, 0}, {cross_5, "", "^RESO", 2, 0}, {cross_3_5, "", "^RESO", 1, 0}, {cross_3_5, "", "^RESO", 2, 1},
      {place_5, "", "^FUNC RFMA", 3, spelled}}},
    {examples_readme, "none", "the model is not placed at {} to {} Angstrom, and is at {} to {}.",
     {{cross_5, "", "^RESO", 1, 0}, {cross_5, "", "^RESO", 2, 0}, {cross_3_5, "", "^RESO", 1, 0},
      {cross_3_5, "", "^RESO", 2, 1}}},

    // placement-advice.md: what the shipped jobs search.
    {advice, "none", "a 30-residue model, placed with data to {} Angstrom and not with data to {}.",
     {{cross_3_5, "", "^RESO", 2, 1}, {cross_5, "", "^RESO", 2, 0}}},
    {advice, "none", "`place.com` beside it searches the {} highest peaks of its map:",
     {{place_two_copies, "", "^FUNC RFMA", 3, spelled}}},
    {advice, "two_copies", "All {} rows are one placement",
     {{"place.prt", "", "Total number of solutions found", -1, spelled}}},
    {advice, "two_copies", "on the map without `SYMR` all {} of its rows above are copy 2.",
     {{"place.prt", "", "Total number of solutions found", -1, spelled}}},
    {advice, "none", "A search down to {} sigma costs one translation function per orientation.",
     {{second_two_copies, "", "^FUNC RFMA", 1, 0}}},
    {advice, "none", "`place_5.com` places the {} highest peaks of the map with the same data:",
     {{place_5, "", "^FUNC RFMA", 3, spelled}}},
    {advice, "none", "at {} to {} Angstrom the chain's best placement is no solution",
     {{cross_5, "", "^RESO", 1, 0}, {cross_5, "", "^RESO", 2, 0}}},
    {advice, "none", "searches the model again in every orientation of the `SYMR` map above {} sigma, up to {}",
     {{second_two_copies, "", "^FUNC RFMA", 1, 0}, {second_two_copies, "", "^FUNC RFMA", 3, 0}}},
    {advice, "none", "On this crystal copy 1 was already among the {} peaks above {} sigma;",
     {{place_two_copies, "", "^FUNC RFMA", 3, spelled}, {place_two_copies, "", "^FUNC RFMA", 1, 0}}},
    {advice, "none", "The cross-rotation map is sampled on a grid ({} degrees in the tutorial)",
     {{cross_1cbs, "", "^SLIM 1", -1, 0}}},
    {advice, "none", "its extent of 45.6 Angstrom plus `RADI {}` and a margin", {{cross_5, "", "^RADI", 1, 0}}},
};

// files_twofold runs twofold.com and then files.md's PRIN readback.prt job, each with its own log,
// and its rows read twofold.prt and readback.prt. merido_rotations runs five merido jobs, and the
// merido rows read their logs by name. files_wide's job has a fourth member, 1, which the other
// jobs here leave out.
const std::vector<Run> run_table = {
    {"readme_pelo", {{"kova", "docs/kova-translation-functions.md|PELO twofold_section.pel", "terminal"}}},
    {"files_wide", {{"kova", "docs/files.md|MAPF wide.map", "terminal", 1}}},
    {"files_twofold", {{"kova", "examples/1cbs/twofold.com", "twofold.log"},
                       {"kova", "docs/files.md|PRIN readback.prt", "readback.log"}}},
    {"merido_rotations", {{"merido", "docs/merido.md|AI 370 -30 720 E ZYZ 1", "reduced.log"},
                          {"merido", "docs/merido.md|VM 0 0 1 90 3", "fourfold.log"},
                          {"merido", "docs/merido.md|EM 2 1", "between.log"},
                          {"merido", "docs/merido.md|MM 2 3 4", "local.log"},
                          {"merido", "merido/tests/programs/help_and_readers.com", "help.log"}}},
};
// clang-format on

}  // namespace

// Returns the table by value, so each caller gets its own copy.
std::vector<Sentence> reference_page_sentences() { return sentences; }

// By value, like reference_page_sentences.
std::vector<Run> reference_page_runs() { return run_table; }

}  // namespace manual_figures::table

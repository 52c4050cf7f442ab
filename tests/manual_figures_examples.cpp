// The manual's figure table: the rows of the tutorial, the READMEs, the placement advice and the
// pages of the example crystals' runs, with the runs they name.
#include "manual_figures_table.hpp"

namespace manual_figures::table {

namespace {

// Pages.
constexpr const char* advice = "docs/placement-advice.md";
// Each page path starts from the top of the project and is a sentence's first field: the page on
// which the sentence's words, with their figures filled in, must be found once page_text has
// joined the page's white space. A page can also be the source of a figure, as with the tutorial
// row quoted from cross.prt. It is then named again with the "top/" prefix that every shipped file
// in these sources carries. A source without that prefix, such as "place.prt" or "terminal", is a
// file that the run's steps leave in the run folder.
constexpr const char* tutorial = "docs/tutorial.md";
// The README rows and the tutorial rows read their reflection counts from the same line of
// place.prt in the placed_1cbs run. A count that changes in the print file therefore fails the
// sentences of both pages together.
constexpr const char* examples_readme = "examples/README.md";
// Some kova rows read default.map from the run folder by its section header and a row pattern. One
// row takes the grid step from a SLIM 1 line of kova.md itself, found after the marker text given
// as the source's second field. This checks the page's prose against the page's own command block
// as well as against the run.
constexpr const char* kova_page = "docs/kova.md";
// This page has two rows. One is checked on the "fast" run: its single step sends standard output
// to "terminal", but the row's figures come from kova.prt. The other row belongs to the run
// "none", which has no steps, and takes every figure from the ridge job and its expected listing
// declared below.
constexpr const char* fast_page = "docs/kova-fast-rotation-function.md";
// The packing rows mix figures from zu.prt, from the terminal log and from the SIZE and FUNC DCUT
// lines of the page's own blocks. Three rows add a function as a last field after their sources:
// nearest_fraction, contact_operators and like_charge_pairs. Two of them list no sources at all
// and rest on that function alone.
constexpr const char* packing_page = "docs/zu-packing-and-contacts.md";
// The single row of this page takes the third number from the end of the first row after each of
// two peak-search headers in zu.prt. The F1F1 correlation is written whole and the FOFC R factor
// with two decimals.
constexpr const char* rotf_page = "docs/zu-orientation-fit.md";
// This row spells the count of listed peaks as a word, because the page writes it that way. It
// takes the three translation figures at four decimals and the correlation at two from rows after
// the CC_F header of zu.prt.
constexpr const char* fourier_page = "docs/zu-fourier-translation-functions.md";
// The second row of this page passes two sources, the first Completed figure and the grid's point
// count from the terminal log, to progress_step, named as the row's last field.
constexpr const char* search_page = "docs/zu-translation-search.md";
// The row without a run reads two COOR TR lines and a CELL line from this page, each found after
// its own marker text, and names move_along_a as its last field. The sf_moved run's row then
// checks the correlation and R factor that zu writes to its terminal log for the page block
// holding the matching COOR TR line.
constexpr const char* sf_page = "docs/zu-structure-factors.md";

// Shipped files.
constexpr const char* two_copies_script = "top/examples/data/make_p3121_two_copies.py";
// Both crystals' figures are read from the scripts' assignment lines. Changing a cell, a turn, a
// centroid or a resolution in a script therefore fails every sentence that quotes that crystal, on
// each page that quotes it. A source's fourth field picks a number of the matching line, and
// negative values count from its end. For example, the tutorial's "{} x {} = {}" takes numbers 1,
// 2 and -1 of one log line, so the product is the line's last number. In two_copies_crystal, -1 of
// make_miller_array is written whole before -2 at one decimal, the order in which the phrases
// write "{} to {}".
constexpr const char* one_copy_script = "top/examples/data/make_p3121_one_copy.py";
// The construction each P3121 crystal's script gives: its cell, each copy's turn (ZYZ) and
// centroid, and the resolution of its data.
const std::vector<Source> two_copies_crystal = {
    {two_copies_script, "", "^CELL =", 1, 0},   {two_copies_script, "", "^CELL =", 2, 0},
    {two_copies_script, "", "^CELL =", 3, 0},   {two_copies_script, "", "^COPIES =", 1, 0},
    {two_copies_script, "", "^COPIES =", 2, 0}, {two_copies_script, "", "^COPIES =", 3, 0},
    {two_copies_script, "", "^COPIES =", 4, 2}, {two_copies_script, "", "^COPIES =", 5, 2},
    {two_copies_script, "", "^COPIES =", 6, 2}, {two_copies_script, "", "^COPIES =", 7, 0},
    {two_copies_script, "", "^COPIES =", 8, 0}, {two_copies_script, "", "^COPIES =", 9, 0},
    {two_copies_script, "", "^COPIES =", 10, 2}, {two_copies_script, "", "^COPIES =", 11, 2},
    {two_copies_script, "", "^COPIES =", 12, 2}, {two_copies_script, "", "make_miller_array", -1, 0},
    {two_copies_script, "", "make_miller_array", -2, 1}};
// This list keeps the order of two_copies_crystal for a single copy: three cell numbers, then the
// six ANGLES, CENTROID numbers (the turn whole, the centroid at two decimals), then numbers 1 and
// 2 of DMAX, DMIN. The advice row appends the BOX figure with plus(), so these eleven sources fill
// its first eleven {} and the box fills the twelfth. The README row uses the list as it stands,
// for its eleven {}.
const std::vector<Source> one_copy_crystal = {
    {one_copy_script, "", "^CELL =", 1, 0},  {one_copy_script, "", "^CELL =", 2, 0},
    {one_copy_script, "", "^CELL =", 3, 0},  {one_copy_script, "", "^ANGLES, CENTROID =", 1, 0},
    {one_copy_script, "", "^ANGLES, CENTROID =", 2, 0}, {one_copy_script, "", "^ANGLES, CENTROID =", 3, 0},
    {one_copy_script, "", "^ANGLES, CENTROID =", 4, 2}, {one_copy_script, "", "^ANGLES, CENTROID =", 5, 2},
    {one_copy_script, "", "^ANGLES, CENTROID =", 6, 2}, {one_copy_script, "", "^DMAX, DMIN =", 1, 0},
    {one_copy_script, "", "^DMAX, DMIN =", 2, 1}};

// A whole-program test of kova and the listing it is compared with.
constexpr const char* ridge_job = "top/kova/tests/programs/fast_locked_ridge_3deg.com";
// Both paths are read as sources, and neither is made as a run by these tests. The fast page's row
// takes number 2 of the job's RESO line at one decimal and its RADI figure, then two peak heights
// from this listing: the first peak row and the row matching one stated orientation. If the
// listing is regenerated with other heights, that page sentence fails until the prose agrees
// again.
constexpr const char* ridge_listing = "top/kova/tests/programs/fast_locked_ridge_3deg.expected/kova.prt";

// clang-format off
const std::vector<Sentence> sentences = {
    // placement-advice.md: the two-copy crystal as its script makes it.
    {advice, "none", "of the 1CBS search model (`1cbs_search_model.pdb`) in a cell of {} {} {} Angstrom, copy 1 "
     "turned by ZYZ ({}, {}, {}) with its centroid at ({}, {}, {}), copy 2 turned by ZYZ ({}, {}, {}) with its "
     "centroid at ({}, {}, {}), calculated data {} to {} Angstrom.",
     two_copies_crystal},
    {advice, "none", "holds one copy of a 30-residue piece of the 1CBS model (`test_model.pdb`) in a cell of {} {} {} "
     "Angstrom, turned by ZYZ ({}, {}, {}) with its centroid at ({}, {}, {}); calculated data {} to {} Angstrom, and "
     "the model alone in a P1 box of {} Angstrom",
     plus(one_copy_crystal, {one_copy_script, "", "^BOX =", 1, 0})},
    // placement-advice.md, section 1.
    {advice, "two_copies", "Copy 1's orientation is in the map, but only from peak {} of kova's list down",
     {{"cross.prt", peaks, R"(160\.000\s+65\.000\s+155\.000)", 1, 0}}},
    {advice, "two_copies_symr", "zu lists {} solutions.",
     {{"place.prt", "", "Total number of solutions found", -1, spelled}}},
    {advice, "two_copies_symr", "Copy 1 is the weaker peak of the map: peak {} of kova's list, {} sigma against {} for "
     "copy 2.",
     {{"cross.prt", peaks, R"(40\.000\s+65\.000\s+155\.000)", 1, 0},
      {"cross.prt", peaks, R"(40\.000\s+65\.000\s+155\.000)", -1, 2}, {"cross.prt", peaks, row_1, -1, 2}}},
    // Section 2.
    {advice, "two_copies_symr", "up to {} (`FUNC RFMA {} {} {}`)",
     {{"top/examples/p3121_two_copies/second.com", "", "^FUNC RFMA", 3, 0},
      {"top/examples/p3121_two_copies/second.com", "", "^FUNC RFMA", 1, 1},
      {"top/examples/p3121_two_copies/second.com", "", "^FUNC RFMA", 2, 1},
      {"top/examples/p3121_two_copies/second.com", "", "^FUNC RFMA", 3, 0}}},
    {advice, "two_copies_symr", "{} placements of {} orientations are examined and {} pass the packing test. They do "
     "not score alike: row 1, copy 1, scores CC {} % and R {} %, against {} % and {} % alone in the first run, and far "
     "above the next orientation ({} %):",
     {{"second.prt", "", "Number of possible solutions examined", -1, 0},
      {"top/examples/p3121_two_copies/second.com", "", "^FUNC RFMA", 3, 0},
      {"second.prt", "", "Total number of solutions found", -1, spelled},
      {"second.prt", solutions, row_1, 8, 2}, {"second.prt", solutions, row_1, 9, 2},
      {"place.prt", solutions, row_3, 8, 2}, {"place.prt", solutions, row_3, 9, 2},
      {"second.prt", solutions, row_2, 8, 2}}},
    // Section 4: the jobs' radius and box.
    {advice, "none", "The shipped jobs use `RADI {}` (`examples/1cbs/cross.com`, `examples/p3121_two_copies/cross.com`) "
     "and a box of {} Angstrom (`examples/1cbs/model_box.com`)",
     {{"top/examples/1cbs/cross.com", "", "^RADI", 1, 0}, {"top/examples/1cbs/model_box.com", "", "^CELL", 1, 0}}},
    {advice, "none", "`RADI {}` (`examples/1cbs/cross.com`, `examples/p3121_two_copies/cross.com`)",
     {{"top/examples/p3121_two_copies/cross.com", "", "^RADI", 1, 0}}},
    // Section 5.
    {advice, "placed_1cbs", "puts the model at the grid orientation ZYZ ({}, {}, {}):",
     {{"place.prt", solutions, row_2, 2, 0}, {"place.prt", solutions, row_2, 3, 0},
      {"place.prt", solutions, row_2, 4, 0}}},
    {advice, "placed_1cbs", "The refined model scores CC {} % and R {} %, against CC {} % and R {} % for the grid "
     "orientation, at the same translation.",
     {{"rfpc.prt", solutions, row_1, 6, 2}, {"rfpc.prt", solutions, row_1, 7, 2},
      {"place.prt", solutions, row_2, 8, 2}, {"place.prt", solutions, row_2, 9, 2}}},
    // Section 6.
    {advice, "one_copy_5", "`examples/p3121/cross_5.com` is its cross-rotation function with `SYMR` on the data from "
     "{} to {} Angstrom;",
     {{"top/examples/p3121/cross_5.com", "", "^RESO", 1, 0}, {"top/examples/p3121/cross_5.com", "", "^RESO", 2, 0}}},
    {advice, "one_copy_5", "None of the {} is the copy.",
     {{"place.prt", "", "Total number of solutions found", -1, spelled}}},
    {advice, "one_copy_3_5", "the same two jobs on the data from {} to {} Angstrom:",
     {{"top/examples/p3121/cross_3.5.com", "", "^RESO", 1, 0},
      {"top/examples/p3121/cross_3.5.com", "", "^RESO", 2, 1}}},

    // tutorial.md.
    {tutorial, "none", "The first lines of `1cbs_fobs.hkl` show the fixed columns (see [files.md](files.md)): {} {} {} {} {} "
     "{} {} {} {} {} The cross-rotation function",
     records_of("top/examples/data/1cbs_fobs.hkl", "", ".", 1, 2, {0, 0, 0, 2, 2})},
    {tutorial, "placed_1cbs", "| `1cbs_fobs.hkl` | observed amplitudes of 1CBS: h, k, l, F, sigma, {} reflections",
     {{"place.prt", "", "reflections total were read in", 1, 0}}},
    {examples_readme, "placed_1cbs", "(P212121, cell 45.65 47.56 77.61), {} reflections, h k l F sigma",
     {{"place.prt", "", "reflections total were read in", 1, 0}}},
    {tutorial, "model_box", "It lists {} reflections on the terminal",
     {{"model_box.log", "", "reflection indices generated", 1, 0}}},
    {tutorial, "model_box", "| `model_p1box.hkl` | the search model's calculated data in a P1 box of {} Angstrom, {} "
     "to {} Angstrom:",
     {{"top/examples/1cbs/model_box.com", "", "^CELL", 1, 0}, {"top/examples/1cbs/model_box.com", "", "^RESO", 1, 0},
      {"top/examples/1cbs/model_box.com", "", "^RESO", 2, 1}}},
    {tutorial, "self", "Not every point of this map was computed. The grid has {} x {} = {} points.",
     {{"self.log", "", "Number of search grid points", 1, 0}, {"self.log", "", "Number of search grid points", 2, 0},
      {"self.log", "", "Number of search grid points", -1, grouped_thousands}}},
    {tutorial, "self", "at the full height {} that the self-rotation function has at the identity.",
     {{"self.prt", peaks, row_3, -2, 0}}},
    {tutorial, "self", "only {} points get a value, as the print file counts them.",
     {{"self.prt", "", "search grid points,", 2, 0}}},
    {tutorial, "self", "its grid of {} points is too small for kova to set the low cut-off from a sample of the map: at "
     "the default, only {} of the points get a value on the 1CBS data (step 2)",
     {{"self.log", "", "Number of search grid points", -1, grouped_thousands},
      {"self.prt", "", "search grid points,", 2, 0}}},
    {tutorial, "cross_1cbs", "over all of rotation space in 5-degree steps: {} x {} x {} points.",
     {{"cross.log", "", "Number of search grid points", 1, 0}, {"cross.log", "", "Number of search grid points", 2, 0},
      {"cross.log", "", "Number of search grid points", 3, 0}}},
    {tutorial, "cross_1cbs", "the peaks, the first {} of {}:",
     {{"top/docs/tutorial.md", "quoted from cross.prt -->", row_5, 1, spelled},
      {"cross.prt", "", "Listing of the Top.*Peaks", 1, spelled}}},
    {tutorial, "cross_1cbs", "A map file keeps each value as its nearest whole number, so the heights read back are "
     "whole ({} is stored as {}), and the mean and standard deviation of the stored values give ratios a little apart "
     "({} for {}).",
     {{"cross.prt", peaks, row_5, -2, 2}, {"peaks.prt", peaks, row_5, -2, 0}, {"peaks.prt", peaks, row_5, -1, 2},
      {"cross.prt", peaks, row_5, -1, 2}}},
    {tutorial, "tutorial_default", "The map's grid has only {} points:",
     {{"default.log", "", "Number of search grid points", -1, 0}}},
    {tutorial, "tutorial_default", "computes {} of the {} points, and the two-fold along a is missing:",
     {{"default.prt", "", "search grid points,", 2, 0}, {"default.prt", "", "search grid points,", 1, 0}}},
    {tutorial, "tutorial_default", "`peaks.prt` lists the same {} two-folds as step 2",
     {{"peaks.prt", "", "Listing of the Top.*Peaks", 1, spelled}}},
    {tutorial, "tutorial_fine", "Its top peak, ZYZ ({}, {}, {}), lies",
     {{"fine.prt", peaks, row_1, 5, 0}, {"fine.prt", peaks, row_1, 6, 1}, {"fine.prt", peaks, row_1, 7, 1}}},
    {tutorial, "placed_1cbs", "The four top peaks of step 3 give the same correlation coefficient of {} % and R factor "
     "of {} %, far above the next orientation ({} % and {} %)",
     {{"place.prt", solutions, row_1, 8, 0}, {"place.prt", solutions, row_1, 9, 0},
      {"place.prt", solutions, row_5, 8, 0}, {"place.prt", solutions, row_5, 9, 0}}},
    {tutorial, "placed_1cbs", "Row 2 is the orientation nearest the one in which the model was deposited, ZYZ ({}, {}, "
     "{}), and its translation ({}, {}, {}) is the deposited position of 1CBS",
     {{"place.prt", solutions, row_2, 2, 0}, {"place.prt", solutions, row_2, 3, 0},
      {"place.prt", solutions, row_2, 4, 0}, {"place.prt", solutions, row_2, 5, 3},
      {"place.prt", solutions, row_2, 6, 3}, {"place.prt", solutions, row_2, 7, 3}}},
    {tutorial, "placed_1cbs", "Turned by ZYZ ({}, {}, {}) about its centre and moved there",
     {{"place.prt", solutions, row_2, 2, 0}, {"place.prt", solutions, row_2, 3, 0}, {"place.prt", solutions, row_2, 4, 0}}},
    {tutorial, "placed_1cbs", "its {} atoms are",
     {{"place.prt", "", "Number of atoms in the molecule", -1, 0}}},
    {tutorial, "tutorial_self_all", "A self-rotation map holds about {} at the identity, and the lowest value of this "
     "two-fold section of the 1CBS data is {} (step 2)",
     {{"self_all.prt", peaks, row_1, -2, 0}, {"self_all.prt", "", "The minimum of the map is", -1, 2}}},

    // examples/README.md.
    {examples_readme, "model_box", "zu computes the search model's data in a P1 box of {} Angstrom, {} to {} Angstrom, "
     "from `data/1cbs_search_model.pdb`",
     {{"top/examples/1cbs/model_box.com", "", "^CELL", 1, 0}, {"top/examples/1cbs/model_box.com", "", "^RESO", 1, 0},
      {"top/examples/1cbs/model_box.com", "", "^RESO", 2, 1}}},
    {examples_readme, "model_box", "in a P1 box of 80 Angstrom, 3.5 to 30 Angstrom, {} reflections",
     {{"model_box.log", "", "reflection indices generated", 1, 0}}},
    {examples_readme, "placed_1cbs", "(1CBS chain A without hydrogens, {} atoms)",
     {{"place.prt", "", "Number of atoms in the molecule", -1, 0}}},
    {examples_readme, "none", "one copy of `test_model.pdb` in P3121, cell {} {} {}, turned by ZYZ ({}, {}, {}) with "
     "its centroid at ({}, {}, {}); calculated amplitudes of the whole crystal, {} to {} Angstrom",
     one_copy_crystal},
    {examples_readme, "none", "two copies of `1cbs_search_model.pdb` in P3121, cell {} {} {}, copy 1 turned by ZYZ ({}, "
     "{}, {}) with its centroid at ({}, {}, {}), copy 2 by ZYZ ({}, {}, {}) at ({}, {}, {}); calculated amplitudes of "
     "the whole crystal, {} to {} Angstrom",
     two_copies_crystal},
    {examples_readme, "one_copy_5", "10 to 3.5 Angstrom, {} reflections",
     {{"place.prt", "", "reflections total were read in", 1, 0}}},
    {examples_readme, "two_copies", "8 to 3.5 Angstrom, {} reflections",
     {{"place.prt", "", "reflections total were read in", 1, 0}}},

    {tutorial, "cross_1cbs", "Peaks {} to {} of `peaks.prt`:",
     {{"peaks.prt", peaks, R"(95\.000\s+90\.000\s+180\.000)", 1, 0},
      {"peaks.prt", peaks, R"(265\.000\s+90\.000\s+0\.000)", 1, 0}}},
    {tutorial, "cross_1cbs", "Stored as {} each, they are equal",
     {{"peaks.prt", peaks, R"(265\.000\s+90\.000\s+0\.000)", -2, 0}}},

    // kova.md.
    {kova_page, "kova_twofold", "The two-fold section of the 1CBS data, {} points at {}-degree steps,",
     {{"default.log", "", "Number of search grid points", -1, 0},
      {"top/docs/kova.md", "two-fold section, default cut-off", "^SLIM 1", -1, 0}}},
    {kova_page, "kova_twofold", "Of the grid's {} points",
     {{"default.log", "", "Number of search grid points", -1, 0}}},
    {kova_page, "kova_twofold", "only {} keep a value",
     {{"default.prt", "", "search grid points,", 2, 0}}},
    {kova_page, "kova_twofold", "computes all {} points (the lowest is {}) and lists all {}.",
     {{"self.log", "", "Number of search grid points", -1, 0}, {"self.prt", "", "The minimum of the map is", -1, 0},
      {"self.prt", "", "Listing of the Top.*Peaks", 1, spelled}}},
    {kova_page, "kova_twofold", "The grid has {} points, fewer than 2,500,",
     {{"self.log", "", "Number of search grid points", -1, 0}}},
    {kova_page, "kova_twofold", "The map runs from {} to {}",
     {{"self.prt", "", "The minimum of the map is", -1, 2}, {"self.prt", peaks, row_1, -2, 0}}},
    {kova_page, "kova_twofold", "its neighbour at psi 80 holds {}, below",
     {{"default.map", "Section (in Angle 3) =    1", R"(^\s*9\s)", 2, 0}}},
    {kova_page, "kova_twofold", "the row of psi 80 starts with {} and the next row",
     {{"default.map", "Section (in Angle 3) =    1", R"(^\s*9\s)", 2, 0}}},
    {kova_page, "kova_twofold", "each at the height {} of the identity:", {{"self.prt", peaks, row_3, -2, 0}}},
    {kova_page, "kova_stored_peaks", "The map read back runs from {} to {} and its peaks are the {} two-folds:",
     {{"peaks.prt", "", "The minimum of the map is", -1, 0}, {"peaks.prt", peaks, row_1, -2, 0},
      {"peaks.prt", "", "Listing of the Top", 1, spelled}}},
    {kova_page, "kova_syms", "each pair of their four operators gives one of the {} listed orientations",
     {{"syms.prt", "Asymm", R"(^\s*16\s)", 1, 0}}},

    // kova-fast-rotation-function.md.
    {fast_page, "fast", "is peak {}, and peak 1 is its mate (180 - theta1, 180 - theta2, theta3 + 180), both at {} "
     "deviations",
     {{"kova.prt", peaks, R"(75\.938)", 1, 0}, {"kova.prt", peaks, row_1, -1, 2}}},

    {fast_page, "none", "a fast function at {} A with a {} A radius holds {} at some of these half-turns (axes "
     "normal to b) and {} at the NCS two-fold",
     {{ridge_job, "", "^RESO", 2, 1}, {ridge_job, "", "^RADI", 1, 0}, {ridge_listing, peaks, row_1, -2, 2},
      {ridge_listing, peaks, R"(330\.000\s+60\.000\s+0\.000)", -2, 2}}},

    // zu-packing-and-contacts.md.
    {packing_page, "packing", "Of its {} x {} x {} = {} points, the sphere test (a radius of {} Angstrom) rejects",
     {{"zu.prt", "", R"(xyz\(1\))", -1, 0}, {"zu.prt", "", R"(xyz\(2\))", -1, 0}, {"zu.prt", "", R"(xyz\(3\))", -1, 0},
      {"terminal", "", "Number of search grid points", -1, 0},
      {"top/docs/zu-packing-and-contacts.md", "TITL Packing of a small model", "^SIZE", 1, 0}}},
    {packing_page, "packing", "the {} C-alpha atoms of this small model make no more than {} contacts anywhere:",
     {{"zu.prt", "", "Number of Ca atoms for molecule", -1, spelled},
      {"top/docs/zu-packing-and-contacts.md", "TITL Packing of a small model", "^FUNC DCUT", 2, spelled}}},
    {packing_page, "packing", "rejects about {};",
     {{"zu.prt", "", "rejected by spherical packing", 1, 0}, {"zu.prt", "", "rejected by spherical packing", 2, 0}},
     nearest_fraction},
    {packing_page, "contacts", "{} pairs, the closest {} Angstrom apart,",
     {{"zu.prt", "", "Number of atom pairs found", -1, spelled_capital}, {"zu.prt", "Distance", row_1, -1, 2}}},
    {packing_page, "contacts", "all with the mates of operators {} and {}:", {}, contact_operators},
    {packing_page, "contacts_small", "in a P1 cell: {} pairs within 6 Angstrom, the closest two atoms only {} Angstrom "
     "apart:",
     {{"zu.prt", "", "Number of atom pairs found", -1, spelled}, {"zu.prt", "Distance", row_1, -1, 2}}},
    {packing_page, "salt", "{} pairs of charged atoms within {} Angstrom.",
     {{"zu.prt", "after symmetry expansion", R"(^\s*9\s)", 1, spelled_capital},
      {"top/docs/zu-packing-and-contacts.md", "TITL Salt bridges of 1CBS", "^COOR SA", 1, 1}}},
    {packing_page, "salt", "no charge rule is applied, so {} pairs of like charge stand among them ({}).", {},
     like_charge_pairs},

    // zu-orientation-fit.md.
    {rotf_page, "rotf", "The F1F1 map has one peak, at the answer, with a correlation of {} %; the FOFC map has its "
     "minimum, an R factor of {} %, at the same orientation",
     {{"zu.prt", "F1F1 FUNCTION MAP PEAK SEARCH", row_1, -3, 0}, {"zu.prt", "FOFC FUNCTION MAP PEAK SEARCH", row_1, -3, 2}}},

    // zu-fourier-translation-functions.md.
    {fourier_page, "popc", "The {} peaks listed in `zu.prt` are the deposited translation, ({}, {}, {}) on the map's "
     "grid, shifted by halves of the cell edges; each places the model with a correlation of {} %:",
     {{"zu.prt", "", "Listing of the top", 1, spelled}, {"zu.prt", "CC_F", row_5, 5, 4},
      {"zu.prt", "CC_F", row_5, 6, 4}, {"zu.prt", "CC_F", row_1, 7, 4}, {"zu.prt", "CC_F", row_1, -3, 2}}},

    // zu-translation-search.md.
    {search_page, "grid", "The terminal shows the progress of the {} points,",
     {{"terminal", "", "Number of search grid points", -1, 0}}},
    {search_page, "grid", "(counted as a whole number of points, here every {})",
     {{"terminal", "", "Completed", 1, 1}, {"terminal", "", "Number of search grid points", -1, 0}}, progress_step},
    {search_page, "grid", "The FOFC map has its best point at the same place, R {} %:",
     {{"zu.prt", "FOFC FUNCTION MAP PEAK SEARCH", row_1, 8, 2}}},

    // zu-structure-factors.md.
    {sf_page, "model_box", "It generates {} reflections",
     {{"model_box.log", "", "reflection indices generated", 1, 0}}},
    {sf_page, "none", "Moved by {} along a ({} Angstrom) from its solution",
     {{"top/docs/zu-structure-factors.md", "TITL The search model at its solution", "^COOR TR", 1, 5},
      {"top/docs/zu-structure-factors.md", "agrees far less with the data", "^COOR TR", 1, 5},
      {"top/docs/zu-structure-factors.md", "agrees far less with the data", "^CELL", 1, 2}},
     move_along_a},
    {sf_page, "sf_moved", "the correlation on F falls to {} and the R factor rises to {}.",
     {{"terminal", "", R"(correlation coefficient on F \(F1F1\))", -1, 2},
      {"terminal", "", R"(R +factor +on F \(FOFC\))", -1, 2}}},
};

// A run's name is what the sentences give as their second field. A sentence whose name is missing
// here is checked by no test, and sentences_without_run reports it. The steps of a run are made in
// the order listed in one folder, so a later step finds the files an earlier one left. A step
// whose log is "terminal" writes the file that sources named "terminal" read. A run with a made_by
// field is checked by that test instead of the table test; one_copy_5 and one_copy_3_5 name the
// same test. "none" has no steps, so its rows read only shipped files and pages.
const std::vector<Run> run_table = {
    {"none", {}},
    {"model_box", {{"zu", "examples/1cbs/model_box.com", "model_box.log"}}},
    {"self", {{"kova", "examples/1cbs/self.com", "self.log"}}},
    {"cross_1cbs", {{"kova", "examples/1cbs/cross.com", "cross.log"},
                    {"kova", "docs/tutorial.md|PEAK 2 20 cross.map", "peaks.log"}},
     "PlacementRoute.TheAnswerStandsOutOfTheCrossRotationPeaks"},
    {"placed_1cbs", {{"kova", "examples/1cbs/cross.com", "cross.log"}, {"zu", "examples/1cbs/place.com", "place.log"},
                     {"kova", "examples/1cbs/refine.com", "refine.log"},
                     {"zu", "docs/placement-advice.md|PRIN rfpc.prt", "rfpc.log"}},
     "PlacementRoute.RefinedOrientationLiesCloserToTheTruthThanTheGridOrientation"},
    {"two_copies", {{"kova", "examples/p3121_two_copies/cross.com", "cross.log"},
                    {"zu", "examples/p3121_two_copies/place.com", "place.log"}},
     "PlacementAdvice.WithoutSymrTheFiveOrientationsSearchedAreOneCopy"},
    {"two_copies_symr", {{"kova", "examples/p3121_two_copies/cross_symr.com", "cross.log"},
                         {"zu", "examples/p3121_two_copies/place.com", "place.log"},
                         {"zu", "examples/p3121_two_copies/second.com", "second.log"}},
     "PlacementAdvice.WithSymrBothCopiesArePlacedAtTheTruth"},
    {"one_copy_5", {{"kova", "examples/p3121/cross_5.com", "cross.log"},
                    {"zu", "examples/p3121/place_5.com", "place.log"}},
     "PlacementAdvice.OneCopyCrystalIsPlacedAt3Point5AngstromButNotAt5"},
    {"one_copy_3_5", {{"kova", "examples/p3121/cross_3.5.com", "cross.log"},
                      {"zu", "examples/p3121/place_3.5.com", "place.log"}},
     "PlacementAdvice.OneCopyCrystalIsPlacedAt3Point5AngstromButNotAt5"},
    {"tutorial_default", {{"kova", "docs/tutorial.md|PRIN default.prt", "default.log"},
                          {"kova", "docs/tutorial.md|PEAK 2 20 1cbs_twofold.map", "peaks.log"}}},
    {"tutorial_fine", {{"kova", "docs/tutorial.md|PRIN fine.prt", "fine.log"}}},
    {"kova_twofold", {{"kova", "docs/kova.md|PRIN self.prt", "self.log"},
                      {"kova", "docs/kova.md|PRIN default.prt", "default.log"}}},
    {"kova_near", {{"kova", "docs/kova.md|TITL Model against 1CBS, near the answer", "near.log"}}},
    {"kova_syms", {{"kova", "docs/kova.md|PRIN syms.prt", "syms.log"}}},
    {"kova_stored_peaks", {{"kova", "docs/kova.md|PEAK 2 10 1cbs_twofold.map", "peaks.log"},
                           {"kova", "docs/kova.md|CNTF plot.ps", "plot.log"}}},
    {"fast", {{"kova", "docs/kova-fast-rotation-function.md|TITL 1CBS: fast cross-rotation function, model box against the observed data", "terminal"}}},
    {"packing", {{"zu", "docs/zu-packing-and-contacts.md|TITL Packing of a small model in P 21 21 21", "terminal"}}},
    {"contacts", {{"zu", "docs/zu-packing-and-contacts.md|TITL Contacts of 1CBS in its crystal", "terminal"}}},
    {"contacts_small",
     {{"zu", "docs/zu-packing-and-contacts.md|TITL Contacts of a small model with a copy of itself", "terminal"}}},
    {"salt", {{"zu", "docs/zu-packing-and-contacts.md|TITL Salt bridges of 1CBS in its crystal", "terminal"}}},
    {"rotf", {{"zu", "docs/zu-orientation-fit.md|TITL 1CBS search model: turn it back into its P1 box", "terminal"}}},
    {"popc", {{"zu", "docs/zu-fourier-translation-functions.md|FUNC POPC", "terminal"}}},
    {"grid", {{"zu", "docs/zu-translation-search.md|TITL 1CBS: place the turned model", "terminal"}}},
    {"sf_moved", {{"zu", "docs/zu-structure-factors.md|COOR TR 18.59588 20.80872 27.60542", "terminal"}}},
};
// clang-format on

}  // namespace

// This returns the table by value, so each caller gets its own copy of the sentences. The vector
// itself stays in this file's unnamed namespace and can be reached only through this function.
std::vector<Sentence> example_sentences() { return sentences; }

// This returns a copy of the run table, as example_sentences does for the sentences, for callers
// that look up the runs whose names the sentences give.
std::vector<Run> example_runs() { return run_table; }

}  // namespace manual_figures::table

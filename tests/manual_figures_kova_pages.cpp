// The manual's figure table: the rows of kova's pages, of the tutorial's and the README's figures
// that no example row gives, with the runs they name.
#include "manual_figures_table.hpp"

namespace manual_figures::table {

namespace {

// Pages.
constexpr const char* tutorial = "docs/tutorial.md";
constexpr const char* readme = "README.md";
// kova.md's rows draw on the runs kova_loca, kova_near, kova_twofold, kova_cards and
// kova_stored_peaks. Where the run is "none", they read a shipped job such as
// examples/1cbs/twofold.com directly. The theta2 figures of the kova_loca rows come from
// loca.prt's table after "related to the test angle", the third number of each chosen row, written
// whole.
constexpr const char* kova_page = "docs/kova.md";
// The fast page has one row. It takes theta1 and theta3 from the same "degrees apart" line of the
// page itself (last number, 4 decimals) and theta2 from the job block's SLIM 2 line, so the grid
// it quotes is the one the page states. The fourth source finds the peak in kova.prt by its three
// angles and takes the row's first number.
constexpr const char* fast_page = "docs/kova-fast-rotation-function.md";
// Both p1pc rows read kova.prt of the p1pc run. The second gives six sources, the starting angles
// and the angles after overall refinement at 2 decimals, to a sentence with only two placeholders,
// and names degrees_from_deposited as its check.
constexpr const char* p1pc_page = "docs/kova-models-and-p1pc.md";
// The refinement page mixes its runs (refine_pkfi, refine_matr, refine_locr, refine_xcor,
// refine_rsrf_rotation, refine_rsrf_centre, each listed in run_table below) with "none" rows that
// quote crystal_b_rotation, centre_a and evaluation_listing. The pkfi row that compares the
// refined peak with crystal_b_rotation reads the same kova.prt numbers at 3 decimals and hands all
// six to degrees_apart.
constexpr const char* refine_page = "docs/kova-refinement-and-evaluation.md";
// The translation-function page quotes the TFUN script under "none", where its screw row hands six
// script numbers to screw_copy. It also quotes the runs tfun_p1, tfun_cross and kova_pelo. The
// PELO row takes two figures from pelo_map, the shipped input, and the rest from pelo.prt's peak
// list, so one sentence quotes both the input map and the peaks kova found in it.
constexpr const char* tfun_page = "docs/kova-translation-functions.md";
// The plots page's rows come from the runs plots_twofold, plots_disc, plots_kappa and
// plots_stereo. One twofold row reads the same "Section numbers to be plotted" line twice, spelled
// both times, once for the section count and once for the page count of twofold.ps, so the two
// words it prints are the same.
constexpr const char* plots_page = "docs/kova-plots.md";
// Of the conventions page's two rows, one has no sources and names deposited_orientation as its
// check. The other reads the top peak's height from self.prt under run kova_twofold, the same
// source and format as kova.md's row on the height at the identity.
constexpr const char* conventions_page = "docs/conventions.md";
// The threads page's first row quotes the pentamer script: the copy count spelled, the atom count,
// and the three cell edges at 1 decimal. It takes the last residue from the second number of
// search_model.pdb's ATOM line numbered 740. Its second row quotes pentamer_bound.
constexpr const char* threads_page = "docs/kova-threads.md";
// layout.md's one row shares pentamer_bound with the threads page's second row, so both pages
// quote the bound from the same line of the test source.
constexpr const char* layout_page = "docs/layout.md";

// Shipped files: the scripts that made the phased P1 crystals and the TFUN crystal, the PELO map
// made by the awk line of examples/README.md, and a whole-program test's listing.
constexpr const char* real_space_script = "top/kova/tests/data/make_real_space_fixture.py";
// Patterns on this script match indented assignment lines inside its functions, such as "^
// frac2 = " with four leading spaces. The gltf rows narrow the search to the lines after "def
// p1_twofold". Wherever a page quotes the screw, it is frac2's last number at 2 decimals.
constexpr const char* tfun_script = "top/kova/tests/data/make_tfun_fixtures.py";
// Two lines of this map are found by the three leading numbers of each. The last number of each
// line, taken whole, is the value printed before the (phi, psi) pair that the kova_pelo row then
// takes from pelo.prt.
constexpr const char* pelo_map = "top/examples/data/twofold_section.pel";
// The copy count is the first number of the "for copy in range" line, spelled out, so the page
// carries it as a word. The ATOMS line gives the atom count, and the CELL line its three edges at
// 1 decimal.
constexpr const char* pentamer_script = "top/bench/data/pentamer/make_pentamer.py";
// The refinement page reads this listing only after the line "Listing of the top and the bottom".
// There the pattern matches a line holding a single number and nothing else, and that number is
// quoted at 3 decimals.
constexpr const char* evaluation_listing = "top/kova/tests/programs/evaluation_two_copies.expected/kova.prt";
// The first two numbers of the "sections containing the top" line fill the quoted message in
// order, the section count and then the peak count, both whole.
constexpr const char* contour_listing = "top/kova/tests/programs/contour_plot_cross_map.expected/kova.prt";
// The bound the pentamer crystal's test holds its copies and symmetry mates apart by.
constexpr const char* pentamer_test = "top/tests/pentamer_crystal_test.cpp";
// One Source: the first number of the line starting "constexpr double least_approach", at 1
// decimal. It is held as a single constant so the threads and layout rows read the bound from
// exactly the same place.
const Source pentamer_bound = {pentamer_test, "", "^constexpr double least_approach", 1, 1};

// The rotation that turned the model into crystal B of the phased P1 crystals, and the model's
// centres in crystals A and B.
const std::vector<Source> crystal_b_rotation = {
    {real_space_script, "", "^ANGLES =", 1, 0}, {real_space_script, "", "^ANGLES =", 2, 0},
    {real_space_script, "", "^ANGLES =", 3, 0}};
// centre_a and centre_b, like crystal_b_rotation above, hold the three numbers of one script line
// in the order the line gives them, the centres at 2 decimals. Rows that index centre_a or
// crystal_b_rotation as [0] to [2] depend on that order: reordering the vector swaps figures in
// the pages.
const std::vector<Source> centre_a = {
    {real_space_script, "", "^CENTRE_A =", 1, 2}, {real_space_script, "", "^CENTRE_A =", 2, 2},
    {real_space_script, "", "^CENTRE_A =", 3, 2}};
// centre_b is quoted whole by one tfun_page row. That row directly follows the tfun_cross row,
// which gives the top peak of tfun3.prt at 3 decimals against these 2-decimal centres.
const std::vector<Source> centre_b = {
    {real_space_script, "", "^CENTRE_B =", 1, 2}, {real_space_script, "", "^CENTRE_B =", 2, 2},
    {real_space_script, "", "^CENTRE_B =", 3, 2}};

/// The steps of the three angles of a job's SLIM lines (a shipped job, or a page's block after the
/// line holding `after`), for the grid nearest_grid_points scans.
std::vector<Source> slim_steps(const char* job, const char* after) {
    // Each source takes the last number (-1) of one SLIM line, whole, in angle order 1, 2, 3. The
    // fine-search rows pass "TITL 1CBS: fine search around the top peak" as `after`, so the steps
    // come from that block of the tutorial. The rows built on these steps name nearest_grid_point
    // or nearest_grid_points as their check.
    return {{job, after, "^SLIM 1", -1, 0}, {job, after, "^SLIM 2", -1, 0}, {job, after, "^SLIM 3", -1, 0}};
}

/// A row of a peak table as a page copies it, every column, from the run's `file`: No., I, J, K, the
/// search angles, the output angles, the height and the height over sigma.
Sentence peak_row(const char* page, const char* run, const char* file, const char* row) {
    std::vector<Source> columns;
    // Columns 1 to 4 (No., I, J, K) are written whole, 5 to 10 (search and output angles) at 3
    // decimals, and 11 and 12 (height and height over sigma) at 2. For example, n = 3 gives 0, n =
    // 7 gives 3 and n = 12 gives 2. Each column is the n-th number of the row that matches `row`
    // after the `peaks` line.
    for (int n = 1; n <= 12; ++n) columns.push_back({file, peaks, row, n, n <= 4 ? 0 : n <= 10 ? 3 : 2});
    // Twelve placeholders, one per column, filled in the order the loop pushed the sources.
    return {page, run, "{} {} {} {} {} {} {} {} {} {} {} {}", columns};
}

/// The axes of a polar self-rotation map's three two-folds, peaks 1 to 3 of its print file `file`:
/// the psi of the first (along c), then phi and psi of the second (along a) and of the third (b).
std::vector<Source> twofold_axes(const char* file) {
    // Five sources fill five placeholders in order. Row 1 gives only its sixth number (psi), and
    // rows 2 and 3 give their fifth and sixth (phi, psi), all whole. Both rows that call this, in
    // tutorial.md and kova.md, read self.prt.
    return {{file, peaks, row_1, 6, 0}, {file, peaks, row_2, 5, 0}, {file, peaks, row_2, 6, 0},
            {file, peaks, row_3, 5, 0}, {file, peaks, row_3, 6, 0}};
}

/// The grid of tutorial.md's step 3 and of `examples/1cbs/cross.com`, and the peak at (75, 80, 185).
std::vector<Source> cross_grid_and_peak() {
    // plus appends the peak as a fourth source after the three steps. The peak row is found by its
    // angles 75.000, 80.000 and 185.000, and its first number, whole, is the peak number. The
    // tutorial and README rows both call this and name nearest_grid_points, so they quote one grid
    // and one peak.
    return plus(slim_steps("top/examples/1cbs/cross.com", ""),
                {"cross.prt", peaks, R"(75\.000\s+80\.000\s+185\.000)", 1, 0});
}

// clang-format off
const std::vector<Sentence> sentences = {
    // tutorial.md, step 2: the self-rotation function, and with every point computed.
    {tutorial, "self", "The {} peaks are the crystal's two-folds along c",
     {{"self.prt", "", "Listing of the Top.*Peaks", 1, spelled}}},
    {tutorial, "self", "The three peaks are the crystal's two-folds along c (psi = {}), a (phi {}, psi {}) and b (phi {}, "
     "psi {}), at the full height", twofold_axes("self.prt")},
    {tutorial, "tutorial_self_all", "computes all {} points:",
     {{"self_all.log", "", "Number of search grid points", -1, grouped_thousands}}},
    {tutorial, "tutorial_self_all", "`self_all.prt` lists the same {} peaks, and its map runs from {} to {}.",
     {{"self_all.prt", "", "Listing of the Top.*Peaks", 1, spelled}, {"self_all.prt", "", "The minimum of the map is", -1, 2},
      {"self_all.prt", peaks, row_1, -2, 0}}},
    // Step 4: the stored map's job.
    {tutorial, "none", "section at {}-degree steps, phi {} to {}, made by `examples/1cbs/twofold.com`",
     {{"top/examples/1cbs/twofold.com", "", "^SLIM 1", -1, 0}, {"top/examples/1cbs/twofold.com", "", "^SLIM 1", 2, 0},
      {"top/examples/1cbs/twofold.com", "", "^SLIM 1", 3, 0}}},
    // Step 3: the two grid points nearest the deposited orientation (the grid's own steps).
    {tutorial, "cross_1cbs", "The grid points nearest the true orientation, ZYZ ({}, {}, {}), are ({}, {}, {}), {} "
     "degrees from it, and ({}, {}, {}), {} degrees from it, which is peak {}.",
     cross_grid_and_peak(), nearest_grid_points},
    {tutorial, "cross_1cbs", "The four top peaks of step 3 are peak {}, ({}, {}, {}), and its images",
     {{"cross.prt", peaks, R"(75\.000\s+80\.000\s+185\.000)", 1, 0},
      {"cross.prt", peaks, R"(75\.000\s+80\.000\s+185\.000)", 5, 0},
      {"cross.prt", peaks, R"(75\.000\s+80\.000\s+185\.000)", 6, 0},
      {"cross.prt", peaks, R"(75\.000\s+80\.000\s+185\.000)", 7, 0}}},
    // Step 5: the finer grid's nearest point is its top peak (its angles: the example rows).
    {tutorial, "tutorial_fine", "ZYZ ({}, {}, {}), lies {} degrees from the true orientation",
     slim_steps("top/docs/tutorial.md", "TITL 1CBS: fine search around the top peak"), nearest_grid_point},
    {tutorial, "tutorial_fine", "within one {}-degree step: of this finer grid, it is the grid point nearest",
     {{"top/docs/tutorial.md", "TITL 1CBS: fine search around the top peak", "^SLIM 1", -1, 1}}},

    // README.md.
    {readme, "cross_1cbs", "in the crystal, ZYZ ({}, {}, {}), has two grid points nearest it: ({}, {}, {}), {} degrees "
     "away, and ({}, {}, {}), {} degrees away, which is peak {};",
     cross_grid_and_peak(), nearest_grid_points},

    // README.md's copy of the peak list.
    peak_row(readme, "cross_1cbs", "cross.prt", row_1), peak_row(readme, "cross_1cbs", "cross.prt", row_2),
    peak_row(readme, "cross_1cbs", "cross.prt", row_3), peak_row(readme, "cross_1cbs", "cross.prt", R"(^\s*4\s)"),
    peak_row(readme, "cross_1cbs", "cross.prt", row_5),

    // kova.md.
    {kova_page, "none", "`examples/1cbs/twofold.com`: the first example's search over phi {} to {})",
     {{"top/examples/1cbs/twofold.com", "", "^SLIM 1", 2, 0}, {"top/examples/1cbs/twofold.com", "", "^SLIM 1", 3, 0}}},
    {kova_page, "kova_loca", "those at theta1 = {} and {} lie within two grid steps",
     {{"terminal", "", R"(^\s*\d+\s+170\.000\s+20\.000)", 2, 0}, {"terminal", "", R"(^\s*\d+\s+350\.000\s+20\.000)", 2, 0}}},
    {kova_page, "kova_loca", "and those that put it on a crystal two-fold (theta2 = {}, {} or {})",
     {{"loca.prt", "related to the test angle", row_1, 3, 0}, {"loca.prt", "related to the test angle", row_2, 3, 0},
      {"loca.prt", "related to the test angle", row_3, 3, 0}}},
    {kova_page, "kova_near", "The grid points nearest the true orientation, ZYZ ({}, {}, {}), are ({}, {}, {}), {} "
     "degrees from it, and ({}, {}, {}), {} degrees from it, which is peak {}, a little below",
     plus(slim_steps("top/docs/kova.md", "TITL Model against 1CBS, near the answer"),
          {"cross.prt", peaks, R"(75\.000\s+80\.000\s+185\.000)", 1, 0}),
     nearest_grid_points},
    {kova_page, "kova_twofold", "two-folds, along c (psi {}) and b (phi {}, psi {}):",
     {{"default.prt", peaks, row_1, 6, 0}, {"default.prt", peaks, row_2, 5, 0}, {"default.prt", peaks, row_2, 6, 0}}},
    {kova_page, "kova_twofold", "The two-fold along a (phi {}, psi {}) is missing",
     {{"self.prt", peaks, row_2, 5, 0}, {"self.prt", peaks, row_2, 6, 0}}},
    {kova_page, "kova_twofold", "its peaks are the crystal's three two-folds, along c (psi {}), a (phi {}, psi {}) and b "
     "(phi {}, psi {}), each at the height", twofold_axes("self.prt")},
    {kova_page, "kova_cards", "so `Y-1/2` is kept as {} twelfths and `3/2-Z` as {}",
     {{"cards.prt", "Base 12", row_2, -2, 0}, {"cards.prt", "Base 12", row_2, -1, 0}}},
    {kova_page, "kova_cards", "the card's translation kept as {}, {} and {} twelfths",
     {{"cards.prt", "Base 12", row_2, -3, 0}, {"cards.prt", "Base 12", row_2, -2, 0},
      {"cards.prt", "Base 12", row_2, -1, 0}}},
    {kova_page, "kova_twofold", "a self map holds about {} at the identity, so 25 lies low",
     {{"self.prt", peaks, row_1, -2, 0}}},
    {kova_page, "kova_twofold", "the peak list of `default.prt` holds {} of the crystal's {} two-folds",
     {{"default.prt", "", "Listing of the Top.*Peaks", 1, spelled},
      {"self.prt", "", "Listing of the Top.*Peaks", 1, spelled}}},
    {kova_page, "kova_twofold", "its peaks are the crystal's {} two-folds, along c",
     {{"self.prt", "", "Listing of the Top.*Peaks", 1, spelled}}},
    {kova_page, "kova_loca", "`loca.prt` lists {} orientations", {}, related_orientations},
    {kova_page, "kova_loca", "(theta2 = {} or {} at theta1 = {} or {};",
     {{"loca.prt", "related to the test angle", R"(^\s*4\s)", 3, 0},
      {"loca.prt", "related to the test angle", R"(^\s*5\s)", 3, 0},
      {"loca.prt", "related to the test angle", R"(^\s*4\s)", 2, 0},
      {"loca.prt", "related to the test angle", R"(^\s*13\s)", 2, 0}}},
    {kova_page, "kova_stored_peaks", "the map has {} section, and on its page contours ring the {} two-folds",
     {{"plot.prt", "", "Section numbers to be plotted", -1, spelled}, {"peaks.prt", "", "Listing of the Top", 1, spelled}}},
    {kova_page, "kova_stored_peaks", "lie inside the map's range ({} to {}):",
     {{"plot.prt", "", "The minimum of the map is", -1, 0}, {"plot.prt", peaks, row_1, -2, 0}}},

    // kova-fast-rotation-function.md: the fast function's grid, 360/128 degrees in theta1 and
    // theta3 and the job's theta2 step.
    {fast_page, "fast", "the grid point nearest the true rotation, ZYZ ({}, {}, {}), {} degrees from it, is peak {},",
     {{"top/docs/kova-fast-rotation-function.md", "", "degrees apart", -1, 4},
      {"top/docs/kova-fast-rotation-function.md", "TITL 1CBS: fast cross-rotation", "^SLIM 2", -1, 0},
      {"top/docs/kova-fast-rotation-function.md", "", "degrees apart", -1, 4},
      {"kova.prt", peaks, R"(75\.938\s+78\.000\s+182\.812)", 1, 0}},
     nearest_grid_point},

    // kova-models-and-p1pc.md.
    {p1pc_page, "p1pc", "(peak {} starts at ZYZ ({}, {}, {}),",
     {{"kova.prt", "", "For rotation function peak #", 1, 0}, {"kova.prt", "", "The starting rotation angles are", 1, 0},
      {"kova.prt", "", "The starting rotation angles are", 2, 0}, {"kova.prt", "", "The starting rotation angles are", 3, 0}}},
    {p1pc_page, "p1pc", "), {} degrees from the deposited orientation, and ends {} degree from it)",
     {{"kova.prt", "", "The starting rotation angles are", 1, 2}, {"kova.prt", "", "The starting rotation angles are", 2, 2},
      {"kova.prt", "", "The starting rotation angles are", 3, 2}, {"kova.prt", "", "after overall refinement", 1, 2},
      {"kova.prt", "", "after overall refinement", 2, 2}, {"kova.prt", "", "after overall refinement", 3, 2}},
     degrees_from_deposited},

    // kova-gltf.md: the example's rotation peak and locked-TF listing, and the TFUN crystal's
    // copies as their script made them.
    {"docs/kova-gltf.md", "gltf_example", "The rotation peak is the grid point ZYZ ({}, {}, {}), the orientation",
     {{"kova.prt", peaks, row_1, 5, 0}, {"kova.prt", peaks, row_1, 6, 0}, {"kova.prt", peaks, row_1, 7, 0}}},
    {"docs/kova-gltf.md", "none", "The rotation peak is the grid point ZYZ ({}, {}, {}), the orientation the first copy",
     {{tfun_script, "def p1_twofold", "^    r = rz\\(", 1, 0}, {tfun_script, "def p1_twofold", "^    r = rz\\(", 2, 0},
      {tfun_script, "def p1_twofold", "^    r = rz\\(", 3, 0}}},
    {"docs/kova-gltf.md", "gltf_example", "Of the {} positions of the plane, {} lie outside the shell and {} are scored;",
     {{"kova.prt", "For rotation peak number", "Total number of grid points ", -1, 0},
      {"kova.prt", "For rotation peak number", "outside sphere", 1, 0},
      {"kova.prt", "For rotation peak number", "available for calculation", 1, 0}}},
    {"docs/kova-gltf.md", "gltf_example", "t = ({}, {}, {}) Angstrom, stands {} deviations above the average,",
     {{"kova.prt", "Overlap  Cell", row_1, 5, 2}, {"kova.prt", "Overlap  Cell", row_1, 6, 2},
      {"kova.prt", "Overlap  Cell", row_1, 7, 2}, {"kova.prt", "Overlap  Cell", row_1, 9, 2}}},
    {"docs/kova-gltf.md", "gltf_example", "The model here is only the first {} atoms of the search model,",
     {{"terminal", "", "Number of atoms in search model", -1, 0}}},
    {"docs/kova-gltf.md", "none", "copies are related by a two-fold screw, {} c along c,",
     {{tfun_script, "def p1_twofold", "^    frac2 = ", -1, 2}}},

    // kova-refinement-and-evaluation.md: the phased P1 crystals as their script made them.
    {refine_page, "none", "crystal B is crystal A's molecule turned by the Eulerian \"ZYZ\" angles ({}, {}, {}).",
     crystal_b_rotation},
    {refine_page, "refine_pkfi", "The top peak, at the grid point ({}, {}, {}), moves to ({}, {}, {}),",
     {{"kova.prt", "Fine searches", row_1, 2, 0}, {"kova.prt", "Fine searches", row_1, 3, 0},
      {"kova.prt", "Fine searches", row_1, 4, 0}, {"kova.prt", "Fine searches", row_1, 5, 0},
      {"kova.prt", "Fine searches", row_1, 6, 0}, {"kova.prt", "Fine searches", row_1, 7, 0}}},
    {refine_page, "refine_pkfi", "), {} degree from the rotation ({}, {}, {}) that made crystal B,",
     {{"kova.prt", "Fine searches", row_1, 5, 3}, {"kova.prt", "Fine searches", row_1, 6, 3},
      {"kova.prt", "Fine searches", row_1, 7, 3}, crystal_b_rotation[0], crystal_b_rotation[1], crystal_b_rotation[2]},
     degrees_apart},
    {refine_page, "refine_pkfi", "and rises by {} %:",
     {{"kova.prt", "Fine searches", row_1, -2, 2}, {"kova.prt", "Fine searches", row_1, -1, 2}}, percent_above},
    {refine_page, "none", "A self run evaluated at the identity gives {}.",
     {{evaluation_listing, "Listing of the top and the bottom", R"(^\s+[-0-9.]+\s*$)", 1, 3}}},
    {refine_page, "refine_matr", "the {} largest and the {} smallest of the {} term contributions",
     {{"kova.prt", "", "out of the", 1, 0}, {"kova.prt", "", "out of the", 1, 0}, {"kova.prt", "", "out of the", 2, 0}}},
    {refine_page, "refine_locr", "The {} locked cross rotations,",
     {{"kova.prt", "", "local symmetry operations follow", 1, spelled}}},
    {refine_page, "refine_xcor", "a two-fold along phi {}, psi {}, where crystal B's self-rotation function is {} of",
     {{"kova.prt", "S E L F", R"(^\s*1\s+1\s)", 6, 0}, {"kova.prt", "S E L F", R"(^\s*1\s+1\s)", 7, 0},
      {"kova.prt", "S E L F", R"(^\s*1\s+1\s)", -1, 2}}},
    {refine_page, "refine_rsrf_rotation", "The {} peak, ({}, {}, {}), is the rotation that made crystal B:",
     {{"kova.prt", "", "Listing of the Top.*Peaks", 1, spelled}, {"kova.prt", peaks, row_1, 5, 0},
      {"kova.prt", peaks, row_1, 6, 0}, {"kova.prt", peaks, row_1, 7, 0}}},
    {refine_page, "none", "peak, ({}, {}, {}), is the rotation that made crystal B:", crystal_b_rotation},
    {refine_page, "refine_rsrf_centre", "The {} peak, at the offset ({}, {}, {}), is the model's centre ({}, {}, {}) in "
     "crystal A",
     {{"kova.prt", "", "Listing of the Top.*Peaks", 1, spelled}, {"kova.prt", peaks, row_1, 5, 2},
      {"kova.prt", peaks, row_1, 6, 2}, {"kova.prt", peaks, row_1, 7, 2}, {"kova.prt", peaks, row_1, 8, 2},
      {"kova.prt", peaks, row_1, 9, 2}, {"kova.prt", peaks, row_1, 10, 2}}},
    {refine_page, "none", "is the model's centre ({}, {}, {}) in crystal A", centre_a},

    // kova-translation-functions.md: the TFUN crystal as its script made it, and the PELO map.
    {tfun_page, "none", "through (x, y) = ({}, {}) with a screw of {} c, so that the second copy is at ({}, {}, {}) when "
     "the first is at ({}, {}, {}).",
     {{tfun_script, "", "^    centre1 = ", 2, 2}, {tfun_script, "", "^    centre1 = ", 3, 2},
      {tfun_script, "", "^    centre1 = ", 4, 4}, {tfun_script, "", "^    frac2 = ", 2, 1},
      {tfun_script, "", "^    frac2 = ", 5, 1}, {tfun_script, "", "^    frac2 = ", -1, 2}},
     screw_copy},
    {tfun_page, "tfun_p1", "Given the first copy, the top peak of the map, at ({}, {}, {}), is the second;",
     {{"kova.prt", peaks, row_1, 5, 3}, {"kova.prt", peaks, row_1, 6, 3}, {"kova.prt", peaks, row_1, 7, 3}}},
    {tfun_page, "none", "here the model of `phased_model_p1.hkl`, centred at ({}, {}, {}), turned by ZYZ ({}, {}, {}) into",
     {centre_a[0], centre_a[1], centre_a[2], crystal_b_rotation[0], crystal_b_rotation[1], crystal_b_rotation[2]}},
    {tfun_page, "tfun_cross", "The top peak, at ({}, {}, {}) of crystal B,",
     {{"tfun3.prt", peaks, row_1, 5, 3}, {"tfun3.prt", peaks, row_1, 6, 3}, {"tfun3.prt", peaks, row_1, 7, 3}}},
    {tfun_page, "none", "is the model's centre there, ({}, {}, {}).", centre_b},
    {tfun_page, "kova_pelo", "with {} maxima: {} at (phi, psi) = ({}, {}) and {} at ({}, {}). The peaks are listed with "
     "heights {} and {}.",
     {{"pelo.prt", "", "Listing of the Top.*Peaks", 1, spelled},
      {pelo_map, "", R"(^\s+180\.00\s+60\.00\s+30\.00\s)", -1, 0}, {"pelo.prt", peaks, row_1, 5, 0},
      {"pelo.prt", peaks, row_1, 6, 0}, {pelo_map, "", R"(^\s+180\.00\s+20\.00\s+80\.00\s)", -1, 0},
      {"pelo.prt", peaks, row_2, 5, 0}, {"pelo.prt", peaks, row_2, 6, 0}, {"pelo.prt", peaks, row_1, -2, 2},
      {"pelo.prt", peaks, row_2, -2, 2}}},

    // kova-plots.md.
    {plots_page, "plots_twofold", "(the map's average is {} and its deviation {})",
     {{"twofold.prt", "", "The average of the map is", -1, 2}, {"twofold.prt", "", "The s. d.", -1, 2}}},
    {plots_page, "plots_twofold", "The map has {} section, so `twofold.ps` has {} page",
     {{"twofold.prt", "", "Section numbers to be plotted", -1, spelled},
      {"twofold.prt", "", "Section numbers to be plotted", -1, spelled}}},
    {plots_page, "plots_twofold", "both sets ring the crystal's {} two-folds",
     {{"twofold.prt", "", "Listing of the Top.*Peaks", 1, spelled}}},
    {plots_page, "plots_twofold", "The highest level, {}, lies above the map's maximum of {} and draws nothing.",
     {{"twofold.prt", "contour line types", row_2, 3, 2}, {"twofold.prt", "", "The maximum of the map is", -1, 0}}},
    {plots_page, "plots_disc", "The peaks are the crystal's {} two-folds:",
     {{"disc.prt", "", "Listing of the Top.*Peaks", 1, spelled}}},
    {plots_page, "plots_kappa", "The graph falls from {} at kappa = {} (the identity) to its lowest, {}, near kappa =",
     {{"kappa.prt", peaks, row_1, -2, 0}, {"kappa.prt", peaks, row_1, 7, 0},
      {"kappa.prt", "", "The minimum of the map is", -1, 2}}},
    {plots_page, "plots_kappa", "near kappa = {} and rises again to about {} at kappa = {}; the value axis runs from {} "
     "to {}.",
     {{"kappa.ps", "", R"(\(Angle 3 :)", 2, 0}, {"kappa.ps", "", R"(\(Angle 3 :)", 4, 0}}, graph_of_one_angle},
    {plots_page, "none", "The print file says so: \"{} sections containing the top {} peaks will be plotted\" (the stored "
     "cross-rotation map of `kova/tests/programs/contour_plot_cross_map.com`).",
     {{contour_listing, "", "sections containing the top", 1, 0}, {contour_listing, "", "sections containing the top", 2, 0}}},
    {plots_page, "plots_stereo", "The two axes generate a group of {} operators",
     {{"terminal", "", "Number of local symmetry operators", -1, spelled}}},
    {plots_page, "plots_stereo", "{}, {} and {} against",
     {{"kova.prt", "local symmetry operations follow", R"(^\s*4\s)", -1, 3},
      {"kova.prt", "local symmetry operations follow", R"(^\s*5\s)", -1, 3},
      {"kova.prt", "local symmetry operations follow", R"(^\s*6\s)", -1, 3}}},
    {plots_page, "plots_stereo", "{} for the identity operator.",
     {{"kova.prt", "local symmetry operations follow", row_1, -1, 3}}},

    // kova-threads.md: the pentamer crystal as its script made it.
    {threads_page, "none", "{} copies of the first {} atoms of the 1CBS search model (residues 1 to {}) around a "
     "five-fold in a P3121 cell of {} {} {} Angstrom,",
     {{pentamer_script, "", "for copy in range", 1, spelled}, {pentamer_script, "", "^ATOMS =", 1, 0},
      {"top/bench/data/pentamer/search_model.pdb", "", R"(^ATOM\s+740\s)", 2, 0},
      {pentamer_script, "", "^CELL =", 1, 1}, {pentamer_script, "", "^CELL =", 2, 1}, {pentamer_script, "", "^CELL =", 3, 1}}},
    {threads_page, "none", "checks that the amplitudes are those of `crystal_model.pdb` and that no atom comes within {} "
     "Angstrom of another copy or a symmetry mate.",
     {pentamer_bound}},
    {layout_page, "none", "places five copies of part of the 1CBS search model so that no atom comes within {} Angstrom "
     "of another copy or a symmetry mate,",
     {pentamer_bound}},

    // conventions.md.
    {conventions_page, "none", "In the shipped example the true answer is ZYZ ({}, {}, {}).", {}, deposited_orientation},
    {conventions_page, "kova_twofold", "the identity and the crystal's own rotations appear as peaks of height {}.",
     {{"self.prt", peaks, row_1, -2, 0}}},
};

// Each Run names the run that sentence rows give as their second member and lists its jobs. A job
// gives the program, then a page and, after "|", a line of that page naming the block (for example
// docs/kova.md|PRIN cards.prt), then where the rows read its output: "terminal" or a log file such
// as self_all.log.
const std::vector<Run> run_table = {
    {"tutorial_self_all", {{"kova", "docs/tutorial.md|PRIN self_all.prt", "self_all.log"}}},
    {"kova_cards", {{"kova", "docs/kova.md|PRIN cards.prt", "terminal"}}},
    {"kova_loca", {{"kova", "docs/kova.md|PRIN loca.prt", "terminal"}}},
    {"p1pc", {{"kova", "docs/kova-models-and-p1pc.md|TITL P1PC refinement of the 1CBS search model against the real data",
               "terminal"}}},
    {"gltf_example", {{"kova", "docs/kova-gltf.md|TITL Two copies related by a two-fold along c", "terminal"}}},
    {"refine_pkfi", {{"kova", "docs/kova-refinement-and-evaluation.md|PKFI 1 1.0", "terminal"}}},
    {"refine_matr", {{"kova", "docs/kova-refinement-and-evaluation.md|TITL Value and terms at the true rotation", "terminal"}}},
    {"refine_locr", {{"kova", "docs/kova-refinement-and-evaluation.md|LOCS 0 0 180 2", "terminal"}}},
    {"refine_xcor", {{"kova", "docs/kova-refinement-and-evaluation.md|ANGL 40 60 280 E", "terminal"}}},
    {"refine_rsrf_rotation", {{"kova", "docs/kova-refinement-and-evaluation.md|RSRF R 0 0 0 S", "terminal"}}},
    {"refine_rsrf_centre", {{"kova", "docs/kova-refinement-and-evaluation.md|RSRF A 0.2 0.2 0.2 S", "terminal"}}},
    {"tfun_p1", {{"kova", "docs/kova-translation-functions.md|TFUN 3 0 0 180 0.1 0.45 0.2778", "terminal"}}},
    {"tfun_cross", {{"kova", "docs/kova-translation-functions.md|PRIN tfun3.prt", "terminal"}}},
    {"kova_pelo", {{"kova", "docs/kova-translation-functions.md|PRIN pelo.prt", "terminal"}}},
    {"plots_twofold", {{"kova", "docs/kova-plots.md|CNTF twofold.ps", "terminal"}}},
    {"plots_disc", {{"kova", "docs/kova-plots.md|CNTF disc.ps", "terminal"}}},
    {"plots_kappa", {{"kova", "docs/kova-plots.md|CNTF kappa.ps", "terminal"}}},
    {"plots_stereo", {{"kova", "docs/kova-plots.md|LOCS 90 90 120 3", "terminal"}}},
};
// clang-format on

}  // namespace

// Returns the table by value, so each caller gets its own copy and cannot change the rows another
// caller reads.
std::vector<Sentence> kova_page_sentences() { return sentences; }

// By value, like kova_page_sentences.
std::vector<Run> kova_page_runs() { return run_table; }

}  // namespace manual_figures::table

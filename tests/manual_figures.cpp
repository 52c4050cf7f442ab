// The table of the manual's prose figures and their sources, and its check (see manual_figures.hpp).
#include "manual_figures.hpp"

#include <sys/wait.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>

namespace manual_figures {

std::string page_text(const std::filesystem::path& page) {
    std::ifstream in(page);
    std::string text;
    for (std::string word; in >> word;) text += (text.empty() ? "" : " ") + word;
    return text;
}

std::string figure(double value, int decimals) {
    if (decimals == spelled || decimals == spelled_capital) {
        static constexpr std::array<const char*, 21> words{
            "zero",   "one",     "two",     "three",     "four",     "five",    "six",
            "seven",  "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
            "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen", "twenty"};
        const double whole = std::round(value);
        if (whole != value || whole < 0 || whole >= static_cast<double>(words.size()))
            return "(" + figure(value, 2) + ", not a whole number up to twenty)";
        std::string word = words[static_cast<std::size_t>(whole)];
        if (decimals == spelled_capital) word[0] = static_cast<char>(word[0] - 'a' + 'A');
        return word;
    }
    if (decimals == grouped_thousands) {
        std::string digits = figure(value, 0), text;
        const std::size_t sign = digits[0] == '-' ? 1 : 0;
        for (std::size_t i = sign; i < digits.size(); ++i) {
            if (i > sign && (digits.size() - i) % 3 == 0) text += ',';
            text += digits[i];
        }
        return digits.substr(0, sign) + text;
    }
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

::testing::AssertionResult page_says(const std::filesystem::path& page, const std::string& phrase) {
    if (page_text(page).find(phrase) != std::string::npos) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << page.filename() << " does not say \"" << phrase << "\"";
}

std::vector<double> numbers_of(const std::string& line) {
    static const std::regex number(R"([-+]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][-+]?[0-9]+)?)");
    std::vector<double> numbers;
    for (auto it = std::sregex_iterator(line.begin(), line.end(), number); it != std::sregex_iterator(); ++it)
        numbers.push_back(std::stod(it->str()));
    return numbers;
}

namespace {

namespace fs = std::filesystem;
const fs::path top = PROJECT_TOP;

/// Where one figure comes from: in `file` (a file of the run folder, or a shipped file as
/// "top/PATH"), the first line matching the regular expression `line` after the first line holding
/// `after` (from the start when empty); the `number`-th number of that line (1-based; -1 the last).
/// `decimals` as figure() takes it.
struct Source {
    const char* file;
    const char* after;
    const char* line;
    int number;
    int decimals;
};

/// The texts of a sentence's figures worked out from the values its sources give, for a figure
/// that is arithmetic on measured values or a count over many lines of a listing; `folder` is
/// where the run was made. A text that cannot be worked out says why, so that the page fails.
using Derive = std::vector<std::string> (*)(const std::vector<double>& values, const fs::path& folder);

/// A sentence of a page (a path from the top of the project), its figures as {} in its words: the
/// figures of its sources in order, or the texts `derive` makes of them.
struct Sentence {
    const char* page;
    const char* run;
    const char* words;
    std::vector<Source> figures;
    Derive derive = nullptr;
};

/// "a fifth" for 154 of 726: the whole fraction nearest to the part of the whole, as a page says
/// "about a fifth".
std::vector<std::string> nearest_fraction(const std::vector<double>& values, const fs::path&) {
    static constexpr std::array<const char*, 9> names{"", "all", "a half", "a third", "a quarter",
                                                      "a fifth", "a sixth", "a seventh", "an eighth"};
    const double parts = values.at(1) / values.at(0);
    const auto n = static_cast<std::size_t>(std::lround(parts));
    if (values.at(0) <= 0 || n >= names.size() || std::abs(parts - static_cast<double>(n)) > 0.5)
        return {"(" + figure(values.at(0), 0) + " of " + figure(values.at(1), 0) + ", no simple fraction)"};
    return {names[n]};
}

/// The operators (the Symm column) of the pairs a zu contact listing gives, each once, in order.
std::vector<std::string> contact_operators(const std::vector<double>&, const fs::path& folder) {
    std::ifstream in(folder / "zu.prt");
    std::vector<int> operators;
    bool inside = false;
    for (std::string line; std::getline(in, line);) {
        if (line.find("Symm  Cent") != std::string::npos) {
            inside = true;
            continue;
        }
        if (!inside) continue;
        const std::vector<double> numbers = numbers_of(line);  // No., residue, Symm, Cent, residue, distance
        if (numbers.size() == 6) {
            operators.push_back(static_cast<int>(numbers[2]));
        } else if (!operators.empty()) {
            break;
        }
    }
    std::sort(operators.begin(), operators.end());
    operators.erase(std::unique(operators.begin(), operators.end()), operators.end());
    std::vector<std::string> texts;
    for (int op : operators) texts.push_back(std::to_string(op));
    return texts;
}

/// How far a move along a takes a model: the fraction of the edge and the Angstrom, from the two
/// translations (Angstrom, along x) and the edge a.
std::vector<std::string> move_along_a(const std::vector<double>& values, const fs::path&) {
    const double move = values.at(1) - values.at(0);
    return {figure(move / values.at(2), 2), figure(move, 3)};
}

/// The pairs of like charge of a zu salt-bridge listing (its numbered rows whose two residues are
/// both basic or both acidic): their number as a word and the pairs, "LYS 20 - ARG 29 and ...".
std::vector<std::string> like_charge_pairs(const std::vector<double>&, const fs::path& folder) {
    static const std::regex pair(R"(^\s+\d+\s+([A-Z]{3}) (\d+)\s+\|\s+([A-Z]{3}) (\d+)\s)");
    const auto charge = [](const std::string& residue) {
        return residue == "LYS" || residue == "ARG" ? 1 : residue == "ASP" || residue == "GLU" ? -1 : 0;
    };
    std::ifstream in(folder / "zu.prt");
    std::vector<std::string> pairs;
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, pair)) continue;
        const int first = charge(m[1].str()), second = charge(m[3].str());
        if (first != 0 && first == second)
            pairs.push_back(m[1].str() + " " + m[2].str() + " - " + m[3].str() + " " + m[4].str());
    }
    std::string named;
    for (std::size_t i = 0; i < pairs.size(); ++i)
        named += (i == 0 ? "" : i + 1 == pairs.size() ? " and " : ", ") + pairs[i];
    return {figure(static_cast<double>(pairs.size()), spelled), named};
}

/// The points between progress lines of a search: a tenth of the grid's points as a whole number,
/// which the first progress line's percentage must give back.
std::vector<std::string> progress_step(const std::vector<double>& values, const fs::path&) {
    const double percent = values.at(0), total = values.at(1);
    const double step = std::floor(total / 10);
    if (std::abs(100.0 * step / total - percent) > 0.05)
        return {"(a tenth of " + figure(total, 0) + " is not the first progress line's " + figure(percent, 1) + " %)"};
    return {figure(step, 0)};
}

// Pages.
constexpr const char* advice = "docs/placement-advice.md";
constexpr const char* tutorial = "docs/tutorial.md";
constexpr const char* examples_readme = "examples/README.md";
constexpr const char* readme = "README.md";
constexpr const char* kova_page = "docs/kova.md";
constexpr const char* fast_page = "docs/kova-fast-rotation-function.md";
constexpr const char* packing_page = "docs/zu-packing-and-contacts.md";
constexpr const char* rotf_page = "docs/zu-orientation-fit.md";
constexpr const char* fourier_page = "docs/zu-fourier-translation-functions.md";
constexpr const char* search_page = "docs/zu-translation-search.md";
constexpr const char* sf_page = "docs/zu-structure-factors.md";

// Shipped files.
constexpr const char* two_copies_script = "top/examples/data/make_p3121_two_copies.py";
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
const std::vector<Source> one_copy_crystal = {
    {one_copy_script, "", "^CELL =", 1, 0},  {one_copy_script, "", "^CELL =", 2, 0},
    {one_copy_script, "", "^CELL =", 3, 0},  {one_copy_script, "", "^ANGLES, CENTROID =", 1, 0},
    {one_copy_script, "", "^ANGLES, CENTROID =", 2, 0}, {one_copy_script, "", "^ANGLES, CENTROID =", 3, 0},
    {one_copy_script, "", "^ANGLES, CENTROID =", 4, 2}, {one_copy_script, "", "^ANGLES, CENTROID =", 5, 2},
    {one_copy_script, "", "^ANGLES, CENTROID =", 6, 2}, {one_copy_script, "", "^DMAX, DMIN =", 1, 0},
    {one_copy_script, "", "^DMAX, DMIN =", 2, 1}};

/// `sources` and then `more`.
std::vector<Source> plus(std::vector<Source> sources, const Source& more) {
    sources.push_back(more);
    return sources;
}

// A whole-program test of kova and the listing it is compared with.
constexpr const char* ridge_job = "top/kova/tests/programs/fast_locked_ridge_3deg.com";
constexpr const char* ridge_listing = "top/kova/tests/programs/fast_locked_ridge_3deg.expected/kova.prt";

// Lines: a row of a peak or solution table by its number.
constexpr const char* row_1 = R"(^\s*1\s)";
constexpr const char* row_2 = R"(^\s*2\s)";
constexpr const char* row_3 = R"(^\s*3\s)";
constexpr const char* row_5 = R"(^\s*5\s)";
constexpr const char* solutions = "Listing of the top";
constexpr const char* peaks = "Ht/Sigma";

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
    {tutorial, "self", "`RCUT -1000` computes all {} points and lists the same three peaks.",
     {{"self.log", "", "Number of search grid points", -1, grouped_thousands}}},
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
    {tutorial, "cross_1cbs", "Peak {}, ZYZ ({}, {}, {}), is the grid point nearest the true orientation",
     {{"cross.prt", peaks, R"(75\.000\s+80\.000\s+185\.000)", 1, 0},
      {"cross.prt", peaks, R"(75\.000\s+80\.000\s+185\.000)", 5, 0},
      {"cross.prt", peaks, R"(75\.000\s+80\.000\s+185\.000)", 6, 0},
      {"cross.prt", peaks, R"(75\.000\s+80\.000\s+185\.000)", 7, 0}}},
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
    {tutorial, "tutorial_fine", "Its top peak, ZYZ ({}, {}, {}), lies within one {}-degree step of the true "
     "orientation.",
     {{"fine.prt", peaks, row_1, 5, 0}, {"fine.prt", peaks, row_1, 6, 1}, {"fine.prt", peaks, row_1, 7, 1},
      {"top/docs/tutorial.md", "TITL 1CBS: fine search around the top peak", "^SLIM 1", -1, 1}}},
    {tutorial, "placed_1cbs", "The four top peaks of step 3 give the same correlation coefficient of {} % and R factor "
     "of {} %, far above the next orientation ({} % and {} %)",
     {{"place.prt", solutions, row_1, 8, 0}, {"place.prt", solutions, row_1, 9, 0},
      {"place.prt", solutions, row_5, 8, 0}, {"place.prt", solutions, row_5, 9, 0}}},
    {tutorial, "placed_1cbs", "Row 2 is the orientation nearest the one in which the model was deposited, ZYZ ({}, {}, "
     "{}), and its translation ({}, {}, {}) is the deposited position of 1CBS",
     {{"place.prt", solutions, row_2, 2, 0}, {"place.prt", solutions, row_2, 3, 0},
      {"place.prt", solutions, row_2, 4, 0}, {"place.prt", solutions, row_2, 5, 3},
      {"place.prt", solutions, row_2, 6, 3}, {"place.prt", solutions, row_2, 7, 3}}},
    {tutorial, "placed_1cbs", "its {} atoms are",
     {{"place.prt", "", "Number of atoms in the molecule", -1, 0}}},
    {tutorial, "tutorial_twofold_map", "A self-rotation map holds about {} at the identity, and the lowest value of the "
     "1CBS two-fold section is {} ([kova.md](kova.md#examples))",
     {{"self.prt", peaks, row_1, -2, 0}, {"self.prt", "", "The minimum of the map is", -1, 0}}},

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

    // README.md.
    {readme, "cross_1cbs", "in the crystal, ZYZ (74.9, 77.5, 183.7), is peak {} (the grid point nearest to it)",
     {{"cross.prt", peaks, R"(75\.000\s+80\.000\s+185\.000)", 1, 0}}},

    // kova.md.
    {kova_page, "kova_twofold", "The two-fold section of the 1CBS data, {} points at {}-degree steps,",
     {{"default.log", "", "Number of search grid points", -1, 0},
      {"top/docs/kova.md", "two-fold section, default cut-off", "^SLIM 1", -1, 0}}},
    {kova_page, "kova_twofold", "Of the grid's {} points",
     {{"default.log", "", "Number of search grid points", -1, 0}}},
    {kova_page, "kova_twofold", "only {} keep a value",
     {{"default.prt", "", "search grid points,", 2, 0}}},
    {kova_page, "kova_twofold", "computes all {} points (the lowest is {}) and lists all three.",
     {{"self.log", "", "Number of search grid points", -1, 0}, {"self.prt", "", "The minimum of the map is", -1, 0}}},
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
    {kova_page, "kova_near", "The grid point nearest the true orientation, ({}, {}, {}), is peak {}, a little below",
     {{"cross.prt", peaks, row_2, 5, 0}, {"cross.prt", peaks, row_2, 6, 0}, {"cross.prt", peaks, row_2, 7, 0},
      {"cross.prt", peaks, row_2, 1, 0}}},
    {kova_page, "kova_syms", "each pair of their four operators gives one of the {} listed orientations",
     {{"syms.prt", "Asymm", R"(^\s*16\s)", 1, 0}}},

    // kova-fast-rotation-function.md.
    {fast_page, "fast", "In `kova.prt` the grid point nearest the true rotation is peak {}, and peak 1 is its mate "
     "(180 - theta1, 180 - theta2, theta3 + 180), both at {} deviations",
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
    {"tutorial_twofold_map", {{"kova", "docs/kova.md|PRIN self.prt", "self.log"}}},
    {"kova_twofold", {{"kova", "docs/kova.md|PRIN self.prt", "self.log"},
                      {"kova", "docs/kova.md|PRIN default.prt", "default.log"}}},
    {"kova_near", {{"kova", "docs/kova.md|TITL Model against 1CBS, near the answer", "near.log"}}},
    {"kova_syms", {{"kova", "docs/kova.md|PRIN syms.prt", "syms.log"}}},
    {"kova_stored_peaks", {{"kova", "docs/kova.md|PEAK 2 10 1cbs_twofold.map", "peaks.log"}}},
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

/// The text of the command block of a page that holds `line` (the lines between its fences), or
/// an empty text.
std::string page_block(const fs::path& page, const std::string& line) {
    std::ifstream in(page);
    std::string block;
    bool inside = false;
    for (std::string text; std::getline(in, text);) {
        if (text.rfind("```", 0) == 0) {
            if (inside && block.find("\n" + line + "\n") != std::string::npos) return block.substr(1);
            inside = !inside;
            block = "\n";
            continue;
        }
        if (inside) block += text + "\n";
    }
    return "";
}

/// The figure a source gives, or a failure saying what was not found.
::testing::AssertionResult read_figure(const fs::path& folder, const Source& source, double& value) {
    const std::string name = source.file;
    const fs::path file = name.rfind("top/", 0) == 0 ? top / name.substr(4) : folder / name;
    std::ifstream in(file);
    if (!in) return ::testing::AssertionFailure() << "no file " << name;
    const std::regex wanted(source.line);
    bool started = std::string(source.after).empty();
    for (std::string line; std::getline(in, line);) {
        if (!started) {
            started = line.find(source.after) != std::string::npos;
            continue;
        }
        if (!std::regex_search(line, wanted)) continue;
        const std::vector<double> numbers = numbers_of(line);
        const int count = static_cast<int>(numbers.size());
        const int index = source.number > 0 ? source.number - 1 : count + source.number;
        if (index < 0 || index >= count)
            return ::testing::AssertionFailure() << name << ": no number " << source.number << " in \"" << line << "\"";
        value = numbers[static_cast<std::size_t>(index)];
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << name << ": no line matching \"" << source.line << "\""
                                         << (started ? "" : std::string(" after one holding \"") + source.after + "\"");
}

}  // namespace

const std::vector<Run>& runs() { return run_table; }

void make_run(const Run& run, const fs::path& folder, const char* kova, const char* zu) {
    for (const Step& step : run.steps) {
        const std::string job = step.job;
        fs::path input = top / job;
        if (const std::size_t bar = job.find('|'); bar != std::string::npos) {
            input = folder / "page_block.com";
            const std::string text = page_block(top / job.substr(0, bar), job.substr(bar + 1));
            ASSERT_FALSE(text.empty()) << job << ": no such command block";
            std::ofstream(input) << text;
        }
        const std::string program = std::string(step.program) == "kova" ? kova : zu;
        const std::string command = "cd '" + folder.string() + "' && '" + program + "' < '" + input.string() +
                                    "' > '" + step.log + "' 2>&1";
        const int raw = std::system(command.c_str());
        ASSERT_EQ(WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, step.status) << job;
        if (std::string(step.log) != "terminal") {
            fs::copy_file(folder / step.log, folder / "terminal", fs::copy_options::overwrite_existing);
        }
    }
}

int check_sentences(const std::string& run, const fs::path& folder) {
    int checked = 0;
    for (const Sentence& sentence : sentences) {
        if (run != sentence.run) continue;
        SCOPED_TRACE(std::string(sentence.page) + ": " + sentence.words);
        bool read = true;
        std::vector<double> values;
        std::vector<std::string> texts;
        for (const Source& source : sentence.figures) {
            double value = 0;
            const auto found = read_figure(folder, source, value);
            EXPECT_TRUE(found);
            read = read && found;
            values.push_back(value);
            texts.push_back(figure(value, source.decimals));
        }
        ++checked;
        if (!read) continue;
        if (sentence.derive) texts = sentence.derive(values, folder);
        std::string phrase;
        std::size_t used = 0;
        for (const char* c = sentence.words; *c; ++c) {
            if (c[0] != '{' || c[1] != '}') {
                phrase += *c;
                continue;
            }
            ++c;
            phrase += used < texts.size() ? texts[used] : "(no figure)";
            ++used;
        }
        EXPECT_EQ(used, texts.size()) << "the sentence has " << used << " {}, its sources give " << texts.size()
                                      << " figures";
        EXPECT_TRUE(page_says(top / sentence.page, phrase));
    }
    return checked;
}

std::vector<std::string> sentences_without_run() {
    std::vector<std::string> lost;
    for (const Sentence& sentence : sentences)
        if (std::none_of(run_table.begin(), run_table.end(),
                         [&](const Run& r) { return r.name == std::string(sentence.run); }))
            lost.push_back(std::string(sentence.page) + ": " + sentence.words);
    return lost;
}

std::pair<int, int> table_size() {
    int figures = 0;
    for (const Sentence& sentence : sentences) figures += static_cast<int>(sentence.figures.size());
    return {static_cast<int>(sentences.size()), figures};
}

}  // namespace manual_figures

// The manual's figure table, row by row: what a row holds and the derivations rows may name, and
// the rows themselves in one file for each family of pages (manual_figures.hpp says how they are
// checked).
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "manual_figures.hpp"

namespace manual_figures::table {

namespace fs = std::filesystem;

/// Where one figure comes from: in `file` (a file of the run folder, or a shipped file as
/// "top/PATH"), the first line matching the regular expression `line` after the first line holding
/// `after` (from the start when empty); the `number`-th number of that line (1-based; -1 the last).
/// `decimals` as figure() takes it. `match` counts the matching lines: 2 takes the second of them
/// (the second record of a shipped file, "." the line).
struct Source {
    const char* file;
    const char* after;
    const char* line;
    int number;
    int decimals;
    int match = 1;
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
std::vector<std::string> nearest_fraction(const std::vector<double>& values, const fs::path& folder);

/// The operators (the Symm column) of the pairs a zu contact listing gives, each once, in order.
std::vector<std::string> contact_operators(const std::vector<double>& values, const fs::path& folder);

/// How far a move along a takes a model: the fraction of the edge and the Angstrom, from the two
/// translations (Angstrom, along x) and the edge a.
std::vector<std::string> move_along_a(const std::vector<double>& values, const fs::path& folder);

/// The pairs of like charge of a zu salt-bridge listing (its numbered rows whose two residues are
/// both basic or both acidic): their number as a word and the pairs, "LYS 20 - ARG 29 and ...".
std::vector<std::string> like_charge_pairs(const std::vector<double>& values, const fs::path& folder);

/// The points between progress lines of a search: a tenth of the grid's points as a whole number,
/// which the first progress line's percentage must give back.
std::vector<std::string> progress_step(const std::vector<double>& values, const fs::path& folder);

// zu's pages (manual_figures_zu_pages.cpp): zu.md and zu-translation-search.md (the operators),
// zu-rf-driven-search.md (the orientations besides the true one), zu-plots.md (the stored map's
// values and grid), zu-translation-search.md (the timed grid) and zu-structure-factors.md (the two
// routes).

/// The number of symmetry operators a zu print file of the run lists (the rows under its heading
/// "Space Group Symmetry Operations"), as a word.
std::vector<std::string> operators_listed(const std::vector<double>& values, const fs::path& folder);

/// One fewer than the count, as a word: "two others" of three.
std::vector<std::string> all_but_one(const std::vector<double>& values, const fs::path& folder);

/// The values of a map file, which holds ten times each value, as the map's values (one decimal).
std::vector<std::string> tenths(const std::vector<double>& values, const fs::path& folder);

/// Each value as the fraction of whole numbers a page writes for it, with the smallest denominator
/// up to 12 ("1/6" for 0.16667, "1/2" for 0.5, "0" for 0).
std::vector<std::string> as_fractions(const std::vector<double>& values, const fs::path& folder);

/// The R factor on amplitudes between the structure factors of zu-structure-factors.md's small
/// model by direct summation (`fcalc.dat`) and by the Fourier route (`model.fc`), as the page gives
/// it: its power of ten, "1e-2" for 0.005.
std::vector<std::string> fourier_route_agreement(const std::vector<double>& values, const fs::path& folder);

/// The points of a grid of three axes, each given as start, end and step, as zu counts them
/// (int((end - start) / step + 1.5) on each axis), after the first axis's end and step: "0-0.5 in
/// steps of 0.01 on each axis (132651 points)".
std::vector<std::string> grid_points(const std::vector<double>& values, const fs::path& folder);

// The reference pages (manual_figures_reference_pages.cpp): examples/README.md.

/// Half of each value, to 2 decimals: the point a two-fold along c passes through, from the
/// sums (x + x', y + y') a script writes its second copy with.
std::vector<std::string> halves(const std::vector<double>& values, const fs::path& folder);

/// The orientations of examples/data's RF peak file (the lines of three numbers after its STOP
/// line), and how many follow the first: both as words.
std::vector<std::string> orientations_in_rf_peak_file(const std::vector<double>& values, const fs::path& folder);

// The reference pages: merido.md.

/// The pages of merido's list of commands, as a word: the first list in `help.log` of the run,
/// its pages parted by the line that asks for Return.
std::vector<std::string> merido_help_pages(const std::vector<double>& values, const fs::path& folder);

// kova's pages, the tutorial and README.md (manual_figures_kova_pages.cpp).

/// The deposited orientation of the 1CBS search model in its crystal as ZYZ angles, to a tenth of
/// a degree; then the two points of a ZYZ grid over all of rotation space nearest it, each as its
/// three angles (with the decimals they need, at most three) and its distance (the
/// angle of the rotation between the two, to a tenth). The first three values are the grid's
/// steps; the values after them follow as whole numbers.
std::vector<std::string> nearest_grid_points(const std::vector<double>& values, const fs::path& folder);

/// The deposited orientation of the 1CBS search model as ZYZ angles, to a tenth of a degree.
std::vector<std::string> deposited_orientation(const std::vector<double>& values, const fs::path& folder);

/// The same for the one grid point nearest the deposited orientation, without the orientation
/// itself: its angles and distance, then the values after the steps as whole numbers.
std::vector<std::string> nearest_grid_point(const std::vector<double>& values, const fs::path& folder);

/// For each ZYZ triple of values, the angle (degrees, to a tenth) of the rotation between it and
/// the deposited orientation of the 1CBS search model.
std::vector<std::string> degrees_from_deposited(const std::vector<double>& values, const fs::path& folder);

/// The angle (whole degrees) of the rotation between two ZYZ triples, then the last three values as
/// they stand (whole numbers).
std::vector<std::string> degrees_apart(const std::vector<double>& values, const fs::path& folder);

/// How far the second value rises above the first, in whole percent.
std::vector<std::string> percent_above(const std::vector<double>& values, const fs::path& folder);

/// A copy made from a first one by a two-fold screw along c: from the first copy's centroid
/// (fractions x, y, z) and the script's terms of the second (2 x0, 2 y0 and the screw s in
/// x' = 2 x0 - x, y' = 2 y0 - y, z' = z + s), the axis (x0, y0), the screw, the second centroid
/// and the first.
std::vector<std::string> screw_copy(const std::vector<double>& values, const fs::path& folder);

/// The orientations a LOCA listing (`loca.prt`) gives as related to its test orientation: its
/// numbered rows.
std::vector<std::string> related_orientations(const std::vector<double>& values, const fs::path& folder);

/// The graph of a search along one angle (`kappa.ps`), from the angle's start and step: the angle
/// of its lowest point, its last value to the nearest hundred (read on the value axis) and the
/// angle there, and the lowest and highest values of the axis.
std::vector<std::string> graph_of_one_angle(const std::vector<double>& values, const fs::path& folder);

/// `sources` and then `more`.
std::vector<Source> plus(std::vector<Source> sources, const Source& more);

/// Every number of `count` lines of `file` that match `line`, from the `first`-th of them, each
/// with its own decimals (as the file writes them): the records of a shipped file a page quotes.
std::vector<Source> records_of(const char* file, const char* after, const char* line, int first, int count,
                               const std::vector<int>& decimals);

// Lines: a row of a peak or solution table by its number, and the headings of the tables.
inline constexpr const char* row_1 = R"(^\s*1\s)";
inline constexpr const char* row_2 = R"(^\s*2\s)";
inline constexpr const char* row_3 = R"(^\s*3\s)";
inline constexpr const char* row_5 = R"(^\s*5\s)";
inline constexpr const char* solutions = "Listing of the top";
inline constexpr const char* peaks = "Ht/Sigma";

/// The rows of the tutorial, the READMEs, the placement advice and the pages of the example
/// crystals' runs (manual_figures_examples.cpp), and the runs they name.
std::vector<Sentence> example_sentences();
std::vector<Run> example_runs();

/// The rows of kova's pages (manual_figures_kova_pages.cpp), and the runs they name.
std::vector<Sentence> kova_page_sentences();
std::vector<Run> kova_page_runs();

/// The rows of zu's pages (manual_figures_zu_pages.cpp), and the runs they name.
std::vector<Sentence> zu_page_sentences();
std::vector<Run> zu_page_runs();

/// The rows of the reference pages (files, merido, messages, decisions), of examples/README.md's
/// data and of the placement advice's scripts (manual_figures_reference_pages.cpp), and the runs
/// they name.
std::vector<Sentence> reference_page_sentences();
std::vector<Run> reference_page_runs();

}  // namespace manual_figures::table

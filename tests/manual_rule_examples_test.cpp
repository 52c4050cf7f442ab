// The worked examples of the manual's rules against the routines that apply them: each row builds
// a page's words from the example's input and what the routine the page describes makes of it
// (a record read through a format, a symmetry card, a cell against its group, a set of contour
// levels, a thread count, ...), and the page must say exactly that. A digit changed in the
// page's example, or a routine that comes to another result, fails its row. Where no routine is
// reachable as a function, the row runs the program on a small job.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/crystal/cell_fit.hpp"
#include "foundations/crystal/space_groups.hpp"
#include "foundations/crystal/symmetry.hpp"
#include "foundations/numerics/parallel_loop.hpp"
#include "foundations/numerics/rotation.hpp"
#include "foundations/plots/contour_levels.hpp"
#include "foundations/reflections/intensity_limits.hpp"
#include "foundations/reflections/reflection_reader.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/format.hpp"
#include "kova/model/atomic_model.hpp"
#include "kova/rotation/direct_search.hpp"
#include "kova/tests/command_session.hpp"
#include "manual_figures.hpp"
#include "manual_figures_table.hpp"
#include "merido/tests/session.hpp"
#include "zu/data/input_check.hpp"
#include "zu/data/search_grid.hpp"
#include "zu/maps/map_file.hpp"
#include "zu/models/model_files.hpp"
#include "zu/plots/contour_plot.hpp"
#include "zu/searches/rotation_search.hpp"
#include "zu/tests/session.hpp"

namespace {

namespace fs = std::filesystem;
using manual_figures::figure;
using manual_figures::spelled;
using foundations::real;

const fs::path top = PROJECT_TOP;

/// A worked example of a page: the page (a path from the top of the project) and its words as
/// the routine's results make them.
struct Example {
    const char* name;
    const char* page;
    std::function<std::string()> words;
};

/// A folder of the test's own, removed at its end.
class OwnFolder {
  public:
    OwnFolder() {
        std::random_device random;
        path_ = fs::temp_directory_path() / ("manual-rule-examples-" + std::to_string(random()));
        fs::create_directories(path_);
    }
    ~OwnFolder() { fs::remove_all(path_); }
    const fs::path& path() const { return path_; }

  private:
    fs::path path_;
};

/// `text` with each run of white space made one blank, as manual_figures::page_text reads a page.
std::string one_blank_between_words(const std::string& text) {
    std::istringstream in(text);
    std::string words;
    for (std::string word; in >> word;) words += (words.empty() ? "" : " ") + word;
    const bool opens = !text.empty() && std::isspace(static_cast<unsigned char>(text.front()));
    const bool closes = !text.empty() && std::isspace(static_cast<unsigned char>(text.back()));
    return (opens ? " " : "") + words + (closes ? " " : "");
}

/// `text` from the first `from` on (the whole text when it holds none).
std::string from_text(const std::string& text, const std::string& from) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.substr(at);
}

/// `text` up to and with the first `to` (the whole text when it holds none).
std::string through_text(const std::string& text, const std::string& to) {
    const std::size_t at = text.find(to);
    return at == std::string::npos ? text : text.substr(0, at + to.size());
}

std::string without_trailing_blanks(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

// Reflection files (files.md, messages.md).

/// What the reflection reader says of the first record of `contents` that does not read through
/// `format`; "(every record reads)" when all do.
std::string reflection_problem(const std::string& contents, const std::string& format) {
    OwnFolder folder;
    const fs::path file = folder.path() / "data.hkl";
    std::ofstream(file, std::ios::binary) << contents;
    foundations::ReflectionFile reader(file.string(), format, false);
    if (!reader.open() || !reader.start_pass()) return "(the file does not open)";
    foundations::Reflection reflection;
    for (;;) {
        switch (reader.next(false, reflection)) {
            case foundations::ReflectionFile::Status::reflection: continue;
            case foundations::ReflectionFile::Status::end: return "(every record reads)";
            case foundations::ReflectionFile::Status::unreadable: return reader.problem();
        }
    }
}

constexpr const char* whole_record = "   6   0   0  175.60    4.43\n";

// Symmetry cards (kova.md, zu.md, files.md).

/// The twelfths of the translations a card is kept with, or nothing when the card is refused.
std::optional<foundations::Twelfths> card_translation(const std::string& card,
                                                      const foundations::SymmetryCardOptions& options) {
    std::ostringstream terminal;
    try {
        return foundations::read_symmetry_card(card, options, terminal).translation;
    } catch (const foundations::FatalError&) {
        return std::nullopt;
    }
}

/// "x + 3/4" for 9 twelfths: a translation of the first row as the pages write it.
std::string as_fraction_of_edge(int twelfths) {
    const std::vector<std::string> fractions =
        manual_figures::table::as_fractions({static_cast<double>(twelfths) / 12.0}, {});
    return "x + " + fractions.front();
}

/// The first row of the text an operator is written with, for an identity rotation and the
/// translation `twelfths` along a.
std::string written_first_row(int twelfths) {
    const foundations::IntegerMatrix3 identity{1, 0, 0, 0, 1, 0, 0, 0, 1};
    const std::string text = foundations::operator_text(identity, {twelfths, 0, 0});
    return text.substr(0, text.find(','));
}

/// The cards the pages say end the run, each as the page writes it when it is refused.
std::string refused(const std::string& written, const std::string& card) {
    return card_translation(card, foundations::zu_symmetry_cards) ? "(" + written + " is read)" : written;
}

// Cells (messages.md).

bool cell_fits_group(const foundations::CellValues& cell, const std::string& group) {
    foundations::symspg table;
    foundations::inispg(table);
    int count = 0;
    std::array<foundations::IntegerMatrix3, foundations::max_symmetry_operators> rotations{};
    std::array<foundations::Twelfths, foundations::max_symmetry_operators> translations{};
    foundations::load_table_group(table, foundations::padded_group_name(group), 0, {count, rotations, translations});
    return foundations::cell_fits_operators(cell, count, rotations);
}

/// The cell kova keeps for crystal A from an ACEL line.
foundations::CellValues acel(const std::string& line) {
    kova::test_support::Session run;
    run.commands({line});
    return run.state.celdim.cell[0];
}

// Contour levels (kova-plots.md, zu-plots.md).

struct LevelSet {
    std::array<real, 3> level;
    int count;
};

LevelSet levels(real lo, real hi, real step, real average, real deviation, const foundations::LevelRules& rules) {
    LevelSet set{{lo, hi, step}, 0};
    set.count = foundations::convert_level_set(set.level, average, deviation, rules);
    return set;
}

// zu's grids (zu-data.md, zu-plots.md).

/// zu's grid along axis 1 from `start` to `end` by `step`: its points and its last value.
std::pair<int, real> zu_axis(real start, real end, real step) {
    zu::testing::Session run;
    run.commands({"SLIM 1 " + figure(start, 2) + " " + figure(end, 2) + " " + figure(step, 2), "SLIM 2 0 0 0",
                  "SLIM 3 0 0 0"});
    zu::cklmts(run.state, 1);
    return {run.state.slimtz.ngrid[0], run.state.slimtz.slim[0][1]};
}

/// The points of the region zu chooses for a translation search of the 1CBS crystal at 6
/// Angstrom, without and with a fixed molecule.
std::array<int, 3> zu_default_region(bool fixed) {
    zu::testing::Session run;
    run.state.celdim.cell = {45.65f, 47.56f, 77.61f, 90.0f, 90.0f, 90.0f};
    run.state.obsdat.dmin = 6.0f;
    run.state.spgcym.laue = 4;  // mmm, P212121
    run.state.spgcym.latt = 1;
    if (fixed) run.state.atmdat.molecules[1].molflg = 'T';
    zu::cklmts(run.state, 1);
    return run.state.slimtz.ngrid;
}

std::string grid_product(const std::array<int, 3>& points) {
    return std::to_string(points[0]) + " x " + std::to_string(points[1]) + " x " + std::to_string(points[2]) +
           " = " + std::to_string(points[0] * points[1] * points[2]);
}

// kova's model file (kova-models-and-p1pc.md).

/// The atoms kova reads from a PDB file of the given records.
kova::atmdat kova_model(const std::vector<std::string>& records) {
    OwnFolder folder;
    const fs::path file = folder.path() / "model.pdb";
    std::ofstream out(file);
    for (const std::string& record : records) out << record << "\n";
    out.close();
    kova::atmdat model;
    std::ostringstream terminal, print;
    kova::atminp(model, file.string(), "model", terminal, print);
    kova::atmfff(model, terminal, print);
    return model;
}

/// A PDB atom record of kova's columns: name in 13-16, residue name 18-20, residue number 23-26.
std::string atom_record(const std::string& name, const std::string& residue_number) {
    char record[81];
    std::snprintf(record, sizeof record, "ATOM      1 %-4s ALA A%4s    %8.3f%8.3f%8.3f  1.00 20.00", name.c_str(),
                  residue_number.c_str(), 1.0, 2.0, 3.0);
    std::string text = record;
    text.replace(22, 4, residue_number);
    return text;
}

/// The element a scattering-type pattern stands for, as the pages name it.
std::string element_of(int type) {
    if (type < 1 || type > foundations::builtin_scattering_types) return "(no type)";
    const std::string pattern(foundations::builtin_scattering_type_names[static_cast<std::size_t>(type - 1)]);
    const std::vector<std::pair<std::string, std::string>> elements{
        {"C???", "carbon"}, {"CL??", "chlorine"}, {"FE??", "iron"}, {"F???", "fluorine"}, {"CA+?", "calcium"}};
    for (const auto& [name, element] : elements)
        if (pattern == name) return element;
    return "(" + pattern + ")";
}

bool atom_record_fits(const kova::Triple& xyz, real b) {
    return !kova::find_unfit_atom_value(1, {"CA", "ALA", "1"}, 'A', ' ', xyz, b).has_value();
}

// Programs run on a small job (the rows whose routine is no function of its own).

/// What a program run on a small job left: its terminal log, its status and the file it was asked
/// for (empty when none).
struct ProgramRun {
    std::string log;
    int status;
    std::string file;
};

/// `program` run on `job` in a folder holding `data` (files of examples/data), and the file `kept`
/// it wrote.
ProgramRun run_program(const char* program, const std::string& job, const std::vector<std::string>& data,
                       const std::string& kept = "") {
    OwnFolder folder;
    for (const std::string& file : data) fs::copy_file(top / "examples/data" / file, folder.path() / file);
    std::ofstream(folder.path() / "job.com") << job;
    const std::string command = "cd '" + folder.path().string() + "' && '" + program +
                                "' < job.com > terminal.log 2>&1";
    const int raw = std::system(command.c_str());
    const auto contents = [&folder](const std::string& name) {
        std::ifstream in(folder.path() / name);
        return std::string((std::istreambuf_iterator<char>(in)), {});
    };
    return {contents("terminal.log"), WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, kept.empty() ? "" : contents(kept)};
}

/// The line of `log` holding `start`, without its leading blank; "(no line ...)" when none does.
std::string line_with(const std::string& log, const std::string& start) {
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(start) != std::string::npos) return line.substr(line.find_first_not_of(' '));
    return "(no line holding " + start + ")";
}

// The peak file of zu's FUNC RFPE (zu-rf-driven-search.md, messages.md).

/// The line naming the record of a peak file whose orientations end with `last` (no line end).
std::string peak_file_problem(const std::string& last) {
    zu::testing::Session run;
    std::istringstream file("EULE ZYZ\nSANG E\nSTOP\n" + last);
    const std::vector<std::string> lines = zu::testing::fatal_lines([&] { zu::read_peak_file(run.state, file); });
    for (const std::string& line : lines)
        if (line.find("Record") != std::string::npos) return line.substr(line.find("Record"));
    return "(no record named)";
}

std::vector<Example> examples() {
    return {
        // files.md: reflection files.
        {"ImpliedDecimals", "docs/files.md",
         [] {
             const auto fields = foundations::Format("(F8.2)").read_record("   12345", 1);
             return "`   12345` under `F8.2` reads " + figure(std::get<double>(fields[0]), 2);
         }},
        {"FormatWithoutParentheses", "docs/files.md",
         [] {
             kova::test_support::Session run;
             run.commands({"AFOR 3I4,2F8.2"});
             return "`AFOR 3I4,2F8.2` is `" + without_trailing_blanks(run.state.acryst.format) + "`";
         }},
        {"LastLineCutInsideANumber", "docs/files.md",
         [] {
             const bool whole = reflection_problem(std::string(whole_record) + "   2   1   9  136.67\n",
                                                   "(3I4, 2F8.2)") == "(every record reads)";
             const bool refused = reflection_problem(std::string(whole_record) + "   2   1   9  136",
                                                     "(3I4, 2F8.2)")
                                      .find("cut short") != std::string::npos;
             return std::string("reads (`   2   1   9  136` for `   2   1   9  136.67`), the file was ") +
                    (whole && refused ? "cut short" : "(read as whole)");
         }},
        {"LastLineCutInsideANumberMessage", "docs/messages.md",
         [] {
             const std::string problem =
                 reflection_problem(std::string(whole_record) + "   2   1   9  136", "(3I4, 2F8.2)");
             return "stops inside a number (`" + from_text(problem, "F8.2, columns") + "`)";
         }},
        {"LastLineCutBeforeAField", "docs/files.md",
         [] {
             const std::string problem =
                 reflection_problem(std::string(whole_record) + "   2   1   9  136.67", "(3I4, 2F8.2)");
             return "(`   2   1   9  136.67` where the other records hold a sigma): `" +
                    from_text(problem, "F8.2, columns") + "`";
         }},
        {"LastLineCutAfterASign", "docs/messages.md",
         [] {
             const std::string problem = reflection_problem(std::string(whole_record) + "   4   0  -", "(3I4, 2F8.2)");
             return "(`" + through_text(from_text(problem, "I4, columns"), "cut short:") +
                    " ...` for a last line `   4   0  -` cut after the sign of an index)";
         }},
        {"SquareBeyondSinglePrecision", "docs/files.md",
         [] {
             char limit[16];
             std::snprintf(limit, sizeof limit, "%.1E", std::sqrt(static_cast<double>(FLT_MAX)));
             const std::string problem =
                 reflection_problem(std::string(whole_record) + "   1   0   0 1.0E+30    1.00\n", "(3I4, 2F8.2)");
             const bool refused = problem.find("its square is beyond single precision") != std::string::npos;
             return std::string("(above about ") + limit + ", such as `1.0E+30`, which fits an `F8.2` field) is " +
                    (refused ? "refused the same way" : "(read)");
         }},
        {"PhaseLessColumns", "docs/tutorial.md",
         [] {
             const foundations::Format format("(3I4, F8.2, 20X, F8.2)");
             const auto places = format.find_field_places(5);
             if (!places) return std::string("(the format places no fields)");
             std::ifstream data(top / "examples/data/model_p1box.hkl");
             std::string first;
             std::getline(data, first);
             const auto fields = format.read_record(first, 5);
             const auto& f = (*places)[3];
             return "F from columns " + std::to_string(f.position + 1) + " to " + std::to_string(f.position + f.width) +
                    " and the sigma from blank columns (" + figure(std::get<double>(fields[4]), 0) + ", so the";
         }},

        // kova.md: commands, symmetry cards.
        {"WordSeparators", "docs/kova.md",
         [] {
             const auto resolution = [](const std::string& line) {
                 kova::test_support::Session run;
                 run.commands({line});
                 return std::make_pair(run.state.acryst.dmax, run.state.acryst.dmin);
             };
             const bool same = resolution("RESO 8,3.5") == resolution("RESO=8 3.5") &&
                               resolution("RESO 8,3.5") == std::make_pair(8.0f, 3.5f);
             return std::string("so `RESO 8,3.5` and `RESO=8 3.5` are ") + (same ? "the same" : "(not the same)");
         }},
        {"FirstFourLetters", "docs/kova.md",
         [] {
             kova::test_support::Session run;
             run.commands({"RESOLUTION 8 3.5"});
             const bool reso = run.state.acryst.dmax == 8.0f && run.state.acryst.dmin == 3.5f;
             return std::string("`RESOLUTION 8 3.5` is ") + (reso ? "`RESO`" : "(not RESO)");
         }},
        {"TranslationsModuloOneEdge", "docs/kova.md",
         [] {
             const auto t = card_translation("-X,Y-1/2,3/2-Z", foundations::kova_symmetry_cards).value_or(
                 foundations::Twelfths{-1, -1, -1});
             return "so `Y-1/2` is kept as " + std::to_string(t[1]) + " twelfths and `3/2-Z` as " + std::to_string(t[2]);
         }},
        {"LocalAxisFoldWords", "docs/kova.md",
         [] {
             const auto axes = [](const std::string& line) {
                 kova::test_support::Session run;
                 run.commands({line});
                 return run.state.locaxs.naxis == 1 ? run.state.locaxs.axfold[0] : 0;
             };
             const std::string zero = axes("LOCS 0 0 1 0 V") == 2 ? "is a two-fold" : "(is no two-fold)";
             const std::string negative = axes("LOCS 0 0 1 -3 V") == 2 ? "is a two-fold" : "(is no two-fold)";
             const std::string turns = axes("LOCS 0 0 1 720 V") == 0 ? "(`LOCS 0 0 1 720 V`)" : "(720 kept)";
             return "so that `LOCS 0 0 1 0 V` " + zero + "|whole turns " + turns + "|(`LOCS 0 0 1 -3 V` " +
                    negative + " along z)";
         }},
        {"CoarsePassThreshold", "docs/tutorial.md",
         [] {
             // examples/1cbs/self.com: its grid (the terminal's CKLMTS line) and the cut-off its
             // print file lists.
             std::ifstream shipped(top / "examples/1cbs/self.com");
             const std::string job((std::istreambuf_iterator<char>(shipped)), {});
             const auto [log, status, print] = run_program(KOVA_PROGRAM, job, {"1cbs_fobs.hkl"}, "self.prt");
             const std::vector<double> grid = manual_figures::numbers_of(line_with(log, "Number of search grid points"));
             const std::vector<double> cutoffs = manual_figures::numbers_of(line_with(print, "(RCUTLO, RCUTHI)"));
             if (status != 0 || grid.size() != 4 || cutoffs.empty()) return std::string("(the job did not run)");
             const bool fewer = grid[3] < kova::coarse_pass_minimum_points;
             return "The grid has " + figure(grid[0], 0) + " x " + figure(grid[1], 0) + " = " +
                    figure(grid[3], manual_figures::grouped_thousands) + " points.|That is " +
                    (fewer ? "fewer than " : "(not fewer than) ") +
                    figure(kova::coarse_pass_minimum_points, manual_figures::grouped_thousands) +
                    ", so kova keeps the default low cut-off (" + figure(cutoffs[0], 0) + ")";
         }},

        // zu.md and files.md: symmetry cards read and written.
        {"TwelfthsAsDigit", "docs/zu.md",
         [] {
             const auto t = card_translation("X+6,Y,Z", foundations::zu_symmetry_cards);
             return "(`X+6` is " + (t ? as_fraction_of_edge((*t)[0]) : std::string("(refused)")) + ")";
         }},
        {"SignBeforeATranslation", "docs/zu.md",
         [] {
             const auto quarter = card_translation("X-1/4,Y,Z", foundations::zu_symmetry_cards);
             const auto half = card_translation("X-1/2,Y,Z", foundations::zu_symmetry_cards);
             if (!quarter || !half) return std::string("(a card is refused)");
             return "`X-1/4` is " + as_fraction_of_edge((*quarter)[0]) + " (" + std::to_string((*quarter)[0]) +
                    " twelfths), the same operator up to a lattice translation, and `X-1/2` is " +
                    as_fraction_of_edge((*half)[0]);
         }},
        {"TranslationsRefused", "docs/zu.md",
         [] {
             return "A bare number of two digits (" + refused("`X+12`", "X+12,Y,Z") +
                    "), a fraction that is not a whole number of twelfths (" + refused("`1/5`", "X+1/5,Y,Z") + ", " +
                    refused("`1/24`", "X+1/24,Y,Z") + "),|So does a decimal translation (" +
                    refused("`X+0.5`", "X+0.5,Y,Z") + ") or one with a zero (" + refused("`X+1/10`", "X+1/10,Y,Z") + ")";
         }},
        {"OperatorsWrittenInZuMapFiles", "docs/zu.md",
         [] {
             const bool fractions = written_first_row(4) == "1/3+x" && written_first_row(3) == "1/4+x" &&
                                    written_first_row(2) == "1/6+x";
             const bool digits = written_first_row(1) == "1+x" && written_first_row(7) == "7+x";
             return std::string(fractions ? "halves, thirds, quarters and sixths as" : "(not all as)") +
                    " fractions (`" + written_first_row(6) + "`), " + (digits ? "1, 5 and 7" : "(not 1 and 7)") +
                    " twelfths as their digit (`" + written_first_row(5) + "`) and 11 twelfths as `-1` (`" +
                    written_first_row(11) + "`)";
         }},
        {"OperatorsWrittenInKovaMapFiles", "docs/files.md",
         [] {
             const bool fractions = written_first_row(4) == "1/3+x" && written_first_row(3) == "1/4+x" &&
                                    written_first_row(2) == "1/6+x";
             const bool digits = written_first_row(1) == "1+x" && written_first_row(7) == "7+x";
             return std::string(fractions ? "halves, thirds, quarters and sixths as" : "(not all as)") +
                    " fractions, `" + written_first_row(6) + "`; " + (digits ? "1, 5 and 7" : "(not 1 and 7)") +
                    " twelfths as their digit, `" + written_first_row(5) + "`; 11 twelfths as `" +
                    written_first_row(11) + "`";
         }},

        // messages.md: a cell against its group; powers and intensities beyond single precision.
        {"CellFitsItsGroup", "docs/messages.md",
         [] {
             const bool edge = foundations::cell_edge_tolerance == 1.0e-4;
             const std::string first = cell_fits_group(acel("ACEL 62 62 130 90.009 90 90"), "P43212") ? "fits" : "(does not fit)";
             const std::string second = cell_fits_group(acel("ACEL 62 62 130 90.011 90 90"), "P43212") ? "(fits)" : "does not";
             return std::string("equal edges agree to 1 part in ") + (edge ? "10000" : "(another)") +
                    " and each angle the group fixes is within " + figure(foundations::cell_angle_tolerance, 2) +
                    " degree of its 90 or 120 (`ACEL 62 62 130 90.009 90 90` " + first + " P43212, `90.011` " + second +
                    ")";
         }},
        {"PowerNamedInEForm", "docs/messages.md",
         [] {
             kova::test_support::Session run;
             run.commands({"APOW 1E10"});
             return "(`... with " + foundations::power_setting("APOW", run.state.acryst.power) + "` for `APOW 1E10`)";
         }},
        {"IntensityHeldItsSquareNot", "docs/kova.md",
         [] {
             const real f = 1.0e18f;
             const real intensity = f * f;
             foundations::IntensitySquares squares;
             squares.add(intensity, 2, f);
             std::string named = "(not named)";
             try {
                 foundations::raise_intensity_overflow({"FOBSIN", true, "data.hkl", "", "", "ACUT", squares.first_too_large()});
             } catch (const foundations::FatalError& error) {
                 for (const std::string& line : error.lines())
                     if (line.find("holds F =") != std::string::npos) named = from_text(line, "holds F =");
             }
             char value[16];
             std::snprintf(value, sizeof value, "%.1E", static_cast<double>(intensity));
             const bool held = std::isfinite(intensity);
             return "(`... " + named + "`: an F of 1.0E+18 gives an intensity of " + value + ", which " +
                    (held ? "single precision holds" : "(overflows)") + ", but not its square)";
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
             const LevelSet set = levels(100, 900, 200, 39.62f, 109.46f, {});
             std::string values;
             for (int n = 0; n < set.count; ++n)
                 values += (n == 0 ? "" : n + 1 == set.count ? " and " : ", ") + figure(set.level[0] + n * set.level[2], 0);
             return "`CNTL 100 900 200` the map values " + values + ".";
         }},
        {"KovaLevelsExchanged", "docs/kova-plots.md",
         [] {
             // A map whose avg + 3 sd, 80, lies above 50.
             const LevelSet set = levels(50, 3, 10, 20, 20, {});
             const bool exchanged = set.level[0] == 50 && set.level[1] == 80;
             return std::string("(`CNTL 50 3 10` on a map whose avg + 3 sd lies above 50 draws ") +
                    (exchanged ? "from 50 up to it)" : "(not from 50 up to it))");
         }},
        {"ZuLevelsConverted", "docs/zu-plots.md",
         [] {
             const real mean = 0.1f, sd = 0.05f;
             const LevelSet set = levels(6, 8, 1, mean, sd, zu::translation_level_rules);
             return "on a map with mean " + figure(mean, 1) + " and sd " + figure(sd, 2) +
                    ", `CNTL 6 8 1` keeps 6 as a map value and turns 8 into " + figure(set.level[0], 1) +
                    ", and draws from " + figure(set.level[0], 1) + " up to " + figure(set.level[1], 0) + ".";
         }},
        {"ZuLevelsInDeviations", "docs/zu-plots.md",
         [] {
             const LevelSet set = levels(2, 8, 1, 0.1f, 0.05f, zu::translation_level_rules);
             return "So on that map `CNTL 2 8 1` draws " + figure(set.count, spelled) + " levels, " +
                    figure(set.level[0], 1) + " to " + figure(set.level[1], 1) + " in steps of " + figure(set.level[2], 2) + ".";
         }},
        {"ZuRegionOfASection", "docs/zu-plots.md",
         [] {
             const auto [points, end] = zu_axis(0, 1, 0.05f);
             const zu::AxisRegion fraction = zu::region_limits(0.25f, 0.75f, 0, 0.05f, points);
             const zu::AxisRegion numbers = zu::region_limits(3, 10, 0, 0.05f, points);
             return "With x from 0 to " + figure(end, 0) + " in steps of 0.05 (" + std::to_string(points) +
                    " points), `CNTR 0.25 0.75` draws points " + std::to_string(fraction.first) + " to " +
                    std::to_string(fraction.last) + " across, and `CNTR 3 10` points " + std::to_string(numbers.first) +
                    " to " + std::to_string(numbers.last) + ".";
         }},

        // kova-threads.md and zu-rf-driven-search.md: rounds of blocks.
        {"KovaThreadRounds", "docs/kova-threads.md",
         [] {
             const int workers = foundations::parallel_workers(9, {8, 1});
             const auto rounds = [](int threads) { return (9 + threads - 1) / threads; };
             return "(nine orientations on eight threads take " + figure(rounds(8), spelled) + " rounds; " +
                    (rounds(workers) == rounds(8) ? figure(workers, spelled) : "(more)") + " threads do the same)";
         }},
        {"ZuThreadRounds", "docs/zu-rf-driven-search.md",
         [] {
             const int workers = foundations::parallel_workers(9, {8, 1});
             const auto rounds = [](int threads) { return (9 + threads - 1) / threads; };
             return "nine orientations left after the first take " + figure(rounds(8), spelled) +
                    " rounds on eight threads, so " + (rounds(workers) == rounds(8) ? figure(workers, spelled) : "(more)") +
                    " threads search them";
         }},

        // zu-data.md: the symmetry-molecule list and the search grid.
        {"SymmetryMoleculeList", "docs/zu-data.md",
         [] {
             zu::testing::Session run;
             run.commands({"FUNC POPC 4 2 2 9"});
             foundations::symspg table;
             foundations::inispg(table);
             int count = 0;
             std::array<foundations::IntegerMatrix3, foundations::max_symmetry_operators> rotations{};
             std::array<foundations::Twelfths, foundations::max_symmetry_operators> translations{};
             foundations::load_table_group(table, foundations::padded_group_name("P212121"), 0,
                                           {count, rotations, translations});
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
             return "(0 to 1 in steps of 0.3 gives " + std::to_string(points) + " points ending at " + figure(end, 1) + ")";
         }},
        {"DefaultRegion", "docs/zu-data.md",
         [] {
             return "at 6 Angstrom that is " + grid_product(zu_default_region(false)) + " points, or " +
                    grid_product(zu_default_region(true)) + " with a fixed molecule.";
         }},

        // zu-map-files.md: values stored in a map file.
        {"MapFileTenths", "docs/zu-map-files.md",
         [] {
             const int stored = zu::map_file_value(1, 0.4567f, 1.0f);
             return "(0.4567 written as " + std::to_string(stored) + " comes back as " + figure(stored / 10.0, 1) + ")";
         }},

        // zu-models.md: the widths of coordinate fields.
        {"CoordinateFieldWidths", "docs/zu-models.md",
         [] {
             const foundations::Format pdb("(F8.3)"), wh("(F10.5)");
             const bool pdb_range = !pdb.find_unfit_value({-999.999}) && pdb.find_unfit_value({-1000.0}) &&
                                    !pdb.find_unfit_value({9999.999}) && pdb.find_unfit_value({10000.0});
             const bool wh_range = !wh.find_unfit_value({9999.99999}) && wh.find_unfit_value({10000.0});
             return std::string("an `F8.3` field of a PDB file holds ") +
                    (pdb_range ? "-999.999 to 9999.999" : "(another range)") + " Angstrom, the WH layout's `F10.5` up to " +
                    (wh_range ? "9999.99999" : "(another value)") + ".";
         }},
        {"ZuScatteringTypes", "docs/zu-models.md",
         [] {
             zu::testing::Session run;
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
             return "(` CA ` becomes `" + without_trailing_blanks(model.aname[0][0]) + "`, `  10` becomes `" +
                    without_trailing_blanks(model.aname[0][2]) + "`)";
         }},
        {"HydrogensAndMercury", "docs/kova-models-and-p1pc.md",
         [] {
             const kova::atmdat model = kova_model({atom_record(" CA ", "   1"), atom_record(" HA ", "   1"),
                                                    atom_record("HG  ", "   2"), atom_record("1HB ", "   3")});
             bool kept_1hb = false, kept_hg = false;
             for (int i = 0; i < model.natom; ++i) {
                 const std::string name = without_trailing_blanks(model.aname[static_cast<std::size_t>(i)][0]);
                 kept_1hb = kept_1hb || name == "1HB";
                 kept_hg = kept_hg || name == "HG";
             }
             return std::string("so is a mercury atom named `HG`") + (kept_hg ? " (kept)" : "") +
                    ". A name beginning with a digit (`1HB`) is " + (kept_1hb ? "kept" : "(passed over)") + ".";
         }},
        {"KovaScatteringTypes", "docs/kova-models-and-p1pc.md",
         [] {
             const kova::atmdat model = kova_model({atom_record(" CA ", "   1"), atom_record("CL1 ", "   2"),
                                                    atom_record("FE  ", "   3"), atom_record(" F1 ", "   4"),
                                                    atom_record("CA+2", "   5"), atom_record("CA+ ", "   6")});
             if (model.natom != 6) return std::string("(not every atom read)");
             const auto type = [&model](int i) { return element_of(model.itype[static_cast<std::size_t>(i)]); };
             return "so `CA` (an alpha carbon) is " + type(0) + ", `CL1` " + type(1) + ", `FE` " + type(2) + " and `F1` " +
                    type(3) + "; a " + type(4) + " ion must be named `CA+`, " +
                    (type(5) == "calcium" ? "alone or with one more character" : "and one more character") +
                    " (`CA+2`)";
         }},
        {"SerialNumbersStartAgain", "docs/kova-models-and-p1pc.md",
         [] {
             const std::string last = kova::model_atom_record(99999, {"CA", "ALA", "1"}, 'A', ' ', {1, 2, 3}, 20);
             const std::string next = kova::model_atom_record(100000, {"CA", "ALA", "1"}, 'A', ' ', {1, 2, 3}, 20);
             return "Serial numbers above " + std::to_string(std::stoi(last.substr(6, 5))) + " start again from " +
                    std::to_string(std::stoi(next.substr(6, 5)));
         }},
        {"RefinedModelFieldWidths", "docs/kova-models-and-p1pc.md",
         [] {
             const bool x_high = atom_record_fits({9999.999f, 0, 0}, 20) && !atom_record_fits({10000, 0, 0}, 20);
             const bool x_low = atom_record_fits({-999.999f, 0, 0}, 20) && !atom_record_fits({-1000, 0, 0}, 20);
             const bool b_high = atom_record_fits({0, 0, 0}, 999.99f) && !atom_record_fits({0, 0, 0}, 1000);
             return std::string("(a coordinate of ") + (x_high ? "10000" : "(another)") + " Angstrom or more, or " +
                    (x_low ? "-1000" : "(another)") + " or less, in F8.3; a B of " + (b_high ? "1000" : "(another)") +
                    " or more in F6.2)";
         }},

        // kova-translation-functions.md: a typed axis.
        {"PolarTwoFoldAlongZ", "docs/kova-translation-functions.md",
         [] {
             real phi = 0, psi = 0, kappa = 180;
             foundations::Matrix3 r{};
             foundations::polar1(phi, psi, kappa, r);
             const auto near = [](real value, real target) { return std::abs(value - target) < 1e-6f; };
             const bool along_z = near(r[0], -1) && near(r[4], -1) && near(r[8], 1);
             return std::string("for example polar XZK (0, 0, 180) is a ") + (along_z ? "two-fold along z" : "(no two-fold along z)");
         }},

        // merido.md: typed angles.
        {"MeridoAnglesModulo360", "docs/merido.md",
         [] {
             merido::testing::Session run;
             run.command("AI 370 -30 10 E ZYZ 1");
             return "(370 gives " + figure(run.angles(1)[0], 0) + ", -30 stays " + figure(run.angles(1)[1], 0) + ")";
         }},

        // zu-rf-driven-search.md and messages.md: the peak file's last line cut short.
        {"PeakFileCutInsideTheThirdAngle", "docs/messages.md",
         [] { return "(`" + through_text(peak_file_problem("120.00  40.00 3"), "cut short") + "`)"; }},
        {"PeakFileCutInsideTheSecondAngle", "docs/messages.md",
         [] { return "(`" + through_text(peak_file_problem("10.00  40"), "cut short") + "`)"; }},
        {"PeakFileExamples", "docs/zu-rf-driven-search.md",
         [] {
             const bool third = peak_file_problem("120.00  40.00 3").find("third angle") != std::string::npos;
             const bool second = peak_file_problem("10.00  40").find("2 of the 3 angles") != std::string::npos;
             return std::string(third ? "been cut inside it" : "(read)") + " (`120.00  40.00 3` for `120.00  40.00 300.00`)|" +
                    (second ? "an orientation cut inside its first or second angle" : "(read)") +
                    " (`10.00  40` for `10.00  40.00 110.00`)";
         }},

        // kova-translation-functions.md: the PELO file's upper-case name; kova-refinement: LOCF.
        {"PeloUpperCaseName", "docs/kova-translation-functions.md",
         [] {
             const auto [log, status, file] = run_program(KOVA_PROGRAM, "ACEL 45.65 47.56 77.61 90 90 90\nPELO nothere.pel\nSTOP\n", {});
             return "(` " + line_with(log, "Error opening PELO file") + "` for `PELO nothere.pel`;" +
                    (status == 1 ? "" : " (status " + std::to_string(status) + ")");
         }},
        {"FitMapHalfRange", "docs/kova-refinement-and-evaluation.md",
         [] {
             const auto [log, status, file] = run_program(
                 KOVA_PROGRAM,
                 "ACEL 70 66 74 90 90 90\nAOBS phased_crystal_p1.hkl\nAFOR (3I4, 3F8.2)\nRESO 20 5\nRADI 20\n"
                 "LOCS 30 60 180 2\nLOCF 0.5 0.7\nSTOP\n",
                 {"phased_crystal_p1.hkl"});
             return "\" " + line_with(log, "half range") + "\" (for example `LOCF 0.5 0.7`)" +
                    (status == 1 ? "" : " (status " + std::to_string(status) + ")");
         }},
    };
}

class ManualRuleExamples : public ::testing::TestWithParam<Example> {};

TEST_P(ManualRuleExamples, PageSaysWhatTheRoutineGives) {
    const Example& example = GetParam();
    // A row may give several phrases of one paragraph, parted by '|'.
    std::string words = example.words();
    for (std::size_t start = 0;;) {
        const std::size_t bar = words.find('|', start);
        const std::string phrase = one_blank_between_words(words.substr(start, bar - start));
        EXPECT_TRUE(manual_figures::page_says(top / example.page, phrase));
        if (bar == std::string::npos) break;
        start = bar + 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Pages, ManualRuleExamples, ::testing::ValuesIn(examples()),
                         [](const ::testing::TestParamInfo<Example>& info) { return std::string(info.param.name); });

}  // namespace

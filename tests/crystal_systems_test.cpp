// The crystal-system table: every kova and zu task run as a whole program on a small synthetic
// crystal of each crystal system. A row runs one or more jobs (crystal_systems/jobs/NAME.com, with
// the crystal's cell, symbol and reflection file put in) in a fresh folder holding the fixture of
// crystal_systems/data/ (made by make_crystal_systems.py there). Each job must end by itself, not
// by a signal or an uncaught exception; the last with the status its documentation gives, the
// others with 0; and no listing, terminal log or written file may hold a value that is not a
// number. The crystals are fixtures of the programs' mechanics: in every cell but P1 the copy
// overlaps its symmetry mates (make_crystal_systems.py prints by how much).
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "program_runs.hpp"

namespace {

namespace fs = std::filesystem;
using program_runs::file_text;
using program_runs::replace_all;
using program_runs::run_program;
using program_runs::Run;

// Rows that fail today, "crystal_row" with what goes wrong. Such a row passes while it fails in
// any way and fails once it runs clean: then take it off this list.
struct ExpectedFailure {
    std::string_view row;
    std::string_view fault;
};
const std::vector<ExpectedFailure> expected_failures = {};

struct Crystal {
    std::string_view name;    // also the name of its reflection file, NAME.hkl
    std::string_view symbol;  // as kova's ASYM and zu's SYMM take it
    std::string_view cell;
};
constexpr Crystal crystals[] = {
    {"p1", "P1", "32 36 40 80 95 105"},          {"p21", "P21", "34 38 42 90 105 90"},
    {"p212121", "P212121", "36 40 44 90 90 90"}, {"p41212", "P41212", "40 40 56 90 90 90"},
    {"p3121", "P3121", "42 42 50 90 90 120"},    {"p61", "P61", "40 40 60 90 90 120"},
    {"p213", "P213", "52 52 52 90 90 90"},
};
// The fractional centre of the molecule in every crystal.
constexpr std::string_view centre = "0.13 0.21 0.32";

struct Row {
    std::string_view name;
    std::vector<std::string_view> jobs;  // run in this order; kova_* by kova, zu_* by zu
    int status = 0;                      // of the last job
};
const std::vector<Row> rows = {
    // kova: rotation functions
    {"kova_self", {"kova_self"}},
    {"kova_self_polar", {"kova_self_polar"}},
    {"kova_cross", {"kova_cross"}},
    {"kova_locked", {"kova_locked"}},
    {"kova_locked_cross", {"kova_locked_cross"}},
    {"kova_locked_cross_coarse", {"kova_locked_cross_coarse"}},
    {"kova_fast_self", {"kova_fast_self"}},
    {"kova_fast_cross", {"kova_fast_cross"}},
    {"kova_fast_locked", {"kova_fast_locked"}},
    {"kova_loci", {"kova_loci"}},
    {"kova_real_space", {"kova_real_space"}},
    // kova: peaks, evaluations and relations
    {"kova_peak_map", {"kova_map_write", "kova_peak_map"}},
    {"kova_pkfi", {"kova_pkfi"}},
    {"kova_matr", {"kova_matr"}},
    {"kova_locr", {"kova_locr"}},
    {"kova_locf", {"kova_locf"}},
    {"kova_xcor", {"kova_xcor"}},
    {"kova_syms", {"kova_syms"}},
    {"kova_loca", {"kova_loca"}},
    // kova: translation along an axis, model tasks, plots
    {"kova_tfun1", {"kova_tfun1"}},
    {"kova_tfun2", {"kova_tfun2"}},
    {"kova_tfun3", {"kova_tfun3"}},
    {"kova_p1pc", {"kova_p1pc"}},
    {"kova_gltf", {"kova_gltf"}},
    {"kova_contour", {"kova_contour"}},
    {"kova_graph", {"kova_graph"}},
    // zu: grid and Fourier translation functions
    {"zu_f1f1", {"zu_f1f1"}},
    {"zu_f2f2", {"zu_f2f2"}},
    {"zu_fofc", {"zu_fofc"}},
    {"zu_ioic", {"zu_ioic"}},
    {"zu_popc", {"zu_popc"}},
    {"zu_eoec", {"zu_eoec"}},
    {"zu_ecec", {"zu_ecec"}},
    // zu: searches from rotation-function results (kova's map, a peak file, refined models),
    // orientation fit
    {"zu_rfma", {"kova_map_write", "zu_rfma"}},
    {"zu_rfpe", {"zu_rfpe"}},
    {"zu_rfpc", {"zu_rfpc"}},
    {"zu_rotf", {"zu_rotf"}},
    // zu: structure factors, packing, contacts, salt bridges, map files and plots
    {"zu_sfca", {"zu_sfca"}},
    {"zu_pack", {"zu_pack"}},
    {"zu_cont", {"zu_cont"}},
    {"zu_salt", {"zu_salt"}},
    {"zu_peak_map", {"zu_map_write", "zu_peak_map"}},
    {"zu_plots", {"zu_plots"}},
};

// Test names and messages show a crystal and a row by their names.
void PrintTo(const Crystal& crystal, std::ostream* out) { *out << crystal.name; }
void PrintTo(const Row& row, std::ostream* out) { *out << row.name; }

/// The first word "nan" or "inf" (any case, standing alone) in the text, or nothing.
std::string find_not_a_number(const std::string& text) {
    auto letter = [&](std::size_t i) { return std::isalpha(static_cast<unsigned char>(text[i])) != 0; };
    for (std::size_t i = 0; i + 3 <= text.size(); ++i) {
        std::string word = text.substr(i, 3);
        for (char& c : word) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if ((word == "nan" || word == "inf") && (i == 0 || !letter(i - 1)) && (i + 3 == text.size() || !letter(i + 3))) {
            const auto start = text.rfind('\n', i);
            const auto end = text.find('\n', i);
            return text.substr(start == std::string::npos ? 0 : start + 1,
                               (end == std::string::npos ? text.size() : end) - (start == std::string::npos ? 0 : start + 1));
        }
    }
    return {};
}

/// Runs the row's jobs on the crystal in `folder`; what went wrong, or an empty text.
std::string run_row(const Crystal& crystal, const Row& row, const fs::path& folder) {
    const fs::path jobs = CRYSTAL_TABLE_JOBS;
    for (const auto& entry : fs::directory_iterator(CRYSTAL_TABLE_DATA)) {
        if (entry.path().extension() != ".py") fs::copy_file(entry.path(), folder / entry.path().filename());
    }
    for (std::size_t k = 0; k < row.jobs.size(); ++k) {
        const std::string name(row.jobs[k]);
        std::string job = file_text(jobs / (name + ".com"));
        replace_all(job, "@CELL@", crystal.cell);
        replace_all(job, "@SYMBOL@", crystal.symbol);
        replace_all(job, "@HKL@", std::string(crystal.name) + ".hkl");
        replace_all(job, "@CENTRE@", centre);
        std::ofstream(folder / (name + ".job")) << job;
        const bool kova = name.rfind("kova_", 0) == 0;
        const Run run = run_program(kova ? KOVA_PROGRAM : ZU_PROGRAM, folder, folder / (name + ".job"),
                                    folder / (name + ".log"), folder / (name + ".err"));
        const std::string log = file_text(folder / (name + ".log"));
        const std::string errors = file_text(folder / (name + ".err"));
        const int expected = k + 1 == row.jobs.size() ? row.status : 0;
        std::string problem;
        if (run.signalled) {
            problem = "ended by signal " + std::to_string(run.signal);
        } else if (run.status < 0 || run.status >= 126) {
            problem = "exit status " + std::to_string(run.status) + " (not run, or a signal)";
        } else if (errors.find("terminate called") != std::string::npos) {
            problem = "an uncaught exception";
        } else if (run.status != expected) {
            problem = "exit status " + std::to_string(run.status) + ", expected " + std::to_string(expected);
        }
        if (problem.empty() && (log.find("CHEKIN> *Warning* The cell of crystal") != std::string::npos ||
                                log.find("SPGSYM> *Warning* The crystal cell") != std::string::npos)) {
            // Every crystal of the table has a cell of its own system's form.
            problem = "the cell is said not to fit the space group";
        }
        if (problem.empty() && log.find("RFSTAT> *Warning* Crystal B of RF map") != std::string::npos) {
            // kova's map is of this very crystal.
            problem = "kova's map is said to be of another crystal";
        }
        if (!problem.empty()) {
            return name + ": " + problem + "\n--- " + name + ".job\n" + job + "--- standard output (end)\n" +
                   log.substr(log.size() > 2000 ? log.size() - 2000 : 0) + "--- standard error\n" + errors;
        }
    }
    for (const auto& entry : fs::directory_iterator(folder)) {
        const auto extension = entry.path().extension();
        if (extension == ".hkl" || extension == ".job" || extension == ".err" || !entry.is_regular_file()) continue;
        const std::string line = find_not_a_number(file_text(entry.path()));
        if (!line.empty()) return entry.path().filename().string() + ": a value that is not a number: " + line;
    }
    return {};
}

std::string row_name(const Crystal& crystal, const Row& row) {
    return std::string(crystal.name) + "_" + std::string(row.name);
}

class CrystalSystems : public testing::TestWithParam<std::tuple<Crystal, Row>> {};

TEST_P(CrystalSystems, TaskEndsAsDocumented) {
    const auto& [crystal, row] = GetParam();
    const std::string name = row_name(crystal, row);
    std::string pattern = (fs::temp_directory_path() / ("crystal_table_" + name + "_XXXXXX")).string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const std::string problem = run_row(crystal, row, folder);

    std::string_view known;
    for (const ExpectedFailure& failure : expected_failures)
        if (failure.row == name) known = failure.fault;
    if (known.empty()) {
        EXPECT_EQ(problem, "") << "(run folder kept: " << folder.string() << ")";
    } else {
        EXPECT_NE(problem, "") << name << " runs clean now (known fault: " << known
                               << "): take it off the expected failures";
    }
    if (!HasFailure()) fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(Table, CrystalSystems, testing::Combine(testing::ValuesIn(crystals), testing::ValuesIn(rows)),
                         [](const auto& info) { return row_name(std::get<0>(info.param), std::get<1>(info.param)); });

// Every expected failure names a row of the table.
TEST(CrystalSystemsTable, ExpectedFailuresNameRows) {
    for (const ExpectedFailure& failure : expected_failures) {
        bool found = false;
        for (const Crystal& crystal : crystals)
            for (const Row& row : rows) found = found || row_name(crystal, row) == failure.row;
        EXPECT_TRUE(found) << failure.row;
    }
}

}  // namespace

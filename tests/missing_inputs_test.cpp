// The missing-input table: the tasks of kova and zu, as the crystal-system table runs them
// (crystal_systems/jobs, and missing_inputs/ for crystal C and an imported PELO map), each run with
// one of its input files left out: its command line dropped, its file name left off (PEAK, PELO),
// for the toggles AOBS and BOBS the command given twice, which switches it off again, or AFIT and
// BFIT given in place of AOBS and BOBS (they name the data but read none); for zu, also a model's
// flag left out, so that no molecule is the one the task needs. Such a
// run must end by a message that names what is missing, with status 1: never by a signal, never
// with status 0. The few inputs that a task documents as optional are rows of their own, ending
// with status 0 the way their manual page says.
// missing_inputs/PELOMAP, the map the PELO job imports (any smooth values do), was made by
//   python3 -c "import math; f = open('PELOMAP', 'w'); r = range(0, 41, 10);
//     [f.write('%10.2f%10.2f%10.2f%20.4f\n' % (a, b, c, 100 + 50 * math.cos(math.radians(a + 2 * b - c))))
//      for a in r for b in r for c in r]"
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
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

enum class Change {
    drop_line,    // the command line left out
    repeat_line,  // the command given twice (a toggle switched off again)
    drop_name,    // the command kept without its last word, the file name
    fit,          // AOBS or BOBS replaced by AFIT or BFIT alone
};

struct Case {
    std::string_view job;   // NAME of crystal_systems/jobs/NAME.com or missing_inputs/NAME.com
    std::string_view line;  // the start of the command line that names the input
    Change change;
    std::string_view message;  // a line the terminal log holds (its start)
    int status = 1;
    int occurrence = 1;  // which line starting with `line`
};

// One crystal of the crystal-system table; the model is copied under a name that is not kova's
// default for COOR IN (model.pdb), so that a model left out is seen as missing.
constexpr std::string_view cell = "36 40 44 90 90 90";
constexpr std::string_view symbol = "P212121";
constexpr std::string_view reflections = "p212121.hkl";
constexpr std::string_view centre = "0.13 0.21 0.32";
constexpr std::string_view model = "search_model.pdb";

constexpr std::string_view no_a = " SEARCH> *Fatal* No reflection file has been specified for Crystal A";
constexpr std::string_view no_b = " SEARCH> *Fatal* No reflection file has been specified for Crystal B";
constexpr std::string_view no_model = " ATMINP> *Fatal* Error opening input atomic coordinate file model.pdb";
constexpr std::string_view zu_no_fobs = " CHEKIN> *Fatal* No reflection file available for the search";
constexpr std::string_view zu_no_model = " CHEKIN> *Warning* No information available for molecule # 1.";
constexpr std::string_view zu_no_searched = " CHEKIN> *Warning* No molecule with R flags. Search will not be done.";
constexpr std::string_view zu_nothing_to_pack =
    " PAKING> *Warning* No atoms for the Ca contact test and the sphere test is off (SIZE): no packing search";
constexpr std::string_view zu_no_rf = " RFTFUN> *Fatal* Error opening file containing RF information";
constexpr std::string_view finished = "Program finished successfully.";
constexpr std::string_view kova_finished = " KOVA  > Program finished successfully.";

const Change drop = Change::drop_line, twice = Change::repeat_line, no_name = Change::drop_name,
             fit = Change::fit;

const std::vector<Case> cases = {
    // kova: rotation functions
    {"kova_self", "AOBS", drop, no_a},
    {"kova_self", "AOBS", twice, no_a},
    {"kova_self_polar", "AOBS", drop, no_a},
    {"kova_cross", "AOBS", drop, no_a},
    {"kova_cross", "AOBS", twice, no_a},
    {"kova_cross", "BOBS", drop, no_b},
    {"kova_cross", "BOBS", twice, no_b},
    {"kova_locked", "AOBS", drop, no_a},
    {"kova_locked_cross", "AOBS", drop, no_a},
    {"kova_locked_cross", "BOBS", drop, no_b},
    {"kova_locked_cross", "BOBS", twice, no_b},
    // Without crystal A's data the fast function goes off: the direct search names the file.
    {"kova_fast_self", "AOBS", drop, no_a},
    {"kova_fast_self", "AOBS", twice, no_a},
    {"kova_fast_cross", "AOBS", drop, no_a},
    {"kova_fast_cross", "BOBS", drop, " FRFSUM> *Fatal* No reflection file has been specified for Crystal B"},
    {"kova_fast_cross", "BOBS", twice,
     " FRFSUM> *Fatal* No reflection file has been specified for Crystal B"},
    {"kova_fast_locked", "AOBS", drop, no_a},
    {"kova_loci", "AOBS", drop, no_a},
    {"kova_real_space", "AOBS", drop, " REALRF> *Fatal* No reflection file has been specified for Crystal A"},
    {"kova_real_space", "BOBS", drop, " REALRF> *Fatal* No reflection file has been specified for Crystal B"},
    {"kova_real_space", "BOBS", twice,
     " REALRF> *Fatal* No reflection file has been specified for Crystal B"},
    {"kova_crystal_c", "BOBS", drop, no_b},
    {"kova_crystal_c", "CXTA FOBS", drop,
     " SEARCH> *Fatal* No reflection file has been specified for Crystal C"},
    // kova: a map read back or imported; without its name the run is a self search without data.
    {"kova_peak_map", "PEAK", no_name, no_a},
    {"kova_pelo", "PELO", no_name, no_a},
    {"kova_pelo", "PELO", drop, no_a},
    // kova: peaks, evaluations and relations
    {"kova_pkfi", "AOBS", drop, no_a},
    {"kova_pkfi", "BOBS", drop, no_b},
    {"kova_locf", "AOBS", drop, " LOCFIT> *Fatal* No reflection file has been specified for Crystal A"},
    {"kova_locf", "AOBS", twice, " LOCFIT> *Fatal* No reflection file has been specified for Crystal A"},
    // Optional data: MATR and LOCR without data list the matrices and angles only; XCOR of an ANGL
    // list needs no data, and without crystal B's its self-rotation column is 0.
    {"kova_matr", "AOBS", drop, kova_finished, 0},
    {"kova_matr", "BOBS", drop, kova_finished, 0},
    {"kova_locr", "AOBS", drop, kova_finished, 0},
    {"kova_xcor", "AOBS", drop, kova_finished, 0},
    {"kova_xcor", "BOBS", drop, kova_finished, 0},
    // kova: translation along an axis, model tasks, plots
    {"kova_tfun1", "AOBS", drop, " TSERCH> *Fatal* No reflection file has been specified for Crystal A"},
    {"kova_tfun2", "AOBS", twice, " TSERCH> *Fatal* No reflection file has been specified for Crystal A"},
    {"kova_tfun3", "AOBS", drop, " TSERCH> *Fatal* No reflection file has been specified for Crystal A"},
    {"kova_p1pc", "AOBS", drop, no_a},
    {"kova_p1pc", "BOBS", twice, no_b},
    {"kova_p1pc", "COOR IN", drop, no_model},
    {"kova_gltf", "AOBS", drop, no_a},
    {"kova_gltf", "BOBS", drop, no_b},
    {"kova_gltf", "COOR IN", drop, no_model},
    {"kova_contour", "AOBS", drop, no_a},
    {"kova_graph", "AOBS", drop, no_a},
    // kova: AFIT and BFIT in place of the reflection files. They count the crystal's data as present
    // but give none: each task that computes from the data names the crystal whose file is missing,
    // the fast function as well. XCOR of an ANGL list reads crystal B's file itself and needs none.
    {"kova_self", "AOBS", fit, no_a},
    {"kova_self_polar", "AOBS", fit, no_a},
    {"kova_cross", "AOBS", fit, no_a},
    {"kova_cross", "BOBS", fit, no_b},
    {"kova_locked", "AOBS", fit, no_a},
    {"kova_locked_cross", "AOBS", fit, no_a},
    {"kova_locked_cross", "BOBS", fit, no_b},
    {"kova_locked_cross_coarse", "AOBS", fit, no_a},
    {"kova_locked_cross_coarse", "BOBS", fit, no_b},
    {"kova_fast_self", "AOBS", fit, " FRFSUM> *Fatal* No reflection file has been specified for Crystal A"},
    {"kova_fast_cross", "AOBS", fit, " FRFSUM> *Fatal* No reflection file has been specified for Crystal A"},
    {"kova_fast_cross", "BOBS", fit, " FRFSUM> *Fatal* No reflection file has been specified for Crystal B"},
    {"kova_fast_locked", "AOBS", fit, " FRFSUM> *Fatal* No reflection file has been specified for Crystal A"},
    {"kova_loci", "AOBS", fit, no_a},
    {"kova_real_space", "AOBS", fit, " REALRF> *Fatal* No reflection file has been specified for Crystal A"},
    {"kova_real_space", "BOBS", fit, " REALRF> *Fatal* No reflection file has been specified for Crystal B"},
    {"kova_crystal_c", "AOBS", fit, no_a},
    {"kova_crystal_c", "BOBS", fit, no_b},
    {"kova_map_write", "AOBS", fit, no_a},
    {"kova_map_write", "BOBS", fit, no_b},
    {"kova_pkfi", "AOBS", fit, no_a},
    {"kova_pkfi", "BOBS", fit, no_b},
    {"kova_locf", "AOBS", fit, " LOCFIT> *Fatal* No reflection file has been specified for Crystal A"},
    {"kova_matr", "AOBS", fit, " SHOWIT> *Fatal* No reflection file has been specified for Crystal A"},
    {"kova_matr", "BOBS", fit, " SHOWIT> *Fatal* No reflection file has been specified for Crystal B"},
    {"kova_locr", "AOBS", fit, " SHOWIT> *Fatal* No reflection file has been specified for Crystal A"},
    {"kova_xcor", "AOBS", fit, kova_finished, 0},
    {"kova_xcor", "BOBS", fit, kova_finished, 0},
    {"kova_tfun1", "AOBS", fit, " TSERCH> *Fatal* No reflection file has been specified for Crystal A"},
    {"kova_tfun2", "AOBS", fit, " TSERCH> *Fatal* No reflection file has been specified for Crystal A"},
    {"kova_tfun3", "AOBS", fit, " TSERCH> *Fatal* No reflection file has been specified for Crystal A"},
    {"kova_p1pc", "AOBS", fit, no_a},
    {"kova_p1pc", "BOBS", fit, no_b},
    {"kova_gltf", "AOBS", fit, no_a},
    {"kova_gltf", "BOBS", fit, no_b},
    {"kova_contour", "AOBS", fit, no_a},
    {"kova_graph", "AOBS", fit, no_a},
    // zu: grid and Fourier translation functions
    {"zu_f1f1", "FOBS", drop, zu_no_fobs},
    {"zu_f1f1", "COOR IN", drop, zu_no_model},
    {"zu_f1f1", "COOR FL", drop, zu_no_searched},
    {"zu_f2f2", "FOBS", drop, zu_no_fobs},
    {"zu_f2f2", "COOR IN", drop, zu_no_model},
    {"zu_fofc", "FOBS", drop, zu_no_fobs},
    {"zu_fofc", "COOR IN", drop, zu_no_model},
    {"zu_ioic", "FOBS", drop, zu_no_fobs},
    {"zu_ioic", "COOR IN", drop, zu_no_model},
    {"zu_popc", "FOBS", drop, zu_no_fobs},
    {"zu_popc", "COOR IN", drop, zu_no_model},
    {"zu_popc", "COOR FL", drop, zu_no_searched},
    {"zu_eoec", "FOBS", drop, zu_no_fobs},
    {"zu_eoec", "COOR IN", drop, zu_no_model},
    {"zu_ecec", "FOBS", drop, zu_no_fobs},
    {"zu_ecec", "COOR IN", drop, zu_no_model, 1, 2},
    {"zu_ecec", "COOR FL", drop, zu_no_searched, 1, 2},
    // Optional: the fixed molecule of ECEC left out is retired with a warning naming it, and the
    // POPC function runs instead, as ECEC does without a fixed molecule.
    {"zu_ecec", "COOR IN", drop, " CHEKIN> *Warning* No information available for molecule # 2.", 0},
    // zu: searches from rotation-function results, orientation fit
    {"zu_rfma", "FOBS", drop, zu_no_fobs},
    {"zu_rfma", "COOR IN", drop, zu_no_model},
    {"zu_rfma", "FUNC RFFI", drop, zu_no_rf},
    {"zu_rfma", "COOR FL", drop, zu_no_searched},
    {"zu_rfpe", "FOBS", drop, zu_no_fobs},
    {"zu_rfpe", "COOR IN", drop, zu_no_model},
    {"zu_rfpe", "FUNC RFFI", drop, zu_no_rf},
    {"zu_rfpc", "FOBS", drop, zu_no_fobs},
    {"zu_rfpc", "COOR IN", drop, zu_no_model},
    {"zu_rfpc", "FUNC RFFI", drop, zu_no_rf},
    {"zu_rotf", "FOBS", drop, zu_no_fobs},
    {"zu_rotf", "COOR IN", drop, zu_no_model},
    {"zu_rotf", "COOR FL", drop, zu_no_searched},
    // zu: structure factors (optional observations: the indices are generated), packing, contacts,
    // salt bridges, a map read back
    {"zu_sfca", "FOBS", drop, " CHEKIN> No reflection input for structure factor calculation.", 0},
    {"zu_sfca", "COOR IN", drop, " ZUMAIN> *Warning* No molecule with R or T flag carries information."},
    {"zu_sfca", "COOR FL", drop, " ZUMAIN> *Warning* No molecule with R or T flag carries information."},
    // The packing search of a molecule without atoms, or of none, tests its sphere alone and
    // prints that map; with the sphere test off as well it has nothing to test.
    {"zu_pack", "COOR IN", drop, " GTCART> *Warning* No atoms found in molecule with R flag", 0},
    {"zu_pack", "COOR FL", drop, " GTCART> *Warning* No atoms found in molecule with R flag", 0},
    {"zu_pack_contacts", "COOR IN", drop, zu_nothing_to_pack},
    {"zu_pack_contacts", "COOR FL", drop, zu_nothing_to_pack},
    {"zu_cont", "COOR IN", drop, " CONTCT> *Warning* No Ca atoms with T flags found"},
    {"zu_cont", "COOR FL", drop, " CONTCT> *Warning* No Ca atoms with T flags found"},
    {"zu_salt", "COOR IN", drop, " SLTBRG> *Warning* No atoms to test in molecule 1: no salt bridges listed"},
    // A conversion whose molecule is empty writes no file: the run has produced nothing.
    {"zu_convert", "COOR IN", drop, " ATMOUT> *Warning* Molecule #1 has no atoms: coordinate file model.wh not written"},
    // A run that asks for no task at all ends without a word.
    {"zu_peak_map", "PEAK", no_name, "", 0},
};

// Rows that fail today, "JOB/LINE" with what goes wrong. Such a row passes while it fails in any way
// and fails once it runs clean: then take it off this list.
struct ExpectedFailure {
    std::string_view row;
    std::string_view fault;
};
const std::vector<ExpectedFailure> expected_failures = {};

std::string row_name(const Case& c) {
    return std::string(c.job) + "/" + std::string(c.line);
}

void PrintTo(const Case& c, std::ostream* out) {
    *out << row_name(c);
}

/// The job text with the one change of the case made, or an empty text when its line is not found.
std::string changed_job(std::string job, const Case& c) {
    std::string key = "\n";
    key += c.line;
    std::size_t at = 0;
    for (int n = 0; n < c.occurrence; ++n) {
        at = job.find(key, n == 0 ? 0 : at + 1);
        if (at == std::string::npos) return {};
    }
    const std::size_t start = at + 1;
    const std::size_t end = job.find('\n', start) + 1;
    const std::string line = job.substr(start, end - start);
    switch (c.change) {
        case Change::drop_line:
            job.erase(start, end - start);
            break;
        case Change::repeat_line:
            job.insert(end, line);
            break;
        case Change::drop_name:
            job.replace(start, end - start, line.substr(0, line.find_last_of(' ')) + "\n");
            break;
        case Change::fit:
            job.replace(start, end - start, line.substr(0, 1) + "FIT\n");
            break;
    }
    return job;
}

/// Whether a line of `log` starts with `start`.
bool has_line(const std::string& log, std::string_view start) {
    for (std::size_t at = 0; at < log.size(); at = log.find('\n', at) + 1) {
        if (log.compare(at, start.size(), start) == 0) return true;
        if (log.find('\n', at) == std::string::npos) break;
    }
    return false;
}

/// The first Infinity, Inf or NaN that stands as a word of `text` (a value the format engine could
/// not write as a number), or an empty text.
std::string find_non_finite(const std::string& text) {
    const auto is_letter = [&text](std::size_t at) {
        return at < text.size() && std::isalpha(static_cast<unsigned char>(text[at]));
    };
    for (const std::string_view word : {"Infinity", "Inf", "NaN"}) {
        for (std::size_t at = text.find(word); at != std::string::npos; at = text.find(word, at + 1)) {
            if ((at == 0 || !is_letter(at - 1)) && !is_letter(at + word.size())) {
                const std::size_t start = text.rfind('\n', at) == std::string::npos ? 0 : text.rfind('\n', at) + 1;
                return text.substr(start, text.find('\n', at) - start);
            }
        }
    }
    return {};
}

/// Runs the case in `folder`; what went wrong, or an empty text.
std::string run_case(const Case& c, const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(CRYSTAL_TABLE_DATA)) {
        const fs::path name = entry.path().filename();
        if (name.extension() == ".py") continue;
        fs::copy_file(entry.path(), folder / (name == "model.pdb" ? fs::path(model) : name));
    }
    fs::copy_file(fs::path(MISSING_INPUT_DATA) / "PELOMAP", folder / "PELOMAP");
    const std::string name(c.job);
    fs::path source = fs::path(CRYSTAL_TABLE_JOBS) / (name + ".com");
    if (!fs::exists(source)) source = fs::path(MISSING_INPUT_DATA) / (name + ".com");
    std::string job = file_text(source);
    replace_all(job, "@CELL@", cell);
    replace_all(job, "@SYMBOL@", symbol);
    replace_all(job, "@HKL@", reflections);
    replace_all(job, "@CENTRE@", centre);
    replace_all(job, "model.pdb", model);
    job = changed_job(job, c);
    if (job.empty()) return "no line starts with " + std::string(c.line);
    std::ofstream(folder / "job.com") << job;

    const bool kova = name.rfind("kova_", 0) == 0;
    const auto run = run_program(kova ? KOVA_PROGRAM : ZU_PROGRAM, folder, folder / "job.com",
                                 folder / "job.log", folder / "job.err");
    const std::string log = file_text(folder / "job.log");
    const std::string errors = file_text(folder / "job.err");
    std::string problem;
    if (run.signalled) {
        problem = "ended by signal " + std::to_string(run.signal);
    } else if (run.status != c.status) {
        problem = "exit status " + std::to_string(run.status) + ", expected " + std::to_string(c.status);
    } else if (!c.message.empty() && !has_line(log, c.message)) {
        problem = "no line starting with: ";
        problem += c.message;
    } else if (c.status != 0 && log.find(finished) != std::string::npos) {
        problem = "a failed run that says: ";
        problem += finished;
    } else {
        // The listings, on the terminal and in the print file, show no value that is not a number.
        for (const std::string listing : {"job.log", kova ? "kova.prt" : "zu.prt"}) {
            if (!fs::exists(folder / listing)) continue;
            const std::string line = find_non_finite(file_text(folder / listing));
            if (!line.empty()) problem = listing + " holds a value that is not a number: " + line;
        }
    }
    if (problem.empty()) return {};
    return problem + "\n--- job.com\n" + job + "--- standard output (end)\n" +
           log.substr(log.size() > 2000 ? log.size() - 2000 : 0) + "--- standard error\n" + errors;
}

class MissingInputs : public testing::TestWithParam<Case> {};

TEST_P(MissingInputs, EndNamesWhatIsMissing) {
    const Case& c = GetParam();
    std::string pattern = (fs::temp_directory_path() / "missing_input_XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const fs::path folder = pattern;
    const std::string problem = run_case(c, folder);

    std::string_view known;
    for (const ExpectedFailure& failure : expected_failures)
        if (failure.row == row_name(c)) known = failure.fault;
    if (known.empty()) {
        EXPECT_EQ(problem, "") << "(run folder kept: " << folder.string() << ")";
    } else {
        EXPECT_NE(problem, "") << row_name(c) << " runs clean now (known fault: " << known
                               << "): take it off the expected failures";
    }
    if (!HasFailure()) fs::remove_all(folder);
}

std::string test_name(const testing::TestParamInfo<Case>& info) {
    std::string name = row_name(info.param);
    const char* changes[] = {"_dropped", "_twice", "_unnamed", "_fit"};
    name += changes[static_cast<int>(info.param.change)];
    if (info.param.occurrence > 1) name += std::to_string(info.param.occurrence);
    for (char& ch : name)
        if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Table, MissingInputs, testing::ValuesIn(cases), test_name);

// Every expected failure names a row of the table.
TEST(MissingInputsTable, ExpectedFailuresNameRows) {
    for (const ExpectedFailure& failure : expected_failures) {
        bool found = false;
        for (const Case& c : cases) found = found || row_name(c) == failure.row;
        EXPECT_TRUE(found) << failure.row;
    }
}

}  // namespace

// Line ends and NUL bytes in the inputs of kova and zu, run as whole programs. Each reader family
// (command lines, reflection files, coordinate files in every layout, refined models, RF peak
// files, difference and calculated-term files, PELO maps, map files) is given its input with lone
// carriage returns as line ends (files of old Mac tools) and with carriage returns, line feeds and
// both in turn: the run must give the terminal log, print file and status of the same input with
// line feeds. A NUL byte in a command line, an atom name or a record of any of those files is
// shown as "^@" and never written as a byte into the terminal log or the print file; a file name
// holding one opens nothing (the system would open the name up to the NUL): the usual message of
// a file that cannot be opened, and status 1. merido's rows are in merido_line_ends_test.cpp.
// Blank lines (empty, or blanks and tabs only) in every reflection file of kova and zu, at the end,
// in the middle and several in a row, with each kind of line end: the run must give the terminal
// log, print file and status of the same file without them. A file whose last line holds only
// blanks and tabs and no line end is refused by every reader in one wording, naming the line.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "program_runs.hpp"
#include "foundations/tests/support/line_ends.hpp"

namespace {

using test_support::with_line_ends;

namespace fs = std::filesystem;
using program_runs::file_text;
using program_runs::replace_all;
using program_runs::run_program;
using namespace std::string_literals;

enum class Program { kova, zu };

const char* path_of(Program program) {
    return program == Program::kova ? KOVA_PROGRAM : ZU_PROGRAM;
}

// The jobs: FILE stands for the file of the row.
const std::string kova_reflections =
    "ACEL 36 40 44 90 90 90\nASYM P212121\nAOBS FILE\nRESO 10 5\nRADI 18\n"
    "SLIM 1 0 40 10\nSLIM 2 0 40 10\nSLIM 3 0 40 10\nSTOP\n";
const std::string kova_intensities =
    "ACEL 36 40 44 90 90 90\nASYM P212121\nAOBS FILE\nAFOR H\nRESO 10 5\nRADI 18\n"
    "SLIM 1 0 40 10\nSLIM 2 0 40 10\nSLIM 3 0 40 10\nSTOP\n";
const std::string kova_pelo = "SLIM 1 0 40 10\nSLIM 2 0 40 10\nSLIM 3 0 40 10\nPELO FILE\nPEAK 3 10\nSTOP\n";
const std::string kova_model =
    "CROS T\nACEL 60 60 60 90 90 90\nASYM P1\nAOBS box.hkl\nAFOR (3I4, 2F8.2)\nBCEL 36 40 44 90 90 90\n"
    "BSYM P212121\nBOBS p212121.hkl\nBFOR (3I4, 2F8.2)\nRESO 10 5\nRADI 18\nSLIM 1 0 40 10\n"
    "SLIM 2 30 70 10\nSLIM 3 90 130 10\nPEAK 3 5\nCOOR IN FILE\nP1PC 1 1\nSTOP\n";
// A cross-rotation map written to cross.map, which kova's PEAK and zu's RFMA read.
const std::string kova_map_write =
    "CROS T\nACEL 60 60 60 90 90 90\nASYM P1\nAOBS box.hkl\nAFOR (3I4, 2F8.2)\nBCEL 36 40 44 90 90 90\n"
    "BSYM P212121\nBOBS p212121.hkl\nBFOR (3I4, 2F8.2)\nRESO 10 5\nRADI 18\nSLIM 1 0 40 10\n"
    "SLIM 2 30 70 10\nSLIM 3 90 130 10\nPEAK 3 10\nMAPF cross.map\nSTOP\n";
const std::string kova_peak_map = "PEAK 2 10 FILE\nSTOP\n";
const std::string zu_reflections =
    "CELL 36 40 44 90 90 90\nSYMM P212121\nRESO 10 5\nFOBS FILE\nCOOR FO PDB\nCOOR IN model.pdb\n"
    "COOR FL T\nFUNC SFCA\nSTOP\n";
const std::string zu_terms =
    "CELL 36 40 44 90 90 90\nSYMM P212121\nRESO 10 5\nFOBS p212121.hkl\nCOOR FC FILE (3I4, F8.2, 8X, F8.2)\n"
    "COOR FL T\nFUNC SFCA\nSTOP\n";
const std::string zu_search_head =
    "CELL 36 40 44 90 90 90\nSYMM P212121\nRESO 10 5\nFOBS p212121.hkl\nCOOR FO PDB\nCOOR IN model.pdb\n"
    "COOR FL R\n";
const std::string zu_refined_models = zu_search_head + "FUNC RFPC\nFUNC RFFI FILE\nSTOP\n";
const std::string zu_differences =
    zu_search_head + "FUNC RFPC\nFUNC RFFI model_turned.pdb\nFUNC DIFF FILE\nSTOP\n";
const std::string zu_peaks = zu_search_head + "FUNC RFPE\nFUNC RFFI FILE\nSTOP\n";
const std::string zu_rotation_map = zu_search_head + "FUNC RFMA 3.0 1.0 3\nFUNC RFFI FILE\nSTOP\n";
// A translation map written to tf.map, which zu's PEAK reads.
const std::string zu_map_write =
    "CELL 36 40 44 90 90 90\nSYMM P212121\nRESO 10 5\nFOBS p212121.hkl\nSIZE -1\nCOOR FO PDB\n"
    "COOR IN model.pdb\nCOOR RO 20 50 110\nCOOR FL R\nSLIM 1 0.05 0.25 0.1\nSLIM 2 0.1 0.3 0.1\n"
    "SLIM 3 0.2 0.4 0.1\nFUNC F1F1\nPEAK 1.0 5\nMAPF tf.map\nSTOP\n";
const std::string zu_peak_map = "PEAK 1.0 10 FILE\nSTOP\n";
std::string zu_coordinates(std::string_view layout) {
    return "CELL 36 40 44 90 90 90\nCOOR FO " + std::string(layout) + "\nCOOR IN FILE\nSTOP\n";
}

// Three atoms in each of zu's layouts besides PDB.
const std::string wh_atoms =
    "   ALA    1N      1.00000   2.00000   3.00000  20.00000\n"
    "   ALA    1CA     2.00000   3.00000   4.00000  20.00000\n"
    "   ALA    1C      3.00000   4.00000   5.00000  20.00000\n";
const std::string diamond_atoms =
    "    36.000    40.000    44.000    90.000    90.000    90.000\n"
    "Line ends\n"
    "Column Headers ... \n"
    "     1.000     2.000     3.000    20.000                         ALA   1   N   \n"
    "     2.000     3.000     4.000    20.000                         ALA   1   CA  \n"
    "     3.000     4.000     5.000    20.000                         ALA   1   C   \n";
const std::string user_two_records =
    "N   ALA    1\n     1.000     2.000     3.000    20.000\n"
    "CA  ALA    1\n     2.000     3.000     4.000    20.000\n"
    "C   ALA    1\n     3.000     4.000     5.000    20.000\n";

/// The text of `source`: a file of the crystal table's data or the missing-input table, a file
/// an earlier job of the row wrote in `folder`, or the text itself when it holds a line end.
std::string source_text(const std::string& source, const fs::path& folder) {
    if (source.find('\n') != std::string::npos) return source;
    if (source == "PELOMAP") return file_text(fs::path(MISSING_INPUT_DATA) / source);
    if (fs::exists(folder / source)) return file_text(folder / source);
    return file_text(fs::path(CRYSTAL_TABLE_DATA) / source);
}

/// A new folder holding the crystal table's data files.
fs::path new_folder(const std::string& stem) {
    std::string pattern = (fs::temp_directory_path() / (stem + "_XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return {};
    const fs::path folder = pattern;
    for (const char* name : {"p212121.hkl", "box.hkl", "model.pdb", "model_turned.pdb", "rf_peaks.txt"})
        fs::copy_file(fs::path(CRYSTAL_TABLE_DATA) / name, folder / name);
    return folder;
}

/// The terminal log, print file and status of a run.
struct Outcome {
    program_runs::Run run;
    std::string log;
    std::string listing;
};

/// Runs `job` (FILE replaced by `file`, its line feeds made `ending` as with_line_ends says) by
/// `program` in `folder`, with the print file job.prt.
Outcome run_job(Program program, const fs::path& folder, std::string job, const std::string& file,
                const std::string& ending = "\n") {
    job = "PRIN job.prt\n" + job;
    replace_all(job, "FILE", file);
    std::ofstream(folder / "job.com", std::ios::binary) << with_line_ends(job, ending);
    fs::remove(folder / "job.prt");
    Outcome outcome;
    outcome.run =
        run_program(path_of(program), folder, folder / "job.com", folder / "job.log", folder / "job.err");
    outcome.log = file_text(folder / "job.log");
    outcome.listing = file_text(folder / "job.prt");
    return outcome;
}

/// A listing with the date and time of its page titles (zu stamps them) blanked.
std::string without_dates(const std::string& text) {
    static const std::regex stamp("[0-9]{2}-[A-Z][a-z]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}");
    return std::regex_replace(text, stamp, "DATE");
}

/// `text` with its first occurrence of `what` replaced by `by`.
std::string replaced(std::string text, std::string_view what, std::string_view by) {
    const auto at = text.find(what);
    if (at != std::string::npos) text.replace(at, what.size(), by);
    return text;
}

std::string data(const char* name) {
    return file_text(fs::path(CRYSTAL_TABLE_DATA) / name);
}

struct EndsRow {
    std::string name;
    Program program;
    std::string job;
    std::string file;    // the file the job reads, named FILE in it; empty: the job's own line ends
    std::string source;  // its text (see source_text)
    std::string before;  // a job run first, with line feeds, by `before_program`: it writes the file
    Program before_program = Program::kova;
    std::string_view read;  // a line of the log or listing of the run that shows the file was read
};

void PrintTo(const EndsRow& row, std::ostream* out) {
    *out << row.name;
}

constexpr std::string_view kova_all_read = "      284 reflections total were read in";
constexpr std::string_view zu_all_read = "      284 reflections total were read in";
constexpr std::string_view three_read = "    3 atoms read in for molecule #1";

const std::vector<EndsRow> ends_rows = {
    {"kova_commands", Program::kova, replaced(kova_reflections, "FILE", "p212121.hkl"), "", "", "",
     Program::kova, kova_all_read},
    {"zu_commands", Program::zu, replaced(zu_reflections, "FILE", "p212121.hkl"), "", "", "", Program::kova,
     zu_all_read},
    {"kova_reflections", Program::kova, kova_reflections, "data.hkl", "p212121.hkl", "", Program::kova,
     kova_all_read},
    {"kova_intensities_after_three_headers", Program::kova, kova_intensities, "data.hkl",
     "Intensities\nof the crystal\nin P212121\n" + file_text(fs::path(CRYSTAL_TABLE_DATA) / "p212121.hkl"),
     "", Program::kova, kova_all_read},
    {"zu_reflections", Program::zu, zu_reflections, "data.hkl", "p212121.hkl", "", Program::kova,
     zu_all_read},
    {"kova_model", Program::kova, kova_model, "search.pdb", "model.pdb", "", Program::kova,
     "  248 atoms read in for model"},
    {"zu_pdb", Program::zu, zu_coordinates("PDB"), "in.pdb", "model.pdb", "", Program::kova,
     "  248 atoms read in for molecule #1"},
    {"zu_wh", Program::zu, zu_coordinates("WH"), "in.wh", wh_atoms, "", Program::kova, three_read},
    {"zu_diamond", Program::zu, zu_coordinates("DIA"), "in.dia", diamond_atoms, "", Program::kova,
     three_read},
    {"zu_user_two_records", Program::zu, zu_coordinates("USE (3A4/4F10.3)"), "in.xyz", user_two_records, "",
     Program::kova, three_read},
    {"zu_refined_models", Program::zu, zu_refined_models, "refined.pdb", "model_turned.pdb", "",
     Program::kova, " ZUMAIN> Program finished successfully."},
    {"zu_peaks", Program::zu, zu_peaks, "peaks.txt", "rf_peaks.txt", "", Program::kova,
     " RFPKIN> Number of RF peaks for TF   2"},
    {"zu_differences", Program::zu, zu_differences, "diff.dat", "p212121.hkl", "", Program::kova,
     " ZUMAIN> Program finished successfully."},
    {"zu_calculated_terms", Program::zu, zu_terms, "terms.fc", "p212121.hkl", "", Program::kova,
     "283 calculated structure factors kept for molecule # 1"},
    {"kova_pelo", Program::kova, kova_pelo, "pelo.map", "PELOMAP", "", Program::kova,
     "Maximum value of the map is"},
    {"kova_map", Program::kova, kova_peak_map, "cross.map", "cross.map", kova_map_write, Program::kova,
     " PKSEAR> Number of peaks found   1"},
    {"zu_rotation_map", Program::zu, zu_rotation_map, "cross.map", "cross.map", kova_map_write, Program::kova,
     " ZUMAIN> Program finished successfully."},
    {"zu_map", Program::zu, zu_peak_map, "tf.map", "tf.map", zu_map_write, Program::zu,
     " ZUMAIN> Program finished successfully."},
};

class LineEnds : public testing::TestWithParam<EndsRow> {};

// Regression: a lone carriage return was no line end, so a file of old Mac tools was one line: a
// 20-atom PDB file gave one atom, status 0; a reflection file one reflection and a fatal end that
// named no cause; a job one command line.
TEST_P(LineEnds, LoneCarriageReturnsAndMixedEndsReadAsLineFeeds) {
    const EndsRow& row = GetParam();
    const fs::path folder = new_folder("line_ends");
    ASSERT_FALSE(folder.empty());
    if (!row.before.empty()) {
        const Outcome made = run_job(row.before_program, folder, row.before, "");
        ASSERT_EQ(made.run.status, 0) << made.log;
    }
    const std::string text = row.file.empty() ? "" : source_text(row.source, folder);
    const auto write_file = [&](const std::string& ending) {
        if (!row.file.empty())
            std::ofstream(folder / row.file, std::ios::binary) << with_line_ends(text, ending);
    };
    write_file("\n");
    const Outcome lf = run_job(row.program, folder, row.job, row.file);
    ASSERT_FALSE(lf.run.signalled);
    ASSERT_NE((lf.log + lf.listing).find(row.read), std::string::npos) << "no " << row.read << " in\n"
                                                                       << lf.log;
    for (const std::string ending : {"\r", ""}) {
        SCOPED_TRACE(ending.empty() ? "mixed line ends" : "lone carriage returns");
        write_file(ending);
        const Outcome other = row.file.empty() ? run_job(row.program, folder, row.job, row.file, ending)
                                               : run_job(row.program, folder, row.job, row.file);
        EXPECT_FALSE(other.run.signalled);
        EXPECT_EQ(other.run.status, lf.run.status) << other.log;
        EXPECT_EQ(other.log, lf.log);
        EXPECT_EQ(without_dates(other.listing), without_dates(lf.listing));
    }
    if (!HasFailure()) fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(EveryReader, LineEnds, testing::ValuesIn(ends_rows),
                         [](const testing::TestParamInfo<EndsRow>& info) { return info.param.name; });

// Cross-rotation jobs whose crystal B, and crystal C, read FILE.
const std::string kova_crystal_b =
    "CROS T\nACEL 60 60 60 90 90 90\nASYM P1\nAOBS box.hkl\nAFOR (3I4, 2F8.2)\nBCEL 36 40 44 90 90 90\n"
    "BSYM P212121\nBOBS FILE\nBFOR (3I4, 2F8.2)\nRESO 10 5\nRADI 18\nSLIM 1 0 40 10\n"
    "SLIM 2 30 70 10\nSLIM 3 90 130 10\nPEAK 3 5\nSTOP\n";
const std::string kova_crystal_c =
    "CROS T\nACEL 60 60 60 90 90 90\nASYM P1\nAOBS box.hkl\nAFOR (3I4, 2F8.2)\nBCEL 36 40 44 90 90 90\n"
    "BSYM P212121\nBOBS p212121.hkl\nBFOR (3I4, 2F8.2)\nCXTA CELL 36 40 44 90 90 90\nCXTA SYMM P212121\n"
    "CXTA BTOC 0 0 0\nCXTA FOBS FILE\nRESO 10 5\nRADI 18\nSLIM 1 0 40 10\nSLIM 2 30 70 10\n"
    "SLIM 3 90 130 10\nPEAK 3 5\nSTOP\n";

/// The reflection files of kova and zu: each job reads p212121.hkl as FILE.
const std::vector<EndsRow> blank_rows = {
    {"kova_crystal_a", Program::kova, kova_reflections, "data.hkl", "p212121.hkl", "", Program::kova,
     kova_all_read},
    {"kova_crystal_b", Program::kova, kova_crystal_b, "data.hkl", "p212121.hkl", "", Program::kova,
     " BOBSIN> Number of B crystal reflections"},
    {"kova_crystal_c", Program::kova, kova_crystal_c, "data.hkl", "p212121.hkl", "", Program::kova,
     " COBSIN> Number of C crystal reflections"},
    {"zu_observed", Program::zu, zu_reflections, "data.hkl", "p212121.hkl", "", Program::kova, zu_all_read},
    {"zu_differences", Program::zu, zu_differences, "diff.dat", "p212121.hkl", "", Program::kova,
     " ZUMAIN> Program finished successfully."},
    {"zu_calculated_terms", Program::zu, zu_terms, "terms.fc", "p212121.hkl", "", Program::kova,
     "283 calculated structure factors kept for molecule # 1"},
};

/// `text` with `lines` put in before its line `at` (0-based; past its end: at the end).
std::string with_lines_before(const std::string& text, std::size_t at, const std::string& lines) {
    std::size_t position = 0;
    for (std::size_t line = 0; line < at && position < text.size(); ++line) {
        position = text.find('\n', position);
        position = position == std::string::npos ? text.size() : position + 1;
    }
    return text.substr(0, position) + lines + text.substr(position);
}

class BlankLines : public testing::TestWithParam<EndsRow> {};

// Regression: a blank line at the end of p212121.hkl made kova list "285 reflections total were
// read in" and one rejected for the resolution range (it read as 0 0 0), zu the same, and zu's
// file of calculated terms counted it too.
TEST_P(BlankLines, ArePassedOverInEveryReflectionFile) {
    const EndsRow& row = GetParam();
    const fs::path folder = new_folder("blank_lines");
    ASSERT_FALSE(folder.empty());
    const std::string text = source_text(row.source, folder);
    std::ofstream(folder / row.file, std::ios::binary) << text;
    const Outcome plain = run_job(row.program, folder, row.job, row.file);
    ASSERT_FALSE(plain.run.signalled);
    ASSERT_NE((plain.log + plain.listing).find(row.read), std::string::npos) << "no " << row.read << " in\n"
                                                                             << plain.log;
    struct Blanks {
        const char* name;
        std::string text;  // the file with line feeds
    };
    const Blanks variants[] = {
        {"one at the end", text + "\n"},
        {"one in the middle", with_lines_before(text, 100, "\n")},
        {"several in a row, and at the end", with_lines_before(text, 50, "\n\n\n") + "\n\n"},
        {"blanks only", with_lines_before(text, 7, "        \n") + "    \n"},
        {"blanks and a tab", with_lines_before(text, 20, " \t  \n") + "\t\n"},
        {"first", "\n  \n" + text},
    };
    for (const Blanks& blanks : variants) {
        for (const std::string ending : {"\n", "\r\n", "\r"}) {
            SCOPED_TRACE(std::string(blanks.name) + (ending == "\n" ? ", LF" : ending == "\r" ? ", CR" : ", CR LF"));
            std::ofstream(folder / row.file, std::ios::binary) << with_line_ends(blanks.text, ending);
            const Outcome other = run_job(row.program, folder, row.job, row.file);
            EXPECT_FALSE(other.run.signalled);
            EXPECT_EQ(other.run.status, plain.run.status) << other.log;
            EXPECT_EQ(other.log, plain.log);
            EXPECT_EQ(without_dates(other.listing), without_dates(plain.listing));
        }
    }
    if (!HasFailure()) fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(EveryReflectionFile, BlankLines, testing::ValuesIn(blank_rows),
                         [](const testing::TestParamInfo<EndsRow>& info) { return info.param.name; });

struct NulRow {
    std::string name;
    Program program;
    std::string job;     // FILE stands for `file`
    std::string file;    // a file the job reads, holding `text`; empty: none
    std::string text;    // its text (see source_text), with a NUL put in
    std::string before;  // a job run first, with line feeds, by the same program: it writes `source`
    int status;
    std::string shown;   // the log or the listing holds this, where the input held a NUL
    std::string absent;  // a file that must not be there after the run
    // In the file `before` wrote: this text, and the same with a NUL put in.
    std::string written = "";
    std::string written_with_nul = "";
    // The program of `before`, when not the row's.
    std::optional<Program> before_program = std::nullopt;
};

void PrintTo(const NulRow& row, std::ostream* out) {
    *out << row.name;
}

const std::vector<NulRow> nul_rows = {
    // NUL bytes in what is read: shown as "^@" wherever the log or the listing quotes it.
    {"kova_command_line", Program::kova,
     "TITL Cross\0rotation\n"s + replaced(kova_reflections, "FILE", "p212121.hkl"), "", "", "", 0,
     " PARSER> TITL Cross^@rotation", ""},
    {"zu_command_line", Program::zu,
     "TITL Cross\0rotation\n"s + replaced(zu_reflections, "FILE", "p212121.hkl"), "", "", "", 0,
     " PARSER> TITL Cross^@rotation", ""},
    // The listing of the first atoms read.
    {"zu_atom_name", Program::zu, zu_coordinates("PDB"), "in.pdb",
     replaced(data("model.pdb"), " N   PRO A   1", " N\0  PRO A   1"s), "", 0, "N^@  PRO 1", ""},
    // The reading errors that quote a field or a word.
    {"kova_reflection", Program::kova, kova_reflections, "data.hkl",
     replaced(data("p212121.hkl"), "   4   0   0  197.46",
              "   4   0   0  19\0"
              "7.46"s),
     "", 1, "F8.2, columns 13-20, \"  19^@7.4\" does not read as a real number", ""},
    {"zu_reflection", Program::zu, zu_reflections, "data.hkl",
     replaced(data("p212121.hkl"), "   4   0   0  197.46",
              "   4   0   0  19\0"
              "7.46"s),
     "", 1, "\"  19^@7.4\" does not read as a real number", ""},
    {"zu_peak_file", Program::zu, zu_peaks, "peaks.txt",
     replaced(data("rf_peaks.txt"), " 20.00  50.00 110.00",
              " 20.00  50.00 11\0"
              "0.00"s),
     "", 1, " RFPKIN> Record 5: angle 3, \"11^@0.00\", does not read as a number", ""},
    // A row of values of a map: the reading error names the record by its number, row and section.
    {"kova_map", Program::kova, kova_peak_map, "cross.map", "", kova_map_write, 1,
     " MAPINP> *Fatal* Error reading map file cross.map: a number does not read in record 33, in row 1 (of 5) of "
     "section 1 (of 5): \"     1-1^@0-999 189-999 568\"; mend the record or write the file again\n",
     "", "-130-999",
     "-1\0"
     "0-999"s},
    {"zu_map", Program::zu, zu_peak_map, "tf.map", "", zu_map_write, 1,
     " MAPINP> *Fatal* Error reading map file tf.map: a number does not read in record 32, in row 2 (of 3) of "
     "section 2 (of 3): \"     2 409 5^@6 377\"; mend the record or write the file again\n",
     "", "     2 409 586",
     "     2 409 5\0"
     "6"s},
    // zu's FUNC RFMA reading kova's map.
    {"zu_rotation_map", Program::zu, zu_rotation_map, "cross.map", "", kova_map_write, 1,
     " RFSTAT> *Fatal* Error reading map file cross.map: a number does not read in record 33, in row 1 (of 5) of "
     "section 1 (of 5): \"     1-1^@0-999 189-999 568\"; mend the record or write the file again\n",
     "", "-130-999",
     "-1\0"
     "0-999"s,
     Program::kova},
    // File names holding a NUL: the file the name starts with is there, and is neither read nor
    // replaced.
    {"kova_reflection_file_name", Program::kova, replaced(kova_reflections, "FILE", "p212121.hkl\0x"s), "",
     "", "", 1, "p212121.hkl^@x", ""},
    {"zu_reflection_file_name", Program::zu, replaced(zu_reflections, "FILE", "p212121.hkl\0x"s), "", "", "",
     1, "p212121.hkl^@x", ""},
    {"zu_coordinate_file_name", Program::zu, replaced(zu_coordinates("PDB"), "FILE", "model.pdb\0x"s), "", "",
     "", 1, "Cannot open coordinate file model.pdb^@x", ""},
    {"kova_model_file_name", Program::kova, replaced(kova_model, "FILE", "model.pdb\0x"s), "", "", "", 1,
     "model.pdb^@x", ""},
    {"kova_pelo_file_name", Program::kova, replaced(kova_pelo, "FILE", "PELOMAP\0x"s), "PELOMAP", "PELOMAP",
     "", 1, "PELOMAP^@x", ""},
    {"zu_peak_file_name", Program::zu, replaced(zu_peaks, "FILE", "rf_peaks.txt\0x"s), "", "", "", 1,
     "rf_peaks.txt^@x", ""},
    {"kova_map_file_name", Program::kova, replaced(kova_peak_map, "FILE", "cross.map\0x"s), "", "",
     kova_map_write, 1, "cross.map^@x", ""},
    {"zu_print_file_name", Program::zu, "PRIN zu.prt\0x\n"s + zu_reflections, "", "", "", 1, "zu.prt^@x",
     "zu.prt"},
    {"kova_map_output_name", Program::kova, replaced(kova_map_write, "MAPF cross.map", "MAPF out.map\0x"s),
     "", "", "", 1, " MAPOUT> *Warning* Error Opening map file : out.map^@x", "out.map"},
    {"kova_plot_file_name", Program::kova, replaced(kova_map_write, "MAPF cross.map", "CNTF out.ps\0x"s), "",
     "", "", 1, " CKCONT> *Fatal* Error Opening PostScript file out.ps^@x", "out.ps"},
    {"zu_structure_factor_output_name", Program::zu,
     replaced(replaced(zu_reflections, "FILE", "p212121.hkl"), "FUNC SFCA", "FUNC SFCA f.dat\0x"s), "", "",
     "", 1, " NEWOBS> *Fatal* Error opening file f.dat^@x", "f.dat"},
    {"zu_map_output_name", Program::zu, replaced(zu_map_write, "MAPF tf.map", "MAPF out.map\0x"s), "", "", "",
     1, " MAPOUT> *Warning* Error Opening file : out.map^@x", "out.map"},
    // A name whose last character is the NUL: it was dropped as a trailing blank, and the file
    // named up to it written or read, status 0.
    {"zu_structure_factor_output_name_ending_in_nul", Program::zu,
     replaced(replaced(zu_reflections, "FILE", "p212121.hkl"), "FUNC SFCA", "FUNC SFCA out\0"s), "", "", "",
     1, " NEWOBS> *Fatal* Error opening file out^@\n", "out"},
    {"zu_calculated_terms_name_ending_in_nul", Program::zu, replaced(zu_terms, "FILE", "terms.fc\0"s),
     "terms.fc", data("p212121.hkl"), "", 1,
     " SFREAD> *Fatal* Error opening molecule # 1 reflection file > terms.fc^@\n", ""},
    {"zu_coordinate_output_name", Program::zu,
     replaced(zu_coordinates("PDB"), "COOR IN FILE\n", "COOR IN model.pdb\nCOOR OU out.pdb\0x\n"s), "", "",
     "", 1, "Cannot open coordinate file out.pdb^@x", "out.pdb"},
};

class NulBytes : public testing::TestWithParam<NulRow> {};

// Regression: a NUL byte of an input was copied into the terminal log and the print file, and
// "COOR IN small_model.pdb<NUL>x" read small_model.pdb, status 0.
TEST_P(NulBytes, AreShownAndNameNoFile) {
    const NulRow& row = GetParam();
    const fs::path folder = new_folder("nul_bytes");
    ASSERT_FALSE(folder.empty());
    fs::copy_file(fs::path(MISSING_INPUT_DATA) / "PELOMAP", folder / "PELOMAP");
    if (!row.before.empty()) {
        const Outcome made = run_job(row.before_program.value_or(row.program), folder, row.before, "");
        ASSERT_EQ(made.run.status, 0) << made.log;
    }
    if (!row.file.empty() && !row.text.empty())
        std::ofstream(folder / row.file, std::ios::binary) << row.text;
    // The file a job wrote, with a NUL put in.
    if (!row.written.empty()) {
        const std::string text = file_text(folder / row.file);
        ASSERT_NE(text.find(row.written), std::string::npos) << row.written;
        std::ofstream(folder / row.file, std::ios::binary) << replaced(text, row.written, row.written_with_nul);
    }
    const Outcome outcome = run_job(row.program, folder, row.job, row.file);
    EXPECT_FALSE(outcome.run.signalled);
    EXPECT_EQ(outcome.run.status, row.status) << outcome.log;
    EXPECT_EQ(outcome.log.find('\0'), std::string::npos) << outcome.log;
    EXPECT_EQ(outcome.listing.find('\0'), std::string::npos) << outcome.listing;
    EXPECT_NE((outcome.log + outcome.listing).find(row.shown), std::string::npos)
        << "no " << row.shown << " in\n"
        << outcome.log;
    if (!row.absent.empty()) {
        EXPECT_FALSE(fs::exists(folder / row.absent)) << row.absent;
    }
    if (!HasFailure()) fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(EveryInput, NulBytes, testing::ValuesIn(nul_rows),
                         [](const testing::TestParamInfo<NulRow>& info) { return info.param.name; });

/// A reader of the tables above, given its file cut after `kept` lines (all of them: npos) and
/// ended by `white`, a line of blanks and tabs without a line end.
struct WhiteRow {
    std::string reader;  // the name of its row in ends_rows or blank_rows
    std::string white;
    std::size_t kept = std::string::npos;
    // A PDB reader warns and reads the atoms before the line (no PDB record begins with a blank);
    // every other reader ends the run.
    bool warned = false;
};

void PrintTo(const WhiteRow& row, std::ostream* out) {
    *out << row.reader;
}

const std::vector<WhiteRow> white_rows = {
    {"kova_reflections", "\t\t"},  // crystal A
    {"kova_crystal_b", " \t "},
    {"kova_crystal_c", "   "},
    {"zu_reflections", "\t"},  // FOBS
    {"zu_differences", "  "},
    {"zu_calculated_terms", " \t"},
    {"kova_model", "    ", std::string::npos, true},
    {"zu_pdb", "\t \t", std::string::npos, true},
    {"zu_wh", "   "},
    {"zu_diamond", "\t"},
    {"zu_user_two_records", "  "},
    {"zu_refined_models", " ", std::string::npos, true},
    {"zu_peaks", "\t\t"},
    {"kova_pelo", "   "},
    // Map files are read up to their last row: cut before a row of section 1.
    {"kova_map", " ", 32},
    {"zu_rotation_map", "\t", 32},
    {"zu_map", "  ", 23},
};

class WhiteSpaceLastLine : public testing::TestWithParam<WhiteRow> {};

// Regression: kova's and zu's reflection readers said of such a line "\"\t\t\" does not read as an
// integer; the file ends after column 2, inside the field", the map readers that the file ends
// inside a record without a line end, and the readers of atoms, PELO maps and RF peak files
// passed it over in silence: a file cut after the first blanks of a record read as whole.
TEST_P(WhiteSpaceLastLine, IsNamedInOneWordingByEveryReader) {
    const WhiteRow& white = GetParam();
    const EndsRow* found = nullptr;
    for (const auto* rows : {&blank_rows, &ends_rows})
        for (const EndsRow& row : *rows)
            if (found == nullptr && row.name == white.reader) found = &row;
    ASSERT_NE(found, nullptr) << white.reader;
    const EndsRow& row = *found;
    const fs::path folder = new_folder("white_space");
    ASSERT_FALSE(folder.empty());
    fs::copy_file(fs::path(MISSING_INPUT_DATA) / "PELOMAP", folder / "PELOMAP");
    if (!row.before.empty()) {
        const Outcome made = run_job(row.before_program, folder, row.before, "");
        ASSERT_EQ(made.run.status, 0) << made.log;
    }
    const std::string text = source_text(row.source, folder);
    std::size_t lines = 0;
    std::size_t at = 0;
    for (; lines < white.kept && at < text.size(); ++lines) at = text.find('\n', at) + 1;
    std::ofstream(folder / row.file, std::ios::binary) << text.substr(0, at) + white.white;
    const Outcome outcome = run_job(row.program, folder, row.job, row.file);
    EXPECT_FALSE(outcome.run.signalled);
    EXPECT_EQ(outcome.run.status, white.warned ? 0 : 1) << outcome.log;
    // The map readers say the row and section between the cause and the remedy.
    const std::string said = "Record " + std::to_string(lines + 1) +
                             ": the file ends in a line of white space (blanks or tabs) without a line end, likely a "
                             "cut";
    const std::string remedy = "; copy the file or write it again, or remove the line if the file is whole\n";
    const std::size_t at_said = outcome.log.find(said);
    EXPECT_NE(at_said, std::string::npos) << "no " << said << " in\n" << outcome.log;
    if (at_said != std::string::npos) {
        const std::string rest = outcome.log.substr(at_said + said.size());
        EXPECT_TRUE(rest.starts_with(remedy) || (rest.starts_with(", in ") &&
                                                 rest.find(remedy) < rest.find('\n')))
            << rest;
    }
    EXPECT_NE(outcome.log.find(row.file), std::string::npos) << outcome.log;
    if (white.warned) {
        EXPECT_NE(outcome.log.find("> *Warning* File " + row.file + ": " + said), std::string::npos)
            << outcome.log;
        EXPECT_NE((outcome.log + outcome.listing).find(row.read), std::string::npos) << outcome.log;
    } else {
        EXPECT_EQ(outcome.log.find("Program finished successfully."), std::string::npos) << outcome.log;
    }
    if (!HasFailure()) fs::remove_all(folder);
}

INSTANTIATE_TEST_SUITE_P(EveryReader, WhiteSpaceLastLine, testing::ValuesIn(white_rows),
                         [](const testing::TestParamInfo<WhiteRow>& info) { return info.param.reader; });

}  // namespace

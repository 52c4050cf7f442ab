// zu's files of supplied terms run whole: a FUNC DIFF file that gives no large term its difference
// coefficient ends the run (status 1, the file and the cause named) before any search; a
// coefficient or a COOR FC term given again (the same index, its Friedel mate or a symmetry
// equivalent) is said, and the first kept, so that the run computes what it computes from the file
// without the repeats.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "program_runs.hpp"

namespace {

namespace fs = std::filesystem;
using program_runs::file_text;
using program_runs::run_program;

/// The crystal table's P212121 crystal with its model: the difference search over the refined
/// model in place (FUNC RFPC), or the structure factors of a T molecule given as a COOR FC file.
/// FILE names the file of the row.
const std::string difference_job =
    "PRIN job.prt\nCELL 36 40 44 90 90 90\nSYMM P212121\nRESO 10 5\nFOBS p212121.hkl\nCOOR FO PDB\n"
    "COOR IN model.pdb\nCOOR FL R\nFUNC RFPC\nFUNC RFFI model_turned.pdb\nFUNC DIFF FILE\nSTOP\n";
const std::string terms_job =
    "PRIN job.prt\nCELL 36 40 44 90 90 90\nSYMM P212121\nRESO 10 5\nFOBS p212121.hkl\n"
    "COOR FC FILE (3I4, F8.2, 8X, F8.2)\nCOOR FL T\nFUNC SFCA\nSTOP\n";

/// The records of p212121.hkl ("   1   3   8  162.25    9.11  120.03") rewritten: the index
/// multiplied by `sign` (h by `h_sign` too), the amplitude by `scale`, the phase by `sign`.
std::string rewritten(const std::string& text, int sign, int h_sign, double scale) {
    std::istringstream in(text);
    std::string out, line;
    while (std::getline(in, line)) {
        int h = 0, k = 0, l = 0;
        double f = 0.0, sigma = 0.0, phase = 0.0;
        std::istringstream(line) >> h >> k >> l >> f >> sigma >> phase;
        char record[64];
        std::snprintf(record, sizeof record, "%4d%4d%4d%8.2f%8.2f%8.2f\n", sign * h_sign * h, sign * k,
                      sign * l, scale * f, sigma, sign * phase);
        out += record;
    }
    return out;
}

struct Case {
    const char* name;
    const std::string& job;
    std::string file;  // the text of the file FILE
    int status;
    std::vector<std::string> lines;  // lines the terminal log holds, in this order
    // For a run that ends normally: the file the run must equal, as if given without the repeats
    // (the same search table, or the same calculated structure factors).
    std::string reference = {};
};

const std::string observed = file_text(fs::path(CRYSTAL_TABLE_DATA) / "p212121.hkl");
const std::string no_coefficient = " DIFINP> No large term has a difference coefficient: ";
const std::string no_file =
    "give FUNC DIFF the file of the coefficients (h, k, l, coefficient), or leave FUNC DIFF out";
const std::string repeats =
    "      283 reflections repeat an equivalent read before: the first of each is kept";

const Case cases[] = {
    // Regression: each of the four ran the search to "Program finished successfully." with every
    // difference peak 0.00, the only trace "Number of reflections without difference coefficients".
    {"difference_file_empty", difference_job, "", 1,
     {" DIFINP> *Fatal* Difference coefficient file diff.dat is empty", no_coefficient + no_file,
      " PROGRAM ABORT"}},
    {"difference_file_of_blank_lines", difference_job, "\n  \n\t\n\n", 1,
     {" DIFINP> *Fatal* Difference coefficient file diff.dat holds only blank lines",
      no_coefficient + no_file, " PROGRAM ABORT"}},
    // d = 36 and 2.2 Angstrom, outside RESO 10 5.
    {"difference_records_beyond_reso", difference_job, "   1   0   0   10.00\n   0   0  20   20.00\n", 1,
     {" DIFINP> *Fatal* Every record of difference coefficient file diff.dat lies outside the resolution "
      "range 10.00 - 5.00 Angstroms",
      no_coefficient + "give the coefficients of the reflections within RESO", " PROGRAM ABORT"}},
    // (7, 0, 0) and (0, 0, 5), d = 5.1 and 8.8 Angstrom, are absent in P212121: no list entry.
    {"difference_indices_match_no_large_term", difference_job, "   7   0   0   10.00\n   0   0   5   20.00\n",
     1,
     {" DIFINP> *Fatal* No index of difference coefficient file diff.dat is that of a large term",
      " DIFINP>        2 coefficients lie within the resolution range; none is at a large term or an "
      "equivalent of one",
      " DIFINP> Give the coefficients of the FOBS reflections, indexed as in the FOBS file",
      " PROGRAM ABORT"}},
    // The same two, then again as themselves and as Friedel mates: the count within the range is
    // that of the coefficients, each once. Regression: it counted the records, 4.
    {"difference_indices_match_no_large_term_given_twice", difference_job,
     "   7   0   0   10.00\n   0   0   5   20.00\n  -7   0   0  -10.00\n   0   0   5   20.00\n", 1,
     {" DIFINP> *Warning*        2 reflections repeat an equivalent read before: the first of each is kept",
      " DIFINP> Number of difference coefficients skipped      2",
      " DIFINP> *Fatal* No index of difference coefficient file diff.dat is that of a large term",
      " DIFINP>        2 coefficients lie within the resolution range; none is at a large term or an "
      "equivalent of one",
      " PROGRAM ABORT"}},
    // The coefficients, then each again negated: under the same index, as its Friedel mate, as its
    // symmetry equivalent (-h, k, l). Regression: the last was kept without a word (a difference
    // peak of 3.80 for the solution, that of the negated copy; 4.91 with the coefficients once).
    {"difference_given_twice_same_index", difference_job, observed + rewritten(observed, 1, 1, -1.0), 0,
     {" DIFINP> *Warning*" + repeats}, observed},
    {"difference_given_twice_friedel_mate", difference_job, observed + rewritten(observed, -1, 1, -1.0), 0,
     {" DIFINP> *Warning*" + repeats}, observed},
    {"difference_given_twice_symmetry_equivalent", difference_job,
     observed + rewritten(observed, 1, -1, -1.0), 0, {" DIFINP> *Warning*" + repeats}, observed},
    // The calculated terms twice, as they stand and as Friedel mates of twice the amplitude.
    // Regression: "566 calculated structure factors kept" with no word of the repeats.
    {"calculated_terms_given_twice", terms_job, observed + observed, 0,
     {" SFREAD> *Warning*" + repeats, " SFREAD>    283 calculated structure factors kept for molecule # 1"},
     observed},
    {"calculated_terms_given_twice_friedel_mate", terms_job, observed + rewritten(observed, -1, 1, 2.0), 0,
     {" SFREAD> *Warning*" + repeats, " SFREAD>    283 calculated structure factors kept for molecule # 1"},
     observed},
};

struct Outcome {
    program_runs::Run run;
    std::string log;
    std::string listing;
    std::string terms;  // the calculated structure factors written (FUNC SFCA)
};

/// Runs `job` in a new folder with FILE named diff.dat (or terms.fc) holding `file`.
Outcome run_job(const std::string& job, const std::string& file, fs::path& folder) {
    std::string pattern = (fs::temp_directory_path() / "coefficient_files_XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) return {};
    folder = pattern;
    for (const char* name : {"p212121.hkl", "model.pdb", "model_turned.pdb"})
        fs::copy_file(fs::path(CRYSTAL_TABLE_DATA) / name, folder / name);
    const std::string name = &job == &terms_job ? "terms.fc" : "diff.dat";
    std::ofstream(folder / name, std::ios::binary) << file;
    std::string commands = job;
    program_runs::replace_all(commands, "FILE", name);
    std::ofstream(folder / "job.com") << commands;
    Outcome out;
    out.run = run_program(ZU_PROGRAM, folder, folder / "job.com", folder / "job.log", folder / "job.err");
    out.log = file_text(folder / "job.log");
    out.listing = file_text(folder / "job.prt");
    out.terms = file_text(folder / "fcalc.dat");
    return out;
}

/// The table of solutions of a search listing, from its heading to the first blank line after it.
std::string solutions(const std::string& listing) {
    const auto start = listing.find("T r a n s l a t i o n");
    if (start == std::string::npos) return {};
    return listing.substr(start, listing.find("\n\n", start) - start);
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class CoefficientFiles : public testing::TestWithParam<Case> {};

TEST_P(CoefficientFiles, NoCoefficientEndsTheRunAndRepeatsKeepTheFirst) {
    const Case& c = GetParam();
    fs::path folder;
    const Outcome out = run_job(c.job, c.file, folder);
    EXPECT_FALSE(out.run.signalled) << out.run.signal;
    EXPECT_EQ(out.run.status, c.status) << out.log;
    std::size_t at = 0;
    for (const std::string& line : c.lines) {
        const auto found = out.log.find("\n" + line + "\n", at);
        ASSERT_NE(found, std::string::npos)
            << "no line\n" << line << "\nafter the lines before it in\n" << out.log;
        at = found + line.size();
    }
    if (c.status != 0) {
        EXPECT_EQ(out.log.find("Program finished successfully."), std::string::npos) << out.log;
        // The run ends before the search: no orientation or model is read, no solution listed.
        EXPECT_EQ(out.log.find("RFPCTF>"), std::string::npos) << out.log;
        EXPECT_EQ(solutions(out.listing), "");
    } else {
        // The run with the repeats computes what it computes from the file without them.
        fs::path reference_folder;
        const Outcome reference = run_job(c.job, c.reference, reference_folder);
        EXPECT_EQ(reference.log.find(" reflections repeat an equivalent"), std::string::npos);
        if (&c.job == &terms_job) {
            EXPECT_FALSE(out.terms.empty());
            EXPECT_EQ(out.terms, reference.terms);
        } else {
            EXPECT_NE(solutions(out.listing), "");
            EXPECT_EQ(solutions(out.listing), solutions(reference.listing));
        }
        if (!HasFailure()) fs::remove_all(reference_folder);
    }
    if (!HasFailure()) fs::remove_all(folder);
}

std::string test_name(const testing::TestParamInfo<Case>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(Table, CoefficientFiles, testing::ValuesIn(cases), test_name);

}  // namespace

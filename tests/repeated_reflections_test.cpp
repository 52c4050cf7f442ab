// The table of reflection files that give their reflections more than once: each reader of
// observed data (kova's crystals A, B in both rotation functions and C, zu's FOBS) run as a whole
// program on the P3121 crystal with each reflection followed by its Friedel mate, the whole file
// given twice, and each reflection followed by a symmetry equivalent. A repeat is a rejection of
// its own in the reading summary, so every figure of the listing (the reflections available, the
// completeness, the large terms' share, the index box, the maps and scores) is that of the file
// without the repeats; only the counts of records read and rejected for the cut-offs double.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "program_runs.hpp"

namespace {

namespace fs = std::filesystem;
using program_runs::file_text;
using program_runs::replace_all;
using program_runs::Run;
using program_runs::run_program;

const char* const kova_a =
    "TITL Self-rotation function\nACEL 42 42 50 90 90 120\nASYM P3121\nAOBS @FILE@\nAFOR (3I4, 2F8.2)\n"
    "RESO 10 5\nRADI 18\nSLIM 1 0 180 30\nSLIM 2 0 180 30\nSLIM 3 0 180 30\nPEAK 3 10\nPRIN listing.prt\nSTOP\n";
const char* const kova_b =
    "TITL Cross-rotation function\nCROS T\nACEL 60 60 60 90 90 90\nASYM P1\nAOBS box.hkl\nAFOR (3I4, 2F8.2)\n"
    "BCEL 42 42 50 90 90 120\nBSYM P3121\nBOBS @FILE@\nBFOR (3I4, 2F8.2)\nRESO 10 5\nRADI 18\n"
    "SLIM 1 0 330 30\nSLIM 2 0 180 30\nSLIM 3 0 330 30\nPEAK 3 10\nPRIN listing.prt\nSTOP\n";
const char* const kova_fast_b =
    "TITL Fast cross-rotation function\nFAST T\nCROS T\nACEL 60 60 60 90 90 90\nASYM P1\nAOBS box.hkl\n"
    "AFOR (3I4, 2F8.2)\nBCEL 42 42 50 90 90 120\nBSYM P3121\nBOBS @FILE@\nBFOR (3I4, 2F8.2)\nRESO 10 5\n"
    "RADI 18\nSLIM 1 0 360 0\nSLIM 2 0 180 15\nSLIM 3 0 360 0\nPEAK 3 10\nPRIN listing.prt\nSTOP\n";
const char* const kova_c =
    "TITL Cross-rotation function times crystal C's\nCROS T\nACEL 60 60 60 90 90 90\nASYM P1\nAOBS box.hkl\n"
    "AFOR (3I4, 2F8.2)\nBCEL 42 42 50 90 90 120\nBSYM P3121\nBOBS p3121.hkl\nBFOR (3I4, 2F8.2)\n"
    "CXTA CELL 42 42 50 90 90 120\nCXTA SYMM P3121\nCXTA BTOC 0 0 0\nCXTA FOBS @FILE@\nRESO 10 5\nRADI 18\n"
    "SLIM 1 0 40 10\nSLIM 2 30 70 10\nSLIM 3 90 130 10\nPEAK 3 10\nPRIN listing.prt\nSTOP\n";
const char* const zu_fobs =
    "TITL Structure factors and agreement\nPRIN listing.prt\nCELL 42 42 50 90 90 120\nSYMM P3121\nRESO 10 5\n"
    "FOBS @FILE@\nCOOR FO PDB\nCOOR IN model.pdb\nCOOR RO 20 50 110\nCOOR CE 0.13 0.21 0.32 DF\nCOOR FL T\n"
    "FUNC SFCA fcalc.dat\nSTOP\n";

/// How the file gives each reflection again.
enum class Repeat { friedel_mates, whole_file_again, symmetry_equivalents };

struct Case {
    const char* name;
    bool kova;
    const char* job;
    Repeat repeat;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

const Case cases[] = {
    {"kova_a_friedel_mates", true, kova_a, Repeat::friedel_mates},
    {"kova_a_whole_file_again", true, kova_a, Repeat::whole_file_again},
    {"kova_a_symmetry_equivalents", true, kova_a, Repeat::symmetry_equivalents},
    {"kova_b_friedel_mates", true, kova_b, Repeat::friedel_mates},
    {"kova_b_whole_file_again", true, kova_b, Repeat::whole_file_again},
    {"kova_b_symmetry_equivalents", true, kova_b, Repeat::symmetry_equivalents},
    {"kova_fast_b_friedel_mates", true, kova_fast_b, Repeat::friedel_mates},
    {"kova_fast_b_whole_file_again", true, kova_fast_b, Repeat::whole_file_again},
    {"kova_fast_b_symmetry_equivalents", true, kova_fast_b, Repeat::symmetry_equivalents},
    {"kova_c_friedel_mates", true, kova_c, Repeat::friedel_mates},
    {"kova_c_whole_file_again", true, kova_c, Repeat::whole_file_again},
    {"kova_c_symmetry_equivalents", true, kova_c, Repeat::symmetry_equivalents},
    {"zu_fobs_friedel_mates", false, zu_fobs, Repeat::friedel_mates},
    {"zu_fobs_whole_file_again", false, zu_fobs, Repeat::whole_file_again},
    {"zu_fobs_symmetry_equivalents", false, zu_fobs, Repeat::symmetry_equivalents},
};

/// The lines of a text.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

/// A reflection record "hhhhkkkkllll" followed by the rest of its line, with other indices.
std::string with_indices(const std::string& record, int h, int k, int l) {
    char indices[16];
    std::snprintf(indices, sizeof indices, "%4d%4d%4d", h, k, l);
    return indices + record.substr(12);
}

/// The records of `original` with each reflection given again as `repeat` says. In P3121 the
/// equivalents of (h, k, l) include (k, -h-k, l) (the three-fold) and (k, h, -l) (the two-fold
/// along a + b); the records take them in turn.
std::string repeated(const std::string& original, Repeat repeat) {
    if (repeat == Repeat::whole_file_again) return original + original;
    std::string text;
    int n = 0;
    for (const std::string& record : lines_of(original)) {
        const int h = std::stoi(record.substr(0, 4)), k = std::stoi(record.substr(4, 4)),
                  l = std::stoi(record.substr(8, 4));
        text += record + "\n";
        if (repeat == Repeat::friedel_mates) {
            text += with_indices(record, -h, -k, -l) + "\n";
        } else {
            text +=
                (n++ % 2 == 0 ? with_indices(record, k, -h - k, l) : with_indices(record, k, h, -l)) + "\n";
        }
    }
    return text;
}

struct Listing {
    std::string print;
    std::string log;
};

/// Runs the case's job on `reflections` (written as the file the job reads) in a folder of its own.
Listing run_job(const Case& c, const std::string& reflections, const std::string& folder_name) {
    std::string pattern = (fs::temp_directory_path() / (folder_name + "_XXXXXX")).string();
    if (mkdtemp(pattern.data()) == nullptr) return {};
    const fs::path folder = pattern;
    for (const char* name : {"box.hkl", "p3121.hkl", "model.pdb"})
        fs::copy_file(fs::path(CRYSTAL_TABLE_DATA) / name, folder / name);
    std::ofstream(folder / "repeats.hkl") << reflections;
    std::string job = c.job;
    replace_all(job, "@FILE@", "repeats.hkl");
    std::ofstream(folder / "job.com") << job;
    const Run run = run_program(c.kova ? KOVA_PROGRAM : ZU_PROGRAM, folder, folder / "job.com",
                                folder / "job.log", folder / "job.err");
    Listing listing{file_text(folder / "listing.prt"), file_text(folder / "job.log")};
    EXPECT_FALSE(run.signalled);
    EXPECT_EQ(run.status, 0) << listing.log;
    fs::remove_all(folder);
    return listing;
}

/// The count that starts the line holding `words` in the reading summary of repeats.hkl, or -1.
long count_of(const std::string& listing, std::string_view words) {
    const std::size_t start = listing.find("-- repeats.hkl");
    const std::size_t end = listing.find("reflections are available for calculation", start);
    if (start == std::string::npos || end == std::string::npos) return -1;
    for (const std::string& line : lines_of(listing.substr(start, listing.find('\n', end) - start))) {
        if (line.find(words) != std::string::npos) return std::stol(line);
    }
    return -1;
}

/// The lines of a listing or log less the counts of records read and rejected for the cut-offs
/// or as repeats, less the terminal's warning of the repeats, and with the date and time that
/// head zu's pages (" 16-Dec-26 21:40:08") blanked.
std::string without_record_counts(const std::string& text) {
    static const std::regex stamp(R"(^ \d\d-[A-Z][a-z][a-z]-\d\d \d\d:\d\d:\d\d)");
    std::string kept;
    for (const std::string& line : lines_of(text)) {
        if (line.find("reflections total were read in") != std::string::npos ||
            line.find("reflections were rejected") != std::string::npos ||
            line.find("reflections repeat an equivalent read before") != std::string::npos)
            continue;
        kept += std::regex_replace(line, stamp, " DATE TIME") + "\n";
    }
    return kept;
}

class RepeatedReflections : public testing::TestWithParam<Case> {};

// Regression: 1CBS with each reflection's Friedel mate was said to be 100.0 % complete with twice
// its reflections available (92.7 % without the mates), and crystal B's large terms made half the
// share of the available data they make without them.
TEST_P(RepeatedReflections, CountOnceWhatTheRunUses) {
    const Case& c = GetParam();
    const std::string original = file_text(fs::path(CRYSTAL_TABLE_DATA) / "p3121.hkl");
    ASSERT_FALSE(original.empty());
    const Listing once = run_job(c, original, std::string("repeats_once_") + c.name);
    const Listing twice = run_job(c, repeated(original, c.repeat), std::string("repeats_twice_") + c.name);

    // Every reflection is given twice with the same amplitude: each repeat passes the cut-offs its
    // first passed, and is rejected as a repeat.
    const long available = count_of(once.print, "reflections are available for calculation");
    ASSERT_GT(available, 0) << once.print;
    EXPECT_EQ(count_of(twice.print, "reflections were rejected as repeats of a reflection read before"),
              available)
        << twice.print;
    EXPECT_EQ(count_of(once.print, "reflections were rejected as repeats"), -1);
    for (const std::string_view words :
         {"reflections total were read in", "rejected for being outside the resolution",
          "reflections were rejected for F(input) <"}) {
        EXPECT_EQ(count_of(twice.print, words), 2 * count_of(once.print, words)) << words;
    }
    EXPECT_EQ(without_record_counts(twice.print), without_record_counts(once.print));
    EXPECT_EQ(without_record_counts(twice.log), without_record_counts(once.log));
    EXPECT_NE(twice.log.find("reflections repeat an equivalent read before: the first of each is kept"),
              std::string::npos)
        << twice.log;
}

INSTANTIATE_TEST_SUITE_P(ObservedData, RepeatedReflections, testing::ValuesIn(cases),
                         [](const testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace

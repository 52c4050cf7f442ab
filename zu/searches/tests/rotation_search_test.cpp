// Tests of the translation searches driven by rotation-function results: whole searches on the
// P212121 crystal of one molecule whose answer is known by construction (ZYZ (20, 50, 110),
// T = (0.13, 0.21, 0.32)), on one and three threads. The files of refined models in a small
// crystal are in rotation_search_models_test.cpp, the parts in rotation_search_parts_test.cpp.
#include "zu/searches/rotation_search.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "zu/crystal/cells.hpp"
#include "zu/driver.hpp"
#include "zu/crystal/symmetry.hpp"
#include "zu/searches/tests/rotation_search_jobs.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::calpha_record;
using testing::fatal_lines;
using testing::run_job;
using testing::Session;

const std::filesystem::path data = ZU_TEST_DATA;

std::string in_working_folder(const std::string& name) {
    std::filesystem::copy_file(data / name, name, std::filesystem::copy_options::overwrite_existing);
    return name;
}

std::vector<std::string> peak_file_job() {
    std::ofstream("peaks.rf") << "EULER ZYZ\nSTOP\n80 30 200\n20 50 110\n150 100 10\n";
    return {"CELL 60 70 80",        "SYMM 19",          "RESO 10 4",    "FOBS " + in_working_folder("p212121_1mol.hkl"),
            "COOR FO PDB",          "COOR IN " + in_working_folder("p212121_1mol_model.pdb"),
            "COOR FL R",            "FUNC RFPE",        "FUNC RFFI peaks.rf", "STOP"};
}

std::string first_solution(const std::string& print) {
    const auto at = print.find("TF No.");
    if (at == std::string::npos) return "";
    const auto start = print.find('\n', at) + 1;
    return print.substr(start, print.find('\n', start) - start);
}

TEST(RotationSearch, PeakFileFindsTheTrueOrientationAtT) {
    Session run;
    ASSERT_EQ(run_job(run, peak_file_job()), 0) << run.log();
    const std::string row = first_solution(run.print_file());
    // Row 1: ZYZ (20, 50, 110) at (0.133, 0.213, 0.317), grid points nearest (0.13, 0.21, 0.32).
    EXPECT_EQ(row.rfind("                 1       20.000    50.000   110.000        0.133     0.213     0.317", 0), 0u)
        << row;
    EXPECT_NE(run.log().find(" RFPKIN> Number of RF peaks for TF   3\n"), std::string::npos);
    EXPECT_NE(run.log().find(" RFTFUN> Completed    3 RF angles\n"), std::string::npos);
}

/// The job of peak_file_job with another source of orientations.
std::vector<std::string> job_with(const std::string& source, const std::string& file) {
    std::vector<std::string> job = peak_file_job();
    job[job.size() - 3] = source;
    job[job.size() - 2] = "FUNC RFFI " + in_working_folder(file);
    return job;
}

TEST(RotationSearch, MapWithThreePlantedPeaks) {
    // rf_planted.map (make_rf_driven_inputs.py): 900 at the true angles, 700 and 650 at decoys,
    // a background of 0 to 59. Its statistics by rotation_map_statistics.py (numpy): average
    // 29.5085, deviation 17.0180, histogram bins 9 to 12 and 20: 10, 432, 410, 145, 3.
    Session run;
    ASSERT_EQ(run_job(run, job_with("FUNC RFMA 0.5 1.0 3", "rf_planted.map")), 0) << run.log();
    const std::string print = run.print_file();
    EXPECT_NE(print.find("          The average of the RF values     29.51\n"
                         "          The S.  D.  of the RF values     17.02\n"),
              std::string::npos);
    EXPECT_NE(print.find("          Number         0        0        0        0        0        0        0        0       10"
                         "      432\n"),
              std::string::npos);
    EXPECT_NE(print.find("          Number       410      145        0        0        0        0        0        0        0"
                         "        3\n"),
              std::string::npos);
    const std::string row = first_solution(print);
    EXPECT_EQ(row.rfind("                 1       20.000    50.000   110.000        0.133     0.213     0.317", 0), 0u)
        << row;
    EXPECT_EQ(row.substr(row.size() - 7), "      1") << row;  // orientation 1: the highest peak
}

TEST(RotationSearch, KovasOwnCrossRotationMap) {
    // kova's cross-rotation map of the model box against the crystal, 10-degree grid. Row 1 must be
    // the truth up to the crystal's symmetry, at the matching translation: the operators of
    // P212121 turn (R, T) into Rz(180) R = ZYZ (200, 50, 110) at (0.37, -0.21, 0.82), Ry(180) R =
    // ZYZ (340, 130, 290) at (-0.13, 0.71, 0.18) and Rx(180) R = ZYZ (160, 130, 290) at
    // (0.63, 0.29, -0.32); the origin shifts of 1/2 bring each into the searched half cell.
    Session run;
    ASSERT_EQ(run_job(run, job_with("FUNC RFMA 3.0 1.0 5", "kova_cross_p212121.map")), 0) << run.log();
    const std::string row = first_solution(run.print_file());
    const std::vector<std::string> equivalents = {
        "20.000    50.000   110.000        0.133     0.213     0.317",
        "200.000    50.000   110.000        0.367     0.287     0.317",
        "340.000   130.000   290.000        0.133     0.287     0.183",
        "160.000   130.000   290.000        0.367     0.213     0.183",
    };
    EXPECT_TRUE(std::any_of(equivalents.begin(), equivalents.end(),
                            [&](const std::string& e) { return row.find(e) != std::string::npos; }))
        << row;
}

TEST(RotationSearch, RefinedModelsTrueModelFirst) {
    // rf_models.pdb: a REMARK, a decoy model, then the true model already in place: its best
    // translation is the origin (grid point 1), and the decoy scores far lower.
    Session run;
    ASSERT_EQ(run_job(run, job_with("FUNC RFPC", "rf_models.pdb")), 0) << run.log();
    const std::string print = run.print_file();
    const std::string row = first_solution(print);
    EXPECT_EQ(row.rfind("                 1    2        0.000     0.000     0.000", 0), 0u) << row;
    EXPECT_NE(print.find("          Total number of solutions found   2\n"), std::string::npos);
    EXPECT_NE(print.find("PC-refined atomic models have been supplied"), std::string::npos);
}

/// A stretch of columns of a listing line and the text in it.
struct ColumnSpan {
    std::size_t first = 0, last = 0;
    std::string text;
};

/// The stretches of `line` separated by at least `gap` blanks.
std::vector<ColumnSpan> column_spans(const std::string& line, std::size_t gap) {
    std::vector<ColumnSpan> spans;
    std::size_t at = line.find_first_not_of(' ');
    while (at != std::string::npos) {
        std::size_t end = at;
        while (end < line.size()) {
            const std::size_t blank = line.find(' ', end);
            if (blank == std::string::npos) {
                end = line.size();
                break;
            }
            const std::size_t next = line.find_first_not_of(' ', blank);
            end = blank;
            if (next == std::string::npos || next - blank >= gap) break;
            end = next;
        }
        spans.push_back({at, end - 1, line.substr(at, end - at)});
        at = line.find_first_not_of(' ', end);
    }
    return spans;
}

// Every number of a solution row stands under its own heading and under no other: the headings
// (separated by two blanks or more) and the row's fields pair up in order. Regression: the
// refined-model table had no "Diff." heading, so every number after R stood under the next one.
TEST(RotationSearch, SolutionTableHeadingsStandOverTheirNumbers) {
    const std::string rotation = "R o t a t i o n", translation = "T r a n s l a t i o n";
    struct Case {
        std::string what;
        std::vector<std::string> job;
        std::vector<std::string> headings;  // of each field of a row, in order
    };
    const Case cases[] = {
        {"peak file",
         peak_file_job(),
         {"No.", rotation, rotation, rotation, translation, translation, translation, "C.C.", "R", "Diff.",
          "Contact", "TF No.", "RF No."}},
        {"refined models",
         job_with("FUNC RFPC", "rf_models.pdb"),
         {"No.", "Mol.", translation, translation, translation, "C.C.", "R", "Diff.", "Contact", "TF No."}},
    };
    for (const Case& c : cases) {
        Session run;
        ASSERT_EQ(run_job(run, c.job), 0) << c.what << run.log();
        const std::string print = run.print_file();
        const auto heading_start = print.rfind('\n', print.find("TF No.")) + 1;
        std::istringstream table(print.substr(heading_start));
        std::string heading_line, row;
        std::getline(table, heading_line);
        const std::vector<ColumnSpan> headings = column_spans(heading_line, 2);
        std::vector<std::string> distinct;
        for (const std::string& h : c.headings)
            if (distinct.empty() || distinct.back() != h) distinct.push_back(h);
        ASSERT_EQ(headings.size(), distinct.size()) << c.what << ": " << heading_line;
        for (std::size_t k = 0; k < headings.size(); ++k) EXPECT_EQ(headings[k].text, distinct[k]) << c.what;
        int rows = 0;
        while (std::getline(table, row) && !row.empty()) {
            ++rows;
            const std::vector<ColumnSpan> fields = column_spans(row, 1);
            ASSERT_EQ(fields.size(), c.headings.size()) << c.what << ": " << row;
            // A field stands under no other heading; the fields of one heading (three angles)
            // together stand under it.
            const auto overlap = [](const ColumnSpan& a, const ColumnSpan& b) {
                return a.first <= b.last && b.first <= a.last;
            };
            for (std::size_t f = 0; f < fields.size(); ++f) {
                for (const ColumnSpan& h : headings) {
                    if (h.text != c.headings[f]) {
                        EXPECT_FALSE(overlap(fields[f], h))
                            << c.what << ": field " << f + 1 << " '" << fields[f].text << "' under '" << h.text
                            << "'\n" << heading_line << "\n" << row;
                    }
                }
            }
            for (const ColumnSpan& h : headings) {
                ColumnSpan group{std::string::npos, 0, h.text};
                for (std::size_t f = 0; f < fields.size(); ++f) {
                    if (c.headings[f] != h.text) continue;
                    group.first = std::min(group.first, fields[f].first);
                    group.last = std::max(group.last, fields[f].last);
                }
                EXPECT_TRUE(overlap(group, h)) << c.what << ": nothing under '" << h.text << "'\n"
                                               << heading_line << "\n" << row;
            }
        }
        EXPECT_GE(rows, 2) << c.what;
    }
}

TEST(RotationSearch, ExtraTranslationsNeverDisplaceAModelsRow) {
    // RFSA 3 T: the three best translations of each model enter the table; those of model 1 must
    // not take the row of model 2 (read later), nor the other way round.
    Session run;
    std::vector<std::string> job = job_with("FUNC RFPC", "rf_models.pdb");
    job.insert(job.end() - 1, "FUNC RFSA 3 T");
    ASSERT_EQ(run_job(run, job), 0) << run.log();
    const std::string print = run.print_file();
    EXPECT_NE(print.find("          Total number of solutions found   6\n"), std::string::npos) << print;
    std::istringstream rows(print.substr(print.find('\n', print.find("TF No.")) + 1));
    std::array<int, 3> per_model{};
    std::array<std::array<bool, 4>, 3> peaks{};
    for (int i = 0; i < 6; ++i) {
        std::string line;
        std::getline(rows, line);
        std::istringstream words(line);
        int number = 0, model = 0;
        words >> number >> model;
        ASSERT_TRUE(model == 1 || model == 2) << line;
        ++per_model[static_cast<std::size_t>(model)];
        const int tf = std::stoi(line.substr(line.size() - 9));
        ASSERT_TRUE(tf >= 1 && tf <= 3) << line;
        peaks[static_cast<std::size_t>(model)][static_cast<std::size_t>(tf)] = true;
    }
    EXPECT_EQ(per_model[1], 3);
    EXPECT_EQ(per_model[2], 3);
    for (const std::size_t model : {1u, 2u})
        for (const std::size_t tf : {1u, 2u, 3u}) EXPECT_TRUE(peaks[model][tf]) << model << " " << tf;
    EXPECT_EQ(first_solution(print).rfind("                 1    2        0.000     0.000     0.000", 0), 0u);
}

TEST(RotationSearch, GivenRotationCentreInEachCoordinateType) {
    // The model (centroid at the origin) turned about c = (0.25, 0.25, 0.25) instead: x' = R x +
    // (c - R c), so the crystal needs the translation T - (c - R c), in orthogonal Angstrom with R
    // and T of p212121_1mol_truth.txt, and it is found modulo the origin shifts of 1/2.
    const double r[3][3] = {{-0.52798176, -0.45061796, 0.71984631},
                            {0.80783035, -0.52798176, 0.26200263},
                            {0.26200263, 0.71984631, 0.64278761}};
    const double t[3] = {7.8, 14.7, 25.6}, c[3] = {15.0, 17.5, 20.0}, edge[3] = {60.0, 70.0, 80.0};
    std::array<double, 3> expected{};
    for (int i = 0; i < 3; ++i) {
        double rc = 0.0;
        for (int j = 0; j < 3; ++j) rc += r[i][j] * c[j];
        const double f = (t[i] - (c[i] - rc)) / edge[i];
        expected[static_cast<std::size_t>(i)] = f - 0.5 * std::floor(f / 0.5);
    }
    struct Case {
        const char* type;
        const char* centre;
        const char* line;  // the centre as given, when it is not in fractions
    };
    const Case cases[] = {
        {"DF", "0.25 0.25 0.25", ""},
        {"DA", "15 17.5 20", "          The rotation center in de-orthogonal Angstrom coordinates    15.000    17.500    20.000\n"},
        {"OA", "15 17.5 20", "          The rotation center in orthogonal Angstrom coordinates    15.000    17.500    20.000\n"},
    };
    for (const Case& k : cases) {
        Session run;
        std::vector<std::string> job = peak_file_job();
        std::ofstream("peaks.rf") << "STOP\n20 50 110\n";
        job.insert(job.end() - 1, std::string("COOR TY ") + k.type);
        job.insert(job.end() - 1, std::string("FUNC RFCE ") + k.centre);
        ASSERT_EQ(run_job(run, job), 0) << run.log();
        const std::string print = run.print_file();
        EXPECT_NE(print.find(std::string("          The atomic model will be rotated around a given position\n") + k.line +
                             "          The rotation center in fractional coordinates    0.2500    0.2500    0.2500\n"),
                  std::string::npos)
            << k.type << print;
        std::istringstream row(first_solution(print));
        double number = 0.0, a1 = 0.0, a2 = 0.0, a3 = 0.0;
        std::array<double, 3> found{};
        row >> number >> a1 >> a2 >> a3 >> found[0] >> found[1] >> found[2];
        for (std::size_t i = 0; i < 3; ++i) {
            double d = std::abs(found[i] - expected[i]);
            d = std::min(d, 0.5 - d);  // the origin shifts
            EXPECT_LT(d * edge[i], 1.0) << k.type << " axis " << i << ": " << found[i] << " for " << expected[i];
        }
    }
}

TEST(RotationSearch, SameListingOnOneAndThreeThreads) {
    // Also with the difference-map score (the observed amplitudes standing in for difference
    // coefficients), whose syntheses run side by side.
    for (const bool diff : {false, true}) {
        std::string listings[2];
        for (int i = 0; i < 2; ++i) {
            Session run;
            run.state.threads = i == 0 ? 1 : 3;
            std::vector<std::string> job = peak_file_job();
            if (diff) {
                job.insert(job.end() - 1, "FUNC DIFF p212121_1mol.hkl");
                job.insert(job.end() - 1, "FUNC RFSO 3");
            }
            ASSERT_EQ(run_job(run, job), 0);
            listings[i] = run.print_file() + run.log();
        }
        EXPECT_EQ(listings[0], listings[1]) << diff;
        EXPECT_EQ(listings[0].find("sorted on the difference map peak") != std::string::npos, diff);
    }
}

/// Writes `name`: `count` refined models, the decoy and the true model of rf_models.pdb in turn,
/// model m shifted by (m - 1) x (0.7, 0.3, -0.5) Angstrom so that each finds a translation of its
/// own; model `crowded` (0: none) is a block of 13 x 13 x 12 C-alpha atoms 5 Angstrom apart, more
/// than the packing test takes (its choice warns), 60 Angstrom wide along a like the cell, so that
/// its copy one cell along touches it and the packing test rejects every translation at once.
void write_refined_models(const std::string& name, int count, int crowded) {
    std::ifstream source(data / "rf_models.pdb");
    std::vector<std::vector<std::string>> models(1);
    std::string line;
    while (std::getline(source, line)) {
        if (line.rfind("ATOM", 0) == 0 || line.rfind("HETATM", 0) == 0) models.back().push_back(line);
        if (line.rfind("TER", 0) == 0 && !models.back().empty()) models.emplace_back();
    }
    if (models.back().empty()) models.pop_back();
    ASSERT_EQ(models.size(), 2u);
    std::ofstream file(name);
    file << "REMARK refined models\n";
    for (int m = 1; m <= count; ++m) {
        if (m == crowded) {
            int serial = 0;
            for (int i = 0; i < 13; ++i)
                for (int j = 0; j < 13; ++j)
                    for (int k = 0; k < 12; ++k) file << calpha_record(++serial, 5.0 * i, 5.0 * j, 5.0 * k) << "\n";
        } else {
            const double shift[3] = {0.7 * (m - 1), 0.3 * (m - 1), -0.5 * (m - 1)};
            for (const std::string& record : models[static_cast<std::size_t>((m - 1) % 2)]) {
                std::string shifted = record;
                for (int k = 0; k < 3; ++k) {
                    const std::size_t at = 30 + 8 * static_cast<std::size_t>(k);
                    char number[16];
                    std::snprintf(number, sizeof number, "%8.3f", std::stod(record.substr(at, 8)) + shift[k]);
                    shifted.replace(at, 8, number);
                }
                file << shifted << "\n";
            }
        }
        file << "TER\n";
    }
    file << "END\n";
}

TEST(RotationSearch, ManyOrientationsSideBySideGiveTheSameRunOnOneAndThreeThreads) {
    // Eight orientations: after the first, which fixes the grid, seven run side by side on three
    // threads. With the self-vector removal each rescales the values as read; with the difference
    // score and all peaks kept the extra rows merge in orientation order; in map mode (kova's map)
    // the rows enter in key order; a second search follows the first in the same run. Sixteen
    // refined models: after the first, fifteen read in file order by the workers, each model read
    // into atoms, placed and choosing its packing atoms on its worker, model 6 with a warning of
    // that choice.
    // Log, print file and the files the run leaves must all agree.
    enum class Source { peak_file, map, refined_models };
    struct Case {
        std::string name;
        std::vector<std::string> extra;
        Source source;
        std::string expected;  // a line the run must hold
    };
    const std::string eight = "Completed    8 RF angles";
    const std::string crowded = " RFCART> *Warning* Too many Ca atoms from R molecule, skipping...\n";
    const std::vector<Case> cases = {
        {"peak file", {}, Source::peak_file, eight},
        {"self vectors", {"FUNC SELF 0.5"}, Source::peak_file, eight},
        {"difference score, all peaks", {"FUNC DIFF p212121_1mol.hkl", "FUNC RFSO 3", "FUNC RFSA 3"}, Source::peak_file, eight},
        {"map", {}, Source::map, eight},
        // The second search starts on the run's own work spaces, which the first lent its workers.
        {"two searches in one run", {"FUNC RFPE", "FUNC RFFI peaks.rf"}, Source::peak_file, eight},
        {"refined models", {}, Source::refined_models, crowded},
        {"refined models, difference score, all peaks",
         {"FUNC DIFF p212121_1mol.hkl", "FUNC RFSO 3", "FUNC RFSA 3"}, Source::refined_models, crowded},
    };
    for (const Case& c : cases) {
        std::string runs[2];
        for (int i = 0; i < 2; ++i) {
            Session run;
            run.state.threads = i == 0 ? 1 : 3;
            std::vector<std::string> job =
                c.source == Source::map ? job_with("FUNC RFMA 2.0 1.0 8", "kova_cross_p212121.map") : peak_file_job();
            if (c.source == Source::peak_file) {
                std::ofstream("peaks.rf") << "EULER ZYZ\nSTOP\n80 30 200\n20 50 110\n150 100 10\n20 50 110\n"
                                             "10 40 100\n200 50 110\n30 60 120\n20 50 110\n";
            }
            if (c.source == Source::refined_models) {
                write_refined_models("models.pdb", 16, 6);
                job[2] = "RESO 10 6";
                job[job.size() - 3] = "FUNC RFPC";
                job[job.size() - 2] = "FUNC RFFI models.pdb";
            }
            for (const std::string& line : c.extra) job.insert(job.end() - 1, line);
            ASSERT_EQ(run_job(run, job), 0) << c.name << "\n" << run.log();
            runs[i] = run.print_file() + run.log();
            // The files the run wrote (the inputs excepted), in name order.
            std::vector<std::filesystem::path> written;
            for (const auto& entry : std::filesystem::directory_iterator(".")) {
                const std::string extension = entry.path().extension().string();
                if (entry.is_regular_file() && extension != ".rf" && extension != ".hkl" && extension != ".pdb" &&
                    extension != ".map")
                    written.push_back(entry.path());
            }
            std::sort(written.begin(), written.end());
            for (const auto& path : written) {
                const auto entry = std::filesystem::directory_entry(path);
                std::ifstream file(entry.path(), std::ios::binary);
                runs[i] += entry.path().filename().string() + ":" + std::string(std::istreambuf_iterator<char>(file), {});
            }
        }
        const auto differ = std::mismatch(runs[0].begin(), runs[0].end(), runs[1].begin(), runs[1].end());
        EXPECT_TRUE(runs[0] == runs[1]) << c.name << ": first difference at\n"
                                        << std::string(differ.first, runs[0].end()).substr(0, 400);
        EXPECT_NE(runs[0].find(c.expected), std::string::npos) << c.name;
    }
}

/// The records a search leaves for the rest of the run, as bytes: the reflection list and its
/// settings, the calculated pairs of the list's entries in the run's layout (fixed molecules, then
/// each operator's copy of the searched molecule), the coefficient list, the grid and B increase
/// of the transform, and the searched molecule's atoms.
std::string records_left(const State& state) {
    std::string bytes;
    const auto add = [&bytes](const void* data, std::size_t size) {
        bytes.append(static_cast<const char*>(data), size);
    };
    const obsdat& data = state.obsdat;
    add(&data.nref, sizeof data.nref);
    add(&data.term_limit, sizeof data.term_limit);
    add(data.hklmm.data(), sizeof data.hklmm);
    add(data.packed_index.data(), data.packed_index.size() * sizeof(int));
    add(data.values.data(), data.values.size() * sizeof data.values[0]);
    const auto entries = static_cast<std::size_t>(data.nref);
    const auto limit = static_cast<std::size_t>(data.term_limit);
    add(state.caldat.fixed.data(), entries * sizeof(CalculatedPair));
    for (std::size_t k = 0; k < static_cast<std::size_t>(state.spgcym.nsym); ++k)
        add(state.caldat.per_operator.data() + k * limit, entries * sizeof(CalculatedPair));
    bytes += std::to_string(state.caldat.fixed.size()) + " " + std::to_string(state.caldat.per_operator.size());
    add(state.tfrftf.coefficients.data(), state.tfrftf.coefficients.size() * sizeof(FourierCoefficient));
    const foundations::fft3do& grid = state.fft3do.grid;
    for (const int n : {grid.nx, grid.ny, grid.nz, grid.hmax, grid.kmax, grid.lmax}) add(&n, sizeof n);
    add(&state.corman.fftinc, sizeof state.corman.fftinc);
    for (const Molecule& molecule : state.atmdat.molecules)
        for (const Atom& atom : molecule.atoms) add(atom.xyz.data(), sizeof atom.xyz);
    return bytes;
}

TEST(RotationSearch, TheRunGoesOnFromTheSameRecordsOnOneAndThreeThreads) {
    // The workers search in stores of their own, sized to the reflection list; the records the
    // last orientation (or model) wrote come back into the run's own layout, whose storage limits
    // stay as they were: after the search the run holds what it holds after a search on one thread.
    for (const bool models : {false, true}) {
        std::string records[2];
        for (int i = 0; i < 2; ++i) {
            Session run;
            run.state.threads = i == 0 ? 1 : 3;
            std::vector<std::string> job = peak_file_job();
            std::ofstream("peaks.rf") << "EULER ZYZ\nSTOP\n80 30 200\n20 50 110\n150 100 10\n10 40 100\n"
                                         "200 50 110\n30 60 120\n";
            if (models) {
                write_refined_models("models.pdb", 9, 0);
                job[job.size() - 3] = "FUNC RFPC";
                job[job.size() - 2] = "FUNC RFFI models.pdb";
            }
            ASSERT_EQ(run_job(run, job), 0) << run.log();
            EXPECT_EQ(run.state.obsdat.term_limit, MAXRER / run.state.spgcym.nsym);
            EXPECT_EQ(run.state.caldat.per_operator.size(), static_cast<std::size_t>(MAXRER));
            records[i] = records_left(run.state);
        }
        EXPECT_TRUE(records[0] == records[1]) << (models ? "refined models" : "peak file");
    }
}

TEST(RotationSearch, SelfVectorRemovalStartsFromTheValuesAsRead) {
    // With a self weight every orientation removes its own self vectors from the intensities as
    // read: the same orientation listed twice gets the same scores.
    Session run;
    std::vector<std::string> job = peak_file_job();
    std::ofstream("peaks.rf") << "STOP\n20 50 110\n80 30 200\n20 50 110\n";
    job.insert(job.end() - 1, "FUNC SELF 0.5");
    job.insert(job.end() - 1, "FUNC RFSO 1");
    ASSERT_EQ(run_job(run, job), 0) << run.log();
    const std::string print = run.print_file();
    const auto table = print.find("TF No.");
    ASSERT_NE(table, std::string::npos);
    std::istringstream rows(print.substr(print.find('\n', table) + 1));
    std::string first, second;
    std::getline(rows, first);
    std::getline(rows, second);
    // Orientations 1 and 3 are the same and merged into one row (the earlier one).
    EXPECT_NE(first.find("20.000    50.000   110.000"), std::string::npos) << print;
    EXPECT_EQ(first.substr(first.size() - 7), "      1") << first;
    EXPECT_EQ(second.find("20.000    50.000   110.000"), std::string::npos) << second;
}

TEST(RotationSearch, ASelfWeightLeavesTheScoresOnTheObservedData) {
    // Regression: with FUNC SELF w > 0 every CC came out 0.00 (the scores read the intensities
    // left by the self-vector removal), and SELF 1.0 ended with " SCALFO> *Fatal* The sum of the
    // observed intensities is zero" for a negative sum. The true orientation (polar XYK angles of
    // the crystal's copy) among a decoy stays in row 1 at its place with the CC of the run
    // without a weight.
    std::vector<std::string> baseline;
    for (const char* weight : {"", "0.5", "1.0"}) {
        SCOPED_TRACE(std::string("SELF ") + weight);
        Session run;
        std::vector<std::string> job = peak_file_job();
        std::ofstream("peaks.rf") << "POLAR XYK\nSANGLE P\nSTOP\n40.0 100.0 60.0\n289.9922 71.1248 134.958\n";
        if (*weight != '\0') job.insert(job.end() - 1, std::string("FUNC SELF ") + weight);
        ASSERT_EQ(run_job(run, job), 0) << run.log();
        std::istringstream row(first_solution(run.print_file()));
        const std::vector<std::string> fields{std::istream_iterator<std::string>(row), std::istream_iterator<std::string>()};
        ASSERT_EQ(fields.size(), 13u) << run.print_file();
        EXPECT_EQ(std::vector<std::string>(fields.begin() + 1, fields.begin() + 7),
                  (std::vector<std::string>{"289.992", "71.125", "134.958", "0.133", "0.213", "0.317"}));
        EXPECT_GT(std::stod(fields[7]), 80.0);
        if (baseline.empty()) {
            baseline = fields;
        } else {
            EXPECT_EQ(fields[7], baseline[7]) << "CC";
            EXPECT_EQ(fields[8], baseline[8]) << "R";
        }
    }
}

TEST(RotationSearch, DirectSummationStartsEachOrientationAfresh) {
    // DIRE after the RF keyword: the structure factors of each orientation replace those of the
    // one before, so the true orientation scores the same whether it comes first or second.
    std::string rows[2];
    const char* files[2] = {"STOP\n20 50 110\n80 30 200\n", "STOP\n80 30 200\n20 50 110\n"};
    for (int i = 0; i < 2; ++i) {
        Session run;
        std::vector<std::string> job = peak_file_job();
        std::ofstream("peaks.rf") << files[i];
        job[2] = "RESO 10 6";
        job.insert(job.end() - 1, "DIRE T");
        ASSERT_EQ(run_job(run, job), 0) << run.log();
        const std::string row = first_solution(run.print_file());
        ASSERT_NE(row.find("20.000    50.000   110.000"), std::string::npos) << row;
        rows[i] = row.substr(0, row.size() - 7);  // all but the orientation number
    }
    EXPECT_EQ(rows[0], rows[1]);
}

TEST(RotationSearch, FileWithNothingToSearchIsNamedAndAFailedRun) {
    // A peak file without orientations, or a refined-model file without an atom that reads,
    // leaves nothing to search: the file is named and the run ends with status 1, without the
    // success message and without a report. Regression: only "No TF peaks found" was said.
    struct Case {
        const char* task;
        const char* file_text;
        const char* message;
    };
    const Case cases[] = {
        {"FUNC RFPE", "EULER ZYZ\nSTOP\n", " RFTFUN> *Warning* The file peaks.rf holds no orientation: no search, no solution\n"},
        {"FUNC RFPC", "REMARK no model here\nATOM      1  HA  ALA A   1       1.000   2.000   3.000  1.00 20.00\n",
         " RFTFUN> *Warning* The file peaks.rf holds no refined model: no search, no solution\n"},
        {"FUNC RFPC", "", " RFTFUN> *Warning* The file peaks.rf holds no refined model: no search, no solution\n"},
    };
    for (const Case& c : cases) {
        Session run;
        std::vector<std::string> job = peak_file_job();
        std::ofstream("peaks.rf") << c.file_text;
        job[job.size() - 3] = c.task;
        ASSERT_EQ(run_job(run, job), 1) << c.task << "\n" << run.log();
        EXPECT_NE(run.log().find(c.message), std::string::npos) << run.log();
        EXPECT_EQ(run.log().find("No TF peaks found"), std::string::npos) << run.log();
        EXPECT_EQ(run.log().find("Program finished successfully"), std::string::npos) << run.log();
        EXPECT_EQ(run.print_file().find("Translation search results"), std::string::npos);
    }
}

TEST(RotationSearch, FilesThatDoNotOpenOrHoldNoRMolecule) {
    Session run;
    std::vector<std::string> job = peak_file_job();
    job[job.size() - 2] = "FUNC RFFI missing.rf";
    EXPECT_EQ(run_job(run, job), 1);
    // The file is named, and the run ends as every fatal end does.
    EXPECT_NE(run.log().find(" RFTFUN> *Fatal* Error opening file containing RF information missing.rf\n"
                             " PROGRAM ABORT\n"),
              std::string::npos)
        << run.log();

    Session unfinished;
    job = peak_file_job();
    std::ofstream("peaks.rf") << "EULER ZYZ\n20 50 110\n";
    EXPECT_EQ(run_job(unfinished, job), 1);
    EXPECT_NE(unfinished.log().find(" RFPKIN> *Fatal* Error reading the RF peak file peaks.rf\n"
                                     " RFPKIN> The file has no STOP line: the orientations follow a line STOP that "
                                     "ends the header\n"),
              std::string::npos)
        << unfinished.log();

    // A searched molecule without atoms (every atom a hydrogen) is left out by the input check.
    Session no_model;
    job = peak_file_job();
    std::ofstream("hydrogens.pdb")
        << "ATOM      1  H   ALA A   1      10.000  11.000  12.000  1.00 20.00           H\n";
    job[5] = "COOR IN hydrogens.pdb";
    EXPECT_EQ(run_job(no_model, job), 1);
    EXPECT_NE(no_model.log().find("No molecule with R flags. Search will not be done."), std::string::npos)
        << no_model.log();
}

}  // namespace
}  // namespace zu

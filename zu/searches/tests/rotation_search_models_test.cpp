// Tests of the search of files of refined models (FUNC RFPC) in a small P212121 crystal with
// six-atom models, quick enough for a thousand of them: how a file's models begin and end, and
// that a run is the same on one and three threads whatever the file holds.
#include "zu/searches/rotation_search.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "zu/searches/tests/rotation_search_jobs.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::calpha_record;
using testing::run_job;
using testing::Session;

/// Writes small.hkl, the data of a small P212121 crystal (20 Angstrom cell, 10-5 Angstrom), and
/// small_model.pdb, the six-atom model searched in it (small_model(0)).
void write_small_crystal();

/// The six C-alpha records of small model m (each ended by a newline), m shifting it a little.
std::string small_model_records(int m) {
    std::string text;
    for (int a = 0; a < 6; ++a)
        text += calpha_record(a + 1, 2.0 + 1.5 * a + 0.01 * (m % 97), 3.0 + 0.7 * a, 4.0 + 0.02 * (m % 89) - 0.4 * a) + "\n";
    return text;
}

/// Small model m closed by TER.
std::string small_model(int m) { return small_model_records(m) + "TER\n"; }

void write_small_crystal() {
    std::ofstream hkl("small.hkl");
    for (int h = 0; h <= 4; ++h)
        for (int k = 0; k <= 4; ++k)
            for (int l = 0; l <= 4; ++l) {
                const int zeros = (h == 0) + (k == 0) + (l == 0);
                if (zeros == 3 || (zeros == 2 && (h + k + l) % 2 == 1) || h * h + k * k + l * l > 16) continue;
                char line[40];
                std::snprintf(line, sizeof line, "%4d%4d%4d%8.2f%8.2f", h, k, l,
                              100.0 + 37.0 * ((7 * h + 11 * k + 13 * l) % 17), 5.0);
                hkl << line << "\n";
            }
    std::ofstream("small_model.pdb") << small_model(0) << "END\n";
}

/// The RFPC search of models.pdb in the small crystal.
const std::vector<std::string> small_crystal_job = {
    "CELL 20 20 20", "SYMM 19",   "RESO 10 5", "FOBS small.hkl", "COOR FO PDB", "COOR IN small_model.pdb",
    "COOR FL R",     "FUNC RFPC", "FUNC RFFI models.pdb", "STOP"};

/// The models searched in a log: each writes its density-map line.
int count_searched(const std::string& text) {
    int count = 0;
    for (auto at = text.find(" FFTSUM> Number of grid points"); at != std::string::npos;
         at = text.find(" FFTSUM> Number of grid points", at + 1))
        ++count;
    return count;
}

TEST(RotationSearch, RefinedModelsFileEndsAlikeOnOneAndThreeThreads) {
    // The reader's end comes where a run on one thread has it, after the lines of the last model
    // searched, though the models before it were read ahead and searched side by side: the warning
    // after model 1000 (status 0), the fatal error of a model with too many atoms (status 1). A
    // small P212121 crystal (20 Angstrom cell, 10-5 Angstrom) with six-atom models keeps 1001
    // searches quick.
    write_small_crystal();
    struct Case {
        std::string name;
        int models;        // six-atom models in the file
        bool crowded;      // then a model with more atoms than allowed
        int status;
        std::string end;   // the reader's end message
    };
    const Case cases[] = {
        {"1001 models", 1001, false, 0,
         " RFPCTF> *Warning* More than 1000 models: the later models are not searched\n"},
        {"too many atoms", 7, true, 1,
         " RFPCTF> *Fatal* Number of atoms exceeded the maximum of 40000\n PROGRAM ABORT\n"},
    };
    for (const Case& c : cases) {
        {
            std::ofstream file("models.pdb");
            for (int m = 1; m <= c.models; ++m) file << small_model(m);
            if (c.crowded) {
                for (int a = 0; a <= max_model_atoms; ++a)
                    file << calpha_record(a + 1, 0.5 * (a % 40), 0.5 * (a / 40 % 40), 0.5 * (a / 1600)) << "\n";
                file << "TER\n";
            }
        }
        std::string runs[2], logs[2];
        for (int i = 0; i < 2; ++i) {
            Session run;
            run.state.threads = i == 0 ? 1 : 3;
            const int status = run_job(run, small_crystal_job);
            EXPECT_EQ(status, c.status) << c.name << "\n" << run.log();
            logs[i] = run.log();
            runs[i] = logs[i] + run.print_file();
        }
        const auto differ = std::mismatch(runs[0].begin(), runs[0].end(), runs[1].begin(), runs[1].end());
        EXPECT_TRUE(runs[0] == runs[1]) << c.name << ": first difference at\n"
                                        << std::string(differ.first, runs[0].end()).substr(0, 400);
        const auto end = logs[0].find(c.end);
        ASSERT_NE(end, std::string::npos) << c.name << "\n" << logs[0];
        // Every model searched writes its density-map line, all before the message on one thread.
        EXPECT_EQ(count_searched(logs[0].substr(0, end)), std::min(c.models, max_solutions)) << c.name;
        EXPECT_EQ(count_searched(logs[0].substr(end)), 0) << c.name;
    }
}

TEST(RotationSearch, RefinedModelsFilesOfEveryShapeGiveTheSameRunOnOneAndThreeThreads) {
    // On three threads the models after the first are read in file order by the workers that
    // search them; what a file holds between and inside its models changes nothing: a record
    // that does not read in the middle of a model is passed over, a model of hydrogens only is
    // no model (the next one takes its number), END and REMARK lines close models as TER does
    // and line ends may carry a carriage return, a file may hold fewer models than there are
    // threads (or a single one), and a model with too many atoms in the middle ends the run after
    // the lines of the models before it (those after it are never searched).
    write_small_crystal();
    const auto models = [](int first, int last) {
        std::string text;
        for (int m = first; m <= last; ++m) text += small_model(m);
        return text;
    };
    std::string crowded;
    for (int a = 0; a <= max_model_atoms; ++a)
        crowded += calpha_record(a + 1, 0.5 * (a % 40), 0.5 * (a / 40 % 40), 0.5 * (a / 1600)) + "\n";
    crowded += "TER\n";
    std::string bad_record = small_model_records(4);
    bad_record.insert(bad_record.find("ATOM      4"),
                      "ATOM      9  CA  ALA A   9       2.x00   3.000   4.000  1.00 20.00           C\n"
                      "ATOM  short CA  ALA A   9       2.000   3.000   4.000  1.00 20.00           C\n");
    // The same record opening model 4, where the reader reads each record until one holds an atom.
    std::string bad_first_record = small_model_records(4);
    bad_first_record.insert(0, "ATOM      9  CA  ALA A   9       2.x00   3.000   4.000  1.00 20.00           C\n");
    std::string cut_record = small_model_records(11);
    cut_record.insert(cut_record.find("ATOM      4"), "ATOM      9  CA  ALA A   9       2.000   3.0\n");
    std::string hydrogens;
    for (int a = 0; a < 6; ++a) {
        char line[100];
        std::snprintf(line, sizeof line, "ATOM  %5d  H   ALA A%4d    %8.3f%8.3f%8.3f  1.00 20.00           H\n",
                      a + 1, a + 1, 2.0 + a, 3.0, 4.0);
        hydrogens += line;
    }
    std::string remarks;
    for (int m = 1; m <= 5; ++m) {
        for (const char c : small_model_records(m)) {
            if (c == '\n') remarks += '\r';
            remarks += c;
        }
        remarks += "REMARK model ";
        remarks += std::to_string(m);
        remarks += " ends\r\n";
    }
    std::string ended_by_end;
    for (int m = 1; m <= 8; ++m) ended_by_end += small_model_records(m) + "END\n";
    struct Case {
        std::string name;
        std::string file;
        int status;
        int searched;     // models searched (density-map lines before the end message)
        std::string end;  // the end message (empty: none)
    };
    const std::string fatal = " RFPCTF> *Fatal* Number of atoms exceeded the maximum of 40000\n PROGRAM ABORT\n";
    const std::vector<Case> cases = {
        // ... and named at the end, the first of them in the file, however the models were shared out.
        {"a record that does not read inside model 4", models(1, 3) + bad_record + "TER\n" + models(5, 8), 0, 8,
         " RFPCTF> *Warning*     2 ATOM/HETATM lines with unreadable numbers were skipped\n"
         " RFPCTF> The first is record 25: its x coordinate: F8.3, columns 31-38, \"   2.x00\" does not read as a real number; mend them "
         "and read the file again to keep their atoms\n"},
        {"a record that does not read opening model 4", models(1, 3) + bad_first_record + "TER\n" + models(5, 8), 0,
         8,
         " RFPCTF> *Warning*     1 ATOM/HETATM lines with unreadable numbers were skipped\n"
         " RFPCTF> The first is record 22: its x coordinate: F8.3, columns 31-38, \"   2.x00\" does not read as a real number; mend it "
         "and read the file again to keep its atom\n"},
        {"a model of hydrogens only after model 3", models(1, 3) + hydrogens + "TER\n" + models(4, 8), 0, 8, ""},
        {"models closed by REMARK, lines ended by CR LF", "REMARK models\r\n" + remarks, 0, 5, ""},
        // END ends a PDB entry: eight files joined are eight models (regression: one).
        {"eight files joined, each closed by END", ended_by_end, 0, 8, ""},
        {"fewer models than threads", models(1, 2), 0, 2, ""},
        // The model that fixes the grid is the last: ended by TER, its end waits at the workers'
        // first place; ended by the end of the file, it ends before any worker starts.
        {"one model", models(1, 1), 0, 1, ""},
        {"one model ended by the end of the file", small_model_records(1), 0, 1, ""},
        {"too many atoms in model 5 of 8", models(1, 4) + crowded + models(6, 8), 1, 4, fatal},
        // Read by a worker after every worker has searched models of its own.
        {"too many atoms in model 11 of 14", models(1, 10) + crowded + models(12, 14), 1, 10, fatal},
        // A record without its whole coordinates ends the run in its model's turn.
        {"a record cut short in model 11 of 14", models(1, 10) + cut_record + "TER\n" + models(12, 14), 1, 10,
         " RFPCTF> *Fatal* Error reading coordinate file "},
    };
    for (const Case& c : cases) {
        std::ofstream("models.pdb", std::ios::binary) << c.file << "END\n";
        std::string runs[2], logs[2];
        for (int i = 0; i < 2; ++i) {
            Session run;
            run.state.threads = i == 0 ? 1 : 3;
            EXPECT_EQ(run_job(run, small_crystal_job), c.status) << c.name << "\n" << run.log();
            logs[i] = run.log();
            runs[i] = logs[i] + run.print_file();
        }
        const auto differ = std::mismatch(runs[0].begin(), runs[0].end(), runs[1].begin(), runs[1].end());
        EXPECT_TRUE(runs[0] == runs[1]) << c.name << ": first difference at\n"
                                        << std::string(differ.first, runs[0].end()).substr(0, 400);
        const auto end = c.end.empty() ? logs[0].size() : logs[0].find(c.end);
        ASSERT_NE(end, std::string::npos) << c.name << "\n" << logs[0];
        EXPECT_EQ(count_searched(logs[0].substr(0, end)), c.searched) << c.name;
        EXPECT_EQ(count_searched(logs[0].substr(end)), 0) << c.name;
    }
}

}  // namespace
}  // namespace zu

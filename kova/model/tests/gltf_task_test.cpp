// The whole locked translation task (GLTF) on a crystal built with a known pair of copies: found
// by transforms and by direct sums, the same on one and three threads, and its ends without a
// result.
#include "kova/model/locked_translation.hpp"
#include "kova/model/locked_translation_task.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <functional>
#include <map>
#include <numbers>
#include <optional>
#include <sstream>

#include "foundations/crystal/cell.hpp"
#include "kova/grids/fourier_grids.hpp"
#include "kova/setup/input_check.hpp"
#include "kova/records/reflection_files.hpp"
#include "kova/records/records.hpp"
#include "kova/tests/command_session.hpp"
#include "kova/tests/whole_run.hpp"

namespace kova {
namespace {

using test_support::Session;
using test_support::WholeRun;


/// The job of the crystal with a known pair of copies: a cross-rotation function over a small box
/// around the true orientation, then GLTF with the given options.
std::vector<std::string> twofold_job(const std::vector<std::string>& gltf) {
    std::vector<std::string> job{"TITL GLTF: two copies related by a two-fold in a P1 crystal",
                                 "CROS T",
                                 "ACEL 80 80 80 90 90 90",
                                 "ASYM P1",
                                 "AOBS @box.hkl",
                                 "AFOR (3I4, 2F8.2)",
                                 "BCEL 90 100 110 90 90 90",
                                 "BSYM P1",
                                 "BOBS @crystal.hkl",
                                 "BFOR (3I4, 2F8.2)",
                                 "RESO 10 4",
                                 "RADI 25",
                                 "EULE ZYZ",
                                 "LOCS 0.75 0.4330127 0.5 2 V",
                                 "SLIM 1 10 30 5",
                                 "SLIM 2 40 60 5",
                                 "SLIM 3 100 120 5",
                                 "PEAK 3 10",
                                 "COOR IN @model.pdb",
                                 "COOR OU @rigid.pdb"};
    job.insert(job.end(), gltf.begin(), gltf.end());
    job.push_back("STOP");
    return job;
}

/// The CA atoms of each chain of a PDB file up to its first TER, in order.
std::map<char, std::vector<Triple>> ca_atoms(const std::string& path) {
    std::map<char, std::vector<Triple>> chains;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line) && line != "TER") {
        if (line.rfind("ATOM", 0) != 0 || line.substr(12, 4) != " CA ") continue;
        chains[line[21]].push_back(
            {std::stof(line.substr(30, 8)), std::stof(line.substr(38, 8)), std::stof(line.substr(46, 8))});
    }
    return chains;
}

/// The CA r.m.s. deviation of the first peak's two copies from the true pair after one overall
/// translation, the copies taken in either order.
double pair_deviation(const std::string& written, const std::string& truth) {
    const auto found = ca_atoms(written);
    const auto real_pair = ca_atoms(truth);
    if (found.size() != 2 || real_pair.size() != 2) return 1e9;
    const std::vector<Triple>& a1 = found.begin()->second;
    const std::vector<Triple>& a2 = std::next(found.begin())->second;
    const std::vector<Triple>& b1 = real_pair.at('A');
    const std::vector<Triple>& b2 = real_pair.at('B');
    double best = 1e9;
    for (const bool swapped : {false, true}) {
        std::vector<Triple> a = swapped ? a2 : a1;
        a.insert(a.end(), (swapped ? a1 : a2).begin(), (swapped ? a1 : a2).end());
        std::vector<Triple> b = b1;
        b.insert(b.end(), b2.begin(), b2.end());
        if (a.size() != b.size()) return 1e9;
        std::array<double, 3> mean{};
        for (std::size_t i = 0; i < a.size(); ++i)
            for (std::size_t k = 0; k < 3; ++k) mean[k] += (a[i][k] - b[i][k]) / static_cast<double>(a.size());
        double sum = 0;
        for (std::size_t i = 0; i < a.size(); ++i)
            for (std::size_t k = 0; k < 3; ++k) sum += std::pow(a[i][k] - b[i][k] - mean[k], 2);
        best = std::min(best, std::sqrt(sum / static_cast<double>(a.size())));
    }
    return best;
}

std::string file_text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

/// `text` with every occurrence of `name` (in either case) replaced by "@".
std::string without_name(const std::string& text, const std::string& name) {
    std::string upper = name;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    std::string out;
    for (std::size_t at = 0; at < text.size();) {
        if (text.compare(at, name.size(), name) == 0 || text.compare(at, upper.size(), upper) == 0) {
            out += '@';
            at += name.size();
        } else {
            out += text[at++];
        }
    }
    return out;
}

struct TwofoldRun : WholeRun {
    explicit TwofoldRun(const std::vector<std::string>& gltf, int threads) {
        const auto data = test_support::kova_test_data();
        copy_in(data / "1cbs_model_p1box.hkl", "box.hkl");
        copy_in(data / "gltf_p1_twofold.hkl", "crystal.hkl");
        copy_in(data / "p212121_1mol_model.pdb", "model.pdb");
        run(twofold_job(gltf), threads);
    }
};

TEST(Pcgltf, FindsTheTruePairOfCopiesByTransformsTheSameOnOneAndThreeThreads) {
    const std::string truth = std::string(KOVA_TEST_DATA) + "/gltf_p1_twofold_truth.pdb";
    TwofoldRun one({"GLTF RFPE 1", "GLTF PACK T"}, 1);
    ASSERT_EQ(one.status, 0) << one.terminal.str();
    EXPECT_LT(pair_deviation(one.path("rigid.pdb"), truth), 1.5);
    TwofoldRun three({"GLTF RFPE 1", "GLTF PACK T"}, 3);
    EXPECT_EQ(three.status, 0);
    EXPECT_EQ(without_name(one.terminal.str(), one.folder.string()),
              without_name(three.terminal.str(), three.folder.string()));
    EXPECT_EQ(without_name(one.listing(), one.folder.string()), without_name(three.listing(), three.folder.string()));
    EXPECT_EQ(file_text(one.path("rigid.pdb")), file_text(three.path("rigid.pdb")));
    EXPECT_NE(one.terminal.str().find(" PCGLTF> The locked TF will be calculated by FFT"), std::string::npos);
}

TEST(Pcgltf, FindsTheTruePairOfCopiesByDirectSums) {
    const std::string truth = std::string(KOVA_TEST_DATA) + "/gltf_p1_twofold_truth.pdb";
    TwofoldRun direct({"GLTF RFPE 1", "GLTF DIRE T", "GLTF OUTP 1 2"}, 3);
    ASSERT_EQ(direct.status, 0) << direct.terminal.str();
    EXPECT_NE(direct.terminal.str().find(" PCGLTF> The locked TF will be calculated by direct summation"),
              std::string::npos);
    EXPECT_LT(pair_deviation(direct.path("rigid.pdb"), truth), 1.5);
    const std::string written = file_text(direct.path("rigid.pdb"));
    EXPECT_EQ(written.rfind("REMARK\nREMARK Atomic model after GLTF for RF peak #  1\nREMARK\n"
                            "REMARK Coordinates for locked TF peak #      1\n", 0),
              0u);
    EXPECT_NE(written.find("REMARK Coordinates for locked TF peak #      2\n"), std::string::npos);
    // Copy 2 of atom 1 has serial natom + 1 and the next chain letter.
    EXPECT_NE(written.find("ATOM   1092  N   PRO B   1"), std::string::npos);
}

TEST(Pcgltf, ARefinedModelFileThatDoesNotOpenEndsTheRun) {
    WholeRun run;
    const auto data = test_support::kova_test_data();
    run.copy_in(data / "1cbs_model_p1box.hkl", "box.hkl");
    run.copy_in(data / "gltf_p1_twofold.hkl", "crystal.hkl");
    run.copy_in(data / "p212121_1mol_model.pdb", "model.pdb");
    std::vector<std::string> job = twofold_job({"GLTF RFPE 1"});
    std::replace(job.begin(), job.end(), std::string("COOR OU @rigid.pdb"), std::string("COOR OU @none/rigid.pdb"));
    EXPECT_EQ(run.run(job), 1);
    const std::string expected = " PCGLTF> *Fatal* Error opening output coordinate file " + run.path("none/rigid.pdb");
    EXPECT_NE(run.terminal.str().find(expected + "\n Program Abort\n"), std::string::npos) << run.terminal.str();
}

// An atom 20000 A from the others: every orientation's copies hold a coordinate F8.3 cannot hold,
// so nothing is written and the run ends with status 1: no file is made, and an earlier one is
// left as it was. Regression: rigid.pdb was emptied, and the terminal said first that the copies
// are written to it.
TEST(Pcgltf, CopiesWithACoordinateTooWideForItsFieldAreNotWritten) {
    struct Case {
        std::string name;
        bool earlier;  // a rigid.pdb is there before the run
        std::string fate;
    };
    const Case cases[] = {{"no earlier file", false, "not made"}, {"an earlier file", true, "left as it was"}};
    const std::string earlier = "REMARK an earlier run's model\nTER\n";
    for (const Case& c : cases) {
        WholeRun run;
        const auto data = test_support::kova_test_data();
        run.copy_in(data / "1cbs_model_p1box.hkl", "box.hkl");
        run.copy_in(data / "gltf_p1_twofold.hkl", "crystal.hkl");
        run.copy_in(data / "p212121_1mol_model.pdb", "model.pdb");
        std::ofstream(run.path("model.pdb"), std::ios::app)
            << "HETATM 9999  O   HOH W   1    20000.00   0.000   0.000  1.00 30.00           O\n";
        if (c.earlier) std::ofstream(run.path("rigid.pdb")) << earlier;
        EXPECT_EQ(run.run(twofold_job({"GLTF RFPE 1"})), 1) << c.name;
        const std::string log = without_name(run.terminal.str(), run.folder.string());
        const std::size_t warning = log.find(" PCGLTF> *Warning* Atom 1092 (O HOH 1) of the model for RF peak #1: its ");
        ASSERT_NE(warning, std::string::npos) << log;
        EXPECT_EQ(log.substr(log.find('\n', warning) + 1),
                  " PCGLTF> The model is not written to file @/rigid.pdb\n"
                  " PCGLTF> The model file @/model.pdb places this atom far from the rest of the model: mend the "
                  "model file\n"
                  " PCGLTF> *Warning* No model is written: file @/rigid.pdb is " + c.fate + "\n")
            << c.name;
        EXPECT_EQ(log.find("are written to file"), std::string::npos) << c.name;
        EXPECT_EQ(std::filesystem::exists(run.path("rigid.pdb")), c.earlier) << c.name;
        if (c.earlier) {
            EXPECT_EQ(file_text(run.path("rigid.pdb")), earlier) << c.name;
        }
    }
}

// A box of the one position t = 0, inside the shell's inner radius: no orientation has a peak, so
// no model is written: no file is made, and an earlier one is left byte for byte. Regression: the
// terminal said the copies are written to rigid.pdb, which was replaced by a file of "No peaks
// found" remarks and no atom.
TEST(Pcgltf, NoPeakForAnyOrientationWritesNoModel) {
    struct Case {
        std::string name;
        std::optional<std::string> earlier;  // the rigid.pdb there before the run
        std::string fate;
    };
    const Case cases[] = {
        {"no earlier file", std::nullopt, "not made"},
        {"an earlier file", "REMARK an earlier run's model\nTER\n", "left as it was"},
        {"an earlier file of CR LF lines without a last line end", "REMARK earlier\r\nATOM\r\nTER",
         "left as it was"},
    };
    for (const Case& c : cases) {
        WholeRun run;
        const auto data = test_support::kova_test_data();
        run.copy_in(data / "1cbs_model_p1box.hkl", "box.hkl");
        run.copy_in(data / "gltf_p1_twofold.hkl", "crystal.hkl");
        run.copy_in(data / "p212121_1mol_model.pdb", "model.pdb");
        if (c.earlier) std::ofstream(run.path("rigid.pdb"), std::ios::binary) << *c.earlier;
        EXPECT_EQ(run.run(twofold_job(
                      {"GLTF RFPE 2", "GLTF SLIM 1 0 0 1", "GLTF SLIM 2 0 0 1", "GLTF SLIM 3 0 0 1"})),
                  1)
            << c.name;
        const std::string log = without_name(run.terminal.str(), run.folder.string());
        EXPECT_NE(log.find(" PCGLTF> *Warning* No locked TF peak for any orientation: no position found\n"
                           " PCGLTF> *Warning* No model is written: file @/rigid.pdb is " +
                           c.fate + "\n"),
                  std::string::npos)
            << c.name << "\n"
            << log;
        EXPECT_EQ(log.find("written to file"), std::string::npos) << c.name;
        EXPECT_EQ(log.find("Program finished successfully"), std::string::npos) << c.name;
        EXPECT_EQ(std::filesystem::exists(run.path("rigid.pdb")), c.earlier.has_value()) << c.name;
        if (c.earlier) {
            std::ifstream in(run.path("rigid.pdb"), std::ios::binary);
            std::ostringstream kept;
            kept << in.rdbuf();
            EXPECT_EQ(kept.str(), *c.earlier) << c.name;
        }
    }
}

TEST(Pcgltf, AfterASelfRotationFunctionWarnsAndEndsWithStatusOne) {
    WholeRun run;
    run.copy_in(test_support::kova_test_data() / "1cbs_model_p1box.hkl", "box.hkl");
    run.run({"TITL GLTF after a self-rotation function", "ACEL 80 80 80 90 90 90", "ASYM P1", "AOBS @box.hkl",
             "AFOR (3I4, 2F8.2)", "RESO 10 5", "RADI 20", "SANG P", "LOCS 0 0 180 2", "SLIM 1 0 0 5",
             "SLIM 2 0 10 5", "SLIM 3 180 180 5", "GLTF", "STOP"});
    EXPECT_EQ(run.status, 1) << run.terminal.str();
    const std::string log = run.terminal.str();
    EXPECT_NE(log.find(" PCGLTF> *Warning* GLTF follows a cross-rotation function search only: no GLTF calculation"),
              std::string::npos)
        << log;
    EXPECT_EQ(log.find("Program finished successfully"), std::string::npos);
}

}  // namespace
}  // namespace kova

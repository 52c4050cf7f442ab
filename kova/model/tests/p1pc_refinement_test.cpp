// P1PC: the refined orientations against the truth and an independent maximum, the listed values
// against an independent direct-sum Patterson correlation, the gradient against central
// differences, the step cap, the refined-model file, the thread count, and the runs that end
// without a refinement.
#include "kova/model/p1pc_refinement.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/numerics/rotation.hpp"
#include "foundations/text/fatal.hpp"
#include "foundations/text/text_fields.hpp"
#include "kova/driver.hpp"
#include "kova/grids/search_angles.hpp"
#include "kova/report/report.hpp"
#include "kova/tests/cross_rotation_setup.hpp"
#include "kova/tests/map_session.hpp"

namespace kova {
namespace {

namespace fs = std::filesystem;

const fs::path data_folder(KOVA_TEST_DATA);

std::string file_text(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

/// The commands of a cross-rotation function of the model's P1 box (crystal A) against crystal B,
/// RESO 10 4, RADI 25, followed by `tail`.
std::string cross_job(const std::string& b_cell, const std::string& b_file, const std::string& limits,
                      const std::string& tail) {
    return "TITL P1PC\nCROS T\nACEL 80 80 80 90 90 90\nASYM P1\nAOBS box.hkl\nAFOR (3I4, 2F8.2)\nBCEL " +
           b_cell + "\nBSYM P212121\nBOBS " + b_file + "\nBFOR (3I4, 2F8.2)\nRESO 10 4\nRADI 25\n" + limits +
           "COOR IN model.pdb\n" + tail + "STOP\n";
}

const std::string synthetic_job =
    cross_job("60 70 80 90 90 90", "p212121.hkl",
              "SLIM 1 0 355 10\nSLIM 2 0 180 10\nSLIM 3 0 355 10\nPEAK 3 10\n", "P1PC 3\n");
const std::string groups_job = cross_job("60 70 80 90 90 90", "p212121.hkl",
                                         "SLIM 1 10 30 5\nSLIM 2 40 60 5\nSLIM 3 100 120 5\nPEAK 3 5\n",
                                         "GROU 1 A/1 A/70\nGROU 2 A/71 A/137\nP1PC 1\n");
const std::string real_job =
    cross_job("45.65 47.56 77.61 90 90 90", "1cbs.hkl",
              "SLIM 1 60 90 5\nSLIM 2 65 90 5\nSLIM 3 170 195 5\nPEAK 3 5\n", "P1PC 1\n");

struct JobOutput {
    int status = -1;
    std::string terminal;
    std::string print;
    std::string models;
};

/// Runs a kova job in the test's working folder on copies of the test data; `earlier`, when
/// given, is a refined-model file there before the run.
JobOutput run_job(const std::string& commands, int threads = 3, const std::string& model_tail = "",
                  const std::optional<std::string>& earlier = std::nullopt) {
    const auto copy = [](const fs::path& from, const char* to) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    };
    copy(data_folder / "1cbs_model_p1box.hkl", "box.hkl");
    copy(data_folder / "p212121_1mol.hkl", "p212121.hkl");
    copy(data_folder / "p212121_1mol_model.pdb", "model.pdb");
    if (!model_tail.empty()) std::ofstream("model.pdb", std::ios::app) << model_tail;
    copy(fs::path(FOUNDATIONS_TEST_DATA) / "1cbs_fobs.hkl", "1cbs.hkl");
    fs::remove("rigid.pdb");
    if (earlier) std::ofstream("rigid.pdb", std::ios::binary) << *earlier;
    JobOutput out;
    std::ostringstream terminal;
    {
        State state(terminal, threads);
        std::istringstream input(commands);
        out.status = run_kova(state, input);
    }
    out.terminal = terminal.str();
    out.print = file_text("kova.prt");
    out.models = file_text("rigid.pdb");
    return out;
}

/// The numbers after `label` on each listing line holding it.
std::vector<std::vector<double>> listed(const std::string& text, const std::string& label) {
    std::vector<std::vector<double>> rows;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t at = line.find(label);
        if (at == std::string::npos) continue;
        std::string rest = line.substr(at + label.size());
        for (std::size_t word = rest.find("P1PC"); word != std::string::npos; word = rest.find("P1PC"))
            rest.replace(word, 4, "    ");
        for (char& c : rest)
            if (c == ',' || std::isalpha(static_cast<unsigned char>(c)) || c == '=' || c == '#') c = ' ';
        std::istringstream numbers(rest);
        std::vector<double> row;
        double v = 0;
        while (numbers >> v) row.push_back(v);
        rows.push_back(row);
    }
    return rows;
}

/// The independent reference of make_p1pc_fixture.py: "value JOB ROW a1 a2 a3 v" and
/// "maximum JOB a1 a2 a3 distance-to-truth".
struct Reference {
    std::map<std::string, std::array<double, 4>> values;
    std::map<std::string, std::array<double, 4>> maxima;
};

Reference read_reference() {
    Reference r;
    std::ifstream in(data_folder / "p1pc_reference.txt");
    std::string kind, job, row;
    while (in >> kind >> job) {
        std::array<double, 4> v{};
        if (kind == "value") {
            in >> row >> v[0] >> v[1] >> v[2] >> v[3];
            r.values[job + " " + row] = v;
        } else {
            in >> v[0] >> v[1] >> v[2] >> v[3];
            r.maxima[job] = v;
        }
    }
    return r;
}

foundations::Matrix3 zyz(double a1, double a2, double a3) {
    foundations::Matrix3 r{};
    real t1 = static_cast<real>(a1), t2 = static_cast<real>(a2), t3 = static_cast<real>(a3);
    foundations::euler1(t1, t2, t3, r);
    return r;
}

/// The angle (degrees) of the rotation taking r1 to r2, the least over r2's mates under the
/// two-folds of P212121 along x, y and z.
double distance_to_mates(const foundations::Matrix3& r1, const foundations::Matrix3& r2) {
    double best = 360;
    for (const std::array<int, 3> s :
         {std::array{1, 1, 1}, std::array{-1, -1, 1}, std::array{1, -1, -1}, std::array{-1, 1, -1}}) {
        double trace = 0;
        for (int i = 1; i <= 3; ++i)
            for (int k = 1; k <= 3; ++k)
                trace += foundations::at(r1, k, i) * s[static_cast<std::size_t>(k - 1)] *
                         foundations::at(r2, k, i);
        best = std::min(best, std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0)) * 180 / std::numbers::pi);
    }
    return best;
}

TEST(P1pcRefinement, RefinedOrientationIsNearTheTruthAndTheMaximumOfAnIndependentCorrelation) {
    // Truths from the synthetic cases' truth files: x_crystal = R x_model + T.
    const Reference reference = read_reference();
    const struct {
        const char* name;
        const std::string* commands;
        std::array<double, 3> truth;
    } jobs[] = {{"synthetic", &synthetic_job, {20, 50, 110}},
                {"groups", &groups_job, {20, 50, 110}},
                {"real", &real_job, {74.9147, 77.4789, 183.677}}};
    for (const auto& job : jobs) {
        const JobOutput out = run_job(*job.commands);
        ASSERT_EQ(out.status, 0) << job.name << out.terminal;
        const auto refined = listed(out.print, "The angles after overall refinement");
        ASSERT_FALSE(refined.empty()) << job.name;
        const auto& a = refined[0];
        const foundations::Matrix3 r = zyz(a[0], a[1], a[2]);
        EXPECT_LT(distance_to_mates(r, zyz(job.truth[0], job.truth[1], job.truth[2])), 1.0) << job.name;
        // The independent maximum (itself about 0.4 degrees off the truth in the synthetic case).
        const auto& m = reference.maxima.at(std::string(job.name) == "real" ? "real" : "synthetic");
        EXPECT_LT(distance_to_mates(r, zyz(m[0], m[1], m[2])), 0.3) << job.name;
    }
}

TEST(P1pcRefinement, ListedValuesAreTheDirectSumCorrelationScaledToThePeakOneStart) {
    const Reference reference = read_reference();
    const struct {
        const char* name;
        const std::string* commands;
    } jobs[] = {{"synthetic", &synthetic_job}, {"groups", &groups_job}, {"real", &real_job}};
    for (const auto& job : jobs) {
        const JobOutput out = run_job(*job.commands);
        ASSERT_EQ(out.status, 0) << job.name;
        const auto starts = listed(out.print, "The starting rotation angles are");
        const auto overall = listed(out.print, "The angles after overall refinement");
        ASSERT_EQ(starts.size(), overall.size());
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(starts[0][3], 1000.00) << job.name;
        for (std::size_t p = 0; p < starts.size(); ++p) {
            for (const auto& [row, values] :
                 {std::pair{"start", starts[p]}, std::pair{"overall", overall[p]}}) {
                const std::string key = std::string(job.name) + " " + row + std::to_string(p + 1);
                ASSERT_TRUE(reference.values.count(key)) << key;
                const auto& expected = reference.values.at(key);
                for (std::size_t k = 0; k < 3; ++k)
                    ASSERT_NEAR(values[k], expected[k], 0.05) << key << ": remake the fixture";
                EXPECT_NEAR(values[3], expected[3], 0.01 * expected[3]) << key;
            }
        }
        if (std::string(job.name) == "groups") {
            const auto group = listed(out.print, "P1PC after individual group refinement");
            ASSERT_EQ(group.size(), 1u);
            EXPECT_GE(group[0][0], overall[0][3]);
            EXPECT_NEAR(group[0][0], reference.values.at("groups group1")[3], 10.0);
            EXPECT_NE(out.terminal.find(" GTGRUP> Number of rigid groups 2\n"), std::string::npos);
            EXPECT_NE(out.terminal.find(" GTGRUP> Number of atoms in each group  553  538\n"),
                      std::string::npos);
        }
        for (const char* label : {"P1PC", "rotation ="}) {
            for (const auto& row : listed(out.print, label))
                for (const double v : row) EXPECT_TRUE(std::isfinite(v)) << job.name;
        }
    }
}

TEST(P1pcRefinement, EachPeakModelIsWrittenRotatedByItsRefinedAnglesAndTheOutputDoesNotDependOnThreads) {
    const JobOutput one = run_job(synthetic_job, 1);
    const JobOutput three = run_job(synthetic_job, 3);
    EXPECT_EQ(one.terminal, three.terminal);
    EXPECT_EQ(one.print, three.print);
    EXPECT_EQ(one.models, three.models);

    // Three models: REMARK, REMARK ... #  p, REMARK, 1091 atoms, TER.
    std::istringstream lines(three.models);
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    ASSERT_EQ(all.size(), 3u * (3 + 1091 + 1));
    const auto refined = listed(three.print, "The angles after overall refinement");
    ASSERT_EQ(refined.size(), 3u);
    // Atom 1 of the model file, less the mean of all atoms, rotated by the listed angles.
    std::ifstream model(data_folder / "p212121_1mol_model.pdb");
    std::array<double, 3> sum{}, first{};
    int atoms = 0;
    for (std::string line; std::getline(model, line);) {
        if (line.rfind("ATOM", 0) != 0 && line.rfind("HETATM", 0) != 0) continue;
        const std::array<double, 3> x{std::stod(line.substr(30, 8)), std::stod(line.substr(38, 8)),
                                      std::stod(line.substr(46, 8))};
        if (atoms++ == 0) first = x;
        for (std::size_t k = 0; k < 3; ++k) sum[k] += x[k];
    }
    for (std::size_t p = 0; p < 3; ++p) {
        const std::size_t head = p * 1095;
        EXPECT_EQ(all[head], "REMARK");
        EXPECT_EQ(all[head + 1],
                  "REMARK Atomic model after P1PC refinement for RF peak #  " + std::to_string(p + 1));
        EXPECT_EQ(all[head + 2], "REMARK");
        EXPECT_EQ(all[head + 1094], "TER");
        const foundations::Matrix3 r = zyz(refined[p][0], refined[p][1], refined[p][2]);
        const std::string& atom = all[head + 3];
        for (int i = 1; i <= 3; ++i) {
            double expected = 0;
            for (int j = 1; j <= 3; ++j)
                expected += foundations::at(r, i, j) * (first[static_cast<std::size_t>(j - 1)] -
                                                        sum[static_cast<std::size_t>(j - 1)] / atoms);
            EXPECT_NEAR(std::stod(atom.substr(static_cast<std::size_t>(30 + 8 * (i - 1)), 8)), expected, 0.01)
                << atom;
        }
    }
}

/// A cross-rotation state with the P1PC data and grid ready, and the model read from the test data.
struct PreparedRun {
    testing::CrossRotationRun run;
    std::vector<real> grid;

    /// Crystal B the P212121 crystal, or with `monoclinic` the P21 crystal (beta 100 degrees).
    explicit PreparedRun(int groups, bool monoclinic = false)
        : run({data_folder / "1cbs_model_p1box.hkl", {80, 80, 80, 90, 90, 90}, "P1"},
              monoclinic
                  ? testing::CrystalFile{data_folder / "p21_2mol_ncs2.hkl", {60, 80, 70, 90, 100, 90}, "P21"}
                  : testing::CrystalFile{data_folder / "p212121_1mol.hkl",
                                         {60, 70, 80, 90, 90, 90},
                                         "P212121"},
              10, 4, 25) {
        fs::copy_file(data_folder / "p212121_1mol_model.pdb", "model.pdb",
                      fs::copy_options::overwrite_existing);
        pcrefi& r = run.state.pcrefi;
        r.pdbinp = foundations::fixed_text("model.pdb", 72);
        const char* ranges[2][2] = {{"A/1   ", "A/70  "}, {"A/71  ", "A/137 "}};
        for (int g = 0; g < groups; ++g) {
            r.nrange[static_cast<std::size_t>(g)] = 1;
            r.grange[static_cast<std::size_t>(g)][0] = {ranges[g][0], ranges[g][1]};
        }
        EXPECT_TRUE(prepare_p1pc(run.state));
        const auto& n = run.state.fft3do;
        grid.assign(2 * static_cast<std::size_t>(n.nx) * n.ny * n.nz, 0.0f);
    }
};

// An atom 20000 A from the others: every refined model has a coordinate F8.3 cannot hold, so no
// model is written (asterisks would read back as a model without the atom) and the run ends with
// status 1, claiming no success. No file is made then, and an earlier one is left as it was.
// Regression: rigid.pdb was emptied, and the terminal said first that the models are written to it.
TEST(P1pcRefinement, AModelWithACoordinateTooWideForItsFieldIsNotWritten) {
    struct Case {
        std::string name;
        std::optional<std::string> earlier;  // rigid.pdb before the run
        std::string fate;                    // what the closing warning says of the file
    };
    const Case cases[] = {
        {"no earlier file", std::nullopt, "not made"},
        {"an earlier file", "REMARK an earlier run's model\nATOM      1  CA  ALA A   1       1.000   2.000   3.000  "
                            "1.00 20.00\nTER\n",
         "left as it was"},
    };
    for (const Case& c : cases) {
        const JobOutput out = run_job(
            groups_job, 3, "HETATM 9999  O   HOH W   1    20000.00   0.000   0.000  1.00 30.00           O\n", c.earlier);
        EXPECT_EQ(out.status, 1) << out.terminal;
        const std::size_t warning = out.terminal.find(
            " P1POPC> *Warning* Atom 1092 (O HOH 1) of the model for RF peak #1: its ");
        ASSERT_NE(warning, std::string::npos) << out.terminal;
        const std::size_t line_end = out.terminal.find('\n', warning);
        EXPECT_EQ(out.terminal.substr(line_end + 1),
                  " P1POPC> The model is not written to file rigid.pdb\n"
                  " P1POPC> The model file model.pdb places this atom far from the rest of the model: mend the model "
                  "file\n"
                  " P1POPC> *Warning* No model is written: file rigid.pdb is " + c.fate + "\n")
            << c.name;
        EXPECT_EQ(out.terminal.find("are written to file"), std::string::npos) << c.name;
        EXPECT_EQ(fs::exists("rigid.pdb"), c.earlier.has_value()) << c.name;
        EXPECT_EQ(out.models, c.earlier.value_or("")) << c.name;
    }
}

TEST(P1pcRefinement, AFatalEndAtALaterPeakLeavesTheModelsAlreadyWrittenComplete) {
    // Peak 1 at the truth refines and is written; peak 2's grid index does not unpack, which ends
    // the run as a line search that fails to converge would.
    PreparedRun prepared(0);
    State& state = prepared.run.state;
    state.slimtz.slim = {{{20, 20, 0}, {50, 50, 0}, {110, 110, 0}}};
    state.slimtz.ngrid = {1, 1, 1};
    state.svpeak.npeak = 2;
    state.svpeak.ipeak[0] = 1;
    state.svpeak.ipeak[1] = 0;
    state.pcrefi.npcpk = 2;
    EXPECT_THROW(p1popc(state), foundations::FatalError);
    std::istringstream lines(file_text("rigid.pdb"));
    std::vector<std::string> all;
    for (std::string line; std::getline(lines, line);) all.push_back(line);
    ASSERT_EQ(all.size(), 3u + 1091 + 1);
    EXPECT_EQ(all[1], "REMARK Atomic model after P1PC refinement for RF peak #  1");
    EXPECT_EQ(all.back(), "TER");
}

TEST(P1pcRefinement, OneRigidGroupTurnsAboutItsCentreWhichKeepsItsPlace) {
    // One group (residues 1-70): the group stage refines its three angles only, and the written
    // group's centre stays where the overall rotation put it.
    PreparedRun prepared(1);
    State& state = prepared.run.state;
    ASSERT_EQ(state.pcrefi.ngroup, 1);
    state.slimtz.slim = {{{20, 20, 0}, {50, 50, 0}, {110, 110, 0}}};
    state.slimtz.ngrid = {1, 1, 1};
    state.svpeak.npeak = 1;
    state.svpeak.ipeak[0] = 1;
    p1popc(state);
    state.print.flush();
    const std::string listing = prepared.run.print.str();
    EXPECT_NE(listing.find("For group # 1, rotation ="), std::string::npos);
    EXPECT_EQ(listing.find("For group # 2"), std::string::npos);
    EXPECT_EQ(listing.find("translation ="), std::string::npos);
    const Triple gpos = state.pcrefi.gpos[0];
    const Matrix3 r = search_rotation(state.angtyp, state.pcrefi.angov);
    Triple expected{};
    foundations::matvec(r, state.atmdat.gcen[0], expected);
    std::istringstream lines(file_text("rigid.pdb"));
    std::array<double, 3> sum{};
    int count = 0, atom = 0;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("ATOM", 0) != 0) continue;
        if (state.atmdat.igroup[static_cast<std::size_t>(atom++)] != 1) continue;
        for (std::size_t k = 0; k < 3; ++k) sum[k] += std::stod(line.substr(30 + 8 * k, 8));
        ++count;
    }
    ASSERT_EQ(count, 553);
    for (std::size_t k = 0; k < 3; ++k) {
        EXPECT_NEAR(gpos[k], expected[k], 1e-4);
        EXPECT_NEAR(sum[k] / count, gpos[k], 2e-3);
    }
}

TEST(P1pcRefinement, ARefinedModelFileThatCannotBeCreatedEndsTheRunBeforeAnyRefinement) {
    PreparedRun prepared(0);
    State& state = prepared.run.state;
    state.slimtz.slim = {{{20, 20, 0}, {50, 50, 0}, {110, 110, 0}}};
    state.slimtz.ngrid = {1, 1, 1};
    state.svpeak.npeak = 1;
    state.svpeak.ipeak[0] = 1;
    state.pcrefi.pdbout = foundations::fixed_text("no_such_folder/rigid.pdb", 72);
    try {
        p1popc(state);
        ADD_FAILURE() << "no fatal end";
    } catch (const foundations::FatalError& error) {
        ASSERT_EQ(error.lines().size(), 2u);
        EXPECT_EQ(error.lines()[0].rfind(" P1POPC> *Fatal* Error opening output atomic coordinate file "
                                         "no_such_folder/rigid.pdb",
                                         0),
                  0u);
        EXPECT_EQ(error.lines()[1], " Program Abort");
    }
    EXPECT_EQ(prepared.run.terminal.str().find("Working on rotation function peak"), std::string::npos);
}

TEST(P1pcRefinement, GradientIsTwiceTheCentralDifferencesOfTheTarget) {
    // pcgrd = 2 d(pcval)/d(parameter): the derivative map sums each term with its Friedel mate.
    // Overall stage in each angle convention; group stage (two groups, 9 parameters) in ZYZ; both
    // stages in a monoclinic crystal B too, where the cell's metric is not diagonal.
    const struct {
        int stage;
        const char* type;
        const char* convention;
        bool monoclinic;
    } cases[] = {{1, "E", "ZYZ", false}, {1, "E", "ZXZ", false}, {1, "P", "XZK", false},
                 {1, "P", "XYK", false}, {2, "E", "ZYZ", false}, {1, "E", "ZYZ", true},
                 {2, "E", "ZYZ", true}};
    for (const auto& c : cases) {
        const int stage = c.stage;
        PreparedRun prepared(stage == 1 ? 0 : 2, c.monoclinic);
        State& state = prepared.run.state;
        state.angtyp.srchty = c.type;
        (std::string(c.type) == "E" ? state.angtyp.eulcon : state.angtyp.polcon) = c.convention;
        pcrefi& r = state.pcrefi;
        ASSERT_EQ(r.ngroup, stage == 1 ? 0 : 2);
        P1pcWork work(state, prepared.grid);
        r.pcpar[0] = 24;
        r.pcpar[1] = 46;
        r.pcpar[2] = 105;
        gtp1pc(work, -1, 0, 3);  // the first evaluation fixes the scale
        const int np = stage == 1 ? 3 : 9;
        if (stage == 2) {
            r.angov = {24, 46, 105};
            const Matrix3 rot = search_rotation(state.angtyp, r.angov);
            for (std::size_t g = 0; g < 2; ++g) foundations::matvec(rot, state.atmdat.gcen[g], r.gpos[g]);
            // Group 2 a little apart: other angles and a shift.
            const std::array<real, 6> second{22, 47, 104, 0.4f, -0.3f, 0.2f};
            for (std::size_t k = 0; k < 6; ++k) r.pcpar[3 + k] = second[k];
        }
        const std::array<real, max_refinement_parameters> at = r.pcpar;
        gtp1pc(work, stage, 1, np);
        const std::array<real, max_refinement_parameters> gradient = r.pcgrd;
        double norm = 0;
        for (int k = 0; k < np; ++k)
            norm += gradient[static_cast<std::size_t>(k)] * gradient[static_cast<std::size_t>(k)];
        norm = std::sqrt(norm);
        ASSERT_GT(norm, 1.0) << c.convention;
        for (std::size_t k = 0; k < static_cast<std::size_t>(np); ++k) {
            // Grid points crossing the density's radius make the target jump by tiny amounts, so
            // the steps are large enough to average those out: 0.5 degree, 0.1 A for a shift.
            const bool shift = stage == 2 && k >= 3 && (k - 3) % 6 >= 3;
            const real h = shift ? 0.1f : 0.5f;
            std::array<double, 2> values{};
            for (const int side : {0, 1}) {
                r.pcpar = at;
                r.pcpar[k] += side == 0 ? h : -h;
                gtp1pc(work, stage, 0, np);
                values[static_cast<std::size_t>(side)] = r.pcval;
            }
            const double difference = (values[0] - values[1]) / (2.0 * h);
            EXPECT_NEAR(gradient[k], p1pc_gradient_factor * difference, 0.01 * norm)
                << c.convention << (c.monoclinic ? " P21" : "") << " stage " << stage << " parameter "
                << k + 1;
        }
    }
}

TEST(P1pcRefinement, ALineStepMovesNoParameterByMoreThanThree) {
    const struct {
        double lambda;
        std::vector<real> direction;
        double expected;
    } cases[] = {
        {1.0, {10, 5, 0}, 0.3},     // 10 degrees becomes 3.0 and the others follow: 1.5, 0
        {2.0, {1, -1, 0.5f}, 2.0},  // 2.0 moves: kept
        {1.0, {0, -4, 2}, 0.75},    // the largest size counts whatever its sign
        {0.5, {6, 0, 0}, 0.5},      // exactly 3.0 is kept
    };
    for (const auto& c : cases) EXPECT_NEAR(capped_step(c.lambda, c.direction), c.expected, 1e-12);
}

TEST(P1pcRefinement, WithoutACrossSearchOrWithLocalSymmetryNothingIsRefinedAndTheRunSaysSo) {
    const struct {
        const char* why;
        void (*set)(State&);
    } cases[] = {
        {"P1PC refinement needs a cross-rotation function", [](State& s) { s.cntrol.icros = 0; }},
        {"P1PC refinement works without local-symmetry operators only", [](State& s) { s.loksym.nloc = 2; }},
        {"P1PC refinement does not follow a real-space rotation function",
         [](State& s) { s.miscel.rsrfty = 1; }},
        {"P1PC refinement does not follow a translation search", [](State& s) { s.tfuncn.tftype = 1; }},
        {"P1PC refinement does not follow a pre-rotated search", [](State& s) { s.cntrol.iprer = 1; }},
        {"No rotation-function peak to refine", [](State& s) { s.svpeak.npeak = 0; }},
    };
    for (const auto& c : cases) {
        std::ostringstream terminal;
        State state(terminal, 1);
        state.cntrol.icros = 1;
        state.cntrol.iself = 0;
        state.svpeak.npeak = 1;
        c.set(state);
        p1popc(state);
        EXPECT_EQ(terminal.str(), std::string(" P1POPC> *Warning* ") + c.why + ": no P1PC refinement done\n");
        EXPECT_TRUE(state.task_produced_nothing) << c.why;
        EXPECT_FALSE(fs::exists("rigid.pdb"));
    }
}

TEST(P1pcRefinement, AModelThatScattersNothingEndsTheRunInsteadOfListingNotANumber) {
    PreparedRun prepared(0);
    State& state = prepared.run.state;
    for (int& type : state.atmdat.itype) type = 0;  // as if no name were in the type table
    P1pcWork work(state, prepared.grid);
    try {
        gtp1pc(work, -1, 1, 3);
        ADD_FAILURE() << "no fatal end";
    } catch (const foundations::FatalError& error) {
        ASSERT_EQ(error.lines().size(), 3u);
        EXPECT_EQ(
            error.lines()[1],
            " P1POPC> *Fatal* The search model scatters nothing: its Patterson correlation with crystal B is "
            "zero or not a number");
        EXPECT_EQ(error.lines()[2], " PROGRAM ABORT");
    }
}

TEST(P1pcRefinement, AModelFileWithoutAtomsStopsTheTaskWithStatusOne) {
    const auto copy = [](const fs::path& from, const char* to) {
        fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    };
    copy(data_folder / "1cbs_model_p1box.hkl", "box.hkl");
    copy(data_folder / "p212121_1mol.hkl", "p212121.hkl");
    std::ofstream("model.pdb") << "REMARK no atoms here\nEND\n";
    std::ostringstream terminal;
    State state(terminal, 1);
    std::istringstream input(groups_job);
    EXPECT_EQ(run_kova(state, input), 1);
    EXPECT_NE(terminal.str().find(" ATMINP> *Warning* No usable atom in the model file model.pdb\n"),
              std::string::npos);
    EXPECT_FALSE(fs::exists("rigid.pdb"));
}

TEST(P1pcRefinement, TheReportStageRunsP1pcInsteadOfGltfWhenBothAreAsked) {
    // The model file is missing here: the run ends in P1PC's model reading, not in GLTF.
    test_support::MapSession run;
    run.commands({"P1PC", "GLTF"});
    run.state.cntrol.iself = 0;
    run.state.cntrol.icros = 1;
    run.grid(1, 5, 37);
    run.at(1, 3, 20) = 1000;
    const auto lines = test_support::fatal_lines_of([&] { output(run.state); });
    ASSERT_FALSE(lines.empty()) << run.log();
    EXPECT_EQ(lines[0].rfind(" ATMINP> *Fatal* Error opening input atomic coordinate file model.pdb", 0), 0u);
}

}  // namespace
}  // namespace kova

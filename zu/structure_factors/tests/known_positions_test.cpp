// Models at known positions scored against their data: the search model moved to its truth in
// the synthetic P212121 crystal, and the 1CBS model at its deposited position against the real
// amplitudes (and moved off it). The observed list is loaded here directly from the committed
// files, which hold h, k, l >= 0 (the asymmetric unit of P212121).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sstream>
#include <string>
#include <vector>

#include "zu/structure_factors/agreement_statistics.hpp"
#include "zu/structure_factors/calculated_terms.hpp"
#include "zu/crystal/cells.hpp"
#include "zu/driver.hpp"
#include "zu/structure_factors/generated_reflections.hpp"
#include "zu/models/model_files.hpp"
#include "zu/data/observed_reflections.hpp"
#include "zu/structure_factors/structure_factors.hpp"
#include "zu/crystal/symmetry.hpp"
#include "zu/tests/session.hpp"

namespace zu {
namespace {

using testing::Session;

/// The reflections of `file` within the resolution range as the list (one shell), F and F**2.
void load_observed(State& state, const std::string& file) {
    std::ifstream in(std::string(ZU_TEST_DATA) + "/" + file);
    struct Entry {
        int packed;
        real f;
    };
    std::vector<Entry> entries;
    const real low = 1.0f / (state.obsdat.dmax * state.obsdat.dmax);
    const real high = 1.0f / (state.obsdat.dmin * state.obsdat.dmin);
    for (std::string line; std::getline(in, line);) {
        const Hkl h{std::stoi(line.substr(0, 4)), std::stoi(line.substr(4, 4)), std::stoi(line.substr(8, 4))};
        const real f = std::stof(line.substr(12, 8));
        const real s2 = gtresl(state.celdim, h);
        if (s2 < low || s2 > high) continue;
        entries.push_back({pakhkl(h, 1, 0), f});
    }
    std::sort(entries.begin(), entries.end(), [](const Entry& x, const Entry& y) { return x.packed < y.packed; });
    obsdat& data = state.obsdat;
    double sum_f = 0.0;
    data.hklmm = {0, 0, 0, 0, 0, 0};
    for (const Entry& e : entries) {
        data.packed_index.push_back(e.packed);
        data.values.push_back({e.f, e.f * e.f, 0.0f});
        sum_f += e.f;
        const Hkl h = unpack_reflection(e.packed).hkl;
        for (std::size_t axis = 0; axis < 3; ++axis) data.hklmm[2 * axis + 1] = std::max(data.hklmm[2 * axis + 1], h[axis]);
    }
    data.nref = data.nrefin = static_cast<int>(entries.size());
    state.obsshl.nshell = 1;
    state.obsshl.limit[0] = high + 1e-6f;
    state.obsshl.sum_f = static_cast<real>(sum_f);
    state.cntrol.fobs = 1;
}

/// CC(F) and R(F) of the totals on the terminal.
std::array<double, 2> scores(const std::string& log) {
    const auto cc = log.find("(F1F1) ");
    const auto r = log.find("on F (FOFC) ");
    EXPECT_NE(cc, std::string::npos);
    EXPECT_NE(r, std::string::npos);
    return {std::stod(log.substr(cc + 7, 8)), std::stod(log.substr(r + 12, 8))};
}

/// The model of `pdb` moved by ZYZ angles and an orthogonal translation, flagged `flag`, scored.
std::array<double, 2> score_model(const std::vector<std::string>& crystal, const std::string& pdb,
                                  const std::string& rotation, const std::string& translation, char flag,
                                  const std::string& hkl, real shift_along_a = 0.0f) {
    Session run;
    std::filesystem::copy_file(std::string(ZU_TEST_DATA) + "/" + pdb, run.folder / pdb);
    std::vector<std::string> lines = crystal;
    lines.insert(lines.end(), {"COOR FO PDB", "COOR IN " + (run.folder / pdb).string(), "COOR RO " + rotation,
                               "COOR TR " + translation, std::string("COOR FL ") + flag, "DIRE T"});
    run.commands(lines);
    spgsym(run.state);
    atmfff(run.state);
    for (Atom& atom : run.state.atmdat.molecules[0].atoms) atom.xyz[0] += shift_along_a;
    load_observed(run.state, hkl);
    sfcalc(run.state, 1, 1);
    updatr(run.state);
    gtstat(run.state);
    return scores(run.log());
}

TEST(KnownPositions, TheSyntheticModelAtItsTruthReproducesItsData) {
    const std::vector<std::string> crystal{"CELL 60 70 80", "SYMM 19", "RESO 30 3"};
    for (char flag : {'T', 'R'}) {
        const auto s = score_model(crystal, "p212121_1mol_model.pdb", "20 50 110", "7.8 14.7 25.6", flag,
                                   "p212121_1mol.hkl");
        EXPECT_GT(s[0], 99.5) << flag;
        EXPECT_LT(s[1], 1.0) << flag;
    }
}

TEST(KnownPositions, TheRealModelScoresAsTheReferenceAndFallsWhenMovedOff) {
    const std::vector<std::string> crystal{"CELL 45.65 47.56 77.61", "SYMM 19", "RESO 8 3"};
    const std::string rotation = "74.9147 77.4789 183.677", translation = "17.68288 20.80872 27.60542";
    const auto at_truth = score_model(crystal, "1cbs_real_model.pdb", rotation, translation, 'T', "1cbs_fobs.hkl");
    EXPECT_NEAR(at_truth[0], 85.4, 0.3);
    const auto moved = score_model(crystal, "1cbs_real_model.pdb", rotation, translation, 'T', "1cbs_fobs.hkl", 0.02f);
    EXPECT_NEAR(moved[0], 48.6, 0.5);
}

/// The rows of every statistics table on the print file, by class name ("all", "OOO", ...), in
/// printed order, each row's eleven values.
std::map<std::string, std::vector<std::vector<double>>> printed_tables(const std::string& print) {
    std::map<std::string, std::vector<std::vector<double>>> tables;
    std::istringstream in(print);
    std::string current;
    for (std::string line; std::getline(in, line);) {
        if (line.find("Distribution for all the reflections") != std::string::npos) {
            current = "all";
        } else if (const auto at = line.find("Distribution for the hkl "); at != std::string::npos) {
            current = line.substr(at + 25, 3);
        } else if (!current.empty() && line.size() > 20 && line.compare(0, 7, "       ") == 0 &&
                   line.find("Resolution") == std::string::npos) {
            std::istringstream values(line.substr(20));
            std::vector<double> row;
            for (double v; values >> v;) row.push_back(v);
            tables[current].push_back(row);
        } else if (!current.empty() && line.find_first_not_of(' ') == std::string::npos && !tables[current].empty()) {
            current.clear();
        }
    }
    return tables;
}

TEST(KnownPositions, StatisticsByShellAndParityAgreeWithAnIndependentComputation) {
    // 1cbs_statistics_reference.txt: make_statistics_reference.py on the file this run writes.
    Session run;
    for (const char* name : {"1cbs_fobs.hkl", "1cbs_real_model.pdb"}) {
        std::filesystem::copy_file(std::string(ZU_TEST_DATA) + "/" + name, run.folder / name);
    }
    const std::string in = run.folder.string() + "/";
    std::istringstream input("CELL 45.65 47.56 77.61 90 90 90\nSYMM P212121\nRESO 8 3\nFOBS " + in +
                             "1cbs_fobs.hkl\nCOOR FO PDB\nCOOR IN " + in +
                             "1cbs_real_model.pdb\nCOOR RO 74.9147 77.4789 183.677\n"
                             "COOR TR 17.68288 20.80872 27.60542\nCOOR FL T\nDIRE T\nFUNC SFCA " + in +
                             "fcalc.dat\nSTOP\n");
    ASSERT_EQ(run_zu(run.state, input), 0) << run.log();
    const auto tables = printed_tables(run.print_file());

    std::ifstream reference(std::string(ZU_TEST_DATA) + "/1cbs_statistics_reference.txt");
    std::map<std::string, std::map<std::string, std::vector<double>>> expected;
    std::string current;
    for (std::string line; std::getline(reference, line);) {
        std::istringstream fields(line);
        std::string key;
        fields >> key;
        std::vector<double> row;
        for (double v; fields >> v;) row.push_back(v);
        if (row.empty()) current = key;
        else expected[current][key] = row;
    }
    ASSERT_EQ(expected.size(), 9u);
    ASSERT_EQ(tables.size(), 9u);
    for (const auto& [name, rows] : expected) {
        // The printed order: a parity class adds its R factors at the common scale.
        std::vector<std::string> order{"count", "avg_fo", "avg_fc", "cc_f", "cc_i"};
        if (name != "all") order.insert(order.end(), {"r_f_common", "r_i_common"});
        order.insert(order.end(), {"scale_f", "r_f", "scale_i", "r_i"});
        const auto& printed = tables.at(name);
        ASSERT_EQ(printed.size(), order.size()) << name;
        for (std::size_t r = 0; r < order.size(); ++r) {
            ASSERT_EQ(printed[r].size(), 11u) << name << " " << order[r];
            // The reference reads Fcalc rounded to F8.2 from the file; scales print 4 decimals.
            const double tolerance = order[r] == "count" ? 0.0 : order[r].rfind("scale", 0) == 0 ? 2e-4 : 0.011;
            for (std::size_t j = 0; j < 11; ++j) {
                EXPECT_NEAR(printed[r][j], rows.at(order[r])[j], tolerance) << name << " " << order[r] << " bin " << j + 1;
            }
        }
    }
}

/// Rewrites a calculated structure-factor file of P21 (b-unique, screw (0, 1/2, 0)) with every
/// record in another equivalent, the three others by turns: the Friedel mate, the image under the
/// screw axis and that image's Friedel mate (F(h R) = F(h) exp(2 pi i h.t)). On l = 0 the screw
/// image (-h, k, 0) also has k >= 0 and l >= 0.
void rewrite_in_other_equivalents(const std::filesystem::path& from, const std::filesystem::path& to) {
    std::ifstream in(from);
    std::ofstream out(to);
    int turn = 0;
    static const foundations::Format record("(3i4,2f8.2)");
    for (std::string line; std::getline(in, line); ++turn) {
        int h = std::stoi(line.substr(0, 4)), k = std::stoi(line.substr(4, 4)), l = std::stoi(line.substr(8, 4));
        const real f = std::stof(line.substr(12, 8));
        real phi = std::stof(line.substr(20, 8));
        const real screw = 180.0f * static_cast<real>(k);
        if (turn % 3 == 0) {
            h = -h, k = -k, l = -l, phi = -phi;  // the Friedel mate
        } else if (turn % 3 == 1) {
            h = -h, l = -l, phi += screw;  // (-h, k, -l)
        } else {
            k = -k, phi = -phi - screw;  // (h, -k, l)
        }
        record.write(out, {h, k, l, f, phi});
    }
}

/// CC(F) of the P21 crystal's two copies: copy 1 from the file of terms `file` (flag T), copy 2
/// from atoms moved to its place with `flag`.
double two_copies_score(const std::vector<std::string>& crystal, const std::filesystem::path& file, char flag, int direct) {
    const std::string pdb = "p21_2mol_ncs2_model.pdb";
    Session run;
    std::filesystem::copy_file(std::string(ZU_TEST_DATA) + "/" + pdb, run.folder / pdb);
    std::vector<std::string> lines = crystal;
    lines.insert(lines.end(), {"COOR IN " + (run.folder / pdb).string(), "COOR RO 30 80 230",
                               "COOR TR 26.31455 20.0 37.9151", std::string("COOR FL ") + flag});
    run.commands(lines);
    spgsym(run.state);
    atmfff(run.state);
    run.state.cntrol.dire = direct;
    Molecule& file_molecule = run.state.atmdat.molecules[1];
    file_molecule.fcfile = fixed_text(file.string(), file_name_length);
    file_molecule.molflg = 'T';
    load_observed(run.state, "p21_2mol_ncs2.hkl");
    sfcalc(run.state, 1, 1);
    updatr(run.state);
    gtstat(run.state);
    EXPECT_EQ(run.log().find("*Fatal*"), std::string::npos) << run.log();
    return scores(run.log())[0];
}

TEST(KnownPositions, AFileOfTermsMadeOnGeneratedIndicesPairsWithTheObservedData) {
    // Regression: the generated list and the observed file kept different members of one orbit on
    // the plane l = 0 of P21 ((-3, 1, 0) and (3, 1, 0)), and pairing a file of terms made on
    // generated indices with the observed data ended with " SFREAD> *Fatal* A pair can not be
    // found for reflection    3   1   0".
    const std::vector<std::string> crystal{"CELL 60 80 70 90 100 90", "SYMM 4", "RESO 30 3", "COOR FO PDB"};
    const std::string pdb = "p21_2mol_ncs2_model.pdb";
    Session source;
    std::filesystem::copy_file(std::string(ZU_TEST_DATA) + "/" + pdb, source.folder / pdb);
    std::vector<std::string> lines = crystal;
    lines.insert(lines.end(), {"COOR IN " + (source.folder / pdb).string(), "COOR RO 30 40 50",
                               "COOR TR 3.56893 20.0 13.78731", "COOR FL T", "DIRE T"});
    source.commands(lines);
    spgsym(source.state);
    atmfff(source.state);
    refgen(source.state);
    sfcalc(source.state, 1, 0);
    source.state.obsdat.fcalc_file = fixed_text((source.folder / "copy1.fc").string(), file_name_length);
    newobs(source.state);
    EXPECT_GT(two_copies_score(crystal, source.folder / "copy1.fc", 'R', 1), 99.5);
}

TEST(KnownPositions, TwoCopiesFromAFileInOtherEquivalentsAndFromAtoms) {
    const std::vector<std::string> crystal{"CELL 60 80 70 90 100 90", "SYMM 4", "RESO 30 3", "COOR FO PDB"};
    const std::string pdb = "p21_2mol_ncs2_model.pdb";
    const std::vector<std::string> copy1{"COOR RO 30 40 50", "COOR TR 3.56893 20.0 13.78731"};
    const std::vector<std::string> copy2{"COOR RO 30 80 230", "COOR TR 26.31455 20.0 37.9151"};
    // Copy 1's terms on the observed indices, written and rewritten in other equivalents.
    Session source;
    std::filesystem::copy_file(std::string(ZU_TEST_DATA) + "/" + pdb, source.folder / pdb);
    std::vector<std::string> lines = crystal;
    lines.push_back("COOR IN " + (source.folder / pdb).string());
    lines.insert(lines.end(), copy1.begin(), copy1.end());
    lines.insert(lines.end(), {"COOR FL T", "DIRE T"});
    source.commands(lines);
    spgsym(source.state);
    atmfff(source.state);
    load_observed(source.state, "p21_2mol_ncs2.hkl");
    source.state.cntrol.fobs = 0;
    sfcalc(source.state, 1, 0);
    source.state.obsdat.fcalc_file = fixed_text((source.folder / "copy1.fc").string(), file_name_length);
    newobs(source.state);
    rewrite_in_other_equivalents(source.folder / "copy1.fc", source.folder / "copy1_other.fc");

    // With copy 1 from the file and copy 2 from atoms (searched or fixed) the model explains the
    // data; without copy 1 (its file's molecule not used) far less.
    for (const char second_flag : {'R', 'T', 'U'}) {
        for (const int direct : {1, 0}) {
            if (second_flag != 'U') {
                EXPECT_GT(two_copies_score(crystal, source.folder / "copy1_other.fc", second_flag, direct), 99.5)
                    << second_flag << " direct " << direct;
                continue;
            }
            Session run;
            std::filesystem::copy_file(std::string(ZU_TEST_DATA) + "/" + pdb, run.folder / pdb);
            lines = crystal;
            lines.push_back("COOR IN " + (run.folder / pdb).string());
            lines.insert(lines.end(), copy2.begin(), copy2.end());
            lines.push_back("COOR FL T");
            run.commands(lines);
            spgsym(run.state);
            atmfff(run.state);
            run.state.cntrol.dire = direct;
            Molecule& file_molecule = run.state.atmdat.molecules[1];
            file_molecule.fcfile = fixed_text((source.folder / "copy1_other.fc").string(), file_name_length);
            file_molecule.molflg = 'U';
            load_observed(run.state, "p21_2mol_ncs2.hkl");
            sfcalc(run.state, 1, 1);
            updatr(run.state);
            gtstat(run.state);
            EXPECT_LT(scores(run.log())[0], 90.0) << "direct " << direct;
        }
    }
}

}  // namespace
}  // namespace zu

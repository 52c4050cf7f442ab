// Local-symmetry fit maps on the two-copy P21 crystal (NCS two-fold at polar XZK (30, 60, 180)):
// the step and range cases, the map's peak on the axis, the runs with nothing to show, and the
// same listing for one and three threads.
#include "kova/report/local_axis_fit.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "foundations/text/fatal.hpp"
#include "kova/tests/whole_run.hpp"

namespace kova {
namespace {

using test_support::WholeRun;

// Builds and runs one job on the two-copy P21 data copied in as ncs.hkl; the returned run holds
// the terminal text, the listing, the status and the state. The fit commands go after the set-up
// and the optional LOCS line and before STOP, so LOCF sees the local operator when axis is true.
std::unique_ptr<WholeRun> fit_run(const std::vector<std::string>& fit, int threads = 1, bool axis = true) {
    auto run = std::make_unique<WholeRun>();
    run->copy_in(test_support::kova_test_data() / "p21_2mol_ncs2.hkl", "ncs.hkl");
    std::vector<std::string> job{"TITL Fit maps of the two-copy P21 crystal", "ACEL 60 80 70 90 100 90",
                                 "ASYM P21", "RESO 10 4", "RADI 25", "AOBS @ncs.hkl", "AFOR (3I4, 2F8.2)"};
    if (axis) job.push_back("LOCS 30 60 180 2");
    job.insert(job.end(), fit.begin(), fit.end());
    job.push_back("STOP");
    run->run(job, threads);
    return run;
}

/// The map rows (12 blanks, the phi offset, 2 blanks, the values) after the column heading.
std::vector<std::string> map_rows(const WholeRun& run) {
    std::vector<std::string> rows;
    for (const auto& line : run.listing_section("The following map has Psi across", "Listing of input commands")) {
        // A map row has blanks in columns 0 to 11, the last character of the phi offset in column
        // 16 and blanks in 17 and 18; each value after column 19 takes 5 characters, which the
        // size check and the parsing below rely on. Heading and blank lines fail this test.
        if (line.size() > 19 && line.rfind(std::string(12, ' '), 0) == 0 && line[16] != ' ' &&
            line.substr(17, 2) == "  ")
            rows.push_back(line);
    }
    return rows;
}

TEST(Locfit, StepAndRangeCases) {
    struct Case {
        std::string command;
        int points;       // per direction; 0: no map
        real half_range;  // lfrang afterwards
        const char* phi_limits;
        bool too_many_warning;
    };
    // Phi is centred on 30, the first LOCS angle. The default gives 11 points over 2.5 each side,
    // so a 0.5 step. A 0.7 half range is under 1.5 steps of 0.5 (0.75), so no map is made. Step
    // 1.0 with 3.2 keeps 3 whole steps, giving 2 x 3 + 1 = 7 points. Step 0.1 with 2.5 would need
    // 51 points, so 21 are kept and the half range shrinks to 10 x 0.1 = 1.0.
    const Case cases[] = {
        {"LOCF", 11, 2.5f, "     27.500    32.500", false},
        {"LOCF 0.5 0.7", 0, 0.7f, "", false},
        {"LOCF 1.0 3.2", 7, 3.0f, "     27.000    33.000", false},
        {"LOCF 0.1 2.5", 21, 1.0f, "     29.000    31.000", true},
    };
    for (const Case& c : cases) {
        const auto run = fit_run({c.command});
        const std::string log = run->terminal.str();
        // lfrang is checked in every case, including the refused one, where the 0.7 given is kept.
        EXPECT_FLOAT_EQ(run->state.miscel.lfrang, c.half_range) << c.command;
        EXPECT_EQ(log.find(" LOCFIT> *Warning* Too many search points - reset to 21") != std::string::npos,
                  c.too_many_warning)
            << c.command;
        // A half range under 1.5 steps stops the run with status 1 before any map or success
        // message.
        if (c.points == 0) {
            EXPECT_EQ(run->status, 1) << c.command;
            EXPECT_NE(log.find(" LOCFIT> *Warning* The half range is under 1.5 steps"), std::string::npos);
            EXPECT_EQ(log.find("Program finished successfully"), std::string::npos);
            EXPECT_EQ(run->listing().find("Local Symmetry Operation"), std::string::npos);
            continue;
        }
        EXPECT_EQ(run->status, 0) << c.command << log;
        EXPECT_NE(run->listing().find(std::string("Search Limits in angle Phi :") + c.phi_limits), std::string::npos)
            << c.command;
        const auto rows = map_rows(*run);
        ASSERT_EQ(rows.size(), static_cast<std::size_t>(c.points)) << c.command << run->listing();
        // Each row carries one 5-character value per point, so the map is square, points rows by
        // points columns.
        for (const auto& row : rows) EXPECT_EQ(row.size(), 19u + 5u * static_cast<std::size_t>(c.points));
        EXPECT_NE(log.find(" LOCFIT> Working on local symmetry operator #  2"), std::string::npos);
    }
}

TEST(Locfit, TheMapAroundTheNcsTwoFoldPeaksAtItsCentre) {
    const auto run = fit_run({"LOCF 1.0 3.0"});
    const auto rows = map_rows(*run);
    ASSERT_EQ(rows.size(), 7u);
    // best starts below any value a 5-character field can hold, and the strict comparison keeps
    // the first of equal maxima.
    int best = -100000, best_i = -1, best_j = -1;
    for (int i = 0; i < 7; ++i) {
        for (int j = 0; j < 7; ++j) {
            const int v = std::stoi(rows[static_cast<std::size_t>(i)].substr(19 + 5 * static_cast<std::size_t>(j), 5));
            if (v > best) {
                best = v;
                best_i = i;
                best_j = j;
            }
        }
    }
    // Index 3 of 0 to 6 is the middle point of the map in both directions.
    EXPECT_EQ(best_i, 3);
    EXPECT_EQ(best_j, 3);
    EXPECT_GT(best, 300);
}

TEST(Locfit, WithoutLocalSymmetryWarnsAndEndsWithStatusOne) {
    const auto run = fit_run({"LOCF"}, 1, false);
    EXPECT_EQ(run->status, 1);
    EXPECT_NE(run->terminal.str().find(" LOCFIT> *Warning* No local-symmetry operator besides the identity"),
              std::string::npos);
}

// Regression: without reflection data LOCF listed maps of zeros and ended as a success.
TEST(Locfit, WithoutReflectionDataTheRunEndsWithTheMissingFile) {
    WholeRun run;
    run.run({"ACEL 60 80 70 90 100 90", "LOCS 30 60 180 2", "LOCF", "STOP"}, 1);
    EXPECT_EQ(run.status, 1);
    EXPECT_NE(run.terminal.str().find("\n LOCFIT> *Fatal* No reflection file has been specified for Crystal A\n"
                                      " PROGRAM ABORT\n"),
              std::string::npos)
        << run.terminal.str();
    EXPECT_EQ(run.listing().find("Local Symmetry Operation"), std::string::npos);
}

TEST(Locfit, AnUnknownPolarConventionEndsTheRunBeforeAnyMap) {
    std::ostringstream terminal;
    auto state = std::make_unique<State>(terminal);
    // A second operator and a reflection-file flag meet the conditions the other tests fail on, so
    // the unknown convention is what ends the call.
    state->loksym.nloc = 2;
    state->cntrol.iaobs = 1;
    state->angtyp.polcon = "ABC";
    try {
        locfit(*state);
        ADD_FAILURE() << "no fatal error";
    } catch (const foundations::FatalError& error) {
        ASSERT_EQ(error.lines().size(), 3u);
        EXPECT_EQ(error.lines()[1], " LOCFIT> *Fatal* Unrecognized Polar angle convention : ABC");
    }
    EXPECT_FLOAT_EQ(state->miscel.lfrang, 2.5f);  // the defaults give n = 5
}

TEST(Locfit, OneAndThreeThreadsGiveTheSameMaps) {
    const auto one = fit_run({"LOCF 0.5 3.0"}, 1);
    const auto three = fit_run({"LOCF 0.5 3.0"}, 3);
    const auto a = one->listing_section("Local Symmetry Operation", "Listing of input commands");
    const auto b = three->listing_section("Local Symmetry Operation", "Listing of input commands");
    // More than 13 lines makes sure a map was listed before the two listings are compared.
    ASSERT_GT(a.size(), 13u);
    EXPECT_EQ(a, b);
}

}  // namespace
}  // namespace kova

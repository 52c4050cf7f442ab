// The direct search: the random generator and the cut-off seed, the full pass on hand-made data
// (plain, locked, pre-rotated, product mode), neighbour skipping, the coarse pass with the
// automatic cut-off, the fatal ends, and the cross-rotation function of a crystal against its
// model.
#include "kova/rotation/direct_search.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "kova/driver.hpp"

#include "foundations/numerics/rotation.hpp"
#include "kova/rotation/interference_function.hpp"
#include "kova/rotation/rotation_kernels.hpp"
#include "kova/tests/cross_rotation_setup.hpp"
#include "kova/tests/rotation_function_fixtures.hpp"

namespace kova {
namespace {

using foundations::GridPoint;
using foundations::Hkl;
using foundations::Matrix3;
using testing::fatal_lines;

constexpr real not_computed = foundations::not_computed;
constexpr real skipped = foundations::skipped_by_cutoff;

Matrix3 rotation_zyz(real t1, real t2, real t3) {
    Matrix3 r{};
    foundations::euler1(t1, t2, t3, r);
    return r;
}

/// A self search on hand-made data: the same triclinic cell for A and B, B's terms a few of A's.
struct SmallSearch : testing::HandMadeCrystals {
    SmallSearch() : HandMadeCrystals({31, 37, 43, 84, 96, 101}, {31, 37, 43, 84, 96, 101}) {
        state.slimtz.radius = 15.0f;
        fill_a(8, 11);
        const Hkl terms[] = {{1, 2, 3}, {-3, 1, 2}, {4, -2, 1}, {0, 0, 5}, {2, 5, 0}, {-4, -4, 3}, {5, 1, 4}};
        for (const Hkl& t : terms) add_b(t, static_cast<real>(a_value(t)) * 0.001f);
        gtggrd(state);
        state.slimtz.rcutlo = -1.0e9f;
    }
    void limits(const std::array<std::array<real, 3>, 3>& slim) {
        state.slimtz.slim = slim;
        testing::set_grid_from_limits(state);
    }
    void run_search() {
        const auto slim = state.slimtz.slim;
        search(state, [slim](State& s) {
            s.slimtz.slim = slim;
            testing::set_grid_from_limits(s);
        });
    }
    real map(int i, int j, int k) const {
        const auto& n = state.slimtz.ngrid;
        return state.memory.rfmap[static_cast<std::size_t>((i - 1) + n[0] * (j - 1) + n[0] * n[1] * (k - 1))];
    }
    real plain(const Matrix3& r) const { return plain_point_value(state, r); }
};

TEST(Rangen, MatchesTheGeneratorComputedIndependently) {
    // The first five numbers for seed -1, from a separate implementation of the same shuffled
    // generator (modulus 714025, multiplier 1366, increment 150889, 97 entries) in Python:
    //   m, a, c = 714025, 1366, 150889; s = (c + 1) % m; t = []
    //   for _ in range(97): s = (a * s + c) % m; t.append(s)
    //   s = (a * s + c) % m; y = s
    //   for _ in range(5): j = 97 * y // m; y = t[j]; print(y / m); s = (a * s + c) % m; t[j] = s
    slimtz limits;
    int seed = -1;
    std::vector<double> first;
    for (int n = 0; n < 5; ++n) first.push_back(rangen(limits, seed));
    const double expected[] = {0.2209825, 0.1670922, 0.5601877, 0.2286475, 0.4592514};
    for (std::size_t n = 0; n < 5; ++n) EXPECT_NEAR(first[n], expected[n], 1e-6) << n;
    // A negative seed starts the same sequence again.
    seed = -1;
    EXPECT_EQ(rangen(limits, seed), static_cast<real>(first[0]));
    EXPECT_GE(seed, 0);
}

TEST(Rangen, TableIndexOutOfRangeIsFatal) {
    slimtz limits;
    limits.ranlst = 714025 * 2;
    int seed = 5;
    EXPECT_EQ(
        fatal_lines([&] { rangen(limits, seed); }),
        (std::vector<std::string>{" RANGEN> *Fatal* Error in random number generator", " Program Abort"}));
}

TEST(Search, FullPassComputesEveryPointWithTheKernel) {
    SmallSearch run;
    run.limits({{{0, 60, 30}, {0, 90, 45}, {10, 70, 20}}});  // 3 x 3 x 4 points: no coarse pass
    run.run_search();
    for (int k = 1; k <= 4; ++k) {
        for (int j = 1; j <= 3; ++j) {
            for (int i = 1; i <= 3; ++i) {
                const Matrix3 r = rotation_zyz(30.0f * (i - 1), 45.0f * (j - 1), 10.0f + 20.0f * (k - 1));
                EXPECT_EQ(run.map(i, j, k), run.plain(r)) << i << j << k;
            }
        }
    }
    // The progress lines: ten of them, every 4 of the 36 points (36/10 + 0.5 truncated).
    const std::string log = run.terminal.str();
    EXPECT_NE(log.find(" SEARCH> Completed  11.1% of the search.\n"), std::string::npos) << log;
    EXPECT_NE(log.find(" SEARCH> Completed 100.0% of the search.\n"), std::string::npos);
    EXPECT_EQ(log.find("NCOSRF"), std::string::npos);
    EXPECT_EQ(run.state.slimtz.rcutlo, -1.0e9f);
}

TEST(Search, SelfSearchHasTheIdentityAsItsLargestValue) {
    SmallSearch run;
    run.limits({{{0, 90, 45}, {0, 90, 45}, {0, 90, 45}}});
    run.run_search();
    real largest = -1e30f;
    for (int k = 1; k <= 3; ++k) {
        for (int j = 1; j <= 3; ++j) {
            for (int i = 1; i <= 3; ++i) largest = std::max(largest, run.map(i, j, k));
        }
    }
    EXPECT_EQ(run.map(1, 1, 1), largest);
}

TEST(Search, LowValuesSkipTheirNotComputedNeighboursWithoutWrapping) {
    // Every value is at or below the cut-off: each computed point marks its 3x3x3 block.
    SmallSearch run;
    run.state.slimtz.rcutlo = 1.0e9f;
    run.limits({{{0, 20, 10}, {0, 10, 10}, {0, 30, 10}}});  // 3 x 2 x 4, i outermost, k innermost
    run.run_search();
    // (1,1,1) marks i 1..2, j 1..2, k 1..2; (1,1,3) marks k 2..4; (3,1,1) and (3,1,3) the same
    // for i 2..3. Nothing reaches round to the other side of an axis.
    for (int k = 1; k <= 4; ++k) {
        for (int j = 1; j <= 2; ++j) {
            for (int i = 1; i <= 3; ++i) {
                const bool computed = (i == 1 || i == 3) && j == 1 && (k == 1 || k == 3);
                if (computed) {
                    EXPECT_GT(run.map(i, j, k), skipped) << i << j << k;
                } else {
                    EXPECT_EQ(run.map(i, j, k), skipped) << i << j << k;
                }
            }
        }
    }
}

TEST(Search, ValueEqualToTheCutoffMarksInThePlainPath) {
    SmallSearch run;
    const real value = run.plain(rotation_zyz(0, 0, 0));
    run.state.slimtz.rcutlo = value;
    run.limits({{{0, 0, 0}, {0, 0, 0}, {0, 10, 10}}});
    run.run_search();
    EXPECT_EQ(run.map(1, 1, 1), value);
    EXPECT_EQ(run.map(1, 1, 2), skipped);
}

TEST(Search, PreRotationMultipliesOnTheRight) {
    SmallSearch run;
    run.state.cntrol.iprer = 1;
    run.state.proret.prerot = rotation_zyz(10, 20, 30);
    run.limits({{{40, 40, 0}, {50, 50, 0}, {60, 60, 0}}});
    run.run_search();
    Matrix3 r{};
    foundations::matmpy(rotation_zyz(40, 50, 60), run.state.proret.prerot, r);
    EXPECT_EQ(run.map(1, 1, 1), run.plain(r));
}

TEST(Search, LockedCrossSearchAveragesOverTheOperators) {
    SmallSearch run;
    run.state.cntrol.icros = 1;
    run.state.cntrol.ibobs = 1;
    run.state.loksym.nloc = 2;
    run.state.loksym.locrot[0] = foundations::identity_matrix;
    run.state.loksym.locrot[1] = rotation_zyz(0, 180, 0);
    run.limits({{{30, 30, 0}, {40, 40, 0}, {50, 50, 0}}});
    const Matrix3 r = rotation_zyz(30, 40, 50);
    Matrix3 lr{};
    foundations::matmpy(run.state.loksym.locrot[1], r, lr);
    const real v1 = run.plain(r), v2 = run.plain(lr);
    const real average = static_cast<real>((static_cast<double>(v1) + v2) / 2);
    ASSERT_NE(v1, v2);
    run.run_search();
    EXPECT_FLOAT_EQ(run.map(1, 1, 1), average);
    // Every operator's value must reach the cut-off: equal is accepted; one value below it skips
    // the point even where the average is well above it. Regression: the point was skipped only
    // when the average was below the cut-off.
    const real just_above_lowest = std::nextafter(std::min(v1, v2), 1e30f);
    ASSERT_GT(average, just_above_lowest);
    const struct {
        real rcutlo;
        bool kept;
    } cases[] = {
        {std::min(v1, v2), true},
        {just_above_lowest, false},
        {std::nextafter(average, 1e30f), false},
    };
    for (const auto& c : cases) {
        run.state.memory.rfmap[0] = not_computed;
        run.state.slimtz.rcutlo = c.rcutlo;
        run.run_search();
        EXPECT_EQ(run.map(1, 1, 1), c.kept ? average : skipped) << "RCUTLO " << c.rcutlo;
    }
}

TEST(Search, LockedSelfSearchLeavesOutCrystalSymmetry) {
    SmallSearch run;
    run.state.loksym.nloc = 3;
    run.state.loksym.locrot[0] = foundations::identity_matrix;
    run.state.loksym.locrot[1] = rotation_zyz(0, 180, 0);
    run.state.loksym.locrot[2] = rotation_zyz(0, 5, 0);  // within RCUTHI of the identity
    run.state.spgcym.nsym[0] = 1;
    run.state.spgcym.rsym[0] = foundations::identity_matrix;
    run.state.slimtz.rcuthi = 20.0f;
    run.limits({{{30, 30, 0}, {40, 40, 0}, {50, 50, 0}}});
    const Matrix3 r = rotation_zyz(30, 40, 50);
    Matrix3 rl{}, m{};
    foundations::matmpy(r, run.state.loksym.locrot[1], rl);
    Matrix3 rt{};
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) foundations::at(rt, i, j) = foundations::at(r, j, i);
    }
    foundations::matmpy(rl, rt, m);
    run.run_search();
    // Only operator 2 counts: operator 1 is never used in a self search, operator 3 is symmetry.
    EXPECT_EQ(run.map(1, 1, 1), run.plain(m));
    // With every operator within RCUTHI of the identity the point is skipped.
    run.state.loksym.locrot[1] = rotation_zyz(0, 3, 0);
    run.state.memory.rfmap[0] = not_computed;
    run.run_search();
    EXPECT_EQ(run.map(1, 1, 1), skipped);
}

TEST(Search, ProductModeKeepsTwoNegativesNegative) {
    SmallSearch run;
    run.state.cntrol.icros = 1;
    run.state.cntrol.ibobs = 1;
    run.state.cntrol.icobs = 1;
    for (int n = 0; n < run.state.bcryst.nbig; ++n) {
        auto& value = run.state.memory.bint[static_cast<std::size_t>(n)];
        value = -value;
        run.add_c(run.state.memory.bhkl[static_cast<std::size_t>(n)], value);
    }
    run.state.ccryst.nbtoc = 1;
    run.state.ccryst.rotmat[0] = foundations::identity_matrix;
    run.state.ccryst.deorth = run.state.miscel.bdeorth;
    run.limits({{{20, 20, 0}, {30, 30, 0}, {40, 40, 0}}});
    const Matrix3 r = rotation_zyz(20, 30, 40);
    const real v = run.plain(r), c = gtcsum(run.state, r);
    ASSERT_LT(v, 0);
    ASSERT_LT(c, 0);
    run.run_search();
    EXPECT_EQ(run.map(1, 1, 1), -(v * c));
}

TEST(Search, FatalEnds) {
    struct Case {
        const char* name;
        std::function<void(SmallSearch&)> set;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"no A data",
         [](SmallSearch& r) { r.state.cntrol.iaobs = 0; },
         {"", " SEARCH> *Fatal* No reflection file has been specified for Crystal A", " PROGRAM ABORT"}},
        {"cross without B data",
         [](SmallSearch& r) { r.state.cntrol.icros = 1; },
         {"", " SEARCH> *Fatal* No reflection file has been specified for Crystal B", " PROGRAM ABORT"}},
        {"cross data switched off by the input check for want of B",
         [](SmallSearch& r) {
             r.state.cntrol.icros = 1;
             r.state.cntrol.iaobs = 0;
             r.state.cross_data_missing = 'B';
         },
         {"", " SEARCH> *Fatal* No reflection file has been specified for Crystal B", " PROGRAM ABORT"}},
        {"B-to-C relationships without C data",
         [](SmallSearch& r) {
             r.state.cntrol.icros = 1;
             r.state.cntrol.ibobs = 1;
             r.state.ccryst.nbtoc = 1;
         },
         {"", " SEARCH> *Fatal* No reflection file has been specified for Crystal C", " PROGRAM ABORT"}},
        {"angle type",
         [](SmallSearch& r) { r.state.angtyp.srchty = "Q"; },
         {"", " SEARCH> *Fatal* Unknown search angle Q", " PROGRAM ABORT"}},
        {"Euler convention",
         [](SmallSearch& r) { r.state.angtyp.eulcon = "ZZY"; },
         {"", " SEARCH> *Fatal* Unknown Euler angle type ZZY", " PROGRAM ABORT"}},
        {"polar convention",
         [](SmallSearch& r) {
             r.state.angtyp.srchty = "P";
             r.state.angtyp.polcon = "XXK";
         },
         {"", " SEARCH> *Fatal* Unknown Polar angle type XXK", " PROGRAM ABORT"}},
    };
    for (const Case& c : cases) {
        SmallSearch run;
        run.limits({{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}});
        c.set(run);
        EXPECT_EQ(fatal_lines([&] { run.run_search(); }), c.lines) << c.name;
    }
}

TEST(Search, CoarsePassStartsAtTheDefaultCutoffOnLargeGrids) {
    struct Case {
        std::array<std::array<real, 3>, 3> slim;
        real rcutlo;
        bool automatic;
        bool coarse;
    };
    const Case cases[] = {
        {{{{0, 350, 10}, {0, 80, 10}, {0, 70, 10}}}, 25.0f, true, true},    // 36 x 9 x 8 = 2592 points
        {{{{0, 350, 10}, {0, 80, 10}, {0, 70, 10}}}, 25.4f, true, true},    // rounds to the default
        {{{{0, 350, 10}, {0, 80, 10}, {0, 70, 10}}}, 26.0f, false, true},   // given by RCUT: kept
        {{{{0, 350, 10}, {0, 80, 10}, {0, 60, 10}}}, 25.0f, false, false},  // 36 x 9 x 7 = 2268 points
    };
    for (const Case& c : cases) {
        SmallSearch run;
        run.state.acryst.nrefin = 1234;
        run.state.slimtz.rcutlo = c.rcutlo;
        run.limits(c.slim);
        run.run_search();
        const std::string log = run.terminal.str();
        EXPECT_EQ(log.find(" GTRCUT> Avg. and SD of rotation function values ( 500 grid points) ") !=
                      std::string::npos,
                  c.automatic)
            << log;
        EXPECT_EQ(log.find(" NCOSRF> Beginning the second round\n") != std::string::npos, c.coarse);
        if (!c.automatic) {
            EXPECT_EQ(run.state.slimtz.rcutlo, c.rcutlo);
        } else {
            EXPECT_NE(run.print.str().find(
                          "Rotation function value cut-off for neighborhood correlation (RCUTLO) "),
                      std::string::npos);
        }
        // Every point ends computed or skipped; every computed value is the kernel's; every skipped
        // point has a neighbour at or below the cut-off.
        const auto& n = run.state.slimtz.ngrid;
        int skipped_points = 0;
        for (int k = 1; k <= n[2]; ++k) {
            for (int j = 1; j <= n[1]; ++j) {
                for (int i = 1; i <= n[0]; ++i) {
                    const real value = run.map(i, j, k);
                    ASSERT_LT(value, 1.0e15f);
                    if (value == skipped) {
                        skipped_points += 1;
                        bool has_low_neighbour = false;
                        for (int dk = -1; dk <= 1; ++dk) {
                            for (int dj = -1; dj <= 1; ++dj) {
                                for (int di = -1; di <= 1; ++di) {
                                    const int ii = i + di, jj = j + dj, kk = k + dk;
                                    if (ii < 1 || jj < 1 || kk < 1 || ii > n[0] || jj > n[1] || kk > n[2])
                                        continue;
                                    const real v = run.map(ii, jj, kk);
                                    if (v != skipped && v <= run.state.slimtz.rcutlo)
                                        has_low_neighbour = true;
                                }
                            }
                        }
                        EXPECT_TRUE(has_low_neighbour) << i << " " << j << " " << k;
                    } else if ((i + j + k) % 7 == 0) {
                        const Matrix3 r = rotation_zyz(10.0f * (i - 1), 10.0f * (j - 1), 10.0f * (k - 1));
                        EXPECT_EQ(value, run.plain(r)) << i << " " << j << " " << k;
                    }
                }
            }
        }
        if (c.automatic) {
            EXPECT_GT(skipped_points, 0);
        }
    }
}

TEST(Search, CutoffSeedComesFromTheTitleDigitsReadBackwards) {
    // Same grid and data, titles that give the same seed sample the same points, hence the same
    // cut-off; "2005" in columns 10 to 13 reads as 5002.
    const auto cutoff = [](const std::string& title, int nrefin) {
        SmallSearch run;
        run.state.lunits.title = title;
        run.state.acryst.nrefin = nrefin;
        run.limits({{{0, 350, 10}, {0, 80, 10}, {0, 70, 10}}});
        gtrcut(run.state, 200);
        return run.state.slimtz.rcutlo;
    };
    const std::string dated = std::string(9, ' ') + "2005" + std::string(119, ' ');
    EXPECT_EQ(cutoff(dated, 1000), cutoff(std::string(132, ' '), 6002));
    const std::string late = std::string(30, ' ') + "2005" + std::string(98, ' ');  // beyond column 26
    EXPECT_EQ(cutoff(late, 1000), cutoff(std::string(132, ' '), 1000));
    EXPECT_NE(cutoff(dated, 1000), cutoff(std::string(132, ' '), 1000));
}

TEST(Search, CoarsePassVisitsOnlyThe1stPointOfShortRows) {
    // N1 = 2: each visited row holds only i = 1.
    SmallSearch run;
    run.state.slimtz.rcutlo = -1.0e9f;
    run.limits({{{0, 10, 10}, {0, 350, 10}, {0, 350, 10}}});  // 2 x 36 x 36 = 2592 points
    run.state.memory.rfmap.clear();
    kova::allocate_map(run.state.memory);
    ncosrf(run.state);
    int computed = 0;
    for (int k = 1; k <= 36; ++k) {
        for (int j = 1; j <= 36; ++j) {
            for (int i = 1; i <= 2; ++i) {
                const bool visited = i == 1 && j % 3 == 2 && j <= 35 && k % 3 == 2 && k <= 35;
                EXPECT_EQ(run.map(i, j, k) < 1.0e15f, visited) << i << " " << j << " " << k;
                computed += visited;
            }
        }
    }
    EXPECT_EQ(computed, 12 * 12);
    // 144 of 2592 points computed: 5 %.
    EXPECT_NE(run.terminal.str().find(" NCOSRF>    5% of the grid points were calculated\n"),
              std::string::npos)
        << run.terminal.str();
}

/// A whole kova job run in a folder of its own (made with mkdtemp, removed afterwards) holding
/// copies of the test data: the terminal log, the print file and the map file.
struct JobOutput {
    std::string terminal;
    std::string print;
    std::string map;
    int status = -1;
};

std::string file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

JobOutput run_job(const std::string& commands, int threads) {
    std::string folder = (std::filesystem::temp_directory_path() / "kova_threads_XXXXXX").string();
    if (mkdtemp(folder.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    const std::filesystem::path here = std::filesystem::current_path();
    const std::filesystem::path data(KOVA_TEST_DATA);
    std::filesystem::copy_file(data / "1cbs_model_p1box.hkl", std::filesystem::path(folder) / "box.hkl");
    std::filesystem::copy_file(data / "p212121_1mol.hkl", std::filesystem::path(folder) / "p212121.hkl");
    std::filesystem::copy_file(data / "p21_2mol_ncs2.hkl", std::filesystem::path(folder) / "ncs.hkl");
    std::filesystem::current_path(folder);
    JobOutput out;
    {
        std::ostringstream terminal;
        State state(terminal, threads);
        std::istringstream input(commands);
        out.status = run_kova(state, input);
        out.terminal = terminal.str();
    }
    out.print = file_bytes("job.prt");
    out.map = file_bytes("job.map");
    std::filesystem::current_path(here);
    std::filesystem::remove_all(folder);
    return out;
}

TEST(ParallelSearch, MapListingAndMapFileDoNotDependOnTheThreadCount) {
    struct Case {
        const char* name;
        std::string commands;
    };
    const Case cases[] = {
        // 24 x 13 x 24 = 7488 points: the automatic cut-off, the coarse pass and the skips.
        {"cross",
         "TITL Cross-rotation function on any number of threads\nCROS T\n"
         "ACEL 80 80 80 90 90 90\nASYM P1\nAOBS box.hkl\nAFOR (3I4, 2F8.2)\n"
         "BCEL 60 70 80 90 90 90\nBSYM P212121\nBOBS p212121.hkl\nBFOR (3I4, 2F8.2)\n"
         "RESO 10 6\nRADI 20\nSLIM 1 0 345 15\nSLIM 2 0 180 15\nSLIM 3 0 345 15\n"
         "PEAK 3 10\nPRIN job.prt\nMAPF job.map\nSTOP\n"},
        // The self-rotation function locked over a local two-fold.
        {"locked self",
         "TITL Locked self-rotation function on any number of threads\n"
         "ACEL 60 80 70 90 100 90\nASYM P21\nRESO 10 5\nRADI 20\nAOBS ncs.hkl\nAFOR (3I4, 2F8.2)\n"
         "LOCS 30 60 180 2\nSLIM 1 0 345 15\nSLIM 2 0 180 15\nSLIM 3 0 345 15\n"
         "PEAK 3 10\nPRIN job.prt\nMAPF job.map\nSTOP\n"},
        // The cross-rotation function locked over the two copies' two-fold: about half the points
        // are skipped, each at the first operator whose value is below the cut-off.
        {"locked cross",
         "TITL Locked cross-rotation function on any number of threads\nCROS T\n"
         "ACEL 80 80 80 90 90 90\nASYM P1\nAOBS box.hkl\nAFOR (3I4, 2F8.2)\n"
         "BCEL 60 80 70 90 100 90\nBSYM P21\nBOBS ncs.hkl\nBFOR (3I4, 2F8.2)\n"
         "RESO 10 6\nRADI 25\nLOCS 30 60 180 2 P\nSLIM 1 0 90 10\nSLIM 2 0 90 10\nSLIM 3 0 120 10\n"
         "PEAK 3 10\nPRIN job.prt\nMAPF job.map\nSTOP\n"},
    };
    for (const Case& c : cases) {
        const JobOutput serial = run_job(c.commands, 1);
        ASSERT_EQ(serial.status, 0) << c.name << "\n" << serial.terminal;
        ASSERT_FALSE(serial.map.empty()) << c.name;
        ASSERT_NE(serial.terminal.find(" SEARCH> Completed  90.0% of the search."), std::string::npos)
            << c.name << "\n" << serial.terminal;
        if (std::string(c.name) == "cross") {
            ASSERT_NE(serial.terminal.find(" NCOSRF> Beginning the second round"), std::string::npos)
                << serial.terminal;
        }
        for (const int threads : {2, 3, 8}) {
            const JobOutput parallel = run_job(c.commands, threads);
            EXPECT_EQ(parallel.status, serial.status) << c.name << " " << threads;
            EXPECT_EQ(parallel.terminal, serial.terminal) << c.name << " " << threads;
            EXPECT_EQ(parallel.print, serial.print) << c.name << " " << threads;
            EXPECT_TRUE(parallel.map == serial.map) << c.name << " " << threads;
        }
    }
}

TEST(ParallelSearch, CoarsePassSkipsAsTheSerialWalk) {
    // The serial walk of the coarse pass written out here (rows three apart, a low value marks its
    // block and steps three on): the map after the pass on several threads is the walk's, point
    // for point, with a cut-off that leaves many low values.
    for (const int threads : {1, 3, 8}) {
        SmallSearch run;
        run.state.threads = threads;
        run.limits({{{0, 350, 10}, {0, 170, 10}, {0, 350, 10}}});  // 36 x 18 x 36 points
        run.state.memory.rfmap.clear();
        kova::allocate_map(run.state.memory);
        // A cut-off near the median of the values, so that about half the points are low.
        std::vector<real> sample;
        for (int m = 0; m < 60; ++m) {
            sample.push_back(run.plain(rotation_zyz(17.0f * m, 3.0f * m, 29.0f * m)));
        }
        std::nth_element(sample.begin(), sample.begin() + 30, sample.end());
        run.state.slimtz.rcutlo = sample[30];
        ncosrf(run.state);

        const auto& n = run.state.slimtz.ngrid;
        std::vector<real> walk(static_cast<std::size_t>(n[0] * n[1] * n[2]), not_computed);
        const auto at = [&](int i, int j, int k) -> real& {
            return walk[static_cast<std::size_t>((i - 1) + n[0] * (j - 1) + n[0] * n[1] * (k - 1))];
        };
        int low = 0;
        for (int k = 2; k <= n[2] - 1; k += 3) {
            for (int j = 2; j <= n[1] - 1; j += 3) {
                for (int i = 2; i <= n[0] - 1;) {
                    if (at(i, j, k) < 1.0e15f) {
                        i += at(i, j, k) < -1.0e15f ? 2 : 1;
                        continue;
                    }
                    const real v = run.plain(rotation_zyz(10.0f * (i - 1), 10.0f * (j - 1), 10.0f * (k - 1)));
                    if (v <= run.state.slimtz.rcutlo) {
                        low += 1;
                        for (int kk = k - 1; kk <= k + 1; ++kk) {
                            for (int jj = j - 1; jj <= j + 1; ++jj) {
                                for (int ii = i - 1; ii <= i + 1; ++ii) {
                                    if (at(ii, jj, kk) >= 1.0e15f) at(ii, jj, kk) = skipped;
                                }
                            }
                        }
                        at(i, j, k) = v;
                        i += 3;
                    } else {
                        at(i, j, k) = v;
                        i += 1;
                    }
                }
            }
        }
        EXPECT_GT(low, 20) << threads;
        for (int k = 1; k <= n[2]; ++k) {
            for (int j = 1; j <= n[1]; ++j) {
                for (int i = 1; i <= n[0]; ++i) {
                    ASSERT_EQ(run.map(i, j, k), at(i, j, k)) << threads << ": " << i << " " << j << " " << k;
                }
            }
        }
    }
}

TEST(ParallelSearch, FullPassSkipsAsTheSerialWalk) {
    // The full pass without a coarse pass (a grid below its minimum), a cut-off near the median:
    // the walk in order (i outermost, k innermost) written out here, against several threads.
    for (const int threads : {1, 3, 8}) {
        SmallSearch run;
        run.state.threads = threads;
        run.limits({{{0, 350, 25}, {0, 180, 20}, {0, 350, 25}}});  // 15 x 10 x 15 points
        std::vector<real> sample;
        for (int m = 0; m < 60; ++m) {
            sample.push_back(run.plain(rotation_zyz(17.0f * m, 3.0f * m, 29.0f * m)));
        }
        std::nth_element(sample.begin(), sample.begin() + 30, sample.end());
        run.state.slimtz.rcutlo = sample[30];
        run.run_search();

        const auto& n = run.state.slimtz.ngrid;
        std::vector<real> walk(static_cast<std::size_t>(n[0] * n[1] * n[2]), not_computed);
        const auto at = [&](int i, int j, int k) -> real& {
            return walk[static_cast<std::size_t>((i - 1) + n[0] * (j - 1) + n[0] * n[1] * (k - 1))];
        };
        int skipped_points = 0;
        for (int i = 1; i <= n[0]; ++i) {
            for (int j = 1; j <= n[1]; ++j) {
                for (int k = 1; k <= n[2]; ++k) {
                    if (at(i, j, k) < 1.0e15f) continue;
                    const real v = run.plain(rotation_zyz(25.0f * (i - 1), 20.0f * (j - 1), 25.0f * (k - 1)));
                    if (v <= run.state.slimtz.rcutlo) {
                        for (int kk = std::max(k - 1, 1); kk <= std::min(k + 1, n[2]); ++kk) {
                            for (int jj = std::max(j - 1, 1); jj <= std::min(j + 1, n[1]); ++jj) {
                                for (int ii = std::max(i - 1, 1); ii <= std::min(i + 1, n[0]); ++ii) {
                                    if (at(ii, jj, kk) >= 1.0e15f) {
                                        at(ii, jj, kk) = skipped;
                                        skipped_points += 1;
                                    }
                                }
                            }
                        }
                    }
                    at(i, j, k) = v;
                }
            }
        }
        EXPECT_GT(skipped_points, 100) << threads;
        for (int k = 1; k <= n[2]; ++k) {
            for (int j = 1; j <= n[1]; ++j) {
                for (int i = 1; i <= n[0]; ++i) {
                    ASSERT_EQ(run.map(i, j, k), at(i, j, k)) << threads << ": " << i << " " << j << " " << k;
                }
            }
        }
    }
}

TEST(Science, CrossRotationFindsTheTrueRotationOfTheModel) {
    // Crystal B: one molecule in P212121 placed with x_crystal = R x_model + T, R = ZYZ (20, 50, 110)
    // (p212121_1mol_truth.txt); crystal A: the model in a P1 box. The search reports R itself
    // (not its inverse): the kernel compares B's term h_B with A at K' h_B, which is A's term
    // R' s_B in the orthogonal frame, and the model's transform rotated by R is crystal B's.
    // The files are copied into the test's working folder: the file-name fields take 72 columns,
    // and a path into the source tree may be longer.
    for (const char* name : {"1cbs_model_p1box.hkl", "p212121_1mol.hkl"})
        std::filesystem::copy_file(std::filesystem::path(KOVA_TEST_DATA) / name, name);
    testing::CrossRotationRun run({"1cbs_model_p1box.hkl", {80, 80, 80, 90, 90, 90}, "P1"},
                                  {"p212121_1mol.hkl", {60, 70, 80, 90, 90, 90}, "P212121"}, 10.0f, 3.5f,
                                  25.0f);
    // The unique region of P1 against mmm, 10-degree steps.
    const std::array<std::array<real, 3>, 3> slim{{{0, 180, 10}, {0, 90, 10}, {0, 350, 10}}};
    search(run.state, [&slim](State& state) {
        state.slimtz.slim = slim;
        testing::set_grid_from_limits(state);
    });
    const auto& n = run.state.slimtz.ngrid;
    real top = -1e30f;
    GridPoint at{};
    for (int k = 1; k <= n[2]; ++k) {
        for (int j = 1; j <= n[1]; ++j) {
            for (int i = 1; i <= n[0]; ++i) {
                const real v =
                    run.state.memory
                        .rfmap[static_cast<std::size_t>((i - 1) + n[0] * (j - 1) + n[0] * n[1] * (k - 1))];
                if (v < 1.0e15f && v > top) {
                    top = v;
                    at = {i, j, k};
                }
            }
        }
    }
    const Matrix3 found = grid_point_rotation(run.state, at, "SEARCH");
    // The true rotation and its equivalents S R under crystal B's two-folds (diagonal in the
    // orthogonal frame of an orthorhombic cell).
    const Matrix3 truth = rotation_zyz(20, 50, 110);
    double best = 1e9;
    for (const std::array<real, 3> s :
         {std::array<real, 3>{1, 1, 1}, {-1, -1, 1}, {1, -1, -1}, {-1, 1, -1}}) {
        // Rotation angle between found and S R: acos((trace(found' S R) - 1) / 2).
        double trace = 0;
        for (int i = 1; i <= 3; ++i) {
            for (int j = 1; j <= 3; ++j) {
                trace += static_cast<double>(foundations::at(found, i, j)) *
                         s[static_cast<std::size_t>(i - 1)] * foundations::at(truth, i, j);
            }
        }
        best = std::min(best, std::acos(std::clamp((trace - 1) / 2, -1.0, 1.0)) * 180 / 3.141592653589793);
    }
    // One grid step in each of three angles: at most about 10 sqrt(3) degrees of rotation.
    EXPECT_LT(best, 10.0 * std::sqrt(3.0))
        << "top at " << at.i << " " << at.j << " " << at.k << " value " << top;
    // Its inverse is not a solution.
    Matrix3 inverse{};
    for (int i = 1; i <= 3; ++i) {
        for (int j = 1; j <= 3; ++j) foundations::at(inverse, i, j) = foundations::at(truth, j, i);
    }
    EXPECT_GT(plain_point_value(run.state, truth), 2.0f * plain_point_value(run.state, inverse));
}

}  // namespace
}  // namespace kova

// Tests of the parallel loop: every point once, the same blocks and results for any thread count,
// finished blocks reported in order, errors rethrown deterministically; the thread count from
// the environment's text.
#include "foundations/numerics/parallel_loop.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <cstdint>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundations/text/fatal.hpp"

namespace foundations {
namespace {

TEST(ParallelLoop, EveryPointOnceInFixedBlocksReportedInOrderForAnyThreadCount) {
    struct Case {
        std::int64_t count;
        std::int64_t block_size;
    };
    for (const Case c : {Case{0, 4}, Case{1, 4}, Case{7, 1}, Case{100, 7}, Case{1000, 64}}) {
        for (const int threads : {1, 2, 3, 8, 64}) {
            std::vector<int> visits(static_cast<std::size_t>(c.count), 0);
            std::vector<std::pair<std::int64_t, std::int64_t>> blocks_run(
                static_cast<std::size_t>((c.count + c.block_size - 1) / c.block_size));
            std::vector<std::pair<std::int64_t, std::int64_t>> reported;
            parallel_for(
                c.count, ParallelLoop{threads, c.block_size},
                [&](std::int64_t first, std::int64_t last, int worker) {
                    ASSERT_GE(worker, 0);
                    ASSERT_LT(worker, threads);
                    blocks_run[static_cast<std::size_t>(first / c.block_size)] = {first, last};
                    for (std::int64_t i = first; i < last; ++i) ++visits[static_cast<std::size_t>(i)];
                },
                [&](std::int64_t first, std::int64_t last) {
                    reported.emplace_back(first, last);
                });
            for (const int v : visits) EXPECT_EQ(v, 1) << c.count << " points, " << threads << " threads";
            EXPECT_EQ(reported, blocks_run) << "blocks reported out of order or missing";
            for (std::size_t b = 0; b < blocks_run.size(); ++b) {
                EXPECT_EQ(blocks_run[b].first, static_cast<std::int64_t>(b) * c.block_size);
            }
        }
    }
}

TEST(ParallelLoop, RunsTheFewestWorkersThatTakeAsFewRounds) {
    struct Case {
        std::int64_t count;
        std::int64_t block_size;
        int threads;
        int workers;  // blocks over the rounds that `threads` would take, rounded up
    };
    const Case cases[] = {
        {0, 4, 8, 1},   {1, 4, 8, 1},  {9, 1, 8, 5},  {16, 1, 8, 8}, {17, 1, 8, 6},
        {65, 1, 8, 8},  {100, 7, 3, 3}, {100, 7, 8, 8}, {30, 1, 8, 8}, {29, 1, 8, 8},
        {10, 1, 64, 10}, {5, 2, 1, 1},  {5, 2, 0, 1},
    };
    for (const Case& c : cases) {
        const ParallelLoop loop{c.threads, c.block_size};
        EXPECT_EQ(parallel_workers(c.count, loop), c.workers) << c.count << " points in blocks of " << c.block_size
                                                               << " on " << c.threads;
        parallel_for(c.count, loop, [&](std::int64_t, std::int64_t, int worker) { ASSERT_LT(worker, c.workers); });
    }
}

TEST(ParallelLoop, ReportsComeFromTheCallingThread) {
    const auto caller = std::this_thread::get_id();
    int reports = 0;
    parallel_for(
        50, ParallelLoop{4, 3}, [](std::int64_t, std::int64_t, int) {},
        [&](std::int64_t, std::int64_t) {
            EXPECT_EQ(std::this_thread::get_id(), caller);
            ++reports;
        });
    EXPECT_EQ(reports, 17);
}

TEST(ParallelLoop, TheCallingThreadIsWorkerZeroAndTheOthersAreThreadsOfTheirOwn) {
    // Worker 0's blocks run on the calling thread, between its reports; each other worker is one
    // thread of its own, never the calling thread.
    const auto caller = std::this_thread::get_id();
    for (const int threads : {2, 3, 8}) {
        std::vector<std::thread::id> thread_of(static_cast<std::size_t>(threads));
        std::vector<int> blocks_of(static_cast<std::size_t>(threads), 0);
        std::atomic<bool> caller_took_a_block{false};
        parallel_for(400, ParallelLoop{threads, 1}, [&](std::int64_t, std::int64_t, int worker) {
            const auto w = static_cast<std::size_t>(worker);
            if (blocks_of[w]++ == 0) thread_of[w] = std::this_thread::get_id();
            EXPECT_EQ(thread_of[w], std::this_thread::get_id()) << "worker " << worker << " moved threads";
            if (worker == 0) caller_took_a_block = true;
            // Long enough that every worker takes a block; the others wait (up to a second) for
            // the calling thread to take one, which a slow start of the threads (a sanitizer, a
            // busy machine) could otherwise leave it without.
            std::this_thread::sleep_for(std::chrono::microseconds(50));
            for (int wait = 0; wait < 1000 && !caller_took_a_block; ++wait)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
        });
        EXPECT_EQ(thread_of[0], caller) << threads << " threads";
        for (int w = 1; w < threads; ++w) {
            if (blocks_of[static_cast<std::size_t>(w)] > 0) {
                EXPECT_NE(thread_of[static_cast<std::size_t>(w)], caller);
            }
        }
    }
}

TEST(ParallelLoop, TheCallingThreadWakesForEveryBlockItWaitsOn) {
    // The calling thread sleeps only on the next block to report and is woken by that block
    // alone: a late first block with every other finished before it, a late last block, and
    // many tiny blocks that finish while reports are slow or fast must all be reported, in
    // order, without a lost wake-up (which would hang the loop).
    struct Case {
        std::int64_t count;
        std::int64_t late_block;   // sleeps before it finishes; -1: none
        bool slow_reports;         // each report sleeps a little
    };
    for (const Case c : {Case{64, 0, false}, Case{64, 63, false}, Case{64, 5, true}, Case{20000, -1, false},
                         Case{2000, -1, true}}) {
        for (const int threads : {2, 3, 8}) {
            std::vector<std::int64_t> reported;
            parallel_for(
                c.count, ParallelLoop{threads, 1},
                [&](std::int64_t first, std::int64_t, int) {
                    if (first == c.late_block) std::this_thread::sleep_for(std::chrono::milliseconds(20));
                },
                [&](std::int64_t first, std::int64_t) {
                    if (c.slow_reports && first % 97 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
                    reported.push_back(first);
                });
            ASSERT_EQ(static_cast<std::int64_t>(reported.size()), c.count) << threads << " threads";
            for (std::int64_t b = 0; b < c.count; ++b) ASSERT_EQ(reported[static_cast<std::size_t>(b)], b);
        }
    }
}

TEST(ParallelLoop, ResultsInTheirSlotsAreIdenticalForAnyThreadCount) {
    // A per-point value and an ordered reduction afterwards: bit-identical sums.
    const auto run = [](int threads) {
        std::vector<double> values(10007);
        parallel_for(static_cast<std::int64_t>(values.size()), ParallelLoop{threads, 37},
                     [&](std::int64_t first, std::int64_t last, int) {
                         for (std::int64_t i = first; i < last; ++i)
                             values[static_cast<std::size_t>(i)] = std::sin(0.001 * static_cast<double>(i)) / 3.0;
                     });
        double sum = 0;
        for (const double v : values) sum += v;
        return sum;
    };
    const double serial = run(1);
    for (const int threads : {2, 3, 8}) EXPECT_EQ(run(threads), serial);
}

TEST(ParallelLoop, TheLowestFailingBlockIsRethrownWhateverTheSchedule) {
    for (const int threads : {1, 2, 3, 8}) {
        try {
            parallel_for(400, ParallelLoop{threads, 10}, [](std::int64_t first, std::int64_t, int) {
                if (first == 130 || first == 250) {
                    raise_fatal(FatalKind::terminate, {"block " + std::to_string(first)});
                }
            });
            FAIL() << "no error with " << threads << " threads";
        } catch (const FatalError& error) {
            ASSERT_EQ(error.lines().size(), 1u);
            EXPECT_EQ(error.lines()[0], "block 130") << threads << " threads";
        }
    }
}

TEST(ParallelLoop, NoBlockIsReportedAtOrAfterAFailedOne) {
    std::vector<std::int64_t> reported;
    EXPECT_THROW(parallel_for(
                     100, ParallelLoop{3, 10},
                     [](std::int64_t first, std::int64_t, int) {
                         if (first == 50) raise_fatal(FatalKind::terminate, {"stop"});
                     },
                     [&](std::int64_t first, std::int64_t) { reported.push_back(first); }),
                 FatalError);
    for (const auto first : reported) EXPECT_LT(first, 50);
}

TEST(ParallelLoop, ARefusedBlockSizeIsAProgrammingError) {
    EXPECT_THROW(parallel_for(10, ParallelLoop{2, 0}, [](std::int64_t, std::int64_t, int) {}),
                 std::invalid_argument);
}

TEST(ThreadCount, FromTheEnvironmentText) {
    struct Case {
        std::optional<std::string_view> text;
        int threads;
        bool refused;
    };
    const Case cases[] = {
        {std::nullopt, 8, false},  // unset: the hardware's count
        {"3", 3, false},
        {" 2 ", 2, false},
        {"1", 1, false},
        {"64", 8, false},  // never above the hardware's count
        {"0", 8, true},
        {"-2", 8, true},
        {"", 8, true},
        {"four", 8, true},
        {"2x", 8, true},
        {"1.5", 8, true},
        {"99999999999999999999", 8, true},
    };
    for (const Case& c : cases) {
        const ThreadCount count = parse_thread_count(c.text, 8);
        EXPECT_EQ(count.threads, c.threads) << (c.text ? std::string(*c.text) : "unset");
        EXPECT_EQ(count.refused, c.refused) << (c.text ? std::string(*c.text) : "unset");
    }
    EXPECT_GE(hardware_threads(), 1);
}

}  // namespace
}  // namespace foundations

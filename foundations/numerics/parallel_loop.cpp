// The parallel loop over independent points and the thread count from the environment.
#include "foundations/numerics/parallel_loop.hpp"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <condition_variable>
#include <cstdlib>
#include <exception>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace foundations {

int hardware_threads() {
    const unsigned count = std::thread::hardware_concurrency();
    return count == 0 ? 1 : static_cast<int>(std::min(count, 1024u));
}

ThreadCount parse_thread_count(std::optional<std::string_view> value, int hardware) {
    ThreadCount result{std::max(hardware, 1), false};
    if (!value) return result;
    std::string_view text = *value;
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    long long number = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || number < 1) {
        result.refused = true;
        return result;
    }
    result.threads = static_cast<int>(std::min<long long>(number, result.threads));
    return result;
}

ThreadCount thread_count_from_environment(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr) return parse_thread_count(std::nullopt, hardware_threads());
    return parse_thread_count(std::string_view(value), hardware_threads());
}

int parallel_workers(std::int64_t count, const ParallelLoop& loop) {
    if (count <= 0 || loop.block_size < 1) return 1;
    const std::int64_t blocks = (count + loop.block_size - 1) / loop.block_size;
    const std::int64_t threads = std::clamp<std::int64_t>(loop.threads, 1, blocks);
    const std::int64_t rounds = (blocks + threads - 1) / threads;
    return static_cast<int>((blocks + rounds - 1) / rounds);
}

void parallel_for(std::int64_t count, const ParallelLoop& loop, const BlockBody& body,
                  const BlockDone& done) {
    if (count <= 0) return;
    if (loop.block_size < 1) throw std::invalid_argument("parallel_for: block size below 1");
    const std::int64_t block_size = loop.block_size;
    const std::int64_t blocks = (count + block_size - 1) / block_size;
    const auto block_first = [&](std::int64_t block) { return block * block_size; };
    const auto block_last = [&](std::int64_t block) {
        return std::min(count, (block + 1) * block_size);
    };

    const int threads = parallel_workers(count, loop);
    if (threads == 1) {
        for (std::int64_t block = 0; block < blocks; ++block) {
            body(block_first(block), block_last(block), 0);
            if (done) done(block_first(block), block_last(block));
        }
        return;
    }

    std::atomic<std::int64_t> next_block{0};
    std::atomic<bool> stop{false};
    // The calling thread is worker 0: it takes blocks as the others do and, after each of its
    // own, reports every block finished by then in order; only when no block is left to take
    // does it sleep, on the next block to report. A finished block is flagged on its own; a
    // worker wakes the calling thread only when that thread sleeps on the very block it finished
    // (or when a block failed). The flag and the awaited block are sequentially consistent:
    // either the worker sees the calling thread waiting for its block or the calling thread sees
    // the flag before it sleeps. So no thread waits while blocks are left, and the calling thread
    // never competes with the workers for a core.
    std::mutex mutex;
    std::condition_variable finished_changed;
    std::vector<std::atomic<char>> finished(static_cast<std::size_t>(blocks));
    std::atomic<std::int64_t> awaited{-1};
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(blocks));

    // Runs the next block on `worker`; false when none is left or the loop stopped.
    const auto run_next_block = [&](int worker) {
        if (stop.load(std::memory_order_relaxed)) return false;
        const std::int64_t block = next_block.fetch_add(1);
        if (block >= blocks) return false;
        std::exception_ptr error;
        try {
            body(block_first(block), block_last(block), worker);
        } catch (...) {
            error = std::current_exception();
            stop.store(true);
        }
        errors[static_cast<std::size_t>(block)] = error;
        finished[static_cast<std::size_t>(block)].store(1);
        if (error || awaited.load() == block) {
            { const std::lock_guard lock(mutex); }
            finished_changed.notify_one();
        }
        return true;
    };

    std::exception_ptr report_error;
    {
        std::vector<std::jthread> pool;
        pool.reserve(static_cast<std::size_t>(threads - 1));
        for (int worker = 1; worker < threads; ++worker) {
            pool.emplace_back([&run_next_block, worker] {
                while (run_next_block(worker)) {
                }
            });
        }

        // Blocks [0, reported) are reported; the loop ends reporting at the first failed block.
        std::int64_t reported = 0;
        bool failed = false;
        const auto report_finished = [&] {
            while (!failed && reported < blocks && finished[static_cast<std::size_t>(reported)].load() != 0) {
                if (errors[static_cast<std::size_t>(reported)]) {
                    failed = true;
                    break;
                }
                if (done) done(block_first(reported), block_last(reported));
                ++reported;
            }
        };
        try {
            while (run_next_block(0)) {
                if (done) report_finished();
            }
            // The rest, as the other workers finish them (with no reports, the joins wait).
            while (done && !failed && reported < blocks) {
                report_finished();
                if (failed || reported == blocks) break;
                std::atomic<char>& flag = finished[static_cast<std::size_t>(reported)];
                if (flag.load() == 0 && !stop.load()) {
                    std::unique_lock lock(mutex);
                    awaited.store(reported);
                    finished_changed.wait(lock, [&] { return flag.load() != 0 || stop.load(); });
                    awaited.store(-1);
                }
                if (flag.load() == 0) break;  // stopped by a failure elsewhere
            }
        } catch (...) {
            report_error = std::current_exception();
            stop.store(true);
        }
    }  // every thread joins here

    for (const auto& error : errors) {
        if (error) std::rethrow_exception(error);
    }
    if (report_error) std::rethrow_exception(report_error);
}

}  // namespace foundations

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
    // A finished block is flagged on its own; a worker wakes the calling thread only when that
    // thread sleeps on the very block it finished (or when a block failed), so the calling thread
    // catches up on every block finished meanwhile at one wake-up. The flag and the awaited block
    // are sequentially consistent: either the worker sees the calling thread waiting for its block
    // or the calling thread sees the flag before it sleeps.
    std::mutex mutex;
    std::condition_variable finished_changed;
    std::vector<std::atomic<char>> finished(static_cast<std::size_t>(blocks));
    std::atomic<std::int64_t> awaited{-1};
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(blocks));

    const auto work = [&](int worker) {
        for (;;) {
            if (stop.load(std::memory_order_relaxed)) return;
            const std::int64_t block = next_block.fetch_add(1);
            if (block >= blocks) return;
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
        }
    };

    std::exception_ptr report_error;
    {
        std::vector<std::jthread> pool;
        pool.reserve(static_cast<std::size_t>(threads));
        for (int worker = 0; worker < threads; ++worker) pool.emplace_back(work, worker);

        // Report finished blocks in order until the last one or the first failed one.
        try {
            for (std::int64_t block = 0; block < blocks; ++block) {
                std::atomic<char>& flag = finished[static_cast<std::size_t>(block)];
                if (flag.load() == 0 && !stop.load()) {
                    std::unique_lock lock(mutex);
                    awaited.store(block);
                    finished_changed.wait(lock, [&] { return flag.load() != 0 || stop.load(); });
                    awaited.store(-1);
                }
                if (flag.load() == 0 || errors[static_cast<std::size_t>(block)]) break;
                if (done) done(block_first(block), block_last(block));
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

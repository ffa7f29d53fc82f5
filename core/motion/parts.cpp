#include "core/motion/parts.hpp"

#include <sched.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <thread>
#include <vector>

namespace qm {

int usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    const int cores = sched_getaffinity(0, sizeof set, &set) == 0
                          ? CPU_COUNT(&set)
                          : static_cast<int>(std::thread::hardware_concurrency());
    return std::max(cores, 1);
}

int partsFor(std::size_t count) {
    constexpr std::size_t shortJob = 1 << 16;
    if (count < shortJob) return 1;
    return std::clamp(usableCores(), 1, 4);
}

void runInParts(int parts, const std::function<void(int)>& fn) {
    if (parts <= 0) return;
    std::vector<std::exception_ptr> errors(static_cast<std::size_t>(parts));
    auto runPart = [&](int part) {
        try {
            fn(part);
        } catch (...) {
            errors[static_cast<std::size_t>(part)] = std::current_exception();
        }
    };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<std::size_t>(parts - 1));
    int made = 1;
    for (; made < parts; ++made) {
        try {
            threads.emplace_back(runPart, made);
        } catch (const std::system_error&) {
            break;
        }
    }
    runPart(0);
    for (int part = made; part < parts; ++part) runPart(part);
    for (auto& thread : threads) thread.join();
    for (const auto& error : errors)
        if (error) std::rethrow_exception(error);
}

void runBeside(std::size_t count, const std::function<void()>& first, const std::function<void()>& second) {
    if (partsFor(count) == 1) {
        first();
        second();
        return;
    }
    runInParts(2, [&](int part) { part == 0 ? first() : second(); });
}

}  // namespace qm

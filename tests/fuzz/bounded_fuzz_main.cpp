// Runs one fuzz target of a package reader without libFuzzer, for the test command: every
// stored example first, then inputs made by mutating them (bytes flipped, cut, repeated,
// spliced from another example) with a fixed seed, until a time budget is spent. A broken
// property aborts, as under libFuzzer; the input that broke it is written beside the build
// first, so it can be replayed.
//
//   <reader>_fuzz_test SECONDS FOLDER...   (examples: every file in the folders)
#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

std::string current;  // the input under test, kept for the abort report

void saveCurrent() {
    std::ofstream("fuzz-failure.bin", std::ios::binary) << current;
}

void run(const std::string& input) {
    current = input;
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(current.data()), current.size());
}

std::string mutated(const std::vector<std::string>& examples, std::mt19937_64& random) {
    auto pick = [&](std::size_t n) { return n == 0 ? 0 : static_cast<std::size_t>(random() % n); };
    std::string text = examples[pick(examples.size())];
    const int edits = 1 + static_cast<int>(pick(8));
    static const std::string tokens[] = {"{", "}", "[", "]", "\"", ",", ":", "null", "true", "-1", "1e308",
                                         "5e-324", "NaN", "\"\\u0000\"", "\"../\"", "18446744073709551616"};
    for (int e = 0; e < edits; ++e) {
        const std::size_t at = pick(text.size() + 1);
        switch (pick(6)) {
        case 0: if (!text.empty()) text[pick(text.size())] ^= static_cast<char>(1u << pick(8)); break;
        case 1: text.erase(at, pick(16)); break;
        case 2: text.insert(at, tokens[pick(std::size(tokens))]); break;
        case 3: text.insert(at, text.substr(pick(text.size() + 1), pick(64))); break;
        case 4: {
            const std::string& other = examples[pick(examples.size())];
            text = text.substr(0, at) + other.substr(pick(other.size() + 1));
            break;
        }
        default: text.insert(at, std::string(pick(4) + 1, static_cast<char>(pick(256)))); break;
        }
    }
    return text;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s SECONDS FOLDER...\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[1]);
    std::vector<std::string> examples = {"", "{}", "[]", "{\"a\":1}"};
    for (int i = 2; i < argc; ++i) {
        std::error_code error;
        for (std::filesystem::directory_iterator it(argv[i], error), end; !error && it != end; it.increment(error)) {
            std::ifstream in(it->path(), std::ios::binary);
            examples.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        }
    }
    std::signal(SIGABRT, [](int) {
        saveCurrent();
        std::_Exit(1);
    });
    for (const auto& example : examples) run(example);
    std::mt19937_64 random(20261216);
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    long long runs = 0;
    while (std::chrono::steady_clock::now() < until) {
        for (int i = 0; i < 64; ++i, ++runs) run(mutated(examples, random));
    }
    std::printf("%lld inputs from %zu examples, no property broken\n", runs, examples.size());
    return 0;
}

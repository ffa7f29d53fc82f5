// The line-per-record logs read a damaged file line by line within the bounds a stored JSON
// file has: a line nested too deep or too long is dropped before it is parsed, the lines
// around it survive, and what was dropped is said once, with the file's name.
#include "core/package/json_lines.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "core/model/log.hpp"
#include "core/package/element_log.hpp"
#include "core/package/key_log.hpp"

namespace qm {
namespace {

// Collects the warnings logged while it lives.
class Warnings {
public:
    Warnings() {
        setLogHook([this](LogLevel level, std::string_view, std::string_view message) {
            std::lock_guard lock(mutex_);
            if (level == LogLevel::warning) messages_.emplace_back(message);
        });
    }
    ~Warnings() { setLogHook({}); }
    std::vector<std::string> messages() {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    std::mutex mutex_;
    std::vector<std::string> messages_;
};

struct Log {
    const char* name;
    std::string validLine;
    // Decodes a whole file; how many records survived.
    std::function<std::size_t(const std::string&)> decode;
    std::function<std::size_t(const std::filesystem::path&)> load;
};

std::vector<Log> logs() {
    return {
        {"key log", *KeyLogCodec::encodeLine(KeyEvent{1.5, "s", 1, {"ctrl"}, false}),
         [](const std::string& bytes) { return KeyLogCodec::decode(bytes).size(); },
         [](const std::filesystem::path& url) { return KeyLogCodec::load(url).size(); }},
        {"clicked-element log", *ElementLogCodec::encodeLine(ElementHit{2.0, {0.1, 0.1, 0.2, 0.1}, "AXButton", "Save"}),
         [](const std::string& bytes) { return ElementLogCodec::decode(bytes).size(); },
         [](const std::filesystem::path& url) { return ElementLogCodec::load(url).size(); }},
    };
}

TEST(JsonLines, DamagedLinesAreDroppedBeforeParsingAndSaidOnce) {
    struct Damage {
        const char* what;
        std::string line;
        const char* reason;
    };
    const Damage damages[] = {
        {"unclosed brackets", std::string(200000, '['), "nests more than 128 levels deep"},
        {"deep but well formed", std::string(129, '[') + std::string(129, ']'), "nests more than 128 levels deep"},
        {"deep inside an object", "{\"t\":1,\"x\":" + std::string(300, '[') + std::string(300, ']') + "}",
         "nests more than 128 levels deep"},
        {"a long line of empty arrays", "[" + [] {
             std::string items;
             for (int i = 0; i < 400000; ++i) items += "[],";
             return items;
         }() + "[]]",
         "longer than 1 MB"},
        {"not JSON", "{\"t\": 1, oops", "not valid JSON"},
        {"not a record", "[1, 2, 3]", ""},
    };
    for (const Log& log : logs()) {
        for (const Damage& damage : damages) {
            SCOPED_TRACE(std::string(log.name) + ": " + damage.what);
            Warnings warnings;
            const std::string file = log.validLine + damage.line + "\n" + log.validLine + damage.line + "\n" + log.validLine;
            EXPECT_EQ(log.decode(file), 3u);
            const auto said = warnings.messages();
            ASSERT_EQ(said.size(), 1u);
            EXPECT_NE(said[0].find("Skipped 2 damaged lines of the " + std::string(log.name)), std::string::npos) << said[0];
            EXPECT_NE(said[0].find("line 2: "), std::string::npos) << said[0];
            EXPECT_NE(said[0].find(damage.reason), std::string::npos) << said[0];
        }
        // A sound file says nothing.
        Warnings warnings;
        EXPECT_EQ(log.decode(log.validLine + log.validLine), 2u);
        EXPECT_TRUE(warnings.messages().empty());
    }
}

TEST(JsonLines, AFileThatCannotBeReadIsSaidAndAMissingOneIsNot) {
    const auto folder = std::filesystem::path(::testing::TempDir()) / "json_lines_unreadable";
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / "a-folder.ndjson");
    for (const Log& log : logs()) {
        SCOPED_TRACE(log.name);
        Warnings warnings;
        EXPECT_EQ(log.load(folder / "missing.ndjson"), 0u);
        EXPECT_TRUE(warnings.messages().empty());
        EXPECT_EQ(log.load(folder / "a-folder.ndjson"), 0u);
        const auto said = warnings.messages();
        ASSERT_EQ(said.size(), 1u);
        EXPECT_NE(said[0].find("Left out the " + std::string(log.name)), std::string::npos) << said[0];
        EXPECT_NE(said[0].find("a-folder.ndjson"), std::string::npos) << said[0];
    }
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace qm

#pragma once
// The user's preferences as one JSON object in one file ($XDG_CONFIG_HOME/quillmere/settings.json),
// read once when the object is created and written back, whole and atomically, after every
// change. The typed readers follow the classic preferences rules: a value of another type is
// converted where that makes sense (a number read as a Boolean) and gives zero, false or
// nothing where it does not. JSON null counts as no value for these readers; the hot-key
// bindings alone give null a meaning of their own.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "core/model/json_coding.hpp"

namespace qm {

class UserDefaults {
public:
    // Loads the file. A missing file is an empty store. A file that cannot be read or is not a
    // JSON object is moved aside to "<name>.damaged" (then "<name>.damaged-2", ...) so nothing
    // is lost, the log says where it went, and the store starts empty. If it cannot even be
    // moved aside, the store keeps it untouched and never writes over it.
    explicit UserDefaults(std::filesystem::path file);
    // Waits for a write still under way in the background.
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    const std::filesystem::path& file() const { return file_; }

    // The raw value under a key, or null when the key is missing.
    const Json* value(std::string_view key) const;
    bool contains(std::string_view key) const { return value(key) != nullptr; }

    // Typed readers; `key` holding nothing (missing or null) gives false, 0, 0.0 or none.
    bool boolean(std::string_view key) const;
    long long integer(std::string_view key) const;
    double number(std::string_view key) const;
    std::optional<std::string> text(std::string_view key) const;

    // Store a value, or remove a key, and write the file at once. Returns false (after logging
    // why) when the file could not be written; the value is kept in memory either way. A store
    // holding more than backgroundBytes of text (a huge note, say) is written by a thread of
    // its own, so the caller never waits for it: every write after that one goes the same way,
    // in order, and its failure is only logged.
    bool set(std::string_view key, Json value);
    bool remove(std::string_view key);
    static constexpr std::size_t backgroundBytes = 1u << 20;

    // Heard on the writer's thread around every set() and remove() of a key: before the
    // store changes and after it has (not after a value that was refused).
    enum class Moment { before, after };
    using Observer = std::function<void(std::string_view key, Moment moment)>;
    int addObserver(Observer observer);
    void removeObserver(int token);

    // Returns once every write asked for so far is done.
    void flush();

    // Where the damaged file went, when the last load found one.
    const std::optional<std::filesystem::path>& setAside() const { return setAside_; }

private:
    struct BackgroundWriter;
    bool write();

    void tell(std::string_view key, Moment moment) const;

    std::map<int, Observer> observers_;
    int nextObserver_ = 1;
    std::unique_ptr<BackgroundWriter> background_;
    std::filesystem::path file_;
    Json object_ = Json::object();
    std::optional<std::filesystem::path> setAside_;
    bool writable_ = true;
};

}  // namespace qm

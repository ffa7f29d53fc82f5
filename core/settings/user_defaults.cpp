#include "core/settings/user_defaults.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <cstdlib>
#include <limits>
#include <system_error>

#include "core/model/log.hpp"
#include "core/model/text_cleaning.hpp"
#include "core/package/file_io.hpp"
#include "core/package/staging_folder.hpp"
#include "core/settings/settings_paths.hpp"

namespace qm {
namespace {

constexpr std::string_view kLogCategory = "settings";

bool somethingAt(const std::filesystem::path& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

// The first free name of "<file>.damaged", "<file>.damaged-2", "<file>.damaged-3", ...
std::filesystem::path damagedName(const std::filesystem::path& file) {
    const std::string base = file.string() + ".damaged";
    if (!somethingAt(base)) return base;
    for (int n = 2;; ++n) {
        std::filesystem::path candidate = base + "-" + std::to_string(n);
        if (!somethingAt(candidate)) return candidate;
    }
}

// The file's text: like the package files (sorted keys, two-space indentation), except that
// null is allowed, since a cleared hot-key binding is stored as null. Throws EncodeError for a
// number that is not finite and for text that is not UTF-8.
void checkEncodable(const Json& json) {
    if (json.is_number_float() && !std::isfinite(json.get<double>()))
        throw EncodeError("a setting holds a number that is not finite");
    if (json.is_string() && !isValidUtf8(json.get_ref<const std::string&>()))
        throw EncodeError("a setting holds text that is not UTF-8");
    if (json.is_structured()) {
        for (const auto& item : json.items()) {
            if (json.is_object() && !isValidUtf8(item.key())) throw EncodeError("a setting's name is not UTF-8");
            checkEncodable(item.value());
        }
    }
}

std::string settingsText(const Json& json) {
    checkEncodable(json);
    try {
        return json.dump(2);
    } catch (const Json::exception& e) {
        throw EncodeError(e.what());
    }
}

// As deep as a stored text may nest (see parseJsonText).
constexpr int maxNesting = maxJsonNesting;

int nestingDepth(const Json& json) {
    int deepest = 0;
    if (json.is_structured())
        for (const auto& item : json) deepest = std::max(deepest, nestingDepth(item));
    return json.is_structured() ? deepest + 1 : 0;
}

// About how many bytes of text a value makes: its strings and a few bytes per item.
std::size_t approximateSize(const Json& json) {
    if (json.is_string()) return json.get_ref<const std::string&>().size();
    std::size_t size = 8;
    if (json.is_structured())
        for (const auto& item : json.items()) size += item.key().size() + approximateSize(item.value());
    return size;
}

// Encodes and writes the whole store; throws what the encoding and the write throw.
void writeSettingsFile(const std::filesystem::path& file, const Json& object) {
    const std::string text = settingsText(object) + "\n";
    std::filesystem::create_directories(file.parent_path());
    writeFileAtomically(file, text);
}

long long clampToInteger(double d) {
    if (std::isnan(d)) return 0;
    if (d >= 9.2e18) return std::numeric_limits<long long>::max();
    if (d <= -9.2e18) return std::numeric_limits<long long>::min();
    return static_cast<long long>(d);
}

}  // namespace

// One thread that writes the latest state of a large store; a newer state replaces one not
// yet written.
struct UserDefaults::BackgroundWriter {
    explicit BackgroundWriter(std::filesystem::path file) : file(std::move(file)), thread([this] { run(); }) {}
    ~BackgroundWriter() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        changed.notify_all();
        thread.join();
    }
    void submit(Json object) {
        {
            std::lock_guard lock(mutex);
            pending = std::move(object);
        }
        changed.notify_all();
    }
    void flush() {
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return !pending && !busy; });
    }
    void run() {
        std::unique_lock lock(mutex);
        for (;;) {
            changed.wait(lock, [&] { return pending || stopping; });
            if (!pending) return;
            Json object = std::move(*pending);
            pending.reset();
            busy = true;
            lock.unlock();
            try {
                writeSettingsFile(file, object);
            } catch (const std::exception& e) {
                logError(kLogCategory, std::string("Cannot save settings: ") + e.what());
            }
            lock.lock();
            busy = false;
            changed.notify_all();
        }
    }

    std::filesystem::path file;
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<Json> pending;
    bool busy = false;
    bool stopping = false;
    std::thread thread;
};

UserDefaults::~UserDefaults() = default;

void UserDefaults::flush() {
    if (background_) background_->flush();
}

UserDefaults::UserDefaults(std::filesystem::path file) : file_(std::move(file)) {
    // A write of the settings that was killed halfway leaves its temporary; it goes now.
    StagingFolder::removeAbandoned(file_);
    std::string problem;
    try {
        Json parsed = parseJsonText(readWholeFile(file_));
        if (parsed.is_object()) {
            object_ = std::move(parsed);
            return;
        }
        problem = "it does not hold a JSON object";
    } catch (const FileError& e) {
        if (!somethingAt(file_)) return;  // the first run: nothing stored yet
        problem = e.what();
    } catch (const DecodeError& e) {
        problem = e.what();
    }
    const auto aside = damagedName(file_);
    std::error_code ec;
    std::filesystem::rename(file_, aside, ec);
    if (ec) {
        writable_ = false;
        logError(kLogCategory, "The settings file \"" + file_.string() + "\" cannot be used (" + problem +
                                   ") nor moved aside (" + ec.message() +
                                   "); default settings are used and the file is left as it is.");
        return;
    }
    setAside_ = aside;
    logWarning(kLogCategory, "The settings file \"" + file_.string() + "\" cannot be used (" + problem +
                                 "); it was kept as \"" + aside.string() + "\" and default settings are used.");
}

int UserDefaults::addObserver(Observer observer) {
    const int token = nextObserver_++;
    observers_.emplace(token, std::move(observer));
    return token;
}

void UserDefaults::removeObserver(int token) { observers_.erase(token); }

void UserDefaults::tell(std::string_view key, Moment moment) const {
    // A copy, so an observer may remove itself or others while being told.
    const auto observers = observers_;
    for (const auto& [token, observer] : observers) observer(key, moment);
}

const Json* UserDefaults::value(std::string_view key) const {
    auto it = object_.find(key);
    return it == object_.end() ? nullptr : &*it;
}

bool UserDefaults::boolean(std::string_view key) const {
    const Json* v = value(key);
    if (v == nullptr) return false;
    if (v->is_boolean()) return v->get<bool>();
    if (v->is_number()) return v->get<double>() != 0;
    if (v->is_string()) {
        // "YES", "true", "1", "  +02" read as true: the first meaningful character decides.
        const auto& s = v->get_ref<const std::string&>();
        std::size_t i = 0;
        while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
        if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
        while (i < s.size() && s[i] == '0') ++i;
        if (i == s.size()) return false;
        const char c = s[i];
        return c == 'y' || c == 'Y' || c == 't' || c == 'T' || (c >= '1' && c <= '9');
    }
    return false;
}

long long UserDefaults::integer(std::string_view key) const {
    const Json* v = value(key);
    if (v == nullptr) return 0;
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_number_integer()) return v->get<long long>();
    if (v->is_number_unsigned()) {
        const auto u = v->get<unsigned long long>();
        return u > static_cast<unsigned long long>(std::numeric_limits<long long>::max())
                   ? std::numeric_limits<long long>::max()
                   : static_cast<long long>(u);
    }
    if (v->is_number_float()) return clampToInteger(v->get<double>());
    if (v->is_string()) {
        errno = 0;
        const long long n = std::strtoll(v->get_ref<const std::string&>().c_str(), nullptr, 10);
        return errno == ERANGE ? 0 : n;
    }
    return 0;
}

double UserDefaults::number(std::string_view key) const {
    const Json* v = value(key);
    if (v == nullptr) return 0;
    if (v->is_boolean()) return v->get<bool>() ? 1 : 0;
    if (v->is_number()) return v->get<double>();
    if (v->is_string()) return std::strtod(v->get_ref<const std::string&>().c_str(), nullptr);
    return 0;
}

std::optional<std::string> UserDefaults::text(std::string_view key) const {
    const Json* v = value(key);
    if (v == nullptr || !v->is_string()) return std::nullopt;
    return v->get<std::string>();
}

bool UserDefaults::set(std::string_view key, Json value) {
    try {
        if (nestingDepth(value) > maxNesting) throw EncodeError("the value nests too deeply");
        checkEncodable(value);
    } catch (const std::exception& e) {
        // A value that cannot be written at all is refused, so it cannot block later saves.
        logError(kLogCategory, "Cannot save the setting \"" + std::string(key) + "\": " + e.what());
        return false;
    }
    tell(key, Moment::before);
    object_[std::string(key)] = std::move(value);
    const bool written = write();
    tell(key, Moment::after);
    return written;
}

bool UserDefaults::remove(std::string_view key) {
    tell(key, Moment::before);
    object_.erase(std::string(key));
    const bool written = write();
    tell(key, Moment::after);
    return written;
}

bool UserDefaults::write() {
    if (!writable_) {
        logWarning(kLogCategory, "Not saving settings: \"" + file_.string() + "\" could not be set aside.");
        return false;
    }
    if (background_ || approximateSize(object_) > backgroundBytes) {
        try {
            if (!background_) background_ = std::make_unique<BackgroundWriter>(file_);
            background_->submit(object_);
            return true;
        } catch (const std::exception& e) {
            // No thread or no memory for the copy: written here and now instead.
            logWarning(kLogCategory, std::string("Writing the settings without a thread of their own: ") + e.what());
            if (background_) background_->flush();
        }
    }
    try {
        writeSettingsFile(file_, object_);
        return true;
    } catch (const std::exception& e) {
        // Encoding errors (a number that is not finite, text that is not UTF-8), folder and
        // write errors all leave the previous file as it was.
        logError(kLogCategory, std::string("Cannot save settings: ") + e.what());
        return false;
    }
}

}  // namespace qm

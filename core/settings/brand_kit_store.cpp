#include "core/settings/brand_kit_store.hpp"

#include <algorithm>
#include <chrono>
#include <system_error>

#include "core/model/log.hpp"
#include "core/package/file_io.hpp"
#include "core/settings/settings_paths.hpp"
#include "core/settings/stored_folder.hpp"
#include "core/settings/user_defaults.hpp"

namespace qm {
namespace {

constexpr std::string_view kLogCategory = "brand-kits";

// True when `path`, with every link resolved, names something strictly inside `folder`
// (also resolved). Compared component by component, so "Brand Kits2" is not inside "Brand Kits".
bool liesInside(const std::filesystem::path& path, const std::filesystem::path& folder) {
    std::error_code ec;
    const auto resolvedFolder = std::filesystem::canonical(folder, ec);
    if (ec) return false;
    const auto resolved = std::filesystem::weakly_canonical(path, ec);
    if (ec) return false;
    auto f = resolvedFolder.begin();
    auto p = resolved.begin();
    for (; f != resolvedFolder.end(); ++f, ++p)
        if (p == resolved.end() || *p != *f) return false;
    return p != resolved.end();
}

}  // namespace

Json JsonCodec<BrandKit>::encode(const BrandKit& v) {
    return JsonWriter().set("id", v.id).set("name", v.name).set("createdAt", v.createdAt).set("brand", v.brand).take();
}

BrandKit JsonCodec<BrandKit>::decode(const Json& j) {
    JsonReader r(j, "A brand kit");
    BrandKit kit;
    kit.id = r.required<Uuid>("id");
    kit.name = r.required<std::string>("name");
    kit.createdAt = r.required<Date>("createdAt");
    kit.brand = r.required<BrandSettings>("brand");
    return kit;
}

BrandKitStore::BrandKitStore(std::filesystem::path folder, UserDefaults& defaults)
    : folder_(std::move(folder)), defaults_(defaults) {
    load();
}

int BrandKitStore::addObserver(std::function<void()> observer) {
    const int token = nextObserver_++;
    observers_.emplace(token, std::move(observer));
    return token;
}

void BrandKitStore::removeObserver(int token) { observers_.erase(token); }

void BrandKitStore::announce() {
    const auto observers = observers_;
    for (const auto& [token, observer] : observers) observer();
}

void BrandKitStore::load() {
    std::vector<BrandKit> list;
    for (const auto& file : storedJsonFiles(folder_)) {
        try {
            list.push_back(decodeFromText<BrandKit>(readWholeFile(file)));
        } catch (const std::exception& e) {
            logMessage(LogLevel::info, kLogCategory, "Skipping \"" + file.string() + "\": " + e.what());
        }
    }
    std::stable_sort(list.begin(), list.end(),
                     [](const BrandKit& a, const BrandKit& b) { return a.createdAt < b.createdAt; });
    kits_ = std::move(list);
    announce();
}

std::optional<BrandKit> BrandKitStore::defaultKit() const {
    for (const auto& kit : kits_) {
        const auto mark = defaults_.text(defaultKey);
        if (mark && *mark == kit.id.toString()) return kit;
    }
    return std::nullopt;
}

BrandKit BrandKitStore::add(const std::string& name, const BrandSettings& brand) {
    BrandKit kit;
    kit.id = Uuid::random();
    kit.name = name;
    kit.brand = brand;
    // Stored dates keep whole seconds; the kit returned equals the kit read back.
    kit.createdAt = std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());

    std::error_code ec;
    std::filesystem::create_directories(folder_, ec);
    if (kit.brand.watermarkPath) {
        const std::filesystem::path logo = *kit.brand.watermarkPath;
        if (std::filesystem::exists(logo, ec)) {
            const auto copy = folder_ / (kit.id.toString() + "-" + logo.filename().string());
            try {
                writeFileAtomically(copy, readWholeFile(logo));
                kit.brand.watermarkPath = copy.string();
            } catch (const std::exception& e) {
                logWarning(kLogCategory, std::string("The logo stays where it is: ") + e.what());
            }
        }
    }
    try {
        writeStoredFile(fileFor(kit.id), encodeToText(kit) + "\n", kLogCategory);
    } catch (const std::exception& e) {
        logError(kLogCategory, std::string("Cannot save the brand kit: ") + e.what());
    }
    load();
    return kit;
}

void BrandKitStore::deleteKit(const BrandKit& kit) {
    std::error_code ec;
    std::filesystem::remove(fileFor(kit.id), ec);
    if (kit.brand.watermarkPath) {
        const std::filesystem::path logo = *kit.brand.watermarkPath;
        if (logo.string().rfind(folder_.string(), 0) == 0 && liesInside(logo, folder_) &&
            std::filesystem::is_regular_file(std::filesystem::symlink_status(logo, ec))) {
            std::filesystem::remove(logo, ec);
        } else if (logo.string().rfind(folder_.string(), 0) == 0) {
            logWarning(kLogCategory, "Not removing \"" + logo.string() + "\": it is not a file inside the brand-kit folder.");
        }
    }
    const auto mark = defaults_.text(defaultKey);
    if (mark && *mark == kit.id.toString()) {
        defaults_.remove(defaultKey);
        announce();
    }
    load();
}

}  // namespace qm

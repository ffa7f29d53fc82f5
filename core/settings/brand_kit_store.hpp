#pragma once
// Brand kits: named, saved brand settings, one JSON file each (with a private copy of the
// logo) in $XDG_DATA_HOME/Quillmere/Brand Kits, listed oldest first by the store. The
// default kit is named in the user defaults under "defaultBrandKitID".
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/model/brand_settings.hpp"
#include "core/model/json_coding.hpp"
#include "core/model/uuid.hpp"

namespace qm {

class UserDefaults;

struct BrandKit {
    Uuid id;
    std::string name;
    Date createdAt;
    BrandSettings brand;

    friend bool operator==(const BrandKit&, const BrandKit&) = default;
};

// All four keys ("id", "name", "createdAt", "brand") are required.
template <>
struct JsonCodec<BrandKit> {
    static Json encode(const BrandKit& v);
    static BrandKit decode(const Json& j);
};

class BrandKitStore {
public:
    static constexpr std::string_view defaultKey = "defaultBrandKitID";

    // Loads `folder` at once; the default mark is read from and cleared in `defaults`.
    BrandKitStore(std::filesystem::path folder, UserDefaults& defaults);
    BrandKitStore(const BrandKitStore&) = delete;
    BrandKitStore& operator=(const BrandKitStore&) = delete;


    const std::filesystem::path& folderURL() const { return folder_; }
    const std::vector<BrandKit>& kits() const { return kits_; }

    // Observers hear of every newly published list and of a removed default mark.
    int addObserver(std::function<void()> observer);
    void removeObserver(int token);

    void load();
    // The kit named by "defaultBrandKitID" (exact upper-case text), read on every call.
    std::optional<BrandKit> defaultKit() const;
    // Saves a new kit under a new identifier, copying its logo into the kit folder as
    // "<ID>-<logo file name>" when the logo file exists; returns the kit even if writing failed.
    BrandKit add(const std::string& name, const BrandSettings& brand);
    // Removes the kit's file, its logo copy (only a file that really lies inside the kit
    // folder once links are resolved) and its default mark, then reloads.
    void deleteKit(const BrandKit& kit);

    std::filesystem::path fileFor(const Uuid& id) const { return folder_ / (id.toString() + ".json"); }

private:
    void announce();

    std::filesystem::path folder_;
    UserDefaults& defaults_;
    std::vector<BrandKit> kits_;
    std::map<int, std::function<void()>> observers_;
    int nextObserver_ = 1;
};

}  // namespace qm

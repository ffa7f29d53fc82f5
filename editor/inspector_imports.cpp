#include "editor/inspector_imports.hpp"

#include <QImageReader>
#include <QString>

#include <algorithm>
#include <cctype>
#include <system_error>

#include "core/model/uuid.hpp"
#include "core/package/asset_paths.hpp"
#include "editor/editor_document.hpp"

namespace qm {

namespace fs = std::filesystem;

std::string packageCopyName(const std::string& prefix, const fs::path& source) {
    std::string id = Uuid::random().toString().substr(0, 8);
    return prefix + id + source.extension().string();
}

std::optional<std::string> copyFileAtomically(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return "“" + source.filename().string() + "” is not a file that can be read.";
    fs::create_directories(target.parent_path(), ec);
    const fs::path temporary =
        target.parent_path() / ("." + target.filename().string() + ".tmp-" + Uuid::random().toString().substr(0, 8));
    fs::copy_file(source, temporary, fs::copy_options::overwrite_existing, ec);
    if (!ec) fs::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return "Couldn't copy “" + source.filename().string() + "” into the project: " + ec.message() + ".";
    }
    return std::nullopt;
}

namespace {

// Copies into the package and reports a failure as the document's notice.
std::optional<fs::path> copyIn(EditorDocument& doc, const fs::path& source, const fs::path& target) {
    if (auto error = copyFileAtomically(source, target)) {
        doc.setNotice(*error);
        return std::nullopt;
    }
    return target;
}

// A file chosen as a picture that no image reader takes (text named .png, a truncated file)
// would be drawn as the fallback wallpaper, or not at all, with no word why: it is refused
// with a notice instead. A file that is not there is left to the copy, which says so.
bool refuseUnreadablePicture(EditorDocument& doc, const fs::path& source) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec)) return false;
    // Read whole, as the frame will be: a file cut off after a valid start is no picture either.
    QImageReader reader(QString::fromStdString(source.string()));
    if (!reader.read().isNull()) return false;
    doc.setNotice("\u201C" + source.filename().string() +
                  "\u201D isn't a picture that can be read. Choose a PNG, JPEG or other image file.");
    return true;
}

}  // namespace

bool importBackgroundImage(EditorDocument& doc, const fs::path& source) {
    if (refuseUnreadablePicture(doc, source)) return false;
    const auto copy = copyIn(doc, source, doc.package().derivedURL() / packageCopyName("background-", source));
    if (!copy) return false;
    doc.edit("Background Image", std::nullopt, [&](Project& p) {
        p.look.background.kind = BackgroundKind::image;
        p.look.background.imagePath = storedAssetName(*copy, doc.package().url);
    });
    return true;
}

bool importMusic(EditorDocument& doc, const fs::path& source) {
    const auto copy = copyIn(doc, source, doc.package().derivedURL() / packageCopyName("music-", source));
    if (!copy) return false;
    doc.edit("Background Music", std::nullopt, [&](Project& p) {
        p.audio.musicPath = storedAssetName(*copy, doc.package().url);
        p.audio.musicBuiltinID.reset();
    });
    return true;
}

bool importLogo(EditorDocument& doc, const fs::path& source) {
    const fs::path target = doc.package().url / logoFileName(source);
    std::error_code ec;
    // Choosing the logo already in the package keeps it as it is (removing the destination
    // first would delete the very file being chosen).
    if (!fs::equivalent(source, target, ec)) {
        if (refuseUnreadablePicture(doc, source) || !copyIn(doc, source, target)) return false;
    }
    doc.edit("Watermark Image", std::nullopt,
             [&](Project& p) { p.brand.watermarkPath = storedAssetName(target, doc.package().url); });
    return true;
}

bool applyBrandKitToPackage(EditorDocument& doc, const std::string& name, BrandSettings brand) {
    if (brand.watermarkPath && !brand.watermarkPath->empty()) {
        const fs::path logo = resolveAssetPath(*brand.watermarkPath, doc.package().url);
        const fs::path target = doc.package().url / logoFileName(logo);
        std::error_code ec;
        if (!fs::equivalent(logo, target, ec)) {
            if (!copyIn(doc, logo, target)) return false;
        }
        brand.watermarkPath = storedAssetName(target, doc.package().url);
    }
    doc.applyBrandKit(name, brand);
    return true;
}

void chooseMusic(EditorDocument& doc, const std::string& tag) {
    if (tag == "choose" || tag == "custom") return;
    doc.edit("Background Music", std::nullopt, [&](Project& p) {
        p.audio.musicPath.reset();
        if (tag == "none")
            p.audio.musicBuiltinID.reset();
        else
            p.audio.musicBuiltinID = tag;
    });
}

}  // namespace qm

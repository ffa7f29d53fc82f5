#include "core/package/asset_paths.hpp"

#include <algorithm>
#include <cctype>

namespace qm {

namespace fs = std::filesystem;

fs::path resolveAssetPath(const std::string& stored, const std::optional<fs::path>& package) {
    const fs::path path(stored);
    if (path.empty() || path.is_absolute() || !package) return path;
    return (*package / path).lexically_normal();
}

std::string storedAssetName(const fs::path& file, const fs::path& package) {
    const fs::path f = file.lexically_normal();
    const fs::path root = package.lexically_normal();
    const fs::path relative = f.lexically_relative(root);
    if (!relative.empty() && *relative.begin() != ".." && relative != "." && !relative.is_absolute())
        return relative.generic_string();
    return f.string();
}

Project withPackagePaths(Project project, const std::optional<fs::path>& package) {
    auto resolve = [&](std::optional<std::string>& stored) {
        if (stored && !stored->empty()) stored = resolveAssetPath(*stored, package).string();
    };
    resolve(project.look.background.imagePath);
    resolve(project.audio.musicPath);
    resolve(project.brand.watermarkPath);
    return project;
}

std::string logoFileName(const std::filesystem::path& source) {
    std::string ext = source.extension().string();
    if (!ext.empty() && ext.front() == '.') ext.erase(0, 1);
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return std::tolower(c); });
    return "brand-logo." + ext;
}

}  // namespace qm

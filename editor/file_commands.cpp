#include "editor/file_commands.hpp"

#include "core/settings/settings_paths.hpp"

#include <utility>
#include <vector>

#include "core/package/file_io.hpp"
#include "core/package/output_target.hpp"
#include "core/story/caption_lines.hpp"
#include "editor/editor_document.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {

namespace fs = std::filesystem;

std::string fileNameComponent(std::string_view name) {
    std::string out;
    out.reserve(name.size());
    for (char c : name) {
        const auto u = static_cast<unsigned char>(c);
        out.push_back(c == '/' || c == '\\' || u < 0x20 || u == 0x7f ? '-' : c);
    }
    const auto first = out.find_first_not_of(" .");
    const auto last = out.find_last_not_of(' ');
    out = first == std::string::npos ? std::string() : out.substr(first, last - first + 1);
    return out.empty() ? "Untitled" : out;
}

namespace {

// True when `inner` is `outer` or lies inside it, following links of what exists.
bool isWithin(const fs::path& inner, const fs::path& outer) {
    std::error_code ec;
    const fs::path a = fs::weakly_canonical(inner, ec);
    const fs::path b = fs::weakly_canonical(outer, ec);
    return liesWithin(a, b);
}

}  // namespace

std::optional<fs::path> saveProjectAs(EditorDocument& document) {
    const auto& env = document.environment();
    if (!env.dialogs) return std::nullopt;
    const fs::path source = document.package().url;
    auto name = source.filename().empty() ? source.parent_path().filename() : source.filename();
    // The panel starts in the projects folder, made when it is not there yet.
    const fs::path projects = env.settings->projectsFolderPath();
    std::error_code ec;
    if (!projects.empty()) fs::create_directories(projects, ec);
    const auto target =
        env.dialogs->chooseSaveFile("Save Project As", projects, name.string(), {{"Quillmere projects", {"*.qmproj"}}});
    if (!target) return std::nullopt;
    if (isWithin(*target, source)) {
        env.dialogs->showError(
            "A project can't be saved as itself or into its own folder. Choose another name or place.");
        return std::nullopt;
    }
    if (isWithin(source, *target)) {
        env.dialogs->showError("That place holds the project itself. Choose another name or place.");
        return std::nullopt;
    }
    const bool replacing = fs::exists(fs::symlink_status(*target, ec));
    if (replacing && env.dialogs->ask("\u201C" + target->filename().string() + "\u201D already exists. Do you want to replace it?",
                                      "The project there is replaced by this one.", {"Replace", "Cancel"}) != 0)
        return std::nullopt;
    // Kept where it is too; when that cannot be written (a full disk, often the reason for
    // saving elsewhere), the copy still gets the project as it is on screen.
    document.keep();
    // Copied beside the target first: what was there stays until the copy is complete.
    try {
        writeOutputFolder(*target, [&](const fs::path& staged) {
            std::error_code copied;
            fs::copy(source, staged, fs::copy_options::recursive, copied);
            if (copied) throw FileError(copied.message());
            const ProjectPackage copy(staged);
            fs::remove_all(copy.projectURL(), copied);  // whatever was copied, the screen's project replaces it
            copy.saveProject(document.project());
        });
    } catch (const std::exception& e) {  // a file error, or a project that cannot be encoded
        env.dialogs->showError(std::string("The project couldn't be copied. ") + e.what());
        return std::nullopt;
    }
    if (env.coordinator) {
        env.coordinator->closeEditor(document.package());
        env.coordinator->openProject(ProjectPackage(*target));
    }
    return *target;
}

void copyFrameToClipboard(EditorDocument& document) {
    auto image = document.preview().snapshot(std::nullopt, std::nullopt);
    if (!image || image->isNull()) return;
    if (const auto& desktop = document.environment().desktop) desktop->setClipboardImage(*image);
    document.setNotice("Frame copied to the clipboard.");
}

std::optional<int> extractTracks(EditorDocument& document) {
    const auto& env = document.environment();
    if (!env.dialogs) return std::nullopt;
    const auto folder = env.dialogs->chooseFolder("Extract Tracks", "Extract Here");
    if (!folder) return std::nullopt;
    const std::string base = fileNameComponent(document.project().name);
    const auto& manifest = document.assets().manifest();
    const auto& assets = document.assets();
    std::vector<std::pair<std::string, std::optional<fs::path>>> tracks = {
        {"screen", assets.urlForVideo(manifest.tracks.screen)},
        {"camera", assets.urlForVideo(manifest.tracks.camera)},
        {"microphone", assets.urlForAudio(manifest.tracks.mic)},
        {"system audio", assets.urlForAudio(manifest.tracks.system)},
    };
    int count = 0;
    std::vector<std::string> failures;
    for (const auto& [label, source] : tracks) {
        if (!source) continue;
        const fs::path destination = *folder / (base + " - " + label + source->extension().string());
        if (destination.parent_path() != *folder) continue;  // never outside the chosen folder
        try {
            checkOutputTarget(destination, {document.package().url});
            writeOutputThrough(destination, [&](const fs::path& staged) {
                std::error_code ec;
                fs::copy_file(*source, staged, ec);
                if (ec) throw FileError("Cannot write \"" + destination.string() + "\": " + ec.message());
            });
            ++count;
        } catch (const FileError& e) {
            failures.push_back(e.what());
        }
    }
    if (!failures.empty()) env.dialogs->showError("Some tracks couldn't be extracted. " + failures.front());
    if (env.desktop) env.desktop->showInFiles(*folder);
    document.setNotice("Extracted " + std::to_string(count) + " file" + (count == 1 ? "" : "s") + ".");
    return count;
}

namespace {

// "No file manager could show “Talk.mp4”. It is in /home/ann/Videos."
std::string cannotReach(const std::string& what, const fs::path& path) {
    const fs::path item = withoutTrailingSeparator(path.lexically_normal());
    return what + " \u201C" + item.filename().string() + "\u201D. It is in " + item.parent_path().string() + ".";
}

}  // namespace

std::string noFileManagerText(const fs::path& path) { return cannotReach("No file manager could show", path); }

void showInFilesOrSay(EditorDocument& document, const fs::path& path) {
    const auto& env = document.environment();
    if (!env.desktop || env.desktop->showInFiles(path)) return;
    if (env.dialogs) env.dialogs->showError(noFileManagerText(path));
}

void openOrSay(EditorDocument& document, const fs::path& path) {
    const auto& env = document.environment();
    if (!env.desktop || env.desktop->openFile(path)) return;
    if (env.dialogs) env.dialogs->showError(cannotReach("No application could open", path));
}

void exportTranscript(EditorDocument& document) {
    const auto& env = document.environment();
    if (!env.dialogs) return;
    const Project& p = document.project();
    const auto lines = CaptionGrouper::lines(p.transcript, p.captions, TimelineMapper(p.clips));
    if (lines.empty()) {
        // An empty subtitle file helps nobody; say why there is nothing to write instead.
        document.setNotice(!p.transcript ? "There is no transcript yet. Generate one in the Captions tab."
                           : p.transcript->words.empty() ? noSpeechFound
                                                         : "None of the transcript's words are left in the video.");
        return;
    }
    // The subtitles go beside the video, which goes beside the project.
    const auto url = env.dialogs->chooseSaveFile("Export Transcript",
                                                 SettingsPaths::fromEnvironment().exportFolderFor(document.package().url),
                                                 fileNameComponent(p.name) + ".srt",
                                                 {{"SubRip subtitles", {"*.srt"}}});
    if (!url) return;
    writeChosenFile(document, *url, SRTWriter::srt(lines), "The transcript couldn't be saved. ");
}

bool writeChosenFile(EditorDocument& document, const fs::path& target, std::string_view contents,
                     const std::string& failure) {
    try {
        checkOutputTarget(target, {document.package().url});
        writeOutputFile(target, contents);
        return true;
    } catch (const FileError& e) {
        if (const auto& dialogs = document.environment().dialogs) dialogs->showError(failure + e.what());
        return false;
    }
}

}  // namespace qm

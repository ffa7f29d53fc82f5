#include "export/retake_splicer.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <vector>

#include "core/model/uuid.hpp"
#include "core/package/cursor_catalog.hpp"
#include "core/package/cursor_log.hpp"
#include "core/package/element_log.hpp"
#include "core/package/file_io.hpp"
#include "core/package/key_log.hpp"
#include "core/model/json_coding.hpp"
#include "export/track_join.hpp"

namespace qm {

RetakeError RetakeError::exportFailed(const std::string& message) {
    return RetakeError(Kind::exportFailed, "Could not join the new take: " + message);
}
RetakeError RetakeError::noScreen() { return RetakeError(Kind::noScreen, "The recording has no screen track."); }
RetakeError RetakeError::noBackup() {
    return RetakeError(Kind::noBackup, "There's no earlier recording to go back to.");
}

namespace {

namespace fs = std::filesystem;

struct TrackEntry {
    std::string name;
    std::optional<fs::path> old;
    std::optional<fs::path> take;
    bool isVideo = false;
};

// Removes the working folder on every way out of a splice.
struct WorkingFolder {
    fs::path path;
    ~WorkingFolder() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

void throwFileError(const std::string& what, const fs::path& path, const std::error_code& error) {
    throw FileError("Could not " + what + " " + path.string() + ": " + error.message() + ".");
}

std::optional<fs::path> takeFile(const ProjectPackage& take, const auto& track) {
    if (!track) return std::nullopt;
    return take.trackURL(track->file);
}

// The take's cursor images merged into the recording's catalog: images already known (by
// a non-empty fingerprint) keep their identifier, new ones get identifiers above every old
// one and are copied into `cursorsOut` under new names.
CursorCatalog mergeCatalogs(const CursorCatalog& old, const CursorCatalog& take, const fs::path& takeCursors,
                            const fs::path& cursorsOut, std::map<std::uint16_t, std::uint16_t>& idMap) {
    std::uint32_t base = 1;
    if (!old.entries.empty()) {
        std::uint16_t largest = 0;
        for (const auto& entry : old.entries) largest = std::max(largest, entry.id);
        base = static_cast<std::uint32_t>(largest) + 1;
    }
    CursorCatalog merged = old;
    std::set<std::uint16_t> used;
    for (const auto& entry : merged.entries) used.insert(entry.id);
    for (const auto& entry : take.entries) {
        auto known = std::find_if(merged.entries.begin(), merged.entries.end(), [&](const CursorCatalog::Entry& e) {
            return !entry.fingerprint.empty() && e.fingerprint == entry.fingerprint;
        });
        if (known != merged.entries.end()) {
            idMap[entry.id] = known->id;
            continue;
        }
        // Identifiers are 16-bit: one that would not fit (or is taken) becomes the lowest
        // free identifier, so every image keeps an identifier of its own.
        std::uint32_t id = static_cast<std::uint32_t>(entry.id) + base;
        if (id > std::numeric_limits<std::uint16_t>::max() || used.count(static_cast<std::uint16_t>(id))) {
            id = 0;
            while (id <= std::numeric_limits<std::uint16_t>::max() && used.count(static_cast<std::uint16_t>(id))) ++id;
            if (id > std::numeric_limits<std::uint16_t>::max()) {
                throw RetakeError::exportFailed("There are too many cursor images.");
            }
        }
        const auto newID = static_cast<std::uint16_t>(id);
        used.insert(newID);
        idMap[entry.id] = newID;
        CursorCatalog::Entry added = entry;
        added.id = newID;
        // A name that is not one plain file name is never followed: the entry keeps its
        // identifier and lists an image that is not there.
        const std::string prefix = "retake-" + std::to_string(newID);
        added.file = isPlainFileName(entry.file) ? prefix + "-" + entry.file : prefix;
        if (const auto from = CursorCatalog::imagePath(entry, takeCursors); from && isPlainFileName(added.file)) {
            std::error_code ignored;  // a missing image leaves the entry without its file
            fs::copy_file(*from, cursorsOut / added.file, fs::copy_options::overwrite_existing, ignored);
        }
        merged.entries.push_back(std::move(added));
    }
    return merged;
}

// old records before S, take records moved into the range, old records from E moved by the
// shift. `keepTake` decides which take records count.
template <typename Record, typename Keep>
std::vector<Record> spliceRecords(const std::vector<Record>& old, const std::vector<Record>& take, double S, double E,
                                  double shift, Keep keepTake, auto&& adjustTake) {
    std::vector<Record> out;
    for (const Record& r : old) {
        if (r.t < S) out.push_back(r);
    }
    for (const Record& r : take) {
        if (!keepTake(r.t)) continue;
        Record moved = r;
        moved.t = r.t + S;
        adjustTake(moved);
        out.push_back(std::move(moved));
    }
    for (const Record& r : old) {
        if (r.t >= E) {
            Record moved = r;
            moved.t = r.t + shift;
            out.push_back(std::move(moved));
        }
    }
    return out;
}

void emptyDerivedFolder(const ProjectPackage& package) {
    std::error_code error;
    for (const auto& item : fs::directory_iterator(package.derivedURL(), error)) {
        std::error_code ignored;
        fs::remove_all(item.path(), ignored);
    }
}

// Puts `replacement` in the place of `target` (a file or a folder), `replacement`'s own name
// disappearing.
void replaceItem(const fs::path& target, const fs::path& replacement) {
    std::error_code error;
    if (fs::is_directory(replacement, error) && fs::exists(target, error)) {
        const fs::path aside = target.parent_path() / ("." + target.filename().string() + ".replaced-" +
                                                       Uuid::random().toString());
        fs::rename(target, aside, error);
        if (error) throwFileError("replace", target, error);
        fs::rename(replacement, target, error);
        if (error) {
            std::error_code ignored;
            fs::rename(aside, target, ignored);
            throwFileError("replace", target, error);
        }
        fs::remove_all(aside, error);
        return;
    }
    fs::rename(replacement, target, error);
    if (error) throwFileError("replace", target, error);
}

}  // namespace

Project RetakeSplicer::splice(const ProjectPackage& package, const Project& project, const ProjectPackage& take,
                              const TimeRange& range, const Progress& progress) {
    const auto step = [](std::string_view name) {
        if (stepHook) stepHook(name);
    };
    RecordingManifest manifest = package.loadManifest();
    const RecordingManifest takeManifest = take.loadManifest();
    if (!manifest.tracks.screen || !takeManifest.tracks.screen) throw RetakeError::noScreen();
    const double T = takeManifest.duration;
    const double oldDuration = manifest.duration;

    WorkingFolder work{package.url / (".retake-" + Uuid::random().toString())};
    std::error_code error;
    fs::create_directories(work.path, error);
    if (error) throwFileError("create", work.path, error);

    // ---- Media ----
    std::vector<TrackEntry> entries;
    const auto& tracks = manifest.tracks;
    const auto& takeTracks = takeManifest.tracks;
    entries.push_back({tracks.screen->file, package.trackURL(tracks.screen->file), takeFile(take, takeTracks.screen), true});
    if (tracks.camera) entries.push_back({tracks.camera->file, package.trackURL(tracks.camera->file), takeFile(take, takeTracks.camera), true});
    if (tracks.mic) entries.push_back({tracks.mic->file, package.trackURL(tracks.mic->file), takeFile(take, takeTracks.mic), false});
    if (tracks.system) entries.push_back({tracks.system->file, package.trackURL(tracks.system->file), takeFile(take, takeTracks.system), false});
    for (const TrackEntry& entry : entries) {
        // A name that is not one plain file name cannot be written inside the package.
        if (!isPlainFileName(entry.name)) throw RetakeError::exportFailed("A track has an unusable file name.");
    }

    // The joined files have a folder of their own, so no track name meets the staged files.
    const fs::path joined = work.path / "joined";
    fs::create_directories(joined, error);
    if (error) throwFileError("create", joined, error);

    auto zeroIfNaN = [](double v) { return std::isfinite(v) ? v : 0.0; };
    const double S = zeroIfNaN(range.start), E = zeroIfNaN(range.end);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const TrackEntry& entry = entries[i];
        const std::vector<JoinPiece> pieces{
            {entry.old, 0, std::max(S, 0.0), std::max(S, 0.0)},
            {entry.take, 0, std::max(zeroIfNaN(T), 0.0), std::max(zeroIfNaN(T), 0.0)},
            {entry.old, std::max(E, 0.0), std::max(zeroIfNaN(oldDuration), 0.0),
             std::max(zeroIfNaN(oldDuration) - E, 0.0)},
        };
        step("join");
        try {
            joinTrack(pieces, entry.isVideo, joined / entry.name);
        } catch (const TrackJoinError& joinError) {
            throw RetakeError::exportFailed(joinError.what());
        }
        if (progress) progress(0.85 * static_cast<double>(i + 1) / static_cast<double>(entries.size()));
    }

    // ---- Cursor images ----
    step("cursors");
    const fs::path cursorsOut = work.path / "cursors";
    fs::create_directories(cursorsOut, error);
    if (error) throwFileError("create", cursorsOut, error);
    std::map<std::uint16_t, std::uint16_t> idMap;
    const CursorCatalog catalog =
        mergeCatalogs(package.loadCursorCatalog(), take.loadCursorCatalog(), take.cursorsURL(), cursorsOut, idMap);

    // ---- Logs and flags ----
    const double shift = T - (E - S);
    const std::vector<CursorEvent> takeEvents = take.loadCursorLog().events;
    std::vector<CursorEvent> events = spliceRecords(
        package.loadCursorLog().events, takeEvents, S, E, shift, [&](double t) { return t >= 0 && t <= T; },
        [&](CursorEvent& e) {
            if (auto it = idMap.find(e.cursorID); it != idMap.end()) e.cursorID = it->second;
        });
    std::stable_sort(events.begin(), events.end(), [](const CursorEvent& a, const CursorEvent& b) { return a.t < b.t; });
    const std::vector<KeyEvent> oldKeys = package.loadKeyEvents();
    const std::vector<KeyEvent> takeKeys = take.loadKeyEvents();
    auto noChange = [](auto&) {};
    auto upToTake = [&](double t) { return t <= T; };
    const std::vector<KeyEvent> keys = spliceRecords(oldKeys, takeKeys, S, E, shift, upToTake, noChange);
    const std::vector<ElementHit> elements =
        spliceRecords(package.loadElements(), take.loadElements(), S, E, shift, upToTake, noChange);
    std::vector<double> flags;
    for (double f : package.loadFlags()) {
        if (f < S) flags.push_back(f);
    }
    for (double f : take.loadFlags()) {
        if (f <= T) flags.push_back(f + S);
    }
    for (double f : package.loadFlags()) {
        if (f >= E) flags.push_back(f + shift);
    }
    std::sort(flags.begin(), flags.end());

    std::vector<std::uint8_t> cursorBytes;
    for (const CursorEvent& e : events) CursorLogCodec::encode(e, cursorBytes);
    std::string keyBytes, elementBytes;
    for (const KeyEvent& k : keys) {
        if (auto line = KeyLogCodec::encodeLine(k)) keyBytes += *line;
    }
    for (const ElementHit& h : elements) {
        if (auto line = ElementLogCodec::encodeLine(h)) elementBytes += *line;
    }

    // ---- The new project ----
    std::vector<ClickEvent> takeClicks;
    for (const CursorEvent& e : takeEvents) {
        if (e.t >= 0 && e.t <= T && e.kind == CursorEvent::Kind::down) {
            takeClicks.push_back({e.t, static_cast<double>(e.x), static_cast<double>(e.y), e.button});
        }
    }
    const Project spliced = project.applyingRetake(range, T, takeClicks, takeManifest.source.pointSize, true, oldKeys,
                                                   takeKeys);

    // ---- Everything written into the working folder first ----
    // The new recording is staged as a whole next to the joined files; only once every file
    // of it is complete does it change places with the package's recording.
    step("stage");
    const ProjectPackage staged(work.path);
    fs::copy(package.recordingURL(), staged.recordingURL(), fs::copy_options::recursive, error);
    if (error) throwFileError("copy", package.recordingURL(), error);
    for (const TrackEntry& entry : entries) {
        step("media");
        fs::rename(joined / entry.name, staged.recordingURL() / entry.name, error);
        if (error) throwFileError("replace", staged.recordingURL() / entry.name, error);
    }
    fs::create_directories(staged.cursorsURL(), error);
    for (const auto& item : fs::directory_iterator(cursorsOut, error)) {
        std::error_code ignored;  // an image that cannot be moved is only missing
        fs::rename(item.path(), staged.cursorsURL() / item.path().filename(), ignored);
    }
    step("logs");
    writeFileAtomically(staged.cursorCatalogURL(), encodeToText(catalog));
    writeFileAtomically(staged.cursorLogURL(),
                        std::string_view(reinterpret_cast<const char*>(cursorBytes.data()), cursorBytes.size()));
    writeFileAtomically(staged.keyLogURL(), keyBytes);
    writeFileAtomically(staged.elementsURL(), elementBytes);
    writeFileAtomically(staged.flagsURL(), encodeToText(flags));
    step("manifest");
    manifest.duration += shift;
    if (!manifest.input.keystrokesCaptured) manifest.input.keystrokesCaptured = takeManifest.input.keystrokesCaptured;
    staged.saveManifest(manifest);
    step("project");
    staged.saveProject(spliced);
    const fs::path stagedBackupProject = work.path / std::string(backupProject);
    fs::copy_file(package.projectURL(), stagedBackupProject, error);  // a missing copy only limits undo
    const bool backupProjectMade = !error;

    // ---- Backup and replacement, undone in reverse order when a step fails ----
    const fs::path backup = package.url / std::string(backupFolder);
    const fs::path backupProjectPath = package.url / std::string(backupProject);
    std::vector<std::pair<fs::path, fs::path>> moves;  // (from, to), in the order made
    auto move = [&](const char* name, const fs::path& from, const fs::path& to) {
        step(name);
        std::error_code moveError;
        fs::rename(from, to, moveError);
        if (moveError) throwFileError("move", from, moveError);
        moves.emplace_back(from, to);
    };
    try {
        if (fs::exists(fs::symlink_status(backup, error))) move("commit", backup, work.path / "previous-backup");
        if (fs::exists(fs::symlink_status(backupProjectPath, error)))
            move("commit", backupProjectPath, work.path / "previous-backup-project.json");
        move("commit", package.recordingURL(), backup);
        move("commit", staged.recordingURL(), package.recordingURL());
        if (backupProjectMade) move("commit", stagedBackupProject, backupProjectPath);
        move("commit", staged.projectURL(), package.projectURL());
    } catch (...) {
        for (auto it = moves.rbegin(); it != moves.rend(); ++it) {
            std::error_code ignored;
            fs::rename(it->second, it->first, ignored);
        }
        throw;
    }

    emptyDerivedFolder(package);
    if (progress) progress(1.0);
    return spliced;
}

bool RetakeSplicer::hasBackup(const ProjectPackage& package) {
    std::error_code error;
    return fs::exists(fs::symlink_status(package.url / std::string(backupFolder), error));
}

Project RetakeSplicer::undo(const ProjectPackage& package) {
    const fs::path backup = package.url / std::string(backupFolder);
    if (!hasBackup(package)) throw RetakeError::noBackup();
    replaceItem(package.recordingURL(), backup);
    const fs::path backupProjectPath = package.url / std::string(backupProject);
    std::error_code error;
    if (fs::exists(fs::symlink_status(backupProjectPath, error))) replaceItem(package.projectURL(), backupProjectPath);
    emptyDerivedFolder(package);
    return package.loadProject();
}

}  // namespace qm

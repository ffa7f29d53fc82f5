#pragma once
// The one writer of a package's project.json. Every write, immediate or queued, takes the
// next sequence number on the main thread; a write only lands when its number is newer than
// the last one written, so a queued autosave never replaces a save made after it was
// scheduled. Writes are serialised and each replaces the file atomically.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/model/project.hpp"
#include "core/package/project_package.hpp"
#include "editor/editor_services.hpp"

namespace qm {

class ProjectWriter {
public:
    ProjectWriter(ProjectPackage package, std::shared_ptr<SerialQueue> queue);

    // Writes on the calling thread before returning; throws FileError or EncodeError.
    void writeNow(const Project& project);
    // Writes on the queue. `done` runs on the queue's thread with the error text of a failed
    // write, or absent after a write or a skip.
    void writeLater(Project project, std::function<void(std::optional<std::string>)> done);

    // The sequence number of the newest write that reached the disk (0 before any).
    std::uint64_t lastWritten() const;

private:
    struct Shared {
        std::mutex mutex;
        std::uint64_t lastWritten = 0;
    };
    static void write(Shared& shared, const ProjectPackage& package, const Project& project, std::uint64_t sequence);

    ProjectPackage package_;
    std::shared_ptr<SerialQueue> queue_;
    std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::uint64_t nextSequence_ = 0;
};

}  // namespace qm

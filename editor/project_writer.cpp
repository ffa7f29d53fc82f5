#include "editor/project_writer.hpp"

#include <exception>
#include <utility>

namespace qm {

ProjectWriter::ProjectWriter(ProjectPackage package, std::shared_ptr<SerialQueue> queue)
    : package_(std::move(package)), queue_(std::move(queue)) {}

void ProjectWriter::write(Shared& shared, const ProjectPackage& package, const Project& project,
                          std::uint64_t sequence) {
    std::lock_guard lock(shared.mutex);
    if (sequence <= shared.lastWritten) return;  // a newer project is already on disk
    package.saveProject(project);
    shared.lastWritten = sequence;
}

void ProjectWriter::writeNow(const Project& project) {
    write(*shared_, package_, project, ++nextSequence_);
}

void ProjectWriter::writeLater(Project project, std::function<void(std::optional<std::string>)> done) {
    const std::uint64_t sequence = ++nextSequence_;
    auto job = [shared = shared_, package = package_, project = std::move(project), sequence, done = std::move(done)] {
        std::optional<std::string> error;
        try {
            write(*shared, package, project, sequence);
        } catch (const std::exception& e) {
            error = e.what();
        }
        if (done) done(error);
    };
    if (queue_) {
        queue_->submit(std::move(job));
    } else {
        job();
    }
}

std::uint64_t ProjectWriter::lastWritten() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->lastWritten;
}

}  // namespace qm

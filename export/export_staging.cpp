#include "export/export_staging.hpp"

#include <new>
#include <string>
#include <system_error>

#include "core/export/export_error.hpp"
#include "core/package/file_io.hpp"
#include "core/package/output_target.hpp"
#include "platform/media/media_error.hpp"

namespace qm {

namespace {

// The sentence with the staging file's path replaced by the target's.
std::string naming(std::string text, const std::string& file, const std::string& target) {
    if (file.empty()) return text;
    for (std::size_t at = text.find(file); at != std::string::npos; at = text.find(file, at + target.size())) {
        text.replace(at, file.size(), target);
    }
    return text;
}

}  // namespace

void runStaged(const std::filesystem::path& target, const std::function<void(const std::filesystem::path&)>& write) {
    std::filesystem::path file;
    try {
        writeOutputThrough(target, [&](const std::filesystem::path& staged) {
            file = staged;
            write(staged);
        });
    } catch (const ExportError& e) {
        if (e.kind() != ExportError::Kind::writerFailed) throw;
        throw ExportError::writerFailed(naming(e.message(), file.string(), target.string()));
    } catch (const MediaError& e) {
        throw MediaError(e.code, naming(e.what(), file.string(), target.string()));
    } catch (const FileError& e) {
        throw ExportError::writerFailed(e.what());
    } catch (const std::bad_alloc&) {
        throw ExportError::writerFailed("There was not enough memory for the export.");
    } catch (const std::system_error& e) {
        if (e.code() != std::errc::resource_unavailable_try_again && e.code() != std::errc::not_enough_memory) throw;
        throw ExportError::writerFailed(std::string("The system could not start another thread for the export (") +
                                        e.code().message() + ").");
    }
}

}  // namespace qm

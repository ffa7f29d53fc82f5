#include "core/export/export_error.hpp"

namespace qm {

ExportError ExportError::writerFailed(const std::string& message) {
    return ExportError(Kind::writerFailed, message, "Export failed: " + message);
}

ExportError ExportError::gpuUnavailable() {
    return ExportError(Kind::gpuUnavailable, {}, "OpenGL 3.3 is unavailable on this computer.");
}

ExportError ExportError::cancelled() { return ExportError(Kind::cancelled, {}, "Export was cancelled."); }

}  // namespace qm

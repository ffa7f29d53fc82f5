#pragma once
// The errors of an export (video, GIF, guide). what() is the sentence the interface shows.
#include <stdexcept>
#include <string>

namespace qm {

class ExportError : public std::runtime_error {
public:
    enum class Kind {
        writerFailed,    // the file could not be made; `message` says why
        gpuUnavailable,  // no GPU context to render with
        cancelled,       // the user stopped the export
    };

    // "Export failed: " followed by the message.
    static ExportError writerFailed(const std::string& message);
    // "OpenGL 3.3 is unavailable on this computer."
    static ExportError gpuUnavailable();
    // "Export was cancelled."
    static ExportError cancelled();

    Kind kind() const { return kind_; }
    // The writerFailed message; empty for the other kinds.
    const std::string& message() const { return message_; }

private:
    ExportError(Kind kind, std::string message, const std::string& description)
        : std::runtime_error(description), kind_(kind), message_(std::move(message)) {}

    Kind kind_;
    std::string message_;
};

}  // namespace qm

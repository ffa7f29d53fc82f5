#pragma once
// The AI magic command's view of an open editor document.
#include "app/editor/ai_magic_command.hpp"

namespace qm {

class EditorDocument;

class DocumentAIMagic : public AIMagicDocument {
public:
    explicit DocumentAIMagic(EditorDocument& document) : document_(document) {}

    const Project& project() const override;
    std::shared_ptr<const RecordingAssets> assets() const override;
    const std::optional<std::string>& aiStatus() const override;
    void setAIStatus(std::optional<std::string> status) override;
    void setNotice(std::string notice) override;
    // One "AI Magic" step through the document's edit path, never merged with a neighbour.
    void commitUndoable(const Project& before, const Project& after, const std::string& actionName) override;

private:
    EditorDocument& document_;
};

}  // namespace qm

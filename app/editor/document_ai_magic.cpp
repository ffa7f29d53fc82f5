#include "app/editor/document_ai_magic.hpp"

#include "editor/editor_document.hpp"

namespace qm {

const Project& DocumentAIMagic::project() const { return document_.project(); }

std::shared_ptr<const RecordingAssets> DocumentAIMagic::assets() const { return document_.sharedAssets(); }

const std::optional<std::string>& DocumentAIMagic::aiStatus() const { return document_.aiStatus(); }

void DocumentAIMagic::setAIStatus(std::optional<std::string> status) { document_.setAIStatus(std::move(status)); }

void DocumentAIMagic::setNotice(std::string notice) { document_.setNotice(std::move(notice)); }

void DocumentAIMagic::commitUndoable(const Project& before, const Project& after, const std::string& actionName) {
    // The command read `before` from the document a moment ago on this thread; should the
    // project have changed since, the plan is still applied to the present project as a whole.
    (void)before;
    document_.edit(actionName, std::nullopt, [&after](Project& project) { project = after; });
}

}  // namespace qm

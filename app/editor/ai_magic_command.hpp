#pragma once
// AI magic: the editor's one-step command that lets the AI service place the zooms of the
// open project. It asks the user's consent once, shows a status while the zoom planner works
// on a copy of the edit, and applies the plan as one undoable edit named "AI Magic" that
// replaces the zooms nobody edited by hand, ending with a one-line notice.
//
// The command is owned by its document and talks to it through AIMagicDocument. A result that
// arrives after the command is gone (its document closed) is dropped, and the running job is
// asked to stop.
#include <QObject>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ai/ai_planners.hpp"
#include "core/editing/ai_zoom_plan.hpp"
#include "core/model/project.hpp"
#include "core/package/recording_assets.hpp"
#include "core/settings/ai_consent.hpp"

namespace qm {

class UserDefaults;

// What the command reads and writes of its editor document.
class AIMagicDocument {
public:
    virtual ~AIMagicDocument() = default;
    virtual const Project& project() const = 0;
    virtual std::shared_ptr<const RecordingAssets> assets() const = 0;
    virtual const std::optional<std::string>& aiStatus() const = 0;
    virtual void setAIStatus(std::optional<std::string> status) = 0;
    virtual void setNotice(std::string notice) = 0;
    // One undo step named `actionName` that brings back `before` (its redo brings back
    // `after`), no coalescing with the next edit, then the commit of `after` (publish, mark
    // dirty, refresh the preview and derived media, re-arm the autosave).
    virtual void commitUndoable(const Project& before, const Project& after, const std::string& actionName) = 0;
};

class AIMagicCommand : public QObject {
public:
    // The user default that records the consent.
    static constexpr const char* consentKey = ai_consent::magicKey;
    static constexpr const char* actionName = "AI Magic";
    static constexpr const char* startingText = "Starting\u2026";

    struct ConsentQuestion {
        std::string message;
        std::string informative;
        std::string confirm;  // the first button
        std::string cancel;
    };
    // Shows the question modally; true for the first button.
    using ConsentPrompt = std::function<bool(const ConsentQuestion&)>;

    // Runs the planner off the main thread. `progress` and `done` may be called from any
    // thread; `isCancelled` answers true once the command is gone.
    struct PlanOutcome {
        std::optional<AIZoomPlan> plan;
        std::string error;  // the failure's description when there is no plan
    };
    using PlannerRunner = std::function<void(AIZoomPlanner planner, CancellationCheck isCancelled,
                                             std::function<void(PlanOutcome)> done)>;

    // The base address of the AI service in use (the built-in stand-in while none is set up).
    using ServiceAddress = std::function<std::string()>;

    // A worker thread per run, over the AI service `environment` makes for it.
    static PlannerRunner onWorker(std::function<AIServiceEnvironment(CancellationCheck)> environment);

    // `runner` defaults to a worker thread over this computer's AI service, `address` to the
    // address that service uses, both as `defaults` set them up.
    AIMagicCommand(AIMagicDocument& document, UserDefaults& defaults, ConsentPrompt askConsent,
                   PlannerRunner runner = {}, ServiceAddress address = {}, QObject* parent = nullptr);
    ~AIMagicCommand() override;

    // Starts the command (on the main thread) and returns at once; ignored while it runs.
    void runAIMagic();
    // Applies a plan as one undoable edit and ends the command with its notice.
    void applyAIZoomPlan(const AIZoomPlan& plan);

    // The consent question; it names every kind of data the request carries and the service
    // (`baseURL`'s host) it goes to.
    static ConsentQuestion consentQuestion(std::string_view baseURL);
    // The notice for a count of AI zooms.
    static std::string noticeFor(std::size_t aiZooms);

private:
    void finish(PlanOutcome outcome);
    // Queues `work` on the main thread; dropped when this command is gone by then.
    void post(std::function<void(AIMagicCommand&)> work);

    AIMagicDocument& document_;
    UserDefaults& defaults_;
    ConsentPrompt askConsent_;
    PlannerRunner runner_;
    ServiceAddress address_;
    std::shared_ptr<AIMagicCommand*> alive_;
};

}  // namespace qm

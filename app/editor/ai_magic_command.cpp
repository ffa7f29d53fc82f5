#include "app/editor/ai_magic_command.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <exception>
#include <thread>

#include "ai/ai_service_client.hpp"
#include "core/ai/ai_prompts.hpp"
#include "core/ai/ai_protocol.hpp"
#include "core/settings/user_defaults.hpp"
#include "core/editing/ai_zoom_plan.hpp"

namespace qm {

namespace {

// A worker thread per run, over the AI service of `environment`.
void runOnWorker(AIZoomPlanner planner, AIServiceEnvironment environment,
                 std::function<void(AIMagicCommand::PlanOutcome)> done) {
    std::thread([planner = std::move(planner), environment = std::move(environment), done = std::move(done)] {
        AIMagicCommand::PlanOutcome outcome;
        try {
            AIServiceClient client(environment);
            outcome.plan = planner.plan(client).first;
        } catch (const std::exception& e) {
            outcome.error = e.what();
        }
        done(std::move(outcome));
    }).detach();
}

// Equal in effect: the same project once fresh zoom identifiers are set aside.
bool sameInEffect(const Project& before, Project after) {
    if (after.zooms.size() == before.zooms.size())
        for (std::size_t i = 0; i < after.zooms.size(); ++i) after.zooms[i].id = before.zooms[i].id;
    return after == before;
}

}  // namespace

AIMagicCommand::PlannerRunner AIMagicCommand::onWorker(
    std::function<AIServiceEnvironment(CancellationCheck)> environment) {
    return [environment = std::move(environment)](AIZoomPlanner planner, CancellationCheck isCancelled,
                                                   std::function<void(PlanOutcome)> done) {
        // The environment reads the settings here, on the main thread.
        runOnWorker(std::move(planner), environment(std::move(isCancelled)), std::move(done));
    };
}

AIMagicCommand::AIMagicCommand(AIMagicDocument& document, UserDefaults& defaults, ConsentPrompt askConsent,
                               PlannerRunner runner, ServiceAddress address, QObject* parent)
    : QObject(parent),
      document_(document),
      defaults_(defaults),
      askConsent_(std::move(askConsent)),
      runner_(runner ? std::move(runner) : onWorker([&defaults](CancellationCheck isCancelled) {
          return AIServiceEnvironment::system(defaults, std::move(isCancelled));
      })),
      address_(address ? std::move(address)
                       : ServiceAddress([&defaults] { return aiServiceBaseURL(aiServiceURLSetting(defaults)); })),
      alive_(std::make_shared<AIMagicCommand*>(this)) {}

AIMagicCommand::~AIMagicCommand() = default;

AIMagicCommand::ConsentQuestion AIMagicCommand::consentQuestion(std::string_view baseURL) {
    return {
        "Send frames of this recording to the AI?",
        "AI magic sends up to " + std::to_string(AIZoomPrompt::mostFrames) +
            " still frames of the recording, its size and length, the recorded app\u2019s name, the path of the "
            "pointer, where and when you clicked, the timing of scrolling and typing, and the keyboard shortcuts "
            "you pressed, to " + AIProtocol::recipientText(baseURL) +
            ". Typed text is never sent. What the service keeps, and for how long, is up to that service. "
            "Everything else in Quillmere stays on this computer.",
        "Continue",
        "Cancel",
    };
}

std::string AIMagicCommand::noticeFor(std::size_t aiZooms) {
    if (aiZooms == 0) return "AI magic didn't find any moments to zoom on.";
    return "AI magic placed " + std::to_string(aiZooms) + " zoom" + (aiZooms == 1 ? "" : "s") + ". Undo with Ctrl+Z.";
}

void AIMagicCommand::post(std::function<void(AIMagicCommand&)> work) {
    std::weak_ptr<AIMagicCommand*> weak = alive_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [weak, work = std::move(work)] {
            // Checked on the main thread, where the command is destroyed: no race.
            if (const auto alive = weak.lock()) work(**alive);
        },
        Qt::QueuedConnection);
}

void AIMagicCommand::runAIMagic() {
    if (document_.aiStatus()) return;
    const std::string address = address_();
    if (address == AIProtocol::defaultBaseURL) {
        // Nothing could be sent: say where to set the service up, without asking first.
        document_.setNotice(std::string(AIProtocol::notSetUpText));
        return;
    }
    if (!defaults_.boolean(consentKey)) {
        if (!askConsent_ || !askConsent_(consentQuestion(address))) return;
        defaults_.set(consentKey, true);
    }
    document_.setAIStatus(std::string(startingText));

    std::weak_ptr<AIMagicCommand*> weak = alive_;
    AIZoomPlanner planner{document_.project(), document_.assets(), [this, weak](const std::string& text) {
                              if (weak.expired()) return;
                              post([text](AIMagicCommand& self) { self.document_.setAIStatus(text); });
                          }};
    runner_(std::move(planner), [weak] { return weak.expired(); },
            [this, weak](PlanOutcome outcome) {
                if (weak.expired()) return;
                post([outcome = std::move(outcome)](AIMagicCommand& self) mutable { self.finish(std::move(outcome)); });
            });
}

void AIMagicCommand::finish(PlanOutcome outcome) {
    if (outcome.plan) {
        applyAIZoomPlan(*outcome.plan);
        return;
    }
    document_.setAIStatus(std::nullopt);
    document_.setNotice(outcome.error);
}

void AIMagicCommand::applyAIZoomPlan(const AIZoomPlan& plan) {
    const Project before = document_.project();
    Project after = before;
    after.applyAIZooms(plan, document_.assets()->cursorLog().clicks);
    after.normalize();
    if (!sameInEffect(before, after)) document_.commitUndoable(before, after, actionName);

    std::size_t count = 0;
    for (const ZoomSegment& zoom : document_.project().zooms) count += zoom.origin == ZoomOrigin::ai;
    document_.setAIStatus(std::nullopt);
    document_.setNotice(noticeFor(count));
}

}  // namespace qm

// qm-autosave-helper PACKAGE: opens a package in an editor document with the real services
// and commits a new version of a large project every few milliseconds, each autosaved at
// once (the autosave delay is shortened to nothing), until it is killed. Prints "ready"
// once the first new version reached the disk. Used by the crash test.
#include <QCoreApplication>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>

#include "editor/qt_editor_services.hpp"

namespace {

// Real timers, but every delay is zero: autosaves follow each commit at once.
class HurriedScheduler : public qm::QtEditorScheduler {
public:
    TimerId after(double, std::function<void()> fn) override { return QtEditorScheduler::after(0, std::move(fn)); }
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: qm-autosave-helper PACKAGE\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    auto env = qm::qtEditorEnvironment(std::make_shared<qm::MemoryEditorSettings>());
    env.scheduler = std::make_shared<HurriedScheduler>();
    env.analyses = {};
    auto doc = qm::EditorDocument::open(qm::ProjectPackage(argv[1]), env);

    // A transcript of many words makes every write take a while.
    doc->edit("Transcript", std::nullopt, [](qm::Project& p) {
        qm::Transcript t{"test", "en", {}};
        for (int i = 0; i < 20000; ++i)
            t.words.push_back(qm::TranscriptWord{qm::Uuid::random(), "word" + std::to_string(i), i * 0.001,
                                                 i * 0.001 + 0.0005, 0.9, false});
        p.transcript = t;
    });

    // Versions go on from the one a previous run left, so every run writes new ones.
    int version = 0;
    if (doc->project().name.rfind("Version ", 0) == 0) version = std::stoi(doc->project().name.substr(8));
    bool announced = false;
    // Each version is committed a moment after the previous one, so the autosave that the
    // previous commit armed (due at once) always fires first and hands its write to the queue.
    std::function<void()> next = [&] {
        ++version;
        doc->edit("Rename", std::nullopt, [version](qm::Project& p) { p.name = "Version " + std::to_string(version); });
        if (!announced && doc->lastWrittenSequence() >= 2) {  // a renamed version is on disk
            announced = true;
            std::printf("ready\n");
            std::fflush(stdout);
        }
        QTimer::singleShot(1, next);
    };
    QTimer::singleShot(1, next);
    return app.exec();
}

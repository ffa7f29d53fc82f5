#pragma once
// The real implementations of the editor's services on Linux: Qt's event loop for time and
// the main thread, a thread pool and a serial worker thread, the clipboard, the
// freedesktop Trash and the file manager. Dialogs need widgets and come from the
// application; NoDialogs answers every question with a cancel.
#include <QObject>

#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "editor/editor_document.hpp"

class QTimer;

class QMimeData;

namespace qm {

class QtEditorScheduler : public EditorScheduler {
public:
    QtEditorScheduler();
    ~QtEditorScheduler() override;
    double now() const override;
    TimerId after(double seconds, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    void post(std::function<void()> fn) override;

private:
    // Posted functions wait here, not in Qt's event queue, so that whatever they hold is
    // released by this scheduler and never while Qt holds its own event-queue lock.
    struct Inbox {
        std::mutex mutex;
        std::deque<std::function<void()>> functions;
    };
    static void drain(const std::shared_ptr<Inbox>& inbox);

    std::shared_ptr<Inbox> inbox_ = std::make_shared<Inbox>();
    std::unique_ptr<QObject> context_;
    std::map<TimerId, QTimer*> timers_;
    TimerId next_ = 0;
};

// Jobs on Qt's global thread pool.
class ThreadPoolWork : public BackgroundWork {
public:
    void run(std::function<void()> job) override;
};

// One thread that runs its jobs in order; the destructor finishes the queued jobs.
class ThreadSerialQueue : public SerialQueue {
public:
    ThreadSerialQueue();
    ~ThreadSerialQueue() override;
    void submit(std::function<void()> job) override;

private:
    std::mutex mutex_;
    std::condition_variable wake_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::thread thread_;
};

// A picture as an uncompressed TIFF file (8-bit RGBA, one strip), for the clipboard's
// image/tiff, which the image plugins installed need not offer.
QByteArray tiffOf(const QImage& image);
// What a copied picture puts on the clipboard: the picture as PNG and as TIFF.
QMimeData* pictureClipboardData(const QImage& image);

class QtEditorDesktop : public EditorDesktop {
public:
    void setClipboardText(const std::string& text) override;
    void setClipboardImage(const QImage& image) override;
    bool moveToTrash(const std::filesystem::path& path) override;
    bool showInFiles(const std::filesystem::path& path) override;
    bool openFile(const std::filesystem::path& path) override;
};

class NoDialogs : public EditorDialogs {
public:
    std::optional<std::filesystem::path> chooseSaveFile(const std::string&, const std::filesystem::path&,
                                                        const std::string&, const std::vector<FileFilter>&) override {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> chooseOpenFile(const std::string&, const std::vector<FileFilter>&) override {
        return std::nullopt;
    }
    std::optional<std::filesystem::path> chooseFolder(const std::string&, const std::string&) override {
        return std::nullopt;
    }
    int ask(const std::string&, const std::string&, const std::vector<std::string>&) override { return -1; }
    std::optional<std::string> askText(const std::string&, const std::string&, const std::string&,
                                       const std::vector<std::string>&) override {
        return std::nullopt;
    }
    void showError(const std::string&) override {}
};

// An environment of real services with the given settings; dialogs answer with a cancel.
EditorEnvironment qtEditorEnvironment(std::shared_ptr<EditorSettings> settings);

}  // namespace qm

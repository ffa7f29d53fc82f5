#include "editor/qt_editor_services.hpp"

#include <QClipboard>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <chrono>

#include "editor/local_analyses.hpp"
#include "platform/desktop/file_manager.hpp"
#include "platform/desktop/trash.hpp"

namespace qm {

QtEditorScheduler::QtEditorScheduler() : context_(std::make_unique<QObject>()) {}

QtEditorScheduler::~QtEditorScheduler() {
    // The last owner may let go from inside one of this scheduler's own deliveries: stop the
    // timers now and let the event loop delete the context once that delivery is over.
    for (auto& [id, timer] : timers_) timer->stop();
    if (QCoreApplication::instance() != nullptr) context_.release()->deleteLater();
}

double QtEditorScheduler::now() const {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

EditorScheduler::TimerId QtEditorScheduler::after(double seconds, std::function<void()> fn) {
    const TimerId id = ++next_;
    auto* timer = new QTimer(context_.get());
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(timer, &QTimer::timeout, context_.get(), [this, id, timer, fn = std::move(fn)] {
        timers_.erase(id);
        timer->deleteLater();
        fn();
    });
    timers_[id] = timer;
    timer->start(static_cast<int>(seconds * 1000.0 + 0.5));
    return id;
}

void QtEditorScheduler::cancel(TimerId id) {
    auto it = timers_.find(id);
    if (it == timers_.end()) return;
    it->second->stop();
    it->second->deleteLater();
    timers_.erase(it);
}

void QtEditorScheduler::post(std::function<void()> fn) {
    bool wake = false;
    {
        std::lock_guard lock(inbox_->mutex);
        wake = inbox_->functions.empty();
        inbox_->functions.push_back(std::move(fn));
    }
    if (!wake) return;
    std::weak_ptr<Inbox> weak = inbox_;
    QMetaObject::invokeMethod(
        context_.get(),
        [weak] {
            if (auto inbox = weak.lock()) drain(inbox);
        },
        Qt::QueuedConnection);
}

void QtEditorScheduler::drain(const std::shared_ptr<Inbox>& inbox) {
    for (;;) {
        std::function<void()> fn;
        {
            std::lock_guard lock(inbox->mutex);
            if (inbox->functions.empty()) return;
            fn = std::move(inbox->functions.front());
            inbox->functions.pop_front();
        }
        fn();
    }
}

void ThreadPoolWork::run(std::function<void()> job) {
    QThreadPool::globalInstance()->start(std::move(job));
}

ThreadSerialQueue::ThreadSerialQueue() {
    thread_ = std::thread([this] {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                wake_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
                if (jobs_.empty()) return;
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            job();
        }
    });
}

ThreadSerialQueue::~ThreadSerialQueue() {
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void ThreadSerialQueue::submit(std::function<void()> job) {
    {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
    }
    wake_.notify_one();
}

void QtEditorDesktop::setClipboardText(const std::string& text) {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
}

void QtEditorDesktop::setClipboardImage(const QImage& image) {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setImage(image);  // offered as PNG and more
}

bool QtEditorDesktop::moveToTrash(const std::filesystem::path& path) {
    return qm::moveToTrash(path);
}

bool QtEditorDesktop::showInFiles(const std::filesystem::path& path) {
    // Selected in its folder where the file manager offers that; else the folder it lies in.
    if (showItemsInFileManager({path})) return true;
    auto folder = path.has_filename() ? path.parent_path() : path.parent_path().parent_path();
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(folder.string())));
}

bool QtEditorDesktop::openFile(const std::filesystem::path& path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

EditorEnvironment qtEditorEnvironment(std::shared_ptr<EditorSettings> settings) {
    EditorEnvironment env;
    env.scheduler = std::make_shared<QtEditorScheduler>();
    env.background = std::make_shared<ThreadPoolWork>();
    env.makeSaveQueue = [] { return std::make_shared<ThreadSerialQueue>(); };
    env.settings = std::move(settings);
    env.dialogs = std::make_shared<NoDialogs>();
    env.desktop = std::make_shared<QtEditorDesktop>();
    env.analyses = localMediaAnalyses();
    return env;
}

}  // namespace qm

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
#include <cstdint>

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

QByteArray tiffOf(const QImage& image) {
    const QImage rgba = image.convertToFormat(QImage::Format_RGBA8888);
    const auto w = static_cast<std::uint32_t>(rgba.width()), h = static_cast<std::uint32_t>(rgba.height());
    QByteArray out;
    const auto put16 = [&](std::uint16_t v) { out.append(char(v & 0xFF)).append(char(v >> 8)); };
    const auto put32 = [&](std::uint32_t v) { put16(std::uint16_t(v & 0xFFFF)), put16(std::uint16_t(v >> 16)); };
    constexpr std::uint16_t entries = 11;
    constexpr std::uint32_t ifd = 8, bits = ifd + 2 + entries * 12 + 4, data = bits + 8;
    out.append("II");
    put16(42);
    put32(ifd);
    put16(entries);
    const auto entry = [&](std::uint16_t tag, std::uint16_t type, std::uint32_t count, std::uint32_t value) {
        put16(tag), put16(type), put32(count), put32(value);
    };
    constexpr std::uint16_t shortType = 3, longType = 4;
    entry(256, longType, 1, w);               // width
    entry(257, longType, 1, h);               // height
    entry(258, shortType, 4, bits);           // 8 bits for each of the four samples
    entry(259, shortType, 1, 1);              // no compression
    entry(262, shortType, 1, 2);              // RGB
    entry(273, longType, 1, data);            // where the pixels start
    entry(277, shortType, 1, 4);              // samples a pixel
    entry(278, longType, 1, h);               // every row in one strip
    entry(279, longType, 1, w * h * 4);       // the strip's bytes
    entry(284, shortType, 1, 1);              // samples side by side
    entry(338, shortType, 1, 2);              // the fourth sample: plain alpha
    put32(0);                                 // no further picture
    for (int i = 0; i < 4; ++i) put16(8);
    for (int y = 0; y < rgba.height(); ++y)
        out.append(reinterpret_cast<const char*>(rgba.constScanLine(y)), static_cast<qsizetype>(w) * 4);
    return out;
}

QMimeData* pictureClipboardData(const QImage& image) {
    auto* data = new QMimeData;
    data->setImageData(image);  // PNG, and what else the image plugins write
    data->setData("image/tiff", tiffOf(image));
    return data;
}

void QtEditorDesktop::setClipboardImage(const QImage& image) {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setMimeData(pictureClipboardData(image));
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

// A Wayland client that keeps the screen changing: a full-screen window repainted 30 times a
// second in tiles of shifting colour, its pointer switching between an arrow and a cross every
// half second. Creates the file named by its argument once the desktop has shown its picture
// (the desktop's call for the next frame after it), and runs until killed. With "--still" after the file the tiles are
// painted once and never change; with "--still-below" only the top row of tiles changes, and
// the window is maximised rather than full screen, so that windows kept above others show
// over it.
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QRasterWindow>
#include <QTimer>

namespace {

class Painter : public QRasterWindow {
public:
    enum class Motion { all, topRow, none };

    Painter(QString readyFile, Motion motion) : readyFile_(std::move(readyFile)), motion_(motion) {
        if (motion == Motion::none) return;
        QTimer* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            ++frame_;
            // The pointer's shape changes now and then, so its image travels with the stream.
            if (frame_ % 15 == 0) setCursor(frame_ % 30 == 0 ? Qt::ArrowCursor : Qt::CrossCursor);
            update();
        });
        timer->start(33);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const int w = width(), h = height();
        for (int ty = 0; ty < 9; ++ty)
            for (int tx = 0; tx < 16; ++tx) {
                const unsigned step = motion_ == Motion::all || ty == 0 ? frame_ : 0;
                const unsigned colour = ((step * 7u + tx * 31u + ty * 57u) * 0x010305u) & 0xffffffu;
                p.fillRect(tx * w / 16, ty * h / 9, w / 16 + 1, h / 9 + 1, QColor::fromRgb(colour));
            }
        if (!shown_ && (frame_ > 2 || motion_ == Motion::none)) {
            shown_ = true;
            requestUpdate();  // comes once the desktop has drawn this picture
        }
    }

    bool event(QEvent* event) override {
        if (event->type() == QEvent::UpdateRequest && shown_ && !announced_) {
            announced_ = true;
            QFile ready(readyFile_);
            ready.open(QIODevice::WriteOnly);
        }
        return QRasterWindow::event(event);
    }

private:
    QString readyFile_;
    Motion motion_ = Motion::all;
    unsigned frame_ = 0;
    bool shown_ = false;      // the picture to announce is painted
    bool announced_ = false;
};

}  // namespace

int main(int argc, char** argv) {
    QGuiApplication app(argc, argv);
    const QString mode = argc > 2 ? QString(argv[2]) : QString();
    Painter window(argc > 1 ? QString::fromLocal8Bit(argv[1]) : QString(),
                   mode == "--still"         ? Painter::Motion::none
                   : mode == "--still-below" ? Painter::Motion::topRow
                                             : Painter::Motion::all);
    if (mode == "--still-below")
        window.showMaximized();
    else
        window.showFullScreen();
    return app.exec();
}

#include "app/controls/speaker_notes.hpp"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSlider>
#include <QStackedLayout>
#include <QStyle>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

#include "app/look/control_symbols.hpp"
#include "app/look/theme.hpp"

namespace qm {

namespace {

const char* kButtonStyle =
    "QPushButton { color: white; background: rgba(255,255,255,0.12); border: none; border-radius: 5px;"
    " padding: 2px 10px; font-size: 12px; }"
    "QPushButton:hover { background: rgba(255,255,255,0.18); }"
    "QPushButton:disabled { color: rgba(255,255,255,0.35); background: rgba(255,255,255,0.06); }"
    "QPushButton[prominent=\"true\"] { background: #3ddc97; color: #062318; font-weight: 600; }"
    "QPushButton[prominent=\"true\"]:hover { background: #5fe5ab; }"
    "QPushButton[prominent=\"true\"]:disabled { background: rgba(61,220,151,0.3); color: rgba(6,35,24,0.6); }";

// A plain button that draws one symbol, on a faint circle when asked.
class SymbolButton : public QToolButton {
public:
    SymbolButton(QString symbol, double size, bool circle, QWidget* parent)
        : QToolButton(parent), symbol_(std::move(symbol)), size_(size), circle_(circle) {
        setFixedSize(20, 20);
        setFocusPolicy(Qt::NoFocus);
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        if (circle_) {
            p.setPen(Qt::NoPen);
            p.setBrush(QColor::fromRgbF(1, 1, 1, underMouse() ? 0.2f : 0.12f));
            p.drawEllipse(QRectF(rect()));
        }
        drawControlSymbol(p, symbol_, QRectF(rect()), QColor::fromRgbF(1, 1, 1, circle_ ? 0.7f : (underMouse() ? 1.0f : 0.8f)), size_);
    }
    void enterEvent(QEnterEvent* e) override { QToolButton::enterEvent(e); update(); }
    void leaveEvent(QEvent* e) override { QToolButton::leaveEvent(e); update(); }

private:
    QString symbol_;
    double size_;
    bool circle_;
};

// A one-line label that shortens its text with an ellipsis where it lacks the room.
class EllipsisLabel : public QLabel {
public:
    EllipsisLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    }
    QSize minimumSizeHint() const override { return {fontMetrics().horizontalAdvance(QStringLiteral("Sp\u2026")), QLabel::minimumSizeHint().height()}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(palette().color(QPalette::WindowText));
        p.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

QFont prompterFont(double size) {
    QFont f;
    f.setPixelSize(std::max(1, static_cast<int>(std::lround(size))));
    f.setWeight(QFont::Medium);
    return f;
}

}  // namespace

PrompterView::PrompterView(SpeakerNotesModel& model, AppSettings& settings, QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings) {
    setAttribute(Qt::WA_TranslucentBackground);
}

double PrompterView::textHeight() const {
    const QFontMetricsF m(prompterFont(settings_.prompterFontSize()));
    const QRectF r = m.boundingRect(QRectF(0, 0, std::max(1, width() - 24), 1e7), Qt::AlignLeft | Qt::TextWordWrap,
                                    QString::fromStdString(settings_.speakerNotes()));
    return r.height();
}

void PrompterView::paintEvent(QPaintEvent*) {
    // The text is drawn on its own layer so the lines leaving at the top can fade out over
    // the window's translucent background.
    const qreal ratio = devicePixelRatioF();
    QImage layer(size() * ratio, QImage::Format_ARGB32_Premultiplied);
    layer.setDevicePixelRatio(ratio);
    layer.fill(Qt::transparent);
    {
        QPainter t(&layer);
        t.setRenderHint(QPainter::TextAntialiasing);
        t.setFont(prompterFont(settings_.prompterFontSize()));
        t.setPen(Qt::white);
        const double w = std::max(1, width() - 24);
        t.drawText(QRectF(12, -model_.offset(), w, 1e7), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   QString::fromStdString(settings_.speakerNotes()));
        if (model_.offset() > 0) {
            QLinearGradient fade(0, 0, 0, 16);
            fade.setColorAt(0, QColor(0, 0, 0, 255));
            fade.setColorAt(1, QColor(0, 0, 0, 0));
            t.setCompositionMode(QPainter::CompositionMode_DestinationOut);
            t.fillRect(QRectF(0, 0, width(), 16), fade);
        }
    }
    QPainter p(this);
    p.drawImage(QPointF(0, 0), layer);
}

SpeakerNotesView::SpeakerNotesView(SpeakerNotesModel& model, AppSettings& settings, QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings) {
    setObjectName("speakerNotes");
    setAttribute(Qt::WA_TranslucentBackground);
    setStyleSheet(kButtonStyle);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(10, 10, 10, 10);
    header->setSpacing(8);
    close_ = new SymbolButton("xmark", 9, true, this);
    close_->setToolTip("Close speaker notes. Your notes are kept.");
    close_->setAccessibleName("Close speaker notes");
    connect(close_, &QToolButton::clicked, this, [this] {
        if (model_.onClose) model_.onClose();
    });
    header->addWidget(close_);
    // In the narrowest window the title gives way (cut short with an ellipsis) before the
    // buttons do.
    auto* title = new EllipsisLabel("Speaker notes", this);
    title->setStyleSheet("color: white; font-size: 12px; font-weight: 600;");
    header->addWidget(title, 1);
    primary_ = new QPushButton(this);
    primary_->setFocusPolicy(Qt::NoFocus);
    primary_->setCursor(Qt::PointingHandCursor);
    connect(primary_, &QPushButton::clicked, this, [this] { model_.setRunning(!model_.running()); });
    header->addWidget(primary_);
    stop_ = new QPushButton("Stop", this);
    stop_->setFocusPolicy(Qt::NoFocus);
    stop_->setCursor(Qt::PointingHandCursor);
    stop_->setToolTip("Stop the prompter and go back to editing");
    connect(stop_, &QPushButton::clicked, this, [this] { model_.stop(); });
    header->addWidget(stop_);
    settingsButton_ = new SymbolButton("slider.horizontal.3", 13, false, this);
    settingsButton_->setToolTip("Prompter settings");
    connect(settingsButton_, &QToolButton::clicked, this, [this] { toggleSettings(); });
    header->addWidget(settingsButton_);
    column->addLayout(header);

    auto* body = new QWidget(this);
    auto* stack = new QStackedLayout(body);
    stack->setStackingMode(QStackedLayout::StackOne);
    auto* editorPage = new QWidget(body);
    auto* editorLayout = new QGridLayout(editorPage);
    editorLayout->setContentsMargins(8, 0, 8, 8);
    editor_ = new QPlainTextEdit(editorPage);
    editor_->setFrameShape(QFrame::NoFrame);
    editor_->setStyleSheet("QPlainTextEdit { background: transparent; color: white; font-size: 15px;"
                           " selection-background-color: rgba(61,220,151,0.4); }");
    editor_->viewport()->setAutoFillBackground(false);
    editor_->setPlainText(QString::fromStdString(settings_.speakerNotes()));
    connect(editor_, &QPlainTextEdit::textChanged, this, [this] {
        const std::string text = editor_->toPlainText().toStdString();
        if (text != settings_.speakerNotes()) settings_.setSpeakerNotes(text);
        refresh();
    });
    editorLayout->addWidget(editor_, 0, 0);
    placeholder_ = new QLabel("Write your talking points here. Only you can see them.", editorPage);
    placeholder_->setWordWrap(true);
    placeholder_->setStyleSheet("color: rgba(255,255,255,0.4); font-size: 15px; padding: 4px 6px;");
    placeholder_->setAttribute(Qt::WA_TransparentForMouseEvents);
    editorLayout->addWidget(placeholder_, 0, 0, Qt::AlignTop | Qt::AlignLeft);
    stack->addWidget(editorPage);
    prompter_ = new PrompterView(model_, settings_, body);
    stack->addWidget(prompter_);
    column->addWidget(body, 1);

    // The settings popover: speed, opacity and size of the prompter.
    popover_ = new QFrame(this, Qt::Popup);
    popover_->setObjectName("prompterSettings");
    popover_->setFixedWidth(260);
    popover_->setStyleSheet("QFrame#prompterSettings { background: #1e1f23; border: 1px solid rgba(255,255,255,0.12);"
                            " border-radius: 8px; } QLabel { color: rgba(255,255,255,0.6); font-size: 11px; }");
    auto* rows = new QVBoxLayout(popover_);
    rows->setContentsMargins(12, 12, 12, 12);
    rows->setSpacing(10);
    const auto addSlider = [&](const QString& name, const QString& label, double low, double high, double value,
                               std::function<void(double)> set) {
        auto* row = new QVBoxLayout;
        row->setSpacing(3);
        row->addWidget(new QLabel(label, popover_));
        auto* slider = new QSlider(Qt::Horizontal, popover_);
        slider->setObjectName(name);
        // A continuous slider: a thousand steps over its range.
        slider->setRange(0, 1000);
        slider->setValue(static_cast<int>(std::lround((value - low) / (high - low) * 1000)));
        connect(slider, &QSlider::valueChanged, this, [low, high, set](int v) { set(low + (high - low) * v / 1000.0); });
        row->addWidget(slider);
        rows->addLayout(row);
        sliders_.emplace_back(name, slider);
    };
    addSlider("speed", "Scroll speed", 5, 120, settings_.prompterSpeed(), [this](double v) { settings_.setPrompterSpeed(v); });
    addSlider("opacity", "Opacity", 0.3, 1, settings_.prompterOpacity(), [this](double v) { settings_.setPrompterOpacity(v); });
    addSlider("fontSize", "Font size", 14, 64, settings_.prompterFontSize(), [this](double v) { settings_.setPrompterFontSize(v); });

    timer_.setTimerType(Qt::PreciseTimer);
    timer_.setInterval(static_cast<int>(std::lround(1000 / SpeakerNotesModel::ticksPerSecond)));
    connect(&timer_, &QTimer::timeout, this, [this] { step(); });
    timer_.start();

    model_.onChange = [this] { refresh(); };
    observer_ = settings_.addObserver([this](std::string_view key) {
        const std::string name(key);
        QMetaObject::invokeMethod(this, [this, name] {
            if (name == "speakerNotes" && editor_->toPlainText().toStdString() != settings_.speakerNotes())
                editor_->setPlainText(QString::fromStdString(settings_.speakerNotes()));
            refresh();
        }, Qt::QueuedConnection);
    });
    refresh();
}

SpeakerNotesView::~SpeakerNotesView() {
    model_.onChange = nullptr;
    settings_.removeObserver(observer_);
}

QSlider* SpeakerNotesView::slider(const QString& name) const {
    for (const auto& [n, s] : sliders_)
        if (n == name) return s;
    return nullptr;
}

void SpeakerNotesView::toggleSettings() {
    if (popover_->isVisible()) {
        popover_->hide();
        return;
    }
    popover_->adjustSize();
    const QPoint below = settingsButton_->mapToGlobal(QPoint(settingsButton_->width() / 2, settingsButton_->height() + 6));
    popover_->move(below.x() - popover_->width() / 2, below.y());
    popover_->show();
}

void SpeakerNotesView::step() { model_.tick(settings_.prompterSpeed()); }

void SpeakerNotesView::refresh() {
    const std::string& notes = settings_.speakerNotes();
    const PrompterButtons buttons = prompterButtons(model_, notes);
    primary_->setText(QString::fromStdString(buttons.primary));
    primary_->setEnabled(buttons.primaryEnabled);
    if (primary_->property("prominent").toBool() != buttons.primaryProminent) {
        primary_->setProperty("prominent", buttons.primaryProminent);
        primary_->style()->unpolish(primary_);
        primary_->style()->polish(primary_);
    }
    stop_->setVisible(buttons.stopShown);
    auto* stack = static_cast<QStackedLayout*>(prompter_->parentWidget()->layout());
    stack->setCurrentIndex(model_.active() ? 1 : 0);
    placeholder_->setVisible(notes.empty());
    prompter_->update();
    update();
}

void SpeakerNotesView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const float opacity = static_cast<float>(std::clamp(settings_.prompterOpacity(), 0.0, 1.0));
    p.setPen(Qt::NoPen);
    p.setBrush(QColor::fromRgbF(0.09f, 0.09f, 0.09f, opacity));
    // The fill replaces what was painted before rather than blending with it: without a
    // compositing manager the window keeps its earlier pixels (the prompter's text) under it.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawRoundedRect(r, 14, 14);
    p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 1, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin));
    p.drawRoundedRect(r, 14, 14);
}

SpeakerNotesController::SpeakerNotesController(AppSettings& settings)
    : settings_(settings), panel_(std::make_unique<FloatingPanel>(14)) {
    panel_->setObjectName("speakerNotesPanel");
    panel_->setWindowTitle("Speaker notes");
    // The notes take typing, unlike the other controls.
    panel_->setWindowFlag(Qt::WindowDoesNotAcceptFocus, false);
    panel_->setFocusPolicy(Qt::StrongFocus);
    panel_->setDrawsDock(false);
    panel_->setMinimumSize(280, 160);
    panel_->resize(initialWidth, initialHeight);
    auto* layout = new QVBoxLayout(panel_.get());
    layout->setContentsMargins(0, 0, 0, 0);
    view_ = new SpeakerNotesView(model_, settings_, panel_.get());
    layout->addWidget(view_);
    // Resizable from its corner, no smaller than 280 x 160; the prompter re-wraps to the width.
    panel_->addResizeGrip();
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect a = screen->availableGeometry();
        const Point2 origin = speakerNotesOrigin({static_cast<double>(a.x()), static_cast<double>(a.y()),
                                                  static_cast<double>(a.width()), static_cast<double>(a.height())},
                                                 {static_cast<double>(initialWidth), static_cast<double>(initialHeight)});
        panel_->move(static_cast<int>(std::lround(origin.x)), static_cast<int>(std::lround(origin.y)));
    }
    model_.onClose = [this] { close(); };
}

SpeakerNotesController::~SpeakerNotesController() { model_.onClose = nullptr; }

void SpeakerNotesController::showAndFocus() {
    panel_->show();
    panel_->raise();
    panel_->activateWindow();
}

void SpeakerNotesController::close() {
    panel_->orderOut();
    model_.stop();
}

void SpeakerNotesController::startScrolling() { model_.startScrolling(settings_.speakerNotes()); }

void SpeakerNotesController::togglePrompter() {
    if (!panel_->isVisible()) {
        panel_->show();
        panel_->raise();
    }
    model_.setRunning(!model_.running());
}

bool SpeakerNotesController::isVisible() const { return panel_->isVisible(); }

}  // namespace qm

#include "app/sheets/tighten_sheet.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/inspector/inspector_view.hpp"
#include "app/inspector/segment_controls.hpp"
#include "app/look/busy_spinner.hpp"
#include "app/look/format_number.hpp"
#include "app/look/theme.hpp"
#include "editor/editor_document.hpp"
#include "editor/sheet_actions.hpp"
#include "core/editing/dead_time.hpp"

namespace qm {

namespace {

// Where the pauses lie in the whole recording: kept clips as light bars, pauses in the accent.
class PauseStrip : public QWidget {
public:
    std::vector<TimeRange> ranges;
    double duration = 0;
    std::vector<TimeRange> kept;

    PauseStrip() { setFixedHeight(18); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const double w = width(), h = height();
        const double d = std::max(duration, 0.01);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(0, 0, w, h), 4, 4);
        p.setClipPath(shape);
        p.fillRect(rect(), Theme::control);
        for (const TimeRange& r : kept)
            p.fillRect(QRectF(r.start * w / d, 0, std::max((r.end - r.start) * w / d, 1.0), h), QColor(255, 255, 255, 31));
        for (const TimeRange& r : ranges)
            p.fillRect(QRectF(r.start * w / d, 0, std::max((r.end - r.start) * w / d, 2.0), h), Theme::accent);
    }
};

}  // namespace

TightenSheet::TightenSheet(EditorDocument& document, QWidget* parent)
    : SheetFrame("Tighten",
                 "Finds stretches where nothing happens: no movement, no clicks or typing, no speech and no change "
                 "on screen.",
                 parent),
      document_(document) {
    loading_ = new QWidget;
    loading_->setStyleSheet(sheetControlsStyle());
    auto* v = new QVBoxLayout(loading_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(new BusySpinner(16));
    auto* looking = new QLabel("Looking for pauses\u2026");
    looking->setStyleSheet(QString("color: %1;").arg(Theme::textSecondary.name(QColor::HexArgb)));
    row->addSpacing(10);
    row->addWidget(looking);
    row->addStretch(1);
    auto* box = new QWidget;
    box->setMinimumHeight(80);
    box->setLayout(row);
    v->addWidget(box);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(dismissButton("Cancel"));
    v->addLayout(buttons);
    addContent(loading_);

    std::weak_ptr<bool> alive = alive_;
    document_.analyzeScreenActivity([this, alive](std::vector<TimeRange> activity) {
        if (alive.expired()) return;
        showLoaded(std::move(activity));
    });
}

TightenSheet::~TightenSheet() {
    alive_.reset();
    document_.cancelScreenActivity();  // a closed sheet no longer waits for it
}

std::vector<TimeRange> TightenSheet::pauses() const {
    if (!activity_) return {};
    return document_.deadTimeRanges(*activity_, minimum, keep);
}

void TightenSheet::showLoaded(std::vector<TimeRange> activity) {
    if (activity_) return;
    activity_ = std::move(activity);
    loading_->hide();
    loaded_ = new QWidget;
    loaded_->setStyleSheet(sheetControlsStyle());
    auto* v = new QVBoxLayout(loaded_);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(16);

    auto* summary = new QVBoxLayout;
    summary->setSpacing(6);
    summary_ = new QLabel;
    QFont f = summary_->font();
    f.setPixelSize(15);
    f.setWeight(QFont::DemiBold);
    summary_->setFont(f);
    summary->addWidget(summary_);
    change_ = new QLabel;
    change_->setStyleSheet(QString("color: %1; font-family: monospace; font-size: 13px;").arg(Theme::accent.name()));
    summary->addWidget(change_);
    v->addLayout(summary);

    auto* strip = new PauseStrip;
    strip_ = strip;
    v->addWidget(strip);

    page_ = std::make_unique<ControlPage>(v);
    QVBoxLayout* what = page_->section("What to do");
    page_->chips(what, {"Speed up", "Cut out"}, [this] { return cut ? 1 : 0; }, [this](int i) {
        cut = i == 1;
        refresh();
    });
    speedRow_ = page_->slider(what, {"Speed", 2.0, 16.0, [this] { return speed; },
                                     [this](double x) {
                                         speed = x;
                                         refresh();
                                     },
                                     [](double x) { return formatNumber(std::string("%.0f\u00d7"), x); }, 6.0});
    page_->slider(what, {"Shortest pause to tighten", 0.8, 6.0, [this] { return minimum; },
                         [this](double x) {
                             minimum = x;
                             refresh();
                         },
                         [](double x) { return formatNumber(std::string("%.1f s"), x); }, 1.5});
    page_->slider(what, {"Pause left in", 0.0, 1.2, [this] { return keep; },
                         [this](double x) {
                             keep = x;
                             refresh();
                         },
                         [](double x) { return formatNumber(std::string("%.1f s"), x); }, 0.4});

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(dismissButton("Cancel"));
    buttons->addStretch(1);
    main_ = mainButton("", Theme::accent);
    connect(main_, &QPushButton::clicked, this, [this] { apply(); });
    buttons->addWidget(main_);
    v->addLayout(buttons);
    addContent(loaded_);
    loaded_->show();
    refresh();
}

void TightenSheet::refresh() {
    if (!loaded_) return;
    const auto found = pauses();
    const double total = TightenTexts::total(found);
    const double before = document_.project().outputDuration();
    const double after = before - TightenTexts::saved(total, cut, speed);
    summary_->setText(QString::fromStdString(TightenTexts::summary(found)));
    change_->setText(QString::fromStdString(TightenTexts::beforeAfter(before, after)));
    change_->setVisible(!found.empty());
    auto* strip = static_cast<PauseStrip*>(strip_);
    strip->ranges = found;
    strip->duration = document_.assets().manifest().duration;
    strip->kept.clear();
    for (const Clip& c : document_.project().clips) strip->kept.push_back({c.sourceStart, c.sourceEnd});
    strip->update();
    speedRow_->setVisible(!cut);
    main_->setText(QString::fromStdString(TightenTexts::buttonLabel(cut, found.size())));
    main_->setEnabled(!found.empty());
    page_->refresh();
}

void TightenSheet::apply() {
    const auto found = pauses();
    if (found.empty()) return;
    document_.tighten(found, cut ? TightenMode::cut() : TightenMode::speedUp(speed));
    accept();
}

void TightenSheet::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        if (main_ && main_->isEnabled() && main_->isVisible()) main_->click();
        event->accept();
        return;
    }
    SheetFrame::keyPressEvent(event);
}

}  // namespace qm

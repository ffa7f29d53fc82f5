#include "app/editor/notice_banner.hpp"

#include <QApplication>
#include <QBoxLayout>
#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QPainter>

#include "app/editor/notice_timer.hpp"
#include "app/look/icon_button.hpp"
#include "app/look/theme.hpp"
#include "editor/editor_document.hpp"
#include "editor/editor_services.hpp"

namespace qm {

NoticeBanner::NoticeBanner(EditorDocument& document, QWidget* parent) : QWidget(parent), document_(document) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(14 + 22, 9, 14, 9);
    row->setSpacing(10);
    text_ = new QLabel(this);
    QFont font = text_->font();
    font.setPixelSize(13);
    text_->setFont(font);
    QPalette palette = text_->palette();
    palette.setColor(QPalette::WindowText, Theme::textPrimary);
    text_->setPalette(palette);
    row->addWidget(text_);
    auto* dismiss = new IconButton(EditorIcon::close, QString(), this);
    dismiss->setIconSize(10);
    dismiss->setPadding(4);
    dismiss->setFixedHeightHint(18);
    dismiss->setColors(Theme::textSecondary, Theme::textSecondary);
    dismiss->setToolTip("Dismiss");
    connect(dismiss, &QAbstractButton::clicked, this, [this] { document_.setNotice(std::nullopt); });
    row->addWidget(dismiss);
    auto scheduler = document_.environment().scheduler;
    timer_ = std::make_unique<NoticeTimer>(
        scheduler, [this] { return document_.notice(); }, [this] { document_.setNotice(std::nullopt); });
    setAttribute(Qt::WA_TranslucentBackground);
    // Lifted off the preview by a soft shadow: black at 33 %, blurred 10 points.
    auto* shadow = new QGraphicsDropShadowEffect(this);
    shadow->setColor(QColor(0, 0, 0, 84));
    shadow->setBlurRadius(10);
    shadow->setOffset(0, 2);
    setGraphicsEffect(shadow);
    refresh();
}

NoticeBanner::~NoticeBanner() = default;

void NoticeBanner::refresh() {
    const auto& notice = document_.notice();
    // Seen once its window is on screen with no modal sheet over it; the window calls refresh()
    // again when it shows and when a sheet closes.
    const QWidget* modal = QApplication::activeModalWidget();
    const bool canBeSeen = window()->isVisible() && !window()->isMinimized() && (!modal || modal == window());
    timer_->noticeChanged(canBeSeen);
    if (!notice) {
        hide();
        return;
    }
    text_->setText(QString::fromStdString(*notice));
    adjustSize();
    place();
    show();
    raise();
}

void NoticeBanner::place() {
    if (!parentWidget()) return;
    const QSize size = sizeHint();
    setGeometry((parentWidget()->width() - size.width()) / 2, 58, size.width(), size.height());
}

void NoticeBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5);
    const double radius = r.height() / 2;
    p.setPen(QPen(QColor(255, 255, 255, 26), 1));
    p.setBrush(Theme::control);
    p.drawRoundedRect(r, radius, radius);
    paintEditorIcon(p, QRectF(14, (height() - 14) / 2.0, 14, 14), EditorIcon::info, Theme::textPrimary);
}

}  // namespace qm

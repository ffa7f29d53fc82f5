#include "app/sheets/destination_picker.hpp"

#include <QBoxLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

#include "app/look/icons.hpp"
#include "app/look/theme.hpp"
#include "app/sheets/sheet_controls.hpp"
#include "core/model/json_coding.hpp"
#include "core/story/destinations.hpp"

namespace qm {

namespace {

QString qs(std::string_view s) { return QString::fromUtf8(s.data(), static_cast<qsizetype>(s.size())); }

Icon tileIcon(Destination d) {
    switch (d) {
    case Destination::custom: return Icon::presets;
    case Destination::readmeGIF: return Icon::film;
    case Destination::slack: return Icon::chat;
    case Destination::socialVertical: return Icon::phone;
    case Destination::youtube4K: return Icon::playFrame;
    case Destination::docs: return Icon::document;
    }
    return Icon::info;
}

const QColor warningYellow(255, 214, 10, 204);

}  // namespace

DestinationTile::DestinationTile(Destination destination, bool selected, QWidget* parent)
    : QAbstractButton(parent), destination_(destination), selected_(selected) {
    setObjectName(qs("destination-" + std::string(toString(destination))));
    setText(qs(title(destination)));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

QSize DestinationTile::sizeHint() const { return {140, 74}; }

void DestinationTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.75, 0.75, -0.75, -0.75);
    QColor fill = Theme::accent;
    fill.setAlphaF(0.10f);
    p.setPen(selected_ ? QPen(Theme::accent, 1.5) : Qt::NoPen);
    p.setBrush(selected_ ? fill : Theme::elevated);
    p.drawRoundedRect(box, 10, 10);

    const double x = 10;
    paintIcon(p, QRectF(x, 10, 16, 16), tileIcon(destination_), selected_ ? Theme::accent : Theme::textSecondary);
    QFont f = font();
    f.setPixelSize(13);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(Theme::textPrimary);
    const double w = width() - 2 * x;
    p.drawText(QRectF(x, 30, w, 18), Qt::AlignLeft | Qt::AlignVCenter, text());
    // The subtitle stays on one line, shrinking a little before it is cut.
    QString sub = qs(subtitle(destination_));
    f.setWeight(QFont::Normal);
    f.setPixelSize(11);
    if (QFontMetrics(f).horizontalAdvance(sub) > w) f.setPixelSize(10);
    p.setFont(f);
    sub = QFontMetrics(f).elidedText(sub, Qt::ElideRight, static_cast<int>(w));
    p.setPen(Theme::textTertiary);
    p.drawText(QRectF(x, 49, w, 16), Qt::AlignLeft | Qt::AlignVCenter, sub);
}

DestinationPicker::DestinationPicker(const Project& project, const ExportSettings& settings, SettingsChanged changed,
                                     QWidget* parent)
    : QWidget(parent), settings_(settings), changed_(std::move(changed)) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    int i = 0;
    for (const auto& [destination, raw] : EnumStrings<Destination>::names) {
        auto* tile = new DestinationTile(destination, destination == settings.destination, this);
        connect(tile, &QAbstractButton::clicked, this, [this, d = destination] { choose(d); });
        grid->addWidget(tile, i / 3, i % 3);
        grid->setColumnStretch(i % 3, 1);
        tiles_.push_back(tile);
        ++i;
    }
    column->addLayout(grid);
    for (const std::string& note : notesFor(settings.destination, project)) {
        auto* row = new QHBoxLayout;
        row->setSpacing(6);
        row->addWidget(iconLabel(Icon::info, 13, warningYellow, this), 0, Qt::AlignTop);
        auto* label = sheetLine(QString::fromStdString(note), 12, warningYellow, this);
        label->setObjectName("destinationNote");
        label->setWordWrap(true);
        row->addWidget(label, 1);
        column->addLayout(row);
    }
}

void DestinationPicker::choose(Destination destination) {
    settings_ = settingsFrom(destination, settings_);
    for (DestinationTile* t : tiles_) t->update();
    if (changed_) changed_(settings_);
}

DestinationTile* DestinationPicker::tile(Destination destination) const {
    for (DestinationTile* t : tiles_)
        if (t->destination() == destination) return t;
    return nullptr;
}

}  // namespace qm

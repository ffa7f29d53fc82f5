#pragma once
// The timeline's symbols by name (row headers, block symbols, the scissors of a removed gap):
// icons of the one set (icons.hpp) and numbered discs ("3.circle.fill"), as tinted images.
// Names it does not know give a null image, and callers then leave the symbol out.
#include <QColor>
#include <QImage>
#include <QString>

#include <map>

namespace qm {

// A symbol of `name` about `pointSize` points tall, drawn at `scale` pixels per point and
// tinted `color`; its devicePixelRatio is `scale`. Null when the name is unknown.
QImage drawTimelineSymbol(const QString& name, double pointSize, const QColor& color, double scale = 2);

// Keeps one tinted image per name, size and colour for the life of its owner.
class TimelineSymbolCache {
public:
    QImage symbol(const QString& name, double pointSize, const QColor& color, double scale = 2);
    std::size_t size() const { return images_.size(); }

private:
    std::map<QString, QImage> images_;
};

}  // namespace qm

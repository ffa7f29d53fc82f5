#pragma once
// The icon set's small named line symbols of the timeline (row headers, block symbols, the scissors of a
// removed gap), drawn as vector paths in one colour. Names the set does not know give a
// null image, and callers then leave the symbol out.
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

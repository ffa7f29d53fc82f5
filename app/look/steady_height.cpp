#include "app/look/steady_height.hpp"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QSizePolicy>
#include <QWidget>

#include <algorithm>

namespace qm {

namespace {

class TallestHeight : public QObject {
public:
    TallestHeight(QWidget* window, QLayout* layout) : QObject(window), window_(window), layout_(layout) {}

    void fit() {
        if (!layout_) return;
        const int width = window_->width();
        const int needed =
            layout_->hasHeightForWidth() ? layout_->totalHeightForWidth(width) : layout_->totalSizeHint().height();
        tallest_ = std::max(tallest_, needed);
        if (window_->minimumHeight() != tallest_ || window_->maximumHeight() != tallest_) window_->setFixedHeight(tallest_);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && (event->type() == QEvent::LayoutRequest || event->type() == QEvent::Show)) fit();
        return false;
    }

private:
    QWidget* window_;
    QPointer<QLayout> layout_;
    int tallest_ = 0;
};

}  // namespace

void keepTallestHeight(QWidget* window, QLayout* layout) {
    layout->setSizeConstraint(QLayout::SetNoConstraint);
    auto* keeper = new TallestHeight(window, layout);
    window->installEventFilter(keeper);
    keeper->fit();
}

void keepRoomWhenHidden(QWidget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

}  // namespace qm

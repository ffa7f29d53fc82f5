#pragma once
// A small spinning arc in the accent colour: work is under way and its length is unknown.
#include <QWidget>

class QTimer;

namespace qm {

class BusySpinner : public QWidget {
public:
    explicit BusySpinner(int size = 16, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;

private:
    QTimer* timer_;
    int angle_ = 0;  // degrees
};

}  // namespace qm

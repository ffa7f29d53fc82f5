#pragma once
// The selection overlay: one frameless full-screen window per screen on which the user
// clicks a display, a window, or drags out an area with its size bar. Where no compositing
// manager can show through a translucent window, each window shows a still of its screen
// taken when the overlay opens, so the user sees what is being picked.
#include <QImage>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "app/controls/area_selection.hpp"
#include "app/controls/picker_model.hpp"
#include "app/controls/recording_services.hpp"

class QLineEdit;

namespace qm {

class OverlayView;

class SelectionOverlay {
public:
    struct Callbacks {
        std::function<void(const CaptureTarget&, const ScreenInfo&)> onSelect;
        std::function<void()> onCancel;
        // On-screen windows, front to back, in global pixels (y down).
        std::function<std::vector<std::pair<WindowEntry, Rect2>>()> windows;
        // The still of a screen shown under the veil where nothing can show through.
        std::function<QImage(QScreen*)> still;
    };

    SelectionOverlay(RecordingMode mode, AppSettings& settings, std::vector<ScreenInfo> screens, Callbacks callbacks);
    ~SelectionOverlay();

    void begin();
    void dismiss();
    // The picker's Record in area mode: records the first area shown. False without one.
    bool saveLastArea();
    // The areas shown, by display number, and the same shown again (in area mode).
    std::map<std::uint32_t, Rect2> areas() const;
    void showAreas(const std::map<std::uint32_t, Rect2>& areas);
    void escapePressed();
    void clearAreas(const OverlayView* except);

    // The views still open: a view the window manager closed deletes itself and is gone.
    std::vector<OverlayView*> views() const;
    RecordingMode mode() const { return mode_; }
    AppSettings& settings() const { return settings_; }
    const Callbacks& callbacks() const { return callbacks_; }
    void redrawAll();
    // The window list changed: the window under the pointer is looked up again.
    void windowsChanged();

private:
    RecordingMode mode_;
    AppSettings& settings_;
    std::vector<ScreenInfo> screens_;
    Callbacks callbacks_;
    std::vector<QPointer<OverlayView>> views_;
};

class OverlayView : public QWidget {
public:
    OverlayView(SelectionOverlay& controller, QScreen* screen, ScreenInfo info);

    AreaSelection& selection() { return selection_; }
    const ScreenInfo& info() const { return info_; }
    bool recordArea();
    void clearArea();
    void showAreaControls();
    void applySize(int width, int height);
    // Looks up the window under the pointer again (window mode).
    void refreshHover();
    QWidget* areaControls() const { return controls_; }
    // The controller is going: from now on the view ignores input until it is deleted.
    void detach() { controller_ = nullptr; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Point2 viewPoint(const QPointF& local) const;
    void updateHover(const QPointF& local);
    void drawLabel(QPainter& p, const QString& title, const QString& subtitle, const QPointF& centre);

    SelectionOverlay* controller_;
    QPointer<QScreen> screen_;  // an unplugged screen goes first
    ScreenInfo info_;
    QImage still_;
    AreaSelection selection_;
    std::optional<std::pair<WindowEntry, Rect2>> hover_;
    QWidget* controls_ = nullptr;
    QLineEdit* widthField_ = nullptr;
    QLineEdit* heightField_ = nullptr;
};

}  // namespace qm

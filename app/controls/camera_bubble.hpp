#pragma once
// The camera bubble: a round, mirrored live picture of the chosen camera that floats over
// everything while picking and recording, movable by a drag on the picture and resizable as
// a square between 120 and 400 points. It shows the pictures of the running camera; it never
// starts or stops the camera itself.
#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

#include "app/controls/floating_panel.hpp"
#include "platform/media/pixel_buffer.hpp"

namespace qm {

// The pictures of a running camera, for whoever wants to watch them. Pictures may arrive on
// any thread.
class CameraPreviewFeed {
public:
    using Watcher = std::function<void(std::shared_ptr<const PixelBuffer>)>;
    virtual ~CameraPreviewFeed() = default;
    virtual int watch(Watcher watcher) = 0;
    virtual void unwatch(int token) = 0;
};

// The bubble's picture: the camera cropped to fill the circle (never letterboxed), mirrored,
// on black; always a circle of the smaller side.
class PreviewHostView : public QWidget {
public:
    explicit PreviewHostView(QWidget* parent = nullptr);
    ~PreviewHostView() override;

    // Watches `feed` (none: stops watching). The same feed again keeps the watch as it is.
    void attach(CameraPreviewFeed* feed);
    CameraPreviewFeed* feed() const { return feed_; }
    // How many times a watch was set up (tests: showing again with the same camera keeps it).
    int watchesMade() const { return watchesMade_; }
    const QImage& picture() const { return picture_; }
    // Shows a picture now, as the feed's delivery does on the main thread.
    void setPicture(const PixelBuffer& buffer);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CameraPreviewFeed* feed_ = nullptr;
    int token_ = 0;
    int watchesMade_ = 0;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
    QImage picture_;
};

class CameraPreviewPanel {
public:
    static constexpr int initialSide = 200;

    CameraPreviewPanel();
    ~CameraPreviewPanel();

    // Watches the camera and, when the bubble is hidden, places it in the bottom-right
    // corner of the screen under the pointer; a visible bubble keeps where the user put it.
    void show(CameraPreviewFeed* feed);
    // Orders the bubble out and stops watching the camera.
    void hide();

    FloatingPanel* panel() const { return panel_.get(); }
    PreviewHostView* hostView() const { return host_; }

private:
    std::unique_ptr<FloatingPanel> panel_;
    PreviewHostView* host_ = nullptr;
};

}  // namespace qm

#pragma once
// The inspector card's editor for the item selected on the timeline: a clip, a zoom, a
// layout segment, a typing stretch or a mask. It reads everything from the document's
// current project, so an undo or an edit elsewhere shows at once; the widgets are built
// again only when the selection or the shape of the item changes (its kind or style), so a
// slider keeps its drag while the project follows it.
#include <QImage>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "editor/editor_types.hpp"

namespace qm {

class ControlPage;
class EditorDocument;
class FrameAimView;

class SegmentEditorView : public QWidget {
public:
    explicit SegmentEditorView(std::shared_ptr<EditorDocument> document, QWidget* parent = nullptr);
    ~SegmentEditorView() override;

    // True for the selections that have an editor here.
    static bool handles(const Selection& selection);

    FrameAimView* frameView() const { return frame_; }
    // Stops following the document and deletes the view once the current event is done.
    void retire();

private:
    void documentChanged(int field);
    void rebuild();
    std::string shape() const;
    void buildClip();
    void buildZoom();
    void buildLayout();
    void buildTyping();
    void buildMask();
    // Moves the playhead into the segment and asks for its still frame.
    void arrive(double start, double end);

    std::shared_ptr<EditorDocument> document_;
    std::unique_ptr<ControlPage> page_;
    QWidget* content_ = nullptr;
    FrameAimView* frame_ = nullptr;
    Selection shown_;
    std::string shape_;
    double typingSpeed_ = 2;
    std::uint64_t frameRequest_ = 0;
    std::optional<QImage> lastFrame_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm

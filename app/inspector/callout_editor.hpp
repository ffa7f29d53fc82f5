#pragma once
// The inspector's editor of one callout: its kind, step number or text, the point or box it
// aims at on a still frame, its colour, whether it shows, and its removal. Built once and
// updated in place when the project changes; selecting another callout hands it the new id.
#include <QWidget>
#include <memory>
#include <vector>

#include "core/model/uuid.hpp"
#include "editor/inspector_callout.hpp"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace qm {

class EditorDocument;
class FrameAimView;
namespace inspector {
class CardPicker;
class Switch;
}  // namespace inspector

class CalloutEditor : public QWidget {
public:
    CalloutEditor(std::shared_ptr<EditorDocument> document, Uuid id, QWidget* parent = nullptr);
    ~CalloutEditor() override;

    const Uuid& calloutId() const { return id_; }
    // Shows another callout: seeks the preview into it and asks for its frame.
    void setCalloutId(const Uuid& id);
    // Follows the current project.
    void refresh();
    FrameAimView* aimView() const { return aim_; }

private:
    void opened();

    std::shared_ptr<EditorDocument> document_;
    Uuid id_;
    CalloutEditing::FrameRequests frames_;
    QLabel* title_ = nullptr;
    QLabel* detail_ = nullptr;
    inspector::CardPicker* kinds_ = nullptr;
    QLabel* stepTitle_ = nullptr;
    QWidget* stepBox_ = nullptr;
    QLabel* number_ = nullptr;
    QToolButton* down_ = nullptr;
    QToolButton* up_ = nullptr;
    QLineEdit* text_ = nullptr;
    QLabel* positionSubtitle_ = nullptr;
    FrameAimView* aim_ = nullptr;
    int aimKind_ = -1;  // the aim's bindings: 0 point, 1 box
    inspector::Switch* brand_ = nullptr;
    QWidget* colorRow_ = nullptr;
    QPushButton* swatch_ = nullptr;
    QPushButton* enable_ = nullptr;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace qm

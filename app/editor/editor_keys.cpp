#include "app/editor/editor_keys.hpp"

namespace qm {

EditorKeyCommand editorKeyCommand(int key, Qt::KeyboardModifiers modifiers, const QString& text, bool overlayOpen) {
    const Qt::KeyboardModifiers mods =
        modifiers & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    if (overlayOpen) return key == Qt::Key_Escape ? EditorKeyCommand::closeOverlays : EditorKeyCommand::none;
    const bool plain = mods == Qt::NoModifier;
    const bool shift = mods == Qt::ShiftModifier;
    const bool ctrl = mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier);
    // Keys by code first.
    if (plain) {
        switch (key) {
        case Qt::Key_Space: return EditorKeyCommand::togglePlay;
        case Qt::Key_Left: return EditorKeyCommand::stepBack;
        case Qt::Key_Right: return EditorKeyCommand::stepForward;
        case Qt::Key_End: return EditorKeyCommand::toEnd;
        case Qt::Key_Backspace:
        case Qt::Key_Delete: return EditorKeyCommand::deleteSelection;
        case Qt::Key_Home: return EditorKeyCommand::toStart;
        case Qt::Key_Escape: return EditorKeyCommand::escape;
        default: break;
        }
    }
    if (shift && key == Qt::Key_Left) return EditorKeyCommand::secondBack;
    if (shift && key == Qt::Key_Right) return EditorKeyCommand::secondForward;
    // Then characters, ignoring case.
    const QString c = text.toLower();
    if (plain) {
        if (c == "c") return EditorKeyCommand::split;
        if (c == "z") return EditorKeyCommand::addZoom;
        if (c == "1") return EditorKeyCommand::toggleLayouts;
        if (c == "2") return EditorKeyCommand::toggleKeystrokes;
        if (c == "3") return EditorKeyCommand::toggleCallouts;
        if (c == "4") return EditorKeyCommand::toggleMasks;
    }
    if (shift && (c == "c" || key == Qt::Key_C)) return EditorKeyCommand::showCrop;
    if (ctrl) {
        // The characters with Ctrl held are control codes; the key codes say which key it was.
        if (key == Qt::Key_Equal || key == Qt::Key_Plus) return EditorKeyCommand::timelineZoomIn;
        if (key == Qt::Key_Minus) return EditorKeyCommand::timelineZoomOut;
        if (key == Qt::Key_0) return EditorKeyCommand::timelineFit;
    }
    return EditorKeyCommand::none;
}

}  // namespace qm

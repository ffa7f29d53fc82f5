#pragma once
// Which editor command a key press in the editor window runs. Plain logic over Qt's key
// codes (no widgets), so the whole table is checked without a window.
#include <QString>
#include <Qt>

namespace qm {

enum class EditorKeyCommand {
    none,
    togglePlay,
    stepBack,       // one frame back, pausing first
    stepForward,    // one frame forward, pausing first
    secondBack,     // one second back, still playing
    secondForward,  // one second forward, still playing
    toEnd,
    toStart,
    deleteSelection,
    escape,         // leaves the cut tool, else clears the selection
    closeOverlays,  // with a sheet or palette open: closes the palette and the shortcuts
    split,
    addZoom,
    toggleLayouts,
    toggleKeystrokes,
    toggleCallouts,
    toggleMasks,
    showCrop,
    timelineZoomIn,
    timelineZoomOut,
    timelineFit,
};

// `overlayOpen`: the command palette, the export, shortcuts, crop or transcript sheet is up.
// Shift, Ctrl, Alt and Meta count as modifiers; the keypad flag is ignored.
EditorKeyCommand editorKeyCommand(int key, Qt::KeyboardModifiers modifiers, const QString& text, bool overlayOpen);

}  // namespace qm

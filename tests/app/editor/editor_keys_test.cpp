// The editor window's single-key commands.
#include <gtest/gtest.h>

#include "app/editor/editor_keys.hpp"

namespace qm {
namespace {

TEST(EditorKeysTest, EachKeyRunsItsCommand) {
    struct Case {
        int key;
        Qt::KeyboardModifiers mods;
        const char* text;
        EditorKeyCommand command;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    const Case cases[] = {
        {Qt::Key_Space, none, " ", EditorKeyCommand::togglePlay},
        {Qt::Key_Left, none, "", EditorKeyCommand::stepBack},
        {Qt::Key_Right, Qt::KeypadModifier, "", EditorKeyCommand::stepForward},  // the keypad flag is ignored
        {Qt::Key_Left, Qt::ShiftModifier, "", EditorKeyCommand::secondBack},
        {Qt::Key_Right, Qt::ShiftModifier, "", EditorKeyCommand::secondForward},
        {Qt::Key_End, none, "", EditorKeyCommand::toEnd},
        {Qt::Key_Home, none, "", EditorKeyCommand::toStart},
        {Qt::Key_Backspace, none, "\b", EditorKeyCommand::deleteSelection},
        {Qt::Key_Delete, none, "", EditorKeyCommand::deleteSelection},
        {Qt::Key_Escape, none, "", EditorKeyCommand::escape},
        {Qt::Key_C, none, "c", EditorKeyCommand::split},
        {Qt::Key_C, Qt::ShiftModifier, "C", EditorKeyCommand::showCrop},
        {Qt::Key_Z, none, "z", EditorKeyCommand::addZoom},
        {Qt::Key_1, none, "1", EditorKeyCommand::toggleLayouts},
        {Qt::Key_2, none, "2", EditorKeyCommand::toggleKeystrokes},
        {Qt::Key_3, none, "3", EditorKeyCommand::toggleCallouts},
        {Qt::Key_4, none, "4", EditorKeyCommand::toggleMasks},
        {Qt::Key_Equal, Qt::ControlModifier, "=", EditorKeyCommand::timelineZoomIn},
        {Qt::Key_Plus, Qt::ControlModifier | Qt::ShiftModifier, "+", EditorKeyCommand::timelineZoomIn},
        {Qt::Key_Minus, Qt::ControlModifier, "-", EditorKeyCommand::timelineZoomOut},
        {Qt::Key_0, Qt::ControlModifier, "0", EditorKeyCommand::timelineFit},
        // Keys that are not commands pass on: other modifiers, other letters.
        {Qt::Key_Z, Qt::ControlModifier, "\x1a", EditorKeyCommand::none},
        {Qt::Key_Space, Qt::ShiftModifier, " ", EditorKeyCommand::none},
        {Qt::Key_Z, Qt::AltModifier, "z", EditorKeyCommand::none},
        {Qt::Key_X, none, "x", EditorKeyCommand::none},
        {Qt::Key_End, Qt::ShiftModifier, "", EditorKeyCommand::none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(editorKeyCommand(c.key, c.mods, QString::fromUtf8(c.text), false), c.command)
            << "key " << c.key << " text '" << c.text << "'";
}

TEST(EditorKeysTest, WithASheetOpenOnlyEscapeIsUsed) {
    EXPECT_EQ(editorKeyCommand(Qt::Key_Escape, Qt::ShiftModifier, "", true), EditorKeyCommand::closeOverlays);
    for (int key : {int(Qt::Key_Space), int(Qt::Key_Z), int(Qt::Key_Left), int(Qt::Key_1)})
        EXPECT_EQ(editorKeyCommand(key, Qt::NoModifier, "z", true), EditorKeyCommand::none);
}

}  // namespace
}  // namespace qm

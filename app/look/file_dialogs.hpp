#pragma once
// Choosing files and folders. Where the desktop offers its own dialog it is used, as Qt's
// static functions do; Qt's own dialog, where there is none, opens large enough to show the
// names, sizes, types and dates of the folder whole rather than at its cramped default size.
#include <QString>

class QFileDialog;
class QWidget;

namespace qm {

// Where a person keeps files of a kind: the desktop's Videos, Music or Pictures folder when it
// exists, else the home folder.
enum class UsualFolder { home, videos, music, pictures };
QString usualFolder(UsualFolder kind);

// Each returns the chosen path, or an empty text when the dialog was cancelled. An empty
// `folder` starts in the home folder, never in the folder the program was started from.
QString chooseFileToOpen(QWidget* parent, const QString& title, const QString& folder, const QString& filter);
// Asks before replacing an existing file.
QString chooseFileToSave(QWidget* parent, const QString& title, const QString& start, const QString& filter);
// `acceptLabel`, when given, names the button that chooses ("Extract Here").
QString chooseExistingFolder(QWidget* parent, const QString& title, const QString& folder,
                             const QString& acceptLabel = QString());

// Project packages are folders that stand for one file ("Talk.qmproj"): in these two, choosing
// a package or double-clicking it answers with it rather than opening it as a folder.
// Opening lists folders only. Saving proposes `start` and leaves the question of replacing what
// is there to the caller.
QString chooseProjectToOpen(QWidget* parent, const QString& title, const QString& folder);
QString chooseProjectToSave(QWidget* parent, const QString& title, const QString& start, const QString& filter);

// Gives a dialog made elsewhere the same size.
void sizeFileDialog(QFileDialog& dialog);

}  // namespace qm

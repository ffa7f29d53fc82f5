#pragma once
// The program's icon, as the editor's top bar draws its logo: a rounded square in the accent
// gradient with a record dot. Windows, the task bar and the window manager's switcher show it;
// the installed desktop entry names the same picture as an SVG file.
#include <QIcon>
#include <QImage>

namespace qm {

// The logo drawn `size` pixels square, on a transparent ground.
QImage applicationIconImage(int size);

// The logo at the sizes desktops ask for (16 to 256 pixels).
QIcon applicationIcon();

}  // namespace qm

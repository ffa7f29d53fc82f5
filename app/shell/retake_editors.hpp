#pragma once
// The retake flow's reach into the running program: the open editor windows and the X
// server's window list. Without a QApplication the editor hooks do nothing.
#include "app/shell/app_coordinator.hpp"

namespace qm {

AppCoordinator::RetakeHooks defaultRetakeHooks();

// The coordinator that AppCoordinator::shared() answers: the one constructed last that still
// lives.
void setSharedCoordinator(AppCoordinator* coordinator);
void clearSharedCoordinator(AppCoordinator* coordinator);

}  // namespace qm

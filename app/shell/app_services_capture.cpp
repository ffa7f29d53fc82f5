#include "app/shell/app_services.hpp"

#include "capture/capture_controller.hpp"

namespace qm {

CaptureEnvironment AppServices::captureEnvironment() { return CaptureEnvironment::standard(takeSettings()); }

}  // namespace qm

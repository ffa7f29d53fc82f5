#pragma once
// "--check-camera": lists every camera, applies to each the format choice a recording makes
// and prints the format and frame rate it ends up with and the rates it offers; with
// "--formats" also every format it offers. No camera is started and nothing is written.
#include <string>
#include <vector>

#include "app/shell/check_mic.hpp"
#include "platform/camera/camera_source.hpp"

namespace qm {

// The maximum rates of every range of every format, five decimals each, duplicates removed,
// in text order, joined by spaces.
std::string offeredCameraRates(const std::vector<CameraFormatDescription>& formats);

// One format's range maxima with no decimals, in range order, joined by commas.
std::string cameraFormatRates(const CameraFormatDescription& format);

// Runs the check over `cameras` and prints its lines, "CAMERA_DONE" last; answers 0.
int runCameraCheck(const std::vector<std::string>& arguments, const std::shared_ptr<CameraSystem>& cameras,
                   const CheckPrinter& print);

}  // namespace qm

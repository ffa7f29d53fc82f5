#pragma once
// The stills of AI requests: pictures of the screen video at chosen source times, made no
// larger than a box and encoded as JPEG.
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "core/ai/ai_request.hpp"

class QImage;

namespace qm {

// JPEG bytes of an image at a quality of 0...1; none when encoding fails.
std::optional<std::string> encodeJpeg(const QImage& image, double quality);
// Decodes JPEG bytes and encodes them again; none when either step fails.
std::optional<std::string> reencodeJpeg(const std::string& jpeg, double quality);

// One frame per time that can be decoded and encoded, in the order of `times`, the picture
// on screen at that time shrunk (aspect kept) to fit `largestSide` × `largestSide`. Frames
// that cannot be made are left out; a video that cannot be opened gives none.
std::vector<AIFrame> grabFrames(const std::filesystem::path& video, const std::vector<double>& times, int largestSide,
                                double quality);

}  // namespace qm

#pragma once
// Writes an animated GIF that loops for ever: pictures of up to 256 colours, each with its
// own display time in hundredths of a second. The file is written as a temporary sibling
// and renamed over the target only when finished, so a cancelled or failed export leaves
// whatever was there before untouched.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// One picture as palette indices, rows from the top down, with its palette (0xAARRGGBB).
struct IndexedPicture {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> indices;  // width × height
    std::array<std::uint32_t, 256> palette{};
};

// What a GIF file holds, read from its block structure: picture size, loop count of the
// looping extension (absent without one; 0 loops for ever), and each picture's delay in
// hundredths of a second. Throws MediaError when the file is not a well-formed GIF.
struct GifFileInfo {
    int width = 0;
    int height = 0;
    std::optional<int> loopCount;
    std::vector<int> delays;  // one per picture
};
GifFileInfo inspectGif(const std::filesystem::path& path);

class GifWriter {
public:
    // Creates the temporary file and starts the encoder. Throws MediaError.
    GifWriter(const std::filesystem::path& path, int width, int height);
    // A writer that was not finished is cancelled.
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Adds a picture of the writer's size shown for `delay` seconds (rounded to hundredths,
    // at least one hundredth). Throws MediaError.
    void appendFrame(const IndexedPicture& picture, double delay);
    std::int64_t framesWritten() const;

    // Completes the file and renames it into place. Throws MediaError (also when no picture
    // was added); the target is then untouched and the temporary file removed.
    void finish();
    // Stops and removes the temporary file. Never throws.
    void cancel();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qm

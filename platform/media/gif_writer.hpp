#pragma once
// Writes an animated GIF that loops for ever: pictures of up to 256 colours, each with its
// own display time in hundredths of a second. A picture may cover only a rectangle of the
// image and leave pixels of the one before showing through its transparent colour, so an
// animation stores only what changes. The file is written as a temporary sibling and
// renamed over the target only when finished, so a cancelled or failed export leaves
// whatever was there before untouched.
#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

namespace qm {

// One picture as palette indices, rows from the top down, with its palette (0xAARRGGBB).
// It is drawn with its top-left corner at (left, top) of the image, over what the pictures
// before it left there; pixels of index `transparentIndex` keep what was there.
struct IndexedPicture {
    int width = 0;
    int height = 0;
    int left = 0;
    int top = 0;
    std::vector<std::uint8_t> indices;  // width × height
    std::array<std::uint32_t, 256> palette{};
    int colourCount = 256;              // entries of `palette` in use; every index is below it
    std::optional<int> transparentIndex;
};

// What a GIF file holds, read from its block structure: picture size, loop count of the
// looping extension (absent without one; 0 loops for ever), and each picture's delay in
// hundredths of a second and its rectangle. Throws MediaError when the file is not a
// well-formed GIF.
struct GifFileInfo {
    struct Rect {
        int left = 0, top = 0, width = 0, height = 0;
        bool operator==(const Rect&) const = default;
    };
    int width = 0;
    int height = 0;
    std::optional<int> loopCount;
    std::vector<int> delays;  // one per picture
    std::vector<Rect> rects;  // one per picture
};
GifFileInfo inspectGif(const std::filesystem::path& path);

class GifWriter {
public:
    // Creates the temporary file and writes the file's header. Throws MediaError.
    GifWriter(const std::filesystem::path& path, int width, int height);
    // A writer that was not finished is cancelled.
    ~GifWriter();
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    // Adds a picture that lies within the writer's size, shown for `delay` seconds (rounded
    // to hundredths, at least one hundredth). Throws MediaError.
    void appendFrame(const IndexedPicture& picture, double delay);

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

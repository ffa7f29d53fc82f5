#pragma once
// Decodes the first audio stream of any audio or movie file to interleaved 32-bit float
// samples at a chosen rate and channel count. Mixing down to one channel averages the
// source channels; one channel up to several copies it into each.
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace qm {

// What a reader does with a file that ends before its sound does (a take cut off by a crash).
enum class CutOffFile {
    fail,      // a MediaError: a damaged file never passes for a shorter one
    keepWhatIsThere,  // read up to the last whole packet, skip damaged ones, note it in the log
};

class AudioReader {
public:
    // Opens the file. A file without audio opens too and reads as empty (hasAudio() false).
    // Throws MediaError (cannotOpen, decodeFailed, invalidSettings for a rate or channel
    // count that is not positive).
    AudioReader(const std::filesystem::path& path, int sampleRate, int channels,
                CutOffFile cutOff = CutOffFile::fail);
    ~AudioReader();
    AudioReader(const AudioReader&) = delete;
    AudioReader& operator=(const AudioReader&) = delete;

    bool hasAudio() const;
    int sampleRate() const;
    int channels() const;
    // The source stream's own rate and channel count (0 without audio).
    int sourceSampleRate() const;
    int sourceChannels() const;

    // Appends the next decoded block (interleaved) and returns its number of frames;
    // 0 only at the end. Throws MediaError (readFailed, decodeFailed) when the stream cannot
    // be read to its end, unless the reader was made to keep what is there.
    std::size_t read(std::vector<float>& into);

    // Reads everything that is left. `isCancelled`, when given, is asked before each block;
    // answering true stops reading and returns false (what was read stays in `into`).
    bool readAll(std::vector<float>& into, const std::function<bool()>& isCancelled = {});

    // Restarts reading at `time` seconds (from the start for 0). Throws MediaError.
    void seek(double time);

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace qm

#pragma once
// A one-channel 32-bit float CAF file written block by block, for sound too long to hold in
// memory at once. It is written to a temporary sibling of its final path and appears under
// that path only when commit() has written everything: a short or failed write, or a writer
// dropped without commit(), leaves no file under the final name.
#include <filesystem>
#include <memory>
#include <span>

namespace qm {

class MonoCafWriter {
public:
    // Opens the temporary sibling of `path`. Throws MediaError (invalidSettings for a rate
    // that is not positive; writeFailed when the file cannot be created).
    MonoCafWriter(const std::filesystem::path& path, int sampleRate);
    ~MonoCafWriter();
    MonoCafWriter(const MonoCafWriter&) = delete;
    MonoCafWriter& operator=(const MonoCafWriter&) = delete;

    // Appends samples unchanged (no clipping). Throws MediaError (writeFailed) on a refused
    // or short write; the temporary file is then removed.
    void append(std::span<const float> samples);

    // Completes the file, flushes it to storage and renames it over the final path (an
    // existing file there is replaced). Throws MediaError (writeFailed); nothing is left
    // under the final name then.
    void commit();

private:
    struct File;
    std::unique_ptr<File> file_;
};

}  // namespace qm

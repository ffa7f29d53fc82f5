#include "analysis/sensitive_text_scanner.hpp"

#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <stdexcept>
#include <thread>

#include "analysis/frame_sampler.hpp"
#include "analysis/grey_thumbnail.hpp"
#include "analysis/screen_activity.hpp"
#include "core/motion/parts.hpp"

namespace qm {

namespace {

// Code points among the UTF-8 bytes [first, last) of `text`.
std::size_t codePoints(const std::string& text, std::size_t first, std::size_t last) {
    std::size_t n = 0;
    for (std::size_t i = first; i < last && i < text.size(); ++i) {
        if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) ++n;
    }
    return n;
}

struct ReadJob {
    std::size_t slot = 0;
    double t = 0;
    std::shared_ptr<const PixelBuffer> frame;
};

// Frames to read go to a few workers, each with its own reader; each frame's findings land
// in its slot, so the order of the results does not depend on which worker was quicker.
class ReadPool {
public:
    ReadPool(SensitiveTextScanner::LineReaderFactory factory, SensitiveTextScanner::LineReader first,
             unsigned maxWorkers, std::set<SensitiveKind> kinds)
        : factory_(std::move(factory)), maxWorkers_(std::max(1u, maxWorkers)), kinds_(std::move(kinds)) {
        spare_.push_back(std::move(first));
    }

    ~ReadPool() {
        {
            std::lock_guard lock(mutex_);
            stopped_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    // Queues one frame; waits while enough frames are queued. Throws a worker's error.
    void submit(ReadJob job) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return error_ || queue_.size() < 2 * static_cast<std::size_t>(maxWorkers_); });
        if (error_) std::rethrow_exception(error_);
        if (results_.size() <= job.slot) results_.resize(job.slot + 1);
        queue_.push_back(std::move(job));
        if (waiting_ == 0 && threads_.size() < maxWorkers_) threads_.emplace_back([this] { work(); });
        changed_.notify_all();
    }

    // Waits for every queued frame; the findings by slot. Throws the first worker's error.
    std::vector<std::vector<SensitiveDetection>> finish() {
        {
            std::lock_guard lock(mutex_);
            closed_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_) t.join();
        threads_.clear();
        if (error_) std::rethrow_exception(error_);
        return std::move(results_);
    }

private:
    void work() {
        SensitiveTextScanner::LineReader reader;
        {
            std::lock_guard lock(mutex_);
            if (!spare_.empty()) {
                reader = std::move(spare_.back());
                spare_.pop_back();
            }
        }
        try {
            if (!reader) reader = factory_();
        } catch (...) {
            fail(std::current_exception());
            return;
        }
        for (;;) {
            ReadJob job;
            {
                std::unique_lock lock(mutex_);
                ++waiting_;
                changed_.wait(lock, [&] { return stopped_ || error_ || closed_ || !queue_.empty(); });
                --waiting_;
                if (stopped_ || error_ || queue_.empty()) return;
                job = std::move(queue_.front());
                queue_.pop_front();
            }
            changed_.notify_all();
            try {
                const std::vector<RecognizedLine> lines = reader(*job.frame);
                std::vector<SensitiveDetection> found =
                    SensitiveTextScanner::detectionsInLines(lines, job.frame->width, job.frame->height, job.t, kinds_);
                std::lock_guard lock(mutex_);
                results_[job.slot] = std::move(found);
            } catch (...) {
                fail(std::current_exception());
                return;
            }
        }
    }

    void fail(std::exception_ptr error) {
        {
            std::lock_guard lock(mutex_);
            if (!error_) error_ = std::move(error);
        }
        changed_.notify_all();
    }

    SensitiveTextScanner::LineReaderFactory factory_;
    const unsigned maxWorkers_;
    const std::set<SensitiveKind> kinds_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<ReadJob> queue_;
    std::vector<SensitiveTextScanner::LineReader> spare_;
    std::vector<std::vector<SensitiveDetection>> results_;
    std::vector<std::thread> threads_;
    std::exception_ptr error_;
    unsigned waiting_ = 0;
    bool closed_ = false;
    bool stopped_ = false;
};

}  // namespace

SensitiveTextScanner::LineReaderFactory SensitiveTextScanner::defaultReaders() {
    return [] {
        auto recognizer = std::make_shared<TextRecognizer>();
        return LineReader(
            [recognizer](const PixelBuffer& frame) { return recognizer->recognize(frame, minimumTextHeight); });
    };
}

std::vector<double> SensitiveTextScanner::sampleTimes(double duration,
                                                      const std::optional<std::vector<TimeRange>>& ranges,
                                                      double rate) {
    if (std::isnan(rate) || std::isinf(rate)) {
        throw std::invalid_argument("The sampling rate must be a positive finite number.");
    }
    std::vector<double> times = ScreenActivityAnalyzer::sampleTimes(0, duration, 1 / rate);
    if (ranges) {
        std::erase_if(times, [&](double t) {
            return std::none_of(ranges->begin(), ranges->end(),
                                [t](const TimeRange& r) { return r.start <= t && t < r.end; });
        });
    }
    return times;
}

std::vector<SensitiveDetection> SensitiveTextScanner::detectionsInLines(const std::vector<RecognizedLine>& lines,
                                                                        int width, int height, double t,
                                                                        const std::set<SensitiveKind>& kinds) {
    std::vector<SensitiveDetection> detections;
    if (width <= 0 || height <= 0) return detections;
    for (const RecognizedLine& line : lines) {
        const std::string text = line.text();
        // Where each word's bytes start in the joined text.
        std::vector<std::size_t> starts;
        std::size_t at = 0;
        for (const RecognizedWord& word : line.words) {
            starts.push_back(at);
            at += word.text.size() + 1;
        }
        for (const SensitiveMatch& match : SensitiveTextClassifier::matches(text)) {
            if (!kinds.contains(match.kind)) continue;
            double left = std::numeric_limits<double>::infinity(), top = left;
            double right = -left, bottom = -left;
            for (std::size_t w = 0; w < line.words.size(); ++w) {
                const RecognizedWord& word = line.words[w];
                const std::size_t first = std::max(match.range.start, starts[w]);
                const std::size_t last = std::min(match.range.end, starts[w] + word.text.size());
                if (first >= last) continue;
                const double count =
                    static_cast<double>(std::max<std::size_t>(codePoints(word.text, 0, word.text.size()), 1));
                const double before = static_cast<double>(codePoints(word.text, 0, first - starts[w]));
                const double inside = static_cast<double>(codePoints(word.text, first - starts[w], last - starts[w]));
                const double x0 = word.box.x + word.box.width * before / count;
                const double x1 = word.box.x + word.box.width * (before + inside) / count;
                left = std::min(left, x0);
                right = std::max(right, x1);
                top = std::min(top, static_cast<double>(word.box.y));
                bottom = std::max(bottom, static_cast<double>(word.box.y + word.box.height));
            }
            if (!(right > left) || !(bottom > top)) {  // no character box: the whole line's
                left = line.box.x;
                right = line.box.x + line.box.width;
                top = line.box.y;
                bottom = line.box.y + line.box.height;
            }
            detections.push_back(
                {t, Rect2{left / width, top / height, (right - left) / width, (bottom - top) / height}, match.kind});
        }
    }
    return detections;
}

std::vector<SensitiveDetection> SensitiveTextScanner::scan(const std::filesystem::path& screenURL, double duration,
                                                           const std::optional<std::vector<TimeRange>>& ranges,
                                                           const Options& options, const AnalysisProgress& progress,
                                                           const CancellationCheck& isCancelled,
                                                           const LineReaderFactory& readers, unsigned workers) {
    const std::vector<double> times = sampleTimes(duration, ranges, options.rate);
    if (times.empty()) return {};
    const LineReaderFactory factory = readers ? readers : defaultReaders();
    // As many as the processors the process may use (not the machine's), up to eight.
    if (workers == 0) workers = static_cast<unsigned>(std::clamp(usableCores(), 1, 8));

    struct Entry {
        double t;
        std::size_t slot;
    };
    std::vector<Entry> entries;
    std::vector<std::vector<SensitiveDetection>> found;
    {
        ReadPool pool(factory, factory(), workers, options.kinds);
        std::optional<GreyThumbnail> reference;
        std::size_t referenceSlot = 0;
        std::size_t slotCount = 0;
        std::size_t decoded = 0;
        const double total = static_cast<double>(times.size());
        FrameSampler(screenURL).frames(
            times, std::nullopt,
            [&](double t, const std::shared_ptr<const PixelBuffer>& image) {
                ++decoded;
                if (progress) progress(static_cast<double>(decoded) / total);
                GreyThumbnail thumb = makeGreyThumbnail(*image, thumbnailWidth, thumbnailHeight);
                if (reference && thumbnailDifference(*reference, thumb) < reuseDifference) {
                    entries.push_back({t, referenceSlot});
                    return true;
                }
                referenceSlot = slotCount++;
                pool.submit({referenceSlot, t, image});
                reference = std::move(thumb);
                entries.push_back({t, referenceSlot});
                return true;
            },
            isCancelled);
        found = pool.finish();
    }

    std::vector<SensitiveDetection> detections;
    for (const Entry& entry : entries) {
        if (entry.slot >= found.size()) continue;
        for (SensitiveDetection d : found[entry.slot]) {
            d.t = entry.t;
            detections.push_back(d);
        }
    }
    return detections;
}

}  // namespace qm

// Secrets on screen, chapters, publishing text, thumbnails and brand kits of an editor
// document.
#include <algorithm>

#include "core/ai/ai_protocol.hpp"
#include "core/story/destinations.hpp"
#include "core/story/redaction.hpp"
#include "core/package/asset_paths.hpp"
#include "core/package/file_io.hpp"
#include "editor/document_work.hpp"
#include "editor/editor_document.hpp"
#include "editor/file_commands.hpp"
#include "core/motion/timeline_mapper.hpp"

#include <QBuffer>
#include <QByteArray>

namespace qm {

// ---- Secrets --------------------------------------------------------------------------------

void EditorDocument::scanForSecrets(const std::set<SensitiveKind>& kinds, MaskKind coverStyle,
                                    std::function<void(int)> completion) {
    if (scanProgress_) return;
    const auto url = screenURL();
    auto scanner = env_.analyses.secrets;
    if (!url || !scanner) return;
    const std::uint64_t run = ++scanRun_;
    scanProgress_ = 0.0;
    publish(Field::scanProgress);
    SecretsScanner::Options options;
    options.kinds = kinds;
    std::vector<TimeRange> ranges;
    for (const Clip& c : project_.clips) ranges.push_back({c.sourceStart, c.sourceEnd});
    std::weak_ptr<EditorDocument> weak = weak_from_this();
    auto scheduler = env_.scheduler;
    auto progress = [weak, scheduler, run](double fraction) {
        scheduler->post([weak, run, fraction] {
            auto doc = weak.lock();
            if (!doc || doc->scanRun_ != run || !doc->scanProgress_) return;
            doc->scanProgress_ = fraction;
            doc->publish(Field::scanProgress);
        });
    };
    const double duration = assets_->manifest().duration;
    background<std::vector<SensitiveDetection>>(
        [scanner, url = *url, duration, ranges, options, progress] {
            return scanner->scan(url, duration, ranges, options, progress, makeCancelFlag());
        },
        [run, coverStyle, completion](EditorDocument& doc, std::vector<SensitiveDetection> detections) {
            if (doc.scanRun_ != run) return;
            doc.hideSecrets(detections, coverStyle, completion);
        },
        [run, completion](EditorDocument& doc, std::exception_ptr error) {
            if (doc.scanRun_ != run) return;
            doc.scanProgress_.reset();
            doc.publish(Field::scanProgress);
            try {
                std::rethrow_exception(error);
            } catch (const AnalysisCancelled&) {
            } catch (const std::exception& e) {
                doc.setNotice(e.what());
            }
            if (completion) completion(-1);
        },
        true);
}

void EditorDocument::hideSecrets(const std::vector<SensitiveDetection>& detections, MaskKind coverStyle,
                                 const std::function<void(int)>& completion) {
    auto masks = RedactionTracker::segments(detections, assets_->manifest().duration, 0.5);
    for (MaskSegment& m : masks) {
        m.kind = coverStyle;
        if (coverStyle == MaskKind::solid) m.opacity = 1.0;
    }
    scanProgress_.reset();
    publish(Field::scanProgress);
    if (masks.empty()) {
        if (completion) completion(0);
        return;
    }
    int count = 0;
    for (const MaskSegment& m : masks) count += static_cast<int>(m.regions.size());
    edit("Hide Secrets", std::nullopt, [&](Project& p) { p.applyRedactions(masks); });
    setTrackVisible(ExtraTrack::masks, true);
    if (completion) completion(count);
}

void EditorDocument::removeFoundSecrets() {
    edit("Remove Found Secrets", std::nullopt,
         [](Project& p) { std::erase_if(p.masks, [](const MaskSegment& m) { return m.isAutoRedaction; }); });
}

// ---- Chapters and publishing ------------------------------------------------------------------

void EditorDocument::writeChaptersWithAI() {
    if (chapterStatus_) return;
    auto writer = env_.analyses.chapters;
    if (writer && !writer->ready()) {
        // Nothing could be sent: say where to set the service up, without asking first.
        setNotice(std::string(AIProtocol::notSetUpText));
        return;
    }
    if (!env_.settings->aiChaptersConsent()) {
        const int frames = writer ? writer->stillFrameCount() : 14;
        const std::string recipient = writer ? writer->recipient() : std::string("the AI service");
        const int answer =
            env_.dialogs
                ? env_.dialogs->ask("Send this recording to the AI?",
                                    "Writing chapters sends " + std::to_string(frames) +
                                        " still frames, the transcript, where and when you clicked with the names "
                                        "of the controls, and the keyboard shortcuts you pressed, to " +
                                        recipient +
                                        ". Typed text is never sent. What the service keeps, and for how long, "
                                        "is up to that service.",
                                    {"Continue", "Cancel"})
                : -1;
        if (answer != 0) return;
        env_.settings->setAiChaptersConsent(true);
    }
    const std::uint64_t run = ++chapterRun_;
    chapterStatus_ = "Starting\u2026";
    publish(Field::chapterStatus);
    if (!writer) {
        chapterStatus_.reset();
        publish(Field::chapterStatus);
        setNotice("The AI service isn't available on this computer.");
        return;
    }
    std::weak_ptr<EditorDocument> weak = weak_from_this();
    auto scheduler = env_.scheduler;
    auto progress = [weak, scheduler, run](const std::string& text) {
        scheduler->post([weak, run, text] {
            auto doc = weak.lock();
            // A step that arrives after the answer must not start the status again.
            if (!doc || doc->chapterRun_ != run || !doc->chapterStatus_) return;
            doc->chapterStatus_ = text;
            doc->publish(Field::chapterStatus);
        });
    };
    Project copy = project_;
    auto elements = elements_;
    background<AIChapterPlan>([writer, copy, elements, progress] { return writer->plan(copy, elements, progress); },
                              [run](EditorDocument& doc, AIChapterPlan plan) {
                                  if (doc.chapterRun_ != run) return;
                                  doc.applyChapterPlan(plan);
                              },
                              [run](EditorDocument& doc, std::exception_ptr error) {
                                  if (doc.chapterRun_ != run) return;
                                  doc.chapterStatus_.reset();
                                  doc.publish(Field::chapterStatus);
                                  try {
                                      std::rethrow_exception(error);
                                  } catch (const std::exception& e) {
                                      doc.setNotice(e.what());
                                  }
                              },
                              true);
}

void EditorDocument::applyChapterPlan(const AIChapterPlan& plan) {
    const auto chapters = ChapterSanitizer::chapters(plan, project_);
    const auto info = ChapterSanitizer::publishing(plan, project_);
    edit("Write Chapters", std::nullopt, [&](Project& p) {
        p.chapters = chapters;
        if (!info.title.empty()) p.publishing.title = info.title;
        if (!info.summary.empty()) p.publishing.summary = info.summary;
        if (info.thumbnailTime) p.publishing.thumbnailTime = info.thumbnailTime;
    });
    chapterStatus_.reset();
    publish(Field::chapterStatus);
    setNotice("Wrote " + std::to_string(chapters.size()) + " chapters, a title and a summary. Undo with Ctrl+Z.");
}

void EditorDocument::addChapterAtPlayhead() {
    const double s = TimelineMapper(project_.clips).sourceAtOutput(preview_->currentTime()).time;
    edit("Add Chapter", std::nullopt, [s](Project& p) {
        p.chapters.push_back(Chapter{Uuid::random(), s, "New chapter"});
        std::stable_sort(p.chapters.begin(), p.chapters.end(),
                         [](const Chapter& a, const Chapter& b) { return a.start < b.start; });
    });
}

void EditorDocument::copyPublishingText() {
    if (env_.desktop) env_.desktop->setClipboardText(PublishingText::youtubeDescription(project_));
    setNotice("Copied the title, summary and chapters.");
}

void EditorDocument::exportThumbnail() {
    double t = preview_->currentTime();
    if (project_.publishing.thumbnailTime) {
        if (auto out = TimelineMapper(project_.clips).outputAtSource(*project_.publishing.thumbnailTime)) t = *out;
    }
    auto image = preview_->snapshot(t, 1920);
    if (!image || image->isNull() || !env_.dialogs) return;
    const auto url = env_.dialogs->chooseSaveFile("Save Thumbnail", {}, project_.name + " thumbnail.png",
                                                  {{"PNG images", {"*.png"}}});
    if (!url) return;
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    if (!image->save(&buffer, "PNG")) {
        env_.dialogs->showError("The thumbnail couldn't be encoded.");
        return;
    }
    writeChosenFile(*this, *url, std::string_view(data.constData(), static_cast<std::size_t>(data.size())),
                    "The thumbnail couldn't be saved. ");
}

// ---- Brand kits -------------------------------------------------------------------------------

void EditorDocument::applyBrandKit(const std::string& name, const BrandSettings& brand) {
    edit("Apply Brand \u201C" + name + "\u201D", std::nullopt, [&](Project& p) { p.brand = brand; });
}

void EditorDocument::saveBrandKit() {
    if (!env_.dialogs) return;
    const auto text = env_.dialogs->askText(
        "Save brand kit",
        "Saves the colour, font, watermark, title cards and lower third, to apply to other projects in one click.",
        "Brand name", {"Save", "Cancel"});
    if (!text) return;
    std::string name = *text;
    const auto first = name.find_first_not_of(" \t");
    const auto last = name.find_last_not_of(" \t");
    name = first == std::string::npos ? std::string() : name.substr(first, last - first + 1);
    if (name.empty()) name = "Brand";
    if (env_.brandKits) env_.brandKits->add(name, withPackagePaths(project_, package_.url).brand);
    setNotice("Saved brand kit.");
}

}  // namespace qm

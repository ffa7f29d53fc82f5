#include "editor/sheet_actions.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "core/story/filler_words.hpp"
#include "editor/editor_document.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {

// ---- Tighten ---------------------------------------------------------------------------------

double TightenTexts::total(const std::vector<TimeRange>& pauses) {
    double sum = 0;
    for (const TimeRange& r : pauses) sum += r.end - r.start;
    return sum;
}

std::string TightenTexts::summary(const std::vector<TimeRange>& pauses) {
    if (pauses.empty()) return "No dead time found.";
    const std::size_t n = pauses.size();
    return std::to_string(n) + " quiet stretch" + (n == 1 ? "" : "es") + ", " + formatTime(total(pauses)) + " in all";
}

double TightenTexts::saved(double total, bool cut, double speed) {
    return cut ? total : (1 - 1 / speed) * total;
}

std::string TightenTexts::beforeAfter(double before, double after) {
    return formatTime(before) + " \u2192 " + formatTime(after);
}

std::string TightenTexts::buttonLabel(bool cut, std::size_t count) {
    // With nothing found the (disabled) button names the action only, not a count of none.
    if (count == 0) return cut ? "Cut" : "Speed up";
    return std::string(cut ? "Cut " : "Speed up ") + std::to_string(count);
}

// ---- Redact ----------------------------------------------------------------------------------

std::string RedactTexts::result(int found) {
    if (found < 0) return "The scan didn't finish.";
    if (found == 0) return "Nothing found.";
    return "Covered " + std::to_string(found) + " secret" + (found == 1 ? "" : "s") + ". They're on the Masks lane.";
}

std::string RedactTexts::progress(double fraction) {
    const double clamped = std::clamp(std::isfinite(fraction) ? fraction : 0.0, 0.0, 1.0);
    return "Reading the screen\u2026 " + std::to_string(static_cast<long long>(clamped * 100)) + "%";
}

bool RedactTexts::hasFoundMasks(const Project& project) {
    for (const MaskSegment& m : project.masks)
        if (m.isAutoRedaction) return true;
    return false;
}

// ---- Crop ------------------------------------------------------------------------------------

std::string CropTexts::readout(double pixelWidth, double pixelHeight, const Rect2& rect) {
    const auto whole = [](double v) { return std::isfinite(v) ? static_cast<long long>(v) : 0LL; };
    return std::to_string(whole(pixelWidth * rect.width)) + " \u00d7 " + std::to_string(whole(pixelHeight * rect.height)) +
           " px";
}

void CropTexts::apply(EditorDocument& doc, const Rect2& rect) {
    doc.edit("Crop", std::nullopt, [&](Project& p) { p.look.crop = rect; });
}

// ---- Transcript ------------------------------------------------------------------------------

std::optional<double> TranscriptActions::wordOutputTime(const Project& project, const TranscriptWord& word) {
    return TimelineMapper(project.clips).outputAtSource(word.start);
}

void TranscriptActions::deleteWords(EditorDocument& doc, const std::set<Uuid>& ids) {
    doc.edit("Delete Words", std::nullopt, [&](Project& p) { p.deleteWords(ids); });
}

std::string TranscriptActions::fillerNotice(std::size_t n) {
    if (n == 0) return "No filler words found.";
    return "Removed " + std::to_string(n) + " filler word" + (n == 1 ? "" : "s") + ".";
}

std::string TranscriptActions::pauseNotice(std::size_t n) {
    if (n == 0) return "No long pauses found.";
    return "Shortened " + std::to_string(n) + " pause" + (n == 1 ? "" : "s") + ".";
}

void TranscriptActions::removeFillers(EditorDocument& doc) {
    if (!doc.project().transcript) return;
    const auto found = FillerWords::fillerIDs(*doc.project().transcript);
    const std::set<Uuid> ids(found.begin(), found.end());
    doc.edit("Remove Filler Words", std::nullopt, [&](Project& p) { p.deleteWords(ids); });
    doc.setNotice(fillerNotice(ids.size()));
}

void TranscriptActions::shortenPauses(EditorDocument& doc) {
    if (!doc.project().transcript) return;
    const auto ranges = FillerWords::longPauses(*doc.project().transcript, 1.0, 0.4);
    doc.edit("Shorten Pauses", std::nullopt, [&](Project& p) { p.removeSourceRanges(ranges); });
    doc.setNotice(pauseNotice(ranges.size()));
}

void TranscriptActions::restoreWords(EditorDocument& doc) {
    doc.edit("Restore Words", std::nullopt, [](Project& p) {
        if (!p.transcript) return;
        for (TranscriptWord& w : p.transcript->words) w.isDeleted = false;
    });
}

void TranscriptActions::saveWordText(EditorDocument& doc, const Uuid& id, const std::string& text) {
    doc.edit("Edit Transcript", std::nullopt, [&](Project& p) {
        if (!p.transcript) return;
        for (TranscriptWord& w : p.transcript->words)
            if (w.id == id) {
                w.text = text;
                break;
            }
    });
}

}  // namespace qm

#pragma once
// The rules of the tighten, redact, crop and transcript sheets: their summary and result
// texts, and the edits their buttons make through the document. The dialogs in app/sheets
// only lay these out.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "core/model/closed_range.hpp"
#include "core/model/geometry.hpp"
#include "core/model/project.hpp"
#include "core/model/uuid.hpp"

namespace qm {

class EditorDocument;

namespace TightenTexts {
// "No dead time found." or "3 quiet stretches, 1:12 in all".
std::string summary(const std::vector<TimeRange>& pauses);
double total(const std::vector<TimeRange>& pauses);
// The output time the change saves: everything when cutting, 1 - 1/speed of it when sped up.
double saved(double total, bool cut, double speed);
// "1:30 → 1:12".
std::string beforeAfter(double before, double after);
// "Cut 3" or "Speed up 3".
std::string buttonLabel(bool cut, std::size_t count);
}  // namespace TightenTexts

namespace RedactTexts {
// The result line: -1 "The scan didn't finish.", 0 "Nothing found.", else
// "Covered 2 secrets. They're on the Masks lane.".
std::string result(int found);
// "Reading the screen… 42%" (the whole percent, never rounded up).
std::string progress(double fraction);
// True when a mask of an earlier scan would be replaced.
bool hasFoundMasks(const Project& project);
}  // namespace RedactTexts

namespace CropTexts {
// "2880 × 1800 px": the recording's pixels times the kept fractions, fractions dropped.
std::string readout(double pixelWidth, double pixelHeight, const Rect2& rect);
// Stores the crop as one "Crop" step (none when it is unchanged).
void apply(EditorDocument& doc, const Rect2& rect);
}  // namespace CropTexts

namespace TranscriptActions {
// Output time of a word's start, absent when it lies in removed footage.
std::optional<double> wordOutputTime(const Project& project, const TranscriptWord& word);
// "Delete Words": cuts the words' footage and marks them deleted.
void deleteWords(EditorDocument& doc, const std::set<Uuid>& ids);
// "Remove Filler Words" with the notice of how many; nothing without a transcript.
void removeFillers(EditorDocument& doc);
// "Shorten Pauses": every gap over 1 s between kept words is left 0.4 s long.
void shortenPauses(EditorDocument& doc);
// "Restore Words": clears every strike-through; the clips stay as they are.
void restoreWords(EditorDocument& doc);
// "Edit Transcript": the word's text as typed.
void saveWordText(EditorDocument& doc, const Uuid& id, const std::string& text);
std::string fillerNotice(std::size_t n);
std::string pauseNotice(std::size_t n);
}  // namespace TranscriptActions

}  // namespace qm

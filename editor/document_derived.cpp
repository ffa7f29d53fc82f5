// The media an editor document derives from the recording: waveform and speech, click
// track, music, cleaned-up voice, camera-hidden ranges, face track, transcript and filmstrip.
#include <QLocale>

#include <algorithm>
#include <cmath>

#include "core/package/asset_paths.hpp"
#include "editor/document_work.hpp"
#include "editor/editor_document.hpp"
#include "editor/transcript_language.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {

void EditorDocument::startOpeningTask() {
    loadThumbnails();
    const auto& tracks = assets_->manifest().tracks;
    const bool hasMic = tracks.mic.has_value();
    const auto audio = hasMic ? microphoneURL() : systemAudioURL();
    auto sound = env_.analyses.sound;
    if (!audio || !sound) {
        refreshDerivatives(std::nullopt);
        return;
    }
    const auto cache = package_.derivedURL() / (hasMic ? "waveform-mic.bin" : "waveform-system.bin");
    struct Levels {
        std::vector<float> peaks;
        std::vector<TimeRange> speech;
    };
    background<Levels>(
        [sound, url = *audio, cache, hasMic] {
            Levels levels;
            levels.peaks = sound->waveform(url, cache);
            if (hasMic) levels.speech = sound->speechRanges(levels.peaks, SoundLevels::binsPerSecond);
            return levels;
        },
        [](EditorDocument& doc, Levels levels) {
            doc.waveform_ = std::move(levels.peaks);
            doc.speechRanges_ = std::move(levels.speech);
            doc.publish(Field::waveform);
            doc.refreshDerivatives(std::nullopt);
        },
        [](EditorDocument& doc, std::exception_ptr) { doc.refreshDerivatives(std::nullopt); }, true);
}

void EditorDocument::refreshDerivatives(const std::optional<Project>& previous) {
    const Project& p = project_;
    const Project* q = previous ? &*previous : nullptr;
    AudioDerivatives d = derivatives_;
    bool changed = false;
    const auto derived = package_.derivedURL();

    // Click track, made in the background; until it is there the preview plays no clicks.
    if (!q || q->look.cursor.clickSoundID != p.look.cursor.clickSoundID) {
        const std::uint64_t run = ++clickRun_;
        d.clickTrackURL.reset();
        auto maker = env_.analyses.clickTrack;
        if (p.look.cursor.clickSoundID && !assets_->cursorLog().isEmpty() && maker) {
            background<std::filesystem::path>(
                [maker, clicks = assets_->cursorLog().clicks, duration = assets_->manifest().duration,
                 id = *p.look.cursor.clickSoundID, derived] {
                    std::error_code ec;
                    std::filesystem::create_directories(derived, ec);
                    return maker->build(clicks, duration, id, derived);
                },
                [run](EditorDocument& doc, std::filesystem::path url) {
                    if (doc.clickRun_ != run) return;
                    doc.derivatives_.clickTrackURL = std::move(url);
                    doc.publish(Field::derivatives);
                    doc.refreshPreview();
                },
                {});
        }
        changed = true;
    }

    // Music: a file of the user's own at once, a built-in loop once it is made.
    if (!q || q->audio.musicBuiltinID != p.audio.musicBuiltinID || q->audio.musicPath != p.audio.musicPath) {
        const std::uint64_t run = ++musicRun_;
        d.musicURL.reset();
        auto library = env_.analyses.music;
        if (p.audio.musicPath) {
            d.musicURL = resolveAssetPath(*p.audio.musicPath, package_.url);
        } else if (p.audio.musicBuiltinID && library) {
            background<std::filesystem::path>(
                [library, id = *p.audio.musicBuiltinID, folder = env_.settings->musicFolder()] {
                    return library->url(id, folder);
                },
                [run](EditorDocument& doc, std::filesystem::path url) {
                    if (doc.musicRun_ != run) return;
                    doc.derivatives_.musicURL = std::move(url);
                    doc.publish(Field::derivatives);
                    doc.refreshPreview();
                },
                {});
        }
        changed = true;
    }

    // Speech ranges.
    if (d.speechRanges != speechRanges_) {
        d.speechRanges = speechRanges_;
        changed = true;
    }

    // Voice.
    if (!q || q->audio.voiceMode != p.audio.voiceMode) {
        if (voiceCancel_) voiceCancel_->store(true);
        ++voiceRun_;  // whatever the running job still reports belongs to an older run
        d.processedMicURL.reset();
        const auto mic = microphoneURL();
        if (p.audio.voiceMode != VoiceMode::standard && mic && env_.analyses.voice) {
            voiceProgress_ = 0.0;
            publish(Field::voiceProgress);
            startVoiceRun(p.audio.voiceMode, *mic);
        } else {
            voiceProgress_.reset();
            publish(Field::voiceProgress);
        }
        changed = true;
    }

    // Camera-hidden ranges.
    std::vector<TimeRange> hidden;
    if (p.look.camera.hideDuringSilence) {
        const TimelineMapper mapper = TimelineMapper(p.clips);
        for (const TimeRange& quiet : silences(speechRanges_, assets_->manifest().duration, 1.5))
            if (auto span = mapper.outputSpanForSource(quiet)) hidden.push_back(*span);
    }
    const bool hiddenMoved = hidden != cameraHiddenRanges_;
    if (hiddenMoved) {
        cameraHiddenRanges_ = std::move(hidden);
        publish(Field::cameraHiddenRanges);
    }

    // Face track.
    if (p.look.camera.faceTracking && faceTrack_.empty() && !faceTrackRunning_ &&
        (!q || !q->look.camera.faceTracking)) {
        if (auto camera = assets_->urlForVideo(assets_->manifest().tracks.camera)) startFaceTrack(*camera);
    }

    if (changed) {
        derivatives_ = std::move(d);
        publish(Field::derivatives);
        refreshPreview();
    } else if (hiddenMoved) {
        refreshPreview();
    }
}

void EditorDocument::startVoiceRun(VoiceMode mode, const std::filesystem::path& microphone) {
    const std::uint64_t run = voiceRun_;
    voiceCancel_ = makeCancelFlag();
    auto cancel = voiceCancel_;
    auto voice = env_.analyses.voice;
    std::weak_ptr<EditorDocument> weak = weak_from_this();
    auto scheduler = env_.scheduler;
    auto progress = [weak, scheduler, run](double fraction) {
        scheduler->post([weak, run, fraction] {
            auto doc = weak.lock();
            if (!doc || doc->voiceRun_ != run || !doc->voiceProgress_) return;
            doc->voiceProgress_ = fraction;
            doc->publish(Field::voiceProgress);
        });
    };
    const auto derived = package_.derivedURL();
    background<std::optional<std::filesystem::path>>(
        [voice, microphone, mode, derived, progress, cancel] {
            std::error_code ec;
            std::filesystem::create_directories(derived, ec);
            return voice->process(microphone, mode, derived, progress, cancel);
        },
        [run, mode](EditorDocument& doc, std::optional<std::filesystem::path> url) {
            if (doc.voiceRun_ != run || doc.project_.audio.voiceMode != mode) return;
            doc.voiceProgress_.reset();
            doc.publish(Field::voiceProgress);
            doc.derivatives_.processedMicURL = std::move(url);
            doc.publish(Field::derivatives);
            doc.refreshPreview();
        },
        [run, cancel](EditorDocument& doc, std::exception_ptr error) {
            if (doc.voiceRun_ != run || isCancelled(cancel)) return;
            try {
                std::rethrow_exception(error);
            } catch (const AnalysisCancelled&) {
            } catch (const std::exception& e) {
                doc.voiceProgress_.reset();
                doc.publish(Field::voiceProgress);
                doc.setNotice(std::string("Voice processing failed, so the original audio is used. ") + e.what());
            }
        });
}

void EditorDocument::startFaceTrack(const std::filesystem::path& camera) {
    auto faces = env_.analyses.faces;
    if (!faces) return;
    faceTrackRunning_ = true;
    const auto cache = package_.derivedURL() / "faces.json";
    background<std::vector<FaceSample>>(
        [faces, camera, cache, cancel = closing_] {
            std::error_code ec;
            std::filesystem::create_directories(cache.parent_path(), ec);
            return faces->build(camera, cache, [](double) {}, cancel);
        },
        [](EditorDocument& doc, std::vector<FaceSample> track) {
            doc.faceTrackRunning_ = false;
            doc.faceTrack_ = std::move(track);
            doc.publish(Field::faceTrack);
            doc.refreshPreview();
        },
        [](EditorDocument& doc, std::exception_ptr) { doc.faceTrackRunning_ = false; });
}

// ---- Transcript -------------------------------------------------------------------------------

namespace {

constexpr const char* newPartTranscribed = "The new take's captions are in.";
constexpr const char* newPartSilent = "No speech was found in the new take, so it has no captions.";
// Why the new take has no captions (empty: no reason known), and what to do.
std::string newPartNotTranscribed(const std::string& why) {
    std::string reason = why;
    while (!reason.empty() && (reason.back() == '.' || reason.back() == ' ')) reason.pop_back();
    return "The new take's captions couldn't be made" + (reason.empty() ? std::string() : " (" + reason + ")") +
           ". Use \u201CGenerate again\u201D in the Captions tab.";
}

std::vector<std::string> hintWords(const std::string& hints) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start <= hints.size()) {
        std::size_t comma = hints.find(',', start);
        if (comma == std::string::npos) comma = hints.size();
        std::string piece = hints.substr(start, comma - start);
        const auto first = piece.find_first_not_of(" \t");
        const auto last = piece.find_last_not_of(" \t");
        if (first != std::string::npos) out.push_back(piece.substr(first, last - first + 1));
        start = comma + 1;
    }
    return out;
}

}  // namespace

void EditorDocument::cancelTranscription() {
    if (transcribeCancel_) transcribeCancel_->store(true);
    ++transcribeRun_;
    transcribeProgress_.reset();
    publish(Field::transcribeProgress);
}

void EditorDocument::generateTranscript() { runTranscription(std::nullopt); }

void EditorDocument::transcribeNewPart(const TimeRange& part) { runTranscription(part); }

void EditorDocument::runTranscription(const std::optional<TimeRange>& part) {
    const auto mic = microphoneURL();
    auto speech = env_.analyses.speech;
    if (!mic || !speech) {
        if (part) setNotice(newPartNotTranscribed({}));
        return;
    }
    if (transcribeCancel_) transcribeCancel_->store(true);
    const std::uint64_t run = ++transcribeRun_;
    transcribeCancel_ = makeCancelFlag();
    auto cancel = transcribeCancel_;
    transcribeProgress_ = 0.0;
    publish(Field::transcribeProgress);
    const std::optional<std::string> locale = project_.captions.languageCode;
    const auto hints = hintWords(project_.captions.hints);
    std::weak_ptr<EditorDocument> weak = weak_from_this();
    auto scheduler = env_.scheduler;
    auto progress = [weak, scheduler, run](double fraction) {
        scheduler->post([weak, run, fraction] {
            auto doc = weak.lock();
            if (!doc || doc->transcribeRun_ != run || !doc->transcribeProgress_) return;
            doc->transcribeProgress_ = fraction;
            doc->publish(Field::transcribeProgress);
        });
    };
    background<std::vector<TranscriptWord>>(
        [speech, url = *mic, part, locale, hints, progress, cancel] {
            if (part) return speech->transcribePart(url, *part, locale, hints, progress, cancel);
            return speech->transcribe(url, locale, hints, progress, cancel);
        },
        [run, part, locale, speech](EditorDocument& doc, std::vector<TranscriptWord> words) {
            if (doc.transcribeRun_ != run) return;
            doc.transcribeProgress_.reset();
            doc.publish(Field::transcribeProgress);
            if (part) {
                // The new take's words take the place of the old take's, which the splice
                // dropped; every other word, corrected or cut, stays as it was.
                const bool found = !words.empty();
                doc.edit("Transcribe New Take", std::nullopt, [&](Project& p) {
                    if (!p.transcript) return;
                    auto& list = p.transcript->words;
                    std::erase_if(list, [&](const TranscriptWord& w) { return w.end > part->start && w.start < part->end; });
                    list.insert(list.end(), words.begin(), words.end());
                    std::stable_sort(list.begin(), list.end(),
                                     [](const TranscriptWord& a, const TranscriptWord& b) { return a.start < b.start; });
                });
                doc.setNotice(found ? newPartTranscribed : newPartSilent);
                return;
            }
            const bool empty = words.empty();
            Transcript transcript{speech->engineID(), transcriptLanguageTag(locale, QLocale::system()),
                                  std::move(words)};
            doc.edit("Generate Transcript", std::nullopt, [&](Project& p) {
                p.transcript = transcript;
                p.captions.enabled = true;
            });
            if (empty) doc.setNotice(noSpeechFound);
        },
        [run, part, cancel](EditorDocument& doc, std::exception_ptr error) {
            if (doc.transcribeRun_ != run || isCancelled(cancel)) return;
            try {
                std::rethrow_exception(error);
            } catch (const AnalysisCancelled&) {
            } catch (const std::exception& e) {
                doc.transcribeProgress_.reset();
                doc.publish(Field::transcribeProgress);
                doc.setNotice(part ? newPartNotTranscribed(e.what()) : std::string(e.what()));
            }
        });
}

// ---- Filmstrip and frames -------------------------------------------------------------------

std::vector<double> EditorDocument::filmstripTimes(double duration) {
    const double d = std::isfinite(duration) && duration > 0 ? duration : 0.0;
    const double raw = std::trunc(d * 0.5);
    const int n = static_cast<int>(std::clamp(raw, 8.0, 160.0));
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) times.push_back((i + 0.5) * d / n);
    return times;
}

void EditorDocument::loadThumbnails(std::function<void()> done) {
    const auto url = screenURL();
    auto frames = env_.analyses.frames;
    if (!url || !frames) {
        if (done) done();
        return;
    }
    const auto times = filmstripTimes(assets_->manifest().duration);
    std::weak_ptr<EditorDocument> weak = weak_from_this();
    auto scheduler = env_.scheduler;
    auto publishList = [weak, scheduler](std::vector<Thumbnail> list) {
        scheduler->post([weak, list = std::move(list)] {
            if (auto doc = weak.lock()) {
                doc->thumbnails_ = list;
                doc->publish(Field::thumbnails);
            }
        });
    };
    background<bool>(
        [frames, url = *url, times, publishList] {
            std::vector<Thumbnail> list;
            for (double t : times) {
                if (auto image = frames->frame(url, t, 240, 0.5)) list.push_back({t, std::move(*image)});
                if (list.size() % 16 == 0) publishList(list);
            }
            publishList(list);
            return true;
        },
        [done](EditorDocument&, bool) {
            if (done) done();
        },
        [done](EditorDocument&, std::exception_ptr) {
            if (done) done();
        },
        true);
}

void EditorDocument::frameImageAtSource(double t, std::function<void(std::optional<QImage>)> done) {
    const auto url = screenURL();
    auto frames = env_.analyses.frames;
    if (!url || !frames) {
        if (done) done(std::nullopt);
        return;
    }
    background<std::optional<QImage>>(
        [frames, url = *url, t] { return frames->frame(url, std::max(0.0, t), 1280, 0.1); },
        [done](EditorDocument&, std::optional<QImage> image) {
            if (done) done(std::move(image));
        },
        [done](EditorDocument&, std::exception_ptr) {
            if (done) done(std::nullopt);
        });
}

}  // namespace qm

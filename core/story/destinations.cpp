#include "core/story/destinations.hpp"

#include <algorithm>

#include "core/story/chapter_list.hpp"
#include "core/motion/timeline_mapper.hpp"

namespace qm {
namespace {

// A project has a transcript when one is present with at least one word (deleted or not).
bool hasTranscript(const Project& project) { return project.transcript && !project.transcript->words.empty(); }

}  // namespace

std::string_view title(Destination destination) {
    switch (destination) {
        case Destination::custom: return "Custom";
        case Destination::readmeGIF: return "README GIF";
        case Destination::slack: return "Slack clip";
        case Destination::socialVertical: return "Vertical social";
        case Destination::youtube4K: return "YouTube 4K";
        case Destination::docs: return "Docs video";
    }
    return {};
}

std::string_view subtitle(Destination destination) {
    switch (destination) {
        case Destination::custom: return "Your own settings";
        case Destination::readmeGIF: return "Loops, 720 px, 12 fps";
        case Destination::slack: return "1080p, 30 fps, small file";
        case Destination::socialVertical: return "9:16, captions burned in";
        case Destination::youtube4K: return "4K, 60 fps, chapters";
        case Destination::docs: return "1080p, 30 fps, no sound";
    }
    return {};
}

std::string_view symbol(Destination destination) {
    switch (destination) {
        case Destination::custom: return "slider.horizontal.3";
        case Destination::readmeGIF: return "doc.richtext";
        case Destination::slack: return "bubble.left.and.bubble.right";
        case Destination::socialVertical: return "iphone";
        case Destination::youtube4K: return "play.rectangle";
        case Destination::docs: return "book";
    }
    return {};
}

bool writesDescription(Destination destination) { return destination == Destination::youtube4K; }

ExportSettings settingsFrom(Destination destination, ExportSettings s) {
    const auto video = [&s](ExportResolution resolution, std::int64_t fps, ExportQuality quality, ExportCodec codec,
                            bool audio) {
        s.format = ExportFormat::mp4;
        s.resolution = resolution;
        s.fps = fps;
        s.quality = quality;
        s.codec = codec;
        s.includeAudio = audio;
    };
    switch (destination) {
        case Destination::custom: break;
        case Destination::readmeGIF:
            s.format = ExportFormat::gif;
            s.gifLongSide = 720;
            s.gifFPS = 12;
            s.includeAudio = false;
            break;
        case Destination::slack: video(ExportResolution::p1080, 30, ExportQuality::medium, ExportCodec::h264, true); break;
        case Destination::socialVertical:
            video(ExportResolution::p1080, 30, ExportQuality::high, ExportCodec::h264, true);
            break;
        case Destination::youtube4K:
            video(ExportResolution::p2160, 60, ExportQuality::high, ExportCodec::hevc, true);
            s.embedChapters = true;
            break;
        case Destination::docs: video(ExportResolution::p1080, 30, ExportQuality::medium, ExportCodec::h264, false); break;
    }
    s.destination = destination;
    return s;
}

Project prepare(Destination destination, Project project) {
    switch (destination) {
        case Destination::custom:
        case Destination::slack:
        case Destination::docs: break;
        case Destination::readmeGIF:
            project.brand.introEnabled = false;
            project.brand.outroEnabled = false;
            if (hasTranscript(project)) project.captions.enabled = true;
            break;
        case Destination::socialVertical:
            project.look.aspect = AspectMode::vertical;
            if (hasTranscript(project)) {
                project.captions.enabled = true;
                project.captions.style = CaptionStyle::pill;
                project.captions.size = std::max(1.4, project.captions.size);
                project.captions.maxWordsPerLine = std::min<std::int64_t>(5, project.captions.maxWordsPerLine);
            }
            break;
        case Destination::youtube4K: project.look.aspect = AspectMode::wide; break;
    }
    return project;
}

std::vector<std::string> notesFor(Destination destination, const Project& project) {
    switch (destination) {
        case Destination::readmeGIF:
            if (project.outputDuration() > 30) return {"GIFs over 30 seconds get large. Trim or tighten first."};
            break;
        case Destination::youtube4K:
            if (project.chapters.empty()) return {"Add chapters (Publish tab) to write them into the video."};
            break;
        case Destination::socialVertical:
            if (!project.transcript) return {"Transcribe first to burn in captions."};
            if (!hasTranscript(project)) return {"No speech was found in the microphone track, so no captions are burned in."};
            break;
        case Destination::custom:
        case Destination::slack:
        case Destination::docs: break;
    }
    return {};
}

std::string PublishingText::youtubeDescription(const Project& project) {
    std::vector<std::string> paragraphs;
    paragraphs.push_back(project.publishing.title.empty() ? project.name : project.publishing.title);
    if (!project.publishing.summary.empty()) paragraphs.push_back(project.publishing.summary);
    const std::string chapters = ChapterFormatter::youtube(project.chapters, TimelineMapper(project.clips));
    if (!chapters.empty()) paragraphs.push_back("Chapters\n" + chapters);
    std::string out;
    for (std::size_t i = 0; i < paragraphs.size(); ++i) out += (i ? "\n\n" : "") + paragraphs[i];
    return out + "\n";
}

}  // namespace qm

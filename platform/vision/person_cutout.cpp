#include "platform/vision/person_cutout.hpp"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>

namespace qm {

std::shared_ptr<PixelBuffer> makeOneChannelPicture(int width, int height) {
    auto picture = std::make_shared<PixelBuffer>();
    picture->width = width;
    picture->height = height;
    picture->bytesPerRow = (static_cast<std::size_t>(std::max(width, 0)) + 63) / 64 * 64;
    picture->bytes.assign(picture->bytesPerRow * static_cast<std::size_t>(std::max(height, 0)), 0);
    return picture;
}

namespace {

// The seed of the cut at work size: the face (its middle surely the person, the rest and
// the hair above probably), the body below it (probably the person, its middle column
// surely), the border of the picture surely background, everything else probably background.
cv::Mat seedMask(cv::Size size, const cv::Rect2d& face) {
    cv::Mat mask(size, CV_8UC1, cv::Scalar(cv::GC_PR_BGD));
    const int border = std::max(2, static_cast<int>(std::lround(0.03 * std::min(size.width, size.height))));
    mask.rowRange(0, border).setTo(cv::GC_BGD);
    mask.colRange(0, border).setTo(cv::GC_BGD);
    mask.colRange(size.width - border, size.width).setTo(cv::GC_BGD);
    mask.rowRange(size.height - border, size.height).setTo(cv::GC_BGD);

    const cv::Point2d centre(face.x + face.width / 2, face.y + face.height / 2);
    const auto clampRect = [&](cv::Rect2d r) { return cv::Rect(r) & cv::Rect(0, 0, size.width, size.height); };
    // The body: shoulders about 2.8 faces wide, from the chin down past the bottom edge.
    const cv::Rect body = clampRect(
        {centre.x - 1.4 * face.width, face.y + 0.85 * face.height, 2.8 * face.width, static_cast<double>(size.height)});
    if (body.area() > 0) mask(body).setTo(cv::GC_PR_FGD);
    // Face and hair.
    cv::ellipse(mask, cv::Point(centre - cv::Point2d(0, 0.1 * face.height)),
                cv::Size(static_cast<int>(0.65 * face.width), static_cast<int>(0.75 * face.height)), 0, 0, 360,
                cv::Scalar(cv::GC_PR_FGD), cv::FILLED);
    const cv::Rect core =
        clampRect({centre.x - 0.25 * face.width, centre.y - 0.3 * face.height, 0.5 * face.width, 0.6 * face.height});
    if (core.area() > 0) mask(core).setTo(cv::GC_FGD);
    const cv::Rect torso =
        clampRect({centre.x - 0.35 * face.width, face.y + 1.6 * face.height, 0.7 * face.width, 1.4 * face.height});
    if (torso.area() > 0) mask(torso).setTo(cv::GC_FGD);
    return mask;
}

}  // namespace

namespace {

// The GrabCut at work size from a seed that `seed` draws for that size, scaled back up to
// the picture with a feathered edge. None when the cut keeps almost nothing.
template <class Seed>
std::shared_ptr<const PixelBuffer> cutOut(const PixelBuffer& picture, const PersonCutoutSettings& settings, Seed seed) {
    try {
        const cv::Mat bgra(picture.height, picture.width, CV_8UC4, const_cast<std::uint8_t*>(picture.bytes.data()),
                           picture.bytesPerRow);
        const double scale = std::min(1.0, static_cast<double>(std::max(settings.workWidth, 16)) / picture.width);
        const cv::Size work(std::max(8, static_cast<int>(std::lround(picture.width * scale))),
                            std::max(8, static_cast<int>(std::lround(picture.height * scale))));
        cv::Mat small;
        cv::resize(bgra, small, work, 0, 0, cv::INTER_AREA);
        cv::cvtColor(small, small, cv::COLOR_BGRA2BGR);

        cv::Mat mask = seed(work);
        cv::Mat background, foreground;
        cv::grabCut(small, mask, cv::Rect(), background, foreground, std::max(1, settings.iterations),
                    cv::GC_INIT_WITH_MASK);

        cv::Mat person = (mask == cv::GC_FGD) | (mask == cv::GC_PR_FGD);  // 255 where the person is
        if (cv::countNonZero(person) < 0.005 * work.area()) return nullptr;
        const double sigma = settings.featherFraction * work.width;
        if (sigma > 0.3) cv::GaussianBlur(person, person, cv::Size(0, 0), sigma);

        auto out = makeOneChannelPicture(picture.width, picture.height);
        cv::Mat full(picture.height, picture.width, CV_8UC1, out->bytes.data(), out->bytesPerRow);
        cv::resize(person, full, full.size(), 0, 0, cv::INTER_LINEAR);
        return out;
    } catch (const cv::Exception&) {
        return nullptr;
    }
}

bool usable(const PixelBuffer& picture) {
    return picture.width >= 8 && picture.height >= 8 &&
           picture.bytesPerRow >= static_cast<std::size_t>(picture.width) * 4 &&
           picture.bytes.size() >= picture.bytesPerRow * static_cast<std::size_t>(picture.height);
}

}  // namespace

std::shared_ptr<const PixelBuffer> cutOutPerson(const PixelBuffer& picture, const ImageRect& face,
                                                const PersonCutoutSettings& settings) {
    if (!usable(picture) || face.width <= 0 || face.height <= 0) return nullptr;
    return cutOut(picture, settings, [&](cv::Size work) {
        const double sx = static_cast<double>(work.width) / picture.width;
        const double sy = static_cast<double>(work.height) / picture.height;
        return seedMask(work, cv::Rect2d(face.x * sx, face.y * sy, face.width * sx, face.height * sy));
    });
}

std::shared_ptr<const PixelBuffer> cutOutPersonWithin(const PixelBuffer& picture, const PixelBuffer& region,
                                                      const PersonCutoutSettings& settings) {
    if (!usable(picture) || region.width < 2 || region.height < 2 ||
        region.bytes.size() < region.bytesPerRow * static_cast<std::size_t>(region.height))
        return nullptr;
    return cutOut(picture, settings, [&](cv::Size work) {
        const cv::Mat place(region.height, region.width, CV_8UC1, const_cast<std::uint8_t*>(region.bytes.data()),
                            region.bytesPerRow);
        cv::Mat inside;
        cv::resize(place, inside, work, 0, 0, cv::INTER_NEAREST);
        // Inside the place probably the person, outside probably not, the border surely not.
        cv::Mat mask(work, CV_8UC1, cv::Scalar(cv::GC_PR_BGD));
        mask.setTo(cv::GC_PR_FGD, inside);
        const int border = std::max(2, static_cast<int>(std::lround(0.03 * std::min(work.width, work.height))));
        // (The bottom edge is left alone: it cuts through the person's body.)
        const cv::Mat outside = inside == 0;
        for (const cv::Rect edge : {cv::Rect(0, 0, work.width, border), cv::Rect(0, 0, border, work.height),
                                    cv::Rect(work.width - border, 0, border, work.height)})
            mask(edge).setTo(cv::GC_BGD, outside(edge));
        return mask;
    });
}

}  // namespace qm

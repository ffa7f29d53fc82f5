#include "platform/vision/camera_motion.hpp"

#include <algorithm>
#include <cmath>
#include <opencv2/imgproc.hpp>
#include <vector>

#include "platform/vision/person_cutout.hpp"

namespace qm {

namespace {

constexpr int mapWidth = 128;
// The brightness range a part of the picture must have shown to count as moving, and how
// fast (levels per frame) an old extreme fades, so that a person who has moved away stops
// marking their old place after a few seconds.
constexpr float movedLevels = 26.0f;
constexpr float fading = 0.15f;
// Less than this share of the picture moving says nothing; more is the camera or the light
// changing, not a person.
constexpr double leastMoving = 0.004;
constexpr double mostMoving = 0.6;
// A moving speck smaller than this share of the picture is noise.
constexpr double smallestPart = 0.001;
// The person's place must cover at least this share of the picture.
constexpr double smallestPerson = 0.02;

}  // namespace

struct CameraMotion::State {
    cv::Size size;
    cv::Mat low, high;  // the darkest and brightest each part has been, fading towards the present
};

CameraMotion::CameraMotion() : state_(std::make_unique<State>()) {}

CameraMotion::~CameraMotion() = default;

void CameraMotion::observe(const PixelBuffer& frame) {
    if (frame.width < 8 || frame.height < 8 || frame.bytesPerRow < static_cast<std::size_t>(frame.width) * 4 ||
        frame.bytes.size() < frame.bytesPerRow * static_cast<std::size_t>(frame.height))
        return;
    try {
        const cv::Mat bgra(frame.height, frame.width, CV_8UC4, const_cast<std::uint8_t*>(frame.bytes.data()),
                           frame.bytesPerRow);
        const int width = std::min(mapWidth, frame.width);
        const cv::Size size(width, std::max(4, static_cast<int>(std::lround(static_cast<double>(frame.height) * width /
                                                                            frame.width))));
        // Each colour on its own: a dark blue jumper in front of a dark grey wall differs in
        // its blue far more than in its brightness.
        cv::Mat small, colour;
        cv::resize(bgra, small, size, 0, 0, cv::INTER_AREA);
        cv::cvtColor(small, colour, cv::COLOR_BGRA2BGR);
        colour.convertTo(colour, CV_32FC3);
        cv::GaussianBlur(colour, colour, cv::Size(3, 3), 0);
        State& s = *state_;
        if (size != s.size) {
            s.size = size;
            s.low = colour.clone();
            s.high = colour.clone();
            region_.reset();
            return;
        }
        s.low = cv::min(s.low + cv::Scalar::all(fading), colour);
        s.high = cv::max(s.high - cv::Scalar::all(fading), colour);

        cv::Mat range = s.high - s.low;
        cv::Mat channels[3];
        cv::split(range, channels);
        const cv::Mat widest = cv::max(cv::max(channels[0], channels[1]), channels[2]);
        cv::Mat moving = widest > movedLevels;
        cv::medianBlur(moving, moving, 3);
        const double area = static_cast<double>(size.area());
        const int count = cv::countNonZero(moving);
        if (count < leastMoving * area || count > mostMoving * area) return;

        cv::Mat labels, stats, centroids;
        const int parts = cv::connectedComponentsWithStats(moving, labels, stats, centroids, 8, CV_32S);
        std::vector<cv::Point> points;
        for (int y = 0; y < size.height; ++y) {
            const int* row = labels.ptr<int>(y);
            for (int x = 0; x < size.width; ++x) {
                const int part = row[x];
                if (part > 0 && part < parts && stats.at<int>(part, cv::CC_STAT_AREA) >= smallestPart * area)
                    points.emplace_back(x, y);
            }
        }
        if (points.size() < 3) return;
        // A person in front of a camera is cut off by the bottom edge: a place reaching into the
        // lower half goes on down to it.
        int lowest = 0, left = size.width, right = 0;
        for (const cv::Point& p : points) lowest = std::max(lowest, p.y);
        if (lowest > size.height / 2) {
            for (const cv::Point& p : points)
                if (p.y >= lowest - size.height / 10) {
                    left = std::min(left, p.x);
                    right = std::max(right, p.x);
                }
            points.emplace_back(left, size.height - 1);
            points.emplace_back(right, size.height - 1);
        }
        std::vector<cv::Point> hull;
        cv::convexHull(points, hull);
        auto region = makeOneChannelPicture(size.width, size.height);
        cv::Mat map(size.height, size.width, CV_8UC1, region->bytes.data(), region->bytesPerRow);
        cv::fillConvexPoly(map, hull, cv::Scalar(255));
        if (cv::countNonZero(map) < smallestPerson * area) return;
        region_ = std::move(region);
    } catch (const cv::Exception&) {
        // A frame OpenCV cannot take teaches nothing.
    }
}

}  // namespace qm

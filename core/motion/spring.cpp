#include "core/motion/spring.hpp"

namespace qm {

SpringParameters SpringParameters::screen(ScreenAnimationStyle style) {
    switch (style) {
        case ScreenAnimationStyle::focused: return {170, 26};
        case ScreenAnimationStyle::smooth: return {70, 16};
    }
    return {170, 26};
}

std::optional<SpringParameters> SpringParameters::cursor(CursorAnimationStyle style) {
    switch (style) {
        case CursorAnimationStyle::smooth: return SpringParameters{120, 22};
        case CursorAnimationStyle::medium: return SpringParameters{260, 32};
        case CursorAnimationStyle::rapid: return SpringParameters{700, 53};
        case CursorAnimationStyle::none: return std::nullopt;
    }
    return std::nullopt;
}

double lookAhead(CursorAnimationStyle style) {
    switch (style) {
        case CursorAnimationStyle::smooth: return 0.12;
        case CursorAnimationStyle::medium: return 0.07;
        case CursorAnimationStyle::rapid: return 0.03;
        case CursorAnimationStyle::none: return 0;
    }
    return 0;
}

}  // namespace qm

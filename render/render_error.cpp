#include "render/render_error.hpp"

namespace qm {

RenderError RenderError::pipeline(const std::string& text) {
    return RenderError(Kind::pipeline, text, "Could not build the render pipeline \u201C" + text + "\u201D.");
}

RenderError RenderError::shader(const std::string& message) {
    return RenderError(Kind::shader, message, "The compositor's shaders did not compile. " + message);
}

RenderError RenderError::noGpuDevice() {
    return RenderError(Kind::noGpuDevice, {}, "OpenGL 3.3 is unavailable on this computer.");
}

RenderError RenderError::texture() { return RenderError(Kind::texture, {}, "Could not create a texture."); }

}  // namespace qm

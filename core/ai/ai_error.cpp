#include "core/ai/ai_error.hpp"

#include <utility>

namespace qm {

AIMagicError::AIMagicError(Kind kind, int status, std::string message)
    : kind_(kind), status_(status), message_(std::move(message)) {
    switch (kind_) {
    case Kind::http:
        description_ = "The AI service returned an error (" + std::to_string(status_) + "). " + message_;
        break;
    case Kind::service:
        description_ = message_;
        break;
    case Kind::noAnswer:
        description_ = "The AI's answer couldn't be used. " + message_;
        break;
    }
}

AIMagicError AIMagicError::http(int status, std::string message) {
    return AIMagicError(Kind::http, status, std::move(message));
}

AIMagicError AIMagicError::service(std::string message) {
    return AIMagicError(Kind::service, 0, std::move(message));
}

AIMagicError AIMagicError::noAnswer(std::string message) {
    return AIMagicError(Kind::noAnswer, 0, std::move(message));
}

}  // namespace qm

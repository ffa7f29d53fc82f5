#pragma once
// The one error of the AI service client and its planners. Its description is what the user
// reads, as it stands.
#include <exception>
#include <string>

namespace qm {

class AIMagicError : public std::exception {
public:
    enum class Kind { http, service, noAnswer };

    // "The AI service returned an error (<status>). <message>"
    static AIMagicError http(int status, std::string message = {});
    // The message, unchanged.
    static AIMagicError service(std::string message);
    // "The AI's answer couldn't be used. <message>"
    static AIMagicError noAnswer(std::string message);

    Kind kind() const { return kind_; }
    int status() const { return status_; }
    const std::string& message() const { return message_; }
    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    friend bool operator==(const AIMagicError& a, const AIMagicError& b) {
        return a.kind_ == b.kind_ && a.status_ == b.status_ && a.message_ == b.message_;
    }

private:
    AIMagicError(Kind kind, int status, std::string message);

    Kind kind_;
    int status_ = 0;
    std::string message_;
    std::string description_;
};

}  // namespace qm

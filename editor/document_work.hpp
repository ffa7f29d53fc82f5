#pragma once
// How an editor document runs long work: on a background worker, with the result handed back
// to the main thread, where it is applied only while the document still exists (or kept
// alive by the work when asked). Included by the document's own sources only.
#include <exception>
#include <optional>

#include "editor/editor_document.hpp"

namespace qm {

template <class R>
void EditorDocument::background(std::function<R()> work, std::function<void(EditorDocument&, R)> then,
                                std::function<void(EditorDocument&, std::exception_ptr)> onError, bool keepAlive) {
    std::weak_ptr<EditorDocument> weak = weak_from_this();
    std::shared_ptr<EditorDocument> strong = keepAlive ? shared_from_this() : nullptr;
    auto scheduler = env_.scheduler;
    auto job = [weak, strong, scheduler, work = std::move(work), then = std::move(then),
                onError = std::move(onError)]() mutable {
        std::optional<R> result;
        std::exception_ptr error;
        try {
            result.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        scheduler->post([weak, strong = std::move(strong), then = std::move(then), onError = std::move(onError),
                         result = std::move(result), error]() mutable {
            auto doc = strong ? strong : weak.lock();
            if (!doc) return;
            if (error) {
                if (onError) onError(*doc, error);
            } else if (then) {
                then(*doc, std::move(*result));
            }
        });
    };
    if (env_.background) {
        env_.background->run(std::move(job));
    } else {
        job();
    }
}

}  // namespace qm

#pragma once

#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <string>

namespace VarnCoreKit {

/// The product content style sheet, fetched at most once: every caller shares the first
/// fetch, running or finished, and its answer is kept for the cache's life.
class ContentCSSCache final {
public:
    /// `fetch` never throws. Callers that arrive while it runs wait for its answer.
    [[nodiscard]] std::string value(const std::function<std::string()>& fetch);

private:
    std::mutex m_mutex;
    std::optional<std::shared_future<std::string>> m_task;
};

}  // namespace VarnCoreKit

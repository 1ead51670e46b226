#pragma once

#include "MarketingVersionKit/FennexAppcast.h"

#include "PlatformKit/XmlEventReader.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace MarketingVersionKit {

/// The event-driven reading of an appcast: collects one release per `item` that carries
/// a version or a build. Element names are compared as written, prefix included;
/// character data inside CDATA sections is not collected; external entities are never
/// loaded.
class FeedParser final : public PlatformKit::XmlEventHandler {
public:
    /// The releases of the feed in document order; absent when the feed is not
    /// well-formed XML.
    [[nodiscard]] static std::optional<std::vector<FennexAppcast::Release>> parse(std::string_view feed);

    void startElement(std::string_view name, const std::vector<PlatformKit::XmlAttribute>& attributes) override;
    void endElement(std::string_view name) override;
    void characters(std::string_view text) override;
    void cdataSectionStarted() override { m_inCdata = true; }
    void cdataSectionEnded() override { m_inCdata = false; }

private:
    std::vector<FennexAppcast::Release> m_items;
    bool m_inItem = false;
    bool m_inCdata = false;
    std::string m_short;
    std::string m_build;
    std::string m_enclosureURL;
    std::optional<std::int64_t> m_enclosureLength;
    std::optional<std::string> m_enclosureSignature;
    std::string m_cur;  // character data since the last element start or end
};

}  // namespace MarketingVersionKit

#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace PlatformKit {

struct XmlAttribute {
    std::string_view name;
    std::string_view value;
};

/// The value of the named attribute (name as written, prefix included); absent when the
/// element has none.
[[nodiscard]] std::optional<std::string_view> xmlAttributeValue(const std::vector<XmlAttribute>& attributes,
                                                                std::string_view name);

/// What an XmlEventReader reports, in document order. The views are valid only during
/// the call.
class XmlEventHandler {
public:
    virtual ~XmlEventHandler() = default;
    virtual void startElement(std::string_view name, const std::vector<XmlAttribute>& attributes) = 0;
    virtual void endElement(std::string_view name) = 0;
    /// Character data, possibly in several pieces; entities already replaced.
    virtual void characters(std::string_view text) = 0;
    virtual void cdataSectionStarted() {}
    virtual void cdataSectionEnded() {}
};

/// Event-driven XML reading (expat). Element names are reported as written, namespace
/// prefix included. External entities and DTDs are never loaded.
class XmlEventReader final {
public:
    /// Reads the whole document, reporting to the handler. False when the document is not
    /// well-formed or the handler threw (the reading stops at that point).
    [[nodiscard]] static bool read(std::string_view document, XmlEventHandler& handler);
};

}  // namespace PlatformKit

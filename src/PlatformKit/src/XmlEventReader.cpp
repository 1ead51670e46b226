/*
 * Feeds an XML document to expat and passes elements, text and CDATA borders to a handler in
 * document order. A session on the stack links expat's C callbacks to that handler and remembers
 * whether it threw. Events are delivered while parsing goes on, so a handler may have received
 * many of them before the read ends in false.
 */
#include "PlatformKit/XmlEventReader.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <memory>

using namespace PlatformKit;

namespace {

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

struct Session {
    XmlEventHandler* handler = nullptr;
    XML_Parser parser = nullptr;
    bool failed = false;
};

/// Runs a handler call; an exception may not unwind through expat, so it stops the parse.
template <class Call>
void guarded(void* userData, Call&& call)
{
    auto* session = static_cast<Session*>(userData);
    // Expat may still make some callbacks after being stopped, for example the end of an empty
    // element; a handler that has thrown must not be called again.
    if (session->failed) {
        return;
    }
    try {
        call(*session->handler);
    } catch (...) {
        // The exception itself is dropped; the caller only learns that the read failed. XML_FALSE
        // makes the stop final, not a pause.
        session->failed = true;
        XML_StopParser(session->parser, XML_FALSE);
    }
}

}  // namespace

// The first match wins. An attribute present with an empty value gives an empty view, which
// differs from no value.
std::optional<std::string_view> PlatformKit::xmlAttributeValue(const std::vector<XmlAttribute>& attributes,
                                                               std::string_view name)
{
    for (const XmlAttribute& attribute : attributes) {
        if (attribute.name == name) {
            return attribute.value;
        }
    }
    return std::nullopt;
}

bool XmlEventReader::read(std::string_view document, XmlEventHandler& handler)
{
    // No encoding is forced, so the document's own declaration decides. The parser is not
    // namespace-aware: names reach the handler with their prefixes.
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser) {
        return false;
    }
    // Must live through all XML_Parse calls, since the callbacks reach it by pointer.
    Session session{&handler, parser.get(), false};
    XML_SetUserData(parser.get(), &session);
    // No external entity handler is set: expat then never fetches one. Parameter
    // entities (and so an external DTD subset) are never parsed.
    XML_SetParamEntityParsing(parser.get(), XML_PARAM_ENTITY_PARSING_NEVER);
    XML_SetElementHandler(
        parser.get(),
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            guarded(data, [&](XmlEventHandler& events) {
                std::vector<XmlAttribute> list;
                // Expat passes names and values alternately in one array that ends with a null
                // name, hence the step of two.
                for (const XML_Char** entry = attributes; entry != nullptr && entry[0] != nullptr; entry += 2) {
                    list.push_back(XmlAttribute{entry[0], entry[1]});
                }
                events.startElement(name, list);
            });
        },
        [](void* data, const XML_Char* name) { guarded(data, [&](XmlEventHandler& events) { events.endElement(name); }); });
    // The text is not NUL-terminated, so its length must be used. One run of text can arrive in
    // several calls, and a handler that needs it whole has to join them.
    XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* text, int length) {
        guarded(data, [&](XmlEventHandler& events) { events.characters(std::string_view(text, static_cast<std::size_t>(length))); });
    });
    XML_SetCdataSectionHandler(
        parser.get(), [](void* data) { guarded(data, [](XmlEventHandler& events) { events.cdataSectionStarted(); }); },
        [](void* data) { guarded(data, [](XmlEventHandler& events) { events.cdataSectionEnded(); }); });

    // expat takes an int length; larger documents go in pieces.
    constexpr std::size_t chunk = INT_MAX / 2;
    // The body runs once even for an empty document, so expat can reject it for having no root
    // element. Three billion bytes go as two pieces of 1073741823 and a last one of 852516354, and
    // only that last one is marked final.
    do {
        const std::size_t size = std::min(chunk, document.size());
        const bool final = size == document.size();
        if (XML_Parse(parser.get(), document.data(), static_cast<int>(size), final ? 1 : 0) != XML_STATUS_OK
            || session.failed) {
            return false;
        }
        document.remove_prefix(size);
    } while (!document.empty());
    return true;
}

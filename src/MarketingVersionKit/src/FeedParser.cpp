#include "FeedParser.h"

#include "PlatformKit/Text.h"

#include <expat.h>

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>

using namespace MarketingVersionKit;

namespace {

struct ParserDeleter {
    void operator()(XML_Parser parser) const { XML_ParserFree(parser); }
};

struct Session {
    FeedParser* feed = nullptr;
    XML_Parser parser = nullptr;
    bool failed = false;
};

/// Runs a handler; an exception may not unwind through expat, so it stops the parse.
template <class Handler>
void guarded(void* userData, Handler&& handler)
{
    auto* session = static_cast<Session*>(userData);
    try {
        handler(*session->feed);
    } catch (...) {
        session->failed = true;
        XML_StopParser(session->parser, XML_FALSE);
    }
}

const char* attributeValue(const char** attributes, std::string_view name)
{
    for (const char** entry = attributes; entry != nullptr && entry[0] != nullptr; entry += 2) {
        if (name == entry[0]) {
            return entry[1];
        }
    }
    return nullptr;
}

}  // namespace

std::optional<std::vector<FennexAppcast::Release>> FeedParser::parse(std::string_view feed)
{
    FeedParser reader;
    const std::unique_ptr<XML_ParserStruct, ParserDeleter> parser(XML_ParserCreate(nullptr));
    if (!parser) {
        return std::nullopt;
    }
    Session session{&reader, parser.get(), false};
    XML_SetUserData(parser.get(), &session);
    XML_SetElementHandler(
        parser.get(),
        [](void* data, const XML_Char* name, const XML_Char** attributes) {
            guarded(data, [&](FeedParser& reader) { reader.startElement(name, attributes); });
        },
        [](void* data, const XML_Char* name) { guarded(data, [&](FeedParser& reader) { reader.endElement(name); }); });
    XML_SetCharacterDataHandler(parser.get(), [](void* data, const XML_Char* text, int length) {
        guarded(data, [&](FeedParser& reader) { reader.characters(std::string_view(text, static_cast<std::size_t>(length))); });
    });
    XML_SetCdataSectionHandler(
        parser.get(), [](void* data) { guarded(data, [](FeedParser& reader) { reader.setInCdata(true); }); },
        [](void* data) { guarded(data, [](FeedParser& reader) { reader.setInCdata(false); }); });

    // expat takes an int length; feeds larger than that go in pieces.
    constexpr std::size_t chunk = INT_MAX / 2;
    do {
        const std::size_t size = std::min(chunk, feed.size());
        const bool final = size == feed.size();
        if (XML_Parse(parser.get(), feed.data(), static_cast<int>(size), final ? 1 : 0) != XML_STATUS_OK
            || session.failed) {
            return std::nullopt;
        }
        feed.remove_prefix(size);
    } while (!feed.empty());
    return std::move(reader.m_items);
}

void FeedParser::startElement(std::string_view name, const char** attributes)
{
    m_cur.clear();
    if (name == "item") {
        m_inItem = true;
        m_short.clear();
        m_build.clear();
        m_enclosureURL.clear();
        m_enclosureLength.reset();
    }
    if (m_inItem && name == "enclosure") {
        const char* url = attributeValue(attributes, "url");
        m_enclosureURL = url != nullptr ? url : "";
        const char* length = attributeValue(attributes, "length");
        m_enclosureLength = length != nullptr ? PlatformKit::parseDecimalInt64(length) : std::nullopt;
    }
}

void FeedParser::endElement(std::string_view name)
{
    const std::string text = PlatformKit::trimWhitespaceAndNewlines(m_cur);
    if (m_inItem) {
        if (name == "fennex:version") {
            m_build = text;
        } else if (name == "fennex:shortVersionString") {
            m_short = text;
        } else if (name == "item") {
            m_inItem = false;
            if (!m_build.empty() || !m_short.empty()) {
                m_items.push_back(FennexAppcast::Release{
                    m_short,
                    m_build,
                    m_enclosureURL.empty() ? std::nullopt : std::optional<std::string>(m_enclosureURL),
                    m_enclosureLength,
                });
            }
        }
    }
    m_cur.clear();
}

void FeedParser::characters(std::string_view text)
{
    if (!m_inCdata) {
        m_cur += text;
    }
}

/*
 * Turns feed XML into a list of releases by reacting to reader events. A start tag empties the
 * text buffer, character events fill it, and the end tag trims it and stores it in the per-item
 * fields, which the closing item copies into the list. Those fields outlive an item, so they must
 * be reset whenever a new one opens.
 */
#include "FeedParser.h"

#include "PlatformKit/Text.h"

using namespace MarketingVersionKit;

std::optional<std::vector<FennexAppcast::Release>> FeedParser::parse(std::string_view feed)
{
    FeedParser reader;
    // On a read failure the items gathered so far are dropped with the reader, so a broken feed
    // gives no partial list.
    if (!PlatformKit::XmlEventReader::read(feed, reader)) {
        return std::nullopt;
    }
    return std::move(reader.m_items);
}

void FeedParser::startElement(std::string_view name, const std::vector<PlatformKit::XmlAttribute>& attributes)
{
    m_cur.clear();
    if (name == "item") {
        m_inItem = true;
        m_short.clear();
        m_build.clear();
        m_enclosureURL.clear();
        m_enclosureLength.reset();
        m_enclosureSignature.reset();
    }
    // An item with several enclosures keeps the last one, since URL, length and signature are all
    // overwritten together.
    if (m_inItem && name == "enclosure") {
        m_enclosureURL = PlatformKit::xmlAttributeValue(attributes, "url").value_or("");
        const std::optional<std::string_view> length = PlatformKit::xmlAttributeValue(attributes, "length");
        m_enclosureLength = length ? PlatformKit::parseDecimalInt64(*length) : std::nullopt;
        if (m_enclosureLength && *m_enclosureLength <= 0) {
            // No archive is empty: a length of 0 or less would only bound the download wrongly.
            m_enclosureLength.reset();
        }
        const std::optional<std::string_view> signature = PlatformKit::xmlAttributeValue(attributes, "fennex:edSignature");
        m_enclosureSignature = signature && !signature->empty() ? std::optional<std::string>(*signature) : std::nullopt;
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
            // A missing version stays an empty string here, while a missing URL becomes absent.
            if (!m_build.empty() || !m_short.empty()) {
                m_items.push_back(FennexAppcast::Release{
                    m_short,
                    m_build,
                    m_enclosureURL.empty() ? std::nullopt : std::optional<std::string>(m_enclosureURL),
                    m_enclosureLength,
                    m_enclosureSignature,
                });
            }
        }
    }
    m_cur.clear();
}

void FeedParser::characters(std::string_view text)
{
    // Text may arrive in several pieces, so it is appended rather than assigned.
    if (!m_inCdata) {
        m_cur += text;
    }
}

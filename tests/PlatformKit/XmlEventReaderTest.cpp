/*
 * Checks XmlEventReader by recording its callbacks as lines of text and comparing the list with
 * the expected one. Malformed documents and a throwing handler must both make read return false.
 * The last test plants marked files and looks for their text in the recorded events.
 */
#include "PlatformKit/XmlEventReader.h"

#include "TempHome.h"

#include "PlatformKit/FileSystem.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

using namespace PlatformKit;

namespace {

// Writes every event as one line, so a whole reading compares as one list.
class Recorder final : public XmlEventHandler {
public:
    std::vector<std::string> events;
    // A test sets this to make startElement throw at that name, before the event is recorded.
    std::string throwAtStartOf;

    void startElement(std::string_view name, const std::vector<XmlAttribute>& attributes) override
    {
        if (name == throwAtStartOf) {
            throw std::runtime_error("refused");
        }
        // Appended piece by piece: g++ 12 at -O2 and above takes literal + temporary string
        // for an overlapping copy (-Wrestrict, GCC bug 105651).
        std::string line = "<";
        line.append(name);
        for (const XmlAttribute& attribute : attributes) {
            line.append(" ").append(attribute.name).append("=").append(attribute.value);
        }
        events.push_back(line + ">");
    }
    void endElement(std::string_view name) override { events.push_back("</" + std::string(name) + ">"); }
    void characters(std::string_view text) override
    {
        // Pieces of one run of text are joined.
        if (!events.empty() && events.back().starts_with("text:")) {
            // A parser may split text, for instance at an entity, so "x &lt; y" could otherwise
            // give several lines. Text after "cdata{" starts a new line, since the last event is
            // then no text.
            events.back() += text;
        } else {
            events.push_back("text:" + std::string(text));
        }
    }
    void cdataSectionStarted() override { events.push_back("cdata{"); }
    void cdataSectionEnded() override { events.push_back("}cdata"); }
};

}  // namespace

TEST(XmlEventReaderTest, ReportsEventsInDocumentOrder)
{
    struct Case {
        std::string document;
        std::vector<std::string> events;
    };
    // Names keep their prefixes, xmlns declarations arrive as ordinary attributes, and the XML
    // declaration gives no event.
    const std::vector<Case> cases = {
        {"<a/>", {"<a>", "</a>"}},
        {"<?xml version=\"1.0\"?><rss xmlns:f=\"urn:x\"><f:item f:n=\"1\" url='u&amp;v'>x &lt; y</f:item></rss>",
         {"<rss xmlns:f=urn:x>", "<f:item f:n=1 url=u&v>", "text:x < y", "</f:item>", "</rss>"}},
        {"<a><![CDATA[<b>]]></a>", {"<a>", "cdata{", "text:<b>", "}cdata", "</a>"}},
        {"<a>caf\xC3\xA9 &#x1F600;</a>", {"<a>", "text:caf\xC3\xA9 \xF0\x9F\x98\x80", "</a>"}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.document);
        Recorder recorder;
        EXPECT_TRUE(XmlEventReader::read(testCase.document, recorder));
        EXPECT_EQ(recorder.events, testCase.events);
    }
}

TEST(XmlEventReaderTest, RefusesDocumentsThatAreNotWellFormed)
{
    for (const std::string document : {"", "<a>", "<a></b>", "<a x=1/>", "<a/><b/>", "text", "<a>&undefined;</a>",
                                       "<a>\xFF</a>"}) {
        SCOPED_TRACE(document);
        Recorder recorder;
        EXPECT_FALSE(XmlEventReader::read(document, recorder));
    }
}

TEST(XmlEventReaderTest, AHandlerExceptionStopsTheReading)
{
    Recorder recorder;
    recorder.throwAtStartOf = "b";
    EXPECT_FALSE(XmlEventReader::read("<a><b/><c/></a>", recorder));
    // "<a>" was recorded before the failure. "<b>" throws before it is stored, and neither "<c>"
    // nor a closing tag may follow.
    EXPECT_EQ(recorder.events, std::vector<std::string>{"<a>"}) << "nothing after the failure is reported";
}

TEST(XmlEventReaderTest, NeverLoadsExternalEntities)
{
    const TestSupport::TempHome home;
    const std::string secret = home.path() + "/secret.txt";
    writeFileAtomically(secret, "SECRET");
    const std::string dtd = home.path() + "/outer.dtd";
    // This text contains "SECRET" as well, so one search covers both files.
    writeFileAtomically(dtd, "<!ENTITY inner \"SECRET-FROM-DTD\">");

    // Four routes to a file: an entity with a file URL, one with a plain path, an external DTD,
    // and a parameter entity that pulls in that DTD.
    for (const std::string& document : {
             "<!DOCTYPE a [<!ENTITY e SYSTEM \"file://" + secret + "\">]><a>&e;</a>",
             "<!DOCTYPE a [<!ENTITY e SYSTEM \"" + secret + "\">]><a>x&e;y</a>",
             "<!DOCTYPE a SYSTEM \"file://" + dtd + "\"><a>&inner;</a>",
             "<!DOCTYPE a [<!ENTITY % p SYSTEM \"file://" + dtd + "\"> %p;]><a>&inner;</a>",
         }) {
        SCOPED_TRACE(document);
        Recorder recorder;
        (void)XmlEventReader::read(document, recorder);
        // Whether the reading succeeds is left open; what counts is that no event carries text
        // from the files.
        for (const std::string& event : recorder.events) {
            EXPECT_EQ(event.find("SECRET"), std::string::npos) << event;
        }
    }
}

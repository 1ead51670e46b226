/*
 * Converts surface records to and from JSON and makes the set of three that a window needs. The
 * set can be made from explicit texts or from a file identifier alone, in which case the first
 * path segment becomes the prefix of the three identifiers.
 */
#include "WindowChromeKit/ScreenSurface.h"

#include "PlatformKit/JsonDecoder.h"

using namespace WindowChromeKit;

namespace {

constexpr const char* defaultReadCommand = "status --json";

}  // namespace

PlatformKit::JsonValue ScreenSurface::toJson() const
{
    PlatformKit::JsonValue json = PlatformKit::JsonValue::object();
    json["id"] = id;
    json["title"] = title;
    json["source"] = source;
    json["readCommand"] = readCommand;
    return json;
}

// The braced list is evaluated left to right, so the keys are checked in the order id, title,
// source, readCommand.
ScreenSurface ScreenSurface::fromJson(const nlohmann::json& json)
{
    const PlatformKit::JsonDecoder decoder(json);
    decoder.requireObject();
    return {decoder.requiredString("id"), decoder.requiredString("title"), decoder.requiredString("source"),
            decoder.requiredString("readCommand")};
}

ThreeColumnSurfaces ThreeColumnSurfaces::make(const std::string& app, const std::string& readCommand,
                                              const std::string& sidebarSource, const std::string& contentSource,
                                              const std::string& inspectorSource, const std::string& sidebarTitle,
                                              const std::string& contentTitle, const std::string& inspectorTitle)
{
    return {{app + ".sidebar", sidebarTitle, sidebarSource, readCommand},
            {app + ".content", contentTitle, contentSource, readCommand},
            {app + ".inspector", inspectorTitle, inspectorSource, readCommand}};
}

// "Module/File" gives "Module.sidebar", "Module.content" and "Module.inspector", and "//A/B" gives
// the prefix "A". An empty text, or one of slashes only, keeps the prefix "app".
ThreeColumnSurfaces ThreeColumnSurfaces::fromFile(std::string_view file)
{
    std::string app = "app";
    std::size_t start = 0;
    while (start <= file.size()) {
        // With no further slash, find returns npos and the minimum turns it into the text's
        // length, so "File" is taken whole. At the very end slash equals start, start moves past
        // the size and the loop stops.
        const std::size_t slash = std::min(file.find('/', start), file.size());
        if (slash > start) {
            app = std::string(file.substr(start, slash - start));
            break;
        }
        start = slash + 1;
    }
    const std::string source(file);
    return make(app, defaultReadCommand, source, source, source, "sidebar", "content", "inspector");
}

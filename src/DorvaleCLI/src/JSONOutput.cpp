/*
 * Writes a JSON value to standard output, indented and with sorted keys. Encoding finishes before
 * the printing starts, so a failure leaves no partial document behind.
 */
#include "DorvaleCLI/JSONOutput.h"

#include "DorvaleCLI/CommandExit.h"
#include "DorvaleCLI/Output.h"

using namespace DorvaleCLI;

void JSONOutput::printJSON(const PlatformKit::JsonValue& value)
{
    std::string text;
    try {
        text = PlatformKit::writeJson(value, {.pretty = true, .sortedKeys = true, .escapeSlashes = true});
    } catch (const PlatformKit::JsonEncodeError& error) {
        Output::writeErrorLine(std::string("json encode failed: ") + error.what());
        throw CommandExit::withStatus(exitFailure);
    }
    Output::printExactLine(text);
}

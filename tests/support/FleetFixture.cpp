/*
 * Builds the files of fleet applications and installed bundles for tests. Both writers get their
 * property list text from the same function, so source and installed copies have the same format.
 */
#include "FleetFixture.h"

std::string FleetFixture::plist(const std::map<std::string, std::string>& strings)
{
    // Keys and values go in unescaped, so they must not hold "&" or "<". The map puts them in key
    // order.
    std::string text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    for (const auto& [key, value] : strings) {
        text += "<key>" + key + "</key><string>" + value + "</string>\n";
    }
    return text + "</dict>\n</plist>\n";
}

void FleetFixture::writeApp(const std::string& root, const std::string& name,
                            const std::map<std::string, std::string>& keys)
{
    const std::string dir = root + "/apps/" + name;
    TestSupport::writeTestFile(dir + "/CMakeLists.txt", "project(x)\n");
    TestSupport::writeTestFile(dir + "/Sources/main.cpp", "int main() {}\n");
    // Without keys there is no Info.plist at all, whereas writeBundle writes one even for an empty
    // map.
    if (!keys.empty()) {
        TestSupport::writeTestFile(dir + "/Packaging/Info.plist", plist(keys));
    }
}

std::string FleetFixture::writeBundle(const std::string& folder, const std::string& name,
                                      const std::map<std::string, std::string>& keys)
{
    const std::string path = folder + "/" + name + ".app";
    TestSupport::writeTestFile(path + "/Contents/Info.plist", plist(keys));
    return path;
}

#pragma once

#include "TempHome.h"

#include <map>
#include <string>

namespace FleetFixture {

/// An XML property list with the given string keys.
std::string plist(const std::map<std::string, std::string>& strings);

/// A fleet application folder <root>/apps/<name> with the package manifest, Sources and,
/// when keys are given, Packaging/Info.plist.
void writeApp(const std::string& root, const std::string& name, const std::map<std::string, std::string>& keys = {});

/// An installed bundle <folder>/<name>.app with Contents/Info.plist; returns its path.
std::string writeBundle(const std::string& folder, const std::string& name,
                        const std::map<std::string, std::string>& keys);

}  // namespace FleetFixture

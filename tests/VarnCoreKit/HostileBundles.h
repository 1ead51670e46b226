#pragma once

#include "VarnCoreKit/DownloadError.h"

#include "ZipFixture.h"

#include <string>
#include <vector>

// The bundles every unpacking road must refuse, with the message each gives; shared by
// the tests of each road so none of them drifts from the others.
namespace HostileBundles {

/// Entry names refused as "unsafe zip entry: <name>" (each after a harmless entry).
inline const std::vector<std::string> unsafeEntryNames = {"/abs", "..", "../x", "a/../b", "a/b/..", "ok/../../x"};

struct LinkCase {
    std::vector<TestSupport::ZipEntry> entries;
    std::string message;
    VarnCoreKit::DownloadError::Kind kind = VarnCoreKit::DownloadError::Kind::unsafeLink;
};

/// Links that leave the unpacked tree or never resolve.
inline const std::vector<LinkCase> linkCases = {
    {{{"etc", "", "/etc"}}, "unsafe absolute symlink in bundle: etc \u2192 /etc"},
    // Links that never resolve are named as such, not as an escape.
    {{{"loop", "", "loop"}}, "symlink loop in bundle: loop \u2192 loop", VarnCoreKit::DownloadError::Kind::linkLoop},
    {{{"deep", "", "deep/inner"}},
     "symlink loop in bundle: deep \u2192 deep/inner",
     VarnCoreKit::DownloadError::Kind::linkLoop},
    {{{"up", "", ".."}}, "unsafe symlink escape in bundle: up \u2192 .."},
    {{{"a/b/out", "", "../../../secret"}}, "unsafe symlink escape in bundle: out \u2192 ../../../secret"},
    // Lexically inside, but "here" is the root itself, so the kernel would leave it.
    {{{"here", "", "."}, {"z-out", "", "here/.."}}, "unsafe symlink escape in bundle: z-out \u2192 here/.."},
    // Dangling for now, but it leaves the tree as soon as a folder "missing" appears.
    {{{"here", "", "."}, {"z-out", "", "missing/../here/.."}},
     "unsafe symlink escape in bundle: z-out \u2192 missing/../here/.."},
    // Hidden items and items inside hidden folders are checked too.
    {{{".hidden/link", "", "/tmp"}}, "unsafe absolute symlink in bundle: link \u2192 /tmp"},
    {{{".dot", "", "../.."}}, "unsafe symlink escape in bundle: .dot \u2192 ../.."},
};

/// A bundle with links, folders and names with dots that every road unpacks, and the
/// tree it gives.
inline const std::vector<TestSupport::ZipEntry> wellFormedEntries = {
    {"Tool.app/Contents/Info.plist", "new"},
    {"Tool.app/Contents/MacOS/tool", "bin"},
    {"Tool.app/Contents/Frameworks/Current", "", "MacOS/tool"},
    {"Tool.app/Contents/Self", "", "."},
    {"docs/", ""},
    {"a..b", "dots"},
    {"...", "three dots"},
};
inline const std::string wellFormedTree =
    "...=file:three dots\n"
    "Tool.app=dir\n"
    "Tool.app/Contents=dir\n"
    "Tool.app/Contents/Frameworks=dir\n"
    "Tool.app/Contents/Frameworks/Current=link:MacOS/tool\n"
    "Tool.app/Contents/Info.plist=file:new\n"
    "Tool.app/Contents/MacOS=dir\n"
    "Tool.app/Contents/MacOS/tool=file:bin\n"
    "Tool.app/Contents/Self=link:.\n"
    "a..b=file:dots\n"
    "docs=dir\n";

}  // namespace HostileBundles

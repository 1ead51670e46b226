#pragma once

#include "DorvaleCore/FennexZipDownloading.h"

#include <string>

namespace DorvaleCoreTest {

/// Hands out a copy of a local zip as a finished download does (open and locked, its
/// descriptor and digest in the answer), with another zip already renamed over its name,
/// as one who could rename entries in the download's folder would do once the bytes were
/// in: an install must check and unpack what was downloaded, never what the name leads to.
class RenamedOverDownloader final : public DorvaleCore::FennexZipDownloading {
public:
    /// `downloaded` is what the download wrote; `renamedOver` what then holds its name.
    RenamedOverDownloader(std::string folder, std::string downloaded, std::string renamedOver);

    [[nodiscard]] PlatformKit::DownloadResponse download(const std::string& url) const override;

private:
    std::string m_folder;
    std::string m_downloaded;
    std::string m_renamedOver;
};

}  // namespace DorvaleCoreTest

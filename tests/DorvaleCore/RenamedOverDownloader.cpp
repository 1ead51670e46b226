/*
 * Builds a download answer whose open descriptor and digest belong to one zip while its path leads
 * to another. The order inside download() brings this about: copy, open and lock, and only then
 * rename.
 */
#include "RenamedOverDownloader.h"

#include "PlatformKit/FileSystem.h"
#include "PlatformKit/Sha256.h"
#include "PlatformKit/UniqueFd.h"
#include "PlatformKit/Uuid.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <sys/file.h>

using namespace DorvaleCoreTest;

RenamedOverDownloader::RenamedOverDownloader(std::string folder, std::string downloaded, std::string renamedOver)
    : m_folder(std::move(folder)), m_downloaded(std::move(downloaded)), m_renamedOver(std::move(renamedOver))
{
}

PlatformKit::DownloadResponse RenamedOverDownloader::download(const std::string&) const
{
    const std::string file = m_folder + "/CFNetworkDownload_" + PlatformKit::newUuidString().substr(0, 6) + ".tmp";
    std::filesystem::copy_file(m_downloaded, file);
    // Must come before the rename: descriptor and lock stay with the opened file, not with its
    // name. LOCK_NB makes a lock held elsewhere fail at once instead of hanging the test.
    auto held = std::make_shared<PlatformKit::UniqueFd>(::open(file.c_str(), O_RDWR | O_CLOEXEC));
    EXPECT_TRUE(held->valid() && ::flock(held->get(), LOCK_EX | LOCK_NB) == 0) << file;
    const std::string theirs = m_folder + "/renamed-over.tmp";
    std::filesystem::copy_file(m_renamedOver, theirs);
    EXPECT_EQ(std::rename(theirs.c_str(), file.c_str()), 0) << file;
    // Hashes the source, since file already names the other zip here.
    const std::optional<PlatformKit::Sha256Digest> digest = PlatformKit::sha256OfFile(m_downloaded);
    return PlatformKit::DownloadResponse{.file = file,
                                         .response = PlatformKit::HTTPURLResponse{.statusCode = 200},
                                         .sha256 = digest ? PlatformKit::hexLowercase(*digest) : std::string(),
                                         .lock = std::move(held)};
}

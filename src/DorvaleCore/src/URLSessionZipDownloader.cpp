/*
 * Downloads an archive into the install download folder, with a deadline and a size cap worked out
 * from the length its feed declares, if any. A timeout, or an overrun of a declared length, is
 * rethrown with its own text but the same error code.
 */
#include "DorvaleCore/URLSessionZipDownloader.h"

#include "VarnCoreKit/DownloadBounds.h"
#include "VarnCoreKit/InstallDestination.h"
#include "VarnCoreKit/VarnAPIClient.h"

#include "PlatformKit/URLError.h"

using namespace DorvaleCore;

PlatformKit::DownloadResponse URLSessionZipDownloader::download(const std::string& url) const
{
    return download(url, std::nullopt);
}

PlatformKit::DownloadResponse URLSessionZipDownloader::download(const std::string& url,
                                                                std::optional<std::int64_t> declaredLength) const
{
    PlatformKit::URLRequest request;
    request.url = url;
    request.resourceTimeout = VarnCoreKit::DownloadBounds::deadlineSeconds(declaredLength);
    request.maximumBodyBytes = VarnCoreKit::DownloadBounds::maximumBytes(declaredLength);
    try {
        return m_session.downloadInFolder(request, VarnCoreKit::InstallDestination::downloadFolder(m_supportFolder));
    } catch (const PlatformKit::URLError& error) {
        if (error.code() == PlatformKit::URLError::timedOut) {
            throw PlatformKit::URLError(error.code(), VarnCoreKit::VarnAPIClient::timedOutText);
        }
        // Without a declared length there is no number to quote, so that overrun reaches the bare
        // throw, which passes the original error on unchanged.
        if (error.code() == PlatformKit::URLError::dataLengthExceedsMaximum && declaredLength) {
            throw PlatformKit::URLError(error.code(), "The archive runs past the " + std::to_string(*declaredLength)
                                                          + " bytes its feed gives for it.");
        }
        throw;
    }
}

/*
 * Serves app icons to QML through addresses that carry the paths to search. monorepoSource() and
 * toolSource() write such an address, and imageFor() takes it apart again, gets the candidate
 * files and has an image made from them. segment() and text() must stay exact counterparts, as
 * must the prefixes on both sides.
 */
#include "Dorvale/AppIconProvider.h"

#include "Dorvale/AppIconResolver.h"

#include "PooledImageResponse.h"

#include "DorvaleViewRules/AppIcons.h"

#include <QByteArray>
#include <QStringList>

#include <algorithm>
#include <utility>
#include <vector>

using namespace Dorvale;

namespace {

// Paths travel base64url-encoded, so that no character of a path can change the
// address's structure; "." stands for an absent path.
const QString absent = QStringLiteral(".");

QString segment(const std::optional<std::string>& text)
{
    // Empty text would leave an empty segment, so it travels as absent and comes back as no value.
    // The "." can't clash with a real path, since base64url never produces one.
    if (!text || text->empty()) {
        return absent;
    }
    return QString::fromLatin1(QByteArray::fromStdString(*text).toBase64(QByteArray::Base64UrlEncoding |
                                                                         QByteArray::OmitTrailingEquals));
}

std::optional<std::string> text(const QString& segment)
{
    if (segment == absent) {
        return std::nullopt;
    }
    // A damaged segment is rejected as a whole and counts as absent, instead of yielding part of a
    // path.
    const auto decoded = QByteArray::fromBase64Encoding(segment.toLatin1(), QByteArray::Base64UrlEncoding |
                                                                                QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    return decoded.decoded.toStdString();
}

}  // namespace

AppIconProvider::AppIconProvider(std::string applicationsFolder)
    : m_applicationsFolder(std::move(applicationsFolder))
{
    m_pool.setMaxThreadCount(2);
}

AppIconProvider::~AppIconProvider()
{
    // The queued work captures this, so it has to finish while the members it reads still exist.
    m_pool.waitForDone();
}

QString AppIconProvider::monorepoSource(const std::optional<std::string>& installPath,
                                        const std::optional<std::string>& sourceDirectory)
{
    return QStringLiteral("monorepo/") + segment(installPath) + QLatin1Char('/') + segment(sourceDirectory);
}

QString AppIconProvider::toolSource(const QString& cli)
{
    return QStringLiteral("tool/") + segment(cli.toStdString());
}

QQuickImageResponse* AppIconProvider::requestImageResponse(const QString& id, const QSize& requestedSize)
{
    // Icons are asked for by one side, the longer: 32 by 48 gives 48, and 64 is used when QML sets
    // no size.
    const int side = requestedSize.isValid() ? std::max(requestedSize.width(), requestedSize.height()) : 64;
    return PooledImageResponse::start(m_pool, [this, id, side] { return imageFor(id, side); });
}

QImage AppIconProvider::imageFor(const QString& id, int side) const
{
    const QStringList parts = id.split(QLatin1Char('/'));
    std::vector<std::string> files;
    // Splitting on "/" is reliable because base64url has no slash, so the number of parts tells
    // the two forms apart. An address of neither form leaves the file list empty.
    if (parts.size() == 3 && parts[0] == QLatin1String("monorepo")) {
        files = DorvaleViewRules::AppIcons::monorepoIconFiles(text(parts[1]), text(parts[2]));
    } else if (parts.size() == 2 && parts[0] == QLatin1String("tool")) {
        files = DorvaleViewRules::AppIcons::toolIconFiles(text(parts[1]).value_or(""), m_applicationsFolder);
    }
    return AppIconResolver::iconImage(files, side).value_or(QImage());
}

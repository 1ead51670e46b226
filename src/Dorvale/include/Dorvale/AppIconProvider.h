#pragma once

#include <QImage>
#include <QQuickAsyncImageProvider>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <optional>
#include <string>

namespace Dorvale {

/// Serves the icons of fleet applications and of the maker's developer tools:
/// "image://appicon/<source>" with a source from monorepoSource() or toolSource(). The
/// files are looked up and decoded on the provider's own threads, to the size the view
/// asks for; when no file gives a picture the answer is an empty image and the view
/// draws the generic application icon.
class AppIconProvider final : public QQuickAsyncImageProvider {
public:
    static constexpr const char* providerId = "appicon";

    /// `applicationsFolder` is where the developer tools are installed.
    explicit AppIconProvider(std::string applicationsFolder);
    ~AppIconProvider() override;

    QQuickImageResponse* requestImageResponse(const QString& id, const QSize& requestedSize) override;

    /// The source of a fleet application's icon, by its install path and source folder.
    [[nodiscard]] static QString monorepoSource(const std::optional<std::string>& installPath,
                                                const std::optional<std::string>& sourceDirectory);
    /// The source of a developer tool's icon, by its command word.
    [[nodiscard]] static QString toolSource(const QString& cli);

    /// Provider threads: the icon of the source at most `side` pixels on its longer
    /// side, or a null image for the generic icon.
    [[nodiscard]] QImage imageFor(const QString& id, int side) const;

private:
    std::string m_applicationsFolder;
    QThreadPool m_pool;
};

}  // namespace Dorvale

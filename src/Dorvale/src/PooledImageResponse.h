#pragma once

#include <QImage>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QThreadPool>

#include <functional>
#include <utility>

namespace Dorvale {

/// An image request answered on a thread pool: `produce` runs there, and Qt hands the
/// finished signal to the GUI thread. A null image is no error worth a warning: the
/// view shows its fallback.
class PooledImageResponse final : public QQuickImageResponse {
public:
    static PooledImageResponse* start(QThreadPool& pool, std::function<QImage()> produce)
    {
        auto* response = new PooledImageResponse(std::move(produce));
        pool.start([response] {
            response->m_image = response->m_produce();
            Q_EMIT response->finished();
        });
        return response;
    }

    QQuickTextureFactory* textureFactory() const override
    {
        return QQuickTextureFactory::textureFactoryForImage(m_image);
    }
    QString errorString() const override { return {}; }

private:
    explicit PooledImageResponse(std::function<QImage()> produce)
        : m_produce(std::move(produce))
    {
    }

    std::function<QImage()> m_produce;
    QImage m_image;
};

}  // namespace Dorvale

#pragma once

#include <QImage>
#include <QQuickImageResponse>
#include <QQuickTextureFactory>
#include <QThreadPool>

#include <functional>
#include <memory>

namespace Dorvale {

/// An image request answered on a thread pool: `produce` runs there, and the response
/// says it is finished on the thread it was asked on, the engine's image reader, once
/// the reader listens. A null image is no error worth a warning: the view shows its
/// fallback.
///
/// The engine may give a response up at any moment (a window closes, the engine goes):
/// a cancelled response finishes at once and is freed by the engine, and a picture not
/// yet started is never produced. When the reader's thread ends with a response still
/// unfinished, the response frees itself, so none outlives its engine.
class PooledImageResponse final : public QQuickImageResponse {
public:
    /// Called on the engine's image reader thread.
    static PooledImageResponse* start(QThreadPool& pool, std::function<QImage()> produce);
    ~PooledImageResponse() override;
    PooledImageResponse(const PooledImageResponse&) = delete;
    PooledImageResponse& operator=(const PooledImageResponse&) = delete;

    QQuickTextureFactory* textureFactory() const override;
    QString errorString() const override { return {}; }
    void cancel() override;

private:
    struct Work;

    explicit PooledImageResponse(std::shared_ptr<Work> work);
    /// On the response's own thread: tells the engine, once.
    void finishOnce();

    // Shared with the pool's task, which may outlive the response.
    std::shared_ptr<Work> m_work;
    bool m_finished = false;
};

}  // namespace Dorvale

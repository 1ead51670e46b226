#include "PooledImageResponse.h"

#include <QMetaObject>
#include <QThread>

#include <mutex>
#include <utility>

using namespace Dorvale;

/// What the pool's task and the response share. The task never touches a response that
/// is gone: the response detaches itself under the lock as it goes.
struct PooledImageResponse::Work {
    std::mutex mutex;
    PooledImageResponse* response = nullptr;
    bool cancelled = false;
    QImage image;
};

PooledImageResponse* PooledImageResponse::start(QThreadPool& pool, std::function<QImage()> produce)
{
    auto work = std::make_shared<Work>();
    auto* response = new PooledImageResponse(work);
    work->response = response;
    // The reader forgets its responses when its thread ends with the engine; one still
    // waiting for its picture then would never be freed.
    QObject::connect(
        QThread::currentThread(), &QThread::finished, response, [response] { response->deleteLater(); },
        Qt::DirectConnection);
    pool.start([work, produce = std::move(produce)] {
        {
            const std::lock_guard lock(work->mutex);
            if (work->cancelled || work->response == nullptr) {
                return;
            }
        }
        QImage image = produce();
        const std::lock_guard lock(work->mutex);
        work->image = std::move(image);
        if (work->response != nullptr) {
            // Said on the response's thread, where the reader connects to it after this
            // request returns: a signal sent from here could come before the connection
            // and be lost, leaving the view loading for ever.
            PooledImageResponse* response = work->response;
            QMetaObject::invokeMethod(response, [response] { response->finishOnce(); }, Qt::QueuedConnection);
        }
    });
    return response;
}

PooledImageResponse::PooledImageResponse(std::shared_ptr<Work> work)
    : m_work(std::move(work))
{
}

PooledImageResponse::~PooledImageResponse()
{
    const std::lock_guard lock(m_work->mutex);
    m_work->response = nullptr;
}

QQuickTextureFactory* PooledImageResponse::textureFactory() const
{
    const std::lock_guard lock(m_work->mutex);
    return QQuickTextureFactory::textureFactoryForImage(m_work->image);
}

void PooledImageResponse::cancel()
{
    {
        const std::lock_guard lock(m_work->mutex);
        m_work->cancelled = true;
    }
    // The engine frees a response when it finishes, cancelled or not; the picture still
    // being made goes nowhere.
    QMetaObject::invokeMethod(this, [this] { finishOnce(); }, Qt::QueuedConnection);
}

void PooledImageResponse::finishOnce()
{
    if (m_finished) {
        return;
    }
    m_finished = true;
    Q_EMIT finished();
}

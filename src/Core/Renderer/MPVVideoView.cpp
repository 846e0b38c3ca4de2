#include "Core/Renderer/MPVVideoView.h"

#include <QQuickWindow>
#include <QSGSimpleRectNode>
#include <QSGSimpleTextureNode>
#include <QSGTexture>
#include <qsgtexture_platform.h>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Renderer/MPVVideoLayer.h"
#include "Platform/CFormat.h"

namespace {

// A texture node that owns the wrapper of the frame it shows and drops the
// previous wrapper when the next frame arrives (the texture stays the layer's).
class VideoFrameNode : public QSGSimpleTextureNode
{
public:
    void showTexture(QSGTexture* texture)
    {
        setTexture(texture);
        m_texture.reset(texture);
    }

private:
    std::unique_ptr<QSGTexture> m_texture;
};

} // namespace

MPVVideoView::MPVVideoView(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
}

MPVVideoView::~MPVVideoView() = default;

void MPVVideoView::setEngine(PlaybackEngine* engine)
{
    if (m_engine == engine)
        return;
    m_engine = engine;
    Q_EMIT engineChanged();
    attachToLayer();
}

void MPVVideoView::componentComplete()
{
    QQuickItem::componentComplete();
    attachToLayer();
}

void MPVVideoView::attachToLayer()
{
    if (!isComponentComplete())
        return;
    MPVVideoLayer* layer = m_engine ? MPVVideoLayer::forDecoder(m_engine->decoder()) : nullptr;
    if (layer == m_layer)
        return;
    disconnect(m_frameConnection);
    m_layer = layer;
    m_shownSerial = 0;
    if (m_layer) {
        // The layer signals from its own thread; the repaint is requested here.
        m_frameConnection = connect(m_layer.data(), &MPVVideoLayer::frameReady, this, &QQuickItem::update,
                                    Qt::QueuedConnection);
        m_layer->setTargetSize(m_pixelSize);
        m_layer->update(true);
    }
    update();
}

QSize MPVVideoView::shownFrameSize() const
{
    const quint64 packed = m_shownFrameSize.load();
    return QSize(int(packed >> 32), int(packed & 0xffffffffu));
}

void MPVVideoView::updatePixelSize()
{
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QSize pixels(truncateToInt<int>(width() * ratio + 0.5), truncateToInt<int>(height() * ratio + 0.5));
    if (pixels == m_pixelSize)
        return;
    m_pixelSize = pixels;
    Q_EMIT pixelSizeChanged();
    if (m_layer)
        m_layer->setTargetSize(pixels);
}

void MPVVideoView::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    updatePixelSize();
    update();
}

void MPVVideoView::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemSceneChange || change == ItemDevicePixelRatioHasChanged) {
        // A new window builds a new node for the frame.
        m_shownSerial = 0;
        attachToLayer();
        updatePixelSize();
        if (m_layer)
            m_layer->update(true);
        update();
    }
}

void MPVVideoView::releaseResources()
{
    m_shownSerial = 0;
    QQuickItem::releaseResources();
}

QSGNode* MPVVideoView::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    const std::optional<MPVVideoLayer::Frame> frame = m_layer ? m_layer->takeFrame() : std::nullopt;
    const QRectF rect = boundingRect();

    if (!frame || frame->texture == 0) {
        auto* black = dynamic_cast<QSGSimpleRectNode*>(oldNode);
        if (!black) {
            delete oldNode;
            black = new QSGSimpleRectNode(rect, Qt::black);
        }
        black->setRect(rect);
        m_shownSerial = 0;
        return black;
    }

    auto* node = dynamic_cast<VideoFrameNode*>(oldNode);
    if (!node) {
        delete oldNode;
        node = new VideoFrameNode;
        node->setFiltering(QSGTexture::Linear);
        m_shownSerial = 0;
    }
    if (frame->serial != m_shownSerial) {
        QSGTexture* texture = QNativeInterface::QSGOpenGLTexture::fromNative(
            frame->texture, window(), frame->size, QQuickWindow::TextureIsOpaque);
        node->showTexture(texture);
        m_shownSerial = frame->serial;
        m_shownFrameSize.store((quint64(quint32(frame->size.width())) << 32) | quint32(frame->size.height()));
        m_framesShown.fetch_add(1);
    }
    node->setRect(rect);
    return node;
}

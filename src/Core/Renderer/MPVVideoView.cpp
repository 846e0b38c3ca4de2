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

// Where a frame is drawn in the view's bounds. A frame rendered at the view's
// size fills them; any other (the last frame while a resize waits for one of
// the new size) keeps its own shape, centred, with black around it, so its
// picture is not stretched while mpv's letterboxing changes.
QRectF pictureRect(const QRectF& bounds, const QSize& frame, const QSize& viewPixels)
{
    if (frame == viewPixels || frame.isEmpty() || bounds.isEmpty())
        return bounds;
    const double frameAspect = double(frame.width()) / frame.height();
    if (bounds.width() / bounds.height() > frameAspect) {
        const double width = bounds.height() * frameAspect;
        return QRectF(bounds.x() + (bounds.width() - width) / 2, bounds.y(), width, bounds.height());
    }
    const double height = bounds.width() / frameAspect;
    return QRectF(bounds.x(), bounds.y() + (bounds.height() - height) / 2, bounds.width(), height);
}

// The view's content: the frame's picture and black wherever it does not
// reach, all black before the first frame. It holds the frame it shows, so
// that the layer does not draw into it, and lets it go (with a fence after
// this window's last use of it) when the next one comes or the node goes.
// It owns the wrapper of the frame's texture; the texture stays the layer's.
class VideoFrameNode : public QSGNode
{
public:
    VideoFrameNode()
    {
        for (QSGSimpleRectNode* bar : m_bars) {
            bar->setColor(Qt::black);
            appendChildNode(bar);
        }
    }
    ~VideoFrameNode() override { releaseFrame(); }

    bool hasPicture() const { return m_texture != nullptr; }
    // The serial of the frame it holds of these frames; 0 for none.
    quint64 shownSerial(const VideoFrameSlots* frames) const
    {
        return m_held && m_slots.get() == frames ? m_held->serial : 0;
    }

    void showFrame(std::shared_ptr<VideoFrameSlots> frames, const VideoFrameSlots::Frame& frame, QQuickWindow* window)
    {
        if (!m_picture) {
            m_picture = new QSGSimpleTextureNode;
            m_picture->setFiltering(QSGTexture::Linear);
            appendChildNode(m_picture);
        }
        QSGTexture* texture = QNativeInterface::QSGOpenGLTexture::fromNative(frame.texture, window, frame.size,
                                                                             QQuickWindow::TextureIsOpaque);
        m_picture->setTexture(texture);
        m_texture.reset(texture);
        releaseFrame();
        m_slots = std::move(frames);
        m_held = frame;
    }

    void showBlack()
    {
        if (m_picture) {
            removeChildNode(m_picture);
            delete m_picture;
            m_picture = nullptr;
        }
        m_texture.reset();
        releaseFrame();
    }

    // Places the picture in `bounds` and the black bars beside or above and
    // below it; without a picture the first bar covers everything. A picture
    // drawn pixel for pixel is sampled without filtering, which shows the
    // same and costs less. Only what changed is marked for the renderer.
    void layout(const QRectF& bounds, const QRectF& picture, bool pixelForPixel)
    {
        if (!m_picture) {
            setBars(bounds, QRectF());
            return;
        }
        m_picture->setRect(picture);
        m_picture->setFiltering(pixelForPixel ? QSGTexture::Nearest : QSGTexture::Linear);
        if (picture.width() < bounds.width()) {
            setBars(QRectF(bounds.left(), bounds.top(), picture.left() - bounds.left(), bounds.height()),
                    QRectF(picture.right(), bounds.top(), bounds.right() - picture.right(), bounds.height()));
        } else {
            setBars(QRectF(bounds.left(), bounds.top(), bounds.width(), picture.top() - bounds.top()),
                    QRectF(bounds.left(), picture.bottom(), bounds.width(), bounds.bottom() - picture.bottom()));
        }
    }

private:
    void setBars(const QRectF& first, const QRectF& second)
    {
        if (m_bars[0]->rect() != first)
            m_bars[0]->setRect(first);
        if (m_bars[1]->rect() != second)
            m_bars[1]->setRect(second);
    }

    void releaseFrame()
    {
        if (m_held && m_slots)
            m_slots->release(*m_held);
        m_held.reset();
        m_slots.reset();
    }

    QSGSimpleRectNode* m_bars[2] = {new QSGSimpleRectNode, new QSGSimpleRectNode};
    QSGSimpleTextureNode* m_picture = nullptr;
    std::unique_ptr<QSGTexture> m_texture;
    std::shared_ptr<VideoFrameSlots> m_slots;
    std::optional<VideoFrameSlots::Frame> m_held;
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
    if (m_layer) {
        // The layer signals from its own thread; the repaint is requested here.
        m_frameConnection = connect(m_layer.data(), &MPVVideoLayer::frameReady, this, &QQuickItem::update,
                                    Qt::QueuedConnection);
        m_layer->setTargetSize(m_pixelSize);
        m_layer->update(true);
    }
    update();
}

bool MPVVideoView::coversWholePixels(const QSize& frame) const
{
    const double ratio = window() ? window()->effectiveDevicePixelRatio() : 1.0;
    const QRectF scene = mapRectToScene(boundingRect());
    const QRectF device(scene.topLeft() * ratio, scene.size() * ratio);
    return device == QRectF(device.topLeft().toPoint(), frame);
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
        attachToLayer();
        updatePixelSize();
        if (m_layer)
            m_layer->update(true);
        update();
    }
}


QSGNode* MPVVideoView::updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData*)
{
    auto* node = static_cast<VideoFrameNode*>(oldNode);
    if (!node)
        node = new VideoFrameNode;
    if (!m_layer) {
        node->showBlack();
    } else {
        // Without a newer frame the node keeps the one it holds.
        const std::shared_ptr<VideoFrameSlots> frames = m_layer->frames();
        if (const auto frame = frames->acquireNewerThan(node->shownSerial(frames.get()))) {
            node->showFrame(frames, *frame, window());
            m_shownFrameSize.store((quint64(quint32(frame->size.width())) << 32) | quint32(frame->size.height()));
            m_framesShown.fetch_add(1);
        }
    }
    const QRectF bounds = boundingRect();
    const QRectF picture = node->hasPicture() ? pictureRect(bounds, shownFrameSize(), m_pixelSize) : bounds;
    node->layout(bounds, picture, picture == bounds && coversWholePixels(shownFrameSize()));
    return node;
}

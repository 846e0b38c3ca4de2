#pragma once

#include <atomic>

#include <QPointer>
#include <QQuickItem>

#include "Core/Engine/PlaybackEngine.h"

class MPVVideoLayer;

// Shows the frames that the video layer of its engine's decoder publishes;
// black until the first. The view only attaches to the layer, which the
// application owns: views can come and go (a Loader, picture in picture, a
// window change) while mpv's render context lives on. Mouse events pass through.
class MPVVideoView : public QQuickItem
{
    Q_OBJECT
    Q_PROPERTY(PlaybackEngine* engine READ engine WRITE setEngine NOTIFY engineChanged)
    Q_PROPERTY(QSize pixelSize READ pixelSize NOTIFY pixelSizeChanged)

public:
    explicit MPVVideoView(QQuickItem* parent = nullptr);
    ~MPVVideoView() override;

    PlaybackEngine* engine() const { return m_engine; }
    void setEngine(PlaybackEngine* engine);
    // The layer the view shows, once it has found it.
    MPVVideoLayer* videoLayer() const { return m_layer.data(); }
    // The view's size in device pixels, which frames are rendered at.
    QSize pixelSize() const { return m_pixelSize; }
    // How many distinct frames the view has handed to the scene graph.
    quint64 framesShown() const { return m_framesShown.load(); }
    // The pixel size of the frame shown last.
    QSize shownFrameSize() const;

Q_SIGNALS:
    void engineChanged();
    void pixelSizeChanged();

protected:
    void componentComplete() override;
    QSGNode* updatePaintNode(QSGNode* oldNode, UpdatePaintNodeData* data) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void itemChange(ItemChange change, const ItemChangeData& value) override;

private:
    void attachToLayer();
    // Whether a frame of this size lies on the window's pixels one to one.
    bool coversWholePixels(const QSize& frame) const;
    void updatePixelSize();

    QPointer<PlaybackEngine> m_engine;
    QPointer<MPVVideoLayer> m_layer;
    QMetaObject::Connection m_frameConnection;
    QSize m_pixelSize;
    std::atomic<quint64> m_framesShown{0};
    std::atomic<quint64> m_shownFrameSize{0}; // width << 32 | height
};

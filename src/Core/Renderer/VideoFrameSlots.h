#pragma once

#include <mutex>
#include <optional>
#include <vector>

#include <QSize>
#include <QtGlobal>

// The textures a video layer draws its frames into, and which of them the
// views still show. A slot is drawn into again only when it is not the newest
// frame, no view shows it, and the fences its viewers left when they let it
// go have passed: a scene graph may still be sampling a texture for a while
// after it has moved on to the next one, and drawing into it then would tear.
//
// Shared by the layer's GL thread and the render threads of the windows that
// show the video; a view's scene-graph node may outlive the layer briefly.
class VideoFrameSlots
{
public:
    // Enough for one view: the frame shown, the newest one, the one drawn.
    // A second view holding a frame of its own makes a fourth, and so on.
    static constexpr int kInitialCount = 3;
    static constexpr int kMaximumCount = 8;

    // A published frame: a texture of the shared OpenGL context, its size in
    // pixels, and a serial that grows with every frame.
    struct Frame
    {
        unsigned int texture = 0;
        QSize size;
        quint64 serial = 0;
        int slot = -1;
    };

    VideoFrameSlots() = default;
    ~VideoFrameSlots();
    VideoFrameSlots(const VideoFrameSlots&) = delete;
    VideoFrameSlots& operator=(const VideoFrameSlots&) = delete;

    // --- the layer's GL thread, with its OpenGL context current ---

    // A slot that may be drawn into now, after waiting for the fences its last
    // viewers left; -1 when every slot is held.
    int takeFreeSlot();
    // The frame drawn into `slot` becomes the newest one, once the drawing
    // is complete: the views sample it from other contexts. A fence waits for
    // that drawing alone, not for everything the driver has queued.
    void publish(int slot, unsigned int texture, const QSize& size);
    // No frame is the newest any more (the views keep what they hold).
    void withdraw();

    // --- the render thread of a view's window ---

    // The newest frame when it is newer than `shownSerial`, now held by the
    // caller until it hands it back with release().
    std::optional<Frame> acquireNewerThan(quint64 shownSerial);
    // Lets a held frame go. With an OpenGL context current, a fence placed in
    // it marks the end of the caller's use; the slot is reused after it.
    void release(const Frame& frame);

    // How many frames are held by views. Any thread.
    int heldCount() const;

private:
    struct Slot
    {
        int viewers = 0;
        std::vector<void*> releaseFences; // GLsync of the viewers' contexts
    };

    mutable std::mutex m_mutex;
    std::vector<Slot> m_slots = std::vector<Slot>(kInitialCount);
    int m_published = -1;
    Frame m_newest;
};

#pragma once

#include <cmath>
#include <cstdlib>
#include <cstring>

#include <QByteArray>
#include <QColor>
#include <QDeadlineTimer>
#include <QImage>
#include <QString>

#include <mpv/client.h>

#include "Features/Thumbnail/FrameExtractor.h"
#include "Platform/CFormat.h"

namespace frameimages {

// A frame of the extractor as an image that owns a copy of its pixels;
// null when no frame came back.
inline QImage extract(const QString& path, int maxWidth, double seconds)
{
    const QByteArray bytes = path.toUtf8();
    const tavrel_frame frame = tavrel_extract_frame(bytes.constData(), maxWidth, seconds);
    if (!frame.data)
        return QImage();
    const QImage image = QImage(frame.data, frame.width, frame.height, qsizetype(frame.width) * 4,
                                QImage::Format_RGBA8888)
                             .copy();
    std::free(frame.data);
    return image;
}

// The frame libmpv shows after an exact seek to a time, read with
// "screenshot-raw" from a headless player of its own.
inline QImage playerFrame(const QString& path, double seconds)
{
    mpv_handle* mpv = mpv_create();
    if (!mpv)
        return QImage();
    const std::string start = cformat("%.6f", seconds);
    for (const auto& [name, value] : {std::pair{"config", "no"}, {"vo", "null"}, {"ao", "null"}, {"pause", "yes"},
                                      {"hr-seek", "yes"}, {"access-references", "no"}, {"ytdl", "no"}})
        mpv_set_option_string(mpv, name, value);
    mpv_set_option_string(mpv, "start", start.c_str());
    QImage image;
    if (mpv_initialize(mpv) >= 0) {
        const QByteArray file = path.toUtf8();
        const char* load[] = {"loadfile", file.constData(), nullptr};
        bool restarted = false;
        if (mpv_command(mpv, load) >= 0) {
            const QDeadlineTimer deadline(10000);
            while (!restarted && !deadline.hasExpired()) {
                const mpv_event* event = mpv_wait_event(mpv, 0.5);
                if (event->event_id == MPV_EVENT_END_FILE)
                    break;
                restarted = event->event_id == MPV_EVENT_PLAYBACK_RESTART;
            }
        }
        mpv_node shot;
        const char* screenshot[] = {"screenshot-raw", "video", nullptr};
        if (restarted && mpv_command_ret(mpv, screenshot, &shot) >= 0) {
            int64_t w = 0, h = 0, stride = 0;
            const mpv_byte_array* data = nullptr;
            if (shot.format == MPV_FORMAT_NODE_MAP) {
                for (int i = 0; i < shot.u.list->num; ++i) {
                    const char* key = shot.u.list->keys[i];
                    const mpv_node& v = shot.u.list->values[i];
                    if (!std::strcmp(key, "w"))
                        w = v.u.int64;
                    else if (!std::strcmp(key, "h"))
                        h = v.u.int64;
                    else if (!std::strcmp(key, "stride"))
                        stride = v.u.int64;
                    else if (!std::strcmp(key, "data") && v.format == MPV_FORMAT_BYTE_ARRAY)
                        data = v.u.ba;
                }
            }
            // "bgr0" bytes are what Format_RGB32 keeps on a little-endian machine.
            if (data && w > 0 && h > 0 && stride >= w * 4 && data->size >= size_t(stride * h))
                image = QImage(static_cast<const uchar*>(data->data), int(w), int(h), qsizetype(stride),
                               QImage::Format_RGB32)
                            .convertToFormat(QImage::Format_RGBA8888);
            mpv_free_node_contents(&shot);
        }
    }
    mpv_terminate_destroy(mpv);
    return image;
}

// The share of pixels in testsrc2's time-stamp box (the top-left corner,
// about a sixth of the width and a tenth of the height) whose brightness
// differs by more than a quarter of the range between two frames of one
// size. Brightness, because the two converters upsample the colours
// differently at the edges of the digits. The same frame stays near 0;
// another second changes digits.
inline double timeStampDifference(const QImage& a, const QImage& b)
{
    if (a.size() != b.size() || a.isNull())
        return 1.0;
    const int w = a.width() * 16 / 100;
    const int h = a.height() * 10 / 100;
    int differing = 0;
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (std::abs(qGray(a.pixel(x, y)) - qGray(b.pixel(x, y))) > 64)
                ++differing;
        }
    }
    return double(differing) / double(w * h);
}

// Whether the pixel is within a small distance of a colour in every channel.
inline bool near(QColor pixel, QColor expected, int tolerance = 40)
{
    return std::abs(pixel.red() - expected.red()) <= tolerance
        && std::abs(pixel.green() - expected.green()) <= tolerance
        && std::abs(pixel.blue() - expected.blue()) <= tolerance;
}

} // namespace frameimages

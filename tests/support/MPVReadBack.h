#pragma once

#include <chrono>
#include <optional>
#include <thread>

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <mpv/client.h>

// What mpv itself holds for a property, read through the client API, so that
// a write mpv refused shows as the old value.
namespace mpvreadback {

// The player's property writes are asynchronous, and mpv may answer a read
// before it has applied writes sent earlier. It applies asynchronous
// requests in their order, so once a marker written after them reads back,
// they are all in place.
inline void afterWrites(mpv_handle* mpv)
{
    static int serial = 0;
    const QByteArray marker = "tavrel-test-marker-" + QByteArray::number(++serial);
    const char* text = marker.constData();
    if (!mpv || mpv_set_property_async(mpv, 0, "title", MPV_FORMAT_STRING, &text) < 0)
        return;
    for (int i = 0; i < 5000; ++i) {
        char* now = mpv_get_property_string(mpv, "title");
        const bool applied = now && marker == now;
        mpv_free(now);
        if (applied)
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

inline std::optional<qint64> int64(mpv_handle* mpv, const char* name)
{
    afterWrites(mpv);
    int64_t v = 0;
    if (mpv_get_property(mpv, name, MPV_FORMAT_INT64, &v) < 0)
        return std::nullopt;
    return v;
}

inline std::optional<double> number(mpv_handle* mpv, const char* name)
{
    afterWrites(mpv);
    double v = 0;
    if (mpv_get_property(mpv, name, MPV_FORMAT_DOUBLE, &v) < 0)
        return std::nullopt;
    return v;
}

inline std::optional<bool> flag(mpv_handle* mpv, const char* name)
{
    afterWrites(mpv);
    int v = 0;
    if (mpv_get_property(mpv, name, MPV_FORMAT_FLAG, &v) < 0)
        return std::nullopt;
    return v != 0;
}

// The video filter chain as "name:key=value" entries, in order.
inline QStringList videoFilters(mpv_handle* mpv)
{
    afterWrites(mpv);
    mpv_node node;
    if (mpv_get_property(mpv, "vf", MPV_FORMAT_NODE, &node) < 0)
        return {QStringLiteral("<unreadable>")};
    QStringList out;
    if (node.format == MPV_FORMAT_NODE_ARRAY) {
        for (int i = 0; i < node.u.list->num; ++i) {
            const mpv_node& entry = node.u.list->values[i];
            if (entry.format != MPV_FORMAT_NODE_MAP)
                continue;
            QString name;
            QStringList params;
            for (int k = 0; k < entry.u.list->num; ++k) {
                const char* key = entry.u.list->keys[k];
                const mpv_node& value = entry.u.list->values[k];
                if (qstrcmp(key, "name") == 0 && value.format == MPV_FORMAT_STRING)
                    name = QString::fromUtf8(value.u.string);
                if (qstrcmp(key, "params") == 0 && value.format == MPV_FORMAT_NODE_MAP) {
                    for (int p = 0; p < value.u.list->num; ++p) {
                        const mpv_node& param = value.u.list->values[p];
                        params << QString::fromUtf8(value.u.list->keys[p]) + QLatin1Char('=')
                                      + (param.format == MPV_FORMAT_STRING ? QString::fromUtf8(param.u.string)
                                                                           : QStringLiteral("?"));
                    }
                }
            }
            out << name + QLatin1Char(':') + params.join(QLatin1Char(','));
        }
    }
    mpv_free_node_contents(&node);
    return out;
}

// The clockwise turn mpv shows the video with: "video-rotate", or where that
// is "no" (as with the software renderer), the turn the head of "vf" makes.
inline std::optional<qint64> shownRotation(mpv_handle* mpv)
{
    if (const std::optional<qint64> r = int64(mpv, "video-rotate"))
        return r;
    const QStringList vf = videoFilters(mpv);
    if (vf.value(0) == QLatin1String("transpose:dir=clock"))
        return 90;
    if (vf.value(0) == QLatin1String("hflip:") && vf.value(1) == QLatin1String("vflip:"))
        return 180;
    if (vf.value(0) == QLatin1String("transpose:dir=cclock"))
        return 270;
    return 0;
}

} // namespace mpvreadback

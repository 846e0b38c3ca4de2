#pragma once

#include <algorithm>

#include <QImage>
#include <QQuickItem>
#include <QRect>

// Reading a grab of a window: greys, the brightest spot of an area, how much
// of it is lit and how much light it holds, and where an item lies in the grab.
namespace pixels {

inline int grey(QRgb c)
{
    return (qRed(c) + qGreen(c) + qBlue(c)) / 3;
}

inline int brightest(const QImage& image, QRect r)
{
    int best = 0;
    r &= image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            best = std::max(best, grey(image.pixel(x, y)));
    return best;
}

// How many pixels of the area are brighter than the level.
inline int countAbove(const QImage& image, QRect r, int level)
{
    int n = 0;
    r &= image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            n += grey(image.pixel(x, y)) > level;
    return n;
}

// The sum of the greys of the area: how much light it holds.
inline qint64 light(const QImage& image, QRect r)
{
    qint64 sum = 0;
    r &= image.rect();
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x)
            sum += grey(image.pixel(x, y));
    return sum;
}

// The pixels an item covers in a grab of its window.
inline QRect sceneRect(const QQuickItem* item)
{
    return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())).toAlignedRect();
}

} // namespace pixels

#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QRect>
#include <QString>
#include <QtTest>

#include "TavrelPlayerApp/TavrelPlayerApp.h"
#include "support/TestSupport.h"

// Reading the fixtures' testsrc2 picture back from a grab of a window. The
// picture has six vertical bars (red, green, yellow, blue, magenta, cyan) and
// a dark time box in its top-left corner; small shapes move across it, so
// each check takes the majority of many samples.
namespace testbars {

struct Bar
{
    const char* name;
    QColor colour;
    double centre; // fraction of the picture's width
};

inline const Bar kBars[] = {
    {"red", QColor(253, 0, 0), 53.0 / 640},      {"green", QColor(0, 254, 0), 160.0 / 640},
    {"yellow", QColor(253, 253, 0), 266.0 / 640}, {"blue", QColor(0, 0, 254), 373.0 / 640},
    {"magenta", QColor(254, 0, 253), 480.0 / 640}, {"cyan", QColor(0, 255, 255), 586.0 / 640},
};

inline bool near(QColor a, QColor b, int tolerance = 60)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
           && std::abs(a.blue() - b.blue()) <= tolerance;
}

// The share of samples in the column of a bar (between 28% and 72% of the
// height) that have the bar's colour. `picture` is where the video shows.
inline double barShare(const QImage& image, const QRect& picture, const Bar& bar)
{
    int hits = 0;
    int total = 0;
    const int x = picture.x() + int(bar.centre * picture.width());
    for (double fy = 0.28; fy <= 0.72; fy += 0.04) {
        const int y = picture.y() + int(fy * picture.height());
        hits += near(image.pixelColor(x, y), bar.colour) ? 1 : 0;
        ++total;
    }
    return double(hits) / total;
}

// The share of dark samples in a corner box as large as the time box
// (15% x 10% of the picture) at the given corner.
inline double darkShare(const QImage& image, const QRect& picture, bool top, bool left)
{
    const int w = int(picture.width() * 0.15);
    const int h = int(picture.height() * 0.09);
    const int x0 = left ? picture.x() + 2 : picture.right() - w;
    const int y0 = top ? picture.y() + 2 : picture.bottom() - h;
    int dark = 0;
    int total = 0;
    for (int y = y0; y < y0 + h; y += std::max(1, h / 6)) {
        for (int x = x0; x < x0 + w; x += std::max(1, w / 12)) {
            const QColor c = image.pixelColor(x, y);
            dark += std::max({c.red(), c.green(), c.blue()}) < 100 ? 1 : 0;
            ++total;
        }
    }
    return double(dark) / total;
}

// Every bar where it belongs, and the time box top left, not mirrored or flipped.
inline void verifyUprightBars(const QImage& image, const QRect& picture)
{
    QVERIFY2(!image.isNull(), "no grab");
    if (qEnvironmentVariableIsSet("TAVREL_SAVE_GRABS"))
        image.save(qEnvironmentVariable("TAVREL_SAVE_GRABS") + QStringLiteral("/grab-%1x%2.png").arg(image.width()).arg(image.height()));
    for (const Bar& bar : kBars) {
        const double share = barShare(image, picture, bar);
        QVERIFY2(share >= 0.7, qPrintable(QStringLiteral("%1 bar: %2 of samples match; pixel %3")
                                              .arg(QLatin1String(bar.name))
                                              .arg(share)
                                              .arg(image.pixelColor(picture.x() + int(bar.centre * picture.width()),
                                                                    picture.center().y())
                                                       .name())));
    }
    const double topLeft = darkShare(image, picture, true, true);
    const double bottomLeft = darkShare(image, picture, false, true);
    const double topRight = darkShare(image, picture, true, false);
    QVERIFY2(topLeft >= 0.5, qPrintable(QStringLiteral("top-left time box dark share %1").arg(topLeft)));
    QVERIFY2(bottomLeft <= 0.15, qPrintable(QStringLiteral("bottom-left dark share %1").arg(bottomLeft)));
    QVERIFY2(topRight <= 0.15, qPrintable(QStringLiteral("top-right dark share %1").arg(topRight)));
}

inline bool isAllBlack(const QImage& image)
{
    for (int y = 0; y < image.height(); y += 7) {
        for (int x = 0; x < image.width(); x += 7) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) > 16)
                return false;
        }
    }
    return true;
}

} // namespace testbars

// A gui test main that prepares the process as the application does.
#define TAVREL_GUI_TEST_MAIN(TestObject)                                                           \
    int main(int argc, char** argv)                                                                \
    {                                                                                              \
        TavrelPlayerApp::prepareProcess();                                                         \
        QApplication app(argc, argv);                                                              \
        testsupport::initTestProcess();                                                            \
        TavrelPlayerApp::configureApplication("0");                                                \
        TestObject tc;                                                                             \
        return QTest::qExec(&tc, argc, argv);                                                      \
    }

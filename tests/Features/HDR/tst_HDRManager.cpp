/*
 * Checks how the HDR state follows the gamma and primaries that mpv reports. The first tests feed
 * property changes straight into an HDRManager and read its fields and signals. The later ones
 * play files through a PlaybackEngine, where the same facts arrive from mpv some time after the
 * load, so they wait for a condition before comparing. Loading a video puts the state back to its
 * defaults before the new file's facts come in, while loading a still image leaves it alone.
 */
#include <QGuiApplication>
#include <QSignalSpy>
#include <QtTest>

#include "Core/Engine/MPVDecoder.h"
#include "Core/Engine/PlaybackEngine.h"
#include "Features/HDR/HDRManager.h"
#include "support/HeadlessMPV.h"
#include "support/TestSupport.h"

using testsupport::fixture;
using testsupport::waitUntil;

using Value = std::optional<QString>;
// Lets the optional string travel in a test data column. An empty Value stands for a property that
// mpv cannot supply.
Q_DECLARE_METATYPE(Value)

namespace {

constexpr auto kGamma = "video-params/gamma";
constexpr auto kPrimaries = "video-params/primaries";

QString name(const char* n)
{
    return QString::fromLatin1(n);
}

QUrl media(const char* name)
{
    return QUrl::fromLocalFile(fixture(QString::fromLatin1(name)));
}

// Asks mpv itself, so that a test can compare the manager's copy with the source. A property
// without a value gives null, which becomes a marker text, so that a comparison with an expected
// value fails instead of reading a null pointer.
QString mpvString(MPVDecoder* decoder, const char* name)
{
    char* text = mpv_get_property_string(decoder->mpv(), name);
    if (!text)
        return QStringLiteral("<unavailable>");
    // The text belongs to mpv's allocator: it is copied into the QString first and then released
    // with mpv_free, not with free or delete.
    const QString out = QString::fromUtf8(text);
    mpv_free(text);
    return out;
}

// The facts of a standard picture, which hold both for a fresh manager and after a reset.
bool isDefault(const HDRManager& hdr)
{
    return !hdr.isHDRContent() && hdr.transferFunction() == QLatin1String("bt.1886")
        && hdr.primaries() == QLatin1String("bt.709") && hdr.maxEDR() == 1.0;
}

} // namespace

class TestHDRManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs once before the tests, so headless mode is set before the first engine is built.
    void initTestCase() { testsupport::useHeadlessMPV(); }

    // Each row starts from the defaults or from pq, sends one property change and lists all three
    // facts expected afterwards. Starting from pq shows whether a change ends HDR or leaves it
    // alone.
    void gammaDecidesHDR_data()
    {
        QTest::addColumn<bool>("startHDR");
        QTest::addColumn<QString>("name");
        QTest::addColumn<Value>("value");
        QTest::addColumn<bool>("isHDR");
        QTest::addColumn<QString>("transfer");
        QTest::addColumn<QString>("primaries");
        const QString sdrTransfer = QStringLiteral("bt.1886");
        const QString sdrPrimaries = QStringLiteral("bt.709");
        QTest::newRow("pq") << false << name(kGamma) << Value(QStringLiteral("pq")) << true << QStringLiteral("pq") << sdrPrimaries;
        QTest::newRow("hlg") << false << name(kGamma) << Value(QStringLiteral("hlg")) << true << QStringLiteral("hlg") << sdrPrimaries;
        QTest::newRow("bt.1886 after pq") << true << name(kGamma) << Value(sdrTransfer) << false << sdrTransfer << sdrPrimaries;
        // A gamma other than pq or hlg ends HDR, yet its text is still kept as the transfer
        // function.
        QTest::newRow("another curve") << true << name(kGamma) << Value(QStringLiteral("linear")) << false << QStringLiteral("linear") << sdrPrimaries;
        // The match is exact. Case and spaces count, and the text is stored as it came, without
        // trimming or lowering.
        QTest::newRow("upper case is not HDR") << false << name(kGamma) << Value(QStringLiteral("PQ")) << false << QStringLiteral("PQ") << sdrPrimaries;
        QTest::newRow("padded is not HDR") << false << name(kGamma) << Value(QStringLiteral(" pq")) << false << QStringLiteral(" pq") << sdrPrimaries;
        // An empty value is not stored as an empty text: the transfer function falls back to
        // bt.1886 and HDR goes off.
        QTest::newRow("gamma unavailable") << true << name(kGamma) << Value() << false << sdrTransfer << sdrPrimaries;
        QTest::newRow("primaries leave HDR as it is")
            << true << name(kPrimaries) << Value(QStringLiteral("bt.2020")) << true << QStringLiteral("pq") << QStringLiteral("bt.2020");
        QTest::newRow("primaries unavailable") << false << name(kPrimaries) << Value() << false << sdrTransfer << sdrPrimaries;
        // The manager does not follow the colour matrix, so the whole pq state stays, although
        // bt.709 is also a valid name for primaries.
        QTest::newRow("another property") << true << name("video-params/colormatrix") << Value(QStringLiteral("bt.709")) << true
                                          << QStringLiteral("pq") << sdrPrimaries;
    }
    void gammaDecidesHDR()
    {
        QFETCH(bool, startHDR);
        QFETCH(QString, name);
        QFETCH(Value, value);
        QFETCH(bool, isHDR);
        QFETCH(QString, transfer);
        QFETCH(QString, primaries);
        HDRManager hdr;
        // The earlier state is built through the same entry point that the row then tests.
        if (startHDR)
            hdr.handlePropertyChange(QString::fromLatin1(kGamma), QStringLiteral("pq"));
        hdr.handlePropertyChange(name, value);
        QCOMPARE(hdr.isHDRContent(), isHDR);
        QCOMPARE(hdr.transferFunction(), transfer);
        QCOMPARE(hdr.primaries(), primaries);
        // A standard screen has no headroom beyond 1.0.
        QCOMPARE(hdr.maxEDR(), 1.0);
    }

    void resetNotifiesOnlyTheFieldsThatChange()
    {
        HDRManager hdr;
        QSignalSpy isHDR(&hdr, &HDRManager::isHDRContentChanged);
        QSignalSpy transfer(&hdr, &HDRManager::transferFunctionChanged);
        QSignalSpy primaries(&hdr, &HDRManager::primariesChanged);
        QSignalSpy maxEDR(&hdr, &HDRManager::maxEDRChanged);
        // A fresh manager already holds the defaults, so resetting it changes no field and sends
        // no signal.
        hdr.reset();
        QCOMPARE(isHDR.count() + transfer.count() + primaries.count() + maxEDR.count(), 0);

        hdr.handlePropertyChange(QString::fromLatin1(kGamma), QStringLiteral("pq"));
        // The second pq equals the value held, so the counts below stay at 1.
        hdr.handlePropertyChange(QString::fromLatin1(kGamma), QStringLiteral("pq"));
        hdr.handlePropertyChange(QString::fromLatin1(kPrimaries), QStringLiteral("bt.2020"));
        QCOMPARE(isHDR.count(), 1);
        QCOMPARE(transfer.count(), 1);
        QCOMPARE(primaries.count(), 1);
        // Three fields go back to their defaults and bring their counts from 1 to 2. The headroom
        // was 1.0 throughout and stays silent.
        hdr.reset();
        QVERIFY(isDefault(hdr));
        QCOMPARE(isHDR.count(), 2);
        QCOMPARE(transfer.count(), 2);
        QCOMPARE(primaries.count(), 2);
        QCOMPARE(maxEDR.count(), 0);
    }

    void hdrFilesAreDetectedWithToneMappingLeftToMPV_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("transfer");
        QTest::newRow("PQ") << QStringLiteral("hdr-pq.mkv") << QStringLiteral("pq");
        QTest::newRow("HLG") << QStringLiteral("hdr-hlg.mkv") << QStringLiteral("hlg");
    }
    void hdrFilesAreDetectedWithToneMappingLeftToMPV()
    {
        QFETCH(QString, file);
        QFETCH(QString, transfer);
        PlaybackEngine engine;
        HDRManager* hdr = engine.hdr();
        QVERIFY(isDefault(*hdr));
        testsupport::waitFor(engine.load(QUrl::fromLocalFile(fixture(file))));
        QCOMPARE(engine.state(), PlayerState::playing());
        // Gamma and primaries are separate properties and come in one at a time, so the wait is
        // for both. Waiting for HDR alone could end before the primaries are known.
        QVERIFY(waitUntil([&] { return hdr->isHDRContent() && hdr->primaries() == QLatin1String("bt.2020"); }));
        QCOMPARE(hdr->transferFunction(), transfer);
        QCOMPARE(mpvString(engine.decoder(), kGamma), transfer);
        QCOMPARE(hdr->maxEDR(), 1.0);

        // Tone mapping and the display's colour handling are mpv's to choose.
        QCOMPARE(mpvString(engine.decoder(), "tone-mapping"), QStringLiteral("auto"));
        QCOMPARE(mpvString(engine.decoder(), "hdr-compute-peak"), QStringLiteral("auto"));
        // This libmpv knows the hint only as yes or no: no hint is forced on the display.
        QCOMPARE(mpvString(engine.decoder(), "target-colorspace-hint"), QStringLiteral("no"));
    }

    void standardFileIsNotHDRAndResetsWhatCameBefore()
    {
        PlaybackEngine engine;
        HDRManager* hdr = engine.hdr();
        testsupport::waitFor(engine.load(media("hdr-pq.mkv")));
        QVERIFY(waitUntil([&] { return hdr->isHDRContent(); }));

        // The spy starts once HDR has been detected, so it counts only what the second load
        // causes.
        QSignalSpy isHDR(hdr, &HDRManager::isHDRContentChanged);
        // The load is kept pending instead of being waited for, so that the state between the
        // request and the opened file can be read.
        auto loading = engine.load(media("video.mp4"));
        // Reset before mpv is asked to open the file.
        QCOMPARE(engine.state(), PlayerState::loading());
        QVERIFY(isDefault(*hdr));
        QCOMPARE(isHDR.count(), 1);
        testsupport::waitFor(std::move(loading));
        QCOMPARE(engine.state(), PlayerState::playing());
        // First mpv itself must report the new gamma. The pause after it gives late property
        // changes time to reach the manager, and the count of 1 at the end shows that HDR did not
        // come back on in between.
        QVERIFY(waitUntil([&] { return mpvString(engine.decoder(), kGamma) == QLatin1String("bt.1886"); }));
        QTest::qWait(100);
        QVERIFY(!hdr->isHDRContent());
        QCOMPARE(hdr->transferFunction(), QStringLiteral("bt.1886"));
        QCOMPARE(hdr->primaries(), QStringLiteral("bt.709"));
        QCOMPARE(isHDR.count(), 1);
    }

    void stillImageLeavesTheVideosColourFacts()
    {
        PlaybackEngine engine;
        HDRManager* hdr = engine.hdr();
        testsupport::waitFor(engine.load(media("hdr-hlg.mkv")));
        QVERIFY(waitUntil([&] { return hdr->isHDRContent(); }));
        // Unlike the load of a second video, this one must not reset: the HLG facts of the earlier
        // file are still there once the image is shown.
        testsupport::waitFor(engine.load(media("image.png")));
        QCOMPARE(engine.state(), PlayerState::viewingImage());
        QVERIFY(hdr->isHDRContent());
        QCOMPARE(hdr->transferFunction(), QStringLiteral("hlg"));
    }
};

TAVREL_TEST_MAIN(TestHDRManager, QGuiApplication)
#include "tst_HDRManager.moc"

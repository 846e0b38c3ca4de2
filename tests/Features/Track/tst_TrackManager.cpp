/*
 * Checks how a track gets its label, how type names convert to the enum and back, and how
 * TrackManager sorts a mixed track list into audio and subtitles. Label cases come from a data
 * table that Qt Test runs one row at a time. The manager tests push lists and ids in, then read
 * them back through getters, through the property rows and through signal spies that count
 * notifications. A new manager is built in each of those tests, so no selection or list carries
 * over.
 */
#include <QCoreApplication>
#include <QSignalSpy>
#include <QtTest>

#include "Features/Track/MediaTrack.h"
#include "Features/Track/TrackManager.h"
#include "support/TestSupport.h"

using Text = std::optional<QString>;
// Test data columns are kept in a QVariant, so the optional string is declared as a metatype. An
// absent value and an empty string stay distinct on the way through.
Q_DECLARE_METATYPE(Text)

namespace {

// Leaves isDefault and isExternal at what MediaTrack gives them. Later tests count on both
// starting out false.
MediaTrack track(qint64 id, MediaTrack::TrackType type, Text title = {}, Text lang = {}, Text codec = {})
{
    MediaTrack t;
    t.id = id;
    t.type = type;
    t.title = std::move(title);
    t.lang = std::move(lang);
    t.codec = std::move(codec);
    return t;
}

// The result holds a value even for "", so text("") means present but empty, while a default Text
// means absent.
Text text(const char* s)
{
    return QString::fromUtf8(s);
}

} // namespace

class TestTrackManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Title and language are joined with a spaced em dash, the language in capitals. The codec
    // shows only when both are absent, and the number only when the codec is absent too.
    void displayLabelPicksTitleLanguageCodecOrNumber_data()
    {
        QTest::addColumn<Text>("title");
        QTest::addColumn<Text>("lang");
        QTest::addColumn<Text>("codec");
        QTest::addColumn<qint64>("id");
        QTest::addColumn<QString>("label");
        const Text none;
        QTest::newRow("title and language") << text("English") << text("eng") << text("aac") << qint64(1)
                                            << QStringLiteral("English \u2014 ENG");
        QTest::newRow("language only") << none << text("jpn") << text("aac") << qint64(2) << QStringLiteral("JPN");
        QTest::newRow("title only, codec hidden")
            << text("Commentary") << none << text("aac") << qint64(2) << QStringLiteral("Commentary");
        QTest::newRow("codec only") << none << none << text("aac") << qint64(1) << QStringLiteral("aac");
        QTest::newRow("nothing but the id") << none << none << none << qint64(3) << QStringLiteral("Track 3");
        // 9000000000 does not fit in 32 bits, so this row fails if the id is narrowed on its way
        // into the label.
        QTest::newRow("large id") << none << none << none << qint64(9000000000) << QStringLiteral("Track 9000000000");
        // Presence decides, not length: an empty title still beats the codec, and the label comes
        // out empty instead of "aac".
        QTest::newRow("empty title counts") << text("") << none << text("aac") << qint64(1) << QString();
        QTest::newRow("empty language counts") << none << text("") << text("aac") << qint64(1) << QString();
        // Two empty parts are still joined, which leaves just the separator with its spaces.
        QTest::newRow("empty title and language")
            << text("") << text("") << none << qint64(1) << QStringLiteral(" \u2014 ");
        QTest::newRow("language upper-cased in full")
            << text("Fran\u00e7ais") << text("fre-ca") << none << qint64(1) << QStringLiteral("Fran\u00e7ais \u2014 FRE-CA");
    }
    void displayLabelPicksTitleLanguageCodecOrNumber()
    {
        QFETCH(Text, title);
        QFETCH(Text, lang);
        QFETCH(Text, codec);
        QFETCH(qint64, id);
        QFETCH(QString, label);
        QCOMPARE(track(id, MediaTrack::TrackType::Audio, title, lang, codec).displayLabel(), label);
    }

    void trackTypesAreMPVsNames()
    {
        QCOMPARE(MediaTrack::typeFromRawValue(QStringLiteral("audio")), std::optional(MediaTrack::TrackType::Audio));
        QCOMPARE(MediaTrack::typeFromRawValue(QStringLiteral("sub")), std::optional(MediaTrack::TrackType::Sub));
        QCOMPARE(MediaTrack::typeFromRawValue(QStringLiteral("video")), std::optional(MediaTrack::TrackType::Video));
        // Matching is case-sensitive and on the whole word, and "subtitle" is no alias for "sub".
        // Whatever does not match gives an empty optional, not a fallback type.
        QVERIFY(!MediaTrack::typeFromRawValue(QStringLiteral("Audio")));
        QVERIFY(!MediaTrack::typeFromRawValue(QStringLiteral("subtitle")));
        QVERIFY(!MediaTrack::typeFromRawValue(QString()));
        for (auto type : {MediaTrack::TrackType::Audio, MediaTrack::TrackType::Sub, MediaTrack::TrackType::Video})
            QCOMPARE(MediaTrack::typeFromRawValue(MediaTrack::rawValue(type)), std::optional(type));
    }

    void tracksAreEqualOnlyWhenEveryFieldIs()
    {
        const MediaTrack a = track(1, MediaTrack::TrackType::Audio, text("English"), text("eng"), text("aac"));
        MediaTrack b = a;
        QCOMPARE(a, b);
        b.isDefault = true;
        QVERIFY(!(a == b));
        // Going back to a copy of a before each change keeps the difference to one field, so a
        // comparison that skips that field is caught.
        b = a;
        b.isExternal = true;
        QVERIFY(!(a == b));
        b = a;
        b.lang.reset();
        QVERIFY(!(a == b));
    }

    void updateTracksSplitsAudioAndSubtitlesInOrder()
    {
        TrackManager manager;
        // Neither 7 nor 9 is an id in the list below, which shows that updateTracks keeps a
        // selection even when no listed track matches it.
        manager.setCurrentAudioID(7);
        manager.setCurrentSubtitleID(9);
        // The video and one audio track share id 1, so an id identifies a track only together with
        // its type. Audio ids arrive as 2, then 1, which would expose sorting by id.
        const QList<MediaTrack> list{
            track(1, MediaTrack::TrackType::Video, {}, {}, text("h264")),
            track(2, MediaTrack::TrackType::Audio, text("Second"), {}, {}),
            track(3, MediaTrack::TrackType::Sub, {}, text("fre"), {}),
            track(1, MediaTrack::TrackType::Audio, text("First"), {}, {}),
        };
        manager.updateTracks(list);
        QCOMPARE(manager.audioTracks(), (QList<MediaTrack>{list[1], list[3]}));
        QCOMPARE(manager.subtitleTracks(), (QList<MediaTrack>{list[2]}));
        // The selection stays until mpv reports another one.
        QCOMPARE(manager.currentAudioID(), 7);
        QCOMPARE(manager.currentSubtitleID(), 9);

        // The rows the views read carry the labels in the same order.
        const QVariantList rows = manager.property("audioTracks").toList();
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].toMap().value(QStringLiteral("label")).toString(), QStringLiteral("Second"));
        QCOMPARE(rows[1].toMap().value(QStringLiteral("id")).toLongLong(), 1);
        // An absent codec reads as an invalid value in the row, not as an empty string.
        QVERIFY(!rows[1].toMap().value(QStringLiteral("codec")).isValid());
        // value(0) gives an invalid variant for an empty list, so a missing row fails the
        // comparisons below instead of indexing out of range.
        const QVariantMap sub = manager.property("subtitleTracks").toList().value(0).toMap();
        QCOMPARE(sub.value(QStringLiteral("lang")).toString(), QStringLiteral("fre"));
        QCOMPARE(sub.value(QStringLiteral("label")).toString(), QStringLiteral("FRE"));
        QCOMPARE(sub.value(QStringLiteral("isExternal")).toBool(), false);
    }

    void sameListTwiceNotifiesOnce()
    {
        TrackManager manager;
        QSignalSpy audio(&manager, &TrackManager::audioTracksChanged);
        QSignalSpy subs(&manager, &TrackManager::subtitleTracksChanged);
        const QList<MediaTrack> list{track(1, MediaTrack::TrackType::Audio), track(2, MediaTrack::TrackType::Sub)};
        manager.updateTracks(list);
        manager.updateTracks(list);
        QCOMPARE(audio.count(), 1);
        QCOMPARE(subs.count(), 1);

        // A change in one field of one track is a change of the list.
        QList<MediaTrack> changed = list;
        // Only the subtitle entry differs, so subs goes from 1 to 2 while audio stays at 1: each
        // list is compared and announced separately.
        changed[1].isDefault = true;
        manager.updateTracks(changed);
        QCOMPARE(audio.count(), 1);
        QCOMPARE(subs.count(), 2);
    }

    void resetEmptiesAndNotifiesOnlyWhatChanged()
    {
        TrackManager manager;
        QSignalSpy audio(&manager, &TrackManager::audioTracksChanged);
        QSignalSpy subs(&manager, &TrackManager::subtitleTracksChanged);
        QSignalSpy aid(&manager, &TrackManager::currentAudioIDChanged);
        QSignalSpy sid(&manager, &TrackManager::currentSubtitleIDChanged);
        // Nothing is loaded or selected yet, so this reset has nothing to announce.
        manager.reset();
        QCOMPARE(audio.count() + subs.count() + aid.count() + sid.count(), 0);

        manager.updateTracks({track(1, MediaTrack::TrackType::Audio)});
        manager.setCurrentAudioID(1);
        // Setting the id already held is silent, hence one notification after two calls.
        manager.setCurrentAudioID(1);
        QCOMPARE(aid.count(), 1);
        manager.reset();
        QVERIFY(manager.audioTracks().isEmpty());
        QVERIFY(manager.subtitleTracks().isEmpty());
        QCOMPARE(manager.currentAudioID(), 0);
        QCOMPARE(manager.currentSubtitleID(), 0);
        // One signal came from filling the list and one from emptying it; the id likewise went 0
        // to 1 and back to 0. Subtitles were empty throughout and stay silent.
        QCOMPARE(audio.count(), 2);
        QCOMPARE(aid.count(), 2);
        QCOMPARE(subs.count(), 0);
        QCOMPARE(sid.count(), 0);
    }
};

TAVREL_TEST_MAIN(TestTrackManager, QCoreApplication)
#include "tst_TrackManager.moc"

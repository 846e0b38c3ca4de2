/*
 * Checks the order in which file names are sorted: by letters and digit values first, then by
 * lesser differences such as accents, leading zeros and case. The order is tried through direct
 * comparison, through sort keys with a tie rule, and as the comparator of std::sort, and the three
 * have to agree. The locale test shows how both runs can give one order: under C the collation
 * falls back to en_US.
 */
#include <algorithm>
#include <random>

#include <QCoreApplication>
#include <QLocale>
#include <QtTest>

#include "Platform/FileNameOrder.h"
#include "support/TestSupport.h"

// Runs under LANG=C and under LANG=en_US.UTF-8; the order must be the same.
class TestFileNameOrder : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void runsUnderTheLocaleAsked()
    {
        const QByteArray lang = qgetenv("LANG");
        // Without LANG the test could not tell which of the two runs it is in.
        QVERIFY(!lang.isEmpty());
        if (lang == "C") {
            QCOMPARE(QLocale().language(), QLocale::C);
            // The C locale's collation has no numeric mode.
            QCOMPARE(FileNameOrder::collationLocale().name(), QStringLiteral("en_US"));
        } else {
            // Cuts off the encoding: "en_US.UTF-8" leaves "en_US".
            QCOMPARE(QLocale().name(), QString::fromLatin1(lang.left(lang.indexOf('.'))));
            QCOMPARE(FileNameOrder::collationLocale(), QLocale());
        }
    }

    void ordersPairs_data()
    {
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        // Character by character ep10 would come first, as 1 sorts before 2; by value 2 is less
        // than 10.
        QTest::newRow("digits by value") << "ep2.mkv" << "ep10.mkv";
        QTest::newRow("digits by value, three runs") << "x9" << "x100";
        QTest::newRow("case ignored before the number") << "Ep1.mkv" << "ep2.mkv";
        QTest::newRow("case ignored in letters") << "a.mkv" << "B.mkv";
        QTest::newRow("case ignored, other way") << "B.mkv" << "c.mkv";
        // Runs of 20 and 21 digits, past the largest unsigned 64-bit value of about 1.8e19, so
        // converting them to an integer would overflow.
        QTest::newRow("numbers beyond 64 bits")
            << "part99999999999999999999.mkv" << "part100000000000000000000.mkv";
        QTest::newRow("season and episode") << "S01E09.mkv" << "S01E10.mkv";
        QTest::newRow("second run decides") << "show 2 - 9.mkv" << "show 2 - 10.mkv";
        QTest::newRow("space before dot, as the locale collates") << "movie 2.mkv" << "movie.mkv";
        QTest::newRow("dot before digit") << "file.mkv" << "file1.mkv";
        QTest::newRow("accent is a lesser difference") << "resume.mkv" << "résumé.mkv";
        QTest::newRow("letters outweigh accents") << "résumé.mkv" << "resumf.mkv";
        QTest::newRow("fewer leading zeros first") << "ep2.mkv" << "ep02.mkv";
        QTest::newRow("leading zeros do not change the value") << "ep02.mkv" << "ep3.mkv";
        QTest::newRow("lower case first on a tie") << "a.mkv" << "A.mkv";
        QTest::newRow("lower case first inside") << "Ep1.mkv" << "EP1.mkv";
        // Here the two tie rules pull apart: case alone would put ep01 first, and the extra zero
        // outweighs it.
        QTest::newRow("zeros before case") << "EP1.mkv" << "ep01.mkv";
        QTest::newRow("leading dash") << "-a.mkv" << "a.mkv";
    }
    void ordersPairs()
    {
        QFETCH(QString, first);
        QFETCH(QString, second);
        const FileNameOrder order;
        QVERIFY2(order.compare(first, second) < 0, qPrintable(first + " should sort before " + second));
        // The reverse must hold too, as std::sort relies on a consistent order.
        QVERIFY(order.compare(second, first) > 0);
        // The sort-key road gives the same answer.
        const int byKey = order.sortKey(first).compare(order.sortKey(second));
        // A key difference decides; compareTies has a say only when the keys are equal.
        const int total = byKey ? byKey : FileNameOrder::compareTies(first, second);
        QVERIFY(total < 0);
    }

    // Names that differ must never compare as 0: std::sort leaves equal items in no fixed order,
    // so a list could then come out in more than one way.
    void onlyIdenticalNamesTie()
    {
        const FileNameOrder order;
        QCOMPARE(order.compare(QStringLiteral("ep1.mkv"), QStringLiteral("ep1.mkv")), 0);
        QVERIFY(order.compare(QStringLiteral("ep1.mkv"), QStringLiteral("Ep1.mkv")) != 0);
        QVERIFY(order.compare(QStringLiteral("ep1.mkv"), QStringLiteral("ep01.mkv")) != 0);
    }

    void sortsAShuffledList()
    {
        const QStringList expected{
            QStringLiteral("-intro.mkv"), QStringLiteral("Ep1.mkv"),  QStringLiteral("ep2.mkv"),
            QStringLiteral("ep02.mkv"),   QStringLiteral("Ep3.mkv"),  QStringLiteral("ep10.mkv"),
            QStringLiteral("ep100.mkv"),  QStringLiteral("extra.mkv"), QStringLiteral("Extra.mkv"),
            QStringLiteral("movie 2.mkv"), QStringLiteral("movie 10.mkv"), QStringLiteral("movie.mkv"),
            QStringLiteral("Zeta.mkv")};
        QStringList names = expected;
        // A fixed seed, so that a failing round comes up again on the next run.
        std::mt19937 rng(7);
        const FileNameOrder order;
        for (int round = 0; round < 20; ++round) {
            std::shuffle(names.begin(), names.end(), rng);
            std::sort(names.begin(), names.end(), order);
            QCOMPARE(names, expected);
        }
    }
};

TAVREL_TEST_MAIN(TestFileNameOrder, QCoreApplication)
#include "tst_FileNameOrder.moc"

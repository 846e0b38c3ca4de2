#include <QCoreApplication>
#include <QProcess>
#include <QSet>
#include <QtTest>

#include "Infrastructure/Persistence/SQLiteDatabase.h"
#include "support/TestSupport.h"

// A writer killed in the middle of a burst of bookmark writes leaves a sound
// database that keeps every write it reported as done.
class TestDatabaseCrash : public QObject
{
    Q_OBJECT

    // Runs the writer until it has reported `reported` ids, kills it, and
    // returns every id it reported.
    static QStringList runAndKill(const QString& dataHome, int reported)
    {
        QProcess writer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dataHome + QStringLiteral("/config"));
        writer.setProcessEnvironment(env);
        writer.start(QStringLiteral(TAVREL_BOOKMARK_WRITER));
        if (!writer.waitForStarted(5000))
            return {};
        // Only whole lines were reported as done; lines in brackets are the
        // database manager's own log.
        const auto idsIn = [](const QByteArray& out) {
            QStringList ids;
            const QString whole = QString::fromLatin1(out.left(out.lastIndexOf('\n') + 1));
            for (const QString& line : whole.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                if (!line.startsWith(QLatin1Char('[')))
                    ids << line;
            return ids;
        };
        QByteArray out;
        while (idsIn(out).size() < reported && writer.state() == QProcess::Running) {
            writer.waitForReadyRead(5000);
            out += writer.readAllStandardOutput();
        }
        writer.kill(); // SIGKILL, in the middle of the burst
        writer.waitForFinished(5000);
        out += writer.readAllStandardOutput();
        if (writer.exitStatus() != QProcess::CrashExit)
            return {};
        return idsIn(out);
    }

private Q_SLOTS:
    void killedWriterLosesNoReportedWrite()
    {
        const QString dataHome = testsupport::scratchDir(QStringLiteral("crash"));
        const QString dbPath = dataHome + QStringLiteral("/TavrelPlayer/tavrelplayer.db");
        QSet<QString> reported;
        for (int threshold : {40, 250}) {
            const QStringList ids = runAndKill(dataHome, threshold);
            QVERIFY2(ids.size() >= threshold, qPrintable(QStringLiteral("writer reported %1 ids").arg(ids.size())));
            for (const QString& id : ids)
                reported << id;

            SQLiteDatabase db;
            db.open(dbPath);
            QCOMPARE(db.query(QStringLiteral("PRAGMA integrity_check")).value(0).value("integrity_check"),
                     SQLiteValue::text(QStringLiteral("ok")));
            QSet<QString> stored;
            for (const auto& row : db.query(QStringLiteral("SELECT id, thumbnail_data FROM bookmarks")))
                stored << *row.value("id").textValue();
            const QSet<QString> lost = reported - stored;
            QVERIFY2(lost.isEmpty(), qPrintable(QStringLiteral("%1 reported writes lost").arg(lost.size())));
        }
    }
};

TAVREL_TEST_MAIN(TestDatabaseCrash, QCoreApplication)
#include "tst_DatabaseCrash.moc"

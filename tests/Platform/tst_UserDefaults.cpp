/*
 * Checks where UserDefaults keeps its values and how an older .ini file is carried over to the
 * .conf file. The tests share one UserDefaults::standard() object, so files written straight to
 * disk count only after reload(). Each test therefore starts with both files removed and the
 * shared object reloaded.
 */
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QtTest>

#include "Platform/UserDefaults.h"
#include "support/TestSupport.h"

namespace {

QString configFolder()
{
    return qEnvironmentVariable("XDG_CONFIG_HOME") + QStringLiteral("/TavrelPlayer");
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so the contains() checks on it fail.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A failed QVERIFY returns from this helper, not from the test that called it.
void write(const QString& path, const QByteArray& text)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
}

} // namespace

class TestUserDefaults : public QObject
{
    Q_OBJECT

    const QString conf = configFolder() + QStringLiteral("/TavrelPlayer.conf");
    const QString ini = configFolder() + QStringLiteral("/TavrelPlayer.ini");

private Q_SLOTS:
    void init()
    {
        QFile::remove(conf);
        QFile::remove(ini);
        // Comes after the removals; before them it would read the previous test's values back in.
        UserDefaults::standard().reload();
    }

    void valuesAreWrittenToTheConfFileOfTheConfigFolder()
    {
        UserDefaults& defaults = UserDefaults::standard();
        defaults.setFloat(QStringLiteral("TavrelPlayer.volume"), 0.5f);
        defaults.setDictionary(QStringLiteral("TavrelPlayer.WindowFrame"), {{"x", 10}, {"y", 20}, {"w", 800}, {"h", 450}});
        QCOMPARE(defaults.fileName(), conf);
        const QByteArray text = contents(conf);
        QVERIFY2(text.contains("TavrelPlayer.volume=0.5"), text.constData());
        QVERIFY2(text.contains("[TavrelPlayer.WindowFrame]"), text.constData());
        QCOMPARE(QDir(configFolder()).entryList(QDir::Files), QStringList{"TavrelPlayer.conf"});
    }

    void theIniFileOfEarlierBuildsIsTakenOverOnce()
    {
        write(ini, "[General]\nTavrelPlayer.isMuted=true\nTavrelPlayer.volume=0.25\n");
        UserDefaults& defaults = UserDefaults::standard();
        // reload() is what triggers the takeover, since the shared object already exists when the
        // .ini file appears.
        defaults.reload();
        QVERIFY(defaults.boolValue(QStringLiteral("TavrelPlayer.isMuted")));
        QCOMPARE(defaults.floatValue(QStringLiteral("TavrelPlayer.volume")), 0.25f);
        QVERIFY(!QFile::exists(ini));
        QVERIFY(contents(conf).contains("TavrelPlayer.volume=0.25"));
    }

    void anExistingConfFileWinsOverALeftoverIni()
    {
        write(conf, "[General]\nTavrelPlayer.volume=0.75\n");
        write(ini, "[General]\nTavrelPlayer.volume=0.25\n");
        UserDefaults& defaults = UserDefaults::standard();
        defaults.reload();
        QCOMPARE(defaults.floatValue(QStringLiteral("TavrelPlayer.volume")), 0.75f);
        // The ignored file stays on disk, unlike one whose values were taken over.
        QVERIFY(QFile::exists(ini));
    }
};

TAVREL_TEST_MAIN(TestUserDefaults, QCoreApplication)
#include "tst_UserDefaults.moc"

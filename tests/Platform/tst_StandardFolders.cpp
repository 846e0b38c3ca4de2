/*
 * Exercises StandardFolders::privateTemporary() against the real file system while changing what
 * it depends on: the umask, XDG_RUNTIME_DIR, TMPDIR and the working folder. Those belong to the
 * whole process, so the tests save them first and put them back before the final checks. The
 * folders that come back are inspected with stat or lstat, because owner and exact mode bits are
 * what make them private.
 */
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "Platform/FileSystem.h"
#include "Platform/StandardFolders.h"
#include "support/TestSupport.h"

class TestStandardFolders : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void thePrivateFolderIsTheUsersAloneInsideTheRuntimeFolder()
    {
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        QVERIFY(!runtime.isEmpty());
        // A wide umask must not open it up.
        const mode_t previous = ::umask(0);
        const QString folder = StandardFolders::privateTemporary();
        ::umask(previous);
        QCOMPARE(QFileInfo(folder).absolutePath(), QFileInfo(runtime).absoluteFilePath());
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
        QVERIFY(S_ISDIR(st.st_mode));
        QCOMPARE(st.st_mode & 0777, mode_t(0700));
        QCOMPARE(st.st_uid, ::getuid());
        // Asking again finds the same folder.
        QCOMPARE(StandardFolders::privateTemporary(), folder);
    }

    // XDG_RUNTIME_DIR holds a relative path here, which would resolve against the working folder.
    // The folder must then come from TMPDIR, and the working folder must stay without a "relative"
    // entry.
    void aRelativeRuntimeFolderIsNotUsedForPrivateFiles()
    {
        const QString temp = testsupport::scratchDir(QStringLiteral("shared-temp"));
        QTemporaryDir work;
        const QString savedFolder = QDir::currentPath();
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        const QByteArray savedTemp = qgetenv("TMPDIR");
        QVERIFY(QDir::setCurrent(work.path()));
        qputenv("XDG_RUNTIME_DIR", "relative");
        qputenv("TMPDIR", QFile::encodeName(temp));
        QString folder;
        try {
            folder = StandardFolders::privateTemporary();
        } catch (const FileError& error) {
            QFAIL(qPrintable(error.printed()));
        }
        qputenv("XDG_RUNTIME_DIR", saved);
        qputenv("TMPDIR", savedTemp);
        QDir::setCurrent(savedFolder);
        QVERIFY(!QFileInfo::exists(work.filePath(QStringLiteral("relative"))));
        // With user id 1000 the parent is tavrelplayer-1000, so users sharing one temporary folder
        // get separate parents.
        const QString own = QDir(temp).filePath(QStringLiteral("tavrelplayer-%1").arg(::geteuid()));
        QCOMPARE(folder, QDir(own).filePath(QStringLiteral("TavrelPlayer")));
        struct stat st {};
        // lstat reports a symbolic link itself instead of its target, so a link in this place
        // would not pass on the strength of the folder it points to.
        QCOMPARE(::lstat(QFile::encodeName(own).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, mode_t(0700));
        QCOMPARE(st.st_uid, ::geteuid());
    }

    void aFileInTheWayIsAnError()
    {
        const QString runtime = QDir(testsupport::scratchDir("other-runtime")).absolutePath();
        QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile blocker(QDir(runtime).filePath(QStringLiteral("TavrelPlayer")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime));
        // Checked after the variable is restored, so a missing exception does not leave the
        // changed value to later tests.
        bool threw = false;
        try {
            StandardFolders::privateTemporary();
        } catch (const FileError& error) {
            threw = true;
            QCOMPARE(error.code(), ENOTDIR);
        }
        qputenv("XDG_RUNTIME_DIR", saved);
        QVERIFY(threw);
    }
};

TAVREL_TEST_MAIN(TestStandardFolders, QCoreApplication)
#include "tst_StandardFolders.moc"

/*
 * Pins down how the SQLite wrapper behaves at its edges: what an open sets up, what execute() and
 * query() accept, how values survive a round trip, and which error comes from which stage. Each
 * test starts with a new database in its own folder, holding one table t; tests about opening use
 * further folders and connections of their own. Statements pass through prepare, bind and step,
 * and an SQLiteError names the stage that failed and carries a message. A path whose folders
 * cannot be made fails with a FileError instead.
 */
#include <sys/stat.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtTest>

#include "Infrastructure/Persistence/SQLiteDatabase.h"
#include "Platform/FileSystem.h"
#include "support/TestSupport.h"

class TestSQLiteDatabase : public QObject
{
    Q_OBJECT

    std::unique_ptr<SQLiteDatabase> m_db;
    int m_counter = 0;

    QString freshFolder() { return testsupport::scratchDir(QStringLiteral("sqlite-%1").arg(++m_counter)); }

    // The statement must name its result n. A missing row or a value that is no integer gives -1,
    // which no real count can equal.
    qint64 count(const QString& sql)
    {
        const auto rows = m_db->query(sql);
        return rows.value(0).value(QStringLiteral("n")).integerValue().value_or(-1);
    }

private Q_SLOTS:
    void init()
    {
        m_db = std::make_unique<SQLiteDatabase>();
        m_db->open(freshFolder() + QStringLiteral("/test.db"));
        // The columns have no declared type, so SQLite keeps each value in the type it was bound
        // with; the blob and NULL tests depend on that.
        m_db->execute(QStringLiteral("CREATE TABLE t (a, b)"));
    }
    void cleanup() { m_db.reset(); }

    void openSetsWalAndForeignKeys()
    {
        QCOMPARE(m_db->query(QStringLiteral("PRAGMA journal_mode")).value(0).value(QStringLiteral("journal_mode")),
                 SQLiteValue::text(QStringLiteral("wal")));
        // SQLite keeps this setting per connection, not in the file, so each open has to turn it
        // on.
        QCOMPARE(m_db->query(QStringLiteral("PRAGMA foreign_keys")).value(0).value(QStringLiteral("foreign_keys")),
                 SQLiteValue::integer(1));
    }

    void onlyTheFirstOfTwoStatementsRuns()
    {
        QCOMPARE(m_db->execute(QStringLiteral("INSERT INTO t VALUES (1, 1); INSERT INTO t VALUES (2, 2)")), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) AS n FROM t")), 1);
        // The DELETE after the semicolon is dropped without an error, so a caller must send each
        // statement in its own call.
        const auto rows = m_db->query(QStringLiteral("SELECT a FROM t; DELETE FROM t"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(count(QStringLiteral("SELECT count(*) AS n FROM t")), 1);
    }

    void executeCountsChangedRows()
    {
        m_db->execute(QStringLiteral("INSERT INTO t VALUES (1, 'x'), (2, 'x'), (3, 'y')"));
        // Two of the three rows have b = 'x', so 2 is returned; a statement that matches nothing
        // returns 0 and is no error.
        QCOMPARE(m_db->execute(QStringLiteral("UPDATE t SET a = 0 WHERE b = ?"), {SQLiteValue::text("x")}), 2);
        QCOMPARE(m_db->execute(QStringLiteral("DELETE FROM t WHERE b = ?"), {SQLiteValue::text("none")}), 0);
    }

    void executeOfAStatementThatYieldsARowThrowsStep()
    {
        try {
            m_db->execute(QStringLiteral("PRAGMA journal_mode=WAL"));
            QFAIL("no error");
        } catch (const SQLiteError& e) {
            QCOMPARE(e.kind(), SQLiteError::Kind::step);
            QCOMPARE(e.message(), QStringLiteral("another row available"));
        }
        QCOMPARE(m_db->query(QStringLiteral("SELECT 1 AS one")).size(), 1);
        QVERIFY(m_db->query(QStringLiteral("SELECT a FROM t")).isEmpty());
    }

    // A step that fails part-way must not pass for a shorter result.
    void queryThrowsWhenALaterStepFails()
    {
        m_db->execute(QStringLiteral("INSERT INTO t VALUES (1, '[1]'), (2, '[2]'), (3, 'not json')"));
        try {
            // json() fails on the third value while the statement runs, not while it is prepared,
            // so the kind is step. The caller gets the exception and no partial list.
            const auto rows = m_db->query(QStringLiteral("SELECT json(b) AS j FROM t ORDER BY a"));
            QFAIL(qPrintable(QStringLiteral("returned %1 rows").arg(rows.size())));
        } catch (const SQLiteError& e) {
            QCOMPARE(e.kind(), SQLiteError::Kind::step);
            QCOMPARE(e.message(), QStringLiteral("malformed JSON"));
        }
        // The connection is still usable afterwards.
        QCOMPARE(count(QStringLiteral("SELECT count(*) AS n FROM t")), 3);
    }

    void valuesRoundTrip()
    {
        m_db->execute(QStringLiteral("CREATE TABLE v (i, r, s, b, n)"));
        m_db->execute(QStringLiteral("INSERT INTO v VALUES (?, ?, ?, ?, ?)"),
                      {SQLiteValue::integer(-9223372036854775807LL - 1), SQLiteValue::real(0.1),
                       SQLiteValue::text(QStringLiteral("Grüße ✓")), SQLiteValue::blob(QByteArray("\0\1\2", 3)),
                       SQLiteValue::null()});
        const SQLiteRow row = m_db->query(QStringLiteral("SELECT * FROM v")).value(0);
        QCOMPARE(row.value("i"), SQLiteValue::integer(-9223372036854775807LL - 1));
        QCOMPARE(row.value("r"), SQLiteValue::real(0.1));
        QCOMPARE(row.value("s"), SQLiteValue::text(QStringLiteral("Grüße ✓")));
        QCOMPARE(row.value("b"), SQLiteValue::blob(QByteArray("\0\1\2", 3)));
        QCOMPARE(row.value("n"), SQLiteValue::null());
    }

    void emptyBlobIsAZeroLengthBlobNotNull()
    {
        // SQLite turns a blob bound from a null pointer into NULL, so an empty array is the case
        // where the type could get lost. typeof() checks what was stored, the second query what is
        // read back.
        m_db->execute(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {SQLiteValue::blob(QByteArray()), SQLiteValue::null()});
        const SQLiteRow types = m_db->query(QStringLiteral("SELECT typeof(a) AS ta, length(a) AS la FROM t")).value(0);
        QCOMPARE(types.value("ta"), SQLiteValue::text(QStringLiteral("blob")));
        QCOMPARE(types.value("la"), SQLiteValue::integer(0));
        const SQLiteRow row = m_db->query(QStringLiteral("SELECT a, b FROM t")).value(0);
        QCOMPARE(row.value("a").type(), SQLiteValue::Type::blob);
        QCOMPARE(row.value("a").blobValue()->size(), 0);
        QCOMPARE(row.value("b").type(), SQLiteValue::Type::null);
    }

    void textEndsAtItsFirstNul()
    {
        const QString withNul = QStringLiteral("abc") + QChar(0) + QStringLiteral("def");
        // Seven characters go in and three come back. Data that may hold a zero byte has to be
        // stored as a blob, which keeps it.
        m_db->execute(QStringLiteral("INSERT INTO t VALUES (?, 1)"), {SQLiteValue::text(withNul)});
        const SQLiteRow row = m_db->query(QStringLiteral("SELECT a, length(a) AS n FROM t")).value(0);
        QCOMPARE(row.value("a"), SQLiteValue::text(QStringLiteral("abc")));
        QCOMPARE(row.value("n"), SQLiteValue::integer(3));
    }

    void duplicateColumnNamesKeepTheLaterValue()
    {
        // A row is looked up by column name, so two columns called x share one entry. Joins need
        // aliases to keep both values.
        const auto rows = m_db->query(QStringLiteral("SELECT 1 AS x, 'two' AS x"));
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows[0].size(), 1);
        QCOMPARE(rows[0].value("x"), SQLiteValue::text(QStringLiteral("two")));
    }

    void parameterCountMismatch()
    {
        try {
            // The third value has no placeholder, so binding fails before the statement runs and
            // the table stays empty.
            m_db->execute(QStringLiteral("INSERT INTO t VALUES (?, ?)"),
                          {SQLiteValue::integer(1), SQLiteValue::integer(2), SQLiteValue::integer(3)});
            QFAIL("no error");
        } catch (const SQLiteError& e) {
            QCOMPARE(e.kind(), SQLiteError::Kind::bind);
            QCOMPARE(e.errorDescription(), QStringLiteral("SQLite bind: column index out of range"));
        }
        QCOMPARE(count(QStringLiteral("SELECT count(*) AS n FROM t")), 0);
        // Fewer parameters leave the rest NULL.
        m_db->execute(QStringLiteral("INSERT INTO t VALUES (?, ?)"), {SQLiteValue::integer(1)});
        QCOMPARE(m_db->query(QStringLiteral("SELECT b FROM t")).value(0).value("b"), SQLiteValue::null());
    }

    void prepareErrorsCarrySQLiteMessage()
    {
        try {
            m_db->query(QStringLiteral("SELEKT 1"));
            QFAIL("no error");
        } catch (const SQLiteError& e) {
            QCOMPARE(e.kind(), SQLiteError::Kind::prepare);
            QCOMPARE(e.message(), QStringLiteral("near \"SELEKT\": syntax error"));
            // The printed form escapes the quotes inside the message; message() leaves them as
            // they are.
            QCOMPARE(e.printed(), QStringLiteral("prepare(\"near \\\"SELEKT\\\": syntax error\")"));
        }
        // A text of only blanks and comments compiles to no statement.
        QVERIFY_THROWS_EXCEPTION(SQLiteError, m_db->execute(QStringLiteral("  -- nothing")));
    }

    void unopenedDatabaseFailsAtPrepare()
    {
        SQLiteDatabase db;
        QVERIFY(!db.isOpen());
        // The first round goes through execute(), the second through query(); both must report the
        // unopened database as a prepare error.
        for (int i = 0; i < 2; ++i) {
            try {
                if (i == 0)
                    db.execute(QStringLiteral("CREATE TABLE x (a)"));
                else
                    db.query(QStringLiteral("SELECT 1"));
                QFAIL("no error");
            } catch (const SQLiteError& e) {
                QCOMPARE(e.kind(), SQLiteError::Kind::prepare);
                QCOMPARE(e.message(), QStringLiteral("database not open"));
                QCOMPARE(e.errorDescription(), QStringLiteral("SQLite prepare: database not open"));
                QCOMPARE(e.printed(), QStringLiteral("prepare(\"database not open\")"));
            }
        }
    }

    void errorTexts_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("description");
        QTest::addColumn<QString>("printed");
        QTest::newRow("open") << int(SQLiteError::Kind::open) << "SQLite open: m" << "open(\"m\")";
        QTest::newRow("prepare") << int(SQLiteError::Kind::prepare) << "SQLite prepare: m" << "prepare(\"m\")";
        QTest::newRow("bind") << int(SQLiteError::Kind::bind) << "SQLite bind: m" << "bind(\"m\")";
        QTest::newRow("step") << int(SQLiteError::Kind::step) << "SQLite step: m" << "step(\"m\")";
    }
    void errorTexts()
    {
        QFETCH(int, kind);
        QFETCH(QString, description);
        QFETCH(QString, printed);
        // No database is needed: both texts follow from the kind and the message alone.
        const SQLiteError e(static_cast<SQLiteError::Kind>(kind), QStringLiteral("m"));
        QCOMPARE(e.errorDescription(), description);
        QCOMPARE(e.printed(), printed);
    }

    void theDatabaseFilesAreTheUsersAloneInAnOpenFolder()
    {
        auto modeOf = [](const QString& path) {
            struct stat st;
            // A failed stat() gives 0xFFFF, which no masked mode can equal, so a missing file
            // cannot pass for one with the right mode.
            return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 0777) : 0xFFFFu;
        };
        const QString folder = freshFolder();
        QVERIFY(::chmod(QFile::encodeName(folder).constData(), 0755) == 0);
        // With this mask a new file would normally be 0644, readable by all, so a mode of 0600
        // must come from open(). The mask belongs to the whole process and is put back at the end.
        const mode_t oldMask = ::umask(022);

        // A new database, and one left readable by an earlier version.
        const QString fresh = folder + QStringLiteral("/fresh.db");
        const QString old = folder + QStringLiteral("/old.db");
        for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
            QFile f(old + suffix);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.close();
            QVERIFY(::chmod(QFile::encodeName(old + suffix).constData(), 0644) == 0);
        }
        QVERIFY(QFile::remove(old)); // an empty file is no database; the leftovers stay
        for (const QString& file : {fresh, old}) {
            SQLiteDatabase db;
            db.open(file);
            db.execute(QStringLiteral("CREATE TABLE t (x)"));
            db.execute(QStringLiteral("INSERT INTO t VALUES (1)"));
            // Looked at while db is still open, because SQLite normally deletes the -wal and -shm
            // files when the last connection closes.
            for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
                QVERIFY2(QFileInfo::exists(file + suffix), qPrintable(file + suffix));
                QCOMPARE(modeOf(file + suffix), 0600u);
            }
        }
        ::umask(oldMask);
    }

    void openCreatesMissingFoldersPrivately()
    {
        const QString root = freshFolder();
        const QString file = root + QStringLiteral("/a/b/c.db");
        SQLiteDatabase db;
        db.open(file);
        QVERIFY(db.isOpen());
        QVERIFY(QFileInfo::exists(file));
        // Both missing levels must be private, not just the last one.
        for (const QString& folder : {root + QStringLiteral("/a"), root + QStringLiteral("/a/b")}) {
            struct stat st;
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &st), 0);
            QCOMPARE(st.st_mode & 0777, 0700u);
        }
    }

    void openWhereAPlainFileStandsForTheFolder()
    {
        const QString root = freshFolder();
        QFile blocker(root + QStringLiteral("/folder"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.write("keep me");
        blocker.close();
        SQLiteDatabase db;
        try {
            // This case is reported as an SQLiteError of kind open, unlike a missing folder below
            // a plain file, which ends in a FileError.
            db.open(root + QStringLiteral("/folder/x.db"));
            QFAIL("no error");
        } catch (const SQLiteError& e) {
            QCOMPARE(e.kind(), SQLiteError::Kind::open);
            QCOMPARE(e.message(), QStringLiteral("unable to open database file"));
        }
        QVERIFY(!db.isOpen());
        QVERIFY(blocker.open(QIODevice::ReadOnly));
        QCOMPARE(blocker.readAll(), QByteArray("keep me"));
    }

    void openWhereAFolderCannotBeCreated()
    {
        const QString root = freshFolder();
        QFile blocker(root + QStringLiteral("/file"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        SQLiteDatabase db;
        try {
            db.open(root + QStringLiteral("/file/sub/x.db"));
            QFAIL("no error");
        } catch (const FileError& e) {
            // The folder sub would have to be made inside a plain file, which the system refuses
            // with ENOTDIR; the error names createDirectory, not SQLite.
            QCOMPARE(e.code(), ENOTDIR);
            QVERIFY2(e.printed().startsWith(QStringLiteral("createDirectory(\"")), qPrintable(e.printed()));
        }
        QVERIFY(!db.isOpen());
    }

    void valuePrintedForms()
    {
        QCOMPARE(SQLiteValue::integer(5).printed(), QStringLiteral("integer(5)"));
        QCOMPARE(SQLiteValue::real(1.5).printed(), QStringLiteral("real(1.5)"));
        QCOMPARE(SQLiteValue::text(QStringLiteral("a\"b")).printed(), QStringLiteral("text(\"a\\\"b\")"));
        // A blob prints only its size, so its content does not end up in a log.
        QCOMPARE(SQLiteValue::blob(QByteArray(3, 'x')).printed(), QStringLiteral("blob(3 bytes)"));
        QCOMPARE(SQLiteValue::null().printed(), QStringLiteral("null"));
    }
};

TAVREL_TEST_MAIN(TestSQLiteDatabase, QCoreApplication)
#include "tst_SQLiteDatabase.moc"

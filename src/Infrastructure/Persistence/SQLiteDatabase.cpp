#include "Infrastructure/Persistence/SQLiteDatabase.h"

#include <cstring>
#include <optional>

#include <sqlite3.h>

#include <QFileInfo>

#include "Platform/FileSystem.h"
#include "Platform/Log.h"

namespace {

QString quoted(const QString& s)
{
    QString out;
    out.reserve(s.size() + 2);
    out += QLatin1Char('"');
    for (const QChar c : s) {
        switch (c.unicode()) {
        case '"': out += QLatin1String("\\\""); break;
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\r': out += QLatin1String("\\r"); break;
        case '\t': out += QLatin1String("\\t"); break;
        default: out += c;
        }
    }
    out += QLatin1Char('"');
    return out;
}

const char* kindName(SQLiteError::Kind kind)
{
    switch (kind) {
    case SQLiteError::Kind::open: return "open";
    case SQLiteError::Kind::prepare: return "prepare";
    case SQLiteError::Kind::bind: return "bind";
    case SQLiteError::Kind::step: return "step";
    }
    return "";
}

const QString kNotOpen = QStringLiteral("database not open");

} // namespace

// ---- SQLiteValue

std::optional<std::int64_t> SQLiteValue::integerValue() const
{
    if (const auto* v = std::get_if<0>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<double> SQLiteValue::realValue() const
{
    if (const auto* v = std::get_if<1>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<QString> SQLiteValue::textValue() const
{
    if (const auto* v = std::get_if<2>(&m_value))
        return *v;
    return std::nullopt;
}

std::optional<QByteArray> SQLiteValue::blobValue() const
{
    if (const auto* v = std::get_if<3>(&m_value))
        return *v;
    return std::nullopt;
}

QString SQLiteValue::printed() const
{
    switch (type()) {
    case Type::integer: return QStringLiteral("integer(%1)").arg(*integerValue());
    case Type::real: return QStringLiteral("real(%1)").arg(*realValue(), 0, 'g', 17);
    case Type::text: return QStringLiteral("text(%1)").arg(quoted(*textValue()));
    case Type::blob: return QStringLiteral("blob(%1 bytes)").arg(blobValue()->size());
    case Type::null: return QStringLiteral("null");
    }
    return {};
}

// ---- SQLiteError

SQLiteError::SQLiteError(Kind kind, QString message)
    : m_kind(kind), m_message(std::move(message)), m_what(errorDescription().toStdString())
{
}

QString SQLiteError::errorDescription() const
{
    switch (m_kind) {
    case Kind::open: return QStringLiteral("SQLite open: ") + m_message;
    case Kind::prepare: return QStringLiteral("SQLite prepare: ") + m_message;
    case Kind::bind: return QStringLiteral("SQLite bind: ") + m_message;
    case Kind::step: return QStringLiteral("SQLite step: ") + m_message;
    }
    return m_message;
}

QString SQLiteError::printed() const
{
    return QString::fromLatin1(kindName(m_kind)) + QLatin1Char('(') + quoted(m_message) + QLatin1Char(')');
}

// ---- SQLiteDatabase

// A prepared statement, finalized when it goes out of scope: every statement
// lives inside one call, so it is always finalized before the connection closes.
class SQLiteDatabase::Statement
{
public:
    explicit Statement(sqlite3_stmt* s) : m_stmt(s) {}
    Statement(Statement&& o) noexcept : m_stmt(std::exchange(o.m_stmt, nullptr)) {}
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(m_stmt); }
    sqlite3_stmt* get() const { return m_stmt; }

private:
    sqlite3_stmt* m_stmt;
};

void SQLiteDatabase::ConnectionCloser::operator()(sqlite3* db) const
{
    sqlite3_close(db);
}

SQLiteDatabase::SQLiteDatabase() = default;
SQLiteDatabase::~SQLiteDatabase() = default;

QString SQLiteDatabase::errorMessage() const
{
    if (!m_db)
        return kNotOpen;
    return QString::fromUtf8(sqlite3_errmsg(m_db.get()));
}

void SQLiteDatabase::open(const QString& filePath)
{
    const QString folder = QFileInfo(filePath).absolutePath();
    if (!FileSystem::exists(folder))
        FileSystem::createDirectories(folder, 0700);

    // The history names the user's files: the database is the user's alone,
    // whatever the folder's mode. SQLite gives its -wal and -shm files the
    // database's mode; leftovers of an earlier run are narrowed too.
    const QByteArray nativePath = QFile::encodeName(filePath);
    std::optional<FileError> notPrivate;
    try {
        FileSystem::makePrivateFile(nativePath, FileSystem::Creation::createIfMissing);
        for (const char* suffix : {"-wal", "-shm"})
            FileSystem::makePrivateFile(nativePath + suffix, FileSystem::Creation::onlyIfPresent);
    } catch (const FileError& error) {
        notPrivate = error;
    }

    sqlite3* handle = nullptr;
    const int rc = sqlite3_open(nativePath.constData(), &handle);
    if (rc != SQLITE_OK || !handle) {
        // What kept the file from being made private keeps SQLite out too; its
        // error is the one the caller reports.
        const QString message = handle ? QString::fromUtf8(sqlite3_errmsg(handle)) : QStringLiteral("unknown error");
        sqlite3_close(handle);
        throw SQLiteError::open(message);
    }
    if (notPrivate) {
        // Open, but its mode could not be narrowed (a file system without
        // modes, a file of another owner). The log names no path of the user's.
        Log::line("SQLiteDatabase", "cannot make the database private: "
                                        + QString::fromLocal8Bit(std::strerror(notPrivate->code())).toStdString());
    }
    m_db.reset(handle);
    // journal_mode answers with a row holding the resulting mode.
    query(QStringLiteral("PRAGMA journal_mode=WAL"));
    execute(QStringLiteral("PRAGMA foreign_keys=ON"));
}

SQLiteDatabase::Statement SQLiteDatabase::prepare(const QString& sql)
{
    if (!m_db)
        throw SQLiteError::prepare(kNotOpen);
    const QByteArray utf8 = sql.toUtf8();
    sqlite3_stmt* stmt = nullptr;
    // Only the first statement of the text is compiled; the rest is ignored.
    const int rc = sqlite3_prepare_v2(m_db.get(), utf8.constData(), -1, &stmt, nullptr);
    Statement statement(stmt);
    if (rc != SQLITE_OK || !stmt)
        throw SQLiteError::prepare(errorMessage());
    return statement;
}

void SQLiteDatabase::bind(Statement& statement, const QList<SQLiteValue>& parameters)
{
    sqlite3_stmt* stmt = statement.get();
    int index = 1;
    for (const SQLiteValue& p : parameters) {
        int rc = SQLITE_OK;
        switch (p.type()) {
        case SQLiteValue::Type::integer:
            rc = sqlite3_bind_int64(stmt, index, *p.integerValue());
            break;
        case SQLiteValue::Type::real:
            rc = sqlite3_bind_double(stmt, index, *p.realValue());
            break;
        case SQLiteValue::Type::text: {
            const QByteArray utf8 = p.textValue()->toUtf8();
            // Length -1: the text ends at its first NUL.
            rc = sqlite3_bind_text(stmt, index, utf8.constData(), -1, SQLITE_TRANSIENT);
            break;
        }
        case SQLiteValue::Type::blob: {
            const QByteArray bytes = *p.blobValue();
            static const char empty = 0;
            // A non-null pointer with length 0 binds a zero-length blob, not NULL.
            const char* data = bytes.isEmpty() ? &empty : bytes.constData();
            rc = sqlite3_bind_blob(stmt, index, data, static_cast<int>(bytes.size()), SQLITE_TRANSIENT);
            break;
        }
        case SQLiteValue::Type::null:
            rc = sqlite3_bind_null(stmt, index);
            break;
        }
        if (rc != SQLITE_OK)
            throw SQLiteError::bind(errorMessage());
        ++index;
    }
}

std::int64_t SQLiteDatabase::execute(const QString& sql, const QList<SQLiteValue>& parameters)
{
    Statement statement = prepare(sql);
    bind(statement, parameters);
    const int rc = sqlite3_step(statement.get());
    if (rc != SQLITE_DONE)
        throw SQLiteError::step(errorMessage());
    return sqlite3_changes64(m_db.get());
}

QList<SQLiteRow> SQLiteDatabase::query(const QString& sql, const QList<SQLiteValue>& parameters)
{
    Statement statement = prepare(sql);
    bind(statement, parameters);
    sqlite3_stmt* stmt = statement.get();
    const int columns = sqlite3_column_count(stmt);

    QList<SQLiteRow> rows;
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        SQLiteRow row;
        for (int i = 0; i < columns; ++i) {
            const char* name = sqlite3_column_name(stmt, i);
            SQLiteValue value;
            switch (sqlite3_column_type(stmt, i)) {
            case SQLITE_INTEGER:
                value = SQLiteValue::integer(sqlite3_column_int64(stmt, i));
                break;
            case SQLITE_FLOAT:
                value = SQLiteValue::real(sqlite3_column_double(stmt, i));
                break;
            case SQLITE_TEXT:
                // Decoded up to the first NUL.
                value = SQLiteValue::text(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(stmt, i))));
                break;
            case SQLITE_BLOB: {
                const void* data = sqlite3_column_blob(stmt, i);
                const int size = sqlite3_column_bytes(stmt, i);
                value = SQLiteValue::blob(size > 0 && data ? QByteArray(static_cast<const char*>(data), size)
                                                           : QByteArray());
                break;
            }
            default:
                break;
            }
            // A later column of the same name replaces the earlier one.
            row.insert(QString::fromUtf8(name ? name : ""), value);
        }
        rows.append(std::move(row));
    }
    // Returning the rows read so far after a failed step would pass a busy,
    // corrupt or unreadable database off as a shorter result.
    if (rc != SQLITE_DONE)
        throw SQLiteError::step(errorMessage());
    return rows;
}

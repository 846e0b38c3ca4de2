#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <variant>

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

struct sqlite3;

// One value bound to a statement or read from a column.
class SQLiteValue
{
public:
    enum class Type { integer, real, text, blob, null };

    SQLiteValue() : m_value(std::monostate{}) {}
    static SQLiteValue integer(std::int64_t v) { return SQLiteValue(Storage(std::in_place_index<0>, v)); }
    static SQLiteValue real(double v) { return SQLiteValue(Storage(std::in_place_index<1>, v)); }
    static SQLiteValue text(const QString& v) { return SQLiteValue(Storage(std::in_place_index<2>, v)); }
    static SQLiteValue blob(const QByteArray& v) { return SQLiteValue(Storage(std::in_place_index<3>, v)); }
    static SQLiteValue null() { return SQLiteValue(); }

    Type type() const { return static_cast<Type>(m_value.index()); }
    bool isNull() const { return type() == Type::null; }

    // The payload when the value is of that case, none otherwise (no conversion).
    std::optional<std::int64_t> integerValue() const;
    std::optional<double> realValue() const;
    std::optional<QString> textValue() const;
    std::optional<QByteArray> blobValue() const;

    // integer(5), real(1.5), text("a"), blob(3 bytes), null
    QString printed() const;

    friend bool operator==(const SQLiteValue& a, const SQLiteValue& b) { return a.m_value == b.m_value; }

private:
    using Storage = std::variant<std::int64_t, double, QString, QByteArray, std::monostate>;
    explicit SQLiteValue(Storage v) : m_value(std::move(v)) {}
    Storage m_value;
};

using SQLiteRow = QHash<QString, SQLiteValue>;

// A failure of the wrapper, carrying SQLite's own message.
class SQLiteError : public std::exception
{
public:
    enum class Kind { open, prepare, bind, step };

    SQLiteError(Kind kind, QString message);
    static SQLiteError open(const QString& m) { return {Kind::open, m}; }
    static SQLiteError prepare(const QString& m) { return {Kind::prepare, m}; }
    static SQLiteError bind(const QString& m) { return {Kind::bind, m}; }
    static SQLiteError step(const QString& m) { return {Kind::step, m}; }

    Kind kind() const { return m_kind; }
    const QString& message() const { return m_message; }
    // "SQLite prepare: database not open"
    QString errorDescription() const;
    // The form written into log lines: prepare("database not open")
    QString printed() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    Kind m_kind;
    QString m_message;
    std::string m_what;
};

// A thin synchronous wrapper around one SQLite connection. Every statement is
// prepared, bound, stepped and finalized within one call; nothing is cached.
class SQLiteDatabase final
{
public:
    SQLiteDatabase();
    ~SQLiteDatabase();
    SQLiteDatabase(const SQLiteDatabase&) = delete;
    SQLiteDatabase& operator=(const SQLiteDatabase&) = delete;

    // Creates the file's folder when nothing exists there (mode 0700: the
    // database holds personal data), opens the connection and switches it to
    // WAL with foreign keys on. Throws FileError for the folder, SQLiteError
    // otherwise; a failed pragma leaves the connection open.
    void open(const QString& filePath);
    bool isOpen() const { return m_db != nullptr; }

    // For statements that produce no rows; returns the number of rows changed.
    std::int64_t execute(const QString& sql, const QList<SQLiteValue>& parameters = {});
    // The rows in the order SQLite delivers them. A step that fails throws.
    QList<SQLiteRow> query(const QString& sql, const QList<SQLiteValue>& parameters = {});

private:
    struct ConnectionCloser
    {
        void operator()(sqlite3* db) const;
    };
    class Statement;

    Statement prepare(const QString& sql);
    void bind(Statement& statement, const QList<SQLiteValue>& parameters);
    QString errorMessage() const;

    std::unique_ptr<sqlite3, ConnectionCloser> m_db;
};

#pragma once

#include <exception>
#include <string>

#include <QByteArray>
#include <QString>

// A file-system failure as the platform reports it: the operation, the path
// and the errno text. It passes through callers unchanged.
class FileError : public std::exception
{
public:
    FileError(QString operation, QString path, int code);

    const QString& operation() const { return m_operation; }
    const QString& path() const { return m_path; }
    int code() const { return m_code; }
    // The printed form written into log lines: createDirectory("/a/b"): Not a directory (errno 20)
    QString printed() const;
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    QString m_operation;
    QString m_path;
    int m_code;
    std::string m_what;
};

namespace FileSystem {

// True when anything (file, folder, or a link to one) exists at the path.
bool exists(const QString& path);
bool exists(const QByteArray& nativePath);

// True when the path, given as the file system's bytes, is a folder (or a link to one).
bool isDirectory(const QByteArray& nativePath);

// Creates the folder and every missing parent with the given mode (umask still
// applies). A folder that already exists is left as it is. Throws FileError.
void createDirectories(const QString& path, unsigned mode);

// Makes the file readable and writable by its owner only: narrowed to mode
// 0600 when it exists; when missing, created empty with that mode if asked,
// else left missing. Links are not followed. Throws FileError.
enum class Creation { createIfMissing, onlyIfPresent };
void makePrivateFile(const QByteArray& nativePath, Creation creation);

} // namespace FileSystem

#pragma once

#include <functional>

#include <QByteArray>
#include <QString>

// A recursive walk of a local folder by the bytes of its paths, so that no
// file name is lost to text decoding. Hidden entries (names starting with a
// dot) and everything below hidden folders are skipped; symbolic links are
// never followed into folders, so a link loop cannot trap the walk.
namespace FolderWalk {

// Called for each file found: its full path and its name as text.
using Visitor = std::function<void(const QByteArray& path, const QString& name)>;

// Visits every regular file of the tree below root (and every symbolic link
// that points at a regular file), depth first. Folders that cannot be read
// are skipped. Returns false when root itself cannot be opened as a folder.
bool files(const QByteArray& root, const Visitor& visit);

} // namespace FolderWalk

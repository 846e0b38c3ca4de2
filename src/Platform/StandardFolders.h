#pragma once

#include <optional>

#include <QString>

// The user's standard folders as the desktop names them (XDG).
namespace StandardFolders {

// The user's Pictures folder; none when the system names none.
std::optional<QString> pictures();

// A folder below the user's runtime folder that only the user can enter, for
// short-lived files that must not be seen by others. Created (0700) when
// missing. Throws FileError when there is no runtime folder or it cannot be made.
QString privateTemporary();

} // namespace StandardFolders

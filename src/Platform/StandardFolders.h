#pragma once

#include <optional>

#include <QString>

// The user's standard folders as the desktop names them (XDG).
namespace StandardFolders {

// The user's Pictures folder; none when the system names none.
std::optional<QString> pictures();

// The user's runtime folder, for sockets and short-lived files: the desktop's
// one ($XDG_RUNTIME_DIR) when it is usable, else a folder of the user's own in
// the temporary folder ("tavrelplayer-<uid>", made 0700 when missing). Usable
// means an absolute path to a real folder (not a link) that the user owns and
// only the user can enter (mode 0700). None when neither folder is usable:
// a shared folder is never handed out in its place.
std::optional<QString> runtime();

// A folder below the runtime folder that only the user can enter, for
// short-lived files that must not be seen by others. Created (0700) when
// missing. Throws FileError when there is no runtime folder or it cannot be made.
QString privateTemporary();

} // namespace StandardFolders

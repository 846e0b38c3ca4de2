#pragma once

#include <QUrl>

// Shows a local file in the desktop's file manager: a window on its folder
// with the file selected. Asks the file manager over the session bus
// (org.freedesktop.FileManager1.ShowItems); where no file manager offers
// that, the folder is opened as the desktop opens folders. Returns at once;
// nothing is reported to the caller.
namespace FileReveal {

// How long the file manager has to answer before the request is given up.
inline constexpr int kTimeoutMs = 1000;

void reveal(const QUrl& fileUrl);

} // namespace FileReveal

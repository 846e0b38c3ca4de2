#pragma once

// Points HOME and the XDG folders of this process, and of the processes it
// starts, at a fresh temporary tree, so that a benchmark neither reads nor
// writes the user's settings, history or caches. Make one before anything
// asks QStandardPaths for a folder.

#include <cstdio>
#include <cstdlib>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>

class PrivateFolders
{
public:
    PrivateFolders()
    {
        if (!m_root.isValid()) {
            std::fprintf(stderr, "cannot make a temporary folder\n");
            std::exit(1);
        }
        const QDir root(m_root.path());
        const struct
        {
            const char* variable;
            const char* folder;
        } folders[] = {{"HOME", "home"},           {"XDG_CONFIG_HOME", "config"}, {"XDG_DATA_HOME", "data"},
                       {"XDG_CACHE_HOME", "cache"}, {"XDG_STATE_HOME", "state"},   {"XDG_RUNTIME_DIR", "runtime"}};
        for (const auto& f : folders) {
            const QString path = root.absoluteFilePath(QLatin1String(f.folder));
            // The runtime folder must be private to the user, or Qt refuses it.
            if (!root.mkpath(path) || ::chmod(QFile::encodeName(path).constData(), 0700) != 0) {
                std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
                std::exit(1);
            }
            qputenv(f.variable, QFile::encodeName(path));
        }
    }

    QString path() const { return m_root.path(); }

private:
    QTemporaryDir m_root;
};

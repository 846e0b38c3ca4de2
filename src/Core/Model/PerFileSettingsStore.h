#pragma once

#include <QHash>
#include <QString>
#include <QUrl>

#include "Core/Model/PerFileSettings.h"
#include "Infrastructure/Persistence/WriteFailureLog.h"

// Every remembered file's settings, in memory and in the table
// per_file_settings, keyed by the file's plain path. Restoring reads only the
// memory; saving changes memory first, then runs one statement whose failure
// is logged once per kind.
class PerFileSettingsStore final
{
public:
    // The key of a file: its plain path, not its URL.
    static QString key(const QUrl& url);

    const QHash<QString, PerFileSettings>& cache() const { return m_cache; }
    const PerFileSettings* find(const QUrl& url) const;

    // Reads every row; rows that do not decode are skipped. Silent when the
    // database is not open.
    void loadAll();

    // Settings that are all defaults remove the file's entry and row.
    void save(const PerFileSettings& settings, const QUrl& url);

private:
    QHash<QString, PerFileSettings> m_cache;
    WriteFailureLog m_failures{"PerFileSettingsStore"};
};

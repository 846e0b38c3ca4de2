/*
 * Drops an error whose printed text, kind plus message, was logged before; the same message under
 * another kind gets its own line.
 */
#include "Infrastructure/Persistence/WriteFailureLog.h"

#include "Infrastructure/Persistence/DatabaseManager.h"
#include "Platform/Log.h"

void WriteFailureLog::report(const SQLiteError& error)
{
    if (!DatabaseManager::shared().db().isOpen())
        return;
    const QString printed = error.printed();
    if (m_reported.contains(printed))
        return;
    m_reported.insert(printed);
    Log::line(m_component, "write failed: " + printed.toStdString());
}

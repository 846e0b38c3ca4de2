#pragma once

#include <string>

#include <QSet>
#include <QString>

#include "Infrastructure/Persistence/SQLiteDatabase.h"

// Tells of failed writes of one store, one line per kind of failure: a full
// disk or a read-only database fails every later write the same way, and one
// line says so. A database that never opened is left unsaid here, since its
// setup has already reported why.
class WriteFailureLog final
{
public:
    explicit WriteFailureLog(std::string component) : m_component(std::move(component)) {}

    // "[Component] write failed: step("database or disk is full")", the first
    // time this failure comes.
    void report(const SQLiteError& error);

private:
    std::string m_component;
    QSet<QString> m_reported;
};

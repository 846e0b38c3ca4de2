/*
 * Carries a failed mpv call to its catcher as an exception of one of two kinds, built through the
 * two factories because the constructor is private.
 */
#pragma once

#include <exception>
#include <string>

#include <QString>

// The decoder's error; its description is what the user sees.
class MPVError : public std::exception
{
public:
    enum class Kind { CommandFailed, NotInitialized };

    static MPVError commandFailed(const QString& mpvText) { return MPVError(Kind::CommandFailed, mpvText); }
    static MPVError notInitialized() { return MPVError(Kind::NotInitialized, {}); }

    Kind kind() const { return m_kind; }
    QString mpvText() const { return m_mpvText; }

    QString description() const
    {
        return m_kind == Kind::NotInitialized ? QStringLiteral("mpv not initialized")
                                              : QStringLiteral("mpv command failed: ") + m_mpvText;
    }
    const char* what() const noexcept override { return m_what.c_str(); }

private:
    MPVError(Kind kind, QString text) : m_kind(kind), m_mpvText(std::move(text)), m_what(description().toStdString()) {}

    Kind m_kind;
    QString m_mpvText;
    // Declared last because members initialize in declaration order and description() reads the
    // two above; it also keeps alive the bytes what() points to.
    std::string m_what;
};

/*
 * Turns the engine's playback history into menu rows and passes a chosen row's URL back to the
 * engine. The engine is held weakly, so without it the menu offers just its placeholder and
 * opening does nothing.
 */
#include "TavrelPlayerApp/RecentFilesMenu.h"

#include <QVariantMap>

#include "Core/Engine/PlaybackEngine.h"

RecentFilesMenu::RecentFilesMenu(PlaybackEngine* engine, QObject* parent) : QObject(parent), m_engine(engine) {}

QVariantList RecentFilesMenu::entries() const
{
    QVariantList rows;
    if (m_engine) {
        for (const PlaybackRecord& record : m_engine->history()->recentRecords(kLimit)) {
            rows << QVariantMap{{QStringLiteral("title"), record.title},
                                {QStringLiteral("url"), record.videoURL},
                                {QStringLiteral("enabled"), true}};
        }
    }
    if (rows.isEmpty()) {
        rows << QVariantMap{{QStringLiteral("title"), QStringLiteral("No Recent Files")},
                            {QStringLiteral("url"), QUrl()},
                            {QStringLiteral("enabled"), false}};
    }
    return rows;
}

void RecentFilesMenu::open(const QUrl& url)
{
    // The placeholder's empty QUrl is invalid and stops here, as does a remote URL such as an http
    // one.
    if (!m_engine || !url.isValid() || !url.isLocalFile())
        return;
    m_engine->load(url);
}

/*
 * Supplies the shortcut guide's content and column widths. A constant table holds the keys in
 * symbol form; categories splits each entry into caps, translates them to Linux key names and
 * packs the result into nested maps. The widths are computed separately, from cap widths the
 * caller has measured.
 */
#include "UI/Player/ShortcutGuideModel.h"

#include <algorithm>

#include <QVariantMap>

#include "Platform/KeyCodes.h"

namespace {

struct Row
{
    // One string for the whole row; spaces separate the caps drawn for it.
    const char16_t* key;
    const char16_t* label;
};

struct Category
{
    const char16_t* title;
    const char16_t* icon;
    // The list's backing array lives as long as kCategories because it is initialised in place; a
    // list assigned later would dangle.
    std::initializer_list<Row> rows;
};

const Category kCategories[] = {
    {u"Playback", u"play.fill",
     {{u"Space", u"Play / Pause"},
      {u"\u2190  \u2192", u"Seek \u00B15s"},
      {u"\u21E7\u2190  \u21E7\u2192", u"Seek \u00B130s"},
      {u",  .", u"Frame Step"}}},
    {u"Volume", u"speaker.wave.2.fill",
     {{u"\u2191  \u2193", u"Volume Up / Down"}, {u"Scroll", u"Volume (Mouse Wheel)"}, {u"M", u"Toggle Mute"}}},
    {u"Navigation", u"list.bullet", {{u"N", u"Next Track"}, {u"P", u"Previous Track"}, {u"\u2318O", u"Open File"}}},
    {u"Loop & Bookmark", u"repeat",
     {{u"[", u"Set Loop A"},
      {u"]", u"Set Loop B"},
      {u"\\", u"Clear Loop"},
      {u"B", u"Add Bookmark"},
      {u"\u21E7B", u"Next Bookmark"},
      {u"\u2325B", u"Previous Bookmark"}}},
    {u"View", u"rectangle.expand.vertical",
     {{u"Return", u"Toggle Full Screen"},
      {u"\u2318P", u"Picture in Picture"},
      {u"\u2318K", u"Rotate Video"},
      {u"S", u"Take Screenshot"},
      {u"R", u"Cycle Speed"}}},
    {u"Tracks", u"captions.bubble", {{u"J", u"Cycle Subtitle"}, {u"\u21E7J", u"Cycle Audio"}}},
    {u"Sidebar", u"sidebar.right",
     {{u"\u23181", u"Playlist"},
      {u"\u23182", u"Filters"},
      {u"\u23183", u"Info"},
      {u"\u23184", u"Bookmarks"},
      {u"\u23185", u"Tracks"},
      {u"Esc", u"Close Sidebar"}}},
    {u"Audio Sync", u"waveform.badge.plus",
     {{u"^]", u"Delay +0.1s"}, {u"^[", u"Delay \u22120.1s"}, {u"^\\", u"Reset Delay"}}},
};

} // namespace

QStringList ShortcutGuideModel::parseKeys(const QString& keyText)
{
    // Skipping empty parts lets the table use double spaces: two arrows with two spaces between
    // give two caps. Text with no piece left is returned whole, so the result has at least one
    // entry.
    const QStringList pieces = keyText.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return pieces.isEmpty() ? QStringList{keyText} : pieces;
}

QList<double> ShortcutGuideModel::keyFrameWidths(const QList<double>& widestCaps, int columns)
{
    // Also keeps the modulo below from dividing by zero.
    if (columns < 1)
        return {};
    QList<double> widths(columns, kKeyFrameWidth);
    for (qsizetype i = 0; i < widestCaps.size(); ++i) {
        // Entries fill the columns row by row: with 3 columns, entries 0, 3 and 6 share the first.
        // Each column takes its widest cap plus the gap, but never less than kKeyFrameWidth.
        double& width = widths[i % columns];
        width = std::max(width, widestCaps[i] + kKeyLabelGap);
    }
    return widths;
}

QVariantList ShortcutGuideModel::categories()
{
    QVariantList out;
    for (const Category& category : kCategories) {
        QVariantList items;
        for (const Row& row : category.rows) {
            QStringList caps;
            // Translated cap by cap, so a combination such as ⌘O stays one cap, Ctrl+O.
            for (const QString& cap : parseKeys(QString::fromUtf16(row.key)))
                caps << KeyCodes::linuxKeyText(cap);
            items << QVariantMap{{QStringLiteral("keys"), caps},
                                 {QStringLiteral("label"), QString::fromUtf16(row.label)}};
        }
        out << QVariantMap{{QStringLiteral("title"), QString::fromUtf16(category.title)},
                           {QStringLiteral("icon"), QString::fromUtf16(category.icon)},
                           {QStringLiteral("items"), items}};
    }
    return out;
}

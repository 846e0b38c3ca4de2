#pragma once

#include <QCollator>
#include <QString>

// The order in which a file manager lists names: letter case ignored, runs of
// digits compared by their value ("ep2" before "ep10"), the rest by the user's
// locale. Names that still tie go by fewer leading zeros, then lower case
// first, then code points, so that only identical names compare equal.
class FileNameOrder
{
public:
    FileNameOrder();

    // Negative, zero or positive as a sorts before, with or after b.
    int compare(const QString& a, const QString& b) const;
    bool operator()(const QString& a, const QString& b) const { return compare(a, b) < 0; }

    // For sorting many names: sortKey(a).compare(sortKey(b)), and when that
    // is 0, compareTies(a, b), gives the same result as compare(a, b).
    QCollatorSortKey sortKey(const QString& name) const { return m_collator.sortKey(name); }
    static int compareTies(const QString& a, const QString& b);

    // The locale whose collation is used: the user's, or en_US under the C
    // locale, whose collation has no numeric mode.
    static QLocale collationLocale();

private:
    QCollator m_collator;
};

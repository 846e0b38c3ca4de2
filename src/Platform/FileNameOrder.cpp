/*
 * Orders names in stages, each consulted only when the one before it ties: the collator, the
 * number of leading zeros, letter case, then plain code units. A comparison runs them all, while
 * the stages after the collator need no instance, so a caller sorting by precomputed keys can add
 * them itself. The collator is set up once, in the constructor.
 */
#include "Platform/FileNameOrder.h"

namespace {

// Adds up the zeros that open each digit run over the whole name: "a01b002" gives 3, "100" gives 0
// and "00" gives 2.
int leadingZeros(const QString& s)
{
    int zeros = 0;
    bool atRunStart = true;
    for (const QChar c : s) {
        if (c.isDigit()) {
            if (atRunStart && c == QLatin1Char('0'))
                ++zeros;
            else
                atRunStart = false;
        } else {
            atRunStart = true;
        }
    }
    return zeros;
}

// Compares letter by letter, case folded first and lower case before upper
// case where only the case differs.
int compareLowerCaseFirst(const QString& a, const QString& b)
{
    const qsizetype n = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < n; ++i) {
        const QChar x = a.at(i);
        const QChar y = b.at(i);
        if (x == y)
            continue;
        const char16_t fx = x.toCaseFolded().unicode();
        const char16_t fy = y.toCaseFolded().unicode();
        if (fx != fy)
            return fx < fy ? -1 : 1;
        const bool ux = x.isUpper();
        const bool uy = y.isUpper();
        if (ux != uy)
            return ux ? 1 : -1;
    }
    return 0;
}

} // namespace

QLocale FileNameOrder::collationLocale()
{
    // A default-constructed QLocale is the application's default, which is the system's unless
    // QLocale::setDefault replaced it.
    const QLocale system;
    if (system.language() == QLocale::C)
        return QLocale(QLocale::English, QLocale::UnitedStates);
    return system;
}

FileNameOrder::FileNameOrder() : m_collator(collationLocale())
{
    m_collator.setCaseSensitivity(Qt::CaseInsensitive);
    m_collator.setNumericMode(true);
    m_collator.setIgnorePunctuation(false);
}

int FileNameOrder::compare(const QString& a, const QString& b) const
{
    if (const int c = m_collator.compare(a, b))
        return c < 0 ? -1 : 1;
    return compareTies(a, b);
}

int FileNameOrder::compareTies(const QString& a, const QString& b)
{
    const int za = leadingZeros(a);
    const int zb = leadingZeros(b);
    if (za != zb)
        return za < zb ? -1 : 1;
    if (const int c = compareLowerCaseFirst(a, b))
        return c;
    // Still needed when one name is a prefix of the other, which compareLowerCaseFirst reports as
    // 0.
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

#pragma once

#include <QString>

// The first `limit` UTF-16 units of a text at most, cut before a character
// that would be split (a surrogate pair stays whole or goes whole).
inline QString textWithin(const QString& text, qsizetype limit)
{
    if (limit < 0)
        limit = 0;
    if (text.size() <= limit)
        return text;
    qsizetype end = limit;
    if (end > 0 && text.at(end - 1).isHighSurrogate())
        --end;
    return text.left(end);
}

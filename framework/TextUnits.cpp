#include "TextUnits.h"

#include <QTextBoundaryFinder>

namespace {
QString none(int* start, int* end)
{
    *start = *end = -1;
    return {};
}

// The boundaries of the finder's kind around offset (0 <= offset < length).
void around(QTextBoundaryFinder::BoundaryType kind, const QString& text, int offset, int* start, int* end)
{
    QTextBoundaryFinder finder(kind, text);
    finder.setPosition(offset);
    qsizetype from = finder.isAtBoundary() ? offset : finder.toPreviousBoundary();
    finder.setPosition(offset);
    qsizetype to = finder.toNextBoundary();
    *start = from < 0 ? 0 : int(from);
    *end = to < 0 ? int(text.size()) : int(to);
}
}

QString _TextAtOffset(const QString& text, int offset, QAccessible::TextBoundaryType type, int* start, int* end)
{
    const int length = int(text.size());
    if (offset < 0 || offset > length)
        return none(start, end);
    switch (type) {
    case QAccessible::NoBoundary:
        *start = 0;
        *end = length;
        return text;
    case QAccessible::LineBoundary:
    case QAccessible::ParagraphBoundary: {
        // A paragraph ends with its line break, as the standard editor reports it.
        const qsizetype from = offset == 0 ? 0 : text.lastIndexOf(u'\n', offset - 1) + 1;
        const qsizetype to = text.indexOf(u'\n', offset);
        *start = int(from);
        *end = to < 0 ? length : int(to) + 1;
        if (offset == length && from == length)
            *end = length;
        break;
    }
    case QAccessible::CharBoundary:
    case QAccessible::WordBoundary:
    case QAccessible::SentenceBoundary:
        if (offset == length) {
            *start = *end = length;
            return {};
        }
        around(type == QAccessible::CharBoundary     ? QTextBoundaryFinder::Grapheme
                   : type == QAccessible::WordBoundary ? QTextBoundaryFinder::Word
                                                       : QTextBoundaryFinder::Sentence,
               text, offset, start, end);
        break;
    }
    return text.mid(*start, *end - *start);
}

QString _TextBeforeOffset(const QString& text, int offset, QAccessible::TextBoundaryType type, int* start, int* end)
{
    int from = 0, to = 0;
    _TextAtOffset(text, offset, type, &from, &to);
    if (from <= 0)
        return none(start, end);
    return _TextAtOffset(text, from - 1, type, start, end);
}

QString _TextAfterOffset(const QString& text, int offset, QAccessible::TextBoundaryType type, int* start, int* end)
{
    int from = 0, to = 0;
    _TextAtOffset(text, offset, type, &from, &to);
    if (from < 0 || to >= text.size())
        return none(start, end);
    return _TextAtOffset(text, to, type, start, end);
}

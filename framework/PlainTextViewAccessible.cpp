// What a screen reader reads of the plain-text view: an editable text whose text, caret
// and selection it can read and change.
#include "PlainTextView.h"
#include "TextBoundaries.h"
#include "TextUnits.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

// Whether the first strongly directed character of the line is right-to-left, which is
// how Qt's text documents give a line with no direction of its own one.
bool startsRightToLeft(QStringView line)
{
    for (qsizetype i = 0; i < line.size(); ++i) {
        char32_t c = line[i].unicode();
        if (line[i].isHighSurrogate() && i + 1 < line.size() && line[i + 1].isLowSurrogate())
            c = QChar::surrogateToUcs4(line[i], line[i + 1]), ++i;
        switch (QChar::direction(c)) {
        case QChar::DirL:
            return false;
        case QChar::DirR:
        case QChar::DirAL:
            return true;
        default:
            break;
        }
    }
    return false;
}

// A run of plain text in this font, in the terms and order Qt's text widgets use
// (IAccessible2 text attributes).
QString fontAttributes(const QFont& font, bool rightToLeft)
{
    QString a;
    QString family = font.family();
    if (!family.isEmpty()) {
        for (const char* special : {"\\", ":", ",", "=", ";", "\""})
            family.replace(QLatin1String(special), QLatin1String("\\") + QLatin1String(special));
        a += "font-family:\"" + family + "\";";
    }
    if (const int size = font.pointSize())
        a += QStringLiteral("font-size:%1pt;").arg(size);
    a += font.weight() > QFont::Normal ? "font-weight:bold;" : "font-weight:normal;";
    a += font.style() == QFont::StyleItalic    ? "font-style:italic;"
         : font.style() == QFont::StyleOblique ? "font-style:oblique;"
                                               : "font-style:normal;";
    if (font.underline())
        a += "text-underline-style:solid;text-underline-type:single;";
    if (rightToLeft)
        a += "writing-mode:rl;";
    a += "text-position:baseline;text-align:left;";
    return a;
}

class AccessibleTextView : public QAccessibleWidget,
                           public QAccessibleTextInterface,
                           public QAccessibleEditableTextInterface {
public:
    explicit AccessibleTextView(PlainTextView* v) : QAccessibleWidget(v, QAccessible::EditableText) {}

    PlainTextView* view() const { return static_cast<PlainTextView*>(widget()); }

    void* interface_cast(QAccessible::InterfaceType t) override
    {
        if (t == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (t == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(t);
    }

    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.multiLine = true;
        s.selectableText = true;
        s.editable = !view()->isReadOnly();
        s.readOnly = view()->isReadOnly();
        return s;
    }

    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return view()->text();
        return QAccessibleWidget::text(t);
    }

    // Selection: one at most.
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index != 0 || !view()->hasSelection())
            return;
        *start = accessibleOffset(qMin(view()->cursorPosition(), view()->anchorPosition()));
        *end = accessibleOffset(qMax(view()->cursorPosition(), view()->anchorPosition()));
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            view()->setCursorPosition(view()->cursorPosition());
    }
    void setSelection(int index, int start, int end) override
    {
        if (index != 0)
            return;
        view()->setCursorPosition(start);
        view()->setCursorPosition(end, true);
    }

    int cursorPosition() const override { return accessibleOffset(view()->cursorPosition()); }
    void setCursorPosition(int pos) override { view()->setCursorPosition(pos); }

    QString text(int start, int end) const override
    {
        const QString& t = view()->text();
        start = qBound(0, start, accessibleOffset(t.size()));
        end = qBound(start, end, accessibleOffset(t.size()));
        return t.mid(start, end - start);
    }
    int characterCount() const override { return accessibleOffset(view()->text().size()); }

    // Where the character is, shown or not, in screen coordinates; the end of the text
    // has the caret's place there.
    QRect characterRect(int offset) const override
    {
        const QRect r = view()->characterRect(offset);
        return r.isEmpty() ? QRect() : QRect(view()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    // The character under the point; -1 outside the view.
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint p = view()->viewport()->mapFromGlobal(point);
        const qsizetype pos = view()->positionAt(p);
        // The view answers the nearest caret place, which is after a character for a point
        // on its right half.
        if (pos > 0 && !view()->characterRect(pos).contains(p)) {
            const auto previous = TextBoundaries::before(TextBoundaries::Unit::Character, view()->text(), pos);
            if (previous && view()->characterRect(previous->from).contains(p))
                return accessibleOffset(previous->from);
        }
        return pos < 0 ? -1 : accessibleOffset(pos);
    }
    void scrollToSubstring(int start, int) override { view()->ensureVisible(start); }
    // The view's font, as Qt's own text widgets describe plain text: one run per line, and
    // one for the line break after it. -1 and the end of the text ask about the last
    // character, -2 about the caret's.
    QString attributes(int offset, int* start, int* end) const override
    {
        if (offset == -2)
            offset = cursorPosition();
        const int count = characterCount();
        if (offset == -1 || offset == count)
            offset = count - 1;
        if (offset < 0 || offset > count) {
            *start = *end = -1;
            return QString();
        }
        const QStringView t = view()->text();
        const qsizetype lineStart = t.first(offset).lastIndexOf(u'\n') + 1;
        qsizetype lineEnd = t.indexOf(u'\n', offset);
        if (lineEnd < 0)
            lineEnd = t.size();
        if (offset == lineEnd) {
            *start = offset;
            *end = offset + 1;
        } else {
            *start = accessibleOffset(lineStart);
            *end = accessibleOffset(lineEnd);
        }
        return fontAttributes(view()->font(), startsRightToLeft(t.sliced(lineStart, lineEnd - lineStart)));
    }

    // Lines are the rows shown; the other units as Qt's own text widgets answer, with an
    // offset outside the text meaning the caret, as there.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return _TextAtOffset(view()->text(), resolved(offset), type, start, end, rows());
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return _TextBeforeOffset(view()->text(), resolved(offset), type, start, end, rows());
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return _TextAfterOffset(view()->text(), resolved(offset), type, start, end, rows());
    }

    void deleteText(int start, int end) override { view()->replace(start, end, QString()); }
    void insertText(int offset, const QString& text) override { view()->replace(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override { view()->replace(start, end, text); }

private:
    qsizetype resolved(int offset) const
    {
        return offset < 0 || offset > view()->text().size() ? view()->cursorPosition() : offset;
    }
    _RowAt rows() const
    {
        return [v = view()](qsizetype pos, qsizetype* from, qsizetype* to) { v->rowBounds(pos, from, to); };
    }
};

QAccessibleInterface* accessibleFactory(const QString&, QObject* object)
{
    if (auto* v = qobject_cast<PlainTextView*>(object))
        return new AccessibleTextView(v);
    return nullptr;
}

} // namespace

void _InstallPlainTextViewAccessibility()
{
    static const bool installed = [] {
        QAccessible::installFactory(accessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

// What a screen reader reads of the plain-text view: an editable text whose text, caret
// and selection it can read and change.
#include "PlainTextView.h"
#include "TextUnits.h"

#include <QAccessible>
#include <QAccessibleWidget>

namespace {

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
        const TextBuffer& b = view()->buffer();
        start = qBound(0, start, accessibleOffset(b.size()));
        end = qBound(start, end, accessibleOffset(b.size()));
        return b.mid(start, end - start);
    }
    int characterCount() const override { return accessibleOffset(view()->buffer().size()); }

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
            int from = -1, to = -1;
            textBeforeOffset(accessibleOffset(pos), QAccessible::CharBoundary, &from, &to);
            if (from >= 0 && view()->characterRect(from).contains(p))
                return from;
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
        const TextBuffer& b = view()->buffer();
        const qsizetype line = b.lineOf(offset);
        if (offset == b.lineEnd(line)) {
            *start = offset;
            *end = offset + 1;
        } else {
            *start = accessibleOffset(b.lineStart(line));
            *end = accessibleOffset(b.lineEnd(line));
        }
        return fontAttributes(view()->font(), b.isRightToLeft(line));
    }

    // Lines are the rows shown; the other units as Qt's own text widgets answer, with an
    // offset outside the text meaning the caret, as there.
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return unitNear(_TextAtOffset, Side::At, offset, type, start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return unitNear(_TextBeforeOffset, Side::Before, offset, type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return unitNear(_TextAfterOffset, Side::After, offset, type, start, end);
    }

    void deleteText(int start, int end) override { view()->replace(start, end, QString()); }
    void insertText(int offset, const QString& text) override { view()->replace(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override { view()->replace(start, end, text); }

private:
    enum class Side { At, Before, After };

    using UnitQuestion = QString (*)(const QString&, qsizetype, QAccessible::TextBoundaryType, int*, int*,
                                     const _RowAt&);
    QString unitNear(UnitQuestion question, Side side, int offset, QAccessible::TextBoundaryType type, int* start,
                     int* end) const
    {
        // The whole text is one unit, with nothing before or after it.
        if (type == QAccessible::NoBoundary) {
            if (side == Side::At)
                return question(view()->text(), resolved(offset), type, start, end, {});
            *start = *end = -1;
            return QString();
        }
        return near(resolved(offset), side, start, end,
                    [&](const QString& t, qsizetype at, const _RowAt& rows, int* s, int* e) {
                        return question(t, at, type, s, e, rows);
                    });
    }

    qsizetype resolved(int offset) const
    {
        return offset < 0 || offset > view()->buffer().size() ? view()->cursorPosition() : offset;
    }

    // Asks about pos in a window of the text around it, grown until the answer, and the
    // stretch it looked through, lie well inside the window: every answer reads only the
    // text near pos, so such an answer is the one the whole text gives, and a question
    // costs what is near pos, not an edit's distance from it. `ask` takes the window, pos
    // in it and the rows shown in it, and answers [*s, *e) in the window.
    template <typename Ask>
    QString near(qsizetype pos, Side side, int* start, int* end, Ask ask) const
    {
        constexpr qsizetype kMargin = 2048;
        const TextBuffer& b = view()->buffer();
        const qsizetype size = b.size();
        for (qsizetype reach = 4 * kMargin;; reach *= 4) {
            const qsizetype from = qMax<qsizetype>(0, pos - reach), to = qMin(size, pos + reach);
            QString scratch;
            const QStringView w = b.window(from, to, scratch);
            // Lent, not copied: the window lives until the next edit, and the answer is
            // copied out before.
            const QString t = QString::fromRawData(w.data(), w.size());
            int s = -1, e = -1;
            const QString answer = ask(t, pos - from, rows(from, w.size()), &s, &e);
            qsizetype low = pos, high = pos;
            if (s >= 0) {
                low = qMin(low, from + s);
                high = qMax(high, from + e);
            } else if (side == Side::Before) {
                low = 0;  // nothing before pos: true only if the window reaches the start
            } else if (side == Side::After) {
                high = size;
            }
            const bool inside = (from == 0 || low - from >= kMargin) && (to == size || to - high >= kMargin);
            if (inside || (from == 0 && to == size)) {
                *start = s < 0 ? -1 : accessibleOffset(from + s);
                *end = s < 0 ? -1 : accessibleOffset(from + e);
                return QString(answer.constData(), answer.size());
            }
        }
    }
    // The rows shown, in a window of the text that starts at `start`, clipped to it.
    _RowAt rows(qsizetype start, qsizetype size) const
    {
        return [v = view(), start, size](qsizetype pos, qsizetype* from, qsizetype* to) {
            v->rowBounds(start + pos, from, to);
            *from = qBound<qsizetype>(0, *from - start, size);
            *to = qBound<qsizetype>(0, *to - start, size);
        };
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

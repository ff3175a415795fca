#include "Controls.h"

#include "ProgramCall.h"
#include "TextUnits.h"
#include "Window.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QCheckBox>
#include <QCoreApplication>
#include <QGroupBox>
#include <QMouseEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QStyleOptionButton>
#include <QStylePainter>
#include <QValidator>

namespace {
void setTextColor(QWidget* w, Color c) { _SetPaletteColor(w, {QPalette::WindowText, QPalette::Text}, c); }

Qt::Alignment alignment(Int32 a)
{
    switch (a) {
    case 2: return Qt::AlignHCenter | Qt::AlignVCenter;
    case 3: return Qt::AlignRight | Qt::AlignVCenter;
    default: return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

// A label's text keeps to the part of its box that shows inside its parent, and a
// one-line text too long for it ends in an ellipsis instead of being cut off.
class LabelWidget : public QLabel {
public:
    explicit LabelWidget(StaticText* owner) : owner(owner) {}
    StaticText* owner;
    String full;

    void Refresh()
    {
        const QRect box = geometry();
        const QRect shown = parentWidget() ? box.intersected(parentWidget()->rect()) : box;
        const QMargins margins(0, 0, std::max(0, box.right() - shown.right()),
                               std::max(0, box.bottom() - shown.bottom()));
        if (shown.isValid() && contentsMargins() != margins)
            setContentsMargins(margins);
        if (wordWrap() || full.contains(u'\n'))
            setText(full);
        else
            setText(fontMetrics().elidedText(full, Qt::ElideRight, contentsRect().width()));
    }

protected:
    void resizeEvent(QResizeEvent* e) override
    {
        QLabel::resizeEvent(e);
        Refresh();
    }
    void moveEvent(QMoveEvent* e) override
    {
        QLabel::moveEvent(e);
        Refresh();
    }
    void changeEvent(QEvent* e) override
    {
        QLabel::changeEvent(e);
        if (e->type() == QEvent::FontChange || e->type() == QEvent::ParentChange)
            Refresh();
    }
};

class CanvasWidget : public QWidget {
public:
    explicit CanvasWidget(Canvas* c) : c_(c) {}

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (PicturePtr p = c_->Backdrop()) {
            QPainter painter(this);
            // At 150 % the picture drawn for 2x is scaled down to the screen's pixels.
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(0, 0, p->_ImageFor(devicePixelRatioF()));
        }
    }

private:
    Canvas* c_;
};
}

PushButton::PushButton()
{
    auto* b = new QPushButton;
    _SetWidget(b);
    QObject::connect(b, &QPushButton::clicked, [this] {
        _CallProgram(Action);
    });
}

String PushButton::Caption() const { return static_cast<QPushButton*>(_Widget())->text(); }
void PushButton::SetCaption(const String& c) { static_cast<QPushButton*>(_Widget())->setText(c); }
void PushButton::SetDefault(bool on) { static_cast<QPushButton*>(_Widget())->setDefault(on); }
// Escape anywhere in the button's window presses it, as a dialog's Cancel button.
void PushButton::SetCancel(bool on)
{
    auto* b = static_cast<QPushButton*>(_Widget());
    auto* escape = b->findChild<QShortcut*>(QStringLiteral("cancel"), Qt::FindDirectChildrenOnly);
    if (!on) {
        delete escape;
        return;
    }
    if (escape)
        return;
    escape = new QShortcut(QKeySequence(Qt::Key_Escape), b);
    escape->setObjectName(QStringLiteral("cancel"));
    escape->setContext(Qt::WindowShortcut);
    QObject::connect(escape, &QShortcut::activated, b, &QPushButton::click);
}
void PushButton::Push() { static_cast<QPushButton*>(_Widget())->click(); }

StaticText::StaticText()
{
    _InstallControlAccessibility();
    auto* l = new LabelWidget(this);
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _SetWidget(l);
    l->setFocusPolicy(Qt::NoFocus);
}

QLabel* StaticText::label() const { return static_cast<QLabel*>(_Widget()); }
String StaticText::Text() const { return static_cast<LabelWidget*>(label())->full; }
void StaticText::SetText(const String& t)
{
    // Read out whole, not as the shortened text on screen; named before the new text is
    // announced.
    if (!_HasAccessibleName())
        label()->setAccessibleName(t);
    static_cast<LabelWidget*>(label())->full = t;
    static_cast<LabelWidget*>(label())->Refresh();
}
void StaticText::SetTextColor(Color c)
{
    color_ = c;
    setTextColor(label(), c);
}
void StaticText::SetTextAlign(Int32 a) { label()->setAlignment(alignment(a) | (label()->wordWrap() ? Qt::AlignTop : Qt::Alignment())); }
void StaticText::SetMultiline(bool on)
{
    label()->setWordWrap(on);
    static_cast<LabelWidget*>(label())->Refresh();
    Qt::Alignment a = label()->alignment() & Qt::AlignHorizontal_Mask;
    label()->setAlignment(a | (on ? Qt::AlignTop : Qt::AlignVCenter));
}

namespace {
// A one-line field holds no line break, however the text comes in (typed, pasted,
// dropped or set): each one, CR LF counting as one, becomes a blank.
class OneLineValidator : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override
    {
        if (!input.contains(u'\n') && !input.contains(u'\r'))
            return Acceptable;
        QString out;
        out.reserve(input.size());
        int newPos = pos;
        for (qsizetype i = 0; i < input.size(); ++i) {
            const QChar c = input.at(i);
            if (c == u'\r' && i + 1 < input.size() && input.at(i + 1) == u'\n') {
                if (i + 1 < pos)
                    --newPos;
                ++i;
            }
            out += c == u'\r' || c == u'\n' ? QChar(u' ') : c;
        }
        input = out;
        pos = newPos;
        return Acceptable;
    }
};

// A field is announced by the label just before it on its row, as a form is read; the
// label may belong to another parent (a group box around both). Empty without one.
String nameFromLabel(const TextField& f)
{
    const StaticText* label = _LabelOf(f);
    if (!label)
        return {};
    String name = label->Text().trimmed();
    if (name.endsWith(u':'))
        name.chop(1);
    return name.trimmed();
}

class FieldEdit : public QLineEdit {
public:
    explicit FieldEdit(TextField* owner) : owner(owner) {}
    TextField* owner;
};
}

const StaticText* _LabelOf(const TextField& field)
{
    ::Window* w = field.OwnerWindow();
    if (!w)
        return nullptr;
    const int middle = field.Top() + field.Height() / 2;
    const StaticText* best = nullptr;
    for (::Control* c : w->_Controls()) {
        auto* t = dynamic_cast<StaticText*>(c);
        if (!t || !t->Visible() || t->Text().trimmed().isEmpty())
            continue;
        const int right = t->Left() + t->Width();
        const int gap = field.Left() - right;
        if (gap < -2 || gap > 40 || middle < t->Top() || middle > t->Top() + t->Height())
            continue;
        if (!best || right > best->Left() + best->Width())
            best = t;
    }
    return best;
}

const GroupBox* _GroupOf(const RectControl& control)
{
    ::Window* w = control.OwnerWindow();
    if (!w)
        return nullptr;
    const QRect box(control.Left(), control.Top(), control.Width(), control.Height());
    const GroupBox* best = nullptr;
    for (::Control* c : w->_Controls()) {
        auto* g = dynamic_cast<GroupBox*>(c);
        if (!g || g->Caption().isEmpty() || g->PanelPage() != control.PanelPage()
            || !QRect(g->Left(), g->Top(), g->Width(), g->Height()).contains(box))
            continue;
        // The innermost group that frames it.
        if (!best || best->Width() * best->Height() > g->Width() * g->Height())
            best = g;
    }
    return best;
}

TextField::TextField()
{
    _InstallControlAccessibility();
    auto* e = new FieldEdit(this);
    e->setValidator(new OneLineValidator(e));
    _SetWidget(e);
    QObject::connect(e, &QLineEdit::cursorPositionChanged, [this] {
        _CallProgram(SelChange);
    });
    QObject::connect(e, &QLineEdit::selectionChanged, [this] {
        _CallProgram(SelChange);
    });
    QObject::connect(e, &QLineEdit::textChanged, [this] {
        _CallProgram(TextChange);
    });
}

QLineEdit* TextField::_LineEdit() const { return static_cast<QLineEdit*>(_Widget()); }
String TextField::Text() const { return _LineEdit()->text(); }
void TextField::SetText(const String& t) { _LineEdit()->setText(t); }
void TextField::SetTextColor(Color c)
{
    color_ = c;
    setTextColor(_LineEdit(), c);
}
void TextField::SetBackColor(Color c)
{
    _SetPaletteColor(_LineEdit(), {QPalette::Base}, c);
}
void TextField::SetAlignment(Int32 a) { _LineEdit()->setAlignment(alignment(a)); }
void TextField::SetBorder(bool on) { _LineEdit()->setFrame(on); }
void TextField::SetReadOnly(bool on) { _LineEdit()->setReadOnly(on); }
void TextField::SetPassword(bool on) { _LineEdit()->setEchoMode(on ? QLineEdit::Password : QLineEdit::Normal); }
void TextField::SetLimitText(Int32 n) { _LineEdit()->setMaxLength(n > 0 ? n : 32767 * 1024); }
void TextField::SetCueText(const String& t) { _LineEdit()->setPlaceholderText(t); }

GroupBox::GroupBox()
{
    auto* g = new QGroupBox;
    _SetWidget(g);
    g->setFocusPolicy(Qt::NoFocus);
}
String GroupBox::Caption() const { return static_cast<QGroupBox*>(_Widget())->title(); }
void GroupBox::SetCaption(const String& c) { static_cast<QGroupBox*>(_Widget())->setTitle(c); }

namespace {
// A check box whose caption wraps onto a second line when its box is tall enough;
// a click anywhere on it toggles the box.
class CheckBoxWidget : public QCheckBox {
public:
    String caption;

    void SetCaption(const String& c)
    {
        caption = c;
        // The button's own text names it for assistive tools; it is not drawn, so a "&"
        // stays a character.
        setText(String(c).replace(u'&', QStringLiteral("&&")));
        update();
    }

protected:
    bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }

    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionButton opt;
        initStyleOption(&opt);
        opt.text.clear();
        // The box stands level with the caption's first line.
        const int indicator = style()->pixelMetric(QStyle::PM_IndicatorHeight, &opt, this);
        opt.rect.setHeight(qMin(height(), qMax(indicator, fontMetrics().height())));
        p.drawControl(QStyle::CE_CheckBox, opt);
        QRect text = style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, this);
        text.setBottom(rect().bottom());
        style()->drawItemText(&p, text, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, palette(), isEnabled(),
                              caption, QPalette::WindowText);
    }
};

CheckBoxWidget* checkBoxWidget(QWidget* w) { return static_cast<CheckBoxWidget*>(w); }
}

CheckBox::CheckBox()
{
    auto* w = new CheckBoxWidget;
    _SetWidget(w);
    QObject::connect(w, &QCheckBox::clicked, [this] {
        _CallProgram(Action);
    });
}
String CheckBox::Caption() const { return checkBoxWidget(_Widget())->caption; }
void CheckBox::SetCaption(const String& c) { checkBoxWidget(_Widget())->SetCaption(c); }
bool CheckBox::Value() const { return checkBoxWidget(_Widget())->isChecked(); }
void CheckBox::SetValue(bool on) { checkBoxWidget(_Widget())->setChecked(on); }

RadioButton::RadioButton()
{
    auto* b = new QRadioButton;
    b->setAutoExclusive(true);
    _SetWidget(b);
    QObject::connect(b, &QRadioButton::clicked, [this] {
        _CallProgram(Action);
    });
}
QRadioButton* RadioButton::_Button() const { return static_cast<QRadioButton*>(_Widget()); }
String RadioButton::Caption() const { return _Button()->text(); }
void RadioButton::SetCaption(const String& c) { _Button()->setText(c); }
bool RadioButton::Value() const { return _Button()->isChecked(); }
void RadioButton::SetValue(bool on)
{
    // An exclusive button cannot be unchecked directly; the program may clear them all.
    if (!on && _Button()->isChecked()) {
        _Button()->setAutoExclusive(false);
        _Button()->setChecked(false);
        _Button()->setAutoExclusive(true);
        return;
    }
    _Button()->setChecked(on);
}

Canvas::Canvas()
{
    _SetWidget(new CanvasWidget(this));
    _NameFromHelpTag();
    _Widget()->setFocusPolicy(Qt::NoFocus);
}

void Canvas::SetBackdrop(const PicturePtr& p)
{
    backdrop_ = p;
    _UpdateErase();
    _Widget()->update();
}
void Canvas::SetEraseBackground(bool on)
{
    erase_ = on;
    _UpdateErase();
}
// Where a masked backdrop is transparent the parent shows through (a group box's shade
// included), so the erase is left to the parent's own background.
void Canvas::_UpdateErase() { _Widget()->setAutoFillBackground(erase_ && !(backdrop_ && backdrop_->Mask(false))); }

void Canvas::_DropFiles(const QList<QByteArray>& paths)
{
    if (!DropObject)
        return;
    QList<FolderItemPtr> items;
    for (const QByteArray& p : paths)
        items << ::FolderItem::_FromNativePath(p);
    DragItem item(items);
    DropObject(item, 1);
}

namespace {
QAccessibleInterface* accessibleOf(const RectControl* c)
{
    return c ? QAccessible::queryAccessibleInterface(c->_Widget()) : nullptr;
}

// A label that answers clicks (the program's web links) is a link to assistive tools,
// and their Press clicks it; it stays out of the Tab order like any label. A label that
// names a field says so.
class AccessibleLabel : public QAccessibleWidget {
public:
    explicit AccessibleLabel(LabelWidget* l) : QAccessibleWidget(l, QAccessible::StaticText) {}

    LabelWidget* label() const { return static_cast<LabelWidget*>(widget()); }
    bool clickable() const { return bool(label()->owner->MouseDown); }

    QAccessible::Role role() const override { return clickable() ? QAccessible::Link : QAccessible::StaticText; }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.linked = clickable();
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return label()->full;
        return QAccessibleWidget::text(t);
    }
    QStringList actionNames() const override
    {
        return clickable() && label()->isEnabled() ? QStringList{pressAction()} : QAccessibleWidget::actionNames();
    }
    void doAction(const QString& name) override
    {
        if (name != pressAction() || !clickable() || !label()->isEnabled()) {
            QAccessibleWidget::doAction(name);
            return;
        }
        // A click: the press and release come as the window system's would, after the
        // tool's request has been answered.
        const QPointF at = QRectF(label()->rect()).center();
        const QPointF global = QPointF(label()->mapToGlobal(at.toPoint()));
        QCoreApplication::postEvent(label(), new QMouseEvent(QEvent::MouseButtonPress, at, at, global, Qt::LeftButton,
                                                             Qt::LeftButton, Qt::NoModifier));
        QCoreApplication::postEvent(label(), new QMouseEvent(QEvent::MouseButtonRelease, at, at, global,
                                                             Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        auto rels = QAccessibleWidget::relations(match);
        ::Window* w = label()->owner->OwnerWindow();
        if (!(match & QAccessible::Labelled) || !w)
            return rels;
        for (::Control* c : w->_Controls())
            if (auto* f = dynamic_cast<TextField*>(c); f && _LabelOf(*f) == label()->owner)
                rels.append({accessibleOf(f), QAccessible::Labelled});
        return rels;
    }
};

// A one-line field: its text, caret and selection, and the label on its left and the group
// that frames it as what labels it. Its units of text are answered as the output area's
// are, never by Qt's default answers, which loop for ever at the end of the text.
class AccessibleField : public QAccessibleWidget,
                        public QAccessibleTextInterface,
                        public QAccessibleEditableTextInterface {
public:
    explicit AccessibleField(FieldEdit* e) : QAccessibleWidget(e, QAccessible::EditableText) {}

    FieldEdit* edit() const { return static_cast<FieldEdit*>(widget()); }
    bool readable() const { return edit()->echoMode() == QLineEdit::Normal; }
    // What a tool may read: nothing of a password.
    QString shown() const { return readable() ? edit()->text() : QString(); }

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
        s.editable = !edit()->isReadOnly();
        s.readOnly = edit()->isReadOnly();
        s.passwordEdit = !readable();
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return readable() ? edit()->text() : edit()->displayText();
        // Found when asked, so that a field has its label's name from the first time it
        // is announced, before it shows.
        if (t == QAccessible::Name && !edit()->owner->_HasAccessibleName()) {
            const String name = nameFromLabel(*edit()->owner);
            if (!name.isEmpty())
                return name;
        }
        return QAccessibleWidget::text(t);
    }
    void setText(QAccessible::Text t, const QString& text) override
    {
        if (t == QAccessible::Value && !edit()->isReadOnly())
            edit()->setText(text);
        else
            QAccessibleWidget::setText(t, text);
    }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation match) const override
    {
        auto rels = QAccessibleWidget::relations(match);
        if (!(match & QAccessible::Label))
            return rels;
        if (const StaticText* label = _LabelOf(*edit()->owner))
            rels.append({accessibleOf(label), QAccessible::Label});
        // A field drawn inside a group's frame belongs to it, whatever its parent.
        const GroupBox* group = _GroupOf(*edit()->owner);
        if (group && !group->_Widget()->isAncestorOf(edit()))
            rels.append({accessibleOf(group), QAccessible::Label});
        return rels;
    }

    // Text
    QString text(int start, int end) const override
    {
        const QString t = shown();
        start = qBound(0, start, int(t.size()));
        end = qBound(start, end, int(t.size()));
        return t.mid(start, end - start);
    }
    int characterCount() const override { return int(edit()->text().size()); }
    int cursorPosition() const override { return edit()->cursorPosition(); }
    void setCursorPosition(int position) override { edit()->setCursorPosition(position); }
    void selection(int index, int* start, int* end) const override
    {
        *start = *end = 0;
        if (index != 0 || !edit()->hasSelectedText())
            return;
        *start = edit()->selectionStart();
        *end = edit()->selectionEnd();
    }
    int selectionCount() const override { return edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int index) override
    {
        if (index == 0)
            edit()->deselect();
    }
    void setSelection(int index, int start, int end) override
    {
        if (index == 0)
            edit()->setSelection(start, end - start);
    }
    QRect characterRect(int offset) const override
    {
        const QString t = edit()->displayText();
        if (offset < 0 || offset >= t.size())
            return {};
        // Measured from the caret, which already stands where alignment and scrolling put it.
        const QFontMetrics fm(edit()->font());
        const int caret = edit()->cursorPosition();
        const int caretX = edit()->inputMethodQuery(Qt::ImCursorRectangle).toRect().center().x();
        const int x = offset >= caret ? caretX + fm.horizontalAdvance(t.mid(caret, offset - caret))
                                      : caretX - fm.horizontalAdvance(t.mid(offset, caret - offset));
        const int width = fm.horizontalAdvance(t.mid(offset, 1));
        const QRect r(x, (edit()->height() - fm.height()) / 2, width, fm.height());
        return QRect(edit()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override
    {
        const QPoint p = edit()->mapFromGlobal(point);
        return edit()->rect().contains(p) ? edit()->cursorPositionAt(p) : -1;
    }
    void scrollToSubstring(int start, int) override { edit()->setCursorPosition(start); }
    // As QLineEdit: no attributes, and no run around the offset.
    QString attributes(int offset, int* start, int* end) const override
    {
        *start = *end = offset;
        return {};
    }
    QString textAtOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return _TextAtOffset(shown(), atCaret(offset), type, start, end);
    }
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return _TextBeforeOffset(shown(), atCaret(offset), type, start, end);
    }
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType type, int* start, int* end) const override
    {
        return _TextAfterOffset(shown(), atCaret(offset), type, start, end);
    }

    // Editable text: as if typed over, so the one-line rule holds.
    void deleteText(int start, int end) override { replaceText(start, end, QString()); }
    void insertText(int offset, const QString& text) override { replaceText(offset, offset, text); }
    void replaceText(int start, int end, const QString& text) override
    {
        if (edit()->isReadOnly())
            return;
        const QString old = edit()->text();
        start = qBound(0, start, int(old.size()));
        end = qBound(start, end, int(old.size()));
        edit()->setText(old.left(start) + text + old.mid(end));
        edit()->setCursorPosition(int(edit()->text().size() - (old.size() - end)));
    }

private:
    // -2 asks at the caret.
    int atCaret(int offset) const { return offset == -2 ? cursorPosition() : offset; }
};

QAccessibleInterface* controlFactory(const QString&, QObject* object)
{
    if (auto* l = dynamic_cast<LabelWidget*>(object))
        return new AccessibleLabel(l);
    if (auto* e = dynamic_cast<FieldEdit*>(object))
        return new AccessibleField(e);
    return nullptr;
}
}

void _InstallControlAccessibility()
{
    static const bool installed = (QAccessible::installFactory(controlFactory), true);
    Q_UNUSED(installed);
}

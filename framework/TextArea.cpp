#include "TextArea.h"

#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextCursor>
#include <QTimer>

struct TextArea::Impl {
    QPlainTextEdit* edit = nullptr;
    QString pending;  // appended, not yet in the view
    bool flushPending = false;
};

TextArea::TextArea() : d(std::make_unique<Impl>())
{
    d->edit = new QPlainTextEdit;
    d->edit->setLineWrapMode(QPlainTextEdit::NoWrap);
    d->edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    d->edit->setTabChangesFocus(true);
    _SetWidget(d->edit);
    QObject::connect(d->edit, &QPlainTextEdit::textChanged, [this] {
        if (TextChange)
            TextChange();
    });
}

TextArea::~TextArea() = default;

QWidget* TextArea::_Editor() const { return d->edit; }
QList<QWidget*> TextArea::_MouseTargets() const { return {d->edit, d->edit->viewport()}; }

String TextArea::Text() const
{
    const_cast<TextArea*>(this)->_Flush();
    return d->edit->toPlainText();
}

void TextArea::SetText(const String& t)
{
    d->pending.clear();
    d->edit->setPlainText(t);
}

void TextArea::AppendText(const String& t)
{
    d->pending += t;
    if (!d->flushPending) {
        d->flushPending = true;
        QTimer::singleShot(0, d->edit, [this] { _Flush(); });
    }
}

void TextArea::_Flush()
{
    d->flushPending = false;
    if (d->pending.isEmpty())
        return;
    QTextCursor c(d->edit->document());
    c.movePosition(QTextCursor::End);
    c.insertText(d->pending);
    d->pending.clear();
}

void TextArea::SetReadOnly(bool on) { d->edit->setReadOnly(on); }

void TextArea::SetTextColor(Color c)
{
    QPalette p = d->edit->palette();
    p.setColor(QPalette::Text, QColor((c >> 16) & 255, (c >> 8) & 255, c & 255));
    d->edit->setPalette(p);
}

void TextArea::SetBackColor(Color c)
{
    QPalette p = d->edit->palette();
    p.setColor(QPalette::Base, QColor((c >> 16) & 255, (c >> 8) & 255, c & 255));
    d->edit->setPalette(p);
}

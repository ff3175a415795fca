#include "TextArea.h"

#include "PlainTextView.h"

#include <QTimer>

namespace {
constexpr qsizetype kPieceSize = 1 << 18;  // characters
}

struct TextArea::Impl {
    PlainTextView* edit = nullptr;
    QString pending;  // appended, not yet in the view
    bool flushPending = false;
};

TextArea::TextArea() : d(std::make_unique<Impl>())
{
    d->edit = new PlainTextView;
    d->edit->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    d->edit->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    _SetWidget(d->edit);
    QObject::connect(d->edit, &PlainTextView::textChanged, [this] {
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
    // Shared, not copied: reading it every second costs nothing.
    return d->edit->text();
}

void TextArea::SetText(const String& t)
{
    d->pending.clear();
    d->edit->setText(t);
}

void TextArea::AppendText(const String& t)
{
    d->pending += t;
    // Handed on in pieces small enough to stay in the processor's cache: a loop between
    // two yields can append tens of megabytes, which would otherwise be held twice.
    if (d->pending.size() >= kPieceSize) {
        d->edit->appendText(d->pending);
        d->pending.resize(0);
        return;
    }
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
    d->edit->appendText(d->pending);
    // Keeps its capacity: the next batch of a long loop fills it again.
    d->pending.resize(0);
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

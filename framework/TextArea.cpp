#include "TextArea.h"

#include "PlainTextView.h"

#include <QTimer>
#include <cstring>

namespace {
constexpr qsizetype kPieceSize = 1 << 18;  // characters
}

struct TextArea::Impl {
    PlainTextView* edit = nullptr;
    // Appended, not yet in the view: the first `used` characters of a buffer of
    // kPieceSize, small enough to stay in the processor's cache. A loop between two
    // yields can append tens of megabytes, which would otherwise be held twice.
    QString pending;
    qsizetype used = 0;
    bool flushPending = false;

    void HandOver()
    {
        if (used == 0)
            return;
        pending.truncate(used);
        used = 0;  // before the view's signals, which may append again
        edit->appendText(pending);
    }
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
    d->used = 0;
    d->edit->setText(t);
}

void TextArea::AppendText(const String& t)
{
    const qsizetype n = t.size();
    if (d->used + n > kPieceSize) {
        d->HandOver();
        if (n > kPieceSize) {
            d->edit->appendText(t);
            return;
        }
    }
    // Copied in place: a long loop appends several pieces per row.
    if (d->pending.size() != kPieceSize)
        d->pending.resize(kPieceSize);
    std::memcpy(d->pending.data() + d->used, t.constData(), size_t(n) * sizeof(QChar));
    d->used += n;
    if (!d->flushPending) {
        d->flushPending = true;
        QTimer::singleShot(0, d->edit, [this] { _Flush(); });
    }
}

void TextArea::_Flush()
{
    d->flushPending = false;
    d->HandOver();
}

void TextArea::SetReadOnly(bool on) { d->edit->setReadOnly(on); }

void TextArea::SetTextColor(Color c)
{
    _SetPaletteColor(d->edit, {QPalette::Text}, c);
}

void TextArea::SetBackColor(Color c)
{
    _SetPaletteColor(d->edit, {QPalette::Base}, c);
}

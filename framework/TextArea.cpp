#include "TextArea.h"

#include "PlainTextView.h"

struct TextArea::Impl {
    PlainTextView* edit = nullptr;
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

// Shared, not copied: reading it every second costs nothing.
String TextArea::Text() const { return d->edit->text(); }

void TextArea::SetText(const String& t) { d->edit->setText(t); }

// The view keeps what a long loop appends until the program yields, or until anything
// reads or edits the text.
void TextArea::AppendText(const String& t) { d->edit->appendLater(t); }

void TextArea::_Flush() { d->edit->bringIn(); }

void TextArea::SetReadOnly(bool on) { d->edit->setReadOnly(on); }

void TextArea::SetTextColor(Color c)
{
    _SetPaletteColor(d->edit, {QPalette::Text}, c);
}

void TextArea::SetBackColor(Color c)
{
    _SetPaletteColor(d->edit, {QPalette::Base}, c);
}

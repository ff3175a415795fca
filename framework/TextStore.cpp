/*
 * Keeps the text in chars_ with gapLength_ unused units starting at text position gap_, so text
 * position p is stored at p before the gap and at p + gapLength_ after it. replace moves the gap
 * to the edit, widens it over the replaced range and fills it from its front, calling growGap when
 * the new text does not fit. mid and window translate positions across the gap, whole closes it,
 * and append and truncate close it before treating chars_ as a plain string.
 */
#include "TextStore.h"

#include <cstring>

QString TextStore::mid(qsizetype from, qsizetype n) const
{
    QString out;
    if (n <= 0)
        return out;
    out.resize(n);
    const QChar* d = chars_.constData();
    QChar* o = out.data();
    // Units taken from before the gap, clamped to [0, n]: with gap_ 10, gapLength_ 5, from 8 and n
    // 4, two come from stored 8..9 and two from 15..16.
    const qsizetype before = qBound<qsizetype>(0, gap_ - from, n);
    std::memcpy(o, d + from, size_t(before) * sizeof(QChar));
    std::memcpy(o + before, d + from + before + gapLength_, size_t(n - before) * sizeof(QChar));
    return out;
}

QStringView TextStore::window(qsizetype from, qsizetype to, QString& scratch) const
{
    // With no gap, or a range ending at or before it, stored positions equal text positions.
    if (gapLength_ == 0 || to <= gap_)
        return QStringView(chars_.constData() + from, to - from);
    if (from >= gap_)
        return QStringView(chars_.constData() + from + gapLength_, to - from);
    scratch = mid(from, to - from);
    return scratch;
}

const QString& TextStore::whole() const
{
    if (gapLength_ > 0) {
        moveGap(size());
        chars_.truncate(gap_);  // keeps the capacity: the gap is there for the next edit
        gapLength_ = 0;
    }
    return chars_;
}

void TextStore::assign(const QString& t)
{
    chars_ = t;
    gap_ = t.size();
    gapLength_ = 0;
}

void TextStore::append(const QString& t)
{
    // Closes the gap, so chars_ is exactly the text and gap_ can sit at its end.
    whole();
    chars_ += t;
    gap_ = chars_.size();
}

void TextStore::truncate(qsizetype n)
{
    whole();
    chars_.truncate(n);
    gap_ = chars_.size();
}

void TextStore::moveGap(qsizetype pos) const
{
    if (gapLength_ > 0 && pos != gap_) {
        QChar* d = chars_.data();
        // Moving left shifts [pos, gap_) up past the gap; moving right pulls pos - gap_ units from
        // after the gap down to gap_.
        if (pos < gap_)
            std::memmove(d + pos + gapLength_, d + pos, size_t(gap_ - pos) * sizeof(QChar));
        else
            std::memmove(d + gap_, d + gap_ + gapLength_, size_t(pos - gap_) * sizeof(QChar));
    }
    gap_ = pos;
}

void TextStore::growGap(qsizetype atLeast)
{
    // Room for a good deal more typing: the text after the gap moves once per that much.
    const qsizetype more = atLeast - gapLength_ + qBound<qsizetype>(64, size() / 16, qsizetype(1) << 20);
    // The tail after the gap moves to the new end; a 3200-unit text gets 200 units of slack beyond
    // the need.
    const qsizetype oldSize = chars_.size(), tail = gap_ + gapLength_;
    chars_.resize(oldSize + more);
    QChar* d = chars_.data();
    std::memmove(d + tail + more, d + tail, size_t(oldSize - tail) * sizeof(QChar));
    gapLength_ += more;
}

void TextStore::replace(qsizetype from, qsizetype to, QStringView with)
{
    moveGap(from);
    gapLength_ += to - from;  // what is replaced joins the gap
    if (gapLength_ < with.size())
        growGap(with.size());
    QChar* d = chars_.data();  // also parts it from any copy of the whole text handed out
    if (!with.isEmpty())
        std::memcpy(d + gap_, with.data(), size_t(with.size()) * sizeof(QChar));
    // The new text now sits just before the gap, so typing right after it moves nothing.
    gap_ += with.size();
    gapLength_ -= with.size();
}

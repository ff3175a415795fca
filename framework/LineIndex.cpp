#include "LineIndex.h"

#include <algorithm>

void LineIndex::clear()
{
    starts_.assign(1, 0);
    gap_ = 1;
    gapLength_ = 0;
    size_ = 0;
}

qsizetype LineIndex::lineOf(qsizetype pos) const
{
    const auto begin = starts_.begin();
    if (gap_ < count() && start(gap_) <= pos) {
        // After the gap a start s is kept as size_ - s: the values fall as the starts rise.
        const auto after = begin + gap_ + gapLength_;
        const auto end = std::partition_point(after, starts_.end(), [&](qsizetype v) { return v >= size_ - pos; });
        return gap_ + qsizetype(end - after) - 1;
    }
    return qsizetype(std::upper_bound(begin, begin + gap_, pos) - begin) - 1;
}

void LineIndex::moveGap(qsizetype line)
{
    // In the order that never overwrites a start not yet moved.
    for (qsizetype i = gap_ - 1; i >= line; --i)
        starts_[size_t(i + gapLength_)] = size_ - starts_[size_t(i)];
    for (qsizetype i = gap_; i < line; ++i)
        starts_[size_t(i)] = size_ - starts_[size_t(i + gapLength_)];
    gap_ = line;
}

void LineIndex::replace(qsizetype from, qsizetype to, QStringView inserted)
{
    moveGap(lineOf(from) + 1);
    // The starts in (from, to] began lines inside what was replaced.
    const auto after = starts_.begin() + gap_ + gapLength_;
    gapLength_ += std::partition_point(after, starts_.end(), [&](qsizetype v) { return v >= size_ - to; }) - after;
    const qsizetype lines = inserted.count(u'\n');
    if (gapLength_ < lines) {
        const qsizetype more = lines - gapLength_ + qBound<qsizetype>(16, count() / 16, qsizetype(1) << 16);
        starts_.insert(starts_.begin() + gap_, size_t(more), 0);
        gapLength_ += more;
    }
    for (qsizetype i = 0; i < inserted.size(); ++i) {
        if (inserted[i] == u'\n') {
            starts_[size_t(gap_++)] = from + i + 1;
            --gapLength_;
        }
    }
    // The starts after the gap are counted from the end, which moved with them.
    size_ += inserted.size() - (to - from);
}

void LineIndex::openEnd()
{
    moveGap(count());
    starts_.resize(size_t(gap_));
    gapLength_ = 0;
}

void LineIndex::truncate(qsizetype lines)
{
    starts_.resize(size_t(lines));
    gap_ = lines;
}

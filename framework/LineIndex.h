#pragma once
// Where each line of a text starts, kept with a gap like the characters' (TextStore): the
// starts before the gap are positions, those after it distances from the text's end, so
// an edit touches only the starts it takes out or brings in, and moving the gap to the
// next edit converts only the starts between the two.

#include <QStringView>
#include <vector>

class LineIndex {
public:
    // One empty line.
    void clear();
    qsizetype count() const { return qsizetype(starts_.size()) - gapLength_; }
    qsizetype start(qsizetype line) const
    {
        return line < gap_ ? starts_[size_t(line)] : size_ - starts_[size_t(line + gapLength_)];
    }
    // The last line starting at or before pos.
    qsizetype lineOf(qsizetype pos) const;
    // The text's [from, to) was replaced by `inserted` (line endings LF).
    void replace(qsizetype from, qsizetype to, QStringView inserted);

    // Appending: openEnd, the starts of the new lines in order, then the new size.
    void openEnd();
    void push(qsizetype start)
    {
        starts_.push_back(start);
        ++gap_;
    }
    void truncate(qsizetype lines);  // after openEnd
    void setTextSize(qsizetype n) { size_ = n; }

private:
    void moveGap(qsizetype line);

    std::vector<qsizetype> starts_{0};
    qsizetype gap_ = 1, gapLength_ = 0;
    qsizetype size_ = 0;  // of the text
};

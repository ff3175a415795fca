#pragma once
// The characters of a text, in a gap buffer: one QString with a run of unused characters
// (the gap) where the last edit was. An edit moves only the characters between it and
// the edit before, so typing costs what is near the caret, not the text after it.
//
// Reading the whole text closes the gap by moving it to the end, into the QString's
// spare capacity, and hands out the QString itself: no copy, and appends grow it there.

#include <QString>
#include <QStringView>

class TextStore {
public:
    qsizetype size() const { return chars_.size() - gapLength_; }
    QChar at(qsizetype pos) const { return chars_.at(pos < gap_ ? pos : pos + gapLength_); }
    QString mid(qsizetype from, qsizetype n) const;
    // [from, to) in one run of memory: in place, or copied into scratch when the gap is
    // inside. Valid until the next edit.
    QStringView window(qsizetype from, qsizetype to, QString& scratch) const;
    // The whole text; valid until the next edit.
    const QString& whole() const;

    void assign(const QString& t);
    void append(const QString& t);
    void truncate(qsizetype n);
    // Replaces [from, to), which must lie in the text.
    void replace(qsizetype from, qsizetype to, QStringView with);

private:
    void moveGap(qsizetype pos) const;
    void growGap(qsizetype atLeast);

    mutable QString chars_;
    mutable qsizetype gap_ = 0, gapLength_ = 0;
};

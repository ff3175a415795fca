// The text buffer alone: every position of a long line belongs to exactly one piece and
// comes back from it, whatever pulled the piece's start back; clusters stay whole; edits
// near piece starts remove what they say and undo restores the text exactly.
#include "TextBuffer.h"
#include "TextSegments.h"

#include <QStringList>
#include <QTextBoundaryFinder>
#include <random>
#include <gtest/gtest.h>

namespace {

const QString kFlag = QString::fromUtf8("\U0001F1E9\U0001F1EA");
const QString kFamily = QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467");
const QString kJamo = QString::fromUtf8("\u1100\u1161\u11A8");  // one syllable in three parts
const QString kAccented = QString::fromUtf8("e\u0301");

QString repeated(const QString& s, qsizetype length)
{
    QString out;
    while (out.size() < length)
        out += s;
    return out;
}

// Prose with words of many lengths, some clusters among them.
QString prose(qsizetype length)
{
    static const QString words[] = {"a", "of", "the", "river", "unbelievably", "x", "weather", kAccented + "t" + kAccented,
                                    kFlag, "Supercalifragilistic", kFamily, "to"};
    QString out;
    for (size_t i = 0; out.size() < length; i = (i * 7 + 3) % std::size(words))
        out += words[i] + u' ';
    return out;
}

struct LongLine {
    const char* name;
    QString line;
};

// Lines whose piece starts are pulled back by words, by clusters, or not at all.
std::vector<LongLine> longLines()
{
    return {
        {"prose", prose(20000)},
        {"600-letter words", repeated(QString(600, u'w') + u' ', 20000)},
        {"flags", "ab" + repeated(kFlag, 12000)},
        {"odd flags", "abc " + repeated(kFlag, 9000) + " x" + repeated(kFlag, 3001)},
        {"family emoji", "z" + repeated(kFamily, 12000)},
        {"family emoji between words", repeated("abc " + kFamily + kFamily + " ", 12000)},
        {"jamo", repeated(kJamo, 10000)},
        {"accents", repeated(kAccented, 10000)},
        {"unbroken", QString(9000, u'x')},
        {"one long cluster", "e" + QString(9000, QChar(0x301)) + "tail"},
    };
}

std::vector<qsizetype> pieceStarts(const TextBuffer& b, qsizetype line)
{
    std::vector<qsizetype> out;
    for (qsizetype k = 0; k < b.pieceCount(line); ++k)
        out.push_back(b.pieceStart(line, k));
    return out;
}

// Cluster starts of a whole line, as the finder sees the line on its own.
std::vector<qsizetype> clusterStarts(const QString& line)
{
    std::vector<qsizetype> out;
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, line);
    for (qsizetype b = 0; b >= 0; b = f.toNextBoundary())
        out.push_back(b);
    return out;
}

} // namespace

TEST(TextBuffer, EveryPositionMapsToOnePieceAndBack)
{
    for (const LongLine& c : longLines()) {
        SCOPED_TRACE(c.name);
        TextBuffer b;
        b.setText("first\n" + c.line + "\nlast");
        const qsizetype line = 1, start = b.lineStart(line), end = b.lineEnd(line);
        ASSERT_EQ(b.lineLength(line), c.line.size());
        const std::vector<qsizetype> starts = pieceStarts(b, line);
        const std::vector<qsizetype> clusters = clusterStarts(c.line);
        const bool wholeClusters = std::string_view(c.name) != "one long cluster";
        for (size_t k = 1; k < starts.size(); ++k) {
            const qsizetype nominal = start + qsizetype(k) * TextBuffer::kPiece;
            EXPECT_GT(starts[k], nominal - TextBuffer::kPiece) << "piece " << k;
            EXPECT_LE(starts[k], nominal) << "piece " << k;
            if (wholeClusters) {
                EXPECT_TRUE(std::binary_search(clusters.begin(), clusters.end(), starts[k] - start)) << "piece " << k;
            }
        }
        // Position by position, the piece is the one whose range holds it.
        for (qsizetype pos = start; pos <= end; ++pos) {
            const TextBuffer::Place p = b.placeOf(pos);
            ASSERT_EQ(p.line, line) << pos;
            const qsizetype k = qsizetype(std::upper_bound(starts.begin(), starts.end(), pos) - starts.begin()) - 1;
            ASSERT_EQ(p.piece, k) << pos;
            ASSERT_EQ(p.column, pos - starts[size_t(k)]) << pos;
            ASSERT_EQ(b.positionOf(p), pos) << pos;
        }
        EXPECT_EQ(b.placeOf(end + 1), (TextBuffer::Place{2, 0, 0}));
    }
}

TEST(TextBuffer, ProsePiecesStartAtWords)
{
    TextBuffer b;
    b.setText(prose(30000));
    for (qsizetype k = 1; k < b.pieceCount(0); ++k) {
        const qsizetype s = b.pieceStart(0, k);
        EXPECT_TRUE(b.text().at(s - 1).isSpace() && !b.text().at(s).isSpace()) << "piece " << k;
    }
}

TEST(TextBuffer, CaretStepsAreTheFindersClusters)
{
    for (const LongLine& c : longLines()) {
        SCOPED_TRACE(c.name);
        TextBuffer b;
        b.setText(c.line + "\n" + kFlag);
        std::vector<qsizetype> forward{0};
        while (forward.back() < c.line.size())
            forward.push_back(b.nextCluster(forward.back()));
        // A cluster longer than a piece is cut where a piece starts.
        std::vector<qsizetype> expected = clusterStarts(c.line);
        for (qsizetype s : pieceStarts(b, 0))
            expected.push_back(s);
        std::sort(expected.begin(), expected.end());
        expected.erase(std::unique(expected.begin(), expected.end()), expected.end());
        EXPECT_EQ(forward, expected);
        EXPECT_EQ(b.nextCluster(c.line.size()), c.line.size() + 1);  // the line ending is one step
        std::vector<qsizetype> backward{c.line.size()};
        while (backward.back() > 0)
            backward.push_back(b.previousCluster(backward.back()));
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(backward, forward);
        EXPECT_EQ(b.previousCluster(b.size()), c.line.size() + 1);
    }
}

// Deleting the cluster after each position around each piece start removes exactly that
// cluster; undo brings the text back, redo takes it again.
TEST(TextBuffer, DeletesNearPieceStartsAreExactAndUndoRestores)
{
    for (const LongLine& c : longLines()) {
        SCOPED_TRACE(c.name);
        TextBuffer b;
        const QString original = c.line.left(6000) + "!\nnext";
        b.setText(original);
        std::vector<qsizetype> at{4094, 4095, 4096};
        for (qsizetype s : pieceStarts(b, 0))
            for (qsizetype d = -3; d <= 3; ++d)
                if (s + d >= 0)
                    at.push_back(s + d);
        for (qsizetype pos : at) {
            const qsizetype next = b.nextCluster(pos);
            ASSERT_GT(next, pos) << pos;
            QString expected = original;
            expected.remove(pos, next - pos);
            b.replace(pos, next, QString(), TextBuffer::Record::Key);
            ASSERT_EQ(b.text(), expected) << pos;
            const auto undone = b.undo();
            ASSERT_TRUE(undone);
            EXPECT_EQ(undone->pos, pos);
            ASSERT_EQ(b.text(), original) << pos;
            b.redo();
            ASSERT_EQ(b.text(), expected) << pos;
            b.undo();
            ASSERT_FALSE(b.canUndo());
        }
    }
}

// Pieces found while a line grows or is edited are the pieces of the same text set at once.
TEST(TextBuffer, PieceStartsFollowAppendsAndEdits)
{
    for (const LongLine& c : longLines()) {
        SCOPED_TRACE(c.name);
        TextBuffer grown;
        for (qsizetype i = 0; i < c.line.size(); i += 997) {
            grown.append(c.line.mid(i, 997));
            pieceStarts(grown, 0);
        }
        TextBuffer whole;
        whole.setText(c.line);
        EXPECT_EQ(pieceStarts(grown, 0), pieceStarts(whole, 0));

        // A space typed just before a nominal start, and a cluster taken out before it.
        for (qsizetype pos : {TextBuffer::kPiece - 1, TextBuffer::kPiece * 2 - 300, qsizetype(5)}) {
            grown.replace(pos, pos, " ", TextBuffer::Record::Key);
            grown.replace(pos + 3, grown.nextCluster(pos + 3), QString(), TextBuffer::Record::Key);
            pieceStarts(grown, 0);
            whole.setText(grown.text());
            EXPECT_EQ(pieceStarts(grown, 0), pieceStarts(whole, 0)) << pos;
        }
    }
}

TEST(TextBuffer, UndoStepsAreGroupedAsInQtsTextDocument)
{
    using R = TextBuffer::Record;
    TextBuffer b;
    b.setText("ab\r\ncd\rx");
    EXPECT_EQ(b.text(), "ab\ncd\nx");
    EXPECT_EQ(b.lineCount(), 3);
    b.replace(2, 2, "xyz");  // not recorded
    EXPECT_FALSE(b.canUndo());

    // Each case: the text, the edits, and the text after each Undo until none is left.
    struct Edit {
        qsizetype from, to;
        QString with;
        R how;
    };
    struct Case {
        const char* name;
        QString text;
        std::vector<Edit> edits;
        QStringList undone;
    };
    const QString mark(QChar(0x0301));
    const Case cases[] = {
        {"typing at two places", "ab", {{2, 2, "c", R::Key}, {3, 3, "d", R::Key}, {0, 0, "e", R::Key}}, {"abcd", "ab"}},
        {"a line break is a step", "ab", {{2, 2, "c", R::Key}, {3, 3, "\n", R::Command}, {4, 4, "d", R::Key}},
         {"abc\n", "abc", "ab"}},
        {"typing extends a selection replaced", "hello world!", {{0, 5, "p", R::Command}, {1, 1, "q", R::Key}},
         {"hello world!"}},
        {"typing after deletes is a step", "hello world!", {{11, 12, "", R::Key}, {10, 11, "", R::Key}, {10, 10, "x", R::Key}},
         {"hello worl", "hello world!"}},
        {"typing extends a paste", "hello", {{5, 5, "x\ny", R::Command}, {8, 8, "z", R::Key}}, {"hello"}},
        {"not a paste that ends a line", "hello", {{5, 5, "xy\n", R::Command}, {8, 8, "z", R::Key}}, {"helloxy\n", "hello"}},
        {"Delete on and Backspace back", "hello", {{2, 3, "", R::Key}, {2, 3, "", R::Key}, {1, 2, "", R::Key}}, {"hello"}},
        {"a word deleted is a step", "hello world", {{6, 11, "", R::Command}, {5, 6, "", R::Key}}, {"hello ", "hello world"}},
        // Characters typed and characters of the text before came in apart.
        {"Backspace into older text", "hello", {{2, 2, "x", R::Key}, {3, 3, "y", R::Key}, {3, 4, "", R::Key}, {2, 3, "", R::Key}, {1, 2, "", R::Key}},
         {"hello", "hexyllo", "hello"}},
        {"one Delete of a character typed in two", "ab", {{1, 1, mark, R::Key}, {0, 2, "", R::Key}},
         {mark + "b", "a" + mark + "b", "ab"}},
        // In a text of one line, typing at its end follows on from its last character.
        {"one line", "abc", {{3, 3, "x", R::Key}, {3, 4, "", R::Key}, {2, 3, "", R::Key}}, {"abcx", "abc"}},
        {"the last of two lines", "abc\ndef", {{7, 7, "x", R::Key}, {7, 8, "", R::Key}, {6, 7, "", R::Key}},
         {"abc\ndef", "abc\ndefx", "abc\ndef"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        b.setText(c.text);
        for (const Edit& e : c.edits)
            b.replace(e.from, e.to, e.with, e.how);
        const QString last = b.text();
        for (const QString& s : c.undone) {
            ASSERT_TRUE(b.undo());
            EXPECT_EQ(b.text(), s);
        }
        EXPECT_FALSE(b.canUndo());
        while (b.redo()) {
        }
        EXPECT_EQ(b.text(), last);
    }

    // Typing after a Redo extends the step redone, as after the edit itself.
    b.setText("hello");
    b.replace(5, 5, "ab", R::Key);
    b.undo();
    b.redo();
    b.replace(7, 7, "c", R::Key);
    b.undo();
    EXPECT_EQ(b.text(), "hello");

    // Text from the program clears the history.
    b.replace(5, 5, "d", R::Key);
    b.append("\rg");
    EXPECT_EQ(b.text(), "hellod\ng");
    EXPECT_FALSE(b.canUndo());
    EXPECT_FALSE(b.canRedo());
}

// Random typing, deletes, pastes and undo/redo: undoing everything gives the first text
// back, and redoing everything the last.
TEST(TextBuffer, UndoAndRedoAllTheWayRestoreExactly)
{
    for (quint32 seed = 1; seed <= 20; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const auto below = [&](qsizetype n) { return n <= 0 ? qsizetype(0) : qsizetype(rng() % quint32(n)); };
        const QString first = prose(300) + "\n" + prose(200);
        TextBuffer b;
        b.setText(first);
        qsizetype caret = below(b.size());
        for (int step = 0; step < 400; ++step) {
            const int what = int(below(10));
            if (what < 3) {  // typing
                const QString typed = what == 0 ? QString("\n") : QString(QChar(char16_t(u'a' + below(26))));
                b.replace(caret, caret, typed, typed == "\n" ? TextBuffer::Record::Command : TextBuffer::Record::Key);
                caret += typed.size();
            } else if (what < 5 && caret > 0) {  // Backspace
                b.replace(caret - 1, caret, QString(), TextBuffer::Record::Key);
                --caret;
            } else if (what < 6 && caret < b.size()) {  // Delete
                // A key's Delete takes a whole character, which may have come in parts.
                b.replace(caret, qMin(b.size(), caret + 1 + below(3)), QString(), TextBuffer::Record::Key);
            } else if (what < 7) {  // a paste over a selection
                const qsizetype to = qMin(b.size(), caret + below(20));
                b.replace(caret, to, "pasted", TextBuffer::Record::Command);
                caret += 6;
            } else if (what < 8) {
                caret = below(b.size() + 1);
            } else if (what < 9 && b.canUndo()) {
                caret = b.undo()->pos;
            } else if (b.canRedo()) {
                caret = b.redo()->pos;
            }
            caret = qBound<qsizetype>(0, caret, b.size());
        }
        b.replace(0, 0, "z", TextBuffer::Record::Command);  // no redo left beyond this text
        const QString last = b.text();
        while (b.undo()) {
        }
        ASSERT_EQ(b.text(), first);
        while (b.redo()) {
        }
        ASSERT_EQ(b.text(), last);
    }
}

// Edits, undo and redo anywhere, near the last edit and far from it, leave the buffer as
// one set at once with the same text: line starts, scroll units of long lines, clusters,
// pieces, words and line directions. The text is read by ranges, so the gap of the last edit stays where it is, and
// only now and then as a whole.
TEST(TextBuffer, EditedBufferIndexesAsOneSetAtOnce)
{
    const QString inserts[] = {"x",          "\n",    "ab\ncd\n", kFlag,           kAccented,
                               prose(5000),  "\n\n\n" + prose(9000) + "\n",  QString(700, u'w'),
                               QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD "), "12 ", QString::fromUtf8("\n\u05D0 b")};
    for (quint32 seed = 1; seed <= 6; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        const auto below = [&](qsizetype n) { return n <= 0 ? qsizetype(0) : qsizetype(rng() % quint32(n)); };
        QString model;
        for (int i = 0; i < 300; ++i)
            model += i % 97 == 5 ? prose(6000) + "\n" : "line " + QString::number(i) + (i % 7 ? " text\n" : "\n");
        TextBuffer b;
        b.setText(model);
        qsizetype caret = 0;
        for (int step = 0; step < 250; ++step) {
            const int what = int(below(12));
            caret = what < 2 ? below(b.size() + 1) : qBound<qsizetype>(0, caret + below(41) - 20, b.size());
            if (what < 6) {
                const QString& t = inserts[size_t(below(std::size(inserts)))];
                const TextBuffer::Edit e = b.replace(caret, caret, t, what < 4 ? TextBuffer::Record::Key : TextBuffer::Record::Command);
                model.insert(e.pos, e.inserted);
                caret = e.pos + e.inserted.size();
            } else if (what < 9) {
                const qsizetype to = qMin(b.size(), caret + (what == 8 ? below(7000) : below(4) + 1));
                const TextBuffer::Edit e = b.replace(caret, to, QString(), TextBuffer::Record::Key);
                model.remove(e.pos, e.removed.size());
            } else if (what < 10 && b.canUndo()) {
                const TextBuffer::Edit e = *b.undo();
                model.replace(e.pos, e.inserted.size(), e.removed);
                caret = e.pos;
            } else if (what < 11 && b.canRedo()) {
                const TextBuffer::Edit e = *b.redo();
                model.replace(e.pos, e.removed.size(), e.inserted);
                caret = e.pos;
            } else if (step % 5 == 0) {
                ASSERT_EQ(b.text(), model);
            }
            ASSERT_EQ(b.size(), model.size());
            ASSERT_EQ(b.mid(0, b.size()), model);
            TextBuffer fresh;
            fresh.setText(model);
            ASSERT_EQ(b.lineCount(), fresh.lineCount());
            for (qsizetype line = 0; line < b.lineCount(); ++line) {
                ASSERT_EQ(b.lineStart(line), fresh.lineStart(line)) << line;
                ASSERT_EQ(b.isRightToLeft(line), fresh.isRightToLeft(line)) << line;
                ASSERT_EQ(b.unitOf(line, b.pieceCount(line) - 1), fresh.unitOf(line, fresh.pieceCount(line) - 1)) << line;
            }
            for (int i = 0; i < 20; ++i) {
                const qsizetype unit = below(b.unitOf(b.lineCount() - 1, 0) + 1);
                qsizetype line = 0, piece = 0, freshLine = 0, freshPiece = 0;
                b.fromUnit(unit, &line, &piece);
                fresh.fromUnit(unit, &freshLine, &freshPiece);
                ASSERT_EQ(std::pair(line, piece), std::pair(freshLine, freshPiece)) << unit;
            }
            // Around the caret, where the gap is, and anywhere.
            for (qsizetype pos : {caret - 2, caret - 1, caret, caret + 1, caret + 3, below(b.size() + 1)}) {
                pos = qBound<qsizetype>(0, pos, b.size());
                ASSERT_EQ(b.lineOf(pos), fresh.lineOf(pos)) << pos;
                ASSERT_EQ(b.placeOf(pos), fresh.placeOf(pos)) << pos;
                ASSERT_EQ(b.nextCluster(pos), fresh.nextCluster(pos)) << pos;
                ASSERT_EQ(b.previousCluster(pos), fresh.previousCluster(pos)) << pos;
                ASSERT_EQ(b.isClusterStart(pos), fresh.isClusterStart(pos)) << pos;
                ASSERT_EQ(b.wordAt(pos), TextSegments::wordAt(model, pos)) << pos;
                if (pos < b.size() && model.at(pos) != u'\n') {
                    ASSERT_EQ(b.nextWordStop(pos), TextSegments::nextWordStop(model, pos)) << pos;
                }
                if (pos > 0 && model.at(pos - 1) != u'\n') {
                    ASSERT_EQ(b.previousWordStop(pos), TextSegments::previousWordStop(model, pos)) << pos;
                }
                QString scratch;
                const qsizetype from = qMax<qsizetype>(0, pos - 2), to = qMin(b.size(), pos + 2);
                ASSERT_EQ(b.window(from, to, scratch), QStringView(model).mid(from, to - from)) << pos;
            }
        }
        ASSERT_EQ(b.text(), model);
    }
}

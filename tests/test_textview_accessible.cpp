// What a screen reader asks the output area about its text: the character, word, sentence,
// paragraph and line at, before and after any offset, and where characters are on screen.
// The answers are compared side by side with a QPlainTextEdit holding the same text, on
// long lines whose pieces the view lays out apart, and every query runs under a watchdog,
// so one that never returns fails this program instead of stopping the whole run.
#include "TestSupport.h"

#include "PlainTextView.h"
#include "TextArea.h"
#include "Seams.h"
#include "TextBoundaries.h"
#include "TextSegments.h"
#include "Window1.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace TestSupport;

namespace {

// Aborts the program, saying which query it was waiting for, when a query has not
// returned within 10 s.
class Watchdog {
public:
    Watchdog() : thread_([this] { Run(); }) {}
    ~Watchdog()
    {
        {
            std::lock_guard lock(mutex_);
            done_ = true;
        }
        wake_.notify_one();
        thread_.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

    void Start(std::string what)
    {
        {
            std::lock_guard lock(mutex_);
            what_ = std::move(what);
            deadline_ = Clock::now() + std::chrono::seconds(10);
            armed_ = true;
        }
        wake_.notify_one();
    }
    void Stop()
    {
        std::lock_guard lock(mutex_);
        armed_ = false;
    }

private:
    using Clock = std::chrono::steady_clock;
    void Run()
    {
        std::unique_lock lock(mutex_);
        while (!done_) {
            if (!armed_) {
                wake_.wait(lock);
                continue;
            }
            const Clock::time_point deadline = deadline_;
            if (wake_.wait_until(lock, deadline) == std::cv_status::timeout && armed_ && !done_ && deadline_ == deadline) {
                std::fprintf(stderr, "No answer within 10 s to %s\n", what_.c_str());
                std::abort();
            }
        }
    }
    std::mutex mutex_;
    std::condition_variable wake_;
    bool done_ = false, armed_ = false;
    std::string what_;
    Clock::time_point deadline_;
    std::thread thread_;  // last: starts once the rest is set
};

enum class Ask { At, Before, After };

struct Answer {
    int start = -2, end = -2;
    QString text;
    bool operator==(const Answer&) const = default;
};
void PrintTo(const Answer& a, std::ostream* os)
{
    *os << '[' << a.start << ", " << a.end << ") " << ::testing::PrintToString(a.text.left(40).toStdString());
}

const char* Name(QAccessible::TextBoundaryType type)
{
    switch (type) {
    case QAccessible::CharBoundary:
        return "character";
    case QAccessible::WordBoundary:
        return "word";
    case QAccessible::SentenceBoundary:
        return "sentence";
    case QAccessible::ParagraphBoundary:
        return "paragraph";
    case QAccessible::LineBoundary:
        return "line";
    case QAccessible::NoBoundary:
        break;
    }
    return "whole text";
}

const QAccessible::TextBoundaryType kQtsOwn[] = {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                                  QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary};

const QString kEmoji = QString::fromUtf16(u"\U0001F600");
const QString kFlags = QString::fromUtf16(u"\U0001F1EB\U0001F1F7\U0001F1E9\U0001F1EA");
const QString kFamily = QString::fromUtf16(u"\U0001F468\u200D\U0001F469\u200D\U0001F467");

// Prose with words of many lengths, the punctuation a word can stop at, blanks of several
// kinds, and characters made of several code units.
QString Prose(qsizetype length, unsigned seed)
{
    std::mt19937 rng(seed);
    const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
    const QString odd[] = {"e.g.", "U.S. Army", "3.14", "don't", "well-known", "(aside)", "\"quoted\"",
                           "a/b", "x+y=z", "#tag", "@name", kEmoji, kFlags, kFamily,
                           QString::fromUtf16(u"cafe\u0301"), QString::fromUtf16(u"\u1100\u1161\u11A8"),
                           QString::fromUtf16(u"\u65E5\u672C\u8A9E\u3002"), QString::fromUtf16(u"na\u00EFve")};
    const QString after[] = {". ", "? ", "! ", ", ", ".  ", "; ", "... ", QString::fromUtf16(u"\u00A0"), "\t", ": "};
    QString s;
    bool sentenceStart = true;
    while (s.size() < length) {
        QString word;
        if (pick(6) == 0) {
            word = odd[pick(int(std::size(odd)))];
        } else {
            const int letters = pick(10) == 0 ? 12 + pick(30) : 1 + pick(9);
            for (int i = 0; i < letters; ++i)
                word += QChar(u'a' + pick(26));
        }
        if (sentenceStart)
            word[0] = word[0].toUpper();
        s += word;
        const int k = pick(3 * int(std::size(after)));
        const QString& tail = k < int(std::size(after)) ? after[k] : QStringLiteral(" ");
        s += tail;
        sentenceStart = tail.contains(u'.') || tail.contains(u'?') || tail.contains(u'!');
    }
    s.truncate(length);
    if (s.back().isHighSurrogate())
        s.chop(1);
    return s;
}

// Ideographs and kana without blanks, in sentences of many lengths.
QString IdeographicProse(qsizetype length, unsigned seed)
{
    std::mt19937 rng(seed);
    const char16_t ends[] = {u'\u3002', u'\u3001', u'\uFF01', u'\uFF1F', u'\u3002'};
    QString s;
    while (s.size() < length) {
        for (int i = 1 + int(rng() % 40); i > 0; --i)
            s += QChar(rng() % 4 ? char16_t(0x4E00 + rng() % 0x5000) : char16_t(0x3041 + rng() % 0x50));
        s += QChar(ends[rng() % std::size(ends)]);
    }
    s.truncate(length);
    return s;
}

// Text of one script: syllables built from its parts, words of one to three syllables,
// words between blanks, sentences ended by the script's own mark. Every character is
// drawn from `rng`; none of its clusters is longer than a few dozen code units.
struct Script {
    const char* name;
    QString (*syllable)(std::mt19937& rng);
    QString blank, end;  // between words, after a sentence; empty: none
};

QChar From(std::mt19937& rng, char16_t first, char16_t last) { return QChar(char16_t(first + rng() % (last - first + 1))); }

QString ScriptText(const Script& s, qsizetype length, unsigned seed)
{
    std::mt19937 rng(seed);
    QString t;
    while (t.size() < length) {
        for (int words = 2 + int(rng() % 8); words > 0; --words) {
            for (int n = 1 + int(rng() % 3); n > 0; --n)
                t += s.syllable(rng);
            t += s.blank;
        }
        t += s.end;
    }
    t.truncate(length);
    if (t.back().isHighSurrogate())
        t.chop(1);
    return t;
}

const Script kScripts[] = {
    // Capitals are rare: most full stops end no sentence.
    {"Latin prose", [](std::mt19937& rng) { return QString(From(rng, rng() % 8 ? u'a' : u'A', u'z')) + From(rng, u'a', u'z'); },
     " ", ". "},
    {"Thai prose",
     [](std::mt19937& rng) {
         QString s;
         if (rng() % 4 == 0)
             s += From(rng, 0x0E40, 0x0E44);  // written before its consonant
         s += From(rng, 0x0E01, 0x0E2E);
         if (rng() % 3 == 0)
             s += From(rng, 0x0E34, 0x0E37);
         if (rng() % 3 == 0)
             s += From(rng, 0x0E48, 0x0E4B);
         if (rng() % 4 == 0)
             s += rng() % 2 ? QChar(0x0E32) : QChar(0x0E33);
         return s;
     },
     "", " "},
    {"one Thai letter repeated", [](std::mt19937&) { return QString(QChar(0x0E01)); }, "", ""},
    {"Khmer",
     [](std::mt19937& rng) {
         QString s(From(rng, 0x1780, 0x17A2));
         if (rng() % 2)
             s += QString(QChar(0x17D2)) + From(rng, 0x1780, 0x17A2);  // a subscript consonant
         return s + From(rng, 0x17B6, 0x17C5);
     },
     "", QString::fromUtf16(u"។ ")},
    {"Myanmar",
     [](std::mt19937& rng) {
         QString s(From(rng, 0x1000, 0x1021));
         if (rng() % 3 == 0)
             s += QString(QChar(0x1039)) + From(rng, 0x1000, 0x1021);  // a stacked consonant
         s += From(rng, 0x102B, 0x1032);
         if (rng() % 3 == 0)
             s += QChar(0x103A);
         return s;
     },
     " ", QString::fromUtf16(u"။ ")},
    {"Devanagari",
     [](std::mt19937& rng) {
         QString s(From(rng, 0x0915, 0x0939));
         if (rng() % 3 == 0)
             s += QString(QChar(0x094D)) + From(rng, 0x0915, 0x0939);  // a conjunct
         if (rng() % 2)
             s += From(rng, 0x093E, 0x094C);
         return s;
     },
     " ", QString::fromUtf16(u"। ")},
    {"Hangul jamo",
     [](std::mt19937& rng) {
         QString s = QString(From(rng, 0x1100, 0x1112)) + From(rng, 0x1161, 0x1175);
         if (rng() % 2)
             s += From(rng, 0x11A8, 0x11C2);
         return s;
     },
     "", ""},
    {"emoji joined sequences",
     [](std::mt19937& rng) {
         switch (rng() % 3) {
         case 0: return QString::fromUtf16(u"👨‍👩‍👧");
         case 1: return QString::fromUtf16(u"👍🏽");
         default: return QString::fromUtf16(u"🏳️‍🌈");
         }
     },
     "", ""},
    {"stacked marks",
     [](std::mt19937& rng) {
         QString s(From(rng, u'a', u'z'));
         for (int n = int(rng() % 24); n > 0; --n)
             s += From(rng, 0x0300, 0x036F);
         return s;
     },
     " ", ". "},
};

// Every accessibility event the view sends while the test listens, with the text inserted.
std::vector<std::pair<QAccessible::Event, QString>>& Sent()
{
    static std::vector<std::pair<QAccessible::Event, QString>> sent;
    return sent;
}
void RecordEvent(QAccessibleEvent* e)
{
    QString text;
    if (e->type() == QAccessible::TextInserted)
        text = static_cast<QAccessibleTextInsertEvent*>(e)->textInserted();
    Sent().emplace_back(e->type(), text);
}

// Qt's text layout cuts a cluster at every 4,096th character of a block (it itemizes a
// block in items of at most that length), and QPlainTextEdit answers the cut part; the
// view answers the whole cluster, as the boundary finder finds it in the whole line.
bool QtCutsTheClusterThere(const QString& text, const Answer& ours, const Answer& theirs)
{
    const qsizetype block = theirs.start == 0 ? 0 : text.lastIndexOf(u'\n', theirs.start - 1) + 1;
    if (theirs.start != ours.start || (theirs.end - block) % 4096 != 0 || theirs.end >= ours.end)
        return false;
    const qsizetype end = text.indexOf(u'\n', block);
    const QString line = text.mid(block, end < 0 ? -1 : end - block);
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, line);
    f.setPosition(ours.start - block);
    return block + f.toNextBoundary() == ours.end;
}

class TextViewAccessible : public OutputAreaTest {
protected:
    void SetUp() override
    {
        OutputAreaTest::SetUp();
        if (HasFatalFailure())
            return;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(view);
        ASSERT_NE(a, nullptr);
        ours = a->textInterface();
        ASSERT_NE(ours, nullptr);
        // The same font and width as the output area.
        edit.setFont(view->font());
        edit.setFixedWidth(view->width());
        theirs = QAccessible::queryAccessibleInterface(&edit)->textInterface();
        ASSERT_NE(theirs, nullptr);
    }

    void SetBoth(const QString& text)
    {
        area->SetText(text);
        edit.setPlainText(text);
        const int n = int(text.size());
        ASSERT_EQ(ours->characterCount(), n);
        ASSERT_EQ(theirs->characterCount(), n);
        ASSERT_EQ(ours->text(0, n), text);
        ASSERT_EQ(theirs->text(0, n), text);
    }
    // Both carets at pos, or where the view put its own: an offset outside the text means
    // the caret.
    void CaretsAt(int pos)
    {
        view->setCursorPosition(pos);
        QTextCursor c = edit.textCursor();
        c.setPosition(int(view->cursorPosition()));
        edit.setTextCursor(c);
    }

    Answer Query(QAccessibleTextInterface* t, Ask ask, int offset, QAccessible::TextBoundaryType type)
    {
        static const char* const asks[] = {"at", "before", "after"};
        watchdog.Start(std::string("text ") + asks[int(ask)] + " offset " + std::to_string(offset) + ", " + Name(type) +
                       (t == ours ? ", output area" : ", QPlainTextEdit"));
        Answer a;
        switch (ask) {
        case Ask::At:
            a.text = t->textAtOffset(offset, type, &a.start, &a.end);
            break;
        case Ask::Before:
            a.text = t->textBeforeOffset(offset, type, &a.start, &a.end);
            break;
        case Ask::After:
            a.text = t->textAfterOffset(offset, type, &a.start, &a.end);
            break;
        }
        watchdog.Stop();
        return a;
    }

    // The answer at each offset: for character, word, sentence and paragraph, QPlainTextEdit's;
    // every range holds its offset, or is empty at the end. Qt's word for an offset in
    // blanks is the word before them, so a word only starts at or before its offset.
    void ExpectAnswersAt(const std::vector<int>& offsets)
    {
        const QString& text = view->text();
        const int n = int(text.size());
        for (int o : offsets) {
            const int pos = o < 0 || o > n ? ours->cursorPosition() : o;
            for (QAccessible::TextBoundaryType type : kQtsOwn) {
                SCOPED_TRACE(testing::Message() << Name(type) << " at " << o);
                const Answer a = Query(ours, Ask::At, o, type);
                EXPECT_EQ(a, Query(theirs, Ask::At, o, type));
                EXPECT_LE(a.start, pos);
                if (type != QAccessible::WordBoundary) {
                    EXPECT_GE(a.end, pos);
                }
            }
            SCOPED_TRACE(testing::Message() << "line at " << o);
            const Answer line = Query(ours, Ask::At, o, QAccessible::LineBoundary);
            EXPECT_LE(line.start, pos);
            EXPECT_TRUE(pos < line.end || (pos == line.end && (pos == n || text.at(pos) == u'\n')))
                << line.start << ".." << line.end;
            EXPECT_EQ(line.text, text.mid(line.start, line.end - line.start));
            EXPECT_EQ(Query(ours, Ask::At, o, QAccessible::NoBoundary), (Answer{0, n, text}));
        }
    }

    // Reads the text unit by unit with textAfterOffset, and back with textBeforeOffset: the
    // same units both ways, in order, none twice, each the unit at its own start, and together
    // they hold every character but the ones no unit of that kind holds.
    void ExpectReadingCoversTheText(QAccessible::TextBoundaryType type)
    {
        SCOPED_TRACE(Name(type));
        const QString& text = view->text();
        const int n = int(text.size());
        // Empty characters and words are no units to read; an empty line or paragraph is.
        const bool emptyIsAUnit = type != QAccessible::CharBoundary && type != QAccessible::WordBoundary;
        const auto read = [&](Ask ask, int from) {
            std::vector<Answer> units;
            Answer u = Query(ours, Ask::At, from, type);
            while (u.start >= 0) {
                if (u.start < u.end || emptyIsAUnit)
                    units.push_back(u);
                const Answer next = Query(ours, ask, u.start, type);
                if (next.start < 0)
                    break;
                EXPECT_EQ(next, Query(ours, Ask::At, next.start, type));
                const bool onwards = ask == Ask::After ? next.start >= u.end && next.start > u.start
                                                       : next.end <= u.start && next.start < u.start;
                if (!onwards) {
                    ADD_FAILURE() << "after " << testing::PrintToString(u) << " came " << testing::PrintToString(next);
                    break;
                }
                u = next;
            }
            return units;
        };
        const std::vector<Answer> forward = read(Ask::After, 0);
        std::vector<Answer> backward = read(Ask::Before, n);
        std::reverse(backward.begin(), backward.end());
        EXPECT_EQ(forward, backward);

        std::vector<bool> held(size_t(n), false);
        for (const Answer& u : forward)
            for (int i = u.start; i < u.end; ++i)
                held[size_t(i)] = true;
        for (int i = 0; i < n; ++i) {
            const QChar c = text.at(i);
            const bool expected = type == QAccessible::CharBoundary ? true
                                  : type == QAccessible::WordBoundary ? !c.isSpace()
                                                                      : c != u'\n';
            if (held[size_t(i)] != expected) {
                ADD_FAILURE() << "character " << i << (expected ? " is in no unit" : " is in a unit");
                break;
            }
        }
    }

    // Offsets near where the view starts each piece of a line longer than a piece.
    static std::vector<int> PieceOffsets(const QString& text)
    {
        std::vector<int> offsets;
        qsizetype start = 0;
        while (start <= text.size()) {
            qsizetype end = text.indexOf(u'\n', start);
            if (end < 0)
                end = text.size();
            for (qsizetype nominal = start + 4096; nominal < end; nominal += 4096)
                for (qsizetype o = nominal - 16; o <= nominal + 8; ++o)
                    offsets.push_back(int(o));
            offsets.push_back(int(start));
            offsets.push_back(int(end));
            start = end + 1;
        }
        return offsets;
    }

    Watchdog watchdog;
    QAccessibleTextInterface* ours = nullptr;
    QPlainTextEdit edit;
    QAccessibleTextInterface* theirs = nullptr;
};

}  // namespace

TEST_F(TextViewAccessible, SmallTextsAnswerAsQtsOwnViewAtEveryOffset)
{
    // Where a unit ends a text or a paragraph, and blanks and punctuation at the edges.
    const QString texts[] = {
        "", "x", "Hello. ", "Hi.\n", "a. b", "End!", "  lead and trail  ", "\n\n", "one\n\ntwo.\n",
        "Hello, world.  It is... fine!\nSecond line here\n\nx", "(a) [b] {c}: d-e; f/g?", kFlags + " " + kFamily + "!",
        QString::fromUtf16(u"e\u0301 \u00A0 \t tab\u3000ideographic"),
        QString::fromUtf16(u"\u65E5\u672C\u8A9E\u3002\u4E2D\u6587\uFF01\u3042\uFF1F\u3002 English. \u041F\u0440\u0438, \u043C\u0438\u0440. \u041A\u0430\u043A?"),
        // Devanagari conjuncts, Thai and Lao spacing vowels, Arabic, Hangul jamo, after blanks.
        QString::fromUtf16(u"\u0928\u092E\u0938\u094D\u0924\u0947 \u0915\u094D\u0937\u0924\u094D\u0930\u093F\u092F\u0964 "
                           u"\u0E17\u0E33 \u0E33 \u0EB3 \u0645\u0631\u062D\u0628\u0627\u060C \u0643\u064A\u0641\u061F "
                           u"\u1100\u1161\u11A8 \u1161 \u11A8 \u0600\u0661 \u0301x \u200Dy"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(testing::PrintToString(text));
        ASSERT_NO_FATAL_FAILURE(SetBoth(text));
        for (int caret : {0, int(text.size())}) {
            CaretsAt(caret);
            std::vector<int> offsets;
            for (int o = -2; o <= int(text.size()) + 1; ++o)
                offsets.push_back(o);
            ExpectAnswersAt(offsets);
        }
    }
}

// The font as a screen reader learns it, run by run: one run per line and one per line
// break, at every offset, the caret's (-2) and the last character's (-1 and the end) too.
TEST_F(TextViewAccessible, TextAttributesAreQtsOwnViewsAtEveryOffset)
{
    const QString texts[] = {
        "", "x", "one\n\ntwo\n", "\n",
        // A line is right-to-left when its first strong character is.
        QString::fromUtf16(u"\u05E9\u05DC\u05D5\u05DD abc\n123 \u0645\u0631\u062D\u0628\u0627\nabc \u05D0\n\U0001D400\u05D0"),
    };
    QFont styled = view->font();
    styled.setBold(true);
    styled.setItalic(true);
    styled.setUnderline(true);
    styled.setPointSize(15);
    QFont pixels = view->font();
    pixels.setPixelSize(13);
    for (const QFont& font : {view->font(), styled, pixels}) {
        view->setFont(font);
        edit.setFont(font);
        for (const QString& text : texts) {
            SCOPED_TRACE(testing::PrintToString(text) + " in " + font.toString().toStdString());
            ASSERT_NO_FATAL_FAILURE(SetBoth(text));
            CaretsAt(int(text.size()) / 2);
            for (int o = -2; o <= int(text.size()) + 1; ++o) {
                SCOPED_TRACE(o);
                Answer a, b;
                a.text = ours->attributes(o, &a.start, &a.end);
                b.text = theirs->attributes(o, &b.start, &b.end);
                EXPECT_EQ(a.text, b.text);
                EXPECT_EQ(std::pair(a.start, a.end), std::pair(b.start, b.end));
                if (o == 0 && !text.isEmpty()) {
                    EXPECT_TRUE(a.text.contains("font-family:")) << a.text.toStdString();
                }
            }
        }
    }
}

TEST_F(TextViewAccessible, ProseAnswersAsQtsOwnViewAtEveryOffset)
{
    const QString text = Prose(900, 11) + "\n" + Prose(1500, 12) + "\n\n  " + Prose(600, 13) + ".\n";
    ASSERT_NO_FATAL_FAILURE(SetBoth(text));
    CaretsAt(int(text.size()) / 2);
    std::vector<int> offsets;
    for (int o = -1; o <= int(text.size()); ++o)
        offsets.push_back(o);
    ExpectAnswersAt(offsets);
}

TEST_F(TextViewAccessible, LongLinesAnswerAsQtsOwnViewAroundEveryPiece)
{
    const QString long1 = Prose(6000, 1), long2 = Prose(13000, 2);
    const struct {
        const char* what;
        QString text;
    } cases[] = {
        {"two long lines, then short ones", long1 + "\n" + long2 + "\nShort line. Another one!\n\n" + Prose(300, 3)},
        {"a long last line ending in a line feed", Prose(200, 4) + "\n" + long2 + "\n"},
        {"one long line of one word", QString(9000, u'w')},
        {"a long line of ideographs", IdeographicProse(9000, 10) + "\n" + IdeographicProse(100, 11)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NO_FATAL_FAILURE(SetBoth(c.text));
        const int n = int(c.text.size());
        CaretsAt(n / 2);
        std::vector<int> offsets = PieceOffsets(c.text);
        offsets.insert(offsets.end(), {-1, 0, n / 2, n - 1, n});
        ExpectAnswersAt(offsets);
    }
}

TEST_F(TextViewAccessible, ReadingUnitByUnitGoesThroughTheTextOnce)
{
    area->SetText(Prose(300, 5) + "\n\n" + Prose(9000, 6) + "\n  " + Prose(200, 7) + "\n");
    for (QAccessible::TextBoundaryType type : {QAccessible::CharBoundary, QAccessible::WordBoundary,
                                               QAccessible::SentenceBoundary, QAccessible::ParagraphBoundary,
                                               QAccessible::LineBoundary})
        ExpectReadingCoversTheText(type);
    // The whole text is one unit, with nothing before or after it.
    EXPECT_EQ(Query(ours, Ask::Before, 10, QAccessible::NoBoundary).start, -1);
    EXPECT_EQ(Query(ours, Ask::After, 10, QAccessible::NoBoundary).start, -1);
}

TEST_F(TextViewAccessible, AMillionLinesAnswerWordsAndLinesNearTheOffset)
{
    for (int i = 0; i < 1000000; ++i)
        area->AppendText(QString("Row %1 of the output, with words.\n").arg(i));
    const QString& text = view->text();
    const int n = int(text.size());
    const int middle = int(text.indexOf("Row 500000 "));
    ASSERT_GT(middle, 0);
    view->setCursorPosition(middle);
    EXPECT_EQ(Query(ours, Ask::At, middle + 4, QAccessible::WordBoundary), (Answer{middle + 4, middle + 10, "500000"}));
    EXPECT_EQ(Query(ours, Ask::At, -1, QAccessible::WordBoundary), (Answer{middle, middle + 3, "Row"}));
    const Answer line = Query(ours, Ask::At, middle + 4, QAccessible::LineBoundary);
    EXPECT_EQ(line.start, middle);
    EXPECT_GT(line.end, middle + 10);
    EXPECT_TRUE(line.text.startsWith("Row 500000 ")) << line.text.toStdString();
    // At the end, after the last line feed, and before it.
    for (QAccessible::TextBoundaryType type : kQtsOwn)
        EXPECT_EQ(Query(ours, Ask::At, n, type), (Answer{n, n, QString()})) << Name(type);
    EXPECT_EQ(Query(ours, Ask::At, n, QAccessible::LineBoundary), (Answer{n, n, QString()}));
    EXPECT_EQ(Query(ours, Ask::Before, n, QAccessible::WordBoundary).text, ".");
    EXPECT_EQ(Query(ours, Ask::After, n - 1, QAccessible::LineBoundary), (Answer{n, n, QString()}));
}

TEST_F(TextViewAccessible, CharactersHaveTheirPlaceOnScreenInViewOrNot)
{
    QString text;
    for (int i = 0; i < 400; ++i)
        text += QString("Line %1 of the output.\n").arg(i);
    text += Prose(6000, 8);
    area->SetText(text);
    const int shown = int(text.indexOf("Line 200 "));
    ours->scrollToSubstring(shown, shown + 8);
    ProcessEvents();
    const QRect viewport(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size());
    ASSERT_TRUE(viewport.contains(ours->characterRect(shown).center()));

    enum Where { Above, Shown, Below };
    const struct {
        const char* what;
        int offset;
        Where where;
    } cases[] = {
        {"the first character", 0, Above},
        {"a line above", int(text.indexOf("Line 150 ")) + 3, Above},
        {"a line shown", shown + 2, Shown},
        {"a line below", int(text.indexOf("Line 260 ")) + 3, Below},
        {"far into the long last line", int(text.size()) - 2500, Below},
        {"the end", int(text.size()), Below},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QRect r = ours->characterRect(c.offset);
        EXPECT_GT(r.width(), 0);
        EXPECT_GT(r.height(), 0);
        switch (c.where) {
        case Above:
            EXPECT_LT(r.bottom(), viewport.top());
            break;
        case Shown:
            EXPECT_TRUE(viewport.contains(r.center()));
            EXPECT_EQ(ours->offsetAtPoint(r.center()), c.offset);
            break;
        case Below:
            EXPECT_GT(r.top(), viewport.bottom());
            break;
        }
    }
    EXPECT_LT(ours->characterRect(0).top(), ours->characterRect(cases[1].offset).top());

    // Range extents are the union of the characters' boxes, as the desktop's bridge asks.
    const auto extents = [&](int from, int to) {
        QRect r;
        for (int i = from; i <= to; ++i)
            r |= ours->characterRect(i);
        return r;
    };
    const QRect above = extents(cases[1].offset, cases[1].offset + 10);
    EXPECT_FALSE(above.isEmpty());
    EXPECT_LT(above.bottom(), viewport.top());
    const QRect across = extents(cases[1].offset, cases[3].offset);
    EXPECT_LT(across.top(), viewport.top());
    EXPECT_GT(across.bottom(), viewport.bottom());
}

TEST_F(TextViewAccessible, PointsMapToTheCharactersThereAcrossPieces)
{
    const QString text = Prose(13000, 9);
    area->SetText(text);
    const int n = int(text.size());
    for (int nominal : {4096, 8192, 12288}) {
        SCOPED_TRACE(nominal);
        ours->scrollToSubstring(nominal, nominal);
        ProcessEvents();
        const QRect viewport(view->viewport()->mapToGlobal(QPoint(0, 0)), view->viewport()->size());
        for (int o = nominal - 40; o <= nominal + 40; ++o) {
            const QRect r = ours->characterRect(o);
            ASSERT_GT(r.width(), 0) << o;
            const QChar c = text.at(o);
            if (viewport.contains(r.center()) && c > u' ' && c <= u'~') {
                EXPECT_EQ(ours->offsetAtPoint(r.center()), o);
            }
        }
    }
    // Any point answers, inside the text or -1.
    for (const QPoint p : {QPoint(-100000, -100000), QPoint(0, 0), QPoint(100000, 100000), QPoint(INT_MIN / 2, INT_MAX / 2)}) {
        const int at = ours->offsetAtPoint(p);
        EXPECT_GE(at, -1);
        EXPECT_LE(at, n);
    }
}

TEST_F(TextViewAccessible, EveryScriptAnswersAsQtsOwnViewFromAFewHundredCharacters)
{
    // However long the line, the boundary finder sees a window around the offset: the
    // floor of a character question and the stretches of a sentence question are a few
    // hundred characters.
    constexpr qsizetype kMostAFinderSees = 4 * TextSegments::kWindow + 2;
    for (const Script& script : kScripts) {
        SCOPED_TRACE(script.name);
        const QString text = ScriptText(script, 9000, 5) + "\n" + ScriptText(script, 300, 6);
        ASSERT_NO_FATAL_FAILURE(SetBoth(text));
        const int n = int(text.size());
        std::vector<int> offsets{0, 1, 2, n - 1, n, int(text.indexOf(u'\n')), int(text.indexOf(u'\n')) + 1};
        for (int o = 3; o < n; o += 53)
            offsets.push_back(o);
        for (int o : PieceOffsets(text))
            offsets.push_back(o);
        for (int o : offsets) {
            for (QAccessible::TextBoundaryType type :
                 {QAccessible::CharBoundary, QAccessible::WordBoundary, QAccessible::SentenceBoundary}) {
                SCOPED_TRACE(testing::Message() << Name(type) << " at " << o);
                TextSegments::takeLongestFinderText();
                const Answer a = Query(ours, Ask::At, o, type);
                Query(ours, Ask::Before, o, type);
                Query(ours, Ask::After, o, type);
                EXPECT_LE(TextSegments::takeLongestFinderText(), kMostAFinderSees);
                const Answer qts = Query(theirs, Ask::At, o, type);
                if (!(type == QAccessible::CharBoundary && QtCutsTheClusterThere(text, a, qts))) {
                    EXPECT_EQ(a, qts);
                }
            }
        }
    }
}

TEST_F(TextViewAccessible, GettersReadPendingTextWithoutSignalsWhichFollowFromTheEventLoop)
{
    area->SetText("first line\n");
    ProcessEvents();
    int changes = 0;
    const std::function<void()> programsHandler = area->TextChange;
    area->TextChange = [&] {
        ++changes;
        if (programsHandler)
            programsHandler();
    };
    struct Restore {
        Seams::Hooks hooks = Seams::Current();
        ~Restore() { Seams::Current() = hooks; }
    } restore;
    Seams::Current().screenReaderListens = [] { return true; };
    Seams::Current().tellScreenReader = RecordEvent;
    Sent().clear();
    QSignalSpy spy(view, &PlainTextView::textChanged);

    area->AppendText("second ");
    area->AppendText("line\n");
    // Every getter sees the appended text, and none of them runs program code or tells a
    // screen reader anything mid-question.
    const QString whole = "first line\nsecond line\n";
    EXPECT_EQ(view->text(), whole);
    EXPECT_FALSE(view->isEmpty());
    EXPECT_EQ(view->lineCount(), 3);
    EXPECT_EQ(view->selectedText(), QString());
    EXPECT_TRUE(static_cast<QWidget*>(view)->inputMethodQuery(Qt::ImSurroundingText).isValid());
    EXPECT_EQ(ours->characterCount(), int(whole.size()));
    EXPECT_EQ(ours->text(0, int(whole.size())), whole);
    int start = 0, end = 0;
    EXPECT_EQ(ours->textAtOffset(12, QAccessible::WordBoundary, &start, &end), "second");
    EXPECT_EQ(area->Text(), whole);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(Sent().empty());

    // Then, from the event loop, once: the program's handler and the insert event.
    EXPECT_TRUE(WaitFor([&] { return changes > 0; }));
    ProcessEvents();
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(spy.count(), 1);
    const auto inserted = std::find_if(Sent().begin(), Sent().end(),
                                       [](const auto& e) { return e.first == QAccessible::TextInserted; });
    ASSERT_NE(inserted, Sent().end());
    EXPECT_EQ(inserted->second, "second line\n");

    area->TextChange = programsHandler;
}

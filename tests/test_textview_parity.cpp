// The output area's editor side by side with QPlainTextEdit: the same long lines, the same
// keys, clicks and clipboard, and after every step (every Undo and Redo included) the same
// text and, where the step does not depend on where lines wrap, the same caret.
#include "TestSupport.h"

#include "Controls.h"
#include "Listbox.h"
#include "PlainTextView.h"
#include "TextArea.h"
#include "Window1.h"

#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRandomGenerator>
#include <QTest>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <memory>

using namespace TestSupport;

namespace {

// ---------------------------------------------------------------------------------------
// The two widgets, seen the same way

class Side {
public:
    virtual ~Side() = default;
    virtual QWidget* Keys() const = 0;      // receives key events
    virtual QWidget* Viewport() const = 0;  // receives mouse events
    virtual QString Text() const = 0;
    virtual qsizetype Position() const = 0;
    virtual qsizetype Anchor() const = 0;
    virtual void Place(qsizetype anchor, qsizetype position) = 0;
    // Brings the character at pos on screen; a point inside it, in viewport coordinates
    // (null when it does not show).
    virtual QPoint PointOn(qsizetype pos) = 0;
    virtual bool CanUndo() const = 0;
    virtual bool CanRedo() const = 0;
};

class ViewSide : public Side {
public:
    explicit ViewSide(PlainTextView* v) : v_(v) {}
    QWidget* Keys() const override { return v_; }
    QWidget* Viewport() const override { return v_->viewport(); }
    QString Text() const override { return v_->text(); }
    qsizetype Position() const override { return v_->cursorPosition(); }
    qsizetype Anchor() const override { return v_->anchorPosition(); }
    void Place(qsizetype anchor, qsizetype position) override
    {
        v_->setCursorPosition(anchor);
        v_->setCursorPosition(position, true);
    }
    QPoint PointOn(qsizetype pos) override
    {
        v_->setCursorPosition(pos);
        const QRect r = v_->characterRect(pos);
        return r.isEmpty() ? QPoint() : QPoint(r.left() + qMin(2, r.width() / 2), r.center().y());
    }
    bool CanUndo() const override { return v_->isUndoAvailable(); }
    bool CanRedo() const override { return v_->isRedoAvailable(); }

private:
    PlainTextView* v_;
};

class EditSide : public Side {
public:
    explicit EditSide(QPlainTextEdit* e) : e_(e) {}
    QWidget* Keys() const override { return e_; }
    QWidget* Viewport() const override { return e_->viewport(); }
    QString Text() const override { return e_->toPlainText(); }
    qsizetype Position() const override { return e_->textCursor().position(); }
    qsizetype Anchor() const override { return e_->textCursor().anchor(); }
    void Place(qsizetype anchor, qsizetype position) override
    {
        QTextCursor c(e_->document());
        c.setPosition(int(anchor));
        c.setPosition(int(position), QTextCursor::KeepAnchor);
        e_->setTextCursor(c);
    }
    QPoint PointOn(qsizetype pos) override
    {
        Place(pos, pos);
        // In the middle: a press near the bottom edge scrolls Qt's view first, so a second
        // press lands elsewhere. Near the end of the text it stays there: no point then.
        e_->centerCursor();
        const QRect r = e_->cursorRect();
        if ((r.isEmpty() && r.height() <= 0) || r.bottom() + r.height() >= e_->viewport()->height())
            return QPoint();
        return QPoint(r.left() + 2, r.center().y());
    }
    bool CanUndo() const override { return e_->document()->isUndoAvailable(); }
    bool CanRedo() const override { return e_->document()->isRedoAvailable(); }

private:
    QPlainTextEdit* e_;
};

// ---------------------------------------------------------------------------------------
// Input, delivered to either side the same way

void Press(const Side& s, QKeyCombination k) { QTest::keyClick(s.Keys(), k.key(), k.keyboardModifiers()); }

void Press(const Side& s, QKeySequence::StandardKey k) { Press(s, QKeySequence(k)[0]); }

// One key event carrying text, as a keyboard layout or an input method's commit delivers it.
void TypeEvent(const Side& s, const QString& text)
{
    Qt::Key key = Qt::Key_unknown;
    if (text.size() == 1 && text.at(0).unicode() < 0x80) {
        const char c = char(text.at(0).toUpper().unicode());
        key = (c >= 'A' && c <= 'Z') || c == ' ' ? Qt::Key(c) : Qt::Key_unknown;
    }
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(s.Keys(), &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(s.Keys(), &release);
}

// count left clicks at p as the platform delivers them: the second press is followed by a
// double-click event, a third press soon after at the same place makes a triple click.
void Clicks(const Side& s, QPoint p, int count)
{
    static ulong clock = 1000000;
    clock += 100000;  // far from any earlier click
    QWidget* w = s.Viewport();
    const auto send = [&](QEvent::Type type, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::LeftButton, buttons, Qt::NoModifier);
        e.setTimestamp(clock);
        QApplication::sendEvent(w, &e);
    };
    for (int i = 0; i < count; ++i) {
        send(QEvent::MouseButtonPress, Qt::LeftButton);
        if (i == 1)
            send(QEvent::MouseButtonDblClick, Qt::LeftButton);
        clock += 20;
        send(QEvent::MouseButtonRelease, Qt::NoButton);
        clock += 40;
    }
}

// ---------------------------------------------------------------------------------------
// Texts

// Text shown in a failure message: ASCII as it is, everything else as its code (a lone
// surrogate as itself).
QString Shown(const QString& s)
{
    QString out;
    for (qsizetype i = 0; i < s.size(); ++i) {
        char32_t c = s.at(i).unicode();
        if (s.at(i).isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            c = QChar::surrogateToUcs4(s.at(i), s.at(i + 1));
            ++i;
        }
        if (c == '\n')
            out += "\\n";
        else if (c >= 0x20 && c < 0x7F)
            out += QChar(c);
        else
            out += QString("<%1>").arg(uint(c), 4, 16, QChar('0')).toUpper();
    }
    return out;
}

// Where two texts part, with the text around there; empty when they are equal.
QString Difference(const QString& a, const QString& b)
{
    if (a == b)
        return {};
    qsizetype d = 0;
    while (d < a.size() && d < b.size() && a.at(d) == b.at(d))
        ++d;
    const qsizetype from = qMax<qsizetype>(0, d - 40);
    return QString("%1 and %2 characters, first difference at %3 (context from %4)\n  ...%5...\n  ...%6...")
        .arg(a.size()).arg(b.size()).arg(d).arg(from)
        .arg(Shown(a.mid(from, 80)), Shown(b.mid(from, 80)));
}

QString FromCodes(std::initializer_list<char32_t> codes) { return QString::fromUcs4(codes.begin(), qsizetype(codes.size())); }

const QString kFamily = FromCodes({0x1F468, 0x200D, 0x1F469, 0x200D, 0x1F467, 0x200D, 0x1F466});
const QString kThumb = FromCodes({0x1F44D, 0x1F3FD});  // with a skin tone
const QString kHeart = FromCodes({0x2764, 0xFE0F});
const QString kGrin = FromCodes({0x1F600});
const char32_t kCombining[] = {0x0301, 0x0308, 0x0323, 0x0327, 0x030A};
const char16_t kAccented[] = {u'\u00E9', u'\u00F1', u'\u00FC', u'\u00E5', u'\u00E7', u'\u00F8'};

class Prose {
public:
    explicit Prose(quint32 seed) : rng_(seed) {}
    int Below(int n) { return int(rng_.bounded(quint32(n))); }
    int Between(int lo, int hi) { return lo + Below(hi - lo + 1); }
    bool Chance(int percent) { return Below(100) < percent; }
    template <typename T, size_t N>
    const T& Pick(const T (&items)[N]) { return items[Below(int(N))]; }

    QString Flag() { return FromCodes({char32_t(0x1F1E6 + Below(26)), char32_t(0x1F1E6 + Below(26))}); }
    // A Hangul syllable of conjoining jamo: leading consonant, vowel, sometimes a trailing one.
    QString Jamo()
    {
        QString s = FromCodes({char32_t(0x1100 + Below(19)), char32_t(0x1161 + Below(21))});
        if (Chance(50))
            s += QChar(0x11A8 + Below(27));
        return s;
    }
    QString Letter()
    {
        QString s(QChar('a' + Below(26)));
        if (Chance(4))
            s = QChar(Pick(kAccented));
        else if (Chance(4))
            s += QChar(Pick(kCombining));
        return s;
    }
    QString Word(int letters)
    {
        QString w;
        for (int i = 0; i < letters; ++i)
            w += Letter();
        return w;
    }
    // A Hebrew word, or an Arabic one with some vowel marks.
    QString RightToLeftWord(bool arabic)
    {
        QString w;
        for (int n = Between(2, 8); n > 0; --n) {
            w += arabic ? QChar(0x0627 + Below(36)) : QChar(0x05D0 + Below(27));
            if (arabic && Chance(25))
                w += QChar(0x064B + Below(8));
        }
        return w;
    }
    // About length characters of a line in Hebrew or Arabic, with numbers and Latin words
    // inside; it may start with a number (still a right-to-left paragraph) or with a Latin
    // word (a left-to-right one).
    QString RightToLeftLine(int length)
    {
        const int kind = Below(4);
        const bool arabic = kind == 1 || (kind == 3 && Chance(50));
        QString s = kind == 2 ? QString::number(Below(1000)) + " " : kind == 3 ? Word(Between(1, 8)) + " " : QString();
        s += RightToLeftWord(arabic);
        while (s.size() < length) {
            const int r = Below(100);
            s += Gap();
            s += r < 8 ? QString::number(Below(100000)) : r < 14 ? Word(Between(1, 8)) : RightToLeftWord(arabic);
        }
        return s;
    }
    // One of the things that are several code units but one character.
    QString Cluster()
    {
        switch (Below(7)) {
        case 0: return Flag();
        case 1: return kFamily;
        case 2: return Jamo();
        case 3: return kThumb;
        case 4: return kHeart;
        case 5: return kGrin;
        default: return QString(QChar('a' + Below(26))) + QChar(Pick(kCombining)) + QChar(Pick(kCombining));
        }
    }
    QString Token()
    {
        const int r = Below(1000);
        if (r < 2)
            return Word(600);
        if (r < 60) {
            QString t;
            for (int n = Between(1, 4); n > 0; --n)
                t += Cluster();
            return t;
        }
        if (r < 70) {  // a run of flags, where only counting from its start tells the pairs
            QString t;
            for (int n = Between(5, 30); n > 0; --n)
                t += Flag();
            return t;
        }
        if (r < 90) {
            QString t;
            for (int n = Between(1, 4); n > 0; --n)
                t += Jamo();
            return t;
        }
        if (r < 300)
            return Word(Between(13, 40));
        return Word(Between(1, 12));
    }
    QString Gap()
    {
        const int r = Below(100);
        return r < 8 ? ", " : r < 12 ? ". " : r < 13 ? "! " : r < 15 ? "  " : " ";
    }
    // About length characters of prose, starting and ending with a word.
    QString Line(int length)
    {
        QString s = Word(Between(1, 12));
        while (s.size() < length)
            s += Gap() + Token();
        return s;
    }
    // rightToLeft percent of the lines, spread evenly, are Hebrew or Arabic.
    QString Text(int lines, int minLength, int maxLength, int rightToLeft)
    {
        QStringList l;
        for (int i = 0; i < lines; ++i) {
            const int length = Between(minLength, maxLength);
            const bool rtl = (i + 1) * rightToLeft / 100 > i * rightToLeft / 100;
            l << (rtl ? RightToLeftLine(qMin(length, 4600)) : length == 0 ? QString() : Line(length));
        }
        return l.join('\n');
    }

private:
    QRandomGenerator rng_;
};

// The grapheme boundary at or before pos in text, counted from the line's start (a run
// of flags pairs up from its beginning).
qsizetype ClusterStart(const QString& text, qsizetype pos)
{
    const qsizetype lineStart = pos > 0 ? text.lastIndexOf('\n', pos - 1) + 1 : 0;
    const qsizetype end = qMin(text.size(), pos + 64);
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, text.constData() + lineStart, end - lineStart);
    qsizetype at = 0;
    for (qsizetype b = f.toNextBoundary(); b >= 0 && lineStart + b <= pos; b = f.toNextBoundary())
        at = b;
    return lineStart + at;
}

// ---------------------------------------------------------------------------------------
// Steps

enum class Op { Key, Type, Compose, Paste, Cut, CopyAll, Click, History };

struct Step {
    Op op = Op::Key;
    QKeyCombination key;
    QStringList events;      // Type: the text of each key event; Compose: preedit, commit
    QString clip;            // Paste: what the clipboard holds
    qsizetype at = 0;        // Click: the character clicked
    int clicks = 2;          // Click: double or triple
    QList<QKeyCombination> history;  // History: Undo and Redo keys, in order

    QString Describe() const
    {
        switch (op) {
        case Op::Key: return QKeySequence(key).toString();
        case Op::Type: {
            QStringList e;
            for (const QString& t : events)
                e << Shown(t);
            return "type " + e.join(" | ");
        }
        case Op::Compose: return QString("compose %1, commit %2").arg(Shown(events.at(0)), Shown(events.at(1)));
        case Op::Paste: return QString("paste %1 characters: %2").arg(clip.size()).arg(Shown(clip.left(80)));
        case Op::Cut: return "cut";
        case Op::CopyAll: return "select all, copy";
        case Op::Click: return QString("%1 click on the character at %2").arg(clicks == 2 ? "double" : "triple").arg(at);
        case Op::History: {
            QStringList k;
            for (QKeyCombination c : history)
                k << QKeySequence(c).toString();
            return k.join(", ");
        }
        }
        return {};
    }
};

// Steps whose caret result depends on where lines wrap and on font metrics: the two
// widgets wrap at slightly different widths (their margins differ), so the same key can
// rightly land elsewhere. Undo and Redo place the caret each in their own way.
bool CaretDependsOnLayout(const Step& s)
{
    if (s.op == Op::Click || s.op == Op::History)
        return true;
    if (s.op != Op::Key || (s.key.keyboardModifiers() & Qt::ControlModifier))
        return false;
    switch (s.key.key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End: return true;
    default: return false;
    }
}

bool Edits(const Step& s)
{
    if (s.op == Op::Type || s.op == Op::Compose || s.op == Op::Paste || s.op == Op::Cut)
        return true;
    return s.op == Op::Key && (s.key.key() == Qt::Key_Delete || s.key.key() == Qt::Key_Backspace);
}

QKeyCombination Combo(Qt::Key k, Qt::KeyboardModifiers m = Qt::NoModifier) { return QKeyCombination(m, k); }

// ---------------------------------------------------------------------------------------
// The fixture: the real main window's output area and a QPlainTextEdit of the same size
// and font, both shown.

class ParityTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Start();
        area = &Window1()->OutputArea1();
        auto* v = qobject_cast<PlainTextView*>(area->_Editor());
        ASSERT_NE(v, nullptr);
        view = std::make_unique<ViewSide>(v);
        edit = std::make_unique<QPlainTextEdit>();
        edit->setFont(v->font());
        edit->resize(v->size());
        edit->setLineWrapMode(QPlainTextEdit::WidgetWidth);
        edit->show();
        qt = std::make_unique<EditSide>(edit.get());
        // The user's window is the active one, so keys reach the view as they would.
        QApplication::setActiveWindow(v->window());
        v->setFocus();
        ProcessEvents();
    }
    void TearDown() override
    {
        qt.reset();
        edit.reset();
        view.reset();
        ProgramTest::TearDown();
    }

    void Load(const QString& text)
    {
        area->SetText(text);
        area->_Flush();
        edit->setPlainText(text);
        view->Place(0, 0);
        qt->Place(0, 0);
    }
    // After a step whose caret may rightly differ, Qt's caret and selection are set to the
    // view's, so both go on from the same state. Not the other way round: the view keeps
    // what its own keys left (the column Up and Down aim for, the typing Undo groups).
    void Follow() { qt->Place(view->Anchor(), view->Position()); }
    void Both(const std::function<void(const Side&)>& f)
    {
        f(*view);
        f(*qt);
    }

    // The same key on both, times times.
    void Key(QKeyCombination k, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            Both([&](const Side& w) { Press(w, k); });
    }
    void Key(QKeySequence::StandardKey k) { Key(QKeySequence(k)[0]); }
    // The same text and the same caret and selection in both.
    ::testing::AssertionResult Same() const
    {
        const QString d = Difference(view->Text(), qt->Text());
        if (!d.isEmpty())
            return ::testing::AssertionFailure() << "view and Qt: " << d.toStdString();
        if (view->Position() != qt->Position() || view->Anchor() != qt->Anchor())
            return ::testing::AssertionFailure() << "caret " << view->Position() << " (anchor " << view->Anchor()
                                                 << ") in the view, " << qt->Position() << " (anchor " << qt->Anchor() << ") in Qt";
        return ::testing::AssertionSuccess();
    }

    TextArea* area = nullptr;
    std::unique_ptr<Side> view, qt;
    std::unique_ptr<QPlainTextEdit> edit;
};

// ---------------------------------------------------------------------------------------
// The random run

struct Plan {
    quint32 seed;
    int steps;
    int lines, minLength, maxLength;
    int rightToLeft;  // percent of the lines in Hebrew or Arabic
};

void PrintTo(const Plan& p, std::ostream* os)
{
    *os << "seed " << p.seed << ", " << p.steps << " steps, " << p.lines << " lines of " << p.minLength << " to "
        << p.maxLength << " characters, " << p.rightToLeft << "% right to left";
}

class RandomParityTest : public ParityTest, public ::testing::WithParamInterface<Plan> {
protected:
    // Where the text and carets stand, for a failure message.
    QString State() const
    {
        const QString vt = view->Text(), qtText = qt->Text();
        QString m = QString("view: %1 characters, caret %2, anchor %3\nQt:   %4 characters, caret %5, anchor %6\n")
                        .arg(vt.size()).arg(view->Position()).arg(view->Anchor())
                        .arg(qtText.size()).arg(qt->Position()).arg(qt->Anchor());
        if (vt != qtText)
            return m + "view and Qt: " + Difference(vt, qtText) + "\n";
        const qsizetype from = qMax<qsizetype>(0, view->Position() - 40);
        return m + QString("text from %1: ...%2...\n").arg(from).arg(Shown(vt.mid(from, 80)));
    }

    // Records a failure with everything needed to replay it; false stops the run.
    bool Fail(const QString& what)
    {
        QString m = QString("seed %1, step %2: %3\n%4\n").arg(seed_).arg(stepNo_).arg(current_.Describe(), what);
        m += QString("(again: --gtest_filter=*Seed%1)\n").arg(seed_);
        m += QString("before the step: caret %1, anchor %2\n").arg(beforePos_).arg(beforeAnchor_);
        m += State();
        m += "steps before it:\n" + recent_.join('\n');
        ADD_FAILURE() << m.toStdString();
        return false;
    }

    bool SameText()
    {
        if (view->Text() != qt->Text())
            return Fail("the texts differ");
        return true;
    }

    bool SameCaret()
    {
        if (view->Position() != qt->Position() || view->Anchor() != qt->Anchor())
            return Fail("the carets differ");
        return true;
    }

    // What holds for a vertical or Home/End move whatever the wrap: Up goes no further
    // down, Down no further up, Home and End stay in the line on their side of the caret;
    // Shift keeps the anchor, no Shift leaves no selection.
    bool MovedTheRightWay()
    {
        if (current_.op != Op::Key)
            return true;
        const qsizetype pos = view->Position(), anchor = view->Anchor();
        const QString text = view->Text();
        const qsizetype lineStart = beforePos_ > 0 ? text.lastIndexOf('\n', beforePos_ - 1) + 1 : 0;
        qsizetype lineEnd = text.indexOf('\n', beforePos_);
        if (lineEnd < 0)
            lineEnd = text.size();
        bool ok = true;
        switch (current_.key.key()) {
        case Qt::Key_Up:
        case Qt::Key_PageUp: ok = pos <= beforePos_; break;
        case Qt::Key_Down:
        case Qt::Key_PageDown: ok = pos >= beforePos_; break;
        case Qt::Key_Home: ok = pos >= lineStart && pos <= beforePos_; break;
        case Qt::Key_End: ok = pos >= beforePos_ && pos <= lineEnd; break;
        default: break;
        }
        if (!ok)
            return Fail("the caret went the wrong way");
        const bool shift = current_.key.keyboardModifiers() & Qt::ShiftModifier;
        // A move that cannot go on (Up on the first row) leaves a selection alone, as in Qt.
        if (shift ? anchor != beforeAnchor_ : anchor != pos && (pos != beforePos_ || anchor != beforeAnchor_))
            return Fail(shift ? "Shift moved the anchor" : "a selection is left");
        return true;
    }

    // Sets both carets near where the view's text is cut into pieces (every 4,096
    // characters of a line, pulled back to a word or character start), at a character
    // boundary: a placement, not input under test, so it is fair to both.
    void PlaceNearPieceBoundary(Prose& g)
    {
        const QString text = view->Text();
        QList<qsizetype> starts{0};
        for (qsizetype i = text.indexOf('\n'); i >= 0; i = text.indexOf('\n', i + 1))
            starts << i + 1;
        const qsizetype line = starts.at(g.Below(int(starts.size())));
        qsizetype end = text.indexOf('\n', line);
        if (end < 0)
            end = text.size();
        const qsizetype length = end - line;
        const auto near = [&] {
            const qsizetype k = length >= 4096 ? g.Between(1, int(length / 4096)) : 0;
            const qsizetype p = qBound(line, line + k * 4096 + g.Between(-40, 20), end);
            return ClusterStart(text, p);
        };
        const qsizetype pos = near();
        const qsizetype anchor = g.Chance(30) ? near() : pos;
        view->Place(anchor, pos);
        qt->Place(anchor, pos);
        recent_ << QString("  (placed: caret %1, anchor %2)").arg(pos).arg(anchor);
    }

    Step NextStep(Prose& g)
    {
        Step s;
        const int r = g.Below(1000);
        const auto key = [&](Qt::Key k, Qt::KeyboardModifiers m) {
            s.op = Op::Key;
            s.key = Combo(k, m);
            return s;
        };
        const Qt::KeyboardModifiers shift = g.Chance(30) ? Qt::ShiftModifier : Qt::NoModifier;
        if (r < 220)
            return key(g.Chance(50) ? Qt::Key_Right : Qt::Key_Left, shift);
        if (r < 320)
            return key(g.Chance(50) ? Qt::Key_Right : Qt::Key_Left, shift | Qt::ControlModifier);
        if (r < 340)
            return key(g.Chance(50) ? Qt::Key_Home : Qt::Key_End, shift | Qt::ControlModifier);
        if (r < 380)
            return key(g.Chance(50) ? Qt::Key_Home : Qt::Key_End, shift);
        if (r < 440)
            return key(g.Chance(50) ? Qt::Key_Up : Qt::Key_Down, shift);
        if (r < 450)
            return key(g.Chance(50) ? Qt::Key_PageUp : Qt::Key_PageDown, shift);
        if (r < 530)
            return key(Qt::Key_Delete, Qt::NoModifier);
        if (r < 610)
            return key(Qt::Key_Backspace, Qt::NoModifier);
        if (r < 640)
            return key(Qt::Key_Backspace, Qt::ControlModifier);
        if (r < 670)
            return key(Qt::Key_Delete, Qt::ControlModifier);
        if (r < 700) {  // an input method shows the text being composed, then commits it
            s.op = Op::Compose;
            const QString c = g.Chance(50) ? g.Cluster() : g.Jamo();
            s.events << (g.Chance(50) ? c.left(c.at(0).isHighSurrogate() ? 2 : 1) : QString()) << c;
            return s;
        }
        if (r < 820) {
            s.op = Op::Type;
            switch (g.Below(9)) {
            case 0:  // a whole cluster in one event, as from an emoji picker
                s.events << g.Cluster();
                break;
            case 1:  // a cluster code point by code point, as a keyboard sends it
                for (char32_t c : g.Cluster().toUcs4())
                    s.events << QString::fromUcs4(&c, 1);
                break;
            case 2:
                s.events << g.Flag().left(2);  // one regional indicator
                break;
            case 3:
                s.events << QString(QChar(g.Pick(kCombining)));
                break;
            case 4:
                s.events << QString(QChar(g.Pick(kAccented)));
                break;
            case 5:
                for (QChar c : g.Jamo())
                    s.events << QString(c);
                break;
            case 6:
                for (QChar c : g.RightToLeftWord(g.Chance(50)))
                    s.events << QString(c);
                break;
            default:
                for (QChar c : g.Word(g.Between(1, 6)).normalized(QString::NormalizationForm_C))
                    s.events << QString(c);
                if (g.Chance(50))
                    s.events << " ";
            }
            return s;
        }
        if (r < 860) {
            s.op = Op::Paste;
            s.clip = g.Chance(5) ? g.Line(g.Between(4000, 5000)) : g.Line(g.Between(1, 40));
            if (g.Chance(20))
                s.clip.insert(ClusterStart(s.clip, g.Below(int(s.clip.size()))), '\n');
            return s;
        }
        if (r < 870) {
            s.op = Op::Cut;
            return s;
        }
        if (r < 880) {
            s.op = Op::CopyAll;
            return s;
        }
        if (r < 920) {
            s.op = Op::Click;
            s.clicks = g.Chance(70) ? 2 : 3;
            return s;
        }
        s.op = Op::History;
        const QList<QKeyCombination> undo{QKeySequence(QKeySequence::Undo)[0]};
        QList<QKeyCombination> redo;
        for (const QKeySequence& k : QKeySequence::keyBindings(QKeySequence::Redo))
            redo << k[0];
        for (int n = g.Between(1, 3); n > 0; --n)
            s.history << (g.Chance(70) ? undo.first() : redo.at(g.Below(int(redo.size()))));
        return s;
    }

    // A character well inside an ASCII word, so that a click anywhere on it picks that word
    // (-1 when there is none near the caret).
    qsizetype ClickTarget(Prose& g) const
    {
        const QString text = view->Text();
        const auto letter = [&](qsizetype i) { return i >= 0 && i < text.size() && text.at(i) >= 'a' && text.at(i) <= 'z'; };
        const qsizetype from = qBound<qsizetype>(0, view->Position() - 200, text.size());
        for (int tries = 0; tries < 400; ++tries) {
            const qsizetype p = from + g.Below(400);
            if (letter(p - 1) && letter(p) && letter(p + 1))
                return p;
        }
        return -1;
    }

    bool Perform(Step& s, Prose& g)
    {
        switch (s.op) {
        case Op::Key:
            Both([&](const Side& w) { Press(w, s.key); });
            return true;
        case Op::Type:
            for (const QString& e : s.events)
                Both([&](const Side& w) { TypeEvent(w, e); });
            return true;
        case Op::Compose:
            Both([&](const Side& w) {
                if (!s.events.at(0).isEmpty()) {
                    QInputMethodEvent preedit(s.events.at(0), {});
                    QApplication::sendEvent(w.Keys(), &preedit);
                }
                QInputMethodEvent commit;
                commit.setCommitString(s.events.at(1));
                QApplication::sendEvent(w.Keys(), &commit);
            });
            return true;
        case Op::Paste:
            QApplication::clipboard()->setText(s.clip);
            Both([&](const Side& w) { Press(w, QKeySequence::Paste); });
            return true;
        case Op::Cut: {
            QApplication::clipboard()->setText("before");
            Press(*view, QKeySequence::Cut);
            const QString cutView = QApplication::clipboard()->text();
            QApplication::clipboard()->setText("before");
            Press(*qt, QKeySequence::Cut);
            const QString cutQt = QApplication::clipboard()->text();
            if (cutView != cutQt)
                return Fail(QString("the clipboards differ: view %1, Qt %2").arg(Shown(cutView.left(80)), Shown(cutQt.left(80))));
            return true;
        }
        case Op::CopyAll: {
            QApplication::clipboard()->clear();
            Press(*view, QKeySequence::SelectAll);
            Press(*view, QKeySequence::Copy);
            const QString copied = QApplication::clipboard()->text();
            const QString vt = view->Text();
            if (copied != vt)
                return Fail(QString("select all and copy copied %1 of %2 characters").arg(copied.size()).arg(vt.size()));
            Press(*qt, QKeySequence::SelectAll);
            Press(*qt, QKeySequence::Copy);
            if (!SameCaret())
                return false;
            // Back where it was, so the next edit does not replace everything.
            view->Place(beforeAnchor_, beforePos_);
            qt->Place(beforeAnchor_, beforePos_);
            return true;
        }
        case Op::Click: {
            s.at = ClickTarget(g);
            if (s.at < 0)
                return true;
            const QPoint pv = view->PointOn(s.at);
            const QPoint pq = qt->PointOn(s.at);
            if (pq.isNull())
                return true;
            if (pv.isNull())
                return Fail("the character to click does not show");
            // Qt takes a press within a few pixels of the last double click in its text, while
            // its timer runs (no events are processed here), for a triple click: such a spot
            // is left out.
            if (lastClick_ >= 0 && lastClick_ <= edit->document()->characterCount() - 1) {
                QTextCursor last(edit->document());
                last.setPosition(int(lastClick_));
                if ((edit->cursorRect(last).center() - pq).manhattanLength() < 2 * QApplication::startDragDistance())
                    return true;
            }
            lastClick_ = s.at;
            Clicks(*view, pv, s.clicks);
            Clicks(*qt, pq, s.clicks);
            // Whatever the wrap, the click is on the same word or line.
            return SameCaret();
        }
        case Op::History:
            return History(s);
        }
        return true;
    }

    // Every Undo and Redo gives the same text in both.
    bool History(const Step& s)
    {
        for (qsizetype i = 0; i < s.history.size(); ++i) {
            Both([&](const Side& w) { Press(w, s.history.at(i)); });
            if (view->Text() != qt->Text())
                return Fail(QString("the texts differ after key %1 of these").arg(i + 1));
        }
        return true;
    }

    quint32 seed_ = 0;
    int stepNo_ = 0;
    Step current_;
    qsizetype beforePos_ = 0, beforeAnchor_ = 0;
    QStringList recent_;
    qsizetype lastClick_ = -1;  // the character last clicked
};

TEST_P(RandomParityTest, TheSameKeysClicksAndClipboardGiveTheSameText)
{
    const Plan run = GetParam();
    seed_ = run.seed;
    Prose g(run.seed);
    const QString original = g.Text(run.lines, run.minLength, run.maxLength, run.rightToLeft);
    Load(original);
    ASSERT_TRUE(view->Text() == original && qt->Text() == original);

    for (stepNo_ = 1; stepNo_ <= run.steps; ++stepNo_) {
        if (g.Chance(15))
            PlaceNearPieceBoundary(g);
        current_ = NextStep(g);
        // Edits over selections of whole lines would soon leave little text to work on:
        // mostly the selection goes first (a placement).
        const qsizetype selected = qAbs(view->Position() - view->Anchor());
        if (Edits(current_) && selected > 2000 && (selected > 10000 || !g.Chance(10))) {
            view->Place(view->Position(), view->Position());
            qt->Place(view->Position(), view->Position());
            recent_ << QString("  (placed: caret %1)").arg(view->Position());
        }
        beforePos_ = view->Position();
        beforeAnchor_ = view->Anchor();
        if (!Perform(current_, g) || !SameText())
            return;
        if (CaretDependsOnLayout(current_)) {
            if (!MovedTheRightWay())
                return;
            Follow();
        } else if (!SameCaret()) {
            return;
        }
        recent_ << QString("  %1: %2 -> caret %3, anchor %4")
                       .arg(stepNo_).arg(current_.Describe()).arg(view->Position()).arg(view->Anchor());
        while (recent_.size() > 16)
            recent_.removeFirst();
        // Now and then the widgets paint what shows, as they would between keys.
        if (stepNo_ % 50 == 0)
            ProcessEvents();
    }

    // Undo all the way back gives the original text; Redo as many times, the last. Asked
    // of the view alone: each of Qt's undos lays out a whole long line.
    const QString last = view->Text();
    int undos = 0;
    while (view->CanUndo() && undos < 4 * run.steps + 10) {
        Press(*view, QKeySequence::Undo);
        ++undos;
    }
    QString d = Difference(view->Text(), original);
    EXPECT_TRUE(d.isEmpty()) << "seed " << run.seed << ": after " << undos << " undos, now and at first: " << d.toStdString();
    for (int i = 0; i < undos; ++i)
        Press(*view, QKeySequence::Redo);
    d = Difference(view->Text(), last);
    EXPECT_TRUE(d.isEmpty()) << "seed " << run.seed << ": after redoing them, now and before: " << d.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Seeds, RandomParityTest,
                         ::testing::Values(Plan{1, 2000, 2, 10000, 20000, 0}, Plan{2, 2000, 3, 5000, 12000, 34},
                                           Plan{3, 2000, 3, 5000, 9000, 34}, Plan{4, 2000, 4, 5000, 6000, 50},
                                           Plan{5, 2000, 400, 0, 60, 30}),
                         [](const ::testing::TestParamInfo<Plan>& i) { return "Seed" + std::to_string(i.param.seed); });

// ---------------------------------------------------------------------------------------
// Fixed cases measured against Qt

TEST_F(ParityTest, ArrowsUndoStepsAndAnEmptyPasteAsInQt)
{
    const QString hebrew = QString::fromUtf8("\u05E9\u05DC\u05D5\u05DD \u05E2\u05D5\u05DC\u05DD!");
    const QString hello = "hello world!";
    const auto type = [&](const QString& t) {
        for (QChar c : t)
            Both([&](const Side& w) { TypeEvent(w, QString(c)); });
    };
    const auto paste = [&](const QString& clip) {
        QApplication::clipboard()->setText(clip);
        Key(QKeySequence::Paste);
    };
    const QKeyCombination left = Combo(Qt::Key_Left), right = Combo(Qt::Key_Right);
    const QKeyCombination shiftRight = Combo(Qt::Key_Right, Qt::ShiftModifier);
    struct Case {
        const char* name;
        QString text;
        std::function<void()> act;
        QString expected;       // the text after it
        qsizetype caret, anchor;  // -1: not asked
    };
    const Case cases[] = {
        // In a right-to-left line Left moves on through the text, Right back.
        {"Left three times in a Hebrew line", hebrew, [&] { Key(left, 3); }, hebrew, 3, 3},
        {"then Right", hebrew, [&] { Key(left, 3); Key(right); }, hebrew, 2, 2},
        {"Ctrl+Left", hebrew, [&] { Key(Combo(Qt::Key_Left, Qt::ControlModifier)); }, hebrew, 5, 5},
        {"Ctrl+Right back", hebrew, [&] { Key(Combo(Qt::Key_Left, Qt::ControlModifier), 2); Key(Combo(Qt::Key_Right, Qt::ControlModifier)); }, hebrew, 5, 5},
        {"Shift+Left", hebrew, [&] { Key(Combo(Qt::Key_Left, Qt::ShiftModifier), 2); }, hebrew, 2, 0},
        {"Left with a selection", hebrew, [&] { Key(Combo(Qt::Key_Left, Qt::ShiftModifier), 4); Key(Combo(Qt::Key_Right, Qt::ShiftModifier)); Key(left); }, hebrew, 3, 3},
        {"a number first is still right to left", "42 " + hebrew, [&] { Key(left, 4); }, "42 " + hebrew, 4, 4},
        {"a Latin word first is left to right", "ab " + hebrew, [&] { Key(right, 4); }, "ab " + hebrew, 4, 4},
        // One Undo after each of these gives back what Qt gives back.
        {"a selection typed over, then more typing", hello, [&] { Key(shiftRight, 5); type("pq"); Key(QKeySequence::Undo); }, hello, -1, -1},
        {"two Backspaces, then typing", hello, [&] { Key(Combo(Qt::Key_End)); Key(Combo(Qt::Key_Backspace), 2); type("xy"); Key(QKeySequence::Undo); }, "hello worl", -1, -1},
        {"typing, Left, Right, typing", hello, [&] { type("abc"); Key(left); Key(right); type("d"); Key(QKeySequence::Undo); }, hello, -1, -1},
        {"a paste, then typing", hello, [&] { paste("xy"); type("z"); Key(QKeySequence::Undo); }, hello, -1, -1},
        // Pasting nothing leaves the selection alone.
        {"an empty paste over a selection", hello, [&] { Key(shiftRight, 5); paste(""); }, hello, 5, 0},
        {"a null paste over a selection", hello, [&] { Key(shiftRight, 5); paste(QString()); }, hello, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Load(c.text);
        c.act();
        EXPECT_TRUE(Difference(view->Text(), c.expected).isEmpty()) << Difference(view->Text(), c.expected).toStdString();
        if (c.caret >= 0) {
            EXPECT_TRUE(Same());
            EXPECT_EQ(view->Position(), c.caret);
            EXPECT_EQ(view->Anchor(), c.anchor);
        } else {
            EXPECT_EQ(view->Text(), qt->Text());
        }
    }

    // The caret is drawn where the text is: at a right-to-left line's start on its right.
    Load(hebrew);
    auto* v = qobject_cast<PlainTextView*>(view->Keys());
    const int viewStart = v->cursorRect().x(), qtStart = edit->cursorRect().x();
    Key(Combo(Qt::Key_End));
    EXPECT_GT(viewStart, v->cursorRect().x() + 20);
    EXPECT_GT(qtStart, edit->cursorRect().x() + 20);
}

// ---------------------------------------------------------------------------------------
// Fixed cases at the first piece boundary of a line

// length characters of ASCII prose, ending with a word; every longEvery-th word (if not 0)
// is 600 letters long.
QString PlainProse(int length, int longEvery)
{
    QString s;
    for (int i = 0; s.size() < length; ++i) {
        const int letters = longEvery && i % longEvery == longEvery - 1 ? 600 : 1 + (i * 7) % 12;
        if (!s.isEmpty())
            s += i % 9 == 8 ? ", " : " ";
        for (int k = 0; k < letters; ++k)
            s += QChar('a' + (i + k) % 26);
    }
    return s;
}

TEST_F(ParityTest, ADeleteAfterTheActionAtTheFirstPieceEndTakesOneCharacterAndUndoRestoresIt)
{
    class Window1* w = Window1();
    QTemporaryDir folder;
    struct Case {
        const char* name;
        QString line;
    };
    const Case cases[] = {
        {"ordinary prose", PlainProse(6000, 0)},
        {"prose with 600-letter words", PlainProse(6000, 4)},
    };
    RadioButton& end = w->RadioButton1(1);
    QTest::mouseClick(end._Widget(), Qt::LeftButton, {}, QPoint(6, end._Widget()->height() / 2));
    ASSERT_TRUE(end.Value());
    w->AddField1().SetText("");
    TypeText(w->AddField1(), "!");
    int n = 0;
    const auto run = [&](const Case& c) {
        const QString file = folder.path() + QString("/lines%1.txt").arg(++n);
        WriteFile(file, c.line.toUtf8());
        w->Listbox1().DeleteAllRows();
        ASSERT_TRUE(DropFiles(w->Canvas1(), {file}));
        w->Timer1_Action();
        ASSERT_TRUE(w->GoButton1().Enabled());
        Click(w->GoButton1());
        const QString output = c.line + "!\n";
        edit->setPlainText(output);
        view->Keys()->setFocus();
        // Straight after the action, as a user would: nothing asks the area for its text
        // before the keys.
        QApplication::clipboard()->clear();
        Key(QKeySequence::SelectAll);
        Press(*view, QKeySequence::Copy);
        EXPECT_EQ(QApplication::clipboard()->text().size(), output.size()) << "Select All and Copy";
        ASSERT_EQ(area->Text(), output);
        EXPECT_TRUE(Same());

        Key(Combo(Qt::Key_Home, Qt::ControlModifier));
        Key(Combo(Qt::Key_Right), 4094);
        ASSERT_TRUE(Same());
        ASSERT_EQ(view->Position(), 4094);
        Key(Combo(Qt::Key_Delete));
        const QString edited = QString(output).remove(4094, 1);
        EXPECT_TRUE(Difference(view->Text(), edited).isEmpty()) << Difference(view->Text(), edited).toStdString();
        EXPECT_TRUE(Same());

        Rec().nextSaveAnswer = folder.path() + QString("/export%1.txt").arg(n);
        w->Timer2_Action();
        w->ExportButton1().SetEnabled(true);
        Click(w->ExportButton1());
        const QString saved = QString::fromUtf8(ReadFile(Rec().nextSaveAnswer));
        EXPECT_TRUE(saved == edited) << "saved: " << Difference(saved, edited).toStdString();

        Key(QKeySequence::Undo);
        EXPECT_TRUE(Difference(view->Text(), output).isEmpty()) << Difference(view->Text(), output).toStdString();
        EXPECT_TRUE(Same());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        run(c);
    }
    EXPECT_TRUE(Rec().events.isEmpty()) << Rec().events.join(", ").toStdString();
}

TEST_F(ParityTest, TheCaretCrossesTheFirstPieceBoundaryOfAWrappedLine)
{
    const QString words = QString("word ").repeated(2000);
    Load(words);

    // Down from the start goes on to the last row (of some 20 characters), and Up from
    // the end back to the first, in both.
    for (Side* s : {view.get(), qt.get()}) {
        const char* name = s == view.get() ? "view" : "Qt";
        for (bool down : {true, false}) {
            const qsizetype from = down ? 0 : words.size();
            s->Place(from, from);
            int presses = 0;
            for (qsizetype last = -1; s->Position() != last && presses < 3000; ++presses) {
                last = s->Position();
                Press(*s, Combo(down ? Qt::Key_Down : Qt::Key_Up));
            }
            if (down)
                EXPECT_GT(s->Position(), words.size() - 50) << name << ", after " << presses << " presses of Down";
            else
                EXPECT_LT(s->Position(), 50) << name << ", after " << presses << " presses of Up";
        }
    }

    // Keys that give the same caret whatever the wrap, from every position around the
    // boundary; edits are undone before the next.
    const QList<QList<QKeyCombination>> sequences{
        {Combo(Qt::Key_Right)},
        {Combo(Qt::Key_Left)},
        {Combo(Qt::Key_Right, Qt::ControlModifier)},
        {Combo(Qt::Key_Left, Qt::ControlModifier)},
        QList<QKeyCombination>(12, Combo(Qt::Key_Right, Qt::ShiftModifier)),
        QList<QKeyCombination>(12, Combo(Qt::Key_Left, Qt::ShiftModifier)),
        {Combo(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier), Combo(Qt::Key_Right, Qt::ShiftModifier | Qt::ControlModifier)},
        {Combo(Qt::Key_Delete)},
        {Combo(Qt::Key_Backspace)},
        {Combo(Qt::Key_Delete, Qt::ControlModifier)},
        {Combo(Qt::Key_Backspace, Qt::ControlModifier)},
    };
    for (qsizetype p = 4080; p <= 4110; ++p) {
        for (const QList<QKeyCombination>& keys : sequences) {
            SCOPED_TRACE(QString("from %1: %2").arg(p).arg(QKeySequence(keys.first()).toString()).toStdString());
            view->Place(p, p);
            qt->Place(p, p);
            for (QKeyCombination k : keys)
                Key(k);
            EXPECT_TRUE(Same());
            for (Side* s : {view.get(), qt.get()})
                if (s->Text() != words)
                    Press(*s, QKeySequence::Undo);
            const QString undone = Difference(view->Text(), words);
            EXPECT_TRUE(undone.isEmpty()) << "after Undo: " << undone.toStdString();
            if (!undone.isEmpty() || qt->Text() != words)
                Load(words);
        }
        // Home and End keep to the visual row holding the caret: rows of this text start
        // at a word, and End stops before the space where the row wraps, as in Qt.
        SCOPED_TRACE(QString("Home and End from %1").arg(p).toStdString());
        qsizetype home[2], end[2], homeEnd[2];
        int i = 0;
        for (Side* s : {view.get(), qt.get()}) {
            s->Place(p, p);
            Press(*s, Combo(Qt::Key_Home));
            home[i] = s->Position();
            Press(*s, Combo(Qt::Key_End));
            homeEnd[i] = s->Position();
            s->Place(p, p);
            Press(*s, Combo(Qt::Key_End));
            end[i++] = s->Position();
        }
        EXPECT_LE(home[0], p);
        EXPECT_GT(home[0], p - 100);
        EXPECT_GE(end[0], p);
        EXPECT_LT(end[0], p + 100);
        EXPECT_GE(homeEnd[0], p) << "Home went to an earlier row: " << home[0] << ", its end " << homeEnd[0];
        EXPECT_EQ(home[0] % 5, home[1] % 5) << "Home: view " << home[0] << ", Qt " << home[1];
        EXPECT_EQ(end[0] % 5, end[1] % 5) << "End: view " << end[0] << ", Qt " << end[1];
    }
}

TEST_F(ParityTest, CharactersOfSeveralCodePointsStayWholePastTheFirstPiece)
{
    struct Case {
        const char* name;
        QString cluster;
    };
    const Case cases[] = {
        {"flags", FromCodes({0x1F1EB, 0x1F1F7})},
        {"families", kFamily},
        {"jamo syllables", FromCodes({0x1100, 0x1161, 0x11A8})},
        {"accents", FromCodes({'e', 0x0301, 0x0323})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString text = "ab" + c.cluster.repeated(3000);
        Load(text);
        // Right across the whole line stops where Qt stops, and only there.
        int presses = 0;
        while (qt->Position() < text.size() && presses++ < 4000) {
            const qsizetype from = qt->Position();
            Key(Combo(Qt::Key_Right));
            if (view->Position() != qt->Position()) {
                ADD_FAILURE() << "Right from " << from << ": view " << view->Position() << ", Qt " << qt->Position();
                break;
            }
        }
        // Delete and Backspace just past each piece boundary take what Qt takes.
        for (qsizetype at : {qsizetype(4096), qsizetype(8192), qsizetype(12288)}) {
            const qsizetype p = ClusterStart(text, at + c.cluster.size());
            for (Qt::Key k : {Qt::Key_Delete, Qt::Key_Backspace}) {
                view->Place(p, p);
                qt->Place(p, p);
                Key(Combo(k));
                EXPECT_TRUE(Same()) << QKeySequence(k).toString().toStdString() << " at " << p;
                Key(QKeySequence::Undo);
                const QString d = Difference(view->Text(), text);
                EXPECT_TRUE(d.isEmpty()) << "Undo: " << d.toStdString();
                if (!d.isEmpty() || qt->Text() != text)
                    Load(text);
            }
        }
    }
}

}

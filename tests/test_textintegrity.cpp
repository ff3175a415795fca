// Text stays what it is on its way through the program: files of mixed encodings, line
// separators inside a row, line breaks pasted into one-line fields, markup in help tags,
// characters outside the Basic Multilingual Plane, and saving where no temporary file can
// be made.
#include "TestSupport.h"

#include "App.h"
#include "Application.h"
#include "Controls.h"
#include "HTTPSocket.h"
#include "Listbox.h"
#include "Strings.h"
#include "TextArea.h"
#include "Window1.h"
#include "WindowP.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHelpEvent>
#include <QImage>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QTextDocument>
#include <QToolTip>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

class Window1* W() { return Window1(); }

QString U(const char* utf8) { return QString::fromUtf8(utf8); }

QStringList Rows()
{
    QStringList rows;
    for (Int32 i = 0; i < W()->Listbox1().ListCount(); ++i)
        rows << W()->Listbox1().Cell(i, 0);
    return rows;
}

QByteArray Utf16Le(const QString& s)
{
    QByteArray b = "\xFF\xFE";
    for (QChar c : s)
        b.append(char(c.unicode() & 0xFF)).append(char(c.unicode() >> 8));
    return b;
}

// The text a tooltip shows for what was handed to it: rich text as the label renders it.
QString ShownToolTip()
{
    const QString handed = QToolTip::text();
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* tip = qobject_cast<QLabel*>(w);
        if (!tip || !w->inherits("QTipLabel") || !w->isVisible())
            continue;
        if (tip->textFormat() == Qt::PlainText || (tip->textFormat() == Qt::AutoText && !Qt::mightBeRichText(handed)))
            return handed;
        QTextDocument document;
        document.setHtml(handed);
        return document.toPlainText();
    }
    return QString();
}

// Asks the widget for its tooltip at pos, as a pointer resting there does.
QString HoverText(QWidget* w, QPoint pos)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, pos, w->mapToGlobal(pos));
    QApplication::sendEvent(w, &help);
    ProcessEvents();
    return ShownToolTip();
}

// Counts the times a file is opened or read while it is watched.
class OpenWatch {
public:
    explicit OpenWatch(const QString& path) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(fd_, 0);
        EXPECT_GE(::inotify_add_watch(fd_, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS), 0);
    }
    ~OpenWatch() { ::close(fd_); }
    int Events() const
    {
        ProcessEvents();
        int events = 0;
        alignas(inotify_event) char buf[4096];
        for (ssize_t n; (n = ::read(fd_, buf, sizeof buf)) > 0;)
            for (char* p = buf; p < buf + n; p += sizeof(inotify_event) + reinterpret_cast<inotify_event*>(p)->len)
                ++events;
        return events;
    }

private:
    int fd_;
};

class TextIntegrity : public ProgramTest {
protected:
    QString Path(const QString& name) const { return work_.path() + "/" + name; }

    void DropBytes(const QString& name, const QByteArray& bytes)
    {
        W()->Listbox1().DeleteAllRows();
        WriteFile(Path(name), bytes);
        ASSERT_TRUE(DropFiles(W()->Canvas1(), {Path(name)}));
    }

    // The add mode with the phrase at the end of every row.
    static void AddAtEnd(const QString& phrase)
    {
        W()->GoButton1().SetCaption("Tarlowen");
        W()->RadioButton1(1).SetValue(true);
        W()->AddField1().SetText(phrase);
        W()->GoButton1().SetEnabled(true);
        Click(W()->GoButton1());
    }

    static void ExportTo(const QString& path)
    {
        Rec().nextSaveAnswer = path;
        W()->ExportButton1().SetEnabled(true);
        Click(W()->ExportButton1());
    }
};

// ---------------------------------------------------------------------------------------

TEST_F(TextIntegrity, DroppedFilesReadEachLineInItsOwnEncoding)
{
    Start();
    QByteArray thousand;
    QStringList thousandRows;
    for (int i = 0; i < 1000; ++i) {
        thousand += "Stra\xC3\x9F" "e M\xC3\xBCller\n";
        thousandRows << U("Stra\u00DFe M\u00FCller");
    }
    const struct {
        const char* name;
        QByteArray bytes;
        QStringList rows;
    } cases[] = {
        {"UTF-8 with one Latin-1 line", thousand + "caf\xE9\n", thousandRows + QStringList{U("caf\u00E9")}},
        {"UTF-8 BOM and a bad byte", "\xEF\xBB\xBFna\xEFve\ncaf\xC3\xA9\n", {U("na\u00EFve"), U("caf\u00E9")}},
        {"windows-1252 quotes, dashes and euro", "\x93quoted\x94 \x96 \x80" "5\n\x85", {U("\u201Cquoted\u201D \u2013 \u20AC5"), U("\u2026")}},
        {"UTF-16 LE with a BOM", Utf16Le(U("\U0001F600 \u20AC\r\nx\u2028y\rz")), {U("\U0001F600 \u20AC"), U("x\u2028y"), "z"}},
        {"line and paragraph separators", "one\xE2\x80\xA8two\nthree\xE2\x80\xA9" "four\n",
         {U("one\u2028two"), U("three\u2029four")}},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRecorder();
        DropBytes(QString("in%1.txt").arg(++n), c.bytes);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_TRUE(Rec().events.isEmpty());
    }
    // The rows hold the separators; on screen each row stays one line, a separator a blank.
    QAbstractItemModel* model = W()->Listbox1()._View()->model();
    ASSERT_TRUE(WaitFor([&] { return model->rowCount() == 2; }));
    EXPECT_EQ(model->index(0, 0).data().toString(), QString("one two"));
    EXPECT_EQ(model->index(1, 0).data().toString(), QString("three four"));
}

TEST_F(TextIntegrity, ExportWritesUtf8AndKeepsSeparatorsInTheirRow)
{
    Start();
    const struct {
        const char* name;
        QByteArray bytes;
        QByteArray exported;
    } cases[] = {
        // Lines nobody edited come back as the same bytes; the Latin-1 line as UTF-8.
        {"UTF-8 with one Latin-1 line", "Stra\xC3\x9F" "e\ncaf\xE9\n\xE2\x82\xAC",
         "Stra\xC3\x9F" "e!\ncaf\xC3\xA9!\n\xE2\x82\xAC!\n"},
        {"separators", "a\xE2\x80\xA8" "b\nc\xE2\x80\xA9" "d\ne\nf\n",
         "a\xE2\x80\xA8" "b!\nc\xE2\x80\xA9" "d!\ne!\nf!\n"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRecorder();
        DropBytes(QString("in%1.txt").arg(++n), c.bytes);
        AddAtEnd("!");
        EXPECT_EQ(W()->OutputArea1().Text().count(u'\n'), W()->Listbox1().ListCount()) << "one output line per row";
        const QString out = Path(QString("out%1.txt").arg(n));
        ExportTo(out);
        EXPECT_TRUE(Rec().events.isEmpty());
        EXPECT_EQ(ReadFile(out), c.exported);
    }
}

// ---------------------------------------------------------------------------------------

TEST_F(TextIntegrity, OneLineFieldsTurnEveryLineBreakIntoOneBlank)
{
    Start();
    QLineEdit* field = W()->AddField1()._LineEdit();
    field->setFocus();

    // Pasted.
    QApplication::clipboard()->setText("x\r\ny\rz\nw");
    QTest::keySequence(field, QKeySequence::Paste);
    EXPECT_EQ(W()->AddField1().Text(), "x y z w");
    EXPECT_EQ(field->cursorPosition(), 7);

    // Set by the program.
    W()->AddField1().SetText("\r\nset\n");
    EXPECT_EQ(W()->AddField1().Text(), " set ");

    // Dropped as text: the framework takes no text drops on a control, and what a drop
    // would insert goes through the same rule.
    W()->AddField1().SetText("");
    QMimeData mime;
    mime.setText("dropped\r\ntext");
    const QPoint pos(5, field->height() / 2);
    QDragEnterEvent enter(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &enter);
    QDropEvent drop(pos, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(field, &drop);
    EXPECT_FALSE(W()->AddField1().Text().contains(u'\n'));
    field->insert(mime.text());
    EXPECT_EQ(W()->AddField1().Text(), "dropped text");

    // Committed by an input method.
    W()->AddField1().SetText("");
    QInputMethodEvent commit;
    commit.setCommitString("p\nq");
    QApplication::sendEvent(field, &commit);
    EXPECT_EQ(W()->AddField1().Text(), "p q");

    // The action writes one output line per row with the pasted phrase.
    DropBytes("rows.txt", "do\nact\n");
    W()->AddField1().SetText("");
    field->setFocus();
    QApplication::clipboard()->setText("re\r\n");
    QTest::keySequence(field, QKeySequence::Paste);
    W()->GoButton1().SetCaption("Tarlowen");
    W()->RadioButton1(0).SetValue(true);
    W()->GoButton1().SetEnabled(true);
    Click(W()->GoButton1());
    EXPECT_EQ(W()->OutputArea1().Text(), "re do\nre act\n");
}

TEST_F(TextIntegrity, PositionsPastedWithLineBreaksSaveThreeLines)
{
    WriteFile(PrefsFile(), "1\n2\n1\n");
    Start();
    W()->Hide();
    class WindowP* p = WindowP();
    p->Show();
    ProcessEvents();
    const struct {
        TextField* field;
        QString pasted, held;
    } cases[] = {
        {&p->ExField1(), "100\r\n200", "100 200"},
        {&p->ExField2(), "\n5\r", " 5 "},
    };
    for (const auto& c : cases) {
        QLineEdit* e = c.field->_LineEdit();
        e->setFocus();
        e->selectAll();
        QApplication::clipboard()->setText(c.pasted);
        QTest::keySequence(e, QKeySequence::Paste);
        EXPECT_EQ(c.field->Text(), c.held);
    }
    Click(p->CloseButton1());
    EXPECT_TRUE(_QuitRequested());
    EXPECT_EQ(ReadFile(PrefsFile()), "100 200\n5\n1\n");
}

// ---------------------------------------------------------------------------------------

TEST_F(TextIntegrity, HelpTagsShowMarkupAsTypedAndLoadNothing)
{
    // A picture whose every opening is seen: markup that loads it would open it.
    const QString picture = Path("picture.png");
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(picture));
    const OpenWatch watch(picture);
    Start();

    const QString markup = "<b>bold</b> <br> <img src=\"" + picture + "\"> &amp; <i>x</i>";
    QLineEdit* field = W()->AddField1()._LineEdit();
    W()->AddField1().SetText("");
    TypeText(W()->AddField1(), markup);
    EXPECT_EQ(W()->AddField1().HelpTag(), markup);
    EXPECT_EQ(HoverText(field, QPoint(5, 5)), markup);
    EXPECT_EQ(HoverText(W()->StaticText0()._Widget(), QPoint(5, 5)), "N=" + QString::number(markup.size()));

    // Rows carry no tooltip of their own: the list's count shows over them.
    DropBytes("markup.txt", ("<img src=\"" + picture + "\">\n<b>bold</b>\n").toUtf8());
    ASSERT_TRUE(WaitFor([] { return W()->Listbox1().HelpTag() == "R=2"; }));
    auto* view = static_cast<QTableView*>(W()->Listbox1()._View());
    view->resize(300, 200);
    for (int row : {0, 1}) {
        SCOPED_TRACE(row);
        const QPoint onRow = view->visualRect(view->model()->index(row, 0)).center();
        EXPECT_EQ(HoverText(view->viewport(), onRow), "R=2");
    }
    EXPECT_EQ(watch.Events(), 0) << "the picture named in the markup was opened";
    QToolTip::hideText();
}

// ---------------------------------------------------------------------------------------

TEST_F(TextIntegrity, PreviewAndLengthCountCharacters)
{
    Start();
    const QString smile = U("\U0001F600");
    const QString accent = U("e\u0301");  // a letter and a combining mark: two characters
    const struct {
        const char* name;
        QString phrase;
        QString preview;
        int n;
    } cases[] = {
        {"89 with an emoji", QString(88, 'a') + smile, QString(88, 'a') + smile, 89},
        {"90 with an emoji", QString(89, 'a') + smile, QString(89, 'a') + smile + "...", 90},
        {"91 with an emoji", QString(90, 'a') + smile, QString(90, 'a') + "...", 91},
        {"91 ending in two emoji", QString(89, 'a') + smile + smile, QString(89, 'a') + smile + "...", 91},
        {"45 emoji", smile.repeated(45), smile.repeated(45), 45},
        {"89 with combining marks", accent.repeated(44) + "x", accent.repeated(44) + "x", 89},
        {"90 with combining marks", accent.repeated(45), accent.repeated(45) + "...", 90},
        {"91 with combining marks", "x" + accent.repeated(45), "x" + accent.repeated(44) + "e...", 91},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        W()->AddField1().SetText(c.phrase);
        EXPECT_EQ(W()->StaticText0().Text(), c.preview);
        EXPECT_EQ(W()->StaticText0().HelpTag(), "N=" + QString::number(c.n));
        EXPECT_EQ(W()->AddField1().HelpTag(), c.phrase);
    }
}

TEST_F(TextIntegrity, UpdateCheckCountsTheVersionInCharacters)
{
    EnvGuard version("TARLOWEN_LONG_VERSION");
    qputenv("TARLOWEN_LONG_VERSION", "1.0.0");
    Start();
    const QString failed = "An error occured\n\nFailed to check for new updates.";
    const struct {
        QString content;
        bool lengthFailure;
    } cases[] = {
        {U("1.0.\U0001F600"), false},  // five characters, six UTF-16 units
        {U("1.0.0\U0001F600"), true},
        {"1.0", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(qPrintable(c.content));
        ResetRecorder();
        W()->UpdateCheck_PageReceived("", 200, InternetHeaders(), c.content);
        ASSERT_EQ(Rec().messages.size(), 1);
        EXPECT_EQ(Rec().messages.first() == failed, c.lengthFailure) << qPrintable(Rec().messages.first());
    }
}

// ---------------------------------------------------------------------------------------

// Export and the preferences save into folders where no temporary file can be made, over
// files that may be written. Root may write anywhere, so the saving runs in a forked copy
// of the program under an unprivileged user when the test runs as root.
TEST_F(TextIntegrity, SavingOverAWritableFileInAReadOnlyFolder)
{
    const uid_t nobody = 65534;
    const bool root = ::geteuid() == 0;
    const QString folder = Path("locked");
    const QString target = folder + "/Output.txt";
    WriteFile(target, "old export\n");
    WriteFile(PrefsFile(), "1\n2\n0\n");
    Start();
    DropBytes("rows.txt", "caf\xC3\xA9\n");
    AddAtEnd("!");

    for (const QString& dir : {work_.path(), DataHome()})
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0755), 0);
    for (const QString& file : {target, PrefsFile()}) {
        ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
        if (root) {
            ASSERT_EQ(::chown(QFile::encodeName(file).constData(), nobody, nobody), 0);
        }
    }
    for (const QString& dir : {folder, DataFolder()})
        ASSERT_EQ(::chmod(QFile::encodeName(dir).constData(), 0555), 0);

    class WindowP* p = WindowP();
    p->ExField1().SetText("30");

    // The child presses the buttons directly: running the event loop in a forked copy of a
    // threaded program can hang.
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (root && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0))
            ::_exit(10);
        // A folder above the test's own may be closed to that user (a chroot whose root is
        // private): then nothing can be tried here.
        if (::access(QFile::encodeName(target).constData(), W_OK) != 0)
            ::_exit(14);
        // The folders really refuse a new file.
        const QByteArray probe = QFile::encodeName(folder + "/probe");
        if (::open(probe.constData(), O_CREAT | O_WRONLY, 0600) >= 0 || errno != EACCES)
            ::_exit(11);
        ResetRecorder();
        Rec().nextSaveAnswer = target;
        W()->ExportButton1().SetEnabled(true);
        W()->ExportButton1().Push();
        if (!Rec().events.isEmpty())
            ::_exit(12);
        p->CloseButton1().Push();
        if (!Rec().events.isEmpty() || !_QuitRequested())
            ::_exit(13);
        ::_exit(0);
    }
    int status = -1;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    for (const QString& dir : {folder, DataFolder()})
        ::chmod(QFile::encodeName(dir).constData(), 0755);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == 14)
        GTEST_SKIP() << "the test's folders cannot be reached by an unprivileged user on this machine";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no user switch, 11: the folder takes new files, 12: export reported, "
                                         "13: the preferences save reported";
    EXPECT_EQ(ReadFile(target), "caf\xC3\xA9!\n");
    EXPECT_EQ(ReadFile(PrefsFile()), "30\n2\n0\n");
    EXPECT_EQ(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList{"Output.txt"});
    EXPECT_EQ(QDir(DataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"Preferences.txt"});
}

} // namespace

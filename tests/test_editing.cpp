// The main road through the main window: a file dropped on the drop area, the phrase
// added or removed on every row, the output exported to a file.
#include "TestSupport.h"

#include "App.h"
#include "Controls.h"
#include "FolderItem.h"
#include "Listbox.h"
#include "Seams.h"
#include "TextArea.h"
#include "Window1.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

const QString kExportError = "msg:Export Error\n\nCould not create the query file.";
const QString kUnreadable = "msg:Could not read the file.";

class EditingTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Start();
    }
    static class Window1* W() { return Window1(); }

    QString Path(const QString& name) const { return work_.path() + "/" + name; }

    // Writes a file into the scratch folder and drops it on the drop area.
    QString DropNew(const QString& name, const QByteArray& bytes)
    {
        const QString path = Path(name);
        WriteFile(path, bytes);
        EXPECT_TRUE(DropFiles(W()->Canvas1(), {path}));
        return path;
    }

    static QStringList Rows()
    {
        QStringList rows;
        for (Int32 i = 0; i < W()->Listbox1().ListCount(); ++i)
            rows << W()->Listbox1().Cell(i, 0);
        return rows;
    }

    // Chooses a position the way a person does, on the button's round indicator.
    static void Choose(Int32 index)
    {
        RadioButton& r = W()->RadioButton1(index);
        QTest::mouseClick(r._Widget(), Qt::LeftButton, {}, QPoint(6, r._Widget()->height() / 2));
        ASSERT_TRUE(r.Value());
    }

    static void SetPhrase(const QString& phrase)
    {
        W()->AddField1().SetText("");
        TypeText(W()->AddField1(), phrase);
        ASSERT_EQ(W()->AddField1().Text(), phrase);
    }

    // Presses the action button once the readiness timer has enabled it.
    static void Go()
    {
        W()->Timer1_Action();
        ASSERT_TRUE(W()->GoButton1().Enabled());
        Click(W()->GoButton1());
    }

    // Presses the action button whatever the timer thinks, as a click in the second
    // before its next tick would.
    static void ForceGo()
    {
        W()->GoButton1().SetEnabled(true);
        Click(W()->GoButton1());
    }

    // Presses Export and answers the save dialog with path ("" cancels).
    static void Export(const QString& path)
    {
        Rec().nextSaveAnswer = path;
        W()->Timer2_Action();
        if (!W()->ExportButton1().Enabled())
            W()->ExportButton1().SetEnabled(true);
        Click(W()->ExportButton1());
    }

    QStringList FolderEntries(const QString& folder) const
    {
        return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
    }
};

// ---------------------------------------------------------------------------------------
// Loading

TEST_F(EditingTest, DropLoadsTrimmedLinesAndNamesTheWindow)
{
    W()->OutputArea1().SetText("earlier output");
    const QString path = DropNew("three.txt", "  alpha\n\nbeta\t\n");
    EXPECT_EQ(Rows(), (QStringList{"alpha", "", "beta"}));
    EXPECT_EQ(W()->Title(), "Tarlowen: three.txt");
    ASSERT_NE(W()->_MyListForTesting(), nullptr);
    EXPECT_EQ(W()->_MyListForTesting()->AbsolutePath(), path);
    EXPECT_EQ(W()->OutputArea1().Text(), "earlier output");  // a drop leaves the output alone
    EXPECT_TRUE(Rec().events.isEmpty());
}

TEST_F(EditingTest, EveryLineEndingEndsALine)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList rows;
    };
    const Case cases[] = {
        {"lf.txt", "one\ntwo\n", {"one", "two"}},
        {"crlf.txt", "one\r\ntwo\r\n", {"one", "two"}},
        {"cr.txt", "one\rtwo\r", {"one", "two"}},
        {"mixed.txt", "one\r\ntwo\rthree\nfour", {"one", "two", "three", "four"}},
        {"blank.txt", "\r\n\r\n  \t \r\nlast", {"", "", "", "last"}},
        {"inner.txt", " a  b\tc \n", {"a  b\tc"}},
        {"utf8.txt", "gr\xc3\xbc\xc3\x9f dich\n", {QString::fromUtf8("gr\xc3\xbc\xc3\x9f dich")}},
        {"markup.rtf", "{\\rtf1\\ansi\n{\\b bold}\\par\n}", {"{\\rtf1\\ansi", "{\\b bold}\\par", "}"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        W()->Listbox1().DeleteAllRows();
        DropNew(c.name, c.bytes);
        EXPECT_EQ(Rows(), c.rows);
        EXPECT_EQ(W()->Title(), QString("Tarlowen: ") + c.name);
    }
    EXPECT_TRUE(Rec().events.isEmpty());
}

TEST_F(EditingTest, DropsAppendAndTheLastFileIsCurrent)
{
    DropNew("first.txt", "a\nb\n");
    const QString second = DropNew("second.txt", "c\n");
    EXPECT_EQ(Rows(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(W()->Title(), "Tarlowen: second.txt");
    EXPECT_EQ(W()->_MyListForTesting()->AbsolutePath(), second);

    // An empty file changes the current file and adds nothing.
    const QString empty = DropNew("empty.txt", "");
    EXPECT_EQ(Rows(), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(W()->Title(), "Tarlowen: empty.txt");
    EXPECT_EQ(W()->_MyListForTesting()->AbsolutePath(), empty);

    // The action works on the rows of every file.
    Choose(1);
    SetPhrase("!");
    Go();
    EXPECT_EQ(W()->OutputArea1().Text(), "a!\nb!\nc!\n");
    EXPECT_TRUE(Rec().events.isEmpty());
}

TEST_F(EditingTest, RowsOfEveryLengthComeBackAsReadAndSurviveRemovals)
{
    // Short, long and very long rows, Latin-1 and wider characters, enough of them to
    // fill several of the list's storage blocks; one row longer than a block.
    QStringList lines;
    const int lengths[] = {0, 1, 1022, 1023, 1024, 5000, 70000};
    for (int i = 0; i < 700; ++i) {
        const int n = lengths[i % 7];
        const QChar c = i % 5 == 0 ? QChar(0x20AC) : i % 3 == 0 ? QChar(0xE9) : QChar('a' + i % 26);
        lines << QString(n, c) + (n ? QString::number(i) : QString());
    }
    lines.insert(350, QString(3 << 20, u'w') + "end");
    DropNew("lengths.txt", lines.join('\n').toUtf8());
    ASSERT_EQ(Rows(), lines);

    // Removals anywhere, block starts and ends included, keep every other row as it was.
    for (int k = 0; k < 60; ++k) {
        const int at = (k * 7919) % lines.size();
        W()->Listbox1().RemoveRow(at);
        lines.removeAt(at);
    }
    ASSERT_EQ(Rows(), lines);
    W()->Listbox1().RemoveRow(0);
    W()->Listbox1().RemoveRow(W()->Listbox1().ListCount() - 1);
    lines.removeFirst();
    lines.removeLast();
    EXPECT_EQ(Rows(), lines);

    // A row held by its reader stays as it was while the next ones are read.
    const String first = W()->Listbox1().Cell(0, 0);
    const String second = W()->Listbox1().Cell(1, 0);
    EXPECT_EQ(first, lines[0]);
    EXPECT_EQ(second, lines[1]);
    EXPECT_EQ(W()->Listbox1().Cell(-1, 0), "");
    EXPECT_EQ(W()->Listbox1().Cell(0, 1), "");
    EXPECT_EQ(W()->Listbox1().Cell(lines.size(), 0), "");
    EXPECT_TRUE(Rec().events.isEmpty());
}

TEST_F(EditingTest, SeveralFilesInOneDropLoadOnlyTheFirst)
{
    WriteFile(Path("one.txt"), "1\n");
    WriteFile(Path("two.txt"), "2\n");
    ASSERT_TRUE(DropFiles(W()->Canvas1(), {Path("one.txt"), Path("two.txt")}));
    EXPECT_EQ(Rows(), QStringList{"1"});
    EXPECT_EQ(W()->Title(), "Tarlowen: one.txt");
}

TEST_F(EditingTest, AFileOfAnotherTypeIsRefused)
{
    DropNew("kept.txt", "kept\n");
    WriteFile(Path("picture.png"), QByteArray("\x89PNG\r\n\x1a\n", 8));
    EXPECT_FALSE(DropFiles(W()->Canvas1(), {Path("picture.png")}));
    EXPECT_EQ(Rows(), QStringList{"kept"});
    EXPECT_EQ(W()->Title(), "Tarlowen: kept.txt");
    EXPECT_EQ(W()->_MyListForTesting()->DisplayName(), "kept.txt");
    EXPECT_TRUE(Rec().events.isEmpty());
}

TEST_F(EditingTest, AFileThatCannotBeReadIsReported)
{
    // A folder named like a text file exists but holds no lines to read.
    const QString folder = Path("folder.txt");
    ASSERT_TRUE(QDir().mkpath(folder));
    ASSERT_TRUE(DropFiles(W()->Canvas1(), {folder}));
    EXPECT_EQ(Rec().events, (QStringList{"beep", kUnreadable}));
    EXPECT_EQ(Rows(), QStringList{});
    EXPECT_EQ(W()->Title(), "Tarlowen: folder.txt");
    ASSERT_NE(W()->_MyListForTesting(), nullptr);

    // A pipe is not waited on.
    ResetRecorder();
    const QString fifo = Path("pipe.txt");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    ASSERT_TRUE(DropFiles(W()->Canvas1(), {fifo}));
    EXPECT_EQ(Rec().events, (QStringList{"beep", kUnreadable}));
    EXPECT_EQ(Rows(), QStringList{});

    // A file that went away before the drop is read as nothing, quietly.
    ResetRecorder();
    ASSERT_TRUE(DropFiles(W()->Canvas1(), {Path("gone.txt")}));
    EXPECT_TRUE(Rec().events.isEmpty());
    EXPECT_EQ(W()->Title(), "Tarlowen: gone.txt");
    EXPECT_EQ(W()->_MyListForTesting()->AbsolutePath(), Path("gone.txt"));
}

// ---------------------------------------------------------------------------------------
// The phrase action

TEST_F(EditingTest, AddModeJoinsThePhraseAtEitherEnd)
{
    struct Case {
        Int32 position;
        QString phrase, output;
    };
    const Case cases[] = {
        {0, "re", "redo\nre\nreact\nrea\u00a0b\tc\n"},
        {1, "re", "dore\nre\nactre\na\u00a0b\tcre\n"},
        {0, "  ", "  do\n  \n  act\n  a\u00a0b\tc\n"},  // blanks are a phrase too
    };
    DropNew("rows.txt", QString("do\n\nact\na\u00a0b\tc\n").toUtf8());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.output.toStdString());
        Choose(c.position);
        SetPhrase(c.phrase);
        Go();
        EXPECT_EQ(W()->OutputArea1().Text(), c.output);
        Go();  // a second press replaces, never doubles
        EXPECT_EQ(W()->OutputArea1().Text(), c.output);
    }
    EXPECT_EQ(Rows(), (QStringList{"do", "", "act", "a\u00a0b\tc"}));
    EXPECT_TRUE(Rec().events.isEmpty());
}

TEST_F(EditingTest, DeleteModeRemovesTheFirstOccurrenceOnly)
{
    DropNew("rows.txt", "abcabc\nabc\nxyz\nABC\nxabcx\n\n");
    W()->GoButton1().SetCaption("Brisquel");
    SetPhrase("abc");
    // No position chosen: the delete mode does not need one.
    ForceGo();
    EXPECT_EQ(W()->OutputArea1().Text(), "abc\n\nxyz\nABC\nxx\n\n");
    EXPECT_EQ(Rows(), (QStringList{"abcabc", "abc", "xyz", "ABC", "xabcx", ""}));
    EXPECT_TRUE(Rec().events.isEmpty());

    // Any caption but the add mode's is the delete mode; a position changes nothing.
    W()->GoButton1().SetCaption("something else");
    Choose(0);
    SetPhrase("x");
    Go();
    EXPECT_EQ(W()->OutputArea1().Text(), "abcabc\nabc\nyz\nABC\nabcx\n\n");
}

TEST_F(EditingTest, ChecksComeInOrderAndKeepTheOutput)
{
    W()->OutputArea1().SetText("keep");
    auto press = [] {
        ResetRecorder();
        ForceGo();
        return Rec().events;
    };
    // Add mode, nothing chosen: the missing position only beeps.
    EXPECT_EQ(press(), QStringList{"beep"});
    // The delete mode does not ask for a position; no file comes next.
    W()->GoButton1().SetCaption("Brisquel");
    EXPECT_EQ(press(), (QStringList{"beep", "msg:Import a text file."}));
    W()->GoButton1().SetCaption("Tarlowen");
    Choose(1);
    EXPECT_EQ(press(), (QStringList{"beep", "msg:Import a text file."}));
    // A file, but no phrase (the same words in both modes).
    DropNew("empty.txt", "");
    EXPECT_EQ(press(), (QStringList{"beep", "msg:Define a phrase to add."}));
    W()->GoButton1().SetCaption("Brisquel");
    EXPECT_EQ(press(), (QStringList{"beep", "msg:Define a phrase to add."}));
    W()->GoButton1().SetCaption("Tarlowen");
    // A phrase, but the file gave no rows.
    SetPhrase("p");
    EXPECT_EQ(press(), (QStringList{"beep", "msg:The list is empty."}));
    EXPECT_EQ(W()->OutputArea1().Text(), "keep");

    // Rows that were there and were all removed count as an empty list too.
    DropNew("one.txt", "row\n");
    W()->Listbox1().RemoveRow(0);
    EXPECT_EQ(press(), (QStringList{"beep", "msg:The list is empty."}));
    EXPECT_EQ(W()->OutputArea1().Text(), "keep");

    DropNew("two.txt", "row\n");
    EXPECT_EQ(press(), QStringList{});
    EXPECT_EQ(W()->OutputArea1().Text(), "rowp\n");
}

// ---------------------------------------------------------------------------------------
// Export

TEST_F(EditingTest, ExportWritesTheTrimmedOutputWithOneLineEnding)
{
    DropNew("rows.txt", "do\nact\nfit\n");
    Choose(0);
    SetPhrase("re");
    Go();

    // The dialog asks with the program's words.
    String prompt, suggested;
    auto recorder = Seams::Current().saveDialog;
    Seams::Current().saveDialog = [&](Window* parent, const String& p, const String& s) {
        EXPECT_EQ(parent, W());
        prompt = p;
        suggested = s;
        return recorder(parent, p, s);
    };
    const QString out = Path("out/Output.txt");
    QDir().mkpath(Path("out"));
    W()->Timer2_Action();
    EXPECT_TRUE(W()->ExportButton1().Enabled());
    Export(out);
    Seams::Current().saveDialog = recorder;
    EXPECT_EQ(prompt, "Save");
    EXPECT_EQ(suggested, "Output.txt");
    EXPECT_EQ(ReadFile(out), "redo\nreact\nrefit\n");
    EXPECT_TRUE(Rec().events.isEmpty());

    // An edited output loses its outer blanks; an existing file is replaced whole.
    W()->OutputArea1().SetText("\n\n   first  \n\tsecond line\t\n\n  ");
    Export(out);
    EXPECT_EQ(ReadFile(out), "first  \n\tsecond line\n");
    EXPECT_EQ(FolderEntries(Path("out")), QStringList{"Output.txt"});
    EXPECT_TRUE(Rec().events.isEmpty());

    // Empty rows first and last: the action writes their lines, the export trims them.
    W()->Listbox1().DeleteAllRows();
    DropNew("edges.txt", "\nre\nredo\n  \n");
    W()->GoButton1().SetCaption("Brisquel");
    Go();
    EXPECT_EQ(W()->OutputArea1().Text(), "\n\ndo\n\n");
    Export(out);
    EXPECT_EQ(ReadFile(out), "do\n");
    // Nothing but blanks: one line ending.
    W()->OutputArea1().SetText(" \n\t\n");
    Export(out);
    EXPECT_EQ(ReadFile(out), "\n");
    // The output itself keeps everything the export trimmed.
    EXPECT_EQ(W()->OutputArea1().Text(), " \n\t\n");
    EXPECT_TRUE(Rec().events.isEmpty());
}

TEST_F(EditingTest, CancellingTheExportDoesNothing)
{
    DropNew("rows.txt", "a\n");
    Choose(0);
    SetPhrase("x");
    Go();
    const QStringList before = FolderEntries(work_.path());
    Export("");
    EXPECT_EQ(Rec().saveDialogs, 1);
    EXPECT_TRUE(Rec().events.isEmpty());
    EXPECT_EQ(FolderEntries(work_.path()), before);
}

TEST_F(EditingTest, AnExportThatCannotCreateItsFileIsReported)
{
    W()->OutputArea1().SetText("text");
    Export(Path("missing/folder/Output.txt"));
    EXPECT_EQ(Rec().events, (QStringList{"beep", kExportError}));
    EXPECT_FALSE(QFileInfo::exists(Path("missing")));

    ResetRecorder();
    QDir().mkpath(Path("a folder"));
    Export(Path("a folder"));
    EXPECT_EQ(Rec().events, (QStringList{"beep", kExportError}));
    EXPECT_TRUE(QFileInfo(Path("a folder")).isDir());
}

TEST_F(EditingTest, AnExportThatRunsOutOfSpaceLeavesTheOldFile)
{
    QString big;
    for (int i = 0; i < 20000; ++i)
        big += QString("row number %1\n").arg(i);
    W()->OutputArea1().SetText(big);
    ASSERT_EQ(W()->OutputArea1().Text(), big);  // in the view before the fork
    const QString target = Path("Output.txt");
    WriteFile(target, "the old export\n");
    Rec().nextSaveAnswer = target;
    W()->ExportButton1().SetEnabled(true);

    // The child may write no more than 64 KiB per file: the disk is full for it.
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit{64 * 1024, 64 * 1024};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0)
            ::_exit(2);
        ResetRecorder();
        Rec().nextSaveAnswer = target;
        W()->ExportButton1_Action();
        ::_exit(Rec().events == QStringList{"beep", kExportError} ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the failed write was not reported";
    EXPECT_EQ(ReadFile(target), "the old export\n");
    EXPECT_EQ(FolderEntries(work_.path()), QStringList{"Output.txt"});  // no leftover temporary file
}

TEST_F(EditingTest, AnExportToAPipeWritesIntoThePipe)
{
    W()->OutputArea1().SetText("one\ntwo\n");
    const QString fifo = Path("pipe.txt");
    const QByteArray native = QFile::encodeName(fifo);
    ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);

    // Nobody reads: the export fails instead of waiting forever.
    Export(fifo);
    EXPECT_EQ(Rec().events, (QStringList{"beep", kExportError}));

    ResetRecorder();
    const int reader = ::open(native.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    Export(fifo);
    EXPECT_TRUE(Rec().events.isEmpty());
    char buf[256];
    const ssize_t n = ::read(reader, buf, sizeof buf);
    ::close(reader);
    EXPECT_EQ(QByteArray(buf, n > 0 ? int(n) : 0), "one\ntwo\n");
    struct stat st;
    ASSERT_EQ(::stat(native.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    EXPECT_EQ(FolderEntries(work_.path()), QStringList{"pipe.txt"});
}

}  // namespace

// Hostile input, failing writes and misbehaving servers, all against the real program:
// whatever comes, it must not crash or hang, must lose nothing, and must say what failed.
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

#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QRandomGenerator>
#include <QStringDecoder>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <QUrl>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace TestSupport;

namespace {

const QString kUnreadable = "msg:Could not read the file.";
const QString kExportError = "msg:Export Error\n\nCould not create the query file.";
const QString kPrefsError = "msg:Could not save the preferences.";

class Window1* W() { return Window1(); }

QStringList Rows()
{
    QStringList rows;
    for (Int32 i = 0; i < W()->Listbox1().ListCount(); ++i)
        rows << W()->Listbox1().Cell(i, 0);
    return rows;
}

// The rows a text gives: one per line (LF, CRLF or CR), each trimmed.
QStringList RowsOf(const QString& text)
{
    QStringList rows;
    QString line;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\r' || c == u'\n') {
            rows << line.trimmed();
            line.clear();
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                ++i;
        } else {
            line += c;
        }
    }
    if (!line.isEmpty())
        rows << line.trimmed();
    return rows;
}

// What a file of bytes without a UTF-16 byte-order mark says: each line on its own, UTF-8
// when it is valid UTF-8, else windows-1252.
QString PerLine(const QByteArray& bytes)
{
    QStringDecoder cp1252("windows-1252");
    EXPECT_TRUE(cp1252.isValid());
    QString text;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= bytes.size(); ++i) {
        if (i < bytes.size() && bytes[i] != '\n' && bytes[i] != '\r')
            continue;
        const QByteArray line = bytes.mid(start, i - start);
        QStringDecoder utf8(QStringDecoder::Utf8);
        const QString decoded = utf8.decode(line);
        text += utf8.hasError() ? cp1252.decode(line) : decoded;
        if (i < bytes.size())
            text += QChar(bytes[i]);
        start = i + 1;
    }
    return text;
}

QByteArray Utf16(const QString& s, bool littleEndian)
{
    QByteArray b = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (QChar c : s) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        b += littleEndian ? QByteArray{&lo, 1} + QByteArray{&hi, 1} : QByteArray{&hi, 1} + QByteArray{&lo, 1};
    }
    return b;
}

// Memory the process holds now, in KiB.
qint64 ResidentKiB()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Runs body in a forked copy of the program that may write no more than limit bytes to
// any file (the disk is full for it, and SIGXFSZ ignored makes that a write error).
// Returns body's result as the child's exit status. The child calls handlers directly:
// running the event loop in a forked copy of a threaded program can hang.
int WithFullDisk(rlim_t limit, const std::function<bool()>& body)
{
    const pid_t pid = ::fork();
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit r{limit, limit};
        if (::setrlimit(RLIMIT_FSIZE, &r) != 0)
            ::_exit(2);
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

class Reliability : public ProgramTest {
protected:
    QString Path(const QString& name) const { return work_.path() + "/" + name; }

    // Removes every row, as the toolbar's Clear does.
    static void ClearRows() { W()->Listbox1().DeleteAllRows(); }

    // Runs the delete mode with a phrase no file holds, so the output is the rows as read,
    // then exports it to path. Returns what was reported.
    static QStringList PassThroughAndExport(const QString& path)
    {
        W()->GoButton1().SetCaption("Brisquel");
        W()->AddField1().SetText(QString(QChar(0xE000)));
        W()->GoButton1().SetEnabled(true);
        Click(W()->GoButton1());
        return ExportTo(path);
    }

    // Presses Export and answers the save dialog with path. Returns what was reported.
    static QStringList ExportTo(const QString& path)
    {
        Rec().nextSaveAnswer = path;
        W()->ExportButton1().SetEnabled(true);
        Click(W()->ExportButton1());
        return Rec().events;
    }

    // What an export of these rows holds: the output (a line per row) trimmed, then one LF.
    static QString ExportOf(const QStringList& rows)
    {
        QString out;
        for (const QString& r : rows)
            out += r + "\n";
        return out.trimmed() + "\n";
    }
};

// ---------------------------------------------------------------------------------------
// Files dropped on the main window

TEST_F(Reliability, BadFilesGiveTheRowsTheyHoldAndExportTheSameCharacters)
{
    Start();
    static const char head[] = "PK\x03\x04\0\0\0\x14\0\n\xFF\xD8\xFF\xE0\0\r\n\x7F" "ELF\x02\x01\0\0";
    QByteArray binary(head, sizeof head - 1);
    QRandomGenerator gen(7);
    for (int i = 0; i < 4096; ++i)
        binary += char(gen.bounded(256));
    const QString mixed = QString::fromUtf8("caf\u00e9 \u20ac\r\n\U0001F600 line\rend\n");
    struct Case {
        const char* name;
        QByteArray bytes;
        QString text;  // the characters the file holds
    };
    const Case cases[] = {
        {"binary with NUL bytes", binary, PerLine(binary)},
        {"invalid UTF-8 lines are read as windows-1252", "caf\xE9\n\xC3\x28 na\xEFve \x80\r\nStra\xC3\x9F" "e",
         QString::fromUtf8("caf\u00E9\n\u00C3( na\u00EFve \u20AC\r\nStra\u00DFe")},
        {"UTF-16 LE with a BOM", Utf16(mixed, true), mixed},
        {"UTF-16 BE with a BOM", Utf16(mixed, false), mixed},
        {"CR only", "one\rtwo\r\rthree", "one\rtwo\r\rthree"},
        {"CRLF", "one\r\ntwo\r\n\r\nthree\r\n", "one\r\ntwo\r\n\r\nthree\r\n"},
        {"mixed line endings", "a\r\n\rb\n\nc\r\r\nd", "a\r\n\rb\n\nc\r\r\nd"},
        {"empty file", "", ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearRows();
        ResetRecorder();
        const QString path = Path(QString("in%1.txt").arg(++n));
        WriteFile(path, c.bytes);
        ASSERT_TRUE(DropFiles(W()->Canvas1(), {path}));
        EXPECT_TRUE(Rec().events.isEmpty());
        const QStringList rows = RowsOf(c.text);
        EXPECT_EQ(Rows(), rows);
        EXPECT_EQ(W()->Title(), "Tarlowen: " + QFileInfo(path).fileName());
        if (rows.isEmpty())
            continue;
        const QString out = Path(QString("out%1.txt").arg(n));
        EXPECT_TRUE(PassThroughAndExport(out).isEmpty());
        // Written as UTF-8: a windows-1252 é comes back as the same character, in two bytes.
        const QByteArray written = ReadFile(out);
        EXPECT_EQ(QString::fromUtf8(written).toUtf8(), written) << "not valid UTF-8";
        EXPECT_EQ(QString::fromUtf8(written), ExportOf(rows));
    }
}

TEST_F(Reliability, AFiftyMegabyteLine)
{
    Start();
    const qsizetype size = 50 << 20;
    const QString path = Path("one line.txt");
    WriteFile(path, "  " + QByteArray(size, 'x') + "\t\n");
    ASSERT_TRUE(DropFiles(W()->Canvas1(), {path}));
    ASSERT_EQ(W()->Listbox1().ListCount(), 1);
    EXPECT_TRUE(W()->Listbox1().Cell(0, 0) == QString(size, u'x'));
    const QString out = Path("one line out.txt");
    EXPECT_TRUE(PassThroughAndExport(out).isEmpty());
    EXPECT_EQ(QFileInfo(out).size(), size + 1);
    EXPECT_TRUE(ReadFile(out) == QByteArray(size, 'x') + "\n");
}

TEST_F(Reliability, AMillionEmptyLines)
{
    Start();
    const QString path = Path("empty lines.txt");
    WriteFile(path, QByteArray(1000000, '\n'));
    ASSERT_TRUE(DropFiles(W()->Canvas1(), {path}));
    ASSERT_EQ(W()->Listbox1().ListCount(), 1000000);
    EXPECT_EQ(W()->Listbox1().Cell(0, 0), "");
    EXPECT_EQ(W()->Listbox1().Cell(999999, 0), "");
    // A million empty output lines trim to nothing: the export is one line ending.
    const QString out = Path("empty lines out.txt");
    EXPECT_TRUE(PassThroughAndExport(out).isEmpty());
    EXPECT_EQ(W()->OutputArea1().Text(), QString(1000000, u'\n'));
    EXPECT_EQ(ReadFile(out), "\n");
}

TEST_F(Reliability, ThingsThatAreNotReadableFiles)
{
    Start();
    QDir().mkpath(Path("folder.txt"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(Path("pipe.txt")).constData(), 0600), 0);
    ASSERT_EQ(::symlink(QFile::encodeName(Path("nowhere.txt")).constData(), QFile::encodeName(Path("dangling.txt")).constData()), 0);
    struct Case {
        const char* name;
        QStringList events;
    };
    // A folder and a pipe exist but hold no lines; a dangling link names no file at all,
    // like a file deleted before the drop.
    const Case cases[] = {
        {"folder.txt", {"beep", kUnreadable}},
        {"pipe.txt", {"beep", kUnreadable}},
        {"dangling.txt", {}},
    };
    WriteFile(Path("kept.txt"), "kept\n");
    ASSERT_TRUE(DropFiles(W()->Canvas1(), {Path("kept.txt")}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetRecorder();
        ::alarm(30);  // a reader that waits for a pipe's writer ends the test program here
        ASSERT_TRUE(DropFiles(W()->Canvas1(), {Path(c.name)}));
        ::alarm(0);
        EXPECT_EQ(Rec().events, c.events);
        EXPECT_EQ(Rows(), QStringList{"kept"});  // nothing lost, nothing added
        EXPECT_EQ(W()->Title(), QString("Tarlowen: ") + c.name);
    }
    // The rows already there still export.
    ResetRecorder();
    EXPECT_TRUE(PassThroughAndExport(Path("out.txt")).isEmpty());
    EXPECT_EQ(ReadFile(Path("out.txt")), "kept\n");
}

TEST_F(Reliability, AFileDeletedBetweenTheDragAndTheDrop)
{
    Start();
    const QString path = Path("fleeting.txt");
    WriteFile(path, "here\n");
    QWidget* w = W()->Canvas1()._Widget();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path)});
    const QPoint at(w->width() / 2, w->height() / 2);
    QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    ASSERT_TRUE(enter.isAccepted());
    ASSERT_TRUE(QFile::remove(path));
    QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    // Gone is gone: the window names it, reads nothing and says nothing.
    EXPECT_EQ(W()->Title(), "Tarlowen: fleeting.txt");
    EXPECT_EQ(Rows(), QStringList{});
    EXPECT_TRUE(Rec().events.isEmpty());
    EXPECT_FALSE(QFileInfo::exists(path));
}

// ---------------------------------------------------------------------------------------
// Writing

TEST_F(Reliability, WritesOntoAFullDiskFailAndLeaveNothingHalfWritten)
{
    WriteFile(PrefsFile(), "100\n50\n0\n");
    Start();
    QString big;
    for (int i = 0; i < 20000; ++i)
        big += QString("row %1\n").arg(i);
    W()->OutputArea1().SetText(big);
    W()->ExportButton1().SetEnabled(true);

    // No old file: none appears, not even a temporary one.
    const QString target = Path("Output.txt");
    EXPECT_EQ(WithFullDisk(16 * 1024, [&] {
                  ResetRecorder();
                  Rec().nextSaveAnswer = target;
                  W()->ExportButton1_Action();
                  return Rec().events == QStringList{"beep", kExportError};
              }),
              0);
    EXPECT_TRUE(QDir(work_.path()).isEmpty());

    // The preferences: the old file stays whole, the program neither restarts nor quits.
    class WindowP* p = WindowP();
    W()->Hide();
    p->Show();
    p->ExField1().SetText("300");
    EXPECT_EQ(WithFullDisk(4, [&] {
                  ResetRecorder();
                  p->CloseButton1_Action();
                  return Rec().events == QStringList{"beep", kPrefsError} && Rec().launches.isEmpty()
                         && !_QuitRequested() && p->Visible();
              }),
              0);
    EXPECT_EQ(ReadFile(PrefsFile()), "100\n50\n0\n");
    EXPECT_EQ(QDir(DataFolder()).entryList(QDir::Files | QDir::Hidden), QStringList{"Preferences.txt"});
}

TEST_F(Reliability, WritesWithTheDataFolderGoneAndOntoDevices)
{
    Start();
    W()->OutputArea1().SetText("one\ntwo\n");

    // The data folder taken away while the program runs: export does not need it.
    ASSERT_TRUE(QDir(DataFolder()).removeRecursively());
    EXPECT_TRUE(ExportTo(Path("out.txt")).isEmpty());
    EXPECT_EQ(ReadFile(Path("out.txt")), "one\ntwo\n");

    // Harmless to write to, and never to be replaced by a renamed file.
    EXPECT_TRUE(ExportTo("/dev/null").isEmpty());
    struct stat st;
    ASSERT_EQ(::stat("/dev/null", &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));

    // Into a folder that does not exist: reported, and nothing made on the way.
    EXPECT_EQ(ExportTo(Path("no/such/folder/out.txt")), (QStringList{"beep", kExportError}));
    EXPECT_FALSE(QFileInfo::exists(Path("no")));

    // The preferences cannot be saved without their folder: said, and nothing else happens.
    ResetRecorder();
    class WindowP* p = WindowP();
    W()->Hide();
    p->Show();
    Click(p->CloseButton1());
    EXPECT_EQ(Rec().events, (QStringList{"beep", kPrefsError}));
    EXPECT_FALSE(_QuitRequested());
    EXPECT_FALSE(QFileInfo::exists(DataFolder()));
}

// ---------------------------------------------------------------------------------------
// The preferences file

// How many lines a reader finds in bytes: LF, CR LF and a lone CR each end one.
int LinesIn(const QByteArray& b)
{
    int lines = 0;
    for (qsizetype i = 0; i < b.size(); ++i)
        if (b[i] == '\n' || (b[i] == '\r' && (i + 1 == b.size() || b[i + 1] != '\n')))
            ++lines;
    return lines;
}

TEST_F(Reliability, AnyPreferencesFileStartsTheProgram)
{
    // Random bytes of every kind, CR and LF among them, then empty lines up to the end of
    // a group of three and a last group the reading must find.
    QByteArray random = "x";
    QRandomGenerator gen(42);
    for (int i = 0; i < 8192; ++i)
        random += char(gen.bounded(256));
    random += "\n";
    random += QByteArray((3 - LinesIn(random) % 3) % 3, '\n');
    random += "-250\n-40\n1\n";
    QByteArray tenThousand;
    for (int i = 1; i <= 10000; ++i)
        tenThousand += QByteArray::number(-i) + "\n";
    // The farthest a window can be placed: 2^24 - 1 pixels either way.
    constexpr Int32 kFar = 16777215;
    struct Case {
        const char* name;
        QByteArray content;
        QString field1, field2;  // the texts read, trimmed
        Int32 left, top;          // where the windows are placed
        bool ticked;
    };
    const Case cases[] = {
        {"random bytes", random, "-250", "-40", -250, -40, true},
        // 10,000 = 3 * 3333 + 1: the last group is "-10000" and two lines past the end.
        {"10,000 lines", tenThousand, "-10000", "", -10000, 0, false},
        {"NUL bytes", QByteArray("1\0002\n\0\n\0001\n", 9), QString::fromUtf8("1\0002", 3), QString(QChar(0)), 1, 0,
         false},
        {"negative numbers", "-250\n-40\n1\n", "-250", "-40", -250, -40, true},
        {"huge numbers", "99999999999999999999\n-1e308\n1e999999999\n", "99999999999999999999", "-1e308", kFar, -kFar,
         false},
        {"beyond any double", "1e999999999\n-1e999999999\n1\n", "1e999999999", "-1e999999999", kFar, -kFar, true},
        {"non-numbers", "left\n  top  \nyes\n", "left", "top", 0, 0, false},
        {"half numbers", "12abc\n-.5e1x\n1.0\n", "12abc", "-.5e1x", 12, -5, true},
        {"NaN and infinity as words", "nan\ninf\n-inf\n", "nan", "inf", 0, 0, false},
        {"one huge line", QByteArray(4 << 20, '7'), QString(4 << 20, QChar(u'7')), "", kFar, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(DataFolder()).removeRecursively();
        WriteFile(PrefsFile(), c.content);
        ResetRecorder();
        Start();
        const auto shown = [](Int32 v) { return v < 2 ? v + 2 : v; };  // offscreen keeps the frame on screen
        class WindowP* p = WindowP();
        EXPECT_EQ(p->Left(), c.left);
        EXPECT_EQ(p->Top(), c.top);
        EXPECT_EQ(W()->Left(), shown(c.left));
        EXPECT_EQ(W()->Top(), shown(c.top));
        EXPECT_TRUE(p->ExField1().Text() == c.field1);  // a 4 MB text is no message to print
        EXPECT_EQ(p->ExField2().Text(), c.field2);
        EXPECT_EQ(p->CheckBox1().Value(), c.ticked);
        EXPECT_TRUE(Rec().messages.isEmpty());
        // And it works: a file dropped loads.
        WriteFile(Path("ok.txt"), "ok\n");
        ASSERT_TRUE(DropFiles(W()->Canvas1(), {Path("ok.txt")}));
        EXPECT_EQ(Rows(), QStringList{"ok"});
        StopProgram();
        started_ = false;
    }
}

// ---------------------------------------------------------------------------------------
// The update check against a server that misbehaves

class BadServer {
public:
    enum Kind { HangUp, Error500, Huge, NeverEnds, BadUtf8 } kind = HangUp;
    qint64 sent = 0;  // body bytes the server got rid of
    int open = 0;     // connections not closed yet

    BadServer()
    {
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection())
                Serve(s);
        });
    }
    QString Url() const { return QString("http://127.0.0.1:%1/version.txt").arg(server_.serverPort()); }

private:
    void Serve(QTcpSocket* s)
    {
        ++open;
        QObject::connect(s, &QObject::destroyed, &server_, [this] { --open; });
        QObject::connect(s, &QTcpSocket::disconnected, s, &QObject::deleteLater);
        if (kind == HangUp) {
            s->abort();
            s->deleteLater();
            return;
        }
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s] {
            if (s->property("answered").toBool())
                return;
            s->setProperty("answered", true);
            s->readAll();
            Answer(s);
        });
    }

    void Answer(QTcpSocket* s)
    {
        const auto page = [s](const QByteArray& status, const QByteArray& body) {
            s->write("HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size())
                     + "\r\nConnection: close\r\n\r\n" + body);
            s->disconnectFromHost();
        };
        switch (kind) {
        case HangUp:
            break;
        case Error500:
            page("500 Internal Server Error", "9.9.9");
            break;
        case BadUtf8:
            page("200 OK", "\xFF\xFE\xC3\x28\xED");
            break;
        case Huge: {
            // 100 MB, handed over only as fast as the client takes it.
            const qint64 total = qint64(100) << 20;
            s->write("HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(total) + "\r\n\r\n");
            const auto more = [this, s, total] {
                while (sent < total && s->bytesToWrite() < 256 * 1024) {
                    s->write(QByteArray(64 * 1024, '9'));
                    sent += 64 * 1024;
                }
            };
            QObject::connect(s, &QTcpSocket::bytesWritten, s, more);
            more();
            break;
        }
        case NeverEnds: {
            s->write("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n1.");
            auto* t = new QTimer(s);
            QObject::connect(t, &QTimer::timeout, s, [s] { s->write(" "); });  // never the last byte
            t->start(100);
            break;
        }
        }
    }

    QTcpServer server_;
};

class ReliableUpdateCheck : public Reliability {
protected:
    void TearDown() override
    {
        Reliability::TearDown();
        qputenv("TARLOWEN_VERSION_CHECK_URL", TestSupport::kUnreachableVersionUrl);
        qunsetenv("TARLOWEN_LONG_VERSION");
    }
};

TEST_F(ReliableUpdateCheck, OneMessagePerCheckAndTheProgramStaysUsable)
{
    BadServer server;
    qputenv("TARLOWEN_VERSION_CHECK_URL", server.Url().toUtf8());
    qputenv("TARLOWEN_LONG_VERSION", "1.0.0");
    Start();
    W()->UpdateCheck()._SetTimeout(1500);
    const QString failed = "An error occured\n\nFailed to check for new updates.";
    const QString latest = "There is no update available.  You are currently running the latest version of Tarlowen";
    struct Case {
        const char* name;
        BadServer::Kind kind;
        QString message;
    };
    const Case cases[] = {
        {"connection closed at once", BadServer::HangUp, failed},
        {"500 with five characters", BadServer::Error500, "Tarlowen Version 9.9.9 is available."},
        // Far longer than any version text: read no further than the client's limit.
        {"100 MB body", BadServer::Huge, failed},
        {"a body that never finishes", BadServer::NeverEnds, failed},
        // Five bytes that are not UTF-8 decode to five characters, none a digit.
        {"invalid UTF-8", BadServer::BadUtf8, latest},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.kind = c.kind;
        server.sent = 0;
        ResetRecorder();
        const qint64 before = ResidentKiB();
        W()->_HelpCheckUpdate_Action();

        // While the check waits, the window works.
        const QString path = Path(QString("while%1.txt").arg(++n));
        WriteFile(path, "busy\n");
        ClearRows();
        ASSERT_TRUE(DropFiles(W()->Canvas1(), {path}));
        EXPECT_EQ(Rows(), QStringList{"busy"});

        ASSERT_TRUE(WaitFor([] { return !Rec().messages.isEmpty(); }, 10000));
        // The exchange is over once the connection is closed at both ends; what it could
        // still bring is queued by then.
        ASSERT_TRUE(WaitFor([&] { return server.open == 0; }, 10000));
        ProcessEvents();
        EXPECT_EQ(Rec().messages, QStringList{c.message});
        EXPECT_EQ(Rec().beeps, 0);
        EXPECT_LT(ResidentKiB() - before, 64 * 1024) << "memory grew with the reply";
        if (c.kind == BadServer::Huge) {
            EXPECT_LT(server.sent, qint64(100) << 20) << "the client read the whole body";
        }
    }
}

}  // namespace

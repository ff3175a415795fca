// The version check against a real HTTP server on 127.0.0.1, run by the test itself.
#include "TestSupport.h"

#include "App.h"
#include "HTTPSocket.h"
#include "Strings.h"
#include "Window1.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>
#include <memory>
#include <utility>

using namespace TestSupport;

namespace {

// How the server answers one request.
struct Answer {
    // Page sends a full response, Redirect a 302 with a Location, Hangup closes without writing;
    // Trickle and Endless never finish their body.
    enum Kind { Page, Redirect, Trickle, Endless, Hangup };
    // The defaults give a 200 page with an empty body.
    Answer(Kind k = Page, int st = 200, QByteArray b = {}, QByteArray loc = {})
        : kind(k), status(st), body(std::move(b)), location(std::move(loc))
    {
    }
    Kind kind;
    int status;
    QByteArray body;
    QByteArray location;  // Redirect
};

// Answers each GET by a script of the request path; records the paths asked for.
class ScriptedServer {
public:
    // The default script answers every path with that empty 200 page.
    std::function<Answer(const QByteArray& path)> script = [](const QByteArray&) { return Answer{}; };
    // Paths in the order their request headers arrived in full.
    QList<QByteArray> paths;
    int closed = 0;  // connections the client closed or that ended

    ScriptedServer()
    {
        // Port 0 lets the system pick a free port, which Url reads back; a failed listen is
        // recorded as a test failure but the server is still built.
        EXPECT_TRUE(server_.listen(QHostAddress::LocalHost, 0));
        QObject::connect(&server_, &QTcpServer::newConnection, &server_, [this] {
            // Drains every pending connection, since one signal can stand for several.
            while (QTcpSocket* s = server_.nextPendingConnection())
                serve(s);
        });
    }
    QString Url(const QString& path) const
    {
        return QString("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(path);
    }

private:
    void serve(QTcpSocket* s)
    {
        // Shared so the buffer outlives serve and keeps growing across readyRead calls.
        auto request = std::make_shared<QByteArray>();
        // Connected with s as context, so the handler goes away with the socket; deleteLater
        // avoids deleting the socket inside its own signal.
        QObject::connect(s, &QTcpSocket::disconnected, s, [this, s] {
            ++closed;
            s->deleteLater();
        });
        QObject::connect(s, &QTcpSocket::readyRead, s, [this, s, request] {
            // Once the headers were complete, later bytes are ignored, so each connection is
            // answered at most once.
            if (request->contains("\r\n\r\n"))
                return;  // answered already
            *request += s->readAll();
            // A request can arrive in pieces; nothing is answered until the blank line ending the
            // headers.
            if (!request->contains("\r\n\r\n"))
                return;
            // In "GET /version.txt HTTP/1.1" the second space-separated part is the path; value(1)
            // gives an empty path if there is none.
            const QByteArray path = request->split(' ').value(1);
            paths << path;
            answer(s, script(path));
        });
    }

    static void answer(QTcpSocket* s, const Answer& a)
    {
        // The reason phrase is fixed text; only the number comes from the answer.
        const QByteArray statusLine = "HTTP/1.1 " + QByteArray::number(a.status) + " Whatever\r\n";
        switch (a.kind) {
        case Answer::Page:
            s->write(statusLine + "Content-Type: text/plain\r\nContent-Length: " + QByteArray::number(a.body.size())
                     + "\r\nConnection: close\r\n\r\n" + a.body);
            // disconnectFromHost lets queued bytes go out before the connection closes.
            s->disconnectFromHost();
            break;
        case Answer::Redirect:
            // Always 302, whatever status the answer holds.
            s->write("HTTP/1.1 302 Found\r\nLocation: " + a.location + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
            s->disconnectFromHost();
            break;
        case Answer::Hangup:
            s->disconnectFromHost();
            break;
        case Answer::Trickle:
        case Answer::Endless: {
            // Trickle: a byte now and then of a body that never completes.
            // Endless: as fast as the client takes it, without end.
            const bool endless = a.kind == Answer::Endless;
            // Endless sends no Content-Length, so with Connection: close its body ends only at a
            // close that never comes; Trickle promises a million bytes and sends one per 100 ms.
            s->write(statusLine + (endless ? QByteArray() : "Content-Length: 1000000\r\n")
                     + "Connection: close\r\n\r\n");
            // Parented to the socket, so the timer stops and is deleted with it.
            auto* t = new QTimer(s);
            QObject::connect(t, &QTimer::timeout, s, [s, endless] {
                if (!endless)
                    s->write("1");
                else if (s->bytesToWrite() < 256 * 1024)
                    s->write(QByteArray(64 * 1024, 'x'));
            });
            t->start(endless ? 1 : 100);
            break;
        }
        }
    }

    QTcpServer server_;
};

// A port on which nothing listens.
quint16 ClosedPort()
{
    // Listening on port 0 and closing again yields a port that was free a moment ago and now has
    // no listener.
    QTcpServer s;
    EXPECT_TRUE(s.listen(QHostAddress::LocalHost, 0));
    const quint16 port = s.serverPort();
    s.close();
    return port;
}

// Everything one socket reported.
struct Outcome {
    // Counts of each callback; the other fields hold the last page reported.
    int pages = 0;
    int errors = 0;
    QString url;
    int status = 0;
    QString content;
    InternetHeaders headers;
};

void Watch(HTTPSocket& socket, Outcome& out)
{
    // Both callbacks capture out by reference, so out must outlive any report the socket can still
    // make.
    socket.PageReceived = [&out](const String& url, Int32 status, const InternetHeaders& h, const String& content) {
        ++out.pages;
        out.url = url;
        out.status = status;
        out.headers = h;
        out.content = content;
    };
    socket.Error = [&out](Int32) { ++out.errors; };
}

// True once at least one page or error was reported.
bool Settled(const Outcome& o) { return o.pages + o.errors > 0; }
// Reported, and nothing more can come: no request under way, no event still posted.
bool Over(const HTTPSocket& s, const Outcome& o) { return Settled(o) && s._Idle(); }

// --- The framework's client -------------------------------------------------------

TEST(HTTPSocket, AnswersLaterOnTheEventLoopWithBodyStatusAndHeaders)
{
    ScriptedServer server;
    server.script = [](const QByteArray&) { return Answer{Answer::Page, 404, "1.2.3"}; };
    HTTPSocket socket;
    Outcome out;
    Watch(socket, out);
    const int before = HTTPSocket::_RequestCount();
    socket.Get(server.Url("/version.txt"));
    // Each Get counts as one request.
    EXPECT_EQ(HTTPSocket::_RequestCount(), before + 1);
    // Reports come only from the event loop, never from inside Get.
    EXPECT_FALSE(Settled(out));  // nothing before Get has returned
    ASSERT_TRUE(WaitFor([&] { return Over(socket, out); }));
    EXPECT_EQ(out.pages, 1);
    EXPECT_EQ(out.errors, 0);
    EXPECT_EQ(out.status, 404);
    EXPECT_EQ(out.content, "1.2.3");
    // The server wrote "Content-Type"; the lowercase lookup must still find it.
    EXPECT_EQ(out.headers.Value("content-type"), "text/plain");
    EXPECT_EQ(server.paths, QList<QByteArray>{"/version.txt"});
}

TEST(HTTPSocket, FollowsARedirect)
{
    ScriptedServer server;
    server.script = [&server](const QByteArray& path) {
        if (path == "/old")
            return Answer{Answer::Redirect, 302, {}, server.Url("/new").toUtf8()};
        return Answer{Answer::Page, 200, "2.0.0"};
    };
    HTTPSocket socket;
    Outcome out;
    Watch(socket, out);
    socket.Get(server.Url("/old"));
    ASSERT_TRUE(WaitFor([&] { return Over(socket, out); }));
    EXPECT_EQ(out.pages, 1);
    EXPECT_EQ(out.content, "2.0.0");
    EXPECT_EQ(server.paths, (QList<QByteArray>{"/old", "/new"}));
}

TEST(HTTPSocket, NoReplyIsAnError)
{
    ScriptedServer server;
    server.script = [](const QByteArray&) { return Answer{Answer::Hangup}; };
    // Five ways to get no reply: nothing listening, a hangup, a file URL, an unparseable text and
    // an empty one.
    const QStringList urls = {QString("http://127.0.0.1:%1/version.txt").arg(ClosedPort()),
                              server.Url("/hangup"),
                              "file:///etc/hostname",
                              "not a url at all",
                              ""};
    for (const QString& url : urls) {
        SCOPED_TRACE(url.toStdString());
        HTTPSocket socket;
        Outcome out;
        Watch(socket, out);
        socket.Get(url);
        // Even a failure at once is reported later, not inside Get.
        EXPECT_FALSE(Settled(out));
        ASSERT_TRUE(WaitFor([&] { return Over(socket, out); }));
        EXPECT_EQ(out.errors, 1);
        EXPECT_EQ(out.pages, 0);
    }
}

TEST(HTTPSocket, ABodyThatNeverEndsIsCutAtTheLimit)
{
    ScriptedServer server;
    server.script = [](const QByteArray&) { return Answer{Answer::Endless}; };
    HTTPSocket socket;
    Outcome out;
    Watch(socket, out);
    socket.Get(server.Url("/endless"));
    // Up to ten seconds, as the body keeps coming until the limit is reached.
    ASSERT_TRUE(WaitFor([&] { return Over(socket, out); }, 10000));
    EXPECT_EQ(out.pages, 1);
    // A body cut at the limit is reported as a page of exactly BodyLimit characters, not as an
    // error.
    EXPECT_EQ(out.content.size(), HTTPSocket::BodyLimit);
}

TEST(HTTPSocket, ASlowServerEndsInErrorAtTheTimeOut)
{
    ScriptedServer server;
    server.script = [](const QByteArray&) { return Answer{Answer::Trickle}; };
    HTTPSocket socket;
    // 600 ms for the whole request; bytes every 100 ms would keep any wait between reads from
    // running out.
    socket._SetTimeout(600);
    Outcome out;
    Watch(socket, out);
    socket.Get(server.Url("/slow"));
    // Bytes keep coming every 100 ms, so only a limit on the whole request ends it.
    ASSERT_TRUE(WaitFor([&] { return Over(socket, out); }, 10000));
    EXPECT_EQ(out.errors, 1);
    EXPECT_EQ(out.pages, 0);
}

TEST(HTTPSocket, InvalidUtf8IsDecodedWithReplacementCharacters)
{
    ScriptedServer server;
    // The literal is split so the hex escape does not take the following "0" as one more hex
    // digit.
    server.script = [](const QByteArray&) { return Answer{Answer::Page, 200, "1.\xff\xfe" "0"}; };
    HTTPSocket socket;
    Outcome out;
    Watch(socket, out);
    socket.Get(server.Url("/bad"));
    ASSERT_TRUE(WaitFor([&] { return Over(socket, out); }));
    EXPECT_EQ(out.pages, 1);
    EXPECT_TRUE(out.content.startsWith("1."));
    EXPECT_TRUE(out.content.endsWith("0"));
    EXPECT_TRUE(out.content.contains(QChar(0xFFFD)));
}

TEST(HTTPSocket, ASecondGetAbortsTheFirstSilently)
{
    ScriptedServer server;
    server.script = [](const QByteArray& path) {
        return path == "/slow" ? Answer{Answer::Trickle} : Answer{Answer::Page, 200, "1.0.1"};
    };
    HTTPSocket socket;
    Outcome out;
    Watch(socket, out);
    socket.Get(server.Url("/slow"));
    // Waits until the first request reached the server, so the second Get aborts one that is under
    // way.
    ASSERT_TRUE(WaitFor([&] { return server.paths.size() == 1; }));
    socket.Get(server.Url("/fast"));
    ASSERT_TRUE(WaitFor([&] { return Over(socket, out); }));
    EXPECT_EQ(out.pages, 1);
    // No error at all: the aborted request reports nothing.
    EXPECT_EQ(out.errors, 0);
    EXPECT_EQ(out.content, "1.0.1");
}

TEST(HTTPSocket, ASocketDestroyedMidRequestRaisesNothing)
{
    ScriptedServer server;
    server.script = [](const QByteArray&) { return Answer{Answer::Trickle}; };
    Outcome out;
    {
        HTTPSocket socket;
        Watch(socket, out);
        socket.Get(server.Url("/v"));
        ASSERT_TRUE(WaitFor([&] { return server.paths.size() == 1; }));
    }
    // The request went with the socket: the server sees its connection closed, and
    // whatever the closing brought reaches nobody.
    ASSERT_TRUE(WaitFor([&] { return server.closed == 1; }));
    ProcessEvents();
    // Nothing was reported, even after the pending events ran.
    EXPECT_FALSE(Settled(out));
}

// --- The program's update check ---------------------------------------------------

class UpdateCheckTest : public ProgramTest {
protected:
    void TearDown() override
    {
        ProgramTest::TearDown();
        // Restores the support's unreachable URL so no later test reaches this test's server.
        qputenv("TARLOWEN_VERSION_CHECK_URL", TestSupport::kUnreachableVersionUrl);
        qunsetenv("TARLOWEN_LONG_VERSION");
    }
    // Runs Help > Check Update's handler with that running version against url and
    // returns the messages shown once the answer has been handled.
    QStringList Check(const QString& running, const QString& url)
    {
        qputenv("TARLOWEN_LONG_VERSION", running.toUtf8());
        // Set on every call, though Start runs only on the first call of a test.
        qputenv("TARLOWEN_VERSION_CHECK_URL", url.toUtf8());
        if (!started_)
            Start();
        ResetRecorder();
        // The handler returns false at once; the answer is handled later.
        EXPECT_FALSE(Window1()->_HelpCheckUpdate_Action());
        EXPECT_TRUE(Rec().messages.isEmpty());  // the handler returns before any answer
        // Once the check is over, no other message can follow.
        EXPECT_TRUE(WaitFor([] { return !Rec().messages.isEmpty() && Window1()->UpdateCheck()._Idle(); }));
        EXPECT_EQ(Rec().beeps, 0);
        return Rec().messages;
    }
    // Two line ends, so a blank line separates the two parts.
    static QString Para(const QString& a, const QString& b) { return a + EndOfLine() + EndOfLine() + b; }
};

TEST_F(UpdateCheckTest, ComparesTheFetchedVersionWithTheRunningOne)
{
    const QString noUpdate = "There is no update available.  You are currently running the latest version of Tarlowen";
    // The reply error and the running-version error differ only in small wording.
    const QString replyError = Para("An error occured", "Failed to check for new updates.");
    const QString versionError = Para("An error has occured.", "Failed to check for new updates...");
    struct Case {
        QString running;
        int status;
        QByteArray body;
        QString message;
    };
    // Versions compare as the numbers their digits form: 1.2.3 gives 123 and 12.30 gives 1230, so
    // an update is shown. A body with a trailing newline or an empty one is a reply error, while a
    // bad running version wins even against garbage.
    const QList<Case> cases = {
        {"1.0.0", 200, "1.0.0", noUpdate},
        {"1.0.9", 200, "1.1.0", "Tarlowen Version 1.1.0 is available."},
        {"1.2.3", 200, "12.30", "Tarlowen Version 12.30 is available."},
        {"1.1.0", 200, "1.0.9", noUpdate},
        {"1.0.0", 200, "1.0.1\n", replyError},
        {"1.0.0", 200, "", replyError},
        {"1.0.0", 404, "1.0.1", "Tarlowen Version 1.0.1 is available."},  // the status plays no part
        {"1.0.0", 500, "Oops", replyError},
        {"1.0", 200, "1.0.1", versionError},
        {"1.0.0a", 200, "1.0.1", versionError},
        {"1.0", 200, "garbage of any length", versionError},
    };
    ScriptedServer server;
    Answer next;
    // next is captured by reference and set before each Check.
    server.script = [&next](const QByteArray&) { return next; };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.running + " / " + QString::fromUtf8(c.body)).toStdString());
        next = Answer{Answer::Page, c.status, c.body};
        EXPECT_EQ(Check(c.running, server.Url("/version.txt")), QStringList{c.message});
    }
    // One request per case.
    EXPECT_EQ(server.paths.size(), cases.size());
    EXPECT_EQ(server.paths.value(0), "/version.txt");
}

// Pairs whose order as numbers differs from their order as texts, with or without the dots.
TEST_F(UpdateCheckTest, VersionsCompareAsNumbersNotAsTexts)
{
    const QString noUpdate = "There is no update available.  You are currently running the latest version of Tarlowen";
    struct Case {
        QString running;
        QByteArray body;
        QString message;
    };
    // Each side is read as the number its digits form once the dots are dropped.
    const QList<Case> cases = {
        {"9.9.9", "10.00", "Tarlowen Version 10.00 is available."},  // 999 < 1000
        {"10.00", "9.9.9", noUpdate},
        {"1.2.3", "0.124", "Tarlowen Version 0.124 is available."},  // 123 < 124
        {"1.0.0", "099.9", "Tarlowen Version 099.9 is available."},  // 100 < 999
        {"099.9", "1.0.0", noUpdate},
        {"1.0.0", "10.0.", noUpdate},  // both 100
        {"1.0.0", "1.00.", noUpdate},
    };
    ScriptedServer server;
    QByteArray next;
    server.script = [&next](const QByteArray&) { return Answer{Answer::Page, 200, next}; };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.running + " / " + QString::fromUtf8(c.body)).toStdString());
        next = c.body;
        EXPECT_EQ(Check(c.running, server.Url("/version.txt")), QStringList{c.message});
    }
    EXPECT_EQ(server.paths.size(), cases.size());
}

TEST_F(UpdateCheckTest, NoServerShowsTheFailureWhateverTheRunningVersion)
{
    const QString url = QString("http://127.0.0.1:%1/version.txt").arg(ClosedPort());
    const QStringList expected = {Para("An error occured", "Failed to check for new updates.")};
    // Even running versions that are bad elsewhere give the reply error here, since the fetch
    // fails.
    for (const QString running : {"1.0.0", "1.0", "1.0.0.0"}) {
        SCOPED_TRACE(running.toStdString());
        EXPECT_EQ(Check(running, url), expected);
    }
}

TEST_F(UpdateCheckTest, AVersionFileFarTooLongIsAReplyError)
{
    ScriptedServer server;
    // A body with no end is cut at the limit, and the cut text is taken as a reply error.
    server.script = [](const QByteArray&) { return Answer{Answer::Endless}; };
    EXPECT_EQ(Check("1.0.0", server.Url("/version.txt")),
              QStringList{Para("An error occured", "Failed to check for new updates.")});
}

}  // namespace

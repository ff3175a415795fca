/*
 * Tests path handling, folder creation, special folders and the text streams a FolderItem opens.
 * Reading tests write raw bytes into a temporary file through LinesOf, then ReadLines reads them
 * with OpenAsTextFile and ReadLine until EndOfFile. Writing tests use CreateTextFile,
 * Write/WriteLine and Close, then compare the bytes on disk. They check that an existing file
 * keeps its old content until Close or destruction, and that a failed write leaves it whole. A
 * forked child with a file size limit makes the writes fail, and its exit status reports what
 * Close returned.
 */
#include "FolderItem.h"
#include "TestSupport.h"
#include "TextStreams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Reads every line, and checks the stream stays at its end afterwards.
QStringList ReadLines(const QString& path)
{
    auto in = FolderItem(path).OpenAsTextFile();
    // ADD_FAILURE is used rather than an ASSERT because gtest's fatal assertions only work in
    // functions returning void, and this one returns the lines.
    if (!in) {
        ADD_FAILURE() << "cannot open " << qPrintable(path);
        return {};
    }
    QStringList lines;
    while (!in->EndOfFile())
        lines << in->ReadLine();
    // One extra ReadLine past the end must give an empty string and leave the stream at its end
    // with no error, so reading past the end never makes a phantom line.
    EXPECT_EQ(in->ReadLine(), "");
    EXPECT_TRUE(in->EndOfFile());
    EXPECT_FALSE(in->ReadError());
    return lines;
}

QStringList LinesOf(const QByteArray& bytes)
{
    // The temporary folder lives until the function returns, which is after ReadLines has read the
    // whole file.
    QTemporaryDir dir;
    const QString path = dir.filePath("in.txt");
    TestSupport::WriteFile(path, bytes);
    return ReadLines(path);
}

// Writes a byte order mark and then each UTF-16 code unit in the chosen order. A character above
// U+FFFF is two units here, so the surrogate pair is encoded too; for example 'a' little-endian
// gives 61 00.
QByteArray Utf16(const QString& text, bool littleEndian)
{
    QByteArray out = littleEndian ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
    for (QChar c : text) {
        const char lo = char(c.unicode() & 0xFF), hi = char(c.unicode() >> 8);
        out.append(littleEndian ? lo : hi).append(littleEndian ? hi : lo);
    }
    return out;
}

} // namespace

// ---- FolderItem -------------------------------------------------------------------------

TEST(FolderItem, NavigatesPaths)
{
    FolderItem dir("/tmp/x/");
    // The trailing slash is dropped from the stored path.
    EXPECT_EQ(dir.AbsolutePath(), "/tmp/x");
    EXPECT_EQ(Deref(dir.Child("a.txt")).AbsolutePath(), "/tmp/x/a.txt");
    EXPECT_EQ(Deref(dir.Child("a.txt")).DisplayName(), "a.txt");
    // An empty name and a name holding a slash both give no child.
    EXPECT_EQ(dir.Child(""), nullptr);
    EXPECT_EQ(dir.Child("a/b"), nullptr);
    EXPECT_EQ(Deref(dir.Parent()).AbsolutePath(), "/tmp");
    // The parent of /tmp is the root, and the root itself has no parent.
    EXPECT_EQ(Deref(Deref(dir.Parent()).Parent()).AbsolutePath(), "/");
    EXPECT_EQ(FolderItem("/").Parent(), nullptr);
    EXPECT_EQ(Deref(FolderItem("/").Child("etc")).AbsolutePath(), "/etc");
}

TEST(FolderItem, ExistsDirectoryAndCreateAsFolder)
{
    QTemporaryDir tmp;
    FolderItem root(tmp.path());
    EXPECT_TRUE(root.Exists());
    EXPECT_TRUE(root.Directory());

    auto sub = root.Child("sub");
    EXPECT_FALSE(sub->Exists());
    auto nested = sub->Child("deeper");
    // CreateAsFolder makes only one level, so it fails while "sub" is missing and succeeds once
    // "sub" exists.
    EXPECT_FALSE(nested->CreateAsFolder()) << "only one level is created";
    EXPECT_TRUE(sub->CreateAsFolder());
    EXPECT_TRUE(sub->Directory());
    EXPECT_TRUE(nested->CreateAsFolder());

    TestSupport::WriteFile(tmp.filePath("file"), "x");
    auto file = root.Child("file");
    EXPECT_TRUE(file->Exists());
    EXPECT_FALSE(file->Directory());
    // A path that is already a regular file can't become a folder.
    EXPECT_FALSE(file->CreateAsFolder());
}

TEST(FolderItem, LaunchGoesThroughTheSeam)
{
    // The recorder is cleared first so the check sees only this launch; the path, space included,
    // reaches the seam unchanged.
    TestSupport::ResetRecorder();
    FolderItem("/tmp/some thing").Launch();
    EXPECT_EQ(TestSupport::Rec().launches, QStringList{"/tmp/some thing"});
}

TEST(FolderItem, ApplicationDataFollowsXdgThenHome)
{
    // Both variables the test changes are held by EnvGuard objects for the test's scope.
    TestSupport::EnvGuard dataHome("XDG_DATA_HOME"), home("HOME");
    qputenv("XDG_DATA_HOME", "/data/home");
    qputenv("HOME", "/home/u");
    EXPECT_EQ(Deref(SpecialFolder::ApplicationData()).AbsolutePath(), "/data/home");
    // A relative XDG_DATA_HOME is ignored just like an unset one, so the result falls back to HOME
    // plus .local/share; with HOME unset as well there is no folder.
    qputenv("XDG_DATA_HOME", "relative/path");
    EXPECT_EQ(Deref(SpecialFolder::ApplicationData()).AbsolutePath(), "/home/u/.local/share");
    qunsetenv("XDG_DATA_HOME");
    EXPECT_EQ(Deref(SpecialFolder::ApplicationData()).AbsolutePath(), "/home/u/.local/share");
    qunsetenv("HOME");
    EXPECT_EQ(SpecialFolder::ApplicationData(), nullptr);
}

TEST(FolderItem, ResourcesFolderSitsBesideTheExecutablesFolder)
{
    EXPECT_EQ(Deref(ExecutableFile()).AbsolutePath(), QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
    _SetExecutableFileForTesting("/opt/tarlowen/bin/tarlowen");
    // Resources sits beside the executable's folder: the executable's folder /opt/tarlowen/bin has
    // the parent /opt/tarlowen, giving /opt/tarlowen/Resources.
    EXPECT_EQ(Deref(ResourcesFolder()).AbsolutePath(), "/opt/tarlowen/Resources");
    _SetExecutableFileForTesting("/tarlowen");
    // An executable at the root has a folder with no parent, so there is nowhere to put Resources.
    EXPECT_EQ(ResourcesFolder(), nullptr);
    // An empty path brings back the real executable path, as the next check shows.
    _SetExecutableFileForTesting("");
    EXPECT_EQ(Deref(ExecutableFile()).AbsolutePath(), QFileInfo(QCoreApplication::applicationFilePath()).absoluteFilePath());
}

// ---- TextInputStream --------------------------------------------------------------------

TEST(TextInput, SplitsLinesAndDecodes)
{
    const QString eAcute = QString::fromUtf8("\u00E9");
    const QString smile = QString::fromUtf8("\U0001F600");
    const struct {
        const char* name;
        QByteArray bytes;
        // The expected lines. A final line ending adds no empty line, so "a\nb\n" gives two lines
        // and "\n" gives one empty line.
        QStringList lines;
    } cases[] = {
        {"empty", "", {}},
        {"LF", "a\nb\n", {"a", "b"}},
        {"CRLF", "a\r\nb\r\n", {"a", "b"}},
        {"CR", "a\rb\r", {"a", "b"}},
        {"mixed", "a\r\n\rb\n\nc\r\r\nd", {"a", "", "b", "", "c", "", "d"}},
        {"no final ending", "a\n\nb", {"a", "", "b"}},
        {"only LF", "\n", {""}},
        {"only CR", "\r", {""}},
        {"LF CR is two endings", "\n\r", {"", ""}},
        {"NUL is a character", QByteArray("a\0b\n", 4), {QString("a") + QChar(0) + "b"}},
        {"white space kept", " a \t\n", {" a \t"}},
        {"UTF-8", "caf\xC3\xA9\n\xF0\x9F\x98\x80", {"caf" + eAcute, smile}},
        {"UTF-8 BOM skipped", "\xEF\xBB\xBFx\ny", {"x", "y"}},
        {"only a UTF-8 BOM", "\xEF\xBB\xBF", {}},
        {"second BOM kept", "\xEF\xBB\xBF\xEF\xBB\xBFx", {QString(QChar(0xFEFF)) + "x"}},
        {"UTF-16 LE", Utf16("a\r\n" + eAcute + smile + "\rz", true), {"a", eAcute + smile, "z"}},
        {"UTF-16 BE", Utf16("a\r\n" + eAcute + smile + "\nz\n", false), {"a", eAcute + smile, "z"}},
        {"UTF-16 odd last byte", Utf16("ab", true) + "c", {QString("ab") + QChar(QChar::ReplacementCharacter)}},
        // Each line on its own: UTF-8 when valid, else windows-1252 as a whole.
        {"a bad line beside good ones", "caf\xC3\xA9\n\xFF\r\n\xE2\x82\xAC", {"caf" + eAcute, QString::fromUtf8("\u00FF"), QString::fromUtf8("\u20AC")}},
        {"a bad line is never a mix", "\xC3\xA9\xE9", {QString::fromUtf8("\u00C3\u00A9\u00E9")}},
        {"1252 quotes and euro", "\x93q\x94 \x80\x85", {QString::fromUtf8("\u201Cq\u201D \u20AC\u2026")}},
        {"1252 holes stay Latin-1", "\x81\x8D\x8F\x90\x9D", {QString::fromUtf8("\u0081\u008D\u008F\u0090\u009D")}},
        {"truncated sequence", "ok\n\xE2\x82", {"ok", QString::fromUtf8("\u00E2\u201A")}},
        {"overlong form", "\xC0\xAF", {QString::fromUtf8("\u00C0\u00AF")}},
        {"surrogate", "\xED\xA0\x80", {QString::fromUtf8("\u00ED\u00A0\u20AC")}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {QString::fromUtf8("\u00F4\u0090\u20AC\u20AC")}},
        {"a sequence cut by a line ending", "\xC3\n\xA9", {QString::fromUtf8("\u00C3"), QString::fromUtf8("\u00A9")}},
        {"UTF-8 BOM skipped before a bad line", "\xEF\xBB\xBFx\x80\ny\xC3\xA9", {QString::fromUtf8("x\u20AC"), "y" + eAcute}},
        {"U+2028 and U+2029 are characters", "a\xE2\x80\xA8" "b\xE2\x80\xA9" "c\n", {QString::fromUtf8("a\u2028b\u2029c")}},
    };
    // Traced for "mixed": a ends at CR LF, the lone CR ends an empty line, b ends at LF, the next
    // LF ends an empty line, c ends at CR, and CR LF ends an empty line. That leaves d with no
    // ending, seven lines in all.
    for (const auto& c : cases)
        EXPECT_EQ(LinesOf(c.bytes), c.lines) << c.name;
}

TEST(TextInput, LineEndingsAndCharactersAcrossBlockBoundaries)
{
    // CR LF pairs straddle every power-of-two offset from 64 KiB to 4 MiB, wherever the
    // reader's block boundary falls; a two-byte character straddles them too.
    QByteArray bytes;
    QStringList expected;
    // Pads with the fill byte until the data reaches offset upTo, then appends the tail. The
    // expected line is the same run of fill characters followed by the decoded tail.
    auto addLine = [&](char fill, qsizetype upTo, const QByteArray& tail, const QString& decodedTail) {
        const qsizetype count = upTo - bytes.size();
        bytes += QByteArray(count, fill) + tail;
        expected << QString(count, QChar(fill)) + decodedTail;
    };
    for (int shift = 16; shift <= 22; ++shift) {
        const qsizetype boundary = qsizetype(1) << shift;
        // For shift 16 the CR lands at offset 65535 and the LF at 65536. The next line's C3 then
        // sits at 98303 and its A9 at 98304.
        addLine('a', boundary - 1, "\r\n", "");
        addLine('b', boundary + boundary / 2 - 1, "\xC3\xA9\n", QString(QChar(0xE9)));
    }
    const auto lines = LinesOf(bytes);
    ASSERT_EQ(lines.size(), expected.size());
    for (qsizetype i = 0; i < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected[i]) << "line " << i;
}

TEST(TextInput, ABadLineChangesOnlyItselfWhereverItLies)
{
    // The bad line comes late in a big file, and another one straddles the reader's 1 MiB
    // block boundary with a valid sequence before the boundary and its bad byte after it.
    const qsizetype mib = 1 << 20;
    QByteArray bytes = "caf\xC3\xA9\n";
    // The first line is 6 bytes, so the run of mib-26 'a' bytes puts C3 A9 at mib-20 and mib-19.
    // The forty 'b' bytes then end at mib+21, leaving E9 at mib+22, past the boundary.
    bytes += QByteArray(mib - 20 - bytes.size(), 'a') + "\xC3\xA9" + QByteArray(40, 'b') + "\xE9\n";
    // A valid line follows, then a 3 MiB line, then a last line with no ending holding the single
    // byte 0x80, which reads as the euro sign.
    bytes += "\xC3\xA9\n" + QByteArray(3 * mib, 'x') + "\n\x80";
    const auto lines = LinesOf(bytes);
    ASSERT_EQ(lines.size(), 5);
    EXPECT_EQ(lines[0], QString::fromUtf8("caf\u00E9"));
    // The whole line is read as windows-1252, so even the valid C3 A9 before the boundary comes
    // back as two Latin characters.
    EXPECT_EQ(lines[1], QString(mib - 26, u'a') + QString::fromUtf8("\u00C3\u00A9") + QString(40, u'b') + QChar(0xE9));
    EXPECT_EQ(lines[2], QString(QChar(0xE9)));
    EXPECT_EQ(lines[3].size(), 3 * mib);
    EXPECT_EQ(lines[4], QString(QChar(0x20AC)));
}

TEST(TextInput, LongLinesAndManyEmptyLines)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("long.txt");
    // A 5 MiB line, longer than the reader's 1 MiB block, must come back as one line.
    TestSupport::WriteFile(path, QByteArray(5 << 20, 'q') + "\nend");
    auto lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 2);
    EXPECT_EQ(lines[0], QString(5 << 20, u'q'));
    EXPECT_EQ(lines[1], "end");

    // A million LF bytes must give exactly a million empty lines, with no extra line after the
    // last ending.
    TestSupport::WriteFile(path, QByteArray(1000000, '\n'));
    auto in = FolderItem(path).OpenAsTextFile();
    int count = 0;
    while (!in->EndOfFile()) {
        if (!in->ReadLine().isEmpty())
            ADD_FAILURE() << "non-empty line " << count;
        ++count;
    }
    EXPECT_EQ(count, 1000000);
}

TEST(TextInput, ReadAllAndClose)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("t.txt");
    TestSupport::WriteFile(path, "one\r\ntwo\rthree\n");
    auto in = FolderItem(path).OpenAsTextFile();
    EXPECT_EQ(in->ReadLine(), "one");
    // ReadAll returns the rest of the file with its line endings kept as they are, and it leaves
    // the stream at its end.
    EXPECT_EQ(in->ReadAll(), "two\rthree\n");
    EXPECT_TRUE(in->EndOfFile());

    in = FolderItem(path).OpenAsTextFile();
    EXPECT_FALSE(in->EndOfFile());
    // After Close the stream reports its end and gives only empty lines.
    in->Close();
    EXPECT_TRUE(in->EndOfFile());
    EXPECT_EQ(in->ReadLine(), "");
}

TEST(TextInput, OpensOnlyRegularFiles)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // Opening a FIFO for reading would block until a writer appears, so getting null here also
    // shows the call returned rather than waiting.
    EXPECT_EQ(FolderItem(fifo).OpenAsTextFile(), nullptr) << "and it returned without a writer";
    EXPECT_EQ(FolderItem(dir.path()).OpenAsTextFile(), nullptr);
    EXPECT_EQ(FolderItem(dir.filePath("missing")).OpenAsTextFile(), nullptr);
    // A character device is refused like any other file that isn't regular.
    EXPECT_EQ(FolderItem("/dev/null").OpenAsTextFile(), nullptr);

    const QString dangling = dir.filePath("dangling");
    ASSERT_TRUE(QFile::link(dir.filePath("nowhere"), dangling));
    // A dangling link is refused, while a link to a regular file is followed and read.
    EXPECT_EQ(FolderItem(dangling).OpenAsTextFile(), nullptr);

    TestSupport::WriteFile(dir.filePath("real.txt"), "via link");
    ASSERT_TRUE(QFile::link(dir.filePath("real.txt"), dir.filePath("link")));
    EXPECT_EQ(ReadLines(dir.filePath("link")), QStringList{"via link"});
}

// ---- TextOutputStream -------------------------------------------------------------------

TEST(TextOutput, WritesUtf8WithLF)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("out.txt");
    auto out = FolderItem(path).CreateTextFile();
    ASSERT_NE(out, nullptr);
    const QString smile = QString::fromUtf8("\U0001F600");
    out->Write("a");
    out->WriteLine(QString::fromUtf8("\u00E9\u20AC"));
    // The two halves of a surrogate pair come in separate writes but must still be written as one
    // 4-byte UTF-8 character.
    out->Write(smile.left(1));  // a pair split between two writes
    out->Write(smile.mid(1));
    out->WriteLine("");
    // A lone surrogate is written as the replacement character EF BF BD.
    out->WriteLine(QString(QChar(0xD800)) + "x");  // a lone surrogate
    out->WriteLine(QString(QChar(0)));
    EXPECT_FALSE(out->Failed());
    EXPECT_TRUE(out->Close());
    // Byte count: 7 for the first line with its LF, 5 for the emoji line, 5 for the replacement
    // line, and 2 for the NUL line, 19 in all.
    EXPECT_EQ(TestSupport::ReadFile(path),
              QByteArray("a\xC3\xA9\xE2\x82\xAC\n\xF0\x9F\x98\x80\n\xEF\xBF\xBDx\n\0\n", 19));
}

TEST(TextOutput, A1252LineComesBackAsTheSameCharacters)
{
    QTemporaryDir dir;
    QByteArray high;
    // The 128 high bytes in a row aren't valid UTF-8, so the reader decodes the single line as
    // windows-1252. The result must match Qt's own decoder; for example 0x92 becomes U+2019.
    for (int b = 0x80; b <= 0xFF; ++b)
        high.append(char(b));
    TestSupport::WriteFile(dir.filePath("in.txt"), high);
    auto in = FolderItem(dir.filePath("in.txt")).OpenAsTextFile();
    const QString line = in->ReadLine();
    QStringDecoder cp1252("windows-1252");
    ASSERT_TRUE(cp1252.isValid());
    EXPECT_EQ(line, cp1252.decode(high));
    EXPECT_EQ(line.at(0x92 - 0x80), QChar(0x2019));
    EXPECT_EQ(line.at(0xE9 - 0x80), QChar(0xE9));

    auto out = FolderItem(dir.filePath("out.txt")).CreateTextFile();
    out->WriteLine(line);
    ASSERT_TRUE(out->Close());
    // The line is written back as UTF-8 with an LF, and because that is now valid UTF-8 it reads
    // back as the same characters.
    EXPECT_EQ(TestSupport::ReadFile(dir.filePath("out.txt")), line.toUtf8() + "\n");
    EXPECT_EQ(ReadLines(dir.filePath("out.txt")), QStringList{line});
}

TEST(TextOutput, ReplacesAnExistingFileOnlyOnClose)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    TestSupport::WriteFile(path, "old\n");
    {
        auto out = FolderItem(path).CreateTextFile();
        out->WriteLine(QString(3 << 20, u'n'));
        // Even after 3 MiB of writing, the file still holds its old content until Close.
        EXPECT_EQ(TestSupport::ReadFile(path), "old\n");
        ASSERT_TRUE(out->Close());
        EXPECT_EQ(TestSupport::ReadFile(path).size(), (3 << 20) + 1);
    }
    {
        auto out = FolderItem(path).CreateTextFile();
        // Dropping the stream without calling Close still replaces the file.
        out->WriteLine("by destructor");
    }
    EXPECT_EQ(TestSupport::ReadFile(path), "by destructor\n");
    // No temporary file is left behind in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"f.txt"});
}

TEST(TextOutput, FullDiskLeavesTheOldFileWhole)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("f.txt");
    TestSupport::WriteFile(path, "old content\n");

    // The child's file size limit plays the full disk; its exit status is Close()'s verdict.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // With SIGXFSZ ignored, going past the size limit makes the write fail with an error
        // instead of killing the child.
        std::signal(SIGXFSZ, SIG_IGN);
        // A 64 KiB limit; 10000 lines of about 50 bytes each go well beyond it.
        rlimit limit{64 * 1024, 64 * 1024};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        auto out = FolderItem(path).CreateTextFile();
        if (!out)
            ::_exit(3);
        for (int i = 0; i < 10000; ++i)
            out->WriteLine("a line that is long enough to pass the limit soon");
        const bool closed = out->Close();
        ::_exit(closed ? 1 : out->Failed() ? 0 : 2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: Close succeeded, 2: Failed() false, 3: not created";
    EXPECT_EQ(TestSupport::ReadFile(path), "old content\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"f.txt"}) << "no temporary file left";
}

TEST(TextOutput, CannotCreate)
{
    QTemporaryDir dir;
    // A missing parent folder, a directory, and a path under a regular file all give no stream.
    EXPECT_EQ(FolderItem(dir.filePath("missing/f.txt")).CreateTextFile(), nullptr);
    EXPECT_EQ(FolderItem(dir.path()).CreateTextFile(), nullptr);
    TestSupport::WriteFile(dir.filePath("file"), "x");
    EXPECT_EQ(FolderItem(dir.filePath("file/f.txt")).CreateTextFile(), nullptr);
}

TEST(TextOutput, WritesIntoAFifoInPlace)
{
    QTemporaryDir dir;
    const QString fifo = dir.filePath("fifo");
    const QByteArray native = QFile::encodeName(fifo);
    ASSERT_EQ(::mkfifo(native.constData(), 0600), 0);

    // With no reader open, creating the stream returns null instead of waiting.
    EXPECT_EQ(FolderItem(fifo).CreateTextFile(), nullptr) << "no reader: fails instead of hanging";

    // The reader is opened non-blocking so this open returns at once; after it, the writer side
    // can open.
    const int reader = ::open(native.constData(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    auto out = FolderItem(fifo).CreateTextFile();
    ASSERT_NE(out, nullptr);
    out->WriteLine("through");
    out->WriteLine("the pipe");
    EXPECT_TRUE(out->Close());

    QByteArray got(256, '\0');
    const ssize_t n = ::read(reader, got.data(), got.size());
    ::close(reader);
    EXPECT_EQ(got.left(n < 0 ? 0 : n), "through\nthe pipe\n");
    struct stat st;
    ASSERT_EQ(::stat(native.constData(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    // The FIFO was written in place, not replaced: it is still a FIFO and is the only entry, since
    // the System filter makes QDir list special files.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::System), QStringList{"fifo"});
}

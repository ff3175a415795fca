// Feeds arbitrary bytes to the text reader through a real file and checks what comes out
// against a plain decoding (UTF-16 after its byte-order mark, else each line on its own:
// UTF-8 when valid, windows-1252 when not), then writes the lines back out and reads them
// again.
//
// The first input byte chooses a byte-order mark to put in front and whether to push the
// rest across the reader's first block boundary (1 MiB), where lines, characters and
// CR LF pairs get split between two reads.
#include "TextStreams.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>
#include <QStringList>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

constexpr qsizetype kBlock = qsizetype(1) << 20;

[[noreturn]] void Fail(const char* what, qsizetype at = -1)
{
    std::fprintf(stderr, "invariant broken: %s (at %lld)\n", what, static_cast<long long>(at));
    std::abort();
}

std::string paths[2];

const std::string& TempPath(const char* tag)
{
    std::string& p = paths[tag[0] == 'o'];
    if (p.empty()) {
        // In memory where there is such a folder: every output file is synced on commit.
        const bool shm = access("/dev/shm", W_OK) == 0;
        char name[64];
        std::snprintf(name, sizeof name, "%s/tarlowen-fuzz-XXXXXX", shm ? "/dev/shm" : "/tmp");
        const int fd = mkstemp(name);
        if (fd < 0)
            Fail("mkstemp");
        close(fd);
        p = std::string(name) + "." + tag;
        unlink(name);
        std::atexit([] {
            for (const std::string& q : paths)
                if (!q.empty())
                    unlink(q.c_str());
        });
    }
    return p;
}

void WriteBytes(const std::string& path, const QByteArray& bytes)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) != size_t(bytes.size()) || std::fclose(f) != 0)
        Fail("writing the input file");
}

// One line's bytes (no line ending): UTF-8 when they are valid UTF-8, else windows-1252.
QString DecodeLine(const QByteArray& line)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = utf8.decode(line);
    if (!utf8.hasError())
        return text;
    static QStringDecoder cp1252("windows-1252", QStringDecoder::Flag::Stateless);
    if (!cp1252.isValid())
        Fail("no windows-1252 decoder");
    return cp1252.decode(line);
}

// What the file says: UTF-16 as a whole behind its byte-order mark, else line by line.
QString Decode(const QByteArray& b)
{
    const auto* p = reinterpret_cast<const unsigned char*>(b.constData());
    const qsizetype n = b.size();
    if (n >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
        const bool le = p[0] == 0xFF;
        QString s;
        qsizetype i = 2;
        for (; i + 1 < n; i += 2)
            s += QChar(char16_t(le ? p[i] | (p[i + 1] << 8) : (p[i] << 8) | p[i + 1]));
        if (i < n)
            s += QChar(QChar::ReplacementCharacter);
        return s;
    }
    const bool bom = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
    QString s;
    qsizetype start = bom ? 3 : 0;
    for (qsizetype i = start; i <= n; ++i) {
        if (i < n && b[i] != '\n' && b[i] != '\r')
            continue;
        s += DecodeLine(b.mid(start, i - start));
        if (i < n)
            s += QChar(b[i]);
        start = i + 1;
    }
    return s;
}

QStringList SplitLines(const QString& text)
{
    QStringList lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c != u'\n' && c != u'\r')
            continue;
        lines << text.mid(start, i - start);
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    if (start < text.size())
        lines << text.mid(start);
    return lines;
}

// What UTF-8 can hold of a line: a lone surrogate becomes U+FFFD.
QString Encodable(const QString& s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s.at(i);
        if (c.isHighSurrogate() && i + 1 < s.size() && s.at(i + 1).isLowSurrogate()) {
            out += c;
            out += s.at(++i);
        } else if (c.isSurrogate()) {
            out += QChar(QChar::ReplacementCharacter);
        } else {
            out += c;
        }
    }
    return out;
}

QStringList ReadLines(const std::string& path)
{
    const Ref<TextInputStream> in = TextInputStream::_Open(QString::fromStdString(path));
    if (!in)
        Fail("a regular file did not open");
    QStringList lines;
    while (!in->EndOfFile())
        lines << in->ReadLine();
    if (!in->ReadLine().isEmpty())
        Fail("a line past the end");
    if (in->ReadError())
        Fail("read error");
    return lines;
}

void CompareLines(const QStringList& got, const QStringList& want, const char* what)
{
    if (got.size() != want.size())
        Fail(what, got.size());
    for (qsizetype i = 0; i < got.size(); ++i)
        if (got[i] != want[i])
            Fail(what, i);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    const unsigned mode = data[0];
    static const char* const marks[] = {"", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF"};
    QByteArray bytes = marks[mode & 3];
    // One input in sixteen: the payload starts up to 3 bytes before the block boundary.
    // Rare, because a megabyte through the instrumented reader takes a second.
    if ((mode & 0x3C) == 0x3C)
        bytes += QByteArray(kBlock - bytes.size() - (mode >> 6), 'x');
    bytes += QByteArray(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    const std::string& inPath = TempPath("in");
    WriteBytes(inPath, bytes);

    const QString text = Decode(bytes);
    const QStringList want = SplitLines(text);
    const QStringList got = ReadLines(inPath);
    for (const QString& line : got)
        if (line.contains(u'\n') || line.contains(u'\r'))
            Fail("a line holds a line ending");
    CompareLines(got, want, "lines differ from the plain decoding");

    {
        const Ref<TextInputStream> in = TextInputStream::_Open(QString::fromStdString(inPath));
        if (!in || in->ReadAll() != text)
            Fail("ReadAll differs from the plain decoding");
    }

    // Written out as UTF-8 and read again, every line comes back (a U+FEFF at the very
    // start is then a byte-order mark, and lone surrogates have no UTF-8 form).
    const std::string& outPath = TempPath("out");
    {
        const Ref<TextOutputStream> out = TextOutputStream::_Create(QString::fromStdString(outPath));
        if (!out)
            Fail("cannot create the output file");
        for (const QString& line : got)
            out->WriteLine(line);
        if (!out->Close())
            Fail("writing failed");
    }
    QStringList again = want;
    for (QString& line : again)
        line = Encodable(line);
    if (!again.isEmpty() && again.first().startsWith(QChar(0xFEFF)))
        again.first().remove(0, 1);
    CompareLines(ReadLines(outPath), again, "lines changed on the way out and back");
    return 0;
}

#include "TextStreams.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cstring>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr qsizetype kBlockSize = 1 << 20;

// Strict UTF-8 check that can be fed block by block: no overlong forms, no surrogates,
// nothing above U+10FFFF. Whatever passes decodes without a replacement character.
class Utf8Validator {
public:
    bool Feed(const unsigned char* p, const unsigned char* end)
    {
        while (p < end) {
            if (need_ == 0) {
                while (end - p >= 8) {
                    quint64 word;
                    std::memcpy(&word, p, 8);
                    if (word & 0x8080808080808080ULL)
                        break;
                    p += 8;
                }
                if (p == end)
                    break;
                const unsigned char c = *p++;
                if (c < 0x80)
                    continue;
                if (c < 0xC2)
                    return false;
                if (c < 0xE0) {
                    need_ = 1;
                } else if (c < 0xF0) {
                    need_ = 2;
                    lo_ = c == 0xE0 ? 0xA0 : 0x80;
                    hi_ = c == 0xED ? 0x9F : 0xBF;
                } else if (c < 0xF5) {
                    need_ = 3;
                    lo_ = c == 0xF0 ? 0x90 : 0x80;
                    hi_ = c == 0xF4 ? 0x8F : 0xBF;
                } else {
                    return false;
                }
            } else {
                const unsigned char c = *p++;
                if (c < lo_ || c > hi_)
                    return false;
                lo_ = 0x80;
                hi_ = 0xBF;
                --need_;
            }
        }
        return true;
    }
    bool Complete() const { return need_ == 0; }

private:
    int need_ = 0;
    unsigned char lo_ = 0x80;
    unsigned char hi_ = 0xBF;
};

enum class Encoding { Utf8, Latin1, Utf16LE, Utf16BE };

// Where the first LF or CR at or after from is; size when there is none.
qsizetype LineEnd(const char16_t* p, qsizetype from, qsizetype size)
{
    qsizetype i = from;
#ifdef __SSE2__
    // Eight characters at a time: a line of thirty takes four looks instead of thirty.
    const __m128i lf = _mm_set1_epi16('\n'), cr = _mm_set1_epi16('\r');
    for (; i + 8 <= size; i += 8) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
        const int hit = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi16(v, lf), _mm_cmpeq_epi16(v, cr)));
        if (hit)
            return i + __builtin_ctz(unsigned(hit)) / 2;
    }
#endif
    while (i < size && p[i] != u'\n' && p[i] != u'\r')
        ++i;
    return i;
}

// Reads up to size bytes at offset; fewer only at the end of the file. -1 on error.
qsizetype ReadAt(int fd, char* buf, qsizetype size, qint64 offset)
{
    qsizetype done = 0;
    while (done < size) {
        const ssize_t n = ::pread(fd, buf + done, size_t(size - done), off_t(offset + done));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

} // namespace

// ---------------------------------------------------------------------------------------

struct TextInputStream::Impl {
    int fd = -1;
    Encoding encoding = Encoding::Utf8;
    qint64 offset = 0;  // next byte to decode
    qint64 limit = std::numeric_limits<qint64>::max();  // UTF-8: the bytes that were checked
    bool readError = false;
    bool errorPending = false;  // the first pass failed at limit
    QByteArray block;
    QStringDecoder utf8{QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom};
    int oddByte = -1;  // a UTF-16 byte waiting for its partner

    String buf;        // decoded text not yet handed out
    qsizetype pos = 0;
    String lineBuf;    // the last line handed out
    bool skipLF = false;  // the last line ended in CR; an LF right after belongs to it

    void CloseFile()
    {
        if (fd >= 0)
            ::close(fd);
        fd = -1;
    }

    void Prepare()
    {
        block.resize(kBlockSize);
        qsizetype n = ReadAt(fd, block.data(), kBlockSize, 0);
        if (n < 0) {
            errorPending = true;
            limit = 0;
            return;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(block.constData());
        if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
            encoding = Encoding::Utf16LE;
            offset = 2;
            return;
        }
        if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
            encoding = Encoding::Utf16BE;
            offset = 2;
            return;
        }
        const bool utf8Bom = n >= 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF;
        // The whole file has to be valid UTF-8 before any line is decoded as such.
        Utf8Validator validator;
        qint64 at = 0;
        for (;;) {
            if (!validator.Feed(p, p + n)) {
                encoding = Encoding::Latin1;
                return;
            }
            at += n;
            if (n < kBlockSize)
                break;
            n = ReadAt(fd, block.data(), kBlockSize, at);
            if (n < 0) {
                // Lines up to here are still delivered, then the error shows.
                errorPending = true;
                break;
            }
        }
        if (!errorPending && !validator.Complete()) {
            encoding = Encoding::Latin1;
            return;
        }
        encoding = Encoding::Utf8;
        // Growth after the check is not read: it was not checked.
        limit = at;
        offset = utf8Bom ? 3 : 0;
    }

    // Decodes the next block into buf. False at the end of the input.
    bool LoadBlock()
    {
        if (fd < 0)
            return false;
        if (offset >= limit) {
            if (errorPending)
                readError = true;
            if (oddByte >= 0) {
                // A lone last byte of UTF-16 is not a character.
                oddByte = -1;
                buf = QString(QChar::ReplacementCharacter);
                pos = 0;
                CloseFile();
                return true;
            }
            CloseFile();
            return false;
        }
        const qsizetype want = qsizetype(qMin<qint64>(kBlockSize, limit - offset));
        block.resize(kBlockSize);
        const qsizetype n = ReadAt(fd, block.data(), want, offset);
        if (n < 0) {
            readError = true;
            CloseFile();
            return false;
        }
        if (n == 0) {  // the file shrank
            limit = offset;
            return LoadBlock();
        }
        offset += n;
        const char* p = block.constData();
        switch (encoding) {
        case Encoding::Utf8: {
            // Decoded into the same buffer each time: a fresh one per block would cost
            // new pages every megabyte.
            buf.resize(utf8.requiredSpace(n));
            const QChar* end = utf8.appendToBuffer(buf.data(), QByteArrayView(p, n));
            buf.resize(end - buf.constData());
            break;
        }
        case Encoding::Latin1: {
            buf.resize(n);
            char16_t* out = reinterpret_cast<char16_t*>(buf.data());
            for (qsizetype i = 0; i < n; ++i)
                out[i] = static_cast<unsigned char>(p[i]);
            break;
        }
        case Encoding::Utf16LE:
        case Encoding::Utf16BE: {
            const bool le = encoding == Encoding::Utf16LE;
            const auto* b = reinterpret_cast<const unsigned char*>(p);
            qsizetype i = 0;
            buf.resize((n + (oddByte >= 0 ? 1 : 0)) / 2);
            char16_t* out = reinterpret_cast<char16_t*>(buf.data());
            if (oddByte >= 0) {
                const unsigned first = unsigned(oddByte), second = b[0];
                *out++ = char16_t(le ? first | (second << 8) : (first << 8) | second);
                oddByte = -1;
                i = 1;
            }
            for (; i + 1 < n; i += 2)
                *out++ = char16_t(le ? b[i] | (b[i + 1] << 8) : (b[i] << 8) | b[i + 1]);
            if (i < n)
                oddByte = b[i];
            break;
        }
        }
        pos = 0;
        return true;
    }

    // Moves to the next undelivered character. False when none is left.
    bool HasMore()
    {
        for (;;) {
            if (skipLF && pos < buf.size()) {
                skipLF = false;
                if (buf.at(pos) == u'\n')
                    ++pos;
            }
            if (pos < buf.size())
                return true;
            if (!LoadBlock()) {
                buf.clear();
                pos = 0;
                return false;
            }
        }
    }

    // The buffer of the line handed out last, emptied for the next one. A reader that lets
    // go of each line before reading the next gets them all without an allocation.
    String& FreshLine()
    {
        if (!lineBuf.isDetached() || lineBuf.capacity() > kBlockSize)
            lineBuf = String();
        lineBuf.resize(0);
        return lineBuf;
    }

    String NextLine()
    {
        if (!HasMore())
            return {};
        String& line = FreshLine();
        for (;;) {
            const char16_t* data = reinterpret_cast<const char16_t*>(buf.constData());
            const qsizetype size = buf.size();
            const qsizetype i = LineEnd(data, pos, size);
            if (i < size) {
                line.append(buf.constData() + pos, i - pos);
                if (data[i] == u'\r')
                    skipLF = true;
                pos = i + 1;
                return line;
            }
            line.append(buf.constData() + pos, size - pos);
            pos = size;
            if (!HasMore())
                return line;
        }
    }
};

TextInputStream::TextInputStream() : d(std::make_unique<Impl>()) {}

TextInputStream::~TextInputStream()
{
    Close();
}

Ref<TextInputStream> TextInputStream::_Open(const String& path)
{
    const QByteArray native = QFile::encodeName(path);
    // Looked at before opening: opening a FIFO for reading would wait for a writer.
    struct stat st;
    if (::stat(native.constData(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;
    const int fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    // The path may have been swapped for something else in between.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    Ref<TextInputStream> stream(new TextInputStream());
    stream->d->fd = fd;
    stream->d->Prepare();
    return stream;
}

bool TextInputStream::EndOfFile()
{
    return !d->HasMore();
}

String TextInputStream::ReadLine()
{
    return d->NextLine();
}

String TextInputStream::ReadAll()
{
    String all;
    if (!d->HasMore())
        return all;
    all = d->buf.mid(d->pos);
    d->pos = d->buf.size();
    while (d->LoadBlock()) {
        all += d->buf;
        d->pos = d->buf.size();
    }
    d->buf.clear();
    d->pos = 0;
    return all;
}

void TextInputStream::Close()
{
    d->CloseFile();
    d->buf.clear();
    d->pos = 0;
}

bool TextInputStream::ReadError() const
{
    return d->readError;
}

// ---------------------------------------------------------------------------------------

struct TextOutputStream::Impl {
    QSaveFile save;  // regular files
    int fd = -1;     // FIFOs and devices, written in place
    bool open = false;
    bool failed = false;
    QByteArray pending;
    char16_t highSurrogate = 0;  // first half of a pair split between two writes

    void Encode(QStringView text)
    {
        const char16_t* p = reinterpret_cast<const char16_t*>(text.constData());
        const char16_t* end = p + text.size();
        qsizetype at = pending.size();
        pending.resize(at + text.size() * 3 + 4);
        char* out = pending.data() + at;
        auto put3 = [&out](char32_t c) {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        };
        if (highSurrogate && p < end) {
            if (QChar::isLowSurrogate(*p)) {
                const char32_t c = QChar::surrogateToUcs4(highSurrogate, *p++);
                *out++ = char(0xF0 | (c >> 18));
                *out++ = char(0x80 | ((c >> 12) & 0x3F));
                *out++ = char(0x80 | ((c >> 6) & 0x3F));
                *out++ = char(0x80 | (c & 0x3F));
            } else {
                put3(QChar::ReplacementCharacter);
            }
            highSurrogate = 0;
        }
        while (p < end) {
            // Runs of ASCII, the usual case, eight characters at a time.
            while (end - p >= 8) {
                quint64 a, b;
                std::memcpy(&a, p, 8);
                std::memcpy(&b, p + 4, 8);
                if ((a | b) & 0xFF80FF80FF80FF80ULL)
                    break;
                for (int k = 0; k < 8; ++k)
                    out[k] = char(p[k]);
                p += 8;
                out += 8;
            }
            if (p == end)
                break;
            const char16_t c = *p++;
            if (c < 0x80) {
                *out++ = char(c);
            } else if (c < 0x800) {
                *out++ = char(0xC0 | (c >> 6));
                *out++ = char(0x80 | (c & 0x3F));
            } else if (QChar::isHighSurrogate(c)) {
                if (p == end) {
                    highSurrogate = c;
                } else if (QChar::isLowSurrogate(*p)) {
                    const char32_t u = QChar::surrogateToUcs4(c, *p++);
                    *out++ = char(0xF0 | (u >> 18));
                    *out++ = char(0x80 | ((u >> 12) & 0x3F));
                    *out++ = char(0x80 | ((u >> 6) & 0x3F));
                    *out++ = char(0x80 | (u & 0x3F));
                } else {
                    put3(QChar::ReplacementCharacter);
                }
            } else if (QChar::isLowSurrogate(c)) {
                put3(QChar::ReplacementCharacter);
            } else {
                put3(c);
            }
        }
        pending.resize(out - pending.constData());
    }

    void Flush()
    {
        if (pending.isEmpty())
            return;
        if (!failed) {
            if (fd >= 0) {
                const char* p = pending.constData();
                qsizetype left = pending.size();
                while (left > 0) {
                    const ssize_t n = ::write(fd, p, size_t(left));
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n <= 0) {
                        failed = true;
                        break;
                    }
                    p += n;
                    left -= n;
                }
            } else if (save.write(pending) != pending.size()) {
                failed = true;
            }
        }
        // Keeps the buffer: a fresh one for every megabyte would cost new pages each time.
        pending.resize(0);
    }

    void Add(const String& text)
    {
        if (!open)
            return;
        // A long text goes out in slices, so the buffer stays one block whatever its size.
        constexpr qsizetype kSlice = kBlockSize / 4;
        for (qsizetype at = 0; at < text.size(); at += kSlice) {
            Encode(QStringView(text).mid(at, kSlice));
            if (pending.size() >= kBlockSize)
                Flush();
        }
    }
};

TextOutputStream::TextOutputStream() : d(std::make_unique<Impl>()) {}

TextOutputStream::~TextOutputStream()
{
    if (d->open)
        Close();
}

Ref<TextOutputStream> TextOutputStream::_Create(const String& path)
{
    const QByteArray native = QFile::encodeName(path);
    Ref<TextOutputStream> stream(new TextOutputStream());
    Impl& impl = *stream->d;
    struct stat st;
    if (::stat(native.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        if (S_ISDIR(st.st_mode))
            return nullptr;
        // A FIFO or device is written in place; renaming over it would destroy it. Without
        // O_NONBLOCK a FIFO nobody reads would hang here instead of failing.
        const int fd = ::open(native.constData(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0)
            return nullptr;
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) {
            ::close(fd);
            return nullptr;
        }
        impl.fd = fd;
    } else {
        impl.save.setFileName(path);
        if (!impl.save.open(QIODevice::WriteOnly))
            return nullptr;
    }
    impl.open = true;
    impl.pending.reserve(kBlockSize + 4096);
    return stream;
}

void TextOutputStream::Write(const String& text)
{
    d->Add(text);
}

void TextOutputStream::WriteLine(const String& text)
{
    d->Add(text);
    d->Add(QStringLiteral("\n"));
}

bool TextOutputStream::Close()
{
    if (!d->open)
        return !d->failed;
    d->open = false;
    if (d->highSurrogate) {
        d->highSurrogate = 0;
        d->pending.append("\xEF\xBF\xBD");
    }
    d->Flush();
    if (d->fd >= 0) {
        if (::close(d->fd) != 0)
            d->failed = true;
        d->fd = -1;
        return !d->failed;
    }
    // QSaveFile keeps small writes in a buffer, and commit() misses a failure to write
    // that buffer out: it would rename a cut-off file over the old one.
    if (!d->failed && !d->save.flush())
        d->failed = true;
    if (d->failed) {
        d->save.cancelWriting();
        d->save.commit();
        return false;
    }
    if (!d->save.commit())
        d->failed = true;
    return !d->failed;
}

bool TextOutputStream::Failed() const
{
    return d->failed;
}

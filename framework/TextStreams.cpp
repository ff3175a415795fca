#include "TextStreams.h"

#include <QFile>
#include <QSaveFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace {

constexpr qsizetype kBlockSize = 1 << 20;

enum class Encoding { Bytes, Utf16LE, Utf16BE };

// windows-1252 for 0x80-0x9F; its five holes stay Latin-1 (their own code points).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t* DecodeCp1252(const unsigned char* p, const unsigned char* end, char16_t* out)
{
    for (; p < end; ++p)
        *out++ = *p >= 0x80 && *p < 0xA0 ? kCp1252High[*p - 0x80] : char16_t(*p);
    return out;
}

// Decodes windows-1252 up to the end of the line; returns where the line ends, and
// firstHigh where its first byte of 0x80 or more is (unchanged when it has none).
const unsigned char* DecodeCp1252Line(const unsigned char* p, const unsigned char* end, char16_t*& out,
                                      const unsigned char*& firstHigh)
{
    for (;;) {
#ifdef __SSE2__
        // Bytes that are neither line endings nor 0x80-0x9F widen as they are.
        const __m128i zero = _mm_setzero_si128();
        const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r'), a0 = _mm_set1_epi8(char(0xA0));
        while (end - p >= 16) {
            const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)),
                                                 _mm_cmplt_epi8(bytes, a0));  // signed: 0x80-0x9F
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
            const unsigned mask = unsigned(_mm_movemask_epi8(special));
            const int plain = mask ? qCountTrailingZeroBits(mask) : 16;
            const unsigned high = unsigned(_mm_movemask_epi8(bytes)) & ((1u << plain) - 1);
            if (!firstHigh && high)
                firstHigh = p + qCountTrailingZeroBits(high);
            p += plain;
            out += plain;
            if (mask)
                break;
        }
#endif
        if (p == end || *p == '\n' || *p == '\r')
            return p;
        if (*p >= 0x80 && !firstHigh)
            firstHigh = p;
        *out++ = *p >= 0x80 && *p < 0xA0 ? kCp1252High[*p - 0x80] : char16_t(*p);
        ++p;
    }
}

// Widens the ASCII bytes at p; returns how many there were before the first other byte.
// May store up to 16 units past them.
qsizetype WidenAscii(const unsigned char* p, const unsigned char* end, char16_t* out)
{
    const unsigned char* start = p;
#ifdef __SSE2__
    const __m128i zero = _mm_setzero_si128();
    while (end - p >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi8(bytes, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 8), _mm_unpackhi_epi8(bytes, zero));
        if (const int high = _mm_movemask_epi8(bytes))
            return (p - start) + qCountTrailingZeroBits(unsigned(high));
        p += 16;
        out += 16;
    }
#endif
    while (p < end && *p < 0x80)
        *out++ = *p++;
    return p - start;
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF. Decodes the
// sequence whose lead byte (0x80 or more) is at p; its length, 0 when it is not valid.
int DecodeSequence(const unsigned char* p, const unsigned char* end, char32_t& c)
{
    const unsigned char b = *p;
    int need;
    unsigned char lo = 0x80, hi = 0xBF;
    if (b < 0xC2)
        return 0;
    if (b < 0xE0) {
        need = 1;
        c = b & 0x1F;
    } else if (b < 0xF0) {
        need = 2;
        c = b & 0x0F;
        lo = b == 0xE0 ? 0xA0 : 0x80;
        hi = b == 0xED ? 0x9F : 0xBF;
    } else if (b < 0xF5) {
        need = 3;
        c = b & 0x07;
        lo = b == 0xF0 ? 0x90 : 0x80;
        hi = b == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (end - p <= need)
        return 0;
    for (int i = 1; i <= need; ++i) {
        const unsigned char n = p[i];
        if (n < lo || n > hi)
            return 0;
        lo = 0x80;
        hi = 0xBF;
        c = (c << 6) | (n & 0x3F);
    }
    return need + 1;
}

// The UTF-16 length of bytes that are valid UTF-8.
qsizetype Utf16Length(const unsigned char* p, const unsigned char* end)
{
    qsizetype n = 0;
    for (; p < end; ++p)
        n += ((*p & 0xC0) != 0x80) + (*p >= 0xF0);
    return n;
}

bool IsValidUtf8(const unsigned char* p, const unsigned char* end)
{
    char32_t c;
    while (p < end) {
        if (*p < 0x80) {
            ++p;
        } else if (const int length = DecodeSequence(p, end, c)) {
            p += length;
        } else {
            return false;
        }
    }
    return true;
}

// Decodes whole lines, each on its own: as UTF-8 when the line is valid UTF-8, else as
// windows-1252. A line ending is one byte in both and never inside a valid UTF-8
// sequence, so the bytes decode in one pass, and a line found bad is decoded again from
// its start. After a bad line the next is tried as windows-1252 first (a file that has
// one often has many) and checked after. out needs room for as many units as there are
// bytes, plus 16.
char16_t* DecodeLines(const unsigned char* p, const unsigned char* end, char16_t* out)
{
    const unsigned char* const begin = p;
    const unsigned char* lastSequence = nullptr;  // where the last multi-byte character began
    bool cp1252First = false;
    while (p < end) {
        if (cp1252First) {
            const unsigned char* firstHigh = nullptr;
            p = DecodeCp1252Line(p, end, out, firstHigh);
            if (firstHigh && IsValidUtf8(firstHigh, p)) {
                // Up to its first high byte the line is ASCII, the same in both.
                out -= p - firstHigh;
                p = firstHigh;
                cp1252First = false;
                continue;
            }
            if (p < end)
                *out++ = *p++;  // the line ending
            continue;
        }
        const qsizetype ascii = WidenAscii(p, end, out);
        p += ascii;
        out += ascii;
        if (p == end)
            break;
        char32_t c = 0;
        if (const int length = DecodeSequence(p, end, c)) {
            lastSequence = p;
            p += length;
            if (c < 0x10000) {
                *out++ = char16_t(c);
            } else {
                *out++ = QChar::highSurrogate(c);
                *out++ = QChar::lowSurrogate(c);
            }
            continue;
        }
        const unsigned char* lineStart = p;
        while (lineStart > begin && lineStart[-1] != '\n' && lineStart[-1] != '\r')
            --lineStart;
        if (lastSequence && lastSequence >= lineStart) {  // else the line so far is ASCII, the same in both
            out -= Utf16Length(lineStart, p);
            out = DecodeCp1252(lineStart, p, out);
        }
        const unsigned char* ignored = nullptr;
        p = DecodeCp1252Line(p, end, out, ignored);
        if (p < end)
            *out++ = *p++;
        cp1252First = true;
    }
    return out;
}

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
    Encoding encoding = Encoding::Bytes;
    qint64 offset = 0;  // next byte to read
    bool endOfInput = false;  // the last read came up short
    bool readError = false;
    QByteArray block;
    QByteArray carry;  // a line begun in an earlier block, not yet decoded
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
        char head[3];
        const qsizetype n = ReadAt(fd, head, 3, 0);
        if (n < 0) {
            readError = true;
            endOfInput = true;
            return;
        }
        const auto* p = reinterpret_cast<const unsigned char*>(head);
        if (n >= 2 && p[0] == 0xFF && p[1] == 0xFE) {
            encoding = Encoding::Utf16LE;
            offset = 2;
        } else if (n >= 2 && p[0] == 0xFE && p[1] == 0xFF) {
            encoding = Encoding::Utf16BE;
            offset = 2;
        } else if (n == 3 && p[0] == 0xEF && p[1] == 0xBB && p[2] == 0xBF) {
            offset = 3;
        }
    }

    // Reads the next block into `block`; its size, 0 at the end of the input.
    qsizetype ReadBlock()
    {
        if (endOfInput)
            return 0;
        block.resize(kBlockSize);
        qsizetype n = ReadAt(fd, block.data(), kBlockSize, offset);
        if (n < 0) {
            // The lines read so far stay valid; the error shows once they are out.
            readError = true;
            n = 0;
        }
        if (n < kBlockSize)
            endOfInput = true;
        offset += n;
        return n;
    }

    // Appends the decoded text of whole lines to buf.
    void Decode(const char* bytes, qsizetype n)
    {
        const qsizetype at = buf.size();
        buf.resize(at + n + 16);
        char16_t* start = reinterpret_cast<char16_t*>(buf.data()) + at;
        const auto* p = reinterpret_cast<const unsigned char*>(bytes);
        char16_t* out = DecodeLines(p, p + n, start);
        buf.resize(at + (out - start));
    }

    // Decodes the lines of the next block(s) into buf; a line cut by the block's end
    // waits in carry for the rest. False at the end of the input.
    bool LoadBytes()
    {
        for (;;) {
            const qsizetype n = ReadBlock();
            const char* p = block.constData();
            qsizetype cut = n;
            if (!endOfInput) {
                while (cut > 0 && p[cut - 1] != '\n' && p[cut - 1] != '\r')
                    --cut;
            }
            buf.resize(0);
            if (carry.isEmpty()) {
                Decode(p, cut);
            } else if (cut > 0 || endOfInput) {
                carry.append(p, cut);
                Decode(carry.constData(), carry.size());
                // A long line's bytes are not kept for the lines after it.
                if (carry.capacity() > 4 * kBlockSize)
                    carry = QByteArray();
                carry.resize(0);
            }
            carry.append(p + cut, n - cut);
            pos = 0;
            if (!buf.isEmpty())
                return true;
            if (endOfInput)
                return false;
        }
    }

    bool LoadUtf16()
    {
        const qsizetype n = ReadBlock();
        if (n == 0) {
            if (oddByte < 0)
                return false;
            // A lone last byte of UTF-16 is not a character.
            oddByte = -1;
            buf = QString(QChar::ReplacementCharacter);
            pos = 0;
            return true;
        }
        const bool le = encoding == Encoding::Utf16LE;
        const auto* b = reinterpret_cast<const unsigned char*>(block.constData());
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
        pos = 0;
        return true;
    }

    // Decodes the next block into buf. False at the end of the input.
    bool LoadBlock()
    {
        if (fd < 0)
            return false;
        const bool loaded = encoding == Encoding::Bytes ? LoadBytes() : LoadUtf16();
        if (!loaded) {
            CloseFile();
            carry = QByteArray();
        }
        return loaded;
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
                if (line.isEmpty() && pos == 0 && i == size - 1) {
                    // A line as long as all the decoded text is handed over, not copied:
                    // a line of many megabytes would otherwise be copied once more.
                    skipLF = data[i] == u'\r';
                    line = std::move(buf);
                    line.truncate(i);
                    buf = String();
                    pos = 0;
                    return line;
                }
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

Ref<TextInputStream> TextInputStream::_Open(const String& path) { return _OpenNative(QFile::encodeName(path)); }

Ref<TextInputStream> TextInputStream::_OpenNative(const QByteArray& native)
{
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
        // In a folder where no temporary file can be made, a writable file is written in
        // place; a failure is still reported by Close, though the old text is gone then.
        impl.save.setDirectWriteFallback(true);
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

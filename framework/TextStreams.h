#pragma once
// Text streams over files.

#include "Types.h"
#include <QByteArray>
#include <memory>

// Reads a text file line by line. A line ends at LF, CRLF or a lone CR; the ending is not
// part of the line. A file that starts with a UTF-16 LE or BE byte-order mark is UTF-16
// throughout. Otherwise (a UTF-8 BOM is skipped) each line is decoded on its own: as
// UTF-8 when it is valid UTF-8, else as windows-1252 as a whole (Latin-1 for the bytes
// 1252 leaves undefined), so no byte is lost or replaced and one bad line does not change
// how the others read.
// Only regular files are opened. The file is read in large blocks; memory stays bounded
// by the block size plus the current line.
class TextInputStream {
public:
    ~TextInputStream();
    bool EndOfFile();  // true when no line is left (EOF is a C macro)
    String ReadLine();    // the empty text past the end
    String ReadAll();
    void Close();
    // True when a read error occurred (the lines read so far stay valid).
    bool ReadError() const;

    static Ref<TextInputStream> _Open(const String& path);  // nil when it cannot be opened
    static Ref<TextInputStream> _OpenNative(const QByteArray& path);  // by the path's bytes

private:
    TextInputStream();
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Writes a UTF-8 text file. Regular files are written atomically: the target is replaced
// only when Close succeeds. Where no temporary file can be made beside it (a folder the
// user may not write to), a writable file is written in place. A target that is not a
// regular file (a FIFO, a device) is written directly and never replaced.
class TextOutputStream {
public:
    ~TextOutputStream();  // closes (committing) when still open
    void Write(const String& text);
    void WriteLine(const String& text);  // text followed by the stream's line ending (LF)
    // Commits the file. False when anything failed (write error, disk full, rename failed);
    // then an existing file of that name is left as it was.
    bool Close();
    bool Failed() const;

    static Ref<TextOutputStream> _Create(const String& path);  // nil when it cannot be created

private:
    TextOutputStream();
    struct Impl;
    std::unique_ptr<Impl> d;
};

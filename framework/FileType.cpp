/*
 * Keeps a process-wide list of file types and answers whether a path belongs to a named type. A
 * FileType joins the list when it is converted to a String and leaves it when any property changes
 * or it is destroyed, so after a change it must be converted again to register its new values.
 * Paths match by extension or full file name, and TEXT types also accept files whose MIME type is
 * plain text.
 */
#include "FileType.h"

#include <QFileInfo>
#include <QMimeDatabase>

namespace {
struct Registration {
    const FileType* owner;
    FileTypeRegistry::Entry entry;
};
QList<Registration>& registry()
{
    static QList<Registration> r;
    return r;
}
}

FileType::FileType() = default;
FileType::~FileType() { withdraw(); }

void FileType::withdraw()
{
    if (!registered_)
        return;
    // Removes every entry owned by this object, found by pointer.
    registry().removeIf([this](const Registration& r) { return r.owner == this; });
    registered_ = false;
}

void FileType::SetName(const String& v) { withdraw(); name_ = v; }
void FileType::SetExtensions(const String& v) { withdraw(); extensions_ = v; }
void FileType::SetMacType(const String& v) { withdraw(); macType_ = v; }
void FileType::SetMacCreator(const String& v) { withdraw(); macCreator_ = v; }

String FileType::Operator_Convert()
{
    if (!registered_) {
        // The entry holds copies of the current values; duplicate names are not rejected.
        registry().append({this, {name_, extensions_, macType_, macCreator_}});
        registered_ = true;
    }
    return name_;
}

namespace FileTypeRegistry {

QList<Entry> All()
{
    QList<Entry> out;
    for (const auto& r : registry())
        out << r.entry;
    return out;
}

bool IsRegistered(const String& name)
{
    for (const auto& r : registry())
        if (r.entry.name == name)
            return true;
    return false;
}

static bool matchesEntry(const Entry& e, const QFileInfo& info)
{
    const QString fileName = info.fileName().toLower();
    const QString suffix = info.suffix().toLower();
    // Extensions are separated by ';' and compared case-insensitively: ".TXT; README" matches
    // notes.txt and a file named readme. suffix() is the part after the last dot, so a.tar.gz has
    // suffix gz.
    for (const QString& raw : e.extensions.split(';', Qt::SkipEmptyParts)) {
        const QString ext = raw.trimmed().toLower();
        if (ext.startsWith('.')) {
            if (!suffix.isEmpty() && ext.mid(1) == suffix) {
                return true;
            }
        } else if (ext == fileName) {
            return true;
        }
    }
    // A TEXT type gives up a suffix that any registered type lists, so it does not claim notes.md
    // when another type lists ".md".
    if (e.macType == "TEXT" && !suffix.isEmpty()) {
        // Extensions that another registered type lists belong to that type.
        for (const auto& r : registry()) {
            for (const QString& raw : r.entry.extensions.split(';', Qt::SkipEmptyParts))
                if (raw.trimmed().toLower() == "." + suffix)
                    return false;
        }
    }
    if (e.macType == "TEXT") {
        static QMimeDatabase db;
        // MatchExtension decides by file name only, without reading the file.
        const QMimeType t = db.mimeTypeForFile(info.filePath(), QMimeDatabase::MatchExtension);
        if (t.inherits("text/plain"))
            return true;
    }
    return false;
}

bool Matches(const String& typeName, const String& path)
{
    const QFileInfo info(path);
    // Every entry with that name is tried, so duplicate registrations widen the match.
    for (const auto& r : registry())
        if (r.entry.name == typeName && matchesEntry(r.entry, info))
            return true;
    return false;
}

bool MatchesAny(const QStringList& typeNames, const String& path)
{
    for (const QString& n : typeNames)
        if (Matches(n, path))
            return true;
    return false;
}

}

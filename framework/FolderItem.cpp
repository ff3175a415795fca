/*
 * Keeps a normalized absolute path together with the bytes the file system is asked for. Existence
 * and folder tests and opening for reading use those bytes; creating a folder or a file and
 * launching use the path string. Free functions find the application-data folder, the real
 * executable and the resources folder beside it.
 */
#include "FolderItem.h"

#include "Seams.h"
#include "TextStreams.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <qplatformdefs.h>

namespace {

// A relative path is resolved against the current directory and cleaned of "." and ".." parts; an
// empty result stands for the root.
String Normalized(const String& path)
{
    String p = QDir::cleanPath(QDir::isAbsolutePath(path) ? path : QDir::current().absoluteFilePath(path));
    return p.isEmpty() ? QStringLiteral("/") : p;
}

} // namespace

// native_ is encoded from path_, so path_ must stay declared before native_.
FolderItem::FolderItem(const String& absolutePath) : path_(Normalized(absolutePath)), native_(QFile::encodeName(path_))
{
}

FolderItemPtr FolderItem::_FromNativePath(const QByteArray& absolutePath)
{
    auto item = std::make_shared<FolderItem>(QFile::decodeName(absolutePath));
    // Only an absolute byte path replaces the encoded one; a relative one keeps the encoding of
    // the path resolved against the current directory.
    if (absolutePath.startsWith('/'))
        item->native_ = absolutePath;
    return item;
}

FolderItemPtr FolderItem::Child(const String& name) const
{
    if (name.isEmpty() || name.contains(u'/'))
        return nullptr;
    // The root already ends in '/': "/" and "etc" give "/etc", not "//etc".
    return std::make_shared<FolderItem>(path_.endsWith(u'/') ? path_ + name : path_ + u'/' + name);
}

FolderItemPtr FolderItem::Parent() const
{
    const qsizetype slash = path_.lastIndexOf(u'/');
    if (path_ == QStringLiteral("/") || slash < 0)
        return nullptr;
    // A slash at index 0 means the parent is the root: "/a" gives "/", while "/a/b" gives "/a".
    return std::make_shared<FolderItem>(slash == 0 ? QStringLiteral("/") : path_.left(slash));
}

bool FolderItem::Exists() const
{
    QT_STATBUF st;
    return QT_STAT(native_.constData(), &st) == 0;
}

bool FolderItem::Directory() const
{
    QT_STATBUF st;
    return QT_STAT(native_.constData(), &st) == 0 && S_ISDIR(st.st_mode);
}

String FolderItem::DisplayName() const
{
    // For the root, the bytes after the last '/' are empty, so the name shown is "/".
    const QByteArray name = native_.mid(native_.lastIndexOf('/') + 1);
    return name.isEmpty() ? path_ : QFile::decodeName(name);
}

String FolderItem::AbsolutePath() const
{
    return path_;
}

bool FolderItem::CreateAsFolder()
{
    // A folder that is already there is what the caller wanted.
    if (QFileInfo(path_).isDir())
        return true;
    // mkdir creates no missing parents, so this fails when the parent folder is absent.
    return QDir().mkdir(path_);
}

Ref<TextOutputStream> FolderItem::CreateTextFile()
{
    return TextOutputStream::_Create(path_);
}

Ref<TextInputStream> FolderItem::OpenAsTextFile()
{
    return TextInputStream::_OpenNative(native_);
}

void FolderItem::Launch(bool activate)
{
    auto& launch = Seams::Current().launch;
    if (launch)
        launch(AbsolutePath(), activate);
}

namespace SpecialFolder {

FolderItemPtr ApplicationData()
{
    const String dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is passed over, and so is a relative HOME.
    if (!dataHome.isEmpty() && QDir::isAbsolutePath(dataHome))
        return std::make_shared<FolderItem>(dataHome);
    const String home = qEnvironmentVariable("HOME");
    if (!home.isEmpty() && QDir::isAbsolutePath(home))
        return std::make_shared<FolderItem>(home + QStringLiteral("/.local/share"));
    return nullptr;
}

} // namespace SpecialFolder

FolderItemPtr ExecutableFile()
{
    String path = Seams::Current().executablePath();
    if (path.isEmpty())
        return nullptr;
    // Started through a link (one on the PATH, say), the program's files still lie
    // beside the real executable.
    if (const String real = QFileInfo(path).canonicalFilePath(); !real.isEmpty())
        path = real;
    return std::make_shared<FolderItem>(path);
}

FolderItemPtr ResourcesFolder()
{
    const FolderItemPtr exe = ExecutableFile();
    // "/opt/app/bin/prog" gives "/opt/app/Resources"; a missing step along the way gives nil.
    const FolderItemPtr bin = exe ? exe->Parent() : nullptr;
    const FolderItemPtr root = bin ? bin->Parent() : nullptr;
    return root ? root->Child(QStringLiteral("Resources")) : nullptr;
}


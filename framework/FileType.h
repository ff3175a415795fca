#pragma once
// Named file types, registered with the framework so that controls can accept files
// of a type by its name.

#include "Types.h"
#include <QStringList>

class FileType {
public:
    FileType();
    ~FileType();  // withdraws the registration

    String Name() const { return name_; }
    String Extensions() const { return extensions_; }
    String MacType() const { return macType_; }
    String MacCreator() const { return macCreator_; }
    // Setting a property withdraws an earlier registration of this object.
    void SetName(const String& v);
    void SetExtensions(const String& v);
    void SetMacType(const String& v);
    void SetMacCreator(const String& v);

    // Converting a type to text registers it (once) and gives its name.
    String Operator_Convert();
    operator String() { return Operator_Convert(); }
    bool _Registered() const { return registered_; }

private:
    void withdraw();
    String name_, extensions_, macType_, macCreator_;
    bool registered_ = false;
};

namespace FileTypeRegistry {
struct Entry {
    String name, extensions, macType, macCreator;
};
// The registered types, in the order of registration.
QList<Entry> All();
bool IsRegistered(const String& name);
// Whether the file at path is of the registered type of that name: by the listed
// extensions (an entry without a leading '.' names a whole file name); a "TEXT" type
// whose list does not name the file's extension also takes any file that the MIME
// database sees as plain text.
bool Matches(const String& typeName, const String& path);
bool MatchesAny(const QStringList& typeNames, const String& path);
}

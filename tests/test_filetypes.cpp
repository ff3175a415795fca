// The program's file types: their values, one registration each, and which dropped
// files they take.
#include "TestSupport.h"

#include "FileType.h"
#include "FileTypes.h"

using namespace TestSupport;

namespace {

// Joins each entry's four fields with " | " into one string, so two lists compare row by row and a
// mismatch shows the whole row; an empty field leaves two spaces between bars, as in the folder
// row.
QStringList Rows(const QList<FileTypeRegistry::Entry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out << QStringList{e.name, e.extensions, e.macType, e.macCreator}.join(" | ");
    return out;
}

// The expected registry, in order, since QStringList equality compares position by position.
// Extensions are separated by ';', and "readme" has no dot because the whole file name is matched.
const QStringList kTypes = {
    "special/any | ???? | ???? | ",
    "special/folder |  | fold | MACS",
    "application/rtf | .rtf | TEXT | MSWD",
    "application/text | .1st;.nfo;.readme;readme | TEXT | text",
};

using FileTypesTest = ProgramTest;

// Checks the same four rows twice: first from the registry, then rebuilt from the four type
// objects. This shows each object holds exactly what was registered, and no other type got in.
TEST_F(FileTypesTest, StartUpRegistersTheFourTypesOnce)
{
    Start();
    EXPECT_EQ(Rows(FileTypeRegistry::All()), kTypes);
    QList<FileTypeRegistry::Entry> fromMembers;
    // Two types are read directly and two come from calls; each must exist after Start() and
    // report itself registered.
    for (const Ref<FileType>& t : {FileTypes::SpecialAny, FileTypes::SpecialFolder, FileTypes::Rtf(),
                                   FileTypes::ApplicationText()}) {
        ASSERT_NE(t, nullptr);
        EXPECT_TRUE(t->_Registered());
        fromMembers << FileTypeRegistry::Entry{t->Name(), t->Extensions(), t->MacType(), t->MacCreator()};
    }
    EXPECT_EQ(Rows(fromMembers), kTypes);

    // The same object each time; converting it again registers nothing new.
    EXPECT_EQ(FileTypes::Rtf(), FileTypes::Rtf());
    // Converting to a string gives the type's name. The registry is listed again afterwards to
    // show that a repeated conversion adds no duplicate row.
    EXPECT_EQ(FileTypes::Rtf()->Operator_Convert(), "application/rtf");
    EXPECT_EQ(String(*FileTypes::ApplicationText()), "application/text");
    EXPECT_EQ(Rows(FileTypeRegistry::All()), kTypes);

    // The program is stopped here, so the fixture's flag is cleared to match; after the stop, both
    // kinds of type access give null and the registry is empty.
    StopProgram();
    started_ = false;
    EXPECT_EQ(FileTypes::SpecialAny, nullptr);
    EXPECT_EQ(FileTypes::ApplicationText(), nullptr);
    EXPECT_TRUE(FileTypeRegistry::All().isEmpty());
}

// Runs without the program, on a type built by hand. Conversion is what registers it. A rename
// withdraws the old name but registers the new one only at the next conversion.
TEST(FileType, ChangingARegisteredTypeWithdrawsItsRegistration)
{
    auto t = std::make_shared<FileType>();
    t->SetName("application/x-sample");
    t->SetExtensions(".smp");
    (void)t->Operator_Convert();
    EXPECT_TRUE(FileTypeRegistry::IsRegistered("application/x-sample"));
    t->SetName("application/x-other");
    EXPECT_FALSE(FileTypeRegistry::IsRegistered("application/x-sample"));
    EXPECT_FALSE(FileTypeRegistry::IsRegistered("application/x-other"));
    (void)t->Operator_Convert();
    EXPECT_TRUE(FileTypeRegistry::IsRegistered("application/x-other"));
    // Dropping this test's reference removes the registration along with the object.
    t.reset();
    EXPECT_FALSE(FileTypeRegistry::IsRegistered("application/x-other"));
}

// Both types claim files named .txt, in either case. Only Rtf claims .rtf. Only the text type
// claims .nfo, .1st and .readme. A plain-text file named .png is refused, and so is a name with no
// extension.
TEST_F(FileTypesTest, DropTypesTakeTextAndRtfFilesOnly)
{
    Start();
    struct Case {
        const char* file;
        QByteArray content;
        bool rtf;   // taken as FileTypes.Rtf
        bool text;  // taken as FileTypes.ApplicationText
    };
    const QByteArray plain = "one\ntwo\n";
    const Case cases[] = {
        {"notes.txt", plain, true, true},  // plain text: both "TEXT" types take it
        {"NOTES.TXT", plain, true, true},
        {"letter.rtf", "{\\rtf1 hi}\n", true, false},
        {"info.nfo", plain, false, true},
        {"intro.1st", plain, false, true},
        {"notes.readme", plain, false, true},
        {"readme", plain, true, true},  // named as a whole file name, and plain text
        {"picture.png", "\x89PNG\r\n\x1a\n", false, false},
        {"text-named.png", plain, false, false},  // the name decides, not the bytes
        {"notes", plain, false, false},           // no extension
        {"archive.zip", "PK\x03\x04", false, false},
    };
    // The type names serve as the registry keys for every match below.
    const QString rtf = FileTypes::Rtf()->Operator_Convert();
    const QString text = FileTypes::ApplicationText()->Operator_Convert();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each case is written to a real file in the fixture's work folder, so the bytes are there
        // if the registry reads them.
        const QString path = work_.path() + "/" + c.file;
        WriteFile(path, c.content);
        EXPECT_EQ(FileTypeRegistry::Matches(rtf, path), c.rtf);
        EXPECT_EQ(FileTypeRegistry::Matches(text, path), c.text);
        // MatchesAny must be the logical OR of the two single matches.
        EXPECT_EQ(FileTypeRegistry::MatchesAny({rtf, text}, path), c.rtf || c.text);
    }
    // A name no type registered matches nothing, even for a file both real types take.
    EXPECT_FALSE(FileTypeRegistry::Matches("application/unknown", work_.path() + "/notes.txt"));
}

}

// Dropped files are opened by their path's bytes, whatever their name holds; the title
// shows the name on one line.
#include "TestSupport.h"

#include "Controls.h"
#include "Listbox.h"
#include "Window1.h"

#include <QMimeData>

#include <cstdio>

using namespace TestSupport;

namespace {

class DropNames : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Start();
    }
    // The scratch folder's clean-up goes by QString names, which can't name these.
    void TearDown() override
    {
        for (const QByteArray& path : made_)
            std::remove(path.constData());
        ProgramTest::TearDown();
    }

    // A file under a name that need not be UTF-8: written through the bytes, as QFile can't.
    QByteArray Make(const QByteArray& name, const QByteArray& content) const
    {
        const QByteArray path = work_.path().toUtf8() + '/' + name;
        made_ << path;
        std::FILE* f = std::fopen(path.constData(), "wb");
        EXPECT_NE(f, nullptr) << path.constData();
        if (f) {
            std::fwrite(content.constData(), 1, size_t(content.size()), f);
            std::fclose(f);
        }
        return path;
    }

    // Drags the file over the drop area and drops it, its address written as a file
    // manager writes it: the path's bytes percent-encoded in a text/uri-list.
    static bool Drop(const QByteArray& path)
    {
        QMimeData mime;
        mime.setData("text/uri-list", "file://" + path.toPercentEncoding("/") + "\r\n");
        return DropMimeData(Window1()->Canvas1(), mime);
    }

    static QStringList Rows()
    {
        QStringList rows;
        for (Int32 i = 0; i < Window1()->Listbox1().ListCount(); ++i)
            rows << Window1()->Listbox1().Cell(i, 0);
        return rows;
    }

    mutable QList<QByteArray> made_;
};

TEST_F(DropNames, AnyNameLoadsAndTitlesOnOneLine)
{
    struct Case {
        QByteArray name;
        QString title;
    };
    const Case cases[] = {
        {"bad\xff\xfename.txt", QString("Tarlowen: bad\uFFFD\uFFFDname.txt")},
        {"new\nline.txt", "Tarlowen: new line.txt"},
        {"two\r\nbreaks\r.txt", "Tarlowen: two breaks .txt"},
        {"para\xe2\x80\xa8sep.txt", "Tarlowen: para sep.txt"},
        {"caf\xc3\xa9 50% #1 ?.txt", QString("Tarlowen: caf\u00e9 50% #1 ?.txt")},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString row = QString("row %1").arg(++n);
        const QByteArray path = Make(c.name, row.toUtf8() + '\n');
        ResetRecorder();
        Window1()->Listbox1().DeleteAllRows();
        ASSERT_TRUE(Drop(path));
        EXPECT_EQ(Rows(), QStringList{row});
        EXPECT_EQ(Window1()->Title(), c.title);
        EXPECT_EQ(Rec().beeps, 0);
        EXPECT_TRUE(Rec().messages.isEmpty()) << Rec().messages.join('|').toStdString();
    }
}

}  // namespace

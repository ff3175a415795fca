// The main window's toolbar: its six items in order, and what it shows when its
// pictures are missing or broken.
#include "TestSupport.h"

#include "FolderItem.h"
#include "Picture.h"
#include "Pictures.h"
#include "Toolbar1.h"
#include "Window1.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QMainWindow>
#include <QToolBar>
#include <QToolButton>

using namespace TestSupport;

namespace {

// One expected toolbar entry; a null icon marks an entry that must carry no picture, and for the
// others the function returns the very picture the button is expected to hold.
struct Item {
    const char* name;
    Int32 style;
    const char* caption;
    const char* helpTag;
    PicturePtr (*icon)();
};
// Listed in toolbar order, so index i here matches bar.Item(i) and fields[i] in the tests; the two
// entries without an icon sit between the pictured buttons.
const Item kItems[] = {
    {"ToolItemPreferences", 0, "Preferences", "Click to open Preferences", &prefs},
    {"ToolItem1", 5, "Untitled", "", nullptr},
    {"ToolItemClear", 0, "Clear", "Click to clean up the mess", &Clear},
    {"ToolItem2", 5, "Untitled", "", nullptr},
    {"ToolItemAppend", 0, "Append", "Switch to Tarlowen", &Append},
    {"ToolItemDelete", 0, "Delete", "Switch to Brisquel", &Delete},
};
// Every file the broken-picture cases create or overwrite; the truncated and masks-only cases copy
// each name from the real resources folder and assert the copy, so a name here with no real file
// fails those cases.
const char* const kPictureFiles[] = {"prefs.png",      "prefs_mask.jpg",  "Clear.png",       "Clear_mask.jpg",
                                     "Append.png",     "Delete.png",      "Delete_mask.jpg", "DropboxFile100.png",
                                     "DropboxFile100_mask.jpg", "Arrow.png", "Arrow_mask.jpg"};

class ToolbarTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // Reset before each test so pictures loaded by an earlier test are not reused and the read
        // log holds only this test's reads.
        _ResetPictureCaches();
        _ClearPictureReadLog();
    }
    void TearDown() override
    {
        ProgramTest::TearDown();
        // Runs after the base teardown and clears the path that UseResources set, then drops any
        // pictures read from the test's own folder.
        _SetExecutableFileForTesting("");
        _ResetPictureCaches();
    }
    static class Toolbar1& Bar() { return Window1()->Toolbar1(); }
    static QToolButton* ButtonOf(const Ref<ToolItem>& item)
    {
        // widgetForAction returns the widget the QToolBar made for the item's action; the cast
        // gives null if that widget is not a QToolButton, which callers assert against.
        return qobject_cast<QToolButton*>(Bar()._ToolBar()->widgetForAction(item->_Action()));
    }
    // An empty resources folder of the test's own, filled by `fill`.
    void UseResources(const std::function<void(const QString& res)>& fill)
    {
        const QString res = work_.path() + "/Resources";
        // Removed first so files left by an earlier case cannot leak into this one.
        QDir(res).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(res));
        fill(res);
        // Set only after fill, to an executable path under the same work folder as the new
        // resources folder.
        _SetExecutableFileForTesting(work_.path() + "/bin/tarlowen");
    }
};

TEST_F(ToolbarTest, SixItemsInOrderWithTheirIcons)
{
    Start();
    class Toolbar1& bar = Bar();
    ASSERT_EQ(bar.Count(), 6);
    const Ref<ToolButton> fields[] = {bar.ToolItemPreferences, bar.ToolItem1,      bar.ToolItemClear,
                                      bar.ToolItem2,           bar.ToolItemAppend, bar.ToolItemDelete};
    for (int i = 0; i < 6; ++i) {
        const Item& e = kItems[i];
        SCOPED_TRACE(e.name);
        auto button = std::dynamic_pointer_cast<ToolButton>(bar.Item(i));
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button, fields[i]);
        EXPECT_EQ(button->Name(), e.name);
        EXPECT_EQ(button->Style(), e.style);
        EXPECT_EQ(button->Caption(), e.caption);
        EXPECT_EQ(button->HelpTag(), e.helpTag);
        EXPECT_TRUE(button->Enabled());
        if (e.icon) {
            ASSERT_NE(button->Icon(), nullptr);
            // Compared as pointers: the button must hold the very picture the accessor returns,
            // not one loaded again.
            EXPECT_EQ(button->Icon(), e.icon());  // the kept picture itself
            QToolButton* shown = ButtonOf(button);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->text(), e.caption);
            EXPECT_EQ(shown->toolTip(), e.helpTag);
            EXPECT_FALSE(shown->icon().isNull());
            EXPECT_FALSE(shown->isCheckable());
        } else {
            EXPECT_EQ(button->Icon(), nullptr);
        }
    }
    // Its pictures are read in the order the buttons are made, Delete's mask once.
    EXPECT_EQ(_PictureReadLog().mid(0, 7),
              (QStringList{"prefs.png", "prefs_mask.jpg", "Clear.png", "Clear_mask.jpg", "Append.png", "Delete_mask.jpg",
                           "Delete.png"}));
}

TEST_F(ToolbarTest, PreferencesLeftClearBetweenAppendAndDeleteTogetherAtTheRight)
{
    Start();
    QToolBar* tb = Bar()._ToolBar();
    // Waits until the toolbar is shown at a real width; geometry read earlier would not reflect
    // the final layout and the gap checks would mislead.
    ASSERT_TRUE(WaitFor([&] { return tb->isVisible() && tb->width() > 300; }));
    ProcessEvents();
    const QRect p = ButtonOf(Bar().ToolItemPreferences)->geometry();
    const QRect c = ButtonOf(Bar().ToolItemClear)->geometry();
    const QRect a = ButtonOf(Bar().ToolItemAppend)->geometry();
    const QRect d = ButtonOf(Bar().ToolItemDelete)->geometry();
    EXPECT_LT(p.left(), 20);
    // Gaps above 40 pixels on both sides of Clear show that free space, not plain spacing,
    // separates these buttons.
    EXPECT_GT(c.left() - p.right(), 40);
    EXPECT_GT(a.left() - c.right(), 40);
    EXPECT_LE(d.left() - a.right(), 8);  // no space between them beyond the toolbar's spacing
    EXPECT_GT(d.right(), tb->width() - 20);
    // The two spaces share the free width.
    EXPECT_NEAR(c.left() - p.right(), a.left() - c.right(), 4);
}

TEST_F(ToolbarTest, MissingOrBrokenPicturesLeaveCaptionsWithoutIcons)
{
    struct Case {
        const char* what;
        std::function<void(const QString&)> fill;
        bool icons;
    };
    // Taken once, before any case calls UseResources.
    const QString real = Deref(ResourcesFolder()).AbsolutePath();
    auto copyReal = [real](const QString& res) {
        for (const char* f : kPictureFiles)
            ASSERT_TRUE(QFile::copy(real + "/" + f, res + "/" + f)) << f;
    };
    const Case cases[] = {
        {"every picture missing", [](const QString&) {}, false},
        {"garbage in every file",
         [](const QString& res) {
             for (const char* f : kPictureFiles)
                 WriteFile(res + "/" + f, "not an image at all");
         },
         false},
        {"truncated files",
         [&](const QString& res) {
             copyReal(res);
             for (const char* f : kPictureFiles) {
                 QFile file(res + "/" + f);
                 // Keeps the first 40 bytes of each real file, so every file starts like the real
                 // picture but ends early.
                 ASSERT_TRUE(file.resize(40));
             }
         },
         false},
        {"empty files",
         [](const QString& res) {
             for (const char* f : kPictureFiles)
                 WriteFile(res + "/" + f, "");
         },
         false},
        {"only the masks broken",
         [&](const QString& res) {
             copyReal(res);
             for (const char* f : kPictureFiles)
                 if (QString(f).endsWith("_mask.jpg"))
                     WriteFile(res + "/" + f, "broken");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reset per case so pictures read from the previous case's files are not reused.
        _ResetPictureCaches();
        UseResources(c.fill);
        Start();
        class Toolbar1& bar = Bar();
        ASSERT_EQ(bar.Count(), 6);
        for (int i = 0; i < 6; ++i) {
            if (!kItems[i].icon)
                continue;
            SCOPED_TRACE(kItems[i].name);
            auto button = std::dynamic_pointer_cast<ToolButton>(bar.Item(i));
            EXPECT_EQ(button->Caption(), kItems[i].caption);
            // Only the masks-broken case expects icons: the base pictures there are real copies.
            EXPECT_EQ(button->Icon() != nullptr, c.icons);
            QToolButton* shown = ButtonOf(button);
            ASSERT_NE(shown, nullptr);
            EXPECT_EQ(shown->text(), kItems[i].caption);
            EXPECT_EQ(shown->icon().isNull(), !c.icons);
            EXPECT_TRUE(shown->isEnabled());
        }
        EXPECT_TRUE(Window1()->Visible());
        StopProgram();
        // Cleared after StopProgram so the next case's Start begins from a stopped program.
        started_ = false;
    }
}

}

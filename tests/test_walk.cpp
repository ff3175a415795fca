// A person's whole session, start to finish, on the real windows with the real timers:
// first start, a file, both modes, export, Clear, Preferences, the restart, and the
// window back where it was put.
#include "TestSupport.h"

#include "App.h"
#include "Application.h"
#include "Controls.h"
#include "Listbox.h"
#include "Strings.h"
#include "TextArea.h"
#include "Toolbar1.h"
#include "Window1.h"
#include "WindowP.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QTest>
#include <QToolBar>
#include <QToolButton>

using namespace TestSupport;

namespace {

class WalkTest : public ProgramTest {
protected:
    static void ClickTool(const Ref<ToolButton>& item)
    {
        auto* button = qobject_cast<QToolButton*>(Window1()->Toolbar1()._ToolBar()->widgetForAction(item->_Action()));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        ProcessEvents();
    }
    // On the round indicator, where a click checks the button.
    static void Choose(RadioButton& r)
    {
        QTest::mouseClick(r._Widget(), Qt::LeftButton, {}, QPoint(6, r._Widget()->height() / 2));
    }
    // Selects what the field holds and types over it.
    static void TypeOver(TextField& f, const QString& text)
    {
        f._Widget()->setFocus();
        QTest::keyClick(f._Widget(), Qt::Key_A, Qt::ControlModifier);
        TypeText(f, text);
    }
};

TEST_F(WalkTest, FromFirstStartToRestartWhereTheWindowWasPut)
{
    ASSERT_FALSE(QDir(DataFolder()).exists());
    Start();
    EXPECT_TRUE(QFileInfo(PrefsFile()).isFile());
    class Window1* w = Window1();
    ASSERT_TRUE(w->Visible());
    EXPECT_EQ(w->Title(), "Tarlowen");

    // A file of three lines.
    const QString input = work_.path() + "/fruit.txt";
    WriteFile(input, "red apple\n  green apple\t\npear\n");
    ASSERT_TRUE(DropFiles(w->Canvas1(), {input}));
    EXPECT_EQ(w->Title(), "Tarlowen: fruit.txt");
    ASSERT_EQ(w->Listbox1().ListCount(), 3);

    // End, a phrase, and the button comes on by itself.
    Choose(w->RadioButton1(1));
    TypeText(w->AddField1(), " apple");
    EXPECT_EQ(w->StaticText0().Text(), " apple");
    EXPECT_FALSE(w->GoButton1().Enabled());
    NextReadinessTicks();
    ASSERT_TRUE(w->GoButton1().Enabled());
    ASSERT_TRUE(w->Canvas2().Visible());
    Click(w->GoButton1());
    EXPECT_EQ(w->OutputArea1().Text(), "red apple apple\ngreen apple apple\npear apple\n");

    // Export, once the button allows it.
    NextReadinessTicks();
    ASSERT_TRUE(w->ExportButton1().Enabled());
    const QString output = work_.path() + "/Output.txt";
    Rec().nextSaveAnswer = output;
    Click(w->ExportButton1());
    EXPECT_EQ(Rec().saveDialogs, 1);
    EXPECT_EQ(ReadFile(output), "red apple apple\ngreen apple apple\npear apple\n");

    // The delete mode on the same list.
    ClickTool(w->Toolbar1().ToolItemDelete);
    EXPECT_EQ(w->GoButton1().Caption(), "Brisquel");
    EXPECT_TRUE(w->GoButton1().Enabled());
    Click(w->GoButton1());
    EXPECT_EQ(w->OutputArea1().Text(), "red\ngreen\npear\n");

    // Clear: a clean window, still in the delete mode.
    ClickTool(w->Toolbar1().ToolItemClear);
    EXPECT_EQ(w->Title(), "Tarlowen");
    EXPECT_EQ(w->Listbox1().ListCount(), 0);
    EXPECT_EQ(w->OutputArea1().Text(), "");
    EXPECT_EQ(w->AddField1().Text(), "");
    EXPECT_FALSE(w->GoButton1().Enabled());
    EXPECT_FALSE(w->ExportButton1().Enabled());
    EXPECT_EQ(w->GoButton1().Caption(), "Brisquel");
    NextReadinessTicks();
    EXPECT_FALSE(w->Canvas2().Visible());

    // Preferences: a new position, then Close, which restarts the program.
    ClickTool(w->Toolbar1().ToolItemPreferences);
    class WindowP* prefs = WindowP();
    EXPECT_FALSE(w->Visible());
    ASSERT_TRUE(prefs->Visible());
    TypeOver(prefs->ExField1(), "123");
    TypeOver(prefs->ExField2(), "77");
    Click(prefs->CloseButton1());
    EXPECT_TRUE(_QuitRequested());
    EXPECT_EQ(_QuitCode(), 0);
    ASSERT_EQ(Rec().launches.size(), 1);
    EXPECT_TRUE(Rec().launches[0].endsWith("/Resources/Relaunch.app"));
    EXPECT_TRUE(Rec().messages.isEmpty());
    EXPECT_EQ(Rec().beeps, 0);

    // The next start finds the window where it was put.
    StopProgram();
    StartProgram();
    w = Window1();
    EXPECT_EQ(w->Left(), 123);
    EXPECT_EQ(w->Top(), 77);
    EXPECT_EQ(w->Title(), "Tarlowen");
    EXPECT_EQ(w->GoButton1().Caption(), "Tarlowen");
    EXPECT_EQ(w->Listbox1().ListCount(), 0);
}

}

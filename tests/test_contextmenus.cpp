// Contextual menus: the keyboard's Menu key pops up the same menu as a right click.
#include "TestSupport.h"

#include "Controls.h"
#include "Listbox.h"
#include "TextArea.h"
#include "Window1.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMainWindow>
#include <QWindow>

using namespace TestSupport;

namespace {

class ContextMenus : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        Start();
    }
};

// The Menu key as the window system reports it: to the window, which hands it to the
// focused widget.
void PressMenuKey(QWidget* window)
{
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(), window->mapToGlobal(QPoint()), Qt::NoModifier);
    QCoreApplication::sendEvent(window->windowHandle(), &key);
}

TEST_F(ContextMenus, TheMenuKeyOpensWhatARightClickOpens)
{
    class Window1* w = Window1();
    struct Case {
        const char* what;
        RectControl* control;
        const char* menu;
    };
    const Case cases[] = {
        {"phrase field", &w->AddField1(), "EditMenu"},
        {"output area", &w->OutputArea1(), "EditMenu"},
        {"list", &w->Listbox1(), "ListDown1Menu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetRecorder();
        RightClick(*c.control);
        EXPECT_EQ(Rec().popUps, QStringList{c.menu});

        ResetRecorder();
        w->AddField1()._Widget()->setFocus();  // somewhere else first
        c.control->_Widget()->setFocus();
        ASSERT_TRUE(WaitFor([&] { return c.control->_Widget()->hasFocus(); }));
        PressMenuKey(w->_Widget());
        EXPECT_EQ(Rec().popUps, QStringList{c.menu});
    }
}

// The drop area takes no focus, so the Menu key never goes to it; were it sent there, it
// would ask for its menu as a right click does.
TEST_F(ContextMenus, TheDropAreaAnswersAKeyboardRequestAsARightClick)
{
    RectControl& drop = Window1()->Canvas1();
    RightClick(drop);
    EXPECT_EQ(Rec().popUps, QStringList{"ListDown2Menu"});
    ResetRecorder();
    QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(4, 4), drop._Widget()->mapToGlobal(QPoint(4, 4)));
    QCoreApplication::sendEvent(drop._Widget(), &key);
    EXPECT_EQ(Rec().popUps, QStringList{"ListDown2Menu"});
}

// Disabled controls pop up nothing, from the mouse or the keyboard.
TEST_F(ContextMenus, ADisabledControlPopsUpNothing)
{
    class Window1* w = Window1();
    w->OutputArea1()._Widget()->setFocus();
    ASSERT_TRUE(WaitFor([&] { return w->OutputArea1()._Widget()->hasFocus(); }));
    w->OutputArea1().SetEnabled(false);
    RightClick(w->OutputArea1());
    PressMenuKey(w->_Widget());
    EXPECT_TRUE(Rec().popUps.isEmpty()) << Rec().popUps.join(',').toStdString();
}

}  // namespace

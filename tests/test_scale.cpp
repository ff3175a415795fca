#include "TestSupport.h"
#include "Window1.h"
#include "Listbox.h"
#include "TextArea.h"
#include "Controls.h"
#include <QApplication>
#include <QWidget>
#include <QMainWindow>
#include <QAbstractScrollArea>
#include <QScrollBar>
#include <cstdio>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    TestSupport::PrepareHeadless(home);
    QApplication qapp(argc, argv);
    TestSupport::InstallRecorders();
    TestSupport::StartProgram();
    TestSupport::ProcessEvents(100);
    auto* w = Window1();
    std::printf("dpr %f\n", w->_Widget()->devicePixelRatioF());
    for (QWidget* c : w->_Widget()->findChildren<QWidget*>()) {
        QRect g = c->geometry();
        QPoint p = c->mapTo(w->_Widget(), QPoint(0,0));
        std::printf("%-30s %-20s %d,%d %dx%d  at %d,%d\n", c->metaObject()->className(), qPrintable(c->objectName()), g.x(), g.y(), g.width(), g.height(), p.x(), p.y());
    }
    w->_Widget()->grab().save("/tmp/x18/m.png");
    TestSupport::StopProgram();
}

// Every test program starts here: a headless QApplication, a private data home, and
// seams that record instead of showing, beeping or leaving the machine.
#include "TestSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir home;
    qputenv("XDG_DATA_HOME", home.path().toUtf8());
    qputenv("XDG_RUNTIME_DIR", home.path().toUtf8());
    QApplication qapp(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    TestSupport::InstallRecorders();
    return RUN_ALL_TESTS();
}

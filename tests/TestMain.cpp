// Every test program starts here: a headless QApplication, a private data home, and
// seams that record instead of showing, beeping or leaving the machine.
#include "TestSupport.h"

#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QTemporaryDir home;
    TestSupport::PrepareHeadless(home);
    QApplication qapp(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    TestSupport::InstallRecorders();
    return RUN_ALL_TESTS();
}

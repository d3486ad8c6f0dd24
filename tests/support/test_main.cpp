#include <gtest/gtest.h>

#ifdef VELMO_TEST_GUI
// Widgets too: the desktop's file dialogs fall back on Qt's widget dialog.
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif

int main(int argc, char **argv)
{
    ::testing::InitGoogleTest(&argc, argv);
    TestApplication app(argc, argv);
    return RUN_ALL_TESTS();
}

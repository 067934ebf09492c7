// Entry point of every test program: an offscreen application around GoogleTest.
#include <QApplication>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "ui/LangText.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // The logs of the runs that the tests make stay out of the user's data folder.
    QTemporaryDir dataHome;
    qputenv("XDG_DATA_HOME", dataHome.path().toLocal8Bit());
    ::testing::InitGoogleTest(&argc, argv);
    InitLangText();
    QApplication app(argc, argv);
    int rc = RUN_ALL_TESTS();
    FreeLangText();
    return rc;
}

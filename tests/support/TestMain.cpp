// Entry point of every test program: an offscreen application around GoogleTest.
#include <QApplication>
#include <gtest/gtest.h>

#include "ui/LangText.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    InitLangText();
    QApplication app(argc, argv);
    int rc = RUN_ALL_TESTS();
    FreeLangText();
    return rc;
}

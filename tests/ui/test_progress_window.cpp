// The progress window: its look, Cancel, and that the operator cannot close it.
#include <set>
#include <utility>

#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include "tests/support/Faces.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmProcess.h"

namespace {

struct ProgressWindowTest : ::testing::Test {
    TfrmMain main;
    TfrmMain* previousMain = frmMain;
    std::unique_ptr<TfrmProcess> window;

    void SetUp() override {
        main.setGeometry(100, 80, 780, 580);
        frmMain = &main;
        window = std::make_unique<TfrmProcess>(&main);
    }
    void TearDown() override {
        window.reset();
        frmMain = previousMain;
    }
};

TEST_F(ProgressWindowTest, ComesUpFramelessOnTopAndCentredOnTheMainWindow) {
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->bCancel);
    EXPECT_EQ(window->size(), QSize(419, 79));
    EXPECT_TRUE(window->windowFlags() & Qt::FramelessWindowHint);
    EXPECT_TRUE(window->windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_FALSE(window->windowFlags() & Qt::WindowCloseButtonHint);
    EXPECT_EQ(window->palette().color(QPalette::Window), QColor(0, 255, 255));
    EXPECT_EQ(window->geometry().center(), main.frameGeometry().center());

    EXPECT_EQ(window->prbMain->geometry(), QRect(19, 25, 380, 23));
    EXPECT_EQ(window->prbMain->minimum(), 0);
    EXPECT_EQ(window->prbMain->maximum(), 100);
    EXPECT_EQ(window->btnCancel->geometry(), QRect(172, 51, 85, 25));
    EXPECT_EQ(window->btnCancel->text(), "Cancel");
    EXPECT_FALSE(window->btnCancel->icon().isNull());
}

// Its own font in every language, Chinese drawn in the face of the window's
// language, also after the language changed while the window stood.
TEST_F(ProgressWindowTest, KeepsItsFontAndDrawsChineseInTheFaceOfTheWindowsLanguage) {
    struct Case {
        void (TfrmMain::*button)();
        const char* text;
        const char* face;
    };
    const Case cases[] = {{&TfrmMain::btnBIG5Click, u8"轉換資料庫的員工對應門", "ar pl uming tw"},
                          {&TfrmMain::btnGBClick, u8"转换资料库的员工对应门", "ar pl uming cn"}};
    frmProcess = window.get();
    for (const Case& c : cases) {
        (main.*c.button)();
        for (QWidget* widget : {static_cast<QWidget*>(window.get()), static_cast<QWidget*>(window->btnCancel)}) {
            EXPECT_EQ(widget->font().family(), "MS Sans Serif");
            EXPECT_EQ(widget->font().pointSize(), 10);
            EXPECT_EQ(FacesDrawing(QString::fromUtf8(c.text), widget->font()), std::set<std::string>{c.face});
        }
    }
    main.btnEngClick();
    EXPECT_EQ(window->font().families(), QStringList{"MS Sans Serif"});
    main.btnBIG5Click();
    frmProcess = nullptr;
}

TEST_F(ProgressWindowTest, CancelOnlyRaisesTheFlagAndTwiceIsOnce) {
    QTest::mouseClick(window->btnCancel, Qt::LeftButton);
    EXPECT_TRUE(window->bCancel);
    EXPECT_TRUE(window->isVisible());
    QTest::mouseClick(window->btnCancel, Qt::LeftButton);
    EXPECT_TRUE(window->bCancel);
    EXPECT_TRUE(window->isVisible());

    // The run clears the flag; Escape then presses Cancel again, from the button with the focus.
    window->bCancel = false;
    QTest::keyClick(window->btnCancel, Qt::Key_Escape);
    EXPECT_TRUE(window->bCancel);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ProgressWindowTest, TheOperatorCannotCloseIt) {
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isVisible());

    // What the window manager sends for Alt+F4 or a close command.
    QCloseEvent request;
    QCoreApplication::sendEvent(window.get(), &request);
    EXPECT_FALSE(request.isAccepted());
    EXPECT_TRUE(window->isVisible());

    QTest::keyClick(window.get(), Qt::Key_F4, Qt::AltModifier);
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(window->bCancel);
}

TEST(ProgressWindow, FreedWithItsOwnerItIsNoLongerTheProgressWindow) {
    auto owner = std::make_unique<QWidget>();
    frmProcess = new TfrmProcess(owner.get());
    owner.reset();
    EXPECT_EQ(frmProcess, nullptr);
}

}  // namespace

namespace {

// Made by the run without an owner, the window still belongs to the main
// window: no taskbar or window-switcher entry of its own.
TEST(ProgressWindow, BelongsToTheMainWindowForTheWindowSystem) {
    TfrmMain main;
    TfrmMain* previousMain = std::exchange(frmMain, &main);
    main.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&main));
    auto window = std::make_unique<TfrmProcess>();
    ASSERT_NE(window->windowHandle(), nullptr);
    EXPECT_EQ(window->windowHandle()->transientParent(), main.windowHandle());
    window.reset();
    frmMain = previousMain;
}

}  // namespace

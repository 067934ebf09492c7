// The wrapping of every message box: top-most windows are lowered while the
// box is up and restored after it, and the application comes to the front.
#include <set>

#include <QApplication>
#include <QFontInfo>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include "tests/support/Faces.h"
#include "tests/support/RealBox.h"
#include "ui/LangText.h"
#include "ui/MessageBox.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

namespace {

bool OnTop(QWidget& widget) {
    return widget.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
}

TEST(MessageBox, TopMostWindowsAreLoweredOnlyWhileTheBoxIsUp) {
    QWidget main;
    QWidget progress(nullptr, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
    main.show();
    progress.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    QApplication::setActiveWindow(&main);

    bool onTopDuringBox = true;
    SetMessageBoxSink([&](const QString& text, const QString& title, int flags) {
        EXPECT_EQ(text, "Active=false");
        EXPECT_EQ(title, "Wrong Message");
        EXPECT_EQ(flags, MB_ICONSTOP);
        onTopDuringBox = OnTop(progress);
        QApplication::setActiveWindow(&progress);   // the operator clicked elsewhere
        return 1;
    });
    EXPECT_EQ(AppMessageBox("Active=false", "Wrong Message", MB_OK | MB_ICONSTOP), 1);
    SetMessageBoxSink({});

    EXPECT_FALSE(onTopDuringBox);
    EXPECT_TRUE(OnTop(progress));
    EXPECT_TRUE(progress.isVisible());
    EXPECT_TRUE(progress.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &main; }, 1000));
}

TEST(MessageBox, ATopMostWindowIsRestoredWhenTheBoxFails) {
    QWidget progress(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    progress.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&progress));
    SetMessageBoxSink([](const QString&, const QString&, int) -> int { throw 1; });
    EXPECT_ANY_THROW(AppMessageBox("x", "y", MB_OK));
    SetMessageBoxSink({});
    EXPECT_TRUE(OnTop(progress));
}

// A text far taller than a screen: the box shows its first lines and its
// last one, the whole text is under Show Details, and OK stays in reach.
TEST(MessageBox, ALongTextKeepsTheBoxOnASmallScreen) {
    QStringList lines{QStringLiteral("Heading:")};
    for (int i = 1; i <= 60; ++i)
        lines << QStringLiteral("Table%1: a reason long enough to wrap once the box is narrow, as reasons are").arg(i);
    lines << QStringLiteral("The last line");
    const QString text = lines.join(QLatin1Char('\n'));

    const SeenBox seen = AnswerRealBox([&] { AppMessageBox(text, "System Message", MB_OK | MB_ICONSTOP); });

    EXPECT_TRUE(seen.FitsASmallScreen()) << seen.size.width() << " x " << seen.size.height();
    EXPECT_TRUE(seen.buttonInReach);
    EXPECT_TRUE(seen.text.startsWith("Heading:\nTable1: ")) << seen.text.toStdString();
    EXPECT_TRUE(seen.text.endsWith("\nThe last line")) << seen.text.toStdString();
    EXPECT_EQ(seen.details, text);

    // A short text is shown whole, without details.
    const SeenBox small = AnswerRealBox([&] { AppMessageBox("OK!!", "System Message", MB_OK); });
    EXPECT_EQ(small.text, "OK!!");
    EXPECT_EQ(small.details, "");
}

// A run's last box in the window's language, long enough to have details:
// every character of it, and of Qt's own buttons, comes from the face of the
// window's language, also those that only traditional Chinese has.
TEST(MessageBox, EveryCharacterOfAChineseBoxComesFromTheFaceOfTheWindowsLanguage) {
    struct Case {
        void (TfrmMain::*button)();
        const char* face;
    };
    const Case cases[] = {{&TfrmMain::btnBIG5Click, "ar pl uming tw"}, {&TfrmMain::btnGBClick, "ar pl uming cn"}};
    TfrmMain window;
    for (const Case& c : cases) {
        (window.*c.button)();
        QStringList lines{DecodeLang(LangRow(32)), ProgramText(PT::TablesNotConverted)};
        for (const char* table : {"HolderData", "CardData", "KV480Door", "DeviceUnit"})
            lines << ProgramText(PT::TableAndReason).arg(TableTitle(table), ProgramText(PT::PassedOverForWant));
        for (int door = 1; door <= 20; ++door) lines << ProgramText(PT::NoDoor).arg(door);
        lines << ProgramText(PT::LogOfRun).arg(QStringLiteral("/tmp/velk2mardon.log"));

        const SeenBox seen = AnswerRealBox(
            [&] { AppMessageBox(lines.join(QLatin1Char('\n')), DecodeLang(LangRow(31)), MB_OK | MB_ICONSTOP); });

        const std::set<std::string> face{c.face};
        EXPECT_EQ(QFontInfo(seen.textFont).family().toLower().toStdString(), c.face);
        EXPECT_EQ(FacesDrawing(seen.text, seen.textFont), face) << seen.text.toStdString();
        EXPECT_EQ(seen.buttons.size(), 2u);   // OK and Show Details
        for (const auto& [text, font] : seen.buttons)
            EXPECT_EQ(FacesDrawing(text, font), face) << text.toStdString();
    }
    window.btnBIG5Click();
}

}  // namespace

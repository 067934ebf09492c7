// The main window's layout, its start state, the two resize rules and closing.
#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include "tests/support/Fixtures.h"
#include "tests/support/MessageBoxRecorder.h"
#include "ui/LangText.h"
#include "ui/OpenDialog.h"
#include "ui/Panel.h"
#include "ui/TfrmMain.h"

namespace {

// Each test gets a fresh window that is already shown, so tests see the state after the first
// show. LangIndex is set to 1 before the window is built, so every test starts in the same
// language whatever an earlier test switched to.
class MainWindow : public ::testing::Test {
protected:
    void SetUp() override {
        LangIndex = 1;
        window = std::make_unique<TfrmMain>();
        window->show();
    }
    // The window is destroyed after every test, so no widget value, flag or open connection
    // carries over into the next test.
    void TearDown() override { window.reset(); }

    // findChild searches the whole widget tree below the window by object name and returns null
    // when no widget has that name.
    QWidget* Find(const char* name) const { return window->findChild<QWidget*>(name); }

    std::unique_ptr<TfrmMain> window;
};

// Each listed widget must have the named parent and the fixed parts of its geometry. A size given
// as -1 is one that a resize rule sets, such as the edit widths tested further down.
TEST_F(MainWindow, ControlsSitWhereTheLayoutPutsThem) {
    struct Case {
        const char* name;
        const char* parent;
        int left, top, width, height;   // -1: not fixed by the layout
    };
    const Case cases[] = {
        {"cbxDelete", "Panel6", 6, 11, 347, 17},
        {"rtnHolderNo", "Panel4", 6, 5, 234, 17},
        {"rtnJobTitle", "Panel4", 6, 26, 234, 17},
        {"rbutAccess01", "gbVelk4c", -1, 23, 500, -1},
        {"lblAccessPath01", "gbVelk4c", 5, 48, 220, 24},
        {"edAccessPath01", "gbVelk4c", 227, 48, -1, 24},
        {"btnOpenAccess01", "gbVelk4c", -1, 48, 21, 24},
        {"lblAccessPassword01", "gbVelk4c", 5, 73, 220, 24},
        {"edAccessPassword01", "gbVelk4c", 227, 73, -1, 24},
        {"rbutMSQL01", "gbVelk4c", -1, 260, 500, -1},
        {"lblSQLIP01", "gbVelk4c", 5, 285, 220, 24},
        {"edSQLIP01", "gbVelk4c", 227, 285, -1, 24},
        {"chkWinSec01", "gbVelk4c", 227, 310, -1, 24},
        {"lblSQLID01", "gbVelk4c", 5, 335, 220, 24},
        {"edSQLID01", "gbVelk4c", 227, 335, -1, 24},
        {"lblSQLPassword01", "gbVelk4c", 5, 360, 220, 24},
        {"edSQLPassword01", "gbVelk4c", 227, 360, -1, 24},
        {"lblSQLDatabase01", "gbVelk4c", 5, 386, 220, 24},
        {"edSQLDatabase01", "gbVelk4c", 227, 386, -1, 24},
        {"rbutAccess02", "gbMardon", -1, 15, 500, -1},
        {"lblAccessPath02", "gbMardon", 5, 40, 220, 24},
        {"edAccessPath02", "gbMardon", 227, 40, -1, 24},
        {"btnOpenAccess02", "gbMardon", -1, 40, 21, 24},
        {"lblAccessPassword02", "gbMardon", 5, 65, 220, 24},
        {"edAccessPassword02", "gbMardon", 227, 65, -1, 24},
        {"rbutMSQL02", "gbMardon", -1, 90, 500, -1},
        {"lblSQLIP02", "gbMardon", 5, 115, 220, 24},
        {"edSQLIP02", "gbMardon", 227, 115, -1, 24},
        {"chkWinSec02", "gbMardon", 227, 140, -1, 24},
        {"lblSQLID02", "gbMardon", 5, 165, 220, 24},
        {"edSQLID02", "gbMardon", 227, 165, -1, 24},
        {"lblSQLPassword02", "gbMardon", 5, 190, 220, 24},
        {"edSQLPassword02", "gbMardon", 227, 190, -1, 24},
        {"lblSQLDatabase02", "gbMardon", 5, 216, 220, 24},
        {"edSQLDatabase02", "gbMardon", 227, 216, -1, 24},
        {"pnlFunc", "Panel1", -1, -1, -1, 29},
        {"pnlTableName", "Panel5", -1, -1, -1, 25},
        {"gbVelk4c", "Panel2", -1, -1, -1, 233},
        {"Panel3", "Panel2", -1, 234, -1, 4},
        {"Panel6", "gbVelk4c", -1, -1, -1, 36},
        {"Panel4", "gbVelk4c", -1, -1, -1, 46},
        {"sbMain", "frmMain", -1, -1, -1, 27},
    };
    // Only the coordinates that are not -1 are compared. For example, edAccessPath01 is checked at
    // left 227 and height 24, while its width follows the panel width (291 when the panel is 545
    // wide).
    for (const Case& c : cases) {
        QWidget* w = Find(c.name);
        // ASSERT ends the test at the first missing widget or parent, because the lines after it
        // dereference the pointer.
        ASSERT_NE(w, nullptr) << c.name;
        ASSERT_NE(w->parentWidget(), nullptr) << c.name;
        EXPECT_EQ(w->parentWidget()->objectName(), c.parent) << c.name;
        // geometry() is relative to the parent widget, so left and top are measured inside the
        // parent named in the case.
        QRect g = w->geometry();
        if (c.left >= 0) {
            EXPECT_EQ(g.left(), c.left) << c.name;
        }
        if (c.top >= 0) {
            EXPECT_EQ(g.top(), c.top) << c.name;
        }
        if (c.width >= 0) {
            EXPECT_EQ(g.width(), c.width) << c.name;
        }
        if (c.height >= 0) {
            EXPECT_EQ(g.height(), c.height) << c.name;
        }
    }
    // Docking: Panel6 above Panel4 at the foot of the source group, the
    // table list 222 wide on the left, the status bar under everything.
    EXPECT_EQ(window->Panel6->geometry().bottom() + 1, window->Panel4->geometry().top());
    // Panel4 must end within the last 5 pixels of the source group (bottom above 228 for a height
    // of 233), which leaves room for the group's frame.
    EXPECT_GT(window->Panel4->geometry().bottom(), window->gbVelk4c->height() - 5);
    EXPECT_EQ(window->Panel5->width(), 222);
    // The list's 222 plus this 3-pixel handle give the 225 that the settings side loses in the
    // width tests below.
    EXPECT_EQ(window->Splitter1->handleWidth(), 3);
    // QRect::bottom() is top + height - 1, so a bottom of height - 1 means the status bar touches
    // the window's lower edge.
    EXPECT_EQ(window->sbMain->geometry().bottom(), window->height() - 1);
    // The +1 is needed because bottom() is inclusive. The button bar ends on the row just above
    // the status bar.
    EXPECT_EQ(window->Panel1->geometry().bottom() + 1, window->sbMain->geometry().top());
    EXPECT_EQ(window->Panel4->Color(), QColor(0xA6, 0xCA, 0xF0));
    EXPECT_EQ(window->pnlTableName->Color(), QColor(Qt::blue));
    EXPECT_EQ(window->pnlTableName->GetBevel(), Panel::Bevel::None);
}

// Widgets the operator should not reach with Tab must lack Qt::TabFocus. Pictures, the second SQL
// choice and the timer must start in their idle state.
TEST_F(MainWindow, TabStopsAndHiddenParts) {
    for (QWidget* w : std::initializer_list<QWidget*>{
             window->btnEng, window->btnGB, window->btnBIG5, window->btnTestMSSQL,
             window->dgdTable, window->edAccessPath01, window->edAccessPassword02,
             window->edSQLIP02, window->edSQLDatabase01, window->btnOpenAccess01,
             window->btnOpenAccess02, window->chkWinSec01, window->chkWinSec02})
        EXPECT_FALSE(w->focusPolicy() & Qt::TabFocus) << w->objectName().toStdString();
    // One widget that keeps its tab stop shows that the loop above is not passing only because no
    // widget has Tab focus.
    EXPECT_TRUE(window->rbutAccess02->focusPolicy() & Qt::TabFocus);

    EXPECT_FALSE(window->rbutMSQL01->isVisible());
    EXPECT_TRUE(window->rbutMSQL02->isVisible());
    for (QLabel* picture : {window->img1, window->img2, window->imgPhoto})
        EXPECT_FALSE(picture->isVisible());
    EXPECT_FALSE(window->imgPhoto->isEnabled());
    EXPECT_EQ(window->img1->pixmap().size(), QSize(21, 24));
    EXPECT_EQ(window->img2->pixmap().size(), QSize(24, 23));
    EXPECT_FALSE(window->Timer1->isActive());
    // The tooltip is compared with the text for LangIndex 1, which SetUp sets.
    EXPECT_EQ(window->btnOpenAccess01->toolTip(), QString::fromUtf8(u8"選擇 VELK4C 資料庫檔案路徑"));
    EXPECT_FALSE(window->btnOpenAccess02->toolTip().isEmpty());
    // Both open dialogs share one filter, written as "description|pattern", and one starting path.
    for (OpenDialog* dialog : {window->opdAccess01.get(), window->opdAccess02.get()}) {
        EXPECT_EQ(dialog->Filter, "Access File (*.mdb)|*.mdb");
        EXPECT_EQ(dialog->InitialDir, "C:\\Lodex5.mdb");
    }
    EXPECT_EQ(window->adqHolder.SQL.Text(), "SELECT * FROM HolderData");
}

// These are the values the first show puts in place. The test after this one relies on them to
// tell a second default-setting apart from the operator's own values.
TEST_F(MainWindow, StartState) {
    EXPECT_EQ(LangIndex, 1);
    EXPECT_TRUE(window->rbutAccess01->isChecked());
    EXPECT_TRUE(window->rbutAccess02->isChecked());
    EXPECT_FALSE(window->rbutMSQL02->isChecked());
    EXPECT_EQ(window->edAccessPath01->text(), "C:\\Program Files\\VELK4C-V3\\Lodex5.mdb");
    EXPECT_EQ(window->edAccessPath02->text(), "C:\\Program Files\\MARDON-4C\\MARDON.mdb");
    EXPECT_EQ(window->edSQLDatabase01->text(), "VELK4C");
    EXPECT_EQ(window->edSQLDatabase02->text(), "MARDON");
    EXPECT_EQ(window->edSQLIP01->text(), "127.0.0.1");
    EXPECT_EQ(window->edSQLIP02->text(), "127.0.0.1");
    EXPECT_TRUE(window->chkWinSec01->isChecked());
    EXPECT_TRUE(window->chkWinSec02->isChecked());
    EXPECT_FALSE(window->cbxDelete->isChecked());
    EXPECT_TRUE(window->rtnHolderNo->isChecked());
    EXPECT_FALSE(window->rtnJobTitle->isChecked());
    EXPECT_TRUE(window->edAccessPassword01->text().isEmpty());
    EXPECT_EQ(window->edAccessPassword02->echoMode(), QLineEdit::Password);
    EXPECT_EQ(window->edSQLPassword02->echoMode(), QLineEdit::Password);
    EXPECT_EQ(window->edSQLIP02->maxLength(), 80);
    EXPECT_EQ(window->edSQLID02->maxLength(), 40);
    EXPECT_EQ(window->edSQLDatabase02->maxLength(), 40);
    EXPECT_FALSE(window->bConnectOK);
    EXPECT_TRUE(window->bShowConnectMsg);
    EXPECT_TRUE(window->strSource.empty() && window->strDestination1.empty() &&
                window->strDestination2.empty());
    EXPECT_TRUE(window->StatusText().isEmpty());
    EXPECT_EQ(window->windowTitle(), "To MARDON-4C DataBase [2011-04-19] [R0102]");
}

// Only the first show sets the defaults: a restore from the taskbar, a
// "show desktop" or a window shown again keeps what the operator set.
TEST_F(MainWindow, ShowingAgainKeepsTheOperatorsSettings) {
    // Each case is one way in which a window can receive a show again after its first show.
    struct Case {
        const char* name;
        std::function<void(TfrmMain&)> showAgain;
    } cases[] = {
        {"hidden and shown", [](TfrmMain& w) { w.hide(); w.show(); }},
        {"minimised and restored", [](TfrmMain& w) { w.showMinimized(); w.showNormal(); }},
        {"show event of the window system",
         [](TfrmMain& w) {
             // The show event is sent straight to a window that is already visible, so the window
             // cannot treat every showEvent as its first.
             QShowEvent shown;
             QApplication::sendEvent(&w, &shown);
         }},
    };
    // The operator's values are set again for each case, so one case's failure does not hide
    // another's.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->edAccessPath01->setText("/data/old.mdb");
        // click() goes through the button's handlers, which also show the SQL edits. That is why
        // edSQLIP02 is expected to be visible afterwards.
        window->rbutMSQL02->click();
        window->edSQLDatabase02->setText("OTHER");
        window->bConnectOK = true;
        c.showAgain(*window);
        // processEvents runs the events queued by show, showNormal or showMinimized before the
        // checks read the widgets.
        QCoreApplication::processEvents();
        EXPECT_EQ(window->edAccessPath01->text(), "/data/old.mdb");
        EXPECT_TRUE(window->rbutMSQL02->isChecked());
        EXPECT_TRUE(window->edSQLIP02->isVisible());
        EXPECT_EQ(window->edSQLDatabase02->text(), "OTHER");
        EXPECT_TRUE(window->bConnectOK);
    }
}

TEST_F(MainWindow, PasswordEditsShowAStarForEachCharacter) {
    for (QLineEdit* password : {window->edAccessPassword01, window->edAccessPassword02,
                                window->edSQLPassword01, window->edSQLPassword02}) {
        SCOPED_TRACE(password->objectName().toStdString());
        password->setText("pw1");
        // displayText is what the edit draws: three characters typed give three stars, so the mask
        // character must be '*'.
        EXPECT_EQ(password->displayText(), "***");
    }
}

// frameGeometry includes the window frame, so 780 x 580 is the outer size and width() is smaller.
TEST_F(MainWindow, OuterSizeAndTheWidthsThatFollowFromIt) {
    QCoreApplication::processEvents();
    EXPECT_EQ(window->frameGeometry().size(), QSize(780, 580));
    // Inside: the bar spans the content panel's inside, the settings what the
    // list (222) and the splitter (3) leave.
    const int inside = window->width() - 2;
    EXPECT_EQ(window->pnlFunc->width(), inside);
    EXPECT_EQ(window->Panel2->width(), inside - 225);
    // The sixth button sits at 5 times a sixth of the bar, using integer division, as the
    // button-bar test spells out.
    EXPECT_EQ(window->btnClose->x(), 5 * (inside / 6));
    // 254 is the edit's left edge (227) plus 27 on the right for the browse button and its gaps.
    EXPECT_EQ(window->edAccessPath02->width(), inside - 225 - 254);
}

TEST_F(MainWindow, GrowingTheWindowWidensTheSettingsNotTheList) {
    window->resize(1000, 700);
    QCoreApplication::processEvents();
    EXPECT_EQ(window->Panel5->width(), 222);
    EXPECT_EQ(window->Panel2->width(), 1000 - 2 - 225);
    EXPECT_EQ(window->edSQLDatabase02->width(), 1000 - 2 - 225 - 254);
    EXPECT_EQ(window->btnClose->x(), 5 * (998 / 6));
    EXPECT_EQ(window->sbMain->geometry().bottom(), 699);
    // The source group keeps its height of 233, so extra window height never goes to it.
    EXPECT_EQ(window->gbVelk4c->height(), 233);
}

// Button width is the bar width divided by six, rounded down. For example, 775 / 6 gives 129, and
// a 5-pixel bar gives 0. The buttons sit edge to edge from x = 0.
TEST_F(MainWindow, ButtonBarSplitsItsWidthInSix) {
    struct Case {
        int barWidth;
        int buttonWidth;
    };
    for (Case c : {Case{770, 128}, Case{775, 129}, Case{600, 100}, Case{5, 0}}) {
        // Only the bar is resized, not the window, so the rule must react to the bar's own size.
        window->pnlFunc->resize(c.barWidth, 29);
        QWidget* buttons[] = {window->btnEng,    window->btnGB,        window->btnBIG5,
                              window->btnExchang, window->btnTestMSSQL, window->btnClose};
        for (int i = 0; i < 6; ++i) {
            EXPECT_EQ(buttons[i]->width(), c.buttonWidth) << c.barWidth;
            EXPECT_EQ(buttons[i]->x(), i * c.buttonWidth) << c.barWidth;
            EXPECT_EQ(buttons[i]->y(), 0);
            // The height stays at 30 whatever the bar's height of 29.
            EXPECT_EQ(buttons[i]->height(), 30);
        }
    }
}

TEST_F(MainWindow, SettingsEditsFollowThePanelWidth) {
    struct Case {
        int panelWidth;
        int editWidth;
        int browseLeft;
    };
    for (Case c : {Case{545, 291, 519}, Case{800, 546, 774}, Case{300, 46, 274}}) {
        // Only Panel2 is resized, so the edits follow their panel's width rather than the window's
        // width.
        window->Panel2->resize(c.panelWidth, window->Panel2->height());
        for (QWidget* w : std::initializer_list<QWidget*>{
                 window->edAccessPath01, window->edAccessPassword01, window->edSQLIP01,
                 window->chkWinSec01, window->edSQLID01, window->edSQLPassword01,
                 window->edSQLDatabase01, window->edAccessPath02, window->edAccessPassword02,
                 window->edSQLIP02, window->chkWinSec02, window->edSQLID02,
                 window->edSQLPassword02, window->edSQLDatabase02})
            EXPECT_EQ(w->width(), c.editWidth) << w->objectName().toStdString();
        // The browse button sits at the panel width minus 26. For example, 545 gives 519 and 300
        // gives 274, one pixel past the edit's right end.
        EXPECT_EQ(window->btnOpenAccess01->x(), c.browseLeft);
        EXPECT_EQ(window->btnOpenAccess02->x(), c.browseLeft);
        // Labels and choices keep their sizes.
        EXPECT_EQ(window->lblSQLIP02->width(), 220);
        EXPECT_EQ(window->rbutAccess02->width(), 500);
    }
}

TEST_F(MainWindow, ClosingWithNothingOpenEndsNormally) {
    EXPECT_FALSE(window->adoSource.Connected());
    // close() returns true only when the window accepted the close.
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
}

TEST_F(MainWindow, ClosingClosesTheThreeConnections) {
    fixtures::FixtureFolder folder;
    std::string path = folder.Create("one.mdb", "CREATE TABLE T (A INT);");
    // All three connections open the same fixture file, so each has something to close.
    for (db::Connection* connection :
         {&window->adoSource, &window->adoDestination1, &window->adoDestination2}) {
        connection->ConnectionString = fixtures::JetConnectionString(path);
        connection->Open();
    }
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(window->adoSource.Connected());
    EXPECT_FALSE(window->adoDestination1.Connected());
    EXPECT_FALSE(window->adoDestination2.Connected());
}

TEST_F(MainWindow, ClosingDuringARunCancelsItAndClosesWhenItEnds) {
    fixtures::FixtureFolder folder;
    std::string oldPath = folder.CreateOld(
        "INSERT INTO DepartmentData (DepartmentNo, DepartmentName) VALUES ('1', 'Sales');");
    std::string newPath = folder.CreateNew();
    fixtures::PointWindowAt(*window, oldPath, newPath);
    MessageBoxRecorder boxes;
    bool visibleAtClose = false;
    bool closedAtOnce = true;
    // The close arrives while the run lets pending events run.
    QTimer::singleShot(0, window.get(), [&] {
        visibleAtClose = window->isVisible();
        window->close();
        // This records whether close() hid the window before it returned. The test expects that it
        // did not, because the close waits for the run to end.
        closedAtOnce = !window->isVisible();
    });
    // click() returns only after the run has finished and the deferred close has hidden the
    // window.
    window->btnExchang->click();
    EXPECT_TRUE(visibleAtClose);
    EXPECT_FALSE(closedAtOnce);
    EXPECT_FALSE(window->isVisible());
    EXPECT_FALSE(window->adoDestination1.Connected());
    ASSERT_FALSE(boxes.boxes.empty());
    // The run still reports its end in its usual box, and that box is the last one shown.
    EXPECT_EQ(boxes.boxes.back().text, "OK!!");
}

TEST_F(MainWindow, CloseButtonClosesTheWindow) {
    // A real mouse press and release go through the button's clicked signal rather than calling
    // close() directly.
    QTest::mouseClick(window->btnClose, Qt::LeftButton);
    EXPECT_FALSE(window->isVisible());
}

}  // namespace

// The table list as the operator drives it: title clicks, double clicks, the
// wheel, the drawing of the tick and the cross, and the rebuild.
#include <string>

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>

#include "ui/LangText.h"
#include "ui/TableListModel.h"
#include "ui/TfrmMain.h"

namespace {

// One character per row of the 17-row list, in dataset order, as Ticks() reads them after a
// rebuild: 1 is ticked, 0 unticked.
constexpr const char* kDefaultTicks = "11111111111111011";   // IOData (row 14) unticked

// Each test gets a fresh window, shown and with its list rebuilt, so every case starts from the
// default ticks.
struct TableListTest : ::testing::Test {
    TfrmMain window;

    void SetUp() override {
        window.show();
        // The mouse clicks below need laid-out, exposed widgets; if the window never appears, the
        // test stops here.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.RebuildTableList();
    }

    std::string Ticks() {
        std::string ticks;
        // The walk moves the dataset's cursor, so the record is saved here and restored
        // afterwards, leaving the caller's RecNo() checks unaffected.
        int current = window.cdsTable.RecNo();
        for (window.cdsTable.First(); !window.cdsTable.Eof(); window.cdsTable.Next())
            ticks += window.cdsTable.FieldByName("CheckSelect").AsString();
        window.cdsTable.MoveTo(current);
        return ticks;
    }

    void SetTicks(const std::string& ticks) {
        // Only rows 0 up to the string's length are written: "10" sets rows 0 and 1 and leaves the
        // rest as they were. The current record ends on the last row written.
        for (int row = 0; row < static_cast<int>(ticks.size()); ++row) {
            window.cdsTable.MoveTo(row);
            window.cdsTable.Edit();
            window.cdsTable.FieldByName("CheckSelect").SetAsString(std::string(1, ticks[row]));
            window.cdsTable.Post();
        }
    }

    // What the grid shows in a column, row by row.
    std::string Shown(int column) {
        std::string shown;
        for (int row = 0; row < window.drsTable->rowCount(); ++row)
            shown += window.drsTable->index(row, column).data().toString().toStdString();
        return shown;
    }

    void ClickTitle(int column) {
        QHeaderView* header = window.dgdTable->horizontalHeader();
        // The click lands five pixels in from the section's left edge and halfway down the header,
        // in the header viewport's coordinates.
        QPoint at(header->sectionViewportPosition(column) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier, at);
    }

    void DoubleClickRow(int row) {
        QRect cell = window.dgdTable->visualRect(window.drsTable->index(row, 0));
        // A plain click comes first to make the row current, as a real mouse would before the
        // second click of a double click.
        QTest::mouseClick(window.dgdTable->viewport(), Qt::LeftButton, Qt::NoModifier,
                          cell.center());
        QTest::mouseDClick(window.dgdTable->viewport(), Qt::LeftButton, Qt::NoModifier,
                           cell.center());
    }

    // A wheel turn over the grid, as the mouse delivers it.
    static QWheelEvent Turn(QWidget* over, int delta) {
        QPoint at(10, 10);
        // Local (10, 10) and its screen position, with no pixel delta and only a vertical angle
        // delta, where 120 is one notch and a positive value is away from the user.
        return QWheelEvent(at, over->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
    }
};

TEST_F(TableListTest, LanguageSwitchRebuildsTheListWithItsDefaultTicks) {
    // Every tick is cleared and row 9 is made current, so the switch has both ticks and a position
    // to reset.
    SetTicks("00000000000000000");
    window.cdsTable.MoveTo(9);
    QTest::mouseClick(window.btnEng, Qt::LeftButton);
    ASSERT_EQ(LangIndex, 0);

    EXPECT_EQ(Ticks(), kDefaultTicks);
    EXPECT_EQ(window.cdsTable.RecNo(), 0);
    EXPECT_EQ(window.dgdTable->currentIndex().row(), 0);
    window.cdsTable.MoveTo(14);
    EXPECT_EQ(window.cdsTable.FieldByName("TableName").AsString(), "IOData");
    EXPECT_EQ(window.drsTable->index(14, 0).data().toString(), DecodeLang(TableCaptions[14]));
    EXPECT_EQ(window.drsTable->headerData(0, Qt::Horizontal).toString(), DecodeLang(LangRow(34)));
    EXPECT_EQ(window.drsTable->headerData(1, Qt::Horizontal).toString(), DecodeLang(LangRow(35)));
    EXPECT_EQ(window.dgdTable->columnWidth(0), 103);
    EXPECT_EQ(window.dgdTable->columnWidth(1), 83);
    // LangIndex is a global shared by every test, so switching back to Big5 (index 1, the start)
    // keeps later tests in the starting language.
    QTest::mouseClick(window.btnBIG5, Qt::LeftButton);
}

TEST_F(TableListTest, TitleClickSetsEveryRowToTheOppositeOfTheFirst) {
    // A title click on column 1 sets every row to the opposite of row 0's tick: "01101…" starts
    // unticked, so every row becomes 1. A click on column 0's title changes nothing.
    struct Case {
        const char* name;
        std::string before;
        int column;
        std::string after;
    } cases[] = {
        {"default list", kDefaultTicks, 1, "00000000000000000"},
        {"all unticked", "00000000000000000", 1, "11111111111111111"},
        {"first unticked, others mixed", "01101001110100110", 1, "11111111111111111"},
        {"first ticked, others mixed", "10010110001011001", 1, "00000000000000000"},
        {"caption title", "01101001110100110", 0, "01101001110100110"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetTicks(c.before);
        window.cdsTable.MoveTo(7);
        // The spy is made after the move to row 7, so it counts only the signals sent by the
        // click.
        QSignalSpy followed(window.drsTable, &TableListModel::CurrentRowChanged);
        ClickTitle(c.column);
        // Detached during the walk, the grid sees only where it ends: the first row.
        EXPECT_EQ(followed.count(), c.column == 1 ? 1 : 0);
        EXPECT_EQ(Ticks(), c.after);
        // The model is detached while rows are rewritten and must be enabled again once the click
        // returns.
        EXPECT_TRUE(window.drsTable->Enabled());
        EXPECT_EQ(Shown(1), c.after);   // the reattached grid shows the new ticks
        if (c.column == 1) {
            EXPECT_EQ(window.cdsTable.RecNo(), 0);
            EXPECT_EQ(window.dgdTable->currentIndex().row(), 0);
        }
    }
}

TEST_F(TableListTest, TitleClickOnAnEmptyListChangesNothing) {
    // With no rows there is no first tick to invert, so the click must leave the list empty and
    // the model enabled.
    window.cdsTable.EmptyDataSet();
    ClickTitle(1);
    EXPECT_TRUE(window.cdsTable.IsEmpty());
    EXPECT_TRUE(window.drsTable->Enabled());
}

TEST_F(TableListTest, DoubleClickTogglesTheRowUnderTheMouse) {
    struct Case {
        int row;
        std::string after;
    } cases[] = {
        {0, "01111111111111011"},    // ticked -> unticked
        {14, "11111111111111111"},   // IOData unticked -> ticked
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        // The list is rebuilt for each case, so both cases start from the default ticks and their
        // toggles do not add up.
        window.RebuildTableList();
        DoubleClickRow(c.row);
        EXPECT_EQ(Ticks(), c.after);
        EXPECT_EQ(window.cdsTable.RecNo(), c.row);
    }

    window.cdsTable.EmptyDataSet();
    // The handler is called directly on an empty list: there is nothing to toggle, and it must not
    // throw.
    EXPECT_NO_THROW(window.dgdTableDblClick());
    EXPECT_TRUE(window.cdsTable.IsEmpty());
}

// Below the last row there is no row to pick: a click there keeps the
// current row highlighted, and a double click there toggles the current row.
TEST_F(TableListTest, BelowTheRowsClicksKeepAndDoubleClicksToggleTheCurrentRow) {
    // Rows 20 pixels tall leave room under the last row (index 16) for a point 10 pixels below it;
    // the assertion stops the test if the viewport is too short for that.
    window.dgdTable->verticalHeader()->setDefaultSectionSize(20);
    QApplication::processEvents();
    QWidget* rows = window.dgdTable->viewport();
    QRect last = window.dgdTable->visualRect(window.drsTable->index(16, 0));
    QPoint below(last.center().x(), last.bottom() + 10);
    ASSERT_LT(below.y(), rows->height());
    auto highlighted = [&](int row) {
        return window.dgdTable->selectionModel()->isRowSelected(row, QModelIndex());
    };

    window.cdsTable.MoveTo(3);
    // Row 3 is current, and a click on the empty area must neither move it nor change any tick.
    QTest::mouseClick(rows, Qt::LeftButton, Qt::NoModifier, below);
    EXPECT_EQ(window.cdsTable.RecNo(), 3);
    EXPECT_TRUE(highlighted(3));
    EXPECT_EQ(Ticks(), kDefaultTicks);

    QTest::mouseDClick(rows, Qt::LeftButton, Qt::NoModifier, below);
    // Only the fourth character, row 3, flips from 1 to 0.
    EXPECT_EQ(Ticks(), "11101111111111011");
    EXPECT_EQ(window.cdsTable.RecNo(), 3);
    EXPECT_TRUE(highlighted(3));
}

TEST_F(TableListTest, WheelMovesTheCurrentRowAndNeverScrolls) {
    // Rows tall enough for the grid to have something to scroll.
    window.dgdTable->verticalHeader()->setDefaultSectionSize(60);
    QApplication::processEvents();
    QScrollBar* scroll = window.dgdTable->verticalScrollBar();
    // The scroll range must exceed four steps, so that any row change which also scrolled would
    // show in value().
    ASSERT_GT(scroll->maximum(), 4);

    // A negative delta (towards the user) moves one row down and a positive one moves one row up,
    // clamped at rows 0 and 16; a zero delta stays put. Row 3 starts with the bar at 2, so a
    // scroll in either direction would be seen.
    struct Case {
        const char* name;
        int start;
        int scrolledTo;   // -1: where the grid put it
        int delta;
        int expected;
    } cases[] = {
        {"towards the user on the first row", 0, -1, -120, 1},
        {"away from the user on the first row", 0, -1, 120, 0},
        {"towards the user on the last row", 16, -1, -120, 16},
        {"away from the user on the last row", 16, -1, 120, 15},
        {"towards the user in the middle", 3, 2, -120, 4},
        {"away from the user in the middle", 3, 2, 120, 2},
        {"no distance", 3, 2, 0, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.cdsTable.MoveTo(c.start);
        if (c.scrolledTo >= 0) scroll->setValue(c.scrolledTo);
        // This is the position the wheel must leave alone, read after the grid has settled on the
        // start row.
        int scrolled = scroll->value();
        // The same turn is sent both to the rows and to the scroll bar itself, and neither may
        // scroll.
        for (QWidget* over : {window.dgdTable->viewport(), static_cast<QWidget*>(scroll)}) {
            // The start row is reset before each target, because the previous turn moved the
            // current row.
            window.cdsTable.MoveTo(c.start);
            QWheelEvent turn = Turn(over, c.delta);
            QApplication::sendEvent(over, &turn);
            EXPECT_EQ(window.cdsTable.RecNo(), c.expected);
            EXPECT_EQ(window.dgdTable->currentIndex().row(), c.expected);
            EXPECT_EQ(scroll->value(), scrolled);
        }
    }
}

TEST_F(TableListTest, WheelOnAnEmptyOrClosedListGoesToTheGrid) {
    QWheelEvent turn = Turn(window.dgdTable->viewport(), -120);
    // On a populated list the handler takes the turn and returns true; on an empty or closed list
    // it returns false, and the turn goes on to the grid.
    EXPECT_TRUE(window.dgdTableWindowProc(&turn));
    window.cdsTable.EmptyDataSet();
    EXPECT_FALSE(window.dgdTableWindowProc(&turn));
    window.cdsTable.Close();
    EXPECT_FALSE(window.dgdTableWindowProc(&turn));
    EXPECT_EQ(window.drsTable->rowCount(), 0);
}

// A 21 x 24 picture in one colour whose bottom-left pixel holds the transparent colour.
QPixmap Picture(QColor colour) {
    // Magenta differs from the green, red and white used in the cases, so the check at (0, 23) can
    // tell a skipped pixel from a drawn one.
    QImage image(21, 24, QImage::Format_RGB32);
    image.fill(colour);
    image.setPixelColor(0, 23, Qt::magenta);
    return QPixmap::fromImage(image);
}

TEST_F(TableListTest, TickAndCrossAreDrawnCentredOnTheTwentyPixelBox) {
    window.img1->setPixmap(Picture(Qt::green));
    window.img2->setPixmap(Picture(Qt::red));
    // Row 0 is ticked and row 1 unticked; the other rows keep their defaults.
    SetTicks("10");

    // The picture's top-left is the corner of the 20 x 20 box centred in the cell. For 83 x 18 at
    // (50, 40): x = 50 + (83 − 20) / 2 = 81 and y = 40 + (18 − 20) / 2 = 39. A 20 x 20 cell puts
    // it at the cell's own corner.
    struct Case {
        const char* name;
        QRect cell;
        int column;
        int row;
        QPoint corner;   // where the picture's top-left lands; (-1, -1) nothing drawn
        QColor colour;
    } cases[] = {
        {"ticked row, cell 83 x 18", QRect(50, 40, 83, 18), 1, 0, QPoint(81, 39), Qt::green},
        {"unticked row, cell 83 x 18", QRect(50, 40, 83, 18), 1, 1, QPoint(81, 39), Qt::red},
        {"cell 20 x 20", QRect(50, 40, 20, 20), 1, 0, QPoint(50, 40), Qt::green},
        {"caption column", QRect(50, 40, 83, 18), 0, 0, QPoint(-1, -1), Qt::white},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage canvas(200, 100, QImage::Format_RGB32);
        canvas.fill(Qt::white);
        {
            // The painter is scoped so that it ends, and its drawing reaches the canvas, before
            // any pixels are read.
            QPainter painter(&canvas);
            window.dgdTableDrawColumnCell(&painter, c.cell, c.column, c.row);
        }
        if (c.corner.x() < 0) {
            QImage blank(200, 100, QImage::Format_RGB32);
            blank.fill(Qt::white);
            EXPECT_EQ(canvas, blank);
            continue;
        }
        EXPECT_EQ(canvas.pixelColor(c.corner), c.colour);
        // (20, 22) lies inside the 21 x 24 picture but past both the box and the cell, so the
        // picture is drawn whole rather than clipped.
        EXPECT_EQ(canvas.pixelColor(c.corner + QPoint(20, 22)), c.colour);
        // White just left of and just above the corner shows that the picture starts exactly
        // there.
        EXPECT_EQ(canvas.pixelColor(c.corner - QPoint(1, 0)), QColor(Qt::white));
        EXPECT_EQ(canvas.pixelColor(c.corner - QPoint(0, 1)), QColor(Qt::white));
        // The transparent colour is not drawn.
        EXPECT_EQ(canvas.pixelColor(c.corner + QPoint(0, 23)), QColor(Qt::white));
    }
}

// A select cell shows its picture on the cell's background alone: the text
// under it ("1", "0") does not show through. Two crosses over different
// texts look the same; a tick and a cross do not.
TEST_F(TableListTest, OnlyThePictureShowsInASelectCell) {
    // Row 4 holds a value that is neither 1 nor 0.
    SetTicks("1101W0");
    // Row 0 is current, so none of the compared rows 2 to 5 carries the current-row highlight.
    window.cdsTable.First();
    // This lets the grid repaint the new ticks before the viewport is grabbed.
    QApplication::processEvents();
    const QImage grid = window.dgdTable->viewport()->grab().toImage();
    // Cuts column 1 of a row out of the grab, using the cell's rectangle in the viewport.
    const auto cell = [&](int row) {
        return grid.copy(window.dgdTable->visualRect(window.drsTable->index(row, 1)));
    };
    EXPECT_EQ(cell(2), cell(4));   // crosses over "0" and "W", neither row current
    EXPECT_NE(cell(3), cell(5));   // a tick and a cross
}

}  // namespace

// The table list: the 17 convertible tables with their ticks, shown in the
// grid dgdTable, and the grid's gestures (double click, title click, wheel).
#include <algorithm>
#include <cstdio>
#include <exception>

#include <QBitmap>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWheelEvent>

#include "app/Application.h"
#include "ui/LangText.h"
#include "ui/TableListModel.h"
#include "ui/TfrmMain.h"

namespace {

constexpr int kTableCount = 17;
constexpr int kUnticked = 14;   // IOData is not converted unless the operator ticks it
constexpr int kPictureBox = 20;

void LogSwallowed(const char* where, const char* reason) {
    std::fprintf(stderr, "table list: %s failed: %s\n", where, reason);
}

// The grid draws a cell its own way, then the window draws over it. A
// select cell is drawn as its background alone, so that only the tick or
// the cross shows there, not the "1" or "0" under it.
class TableGridDelegate : public QStyledItemDelegate {
public:
    TableGridDelegate(TfrmMain& window, QObject* parent)
        : QStyledItemDelegate(parent), window_(window) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (window_.drsTable != nullptr && window_.drsTable->FieldName(index.column()) == "CheckSelect")
            option->text.clear();
    }

public:

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyledItemDelegate::paint(painter, option, index);
        try {
            painter->save();
            window_.dgdTableDrawColumnCell(painter, option.rect, index.column(), index.row());
            painter->restore();
        } catch (const std::exception& e) {
            painter->restore();
            LogSwallowed("drawing a cell", e.what());
        }
    }

private:
    TfrmMain& window_;
};

// Hands every event of the grid, its viewport and its scroll bars to the
// window's grid procedure, which may keep it from the grid. A double click
// anywhere on the rows' area toggles the current row; a press below the last
// row is kept from the grid, which would otherwise drop the highlight.
class TableGridFilter : public QObject {
public:
    TableGridFilter(TfrmMain& window, QObject* parent) : QObject(parent), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        QTableView* grid = window_.dgdTable;
        if (grid != nullptr && watched == grid->viewport()) {
            switch (event->type()) {
                case QEvent::MouseButtonDblClick:
                    // A failure has no catch of its own: the standard box shows it.
                    RunGuarded([this] { window_.dgdTableDblClick(); });
                    return !OnRow(grid, event);
                case QEvent::MouseButtonPress:
                case QEvent::MouseButtonRelease:
                    if (!OnRow(grid, event)) return true;
                    break;
                default:
                    break;
            }
        }
        return window_.dgdTableWindowProc(event);
    }

private:
    static bool OnRow(QTableView* grid, QEvent* event) {
        const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
        return grid->indexAt(at).isValid();
    }

    TfrmMain& window_;
};

// A pixmap with its transparent colour, the colour of its bottom-left pixel, masked out.
QPixmap TransparentPicture(const QLabel* image) {
    if (image == nullptr) return {};
    QPixmap picture = image->pixmap();
    if (picture.isNull()) return picture;
    QImage pixels = picture.toImage();
    QColor transparent = pixels.pixelColor(0, pixels.height() - 1);
    picture.setMask(picture.createMaskFromColor(transparent, Qt::MaskInColor));
    return picture;
}

}  // namespace

void TfrmMain::SetUpTableGrid() {
    if (dgdTable == nullptr) return;
    if (drsTable == nullptr) drsTable = new TableListModel(cdsTable, this);
    dgdTable->setModel(drsTable);
    dgdTable->setItemDelegate(new TableGridDelegate(*this, dgdTable));

    // Titles, an indicator column, lines, whole-row selection that stays
    // visible without focus, no editing in place and no tab stop.
    dgdTable->horizontalHeader()->setVisible(true);
    dgdTable->horizontalHeader()->setSectionsClickable(true);
    dgdTable->horizontalHeader()->setHighlightSections(false);
    dgdTable->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    dgdTable->horizontalHeader()->setStretchLastSection(false);
    dgdTable->verticalHeader()->setVisible(true);
    dgdTable->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    dgdTable->verticalHeader()->setFixedWidth(12);
    dgdTable->verticalHeader()->setDefaultSectionSize(
        std::max(kPictureBox, dgdTable->fontMetrics().height() + 6));
    dgdTable->setShowGrid(true);
    dgdTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    dgdTable->setSelectionMode(QAbstractItemView::SingleSelection);
    dgdTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dgdTable->setTabKeyNavigation(false);
    dgdTable->setFocusPolicy(Qt::ClickFocus);
    dgdTable->setSortingEnabled(false);

    // The grid follows the list's current row, and a row clicked becomes current.
    connect(drsTable, &TableListModel::CurrentRowChanged, dgdTable, [this](int row) {
        QItemSelectionModel* selection = dgdTable->selectionModel();
        if (selection == nullptr) return;
        if (row < 0) {
            selection->clear();
            return;
        }
        QModelIndex index = drsTable->index(row, std::max(0, dgdTable->currentIndex().column()));
        selection->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect |
                                              QItemSelectionModel::Rows);
        dgdTable->scrollTo(index);
    });
    connect(dgdTable->selectionModel(), &QItemSelectionModel::currentRowChanged, drsTable,
            [this](const QModelIndex& current) {
                if (!current.isValid() || !drsTable->Enabled()) return;
                try {
                    if (cdsTable.Active() && current.row() != cdsTable.RecNo() &&
                        current.row() < cdsTable.RecordCount())
                        cdsTable.MoveTo(current.row());
                } catch (const std::exception& e) {
                    LogSwallowed("moving to a clicked row", e.what());
                }
            });

    connect(dgdTable->horizontalHeader(), &QHeaderView::sectionClicked, this,
            [this](int column) { dgdTableTitleClick(column); });
    auto* filter = new TableGridFilter(*this, dgdTable);
    dgdTable->installEventFilter(filter);
    dgdTable->viewport()->installEventFilter(filter);
    dgdTable->verticalScrollBar()->installEventFilter(filter);
    dgdTable->horizontalScrollBar()->installEventFilter(filter);

    ApplyTableListColumns();
}

void TfrmMain::RebuildTableList() {
    try {
        cdsTable.Close();
        cdsTable.ClearFieldDefs();
        cdsTable.AddFieldDef("TableName", db::FieldType::String, 100);
        cdsTable.AddFieldDef("Name", db::FieldType::String, 100);
        cdsTable.AddFieldDef("CheckSelect", db::FieldType::String, 1);
        cdsTable.CreateDataSet();
    } catch (const std::exception& e) {
        LogSwallowed("recreating the list's structure", e.what());
    }
    cdsTable.EmptyDataSet();
    for (int i = 0; i < kTableCount; ++i) {
        cdsTable.Append();
        cdsTable.FieldByName("TableName").SetAsString(TableNames.at(i));
        // The caption is kept as display text, decoded from the language's code page.
        cdsTable.FieldByName("Name").SetAsString(DecodeLang(TableCaptions.at(i)).toStdString());
        cdsTable.FieldByName("CheckSelect").SetAsString(i == kUnticked ? "0" : "1");
        cdsTable.Post();
    }
    cdsTable.First();
}

void TfrmMain::ApplyTableListColumns() {
    if (drsTable == nullptr) return;
    drsTable->SetTitle(0, DecodeLang(LangRow(34)));
    drsTable->SetTitle(1, DecodeLang(LangRow(35)));
    drsTable->SetAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
    drsTable->SetAlignment(1, Qt::AlignCenter);
    if (dgdTable != nullptr) {
        dgdTable->setColumnWidth(0, 103);
        dgdTable->setColumnWidth(1, 83);
    }
}

// The wheel moves the current row and never scrolls while the list has rows:
// towards the user the next row, away from the user the previous one.
bool TfrmMain::dgdTableWindowProc(QEvent* message) {
    try {
        if (message->type() != QEvent::Wheel) return false;
        if (!cdsTable.Active() || cdsTable.IsEmpty()) return false;
        int distance = static_cast<QWheelEvent*>(message)->angleDelta().y();
        if (distance < 0)
            cdsTable.Next();
        else if (distance > 0)
            cdsTable.Prior();
        message->accept();
        return true;
    } catch (const std::exception& e) {
        LogSwallowed("the grid's wheel", e.what());
        return message->type() == QEvent::Wheel;
    }
}

// A click on the select column's title sets every row to the opposite of the
// first row's state. The grid is detached during the walk and always reattached.
void TfrmMain::dgdTableTitleClick(int column) {
    try {
        if (drsTable == nullptr || !cdsTable.Active() || cdsTable.IsEmpty() ||
            drsTable->FieldName(column) != "CheckSelect")
            return;
        drsTable->SetEnabled(false);
        cdsTable.First();
        std::string value = cdsTable.FieldByName("CheckSelect").AsString() == "1" ? "0" : "1";
        while (!cdsTable.Eof()) {
            try {
                cdsTable.Edit();
                cdsTable.FieldByName("CheckSelect").SetAsString(value);
                cdsTable.Post();
            } catch (const std::exception& e) {
                LogSwallowed("changing a row's tick", e.what());
                try {
                    cdsTable.Cancel();
                } catch (const std::exception&) {
                    // nothing pending to drop
                }
            }
            cdsTable.Next();
        }
        cdsTable.First();
    } catch (const std::exception& e) {
        LogSwallowed("the select title's click", e.what());
    }
    if (drsTable != nullptr) drsTable->SetEnabled(true);
}

// A double click ticks an unticked row and unticks a ticked one.
void TfrmMain::dgdTableDblClick() {
    if (cdsTable.IsEmpty()) return;
    cdsTable.Edit();
    db::Field& select = cdsTable.FieldByName("CheckSelect");
    select.SetAsString(select.AsString() == "1" ? "0" : "1");
    cdsTable.Post();
}

// Draws the tick or the cross over a select cell, centred on a box of 20 x 20
// pixels (the offset is negative in a cell lower than the box).
void TfrmMain::dgdTableDrawColumnCell(QPainter* canvas, const QRect& rect, int column, int row) {
    int dx = (rect.width() - kPictureBox) / 2;
    int dy = (rect.height() - kPictureBox) / 2;
    if (drsTable == nullptr || !cdsTable.Active() || cdsTable.IsEmpty() ||
        drsTable->FieldName(column) != "CheckSelect")
        return;
    std::string text;
    if (row < 0) {
        text = cdsTable.FieldByName("CheckSelect").AsString();
    } else {
        if (row >= cdsTable.RecordCount()) return;
        const db::Variant& value =
            cdsTable.ValueAt(row, cdsTable.FieldByName("CheckSelect").Index());
        if (value.kind() == db::Variant::Kind::Text) text = value.asText();
    }
    QPixmap picture = TransparentPicture(text == "1" ? img1 : img2);
    if (!picture.isNull()) canvas->drawPixmap(rect.left() + dx, rect.top() + dy, picture);
}

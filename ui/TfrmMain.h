// The main window: every control, connection and query of the program lives
// here for the program's whole life. Its methods are spread over the files of
// their areas: ui/ (window, languages, table list, settings), db/ (connection
// test, lookup helpers), conversion/ (run, schema step, converters).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <QWidget>

#include "conversion/RunAccount.h"
#include "db/access/Connection.h"
#include "db/access/DataSet.h"
#include "db/access/Query.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPainter;
class QPushButton;
class QRadioButton;
class QRect;
class QSplitter;
class QStatusBar;
class QTableView;
class QTimer;
class QTranslator;
class QToolButton;

class Panel;
class TableListModel;
class OpenDialog;
class PhotoPathResolver;

class TfrmMain : public QWidget {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* owner = nullptr);
    ~TfrmMain() override;

    // ---- members that are not components ----
    std::string strSource;
    std::string strDestination1;
    std::string strDestination2;
    bool bConnectOK = false;
    bool bShowConnectMsg = false;

    // ---- layout (ui/TfrmMain.cpp) ----
    Panel* Panel1 = nullptr;
    Panel* pnlFunc = nullptr;
    QPushButton* btnEng = nullptr;
    QPushButton* btnGB = nullptr;
    QPushButton* btnBIG5 = nullptr;
    QToolButton* btnExchang = nullptr;
    QPushButton* btnTestMSSQL = nullptr;
    QToolButton* btnClose = nullptr;
    Panel* Panel5 = nullptr;
    Panel* pnlTableName = nullptr;
    QTableView* dgdTable = nullptr;
    QSplitter* Splitter1 = nullptr;
    Panel* Panel2 = nullptr;
    QGroupBox* gbVelk4c = nullptr;
    Panel* Panel3 = nullptr;
    QGroupBox* gbMardon = nullptr;
    Panel* Panel6 = nullptr;
    QCheckBox* cbxDelete = nullptr;
    Panel* Panel4 = nullptr;
    QRadioButton* rtnHolderNo = nullptr;
    QRadioButton* rtnJobTitle = nullptr;
    QStatusBar* sbMain = nullptr;
    QLabel* sbMainPanel0 = nullptr;   // the status bar's one panel

    QRadioButton* rbutAccess01 = nullptr;
    QLabel* lblAccessPath01 = nullptr;
    QLineEdit* edAccessPath01 = nullptr;
    QPushButton* btnOpenAccess01 = nullptr;
    QLabel* lblAccessPassword01 = nullptr;
    QLineEdit* edAccessPassword01 = nullptr;
    QRadioButton* rbutMSQL01 = nullptr;
    QLabel* lblSQLIP01 = nullptr;
    QLineEdit* edSQLIP01 = nullptr;
    QCheckBox* chkWinSec01 = nullptr;
    QLabel* lblSQLID01 = nullptr;
    QLineEdit* edSQLID01 = nullptr;
    QLabel* lblSQLPassword01 = nullptr;
    QLineEdit* edSQLPassword01 = nullptr;
    QLabel* lblSQLDatabase01 = nullptr;
    QLineEdit* edSQLDatabase01 = nullptr;

    QRadioButton* rbutAccess02 = nullptr;
    QLabel* lblAccessPath02 = nullptr;
    QLineEdit* edAccessPath02 = nullptr;
    QPushButton* btnOpenAccess02 = nullptr;
    QLabel* lblAccessPassword02 = nullptr;
    QLineEdit* edAccessPassword02 = nullptr;
    QRadioButton* rbutMSQL02 = nullptr;
    QLabel* lblSQLIP02 = nullptr;
    QLineEdit* edSQLIP02 = nullptr;
    QCheckBox* chkWinSec02 = nullptr;
    QLabel* lblSQLID02 = nullptr;
    QLineEdit* edSQLID02 = nullptr;
    QLabel* lblSQLPassword02 = nullptr;
    QLineEdit* edSQLPassword02 = nullptr;
    QLabel* lblSQLDatabase02 = nullptr;
    QLineEdit* edSQLDatabase02 = nullptr;

    QLabel* img1 = nullptr;       // the tick of the table list (never shown itself)
    QLabel* img2 = nullptr;       // the cross
    QLabel* imgPhoto = nullptr;   // drawing surface of the photo conversion (hidden)
    QTimer* Timer1 = nullptr;     // disabled, never started
    std::unique_ptr<OpenDialog> opdAccess01;
    std::unique_ptr<OpenDialog> opdAccess02;

    // ---- data access ----
    db::Connection adoSource;
    db::Connection adoDestination1;   // the destination
    db::Connection adoDestination2;   // the template
    db::DataSet cdsTable;             // the table list
    TableListModel* drsTable = nullptr;   // links cdsTable to dgdTable
    db::DataSet ADODataSet1;          // index list of the schema step
    db::Query adqTest;
    db::Query adqMain;
    db::Query adqChk;
    db::Query adqDepartment;
    db::Query adqHolder;
    db::Query adqCard;
    db::Query adqDeviceUnit;
    db::Query adqCardAppSet;
    db::Query adqTimer;
    db::Query adqTimeZone;
    db::Query adqHolidayDataType;
    db::Query adqKV480Operator;
    db::Query adqKV480Door;
    db::Query adqKV480AppSet;
    db::Query adqKV480DiSet;
    db::Query adqKV480DoSet;
    db::Query adqKV480Flow;
    db::Query adqIOData;
    db::Query adqUserData;
    db::Query adqModuleUnit;
    db::Query adqDoorUnit;

    // ---- window (ui/TfrmMain.cpp) ----
    void FormCreate();
    void FormShow();
    void FormClose();
    void btnCloseClick();
    void Panel2Resize();
    void pnlFuncResize();
    // Status panel 0; the bytes are decoded by the current language's code page.
    void SetStatusText(const std::string& bytes);
    QString StatusText() const;

    // ---- languages (ui/Language.cpp) ----
    void ApplyLanguage(QWidget* form);
    void btnEngClick();
    void btnBIG5Click();
    void btnGBClick();
    // Qt's own dialog texts (message box buttons, the file dialog) in the
    // current language, from Qt's translations; none for English.
    void ApplyQtTranslation();

    // ---- table list (ui/TableList.cpp) ----
    void SetUpTableGrid();          // model, cell drawing and gestures of dgdTable
    void RebuildTableList();        // the 17 rows with their default ticks
    void ApplyTableListColumns();   // column alignments and titles in the current language
    bool dgdTableWindowProc(QEvent* message);   // true: the message was handled
    void dgdTableTitleClick(int column);
    void dgdTableDblClick();
    // row: the row being drawn; -1 the current row of cdsTable.
    void dgdTableDrawColumnCell(QPainter* canvas, const QRect& rect, int column, int row = -1);

    // ---- settings (ui/ConnectionSettings.cpp) ----
    void rbutAccess01Click();
    void rbutMSQL01Click();
    void rbutAccess02Click();
    void rbutMSQL02Click();
    void chkWinSec01MouseUp();
    void chkWinSec02MouseUp();
    void btnOpenAccess01Click();
    void btnOpenAccess02Click();

    // ---- connection test (db/ConnectionTest.cpp) ----
    void btnTestMSSQLClick();

    // ---- lookup helpers (db/LookupHelpers.cpp) ----
    bool Locate1(db::DataSet& dataset, std::string field, std::string value);
    bool Locate2(db::DataSet& dataset, std::string field1, std::string field2, std::string value1,
                 std::string value2);
    bool Locate3(db::DataSet& dataset, std::string field1, std::string field2, std::string field3,
                 std::string value1, std::string value2, std::string value3);

    // ---- conversion run (conversion/ConversionRun.cpp) ----
    void btnExchangClick();
    bool RunInProgress() const { return runInProgress_; }
    // Tables of the current run whose converter ended by a failure outside
    // its rows, each with the reason; the run's last box names them.
    std::vector<std::pair<std::string, db::Reason>> FailedTables;
    // Template tables that the schema step could not bring into the new
    // database (the table created with its rows, or its columns added), each
    // with the reason; an empty name for the step as a whole.
    std::vector<std::pair<std::string, db::Reason>> SchemaFailures;
    // The account of each table of the current run, in the order of first
    // use: rows read, written, passed over by each rule, not converted
    // (conversion/RunAccount.h).
    std::vector<TableAccount> Accounts;

    // ---- schema step (conversion/SchemaAlignment.cpp) ----
    // The table names of the template and of the destination while the step runs.
    std::vector<std::string> TemplateTableNames;
    std::vector<std::string> DestinationTableNames;
    void AlignDestinationSchema(db::Connection& templateConnection,
                                db::Connection& destinationConnection);
    void AlignTableSchema(const std::string& table, db::Query& templateQuery,
                          db::Query& destinationQuery, db::Connection& destinationConnection);

    // ---- converters (conversion/tables/, one file each) ----
    void ConvertDepartmentData();
    void ConvertHolderData();
    // The photo of the holder being written; none when it was converted or
    // there is none, else its file and why it could not be (the holder is
    // written without it).
    std::optional<Failure> ConvertHolderPhoto();
    // The photo conversion's working paths, held across holders, and the
    // folder of its temporary files (conversion/tables/HolderPhoto.cpp).
    std::string strPhotoConvertPath;
    std::string strPhotoStorePath;
    std::string strPhotoTempFolder;
    // Finds the photos named by a Windows installation while holders are converted.
    std::shared_ptr<PhotoPathResolver> photoPaths;
    void ConvertCardData();
    void ConvertDeviceUnit();
    void ConvertCardAppSet();
    void ConvertTimer();
    void ConvertTimeZone();
    void ConvertHolidayDataType();
    // The local date that the holiday converter takes its current month from;
    // tests set a date of their own.
    std::function<db::DateTime()> Today = &db::DateTime::Today;
    void ConvertKV480Operator();
    void ConvertKV480Door();
    void ConvertKV480AppSet();
    void ConvertKV480DiSet();
    void ConvertKV480DoSet();
    void ConvertKV480Flow();
    void ConvertIOData();
    void ConvertUserData();
    void ConvertModuleUnit();

    // ---- holder clean-up (conversion/HolderDefaults.cpp) ----
    void FixHolderDefaults();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool shown_ = false;
    bool runInProgress_ = false;
    bool closeRequested_ = false;   // the window was closed during a run
    bool inMouseUp_ = false;        // a check box is handling its own release
    std::unique_ptr<QTranslator> qtTexts_;   // installed while a Chinese language is chosen
    void PlaceOnDesktop();          // outer size and centre, at the first show
};

extern TfrmMain* frmMain;

// Lets the messages posted within the program run at once, and a whole pass
// of the event loop (window system, timers, painting) at most every few
// milliseconds: cheap enough for every lookup and every row of a long table,
// and Cancel is still seen within a few milliseconds.
void LetMessagesRun();

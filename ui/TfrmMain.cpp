// The main window's layout, its creation, show and close, and the two resize
// rules of the settings edits and the bottom button bar.
#include "ui/TfrmMain.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QTranslator>

#include "ui/Glyphs.h"
#include "ui/LangText.h"
#include "ui/OpenDialog.h"
#include "ui/Panel.h"
#include "ui/TfrmProcess.h"

// Set at the end of the constructor only when no window holds it yet, and cleared in the
// destructor only by the window it points to, so a second TfrmMain never takes over or clears the
// first one's place.
TfrmMain* frmMain = nullptr;

namespace {

// The outer size, frame included; with the assumed frame below, the constructor asks for a client
// area of 780 - 8 = 772 by 580 - 34 = 546.
constexpr int kOuterWidth = 780;
constexpr int kOuterHeight = 580;
// Until the window system tells the real frame: a border of 4 and a caption of 26.
constexpr int kFrameWidth = 8;
constexpr int kFrameHeight = 34;

// kSkyBlue fills the two choice panels at the bottom of the source group; kBlue fills the title
// bar above the table grid.
const QColor kSkyBlue(0xA6, 0xCA, 0xF0);
const QColor kBlue(0x00, 0x00, 0xFF);

// Returns the same pointer it was given, so a widget can be created, named and stored in one
// expression.
template <class W>
W* Named(W* widget, const char* name) {
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

// No tab stop: reached by a click, never by Tab.
void NoTabStop(QWidget* widget) { widget->setFocusPolicy(Qt::ClickFocus); }

// Right-aligned in x 5 to 225, so its text ends 2 pixels left of the edit at x 227 on the same
// top.
QLabel* SettingsLabel(QWidget* group, const char* name, int top) {
    auto* label = Named(new QLabel(group), name);
    label->setGeometry(5, top, 220, 24);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// A maxLength of 0 or less keeps QLineEdit's own limit; the width of 250 holds only until
// Panel2Resize sets it from the panel's width.
QLineEdit* SettingsEdit(QWidget* group, const char* name, int top, int maxLength = 0) {
    auto* edit = Named(new QLineEdit(group), name);
    edit->setGeometry(227, top, 250, 24);
    if (maxLength > 0) edit->setMaxLength(maxLength);
    NoTabStop(edit);
    return edit;
}

// The full-width choice that opens a block of rows, placed at x 5 like the labels.
QRadioButton* SettingsChoice(QWidget* group, const char* name, int top) {
    auto* choice = Named(new QRadioButton(group), name);
    choice->setGeometry(5, top, 500, 17);
    return choice;
}

}  // namespace

// The order matters: every widget is created and docked first, then laid out, then the splitter is
// sized, the grid is set up and FormCreate applies the language texts to controls that must
// already exist.
TfrmMain::TfrmMain(QWidget* owner) : QWidget(owner, Qt::Window) {
    setObjectName("frmMain");
    setWindowTitle("To MARDON-4C DataBase [2011-04-19] [R0102]");
    setFont(QFont("MS Sans Serif", 10));
    QPalette colours = palette();
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
    resize(kOuterWidth - kFrameWidth, kOuterHeight - kFrameHeight);

    // ---- the status bar and the whole content ----
    sbMain = Named(new QStatusBar(this), "sbMain");
    // The status bar's height is fixed at 27, so a resize changes only the height of the docked
    // Panel1.
    sbMain->resize(width(), 27);
    sbMain->setFixedHeight(27);
    sbMainPanel0 = Named(new QLabel(sbMain), "sbMainPanel0");
    sbMainPanel0->setMinimumWidth(100);
    sbMain->addWidget(sbMainPanel0);
    Dock(sbMain, DockAlign::Bottom);

    Panel1 = new Panel(this, "Panel1");
    Dock(Panel1, DockAlign::Client);

    // ---- the bottom button bar ----
    pnlFunc = new Panel(Panel1, "pnlFunc");
    pnlFunc->resize(Panel1->width(), 29);
    Dock(pnlFunc, DockAlign::Bottom);

    btnEng = Named(new QPushButton("English", pnlFunc), "btnEng");
    QFont engFont("MS Sans Serif", 10);
    btnEng->setFont(engFont);
    QPalette red = btnEng->palette();
    // Red while it can be pressed; greyed like the other buttons while a run
    // disables the window.
    red.setColor(QPalette::Active, QPalette::ButtonText, Qt::red);
    red.setColor(QPalette::Inactive, QPalette::ButtonText, Qt::red);
    btnEng->setPalette(red);
    btnGB = Named(new QPushButton(pnlFunc), "btnGB");
    btnGB->setIcon(LanguageGlyph(QString::fromUtf8("簡体")));
    btnBIG5 = Named(new QPushButton(pnlFunc), "btnBIG5");
    btnBIG5->setIcon(LanguageGlyph(QString::fromUtf8("繁體")));
    for (QPushButton* language : {btnGB, btnBIG5}) {
        language->setIconSize(QSize(34, 16));
        language->setFont(engFont);
    }
    btnExchang = Named(new QToolButton(pnlFunc), "btnExchang");
    btnExchang->setToolTip(QString::fromUtf8("確定"));
    btnTestMSSQL = Named(new QPushButton(pnlFunc), "btnTestMSSQL");
    btnClose = Named(new QToolButton(pnlFunc), "btnClose");
    btnClose->setIcon(DoorGlyph());
    btnClose->setIconSize(QSize(18, 18));
    btnClose->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    btnClose->setToolTip(QString::fromUtf8("離開"));
    // Push buttons take focus only by a click; the two tool buttons take none at all.
    for (QPushButton* button : {btnEng, btnGB, btnBIG5, btnTestMSSQL}) NoTabStop(button);
    for (QToolButton* speed : {btnExchang, btnClose}) speed->setFocusPolicy(Qt::NoFocus);
    // Starting places before the first resize: x 0, 75, 150, 225, 300 and 375, each 75 wide;
    // pnlFuncResize replaces them from the bar's width.
    int left = 0;
    for (QWidget* button : {static_cast<QWidget*>(btnEng), static_cast<QWidget*>(btnGB),
                            static_cast<QWidget*>(btnBIG5), static_cast<QWidget*>(btnExchang),
                            static_cast<QWidget*>(btnTestMSSQL), static_cast<QWidget*>(btnClose)}) {
        button->setGeometry(left, 0, 75, 30);
        left += 75;
    }

    // ---- the table list on the left, the settings on the right ----
    Splitter1 = Named(new QSplitter(Qt::Horizontal, Panel1), "Splitter1");
    Splitter1->setHandleWidth(3);
    // Neither side can be dragged down to nothing.
    Splitter1->setChildrenCollapsible(false);
    Dock(Splitter1, DockAlign::Client);

    Panel5 = new Panel(Splitter1, "Panel5");
    // The same 222 that the splitter gives the list side once the layout is known.
    Panel5->resize(222, Panel5->height());
    pnlTableName = new Panel(Panel5, "pnlTableName");
    pnlTableName->SetBevel(Panel::Bevel::None);
    pnlTableName->SetColor(kBlue);
    QFont tableNameFont("MS Sans Serif", 10);
    pnlTableName->setFont(tableNameFont);
    QPalette white = pnlTableName->palette();
    white.setColor(QPalette::WindowText, Qt::white);
    pnlTableName->setPalette(white);
    pnlTableName->resize(Panel5->width(), 25);
    Dock(pnlTableName, DockAlign::Top);
    dgdTable = Named(new QTableView(Panel5), "dgdTable");
    NoTabStop(dgdTable);
    Dock(dgdTable, DockAlign::Client);

    Panel2 = new Panel(Splitter1, "Panel2");
    // Both panels already have the splitter as parent; these calls fix their order, list first,
    // and the stretch factors make only the settings side grow or shrink with the window.
    Splitter1->addWidget(Panel5);
    Splitter1->addWidget(Panel2);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);

    gbVelk4c = Named(new QGroupBox("VELK4C or VELK4C-NET or R517.03", Panel2), "gbVelk4c");
    gbVelk4c->resize(Panel2->width(), 233);
    // The source group takes a fixed 233 at the top, a 4-pixel spacer follows, and the destination
    // group fills what is left.
    Dock(gbVelk4c, DockAlign::Top);
    Panel3 = new Panel(Panel2, "Panel3");
    Panel3->SetBevel(Panel::Bevel::None);
    Panel3->resize(Panel2->width(), 4);
    Dock(Panel3, DockAlign::Top);
    gbMardon = Named(new QGroupBox("MARDON-4C", Panel2), "gbMardon");
    Dock(gbMardon, DockAlign::Client);

    // The holder-number choice at the bottom of the source group, the
    // emptying choice above it.
    Panel4 = new Panel(gbVelk4c, "Panel4");
    Panel4->SetColor(kSkyBlue);
    Panel4->resize(gbVelk4c->width(), 46);
    Dock(Panel4, DockAlign::Bottom);
    // Both choices share Panel4 as parent, so Qt makes them exclusive with each other only; holder
    // number starts checked.
    rtnHolderNo = Named(new QRadioButton(Panel4), "rtnHolderNo");
    rtnHolderNo->setGeometry(6, 5, 234, 17);
    rtnHolderNo->setChecked(true);
    rtnJobTitle = Named(new QRadioButton(Panel4), "rtnJobTitle");
    rtnJobTitle->setGeometry(6, 26, 234, 17);
    Panel6 = new Panel(gbVelk4c, "Panel6");
    Panel6->SetColor(kSkyBlue);
    Panel6->resize(gbVelk4c->width(), 36);
    Dock(Panel6, DockAlign::Bottom);
    cbxDelete = Named(new QCheckBox(Panel6), "cbxDelete");
    cbxDelete->setGeometry(6, 11, 347, 17);
    cbxDelete->setChecked(false);

    // ---- the settings rows: source, then destination ----
    rbutAccess01 = SettingsChoice(gbVelk4c, "rbutAccess01", 23);
    lblAccessPath01 = SettingsLabel(gbVelk4c, "lblAccessPath01", 48);
    edAccessPath01 = SettingsEdit(gbVelk4c, "edAccessPath01", 48);
    btnOpenAccess01 = Named(new QPushButton("...", gbVelk4c), "btnOpenAccess01");
    btnOpenAccess01->setToolTip(QString::fromUtf8("選擇 VELK4C 資料庫檔案路徑"));
    lblAccessPassword01 = SettingsLabel(gbVelk4c, "lblAccessPassword01", 73);
    edAccessPassword01 = SettingsEdit(gbVelk4c, "edAccessPassword01", 73);
    rbutMSQL01 = SettingsChoice(gbVelk4c, "rbutMSQL01", 260);
    rbutMSQL01->setVisible(false);
    lblSQLIP01 = SettingsLabel(gbVelk4c, "lblSQLIP01", 285);
    // 80 characters for the server address; the login, password and database edits take 40.
    edSQLIP01 = SettingsEdit(gbVelk4c, "edSQLIP01", 285, 80);
    chkWinSec01 = Named(new QCheckBox(gbVelk4c), "chkWinSec01");
    chkWinSec01->setGeometry(227, 310, 300, 24);
    lblSQLID01 = SettingsLabel(gbVelk4c, "lblSQLID01", 335);
    edSQLID01 = SettingsEdit(gbVelk4c, "edSQLID01", 335, 40);
    lblSQLPassword01 = SettingsLabel(gbVelk4c, "lblSQLPassword01", 360);
    edSQLPassword01 = SettingsEdit(gbVelk4c, "edSQLPassword01", 360, 40);
    lblSQLDatabase01 = SettingsLabel(gbVelk4c, "lblSQLDatabase01", 386);
    edSQLDatabase01 = SettingsEdit(gbVelk4c, "edSQLDatabase01", 386, 40);

    rbutAccess02 = SettingsChoice(gbMardon, "rbutAccess02", 15);
    lblAccessPath02 = SettingsLabel(gbMardon, "lblAccessPath02", 40);
    edAccessPath02 = SettingsEdit(gbMardon, "edAccessPath02", 40);
    btnOpenAccess02 = Named(new QPushButton("...", gbMardon), "btnOpenAccess02");
    btnOpenAccess02->setToolTip(QString::fromUtf8("選擇 MARDON-4C 資料庫檔案路徑"));
    lblAccessPassword02 = SettingsLabel(gbMardon, "lblAccessPassword02", 65);
    edAccessPassword02 = SettingsEdit(gbMardon, "edAccessPassword02", 65);
    rbutMSQL02 = SettingsChoice(gbMardon, "rbutMSQL02", 90);
    lblSQLIP02 = SettingsLabel(gbMardon, "lblSQLIP02", 115);
    edSQLIP02 = SettingsEdit(gbMardon, "edSQLIP02", 115, 80);
    chkWinSec02 = Named(new QCheckBox(gbMardon), "chkWinSec02");
    chkWinSec02->setGeometry(227, 140, 300, 24);
    lblSQLID02 = SettingsLabel(gbMardon, "lblSQLID02", 165);
    edSQLID02 = SettingsEdit(gbMardon, "edSQLID02", 165, 40);
    lblSQLPassword02 = SettingsLabel(gbMardon, "lblSQLPassword02", 190);
    edSQLPassword02 = SettingsEdit(gbMardon, "edSQLPassword02", 190, 40);
    lblSQLDatabase02 = SettingsLabel(gbMardon, "lblSQLDatabase02", 216);
    edSQLDatabase02 = SettingsEdit(gbMardon, "edSQLDatabase02", 216, 40);

    // Checking the Access choice of each side unchecks its SQL choice, since both share the same
    // group box.
    for (QRadioButton* access : {rbutAccess01, rbutAccess02}) access->setChecked(true);
    for (QPushButton* browse : {btnOpenAccess01, btnOpenAccess02}) {
        // x 478 is the edit's 227 plus its width of 250 plus 1; the top matches each side's path
        // row, 48 or 40.
        browse->setGeometry(478, browse == btnOpenAccess01 ? 48 : 40, 21, 24);
        NoTabStop(browse);
    }
    for (QLineEdit* password :
         {edAccessPassword01, edAccessPassword02, edSQLPassword01, edSQLPassword02}) {
        password->setEchoMode(QLineEdit::Password);
        // "*" for each character, not the style's own mask character.
        password->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));
    }
    // Both sides start with the local address as their SQL server.
    for (QLineEdit* server : {edSQLIP01, edSQLIP02}) server->setText("127.0.0.1");
    // Login and SQL password start read-only, while the Windows-security boxes below start
    // checked.
    for (QLineEdit* login : {edSQLID01, edSQLID02, edSQLPassword01, edSQLPassword02})
        login->setReadOnly(true);
    for (QCheckBox* winSec : {chkWinSec01, chkWinSec02}) {
        winSec->setChecked(true);
        NoTabStop(winSec);
        // The window sees each box's mouse release before the box does; eventFilter runs the
        // MouseUp handlers from there.
        winSec->installEventFilter(this);
    }

    // ---- pictures that are never shown ----
    img1 = Named(new QLabel(Panel2), "img1");
    img1->setPixmap(TickPicture());
    img2 = Named(new QLabel(Panel2), "img2");
    img2->setPixmap(CrossPicture());
    for (QLabel* picture : {img1, img2}) {
        picture->setGeometry(0, 0, 20, 20);
        picture->setAttribute(Qt::WA_TranslucentBackground);
        picture->hide();
    }
    // Kept hidden and disabled; it stays a child of the source group that the photo conversion can
    // draw on.
    imgPhoto = Named(new QLabel(gbVelk4c), "imgPhoto");
    imgPhoto->setGeometry(380, 300, 100, 100);
    imgPhoto->setScaledContents(true);
    imgPhoto->setAttribute(Qt::WA_TranslucentBackground);
    imgPhoto->setEnabled(false);
    imgPhoto->hide();

    // ---- components without a place on screen ----
    Timer1 = new QTimer(this);
    Timer1->setObjectName("Timer1");
    // Owned by the window and destroyed with it; the filter is given as description and pattern
    // split by "|".
    opdAccess01 = std::make_unique<OpenDialog>(this);
    opdAccess02 = std::make_unique<OpenDialog>(this);
    for (OpenDialog* dialog : {opdAccess01.get(), opdAccess02.get()}) {
        dialog->Filter = "Access File (*.mdb)|*.mdb";
        dialog->InitialDir = "C:\\Lodex5.mdb";
    }
    // The holder query's text is set here, once, before any converter runs.
    adqHolder.SQL.Add("SELECT * FROM HolderData");

    // ---- events ----
    pnlFunc->OnResize = [this] { pnlFuncResize(); };
    Panel2->OnResize = [this] { Panel2Resize(); };
    connect(btnEng, &QPushButton::clicked, this, [this] { btnEngClick(); });
    connect(btnGB, &QPushButton::clicked, this, [this] { btnGBClick(); });
    connect(btnBIG5, &QPushButton::clicked, this, [this] { btnBIG5Click(); });
    connect(btnExchang, &QToolButton::clicked, this, [this] { btnExchangClick(); });
    connect(btnTestMSSQL, &QPushButton::clicked, this, [this] { btnTestMSSQLClick(); });
    connect(btnClose, &QToolButton::clicked, this, [this] { btnCloseClick(); });
    connect(rbutAccess01, &QRadioButton::clicked, this, [this] { rbutAccess01Click(); });
    connect(rbutMSQL01, &QRadioButton::clicked, this, [this] { rbutMSQL01Click(); });
    connect(rbutAccess02, &QRadioButton::clicked, this, [this] { rbutAccess02Click(); });
    connect(rbutMSQL02, &QRadioButton::clicked, this, [this] { rbutMSQL02Click(); });
    connect(btnOpenAccess01, &QPushButton::clicked, this, [this] { btnOpenAccess01Click(); });
    connect(btnOpenAccess02, &QPushButton::clicked, this, [this] { btnOpenAccess02Click(); });

    // Lays the docked children out once the whole tree exists; Splitter1 has its real width only
    // after this, which the next line needs.
    ArrangeDocked(this);
    // The list keeps 222 and the settings side takes the rest less the handle: a 772-wide splitter
    // gives 772 - 222 - 3 = 547.
    Splitter1->setSizes({222, Splitter1->width() - 222 - Splitter1->handleWidth()});
    SetUpTableGrid();
    FormCreate();
    // Only a window that came up whole is the program's window.
    if (frmMain == nullptr) frmMain = this;
}

// The window only gives up the global pointer if it is the one held there.
TfrmMain::~TfrmMain() {
    strSource.clear();
    strDestination1.clear();
    strDestination2.clear();
    if (frmMain == this) frmMain = nullptr;
}

void TfrmMain::FormCreate() {
    ApplyLanguage(this);
    // The grid's own events go through dgdTableWindowProc from here on; the
    // filter that routes them is installed with the grid (SetUpTableGrid).
}

// Runs the two Access handlers, destination first, so each side's rows start in the Access state
// before the default paths and database names go in.
void TfrmMain::FormShow() {
    rbutAccess02Click();
    rbutAccess01Click();
    edAccessPath02->setText("C:\\Program Files\\MARDON-4C\\MARDON.mdb");
    edAccessPath01->setText("C:\\Program Files\\VELK4C-V3\\Lodex5.mdb");
    edSQLDatabase01->setText("VELK4C");
    edSQLDatabase02->setText("MARDON");
    // Cursor at 0 so the start of a long path is what shows.
    for (QLineEdit* path : {edAccessPath01, edAccessPath02}) path->setCursorPosition(0);
    // Each first show starts with no connection tested and with the connection message to be
    // shown.
    bConnectOK = false;
    bShowConnectMsg = true;
}

// Reached only from closeEvent when no run is going on.
void TfrmMain::FormClose() {
    adoSource.Close();
    adoDestination1.Close();
    adoDestination2.Close();
}

void TfrmMain::btnCloseClick() { close(); }

// Edits start at x 227, so this keeps a 254-pixel margin in all: a 547-wide Panel2 gives w = 293,
// the path edit ends at 520 and its browse button sits at 521.
void TfrmMain::Panel2Resize() {
    const int w = Panel2->width() - 254;
    auto side = [w](QLineEdit* path, QLineEdit* password, QPushButton* browse,
                    std::initializer_list<QWidget*> sqlRows) {
        path->resize(w, path->height());
        password->resize(w, password->height());
        browse->move(path->x() + path->width() + 1, browse->y());
        for (QWidget* row : sqlRows) row->resize(w, row->height());
    };
    side(edAccessPath01, edAccessPassword01, btnOpenAccess01,
         {edSQLIP01, chkWinSec01, edSQLID01, edSQLPassword01, edSQLDatabase01});
    side(edAccessPath02, edAccessPassword02, btnOpenAccess02,
         {edSQLIP02, chkWinSec02, edSQLID02, edSQLPassword02, edSQLDatabase02});
}

// Integer sixths, each button placed at the right edge of the one before: a 772-wide bar gives 128
// each, at 0, 128, ... 640, with 4 pixels left over at the right.
void TfrmMain::pnlFuncResize() {
    const int w = pnlFunc->width() / 6;
    QWidget* buttons[] = {btnEng, btnGB, btnBIG5, btnExchang, btnTestMSSQL, btnClose};
    for (QWidget* button : buttons) button->resize(w, button->height());
    buttons[0]->move(0, buttons[0]->y());
    for (int i = 1; i < 6; ++i)
        buttons[i]->move(buttons[i - 1]->x() + buttons[i - 1]->width(), buttons[i]->y());
}

// The status text arrives as bytes and is turned into text by DecodeLang before the panel shows
// it.
void TfrmMain::SetStatusText(const std::string& bytes) { sbMainPanel0->setText(DecodeLang(bytes)); }

QString TfrmMain::StatusText() const { return sbMainPanel0->text(); }

// The outer size, frame included, is 780 x 580, centred on the desktop.
void TfrmMain::PlaceOnDesktop() {
    // The frame is zero before the window system reports it; then the size from the constructor
    // stays. A frame of 8 by 34 on 772 by 546 adds up to 780 by 580 and nothing changes, while one
    // of 16 by 39 asks for 764 by 541.
    QSize frame = frameGeometry().size() - geometry().size();
    if ((frame.width() > 0 || frame.height() > 0) && size() + frame != QSize(kOuterWidth, kOuterHeight))
        resize(kOuterWidth - frame.width(), kOuterHeight - frame.height());
    if (QScreen* screen = this->screen()) {
        QRect desktop = screen->availableGeometry();
        // For a desktop area with centre (959, 519) the window's top left goes to (569, 229).
        move(desktop.center() - QPoint(kOuterWidth / 2, kOuterHeight / 2));
    }
}

// Only the first show sets the defaults: a window restored from the taskbar,
// uncovered by "show desktop" or shown again keeps what the operator typed.
void TfrmMain::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Later shows keep the place, the size and everything typed into the fields.
    if (shown_) return;
    shown_ = true;
    if (isWindow()) {
        PlaceOnDesktop();
        // The window system may add its frame only once the window is mapped;
        // a size given in the meantime stays.
        QTimer::singleShot(0, this, [this, placed = size()] {
            // `placed` is the size right after the first placement, so a size the operator or
            // window system set in the meantime is left alone.
            if (size() == placed) PlaceOnDesktop();
        });
    }
    // FormShow runs after placement and, because of shown_, only on the first show.
    FormShow();
}

void TfrmMain::closeEvent(QCloseEvent* event) {
    if (RunInProgress()) {
        // Closing during a run is a Cancel; the run closes the window when it ends.
        closeRequested_ = true;
        // frmProcess can be null here; the run itself checks bCancel and closes the window once
        // closeRequested_ is set.
        if (frmProcess != nullptr) frmProcess->bCancel = true;
        event->ignore();
        return;
    }
    FormClose();
    event->accept();
}

// Only releases on the two Windows-security boxes are taken; inMouseUp_ lets the resent copy
// through to the box.
bool TfrmMain::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseButtonRelease &&
        (watched == chkWinSec01 || watched == chkWinSec02) && !inMouseUp_) {
        // The box toggles on the release; the handler sees the new state.
        auto* box = static_cast<QCheckBox*>(watched);
        // Judged before the box gets the event: a release outside the box does not toggle it, and
        // then no handler runs.
        bool over = box->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint());
        inMouseUp_ = true;
        // sendEvent passes through this filter again, which inMouseUp_ lets by, so the box toggles
        // before the handler reads it.
        QCoreApplication::sendEvent(box, event);
        inMouseUp_ = false;
        if (over) {
            if (box == chkWinSec01)
                chkWinSec01MouseUp();
            else
                chkWinSec02MouseUp();
        }
        // The original release is eaten, so the box does not receive it a second time.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

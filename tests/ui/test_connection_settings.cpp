// The settings of both databases: the modes, the integrated-security rule and
// the browse buttons, driven as the operator drives them.
#include <fstream>
#include <string>
#include <vector>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include "ui/OpenDialog.h"
#include "ui/TfrmMain.h"

namespace {

// Sky blue marks a locked edit. State compares the Base colour with it and with the application's
// default for a line edit, and reports any other colour as '?'.
const QColor kSkyBlue(166, 202, 240);

// Each test gets a fresh main window.
struct ConnectionSettingsTest : ::testing::Test {
    TfrmMain window;

    void SetUp() override {
        window.show();
        // Visibility, focus and mouse clicks are checked on a shown window, so the test stops if
        // the window is never exposed.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    }

    // One edit as three letters: shown (V) or hidden (h), editable (E) or
    // read-only (R), window colour (w) or sky blue (s).
    std::string State(QLineEdit* edit) {
        std::string state;
        // isVisibleTo asks whether the edit would show when the window does, so an edit inside a
        // hidden group reads 'h'.
        state += edit->isVisibleTo(&window) ? 'V' : 'h';
        state += edit->isReadOnly() ? 'R' : 'E';
        QColor base = edit->palette().color(QPalette::Base);
        // Example: a hidden, read-only, sky-blue edit reads "hRs"; a shown, editable edit with the
        // default Base colour reads "VEw".
        state += base == kSkyBlue ? 's' : base == QApplication::palette(edit).color(QPalette::Base) ? 'w' : '?';
        return state;
    }

    // A side's edits in the order: Access path, Access password, server, user,
    // password, database; then the browse button and the two options.
    std::string Side(int side) {
        // Side 1 is the source; any other value means the destination.
        bool source = side == 1;
        std::string state;
        const std::vector<QLineEdit*> edits =
            source ? std::vector<QLineEdit*>{window.edAccessPath01, window.edAccessPassword01,
                                             window.edSQLIP01, window.edSQLID01,
                                             window.edSQLPassword01, window.edSQLDatabase01}
                   : std::vector<QLineEdit*>{window.edAccessPath02, window.edAccessPassword02,
                                             window.edSQLIP02, window.edSQLID02,
                                             window.edSQLPassword02, window.edSQLDatabase02};
        // Each edit adds three letters and a space, so a whole side reads like kAccessMode: six
        // triples, then the button, then the mode.
        for (QLineEdit* edit : edits)
            state += State(edit) + " ";
        state += (source ? window.btnOpenAccess01 : window.btnOpenAccess02)->isEnabled() ? "browse " : "-- ";
        // Only the Access radio is read, so a side whose Access radio is unchecked is reported as
        // SQL.
        state += (source ? window.rbutAccess01 : window.rbutAccess02)->isChecked() ? "Access" : "SQL";
        return state;
    }

    // Clicks 8 pixels in from the left at mid height, so the box toggles through real mouse
    // events. The cases tell this apart from a setChecked call.
    void ReleaseMouseOver(QCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(8, box->height() / 2));
    }
};

// The startup state of either side: the Access edits are shown and editable, the four SQL edits
// are hidden, read-only and sky blue, and browse is enabled.
constexpr const char* kAccessMode = "VEw VEw hRs hRs hRs hRs browse Access";

TEST_F(ConnectionSettingsTest, StartsInAccessModeWithIntegratedSecurity) {
    EXPECT_EQ(Side(1), kAccessMode);
    EXPECT_EQ(Side(2), kAccessMode);
    EXPECT_TRUE(window.chkWinSec01->isChecked());
    EXPECT_TRUE(window.chkWinSec02->isChecked());
    EXPECT_FALSE(window.rbutMSQL01->isVisibleTo(&window));   // the source is always a file
    EXPECT_TRUE(window.rbutMSQL02->isVisibleTo(&window));
}

TEST_F(ConnectionSettingsTest, ModesAndTheIntegratedSecurityRule) {
    // Each case starts from the state the loop restores, runs act, then compares both sides. focus
    // points to a TfrmMain member, so it is looked up on this fixture's window.
    struct Case {
        const char* name;
        std::function<void(ConnectionSettingsTest&)> act;
        std::string source;
        std::string destination;
        QLineEdit* TfrmMain::*focus;   // nullptr: the focus does not matter
        bool focused;                  // whether that edit has it
    } cases[] = {
        {"SQL Server for the destination, integrated security",
         [](ConnectionSettingsTest& t) { QTest::mouseClick(t.window.rbutMSQL02, Qt::LeftButton); },
         // the source's hidden SQL edits follow the rule too, nothing else of them
         "VEw VEw hRs hRs hRs hEw browse Access", "hRs hRs VEw VRs VRs VEw -- SQL", nullptr, false},
        {"integrated security unticked by mouse",
         [](ConnectionSettingsTest& t) {
             QTest::mouseClick(t.window.rbutMSQL02, Qt::LeftButton);
             // Unticking by mouse opens the user and password edits and gives the user edit focus.
             t.ReleaseMouseOver(t.window.chkWinSec02);
         },
         "VEw VEw hRs hRs hRs hEw browse Access", "hRs hRs VEw VEw VEw VEw -- SQL",
         &TfrmMain::edSQLID02, true},
        {"integrated security ticked again by mouse",
         [](ConnectionSettingsTest& t) {
             QTest::mouseClick(t.window.rbutMSQL02, Qt::LeftButton);
             t.ReleaseMouseOver(t.window.chkWinSec02);
             // A second click ticks the box again, and the user and password edits go back to
             // read-only sky blue.
             t.ReleaseMouseOver(t.window.chkWinSec02);
         },
         "VEw VEw hRs hRs hRs hEw browse Access", "hRs hRs VEw VRs VRs VEw -- SQL", nullptr, false},
        {"check box changed without the mouse: edits stay",
         [](ConnectionSettingsTest& t) {
             QTest::mouseClick(t.window.rbutMSQL02, Qt::LeftButton);
             // setChecked alone does not reapply the rule. The edits keep their
             // integrated-security state even though the box is now clear.
             t.window.chkWinSec02->setChecked(false);
         },
         "VEw VEw hRs hRs hRs hEw browse Access", "hRs hRs VEw VRs VRs VEw -- SQL", nullptr, false},
        {"SQL Server again after the box changed without the mouse",
         [](ConnectionSettingsTest& t) {
             QTest::mouseClick(t.window.rbutMSQL02, Qt::LeftButton);
             t.window.chkWinSec02->setChecked(false);
             // A second click on the SQL radio, already checked, applies the rule for the cleared
             // box. The edits open and take focus as they do after an untick by mouse.
             QTest::mouseClick(t.window.rbutMSQL02, Qt::LeftButton);
         },
         "VEw VEw hRs hRs hRs hEw browse Access", "hRs hRs VEw VEw VEw VEw -- SQL",
         &TfrmMain::edSQLID02, true},
        {"back to Access for the destination",
         [](ConnectionSettingsTest& t) {
             QTest::mouseClick(t.window.rbutMSQL02, Qt::LeftButton);
             t.ReleaseMouseOver(t.window.chkWinSec02);
             // Going back to Access restores the destination's startup state, even after the
             // untick.
             QTest::mouseClick(t.window.rbutAccess02, Qt::LeftButton);
         },
         "VEw VEw hRs hRs hRs hEw browse Access", kAccessMode, nullptr, false},
        {"source rule without integrated security: no focus into a hidden edit",
         [](ConnectionSettingsTest& t) {
             // The source box is cleared while the source is in Access mode. Its hidden user and
             // password edits open, but focus must not move into them.
             t.window.chkWinSec01->setChecked(false);
             QTest::mouseClick(t.window.rbutMSQL02, Qt::LeftButton);
         },
         "VEw VEw hRs hEw hEw hEw browse Access", "hRs hRs VEw VRs VRs VEw -- SQL",
         &TfrmMain::edSQLID01, false},
        {"SQL Server for the source, which works though its option is hidden",
         [](ConnectionSettingsTest& t) { t.window.rbutMSQL01Click(); },
         // the destination's hidden database edit follows the rule
         "hRs hRs VEw VRs VRs VEw -- SQL", "VEw VEw hRs hRs hRs hEw browse Access", nullptr, false},
    };
    // Before each case both boxes are ticked and both sides are set back to Access by calling the
    // handlers directly. The window is then activated again, because an earlier case may have
    // moved focus.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window.chkWinSec01->setChecked(true);
        window.chkWinSec02->setChecked(true);
        window.rbutAccess02Click();
        window.rbutAccess01Click();
        window.activateWindow();
        // The focus checks need the window to be active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

        c.act(*this);
        EXPECT_EQ(Side(1), c.source);
        EXPECT_EQ(Side(2), c.destination);
        if (c.focus != nullptr) {
            // window.*c.focus reads the member on this window; the check covers both the presence
            // and the absence of focus.
            EXPECT_EQ(window.focusWidget() == window.*c.focus, c.focused);
        }
    }
}

TEST_F(ConnectionSettingsTest, HiddenSettingsKeepTheirTexts) {
    // Texts typed in one mode stay when the edits are hidden by switching away and back.
    QTest::mouseClick(window.rbutMSQL02, Qt::LeftButton);
    window.edSQLIP02->setText("db.example");
    window.edSQLDatabase02->setText("Site2");
    QTest::mouseClick(window.rbutAccess02, Qt::LeftButton);
    window.edAccessPath02->setText("/data/new.mdb");
    QTest::mouseClick(window.rbutMSQL02, Qt::LeftButton);

    EXPECT_EQ(window.edSQLIP02->text(), "db.example");
    EXPECT_EQ(window.edSQLDatabase02->text(), "Site2");
    EXPECT_EQ(window.edAccessPath02->text(), "/data/new.mdb");
}

// Stands in for the dialog: records how it would open and answers as told.
struct DialogStub {
    // Filled in by the hook each time the dialog would open: the folder and file it was given, and
    // how often it opened.
    std::string initialDir;
    std::string fileName;
    int shown = 0;
    std::string answer;   // "" cancels

    DialogStub() {
        // The hook captures this, so the stub must stay alive across the click; the destructor
        // removes the hook so no later dialog calls into a destroyed stub.
        OpenDialog::SetHook([this](OpenDialog& dialog) {
            ++shown;
            initialDir = dialog.InitialDir;
            fileName = dialog.FileName;
            // An empty answer reports a cancel and leaves FileName as the window set it; any other
            // answer replaces FileName and confirms.
            if (answer.empty()) return false;
            dialog.FileName = answer;
            return true;
        });
    }
    ~DialogStub() { OpenDialog::SetHook({}); }
};

// Creates or overwrites a one-byte file; the temporary stream closes at the end of the statement.
void Touch(const QString& path) { std::ofstream(path.toStdString()) << "x"; }

TEST_F(ConnectionSettingsTest, BrowseStartsAtTheFileTheDefaultOrDriveC) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const std::string dir = folder.path().toStdString() + "/";
    Touch(folder.filePath("old.mdb"));
    // On this platform a backslash is an ordinary file-name character, so this creates a single
    // file named with the backslash inside the folder.
    Touch(folder.filePath("back\\slash.mdb"));
    // The Windows default paths, as file names in the current folder.
    QString previous = QDir::currentPath();
    QTemporaryDir current;
    // The default paths are relative names, so an empty temporary current folder decides whether
    // they exist; the previous folder is restored at the end.
    ASSERT_TRUE(QDir::setCurrent(current.path()));
    // The whole Windows path becomes one file name, so the default file counts as existing.
    Touch("C:\\Program Files\\MARDON-4C\\MARDON.mdb");

    // The cases show these rules. An existing path opens at its folder part, up to the last slash
    // or backslash, with the path as the file. A path that exists only after trimming counts as
    // missing. A missing or empty path uses the default file when it exists; otherwise it keeps
    // the earlier folder and gets a fixed file name. The path edit changes only on a confirmed
    // answer.
    struct Case {
        const char* name;
        int side;
        std::string path;
        std::string answer;
        std::string initialDir;   // "=": as it was before the browse
        std::string fileName;
        std::string pathAfter;
    } cases[] = {
        {"existing file, confirmed", 1, dir + "old.mdb", dir + "new.mdb", dir, dir + "old.mdb",
         dir + "new.mdb"},
        {"existing file, cancelled", 2, dir + "old.mdb", "", dir, dir + "old.mdb", dir + "old.mdb"},
        {"folder part up to a backslash", 1, dir + "back\\slash.mdb", "", dir + "back\\",
         dir + "back\\slash.mdb", dir + "back\\slash.mdb"},
        {"exists only after trimming", 1, " " + dir + "old.mdb ", "", "=", "C:\\Lodex5.mdb",
         " " + dir + "old.mdb "},
        {"missing, no default file", 1, dir + "gone.mdb", "", "=", "C:\\Lodex5.mdb",
         dir + "gone.mdb"},
        {"missing, default file exists", 2, dir + "gone.mdb", "", "C:\\Program Files\\MARDON-4C\\",
         "C:\\Program Files\\MARDON-4C\\MARDON.mdb", dir + "gone.mdb"},
        {"empty path, default confirmed", 2, "", "C:\\Program Files\\MARDON-4C\\MARDON.mdb",
         "C:\\Program Files\\MARDON-4C\\", "C:\\Program Files\\MARDON-4C\\MARDON.mdb",
         "C:\\Program Files\\MARDON-4C\\MARDON.mdb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QLineEdit* path = c.side == 1 ? window.edAccessPath01 : window.edAccessPath02;
        OpenDialog* dialog = (c.side == 1 ? window.opdAccess01 : window.opdAccess02).get();
        path->setText(QString::fromStdString(c.path));
        // A known earlier folder, so the "=" cases can show that InitialDir was left alone.
        dialog->InitialDir = "/earlier/browse/";
        // A new stub for each case resets shown to zero; its destructor at the end of the
        // iteration removes the hook.
        DialogStub stub;
        stub.answer = c.answer;

        QTest::mouseClick(c.side == 1 ? window.btnOpenAccess01 : window.btnOpenAccess02,
                          Qt::LeftButton);

        EXPECT_EQ(stub.shown, 1);
        EXPECT_EQ(stub.initialDir, c.initialDir == "=" ? "/earlier/browse/" : c.initialDir);
        EXPECT_EQ(stub.fileName, c.fileName);
        EXPECT_EQ(path->text().toStdString(), c.pathAfter);
    }
    // Restores the working folder so later tests resolve relative paths as before.
    QDir::setCurrent(previous);
}

TEST(OpenDialog, ShowsTheAccessFilterAndReturnsTheChosenFile) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    Touch(folder.filePath("Site.mdb"));

    OpenDialog dialog(nullptr);
    // The filter is a "label|pattern" pair; the shown dialog lists only the label.
    dialog.Filter = "Access File (*.mdb)|*.mdb";
    dialog.InitialDir = "C:\\Lodex5.mdb";   // not a folder here: the dialog starts where it would
    dialog.FileName = folder.filePath("Site.mdb").toStdString();

    QStringList filters;
    QString selected;
    auto answer = [&](bool accept) {
        // Execute blocks in the modal dialog's own event loop, so the answer is queued on a zero
        // timer and runs inside that loop.
        QTimer::singleShot(0, [&, accept] {
            auto* shown = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // When no file dialog is active, the timer does nothing and the filter and selection
            // checks fail.
            if (shown == nullptr) return;
            filters = shown->nameFilters();
            selected = shown->selectedFiles().value(0);
            // accept and reject are slots, so they are called by name through the meta-object
            // system.
            QMetaObject::invokeMethod(shown, accept ? "accept" : "reject");
        });
    };

    answer(false);
    // A reject returns false and keeps FileName. The preselected file shows the dialog started
    // from FileName, even though InitialDir is not a folder.
    EXPECT_FALSE(dialog.Execute());
    EXPECT_EQ(filters, QStringList{"Access File (*.mdb)"});
    EXPECT_EQ(selected, folder.filePath("Site.mdb"));
    EXPECT_EQ(dialog.FileName, folder.filePath("Site.mdb").toStdString());

    answer(true);
    // An accept returns true and stores the selected file, here the one preselected from FileName.
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.FileName, folder.filePath("Site.mdb").toStdString());
}

}  // namespace

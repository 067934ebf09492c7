// The connection test as the operator runs it: settings typed into the
// window, the test button clicked, the box read from the recorder.
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <sys/fsuid.h>
#include <sys/types.h>

#include <QCheckBox>
#include <QDir>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "db/ConnectionStrings.h"
#include "tests/support/Fixtures.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/SharedTestData.h"
#include "ui/LangText.h"
#include "ui/Panel.h"
#include "ui/TfrmMain.h"

namespace {

namespace fs = std::filesystem;

// Folder of the shared sample files; the tests that need it skip, or leave out their sample case,
// when the samples are absent.
const std::string kJetDir = JetSamplesFolder();

// Writes a plain text file, for cases where a path must exist but not be a database.
void MakeTextFile(const std::string& path) {
    std::ofstream(path) << "this is not a database\n";
}

// What the operator reads in each language.
struct Texts {
    const char* connectOK;
    const char* systemMessage;
    const char* connectError;
};
// Indexed by language as SetLanguage's buttons are: 0 the English button, 1 the BIG5 button, 2 the
// GB button.
const Texts kTexts[3] = {
    {"DataBase Connect OK!!", "System Message", "DataBase Connect Error!!"},
    {"資料庫連線正確!!", "系統訊息", "資料庫連線錯誤!!"},
    {"资料库连线正确!", "系统讯息", "资料库连线错误!!"},
};

// Records each change of the enabled state of the settings and the button bar.
class EnabledWatcher : public QObject {
public:
    // Per watched widget, its enabled state after each EnabledChange, in order; ClickTest clears
    // it, so a test reads only the changes of one click.
    std::map<QObject*, std::vector<bool>> changes;
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::EnabledChange)
            changes[watched].push_back(static_cast<QWidget*>(watched)->isEnabled());
        // Returning false lets every event go on to the widget.
        return false;
    }
};

// Each test gets a fresh temporary folder with an SQLite source, an SQLite destination in a
// subfolder and a template path beside it that is not created; the two DepartmentData tables
// differ in their column names.
struct ConnectionTest : ::testing::Test {
    QTemporaryDir dir;
    std::string sourcePath;
    std::string destinationDir;
    std::string destinationPath;
    std::string templatePath;
    TfrmMain window;
    MessageBoxRecorder boxes;
    EnabledWatcher watcher;

    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        sourcePath = dir.filePath("Lodex5.mdb").toStdString();
        destinationDir = dir.filePath("mardon").toStdString();
        fs::create_directory(destinationDir);
        destinationPath = destinationDir + "/MARDON.mdb";
        templatePath = destinationDir + "/DEDuruvi.mdb";
        fixtures::ExecSql(sourcePath, "CREATE TABLE DepartmentData (DepartmentNo INT, Name TEXT);");
        fixtures::ExecSql(destinationPath, "CREATE TABLE DepartmentData (DeptNo INT, Name TEXT);");

        window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
        window.edAccessPath01->setText(QString::fromStdString(sourcePath));
        window.edAccessPath02->setText(QString::fromStdString(destinationPath));
        // The filter goes in last, so the enabled changes from showing the window and typing the
        // paths are not recorded.
        for (QWidget* w : Watched()) w->installEventFilter(&watcher);
    }

    void TearDown() override {
        // LangIndex outlives the window, and the tests that set no language expect index 1, so a
        // test that changed it clicks it back.
        if (LangIndex != 1) QTest::mouseClick(window.btnBIG5, Qt::LeftButton);
    }

    // The two settings group boxes and the button panel, which the connection test must disable
    // while it runs.
    std::vector<QWidget*> Watched() { return {window.gbVelk4c, window.gbMardon, window.pnlFunc}; }

    void SetLanguage(int language) {
        QPushButton* buttons[] = {window.btnEng, window.btnBIG5, window.btnGB};
        QTest::mouseClick(buttons[language], Qt::LeftButton);
        // The click must switch LangIndex at once; the same index selects the expected texts in
        // kTexts.
        ASSERT_EQ(LangIndex, language);
    }

    void ClickTest() {
        boxes.boxes.clear();
        watcher.changes.clear();
        // The checks after this call read its results directly, so the whole connection test runs
        // within the click.
        QTest::mouseClick(window.btnTestMSSQL, Qt::LeftButton);
    }

    // The box that the test showed: exactly one.
    RecordedBox OnlyBox() {
        EXPECT_EQ(boxes.boxes.size(), 1u);
        // With no box an empty RecordedBox is returned, so the field checks fail instead of
        // reading past the list.
        return boxes.boxes.empty() ? RecordedBox{} : boxes.boxes.front();
    }

    // Disabled while the test ran, enabled again after it.
    void ExpectSettingsDisabledThenEnabled() {
        for (QWidget* w : Watched()) {
            // Exactly one disable and one enable: none is left disabled and none is toggled twice.
            EXPECT_EQ(watcher.changes[w], (std::vector<bool>{false, true})) << qPrintable(w->objectName());
            EXPECT_TRUE(w->isEnabled());
        }
    }

    // The three connections in order: source, destination and template.
    void ExpectConnected(bool source, bool destination, bool templ) {
        EXPECT_EQ(window.adoSource.Connected(), source);
        EXPECT_EQ(window.adoDestination1.Connected(), destination);
        EXPECT_EQ(window.adoDestination2.Connected(), templ);
    }

    void ExpectSuccessBox(int language) {
        RecordedBox box = OnlyBox();
        EXPECT_EQ(box.text, QString::fromUtf8(kTexts[language].connectOK));
        EXPECT_EQ(box.title, QString::fromUtf8(kTexts[language].systemMessage));
        EXPECT_EQ(box.flags, 0);
        // A success also sets bConnectOK.
        EXPECT_TRUE(window.bConnectOK);
    }

    // The spec's line first; below it the reason, when `reason` is given.
    void ExpectErrorBox(const char* side, int language, const char* reason = nullptr) {
        RecordedBox box = OnlyBox();
        const QStringList parts = box.text.split(QStringLiteral("\n\n"));
        // The first part is the side name, one space and the error line of the chosen language.
        EXPECT_EQ(parts.front(), QString(side) + " " + QString::fromUtf8(kTexts[language].connectError));
        ASSERT_EQ(parts.size(), 2) << box.text.toStdString();
        if (reason != nullptr) {
            EXPECT_EQ(parts.back().toStdString(), reason);
        }
        // The title stays in English in every language, and after any error all three connections
        // are closed.
        EXPECT_EQ(box.title, "Wrong Message");
        EXPECT_EQ(box.flags, 0x10);
        EXPECT_FALSE(window.bConnectOK);
        ExpectConnected(false, false, false);
    }
};

TEST_F(ConnectionTest, SucceedsInEachLanguageAndMovesTheTableListToItsFirstRow) {
    for (int language : {0, 1, 2}) {
        SCOPED_TRACE(language);
        SetLanguage(language);
        // The table list is moved off its first row before each click, so a RecNo of 0 afterwards
        // shows the test moved it.
        window.cdsTable.MoveTo(5);
        ClickTest();
        ExpectSuccessBox(language);
        ExpectSettingsDisabledThenEnabled();
        // No template file exists, so the template connection stays closed and strDestination2
        // stays empty.
        ExpectConnected(true, true, false);
        EXPECT_EQ(window.cdsTable.RecNo(), 0);
        // Both strings are built from the typed paths with an empty password.
        EXPECT_EQ(window.strSource, db::AccessConnectionString(sourcePath, ""));
        EXPECT_EQ(window.strDestination1, db::AccessConnectionString(destinationPath, ""));
        EXPECT_EQ(window.strDestination2, "");
        // bShowConnectMsg stays set, as it must for the button's own test to show the success box.
        EXPECT_TRUE(window.bShowConnectMsg);
    }
}

TEST_F(ConnectionTest, SettingsAreTrimmedAndAPasswordOnAnSqliteFileIsIgnored) {
    // Blanks and tabs around the paths and the password are trimmed before the strings are built.
    window.edAccessPath01->setText(QString::fromStdString(" \t" + sourcePath + "  "));
    window.edAccessPassword01->setText(" pw\t");
    window.edAccessPath02->setText(QString::fromStdString(destinationPath + " "));
    ClickTest();
    ExpectSuccessBox(1);
    // The trimmed password goes into the source string, yet the SQLite file still opens; the empty
    // destination password gives an empty key.
    EXPECT_EQ(window.strSource, db::AccessConnectionString(sourcePath, "pw"));
    EXPECT_EQ(window.strDestination1, db::AccessConnectionString(destinationPath, ""));
}

TEST_F(ConnectionTest, AJetSourceWithAnSqliteDestinationSucceeds) {
    SKIP_WITHOUT_JET_SAMPLES();
    // Only the source changes; the destination stays the fixture's SQLite file.
    window.edAccessPath01->setText(QString::fromStdString(kJetDir + "/nwind-jet3.mdb"));
    ClickTest();
    ExpectSuccessBox(1);
    ExpectConnected(true, true, false);
}

TEST_F(ConnectionTest, AFailedSourceEndsTheTestBeforeTemplateAndDestination) {
    // notes.mdb exists but holds text, so it fails as a non-database rather than as a missing
    // file.
    MakeTextFile(dir.filePath("notes.mdb").toStdString());
    struct Case {
        int language;
        std::string path;
        const char* reason;
    } cases[] = {
        {0, dir.filePath("missing.mdb").toStdString(), "Old database (VELK4C): no such file"},
        {1, "", "舊資料庫（VELK4C）：未指定檔案"},
        {2, dir.filePath("notes.mdb").toStdString(), "旧资料库（VELK4C）：档案不是资料库"},
    };
    // A template exists, so a test that went on past the source would open it.
    fixtures::ExecSql(templatePath, "CREATE TABLE T (A INT);");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        SetLanguage(c.language);
        window.edAccessPath01->setText(QString::fromStdString(c.path));
        // Marks on the destination fields show that a failed source leaves them unwritten.
        window.strDestination1 = "untouched";
        window.strDestination2 = "untouched";
        window.adoDestination1.ConnectionString = "untouched";
        ClickTest();
        ExpectErrorBox("VELK4C", c.language, c.reason);
        ExpectSettingsDisabledThenEnabled();
        // The source string is built even from an empty path.
        EXPECT_EQ(window.strSource, db::AccessConnectionString(c.path, ""));
        EXPECT_EQ(window.strDestination1, "untouched");
        EXPECT_EQ(window.strDestination2, "untouched");
        EXPECT_EQ(window.adoDestination1.ConnectionString, "untouched");
    }
}

// An old database that takes a password: a wrong one is said as such.
TEST_F(ConnectionTest, AWrongPasswordIsNamedAsTheReason) {
    SKIP_WITHOUT_JET_SAMPLES();
    // The sample is read whole and changed in memory; only the changed copy in the temporary
    // folder is opened, so the shared sample stays as it is.
    std::ifstream in(kJetDir + "/DateTest-jet4.mdb", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The password "secret" in the header, as Jet 4 keeps it (UTF-16 under its mask).
    const std::string plain("s\0e\0c\0r\0e\0t\0", 12);
    for (size_t i = 0; i < plain.size(); ++i) bytes[0x42 + i] ^= plain[i];
    const std::string locked = dir.filePath("locked.mdb").toStdString();
    std::ofstream(locked, std::ios::binary) << bytes;

    window.edAccessPath01->setText(QString::fromStdString(locked));
    // A password that differs only in case is refused with the wrong-password reason, and the
    // exact one then opens the file.
    window.edAccessPassword01->setText("Secret");
    ClickTest();
    ExpectErrorBox("VELK4C", 1, "舊資料庫（VELK4C）：密碼錯誤");
    window.edAccessPassword01->setText("secret");
    ClickTest();
    ExpectSuccessBox(1);
}

TEST_F(ConnectionTest, AFailedDestinationClosesTheSourceAgain) {
    MakeTextFile(dir.filePath("notes.mdb").toStdString());
    // A template exists, yet no case gets past the destination to open it.
    fixtures::ExecSql(templatePath, "CREATE TABLE T (A INT);");
    struct Case {
        int language;
        std::string path;
        const char* reason;
    } cases[] = {
        {0, dir.filePath("missing.mdb").toStdString(), "New database (MARDON-4C): no such file"},
        // a Jet file cannot be written
        {1, kJetDir + "/DateTest-jet4.mdb", "新資料庫（MARDON-4C）：此類檔案只能讀取，無法寫入"},
        {2, dir.filePath("notes.mdb").toStdString(), "新资料库（MARDON-4C）：档案不是资料库"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        // A checkout without the shared Jet samples has no Jet file to offer.
        if (c.path.rfind(kJetDir, 0) == 0 && !HaveJetSamples()) continue;
        SetLanguage(c.language);
        window.edAccessPath02->setText(QString::fromStdString(c.path));
        ClickTest();
        // ExpectErrorBox also checks that the source, opened before the destination, is closed
        // again.
        ExpectErrorBox("Mardon4C", c.language, c.reason);
        ExpectSettingsDisabledThenEnabled();
        // strDestination1 holds the string of the failed path.
        EXPECT_EQ(window.strDestination1, db::AccessConnectionString(c.path, ""));
    }
}

TEST_F(ConnectionTest, TheTemplateIsOptionalAndNeverReported) {
    SKIP_WITHOUT_JET_SAMPLES();
    const std::string templateString = db::TemplateConnectionString(templatePath);
    // Each case makes a different thing at the template path: opened says whether the template
    // connection ends open, hasString whether strDestination2 holds the template string; every
    // case still ends in the plain success box.
    struct Case {
        const char* what;
        void (*make)(const std::string& path);
        bool opened;
        bool hasString;
    } cases[] = {
        {"no template", [](const std::string&) {}, false, false},
        {"an SQLite template",
         [](const std::string& p) { fixtures::ExecSql(p, "CREATE TABLE DoorUnit (DoorNo INT);"); },
         true, true},
        {"a Jet template",
         [](const std::string& p) { fs::copy_file(kJetDir + "/DateTest-jet4.mdb", p); }, true,
         true},
        {"a file that is not a database", [](const std::string& p) { MakeTextFile(p); }, false,
         true},
        {"a folder of that name", [](const std::string& p) { fs::create_directory(p); }, false,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all also clears a folder left at the path, so each case starts with nothing
        // there.
        fs::remove_all(templatePath);
        c.make(templatePath);
        ClickTest();
        ExpectSuccessBox(1);
        ExpectConnected(true, true, c.opened);
        // A file that exists gets the template string even when it fails to open; a folder or
        // nothing leaves it empty.
        EXPECT_EQ(window.strDestination2, c.hasString ? templateString : "");
    }
}

// The old database's own file, however its path is spelled, is refused as
// the new database and as the template: nothing of it is opened for writing.
TEST_F(ConnectionTest, TheOldDatabaseIsRefusedAsTheNewDatabaseAndAsTheTemplate) {
    // A symlink to the source inside the destination folder, and a path that reaches the source
    // through "..", since destinationDir is a subfolder of the source's folder.
    const std::string link = destinationDir + "/old-link.mdb";
    fs::create_symlink(sourcePath, link);
    const std::string otherSpelling = destinationDir + "/../" + fs::path(sourcePath).filename().string();
    auto bytes = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    };
    // The source's bytes before any click, compared after each case.
    const std::string before = bytes(sourcePath);
    const char* const isOld = "新資料庫（MARDON-4C）：所選的檔案就是舊資料庫本身";
    struct Case {
        const char* what;
        std::string destination;
        bool templateIsTheOldDatabase;
        const char* reason;
    } cases[] = {
        {"the same path", sourcePath, false, isOld},
        {"a link to it", link, false, isOld},
        {"another spelling", otherSpelling, false, isOld},
        {"the template beside the new database", destinationPath, true,
         "新資料庫（MARDON-4C）：同一資料夾中的範本（DEDuruvi.mdb）就是舊資料庫本身"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove(templatePath);
        // In the last case the destination is valid, but the template beside it is a link to the
        // source.
        if (c.templateIsTheOldDatabase) fs::create_symlink(sourcePath, templatePath);
        window.edAccessPath02->setText(QString::fromStdString(c.destination));
        ClickTest();
        ExpectErrorBox("Mardon4C", 1, c.reason);
        EXPECT_EQ(bytes(sourcePath), before);
        // No WAL file or rollback journal beside the source: it was never opened for writing.
        EXPECT_FALSE(fs::exists(sourcePath + "-wal"));
        EXPECT_FALSE(fs::exists(sourcePath + "-journal"));
    }
    // A copy of it is another file.
    fs::remove(templatePath);
    const std::string copy = destinationDir + "/copy.mdb";
    // A copy has the same bytes but is another file, so it is accepted as the new database.
    fs::copy_file(sourcePath, copy);
    window.edAccessPath02->setText(QString::fromStdString(copy));
    ClickTest();
    ExpectSuccessBox(1);
}

TEST_F(ConnectionTest, ADestinationPathWithoutFolderLooksForTheTemplateInTheCurrentFolder) {
    // The current folder is changed for the click and restored before any check, so a failing
    // check cannot leave later tests in the temporary folder.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(QString::fromStdString(destinationDir)));
    fixtures::ExecSql(templatePath, "CREATE TABLE T (A INT);");
    window.edAccessPath02->setText("MARDON.mdb");
    ClickTest();
    QDir::setCurrent(previous);
    ExpectSuccessBox(1);
    // The template string keeps the bare file name, without a folder.
    EXPECT_EQ(window.strDestination2, db::TemplateConnectionString("DEDuruvi.mdb"));
    ExpectConnected(true, true, true);
}

TEST_F(ConnectionTest, ASqlServerDestinationStillLooksBesideTheHiddenAccessPath) {
    fixtures::ExecSql(templatePath, "CREATE TABLE T (A INT);");
    // Switching the destination to server mode hides the access path but keeps its text.
    QTest::mouseClick(window.rbutMSQL02, Qt::LeftButton, {}, QPoint(5, 8));
    ASSERT_TRUE(window.rbutMSQL02->isChecked());
    // Integrated security is checked by default, so the login and password typed below are left
    // out.
    ASSERT_TRUE(window.chkWinSec02->isChecked());
    // The surrounding blanks are trimmed, as the expected Data Source shows.
    window.edSQLIP02->setText(" 127.0.0.1,1 ");   // nothing listens on port 1
    window.edSQLID02->setText("sa");
    window.edSQLPassword02->setText("secret");
    window.edSQLDatabase02->setText(" MARDON ");
    ClickTest();
    ExpectErrorBox("Mardon4C", 1);
    // The template string is still built from the hidden access path of the destination.
    EXPECT_EQ(window.strDestination2, db::TemplateConnectionString(templatePath));
    // The probe string of integrated security: no login, no password.
    EXPECT_EQ(window.strDestination1,
              "Provider=SQLOLEDB.1;Integrated Security=SSPI;Persist Security Info=False;"
              "Initial Catalog=master;Data Source=127.0.0.1,1");
}

TEST_F(ConnectionTest, TheRunsOwnTestShowsErrorsButNoSuccessBox) {
    // With bShowConnectMsg false a successful test shows no box, yet sets bConnectOK and sets the
    // flag again.
    window.bShowConnectMsg = false;
    ClickTest();
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_TRUE(window.bConnectOK);
    EXPECT_TRUE(window.bShowConnectMsg);

    window.bShowConnectMsg = false;
    window.edAccessPath01->setText("");
    ClickTest();
    // An error box shows even with the flag false.
    ExpectErrorBox("VELK4C", 1);
    EXPECT_FALSE(window.bShowConnectMsg);   // only the run sets it again
}

TEST_F(ConnectionTest, ASecondTestClosesWhatTheFirstLeftOpen) {
    fixtures::ExecSql(templatePath, "CREATE TABLE T (A INT);");
    ClickTest();
    ExpectSuccessBox(1);
    // The first click opens the template.
    ExpectConnected(true, true, true);

    fs::remove(templatePath);
    // The template file is gone, so the second click must close the template connection the first
    // one opened and clear its string.
    ClickTest();
    ExpectSuccessBox(1);
    ExpectConnected(true, true, false);
    EXPECT_EQ(window.strDestination2, "");

    window.edAccessPath01->setText(dir.filePath("missing.mdb"));
    ClickTest();
    // An error closes all three connections.
    ExpectErrorBox("VELK4C", 1);

    window.edAccessPath01->setText(QString::fromStdString(sourcePath));
    ClickTest();
    // A success after an error opens source and destination again, with no template.
    ExpectSuccessBox(1);
    ExpectConnected(true, true, false);
}

}  // namespace

namespace {

// File permission checks of this thread as an ordinary user while it lives,
// so that a folder's mode binds also when the tests run as root.
class OrdinaryUserFiles {
public:
    // setfsuid returns the previous file-system user id, which the destructor restores; only this
    // thread's permission checks change, not its other ids.
    OrdinaryUserFiles() : previous_(static_cast<uid_t>(setfsuid(kNobody))) {}
    ~OrdinaryUserFiles() { setfsuid(previous_); }
    // Copying is deleted so that the id is restored exactly once.
    OrdinaryUserFiles(const OrdinaryUserFiles&) = delete;
    OrdinaryUserFiles& operator=(const OrdinaryUserFiles&) = delete;

private:
    static constexpr uid_t kNobody = 65534;
    uid_t previous_;
};

// SQLite keeps its journal beside the file: a destination file that may be
// written in a folder that may not takes no write, and is a connection error
// as a read-only file is, not a run that fails row by row.
TEST_F(ConnectionTest, ADestinationInAFolderThatCannotBeWrittenIsAConnectionError) {
    const auto all = fs::perms::all;
    // The temporary root loses group and other write, the source becomes read-only, the
    // destination file stays readable and writable, and its folder may be read and entered but not
    // written.
    fs::permissions(dir.path().toStdString(), all & ~(fs::perms::group_write | fs::perms::others_write));
    fs::permissions(sourcePath, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    fs::permissions(destinationPath, all & ~(fs::perms::owner_exec | fs::perms::group_exec | fs::perms::others_exec));
    fs::permissions(destinationDir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read |
                                        fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec);
    {
        // The click runs as the ordinary user only inside this scope, so running as root does not
        // get past the modes; the id is restored when the scope ends.
        OrdinaryUserFiles asUser;
        ClickTest();
    }
    // The folder is made writable again before any check, so a failed check cannot leave the
    // temporary folder with a mode that blocks its removal.
    fs::permissions(destinationDir, all);
    ExpectErrorBox("Mardon4C", 1);

    // The same file in a folder that can be written connects.
    ClickTest();
    ExpectSuccessBox(1);
}

}  // namespace

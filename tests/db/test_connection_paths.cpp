// The connection test with Access paths that hold ";", quotes, blanks and CJK
// text: each connection opens the file the operator named, the template
// beside the destination included, never a file where the path would be cut.
#include <filesystem>
#include <string>
#include <vector>

#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "tests/support/Fixtures.h"
#include "tests/support/MessageBoxRecorder.h"
#include "ui/TfrmMain.h"

namespace {

std::vector<std::string> Tables(db::Connection& connection) {
    std::vector<std::string> names;
    connection.GetTableNames(names);
    return names;
}

TEST(ConnectionPaths, EachConnectionOpensTheFileTheOperatorNamed) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string root = dir.path().toStdString() + "/";
    const std::string source = root + "semi;colon/Lodex5.mdb";
    const std::string destinationFolder = root + "\xe4\xb8\xad\xe6\x96\x87 'd';e=\"f\"/";
    std::filesystem::create_directory(root + "semi;colon");
    std::filesystem::create_directory(destinationFolder);
    fixtures::ExecSql(source, "CREATE TABLE Source (A INT);");
    fixtures::ExecSql(root + "semi", "CREATE TABLE Decoy (A INT);");   // where ";" would cut the path
    fixtures::ExecSql(destinationFolder + "MARDON.mdb", "CREATE TABLE Destination (A INT);");
    fixtures::ExecSql(destinationFolder + "DEDuruvi.mdb", "CREATE TABLE Template (A INT);");

    TfrmMain window;
    MessageBoxRecorder boxes;
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.edAccessPath01->setText(QString::fromStdString(" " + source + " "));
    window.edAccessPath02->setText(QString::fromStdString(destinationFolder + "MARDON.mdb"));
    QTest::mouseClick(window.btnTestMSSQL, Qt::LeftButton);

    ASSERT_EQ(boxes.boxes.size(), 1u);
    EXPECT_EQ(boxes.boxes[0].flags, 0) << boxes.boxes[0].text.toStdString();   // the success box
    ASSERT_TRUE(window.bConnectOK);
    EXPECT_EQ(Tables(window.adoSource), std::vector<std::string>{"Source"});
    EXPECT_EQ(Tables(window.adoDestination1), std::vector<std::string>{"Destination"});
    ASSERT_TRUE(window.adoDestination2.Connected());
    EXPECT_EQ(Tables(window.adoDestination2), std::vector<std::string>{"Template"});
}

}  // namespace

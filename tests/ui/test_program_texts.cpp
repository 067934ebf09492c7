// The program's own texts: whole in every language, with the same blanks to
// fill, and tables named as the table list shows them.
#include <set>

#include <QCoreApplication>
#include <QRegularExpression>
#include <gtest/gtest.h>

#include "ui/LangText.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

namespace {

std::multiset<QString> Placeholders(const QString& text) {
    std::multiset<QString> found;
    auto it = QRegularExpression(QStringLiteral("%[0-9]")).globalMatch(text);
    while (it.hasNext()) found.insert(it.next().captured());
    return found;
}

TEST(ProgramTexts, EveryTextIsThereInEveryLanguageWithTheSameBlanks) {
    for (int id = 0; id < static_cast<int>(PT::Count); ++id) {
        const QString english = ProgramText(static_cast<PT>(id), 0);
        ASSERT_FALSE(english.isEmpty()) << id;
        for (int language : {1, 2}) {
            const QString text = ProgramText(static_cast<PT>(id), language);
            EXPECT_FALSE(text.isEmpty()) << id;
            EXPECT_FALSE(text.contains(QChar::ReplacementCharacter)) << id;
            EXPECT_EQ(Placeholders(text), Placeholders(english)) << english.toStdString();
        }
    }
}

TEST(ProgramTexts, TablesAreNamedByTheListsCaptionAndTheirName) {
    TfrmMain window;
    window.btnBIG5Click();
    EXPECT_EQ(TableTitle("HolderData"), QString::fromUtf8(u8"員工 (HolderData)"));
    EXPECT_EQ(TableTitle("IOData"), QString::fromUtf8(u8"進出資料 (IOData)"));
    EXPECT_EQ(TableTitle("DoorUnit"), QStringLiteral("DoorUnit"));   // not in the list
    EXPECT_EQ(ProgramText(PT::RowsNotConverted), QString::fromUtf8(u8"未轉換的資料："));
    window.btnGBClick();
    EXPECT_EQ(TableTitle("HolderData"), QString::fromUtf8(u8"员工 (HolderData)"));
    window.btnEngClick();
    EXPECT_EQ(TableTitle("HolderData"), QStringLiteral("HolderData"));
    EXPECT_EQ(TableTitle("IOData"), QStringLiteral("KVIOData (IOData)"));
    window.btnBIG5Click();
}

// Qt's own texts (the message box's details button, the file dialog) follow
// the language buttons.
TEST(ProgramTexts, QtsOwnDialogTextsFollowTheLanguageButtons) {
    auto details = [] { return QCoreApplication::translate("QMessageBox", "Show Details..."); };
    auto open = [] { return QCoreApplication::translate("QFileDialog", "&Open"); };
    TfrmMain window;
    window.btnEngClick();
    EXPECT_EQ(details(), QStringLiteral("Show Details..."));
    window.btnBIG5Click();
    const QString traditional = details();
    EXPECT_NE(traditional, QStringLiteral("Show Details..."));
    EXPECT_NE(open(), QStringLiteral("&Open"));
    window.btnGBClick();
    EXPECT_NE(details(), QStringLiteral("Show Details..."));
    EXPECT_NE(details(), traditional);
    window.btnEngClick();
    EXPECT_EQ(details(), QStringLiteral("Show Details..."));
    EXPECT_EQ(open(), QStringLiteral("&Open"));
    window.btnBIG5Click();
}

}  // namespace

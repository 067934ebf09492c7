// The program's own texts: whole in every language, with the same blanks to
// fill, and tables named as the table list shows them.
#include <set>
#include <utility>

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

// The simplified window speaks the words of its own captions (资料库, 资料表,
// 档案, 连线, 资料, 栏位, 伺服器, 登入 ...): the traditional window's words in
// simplified characters, never the other vocabulary's words for the same things.
TEST(ProgramTexts, SimplifiedTextsSpeakTheWordsOfTheWindowsCaptions) {
    const char* const otherWords[] = {
        u8"数据", u8"文件", u8"日志", u8"模板", u8"字段", u8"字符", u8"字节", u8"文本",
        u8"服务器", u8"登录", u8"用户", u8"账号", u8"默认", u8"窗口", u8"模块", u8"信息",
        u8"连接", u8"临时", u8"图标", u8"照片", u8"打开", u8"创建", u8"查找", u8"丢失",
    };
    // A traditional word, and the same word in the simplified window: as often in the one as in the other.
    const std::pair<const char*, const char*> sameWords[] = {
        {u8"資料", u8"资料"}, {u8"檔", u8"档"},     {u8"連線", u8"连线"}, {u8"欄位", u8"栏位"},
        {u8"程式", u8"程式"}, {u8"範本", u8"范本"}, {u8"筆", u8"笔"},     {u8"預設", u8"预设"},
    };
    for (int id = 0; id < static_cast<int>(PT::Count); ++id) {
        const QString traditional = ProgramText(static_cast<PT>(id), 1);
        const QString simplified = ProgramText(static_cast<PT>(id), 2);
        for (const char* word : otherWords)
            EXPECT_FALSE(simplified.contains(QString::fromUtf8(word))) << simplified.toStdString();
        for (const auto& [inTraditional, inSimplified] : sameWords)
            EXPECT_EQ(traditional.count(QString::fromUtf8(inTraditional)), simplified.count(QString::fromUtf8(inSimplified)))
                << traditional.toStdString() << " / " << simplified.toStdString();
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

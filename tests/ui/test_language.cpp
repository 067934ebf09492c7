// The language table's bytes, the font records, and switching languages in the window.
#include <string>
#include <vector>

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include "ui/LangText.h"
#include "ui/Panel.h"
#include "ui/TfrmMain.h"

namespace {

// Every row as the operator reads it: English as bytes, the Chinese columns
// as Unicode text (the Big5 and GB bytes must decode to exactly this).
// Rows 25 to 28 begin with ideographic spaces (U+3000).
struct ExpectedRow {
    const char* english;
    const char* big5;
    const char* gb;
};
// Rows are indexed like the rows of LangText. Decoding the Chinese columns must give exactly the
// UTF-8 text here.
const ExpectedRow kExpected[40] = {
    {"DepartmentData", u8"部門", u8"部门"},  // 0
    {"HolderData", u8"員工", u8"员工"},  // 1
    {"CardData", u8"卡片資料", u8"卡片资料"},  // 2
    {"DeviceUnit", u8"裝置", u8"装置"},  // 3
    {"CardAppSet", u8"卡片應用群組", u8"卡片应用群组"},  // 4
    {"Timer", u8"時段", u8"时段"},  // 5
    {"TimeZone", u8"時區", u8"时区"},  // 6
    {"HolidayDataType", u8"假日", u8"假日"},  // 7
    {"KV480Operator", u8"操作卡", u8"操作卡"},  // 8
    {"KV480Door", u8"門區", u8"门区"},  // 9
    {"KV480AppSet", u8"應用群組", u8"应用群组"},  // 10
    {"KV480DiSet", u8"警報群組", u8"警报群组"},  // 11
    {"KV480DoSet", u8"控制群組", u8"控制群组"},  // 12
    {"KV480Flow", u8"流程控制", u8"流程控制"},  // 13
    {"KVIOData", u8"進出資料", u8"进出资料"},  // 14
    {"UserData", u8"使用者資料", u8"使用者资料"},  // 15
    {"ModuleUnit", u8"模組資料", u8"模组资料"},  // 16
    {"DB Change", u8"確定(轉換)", u8"确定(转换)"},  // 17
    {"DB ConnectTest", u8"資料庫連線測試", u8"资料库连线测试"},  // 18
    {"Close", u8"離開", u8"离开"},  // 19
    {"TableName", u8"資料表清單", u8"资料表清单"},  // 20
    {"Microsoft Access Database Path Setup", u8"Microsoft Access 資料庫路徑設定", u8"Microsoft Access 资料库路径设定"},  // 21
    {"Microsoft SQL Database Server Setup", u8"Microsoft SQL 資料庫伺服器設定", u8"Microsoft SQL 资料库伺服器设定"},  // 22
    {" Access file path\xA1\x47", u8"Microsoft Access 檔案路徑：", u8"Microsoft Access 档案路径："},  // 23
    {"Database password\xA1\x47", u8"資料庫密碼：", u8"资料库密码："},  // 24
    {"   Server Name/IP\xA1\x47", u8"　　伺服器：", u8"　　伺服器："},  // 25
    {"        User name\xA1\x47", u8"　登入名稱：", u8"　登入名称："},  // 26
    {"         Password\xA1\x47", u8"　　　密碼：", u8"　　　密码："},  // 27
    {"          Databse\xA1\x47", u8"　　資料庫：", u8"　　资料库："},  // 28
    {"Use Windows NT Integrated security", u8"使用Windows驗證：", u8"使用Windows验证："},  // 29
    {"DataBase Connect OK!!", u8"資料庫連線正確!!", u8"资料库连线正确!"},  // 30
    {"System Message", u8"系統訊息", u8"系统讯息"},  // 31
    {"DataBase Connect Error!!", u8"資料庫連線錯誤!!", u8"资料库连线错误!!"},  // 32
    {"DataBase Doesn't Exist!!", u8"資料庫不存在!!", u8"资料库不存在!!"},  // 33
    {"Table Name", u8"資料表名稱", u8"资料表名称"},  // 34
    {"Select", u8"選擇", u8"选择"},  // 35
    {"By HolderNo", u8"員工工號依編號欄位轉換", u8"员工工号依编号栏位转换"},  // 36
    {"By JobTitle", u8"員工工號依工號欄位轉換", u8"员工工号依工号栏位转换"},  // 37
    {"JobTitle&HolderNo", u8"工號、編號欄位都轉換", u8"工号、编号栏位都转换"},  // 38
    {"Delete MARDON-4C DataBase's Data First", u8"轉換前先刪除 MARDON-4C 內的資料", u8"转换前先删除 MARDON-4C 内的资料"},  // 39
};

QString Expected(int row, int language) {
    const ExpectedRow& r = kExpected[row];
    if (language == 0) return QString::fromLatin1(r.english);   // 1252 agrees with Latin-1 here
    // Language 1 uses the big5 column; any other nonzero language uses the gb column.
    return QString::fromUtf8(language == 1 ? r.big5 : r.gb);
}

// Counts ASCII spaces from the start; an empty string gives 0.
int LeadingBlanks(const std::string& text) {
    int n = 0;
    while (n < static_cast<int>(text.size()) && text[n] == ' ') ++n;
    return n;
}

// Counts two-byte pairs from the start. A match at offset 2n means 2n+2 bytes exist, so the next
// compare never starts past the end.
int LeadingPairs(const std::string& text, const char* pair) {
    int n = 0;
    while (text.compare(2 * n, 2, pair) == 0) ++n;
    return n;
}

bool EndsWith(const std::string& text, const std::string& tail) {
    // The size check comes first, so the offset never wraps below zero.
    return text.size() >= tail.size() && text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(LanguageTable, EveryRowDecodesToItsText) {
    // The loop below uses the same fixed bound for both tables.
    ASSERT_EQ(LangText.size(), 40u);
    for (int row = 0; row < 40; ++row) {
        // The English column is compared byte for byte, with no decoding.
        EXPECT_EQ(LangText[row][0], kExpected[row].english) << "row " << row;
        for (int language = 1; language <= 2; ++language)
            EXPECT_EQ(DecodeLang(LangText[row][language], language), Expected(row, language))
                << "row " << row << " language " << language;
    }
}

// Checks the label bytes that a text comparison would blur: leading ASCII blanks, leading two-byte
// spaces, and the trailing colon.
TEST(LanguageTable, BytesThatDoNotShowPlainly) {
    struct Case {
        int row;
        int blanks;      // leading blanks of the English text
        int big5Spaces;  // leading ideographic spaces, Big5 A1 40
        int gbSpaces;    // and GB A1 A1
    };
    const Case cases[] = {
        {23, 1, 0, 0}, {24, 0, 0, 0}, {25, 3, 2, 2}, {26, 8, 1, 1}, {27, 9, 3, 3}, {28, 10, 2, 2},
    };
    for (const Case& c : cases) {
        const auto& row = LangText[c.row];
        EXPECT_EQ(LeadingBlanks(row[0]), c.blanks) << c.row;
        // English labels end in the same two bytes as the Big5 colon, so that column is not plain
        // ASCII. The last decoding case below fixes how language 0 shows those bytes.
        EXPECT_TRUE(EndsWith(row[0], "\xA1\x47")) << c.row;
        EXPECT_EQ(LeadingPairs(row[1], "\xA1\x40"), c.big5Spaces) << c.row;
        EXPECT_EQ(LeadingPairs(row[2], "\xA1\xA1"), c.gbSpaces) << c.row;
    }
    // The spelling of this row is checked exactly as stored.
    EXPECT_EQ(LangText[28][0], "          Databse\xA1\x47");
    for (int row = 23; row <= 29; ++row) {
        EXPECT_TRUE(EndsWith(LangText[row][1], "\xA1\x47")) << row;   // full-width colon
        EXPECT_TRUE(EndsWith(LangText[row][2], "\xA3\xBA")) << row;
    }
    // Row 30 keeps a difference between the columns: the Big5 text ends with two exclamation
    // marks, the GB text with only one.
    EXPECT_TRUE(EndsWith(LangText[30][0], "OK!!"));
    EXPECT_TRUE(EndsWith(LangText[30][1], "\xBD\x54!!"));
    EXPECT_TRUE(EndsWith(LangText[30][2], "\xC8\xB7!"));
    EXPECT_FALSE(EndsWith(LangText[30][2], "!!"));
}

// DecodeLang turns bytes its code page cannot map into a replacement character, rather than
// dropping them or failing.
TEST(LanguageTable, DecodingSurvivesBytesTheCodePageLacks) {
    struct Case {
        std::string bytes;
        int language;
        QString shown;
    };
    // In the second case the complete pair decodes normally, and the cut-off lead byte at the end
    // becomes one replacement character.
    const Case cases[] = {
        {"a\x81" "b", 0, QString::fromUtf8("a\xEF\xBF\xBD" "b")},   // undefined in 1252
        {"\xB3\xA1\xAA", 1, QString::fromUtf8("\xE9\x83\xA8\xEF\xBF\xBD")},   // a lone lead byte
        {"", 2, QString()},
        {"\xA1\x47", 0, QString::fromUtf8("\xC2\xA1G")},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeLang(c.bytes, c.language), c.shown) << c.bytes;
}

// The font records keep the Chinese family names as raw bytes; ParseFontRecord decodes them with
// the record's language.
TEST(FontRecords, ParseToEachLanguagesFont) {
    struct Case {
        const char* name;
        int charset;
        int size;
    };
    const Case cases[3] = {{"MS Sans Serif", 0, 10}, {u8"細明體", 136, 12}, {u8"宋体", 134, 10}};
    // Exact bytes are compared, so the records must hold encoded names, not UTF-8.
    EXPECT_EQ(LangFonts[1].name, "\xB2\xD3\xA9\xFA\xC5\xE9");
    EXPECT_EQ(LangFonts[2].name, "\xCB\xCE\xCC\xE5");
    for (int language = 0; language < 3; ++language) {
        ParsedFont font = ParseFontRecord(LangFonts[language], language);
        EXPECT_EQ(font.name, QString::fromUtf8(cases[language].name));
        EXPECT_EQ(font.charset, cases[language].charset);
        EXPECT_EQ(font.pointSize, cases[language].size);
        // None of the three records sets a style or a colour.
        EXPECT_EQ(font.style, 0);
        EXPECT_EQ(font.color, 0u);
    }
}

// The style bits are 1 bold, 2 italic, 4 underline and 8 strike-out, so "5" gives bold and
// underline. 16 and 255 apply no bits and leave the starting font's bold italic.
TEST(FontRecords, StyleBitsAndStylesAboveFifteen) {
    struct Case {
        const char* style;
        bool bold, italic, underline, strikeOut;
    };
    // Applied to a bold italic font: a style above 15 keeps it bold italic.
    const Case cases[] = {
        {"0", false, false, false, false}, {"1", true, false, false, false},
        {"2", false, true, false, false},  {"4", false, false, true, false},
        {"8", false, false, false, true},  {"5", true, false, true, false},
        {"15", true, true, true, true},    {"16", true, true, false, false},
        {"255", true, true, false, false},
    };
    QFont before("MS Sans Serif", 8);
    before.setBold(true);
    before.setItalic(true);
    for (const Case& c : cases) {
        // The fields are name, charset, size, style and colour as hex text; "0x00FF0000" parses to
        // 0xFF0000.
        FontRecord record{"Arial", "0", "9", c.style, "0x00FF0000"};
        ParsedFont parsed = ParseFontRecord(record, 0);
        EXPECT_EQ(parsed.color, 0xFF0000u);
        // For styles 0 to 15, each flag is set from its bit, so "0" clears the bold and italic of
        // the starting font.
        QFont font = FontFromRecord(parsed, before);
        EXPECT_EQ(font.family(), "Arial");
        EXPECT_EQ(font.pointSize(), 9);
        EXPECT_EQ(font.bold(), c.bold) << c.style;
        EXPECT_EQ(font.italic(), c.italic) << c.style;
        EXPECT_EQ(font.underline(), c.underline) << c.style;
        EXPECT_EQ(font.strikeOut(), c.strikeOut) << c.style;
    }
    // A charset that is not a number makes parsing throw.
    EXPECT_THROW(ParseFontRecord({"Arial", "x", "9", "0", "0x0"}, 0), std::invalid_argument);
}

class LanguageSwitch : public ::testing::Test {
protected:
    void SetUp() override {
        // LangIndex is global and the window reads it, so setting 1 before construction starts the
        // window in language 1. TearDown sets it back for later tests.
        LangIndex = 1;
        window = std::make_unique<TfrmMain>();
        window->show();
    }
    void TearDown() override {
        // The window is destroyed before LangIndex is reset.
        window.reset();
        LangIndex = 1;
    }

    QPushButton* ButtonOf(int language) const {
        return language == 0 ? window->btnEng : language == 1 ? window->btnBIG5 : window->btnGB;
    }

    // Each captioned control with the row it shows.
    std::vector<std::pair<QString, int>> Captions() const {
        // Both sides share rows 21 to 29, so those rows appear twice.
        TfrmMain& w = *window;
        return {
            {w.btnExchang->text(), 17},        {w.btnTestMSSQL->text(), 18},
            {w.btnClose->text(), 19},          {w.pnlTableName->Caption(), 20},
            {w.rbutAccess01->text(), 21},      {w.rbutAccess02->text(), 21},
            {w.rbutMSQL01->text(), 22},        {w.rbutMSQL02->text(), 22},
            {w.lblAccessPath01->text(), 23},   {w.lblAccessPassword01->text(), 24},
            {w.lblSQLIP01->text(), 25},        {w.lblSQLID01->text(), 26},
            {w.lblSQLPassword01->text(), 27},  {w.lblSQLDatabase01->text(), 28},
            {w.chkWinSec01->text(), 29},       {w.lblAccessPath02->text(), 23},
            {w.lblAccessPassword02->text(), 24}, {w.lblSQLIP02->text(), 25},
            {w.lblSQLID02->text(), 26},        {w.lblSQLPassword02->text(), 27},
            {w.lblSQLDatabase02->text(), 28},  {w.chkWinSec02->text(), 29},
            {w.cbxDelete->text(), 39},         {w.rtnHolderNo->text(), 36},
            {w.rtnJobTitle->text(), 37},
        };
    }

    std::unique_ptr<TfrmMain> window;
};

TEST_F(LanguageSwitch, StartsInTraditionalChinese) {
    EXPECT_EQ(LangIndex, 1);
    // Every caption shows the language 1 column, decoded.
    for (const auto& [caption, row] : Captions()) EXPECT_EQ(caption, Expected(row, 1)) << row;
    EXPECT_EQ(window->font().family(), QString::fromUtf8(u8"細明體"));
}

TEST_F(LanguageSwitch, EachButtonAppliesCaptionsAndFont) {
    struct Font {
        const char* family;
        int size;
        int charset;
    };
    const Font fonts[3] = {{"MS Sans Serif", 10, 0}, {u8"細明體", 12, 136}, {u8"宋体", 10, 134}};
    // Each language after each other, the same one twice included.
    for (int language : {0, 2, 2, 1, 0, 1}) {
        // A click sets LangIndex and reapplies the captions and the font.
        QTest::mouseClick(ButtonOf(language), Qt::LeftButton);
        ASSERT_EQ(LangIndex, language);
        for (const auto& [caption, row] : Captions())
            EXPECT_EQ(caption, Expected(row, language)) << "row " << row << " language " << language;
        QFont font = window->font();
        EXPECT_EQ(font.family(), QString::fromUtf8(fonts[language].family));
        EXPECT_EQ(font.pointSize(), fonts[language].size);
        // QFont has no charset, so the window keeps it as a dynamic property.
        EXPECT_EQ(window->property("fontCharset").toInt(), fonts[language].charset);
        EXPECT_FALSE(font.bold() || font.italic() || font.underline() || font.strikeOut());
        EXPECT_EQ(window->palette().color(QPalette::WindowText), QColor(Qt::black));
        // Controls that follow the window take its font; the bar and the language buttons keep theirs.
        EXPECT_EQ(window->cbxDelete->font().family(), QString::fromUtf8(fonts[language].family));
        EXPECT_EQ(window->pnlTableName->font().family(), "MS Sans Serif");
        EXPECT_EQ(window->btnEng->font().family(), "MS Sans Serif");
        // What no language changes.
        EXPECT_EQ(window->windowTitle(), "To MARDON-4C DataBase [2011-04-19] [R0102]");
        EXPECT_EQ(window->gbVelk4c->title(), "VELK4C or VELK4C-NET or R517.03");
        EXPECT_EQ(window->gbMardon->title(), "MARDON-4C");
        EXPECT_EQ(window->btnEng->text(), "English");
        EXPECT_EQ(window->btnExchang->toolTip(), QString::fromUtf8(u8"確定"));
        EXPECT_EQ(window->btnClose->toolTip(), QString::fromUtf8(u8"離開"));
    }
}

// A language switch rebuilds the list: 17 rows in a fixed order, names taken from rows 0 to 16 of
// the new language, the default ticks, and the first row current.
TEST_F(LanguageSwitch, TheListReturnsToItsDefaultTicks) {
    static const char* const kOrder[17] = {
        "DepartmentData", "HolderData", "CardData",   "DeviceUnit", "CardAppSet", "Timer",
        "TimeZone",       "HolidayDataType", "KV480Operator", "KV480Door", "KV480AppSet",
        "KV480DiSet",     "KV480DoSet", "KV480Flow",  "IOData",     "UserData",   "ModuleUnit"};
    db::DataSet& list = window->cdsTable;
    for (int language : {0, 2, 1}) {
        // The operator's own choice first: DepartmentData unticked, IOData ticked, row 5 current.
        list.First();
        list.Edit();
        list.FieldByName("CheckSelect").SetAsString("0");
        list.Post();
        // MoveTo is zero-based, so this is the IOData row.
        list.MoveTo(14);
        list.Edit();
        list.FieldByName("CheckSelect").SetAsString("1");
        list.Post();
        list.MoveTo(5);

        QTest::mouseClick(ButtonOf(language), Qt::LeftButton);

        ASSERT_EQ(list.RecordCount(), 17);
        // RecNo is zero-based here, so 0 is the first row.
        EXPECT_EQ(list.RecNo(), 0);
        for (int row = 0; row < 17; ++row) {
            list.MoveTo(row);
            // At row 14 the table name is "IOData", while the shown name comes from the KVIOData
            // row of the language table.
            EXPECT_EQ(list.FieldByName("TableName").AsString(), kOrder[row]);
            EXPECT_EQ(QString::fromStdString(list.FieldByName("Name").AsString()),
                      Expected(row, language));
            // The defaults return: row 0 is ticked again and row 14 is unticked, whatever the
            // operator chose.
            EXPECT_EQ(list.FieldByName("CheckSelect").AsString(), row == 14 ? "0" : "1") << row;
        }
        // Returns to the first row, so the next language's edits start at row 0.
        list.First();
    }
}

TEST_F(LanguageSwitch, StatusTextIsDecodedInTheCurrentLanguage) {
    QTest::mouseClick(window->btnGB, Qt::LeftButton);
    // The status bytes are the GB name from row 0 followed by an ASCII counter; they are decoded
    // in the current language when they are set.
    window->SetStatusText(LangText[0][2] + " 3 / 10");
    EXPECT_EQ(window->StatusText(), QString::fromUtf8(u8"部门 3 / 10"));
    QTest::mouseClick(window->btnEng, Qt::LeftButton);
    // A later language switch leaves the decoded status text as it was.
    EXPECT_EQ(window->StatusText(), QString::fromUtf8(u8"部门 3 / 10"));   // not re-applied
}

}  // namespace

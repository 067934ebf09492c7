// Every failure of the data layer is said in the Chinese windows in their own
// words: of the program's English only the values it carries remain (the
// table, the field, the file, the value refused, the engine's own message),
// never what the log alone needs (what was being done, the statement). The
// log says each in English.
#include <regex>
#include <string>

#include <gtest/gtest.h>

#include "db/access/Variant.h"
#include "ui/ReasonText.h"
#include "ui/TfrmMain.h"

namespace {

// One reason with every field filled in, the values told apart from any word.
db::Reason Filled(db::Fault fault) {
    db::Reason engine(db::Fault::EngineRefused);
    engine.Database("/srv/MARDON.mdb").Detail("statement failed").Message("ENGINE_TEXT").Statement("SELECT 1");
    db::Reason r(fault);
    r.Database("/srv/MARDON.mdb")
        .Table("HolderData")
        .Column("HolderName")
        .Value("V_1")
        .File("/photos/face.jpg")
        .CodePage("CP950")
        .Message("ENGINE_TEXT")
        .Detail("what the program was doing")
        .Statement("SELECT secret FROM plan")
        .Limit(40)
        .Length(41)
        .Wait(30000)
        .Type(db::FieldType::DateTime)
        .Cause(engine);
    return r;
}

// The values a box may show as they are, and the labels of the databases.
const char* const kValues[] = {"MARDON.mdb", "HolderData", "HolderName", "V_1", "face.jpg",
                               "CP950",      "ENGINE_TEXT", "MARDON-4C",  "SQL Server"};

std::string WithoutValues(std::string text) {
    for (const char* value : kValues)
        for (std::size_t at = text.find(value); at != std::string::npos; at = text.find(value))
            text.erase(at, std::string(value).size());
    return text;
}

TEST(ReasonText, EveryFaultIsSaidInTheChineseWindowsWithoutTheProgramsEnglish) {
    TfrmMain window;
    struct Language {
        const char* name;
        void (TfrmMain::*click)();
    } const languages[] = {{"traditional", &TfrmMain::btnBIG5Click}, {"simplified", &TfrmMain::btnGBClick}};
    const std::regex latin("[A-Za-z]");
    for (int f = 0; f <= static_cast<int>(db::Fault::Other); ++f) {
        const db::Reason reason = Filled(static_cast<db::Fault>(f));
        SCOPED_TRACE(reason.Words());
        EXPECT_FALSE(reason.Words().empty());
        for (const Language& language : languages) {
            SCOPED_TRACE(language.name);
            (window.*language.click)();
            const std::string text = ReasonText(reason).toStdString();
            EXPECT_FALSE(text.empty());
            EXPECT_FALSE(std::regex_search(WithoutValues(text), latin)) << text;
        }
        window.btnEngClick();
        const std::string english = ReasonText(reason).toStdString();
        EXPECT_EQ(english.find("what the program was doing"), std::string::npos) << english;
        EXPECT_EQ(english.find("SELECT"), std::string::npos) << english;
    }
}

// A database is named as the caller names it; values in a box are said in
// the window's words (a type, a wait), a file by its name alone.
TEST(ReasonText, TheValuesAreSaidInTheWindowsWords) {
    TfrmMain window;
    const auto newDatabase = [](const std::string& database, const QString& text) {
        return database == "/srv/MARDON.mdb" ? QString::fromUtf8(u8"新資料庫（MARDON-4C）：") + text
                                             : AnyDatabase(database, text);
    };
    const struct {
        db::Reason reason;
        const char* traditional;
        const char* simplified;   // a part of the simplified text
    } cases[] = {
        {db::Reason(db::Fault::DoesNotFit).Value("abc").Column("SequenceNo").Table("HolderData").Type(db::FieldType::Integer),
         u8"無法將「abc」存入 HolderData 的欄位 SequenceNo（整數）", u8"（整数）"},
        {db::Reason(db::Fault::NotOfType).Column("StartTime").Value("25:99").Type(db::FieldType::DateTime),
         u8"欄位 StartTime：「25:99」無法讀取為日期時間", u8"栏位 StartTime：“25:99”无法读取为日期时间"},
        {db::Reason(db::Fault::LockedOutCommit).Database("/srv/MARDON.mdb").Wait(30000),
         u8"新資料庫（MARDON-4C）：被其他程式鎖定（提交已等候 30 秒）；上次提交後寫入的資料已復原",
         u8"新資料庫（MARDON-4C）：被其他程式锁定（提交已等候 30 秒）；上次提交后写入的资料已复原"},
        {db::Reason(db::Fault::CommitFailed).Database("/srv/MARDON.mdb").Message("database or disk is full"),
         u8"新資料庫（MARDON-4C）：無法提交：database or disk is full；上次提交後寫入的資料已復原",
         u8"新資料庫（MARDON-4C）：无法提交：database or disk is full；上次提交后写入的资料已复原"},
        {db::Reason(db::Fault::FileUnreadable).Column("Photo").File("/photos/2026/face.jpg"),
         u8"無法讀取檔案 face.jpg", u8"无法读取档案 face.jpg"},
        {db::Reason(db::Fault::EngineRefused).Database("/elsewhere/DEDuruvi.mdb").Message("no such table: T"),
         u8"資料庫 DEDuruvi.mdb：no such table: T", u8"资料库 DEDuruvi.mdb：no such table: T"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason.Words());
        window.btnBIG5Click();
        EXPECT_EQ(ReasonText(c.reason, newDatabase).toStdString(), c.traditional);
        window.btnGBClick();
        const std::string simplified = ReasonText(c.reason, newDatabase).toStdString();
        EXPECT_NE(simplified.find(c.simplified), std::string::npos) << simplified;
    }
}

// The reason crosses a pipe whole (the Jet reader's child sends it).
TEST(ReasonText, AReasonCrossesAPipeWhole) {
    const db::Reason reason = db::Reason::In("HolderData", db::Reason(db::Fault::TooLongBytes)
                                                               .Column("HolderName")
                                                               .Table("HolderData")
                                                               .Limit(20)
                                                               .CodePage("CP950")
                                                               .Length(22));
    const db::Reason back = db::Reason::Decoded(reason.Encoded());
    EXPECT_EQ(back.fault, db::Fault::InTable);
    ASSERT_TRUE(back.cause);
    EXPECT_EQ(back.cause->fault, db::Fault::TooLongBytes);
    EXPECT_EQ(back.Words(), reason.Words());
    EXPECT_EQ(back.Words(), "HolderData: field HolderName of HolderData holds at most 20 bytes (CP950); the text has 22 bytes");
}

}  // namespace

// The program's own texts, beside the language table (ui/LangText.h): every
// text that the program shows beyond that table, in the window's three
// languages. The texts are UTF-8; "%1", "%2" are filled in with QString::arg.
//
// Adding a text is one line in the list below: its name, then English,
// traditional Chinese (Taiwan) and simplified Chinese.
#pragma once

#include <string>
#include <vector>

#include <QString>

#define V2M_PROGRAM_TEXTS(X)                                                                       \
    /* ---- the run's last box ---- */                                                             \
    X(TitleNotAllConverted, "Not everything was converted", "部分資料未轉換", "部分数据未转换")    \
    X(TablesNotConverted, "These tables were not converted:", "下列資料表未轉換：",                \
      "下列数据表未转换：")                                                                        \
    X(RowsNotConverted, "Rows not converted:", "未轉換的資料：", "未转换的数据：")                  \
    X(LogOfRun, "The log of this run: %1", "本次轉換的記錄檔：%1", "本次转换的日志文件：%1")        \
    X(CountNotConverted, "%1 not converted", "%1 筆未轉換", "%1 条未转换")                         \
    X(FirstReason, "; first: %1", "；第一筆：%1", "；第一条：%1")                                  \
    X(DaySkipped, "; day %1 could not be read", "；無法讀取的日期：%1", "；无法读取的日期：%1")     \
    X(DaysSkipped, "; days %1 could not be read", "；無法讀取的日期：%1", "；无法读取的日期：%1")   \
    X(DaysSkippedMore, "; days %1 and %2 more could not be read",                                  \
      "；無法讀取的日期：%1 及其他 %2 天", "；无法读取的日期：%1 及其他 %2 天")                     \
    X(ListSeparator, ", ", "、", "、")                                                             \
    X(TableAndReason, "%1: %2", "%1：%2", "%1：%2")                                                \
    X(RunCancelled, "The run was cancelled.", "轉換已取消。", "转换已取消。")                        \
    X(TemplateNotFound,                                                                            \
      "No template was found, so the new database's tables were not brought up to it.\n"         \
      "Looked for: %1",                                                                            \
      "找不到範本資料庫，新資料庫的資料表未依範本更新。\n搜尋位置：%1",                           \
      "找不到模板数据库，新数据库的数据表未按模板更新。\n查找位置：%1")                           \
    X(TemplateNotOpened,                                                                           \
      "The template could not be opened, so the new database's tables were not brought up to it.\n" \
      "Template: %1",                                                                              \
      "範本資料庫無法開啟，新資料庫的資料表未依範本更新。\n範本位置：%1",                         \
      "模板数据库无法打开，新数据库的数据表未按模板更新。\n模板位置：%1")                         \
    X(FileNotComplete,                                                                             \
      "Another program is reading the new database, so its last rows are still in the file beside it.\n" \
      "To copy the new database, copy %1 together with %2.",                                     \
      "另一個程式正在讀取新資料庫，最後寫入的資料仍在旁邊的檔案中。\n"                          \
      "複製新資料庫時，請將 %1 與 %2 一起複製。",                                                \
      "另一个程序正在读取新数据库，最后写入的数据仍在旁边的文件中。\n"                          \
      "复制新数据库时，请将 %1 与 %2 一起复制。")                                                \
    X(FileNotWritten,                                                                              \
      "The new database's file could not be written (%3), so its last rows are still in the file beside it.\n" \
      "To copy the new database, copy %1 together with %2.",                                     \
      "新資料庫的檔案無法寫入（%3），最後寫入的資料仍在旁邊的檔案中。\n"                          \
      "複製新資料庫時，請將 %1 與 %2 一起複製。",                                                \
      "新资料库的档案无法写入（%3），最后写入的资料仍在旁边的档案中。\n"                          \
      "复制新资料库时，请将 %1 与 %2 一起复制。")                                                \
    X(LostWithCommit, " (%1 of them lost when the new database rolled back their commit)",        \
      "（其中 %1 筆因新資料庫撤銷整批寫入而遺失）", "（其中 %1 条资料因新资料库撤销整批写入而遗失）") \
    /* ---- a run stopped ---- */                                                                  \
    X(TitleRunStopped, "Run stopped", "轉換已中止", "转换已中止")                                   \
    X(RowsLost, "The new database lost rows it had already taken; the run was stopped.",           \
      "新資料庫遺失了已寫入的資料，轉換已中止。", "新数据库丢失了已写入的数据，转换已中止。")      \
    X(DestinationLocked, "The new database is locked by another program; the run was stopped.",   \
      "新資料庫被其他程式鎖定，轉換已中止。", "新数据库被其他程序锁定，转换已中止。")              \
    X(CloseOtherProgram, "Close the other program, then convert again.",                           \
      "請關閉該程式後再轉換一次。", "请关闭该程序后再转换一次。")                                  \
    X(StepFailed, "The run was stopped: %1 failed.", "轉換已中止：%1失敗。", "转换已中止：%1失败。") \
    X(Reason, "Reason: %1", "原因：%1", "原因：%1")                                                \
    X(ConvertedStays, "What was converted before stays in the new database.",                      \
      "之前已轉換的資料仍保留在新資料庫中。", "之前已转换的数据仍保留在新数据库中。")              \
    X(StepSchema, "bringing the new database's tables up to the template",                         \
      "依範本更新新資料庫的資料表", "按模板更新新数据库的数据表")                                  \
    X(StepReopen, "opening the new database again", "重新開啟新資料庫", "重新打开新数据库")         \
    X(StepHolderCleanUp, "completing the holders' defaults", "補齊員工資料的預設值",               \
      "补齐员工数据的默认值")                                                                      \
    X(StepProgressWindow, "making the progress window", "建立進度視窗", "创建进度窗口")             \
    X(StepRun, "the conversion run", "轉換程序", "转换程序")                                        \
    X(StepConverting, "converting %1", "轉換%1", "转换%1")                                         \
    /* ---- the connection test ---- */                                                            \
    X(OldDatabase, "Old database (VELK4C): %1", "舊資料庫（VELK4C）：%1", "旧数据库（VELK4C）：%1") \
    X(NewDatabase, "New database (MARDON-4C): %1", "新資料庫（MARDON-4C）：%1",                     \
      "新数据库（MARDON-4C）：%1")                                                                 \
    X(NewIsOld, "the file chosen is the old database itself",                                      \
      "所選的檔案就是舊資料庫本身", "所选的文件就是旧数据库本身")                                  \
    X(TemplateIsOld, "the template beside it (%1) is the old database itself",                     \
      "同一資料夾中的範本（%1）就是舊資料庫本身", "同一文件夹中的模板（%1）就是旧数据库本身")      \
    X(NoFileChosen, "no file was chosen", "未指定檔案", "未指定文件")                              \
    X(NoSuchFile, "no such file", "檔案不存在", "文件不存在")                                      \
    X(WrongPassword, "wrong password", "密碼錯誤", "密码错误")                                     \
    X(LoginRefused, "the server refused the login (user name or password)",                        \
      "伺服器拒絕登入（使用者名稱或密碼）", "服务器拒绝登录（用户名或密码）")                      \
    X(NotADatabase, "the file is not a database", "檔案不是資料庫", "文件不是数据库")               \
    X(ReadOnlyKind, "this kind of file can only be read, not written",                            \
      "此類檔案只能讀取，無法寫入", "此类文件只能读取，无法写入")                                  \
    /* ---- message boxes ---- */                                                                  \
    X(WholeTextUnderDetails, "... (the whole text under Show Details)",                            \
      "……（完整內容請按「顯示詳情」）", "……（完整内容请按“显示详情”）")                                \
    /* ---- rows of the tables: passed over, photos ---- */                                        \
    X(PhotoNotConverted, "1 photo not converted", "1 張相片未轉換", "1 张照片未转换")              \
    X(PhotosNotConverted, "%1 photos not converted", "%1 張相片未轉換", "%1 张照片未转换")         \
    X(PassedOverForWant,                                                                           \
      "Passed over because the new database lacks their controller, door, holder or card:",        \
      "因新資料庫中沒有對應的控制器、門、員工或卡片而略過的資料：",                                \
      "因新数据库中没有对应的控制器、门、员工或卡片而略过的数据：")                                \
    X(NoController, "controller not in the new database: %1", "新資料庫中沒有該控制器：%1 筆",     \
      "新数据库中没有该控制器：%1 条")                                                             \
    X(NoDoor, "door not in the new database: %1", "新資料庫中沒有該門：%1 筆",                     \
      "新数据库中没有该门：%1 条")                                                                 \
    X(NoHolder, "holder not in the new database: %1", "新資料庫中沒有該員工：%1 筆",               \
      "新数据库中没有该员工：%1 条")                                                               \
    X(NoCard, "card not in the new database: %1", "新資料庫中沒有該卡片：%1 筆",                   \
      "新数据库中没有该卡片：%1 条")                                                               \
    /* ---- rows as the operator knows them ---- */                                                \
    X(RowHolder, "holder %1", "員工 %1", "员工 %1")                                                \
    X(RowCard, "card %1", "卡片 %1", "卡片 %1")                                                    \
    X(RowCardOnDevice, "card %1 on device %2", "設備 %2 的卡片 %1", "设备 %2 的卡片 %1")           \
    X(RowLogin, "login %1", "登入帳號 %1", "登录账号 %1")                                          \
    X(RowDepartment, "department %1", "部門 %1", "部门 %1")                                        \
    X(RowController, "controller %1", "控制器 %1", "控制器 %1")                                    \
    X(RowDevice, "device %1", "設備 %1", "设备 %1")                                                \
    X(RowDoorOfDevice, "door %1 of device %2", "設備 %2 的門 %1", "设备 %2 的门 %1")               \
    X(RowDoorOfController, "door %1 of controller %2", "控制器 %2 的門 %1", "控制器 %2 的门 %1")   \
    X(RowDoorsOfController, "doors of controller %1", "控制器 %1 的門", "控制器 %1 的门")          \
    X(RowSlotOfController, "slot %1 of controller %2", "控制器 %2 的第 %1 組", "控制器 %2 的第 %1 组") \
    X(RowMonthOfController, "month %1 of controller %2", "控制器 %2 的月份 %1", "控制器 %2 的月份 %1") \
    X(RowEventOfController, "event %1 of controller %2", "控制器 %2 的事件 %1", "控制器 %2 的事件 %1") \
    X(RowModuleOfController, "module %1 of controller %2", "控制器 %2 的模組 %1", "控制器 %2 的模块 %1") \
    X(RowNumberedOfController, "%1 %2 of controller %3", "控制器 %3 的 %1 %2", "控制器 %3 的 %1 %2") \
    X(RowEventOfCard, "event of card %1 at %2", "卡片 %1 於 %2 的進出記錄", "卡片 %1 于 %2 的进出记录") \
    X(RowMap, "map %1", "地圖 %1", "地图 %1")                                                      \
    X(RowDay, "day %1", "日期 %1", "日期 %1")                                                      \
    X(RowOfFirstValue, "row of %1 %2", "%1 為 %2 的資料", "%1 为 %2 的数据")                       \
    X(RowOfSource, "source row %1", "來源第 %1 筆資料", "来源第 %1 条数据")                        \
    X(TemplateRowNotCopied, "template row %1 %2 not copied", "範本資料 %1 %2 未複製", "模板数据 %1 %2 未复制") \
    /* ---- photos not converted ---- */                                                           \
    X(PhotoReason, "photo %1: %2", "相片 %1：%2", "照片 %1：%2")                                   \
    X(PictureNotLoaded, "cannot load picture %1", "無法讀取圖片 %1", "无法读取图片 %1")            \
    X(NotAnIcon, "not an icon", "不是圖示檔", "不是图标文件")                                      \
    X(CannotWriteFile, "cannot write %1", "無法寫入 %1", "无法写入 %1")                            \
    X(NoPhotoTempFolder, "no folder can take the temporary photo files",                           \
      "沒有可存放相片暫存檔的資料夾", "没有可存放照片临时文件的文件夹")                            \
    /* ---- a database refused a statement or a value ---- */                                      \
    X(InNewDatabase, "new database (MARDON-4C): %1", "新資料庫（MARDON-4C）：%1",                    \
      "新数据库（MARDON-4C）：%1")                                                                 \
    X(InOldDatabase, "old database (VELK4C): %1", "舊資料庫（VELK4C）：%1", "旧数据库（VELK4C）：%1") \
    X(TextTooLong, "field %1 of %2 holds at most %3 characters; the text has %4 characters",       \
      "%2 的欄位 %1 最多可存 %3 個字元；此文字有 %4 個字元",                                       \
      "%2 的字段 %1 最多可存 %3 个字符；此文本有 %4 个字符")                                       \
    X(TextTooLongBytes, "field %1 of %2 holds at most %3 bytes (%4); the text has %5 bytes",       \
      "%2 的欄位 %1 最多可存 %3 個位元組（%4）；此文字有 %5 個位元組",                             \
      "%2 的字段 %1 最多可存 %3 个字节（%4）；此文本有 %5 个字节")                                 \
    X(ValueDoesNotFit, "cannot store \"%1\" in field %2 of %3 (%4)",                               \
      "無法將「%1」存入 %3 的欄位 %2（%4）", "无法将“%1”存入 %3 的字段 %2（%4）")                  \
    X(NoSuchField, "no field \"%1\" in %2", "%2 沒有欄位 %1", "%2 没有字段 %1")                    \
    X(NoSuchFieldInQuery, "no field \"%1\"", "沒有欄位 %1", "没有字段 %1")

enum class PT {
#define V2M_PROGRAM_TEXT_NAME(name, english, traditional, simplified) name,
    V2M_PROGRAM_TEXTS(V2M_PROGRAM_TEXT_NAME)
#undef V2M_PROGRAM_TEXT_NAME
        Count
};

// The text in the current language (LangIndex), or in `language` (0 English,
// 1 traditional Chinese, 2 simplified Chinese; any other gives English).
QString ProgramText(PT id);
QString ProgramText(PT id, int language);
// The text in the current language, UTF-8, its blanks "%1", "%2", ... filled
// with `values` in one pass (a value's own "%1" stays as it is): a row as the
// operator knows it, FilledText(PT::RowHolder, {"1002"}) gives "holder 1002".
std::string FilledText(PT id, const std::vector<std::string>& values);

// A destination table as the operator knows it: its caption in the current
// language as the table list shows it, then the table's name, "員工 (HolderData)".
// A table the list does not show (DoorUnit), or whose caption is its name, is
// named by its name alone.
QString TableTitle(const std::string& tableName);

// The program's own texts, beside the language table (ui/LangText.h): every
// text that the program shows beyond that table, in the window's three
// languages. The texts are UTF-8; "%1", "%2" are filled in with QString::arg.
//
// Adding a text is one line in the list below: its name, then English,
// traditional Chinese (Taiwan) and simplified Chinese. The simplified text
// says what the traditional one says, in the words of the window's simplified
// captions (资料库, 资料表, 档案, 连线, 资料, 栏位, 伺服器, 登入).
#pragma once

#include <string>
#include <utility>
#include <vector>

#include <QString>

#define V2M_PROGRAM_TEXTS(X)                                                                       \
    /* ---- the run's last box ---- */                                                             \
    X(TitleNotAllConverted, "Not everything was converted", "部分資料未轉換", "部分资料未转换")    \
    X(TablesNotConverted, "These tables were not converted:", "下列資料表未轉換：",                \
      "下列资料表未转换：")                                                                        \
    X(TablesNotAligned, "These tables of the new database could not be brought up to the template:", \
      "下列資料表未能依範本更新：", "下列资料表未能依范本更新：")                                  \
    X(RowsNotConverted, "Rows not converted:", "未轉換的資料：", "未转换的资料：")                  \
    X(LogOfRun, "The log of this run: %1", "本次轉換的記錄檔：%1", "本次转换的记录档：%1")        \
    X(CountNotConverted, "%1 not converted", "%1 筆未轉換", "%1 笔未转换")                         \
    X(FirstReason, "; first: %1", "；第一筆：%1", "；第一笔：%1")                                  \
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
      "找不到范本资料库，新资料库的资料表未依范本更新。\n搜寻位置：%1")                           \
    X(TemplateNotOpened,                                                                           \
      "The template could not be opened, so the new database's tables were not brought up to it.\n" \
      "Template: %1",                                                                              \
      "範本資料庫無法開啟，新資料庫的資料表未依範本更新。\n範本位置：%1",                         \
      "范本资料库无法开启，新资料库的资料表未依范本更新。\n范本位置：%1")                         \
    X(FileNotComplete,                                                                             \
      "Another program is reading the new database, so its last rows are still in the file beside it.\n" \
      "To copy the new database, copy %1 together with %2.",                                     \
      "另一個程式正在讀取新資料庫，最後寫入的資料仍在旁邊的檔案中。\n"                          \
      "複製新資料庫時，請將 %1 與 %2 一起複製。",                                                \
      "另一个程式正在读取新资料库，最后写入的资料仍在旁边的档案中。\n"                          \
      "复制新资料库时，请将 %1 与 %2 一起复制。")                                                \
    X(FileNotWritten,                                                                              \
      "The new database's file could not be written (%3), so its last rows are still in the file beside it.\n" \
      "To copy the new database, copy %1 together with %2.",                                     \
      "新資料庫的檔案無法寫入（%3），最後寫入的資料仍在旁邊的檔案中。\n"                          \
      "複製新資料庫時，請將 %1 與 %2 一起複製。",                                                \
      "新资料库的档案无法写入（%3），最后写入的资料仍在旁边的档案中。\n"                          \
      "复制新资料库时，请将 %1 与 %2 一起复制。")                                                \
    X(LostWithCommit, " (%1 of them lost when the new database rolled back their commit)",        \
      "（其中 %1 筆因新資料庫撤銷整批寫入而遺失）", "（其中 %1 笔因新资料库撤销整批写入而遗失）") \
    /* ---- a run stopped ---- */                                                                  \
    X(TitleRunStopped, "Run stopped", "轉換已中止", "转换已中止")                                   \
    X(RowsLost, "The new database lost rows it had already taken; the run was stopped.",           \
      "新資料庫遺失了已寫入的資料，轉換已中止。", "新资料库遗失了已写入的资料，转换已中止。")      \
    X(DestinationLocked, "The new database is locked by another program; the run was stopped.",   \
      "新資料庫被其他程式鎖定，轉換已中止。", "新资料库被其他程式锁定，转换已中止。")              \
    X(CloseOtherProgram, "Close the other program, then convert again.",                           \
      "請關閉該程式後再轉換一次。", "请关闭该程式后再转换一次。")                                  \
    X(StepFailed, "The run was stopped: %1 failed.", "轉換已中止：%1失敗。", "转换已中止：%1失败。") \
    X(Reason, "Reason: %1", "原因：%1", "原因：%1")                                                \
    X(ConvertedStays, "What was converted before stays in the new database.",                      \
      "之前已轉換的資料仍保留在新資料庫中。", "之前已转换的资料仍保留在新资料库中。")              \
    X(StepSchema, "bringing the new database's tables up to the template",                         \
      "依範本更新新資料庫的資料表", "依范本更新新资料库的资料表")                                  \
    X(StepReopen, "opening the new database again", "重新開啟新資料庫", "重新开启新资料库")         \
    X(StepHolderCleanUp, "completing the holders' defaults", "補齊員工資料的預設值",               \
      "补齐员工资料的预设值")                                                                      \
    X(StepProgressWindow, "making the progress window", "建立進度視窗", "建立进度视窗")             \
    X(StepRun, "the conversion run", "轉換程序", "转换程序")                                        \
    X(StepConverting, "converting %1", "轉換%1", "转换%1")                                         \
    /* ---- the connection test ---- */                                                            \
    X(OldDatabase, "Old database (VELK4C): %1", "舊資料庫（VELK4C）：%1", "旧资料库（VELK4C）：%1") \
    X(NewDatabase, "New database (MARDON-4C): %1", "新資料庫（MARDON-4C）：%1",                     \
      "新资料库（MARDON-4C）：%1")                                                                 \
    X(NewIsOld, "the file chosen is the old database itself",                                      \
      "所選的檔案就是舊資料庫本身", "所选的档案就是旧资料库本身")                                  \
    X(TemplateIsOld, "the template beside it (%1) is the old database itself",                     \
      "同一資料夾中的範本（%1）就是舊資料庫本身", "同一资料夹中的范本（%1）就是旧资料库本身")      \
    X(NoFileChosen, "no file was chosen", "未指定檔案", "未指定档案")                              \
    X(NoSuchFile, "no such file", "檔案不存在", "档案不存在")                                      \
    X(WrongPassword, "wrong password", "密碼錯誤", "密码错误")                                     \
    X(LoginRefused, "the server refused the login (user name or password)",                        \
      "伺服器拒絕登入（使用者名稱或密碼）", "伺服器拒绝登入（使用者名称或密码）")                      \
    X(NotADatabase, "the file is not a database", "檔案不是資料庫", "档案不是资料库")               \
    X(ReadOnlyKind, "this kind of file can only be read, not written",                            \
      "此類檔案只能讀取，無法寫入", "此类档案只能读取，无法写入")                                  \
    /* ---- message boxes ---- */                                                                  \
    X(WholeTextUnderDetails, "... (the whole text under Show Details)",                            \
      "……（完整內容請按「顯示詳情」）", "……（完整内容请按“显示详情”）")                                \
    /* ---- rows of the tables: passed over, photos ---- */                                        \
    X(PhotoNotConverted, "1 photo not converted", "1 張相片未轉換", "1 张相片未转换")              \
    X(PhotosNotConverted, "%1 photos not converted", "%1 張相片未轉換", "%1 张相片未转换")         \
    X(PassedOverForWant,                                                                           \
      "Passed over because the new database lacks their controller, door, holder or card:",        \
      "因新資料庫中沒有對應的控制器、門、員工或卡片而略過的資料：",                                \
      "因新资料库中没有对应的控制器、门、员工或卡片而略过的资料：")                                \
    X(NoController, "controller not in the new database: %1", "新資料庫中沒有該控制器：%1 筆",     \
      "新资料库中没有该控制器：%1 笔")                                                             \
    X(NoDoor, "door not in the new database: %1", "新資料庫中沒有該門：%1 筆",                     \
      "新资料库中没有该门：%1 笔")                                                                 \
    X(NoHolder, "holder not in the new database: %1", "新資料庫中沒有該員工：%1 筆",               \
      "新资料库中没有该员工：%1 笔")                                                               \
    X(NoCard, "card not in the new database: %1", "新資料庫中沒有該卡片：%1 筆",                   \
      "新资料库中没有该卡片：%1 笔")                                                               \
    /* ---- rows as the operator knows them ---- */                                                \
    X(RowHolder, "holder %1", "員工 %1", "员工 %1")                                                \
    X(RowCard, "card %1", "卡片 %1", "卡片 %1")                                                    \
    X(RowCardOnDevice, "card %1 on device %2", "設備 %2 的卡片 %1", "设备 %2 的卡片 %1")           \
    X(RowLogin, "login %1", "登入帳號 %1", "登入帐号 %1")                                          \
    X(RowDepartment, "department %1", "部門 %1", "部门 %1")                                        \
    X(RowController, "controller %1", "控制器 %1", "控制器 %1")                                    \
    X(RowDevice, "device %1", "設備 %1", "设备 %1")                                                \
    X(RowDoorOfDevice, "door %1 of device %2", "設備 %2 的門 %1", "设备 %2 的门 %1")               \
    X(RowDoorOfController, "door %1 of controller %2", "控制器 %2 的門 %1", "控制器 %2 的门 %1")   \
    X(RowDoorsOfController, "doors of controller %1", "控制器 %1 的門", "控制器 %1 的门")          \
    X(RowSlotOfController, "slot %1 of controller %2", "控制器 %2 的第 %1 組", "控制器 %2 的第 %1 组") \
    X(RowMonthOfController, "month %1 of controller %2", "控制器 %2 的月份 %1", "控制器 %2 的月份 %1") \
    X(RowEventOfController, "event %1 of controller %2", "控制器 %2 的事件 %1", "控制器 %2 的事件 %1") \
    X(RowModuleOfController, "module %1 of controller %2", "控制器 %2 的模組 %1", "控制器 %2 的模组 %1") \
    X(RowNumberedOfController, "%1 %2 of controller %3", "控制器 %3 的 %1 %2", "控制器 %3 的 %1 %2") \
    X(RowEventOfCard, "event of card %1 at %2", "卡片 %1 於 %2 的進出記錄", "卡片 %1 于 %2 的进出记录") \
    X(RowMap, "map %1", "地圖 %1", "地图 %1")                                                      \
    X(RowDay, "day %1", "日期 %1", "日期 %1")                                                      \
    X(RowOfFirstValue, "row of %1 %2", "%1 為 %2 的資料", "%1 为 %2 的资料")                       \
    X(RowOfSource, "source row %1", "來源第 %1 筆資料", "来源第 %1 笔资料")                        \
    X(TemplateRowNotCopied, "template row %1 %2 not copied", "範本資料 %1 %2 未複製", "范本资料 %1 %2 未复制") \
    X(RowPort, "port %1", "通訊埠 %1", "通讯埠 %1")                                                \
    X(RowTitle, "title %1", "職稱 %1", "职称 %1")                                                  \
    X(RowType, "type %1", "職別 %1", "职别 %1")                                                    \
    /* ---- the holders' defaults not given ---- */                                                \
    X(DefaultsNotFilled, "%1 of the holders' defaults not filled in", "員工預設值有 %1 項未補齊",   \
      "员工预设值有 %1 项未补齐")                                                                  \
    X(DefaultDepartment, "department", "部門", "部门")                                             \
    X(DefaultTitle, "title", "職稱", "职称")                                                       \
    X(DefaultType, "type", "職別", "职别")                                                         \
    X(DefaultBirthday, "birthday", "生日", "生日")                                                 \
    X(DefaultStartDate, "start date", "到職日", "到职日")                                          \
    /* ---- photos not converted ---- */                                                           \
    X(PhotoReason, "photo %1: %2", "相片 %1：%2", "相片 %1：%2")                                   \
    X(PictureNotLoaded, "cannot load picture %1", "無法讀取圖片 %1", "无法读取图片 %1")            \
    X(NotAnIcon, "not an icon", "不是圖示檔", "不是图示档")                                      \
    X(CannotWriteFile, "cannot write %1", "無法寫入 %1", "无法写入 %1")                            \
    X(NoPhotoTempFolder, "no folder can take the temporary photo files",                           \
      "沒有可存放相片暫存檔的資料夾", "没有可存放相片暂存档的资料夹")                            \
    /* ---- a database refused a statement or a value ---- */                                      \
    X(InNewDatabase, "new database (MARDON-4C): %1", "新資料庫（MARDON-4C）：%1",                    \
      "新资料库（MARDON-4C）：%1")                                                                 \
    X(InOldDatabase, "old database (VELK4C): %1", "舊資料庫（VELK4C）：%1", "旧资料库（VELK4C）：%1") \
    X(TextTooLong, "field %1 of %2 holds at most %3 characters; the text has %4 characters",       \
      "%2 的欄位 %1 最多可存 %3 個字元；此文字有 %4 個字元",                                       \
      "%2 的栏位 %1 最多可存 %3 个字元；此文字有 %4 个字元")                                       \
    X(TextTooLongBytes, "field %1 of %2 holds at most %3 bytes (%4); the text has %5 bytes",       \
      "%2 的欄位 %1 最多可存 %3 個位元組（%4）；此文字有 %5 個位元組",                             \
      "%2 的栏位 %1 最多可存 %3 个位元组（%4）；此文字有 %5 个位元组")                                 \
    X(ValueDoesNotFit, "cannot store \"%1\" in field %2 of %3 (%4)",                               \
      "無法將「%1」存入 %3 的欄位 %2（%4）", "无法将“%1”存入 %3 的栏位 %2（%4）")                  \
    X(NoSuchField, "no field \"%1\" in %2", "%2 沒有欄位 %1", "%2 没有栏位 %1")                    \
    X(InDatabase, "database %1: %2", "資料庫 %1：%2", "资料库 %1：%2")                             \
    X(NoConnectionString, "the connection string is empty", "連線字串是空的", "连线字串是空的")    \
    X(UnknownProvider, "unknown provider \"%1\"",                                                  \
      "不明的資料提供者「%1」", "不明的资料提供者“%1”")                                            \
    X(NotAFile, "not a file", "不是檔案", "不是档案")                                              \
    X(FileReadOnly, "the file can only be read, not written",                                      \
      "檔案只能讀取，無法寫入", "档案只能读取，无法写入")                                          \
    X(ConnectionStringUnreadable, "the connection string cannot be read",                          \
      "無法解讀連線字串", "无法解读连线字串")                                                      \
    X(NoLoginName, "no login name was given", "未指定登入名稱", "未指定登入名称")                  \
    X(UnsendableSetting, "a setting holds \"};\", which the SQL Server driver cannot receive",     \
      "設定值中含有「};」，SQL Server 驅動程式無法接收",                                           \
      "设定值中含有“};”，SQL Server 驱动程式无法接收")                                             \
    X(Seconds, "%1 s", "%1 秒", "%1 秒")                                                           \
    X(Milliseconds, "%1 ms", "%1 毫秒", "%1 毫秒")                                                 \
    X(LockedOut, "locked by another program (waited %1)",                                          \
      "被其他程式鎖定（已等候 %1）", "被其他程式锁定（已等候 %1）")                                \
    X(LockedOutCommit, "locked by another program (a commit waited %1); the rows written since the last commit were rolled back", \
      "被其他程式鎖定（提交已等候 %1）；上次提交後寫入的資料已復原",                               \
      "被其他程式锁定（提交已等候 %1）；上次提交后写入的资料已复原")                               \
    X(WaitGivenUp, "the wait for another program's lock was given up",                             \
      "已放棄等候其他程式解除鎖定", "已放弃等候其他程式解除锁定")                                  \
    X(Abandoned, "the work was abandoned", "作業已中止", "作业已中止")                             \
    X(CommitFailed, "could not commit: %1; the rows written since the last commit were rolled back", \
      "無法提交：%1；上次提交後寫入的資料已復原",                                                  \
      "无法提交：%1；上次提交后写入的资料已复原")                                                  \
    X(RolledBack, "%1; the rows written since the last commit were rolled back",                   \
      "%1；上次提交後寫入的資料已復原", "%1；上次提交后写入的资料已复原")                          \
    X(LogNotCopied, "its write-ahead log could not be copied into the file: %1", \
      "無法將預寫記錄併入檔案：%1",                                          \
      "无法将预写记录并入档案：%1")                                          \
    X(TransactionRolledBack, "the database rolled the transaction back before its end",            \
      "資料庫在交易完成前已將其復原", "资料库在交易完成前已将其复原")                              \
    X(ServerNoAnswer, "no answer from the server within %1 s, the statement was cancelled: %2",    \
      "伺服器在 %1 秒內沒有回應，已取消該指令：%2", "伺服器在 %1 秒内没有回应，已取消该指令：%2")  \
    X(CatalogueUnread, "cannot read the declaration of the columns of %1: %2",                     \
      "無法讀取 %1 的欄位定義：%2", "无法读取 %1 的栏位定义：%2")                                  \
    X(FileUnreadableDamaged, "the file cannot be read (damaged?)",                                 \
      "無法讀取檔案（可能已損壞）", "无法读取档案（可能已损坏）")                                  \
    X(TableUnreadableDamaged, "table %1 cannot be read (damaged file?)",                           \
      "無法讀取資料表 %1（檔案可能已損壞）", "无法读取资料表 %1（档案可能已损坏）")                \
    X(OpenedReadOnly, "the file is opened read only",                                              \
      "檔案以唯讀方式開啟，無法變更", "档案以唯读方式开启，无法变更")                              \
    X(NotOfType, "field %1: \"%2\" cannot be read as %3",                                          \
      "欄位 %1：「%2」無法讀取為%3", "栏位 %1：“%2”无法读取为%3")                                  \
    X(DayOutOfRange, "day number %1 is no date between the years 100 and 9999",                    \
      "日數 %1 不是 100 至 9999 年之間的日期", "日数 %1 不是 100 至 9999 年之间的日期")            \
    X(CodePageCannotHold, "cannot store \"%1\" in field %2 of %3: its code page %4 cannot hold every character of it", \
      "無法將「%1」存入 %3 的欄位 %2：字碼頁 %4 無法容納其中每個字元",                             \
      "无法将“%1”存入 %3 的栏位 %2：字码页 %4 无法容纳其中每个字元")                               \
    X(BeyondInteger, "field %1: %2 lies beyond a 32-bit integer",                                  \
      "欄位 %1：%2 超出 32 位元整數的範圍", "栏位 %1：%2 超出 32 位元整数的范围")                  \
    X(FileUnreadable, "cannot read file %1", "無法讀取檔案 %1", "无法读取档案 %1")                 \
    X(CodePageUnknown, "code page %1 is not known here", "不支援字碼頁 %1", "不支援字码页 %1")     \
    X(TypeSmallInt, "small integer", "短整數", "短整数")                                           \
    X(TypeInteger, "integer", "整數", "整数")                                                      \
    X(TypeAutoInc, "auto-increment", "自動編號", "自动编号")                                       \
    X(TypeFloat, "floating point", "浮點數", "浮点数")                                             \
    X(TypeDateTime, "date/time", "日期時間", "日期时间")                                           \
    X(TypeMemo, "memo", "長文字", "长文字")                                                        \
    X(TypeBlob, "blob", "二進位資料", "二进位资料")                                                \
    X(TypeBoolean, "boolean", "是非值", "是非值")                                                  \
    X(TypeString, "string", "文字", "文字")                                                        \
    X(TypeOther, "other", "其他", "其他")                                                          \
    X(FieldOtherType, "field %1 of %2 is of another type than declared",                           \
      "%2 的欄位 %1 的型別與宣告不符", "%2 的栏位 %1 的型别与宣告不符")                            \
    X(ColumnsNotDeclared, "the columns of %1 are not those its declaration lists",                 \
      "%1 的欄位與其宣告不符", "%1 的栏位与其宣告不符")                                            \
    X(LargeValueLost, "a large value of %1 could not be read again",                               \
      "無法再次讀取 %1 的大型資料", "无法再次读取 %1 的大型资料")                                  \
    X(RowGone, "the row of %1 was not found (changed or deleted by another user?)",                \
      "找不到 %1 的這筆資料（可能已被其他使用者變更或刪除）",                                      \
      "找不到 %1 的这笔资料（可能已被其他使用者变更或删除）")                                      \
    X(RowAmbiguous, "the row of %1 was not found, or more than one row holds its values",          \
      "找不到 %1 的這筆資料，或有多筆資料內容相同", "找不到 %1 的这笔资料，或有多笔资料内容相同")  \
    X(RowsHoldValues, "%2 rows of %1 hold the values of the row",                                  \
      "%1 中有 %2 筆資料內容與這筆資料相同", "%1 中有 %2 笔资料内容与这笔资料相同")                \
    X(DatabaseReadOnly, "%1 cannot be written: the database can only be read",                     \
      "無法寫入 %1：資料庫只能讀取", "无法写入 %1：资料库只能读取")                                \
    X(ControllerNoNotWhole, "controller number \"%1\" is no whole number",                         \
      "控制器編號「%1」不是整數", "控制器编号“%1”不是整数")                                        \
    X(DeviceNoNotWhole, "device number \"%1\" is not a number; no doors written",                  \
      "設備編號「%1」不是數字，未寫入任何門", "设备编号“%1”不是数字，未写入任何门")                \
    X(ProgramFault, "a fault of the program (the log has its details)",                            \
      "程式內部錯誤（詳見記錄檔）", "程式内部错误（详见记录档）")                                  \
    X(NoSuchFieldInQuery, "no field \"%1\"", "沒有欄位 %1", "没有栏位 %1")

// There is one enumerator per entry, in list order, so each value is the index of its row in the
// text table. Count follows the last one and equals the number of texts. It sizes that table and
// is no text itself: ProgramText(PT::Count) throws std::out_of_range from the table's at().
enum class PT {
// This keeps only the name of each entry and drops the three texts. It is undefined straight
// after, so the macro name is free again once the enumerators are written.
#define V2M_PROGRAM_TEXT_NAME(name, english, traditional, simplified) name,
    V2M_PROGRAM_TEXTS(V2M_PROGRAM_TEXT_NAME)
#undef V2M_PROGRAM_TEXT_NAME
        Count
};

// The text in the current language (LangIndex), or in `language` (0 English,
// 1 traditional Chinese, 2 simplified Chinese; any other gives English).
QString ProgramText(PT id);
// Both return the table's UTF-8 text as a QString with its blanks still in it, for the caller to
// fill: ProgramText(PT::CountNotConverted, 0).arg(3) gives "3 not converted". The overload without
// a language reads LangIndex at each call, so a text fetched before the window's language changes
// stays in the old language.
QString ProgramText(PT id, int language);
// A destination table as the operator knows it: its caption in the current
// language (or in `language`) as the table list shows it, then the table's
// name, "員工 (HolderData)". A table the list does not show (DoorUnit), or
// whose caption is its name, is named by its name alone.
QString TableTitle(const std::string& tableName);
// Searches TableNames for the first entry equal to tableName, skipping empty entries, and takes
// the language-table row of the same index as the caption. An empty tableName therefore finds
// nothing and comes back empty. A row past the end of the language table gives an empty caption,
// and so the name alone.
QString TableTitle(const std::string& tableName, int language);

// A row as the operator knows it, kept as a text of the list above and its
// values, so that each reader words it in its own language: the log in
// English, the box in the window's language when the box is made.
// RowName{PT::RowHolder, {"1002"}} is "holder 1002" and "員工 1002". A value
// is a text the same in every language (a key, a number), a caption of the
// language table (Caption: "時段" for a timer), a table as the list names it
// (Table), or a row name of its own.
class RowName {
public:
    // No row: a failure of the table's own.
    RowName() = default;
    // A Text value, the same in every language. The constructor is implicit, so a std::string can
    // stand wherever a RowName is wanted, such as among the values of a Filled name.
    RowName(std::string text) : value_(std::move(text)) {}
    // Lets a string literal become a RowName in one step. Through the std::string constructor it
    // would need two user-defined conversions, which copy-initialization does not allow, so
    // {"1002"} in a value list would not compile.
    RowName(const char* text) : value_(text) {}
    // A text of the list with blanks, filled by In: values_[0] fills %1, values_[1] fills %2, and
    // so on, and a value may itself be Filled. Trace: RowName{PT::RowDoorOfController, {"2",
    // "7"}}.In(0) reads "door %1 of controller %2"; at "%1", n is 0, so "2" is appended and the
    // digit skipped, giving "door 2 of controller 7". Only one digit is read after a '%', so only
    // %1 to %9 can be filled.
    RowName(PT text, std::vector<RowName> values) : kind_(Kind::Filled), text_(text), values_(std::move(values)) {}
    // A row of the language table, worded in the reader's language only when In is called. A
    // negative row gives an empty text, and so does a row past the end of that table.
    static RowName Caption(int captionRow);
    // Worded through TableTitle in the reader's language, so a table the list shows gets its
    // caption and its name, and any other table gets its name alone.
    static RowName Table(std::string table);

    // Only a Text with no characters is empty. A default RowName therefore is, while a Caption,
    // Table or Filled name never is, even when it words as an empty text.
    bool Empty() const { return kind_ == Kind::Text && value_.empty(); }
    // UTF-8 in `language` (0 English, 1 traditional, 2 simplified Chinese),
    // the blanks "%1", "%2", ... filled in one pass (a value's own "%1" stays).
    std::string In(int language) const;
    // As the log says it.
    std::string English() const { return In(0); }
    // In the window's language, as a box shows it.
    QString Shown() const;

private:
    // Chooses which way In words the name. Each constructor and factory sets one kind and only the
    // fields that kind reads.
    enum class Kind { Text, Filled, Caption, Table };
    // Text by default, so a default-constructed name is the empty "no row" name.
    Kind kind_ = Kind::Text;
    // Read only for Filled; otherwise it keeps its value-initialized first enumerator, which
    // nothing reads.
    PT text_{};
    // Read for Text and Table, and left empty for the other kinds.
    std::string value_;   // the text, or the table
    // Read only for Caption; a negative row makes the caption empty.
    int captionRow_ = 0;
    // The values, in blank order. A value without a blank in the text is not shown. A blank
    // without a value, such as "%3" with two values, stays as written in every language. Each
    // value is worded by its own In in the same language as the text around it.
    std::vector<RowName> values_;
};

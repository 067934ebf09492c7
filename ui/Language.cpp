// Applying the current language to the main window, and the three language buttons.
#include <memory>
#include <stdexcept>

#include <QAbstractButton>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFont>
#include <QGroupBox>
#include <QLabel>
#include <QLibraryInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QToolButton>
#include <QTranslator>

#include "conversion/RunLog.h"
#include "ui/LangText.h"
#include "ui/Panel.h"
#include "ui/TfrmMain.h"
#include "ui/TfrmProcess.h"

// Indexed by LangIndex: English, Big5, GB. Names are bytes in their language's code page and are
// decoded when parsed; a colour of 0 is black.
const std::array<FontRecord, 3> LangFonts = {{
    {"MS Sans Serif", "0", "10", "0", "0x00000000"},
    {"\xB2\xD3\xA9\xFA\xC5\xE9", "136", "12", "0", "0x00000000"},   // Big5
    {"\xCB\xCE\xCC\xE5", "134", "10", "0", "0x00000000"},           // GB
}};

namespace {

// The whole text must be a number: std::stol throws on missing digits or a value out of range, and
// trailing text such as "12x" is rejected here as well.
int ParseInt(const std::string& text, int base) {
    size_t used = 0;
    long value = std::stol(text, &used, base);
    if (used != text.size()) throw std::invalid_argument("not a number: " + text);
    return static_cast<int>(value);
}

// The Windows fonts of the languages are not on this platform: name the
// nearest installed ones, so that a whole caption is drawn in one face.
void InstallFontSubstitutes() {
    // Each Windows face name maps to a list of installed faces, tried in order.
    QFont::insertSubstitutions(QString::fromUtf8(u8"細明體"),
                               {"AR PL UMing TW", "Noto Serif CJK TC", "Noto Sans CJK TC"});
    QFont::insertSubstitutions(QString::fromUtf8(u8"宋体"),
                               {"AR PL UMing CN", "AR PL SungtiL GB", "Noto Serif CJK SC",
                                "Noto Sans CJK SC"});
}

}  // namespace

ParsedFont ParseFontRecord(const FontRecord& record, int language) {
    ParsedFont font;
    font.name = DecodeLang(record.name, language);
    font.charset = ParseInt(record.charset, 10);
    font.pointSize = ParseInt(record.size, 10);
    font.style = ParseInt(record.style, 10);
    // The colour must start with 0x or 0X, and the rest is read in base 16, so "0x00FF0000" gives
    // 0xFF0000.
    if (record.color.rfind("0x", 0) != 0 && record.color.rfind("0X", 0) != 0)
        throw std::invalid_argument("colour without 0x: " + record.color);
    font.color = static_cast<unsigned>(std::stoul(record.color.substr(2), nullptr, 16));
    return font;
}

QFont FontFromRecord(const ParsedFont& record, QFont font) {
    font.setFamily(record.name);
    font.setPointSize(record.pointSize);
    // Only 0 to 15 are taken as bit sets, so 5 gives bold and underline; any other value,
    // negatives included, keeps the incoming style.
    if (record.style >= 0 && record.style <= 15) {
        font.setBold((record.style & 1) != 0);
        font.setItalic((record.style & 2) != 0);
        font.setUnderline((record.style & 4) != 0);
        font.setStrikeOut((record.style & 8) != 0);
    }
    return font;
}

QString LanguageFace() {
    // English, and any index other than 1 or 2, returns an empty name.
    if (LangIndex != 1 && LangIndex != 2) return {};
    // The substitutes are installed first, so the returned name already maps to an installed face.
    InstallFontSubstitutes();
    return ParseFontRecord(LangFonts.at(LangIndex), LangIndex).name;
}

void TfrmMain::ApplyLanguage(QWidget* form) {
    static const char* const kTableNames[17] = {
        "DepartmentData", "HolderData",    "CardData",   "DeviceUnit",  "CardAppSet",
        "Timer",          "TimeZone",      "HolidayDataType", "KV480Operator", "KV480Door",
        "KV480AppSet",    "KV480DiSet",    "KV480DoSet", "KV480Flow",   "IOData",
        "UserData",       "ModuleUnit"};
    // TableNames and TableCaptions are written with at(), so both must already hold 17 entries.
    // Rows 0 to 16 of the language table are the captions.
    for (int i = 0; i < 17; ++i) TableNames.at(i) = kTableNames[i];
    for (int i = 0; i < 17; ++i) TableCaptions.at(i) = LangRow(i);

    // The list is rebuilt from the new captions before its columns get their titles and widths;
    // the rebuild also resets the ticks and the current row.
    RebuildTableList();
    ApplyTableListColumns();

    auto text = [](int row) { return DecodeLang(LangRow(row)); };
    btnExchang->setText(text(17));
    btnTestMSSQL->setText(text(18));
    btnClose->setText(text(19));
    pnlTableName->SetCaption(text(20));
    rbutAccess01->setText(text(21));
    rbutAccess02->setText(text(21));
    rbutMSQL01->setText(text(22));
    rbutMSQL02->setText(text(22));
    lblAccessPath01->setText(text(23));
    lblAccessPassword01->setText(text(24));
    lblSQLIP01->setText(text(25));
    lblSQLID01->setText(text(26));
    lblSQLPassword01->setText(text(27));
    lblSQLDatabase01->setText(text(28));
    chkWinSec01->setText(text(29));
    lblAccessPath02->setText(text(23));
    lblAccessPassword02->setText(text(24));
    lblSQLIP02->setText(text(25));
    lblSQLID02->setText(text(26));
    lblSQLPassword02->setText(text(27));
    lblSQLDatabase02->setText(text(28));
    chkWinSec02->setText(text(29));
    cbxDelete->setText(text(39));
    rtnHolderNo->setText(text(36));
    rtnJobTitle->setText(text(37));

    // The window's font; the controls that follow it take it over, the table
    // name bar and the language buttons keep their own.
    ParsedFont record = ParseFontRecord(LangFonts.at(LangIndex), LangIndex);
    // Qt picks glyphs by character, not by character set: the set is kept for the record.
    form->setProperty("fontCharset", record.charset);
    QPalette colours = form->palette();
    // The record's colour is blue-green-red with red in the low byte, so 0x0000FF gives pure red.
    colours.setColor(QPalette::WindowText,
                     QColor(record.color & 0xFF, (record.color >> 8) & 0xFF,
                            (record.color >> 16) & 0xFF));
    form->setPalette(colours);
    // This comes before setFont, so the decoded family name resolves to an installed face.
    InstallFontSubstitutes();
    QFont font = FontFromRecord(record, form->font());
    form->setFont(font);
    // The process window is updated only when it exists.
    if (frmProcess != nullptr) frmProcess->ApplyLanguageFace();
    ApplyQtTranslation();
}

void TfrmMain::ApplyQtTranslation() {
    // At most one Qt translator is installed at a time: the old one is removed before any new one
    // is loaded.
    if (qtTexts_) {
        QCoreApplication::removeTranslator(qtTexts_.get());
        qtTexts_.reset();
    }
    const char* const locales[3] = {nullptr, "zh_TW", "zh_CN"};
    // English, or an index outside 0 to 2, leaves Qt's own texts untranslated.
    const char* locale = LangIndex >= 0 && LangIndex <= 2 ? locales[LangIndex] : nullptr;
    if (locale == nullptr) return;
    auto translator = std::make_unique<QTranslator>();
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // Looks for qtbase_zh_TW or qtbase_zh_CN in Qt's translations folder; on failure the reason is
    // logged and no translator remains installed.
    if (!translator->load(QStringLiteral("qtbase_") + QLatin1String(locale), folder)) {
        // The dialogs' own buttons stay in English; the program's texts do not depend on it.
        RunLog::Write("language: Qt's translation qtbase_" + std::string(locale) + " not found in " +
                      folder.toStdString());
        return;
    }
    QCoreApplication::installTranslator(translator.get());
    // The translator is kept in qtTexts_ so it stays alive while installed and can be removed on
    // the next switch.
    qtTexts_ = std::move(translator);
}

// Each language button sets the shared index, then reapplies every text and the font of the
// window.
void TfrmMain::btnEngClick() {
    LangIndex = 0;
    ApplyLanguage(this);
}

void TfrmMain::btnBIG5Click() {
    LangIndex = 1;
    ApplyLanguage(this);
}

void TfrmMain::btnGBClick() {
    LangIndex = 2;
    ApplyLanguage(this);
}

// Card holders: the old HolderData keyed by the old holder number or, by the
// operator's choice, the old job title; the department when the destination
// holds it; the photo through ConvertHolderPhoto.
#include "conversion/tables/HolderData.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include "conversion/ConverterLoop.h"
#include "conversion/tables/HolderPhoto.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

// Declares each entry of the table below in order; each type other than String is declared with
// size 0.
void DeclareHolderFields(db::Query& query) {
    using db::FieldType;
    struct Declared {
        const char* name;
        FieldType type;
        int size;
    };
    static const Declared kFields[] = {
        {"HolderNo", FieldType::String, 20},     {"HolderName", FieldType::String, 40},
        {"ShowText", FieldType::String, 16},     {"Birthday", FieldType::DateTime, 0},
        {"DepartmentNo", FieldType::String, 10}, {"TitleNo", FieldType::String, 10},
        {"TypeNo", FieldType::String, 10},       {"Photo", FieldType::Blob, 0},
        {"Enabled", FieldType::SmallInt, 0},     {"PIN", FieldType::String, 10},
        {"PunchCard", FieldType::SmallInt, 0},   {"Definable1", FieldType::String, 20},
        {"Definable2", FieldType::String, 20},   {"Site", FieldType::String, 20},
        {"Area", FieldType::String, 20},         {"Email", FieldType::String, 40},
        {"StartDate", FieldType::DateTime, 0},   {"ExpiredDate", FieldType::DateTime, 0},
        {"SuperiorNo1", FieldType::String, 20},  {"SuperiorNo2", FieldType::String, 20},
        {"SuperiorNo3", FieldType::String, 20},  {"HolderPassword", FieldType::String, 20},
        {"AnnounceFlag", FieldType::SmallInt, 0}, {"LoginFlag", FieldType::SmallInt, 0},
        {"CheckMark", FieldType::SmallInt, 0},   {"Description", FieldType::String, 40},
        {"SequenceNo", FieldType::Integer, 0},
    };
    for (const Declared& field : kFields) query.DeclareField(field.name, field.type, field.size);
}

// The text is kept as given, sign and leading zeros included: "+12" gives "+12" and "007" gives
// "007", while "", "-", "12a" and "2147483648" (above INT_MAX) give "".
std::string SequenceNoText(const std::string& oldHolderNo) {
    const std::string& text = oldHolderNo;
    // At most one leading sign is skipped before the digit check.
    std::size_t i = (!text.empty() && (text[0] == '+' || text[0] == '-')) ? 1 : 0;
    // A lone sign or empty text has no digits and gives "".
    if (i == text.size()) return {};
    for (std::size_t j = i; j < text.size(); ++j)
        if (text[j] < '0' || text[j] > '9') return {};
    // errno is reset so that ERANGE can come only from this strtoll call.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), nullptr, 10);
    // ERANGE catches values beyond long long; the int bounds catch the rest that an integer column
    // cannot take.
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX) return {};
    return text;
}

namespace {

// The picture of imgPhoto is cleared when a holder's row is done, whatever
// became of the row, so that no picture carries over to the next holder.
class PhotoSurfaceReset {
public:
    // A null surface is allowed; the destructor then clears nothing.
    explicit PhotoSurfaceReset(QLabel* surface) : surface_(surface) {}
    ~PhotoSurfaceReset() {
        if (surface_ != nullptr) surface_->clear();
    }
    // Copying is deleted so that each row's picture is cleared by exactly one reset object.
    PhotoSurfaceReset(const PhotoSurfaceReset&) = delete;
    PhotoSurfaceReset& operator=(const PhotoSurfaceReset&) = delete;

private:
    QLabel* surface_;
};

}  // namespace

void TfrmMain::ConvertHolderData() {
    ConverterLoop loop(*this, "HolderData", 1);
    // PhotoTempFolder may return "", and the temporary paths are then bare file names;
    // ConvertHolderPhoto re-sets both working paths for each holder.
    strPhotoTempFolder = PhotoTempFolder(ProgramFolder());
    strPhotoConvertPath = strPhotoTempFolder + "HolderPhoto.bmp";
    strPhotoStorePath = strPhotoTempFolder + "HolderPhoto.jpg";
    // Photos named by a Windows installation are looked for below the old database's folder.
    photoPaths = std::make_shared<PhotoPathResolver>(
        FolderOfPath(TrimText(edAccessPath01->text().toStdString())));
    loop.Run(
        [&] {
            // The department lookup is opened before HolderData is emptied.
            loop.OpenLookup(adqDepartment, " SELECT * FROM DepartmentData ");
            loop.Empty(adqHolder);
            DeclareHolderFields(adqHolder);
            loop.OpenWriteCursor(adqHolder);
            loop.OpenSource(" SELECT * FROM HolderData ORDER BY HolderNo ");
            // When rtnHolderNo is null or unchecked, holders are keyed by JobTitle.
            const bool byHolderNo = rtnHolderNo != nullptr && rtnHolderNo->isChecked();
            auto keyOf = [&] { return loop.Text(byHolderNo ? "HolderNo" : "JobTitle"); };
            loop.ForEachRow(
                [&] {
                    PhotoSurfaceReset reset(imgPhoto);
                    const std::string oldNo = loop.Text("HolderNo");
                    const std::string key = keyOf();
                    // The reset object still clears the photo surface on this early return.
                    if (key.empty()) return loop.PassOver(Rule::NoHolderNumber);
                    std::optional<Failure> photoFailure;
                    // The found flag is ignored: new and existing rows get the same fields, so a
                    // later source row with the same key overwrites the earlier one.
                    loop.UpdateOrAppend(adqHolder, {"HolderNo"}, {key}, [&](bool) {
                        const std::string departmentNo = loop.Text("DepartmentNo");
                        // A department number that is not in DepartmentData is stored as "".
                        const bool known = Locate1(adqDepartment, "DepartmentNo", departmentNo);
                        const std::string name = loop.Text("HolderName");
                        adqHolder.FieldByName("HolderNo").SetAsString(key);
                        adqHolder.FieldByName("HolderName").SetAsString(name);
                        SetCopyText(adqHolder.FieldByName("ShowText"), name);
                        adqHolder.FieldByName("DepartmentNo").SetAsString(known ? departmentNo : "");
                        adqHolder.FieldByName("PunchCard").SetAsString("1");
                        // An old number that is no whole number stores NULL
                        // instead of losing the holder.
                        adqHolder.FieldByName("SequenceNo").SetAsString(SequenceNoText(oldNo));
                        adqHolder.FieldByName("PIN").SetAsString(loop.Text("Password"));
                        // The photo is converted inside the write callback, so Photo is set on the
                        // same adqHolder row as the other fields.
                        photoFailure = ConvertHolderPhoto();
                    });
                    // ConvertHolderPhoto leaves the failure's row name empty; it is filled in
                    // here, after the write, before the failure is reported.
                    if (photoFailure) {
                        photoFailure->row = RowName{PT::RowHolder, {key}};
                        loop.PhotoNotConverted(*photoFailure);
                    }
                },
                [&] { return RowName{PT::RowHolder, {keyOf()}}; });
        },
        {&adqDepartment, &adqHolder, &adqMain});
    // Releases the resolver and its cached folder listings once the loop has returned.
    photoPaths.reset();
}

// A holder's photo into HolderData.Photo: icons and bitmaps become JPEG
// pictures (through the temporary "HolderPhoto.bmp" and "HolderPhoto.jpg"),
// any other picture is test-loaded and stored as it is. The holder's own
// file is only read.
#include "conversion/tables/HolderPhoto.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPixmap>

#include "conversion/ConverterLoop.h"
#include "conversion/JpegEncoder.h"
#include "db/access/Reason.h"
#include "ui/ProgramTexts.h"
#include "ui/TfrmMain.h"

namespace {

constexpr int kJpegQuality = 70;
const char* const kTempBitmap = "HolderPhoto.bmp";
const char* const kTempJpeg = "HolderPhoto.jpg";

char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// The extension after the last dot of the file name part, without the dot.
std::string Extension(const std::string& path) {
    const std::size_t dot = path.find_last_of(".\\/:");
    if (dot == std::string::npos || path[dot] != '.') return {};
    return path.substr(dot + 1);
}

bool FileExists(const std::string& path) {
    struct stat info {};
    return !path.empty() && ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The format the picture library registers for an extension, or null.
const char* FormatOfExtension(const std::string& path) {
    std::string ext = Extension(path);
    for (char& c : ext) c = AsciiLower(c);
    if (ext == "bmp") return "bmp";
    if (ext == "ico") return "ico";
    if (ext == "jpg" || ext == "jpeg") return "jpeg";
    return nullptr;   // .wmf and .emf have no reader here; others are unknown
}

bool Decode(const std::string& path, const char* format, QImage& picture) {
    QImageReader reader(QString::fromStdString(path), format);
    reader.setAutoDetectImageFormat(false);
    reader.setDecideFormatFromContent(false);
    picture = reader.read();
    return !picture.isNull();
}

bool EnsurePrivateFolder(const std::string& folder) {
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
    struct stat info {};
    if (::lstat(folder.c_str(), &info) != 0) return false;
    // Never follow a link or use a folder that another user made for us.
    if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return false;
    if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0) return false;
    return ::access(folder.c_str(), W_OK | X_OK) == 0;
}

void Pump() { QCoreApplication::processEvents(); }

void RequireTempFolder(const std::string& folder) {
    if (folder.empty()) throw db::DbError(db::Reason(db::Fault::NoPhotoTempFolder));
}

}  // namespace

std::string PhotoTypeCode(const std::string& fileName) {
    const std::string ext = Extension(fileName);
    std::string code;
    int characters = 0;
    for (char c : ext) {
        // A UTF-8 sequence counts as one character and is never split.
        const bool continuation = (static_cast<unsigned char>(c) & 0xC0) == 0x80;
        if (!continuation && ++characters > 3) break;
        code += AsciiUpper(c);
    }
    return code;
}

bool LoadPicture(const std::string& path, QImage& picture) {
    picture = QImage();
    const char* format = FormatOfExtension(path);
    if (format == nullptr || !FileExists(path)) return false;
    return Decode(path, format, picture);
}

std::string ProgramFolder() {
    char buffer[4096];
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0) return {};
    const std::string exe(buffer, static_cast<std::size_t>(length));
    const std::size_t slash = exe.find_last_of('/');
    return slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
}

std::string PhotoTempFolder(const std::string& programFolder) {
    if (!programFolder.empty() && ::access(programFolder.c_str(), W_OK | X_OK) == 0)
        return programFolder;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/') {
        const std::string folder = std::string(runtime) + "/velk2mardon";
        if (EnsurePrivateFolder(folder)) return folder + "/";
    }
    const std::string folder = "/tmp/velk2mardon-" + std::to_string(::geteuid());
    if (EnsurePrivateFolder(folder)) return folder + "/";
    return {};
}

PhotoPathResolver::PhotoPathResolver(std::string folder) : folder_(std::move(folder)) {
    if (folder_.empty()) folder_ = "./";
    if (folder_.back() != '/') folder_ += '/';
}

std::string PhotoPathResolver::Resolve(const std::string& stored) {
    if (FileExists(stored)) return stored;
    const bool drive = stored.size() >= 2 && std::isalpha(static_cast<unsigned char>(stored[0])) &&
                       stored[1] == ':';
    const bool unc = stored.rfind("\\\\", 0) == 0 || stored.rfind("//", 0) == 0;
    if (!drive && !unc && stored.find('\\') == std::string::npos) return stored;

    std::vector<std::string> parts;
    std::string part;
    // A UNC path's server and share stand for the machine the photos were on.
    int share = unc ? 2 : 0;
    for (char c : stored.substr(drive ? 2 : 0) + '\\') {
        if (c != '\\' && c != '/') {
            part += c;
            continue;
        }
        if (part.empty() || part == ".") {
            // nothing to add
        } else if (share > 0) {
            --share;
        } else if (part == "..") {
            parts.clear();   // nothing above the folder is ever reached
        } else {
            parts.push_back(part);
        }
        part.clear();
    }

    for (std::size_t first = 0; first < parts.size(); ++first) {
        std::string path = folder_;
        for (std::size_t i = first; i < parts.size() && !path.empty(); ++i) {
            const std::string dir = path;
            const std::string name = Entry(dir, parts[i]);
            path = name.empty() ? std::string() : dir + name + (i + 1 < parts.size() ? "/" : "");
        }
        if (FileExists(path)) return path;
    }
    return stored;
}

std::string PhotoPathResolver::Entry(const std::string& dir, const std::string& name) {
    struct stat info {};
    if (::stat((dir + name).c_str(), &info) == 0) return name;
    auto listing = listings_.find(dir);
    if (listing == listings_.end()) {
        listing = listings_.emplace(dir, std::unordered_map<std::string, std::string>()).first;
        const QDir folder(QString::fromStdString(dir));
        for (const QString& entry :
             folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
            listing->second.emplace(entry.toCaseFolded().toStdString(), entry.toStdString());
    }
    const auto found =
        listing->second.find(QString::fromStdString(name).toCaseFolded().toStdString());
    return found == listing->second.end() ? std::string() : found->second;
}

std::string FolderOfPath(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\:");
    return cut == std::string::npos ? std::string() : path.substr(0, cut + 1);
}

std::optional<Failure> TfrmMain::ConvertHolderPhoto() {
    const std::string tempBitmap = strPhotoTempFolder + kTempBitmap;
    const std::string tempJpeg = strPhotoTempFolder + kTempJpeg;
    std::string ownFile;   // the holder's own photo: never deleted
    std::optional<Failure> failure;   // the first step that failed, and why

    QImage surface;   // the picture of imgPhoto
    auto clearSurface = [&] {
        surface = QImage();
        imgPhoto->clear();
    };
    auto loadSurface = [&](const std::string& path) {
        clearSurface();
        if (!LoadPicture(path, surface)) throw db::DbError(db::Reason(db::Fault::PictureNotLoaded).File(path));
        imgPhoto->setPixmap(QPixmap::fromImage(surface));
    };
    // After a failure: the surface cleared and the temporary files deleted.
    auto cleanUp = [&](const std::string& where) {
        const db::Reason reason = CurrentReason();
        std::string holder;
        try {
            holder = RowName{PT::RowHolder, {TextValue(adqHolder.FieldByName("HolderNo"))}}.English() + ": ";
        } catch (...) {
            // The line names the photo alone.
        }
        LogSwallowed("HolderData", holder + "photo " + ownFile + ": " + where, reason.Words());
        if (!failure) failure = Failure{{}, ownFile, reason};
        clearSurface();
        if (strPhotoTempFolder.empty()) return;
        for (const std::string* path : {&strPhotoConvertPath, &strPhotoStorePath})
            if ((*path == tempBitmap || *path == tempJpeg) && *path != ownFile)
                std::remove(path->c_str());
    };

    try {
        // Both working paths start as the holder's own photo file.
        try {
            ownFile = TextValue(adqMain.FieldByName("PhotoFileName"));
            if (photoPaths != nullptr) ownFile = photoPaths->Resolve(ownFile);
            strPhotoConvertPath = ownFile;
            strPhotoStorePath = ownFile;
        } catch (...) {
            cleanUp("file name");
            return failure;
        }
        std::string typeCode = PhotoTypeCode(strPhotoConvertPath);

        // The icon, bitmap or other-picture step, only for a file that exists;
        // a failed step leaves both paths empty, so nothing is stored.
        bool stepFailed = false;
        if (FileExists(strPhotoConvertPath)) {
            // Icon step: the icon drawn on a bitmap, saved as the temporary bitmap.
            if (typeCode == "ICO") {
                try {
                    strPhotoStorePath.clear();
                    RequireTempFolder(strPhotoTempFolder);
                    QImage icon;
                    if (!Decode(strPhotoConvertPath, "ico", icon))
                        throw db::DbError(db::Reason(db::Fault::NotAnIcon));
                    clearSurface();
                    surface = QImage(icon.size(), QImage::Format_RGB32);
                    surface.fill(Qt::white);
                    {
                        QPainter canvas(&surface);
                        canvas.drawImage(0, 0, icon);
                    }
                    imgPhoto->setPixmap(QPixmap::fromImage(surface));
                    Pump();
                    strPhotoConvertPath = tempBitmap;
                    std::remove(strPhotoConvertPath.c_str());
                    if (!surface.save(QString::fromStdString(strPhotoConvertPath), "BMP"))
                        throw db::DbError(db::Reason(db::Fault::CannotWriteFile).File(strPhotoConvertPath));
                    clearSurface();
                    typeCode = "BMP";
                } catch (...) {
                    cleanUp("icon");
                    stepFailed = true;
                }
            }
            if (stepFailed) {
                // nothing further: the paths are empty
            } else if (typeCode == "BMP" && FileExists(strPhotoConvertPath)) {
                // Bitmap step: the bitmap encoded as the temporary JPEG, then read back.
                try {
                    strPhotoStorePath.clear();
                    RequireTempFolder(strPhotoTempFolder);
                    loadSurface(strPhotoConvertPath);
                    Pump();
                    strPhotoStorePath = tempJpeg;
                    std::remove(strPhotoStorePath.c_str());
                    SaveJpeg(surface, kJpegQuality, strPhotoStorePath);
                    loadSurface(strPhotoStorePath);
                    Pump();
                } catch (...) {
                    cleanUp("bitmap");
                    stepFailed = true;
                }
            } else {
                // Other step: the holder's own file must read as a picture.
                try {
                    loadSurface(strPhotoStorePath);
                    Pump();
                } catch (...) {
                    cleanUp("picture");
                    stepFailed = true;
                }
            }
            if (stepFailed) {
                strPhotoConvertPath.clear();
                strPhotoStorePath.clear();
            }
        }

        // The Photo field: cleared, then loaded from the file to store, if any.
        try {
            db::Field& photo = adqHolder.FieldByName("Photo");
            photo.Clear();
            if (FileExists(strPhotoStorePath)) photo.LoadFromFile(strPhotoStorePath);
        } catch (...) {
            cleanUp("load");
        }
    } catch (...) {
        cleanUp("photo");
    }
    return failure;
}

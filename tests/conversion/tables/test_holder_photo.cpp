// Holder photos: icons and bitmaps stored as JPEG pictures of the same size,
// JPEG files stored byte for byte, anything that does not load as a picture
// stored as no photo, the holder's own files never changed.
#include <fstream>
#include <map>
#include <sstream>

#include <sys/stat.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>

#include "conversion/JpegEncoder.h"
#include "conversion/tables/HolderPhoto.h"
#include "tests/conversion/tables/ConverterFixture.h"
#include "tests/support/ScopedEnv.h"

namespace {

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

bool Exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

QImage Picture(int width, int height, QColor colour) {
    QImage image(width, height, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QSize JpegSize(const std::string& bytes) {
    if (bytes.compare(0, 2, "\xFF\xD8") != 0) return {};
    return QImage::fromData(reinterpret_cast<const uchar*>(bytes.data()),
                            static_cast<int>(bytes.size()), "JPEG")
        .size();
}

std::string Quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("''") : std::string(1, c);
    return out + "'";
}

std::string HolderRow(const std::string& no, const std::string& photo) {
    return "INSERT INTO HolderData VALUES ('" + no + "', '', 'Name " + no + "', '', '', " +
           Quoted(photo) + ", '');";
}

TEST(PhotoTypeCode, IsTheExtensionCutToThreeUpperCase) {
    const std::pair<const char*, const char*> cases[] = {
        {"face.jpeg", "JPE"},  {"face.Bmp", "BMP"},        {"face.bmpx", "BMP"},
        {"face.ICO", "ICO"},   {"face", ""},               {"/photos.d/face", ""},
        {"C:\\a.b\\face", ""}, {"/photos/face.tar.jpg", "JPG"}, {"face.", ""},
    };
    for (const auto& [name, code] : cases) EXPECT_EQ(PhotoTypeCode(name), code) << name;
}

TEST(LoadPicture, ChoosesTheFormatByTheFullExtensionOnly) {
    fixtures::FixtureFolder folder;
    const QImage image = Picture(12, 8, Qt::blue);
    ASSERT_TRUE(image.save(QString::fromStdString(folder.Path("a.bmp")), "BMP"));
    ASSERT_TRUE(image.save(QString::fromStdString(folder.Path("a.jpg")), "JPEG"));
    ASSERT_TRUE(image.save(QString::fromStdString(folder.Path("a.ico")), "ICO"));
    WriteFile(folder.Path("a.JPEG"), ReadFile(folder.Path("a.jpg")));
    WriteFile(folder.Path("jpeg-content.bmp"), ReadFile(folder.Path("a.jpg")));
    WriteFile(folder.Path("a.png"), ReadFile(folder.Path("a.bmp")));
    WriteFile(folder.Path("a.bmpx"), ReadFile(folder.Path("a.bmp")));
    WriteFile(folder.Path("noextension"), ReadFile(folder.Path("a.jpg")));
    WriteFile(folder.Path("a.wmf"), "\xD7\xCD\xC6\x9A rest of a metafile");

    const std::pair<const char*, bool> cases[] = {
        {"a.bmp", true},          {"a.jpg", true},   {"a.ico", true},
        {"a.JPEG", true},         {"jpeg-content.bmp", false},
        {"a.png", false},         {"a.bmpx", false}, {"noextension", false},
        {"a.wmf", false},         {"missing.jpg", false},
    };
    for (const auto& [name, loads] : cases) {
        QImage picture;
        EXPECT_EQ(LoadPicture(folder.Path(name), picture), loads) << name;
        if (loads) {
            EXPECT_EQ(picture.size(), QSize(12, 8)) << name;
        }
    }
}

// The stored JPEG is baseline, colour, quality 70: its first quantisation
// value is the standard table's 16 scaled to 60 %, rounded (10).
TEST(EncodeJpeg, IsBaselineColourAtQuality70) {
    const std::string bytes = EncodeJpeg(Picture(33, 17, QColor(200, 30, 90)), 70);
    EXPECT_EQ(JpegSize(bytes), QSize(33, 17));
    const std::size_t dqt = bytes.find("\xFF\xDB");
    ASSERT_NE(dqt, std::string::npos);
    EXPECT_EQ(static_cast<unsigned char>(bytes[dqt + 4]), 0u);    // 8-bit table 0
    EXPECT_EQ(static_cast<unsigned char>(bytes[dqt + 5]), 10u);
    const std::size_t sof = bytes.find("\xFF\xC0");   // baseline frame
    ASSERT_NE(sof, std::string::npos);
    EXPECT_EQ(static_cast<unsigned char>(bytes[sof + 9]), 3u);    // three components
    EXPECT_THROW(EncodeJpeg(QImage(), 70), std::runtime_error);
}

TEST(PhotoTempFolder, IsTheProgramFolderWhenWritableElseAPrivateOne) {
    fixtures::FixtureFolder folder;
    const std::string writable = folder.Folder() + "/";
    EXPECT_EQ(PhotoTempFolder(writable), writable);

    for (const char* runtime : {"", "/nonexistent-runtime"}) {
        std::string fallback;
        {
            ScopedEnv env("XDG_RUNTIME_DIR", runtime);
            fallback = PhotoTempFolder("/nonexistent-program-folder/");
        }
        ASSERT_FALSE(fallback.empty()) << runtime;
        EXPECT_EQ(fallback, "/tmp/velk2mardon-" + std::to_string(::geteuid()) + "/");
        struct stat info {};
        ASSERT_EQ(::lstat(fallback.c_str(), &info), 0);
        EXPECT_TRUE(S_ISDIR(info.st_mode));
        EXPECT_EQ(info.st_mode & 0777, 0700u);
        EXPECT_EQ(info.st_uid, ::geteuid());
    }

    ScopedEnv env("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder.Folder()));
    EXPECT_EQ(PhotoTempFolder("/nonexistent-program-folder/"), folder.Folder() + "/velk2mardon/");
}

// Photo paths of a Windows installation, looked for below the old database's
// folder with its photo folder copied beside it.
TEST(PhotoPathResolver, FindsWindowsPathsBelowTheOldDatabasesFolder) {
    fixtures::FixtureFolder root;
    const std::string base = root.Path("site") + "/";
    for (const char* dir : {"site", "site/Photos", "site/VELK4C", "site/VELK4C/Photos", "site/share"})
        ASSERT_TRUE(QDir().mkpath(QString::fromStdString(root.Path(dir))));
    for (const char* file : {"site/Photos/0042.jpg", "site/VELK4C/Photos/0042.jpg", "site/0099.jpg",
                             "site/x.jpg", "site/share/0500.jpg", "outside.jpg"})
        WriteFile(root.Path(file), file);

    PhotoPathResolver resolver(base);
    const std::string own = base + "Photos/0042.jpg";
    struct Case {
        std::string stored;
        std::string found;   // "" : the path as given
    } cases[] = {
        {"C:\\Program Files\\VELK4C-V3\\Photos\\0042.jpg", base + "Photos/0042.jpg"},
        {"\\\\server\\share\\Photos\\0042.jpg", base + "Photos/0042.jpg"},
        {"\\\\server\\share\\0500.jpg", ""},                     // the share is no folder here
        {"Photos\\0042.jpg", base + "Photos/0042.jpg"},              // backslashes alone
        {"c:\\PHOTOS\\0042.JPG", base + "Photos/0042.jpg"},          // case differences
        {"C:/Photos/0042.jpg", base + "Photos/0042.jpg"},              // drive with slashes
        {"D:\\VELK4C\\Photos\\0042.jpg", base + "VELK4C/Photos/0042.jpg"},   // longest first
        {"D:\\Other\\VELK4C\\Photos\\0042.jpg", base + "VELK4C/Photos/0042.jpg"},
        {"C:\\Somewhere\\Else\\0099.JPG", base + "0099.jpg"},        // down to the bare name
        {"C:\\Photos\\..\\..\\0099.jpg", base + "0099.jpg"},
        {"..\\outside.jpg", ""},                                      // never above the folder
        {"C:\\Photos\\0100.jpg", ""},                               // not there: no photo
        {"/elsewhere/x.jpg", ""},                                     // no Windows path
        {own, own},                                                   // a file as given
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(resolver.Resolve(c.stored), c.found.empty() ? c.stored : c.found);
    }
}

// Both scenarios write and delete the temporary files in the program folder,
// so they run one after the other in one test.
class HolderPhotoTest : public ConverterFixture {};

TEST_F(HolderPhotoTest, StoresEachKindOfPhoto) {
    enum class Stored { Nothing, JpegOfSize, SameBytes };
    struct Case {
        const char* holder;
        std::string file;   // the photo file named by the holder, "" for none
        Stored stored;
        QSize size;
    };
    const auto path = [&](const char* name) { return folder.Path(name); };
    ASSERT_TRUE(Picture(32, 24, Qt::red).save(QString::fromStdString(path("icon.ICO")), "ICO"));
    ASSERT_TRUE(Picture(40, 30, Qt::green).save(QString::fromStdString(path("bitmap.bmp")), "BMP"));
    ASSERT_TRUE(Picture(21, 13, Qt::blue).save(QString::fromStdString(path("photo.jpg")), "JPEG"));
    ASSERT_TRUE(Picture(17, 19, Qt::cyan).save(QString::fromStdString(path("photo.jpeg")), "JPEG"));
    ASSERT_TRUE(Picture(9, 7, Qt::gray).save(QString::fromStdString(path("later.bmp")), "BMP"));
    WriteFile(path("bitmap.bmpx"), ReadFile(path("bitmap.bmp")));
    WriteFile(path("broken.jpg"), "this is no picture");
    WriteFile(path("broken.ico"), std::string("\0\0\1\0\1\0", 6) + std::string(40, 'x'));

    const std::vector<Case> cases = {
        {"01", path("icon.ICO"), Stored::JpegOfSize, {32, 24}},
        {"02", path("bitmap.bmp"), Stored::JpegOfSize, {40, 30}},
        {"03", path("photo.jpg"), Stored::SameBytes, {}},
        {"04", path("photo.jpeg"), Stored::SameBytes, {}},
        {"05", path("bitmap.bmpx"), Stored::Nothing, {}},
        {"06", path("broken.jpg"), Stored::Nothing, {}},
        {"07", path("broken.ico"), Stored::Nothing, {}},
        {"08", path("later.bmp"), Stored::JpegOfSize, {9, 7}},   // after a broken icon
        {"09", path("missing.jpg"), Stored::Nothing, {}},        // had a photo before
        {"10", "", Stored::Nothing, {}},
    };
    std::string oldRows;
    std::map<std::string, std::string> before;
    for (const Case& c : cases) {
        oldRows += HolderRow(c.holder, c.file);
        if (!c.file.empty() && Exists(c.file)) before[c.file] = ReadFile(c.file);
    }
    Connect(oldRows, "INSERT INTO HolderData (HolderNo, Photo) VALUES ('09', X'0102');");
    window->ConvertHolderData();
    EXPECT_TRUE(window->imgPhoto->pixmap().isNull());
    Finish();

    for (const Case& c : cases) {
        SCOPED_TRACE(c.holder);
        const std::string photo =
            Value(std::string("SELECT Photo FROM HolderData WHERE HolderNo = '") + c.holder + "'");
        switch (c.stored) {
            case Stored::Nothing:
                EXPECT_EQ(Value(std::string("SELECT Photo IS NULL FROM HolderData WHERE HolderNo = '") +
                                c.holder + "'"),
                          "1");
                break;
            case Stored::JpegOfSize:
                EXPECT_EQ(JpegSize(photo), c.size);
                break;
            case Stored::SameBytes:
                EXPECT_EQ(photo, before[c.file]);
                break;
        }
    }
    // The holders' own files are only read.
    for (const auto& [file, bytes] : before) EXPECT_EQ(ReadFile(file), bytes) << file;

    // The temporary files hold the last pictures written: the bitmap drawn
    // from the icon, the JPEG of the last bitmap.
    const std::string temp = PhotoTempFolder(ProgramFolder());
    QImage drawn;
    ASSERT_TRUE(LoadPicture(temp + "HolderPhoto.bmp", drawn));
    EXPECT_EQ(drawn.size(), QSize(32, 24));
    EXPECT_EQ(ReadFile(temp + "HolderPhoto.jpg"),
              Value("SELECT Photo FROM HolderData WHERE HolderNo = '08'"));

    // A source without a PhotoFileName column: every holder is written, the
    // new one without a photo, the updated one keeping its photo.
    window = std::make_unique<TfrmMain>();
    fixtures::FixtureFolder second;
    const std::string oldFile = second.Create(
        "Lodex5.mdb",
        "CREATE TABLE HolderData (HolderNo VARCHAR(20), JobTitle VARCHAR(20), HolderName "
        "VARCHAR(40), DepartmentNo VARCHAR(10), Password VARCHAR(10));"
        "INSERT INTO HolderData VALUES ('1', '', 'Kept', '', '');"
        "INSERT INTO HolderData VALUES ('2', '', 'New', '', '');");
    const std::string newFile = second.Create(
        "MARDON.mdb", fixtures::SqlFile("new.sql") +
                          "INSERT INTO HolderData (HolderNo, Photo) VALUES ('1', X'0102');");
    ConnectFiles(oldFile, newFile);
    window->ConvertHolderData();
    Finish();
    EXPECT_EQ(Select("SELECT HolderNo, HolderName, hex(Photo) FROM HolderData ORDER BY HolderNo"),
              (Rows{{"1", "Kept", "0102"}, {"2", "New", ""}}));
}

// The old database's folder holds the installation's photo folder: holders
// whose photos a Windows path names are written with them, and a Windows
// path that names nothing here leaves no photo, also on an updated holder.
TEST_F(HolderPhotoTest, WindowsPhotoPathsAreFoundBesideTheOldDatabase) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(folder.Path("Photos"))));
    ASSERT_TRUE(Picture(21, 13, Qt::blue).save(QString::fromStdString(folder.Path("Photos/0042.jpg")), "JPEG"));
    Connect(HolderRow("1", "C:\\Program Files\\VELK4C-V3\\PHOTOS\\0042.JPG") +
                HolderRow("2", "\\\\server\\photos\\0043.jpg"),
            "INSERT INTO HolderData (HolderNo, Photo) VALUES ('2', X'0102');");
    window->edAccessPath01->setText(QString::fromStdString(oldPath));
    window->ConvertHolderData();
    Finish();
    EXPECT_EQ(Value("SELECT Photo FROM HolderData WHERE HolderNo = '1'"),
              ReadFile(folder.Path("Photos/0042.jpg")));
    EXPECT_EQ(Value("SELECT Photo IS NULL FROM HolderData WHERE HolderNo = '2'"), "1");
}

}  // namespace

// Photos larger than a write cursor keeps in the rows it is not on: a holder
// converted again gets its new photo or none, a new holder its photo, and a
// holder the source does not name keeps the one it had.
TEST_F(HolderPhotoTest, LargePhotosAreReplacedWrittenAndKeptAsBefore) {
    QImage noise(120, 90, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x) noise.setPixel(x, y, qRgb(x * 37 % 256, y * 91 % 256, (x * y) % 256));
    const std::string file = folder.Path("large.jpg");
    ASSERT_TRUE(noise.save(QString::fromStdString(file), "JPEG", 90));
    const std::string bytes = ReadFile(file);
    ASSERT_GT(bytes.size(), 4000u);

    Connect(HolderRow("1", file) + HolderRow("2", "") + HolderRow("3", file),
            "INSERT INTO HolderData (HolderNo, Photo) VALUES ('1', randomblob(5000));"
            "INSERT INTO HolderData (HolderNo, Photo) VALUES ('2', randomblob(5000));"
            "INSERT INTO HolderData (HolderNo, Photo) VALUES ('4', randomblob(5000));");
    const std::string kept = Value("SELECT Photo FROM HolderData WHERE HolderNo = '4'");
    window->ConvertHolderData();
    Finish();
    EXPECT_EQ(Value("SELECT Photo FROM HolderData WHERE HolderNo = '1'"), bytes);
    EXPECT_EQ(Value("SELECT Photo IS NULL FROM HolderData WHERE HolderNo = '2'"), "1");
    EXPECT_EQ(Value("SELECT Photo FROM HolderData WHERE HolderNo = '3'"), bytes);
    EXPECT_EQ(Value("SELECT Photo FROM HolderData WHERE HolderNo = '4'"), kept);
    EXPECT_EQ(Value("SELECT count(*) FROM HolderData"), "4");
}

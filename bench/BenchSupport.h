// What the benchmarks share: the example schemas, a JPEG picture of a given
// size, the process's peak resident memory.
#pragma once

#include <stdlib.h>
#include <sys/resource.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "db/sqlite/SqliteBackend.h"
#include "ui/LangText.h"
#include "ui/MessageBox.h"

namespace bench_support {

[[noreturn]] inline void Die(const std::string& why) {
    std::cerr << "bench: " << why << "\n";
    std::exit(1);
}

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) Die("cannot read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// As the program starts, without a display; before the QApplication is
// made. SQLite is configured first, as in the program, where its first use
// is the data layer's.
inline void StartHeadless() {
    db::ConfigureSqlite();
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    InitLangText();
}

// Message boxes are printed, never shown.
inline void PrintBoxes() {
    SetMessageBoxSink([](const QString& text, const QString& title, int) {
        std::cerr << "box: " << title.toStdString() << ": " << text.toStdString() << "\n";
        return 1;
    });
}

// A new folder of this run under the temporary folder.
inline std::filesystem::path NewTemporaryFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "v2m-bench-XXXXXX").string();
    if (!mkdtemp(pattern.data())) Die("cannot make a temporary folder");
    return pattern;
}

// The SQL text of examples/schema/`name`.
inline std::string Schema(const std::string& name) {
    return ReadFile(std::string(V2M_SOURCE_DIR) + "/examples/schema/" + name);
}

// A JPEG picture of about `kb` KB: noise, which compresses little, on a
// side found by halving.
inline QByteArray PhotoBytes(int kb) {
    const auto encode = [](int side) {
        QImage image(side, side * 4 / 3, QImage::Format_RGB32);
        QRandomGenerator noise(side);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) image.setPixel(x, y, noise.generate() | 0xFF000000u);
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "JPEG", 70);
        return bytes;
    };
    int low = 8, high = 2048;
    while (high - low > 2) {
        const int side = (low + high) / 2;
        (encode(side).size() < kb * 1024 ? low : high) = side;
    }
    return encode(low);
}

// The peak resident memory of this process so far.
inline long PeakKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace bench_support

// What the benchmarks share: the example schemas, a JPEG picture of a given
// size, the process's peak resident memory.
#pragma once

#include <sys/resource.h>

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QRandomGenerator>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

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

// libFuzzer target: open a Jet file from memory and read every table, as the
// Jet backend does in its reader child. Build with -DV2M_FUZZ=ON and clang
// (see cmake/Fuzz.cmake).
//
// The mutator keeps the input's size and changes a few bytes in place, so
// that a crashing input is the seed file plus a short list of changed bytes;
// tests/db/jet/fuzz/ keeps such lists, and a test replays them.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "db/jet/JetFile.h"

extern "C" size_t LLVMFuzzerMutate(uint8_t* data, size_t size, size_t maxSize);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        db::jet::JetFile file(data, size, "fuzz input");
        file.CheckPassword({});
        const db::jet::JetSchema schema = file.ReadSchema();
        for (const auto& table : schema.tables) {
            try {
                file.ReadRows(table.name, [](std::vector<db::Variant>&) {});
            } catch (const db::DbError&) {
            }
        }
    } catch (const db::DbError&) {
    }
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(uint8_t* data, size_t size, size_t, unsigned int seed) {
    if (size == 0) return 0;
    std::minstd_rand rng(seed);
    const int edits = 1 + static_cast<int>(rng() % 4);
    for (int e = 0; e < edits; ++e) {
        // Page headers, row tables and column definitions sit near page
        // starts; aim there half of the time.
        size_t at = rng() % size;
        if (rng() % 2) at = (at & ~static_cast<size_t>(0x7ff)) + rng() % 64;
        if (at >= size) at = size - 1;
        uint8_t window[8];
        const size_t n = std::min<size_t>(sizeof window, size - at);
        std::memcpy(window, data + at, n);
        const size_t got = LLVMFuzzerMutate(window, n, n);
        std::memcpy(data + at, window, std::min(got, n));
    }
    return size;
}

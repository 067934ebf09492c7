// The rows a dataset holds. A snapshot's rows are each kept as one encoded
// buffer (a tag byte per value, numbers and dates inline, texts and blobs
// with their length), about a fifth of the room of a row of Variants; a
// window of rows read forward is kept as it came, as it is soon let go of.
#pragma once

#include <string>
#include <vector>

#include "db/access/Variant.h"

namespace db {

class RowStore {
public:
    // Packed rows unless `plain` (a forward window).
    void Assign(std::vector<std::vector<Variant>> rows, bool plain);
    void clear();
    size_t size() const { return plain_ ? rows_.size() : packed_.size(); }
    bool empty() const { return size() == 0; }
    void swap(RowStore& other);

    // A packed row is encoded from `row`, which keeps its values and room.
    void Append(std::vector<Variant>&& row);
    void Replace(size_t row, std::vector<Variant>&& values);
    void Erase(size_t row);

    // The whole row decoded.
    std::vector<Variant> Row(size_t row) const;
    // One value, decoded on its own (no row is kept decoded).
    Variant Value(size_t row, size_t column) const;
    // One value, read from the last row decoded for it (a packed row is
    // decoded into that one kept row when another was there).
    const Variant& Ref(size_t row, size_t column) const;

    static std::string Pack(const std::vector<Variant>& values);
    static void Unpack(const std::string& packed, std::vector<Variant>& values);

private:
    void Forget() const { decodedRow_ = kNone; }
    static constexpr size_t kNone = static_cast<size_t>(-1);

    bool plain_ = false;
    std::vector<std::vector<Variant>> rows_;   // when plain_
    std::vector<std::string> packed_;          // otherwise
    mutable size_t decodedRow_ = kNone;
    mutable std::vector<Variant> decoded_;
};

}  // namespace db

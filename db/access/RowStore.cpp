/*
 * Turns rows of Variants into compact byte strings and back, and keeps a dataset's rows in one of
 * two forms chosen by Assign: plain vectors of Variants, or one packed string per row. Each packed
 * value is a tag byte followed by its payload, copied with memcpy in the host's byte order. Pack
 * measures the row with PackedSize and then writes into a buffer of exactly that size; Decode and
 * Skip walk it back one value at a time. Editing calls follow the form Assign chose, and reads
 * decode on demand. Ref keeps one decoded row in mutable fields, which Replace, Erase and clear
 * reset through Forget.
 */
#include "db/access/RowStore.h"

#include <cstdint>
#include <cstring>

namespace db {

namespace {

// Tags of the encoded values.
enum Tag : unsigned char { kNullTag, kInt32, kInt64, kFloat, kText, kFalse, kTrue, kDate, kBlob };

// memcpy writes the value's bytes whatever the alignment of p, so values sit back to back in the
// string with no padding.
template <typename T>
void Put(char*& p, T v) {
    std::memcpy(p, &v, sizeof v);
    p += sizeof v;
}

// Mirror of Put: reads sizeof(T) bytes in host byte order and advances p past them.
template <typename T>
T Take(const char*& p) {
    T v;
    std::memcpy(&v, p, sizeof v);
    p += sizeof v;
    return v;
}

// A 4-byte length, then the bytes; for an empty string the copy is skipped and only the length is
// written.
void PutBytes(char*& p, const std::string& bytes) {
    Put(p, static_cast<std::uint32_t>(bytes.size()));
    if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
    p += bytes.size();
}

// Must agree byte for byte with what Pack writes, since Pack fills a buffer sized from these
// numbers. An integer that survives a round trip through int32 takes a tag and 4 bytes, other
// integers take 8, and null and bool take the tag alone. Example: 42, "ab" and null pack to 5 + 7
// + 1 = 13 bytes.
size_t PackedSize(const Variant& v) {
    switch (v.kind()) {
    case Variant::Kind::Integer: return v.asInt() == static_cast<std::int32_t>(v.asInt()) ? 5 : 9;
    case Variant::Kind::Float:
    case Variant::Kind::DateTime: return 9;
    case Variant::Kind::Text: return 5 + v.asText().size();
    case Variant::Kind::Blob: return 5 + v.asBlob().bytes.size();
    default: return 1;
    }
}

// Reads the value at p and moves p past it.
Variant Decode(const char*& p) {
    switch (static_cast<Tag>(*p++)) {
    case kInt32: return static_cast<std::int64_t>(Take<std::int32_t>(p));
    case kInt64: return Take<std::int64_t>(p);
    case kFloat: return Take<double>(p);
    case kDate: return DateTime{Take<std::int64_t>(p)};
    case kFalse: return false;
    case kTrue: return true;
    case kText:
    case kBlob: {
        // p[-1] is the tag byte the switch just consumed, which tells the two shared cases apart.
        const bool blob = p[-1] == kBlob;
        const auto n = Take<std::uint32_t>(p);
        std::string bytes(p, n);
        p += n;
        if (blob) return Blob{std::move(bytes)};
        return Variant(std::move(bytes));
    }
    case kNullTag: break;
    }
    return Variant();
}

// Moves p past the value at it.
void Skip(const char*& p) {
    switch (static_cast<Tag>(*p++)) {
    case kInt32: p += 4; break;
    case kInt64:
    case kFloat:
    case kDate: p += 8; break;
    case kText:
    // Take moves past the 4-byte length, and the length it returns then skips the bytes
    // themselves.
    case kBlob: p += Take<std::uint32_t>(p); break;
    default: break;
    }
}

// Walks every value before the column, so the cost grows with the column index.
const char* At(const std::string& packed, size_t column) {
    const char* p = packed.data();
    for (size_t c = 0; c < column; ++c) Skip(p);
    return p;
}

}  // namespace

std::string RowStore::Pack(const std::vector<Variant>& values) {
    size_t size = 0;
    for (const Variant& v : values) size += PackedSize(v);
    // Sized up front so the loop can write through a raw pointer with no reallocation.
    std::string out(size, '\0');
    char* p = out.data();
    for (const Variant& v : values) {
        switch (v.kind()) {
        case Variant::Kind::Null: *p++ = static_cast<char>(kNullTag); break;
        case Variant::Kind::Integer:
            // The same test as in PackedSize, so the chosen tag matches the room reserved for it.
            if (v.asInt() == static_cast<std::int32_t>(v.asInt())) {
                *p++ = static_cast<char>(kInt32);
                Put(p, static_cast<std::int32_t>(v.asInt()));
            } else {
                *p++ = static_cast<char>(kInt64);
                Put(p, v.asInt());
            }
            break;
        case Variant::Kind::Float:
            *p++ = static_cast<char>(kFloat);
            Put(p, v.asFloat());
            break;
        case Variant::Kind::DateTime:
            *p++ = static_cast<char>(kDate);
            Put(p, v.asDateTime().msec);
            break;
        case Variant::Kind::Bool: *p++ = static_cast<char>(v.asBool() ? kTrue : kFalse); break;
        case Variant::Kind::Text:
            *p++ = static_cast<char>(kText);
            PutBytes(p, v.asText());
            break;
        case Variant::Kind::Blob:
            *p++ = static_cast<char>(kBlob);
            PutBytes(p, v.asBlob().bytes);
            break;
        }
    }
    return out;
}

void RowStore::Unpack(const std::string& packed, std::vector<Variant>& values) {
    // Decodes until the end of the buffer, so the number of values comes from the data itself.
    values.clear();
    const char* p = packed.data();
    const char* end = p + packed.size();
    while (p < end) values.push_back(Decode(p));
}

void RowStore::Assign(std::vector<std::vector<Variant>> rows, bool plain) {
    clear();
    plain_ = plain;
    if (plain) {
        rows_ = std::move(rows);
        return;
    }
    packed_.reserve(rows.size());
    for (auto& row : rows) {
        packed_.push_back(Pack(row));
        // Swapping each source row with an empty vector frees its memory as soon as it is packed,
        // so the Variant form and the packed form of the whole set are not held at once.
        std::vector<Variant>().swap(row);
    }
}

void RowStore::clear() {
    Forget();
    rows_.clear();
    packed_.clear();
    decoded_.clear();
    plain_ = false;
}

void RowStore::swap(RowStore& other) {
    std::swap(plain_, other.plain_);
    rows_.swap(other.rows_);
    packed_.swap(other.packed_);
    decoded_.swap(other.decoded_);
    std::swap(decodedRow_, other.decodedRow_);
}

// No Forget is needed here: existing rows keep their positions and contents.
void RowStore::Append(std::vector<Variant>&& row) {
    if (plain_)
        rows_.push_back(std::move(row));
    else
        packed_.push_back(Pack(row));
}

void RowStore::Replace(size_t row, std::vector<Variant>&& values) {
    // The cached row may be the one being replaced, so the cache is dropped first; Erase does the
    // same because later rows shift down.
    Forget();
    if (plain_)
        rows_[row] = std::move(values);
    else
        packed_[row] = Pack(values);
}

void RowStore::Erase(size_t row) {
    Forget();
    if (plain_)
        rows_.erase(rows_.begin() + static_cast<long>(row));
    else
        packed_.erase(packed_.begin() + static_cast<long>(row));
}

std::vector<Variant> RowStore::Row(size_t row) const {
    if (plain_) return rows_[row];
    std::vector<Variant> values;
    Unpack(packed_[row], values);
    return values;
}

Variant RowStore::Value(size_t row, size_t column) const {
    if (plain_) return rows_[row][column];
    // Decodes only the asked value after skipping the earlier ones, and leaves Ref's cached row
    // untouched.
    const char* p = At(packed_[row], column);
    return Decode(p);
}

const Variant& RowStore::Ref(size_t row, size_t column) const {
    if (plain_) return rows_[row][column];
    if (decodedRow_ != row) {
        // Marked empty before decoding, so a throw from Unpack leaves no row claimed as cached.
        decodedRow_ = kNone;
        Unpack(packed_[row], decoded_);
        decodedRow_ = row;
    }
    // The reference stays good until Ref decodes another packed row or a change calls Forget.
    return decoded_[column];
}

}  // namespace db

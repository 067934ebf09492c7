/*
 * Converts between the program's UTF-8 and the driver manager's SQLWCHAR text around each wide
 * ODBC call. Text going in is turned into a WideText that lives for the duration of the call. Text
 * coming out is read into a fixed stack buffer and passed through Narrow, with a unit count
 * clamped so that the terminating unit is never read.
 */
#include "db/odbc/OdbcText.h"

#include <algorithm>

#include "db/access/TextRules.h"

namespace db::odbc {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

using WideText = std::basic_string<SQLWCHAR>;

// UTF-8 to UTF-16; a byte that starts no valid sequence becomes U+FFFD.
WideText Wide(const std::string& utf8) {
    WideText out;
    // UTF-16 never needs more units than UTF-8 has bytes: one byte gives one unit, and four bytes
    // give two.
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        // The loop has no step of its own: DecodeUtf8 moves i past what it read. A negative result
        // marks an invalid byte.
        const long decoded = DecodeUtf8(utf8, i);
        char32_t c = decoded < 0 ? kReplacement : static_cast<char32_t>(decoded);
        if (c >= 0x10000) {
            c -= 0x10000;
            // For U+1F600, c becomes 0xF600, which gives the high unit 0xD83D and the low unit
            // 0xDE00.
            out += static_cast<SQLWCHAR>(0xD800 | (c >> 10));
            out += static_cast<SQLWCHAR>(0xDC00 | (c & 0x3FF));
        } else {
            out += static_cast<SQLWCHAR>(c);
        }
    }
    return out;
}

// UTF-16 (length in units) to UTF-8; a lone surrogate becomes U+FFFD.
std::string Narrow(const SQLWCHAR* text, size_t units) {
    std::string out;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        char32_t c = text[i];
        // A pair is joined only when a high unit is followed by a low one: 0xD83D 0xDE00 gives
        // 0x10000 + 0xF400 + 0x200 = U+1F600.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = kReplacement;
        }
        AppendUtf8(out, c);
    }
    return out;
}

}  // namespace

SQLRETURN DriverConnect(SQLHDBC dbc, const std::string& connectionString) {
    WideText text = Wide(connectionString);
    // No output buffer and no window are given, and SQL_DRIVER_NOPROMPT is set, so a string that
    // lacks login details fails instead of prompting.
    return SQLDriverConnectW(dbc, nullptr, text.data(), static_cast<SQLSMALLINT>(text.size()), nullptr, 0,
                             nullptr, SQL_DRIVER_NOPROMPT);
}

SQLRETURN ExecDirect(SQLHSTMT stmt, const std::string& sql) {
    WideText text = Wide(sql);
    return SQLExecDirectW(stmt, text.data(), static_cast<SQLINTEGER>(text.size()));
}

SQLRETURN DescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, std::string& name, SQLSMALLINT& type,
                      SQLULEN& size, SQLSMALLINT& scale, SQLSMALLINT& nullable) {
    SQLWCHAR buffer[512] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN r = SQLDescribeColW(stmt, column, buffer, 512, &length, &type, &size, &scale, &nullable);
    // The length is in characters and may exceed the buffer when the name was cut (SQL_SUCCEEDED
    // still holds), so it is clamped to 511, leaving the terminator out.
    name = SQL_SUCCEEDED(r) ? Narrow(buffer, std::min<size_t>(std::max<SQLSMALLINT>(length, 0), 511)) : "";
    return r;
}

SQLRETURN ColAttributeText(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, std::string& value) {
    SQLWCHAR buffer[512] = {};
    SQLSMALLINT bytes = 0;
    // Unlike the other wide calls, SQLColAttributeW takes and returns lengths in bytes; for
    // example, 10 bytes become 5 units.
    const SQLRETURN r = SQLColAttributeW(stmt, column, field, buffer, sizeof buffer, &bytes, nullptr);
    const size_t units = std::min<size_t>(std::max<SQLSMALLINT>(bytes, 0) / sizeof(SQLWCHAR), 511);
    value = SQL_SUCCEEDED(r) ? Narrow(buffer, units) : "";
    return r;
}

SQLRETURN Tables(SQLHSTMT stmt, const std::string& tableTypes) {
    WideText types = Wide(tableTypes);
    return SQLTablesW(stmt, nullptr, 0, nullptr, 0, nullptr, 0, types.data(),
                      static_cast<SQLSMALLINT>(types.size()));
}

SQLRETURN Statistics(SQLHSTMT stmt, const std::string& schema, const std::string& table) {
    WideText s = Wide(schema), t = Wide(table);
    // Absent is passed as a null pointer, whereas the table name is always passed. SQL_INDEX_ALL
    // includes non-unique indexes, and SQL_QUICK lets the driver skip statistics that are not
    // readily available.
    return SQLStatisticsW(stmt, nullptr, 0, schema.empty() ? nullptr : s.data(),
                          static_cast<SQLSMALLINT>(s.size()), t.data(), static_cast<SQLSMALLINT>(t.size()),
                          SQL_INDEX_ALL, SQL_QUICK);
}

SQLRETURN PrimaryKeys(SQLHSTMT stmt, const std::string& table) {
    WideText t = Wide(table);
    return SQLPrimaryKeysW(stmt, nullptr, 0, nullptr, 0, t.data(), static_cast<SQLSMALLINT>(t.size()));
}

SQLRETURN DiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, std::string& state,
                  std::string& message, SQLINTEGER* native) {
    // Holds the five characters of an SQLSTATE plus a terminator. When the record does not exist,
    // the call fails and state, message and native keep their old values.
    SQLWCHAR sqlState[6] = {};
    SQLWCHAR text[1024] = {};
    SQLINTEGER number = 0;
    SQLSMALLINT length = 0;
    const SQLRETURN r = SQLGetDiagRecW(type, handle, record, sqlState, &number, text, 1024, &length);
    if (!SQL_SUCCEEDED(r)) return r;
    if (native) *native = number;
    state = Narrow(sqlState, 5);
    message = Narrow(text, std::min<size_t>(std::max<SQLSMALLINT>(length, 0), 1023));
    return r;
}

}  // namespace db::odbc

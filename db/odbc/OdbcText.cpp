#include "db/odbc/OdbcText.h"

#include <algorithm>

namespace db::odbc {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

void AppendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

SQLWCHAR* Arg(WideText& text) { return text.data(); }

}  // namespace

WideText Wide(const std::string& utf8) {
    static const char32_t kMinimum[] = {0, 0x80, 0x800, 0x10000};
    WideText out;
    out.reserve(utf8.size());
    const size_t n = utf8.size();
    for (size_t i = 0; i < n;) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2
                        : (lead & 0xF8) == 0xF0 ? 3 : -1;
        bool valid = extra >= 0 && i + static_cast<size_t>(extra) < n;
        char32_t c = valid ? lead & (0x7F >> extra) : 0;
        for (int k = 1; valid && k <= extra; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (valid && (c < kMinimum[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))) valid = false;
        if (!valid) {
            out += static_cast<SQLWCHAR>(kReplacement);
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            c -= 0x10000;
            out += static_cast<SQLWCHAR>(0xD800 | (c >> 10));
            out += static_cast<SQLWCHAR>(0xDC00 | (c & 0x3FF));
        } else {
            out += static_cast<SQLWCHAR>(c);
        }
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

std::string Narrow(const SQLWCHAR* text, size_t units) {
    std::string out;
    out.reserve(units);
    for (size_t i = 0; i < units; ++i) {
        char32_t c = text[i];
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

std::string Narrow(const WideText& text) { return Narrow(text.data(), text.size()); }

SQLRETURN DriverConnect(SQLHDBC dbc, const std::string& connectionString) {
    WideText text = Wide(connectionString);
    return SQLDriverConnectW(dbc, nullptr, Arg(text), static_cast<SQLSMALLINT>(text.size()), nullptr, 0,
                             nullptr, SQL_DRIVER_NOPROMPT);
}

SQLRETURN ExecDirect(SQLHSTMT stmt, const std::string& sql) {
    WideText text = Wide(sql);
    return SQLExecDirectW(stmt, Arg(text), static_cast<SQLINTEGER>(text.size()));
}

SQLRETURN DescribeCol(SQLHSTMT stmt, SQLUSMALLINT column, std::string& name, SQLSMALLINT& type,
                      SQLULEN& size, SQLSMALLINT& scale, SQLSMALLINT& nullable) {
    SQLWCHAR buffer[512] = {};
    SQLSMALLINT length = 0;
    const SQLRETURN r = SQLDescribeColW(stmt, column, buffer, 512, &length, &type, &size, &scale, &nullable);
    name = SQL_SUCCEEDED(r) ? Narrow(buffer, std::min<size_t>(std::max<SQLSMALLINT>(length, 0), 511)) : "";
    return r;
}

SQLRETURN ColAttributeText(SQLHSTMT stmt, SQLUSMALLINT column, SQLUSMALLINT field, std::string& value) {
    SQLWCHAR buffer[512] = {};
    SQLSMALLINT bytes = 0;
    const SQLRETURN r = SQLColAttributeW(stmt, column, field, buffer, sizeof buffer, &bytes, nullptr);
    const size_t units = std::min<size_t>(std::max<SQLSMALLINT>(bytes, 0) / sizeof(SQLWCHAR), 511);
    value = SQL_SUCCEEDED(r) ? Narrow(buffer, units) : "";
    return r;
}

SQLRETURN Tables(SQLHSTMT stmt, const std::string& tableTypes) {
    WideText types = Wide(tableTypes);
    return SQLTablesW(stmt, nullptr, 0, nullptr, 0, nullptr, 0, Arg(types),
                      static_cast<SQLSMALLINT>(types.size()));
}

SQLRETURN Statistics(SQLHSTMT stmt, const std::string& schema, const std::string& table) {
    WideText s = Wide(schema), t = Wide(table);
    return SQLStatisticsW(stmt, nullptr, 0, schema.empty() ? nullptr : Arg(s),
                          static_cast<SQLSMALLINT>(s.size()), Arg(t), static_cast<SQLSMALLINT>(t.size()),
                          SQL_INDEX_ALL, SQL_QUICK);
}

SQLRETURN PrimaryKeys(SQLHSTMT stmt, const std::string& table) {
    WideText t = Wide(table);
    return SQLPrimaryKeysW(stmt, nullptr, 0, nullptr, 0, Arg(t), static_cast<SQLSMALLINT>(t.size()));
}

SQLRETURN DiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record, std::string& state,
                  std::string& message) {
    SQLWCHAR sqlState[6] = {};
    SQLWCHAR text[1024] = {};
    SQLINTEGER native = 0;
    SQLSMALLINT length = 0;
    const SQLRETURN r = SQLGetDiagRecW(type, handle, record, sqlState, &native, text, 1024, &length);
    if (!SQL_SUCCEEDED(r)) return r;
    state = Narrow(sqlState, 5);
    message = Narrow(text, std::min<size_t>(std::max<SQLSMALLINT>(length, 0), 1023));
    return r;
}

}  // namespace db::odbc

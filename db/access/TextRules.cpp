/*
 * Low-level Unicode text handling for the data layer. DecodeUtf8 and AppendUtf8 convert between
 * UTF-8 bytes and code points. FoldCase runs a string through both, lowering ASCII letters
 * directly and other code points with towlower_l under the C.UTF-8 locale. EncodedLength asks
 * iconv whether a text fits a given code page.
 */
#include "db/access/TextRules.h"

#include <iconv.h>
#include <locale.h>
#include <wctype.h>

#include <cerrno>
#include <vector>

#include "db/access/Variant.h"

namespace db {

long DecodeUtf8(const std::string& s, std::size_t& i) {
    static const long kMinimum[] = {0, 0x80, 0x800, 0x10000};
    const auto lead = static_cast<unsigned char>(s[i]);
    // Counts the continuation bytes from the lead byte's high bits; a stray continuation byte, or
    // a lead of 0xF8 and up, gives -1.
    const int extra = lead < 0x80 ? 0 : (lead & 0xE0) == 0xC0 ? 1 : (lead & 0xF0) == 0xE0 ? 2
                    : (lead & 0xF8) == 0xF0 ? 3 : -1;
    // All continuation bytes must lie inside the string.
    bool valid = extra >= 0 && i + static_cast<std::size_t>(extra) < s.size();
    // The mask keeps the lead byte's payload bits: C3 A9 gives 0x03, then (0x03 << 6) | 0x29 =
    // 0xE9, which is é.
    long cp = valid ? lead & (0x7F >> extra) : 0;
    for (int k = 1; valid && k <= extra; ++k) {
        const auto next = static_cast<unsigned char>(s[i + k]);
        valid = (next & 0xC0) == 0x80;
        cp = (cp << 6) | (next & 0x3F);
    }
    // Rejects overlong forms by the least code point each length may carry: C0 80 decodes to 0,
    // which is below 0x80, so it fails.
    if (valid && (cp < kMinimum[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
    if (!valid) {
        // Advancing by one byte lets the caller resume at the next byte after a bad sequence.
        ++i;
        return -1;
    }
    i += static_cast<std::size_t>(extra) + 1;
    return cp;
}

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

namespace {

// The C.UTF-8 locale's character classes, whatever the program's own locale is.
locale_t Utf8Locale() {
    // Opened once; if the first name fails, the other spelling is tried, and the result stays null
    // when neither exists.
    static const locale_t locale = [] {
        locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
        return l ? l : newlocale(LC_CTYPE_MASK, "C.utf8", static_cast<locale_t>(nullptr));
    }();
    return locale;
}

}  // namespace

std::string FoldCase(const std::string& utf8) {
    const locale_t locale = Utf8Locale();
    std::string out;
    out.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const size_t start = i;
        const long cp = DecodeUtf8(utf8, i);
        if (cp < 0) {
            // The single invalid byte is copied unchanged.
            out.append(utf8, start, i - start);
        } else if (cp < 0x80) {
            out += static_cast<char>(cp >= 'A' && cp <= 'Z' ? cp - 'A' + 'a' : cp);
        } else {
            // Without the locale, the code point is kept as it is.
            AppendUtf8(out, static_cast<char32_t>(locale ? static_cast<long>(towlower_l(static_cast<wint_t>(cp), locale)) : cp));
        }
    }
    return out;
}

std::string WithoutTrailingBlanks(const std::string& text) {
    size_t end = text.size();
    while (end > 0 && text[end - 1] == ' ') --end;
    return text.substr(0, end);
}

long EncodedLength(const std::string& utf8, const std::string& codePage) {
    iconv_t cd = iconv_open(codePage.c_str(), "UTF-8");
    if (cd == reinterpret_cast<iconv_t>(-1)) throw DbError(Reason(Fault::CodePageUnknown).CodePage(codePage));
    // iconv writes into this fixed buffer in a single call.
    std::vector<char> buffer(utf8.size() * 4 + 16);
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* out = buffer.data();
    size_t outLeft = buffer.size();
    const size_t r = iconv(cd, &in, &inLeft, &out, &outLeft);
    // Closed before the result is checked, so both outcomes release the descriptor.
    iconv_close(cd);
    // iconv returns the count of irreversible conversions, so any nonzero count is treated as a
    // character the code page cannot hold.
    if (r == static_cast<size_t>(-1) || r > 0) return -1;   // unconvertible, or replaced by iconv
    return static_cast<long>(buffer.size() - outLeft);
}

}  // namespace db

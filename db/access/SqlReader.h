// A small reader of statement text: blanks, keywords and names, for the few
// places that look into a statement (which table a " SELECT * FROM T " reads,
// the statements the SQLite backend rewrites). Linear, no recursion, so any
// length of text is safe.
#pragma once

#include <cctype>
#include <string>

namespace db {

class SqlReader {
public:
    explicit SqlReader(const std::string& text, size_t pos = 0) : s_(text), pos_(pos) {}

    size_t Pos() const { return pos_; }
    bool AtEnd() const { return pos_ >= s_.size(); }
    std::string Rest() const { return s_.substr(pos_ < s_.size() ? pos_ : s_.size()); }

    void SkipBlanks() {
        while (pos_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[pos_]))) ++pos_;
    }
    // Blanks and semicolons up to the end: true when nothing else follows.
    bool OnlyEndLeft() {
        size_t p = pos_;
        while (p < s_.size() && (std::isspace(static_cast<unsigned char>(s_[p])) || s_[p] == ';')) ++p;
        return p >= s_.size();
    }
    // The word (any case) after blanks, as a whole word; moves past it when there.
    bool Keyword(const char* word) {
        SkipBlanks();
        size_t p = pos_;
        for (const char* w = word; *w; ++w, ++p) {
            if (p >= s_.size() || std::toupper(static_cast<unsigned char>(s_[p])) != *w) return false;
        }
        if (p < s_.size() && IsNameChar(s_[p])) return false;
        pos_ = p;
        return true;
    }
    // One character after blanks; moves past it when there.
    bool Char(char c) {
        SkipBlanks();
        if (pos_ < s_.size() && s_[pos_] == c) {
            ++pos_;
            return true;
        }
        return false;
    }
    // A name after blanks: plain, or quoted with [], "" or ``. Returned as
    // written (with its quotes); "" when there is none.
    std::string Name() {
        SkipBlanks();
        if (pos_ >= s_.size()) return {};
        const char open = s_[pos_];
        if (open == '[' || open == '"' || open == '`') {
            const char close = open == '[' ? ']' : open;
            const size_t end = s_.find(close, pos_ + 1);
            if (end == std::string::npos || end == pos_ + 1) return {};
            std::string name = s_.substr(pos_, end + 1 - pos_);
            pos_ = end + 1;
            return name;
        }
        if (!std::isalpha(static_cast<unsigned char>(open)) && open != '_' && !(static_cast<unsigned char>(open) & 0x80))
            return {};
        const size_t start = pos_;
        while (pos_ < s_.size() && IsNameChar(s_[pos_])) ++pos_;
        return s_.substr(start, pos_ - start);
    }
    // Follows quoted runs ('', "", ``, []) character by character.
    class QuoteTracker {
    public:
        // Takes the next character; true when it stands outside quotes and opens none.
        bool Plain(char c) {
            if (quote_) {
                if (c == quote_) quote_ = 0;
                return false;
            }
            if (c == '\'' || c == '"' || c == '`' || c == '[') {
                quote_ = c == '[' ? ']' : c;
                return false;
            }
            return true;
        }

    private:
        char quote_ = 0;
    };

    // Past a parenthesised group (nested groups and quotes included), after blanks.
    bool Group() {
        SkipBlanks();
        if (pos_ >= s_.size() || s_[pos_] != '(') return false;
        int depth = 0;
        QuoteTracker quotes;
        for (size_t p = pos_; p < s_.size(); ++p) {
            const char c = s_[p];
            if (!quotes.Plain(c)) continue;
            if (c == '(') {
                ++depth;
            } else if (c == ')' && --depth == 0) {
                pos_ = p + 1;
                return true;
            }
        }
        return false;
    }
    // Where the word (upper case) first stands from here on as a whole word
    // outside quotes and parentheses, followed by `next` when given; npos when
    // it does not.
    size_t FindTopLevel(const char* word, const char* next = nullptr) const {
        int depth = 0;
        QuoteTracker quotes;
        for (size_t p = pos_; p < s_.size(); ++p) {
            const char c = s_[p];
            if (!quotes.Plain(c)) continue;
            if (c == '(') ++depth;
            if (c == ')') --depth;
            if (depth != 0 || !IsNameChar(c) || (p > 0 && IsNameChar(s_[p - 1]))) continue;
            SqlReader at(s_, p);
            if (at.Keyword(word) && (!next || at.Keyword(next))) return p;
        }
        return std::string::npos;
    }
    // True when the word appears anywhere from here on as a whole word, outside quotes.
    bool ContainsWord(const char* word) const {
        QuoteTracker quotes;
        const size_t n = std::char_traits<char>::length(word);
        for (size_t p = pos_; p < s_.size(); ++p) {
            if (!quotes.Plain(s_[p])) continue;
            if (p > 0 && IsNameChar(s_[p - 1])) continue;
            size_t i = 0;
            while (i < n && p + i < s_.size() && std::toupper(static_cast<unsigned char>(s_[p + i])) == word[i]) ++i;
            if (i == n && (p + n >= s_.size() || !IsNameChar(s_[p + n]))) return true;
        }
        return false;
    }

    static bool IsNameChar(char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
               (static_cast<unsigned char>(c) & 0x80);
    }
    static std::string Unquote(const std::string& name) {
        if (name.size() >= 2 && (name[0] == '[' || name[0] == '"' || name[0] == '`'))
            return name.substr(1, name.size() - 2);
        return name;
    }

private:
    const std::string& s_;
    size_t pos_;
};

}  // namespace db

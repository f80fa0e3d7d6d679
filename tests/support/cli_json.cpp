/*
 * Parses a JSON document by recursive descent into a tree of JsonValue and gives nothing back on a
 * syntax error, a repeated key or trailing text. The methods share one position: each starts at
 * its first character and moves past what it accepts. A failure does not restore the position, so
 * false has to travel straight up to the caller. Arrays and objects call value again for their
 * members, one level deeper.
 */
#include "support/cli_json.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

namespace clitest {

namespace {

class Parser {
public:
    explicit Parser(const std::string &text) : s_(text) {}

    bool document(JsonValue &out) {
        skipSpace();
        if (!value(out, 0)) return false;
        skipSpace();
        // Text after the value fails the document, so "1 2" is refused although "1" alone parses.
        return pos_ == s_.size();
    }

private:
    void skipSpace() {
        while (pos_ < s_.size() && std::strchr(" \t\r\n", s_[pos_]) && s_[pos_] != '\0') ++pos_;
    }
    bool literal(const char *word) {
        std::size_t n = std::strlen(word);
        // compare clips the span at the end of the text, so a cut-off "tru" is simply unequal.
        if (s_.compare(pos_, n, word) != 0) return false;
        pos_ += n;
        return true;
    }
    bool value(JsonValue &out, int depth) {
        // Bounds the recursion: the outermost value has depth 0, so 65 nested arrays pass and a
        // 66th fails. The position test also refuses an empty document.
        if (depth > 64 || pos_ >= s_.size()) return false;
        char c = s_[pos_];
        if (c == '{') return object(out, depth);
        if (c == '[') return array(out, depth);
        if (c == '"') {
            out.type = JsonValue::Type::String;
            return string(out.text);
        }
        if (c == 't' || c == 'f') {
            out.type = JsonValue::Type::Bool;
            out.boolean = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            out.type = JsonValue::Type::Null;
            return literal("null");
        }
        // Anything else must be a number, so a stray ']' or ',' fails there; this is what refuses
        // "[1,]".
        return number(out);
    }
    bool number(JsonValue &out) {
        std::size_t start = pos_;
        if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
        if (pos_ >= s_.size() || !isdigit(static_cast<unsigned char>(s_[pos_]))) return false;
        // A leading zero ends the integer part. In "01" the number stops after the 0, and the 1
        // left over makes the caller fail.
        if (s_[pos_] == '0')
            ++pos_;
        else
            while (pos_ < s_.size() && isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        if (pos_ < s_.size() && s_[pos_] == '.') {
            ++pos_;
            if (pos_ >= s_.size() || !isdigit(static_cast<unsigned char>(s_[pos_]))) return false;
            while (pos_ < s_.size() && isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        }
        if (pos_ < s_.size() && (s_[pos_] == 'e' || s_[pos_] == 'E')) {
            ++pos_;
            if (pos_ < s_.size() && (s_[pos_] == '+' || s_[pos_] == '-')) ++pos_;
            if (pos_ >= s_.size() || !isdigit(static_cast<unsigned char>(s_[pos_]))) return false;
            while (pos_ < s_.size() && isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
        }
        out.type = JsonValue::Type::Number;
        // strtod alone would also take forms such as hex or "inf", so it gets only the span
        // checked above. A value too large, such as 1e999, becomes infinity and is not refused.
        out.number = std::strtod(s_.substr(start, pos_ - start).c_str(), nullptr);
        return true;
    }
    // Three bytes are enough, as four hex digits reach at most 0xFFFF. 0xE9 takes the two-byte
    // branch and gives C3 A9.
    static void appendUtf8(std::string &out, unsigned long c) {
        if (c < 0x80) {
            out.push_back(static_cast<char>(c));
        } else if (c < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (c >> 6)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (c >> 12)));
            out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
        }
    }
    // One UTF-8 sequence, checked.
    bool utf8(std::string &out) {
        auto lead = static_cast<unsigned char>(s_[pos_]);
        // Counts the bytes that follow the lead. Lone continuation bytes, C0 and C1 give -1; F5
        // and above would fall into the two-byte case, so the next line refuses them by name. That
        // line also refuses a sequence cut off by the end of the text, such as C3 as the last
        // byte.
        int extra = lead >= 0xF0 && lead <= 0xF4 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC2 ? 1 : -1;
        if (lead >= 0xF5 || extra < 0 || pos_ + extra >= s_.size()) return false;
        for (int i = 1; i <= extra; ++i)
            if ((static_cast<unsigned char>(s_[pos_ + i]) & 0xC0) != 0x80) return false;
        out.append(s_, pos_, extra + 1);
        pos_ += extra + 1;
        return true;
    }
    bool string(std::string &out) {
        // Called with the position on the opening quote. Success leaves it past the closing one;
        // text that runs out first is a failure. Characters are appended to out, so callers pass
        // an empty string.
        ++pos_;
        while (pos_ < s_.size()) {
            auto c = static_cast<unsigned char>(s_[pos_]);
            if (c == '"') {
                ++pos_;
                return true;
            }
            // Raw control characters, line breaks included, must be written as escapes.
            if (c < 0x20) return false;
            if (c >= 0x80) {
                if (!utf8(out)) return false;
                continue;
            }
            if (c != '\\') {
                out.push_back(static_cast<char>(c));
                ++pos_;
                continue;
            }
            if (++pos_ >= s_.size()) return false;
            char e = s_[pos_++];
            switch (e) {
                case '"': out.push_back('"'); break;
                case '\\': out.push_back('\\'); break;
                case '/': out.push_back('/'); break;
                case 'b': out.push_back('\b'); break;
                case 'f': out.push_back('\f'); break;
                case 'n': out.push_back('\n'); break;
                case 'r': out.push_back('\r'); break;
                case 't': out.push_back('\t'); break;
                case 'u': {
                    if (pos_ + 4 > s_.size()) return false;
                    std::string hex = s_.substr(pos_, 4);
                    // strtoul would also accept blanks, a sign or "0x", so the digits are checked
                    // first.
                    if (hex.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                        return false;
                    appendUtf8(out, std::strtoul(hex.c_str(), nullptr, 16));
                    pos_ += 4;
                    break;
                }
                default: return false;
            }
        }
        return false;
    }
    bool array(JsonValue &out, int depth) {
        out.type = JsonValue::Type::Array;
        ++pos_;
        skipSpace();
        // The empty array is settled here because the loop below demands an item before each ']'.
        if (pos_ < s_.size() && s_[pos_] == ']') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipSpace();
            JsonValue item;
            if (!value(item, depth + 1)) return false;
            out.items.push_back(std::move(item));
            skipSpace();
            if (pos_ >= s_.size()) return false;
            if (s_[pos_] == ']') {
                ++pos_;
                return true;
            }
            // Steps over the comma, and the next round then needs another item.
            if (s_[pos_++] != ',') return false;
        }
    }
    bool object(JsonValue &out, int depth) {
        out.type = JsonValue::Type::Object;
        ++pos_;
        skipSpace();
        if (pos_ < s_.size() && s_[pos_] == '}') {
            ++pos_;
            return true;
        }
        for (;;) {
            skipSpace();
            std::string key;
            // The quote is tested first because string skips one character without looking at it.
            if (pos_ >= s_.size() || s_[pos_] != '"' || !string(key)) return false;
            skipSpace();
            if (pos_ >= s_.size() || s_[pos_++] != ':') return false;
            skipSpace();
            JsonValue item;
            if (!value(item, depth + 1)) return false;
            // emplace keeps the first value and reports false for a key already there, which fails
            // the whole document.
            if (!out.fields.emplace(key, std::move(item)).second) return false;  // duplicate key
            skipSpace();
            if (pos_ >= s_.size()) return false;
            if (s_[pos_] == '}') {
                ++pos_;
                return true;
            }
            if (s_[pos_++] != ',') return false;
        }
    }

    // Held by reference, so the text must outlive the parser.
    const std::string &s_;
    std::size_t pos_ = 0;
};

}  // namespace

const JsonValue &JsonValue::operator[](const std::string &key) const {
    // One shared default value answers for absent keys, so lookups can be chained, as in
    // v["a"]["b"], without a test at each step. Parsed values other than objects have no fields
    // and give it too.
    static const JsonValue kMissing;
    auto found = fields.find(key);
    return found == fields.end() ? kMissing : found->second;
}

std::optional<JsonValue> parseJson(const std::string &document) {
    JsonValue value;
    Parser parser(document);
    // A failed parse may have filled part of value; it is dropped here, so callers see a whole
    // tree or none.
    if (!parser.document(value)) return std::nullopt;
    return value;
}

}  // namespace clitest

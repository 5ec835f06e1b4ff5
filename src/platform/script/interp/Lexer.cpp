#include "platform/script/interp/Lexer.h"

#include <cctype>
#include <charconv>

namespace platform::script::interp {

namespace {

bool isWordStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool isWordChar(unsigned char c) { return std::isalnum(c) || c == '_' || c >= 0x80; }

bool startsWith(const std::string& s, std::size_t i, const char* what) {
    return s.compare(i, std::char_traits<char>::length(what), what) == 0;
}

// Multi-byte signs that are not words.
const char* const kNotEqual = "\xE2\x89\xA0";      // ≠
const char* const kLessEqual = "\xE2\x89\xA4";     // ≤
const char* const kGreaterEqual = "\xE2\x89\xA5";  // ≥
const char* const kContinuation = "\xC2\xAC";      // ¬
const char* const kLeftQuote = "\xE2\x80\x9C";     // “
const char* const kRightQuote = "\xE2\x80\x9D";    // ”

// Where a word that starts at i ends: at the first byte that is no word
// character or that begins one of the signs above (i itself when the word
// would be empty).
std::size_t wordEnd(const std::string& s, std::size_t i) {
    while (i < s.size() && isWordChar(static_cast<unsigned char>(s[i])) && !startsWith(s, i, kNotEqual) &&
           !startsWith(s, i, kLessEqual) && !startsWith(s, i, kGreaterEqual) && !startsWith(s, i, kContinuation) &&
           !startsWith(s, i, kLeftQuote) && !startsWith(s, i, kRightQuote)) {
        ++i;
    }
    return i;
}

// What stands at i, for a message: the character in quotes when it is
// printable (a whole UTF-8 sequence for a sign beyond ASCII), else the byte.
std::string characterShown(const std::string& s, std::size_t i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    std::size_t length = c >= 0xF0 && c < 0xF8 ? 4 : c >= 0xE0 ? 3 : c >= 0xC2 && c < 0xE0 ? 2 : 1;
    bool whole = i + length <= s.size();
    for (std::size_t k = 1; whole && k < length; ++k) whole = (static_cast<unsigned char>(s[i + k]) & 0xC0) == 0x80;
    if ((length == 1 && c >= 0x20 && c < 0x7F) || (length > 1 && whole)) {
        return "character \"" + s.substr(i, length) + "\"";
    }
    static const char hex[] = "0123456789ABCDEF";
    return std::string("byte 0x") + hex[c >> 4] + hex[c & 15];
}

Token tok(Token::Kind kind, std::string text = {}) {
    Token t;
    t.kind = kind;
    t.text = std::move(text);
    return t;
}

}  // namespace

std::vector<Token> tokenize(const std::string& s) {
    std::vector<Token> out;
    int line = 1;
    std::size_t i = 0;
    auto push = [&](Token t) {
        t.line = line;
        if (t.kind == Token::Kind::LineEnd && (out.empty() || out.back().kind == Token::Kind::LineEnd)) return;
        out.push_back(std::move(t));
    };
    while (i < s.size()) {
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (c == '\n' || c == '\r') {
            push(tok(Token::Kind::LineEnd));
            if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') ++i;
            ++line;
            ++i;
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\f' || c == '\v') {
            ++i;
            continue;
        }
        if (startsWith(s, i, kContinuation)) {
            i += 2;
            while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
            if (i < s.size() && s[i] == '\r') ++i;
            if (i < s.size() && s[i] == '\n') {
                ++i;
                ++line;
            }
            continue;
        }
        if (startsWith(s, i, "--") || c == '#') {
            while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
            continue;
        }
        if (startsWith(s, i, "(*")) {
            int depth = 0;
            int startLine = line;
            do {
                if (i >= s.size()) throw SyntaxError("Unterminated comment", startLine);
                if (startsWith(s, i, "(*")) {
                    ++depth;
                    i += 2;
                } else if (startsWith(s, i, "*)")) {
                    --depth;
                    i += 2;
                } else {
                    if (s[i] == '\n') ++line;
                    ++i;
                }
            } while (depth > 0);
            continue;
        }
        if (c == '"' || startsWith(s, i, kLeftQuote)) {
            // A text opened with a straight quote ends only at a straight
            // quote, one opened with a left quote only at a right quote.
            int startLine = line;
            const bool straight = c == '"';
            i += straight ? 1 : 3;
            std::string text;
            for (;;) {
                if (i >= s.size()) throw SyntaxError("Expected \"\"\" but found end of script", startLine);
                char d = s[i];
                if (straight ? d == '"' : startsWith(s, i, kRightQuote)) {
                    i += straight ? 1 : 3;
                    break;
                }
                if (d == '\\') {
                    if (i + 1 >= s.size()) throw SyntaxError("Expected \"\"\" but found end of script", startLine);
                    char e = s[i + 1];
                    switch (e) {
                        case '\\': text += '\\'; break;
                        case '"': text += '"'; break;
                        case 'n': text += '\n'; break;
                        case 'r': text += '\r'; break;
                        case 't': text += '\t'; break;
                        default: throw SyntaxError(std::string("Unknown escape \\") + e + " in text", line);
                    }
                    i += 2;
                    continue;
                }
                if (d == '\n') ++line;
                text += d;
                ++i;
            }
            Token t = tok(Token::Kind::Text);
            t.text = std::move(text);
            t.line = startLine;
            out.push_back(std::move(t));
            continue;
        }
        if (std::isdigit(c) || (c == '.' && i + 1 < s.size() && std::isdigit(static_cast<unsigned char>(s[i + 1])))) {
            std::size_t start = i;
            bool real = false;
            while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
            if (i + 1 < s.size() && s[i] == '.' && std::isdigit(static_cast<unsigned char>(s[i + 1]))) {
                real = true;
                ++i;
                while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
            }
            if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
                std::size_t j = i + 1;
                if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
                if (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j]))) {
                    real = true;
                    i = j;
                    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
                }
            }
            if (i < s.size() && isWordStart(static_cast<unsigned char>(s[i]))) {
                throw SyntaxError("A number can't go directly before a word", line);
            }
            std::string text = s.substr(start, i - start);
            Token t = tok(Token::Kind::Integer);
            t.text = text;
            if (!real) {
                auto res = std::from_chars(text.data(), text.data() + text.size(), t.integer);
                if (res.ec != std::errc()) real = true;  // too large: a real
            }
            if (real) {
                t.kind = Token::Kind::Real;
                t.real = std::strtod(text.c_str(), nullptr);
            }
            push(std::move(t));
            continue;
        }
        if (c == '|') {
            std::size_t end = s.find('|', i + 1);
            if (end == std::string::npos) throw SyntaxError("Unterminated identifier", line);
            Token t = tok(Token::Kind::Word);
            t.text = s.substr(i + 1, end - i - 1);
            t.lower = "|" + t.text;  // never a keyword
            i = end + 1;
            push(std::move(t));
            continue;
        }
        if (c == '\'' && i + 1 < s.size() && (s[i + 1] == 's' || s[i + 1] == 'S') &&
            (i + 2 >= s.size() || !isWordChar(static_cast<unsigned char>(s[i + 2])))) {
            i += 2;
            push(tok(Token::Kind::Possessive, "\'s"));
            continue;
        }
        if (startsWith(s, i, "\xE2\x80\x99s") &&
            (i + 4 >= s.size() || !isWordChar(static_cast<unsigned char>(s[i + 4])))) {  // ’s
            i += 4;
            push(tok(Token::Kind::Possessive, "\'s"));
            continue;
        }
        if (std::size_t end = wordEnd(s, i); isWordStart(c) && end > i) {
            Token t = tok(Token::Kind::Word);
            t.text = s.substr(i, end - i);
            t.lower = t.text;
            for (char& ch : t.lower) ch = char(std::tolower(static_cast<unsigned char>(ch)));
            i = end;
            push(std::move(t));
            continue;
        }
        if (startsWith(s, i, kNotEqual) || startsWith(s, i, kLessEqual) || startsWith(s, i, kGreaterEqual)) {
            Token t = tok(Token::Kind::Symbol);
            t.text = startsWith(s, i, kNotEqual) ? "!=" : startsWith(s, i, kLessEqual) ? "<=" : ">=";
            i += 3;
            push(std::move(t));
            continue;
        }
        if (std::string("{}(),:=+-&<>").find(char(c)) != std::string::npos) {
            Token t = tok(Token::Kind::Symbol);
            t.text = std::string(1, char(c));
            ++i;
            if ((c == '<' || c == '>') && i < s.size() && s[i] == '=') {
                t.text += '=';
                ++i;
            }
            push(std::move(t));
            continue;
        }
        throw SyntaxError("Unexpected " + characterShown(s, i), line);
    }
    push(tok(Token::Kind::LineEnd));
    Token end = tok(Token::Kind::End);
    end.line = line;
    out.push_back(end);
    return out;
}

}  // namespace platform::script::interp

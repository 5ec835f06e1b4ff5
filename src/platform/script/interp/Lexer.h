#pragma once
// Splits script source into tokens: words, text literals, numbers, symbols
// and line ends. Words keep their spelling; `lower` is the form the parser
// compares (the language ignores case in words).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform::script::interp {

struct Token {
    enum class Kind { Word, Text, Integer, Real, Symbol, Possessive, LineEnd, End };
    Kind kind = Kind::End;
    std::string text;   // a word as written, a text literal's content, a symbol
    std::string lower;  // words: lower case
    int64_t integer = 0;
    double real = 0;
    int line = 1;
};

// A fault in the source text: the script does not compile.
class SyntaxError : public std::runtime_error {
public:
    SyntaxError(const std::string& message, int line)
        : std::runtime_error(message + " (line " + std::to_string(line) + ")"), line_(line) {}
    int line() const { return line_; }

private:
    int line_;
};

// Symbols: { } ( ) , : = + - & < > and the signs "≠", "≤", "≥". Comments
// ("--" or "#" to the line end, "(* … *)") are dropped; "¬" joins the next
// line. Consecutive line ends become one. A text opened with a straight
// quote ends only at an unescaped straight quote, one opened with "“" only
// at "”"; between them every byte is the text's own. Every step reads at
// least one byte, and anything that begins no token (a stray "”", a NUL) is
// a SyntaxError.
std::vector<Token> tokenize(const std::string& source);

}  // namespace platform::script::interp

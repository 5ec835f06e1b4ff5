/*
 * Turns the tokens of a script into a Program, a tree of Stmt and Expr nodes, by recursive
 * descent. Statements are chosen by their first word, and expressions go down one method per
 * binding strength until reference() and primary() read the terms. The methods share one cursor
 * into the token list, a nesting depth and a count of open loops. Each method starts with the
 * cursor on its first token and leaves it just after its last one. The first fault throws a
 * SyntaxError, so a caller gets a whole tree or none.
 */
#include "platform/script/interp/Parser.h"

#include <set>

namespace platform::script::interp {

namespace {

using K = Token::Kind;

// Words that never name a variable.
const std::set<std::string> kReserved = {
    "of", "in", "to", "then", "else", "end", "and", "or", "not", "is", "as", "whose", "where", "with",
    "from", "by", "the", "every", "tell", "set", "if", "repeat", "exit", "try", "on", "error", "return",
    "global", "true", "false", "null", "first", "last", "count", "number", "exists", "make", "new", "at",
    "properties", "using", "me", "activate", "quit", "open", "delete", "close", "it",
};

// Single-word properties (the multi-word ones are matched on their own).
const std::set<std::string> kProperties = {"id", "name", "bounds", "index", "url", "target", "document", "file",
                                           "hidden", "path"};

// Single-word classes, singular and plural.
const std::set<std::string> kClasses = {"window", "tab", "document", "item", "application", "file"};
// className() turns a plural into its class by dropping the last letter ("tabs" gives "tab"), so a
// word added here must form its plural with a bare "s" and have its singular in kClasses.
const std::set<std::string> kPlurals = {"windows", "tabs", "documents", "items"};

// Class names after `as`.
const std::set<std::string> kCoercions = {"string", "text", "alias", "integer", "real", "number", "list", "boolean"};

// Holds the state of one parse. The position only moves forward, apart from one rewind in
// primary() after a class name that turns out to be a property.
class Parser {
public:
    // The list must hold at least one token, because cur() computes size() - 1. It should finish
    // with the End token, which is what stops the loops in program() and block().
    explicit Parser(std::vector<Token> tokens) : t_(std::move(tokens)) {}

    Program program() {
        Program p;
        skipLineEnds();
        while (!at(K::End)) {
            // These words close or continue a block, and at the top level no block is open.
            // block() stops at the same words, so the two tests have to stay in step.
            if (isWord("end") || isWord("else") || (isWord("on") && isWord("error", 1))) {
                fail("Expected end of line but found \u201c" + cur().text + "\u201d");
            }
            p.body.push_back(statement());
            endOfStatement();
        }
        return p;
    }

private:
    // Not changed after construction, so a reference obtained from cur() stays valid while the
    // cursor moves on. primary() relies on this when it keeps its token.
    std::vector<Token> t_;
    std::size_t i_ = 0;
    int depth_ = 0;      // nesting of statements and expressions
    int loopDepth_ = 0;  // enclosing repeats

    // One limit for every production that nests: recursion and the loops
    // that build a tree one level deeper each round (`a + b + c`, `x's y's z`)
    // alike, so that neither parsing nor running nor freeing a tree can
    // exhaust the stack.
    static constexpr int kMaxNesting = 200;
    // Scope guard for depth_. It notes the depth on entry and puts it back on exit, however many
    // levels were added in between. At depth 5, a loop that calls deeper() twice works at 7, and
    // the destructor returns to 5. Passing false for now adds nothing at first, so passing through
    // the precedence methods costs no levels until one of them really builds a deeper tree.
    struct Nest {
        Parser& p;
        int entered;
        explicit Nest(Parser& parser, bool now = true) : p(parser), entered(parser.depth_) {
            if (now) deeper();
        }
        // One level more, kept until this Nest ends.
        void deeper() {
            // The check comes before the next recursive call or node, so level 200 is still
            // accepted and level 201 throws.
            if (++p.depth_ > kMaxNesting) p.fail("The script is nested too deeply");
        }
        ~Nest() { p.depth_ = entered; }
    };

    // ---- tokens

    const Token& cur(std::size_t ahead = 0) const {
        // Looking past the end yields the last token again. Tests such as isWord("index", 2)
        // therefore need no bounds check of their own near the end of the script.
        std::size_t k = std::min(i_ + ahead, t_.size() - 1);
        return t_[k];
    }
    bool at(K kind, std::size_t ahead = 0) const { return cur(ahead).kind == kind; }
    bool isWord(const char* w, std::size_t ahead = 0) const {
        // Compares the lower-case form, so the words passed in must be lower case themselves or
        // they will not match.
        return cur(ahead).kind == K::Word && cur(ahead).lower == w;
    }
    bool isSymbol(const char* s, std::size_t ahead = 0) const {
        return cur(ahead).kind == K::Symbol && cur(ahead).text == s;
    }
    void advance() {
        // Stays on the last token instead of running off the list, so End can be tested again and
        // again.
        if (i_ + 1 < t_.size()) ++i_;
    }
    // Consumes the word only on a match and otherwise leaves the cursor alone. This lets callers
    // try alternatives in turn, or ignore the result for an optional word.
    bool acceptWord(const char* w) {
        if (!isWord(w)) return false;
        advance();
        return true;
    }
    bool acceptSymbol(const char* s) {
        if (!isSymbol(s)) return false;
        advance();
        return true;
    }
    std::string found() const {
        const Token& c = cur();
        switch (c.kind) {
            case K::End: return "end of script";
            case K::LineEnd: return "end of line";
            case K::Text: return "\u201c\"" + c.text + "\"\u201d";
            default: return "\u201c" + c.text + "\u201d";
        }
    }
    // Reports the line of the current token, so call it before advancing past the token at fault.
    [[noreturn]] void fail(const std::string& message) const { throw SyntaxError(message, cur().line); }
    void expectWord(const char* w) {
        if (!acceptWord(w)) fail(std::string("Expected \u201c") + w + "\u201d but found " + found());
    }
    void expectSymbol(const char* s) {
        if (!acceptSymbol(s)) fail(std::string("Expected \u201c") + s + "\u201d but found " + found());
    }
    void skipLineEnds() {
        while (at(K::LineEnd)) advance();
    }
    // The end of the script also closes a statement, so the last line needs no line break. A
    // statement followed by anything else on its line is refused, which means "else" and "end"
    // must begin a line of their own after a block statement.
    void endOfStatement() {
        if (at(K::End)) return;
        if (!at(K::LineEnd)) fail("Expected end of line but found " + found());
        skipLineEnds();
    }
    // Takes its line from the current token. Call it before advancing, or set the line afterwards
    // as elementOf() and every() do, since they run once the class name has been read.
    std::shared_ptr<Expr> node(Expr::Kind kind) {
        auto e = std::make_shared<Expr>();
        e->kind = kind;
        e->line = cur().line;
        return e;
    }
    // A literal of the next `tokens` tokens.
    std::shared_ptr<Expr> literal(Value value, int tokens = 1) {
        auto e = node(Expr::Kind::Literal);
        e->literal = std::move(value);
        for (int i = 0; i < tokens; ++i) advance();
        return e;
    }
    std::shared_ptr<Stmt> stmtNode(Stmt::Kind kind) {
        auto s = std::make_shared<Stmt>();
        s->kind = kind;
        s->line = cur().line;
        return s;
    }
    std::string variableName() {
        // Only reserved words are refused. The name is kept in lower case, the same form primary()
        // stores for a variable, so "Total" and "total" are one variable.
        if (!at(K::Word) || kReserved.count(cur().lower)) fail("Expected a variable name but found " + found());
        std::string name = cur().lower;
        advance();
        return name;
    }

    // ---- statements

    // Statements up to (not including) "end", "else" or "on error".
    Block block() {
        // The closing word is left for the caller, which knows which ones it allows. An "else"
        // inside a tell block stops the loop here and is then refused by endBlock("tell"). An
        // empty body gives an empty Block.
        Block b;
        skipLineEnds();
        while (!at(K::End) && !isWord("end") && !isWord("else") && !(isWord("on") && isWord("error", 1))) {
            b.push_back(statement());
            endOfStatement();
        }
        return b;
    }

    void endBlock(const char* what) {
        // The word after "end" is optional but must match when present: "end" and "end tell" both
        // close a tell block, while "end if" there is an error.
        if (!acceptWord("end")) fail(std::string("Expected \u201cend\u201d but found ") + found());
        if (at(K::Word) && !at(K::LineEnd)) {
            if (cur().lower == what) {
                advance();
            } else if (!at(K::End)) {
                fail(std::string("Expected \u201cend\u201d or \u201cend ") + what + "\u201d but found " + found());
            }
        }
    }

    StmtPtr statement() {
        // Counts one level per statement, which also bounds one-line chains such as "tell a to
        // tell b to …", where no block is involved.
        Nest nest(*this);
        if (isWord("tell")) return tellStatement();
        if (isWord("set")) return setStatement();
        if (isWord("if")) return ifStatement();
        if (isWord("repeat")) return repeatStatement();
        if (isWord("try")) return tryStatement();
        if (isWord("exit")) {
            // loopDepth_ counts the loops around this point in the text, so an "exit" inside a
            // tell, if or try block is fine as long as a repeat encloses it.
            if (loopDepth_ == 0) fail("\u201cexit\u201d can't go outside a \u201crepeat\u201d block");
            auto s = stmtNode(Stmt::Kind::ExitRepeat);
            advance();
            acceptWord("repeat");
            return s;
        }
        if (isWord("return")) {
            auto s = stmtNode(Stmt::Kind::Return);
            advance();
            // A bare "return" leaves expr unset.
            if (!at(K::LineEnd) && !at(K::End)) s->expr = expression();
            return s;
        }
        if (isWord("global")) {
            auto s = stmtNode(Stmt::Kind::Global);
            advance();
            do {
                s->names.push_back(variableName());
            } while (acceptSymbol(","));
            return s;
        }
        // Anything that starts with no statement word is an expression. Commands such as
        // "activate" or "make new tab" also arrive here, because primary() reads them.
        auto s = stmtNode(Stmt::Kind::Expression);
        s->expr = expression();
        return s;
    }

    StmtPtr tellStatement() {
        auto s = stmtNode(Stmt::Kind::Tell);
        advance();
        s->expr = reference();
        // The one-line form holds exactly one statement and takes no "end". The line end after it
        // is left to whoever called statement().
        if (acceptWord("to")) {
            s->body.push_back(statement());
            return s;
        }
        endOfStatement();
        s->body = block();
        endBlock("tell");
        return s;
    }

    StmtPtr setStatement() {
        auto s = stmtNode(Stmt::Kind::Set);
        advance();
        // The target is read in full before its kind is known, then checked. Parentheses make a
        // Group node, so "set (x) to 1" is refused although "set x to 1" is accepted.
        s->target = reference();
        switch (s->target->kind) {
            case Expr::Kind::Variable:
            case Expr::Kind::Property:
            case Expr::Kind::EndOf:
            case Expr::Kind::Element:
                break;
            default:
                fail("Can't set this kind of expression");
        }
        expectWord("to");
        s->value = expression();
        return s;
    }

    StmtPtr ifStatement() {
        auto s = stmtNode(Stmt::Kind::If);
        advance();
        s->conditions.push_back(expression());
        expectWord("then");
        // What follows "then" selects the form. On the same line it is a single statement, with
        // neither "else" nor "end"; after a line end it is a block that needs "end".
        if (!at(K::LineEnd)) {  // one line: if … then statement
            s->branches.push_back(Block{statement()});
            return s;
        }
        s->branches.push_back(block());
        // Conditions and branches pair up by index, and a plain "else" adds one branch without a
        // condition. "if a … else if b … else …" gives two conditions and three branches; without
        // the last part, two of each. A plain "else" leaves the loop, so another one after it
        // fails in endBlock().
        for (;;) {
            if (acceptWord("else")) {
                if (acceptWord("if")) {
                    s->conditions.push_back(expression());
                    expectWord("then");
                    s->branches.push_back(block());
                    continue;
                }
                s->branches.push_back(block());
            }
            break;
        }
        endBlock("if");
        return s;
    }

    StmtPtr repeatStatement() {
        advance();
        // Only the "repeat with" forms are read. The variable comes from variableName() and not
        // from an expression, so the "in" after it cannot be taken for a container.
        if (!acceptWord("with")) fail("Expected \u201cwith\u201d but found " + found());
        std::string variable = variableName();
        std::shared_ptr<Stmt> s;
        if (acceptWord("from")) {
            s = stmtNode(Stmt::Kind::RepeatFromTo);
            s->from = expression();
            expectWord("to");
            s->to = expression();
            // Without "by" the step stays unset in the node.
            if (acceptWord("by")) s->by = expression();
        } else if (acceptWord("in")) {
            s = stmtNode(Stmt::Kind::RepeatIn);
            s->expr = expression();
        } else {
            fail("Expected \u201cfrom\u201d or \u201cin\u201d but found " + found());
        }
        s->variable = variable;
        endOfStatement();
        // Raised only around the body, after the range or list has been read, and lowered before
        // the closing "end". The nodes after the loop thus see the outer count again.
        ++loopDepth_;
        s->body = block();
        --loopDepth_;
        endBlock("repeat");
        return s;
    }

    StmtPtr tryStatement() {
        auto s = stmtNode(Stmt::Kind::Try);
        advance();
        endOfStatement();
        s->body = block();
        if (isWord("on") && isWord("error", 1)) {
            advance();
            advance();
            // Both variables are optional, and the message comes before the number: "on error msg
            // number n" sets both, "on error number n" only the number variable. The word "number"
            // must not be taken as the message variable.
            if (at(K::Word) && !isWord("number") && !kReserved.count(cur().lower)) {
                s->errorMessageVariable = variableName();
            }
            if (acceptWord("number")) s->errorNumberVariable = variableName();
            endOfStatement();
            s->handler = block();
        }
        if (!acceptWord("end")) fail("Expected \u201cend\u201d but found " + found());
        // Accepts "end", "end try" and "end error", which is why endBlock(), with its single
        // closing word, is not used here.
        if (!acceptWord("try")) acceptWord("error");
        return s;
    }

    // ---- expressions, loosest binding first

    ExprPtr expression() {
        // expression() and primary() each add a level, so every pair of parentheses costs two. For
        // "((x))" as a statement the statement is level 1, the expression 2, the outer parenthesis
        // 3, and x is reached at level 7.
        Nest nest(*this);
        return orExpr();
    }

    ExprPtr binary(const char* op, ExprPtr l, ExprPtr r) {
        auto e = node(Expr::Kind::Binary);
        e->name = op;
        e->left = std::move(l);
        e->right = std::move(r);
        return e;
    }

    ExprPtr orExpr() {
        Nest nest(*this, false);
        // Each operand is a whole "and" chain, so "a or b and c" becomes or(a, and(b, c)). The
        // loop makes the result so far the left side: "a or b or c" is or(or(a, b), c).
        ExprPtr l = andExpr();
        while (acceptWord("or")) {
            nest.deeper();
            l = binary("or", l, andExpr());
        }
        return l;
    }
    ExprPtr andExpr() {
        Nest nest(*this, false);
        ExprPtr l = notExpr();
        while (acceptWord("and")) {
            nest.deeper();
            l = binary("and", l, notExpr());
        }
        return l;
    }
    ExprPtr notExpr() {
        // Binds looser than comparison: "not a = b" negates the whole comparison. Repeated "not"
        // recurses, one level for each.
        if (isWord("not")) {
            Nest nest(*this);
            auto e = node(Expr::Kind::Not);
            advance();
            e->operand = notExpr();
            return e;
        }
        return comparison();
    }
    ExprPtr comparison() {
        ExprPtr l = coercion();
        const char* op = nullptr;
        if (acceptSymbol("=")) {
            op = "=";
        } else if (acceptSymbol("!=")) {
            op = "!=";
        } else if (acceptSymbol("<")) {
            op = "<";
        } else if (acceptSymbol(">")) {
            op = ">";
        } else if (acceptSymbol("<=")) {
            op = "<=";
        } else if (acceptSymbol(">=")) {
            op = ">=";
        } else if (acceptWord("is")) {
            // The word forms end in the same operator names as the signs: "is" gives "=", "is not"
            // gives "!=", "is in" gives "in" and "is not in" gives "not in".
            bool negated = acceptWord("not");
            bool in = acceptWord("in");
            op = in ? (negated ? "not in" : "in") : (negated ? "!=" : "=");
        }
        if (!op) return l;
        ExprPtr r = coercion();
        // Comparisons do not chain. In "a < b < c" the second sign is refused here, before a node
        // is built.
        if (at(K::Symbol) && (isSymbol("=") || isSymbol("!=") || isSymbol("<") || isSymbol(">"))) {
            fail("Expected end of line but found " + found());
        }
        return binary(op, l, r);
    }
    ExprPtr coercion() {
        Nest nest(*this, false);
        // The operand is a whole sum, so "1 + 2 as string" converts 3, not 2. A comparison then
        // works on the converted value, and "x as string as integer" applies the left conversion
        // first.
        ExprPtr l = additive();
        while (isWord("as")) {
            nest.deeper();
            advance();
            if (!at(K::Word) || !kCoercions.count(cur().lower)) fail("Expected class name but found " + found());
            auto e = node(Expr::Kind::Coerce);
            e->name = cur().lower == "text" ? "string" : cur().lower;
            advance();
            e->operand = l;
            l = e;
        }
        return l;
    }
    ExprPtr additive() {
        Nest nest(*this, false);
        ExprPtr l = unary();
        for (;;) {
            // The level is added before the sign is consumed and the next operand read. Each round
            // puts the former sum on the left, so "a - b - c" means (a - b) - c.
            if (isSymbol("+") || isSymbol("-")) nest.deeper();
            if (acceptSymbol("+")) {
                l = binary("+", l, unary());
            } else if (acceptSymbol("-")) {
                l = binary("-", l, unary());
            } else {
                return l;
            }
        }
    }
    ExprPtr unary() {
        Nest nest(*this, false);
        if (isSymbol("-")) {
            nest.deeper();
            auto e = node(Expr::Kind::Negate);
            advance();
            e->operand = unary();
            // A negative number literal stays a literal.
            if (e->operand->kind == Expr::Kind::Literal && e->operand->literal.isNumber()) {
                // Folds the sign into a copy of the literal, so "-5" becomes one Literal node.
                // "-(5)" keeps its Negate node, because its operand is a Group and not a Literal.
                auto lit = std::make_shared<Expr>(*e->operand);
                if (lit->literal.kind == Value::Kind::Integer) {
                    lit->literal.integer = -lit->literal.integer;
                } else {
                    lit->literal.real = -lit->literal.real;
                }
                return lit;
            }
            return e;
        }
        // A leading plus makes no node but still counts a level, since each sign is another
        // recursive call.
        if (acceptSymbol("+")) {
            nest.deeper();
            return unary();
        }
        return reference();
    }

    // A term with its possessive and `of`/`in` containers: `name of tab y of
    // window x`, `theTab's URL`.
    ExprPtr reference() {
        Nest nest(*this, false);
        std::shared_ptr<Expr> e = primary();
        for (;;) {
            if (at(K::Possessive)) {
                nest.deeper();
                advance();
                std::shared_ptr<Expr> member = primary();
                // The right side must be a term that can have a container and does not have one
                // yet. It then becomes the new root: in "x's document's name" the name node holds
                // document, which holds x.
                if (!takesContainer(*member) || member->container) fail("Expected a property after \u201c's\u201d");
                member->container = e;
                e = member;
                continue;
            }
            // Recursion makes the containers nest to the right. In "name of tab 1 of window 2" the
            // name gets the tab, and the inner call gives the tab its window. For terms that take
            // no container, such as a variable, the word is left for the caller.
            if ((isWord("of") || isWord("in")) && takesContainer(*e) && !e->container) {
                nest.deeper();
                advance();
                e->container = reference();
                continue;
            }
            return e;
        }
    }

    static bool takesContainer(const Expr& e) {
        return e.kind == Expr::Kind::Property || e.kind == Expr::Kind::Element || e.kind == Expr::Kind::Every ||
               e.kind == Expr::Kind::EndOf;
    }

    // Whether the token can begin the index or name of an element (`window x`).
    bool startsOperand(std::size_t ahead = 0) const {
        const Token& c = cur(ahead);
        switch (c.kind) {
            case K::Text:
            case K::Integer:
            case K::Real:
                return true;
            case K::Symbol:
                return c.text == "(" || c.text == "-";
            case K::Word:
                // A word that already has a meaning in the grammar does not count as a variable
                // here. This is how "document of window 1" is told apart from "document x".
                return !kReserved.count(c.lower) && !kProperties.count(c.lower) && !kClasses.count(c.lower) &&
                       !kPlurals.count(c.lower) && !isMultiWordTerm(ahead);
            default:
                return false;
        }
    }

    bool isMultiWordTerm(std::size_t ahead = 0) const {
        // The first words of these terms are free as variable names. "window current" has a
        // variable as its index, whereas in "window current tab" the word "current" belongs to the
        // next term.
        return (isWord("login", ahead) && (isWord("item", ahead + 1) || isWord("items", ahead + 1))) ||
               (isWord("active", ahead) && isWord("tab", ahead + 1) && isWord("index", ahead + 2)) ||
               (isWord("current", ahead) && isWord("tab", ahead + 1)) ||
               (isWord("posix", ahead) && (isWord("path", ahead + 1) || isWord("file", ahead + 1))) ||
               (isWord("missing", ahead) && isWord("value", ahead + 1));
    }

    // The index or name of an element: a literal, a variable, a negative
    // number or a parenthesised expression.
    ExprPtr operand() {
        if (!startsOperand()) fail("Expected an index or name but found " + found());
        // Uses primary() and not reference() for the plain case, so what follows belongs to the
        // element: in "tab i of window 1" the window contains the tab, and in "window x's name"
        // the name is the window's.
        if (isSymbol("-")) return unary();
        return primary();
    }

    // Reads a class name (singular or plural); "" when none.
    std::string className(bool* plural) {
        *plural = false;
        if (isWord("login") && (isWord("item", 1) || isWord("items", 1))) {
            *plural = isWord("items", 1);
            advance();
            advance();
            return "login item";
        }
        if (at(K::Word) && kClasses.count(cur().lower)) {
            std::string c = cur().lower;
            advance();
            return c;
        }
        if (at(K::Word) && kPlurals.count(cur().lower)) {
            std::string c = cur().lower;
            c.pop_back();
            *plural = true;
            advance();
            return c;
        }
        return "";
    }

    std::shared_ptr<Expr> elementOf(const std::string& cls, int line) {
        auto e = node(Expr::Kind::Element);
        e->line = line;
        e->name = cls;
        if (acceptWord("id")) {
            e->select = Expr::Select::Id;
            e->operand = operand();
        } else {
            e->operand = operand();
        }
        return e;
    }

    std::shared_ptr<Expr> every(const std::string& cls, int line) {
        auto e = node(Expr::Kind::Every);
        e->line = line;
        e->name = cls;
        // The filter is read only directly after the class name, before any container. In "every
        // tab whose index = 2 of window 1" the filter stops at 2, and reference() then gives the
        // window to the tabs.
        if (acceptWord("whose") || acceptWord("where")) e->filter = expression();
        return e;
    }

    std::shared_ptr<Expr> primary() {
        Nest nest(*this);
        const Token& c = cur();
        int line = c.line;
        switch (c.kind) {
            case K::Text: return literal(Value::ofText(c.text));
            case K::Integer: return literal(Value::ofInt(c.integer));
            case K::Real: return literal(Value::ofReal(c.real));
            case K::Symbol:
                if (c.text == "(") {
                    advance();
                    // Line breaks are allowed right after the opening parenthesis, but not before
                    // the closing one.
                    skipLineEnds();
                    ExprPtr inner = expression();
                    expectSymbol(")");
                    // Parentheses close a reference: `(window i)` is not
                    // given a container later.
                    auto e = node(Expr::Kind::Group);
                    e->line = line;
                    e->operand = inner;
                    return e;
                }
                if (c.text == "{") return listLiteral();
                fail("Expected expression but found " + found());
            case K::Word:
                break;
            default:
                fail("Expected expression but found " + found());
        }

        const std::string w = c.lower;
        // Dropped without a node. The recursion goes through the Nest above, so a long run of
        // "the" still meets the limit.
        if (w == "the") {
            advance();
            return primary();
        }
        if (w == "true" || w == "false") return literal(Value::ofBool(w == "true"));
        if (w == "null") return literal(Value::null());
        if (w == "missing" && isWord("value", 1)) return literal(Value::missing(), 2);
        if (w == "every") {
            advance();
            bool plural = false;
            std::string cls = className(&plural);
            if (cls.empty()) fail("Expected class name but found " + found());
            return every(cls, line);
        }
        if (w == "first" || w == "last") {
            advance();
            bool plural = false;
            std::string cls = className(&plural);
            if (cls.empty() || plural) fail("Expected class name but found " + found());
            auto e = node(Expr::Kind::Element);
            e->line = line;
            e->name = cls;
            e->select = w == "first" ? Expr::Select::First : Expr::Select::Last;
            return e;
        }
        // "number" counts only when "of" follows; alone it is a reserved word and fails further
        // down. The operand is a whole reference, so in "count of tabs of window 1" the window
        // belongs to the tabs.
        if (w == "count" || (w == "number" && isWord("of", 1))) {
            auto e = node(Expr::Kind::Count);
            advance();
            acceptWord("of");
            acceptWord("in");
            e->operand = reference();
            return e;
        }
        if (w == "exists") {
            auto e = node(Expr::Kind::Exists);
            advance();
            e->operand = reference();
            return e;
        }
        // The multi-word terms are tested before the class and property lookups below. Otherwise
        // "path to me" would be read as the property "path" followed by a stray "to".
        if (w == "path" && isWord("to", 1)) {
            auto e = node(Expr::Kind::PathToMe);
            advance();
            advance();
            expectWord("me");
            return e;
        }
        if (w == "posix" && isWord("file", 1)) {
            auto e = node(Expr::Kind::PosixFile);
            advance();
            advance();
            e->operand = operand();
            return e;
        }
        if (w == "posix" && isWord("path", 1)) {
            auto e = node(Expr::Kind::Property);
            e->name = "posix path";
            advance();
            advance();
            return e;
        }
        if (w == "active" && isWord("tab", 1) && isWord("index", 2)) {
            auto e = node(Expr::Kind::Property);
            e->name = "active tab index";
            advance();
            advance();
            advance();
            return e;
        }
        if (w == "current" && isWord("tab", 1)) {
            auto e = node(Expr::Kind::Property);
            e->name = "current tab";
            advance();
            advance();
            return e;
        }
        if (w == "application") {
            advance();
            // "application file id" has to be tried before the plain application, since "file"
            // can't begin an operand and operand() would refuse it.
            if (isWord("file") && isWord("id", 1)) {
                auto e = node(Expr::Kind::ApplicationFile);
                advance();
                advance();
                e->operand = operand();
                return e;
            }
            auto e = node(Expr::Kind::Application);
            e->line = line;
            e->byId = acceptWord("id");
            e->operand = operand();
            return e;
        }
        // Only "end" is consumed. The "of" stays for reference(), which attaches the container, as
        // EndOf is one of the kinds that take one.
        if (w == "end" && isWord("of", 1)) {
            auto e = node(Expr::Kind::EndOf);
            advance();
            return e;
        }
        if (w == "activate" || w == "quit") {
            auto e = node(Expr::Kind::Command);
            e->name = w;
            advance();
            return e;
        }
        if (w == "open" || w == "delete" || w == "close") {
            auto e = node(Expr::Kind::Command);
            e->name = w;
            advance();
            // Reading at the level of coercion() lets the operand carry an "as", as in "open x as
            // alias", while a comparison stays outside the command.
            e->operand = coercion();
            if (w == "open" && acceptWord("using")) e->usingApp = reference();
            return e;
        }
        if (w == "make") return makeCommand();

        bool plural = false;
        std::size_t mark = i_;
        std::string cls = className(&plural);
        if (!cls.empty()) {
            // A plural alone means all elements, so "tabs" and "every tab" give the same kind of
            // node.
            if (plural) return every(cls, line);
            if (isWord("id") || startsOperand()) {
                if (cls == "application") fail("Expected application name");
                return elementOf(cls, line);
            }
            // Steps back to the class word so that it can be read again as a property, or named in
            // the error. "document of window 1" goes on as a property; "tab of window 1" fails,
            // because "tab" is no property.
            i_ = mark;  // `document of …`, `file of …`: the property
            if (!kProperties.count(w)) fail("Expected an index or name but found " + found());
        }
        if (kProperties.count(w)) {
            auto e = node(Expr::Kind::Property);
            e->name = w;
            advance();
            return e;
        }
        // Last resort: a word that matched nothing above is a variable unless it is reserved.
        // Property names were handled just before, so they do not reach this point.
        if (kReserved.count(w)) fail("Expected expression but found " + found());
        auto e = node(Expr::Kind::Variable);
        e->name = w;
        advance();
        return e;
    }

    std::shared_ptr<Expr> makeCommand() {
        auto e = node(Expr::Kind::Command);
        e->name = "make";
        advance();
        acceptWord("new");
        bool plural = false;
        std::string cls = className(&plural);
        if (cls.empty() || plural) fail("Expected class name but found " + found());
        // The class to create is stored as a text literal in operand, not as an Element, because
        // no index or name goes with it.
        auto what = node(Expr::Kind::Literal);
        what->literal = Value::ofText(cls);
        e->operand = what;
        if (acceptWord("at")) {
            if (isWord("end") || isWord("beginning")) {
                auto loc = node(Expr::Kind::EndOf);
                advance();
                if (acceptWord("of")) loc->container = reference();
                e->at = loc;
            } else {
                e->at = reference();
            }
        }
        if (isWord("with") && isWord("properties", 1)) {
            advance();
            advance();
            // Read as a reference, so both a record in braces and a variable holding one will do.
            e->properties = reference();
        }
        return e;
    }

    std::shared_ptr<Expr> listLiteral() {
        advance();  // {
        skipLineEnds();
        std::shared_ptr<Expr> e;
        // Empty braces are a list, never a record.
        if (acceptSymbol("}")) return withKind(Expr::Kind::ListLiteral);
        // A record when the first item is `key:`.
        bool record = at(K::Word) && isSymbol(":", 1);
        e = node(record ? Expr::Kind::RecordLiteral : Expr::Kind::ListLiteral);
        do {
            skipLineEnds();
            if (record) {
                if (!at(K::Word) || !isSymbol(":", 1)) fail("Expected property label but found " + found());
                // Labels are compared in lower case, so "{Name:1, name:2}" is refused as a
                // duplicate. keys and items grow together, one entry each per round, and match by
                // index.
                std::string key = cur().lower;
                for (const auto& k : e->keys) {
                    if (k == key) fail("A property label can't be used twice in one record");
                }
                e->keys.push_back(key);
                advance();
                advance();
            }
            e->items.push_back(expression());
            // Line breaks may stand before a comma or the closing brace. A comma must be followed
            // by another item, so "{1, }" fails.
            skipLineEnds();
        } while (acceptSymbol(","));
        expectSymbol("}");
        return e;
    }

    std::shared_ptr<Expr> withKind(Expr::Kind kind) { return node(kind); }
};

}  // namespace

// Faults from both stages reach the caller as exceptions. The Parser lives only for this call, so
// counters left raised by a throw do not matter.
Program parse(const std::string& source) { return Parser(tokenize(source)).program(); }

}  // namespace platform::script::interp

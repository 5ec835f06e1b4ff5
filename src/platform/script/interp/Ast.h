#pragma once
// The parsed form of a script: statements and expressions.

#include <memory>
#include <string>
#include <vector>

#include "platform/script/interp/Value.h"

namespace platform::script::interp {

struct Expr;
struct Stmt;
using ExprPtr = std::shared_ptr<const Expr>;
using StmtPtr = std::shared_ptr<const Stmt>;
using Block = std::vector<StmtPtr>;

// Classes of objects and property names are kept in one canonical spelling:
// classes "window", "tab", "document", "item", "login item", "application",
// "file"; properties "id", "name", "bounds", "index", "url", "target",
// "document", "file", "hidden", "path", "active tab index", "current tab",
// "posix path".
struct Expr {
    enum class Kind {
        Literal,          // literal
        Group,            // ( operand ): a reference closed by parentheses
        ListLiteral,      // items
        RecordLiteral,    // keys, items
        Variable,         // name
        Property,         // name [of container]
        Element,          // name (class) with select, operand [of container]
        Every,            // name (class) [whose filter] [of container]
        EndOf,            // end [of container]
        Count,            // count/number of operand
        Exists,           // exists operand
        PosixFile,        // POSIX file operand
        PathToMe,         // path to me
        Application,      // application operand (by name) / application id operand
        ApplicationFile,  // application file id operand
        Not,              // not operand
        Negate,           // - operand
        Binary,           // name (operator) with left, right
        Coerce,           // operand as name (class)
        Command,          // name: "activate", "quit", "open", "delete", "close", "make"
    };
    enum class Select { Index, Id, First, Last };

    Kind kind = Kind::Literal;
    int line = 0;
    Value literal;
    std::string name;
    Select select = Select::Index;
    bool byId = false;  // Application: by id
    ExprPtr operand;    // index, name or id; Count/Exists/Not/Coerce/command direct parameter
    ExprPtr container;  // of …
    ExprPtr filter;     // whose …
    ExprPtr left, right;
    std::vector<std::string> keys;
    std::vector<ExprPtr> items;
    // Commands: open … using <using>; make new <name> at <at> with properties <properties>.
    ExprPtr usingApp;
    ExprPtr at;
    ExprPtr properties;
};

struct Stmt {
    enum class Kind { Expression, Set, Tell, If, RepeatFromTo, RepeatIn, ExitRepeat, Try, Return, Global };
    Kind kind = Kind::Expression;
    int line = 0;
    ExprPtr expr;    // Expression, Return (may be empty), Tell target, RepeatIn list
    ExprPtr target;  // Set: what is set
    ExprPtr value;   // Set: the value
    ExprPtr from, to, by;
    std::string variable;  // repeat variable
    std::vector<std::string> names;  // global
    // If: one condition per branch; a final branch without condition is the else.
    std::vector<ExprPtr> conditions;
    std::vector<Block> branches;
    Block body;         // Tell, repeats, Try
    Block handler;      // Try: on error
    std::string errorMessageVariable;
    std::string errorNumberVariable;
};

struct Program {
    Block body;
};

}  // namespace platform::script::interp

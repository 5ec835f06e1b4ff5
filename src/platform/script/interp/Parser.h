#pragma once
// Parses script source into a Program; throws SyntaxError when the text does
// not compile.

#include <string>

#include "platform/script/interp/Ast.h"
#include "platform/script/interp/Lexer.h"

namespace platform::script::interp {

Program parse(const std::string& source);

}  // namespace platform::script::interp

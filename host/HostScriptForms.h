#pragma once
// The statement forms of the script engine beyond plain primitive calls.
#include "host/HostScript.h"

#include <string>

namespace orvhost
{
// Runs the statement that starts at pos when it is one of these forms:
//   name = expression                  a global variable
//   name()                             a primitive called without arguments
//   name.member arguments              a method of a global object (custAttributes.add)
//   $'node'.member [= expression | arguments]
// where an expression is a literal, [n,n,...], (Matrix3 [..] [..] [..] [..]), #name, $'node',
// a variable, or "attributes NAME (parameters main rollout:params (...) rollout params "T" (...))".
// Answers 1 with end at the statement's end (";" or the text's end), 0 when the statement is
// none of these forms (nothing is run), -1 for an error.
int EvaluateExtendedStatement(const std::string& text, size_t pos, Value& out, size_t& end);
// Test hook: forgets the global variables.
void ClearScriptVariables();
} // namespace orvhost

#pragma once
// The host's script engine, reduced to what the plug-in uses: primitives (named functions
// registered by static initialisers of a module) and a small evaluator of calls.
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace orvhost
{
class INode;
class ScriptObject;

struct Value
{
    // Ok and Unsupplied are the engine's answers of a function that did its work or was not
    // given what it needs; a Name is a symbol (printed #name).
    // A Node is a scene node ($'name'), an Array a list of numbers ([1,2,3]), a Matrix the twelve
    // numbers of a (Matrix3 [..] [..] [..] [..]), an Object what a script made or a node holds.
    enum Kind { Undefined, Bool, Int, Float, String, Name, Ok, Unsupplied, Node, Array, Matrix, Object } kind = Undefined;
    bool b = false;
    long long i = 0;
    double f = 0;
    std::string s;
    INode* node = nullptr;
    std::vector<double> items;
    std::shared_ptr<ScriptObject> object;

    static Value MakeBool(bool v) { Value r; r.kind = Bool; r.b = v; return r; }
    static Value MakeInt(long long v) { Value r; r.kind = Int; r.i = v; return r; }
    static Value MakeFloat(double v) { Value r; r.kind = Float; r.f = v; return r; }
    static Value MakeString(std::string v) { Value r; r.kind = String; r.s = std::move(v); return r; }
    static Value MakeName(std::string v) { Value r; r.kind = Name; r.s = std::move(v); return r; }
    static Value MakeOk() { Value r; r.kind = Ok; return r; }
    static Value MakeUnsupplied() { Value r; r.kind = Unsupplied; return r; }
    // The printed form: "undefined", "true", 12, 1.5, "text" (quoted), #name, OK, unsupplied.
    std::string ToText() const;
    // The conversions a function applies to its arguments: the text of a string or name (a
    // number's digits, "true"/"false"); true only for a true boolean; a number's value, else 0.
    std::string AsText() const;
    bool AsBool() const { return kind == Bool && b; }
    double AsFloat() const { return kind == Int ? double(i) : kind == Float ? f : 0.0; }
    // AsFloat truncated toward zero and kept within the int range (NaN gives 0).
    int AsInt() const;
};

struct ScriptArgs
{
    std::vector<Value> positional;
    std::vector<std::pair<std::string, Value>> keywords;
};

using PrimitiveFn = std::function<Value(const ScriptArgs&)>;

// What a node's object (or a script-made value) offers to "$'name'.member" texts; false for a
// member it does not have, which is a script error.
class ScriptObject
{
public:
    virtual ~ScriptObject() = default;
    virtual bool GetMember(const std::string&, Value&) { return false; }
    virtual bool SetMember(const std::string&, const Value&) { return false; }
    virtual bool CallMember(const std::string&, const ScriptArgs&, Value&) { return false; }
};

// A script function; constructing one registers it under its name (a later one of the same
// name replaces it); destroying it unregisters it.
class Primitive
{
public:
    Primitive(const char* name, PrimitiveFn fn);
    ~Primitive();
    Primitive(const Primitive&) = delete;
    Primitive& operator=(const Primitive&) = delete;
    const std::string& Name() const { return mName; }
    Value Call(const ScriptArgs& args) const { return mFn(args); }

private:
    std::string mName;
    PrimitiveFn mFn;
};

const Primitive* FindPrimitive(const std::string& name);
size_t PrimitiveCount();

// Runs statements separated by ";": calls `name arg... key:arg...` of registered primitives
// with number, quoted-string, true/false literals. Anything else is an error, which ends the
// evaluation and answers undefined. The result is that of the last statement. Every text
// evaluated is logged.
Value EvaluateHostScript(const std::string& text);
// Why the last evaluation stopped at an error ("no script function is named X", or the
// statement and where it stands), or "" when it ran to its end.
const std::string& LastScriptError();
// A function that refuses what it was given (an unknown name, a value of the wrong type) answers
// false and says why here; the evaluation goes on. The first refusal of the last evaluation, or
// "" when nothing was refused.
void RefuseScriptCall(const std::string& why);
const std::string& LastScriptRefusal();
const std::vector<std::string>& ScriptLog();
void ClearScriptLog();
// The engine's current output stream (print): what was printed since the last clear.
void PrintToScriptOutput(const std::string& text);
const std::string& ScriptOutput();
void ClearScriptOutput();
// The text quoted as a script string: "..." with " and \ escaped.
std::string QuoteScriptString(const std::string& text);
// A node path $'name' with ' and \ escaped.
std::string QuoteScriptNodePath(const std::string& name);
} // namespace orvhost

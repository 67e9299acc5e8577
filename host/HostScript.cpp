/*
 * Runs script texts against a table of named functions that register themselves on construction. A
 * text is logged, then taken statement by statement: the extended parser gets the first try, the
 * plain call parser takes what it passes over, and the first error ends the run with its reason
 * stored. The table, log, error, refusal and printed output are shared by the whole process; a new
 * evaluation clears the error and the refusal, while the log and the output grow until cleared.
 */
#include "host/HostScript.h"

#include "host/HostApp.h"
#include "host/HostScriptForms.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

namespace orvhost
{
namespace
{
std::vector<Primitive*>& Registry()
{
    // A local static is made on first use, so primitives built by static initialisers can register
    // whatever order the files are initialised in. It is also complete before the first such
    // primitive is, and so is destroyed after it.
    static std::vector<Primitive*> primitives;
    return primitives;
}

std::vector<std::string>& Log()
{
    static std::vector<std::string> log;
    return log;
}

class Lexer
{
public:
    // Keeps a reference, so the text must outlive the lexer.
    explicit Lexer(const std::string& t) : mText(t) {}
    void SkipBlanks()
    {
        while (mPos < mText.size() && std::isspace(static_cast<unsigned char>(mText[mPos])))
            ++mPos;
    }
    bool AtEnd()
    {
        SkipBlanks();
        return mPos >= mText.size() || mText[mPos] == ';';
    }
    bool Identifier(std::string& out)
    {
        SkipBlanks();
        size_t start = mPos;
        while (mPos < mText.size() &&
               (std::isalnum(static_cast<unsigned char>(mText[mPos])) || mText[mPos] == '_'))
            ++mPos;
        out = mText.substr(start, mPos - start);
        // The position has moved even when this is false, so a caller that tries something else
        // must restore it.
        return !out.empty() && !std::isdigit(static_cast<unsigned char>(out[0]));
    }
    bool Peek(char c)
    {
        SkipBlanks();
        return mPos < mText.size() && mText[mPos] == c;
    }
    bool Literal(Value& out)
    {
        SkipBlanks();
        if (mPos >= mText.size()) return false;
        char c = mText[mPos];
        if (c == '"') {
            std::string s;
            for (++mPos; mPos < mText.size() && mText[mPos] != '"'; ++mPos) {
                // A backslash takes the next character as it stands, so \n yields n and not a line
                // break.
                if (mText[mPos] == '\\' && mPos + 1 < mText.size()) ++mPos;
                s += mText[mPos];
            }
            if (mPos >= mText.size()) return false;
            ++mPos;
            out = Value::MakeString(s);
            return true;
        }
        if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '.') {
            const char* begin = mText.c_str() + mPos;
            char* end = nullptr;
            bool isFloat = false;
            // Looks ahead over the whole word to choose the type: 12 is an Int, while 1.5 and 1e3
            // are Floats.
            for (const char* p = begin + 1; *p && !std::isspace(static_cast<unsigned char>(*p)) && *p != ';'; ++p)
                if (*p == '.' || *p == 'e' || *p == 'E') isFloat = true;
            if (isFloat || *begin == '.') {
                double v = std::strtod(begin, &end);
                out = Value::MakeFloat(v);
            } else {
                long long v = std::strtoll(begin, &end, 10);
                out = Value::MakeInt(v);
            }
            // A lone minus sign converts nothing and is refused here.
            if (end == begin) return false;
            mPos += size_t(end - begin);
            return true;
        }
        std::string word;
        size_t save = mPos;
        if (Identifier(word)) {
            if (word == "true" || word == "on") { out = Value::MakeBool(true); return true; }
            if (word == "false" || word == "off") { out = Value::MakeBool(false); return true; }
        }
        mPos = save;
        return false;
    }
    size_t Pos() const { return mPos; }
    void SetPos(size_t p) { mPos = p; }
    // Skips to the end of the statement.
    void NextStatement()
    {
        while (mPos < mText.size() && mText[mPos] != ';')
            ++mPos;
        if (mPos < mText.size()) ++mPos;
    }
    bool Done() const { return mPos >= mText.size(); }

private:
    const std::string& mText;
    size_t mPos = 0;
};

// False for a statement the engine cannot run (an error); out is then left undefined.
bool EvaluateStatement(Lexer& lex, Value& out)
{
    out = Value();
    std::string name;
    if (!lex.Identifier(name)) return false;
    // The function is looked up before its arguments are read and called after they have all
    // parsed, so a bad argument means it does not run.
    const Primitive* prim = FindPrimitive(name);
    if (!prim) return false;
    ScriptArgs args;
    while (!lex.AtEnd()) {
        size_t save = lex.Pos();
        std::string key;
        // A word counts as a key only with a colon after it; otherwise the position goes back and
        // it is read as a literal. In "draw 5 size:2 on", 5 and true are positional and 2 goes
        // under size.
        if (lex.Identifier(key) && lex.Peek(':')) {
            lex.SetPos(lex.Pos() + 1);
            Value v;
            if (!lex.Literal(v)) return false;
            args.keywords.emplace_back(key, v);
            continue;
        }
        lex.SetPos(save);
        Value v;
        if (!lex.Literal(v)) return false;
        args.positional.push_back(v);
    }
    out = prim->Call(args);
    return true;
}
} // namespace

std::string Value::ToText() const
{
    char buf[64];
    switch (kind) {
    case Bool: return b ? "true" : "false";
    case Int: std::snprintf(buf, sizeof buf, "%lld", i); return buf;
    case Float: std::snprintf(buf, sizeof buf, "%.9g", f); return buf;
    case String: return "\"" + s + "\"";
    case Name: return "#" + s;
    case Ok: return "OK";
    case Unsupplied: return "unsupplied";
    case Node: return node ? "$'" + node->GetName() + "'" : "undefined";
    case Array:
    case Matrix: {
        std::string out = kind == Matrix ? "(matrix3" : "[";
        for (size_t k = 0; k < items.size(); ++k) {
            std::snprintf(buf, sizeof buf, "%.9g", items[k]);
            // A matrix opens a bracket before items 0, 3, 6 and 9 and closes it after 2, 5, 8 and
            // 11, giving four rows of three.
            out += (kind == Matrix ? (k % 3 == 0 ? " [" : ",") : (k ? "," : "")) + std::string(buf);
            if (kind == Matrix && k % 3 == 2) out += "]";
        }
        return out + (kind == Matrix ? ")" : "]");
    }
    case Object: return "<object>";
    case Undefined: break;
    }
    return "undefined";
}

int Value::AsInt() const
{
    const double v = AsFloat();
    if (!(v == v)) return 0;
    // Converting a double outside the int range is undefined in C++, so the bounds come first:
    // 1e12 gives INT_MAX, while -3.9 passes through and gives -3.
    if (v <= double(INT_MIN)) return INT_MIN;
    if (v >= double(INT_MAX)) return INT_MAX;
    return int(v);
}

std::string Value::AsText() const
{
    switch (kind) {
    case String:
    case Name: return s;
    case Undefined: return "undefined";
    default: return ToText();
    }
}

Primitive::Primitive(const char* name, PrimitiveFn fn) : mName(name), mFn(std::move(fn))
{
    auto& reg = Registry();
    // Drops an earlier function of the same name from the table; the object itself lives on.
    std::erase_if(reg, [&](Primitive* p) { return p->mName == mName; });
    reg.push_back(this);
}

Primitive::~Primitive()
{
    // Erases by pointer, so a replaced primitive going away does not remove its successor.
    std::erase(Registry(), this);
}

const Primitive* FindPrimitive(const std::string& name)
{
    for (const Primitive* p : Registry())
        if (p->Name() == name) return p;
    return nullptr;
}

size_t PrimitiveCount()
{
    return Registry().size();
}

namespace
{
std::string& LastError()
{
    static std::string error;
    return error;
}

std::string& LastRefusal()
{
    static std::string refusal;
    return refusal;
}

// Why the statement at pos could not run: an unknown function by its name, else where it stands.
std::string StatementError(const std::string& text, size_t pos)
{
    while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
        ++pos;
    size_t end = pos;
    while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '_'))
        ++end;
    const std::string name = text.substr(pos, end - pos);
    // Blames the name only where it looks like a call: "foo 1" reports an unknown foo, while
    // "foo.x" or a known function with bad arguments gets the position, counted from 1.
    const bool call = !name.empty() && !std::isdigit(static_cast<unsigned char>(name[0])) &&
                      (end == text.size() || text[end] == ' ' || text[end] == '\t' || text[end] == '(' ||
                       text[end] == ';');
    if (call && name != "true" && name != "false" && !FindPrimitive(name))
        return "no script function is named " + name;
    size_t stop = text.find(';', pos);
    if (stop == std::string::npos) stop = text.size();
    return "cannot evaluate the statement at character " + std::to_string(pos + 1) + ": " +
           text.substr(pos, std::min<size_t>(stop - pos, 80));
}
} // namespace

Value EvaluateHostScript(const std::string& text)
{
    // Logged before running, so texts that fail are in the log too.
    Log().push_back(text);
    LastError().clear();
    LastRefusal().clear();
    Lexer lex(text);
    Value last;
    while (!lex.Done()) {
        if (lex.AtEnd()) { // an empty statement
            lex.NextStatement();
            continue;
        }
        // Assignments, node paths and members, and calls with "()" have their own parser,
        // which also finds the statement's end past quoted ";".
        const size_t start = lex.Pos();
        size_t end = lex.Pos();
        // Above zero, the statement is done and end tells where it stopped; zero leaves it to
        // EvaluateStatement; below zero is an error.
        const int extended = EvaluateExtendedStatement(text, lex.Pos(), last, end);
        if (extended > 0) {
            lex.SetPos(end);
        } else if (extended < 0 || !EvaluateStatement(lex, last)) {
            LastError() = StatementError(text, start);
            // Statements before the failing one have already taken effect; the caller gets
            // undefined, not their result.
            return Value();
        }
        lex.NextStatement();
    }
    return last;
}

const std::string& LastScriptError()
{
    // The reference is to the live text, which the next evaluation clears; copy it to keep it.
    return LastError();
}

void RefuseScriptCall(const std::string& why)
{
    if (LastRefusal().empty()) LastRefusal() = why;
}

const std::string& LastScriptRefusal()
{
    return LastRefusal();
}

const std::vector<std::string>& ScriptLog()
{
    return Log();
}

void ClearScriptLog()
{
    Log().clear();
}

namespace
{
std::string& Output()
{
    static std::string output;
    return output;
}

std::string EscapeScriptText(const std::string& text, char quote)
{
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        if (c == quote || c == '\\') out += '\\';
        out += c;
    }
    return out;
}
} // namespace

void PrintToScriptOutput(const std::string& text)
{
    Output() += text;
}

const std::string& ScriptOutput()
{
    return Output();
}

void ClearScriptOutput()
{
    Output().clear();
}

std::string QuoteScriptString(const std::string& text)
{
    // The lexer drops these backslashes again when it reads a string literal, so a text survives
    // the round trip: a"b is written as "a\"b".
    return "\"" + EscapeScriptText(text, '"') + "\"";
}

std::string QuoteScriptNodePath(const std::string& name)
{
    // Here the double quote stays as it is and the apostrophe is escaped: it's becomes $'it\'s'.
    return "$'" + EscapeScriptText(name, '\'') + "'";
}
} // namespace orvhost

/*
 * Reads and runs one script statement by recursive descent, straight from the text with no token
 * list or tree. EvaluateExtendedStatement sets a parser at the given position; Statement picks the
 * form from the first characters, and that form parses its operands before it acts on a node, a
 * primitive or a variable. The helpers skip leading blanks and move one shared position, so a
 * caller that may need another reading has to save and restore it. Attribute definitions stay in a
 * process-wide variable table until they are overwritten or ClearScriptVariables runs.
 */
#include "host/HostScriptForms.h"

#include "host/HostApp.h"
#include "host/HostCustAttrib.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>

namespace orvhost
{
namespace
{
std::map<std::string, Value>& FormVariables()
{
    // Built on the first call, so its use does not depend on the order in which static objects are
    // set up. Statement writes it and Expression reads it.
    static std::map<std::string, Value> variables;
    return variables;
}

// Definitions nest two levels of parentheses; arrays hold a handful of numbers.
constexpr size_t kFormMaxItems = 64;
// Limits the parameters and, counted separately, the controls of one attribute definition.
constexpr size_t kFormMaxParams = 4096;

class FormParser
{
public:
    FormParser(const std::string& text, size_t pos) : mText(text), mPos(pos) {}

    size_t Pos() const { return mPos; }
    void Blanks()
    {
        while (mPos < mText.size() && std::isspace(static_cast<unsigned char>(mText[mPos])))
            ++mPos;
    }
    // Moves past blanks even when the answer is false, but never past c itself.
    bool Peek(char c)
    {
        Blanks();
        return mPos < mText.size() && mText[mPos] == c;
    }
    bool Eat(char c)
    {
        if (!Peek(c)) return false;
        ++mPos;
        return true;
    }
    // A statement ends at ";" or the end of the text.
    bool AtStatementEnd()
    {
        Blanks();
        return mPos >= mText.size() || mText[mPos] == ';';
    }
    // Takes the longest run of letters, digits and underscores that does not begin with a digit.
    // On failure out is empty and only blanks have been passed.
    bool Identifier(std::string& out)
    {
        Blanks();
        size_t start = mPos;
        if (mPos < mText.size() && (std::isalpha(static_cast<unsigned char>(mText[mPos])) || mText[mPos] == '_')) {
            while (mPos < mText.size() &&
                   (std::isalnum(static_cast<unsigned char>(mText[mPos])) || mText[mPos] == '_'))
                ++mPos;
        }
        out = mText.substr(start, mPos - start);
        return !out.empty();
    }
    // Compares the whole identifier, so "rollout" does not match the start of "rollouts". A
    // mismatch puts the position back for another reading.
    bool Word(const char* word)
    {
        size_t save = mPos;
        std::string w;
        if (Identifier(w) && w == word) return true;
        mPos = save;
        return false;
    }
    // A quoted text with \ escapes, quote " or '.
    bool Quoted(char quote, std::string& out)
    {
        if (!Eat(quote)) return false;
        out.clear();
        while (mPos < mText.size() && mText[mPos] != quote) {
            // The character after a backslash is taken as it stands: an escaped quote does not end
            // the text, and \n yields the letter n, not a line break.
            if (mText[mPos] == '\\' && mPos + 1 < mText.size()) ++mPos;
            out += mText[mPos++];
        }
        if (mPos >= mText.size()) return false;
        ++mPos;
        return true;
    }
    bool Number(double& out, bool& isFloat)
    {
        Blanks();
        // At the end of the text this points at the terminating NUL, which the next test refuses.
        // That test also keeps strtod from skipping blanks or taking a plus sign.
        const char* begin = mText.c_str() + mPos;
        if (!(std::isdigit(static_cast<unsigned char>(*begin)) || *begin == '-' || *begin == '.')) return false;
        char* end = nullptr;
        out = std::strtod(begin, &end);
        if (end == begin || !std::isfinite(out)) return false; // no inf or nan
        isFloat = false;
        // The spelling decides the type, not the value: 2 is an integer, while 2.0 and 2e0 are
        // floats.
        for (const char* p = begin; p < end; ++p)
            isFloat = isFloat || *p == '.' || *p == 'e' || *p == 'E';
        // Integers beyond 64 bits stay floats.
        isFloat = isFloat || std::fabs(out) >= 9.2e18;
        mPos += size_t(end - begin);
        return true;
    }
    // [n, n, ...]
    bool NumberList(std::vector<double>& out)
    {
        if (!Eat('[')) return false;
        out.clear();
        // The body runs before the first comma is looked for, so [] fails for want of a number;
        // the cap makes a 65th number fail.
        do {
            double v;
            bool isFloat;
            if (out.size() >= kFormMaxItems || !Number(v, isFloat)) return false;
            out.push_back(v);
        } while (Eat(','));
        return Eat(']');
    }
    // $'name' as the node it names; false when the text is no node path or no node has the name.
    bool NodePath(INode*& out)
    {
        if (!Eat('$')) return false;
        std::string name;
        // The quote must follow $ directly. Quoted alone would skip blanks and accept them in
        // between.
        if (mPos >= mText.size() || mText[mPos] != '\'' || !Quoted('\'', name)) return false;
        out = GetCOREInterface()->FindNode(name);
        return out != nullptr;
    }

    // The first character picks the kind of literal; what is left is tried as a number, then as a
    // word. A failure may leave out half filled, so it counts only after true.
    bool Expression(Value& out)
    {
        Blanks();
        if (mPos >= mText.size()) return false;
        const char c = mText[mPos];
        if (c == '"') {
            std::string s;
            if (!Quoted('"', s)) return false;
            out = Value::MakeString(s);
            return true;
        }
        if (c == '#') {
            ++mPos;
            std::string name;
            if (!Identifier(name)) return false;
            out = Value::MakeName(name);
            return true;
        }
        if (c == '[') {
            out = Value();
            out.kind = Value::Array;
            return NumberList(out.items);
        }
        if (c == '$') {
            out = Value();
            out.kind = Value::Node;
            return NodePath(out.node);
        }
        if (c == '(') {
            ++mPos;
            out = Value();
            out.kind = Value::Matrix;
            if (!Word("Matrix3")) return false;
            // Four rows of three numbers go into one flat list of 12, so row r, column c is
            // items[3 * r + c].
            for (int row = 0; row < 4; ++row) {
                std::vector<double> items;
                if (!NumberList(items) || items.size() != 3) return false;
                out.items.insert(out.items.end(), items.begin(), items.end());
            }
            return Eat(')');
        }
        double number;
        bool isFloat;
        if (Number(number, isFloat)) {
            // The cast fits: Number marks magnitudes from 9.2e18 up as floats, just under the
            // 64-bit limit of about 9.22e18.
            out = isFloat ? Value::MakeFloat(number) : Value::MakeInt((long long)number);
            return true;
        }
        std::string word;
        if (!Identifier(word)) return false;
        // The fixed words are tested before the variables, so a variable named on or true cannot
        // be read back. A variable in turn wins over a control's name.
        if (word == "true" || word == "on") out = Value::MakeBool(true);
        else if (word == "false" || word == "off") out = Value::MakeBool(false);
        else if (word == "undefined") out = Value();
        else if (auto found = FormVariables().find(word); found != FormVariables().end()) out = found->second;
        else if (mKeywordValue) out = Value::MakeName(word); // ui:Height names a control
        else return false;
        return true;
    }

    // Keyword arguments key:value up to the closing parenthesis or the statement's end.
    bool Keywords(std::vector<std::pair<std::string, Value>>& out)
    {
        for (;;) {
            // Remembers where the next key would start. In "a type:#float b" the word b has no
            // colon, so the position returns to it and Attributes reads it as the next parameter.
            size_t save = mPos;
            std::string key;
            if (!Identifier(key) || !Eat(':')) {
                mPos = save;
                return true;
            }
            Value v;
            // Set around this one value only, so an unknown word becomes a name here but stays an
            // error in the arguments of a call.
            mKeywordValue = true;
            const bool ok = Expression(v);
            mKeywordValue = false;
            if (!ok) return false;
            out.emplace_back(key, v);
        }
    }

    // attributes NAME (parameters main rollout:params (DECLS) rollout params "TITLE" (CONTROLS))
    bool Attributes(Value& out)
    {
        auto def = std::make_shared<ScriptAttributeDefinition>();
        std::string word;
        // The names of the parameter block and of the rollout must be present but are not kept;
        // word is overwritten each time.
        if (!Identifier(def->name) || !Eat('(') || !Word("parameters") || !Identifier(word) || !Word("rollout") ||
            !Eat(':') || !Identifier(word) || !Eat('('))
            return false;
        // At the end of the text both Eat and Identifier fail, so an unclosed list ends in false
        // instead of looping on.
        while (!Eat(')')) {
            ScriptAttributeDefinition::Param p;
            if (def->params.size() >= kFormMaxParams || !Identifier(p.name) || !Keywords(p.keywords)) return false;
            def->params.push_back(std::move(p));
        }
        if (!Word("rollout") || !Identifier(word) || !Quoted('"', def->rolloutTitle) || !Eat('(')) return false;
        while (!Eat(')')) {
            ScriptAttributeDefinition::Control c;
            if (def->controls.size() >= kFormMaxParams || !Identifier(c.kind) || !Identifier(c.param) ||
                !Quoted('"', c.label) || !Keywords(c.keywords))
                return false;
            def->controls.push_back(std::move(c));
        }
        if (!Eat(')')) return false;
        out = Value();
        out.kind = Value::Object;
        out.object = def;
        return true;
    }

    // Positional and keyword arguments up to the statement's end.
    bool Arguments(ScriptArgs& args)
    {
        while (!AtStatementEnd()) {
            // A word may start key:value or be a variable. Without the colon the position goes
            // back and the same text is read as a positional value.
            size_t save = mPos;
            std::string key;
            if (Identifier(key) && Eat(':')) {
                Value v;
                if (!Expression(v)) return false;
                args.keywords.emplace_back(key, v);
                continue;
            }
            mPos = save;
            Value v;
            if (!Expression(v)) return false;
            args.positional.push_back(v);
        }
        return true;
    }

    // The statement; 0 when it is not one of these forms.
    int Statement(Value& out)
    {
        Blanks();
        // After $ the statement can only be a node form, so a failure is an error and not a 0 that
        // would offer it to another reader.
        if (Peek('$')) return NodeMember(out) ? 1 : -1;
        std::string name;
        if (!Identifier(name)) return 0;
        if (Eat('=')) {
            // Variables hold attribute definitions only: nothing that could outlive a node.
            Value v;
            // Every check comes before the assignment, so a malformed definition leaves the
            // variable's earlier value in place.
            if (!Word("attributes") || !Attributes(v) || !AtStatementEnd()) return -1;
            FormVariables()[name] = v;
            out = v;
            return 1;
        }
        if (Peek('(')) {
            const Primitive* prim = FindPrimitive(name);
            // The empty parentheses and the statement's end are checked before the call: name(1)
            // is an error and does not run the primitive.
            if (!prim || !Eat('(') || !Eat(')') || !AtStatementEnd()) return -1;
            out = prim->Call(ScriptArgs());
            return 1;
        }
        if (Eat('.')) return GlobalMember(name, out) ? 1 : -1;
        // A word followed by anything else, such as "name 1", is left to the caller; only the
        // parser's position has changed.
        return 0;
    }

    bool NodeMember(Value& out)
    {
        INode* node = nullptr;
        std::string member;
        if (!NodePath(node) || !Eat('.') || !Identifier(member)) return false;
        // A null object reference also gives null here, so a node without an object ends in an
        // error.
        auto* target = dynamic_cast<ScriptObject*>(node->GetObjectRef());
        if (!target) return false;
        if (Eat('=')) {
            Value v;
            // SetMember stands last because it is the side effect: nothing is written until the
            // value has parsed and the statement has ended.
            if (!Expression(v) || !AtStatementEnd() || !target->SetMember(member, v)) return false;
            out = v;
            return true;
        }
        ScriptArgs args;
        if (!Arguments(args)) return false;
        // With no arguments the member is first read as a property; when GetMember declines, the
        // same name is called as a method.
        if (args.positional.empty() && args.keywords.empty() && target->GetMember(member, out)) return true;
        return target->CallMember(member, args, out);
    }

    // custAttributes.add $'node' definition #unique
    bool GlobalMember(const std::string& object, Value& out)
    {
        std::string member;
        ScriptArgs args;
        if (!Identifier(member) || !Arguments(args)) return false;
        // Only the first two positional arguments are used; a third such as #unique is parsed and
        // then ignored.
        if (object != "custAttributes" || member != "add" || args.positional.size() < 2) return false;
        const Value& node = args.positional[0];
        auto* def = dynamic_cast<ScriptAttributeDefinition*>(args.positional[1].object.get());
        if (node.kind != Value::Node || !def || !AddCustAttribFromDefinition(node.node, *def)) return false;
        out = Value::MakeOk();
        return true;
    }

private:
    // A reference, not a copy: the text must outlive the parser.
    const std::string& mText;
    size_t mPos;
    bool mKeywordValue = false;
};
} // namespace

int EvaluateExtendedStatement(const std::string& text, size_t pos, Value& out, size_t& end)
{
    FormParser parser(text, pos);
    const int result = parser.Statement(out);
    // Here end stays unwritten. After a 0 it lies wherever the parser stopped, so it marks a
    // statement's end only together with 1.
    if (result > 0 && !parser.AtStatementEnd()) return -1;
    end = parser.Pos();
    return result;
}

void ClearScriptVariables()
{
    FormVariables().clear();
}
} // namespace orvhost

// The custom-attribute lines of the ".orvscene" text.
#include "host/HostCustAttrib.h"
#include "host/OrvTextInternal.h"


namespace orvhost
{
namespace
{
struct CaTypeName
{
    int type;
    const char* word;
};
// Serves both directions, type to word when writing and word to type when reading. A new type
// needs a row here and a look at both switches below, whose defaults treat it as an integer when
// writing and as an error when reading.
constexpr CaTypeName kCaTypes[] = {
    {TYPE_FLOAT, "float"}, {TYPE_INT, "int"}, {TYPE_RGBA, "color"}, {TYPE_BOOL, "bool"}, {TYPE_STRING, "string"}};

// A class id half uses all 32 bits, so it is parsed wide and narrowed after the range check.
bool CaU32(const std::string& w, uint32_t& out)
{
    long long v;
    if (!ParseInt(w, 0, 0xFFFFFFFFll, v)) return false;
    out = uint32_t(v);
    return true;
}
} // namespace

// Each attribute's "param" lines follow its own "custattrib" line directly, because the reader
// gives a parameter to the newest attribute.
void WriteOrvSceneCustAttribs(const INode* node, const std::string& indent, std::string& out)
{
    const ICustAttribContainer* container = GetCustAttribContainer(const_cast<INode*>(node), false);
    if (!container) return;
    for (int a = 0; a < container->GetNumCustAttribs(); ++a) {
        CustAttrib* attrib = container->GetCustAttrib(a);
        out += indent + "custattrib " + QuoteOrvWord(attrib->GetName()) + " " + std::to_string(attrib->ClassID().a) + " " +
               std::to_string(attrib->ClassID().b) + "\n";
        IParamBlock2* block = attrib->GetParamBlock(0);
        for (const ParamDef& p : block->params) {
            const char* word = "";
            for (const CaTypeName& t : kCaTypes)
                if (t.type == p.type) word = t.word;
            out += indent + "param " + std::to_string(p.id) + " " + word + " " + QuoteOrvWord(p.localName) + " ";
            switch (p.type) {
            case TYPE_FLOAT: out += FormatOrvFloat(p.f); break;
            case TYPE_RGBA: out += FormatOrvFloat(p.color.x) + " " + FormatOrvFloat(p.color.y) + " " + FormatOrvFloat(p.color.z); break;
            case TYPE_STRING: out += QuoteOrvWord(p.s); break;
            // Int and bool values share the integer field, so a bool is written as its number.
            default: out += std::to_string(p.i); break;
            }
            out += "\n";
        }
    }
}

// q runs alongside w and marks quoted words: names and string values must be quoted. The word
// count is tested before q or later words are indexed, so keep that order in the conditions.
bool ReadOrvSceneCustAttribLine(INode* node, const std::vector<std::string>& w, const std::vector<bool>& q,
                                std::string& error)
{
    if (w[0] == "custattrib") {
        uint32_t a, b;
        if (w.size() != 4 || !q[1] || !CaU32(w[2], a) || !CaU32(w[3], b)) {
            error = "expected custattrib \"name\" class-a class-b";
            return false;
        }
        ICustAttribContainer* container = GetCustAttribContainer(node, true);
        if (!container) {
            error = "custattrib on a node without object";
            return false;
        }
        if (container->GetNumCustAttribs() >= OrvSceneCustAttribLimits::kMaxAttribs) {
            error = "more than " + std::to_string(OrvSceneCustAttribLimits::kMaxAttribs) + " custom attributes";
            return false;
        }
        container->AppendCustAttrib(std::make_unique<CustAttrib>(w[1], Class_ID{a, b}));
        return true;
    }
    // The last attribute in the container is the one being filled, so no separate state is kept
    // between lines.
    ICustAttribContainer* container = GetCustAttribContainer(node, false);
    CustAttrib* attrib = container ? container->GetCustAttrib(container->GetNumCustAttribs() - 1) : nullptr;
    long long id;
    // Five words are the minimum: keyword, id, type, name and one value. A colour has three values
    // and so needs seven, which its case checks.
    if (!attrib || w.size() < 5 || !ParseInt(w[1], 0, 0xFFFF, id) || !q[3]) {
        error = "expected param id type \"name\" value after a custattrib";
        return false;
    }
    IParamBlock2* block = attrib->GetParamBlock(0);
    // Parameters are looked up by id, so an id may occur once per block; the same id in another
    // attribute is fine.
    if (block->FindById(int(id))) {
        error = "param id " + std::to_string(id) + " repeated";
        return false;
    }
    if (block->NumParams() >= OrvSceneCustAttribLimits::kMaxParams) {
        error = "more than " + std::to_string(OrvSceneCustAttribLimits::kMaxParams) + " params";
        return false;
    }
    ParamDef p;
    p.id = int(id);
    p.localName = w[3];
    // An unknown type word leaves -1, which reaches the default case and is reported as a bad
    // value.
    p.type = -1;
    for (const CaTypeName& t : kCaTypes)
        if (w[2] == t.word) p.type = t.type;
    long long i = 0;
    bool ok = false;
    switch (p.type) {
    case TYPE_FLOAT: ok = w.size() == 5 && ParseFloat(w[4], p.f); break;
    case TYPE_INT: ok = w.size() == 5 && ParseInt(w[4], INT32_MIN, INT32_MAX, i); break;
    case TYPE_BOOL: ok = w.size() == 5 && ParseInt(w[4], 0, 1, i); break;
    case TYPE_RGBA:
        ok = w.size() == 7 && ParseFloat(w[4], p.color.x) && ParseFloat(w[5], p.color.y) && ParseFloat(w[6], p.color.z);
        break;
    case TYPE_STRING:
        ok = w.size() == 5 && q[4];
        p.s = w[4];
        break;
    default: break;
    }
    if (!ok) {
        error = "bad param value";
        return false;
    }
    // The parse above kept i within int range; for float, colour and string parameters it is still
    // 0. The parameter joins the block only here, so a bad line adds nothing.
    p.i = int(i);
    block->params.push_back(std::move(p));
    return true;
}
} // namespace orvhost

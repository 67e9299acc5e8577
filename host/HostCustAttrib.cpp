/*
 * Builds attribute blocks from script definitions and attaches them to the object behind a node.
 * AddCustAttribFromDefinition first fills a free-standing attribute, checking each parameter, and
 * only then asks GetCustAttribContainer for the owner's container, so a refused definition leaves
 * the node untouched. The container hangs on the object and not on the node, so nodes that refer
 * to the same object share its attributes.
 */
#include "host/HostCustAttrib.h"

#include <algorithm>

namespace orvhost
{
namespace
{
// The class of attributes made by script definitions.
constexpr Class_ID kScriptedAttribClass{0x5CA70001, 0x0000CA70};

const Value* AttribKeyword(const std::vector<std::pair<std::string, Value>>& keywords, const char* key)
{
    for (const auto& [k, v] : keywords)
        if (k == key) return &v;
    return nullptr;
}
} // namespace

ParamDef* IParamBlock2::FindById(int id)
{
    // The result points into params, so adding a parameter later can leave it dangling.
    for (ParamDef& p : params)
        if (p.id == id) return &p;
    return nullptr;
}

CustAttrib* ICustAttribContainer::AppendCustAttrib(std::unique_ptr<CustAttrib> a)
{
    mAttribs.push_back(std::move(a));
    // The attribute keeps its address while the container grows, since only the owning pointers
    // move.
    return mAttribs.back().get();
}

HostObject* GetCustAttribOwner(INode* node)
{
    HostObject* o = node ? node->GetObjectRef() : nullptr;
    // Super-class 2 marks a derived object, which is what makes the cast valid.
    if (o && o->SuperClassID() == 2) o = static_cast<DerivedObject*>(o)->GetBaseObject();
    return o;
}

ICustAttribContainer* GetCustAttribContainer(INode* node, bool allocate)
{
    HostObject* o = GetCustAttribOwner(node);
    if (!o) return nullptr;
    if (!o->custAttribs && allocate) o->custAttribs = std::make_shared<ICustAttribContainer>();
    return o->custAttribs.get();
}

bool AddCustAttribFromDefinition(INode* node, const ScriptAttributeDefinition& definition)
{
    auto attrib = std::make_unique<CustAttrib>(definition.name, kScriptedAttribClass);
    IParamBlock2* block = attrib->GetParamBlock(0);
    for (const ScriptAttributeDefinition::Param& p : definition.params) {
        const bool repeated = std::any_of(block->params.begin(), block->params.end(),
                                          [&](const ParamDef& d) { return d.localName == p.name; });
        const Value* type = AttribKeyword(p.keywords, "type");
        if (repeated || !type || type->kind != Value::Name) return false;
        ParamDef def;
        // Ids follow definition order from 0, so id and index agree in a block built here.
        def.id = block->NumParams();
        def.localName = p.name;
        const Value* initial = AttribKeyword(p.keywords, "default");
        if (type->s == "float") {
            def.type = TYPE_FLOAT;
            def.f = initial ? float(initial->AsFloat()) : 0.0f;
        } else if (type->s == "integer") {
            def.type = TYPE_INT;
            def.i = initial ? initial->AsInt() : 0;
        } else if (type->s == "color") {
            def.type = TYPE_RGBA;
            // Script colours run from 0 to 255 and are stored from 0 to 1: (255, 51, 0) becomes
            // (1, 0.2, 0). A default of another shape is ignored and the colour keeps its initial
            // value.
            if (initial && initial->kind == Value::Array && initial->items.size() == 3)
                def.color = Point3(float(initial->items[0] / 255.0), float(initial->items[1] / 255.0),
                                   float(initial->items[2] / 255.0));
        } else if (type->s == "boolean") {
            def.type = TYPE_BOOL;
            def.i = initial && initial->AsBool() ? 1 : 0;
        } else {
            return false;
        }
        block->params.push_back(std::move(def));
    }
    ICustAttribContainer* container = GetCustAttribContainer(node, true);
    if (!container) return false;
    container->AppendCustAttrib(std::move(attrib));
    return true;
}
} // namespace orvhost

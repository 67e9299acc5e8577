#pragma once
// Custom attributes of the stand-in host: named blocks of parameters on an object, kept in the
// object's container, each with its parameter block 0 (float, integer, colour, boolean and text
// parameters, each with an optional controller), and the definitions that script text makes.
#include "host/HostApp.h"
#include "host/HostScript.h"

#include <memory>
#include <string>
#include <vector>

namespace orvhost
{
enum ParamType
{
    TYPE_FLOAT = 0,
    TYPE_INT = 1,
    TYPE_RGBA = 2,
    TYPE_BOOL = 4,
    TYPE_STRING = 8,
};

struct ParamDef
{
    int id = 0;
    int type = TYPE_FLOAT;
    std::string localName;
    float f = 0;
    int i = 0;
    Point3 color;
    std::string s;
    // The animation controller (host/HostAnimControl.h; super-class 0x9003 float, 0x9005 colour).
    std::shared_ptr<AnimControl> controller;
};

class IParamBlock2
{
public:
    int NumParams() const { return int(params.size()); }
    // The id of parameter index i; -1 outside.
    int IndexToId(int i) const { return i >= 0 && i < NumParams() ? params[size_t(i)].id : -1; }
    // The parameter of an id, or null.
    ParamDef* FindById(int id);
    ParamDef* GetParam(int i) { return i >= 0 && i < NumParams() ? &params[size_t(i)] : nullptr; }
    std::vector<ParamDef> params;
};

class CustAttrib
{
public:
    CustAttrib(std::string name, Class_ID id) : mName(std::move(name)), mClassId(id) {}
    const std::string& GetName() const { return mName; }
    Class_ID ClassID() const { return mClassId; }
    IParamBlock2* GetParamBlock(int i) { return i == 0 ? &mBlock : nullptr; }

private:
    std::string mName;
    Class_ID mClassId;
    IParamBlock2 mBlock;
};

class ICustAttribContainer
{
public:
    int GetNumCustAttribs() const { return int(mAttribs.size()); }
    CustAttrib* GetCustAttrib(int i) const
    {
        return i >= 0 && i < GetNumCustAttribs() ? mAttribs[size_t(i)].get() : nullptr;
    }
    CustAttrib* AppendCustAttrib(std::unique_ptr<CustAttrib> a);

private:
    std::vector<std::unique_ptr<CustAttrib>> mAttribs;
};

// The object that holds a node's attributes: the node's object, or for a derived object the
// object under its stack (its reference 0); null without object.
HostObject* GetCustAttribOwner(INode* node);
// The owner's container, allocated when asked; null without owner, or without container when
// allocate is false.
ICustAttribContainer* GetCustAttribContainer(INode* node, bool allocate);

// An attribute definition as the script text "attributes NAME (parameters ... rollout ...)"
// states it: each parameter's name and keywords (type, ui, default), each control's kind,
// parameter, label and keywords (range, type).
struct ScriptAttributeDefinition : ScriptObject
{
    struct Param
    {
        std::string name;
        std::vector<std::pair<std::string, Value>> keywords;
    };
    struct Control
    {
        std::string kind, param, label;
        std::vector<std::pair<std::string, Value>> keywords;
    };
    std::string name;
    std::string rolloutTitle;
    std::vector<Param> params;
    std::vector<Control> controls;
};

// custAttributes.add: a new attribute made from the definition on the node's object; false when
// the node has no object or the definition names a parameter twice or an unknown type.
bool AddCustAttribFromDefinition(INode* node, const ScriptAttributeDefinition& definition);
} // namespace orvhost

namespace orvhost
{
struct OrvSceneCustAttribLimits
{
    static constexpr int kMaxAttribs = 256;  // per object
    static constexpr int kMaxParams = 1024;  // per attribute
};
// The ".orvscene" lines of a node's attributes, after its object lines:
//   custattrib "NAME" CLASS_A CLASS_B
//   param ID float|int|color|bool|string "NAME" VALUE...
// (a param belongs to the node's last custattrib).
void WriteOrvSceneCustAttribs(const INode* node, const std::string& indent, std::string& out);
// Reads one "custattrib" or "param" line into the node; false with error set for a bad line.
bool ReadOrvSceneCustAttribLine(INode* node, const std::vector<std::string>& words, const std::vector<bool>& quoted,
                                std::string& error);
} // namespace orvhost

#pragma once
// The node's user properties back into host custom attributes: grouped into attribute
// definitions, matched against the attributes the host object has, the missing ones made by a
// script text, then the values (and, through the animation stage, the keys) written.
#include "host/HostCustAttrib.h"
#include "sdk/base/ZString.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace vyxplugins_200602
{
class VyxOrvAnimation;
class VyxOrvNode;
class VyxOrvUserParams;
class VyxOrvVyxSdkManager;
class ZVyxProperty;
class ZVyxSdkManager;
class ZVyxWarning;

// Names from a file become script identifiers only when they are [A-Za-z_][A-Za-z0-9_]*; any
// other name maps to one: its other bytes replaced by "_", a "_" in front of a leading digit,
// and "_" with eight hex digits of a hash of the whole name appended (so two names never share
// a mapping by accident). The same name always maps to the same identifier.
bool IsScriptIdentifier(const std::string& name);
std::string MapScriptIdentifier(const std::string& name);

// The names one import had to map, each listed once in the warnings.
class VyxOrvScriptNames
{
public:
    explicit VyxOrvScriptNames(ZVyxWarning* warnings = nullptr) : mWarnings(warnings) {}
    std::string Map(const std::string& name);
    const std::map<std::string, std::string>& Table() const { return mTable; }

private:
    ZVyxWarning* mWarnings;
    std::map<std::string, std::string> mTable;
};

struct VyxOrvCustAttribDefinition
{
    std::string name; // the script identifier of the group's name
    int index = 0;
    int count = 0;
    std::vector<uint8_t> matched;
    std::vector<int> hostTypes;
    std::vector<int> positions;
    std::vector<std::string> parameterNames;
    std::vector<ZVyxProperty*> properties;
    orvhost::CustAttrib* attribute = nullptr;
    orvhost::CustAttrib* secondAttribute = nullptr;
};

void SplitVectorUserProperties(VyxOrvNode* node, ZVyxSdkManager& manager);
// A new scene (import mode kCreate) keeps every property in group 0.
std::vector<VyxOrvCustAttribDefinition> BuildAttributeDefinitions(VyxOrvNode* node, VyxOrvScriptNames& names,
                                                                  const VyxOrvUserParams& params);
void MatchExistingAttributes(orvhost::ICustAttribContainer& container, std::vector<VyxOrvCustAttribDefinition>& list,
                             VyxOrvScriptNames& names);
void FillUnmatchedParameters(std::vector<VyxOrvCustAttribDefinition>& list, VyxOrvScriptNames& names);
bool IsFullyMatched(const VyxOrvCustAttribDefinition& definition);
// The script text that adds definition number i to the node (its unmatched parameters when an
// attribute of the name exists, then named name + "_1").
std::string ComposeAttributeScript(const VyxOrvCustAttribDefinition& definition, int i, const std::string& nodeName);

// A new scene (import mode kCreate) takes every attribute as new.
void ImportCustomAttributes(VyxOrvNode* node, ZVyxSdkManager& manager, VyxOrvScriptNames& names,
                            const VyxOrvUserParams& params);
// Called by the animation import for each node: values, then keys.
void ImportCustomAttributeAnimation(VyxOrvNode* node, VyxOrvAnimation& animation);
} // namespace vyxplugins_200602

#pragma once
// The Limbra bridge: characters to and from the Limbra add-on's rigs, through script texts run
// one by one (each name in them escaped, each text built to its length).
#include "host/HostApp.h"

#include <functional>
#include <string>

namespace vyxplugins_200602
{
class ZVyxNode;
class ZVyxScene;
class ZVyxCharacterLink;

// The Limbra bone name of a character node id 0-67; null outside.
const char* GetLimbraBoneName(int nodeId);
// The Limbra property of a character property; null when the table has none (an empty name
// means it is not transferred either).
const char* GetLimbraPropertyName(const char* characterPropertyName);
// Depth-first (the node, then its children in order), names compared byte for byte.
orvhost::INode* FindHostNodeByName(orvhost::INode* node, const std::string& name);
ZVyxNode* FindVyxNodeByName(ZVyxNode* node, const std::string& name);
// The node belongs to a rig (its controller answers the Limbra node interface) / is a rig (its
// object answers the rig interface).
bool BelongsToLimbraRig(orvhost::INode* node);
bool IsLimbraRig(orvhost::INode* node);
// The add-on's class is installed and its interface published.
bool IsLimbraBridgeAvailable();
// A link's offsets as a host transform and back (the axis turn between the two).
orvhost::Matrix3 LimbraLinkToHost(const ZVyxCharacterLink& link);
void LimbraHostToLink(const orvhost::Matrix3& m, ZVyxCharacterLink& link);
// The Limbra property of character property definition index, null when it is not transferred.
const char* GetLimbraPropertyOfDefinition(int index);
// Calls visit(index, Limbra name, 1 or 3 values) for every character property definition that
// is transferred, in index order.
void ForEachLimbraProperty(const std::function<void(int, const char*, int)>& visit);
// "" for a one-value property, "_x", "_y", "_z" for the components of a three-value one.
const char* GetLimbraComponentSuffix(int components, int c);
// printf into a string of the length the text needs.
std::string LimbraFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));

void ExportLimbraCharacters(ZVyxScene* scene, orvhost::Interface* ip);
void ImportLimbraCharacters(ZVyxScene* scene, orvhost::Interface* ip);
} // namespace vyxplugins_200602

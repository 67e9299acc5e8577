#pragma once
// Names as COLLADA ids hold them. An id and a name attribute are XML NCNames: letters of any
// script, digits, '_' and '.' stay as they are; every other character, and '-' (which the
// writer keeps for the suffixes of derived ids), is written "_xHHHH_" (its code point in hex,
// eight digits past 0xFFFF), as is a '_' that would read as the start of such an escape.
// Decoding gives the name back as it was.
#include "sdk/formats/collada/ZDaeDocument.h"

namespace vyxplugins_200602
{
DaeText DaeEncodeName(const char* name);
DaeText DaeDecodeName(const char* name);

// The mark of a document whose ids and names are escaped so, which the reader decodes instead
// of taking every "_" for a namespace mark (as the documents written before are read): an
// "extra" after the scene, of the technique "VYX".
void DaeAddEscapedNamesMark(xmlNode* root);
bool DaeIsEscapedNamesMark(xmlNode* extra);
bool DaeHasEscapedNames(xmlNode* root);

// A node's look-at target, which COLLADA has no element for: an "extra" of the technique "VYX"
// after the node's children, naming the target node's id.
void DaeAddLookAtMark(xmlNode* node, const char* targetId);
// The id an extra of the kind names; false for any other extra.
bool DaeLookAtMarkTarget(xmlNode* extra, DaeText& targetId);
} // namespace vyxplugins_200602

#pragma once
// The COLLADA document layer: finding children of a libxml2 element, reading attributes and
// texts, scanning numbers out of element texts, and building the element groups the COLLADA
// schema repeats ("param", "input", "accessor", typed arrays, whole "source" elements). Every
// real is written in the "%f" form and every integer in the "%d" form, in the C locale.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZStringList.h"
#include "sdk/base/ZgeMatrix.h"
#include "sdk/base/ZgeVector.h"

#include <string>

typedef struct _xmlNode xmlNode;
typedef struct _xmlDoc xmlDoc;

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZgeAffineMatrix;
using vyxplugins_200602_ZBaselib::ZgeMatrix;
using vyxplugins_200602_ZBaselib::ZgeRGBAVector;
using vyxplugins_200602_ZBaselib::ZgeTVector;
using vyxplugins_200602_ZBaselib::ZgeVector2;
using vyxplugins_200602_ZBaselib::ZString;
using vyxplugins_200602_ZBaselib::ZStringList;

// Element texts are built in hook memory; a large mesh makes texts of many megabytes.
using DaeText = std::basic_string<char, std::char_traits<char>, vyxplugins_200602_ZBaselib::ZHookAllocator<char>>;

// The "%f" and "%d" forms, whatever the process's locale.
void DaeAppendDouble(DaeText& text, double value);
void DaeAppendInt(DaeText& text, long long value);
// The shortest text that reads back as the same double (times, whose ticks must survive).
void DaeAppendExactDouble(DaeText& text, double value);
DaeText DaeDoubleText(double value);
DaeText DaeIntText(long long value);

struct DaeUrl
{
    ZString url;      // the whole "url" value
    ZString fragment; // what follows its first "#"; empty without one
};

// ---- Finding and reading (a null node gives null or an empty text).
xmlNode* DaeFindChild(xmlNode* node, const char* name);
void DaeFindChildren(xmlNode* node, const char* name, ZDynamicArrayTemplate<xmlNode*>& out);
// Children whose "id" is empty never match.
xmlNode* DaeFindChildById(xmlNode* node, const char* id);
xmlNode* DaeFindChildByName(xmlNode* node, const char* name);
xmlNode* DaeFindTechniqueByProfile(xmlNode* node, const char* profile);
xmlNode* DaeFindCommonAccessor(xmlNode* node);
// Empty for a null node or name; the invalid ZString when the attribute is absent.
ZString DaeGetAttribute(xmlNode* node, const char* name);
ZString DaeGetContent(xmlNode* node);
// The element's text: in place when it is one text node (a large array is not copied), else
// a copy kept in held. Never null.
const char* DaeContentText(xmlNode* node, ZString& held);
DaeUrl DaeGetUrl(xmlNode* node);

// ---- Scanning texts. The cursor is left on the next token.
int DaeParseInt(const char*& cursor);
double DaeParseFloat(const char*& cursor);
ZString DaeParseToken(const char*& cursor);
// (1, 1, 1, 1) for a null or empty text; alpha 1 when only three numbers are given.
ZgeRGBAVector DaeParseColor(const char* text);
// The next 16 numbers, COLLADA row order, into the SDK's transposed layout.
void DaeParseMatrix(const char*& cursor, ZgeAffineMatrix& matrix);
// Overwrite the array's items in order, then append while text remains; the number read.
int DaeParseIntArray(const char* text, ZDynamicArrayTemplate<int>& array);
int DaeParseDoubleArray(const char* text, ZDynamicArrayTemplate<double>& array);

// ---- Reading sources.
// The numbers of a source's "float_array" read through its accessor: the array its "source"
// names (in this source or another beside it), from its "offset", an item every "stride" (1 when
// absent), of the numbers its named params take (all of the stride when it names none); stride
// is then the numbers an item holds. "count" items at most, and never more than the array's text
// holds, so a "count" read from the document sizes nothing. False when no "float_array" is found
// or the stride or offset is out of range.
struct DaeFloatSource
{
    ZDynamicArrayTemplate<double> values{16};
    int stride = 1;
    int count = 0;
    const double* Item(int index) const { return values.Data() + static_cast<long long>(index) * stride; }
};
bool DaeReadFloatSource(xmlNode* source, DaeFloatSource& out);

// ---- Building. Each returns the element it made (null when libxml2 refused it).
xmlNode* DaeAddChild(xmlNode* parent, const char* name, const char* text = nullptr);
// Made in doc when given: an element attached later to a tree of doc needs no walk to adopt it.
xmlNode* DaeNewElement(const char* name, xmlDoc* doc = nullptr);
void DaeSetAttribute(xmlNode* node, const char* name, const char* value);
void DaeSetIntAttribute(xmlNode* node, const char* name, long long value);
// An element holding one number; "sid" only when given.
xmlNode* DaeAddFloat(xmlNode* parent, const char* name, double value, const char* sid = nullptr);
// E holding a "color" with sid E: red, two blanks, green, blue and alpha.
xmlNode* DaeAddSidColor(xmlNode* parent, const char* name, double r, double g, double b, double a);
// E holding a "float" with sid E.
xmlNode* DaeAddSidFloat(xmlNode* parent, const char* name, double value);
xmlNode* DaeAddTechnique(xmlNode* parent, const char* profile);
// "offset" and "set" only when not -1, "source" only for a non-null id.
void DaeAddInput(xmlNode* parent, const char* semantic, const char* sourceId, int offset, int set);
// An "accessor" (no id) with one "param" per name (a null or empty name is left out).
xmlNode* DaeAddAccessor(xmlNode* parent, const char* source, long long count, int stride,
                        const char* const* names, int nameCount, const char* type);
DaeText DaeMatrixToText(const ZgeAffineMatrix& matrix);

xmlNode* DaeAddFloatArrayOfDoubles(xmlNode* parent, const char* id, const double* values, long long n);
xmlNode* DaeAddNameArray(xmlNode* parent, const char* id, const ZStringList& names, const char* element = "Name_array");

// Whole sources: the array "<S>-array" then "technique_common" with its accessor.
xmlNode* DaeAddVectorSource(xmlNode* parent, const char* id, const ZgeTVector* vectors, long long n);
xmlNode* DaeAddVector2Source(xmlNode* parent, const char* id, const ZgeVector2* vectors, long long n);
xmlNode* DaeAddColorSource(xmlNode* parent, const char* id, const ZgeRGBAVector* colors, long long n);
// One param per name (count n / names); without names one unnamed param, count n. Exact
// writes each value in the shortest text that reads back as the same double.
xmlNode* DaeAddNamedFloatSource(xmlNode* parent, const char* id, const char* const* names, int nameCount,
                                const double* values, long long n, bool exact = false);
// One unnamed param of the given type ("name" for joints, "IDREF" for morph targets, which
// are then an "IDREF_array").
xmlNode* DaeAddNameSource(xmlNode* parent, const char* id, const ZStringList& names, const char* paramType);
// 16 numbers a matrix in storage order, one matrix a line, param type "float4x4".
xmlNode* DaeAddMatrixSource(xmlNode* parent, const char* id, const ZgeMatrix* matrices, long long n);
} // namespace vyxplugins_200602

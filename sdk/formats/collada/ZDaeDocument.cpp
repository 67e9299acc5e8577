/*
 * Reads and builds the pieces of a COLLADA tree on top of libxml2: it finds elements, scans
 * numbers out of text, unpacks float sources and writes elements, arrays and sources. The scanners
 * take the cursor by reference and leave it at the next token, so calls can be chained over one
 * text. The builders append in call order, and a null parent yields a null result, which lets
 * calls be nested and tested at the end. A source is made in steps: the element with its ids, the
 * array, then the accessor that refers to the array.
 */
#include "sdk/formats/collada/ZDaeDocument.h"
#include "sdk/formats/exchange/ZExchangeNames.h"

#include <libxml/tree.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace vyxplugins_200602
{
namespace
{
const xmlChar* X(const char* text)
{
    return reinterpret_cast<const xmlChar*>(text);
}

bool IsElement(const xmlNode* node, const char* name)
{
    return node->type == XML_ELEMENT_NODE && (!name || std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0);
}

bool IsRealSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The integer scanner does not count a carriage return as white space.
bool IsIntSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n';
}

const char* SkipRealSpace(const char* p)
{
    while (*p && IsRealSpace(*p))
        ++p;
    return p;
}

// Appends the next 'count' numbers of the text to the array, overwriting the items it holds.
template <class T, class Read> int ParseArray(const char* text, ZDynamicArrayTemplate<T>& array, Read read)
{
    // An empty text leaves the array as it was. The result is the count of numbers read, which can
    // be less than the array's count when it already held more.
    if (!text || !*text) return 0;
    // One allocation for the whole text: appending item by item grows a large array in small
    // blocks, each a copy of everything before it.
    const int held = array.GetCount();
    long long tokens = 0;
    for (const char* p = SkipRealSpace(text); *p; p = SkipRealSpace(p))
    {
        ++tokens;
        while (*p && !IsRealSpace(*p)) ++p;
    }
    // The first test keeps the cast to int in range. When the array cannot grow to the full size
    // it goes back to its old count, and the loop below appends item by item as far as that
    // succeeds.
    if (tokens > held && (tokens > 0x7fffffff || array.SetCount(static_cast<int>(tokens)) < tokens)) array.SetCount(held);
    const char* cursor = SkipRealSpace(text);
    int read_count = 0;
    while (*cursor)
    {
        // The reader has to move the cursor on each call or this loop would not end. Both scanners
        // do, because the cursor stands on a character that is not white space.
        const T value = read(cursor);
        if (read_count < array.GetCount())
            array[read_count] = value;
        else if (array.Add(value) < 0)
            break;
        ++read_count;
        cursor = SkipRealSpace(cursor);
    }
    // The token count is only an upper estimate: the integer scanner passes over letters, so "abc
    // 5" is two tokens but one number. The surplus is cut off here, though never below the items
    // held before the call.
    if (array.GetCount() > held && array.GetCount() > read_count) array.SetCount(held > read_count ? held : read_count);
    return read_count;
}
} // namespace

void DaeAppendDouble(DaeText& text, double value)
{
    // The schema's spellings of the values without digits.
    if (std::isnan(value))
    {
        text += "NaN";
        return;
    }
    if (std::isinf(value))
    {
        text += value > 0 ? "INF" : "-INF";
        return;
    }
    // The longest fixed form is a sign, 309 digits, the point and six decimals, 317 characters, so
    // each finite double fits.
    char buffer[400];
    // to_chars is locale-independent; fixed with precision 6 is the "%f" form.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 6);
    if (result.ec != std::errc())
    {
        text += "0.000000";
        return;
    }
    // A value that rounds to zero is written without a sign. to_chars writes no terminator:
    // look only at the characters it wrote.
    const char* first = buffer;
    // For example -0.0000001 is formatted as "-0.000000" and written as "0.000000", while -0.5
    // keeps its sign because of the 5.
    if (*first == '-' && std::all_of(buffer + 1, result.ptr, [](char c) { return c == '0' || c == '.'; })) ++first;
    text.append(first, static_cast<size_t>(result.ptr - first));
}

void DaeAppendExactDouble(DaeText& text, double value)
{
    // The schema's words for infinities and NaN come from DaeAppendDouble; to_chars would spell
    // them differently.
    if (!std::isfinite(value))
    {
        DaeAppendDouble(text, value);
        return;
    }
    // The shortest text that reads back as the very same double.
    char buffer[32];
    // No fixed number of decimals is asked for, so 0.1 gives "0.1", and 1e-9 keeps its value where
    // the six-decimal form would give zero. The shortest form of a double takes at most 24
    // characters.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ec == std::errc() ? result.ptr : buffer);
}

void DaeAppendInt(DaeText& text, long long value)
{
    // A long long needs at most 20 characters with its sign, so the conversion cannot run out of
    // room and its error code is not looked at.
    char buffer[24];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    text.append(buffer, result.ptr);
}

DaeText DaeDoubleText(double value)
{
    DaeText text;
    DaeAppendDouble(text, value);
    return text;
}

DaeText DaeIntText(long long value)
{
    DaeText text;
    DaeAppendInt(text, value);
    return text;
}

// ---- Finding and reading

xmlNode* DaeFindChild(xmlNode* node, const char* name)
{
    // Accepting null lets lookups be nested, as in DaeFindCommonAccessor, without testing each
    // level.
    if (!node) return nullptr;
    for (xmlNode* child = node->children; child; child = child->next)
        if (IsElement(child, name)) return child;
    return nullptr;
}

// Matches are appended in document order to what the list already holds; only direct children are
// looked at.
void DaeFindChildren(xmlNode* node, const char* name, ZDynamicArrayTemplate<xmlNode*>& out)
{
    if (!node) return;
    for (xmlNode* child = node->children; child; child = child->next)
        if (IsElement(child, name)) out.Add(child);
}

namespace
{
xmlNode* FindChildByAttribute(xmlNode* node, const char* element, const char* attribute, const char* value,
                              bool nonEmpty)
{
    // A null element name matches any element, which is how the id and name lookups search over
    // all children.
    if (!node || !value) return nullptr;
    for (xmlNode* child = node->children; child; child = child->next)
    {
        if (!IsElement(child, element)) continue;
        xmlChar* found = xmlGetProp(child, X(attribute));
        // With nonEmpty set, an empty attribute matches nothing, so looking for the id "" does not
        // return the first element whose id is blank.
        const bool match = found && (!nonEmpty || *found) && std::strcmp(reinterpret_cast<char*>(found), value) == 0;
        // xmlGetProp hands over an allocated copy, which has to be freed for each child looked at,
        // before the match is returned.
        xmlFree(found);
        if (match) return child;
    }
    return nullptr;
}
} // namespace

xmlNode* DaeFindChildById(xmlNode* node, const char* id)
{
    return FindChildByAttribute(node, nullptr, "id", id, true);
}

xmlNode* DaeFindChildByName(xmlNode* node, const char* name)
{
    return FindChildByAttribute(node, nullptr, "name", name, false);
}

xmlNode* DaeFindTechniqueByProfile(xmlNode* node, const char* profile)
{
    return FindChildByAttribute(node, "technique", "profile", profile, false);
}

xmlNode* DaeFindCommonAccessor(xmlNode* node)
{
    return DaeFindChild(DaeFindChild(node, "technique_common"), "accessor");
}

ZString DaeGetAttribute(xmlNode* node, const char* name)
{
    // A null node gives an empty text, and a missing attribute a default ZString. Callers here
    // test both the buffer pointer and its first character, so either reads as absent.
    if (!node || !name) return ZString("");
    xmlChar* value = xmlGetProp(node, X(name));
    if (!value) return ZString();
    ZString text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

ZString DaeGetContent(xmlNode* node)
{
    if (!node) return ZString("");
    xmlChar* value = xmlNodeGetContent(node);
    ZString text(value ? reinterpret_cast<const char*>(value) : "");
    xmlFree(value);
    return text;
}

const char* DaeContentText(xmlNode* node, ZString& held)
{
    const xmlNode* text = node ? node->children : nullptr;
    // A lone text or CDATA child is returned in place, which spares a copy of what may be a very
    // large array. The pointer then lives as long as the node's content; in the other case it
    // points into held, so the caller must keep both alive while using it.
    if (text && !text->next && (text->type == XML_TEXT_NODE || text->type == XML_CDATA_SECTION_NODE) && text->content)
        return reinterpret_cast<const char*>(text->content);
    held = DaeGetContent(node);
    return held.Buffer() ? held.Buffer() : "";
}

DaeUrl DaeGetUrl(xmlNode* node)
{
    DaeUrl url;
    url.url = "";
    url.fragment = "";
    if (!node) return url;
    const ZString value = DaeGetAttribute(node, "url");
    const char* text = value.Buffer();
    if (!text || !*text) return url;
    url.url = text;
    // "other.dae#mesh" gives the fragment "mesh"; a url without "#" keeps the empty fragment set
    // above.
    if (const char* hash = std::strchr(text, '#')) url.fragment = hash + 1;
    return url;
}

// ---- Scanning

int DaeParseInt(const char*& cursor)
{
    // A null cursor gives 0. Leading white space and characters that are neither digits nor "-"
    // are passed over, so " +12 7" gives 12 and leaves the cursor at "7".
    if (!cursor) return 0;
    const char* p = cursor;
    long long value = 0;
    int sign = 1;
    bool started = false;
    for (; *p; ++p)
    {
        const char c = *p;
        if (c >= '0' && c <= '9')
        {
            // Digits past the range of an int stop changing the value instead of overflowing.
            if (value < 1000000000000LL) value = value * 10 + (c - '0');
            started = true;
        }
        else if (c == '-')
        {
            sign = -sign;
            started = true;
        }
        else if (started && IsIntSpace(c))
            break;
    }
    while (*p && IsIntSpace(*p))
        ++p;
    cursor = p;
    const long long result = value * sign;
    // The value is held to the range of int: "99999999999" gives 2147483647. The lowest int is
    // written as a subtraction because 2147483648 is too large for an int literal.
    if (result > 2147483647LL) return 2147483647;
    if (result < -2147483647LL - 1) return -2147483647 - 1;
    return static_cast<int>(result);
}

double DaeParseFloat(const char*& cursor)
{
    // At the end of the text the result is 0 and the cursor stays put, so a caller that expects a
    // fixed count gets zeros for what is missing.
    if (!cursor || !*cursor) return 0.0;
    const char* p = SkipRealSpace(cursor);
    double sign = 1.0;
    if (*p == '-')
    {
        sign = -1.0;
        ++p;
    }
    double mantissa = 0.0;
    // Digits after the point go into the mantissa too, and this counts them so that the division
    // below puts the point back. For "-12.50e1" the mantissa is 1250 and the count 2, giving
    // -12.5, and the exponent makes it -125.
    int fraction = 0;
    bool inFraction = false;
    int exponent = 0;
    for (; *p; ++p)
    {
        const char c = *p;
        if (c >= '0' && c <= '9')
        {
            mantissa = mantissa * 10.0 + (c - '0');
            if (inFraction) ++fraction;
        }
        else if (c == '.')
        {
            inFraction = true;
            fraction = 0;
        }
        else if (c == 'e' || c == 'E')
        {
            // The exponent is read up to the white space after it; what follows is skipped below.
            const char* start = p + 1;
            const char* q = start;
            while (*q && !IsRealSpace(*q))
                ++q;
            // At most 15 characters are copied, so the zero that fills the rest of the buffer
            // always ends the text for DaeParseInt.
            char digits[16] = {};
            const size_t n = static_cast<size_t>(q - start) < sizeof digits - 1 ? q - start : sizeof digits - 1;
            std::memcpy(digits, start, n);
            const char* e = digits;
            exponent = DaeParseInt(e);
            p = q;
            break;
        }
        else
            break;
    }
    double value = mantissa / std::pow(10.0, fraction) * sign;
    if (exponent != 0) value *= std::pow(10.0, exponent);
    // Whatever is left of the token is dropped, so one token gives one number: "1.5abc 2" yields
    // 1.5 and then 2.
    while (*p && !IsRealSpace(*p))
        ++p;
    cursor = SkipRealSpace(p);
    return value;
}

// At the end of the text the token is empty and the cursor stays at the terminator, which is how a
// caller can tell that nothing is left.
ZString DaeParseToken(const char*& cursor)
{
    if (!cursor) return ZString("");
    const char* p = SkipRealSpace(cursor);
    const char* start = p;
    while (*p && !IsRealSpace(*p))
        ++p;
    ZString token(start, static_cast<int>(p - start));
    cursor = SkipRealSpace(p);
    return token;
}

ZgeRGBAVector DaeParseColor(const char* text)
{
    // A missing or empty text means opaque white.
    ZgeRGBAVector color(1.0, 1.0, 1.0, 1.0);
    if (!text || !*text) return color;
    const char* cursor = text;
    for (int i = 0; i < 3; ++i)
        color.mData[i] = DaeParseFloat(cursor);
    // The alpha is read only when something follows the third number; DaeParseFloat would return 0
    // at the end and turn "0.5 0.5 0.5" fully transparent instead of leaving alpha at 1.
    if (*SkipRealSpace(cursor)) color.mData[3] = DaeParseFloat(cursor);
    return color;
}

// The document writes matrices row by row, while mData holds them with rows and columns swapped.
// The fourth number, k = 3 (row 0, column 3), goes to mData[12]. All sixteen items are set, with
// zeros once the text runs out.
void DaeParseMatrix(const char*& cursor, ZgeAffineMatrix& matrix)
{
    // Number k of the text is row k / 4, column k % 4 of the COLLADA matrix.
    for (int k = 0; k < 16; ++k)
        matrix.mData[(k % 4) * 4 + k / 4] = DaeParseFloat(cursor);
}

int DaeParseIntArray(const char* text, ZDynamicArrayTemplate<int>& array)
{
    return ParseArray(text, array, [](const char*& c) { return DaeParseInt(c); });
}

int DaeParseDoubleArray(const char* text, ZDynamicArrayTemplate<double>& array)
{
    return ParseArray(text, array, [](const char*& c) { return DaeParseFloat(c); });
}

// ---- Reading sources

namespace
{
// How many numbers a param of the type takes: "floatN" N, "floatNxM" N times M, else one.
int DaeParamWidth(const ZString& type)
{
    // Only the digits count: "float3" gives 3, "float4x4" gives 16, and "float", "double" or a
    // missing type gives 1.
    const char* t = type.Buffer() ? type.Buffer() : "";
    while (*t && (*t < '0' || *t > '9')) ++t;
    if (!*t) return 1;
    const int rows = *t - '0';
    const int columns = t[1] == 'x' && t[2] >= '1' && t[2] <= '9' ? t[2] - '0' : 1;
    return rows >= 1 ? rows * columns : 1;
}

// The float_array an accessor reads: the one its "source" names, in its own source or in another
// source beside it; the source's own array when it names none (or none that is there).
xmlNode* DaeAccessorArray(xmlNode* source, xmlNode* accessor)
{
    xmlNode* own = DaeFindChild(source, "float_array");
    const ZString url = DaeGetAttribute(accessor, "source");
    const char* id = url.Buffer();
    // Only a reference within the document, "#" and an id, can name another array; anything else
    // falls back on the source's own.
    if (!id || id[0] != '#' || !id[1]) return own;
    if (xmlNode* found = FindChildByAttribute(source, "float_array", "id", id + 1, true)) return found;
    for (xmlNode* other = source && source->parent ? source->parent->children : nullptr; other; other = other->next)
        if (other != source && IsElement(other, "source"))
            if (xmlNode* found = FindChildByAttribute(other, "float_array", "id", id + 1, true)) return found;
    return own;
}

int DaeAccessorNumber(xmlNode* accessor, const char* name, int absent)
{
    // A missing accessor reads the same as a missing attribute, so a source without one is taken
    // with the defaults its caller gives.
    const ZString text = DaeGetAttribute(accessor, name);
    const char* cursor = text.Buffer();
    return cursor && *cursor ? DaeParseInt(cursor) : absent;
}
} // namespace

bool DaeReadFloatSource(xmlNode* source, DaeFloatSource& out)
{
    xmlNode* accessor = DaeFindCommonAccessor(source);
    xmlNode* array = DaeAccessorArray(source, accessor);
    if (!array) return false;
    const int stride = DaeAccessorNumber(accessor, "stride", 1);
    const int offset = DaeAccessorNumber(accessor, "offset", 0);
    // The stride is divided by below, and a negative offset would index before the first number.
    if (stride < 1 || offset < 0) return false;
    // The places in an item of the named params; a param without a name is no part of the
    // value. An accessor that names none (older documents, ours among them) gives its whole stride.
    ZDynamicArrayTemplate<int> picked{16};
    // Counts numbers from the start of an item. Unnamed params move it on without being picked, so
    // with a stride of 3 and the params X, unnamed and Z the places picked are 0 and 2.
    int place = 0;
    for (xmlNode* param = DaeFindChild(accessor, "param"); param; param = param->next)
    {
        if (!IsElement(param, "param")) continue;
        const int width = DaeParamWidth(DaeGetAttribute(param, "type"));
        const ZString name = DaeGetAttribute(param, "name");
        if (name.Buffer() && *name.Buffer())
            for (int k = 0; k < width; ++k)
                if (place + k < stride) picked.Add(place + k);
        place += width;
        if (place >= stride) break;
    }
    // Without named params the item is the whole stride (kept implicit: a stride read from the
    // document sizes nothing).
    const bool whole = picked.GetCount() == 0;
    ZString text;
    // Emptied first because the parser overwrites from the front and keeps surplus old items,
    // which would then pass for numbers of this source.
    out.values.Empty();
    const int numbers = DaeParseDoubleArray(DaeContentText(array, text), out.values);
    // Items the array holds from the offset: the last one's last picked number inside it.
    const long long last = whole ? stride - 1 : picked[picked.GetCount() - 1];
    // The last item needs to reach only its last picked number, not a full stride. Seven numbers
    // with a stride of 3 and only X named leave room 7 - 0 - 0 - 1 = 6, so 6 / 3 + 1 = 3 items are
    // held, at 0, 3 and 6.
    const long long room = static_cast<long long>(numbers) - offset - last - 1;
    const long long held = room < 0 ? 0 : room / stride + 1;
    // The document's count can lower the number of items but not raise it above what the array
    // holds, so the copy below stays inside the array.
    const int wanted = DaeAccessorNumber(accessor, "count", static_cast<int>(held));
    out.count = wanted < 0 ? 0 : static_cast<int>(wanted < held ? wanted : held);
    out.stride = whole ? stride : picked.GetCount();
    // The numbers already lie as wanted. The array is not cut here and may hold more than count
    // times stride, so readers go by those two and not by the array's own count.
    if (whole && offset == 0) return true;
    // Items laid one after the other, of the picked numbers alone.
    for (long long i = 0; i < out.count; ++i)
        for (int k = 0; k < out.stride; ++k)
            out.values[static_cast<int>(i * out.stride + k)] =
                out.values[static_cast<int>(offset + i * stride + (whole ? k : picked[k]))];
    // The copy above works in place: picked places ascend, so a number is never read from an index
    // below the one being written. With places 0 and 2 of stride 3, "1 2 3 4 5 6" becomes 1 3 4 6,
    // and the two left over at the end are cut off here.
    out.values.SetCount(static_cast<int>(static_cast<long long>(out.count) * out.stride));
    return true;
}

// ---- Building

xmlNode* DaeNewElement(const char* name, xmlDoc* doc)
{
    // The element belongs to the document but hangs nowhere yet; until it is linked into a tree,
    // freeing it is up to the caller.
    return xmlNewDocNode(doc, nullptr, X(name), nullptr);
}

namespace
{
// The document is UTF-8: a text that is not (a name read from a file of another code page) is
// written as the Windows-1252 its bytes most likely are, never as bytes no reader takes.
const char* Utf8Text(const char* text, std::string& held)
{
    // The result points either at the text given or into held, so held must outlive its use.
    if (exchangenames::IsUtf8(text)) return text;
    held = exchangenames::Cp1252ToUtf8(text);
    return held.c_str();
}
} // namespace

xmlNode* DaeAddChild(xmlNode* parent, const char* name, const char* text)
{
    if (!parent) return nullptr;
    xmlNode* node = xmlNewNode(nullptr, X(name));
    if (!node) return nullptr;
    // Set as a text node, so that "&" and "<" in names are escaped on save.
    if (text && *text)
    {
        std::string held;
        xmlNode* content = xmlNewText(X(Utf8Text(text, held)));
        if (!content)
        {
            // Nothing else owns the element yet, so it has to be freed here.
            xmlFreeNode(node);
            return nullptr;
        }
        xmlAddChild(node, content);
    }
    // Appended as the last child, so the order of calls is the order in the document, which the
    // COLLADA schema prescribes for many elements. Linking also gives the new node its parent's
    // document.
    return xmlAddChild(parent, node);
}

void DaeSetAttribute(xmlNode* node, const char* name, const char* value)
{
    std::string held;
    // An attribute of the same name is replaced, and a null value is written as an empty one.
    if (node) xmlSetProp(node, X(name), X(Utf8Text(value ? value : "", held)));
}

void DaeSetIntAttribute(xmlNode* node, const char* name, long long value)
{
    DaeSetAttribute(node, name, DaeIntText(value).c_str());
}

xmlNode* DaeAddFloat(xmlNode* parent, const char* name, double value, const char* sid)
{
    xmlNode* node = DaeAddChild(parent, name, DaeDoubleText(value).c_str());
    if (node && sid) DaeSetAttribute(node, "sid", sid);
    return node;
}

xmlNode* DaeAddSidColor(xmlNode* parent, const char* name, double r, double g, double b, double a)
{
    DaeText text;
    DaeAppendDouble(text, r);
    // The two spaces after the first number make no difference on reading, as the scanners skip
    // any run of white space.
    text += "  ";
    DaeAppendDouble(text, g);
    text += ' ';
    DaeAppendDouble(text, b);
    text += ' ';
    DaeAppendDouble(text, a);
    xmlNode* node = DaeAddChild(parent, name);
    xmlNode* color = DaeAddChild(node, "color", text.c_str());
    if (!color) return nullptr;
    // The sid repeats the element's name, so an animation channel can address the colour by it.
    DaeSetAttribute(color, "sid", name);
    return node;
}

xmlNode* DaeAddSidFloat(xmlNode* parent, const char* name, double value)
{
    xmlNode* node = DaeAddChild(parent, name);
    // The number sits in a "float" child that carries the outer element's name as its sid. Null
    // reports a failure, although the outer element may already be in the tree.
    if (!DaeAddFloat(node, "float", value, name)) return nullptr;
    return node;
}

xmlNode* DaeAddTechnique(xmlNode* parent, const char* profile)
{
    xmlNode* node = DaeAddChild(parent, "technique");
    DaeSetAttribute(node, "profile", profile);
    return node;
}

void DaeAddInput(xmlNode* parent, const char* semantic, const char* sourceId, int offset, int set)
{
    xmlNode* node = DaeAddChild(parent, "input");
    if (!node) return;
    DaeSetAttribute(node, "semantic", semantic);
    // -1 stands for an attribute to leave out; 0 is a real offset or set and is written.
    if (offset != -1) DaeSetIntAttribute(node, "offset", offset);
    if (set != -1) DaeSetIntAttribute(node, "set", set);
    // Takes the bare id and adds the "#" itself, unlike DaeAddAccessor, which expects the finished
    // reference.
    if (sourceId) DaeSetAttribute(node, "source", (DaeText("#") + sourceId).c_str());
}

xmlNode* DaeAddAccessor(xmlNode* parent, const char* source, long long count, int stride,
                        const char* const* names, int nameCount, const char* type)
{
    xmlNode* node = DaeAddChild(parent, "accessor");
    if (!node) return nullptr;
    DaeSetAttribute(node, "source", source);
    DaeSetIntAttribute(node, "count", count);
    // A stride of 1 is the schema's default and is left out; DaeReadFloatSource assumes the same
    // when the attribute is missing.
    if (stride != 1) DaeSetIntAttribute(node, "stride", stride);
    // Without names there is still one param, which carries the type alone. DaeReadFloatSource
    // finds no named param in such an accessor and takes the whole stride.
    for (int i = 0; i < (nameCount > 0 ? nameCount : 1); ++i)
    {
        xmlNode* param = DaeAddChild(node, "param");
        if (!param) return nullptr;
        const char* name = nameCount > 0 ? names[i] : nullptr;
        if (name && *name) DaeSetAttribute(param, "name", name);
        DaeSetAttribute(param, "type", type);
    }
    return node;
}

DaeText DaeMatrixToText(const ZgeAffineMatrix& matrix)
{
    DaeText text;
    for (int k = 0; k < 16; ++k)
    {
        // The same index swap as in DaeParseMatrix, so a matrix written here is read back into the
        // same places, to six decimals.
        DaeAppendDouble(text, matrix.mData[(k % 4) * 4 + k / 4]);
        text += k < 15 ? ' ' : '\n';
    }
    return text;
}

namespace
{
xmlNode* AddArray(xmlNode* parent, const char* element, const char* id, const DaeText& text, long long count)
{
    xmlNode* node = DaeAddChild(parent, element, text.c_str());
    if (!node) return nullptr;
    DaeSetAttribute(node, "id", id);
    // Counts single numbers or names, not items: four vectors of three components make 12 here and
    // 4 in the accessor.
    DaeSetIntAttribute(node, "count", count);
    return node;
}

// A source element with its array id and the array's reference.
struct SourceIds
{
    DaeText array;
    DaeText reference;
};

xmlNode* StartSource(xmlNode* parent, const char* id, SourceIds& ids)
{
    xmlNode* source = DaeAddChild(parent, "source");
    if (!source) return nullptr;
    const DaeText base = id ? id : "";
    if (id) DaeSetAttribute(source, "id", id);
    // A source "box-positions" gets the array "box-positions-array" and the reference
    // "#box-positions-array". The array's id follows from the source's, so unique source ids keep
    // the array ids unique.
    ids.array = base + "-array";
    ids.reference = "#" + ids.array;
    return source;
}

xmlNode* AddFloatArray(xmlNode* parent, const char* id, const double* values, long long n, int perLine,
                       bool exact = false)
{
    DaeText text;
    // A rough guess of ten characters a number, to avoid repeated growth on large arrays; longer
    // texts still fit, as the string grows.
    text.reserve(static_cast<size_t>(n) * 10 + 2);
    for (long long i = 0; i < n; ++i)
    {
        // The break comes before the number, so the first one also starts on a line of its own.
        text += i % perLine == 0 ? '\n' : ' ';
        if (exact)
            DaeAppendExactDouble(text, values[i]);
        else
            DaeAppendDouble(text, values[i]);
    }
    text += '\n';
    return AddArray(parent, "float_array", id, text, n);
}

xmlNode* FinishSource(xmlNode* source, xmlNode* array, const SourceIds& ids, long long count, int stride,
                      const char* const* names, int nameCount, const char* type)
{
    // The array is built as an argument of this call and so is already in the source;
    // "technique_common" lands after it, as the schema orders them.
    if (!array) return nullptr;
    xmlNode* common = DaeAddChild(source, "technique_common");
    if (!DaeAddAccessor(common, ids.reference.c_str(), count, stride, names, nameCount, type)) return nullptr;
    return source;
}
} // namespace

xmlNode* DaeAddFloatArrayOfDoubles(xmlNode* parent, const char* id, const double* values, long long n)
{
    // Only the array, sixteen numbers a line; the source around it and an accessor are left to the
    // caller.
    return AddFloatArray(parent, id, values, n, 16);
}

xmlNode* DaeAddNameArray(xmlNode* parent, const char* id, const ZStringList& names, const char* element)
{
    DaeText text = "\n";
    long long total = 0;
    for (int i = 0; i < names.GetCount(); ++i)
    {
        const ZString* name = names.GetStringAt(i);
        const char* value = name && name->Buffer() ? name->Buffer() : "";
        total += static_cast<long long>(std::strlen(value));
        // Lengths are added up without the spaces, and the name that takes the sum past 70 starts
        // a new line without being counted on it. Names of 40 characters thus put one on the first
        // line and two on each later one.
        if (total > 70)
        {
            text += '\n';
            total = 0;
        }
        else if (total > 0)
            text += ' ';
        text += value;
    }
    text += '\n';
    return AddArray(parent, element, id, text, names.GetCount());
}

namespace
{
// A source of n items of 'stride' components each (the item's mData), one item a line.
template <class T>
xmlNode* AddItemSource(xmlNode* parent, const char* id, const T* items, long long n, int stride, bool leadingBreak,
                       const char* const* names, const char* type)
{
    // Writes the first stride components of each item's mData, so the stride must not exceed what
    // the item type holds.
    SourceIds ids;
    xmlNode* source = StartSource(parent, id, ids);
    if (!source) return nullptr;
    DaeText text = leadingBreak ? "\n" : "";
    text.reserve(static_cast<size_t>(n) * stride * 10 + 2);
    for (long long i = 0; i < n; ++i)
        for (int c = 0; c < stride; ++c)
        {
            DaeAppendDouble(text, items[i].mData[c]);
            text += c + 1 < stride ? ' ' : '\n';
        }
    // The array is given stride * n numbers and the accessor n items, with one named param for
    // each component.
    return FinishSource(source, AddArray(source, "float_array", ids.array.c_str(), text, stride * n), ids, n, stride,
                        names, stride, type);
}
} // namespace

xmlNode* DaeAddVectorSource(xmlNode* parent, const char* id, const ZgeTVector* vectors, long long n)
{
    static const char* const kNames[] = {"X", "Y", "Z"};
    return AddItemSource(parent, id, vectors, n, 3, true, kNames, "float");
}

xmlNode* DaeAddVector2Source(xmlNode* parent, const char* id, const ZgeVector2* vectors, long long n)
{
    static const char* const kNames[] = {"S", "T"};
    return AddItemSource(parent, id, vectors, n, 2, true, kNames, "float");
}

xmlNode* DaeAddColorSource(xmlNode* parent, const char* id, const ZgeRGBAVector* colors, long long n)
{
    static const char* const kNames[] = {"R", "G", "B", "A"};
    // The params say "double" although the array is a "float_array"; DaeParamWidth finds no digit
    // in either type name and counts one number for both.
    return AddItemSource(parent, id, colors, n, 4, false, kNames, "double");
}

xmlNode* DaeAddNamedFloatSource(xmlNode* parent, const char* id, const char* const* names, int nameCount,
                                const double* values, long long n, bool exact)
{
    SourceIds ids;
    xmlNode* source = StartSource(parent, id, ids);
    if (!source) return nullptr;
    // n counts numbers, not items: 12 values with three names make 4 items. Without names the
    // stride is 1, which also keeps the division below from dividing by zero.
    const int stride = nameCount > 0 ? nameCount : 1;
    return FinishSource(source, AddFloatArray(source, ids.array.c_str(), values, n, 16, exact), ids, n / stride,
                        stride, names, nameCount, "float");
}

xmlNode* DaeAddNameSource(xmlNode* parent, const char* id, const ZStringList& names, const char* paramType)
{
    SourceIds ids;
    xmlNode* source = StartSource(parent, id, ids);
    if (!source) return nullptr;
    // The element has to agree with the param type: ids of nodes go into an "IDREF_array", and
    // other names, such as sids, into a "Name_array".
    const char* array = std::strcmp(paramType, "IDREF") == 0 ? "IDREF_array" : "Name_array";
    return FinishSource(source, DaeAddNameArray(source, ids.array.c_str(), names, array), ids, names.GetCount(), 1,
                        nullptr, 0, paramType);
}

xmlNode* DaeAddMatrixSource(xmlNode* parent, const char* id, const ZgeMatrix* matrices, long long n)
{
    SourceIds ids;
    xmlNode* source = StartSource(parent, id, ids);
    if (!source) return nullptr;
    DaeText text;
    for (long long i = 0; i < n; ++i)
        for (int k = 0; k < 16; ++k)
        {
            // Each matrix starts on its own line. The numbers go out in the order mData stores
            // them, without the swap DaeMatrixToText makes, so the caller passes matrices already
            // arranged as the document is to hold them.
            text += k == 0 ? '\n' : ' ';
            DaeAppendDouble(text, matrices[i].mData[k]);
        }
    text += '\n';
    // One unnamed param of type "float4x4" covers the whole stride of 16, so n matrices give an
    // array count of 16 * n and an accessor count of n.
    return FinishSource(source, AddArray(source, "float_array", ids.array.c_str(), text, 16 * n), ids, n, 16,
                        nullptr, 0, "float4x4");
}
} // namespace vyxplugins_200602

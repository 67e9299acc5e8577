/*
 * Turns object names into text that XML accepts as an NCName and back, and writes and finds two
 * "extra" marks of the profile "VYX". Encoding walks the name one code point at a time and either
 * copies its bytes or writes a hexadecimal escape; decoding looks for the same escapes and copies
 * everything else. Both directions share one escape recognizer, so they agree on what counts as an
 * escape. A document has to be checked for the names mark before its ids are decoded.
 */
#include "sdk/formats/collada/ZColladaNameCodec.h"
#include "sdk/formats/exchange/ZExchangeNames.h"

#include "sdk/base/ZUtf8.h"

#include <libxml/tree.h>

#include <cstring>

namespace vyxplugins_200602
{
using vyxplugins_200602_ZBaselib::AppendUtf8;
using vyxplugins_200602_ZBaselib::DecodeUtf8;

namespace
{
int NameCodecHexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The code point of "_xHHHH_" or "_xHHHHHHHH_" at text, and its length in length; -1 for none.
long NameCodecEscapeAt(const char* text, size_t& length)
{
    if (text[0] != '_' || text[1] != 'x') return -1;
    // The two lengths cannot both match, since four digits are followed either by "_" or by a
    // fifth digit. The terminating zero is no hex digit, so the scan stops at the end of a short
    // text.
    for (size_t digits : {8u, 4u})
    {
        long value = 0;
        size_t i = 0;
        for (; i < digits; ++i)
        {
            const int d = NameCodecHexDigit(text[2 + i]);
            if (d < 0) break;
            value = value * 16 + d;
        }
        if (i == digits && text[2 + digits] == '_')
        {
            length = digits + 3;
            return value;
        }
    }
    return -1;
}

// The code point of the UTF-8 sequence at p and its length; a byte that starts no valid
// sequence stands for its Windows-1252 character, as the document's other texts take it.
unsigned long NameCodecNextCodePoint(const unsigned char* p, size_t& length)
{
    uint32_t c = 0;
    const int n = DecodeUtf8(p, c);
    length = n > 0 ? static_cast<size_t>(n) : 1;
    if (n > 0) return c;
    return p[0] >= 0x80 && p[0] < 0xA0 ? exchangenames::kCp1252High[p[0] - 0x80] : p[0];
}

bool NameCodecKeeps(unsigned long c, bool first)
{
    if (c < 0x80)
    {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        return letter || (!first && ((c >= '0' && c <= '9') || c == '.'));
    }
    // What libxml2 (and so the schema check) takes in an NCName, at the start or after a letter.
    DaeText probe = first ? "" : "a";
    // The "a" in front lets characters pass that XML allows inside a name but not at its start,
    // such as combining accents.
    AppendUtf8(probe, static_cast<uint32_t>(c));
    return xmlValidateNCName(reinterpret_cast<const xmlChar*>(probe.c_str()), 0) == 0;
}
} // namespace

DaeText DaeEncodeName(const char* name)
{
    static const char kHex[] = "0123456789ABCDEF";
    DaeText out;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(name ? name : "");
    for (bool first = true; *p; first = false)
    {
        size_t length = 0;
        const unsigned long c = NameCodecNextCodePoint(p, length);
        size_t escape = 0;
        // A literal "_x0041_" must not come back as "A": its first "_" is written "_x005F_",
        // giving "_x005F_x0041_", which decodes to the original seven characters.
        const bool looksEscaped = c == '_' && NameCodecEscapeAt(reinterpret_cast<const char*>(p), escape) >= 0;
        if (NameCodecKeeps(c, first) && !looksEscaped)
            out.append(reinterpret_cast<const char*>(p), length);
        else
        {
            out += "_x";
            // Highest digit first: "-" (0x2D) becomes "_x002D_", while 0x1F600 starts at shift 28
            // and becomes "_x0001F600_".
            for (int shift = c > 0xFFFF ? 28 : 12; shift >= 0; shift -= 4) out += kHex[(c >> shift) & 15];
            out += '_';
        }
        p += length;
    }
    return out;
}

DaeText DaeDecodeName(const char* name)
{
    DaeText out;
    for (const char* p = name ? name : ""; *p;)
    {
        size_t length = 0;
        const long c = NameCodecEscapeAt(p, length);
        // Zero would end the text early, and surrogates or values past 0x10FFFF are no characters;
        // such escapes, like the -1 for none, are copied as plain text one byte at a time.
        if (c > 0 && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF))
        {
            AppendUtf8(out, static_cast<uint32_t>(c));
            p += length;
        }
        else
            out += *p++;
    }
    return out;
}

void DaeAddEscapedNamesMark(xmlNode* root)
{
    xmlNode* technique = DaeAddChild(DaeAddChild(root, "extra"), "technique");
    DaeSetAttribute(technique, "profile", "VYX");
    DaeAddChild(technique, "escaped_names");
}

bool DaeIsEscapedNamesMark(xmlNode* extra)
{
    if (!extra || extra->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(extra->name), "extra") != 0)
        return false;
    xmlNode* technique = DaeFindTechniqueByProfile(extra, "VYX");
    return technique && DaeFindChild(technique, "escaped_names");
}

void DaeAddLookAtMark(xmlNode* node, const char* targetId)
{
    xmlNode* technique = DaeAddChild(DaeAddChild(node, "extra"), "technique");
    DaeSetAttribute(technique, "profile", "VYX");
    DaeAddChild(technique, "look_at", targetId);
}

bool DaeLookAtMarkTarget(xmlNode* extra, DaeText& targetId)
{
    if (!extra || extra->type != XML_ELEMENT_NODE || std::strcmp(reinterpret_cast<const char*>(extra->name), "extra") != 0)
        return false;
    // Both lookups accept null, so an extra of another profile ends here with targetId unchanged.
    xmlNode* mark = DaeFindChild(DaeFindTechniqueByProfile(extra, "VYX"), "look_at");
    if (!mark) return false;
    const ZString text = DaeGetContent(mark);
    targetId = text.Buffer() ? text.Buffer() : "";
    return true;
}

bool DaeHasEscapedNames(xmlNode* root)
{
    for (xmlNode* child = root ? root->children : nullptr; child; child = child->next)
        if (DaeIsEscapedNamesMark(child)) return true;
    return false;
}
} // namespace vyxplugins_200602

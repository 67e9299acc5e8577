#pragma once
// The property lists of tests/sdk/character/data/PropertyLists.txt, and the same description
// made of a live property list, so that a test compares the two line by line.
#include "sdk/object/ZProperty.h"
#include "sdk/object/ZPropertyList.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace vyxtest
{
using vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate;
using vyxplugins_200602_ZBaselib::ZProperty;
using vyxplugins_200602_ZBaselib::ZPropertyInfo;
using vyxplugins_200602_ZBaselib::ZPropertyObjectList;

// The block of the data file that follows the line "[title]", one line a property.
inline std::vector<std::string> LoadPropertyList(const std::string& title)
{
    // Built by appending: GCC 12 misreads + on long texts.
    std::string path = VYX_TEST_DATA_DIR;
    path += "/PropertyLists.txt";
    std::ifstream in(path);
    std::vector<std::string> lines;
    std::string line;
    bool inBlock = false;
    while (std::getline(in, line))
    {
        if (!line.empty() && line[0] == '[')
        {
            if (inBlock) break;
            inBlock = line == "[" + title + "]";
            continue;
        }
        if (inBlock && !line.empty() && line[0] != '#') lines.push_back(line);
    }
    return lines;
}

// What the data file says of a property: its kind from its flags, list side and limits.
inline std::string KindOf(ZProperty* p)
{
    using vyxplugins_200602_ZBaselib::ePropertyTypeEnum;
    if (p->IsObjectList())
    {
        auto* list = static_cast<ZPropertyObjectList*>(p);
        int maximum = 0, classId = 0;
        list->GetObjectFilter(maximum, classId);
        const unsigned side = list->GetFlags() & 0x7u;
        const char* name = side == 0x1 ? "source list " : side == 0x2 ? "destination list " : "odd list ";
        return name + std::to_string(maximum) + (classId == -1 ? "" : " filtered");
    }
    if (p->IsDynamic())
        return p->IsAnimatable() && p->IsAnimated() && !p->IsUserProperty() ? "animatable" : "odd dynamic";
    if (p->IsAnimatable()) return "odd declared";
    if (p->GetPropertyType() == ePropertyTypeEnum)
        return p->TestFlag(ZPropertyInfo::kEnumCallback) ? "enum" : "enum without texts";
    return "value";
}

inline std::string Describe(ZProperty* p)
{
    auto* type = p->GetDataType();
    std::string line = std::string(p->GetName()) + "\t" + p->GetTypeName() + "\t" +
                       (type ? type->GetName() : "-") + "\t" + KindOf(p) + "\t" +
                       p->GetValueAsText().Buffer();
    // No class sets limits: every property keeps 0 and 100.
    if (p->GetLowerLimit() != 0.0 || p->GetUpperLimit() != 100.0) line += "\tlimits changed";
    return line;
}

inline std::vector<std::string> Describe(const ZDynamicArrayTemplate<ZProperty*>& properties)
{
    std::vector<std::string> lines;
    for (ZProperty* p : properties)
        lines.push_back(p ? Describe(p) : std::string("(null)"));
    return lines;
}
} // namespace vyxtest

#pragma once
// The module's two class descriptors and the slots that hold them.
#include "host/PluginLoader.h"

namespace vyxplugins_200602
{
class VyxOrvImportClassDesc : public orvhost::ClassDesc
{
public:
    int IsPublic() override { return 1; }
    void* Create(bool loading = false) override;
    const char* ClassName() override { return "VYXIMP"; }
    orvhost::SClass_ID SuperClassID() override { return 0xA10; }
    orvhost::Class_ID ClassID() override { return {0x00D20EA3, 0x00000000}; }
    const char* Category() override { return "Scene Import"; }
    const char* InternalName() override { return "VyxImporter"; }
};

class VyxOrvExportClassDesc : public orvhost::ClassDesc
{
public:
    int IsPublic() override { return 1; }
    void* Create(bool loading = false) override;
    const char* ClassName() override { return "VYXEXP"; }
    orvhost::SClass_ID SuperClassID() override { return 0xA20; }
    orvhost::Class_ID ClassID() override { return {0x27227747, 0x00DD6978}; }
    const char* Category() override { return "Scene Export"; }
    const char* InternalName() override { return "VyxExporter"; }
};

// The module handle stored by the entry point, and the descriptor built on first request; the
// slot deletes its descriptor when the module is unloaded.
template <typename Desc>
class DescriptorSlot
{
public:
    ~DescriptorSlot() { delete mDesc; }
    vyxplatform::HINSTANCE instance = nullptr;
    Desc* Get()
    {
        if (!mDesc) mDesc = new Desc;
        return mDesc;
    }

private:
    Desc* mDesc = nullptr;
};

DescriptorSlot<VyxOrvImportClassDesc>& ImportSlot();
DescriptorSlot<VyxOrvExportClassDesc>& ExportSlot();
// The module's string resources.
extern const vyxplatform::StringResource kModuleStrings[2];
} // namespace vyxplugins_200602

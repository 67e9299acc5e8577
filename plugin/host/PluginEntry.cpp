#include "plugin/host/ClassDescs.h"
#include "plugin/host/ModuleDialogs.h"
#include "plugin/export/VyxOrvExport.h"
#include "plugin/import/VyxOrvImport.h"
#include "sdk/formats/collada/ZColladaFormat.h"
#include "sdk/formats/dxf/ZDxfFormat.h"
#include "sdk/formats/motion/ZVyxMotionIO.h"
#include "sdk/formats/obj/ZObjFormat.h"
#include "sdk/formats/tsq/ZTsqFormat.h"

#include "sdk/formats/vyx/ZVyxFormat.h"

#include <iterator>

namespace vyxplugins_200602
{
namespace
{
DescriptorSlot<VyxOrvImportClassDesc> gImportSlot;
DescriptorSlot<VyxOrvExportClassDesc> gExportSlot;
} // namespace

const vyxplatform::StringResource kModuleStrings[2] = {{30000, "Error in VYX export"},
                                                      {40256, "Error in VYX import"}};

DescriptorSlot<VyxOrvImportClassDesc>& ImportSlot()
{
    return gImportSlot;
}

DescriptorSlot<VyxOrvExportClassDesc>& ExportSlot()
{
    return gExportSlot;
}

// The host deletes it through its SceneImport base.
void* VyxOrvImportClassDesc::Create(bool)
{
    return static_cast<orvhost::SceneImport*>(new VyxOrvImport);
}

// The host deletes it through its SceneExport base.
void* VyxOrvExportClassDesc::Create(bool)
{
    return static_cast<orvhost::SceneExport*>(new VyxOrvExport);
}
} // namespace vyxplugins_200602

using namespace vyxplugins_200602;

extern "C" {
__attribute__((visibility("default"))) int DllMain(vyxplatform::HINSTANCE instance, unsigned long, void*)
{
    ImportSlot().instance = instance;
    ExportSlot().instance = instance;
    vyxplatform::SetModuleStrings(instance, kModuleStrings, std::size(kModuleStrings));
    vyxplatform::SetModuleDialogs(instance, kModuleDialogs, std::size(kModuleDialogs));
    // The SDK's front ends (the script functions' take count, the exporter and importer).
    RegisterStandardFormats();
    // The motion files the importer reads (BVH, HTR, ASF and AMC among them).
    RegisterMotionFormats();
    // The exchange formats: every row of the SDK's tables is offered both ways.
    RegisterObjFormat();
    RegisterDxfFormat();
    RegisterTsqFormat();
    RegisterColladaFormat();
    return 1;
}

__attribute__((visibility("default"))) const char* LibDescription()
{
    return "VYX File Import/Export DLL";
}

__attribute__((visibility("default"))) int LibNumberClasses()
{
    return 2;
}

__attribute__((visibility("default"))) orvhost::ClassDesc* LibClassDesc(int index)
{
    switch (index) {
    case 0: return ImportSlot().Get();
    case 1: return ExportSlot().Get();
    default: return nullptr;
    }
}

__attribute__((visibility("default"))) unsigned long LibVersion()
{
    return orvhost::kHostApiVersion;
}

__attribute__((visibility("default"))) int CanAutoDefer()
{
    return 1;
}
}

// The manager's factory slots for classes of the subsystems built on the scene model: markers,
// constraints and characters, media converters, exporters and importers. Each slot answers null
// until its class exists; the subsystem that adds the class fills the slot in here.
#include "sdk/scene/ZVyxSdkManager.h"

#include "sdk/scene/ZVyxDeformer.h"
#include "sdk/scene/ZVyxNodeAttribute.h"
#include "sdk/scene/ZVyxObject.h"

namespace vyxplugins_200602
{
ZVyxMarker* ZVyxSdkManager::AllocateMarker()
{
    return nullptr;
}

ZVyxMarker* ZVyxSdkManager::CreateMarker()
{
    // Markers register as node attributes once their class exists; until then the slot makes none.
    return AllocateMarker();
}

ZMediaConverterRegistry* ZVyxSdkManager::AllocateMediaConverterRegistry()
{
    return nullptr;
}

ZVyxExporter* ZVyxSdkManager::AllocateExporter()
{
    return nullptr;
}

ZVyxImporter* ZVyxSdkManager::AllocateImporter()
{
    return nullptr;
}

ZVyxObject* ZVyxSdkManager::AllocateConstraintPosition(const char*)
{
    return nullptr;
}

ZVyxObject* ZVyxSdkManager::AllocateConstraintRotation(const char*)
{
    return nullptr;
}

ZVyxObject* ZVyxSdkManager::AllocateConstraintScale(const char*)
{
    return nullptr;
}

ZVyxObject* ZVyxSdkManager::AllocateConstraintParent(const char*)
{
    return nullptr;
}

ZVyxObject* ZVyxSdkManager::AllocateConstraintSingleChainIK(const char*)
{
    return nullptr;
}

ZVyxObject* ZVyxSdkManager::AllocateConstraintAim(const char*)
{
    return nullptr;
}

ZMediaConverterRegistry* ZVyxSdkManager::CreateMediaConverterRegistry()
{
    ZMediaConverterRegistry* registry = AllocateMediaConverterRegistry();
    if (registry && !Register(mMediaRegistries, registry))
    {
        DeleteMediaConverterRegistry(registry);
        return nullptr;
    }
    return registry;
}

ZVyxExporter* ZVyxSdkManager::CreateExporter()
{
    ZVyxExporter* exporter = AllocateExporter();
    if (exporter && !Register(mExporters, exporter))
    {
        DeleteExporter(exporter);
        return nullptr;
    }
    return exporter;
}

ZVyxImporter* ZVyxSdkManager::CreateImporter()
{
    ZVyxImporter* importer = AllocateImporter();
    if (importer && !Register(mImporters, importer))
    {
        DeleteImporter(importer);
        return nullptr;
    }
    return importer;
}

// Nothing is deleted here until the classes exist: no slot above makes an object before then.
void ZVyxSdkManager::DeleteMediaConverterRegistry(ZMediaConverterRegistry*) {}

void ZVyxSdkManager::DeleteExporter(ZVyxExporter*) {}

void ZVyxSdkManager::DeleteImporter(ZVyxImporter*) {}

int GetMarkerTypeOf(const ZVyxNodeAttribute*)
{
    return -1;
}

int GetDeformerTypeOf(const vyxplugins_200602_ZBaselib::ZObject* deformerProperties)
{
    return deformerProperties && deformerProperties->Is(vyxplugins_200602_ZBaselib::ZClassIdOf_ZVyxDeformerProperties)
               ? static_cast<const ZVyxDeformerProperties*>(deformerProperties)->GetDeformerType()
               : 0;
}

ZVyxObject* ConstructCharacter(ZVyxSdkManager*, const char*)
{
    return nullptr;
}

ZVyxObject* ConstructControlSetPlug(ZVyxSdkManager*, const char*)
{
    return nullptr;
}

ZVyxObject* ConstructCharacterPose(ZVyxSdkManager*, const char*)
{
    return nullptr;
}

void ClearCharacterSlot(ZVyxCharacter*, int, int, int, const ZVyxNode*) {}
} // namespace vyxplugins_200602

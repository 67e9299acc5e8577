// The manager's factory slots for classes of the subsystems built on the scene model: markers,
// constraints and characters, media converter registries, exporters and importers. Each slot answers null
// until its class exists. Markers, constraints and characters come from the table the characters
// library installs (RegisterCharacterClasses); exporters and importers from the one the VYX
// format library installs. Neither library is linked by this one.
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include "sdk/io/ZVyxMediaConverter.h"
#include "sdk/scene/ZVyxDeformer.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeAttribute.h"
#include "sdk/scene/ZVyxObject.h"
#include "sdk/scene/ZVyxSceneRoot.h"

namespace vyxplugins_200602
{
namespace
{
// Installed by the start-up calls of the VYX format and characters libraries; null until then.
constinit const ZVyxFrontEndFactory* gFrontEnds = nullptr;
constinit const ZVyxCharacterFactory* gCharacterClasses = nullptr;

const ZVyxFrontEndFactory* FrontEnds()
{
    return gFrontEnds;
}

ZVyxObject* NewConstraint(ZVyxSdkManager* manager, int constraintType, const char* name)
{
    return gCharacterClasses ? gCharacterClasses->mNewConstraint(manager, constraintType, name) : nullptr;
}
} // namespace

void ZVyxSdkManager::SetFrontEndFactory(const ZVyxFrontEndFactory* factory)
{
    gFrontEnds = factory;
}

void ZVyxSdkManager::SetCharacterFactory(const ZVyxCharacterFactory* factory)
{
    gCharacterClasses = factory;
}

const ZVyxCharacterFactory* ZVyxSdkManager::GetCharacterFactory()
{
    return gCharacterClasses;
}

ZVyxMarker* ZVyxSdkManager::AllocateMarker()
{
    return gCharacterClasses ? gCharacterClasses->mNewMarker(this) : nullptr;
}

ZVyxMarker* ZVyxSdkManager::CreateMarker()
{
    ZVyxMarker* marker = AllocateMarker();
    if (!marker) return nullptr;
    // A marker exists only once the table does, which knows it as an attribute.
    ZVyxNodeAttribute* attribute = gCharacterClasses->mMarkerAttribute(marker);
    if (!Register(mAttributes, attribute))
    {
        delete attribute;
        return nullptr;
    }
    return marker;
}

ZVyxMarker* ZVyxNode::GetMarker() const
{
    ZVyxNodeAttribute* attribute = GetNodeAttribute();
    return attribute && gCharacterClasses ? gCharacterClasses->mMarkerOf(attribute) : nullptr;
}

ZMediaConverterRegistry* ZVyxSdkManager::AllocateMediaConverterRegistry()
{
    return new ZMediaConverterRegistry(this);
}

ZVyxExporter* ZVyxSdkManager::AllocateExporter()
{
    const ZVyxFrontEndFactory* frontEnds = FrontEnds();
    return frontEnds ? frontEnds->mNewExporter(this) : nullptr;
}

ZVyxImporter* ZVyxSdkManager::AllocateImporter()
{
    const ZVyxFrontEndFactory* frontEnds = FrontEnds();
    return frontEnds ? frontEnds->mNewImporter(this) : nullptr;
}

ZVyxObject* ZVyxSdkManager::AllocateConstraintPosition(const char* name)
{
    return NewConstraint(this, eConstraintPosition, name);
}

ZVyxObject* ZVyxSdkManager::AllocateConstraintRotation(const char* name)
{
    return NewConstraint(this, eConstraintRotation, name);
}

ZVyxObject* ZVyxSdkManager::AllocateConstraintScale(const char* name)
{
    return NewConstraint(this, eConstraintScale, name);
}

ZVyxObject* ZVyxSdkManager::AllocateConstraintParent(const char* name)
{
    return NewConstraint(this, eConstraintParent, name);
}

ZVyxObject* ZVyxSdkManager::AllocateConstraintSingleChainIK(const char* name)
{
    return NewConstraint(this, eConstraintSingleChainIK, name);
}

ZVyxObject* ZVyxSdkManager::AllocateConstraintAim(const char* name)
{
    return NewConstraint(this, eConstraintAim, name);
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

void ZVyxSdkManager::DeleteMediaConverterRegistry(ZMediaConverterRegistry* registry)
{
    delete registry;
}

// Front ends exist only when the table does, so it is there to delete them.
void ZVyxSdkManager::DeleteExporter(ZVyxExporter* exporter)
{
    if (exporter && FrontEnds()) FrontEnds()->mDeleteExporter(exporter);
}

void ZVyxSdkManager::DeleteImporter(ZVyxImporter* importer)
{
    if (importer && FrontEnds()) FrontEnds()->mDeleteImporter(importer);
}

int GetMarkerTypeOf(const ZVyxNodeAttribute* marker)
{
    return marker && gCharacterClasses ? gCharacterClasses->mMarkerTypeOf(marker) : -1;
}

int GetDeformerTypeOf(const vyxplugins_200602_ZBaselib::ZObject* deformerProperties)
{
    return deformerProperties && deformerProperties->Is(vyxplugins_200602_ZBaselib::ZClassIdOf_ZVyxDeformerProperties)
               ? static_cast<const ZVyxDeformerProperties*>(deformerProperties)->GetDeformerType()
               : 0;
}

ZVyxObject* ConstructCharacter(ZVyxSdkManager* manager, const char* name)
{
    return gCharacterClasses ? gCharacterClasses->mNewCharacter(manager, name) : nullptr;
}

ZVyxObject* ConstructControlSetPlug(ZVyxSdkManager* manager, const char* name)
{
    return gCharacterClasses ? gCharacterClasses->mNewControlSetPlug(manager, name) : nullptr;
}

ZVyxObject* ConstructCharacterPose(ZVyxSdkManager* manager, const char* name)
{
    return gCharacterClasses ? gCharacterClasses->mNewCharacterPose(manager, name) : nullptr;
}

// A node holds character links only while characters exist, so the table is there.
void ClearCharacterSlot(ZVyxCharacter* character, int kind, int index, int subIndex, const ZVyxNode* node)
{
    if (character && gCharacterClasses) gCharacterClasses->mClearCharacterSlot(character, kind, index, subIndex, node);
}

bool GiveConstraintSceneRoot(ZVyxObject* constraint, ZVyxSceneRoot* root)
{
    return constraint && root && gCharacterClasses && gCharacterClasses->mGiveConstraintSceneRoot(constraint, root);
}
} // namespace vyxplugins_200602

// The manager's factory slots for classes of the subsystems built on the scene model: markers,
// constraints and characters, media converters, exporters and importers. Each slot answers null
// until its class exists; the subsystem that adds the class fills the slot in here. Markers and
// constraints live in vyx_character, which links with vyx_scene as one group; exporters and
// importers come from the table that the VYX format library, linked later, installs.
#include "sdk/scene/ZVyxSdkManager.h"

#include "sdk/character/ZVyxCharacter.h"
#include "sdk/character/ZVyxCharacterPose.h"
#include "sdk/character/ZVyxConstraintAim.h"
#include "sdk/character/ZVyxConstraintParent.h"
#include "sdk/character/ZVyxConstraintPosition.h"
#include "sdk/character/ZVyxConstraintSingleChainIK.h"
#include "sdk/character/ZVyxControlSetPlug.h"
#include "sdk/character/ZVyxMarker.h"
#include "sdk/scene/ZVyxDeformer.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeAttribute.h"
#include "sdk/scene/ZVyxObject.h"
#include "sdk/scene/ZVyxSceneRoot.h"

namespace vyxplugins_200602
{
namespace
{
// Installed by the VYX format library's start-up call; null until then.
constinit const ZVyxFrontEndFactory* gFrontEnds = nullptr;

const ZVyxFrontEndFactory* FrontEnds()
{
    return gFrontEnds;
}
} // namespace

void ZVyxSdkManager::SetFrontEndFactory(const ZVyxFrontEndFactory* factory)
{
    gFrontEnds = factory;
}

ZVyxMarker* ZVyxSdkManager::AllocateMarker()
{
    return new ZVyxMarker(this);
}

ZVyxMarker* ZVyxSdkManager::CreateMarker()
{
    ZVyxMarker* marker = AllocateMarker();
    if (marker && !Register(mAttributes, static_cast<ZVyxNodeAttribute*>(marker)))
    {
        delete marker;
        return nullptr;
    }
    return marker;
}

ZVyxMarker* ZVyxNode::GetMarker() const
{
    ZVyxNodeAttribute* attribute = GetNodeAttribute();
    return attribute && attribute->GetAttributeType() == ZVyxNodeAttribute::eMARKER ? static_cast<ZVyxMarker*>(attribute)
                                                                                   : nullptr;
}

ZMediaConverterRegistry* ZVyxSdkManager::AllocateMediaConverterRegistry()
{
    return nullptr;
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
    return new ZVyxConstraintPosition(this, name);
}

ZVyxObject* ZVyxSdkManager::AllocateConstraintRotation(const char* name)
{
    return new ZVyxConstraintRotation(this, name);
}

ZVyxObject* ZVyxSdkManager::AllocateConstraintScale(const char* name)
{
    return new ZVyxConstraintScale(this, name);
}

ZVyxObject* ZVyxSdkManager::AllocateConstraintParent(const char* name)
{
    return new ZVyxConstraintParent(this, name);
}

ZVyxObject* ZVyxSdkManager::AllocateConstraintSingleChainIK(const char* name)
{
    return new ZVyxConstraintSingleChainIK(this, name);
}

ZVyxObject* ZVyxSdkManager::AllocateConstraintAim(const char* name)
{
    return new ZVyxConstraintAim(this, name);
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

// Nothing is deleted here until the class exists: no slot above makes a registry before then.
void ZVyxSdkManager::DeleteMediaConverterRegistry(ZMediaConverterRegistry*) {}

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
    return marker && marker->GetAttributeType() == ZVyxNodeAttribute::eMARKER
               ? static_cast<const ZVyxMarker*>(marker)->GetType()
               : -1;
}

int GetDeformerTypeOf(const vyxplugins_200602_ZBaselib::ZObject* deformerProperties)
{
    return deformerProperties && deformerProperties->Is(vyxplugins_200602_ZBaselib::ZClassIdOf_ZVyxDeformerProperties)
               ? static_cast<const ZVyxDeformerProperties*>(deformerProperties)->GetDeformerType()
               : 0;
}

ZVyxObject* ConstructCharacter(ZVyxSdkManager* manager, const char* name)
{
    return new ZVyxCharacter(manager, name);
}

ZVyxObject* ConstructControlSetPlug(ZVyxSdkManager* manager, const char* name)
{
    return new ZVyxControlSetPlug(manager, name);
}

ZVyxObject* ConstructCharacterPose(ZVyxSdkManager* manager, const char* name)
{
    return new ZVyxCharacterPose(manager, name);
}

bool GiveConstraintSceneRoot(ZVyxObject* constraint, ZVyxSceneRoot* root)
{
    if (!constraint || !root) return false;
    const int type = constraint->GetObjectType();
    if (type != eVyxObjectConstraint && type != eVyxObjectCharacter) return false;
    auto* typed = static_cast<ZVyxConstraint*>(constraint);
    // Listed already: the root's answer says so.
    if (typed->GetSceneRoot() == root) return root->AddConstraint(constraint);
    typed->SetSceneRoot(root);
    return typed->GetSceneRoot() == root;
}
} // namespace vyxplugins_200602

// Node attributes of a VYX 6 model record as the reader makes them: the kind chosen by the type
// text, then the few fields each small attribute keeps beside the properties block.
#include "sdk/character/ZVyxMarker.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/object/ZVyxPropertyHandler.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxCameraSwitcher.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxNurb.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxVideo.h"

#include <cstring>

namespace vyxplugins_200602
{
namespace
{
// Chooses the attribute object for a node from a type text, creates it through the manager and
// fills it from the open record. ReadNodeAttribute settles the text, looks it up in a fixed table
// and branches on the row's kind to the matching reader. The readers share mFile and expect it to
// stand inside the model record; each closes the fields and blocks it opens, because the next
// lookup starts from the level left behind. Absent fields fall back either to the object's present
// value or to a fixed default, and the choice differs from field to field.
enum class EAttributeText
{
    eNull,
    eMarker,
    eSkeleton,
    eNurb,
    eMesh,
    ePatch,
    eLight,
    eCamera,
    eCameraSwitcher,
    eOptical
};

// Several texts may share a kind and differ only in mSubType: "Root" and "Limb" both give
// eSkeleton, with eROOT and eLIMB. Kinds other than marker and skeleton carry 0 there, and it is
// not used for them.
struct AttributeText
{
    const char* mText;
    EAttributeText mKind;
    int mSubType; // marker or skeleton type
};

// Compared byte for byte: "camera" is not a camera.
constexpr AttributeText kAttributeTexts[] = {
    {"Null", EAttributeText::eNull, 0},
    {"Marker", EAttributeText::eMarker, ZVyxMarker::eStandard},
    {"OpticalMarker", EAttributeText::eMarker, ZVyxMarker::eOptical},
    {"IKEffector", EAttributeText::eMarker, ZVyxMarker::eIKEffector},
    {"FKEffector", EAttributeText::eMarker, ZVyxMarker::eFKEffector},
    {"Root", EAttributeText::eSkeleton, ZVyxSkeleton::eROOT},
    {"Limb", EAttributeText::eSkeleton, ZVyxSkeleton::eLIMB},
    {"LimbNode", EAttributeText::eSkeleton, ZVyxSkeleton::eLIMB_NODE},
    {"Effector", EAttributeText::eSkeleton, 3},
    {"Nurb", EAttributeText::eNurb, 0},
    {"Mesh", EAttributeText::eMesh, 0},
    {"Patch", EAttributeText::ePatch, 0},
    {"Light", EAttributeText::eLight, 0},
    {"Camera", EAttributeText::eCamera, 0},
    {"CameraSwitcher", EAttributeText::eCameraSwitcher, 0},
    {"Optical", EAttributeText::eOptical, 0},
};

// The text must not be null, since it goes straight to strcmp. A null result means an unknown
// type, which ReadNodeAttribute reports as false.
const AttributeText* FindAttributeText(const char* text)
{
    for (const AttributeText& row : kAttributeTexts)
        if (std::strcmp(row.mText, text) == 0) return &row;
    return nullptr;
}

// Three doubles of a field into the colour, when the field is present.
bool ReadColorField(IVyxObject* file, const char* name, ZVyxColor& color)
{
    // The result tells whether the colour was replaced. A field with fewer than three numbers
    // leaves the caller's colour untouched, because the values go into a local array first; a full
    // one sets alpha to 1.
    if (!file->FieldReadBegin(name)) return false;
    double rgb[3] = {color.mRed, color.mGreen, color.mBlue};
    const int read = file->FieldReadDoubles(rgb, 3);
    // Closed before the count is tested, so a short field does not stay open.
    file->FieldReadEnd();
    if (read < 3) return false;
    color = ZVyxColor(rgb[0], rgb[1], rgb[2], 1.0);
    return true;
}

// Opens the "Properties" block of an older record; false when it is missing or has no block.
bool OpenPropertiesBlock(IVyxObject* file)
{
    // On true both the field and its block are open and the caller must call ClosePropertiesBlock;
    // on false neither is, and it must not.
    if (!file->FieldReadBegin("Properties")) return false;
    if (file->FieldReadBlockBegin()) return true;
    file->FieldReadEnd();
    return false;
}

void ClosePropertiesBlock(IVyxObject* file)
{
    // The block lies inside the field, so it is closed first.
    file->FieldReadBlockEnd();
    file->FieldReadEnd();
}
} // namespace

// Returns false only for a type text the table lacks. True does not promise an attribute: geometry
// may be switched off, or the manager may have made no object.
bool ZVyxReaderVyx6::ReadNodeAttribute(ZVyxNode* node, const char* typeName)
{
    // A null name counts as an empty one, so the tests below and the table lookup have a string to
    // work on.
    const char* type = typeName ? typeName : "";
    // The switcher's record names no type; its node's name tells it from a mesh.
    if (type[0] == '\0' && !mFile->FieldGetInstanceCount("Type") &&
        std::strcmp(node->GetName(), "Model::Camera Switcher") == 0)
        type = "CameraSwitcher";
    else if (type[0] == '\0')
        type = "Mesh";
    else
        type = mFile->FieldReadNamedS("Type", type);
    // A "Type" field in the record overrides a non-empty typeName: "Camera" with a field saying
    // "Light" makes a light.
    const AttributeText* row = FindAttributeText(type);
    if (!row) return false;

    // Without options, geometry is read. The flag governs meshes, NURBS and patches only.
    const bool geometry = !mOptions || mOptions->GetOption(ZStreamOptionsVyx::eGeometry);
    // Carries the kinds that are attached after the switch. Markers, lights and camera switchers
    // are attached before their fields are read and return directly.
    ZVyxNodeAttribute* attribute = nullptr;
    switch (row->mKind)
    {
    case EAttributeText::eNull:
        if (ZVyxNull* null = mManager->CreateNull())
        {
            ReadNull(null);
            attribute = null;
        }
        break;
    case EAttributeText::eMarker:
        if (ZVyxMarker* marker = mManager->CreateMarker())
        {
            // The type must be set before ReadMarker, which reads the reach values only for an IK
            // effector.
            marker->SetType(static_cast<ZVyxMarker::EMarkerType>(row->mSubType));
            node->SetNodeAttribute(marker);
            ReadMarker(marker);
        }
        return true;
    case EAttributeText::eSkeleton:
        if (ZVyxSkeleton* skeleton = mManager->CreateSkeleton())
        {
            // ReadSkeleton chooses its fields by this type, so it has to be set first.
            skeleton->SetSkeletonType(row->mSubType);
            ReadSkeleton(skeleton);
            attribute = skeleton;
        }
        break;
    case EAttributeText::eMesh:
        // Geometry left out of the read leaves the node without attribute.
        if (!geometry) return true;
        if (ZVyxMesh* mesh = mManager->CreateMesh())
        {
            ReadMesh(mesh);
            attribute = mesh;
        }
        break;
    case EAttributeText::eNurb:
    case EAttributeText::ePatch:
        if (!geometry) return true;
        if (row->mKind == EAttributeText::eNurb)
        {
            ZVyxNurb* nurb = mManager->CreateNurb();
            if (nurb) ReadNurb(nurb); // a problem is in the file's status; the NURBS keeps what was read
            attribute = nurb;
        }
        else if (ZVyxPatch* patch = mManager->CreatePatch())
        {
            ReadPatch(patch);
            attribute = patch;
        }
        break;
    case EAttributeText::eLight:
        if (auto* light = static_cast<ZVyxLight*>(ZVyxNode::CreateLightOf(mManager)))
        {
            node->SetNodeAttribute(light);
            ReadLight(light);
        }
        return true;
    case EAttributeText::eCamera:
        if (auto* camera = static_cast<ZVyxCamera*>(ZVyxNode::CreateCameraOf(mManager)))
        {
            ReadCamera(camera);
            attribute = camera;
        }
        break;
    case EAttributeText::eCameraSwitcher:
        if (ZVyxCameraSwitcher* switcher = mManager->CreateCameraSwitcher())
        {
            node->SetNodeAttribute(switcher);
            ReadCameraSwitcher(switcher);
        }
        return true;
    case EAttributeText::eOptical:
        // An optical reference has no fields of its own read here.
        attribute = mManager->CreateOpticalReference();
        break;
    }
    if (attribute) node->SetNodeAttribute(attribute);
    return true;
}

// With no "Properties" block, or no "Size" in it, the null keeps the size it has.
void ZVyxReaderVyx6::ReadNull(ZVyxNull* null)
{
    if (!OpenPropertiesBlock(mFile)) return;
    null->SetSize(mFile->FieldReadNamedD("Size", null->GetSize()));
    ClosePropertiesBlock(mFile);
}

void ZVyxReaderVyx6::ReadSkeleton(ZVyxSkeleton* skeleton)
{
    const int type = skeleton->GetSkeletonType();
    // 3 is the subtype the table gives "Effector"; length, size and colour are not read for it.
    if (type == 3) return;
    // The limb length stands beside the properties block, not in it, so it is read before the
    // block is opened.
    if (type == ZVyxSkeleton::eLIMB && mFile->FieldGetInstanceCount("LimbLength"))
        skeleton->SetLimbLength(mFile->FieldReadNamedD("LimbLength", skeleton->GetLimbLength()));
    // Three cases: an open block supplies size and colour; a limb node with no "Properties" at all
    // may take the older outer "Size", where 0.33 becomes 33; a "Properties" field without a block
    // changes neither.
    if (OpenPropertiesBlock(mFile))
    {
        skeleton->SetSize(mFile->FieldReadNamedD("Size", skeleton->GetSize()));
        ZVyxColor color = skeleton->GetLimbNodeColor();
        // A root keeps no colour: its setter refuses one.
        if (type != ZVyxSkeleton::eROOT && ReadColorField(mFile, "Color", color)) skeleton->SetLimbNodeColor(color);
        ClosePropertiesBlock(mFile);
    }
    else if (type == ZVyxSkeleton::eLIMB_NODE && !mFile->FieldGetInstanceCount("Properties") &&
             mFile->FieldGetInstanceCount("Size"))
        // Older limb nodes kept their size in hundredths, outside any block.
        skeleton->SetSize(mFile->FieldReadNamedD("Size", 0.0) * 100.0);
}

void ZVyxReaderVyx6::ReadMarker(ZVyxMarker* marker)
{
    ZVyxColor color = marker->GetColor();
    // Neither layout below supplies an alpha, and the channel reader changes only red, green and
    // blue, so opacity is settled here.
    color.mAlpha = 1.0;
    if (mFile->FieldGetInstanceCount("Properties"))
    {
        if (OpenPropertiesBlock(mFile))
        {
            marker->SetLook(static_cast<ZVyxMarker::ELook>(mFile->FieldReadNamedI("Look", marker->GetLook())));
            marker->SetSize(mFile->FieldReadNamedD("Size", marker->GetSize()));
            // The result can be ignored: if the field is missing or short, color still holds the
            // marker's own colour, which is set again below.
            ReadColorField(mFile, "Color", color);
            // A missing pivot leaves the marker's own in place, while a short one gets 0 for the
            // numbers it lacks.
            if (mFile->FieldReadBegin("IKPivot"))
            {
                double pivot[3] = {0.0, 0.0, 0.0};
                mFile->FieldReadDoubles(pivot, 3);
                mFile->FieldReadEnd();
                marker->SetIKPivot(ZgeTVector(pivot[0], pivot[1], pivot[2], 0.0));
            }
            marker->SetShowLabel(mFile->FieldReadNamedI("ShowLabel", marker->GetShowLabel() ? 1 : 0) != 0);
            ClosePropertiesBlock(mFile);
        }
    }
    else
    {
        // Older files keep the colour as the defaults of a "Color" channel's three children.
        ReadMarkerColorChannel(color);
        // The default-take channels are read later from the same block: all of them.
        mFile->FieldReadResetPosition();
    }
    marker->SetColor(color);
    // The reach fields are looked up in the record itself, after the properties block is closed.
    // If absent they are 0, and that 0 replaces the marker's defaults.
    if (marker->GetType() == ZVyxMarker::eIKEffector)
    {
        const double translation = mFile->FieldReadNamedD("IKReachTranslation", 0.0);
        const double rotation = mFile->FieldReadNamedD("IKReachRotation", 0.0);
        marker->SetDefaultIKReachTranslation(translation);
        marker->SetDefaultIKReachRotation(rotation);
        // The reach values as animatable properties of the marker, where it has none yet. A new
        // property holds the value read: the default take's channels are bound to the properties
        // later, and a 0 there would replace the reach.
        const struct
        {
            const char* mName;
            double mValue;
        } reaches[] = {{"IK Reach Translation", translation}, {"IK Reach Rotation", rotation}};
        // A property that already exists keeps its value; only newly created ones receive the
        // reach.
        for (const auto& reach : reaches)
            if (!marker->GetPropertyObject()->FindProperty(reach.mName))
                if (ZProperty* property = CreateAnimatedProperty(marker->GetPropertyObject(), reach.mName, reach.mName))
                    property->SetValueAsDouble(reach.mValue);
    }
}

// Goes through the "Channel" fields of the current level up to the first one named "Color". A
// component without a child channel or a "Default" keeps the value passed in: with X at 1, Y at
// 0.5 and no Z, blue is unchanged. The read position is left moved on, so the caller resets it.
void ZVyxReaderVyx6::ReadMarkerColorChannel(ZVyxColor& color)
{
    while (mFile->FieldReadBegin("Channel"))
    {
        const bool isColor = std::strcmp(mFile->FieldReadS(), "Color") == 0;
        // The name is tested first, so that the block of another channel is never opened.
        if (isColor && mFile->FieldReadBlockBegin())
        {
            static const char* const kAxes[] = {"X", "Y", "Z"};
            double* components[] = {&color.mRed, &color.mGreen, &color.mBlue};
            while (mFile->FieldReadBegin("Channel"))
            {
                const char* axis = mFile->FieldReadS();
                for (int k = 0; k < 3; ++k)
                {
                    // Passes over a child whose name is not this axis, or which has no block; the
                    // block is closed below only where it was opened here.
                    if (std::strcmp(axis, kAxes[k]) != 0 || !mFile->FieldReadBlockBegin()) continue;
                    *components[k] = mFile->FieldReadNamedD("Default", *components[k]);
                    mFile->FieldReadBlockEnd();
                }
                mFile->FieldReadEnd();
            }
            mFile->FieldReadBlockEnd();
        }
        mFile->FieldReadEnd();
        // Stops at the first "Color" channel even if it had no block, but only after its field is
        // closed.
        if (isColor) return;
    }
}

void ZVyxReaderVyx6::ReadLight(ZVyxLight* light)
{
    // Colour, intensity, cone angle and fog are taken only above 201: 202 reads them, while 201 or
    // a missing version, read as 0, leaves the light's own values. Once the branch is taken, an
    // absent intensity, cone angle or fog becomes 0.
    if (mFile->FieldReadNamedI("LightTypeVersion", 0) > 201)
    {
        ZVyxColor color;
        light->GetDefaultColor(color);
        if (ReadColorField(mFile, "Color", color)) light->SetDefaultColor(color);
        light->SetDefaultIntensity(mFile->FieldReadNamedD("Intensity", 0.0));
        light->SetDefaultConeAngle(mFile->FieldReadNamedD("ConeAngle", 0.0));
        light->SetDefaultFog(mFile->FieldReadNamedD("Fog", 0.0));
    }
    light->SetLightType(mFile->FieldReadNamedI("LightType", 0));
    // A record that says nothing about casting gives a light that casts.
    light->SetCastLightOnObject(mFile->FieldReadNamedI("CastLight", 1) != 0);
}

void ZVyxReaderVyx6::ReadCameraSwitcher(ZVyxCameraSwitcher* switcher)
{
    switcher->SetDefaultCameraIndex(mFile->FieldReadNamedI("CameraId", 0));
    // Cleared before the early return, so the file's list replaces the old names, and a record
    // without "CameraIndexName" leaves the list empty.
    switcher->ClearCameraNames();
    if (!mFile->FieldReadBegin("CameraIndexName")) return;
    // The count is taken once, before the first name is read; names are added in file order, and a
    // count of 0 adds none.
    for (int i = mFile->FieldReadGetCount(); i > 0; --i)
        switcher->AddCameraName(mFile->FieldReadS());
    mFile->FieldReadEnd();
}
} // namespace vyxplugins_200602

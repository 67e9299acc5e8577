// Model records of the VYX 6 writer: one "Model" block per node, its relation record, and the
// small node attributes written inside the record.
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/object/ZProperty.h"
#include "sdk/scene/ZVyxCameraSwitcher.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxSkeleton.h"

#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

// The node passed in gets no record here; only the nodes below it do. Progress is reported once
// before the first record and again after each one.
void ZVyxWriterVyx6::WriteModels(ZVyxNode* node)
{
    auto progress = [this] {
        // The counter is read before it advances. Counting from 0 with a total of 4, the first
        // call reports 0 percent, the one after the first record 25, and the one after the fourth
        // 100. It is a member, so the count carries on over several calls of WriteModels.
        const int written = mModelsWritten++;
        // A total of zero would divide by zero, so nothing is reported then, though the counter
        // still moves.
        if (mModelsTotal > 0)
            ReportProgress(0, nullptr, nullptr, float(written) * 100.0f / float(mModelsTotal));
    };
    progress();
    // Without recursion: a hierarchy a host built may be deeper than the call stack allows.
    ForEachNodeBelow(node, [&](ZVyxNode* child) {
        WriteModel(child);
        progress();
    });
}

// WriteModelHeader leaves the "Model" field and its block open and WriteModelBody fills them. The
// two ends here close them in reverse order, so a caller using the header alone has to close both.
void ZVyxWriterVyx6::WriteModel(ZVyxNode* node)
{
    WriteModelHeader(node);
    WriteModelBody(node);
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
}

void ZVyxWriterVyx6::WriteModelHeader(ZVyxNode* node)
{
    mFile->FieldWriteBegin("Model");
    mFile->FieldWriteS(node->GetName());
    mFile->FieldWriteS(node->GetTypeName());
    mFile->FieldWriteBlockBegin();
}

void ZVyxWriterVyx6::WriteModelBody(ZVyxNode* node)
{
    mFile->FieldWriteNamedI("Version", 232);
    WriteModelProperties(node);
    WriteMultiLayerAndTake(node);
    WriteVisibilityAndShading(node);
    WriteCulling(node);
    // The target rotations the reader takes back, written (as by the VYX 5 writer) only when
    // they are not zero, so a node without them keeps its record as it was.
    const ZgeTVector zero(0.0, 0.0, 0.0, 0.0);
    const ZgeTVector post = node->GetPostTargetRotation();
    if (ZVyxWriterVyx::RotationsDiffer(post, zero, 1e-6)) mFile->FieldWriteNamed3D("PostTargetRotation", post.mData);
    const ZgeTVector up = node->GetUpTargetRotation();
    if (ZVyxWriterVyx::RotationsDiffer(up, zero, 1e-6)) mFile->FieldWriteNamed3D("UpTargetRotation", up.mData);
    WriteNodeAttribute(node);
}

namespace
{
// The values of a node's plain properties (numbers, flags, vectors) as they were before the
// write refreshed them from the pivots and limits; put back afterwards, so the caller's scene
// comes out of an export as it went in.
class KeptPropertyValues
{
public:
    // Has to run before the values are refreshed, since it reads each one as it stands. Null
    // entries and types without a plain size are passed over, and so are not put back either.
    explicit KeptPropertyValues(const ZDynamicArrayTemplate<ZProperty*>& properties)
    {
        for (ZProperty* property : properties)
        {
            const int size = property ? PlainSize(property->GetPropertyType()) : 0;
            if (size == 0) continue;
            Kept kept{property, size, {}};
            property->Get(kept.mBytes, 0, ZTime());
            mKept.Add(kept);
        }
    }
    // Reads each value again and sets only those that changed, so untouched properties see no Set
    // call. The comparison is by bytes over the value's own size: a 0.0 that became -0.0 counts as
    // changed.
    ~KeptPropertyValues()
    {
        for (Kept& kept : mKept)
        {
            alignas(16) unsigned char now[sizeof kept.mBytes] = {};
            kept.mProperty->Get(now, 0, ZTime());
            if (std::memcmp(now, kept.mBytes, size_t(kept.mSize)) != 0) kept.mProperty->Set(kept.mBytes, 0, ZTime());
        }
    }
    // A copy would put the same values back a second time, at the end of its own life.
    KeptPropertyValues(const KeptPropertyValues&) = delete;
    KeptPropertyValues& operator=(const KeptPropertyValues&) = delete;

private:
    struct Kept
    {
        ZProperty* mProperty;
        int mSize;
        // Sized for the vector, the largest kind PlainSize admits. A new kind with a bigger value
        // needs a bigger buffer here, or Get would write past it.
        alignas(16) unsigned char mBytes[sizeof(ZgeTVector)];
    };
    // Bytes of a value that can be kept and compared raw; 0 marks a type that is not kept.
    static int PlainSize(int type)
    {
        switch (type)
        {
        case ePropertyTypeInt:
        case ePropertyTypeEnum: return int(sizeof(int));
        case ePropertyTypeBool: return int(sizeof(bool));
        case ePropertyTypeDouble: return int(sizeof(double));
        case ePropertyTypeVector3D: return int(sizeof(ZgeTVector));
        default: return 0;
        }
    }
    ZDynamicArrayTemplate<Kept> mKept{64};
};
} // namespace

// Writes the properties by one of two routes: from plain values while the bound property objects
// are deferred, otherwise from the full property list. Both refresh the values from pivots and
// limits first and leave the node with its earlier ones.
void ZVyxWriterVyx6::WriteModelProperties(ZVyxNode* node)
{
    ZVyxNodeProperties* bound = node->GetProperties();
    if (bound && bound->AreBoundPropertiesDeferred() && !mFile->UsesLegacyProperties())
    {
        // Nobody asked for the bound property objects: their lines come straight from the values,
        // refreshed from the pivots and limits for the write only.
        const ZVyxNodeProperties::BoundValues kept = bound->GetBoundValues();
        node->UpdatePropertiesFromPivotsAndLimits();
        // The array is fixed at kSavedBoundCount and filled without a bounds check, so the visit
        // below must not yield more lines than that constant.
        IVyxObject::PlainProperty lines[ZVyxNodeProperties::kSavedBoundCount];
        int count = 0;
        bound->ForEachSavedBoundValue([&](const char* name, int type, const double* values) {
            IVyxObject::PlainProperty& line = lines[count++];
            line = IVyxObject::PlainProperty{name, type, {0.0, 0.0, 0.0, 0.0}};
            // Null values leave the line at zeros. Three components at most are copied, and the
            // fourth stays 0.0.
            for (int i = 0; values && i < 3; ++i) line.mValues[i] = values[i];
        });
        // The numbers already sit in lines, so the node can have its old values back before
        // anything is written.
        bound->SetBoundValues(kept);
        // The references may be made alone (a target set): their lines are among the values'.
        ZDynamicArrayTemplate<ZProperty*> made(16), properties(16);
        node->GetMadePropertyList(made);
        // Writing the references from this list too would put the same property in the record
        // twice.
        for (ZProperty* property : made)
            if (!bound->IsReference(property)) properties.Add(property);
        mFile->WriteProperties(lines, count, properties);
        return;
    }
    ZDynamicArrayTemplate<ZProperty*> properties(64);
    node->GetPropertyList(properties);
    // The order matters: values are kept, then refreshed, then written. The destructor puts the
    // old ones back when the function returns, after WriteProperties has read the refreshed ones.
    const KeptPropertyValues kept(properties);
    node->UpdatePropertiesFromPivotsAndLimits();
    mFile->WriteProperties(properties);
}

void ZVyxWriterVyx6::WriteMultiLayerAndTake(ZVyxNode* node)
{
    mFile->FieldWriteNamedI("MultiLayer", node->GetMultiLayer() ? 1 : 0);
    mFile->FieldWriteNamedI("MultiTake", node->GetMultiTake());
}

// A visible node gets no "Hidden" field, and a shading mode outside 1 to 5 gets no "Shading"
// field. Mode 3, for example, takes index 2 and writes 'Y'.
void ZVyxWriterVyx6::WriteVisibilityAndShading(ZVyxNode* node)
{
    if (!node->GetVisibility()) mFile->FieldWriteNamedS("Hidden", "True");
    static const char kLetters[] = {'W', 'F', 'Y', 'T', 'U'};
    const int mode = node->GetShadingMode();
    if (mode >= 1 && mode <= 5) mFile->FieldWriteNamedC("Shading", kLetters[mode - 1]);
}

// The field is written for every mode; values other than 1 and 2 give "CullingOff".
void ZVyxWriterVyx6::WriteCulling(ZVyxNode* node)
{
    const int mode = node->mCullingMode;
    mFile->FieldWriteNamedS("Culling", mode == 1 ? "CullingOnCCW" : mode == 2 ? "CullingOnCW" : "CullingOff");
}

// Unlike WriteModels, this includes the node itself, ahead of those below it. Each record holds
// just the name and type name with an empty block.
void ZVyxWriterVyx6::WriteModelRelations(ZVyxNode* node)
{
    if (!node) return;
    auto write = [this](ZVyxNode* model) {
        mFile->FieldWriteBegin("Model");
        mFile->FieldWriteS(model->GetName());
        mFile->FieldWriteS(model->GetTypeName());
        mFile->FieldWriteBlockBegin();
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    };
    write(node);
    ForEachNodeBelow(node, write);
}

// An empty list still writes the field, with no values in it.
void ZVyxWriterVyx6::WriteTypeFlags(const ZStringList& flags)
{
    mFile->FieldWriteBegin("TypeFlags");
    for (int i = 0; i < flags.GetCount(); ++i)
        mFile->FieldWriteS(*flags.GetStringAt(i));
    mFile->FieldWriteEnd();
}

// Chooses the last part of the model record by attribute kind. With the geometry option off,
// meshes, NURBS, patches and camera switchers are written as "Null" models, while cameras and
// lights are written regardless.
void ZVyxWriterVyx6::WriteNodeAttribute(ZVyxNode* node)
{
    ZVyxNodeAttribute* attribute = node->GetNodeAttribute();
    const bool geometry = Option(ZStreamOptionsVyx::eGeometry);
    if (!attribute)
    {
        mFile->FieldWriteNamedS("TypeFlags", "Null");
        return;
    }
    switch (attribute->GetAttributeType())
    {
    case ZVyxNodeAttribute::eNULL:
        WriteTypeFlags(attribute->GetTypeFlags());
        break;
    case ZVyxNodeAttribute::eMARKER:
        // Marker and skeleton flags come from the node, whereas the null attribute above supplies
        // its own.
        WriteTypeFlags(node->GetTypeFlags());
        break;
    case ZVyxNodeAttribute::eSKELETON:
    {
        const int type = static_cast<ZVyxSkeleton*>(attribute)->GetSkeletonType();
        // A skeleton type outside 0 to 3 leaves the record without "TypeFlags".
        if (type >= 0 && type <= 3) WriteTypeFlags(node->GetTypeFlags());
        break;
    }
    case ZVyxNodeAttribute::eMESH:
        if (geometry)
            WriteMesh(node, static_cast<ZVyxMesh*>(attribute));
        else
            mFile->FieldWriteNamedS("TypeFlags", "Null");
        break;
    case ZVyxNodeAttribute::eNURB:
    case ZVyxNodeAttribute::ePATCH:
        if (!geometry)
            mFile->FieldWriteNamedS("TypeFlags", "Null");
        else if (attribute->GetAttributeType() == ZVyxNodeAttribute::eNURB)
            WriteNurb(node);
        else
            WritePatch(node);
        break;
    case ZVyxNodeAttribute::eCAMERA:
        WriteCamera(node);
        break;
    case ZVyxNodeAttribute::eCAMERA_SWITCHER:
        if (geometry)
            WriteCameraSwitcher(node);
        else
            mFile->FieldWriteNamedS("TypeFlags", "Null");
        break;
    case ZVyxNodeAttribute::eLIGHT:
        WriteLight();
        break;
    default: // optical references and unknown kinds carry nothing of their own
        if (!geometry) mFile->FieldWriteNamedS("TypeFlags", "Null");
        break;
    }
}

// Without a switcher the record keeps its shape: "CameraId" is 0 and "CameraIndexName" is an empty
// field.
void ZVyxWriterVyx6::WriteCameraSwitcher(ZVyxNode* node)
{
    ZVyxCameraSwitcher* switcher = node->GetCameraSwitcher();
    mFile->FieldWriteNamedI("Version", 101);
    mFile->FieldWriteNamedS("Name", "Model::Camera Switcher");
    mFile->FieldWriteNamedI("CameraId", switcher ? switcher->GetDefaultCameraIndex() : 0);
    mFile->FieldWriteNamedI("CameraName", 100);
    mFile->FieldWriteBegin("CameraIndexName");
    for (int i = 0; switcher && i < switcher->GetCameraNameCount(); ++i)
        mFile->FieldWriteS(switcher->GetCameraName(i));
    mFile->FieldWriteEnd();
}

// Takes no node because these two fields are the same for every light; whatever differs between
// lights has to reach the record through its properties.
void ZVyxWriterVyx6::WriteLight()
{
    mFile->FieldWriteNamedS("TypeFlags", "Light");
    mFile->FieldWriteNamedI("GeometryVersion", 124);
}
} // namespace vyxplugins_200602

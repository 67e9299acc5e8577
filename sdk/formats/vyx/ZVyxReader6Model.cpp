// Model records of the VYX 6 reader: the node's own settings, its attribute and properties.
#include "sdk/fcurve/ZFCurveNode.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxCameraSwitcher.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeProperties.h"
#include "sdk/scene/ZVyxNull.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTakeNode.h"

#include <cstring>
#include <strings.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;
using vyxplugins_200602_ZFCurve::ZFCurveNode;

bool ZVyxReaderVyx6::ReadModel(ZVyxNode* node, const char* typeName)
{
    // A record of an older writer: the inherit-type fix after the read looks for this mark.
    node->SetOlderVersion(mFile->FieldReadNamedI("Version", 100) < 232);
    ReadVisibilityAndShading(node);
    ReadCulling(node);
    ReadTargetRotations(node);
    ReadNodeAttribute(node, typeName);
    ReadModelProperties(node);
    node->SetMultiLayer(mFile->FieldReadNamedI("MultiLayer", 1) != 0);
    node->SetMultiTake(mFile->FieldReadNamedI("MultiTake", 0));
    ReadDefaultTakeChannels(node);
    return true;
}

void ZVyxReaderVyx6::ReadVisibilityAndShading(ZVyxNode* node)
{
    node->SetVisibility(true);
    if (strcasecmp(mFile->FieldReadNamedS("Hidden", ""), "True") == 0) node->SetVisibility(false);
    node->SetShadingMode(0);
    static const char kLetters[] = "WFYTU";
    char letter = mFile->FieldReadNamedC("Shading", 0);
    const char* at = letter ? std::strchr(kLetters, letter) : nullptr;
    if (at) node->SetShadingMode(int(at - kLetters) + 1);
}

void ZVyxReaderVyx6::ReadCulling(ZVyxNode* node)
{
    const char* text = mFile->FieldReadNamedS("Culling", "");
    int mode = std::strcmp(text, "CullingOnCCW") == 0 ? 1 : (std::strcmp(text, "CullingOnCW") == 0 ? 2 : 0);
    node->mCullingMode = mode;
}

void ZVyxReaderVyx6::ReadTargetRotations(ZVyxNode* node)
{
    static const double kZero[3] = {0.0, 0.0, 0.0};
    double v[3];
    mFile->FieldReadNamedDn("PostTargetRotation", v, kZero, 3);
    node->SetPostTargetRotation(ZgeTVector(v[0], v[1], v[2], 0.0));
    mFile->FieldReadNamedDn("UpTargetRotation", v, kZero, 3);
    node->SetUpTargetRotation(ZgeTVector(v[0], v[1], v[2], 0.0));
}

namespace
{
// The node's bound properties as values: a file's lines of them make no property objects.
class NodeBoundValues final : public IVyxObject::PlainPropertyTarget
{
public:
    explicit NodeBoundValues(ZVyxNodeProperties& properties) : mProperties(properties) {}
    int Find(const char* name, int guess) override { return ZVyxNodeProperties::FindBound(name, guess); }
    bool TakesValues() override { return mProperties.TakesBoundValues(); }
    void Get(int index, double* values) override { mProperties.GetBoundAsDoubles(index, values); }
    void Set(int index, const double* values, bool single) override
    {
        mProperties.SetBoundFromDoubles(index, values, single);
    }
    ZProperty* Made(int index) override { return mProperties.GetBoundObject(index); }

private:
    ZVyxNodeProperties& mProperties;
};
} // namespace

void ZVyxReaderVyx6::ReadModelProperties(ZVyxNode* node)
{
    ZDynamicArrayTemplate<ZProperty*> properties(16);
    ZVyxNodeProperties* own = node->GetProperties();
    if (own && own->TakesBoundValues() && !mFile->UsesLegacyProperties())
    {
        node->GetMadePropertyList(properties);
        NodeBoundValues bound(*own);
        mFile->ReadProperties(properties, node->GetPropertyHandler(), &bound);
    }
    else
    {
        node->GetPropertyList(properties);
        mFile->ReadProperties(properties, node->GetPropertyHandler());
    }
    // User properties read from the file get their handles, as on every other object. While the
    // bound properties are not made no property arrived (one arriving makes them, and the
    // handles): the handles stay to be made when asked for, as they would be made now.
    if (!own || !own->AreBoundPropertiesDeferred()) node->CreatePropertyHandles();
    // Evaluation reads the default take's curves and pivot set 0, not the properties. A default
    // take still to be made from values the properties hold yet gets nothing from them.
    if (!node->IsDefaultTakeAsBuilt()) node->UpdateDefaultTakeChannels();
    node->UpdatePivotsAndLimitsFromProperties();
    int inherit = 0;
    node->GetTransformInheritType(inherit);
    node->SetTransformInheritType(inherit);
}

void ZVyxReaderVyx6::ReadDefaultTakeChannels(ZVyxNode* node)
{
    // A record without channels leaves the default take as it is, made or not.
    if (mFile->FieldGetInstanceCount("Channel") == 0) return;
    ZVyxTakeNode* take = node->GetDefaultTakeNode();
    ZFCurveNode* tree = take ? take->GetCurveNode() : nullptr;
    if (!tree) return;
    while (ZFCurveNode::ReadChannel(*mFile, tree, false, true, false))
    {
    }
}
} // namespace vyxplugins_200602

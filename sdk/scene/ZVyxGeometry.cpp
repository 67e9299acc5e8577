/*
 * Manages the links, shapes and pivot of a geometry, and keeps one animation channel per shape in
 * each take of its node. mShapes and mShapeNames are parallel, and a channel is found by the
 * shape's name, so names and channels have to change together. Shapes may be added before there is
 * a node: ConnectToNode and TakeNodeAdded create the properties and channels later. For writing,
 * RenameShapesForWriting puts file names in place and saves the old ones, RestoreShapeNames puts
 * those back, and ClearSavedShapeNames ends the cycle. ConvertShapeChannels moves channels that
 * carry file names onto the shapes' own channels.
 */
#include "sdk/scene/ZVyxGeometry.h"

#include "sdk/object/ZVyxPropertyHandler.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxShape.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The texts are looked up by error code, so their order has to follow the enumeration.
const char* const kGeometryErrors[ZVyxGeometry::eErrorCount] = {
    "Parameter out of range.", "Parameter is NULL.",        "Material not found.",       "Material already added.",
    "Texture not found.",      "Texture already added.",    "Shape already added.",      "Shape name is invalid.",
    "Shape name is already used.", "No shape curve found.", "Geometry is shared by several nodes."};

// GetShapeChannelColor wraps its index with a literal 20, so the number of rows and that literal
// have to change together.
const float kShapeChannelColors[20][3] = {
    {1.0f, 0.0f, 0.0f},   {0.0f, 1.0f, 0.0f},    {0.0f, 0.0f, 1.0f},   {1.0f, 1.0f, 0.0f},   {0.0f, 1.0f, 1.0f},
    {1.0f, 0.0f, 1.0f},   {0.47f, 0.0f, 0.0f},   {0.3f, 0.61f, 0.0f},  {0.51f, 0.75f, 1.0f}, {1.0f, 0.49f, 0.0f},
    {0.57f, 0.0f, 1.0f},  {1.0f, 0.78f, 1.0f},   {0.0f, 0.35f, 0.0f},  {1.0f, 0.98f, 0.61f}, {0.65f, 0.49f, 0.31f},
    {0.8f, 0.8f, 0.8f},   {0.78f, 1.0f, 0.61f},  {1.0f, 0.86f, 0.73f}, {0.37f, 0.0f, 0.37f}, {0.65f, 0.65f, 0.0f}};

const char kShapeSuffix[] = " (Shape)";

// The point as a row vector through the matrix: p' = p . M, with or without its translation row.
ZgeTVector TransformRow(const ZgeTVector& p, const ZgeAffineMatrix& m, bool translate)
{
    // The result is a separate vector because each component needs all three original coordinates.
    // With an identity rotation and translation row (10, 0, 0), the point (1, 2, 3) becomes (11,
    // 2, 3), or stays (1, 2, 3) when translate is false.
    ZgeTVector r(p);
    for (int c = 0; c < 3; ++c)
        r[c] = p[0] * m.Get(0, c) + p[1] * m.Get(1, c) + p[2] * m.Get(2, c) + (translate ? m.Get(3, c) : 0.0);
    return r;
}

void TransformPoints(ZgeTVector* points, int count, const ZgeAffineMatrix& m)
{
    for (int i = 0; i < count; ++i) points[i] = TransformRow(points[i], m, true);
}

ZString* NewName(const char* text)
{
    return new ZString(text ? text : "");
}

void DeleteNames(ZDynamicArrayTemplate<ZString*>& names)
{
    ZDynamicArrayDeleteAll(names);
}
} // namespace

ZVyxGeometry::ZVyxGeometry(ZVyxSdkManager* manager)
    : ZVyxGeometryBase(manager), mError(kGeometryErrors, eErrorCount)
{
}

ZVyxGeometry::~ZVyxGeometry()
{
    ZVyxSdkManager* manager = GetSdkManager();
    // The arrays hold plain pointers, so links and shapes are destroyed through the manager that
    // creates them before the arrays are emptied.
    for (ZVyxLink* link : mLinks)
        if (manager) manager->DestroyLink(link);
    mLinks.Clear();
    for (ZVyxShape* shape : mShapes)
        if (manager) manager->DestroyShape(shape);
    mShapes.Clear();
    DestroyShapeNames();
    ClearSavedShapeNames();
}

void ZVyxGeometry::DestroyShapeNames()
{
    DeleteNames(mShapeNames);
}

// ---------------------------------------------------------------- node attribute operations

void ZVyxGeometry::TakeNodeAdded(ZVyxTakeNode* takeNode)
{
    ZVyxGeometryBase::TakeNodeAdded(takeNode);
    // The base call comes first; then each shape already present gets its channel in the new take.
    for (int i = 0; i < mShapes.GetCount(); ++i) CreateShapeChannel(takeNode, i);
}

void ZVyxGeometry::TakeNodeRemoved(ZVyxTakeNode* takeNode)
{
    // The reverse order of TakeNodeAdded: the shape channels go before the base class handles the
    // removal.
    for (int i = 0; i < mShapes.GetCount(); ++i) RemoveShapeChannel(takeNode, i);
    ZVyxGeometryBase::TakeNodeRemoved(takeNode);
}

void ZVyxGeometry::ConnectToNode(ZVyxNode* node)
{
    // CreateShapeProperty asks GetNode() for the property handler, so the base class has to
    // connect the node first. Shapes added while there was no node get their properties here.
    ZVyxGeometryBase::ConnectToNode(node);
    for (int i = 0; i < mShapes.GetCount(); ++i) CreateShapeProperty(mShapeNames[i]->Buffer());
    MoveToSceneRoot(node ? node->GetSceneRoot() : nullptr);
}

void ZVyxGeometry::DisconnectFromNode()
{
    // Geometry and shapes leave the scene root while the node is still connected; the base call
    // that ends the connection comes last.
    DetachFromSceneRoot();
    for (ZVyxShape* shape : mShapes) shape->DetachFromSceneRoot();
    ZVyxGeometryBase::DisconnectFromNode();
}

void ZVyxGeometry::MoveToSceneRoot(ZVyxSceneRoot* root)
{
    for (ZVyxShape* shape : mShapes) shape->SetSceneRoot(root);
    SetSceneRoot(root);
}

void ZVyxGeometry::ForgetSceneRoots()
{
    for (ZVyxShape* shape : mShapes) shape->ForgetSceneRoot();
    ForgetSceneRoot();
}

ZVyxGeometry* GetGeometryOf(ZVyxNodeAttribute* attribute)
{
    // The static_cast is valid just for the attribute types that are geometries, so the type is
    // tested first. A new geometry type has to be added to this test, or the scene root functions
    // below will pass it over.
    const int type = attribute ? attribute->GetAttributeType() : -1;
    return type == ZVyxNodeAttribute::eMESH || type == ZVyxNodeAttribute::eNURB || type == ZVyxNodeAttribute::ePATCH
               ? static_cast<ZVyxGeometry*>(attribute)
               : nullptr;
}

void SetSceneRootOfAttribute(ZVyxNodeAttribute* attribute, ZVyxSceneRoot* root)
{
    if (ZVyxGeometry* geometry = GetGeometryOf(attribute)) geometry->MoveToSceneRoot(root);
}

void ForgetSceneRootOfAttribute(ZVyxNodeAttribute* attribute)
{
    if (ZVyxGeometry* geometry = GetGeometryOf(attribute)) geometry->ForgetSceneRoots();
}

// ---------------------------------------------------------------- links

int ZVyxGeometry::AddLink(ZVyxLink* link)
{
    // A geometry used by several nodes takes no new links; the caller keeps the link when -1 is
    // returned.
    if (GetNodeCount() > 1)
    {
        mError.SetErrorCode(eSharedByNodes);
        return -1;
    }
    return mLinks.Add(link);
}

ZVyxLink* ZVyxGeometry::GetLink(int index)
{
    if (!mLinks.IsValidIndex(index))
    {
        mError.SetErrorCode(eParameterOutOfRange);
        return nullptr;
    }
    return mLinks[index];
}

ZVyxLink* ZVyxGeometry::RemoveLink(int index)
{
    if (!mLinks.IsValidIndex(index))
    {
        mError.SetErrorCode(eParameterOutOfRange);
        return nullptr;
    }
    // The link is handed to the caller and not destroyed, so the caller has to dispose of it.
    return mLinks.TakeAt(index);
}

void ZVyxGeometry::CopyLinks(const ZVyxGeometry& other)
{
    // Copying from itself would destroy the source links before they were read.
    if (&other == this) return;
    ZVyxSdkManager* manager = GetSdkManager();
    if (!manager) return;
    for (ZVyxLink* link : mLinks) manager->DestroyLink(link);
    mLinks.Clear();
    for (const ZVyxLink* source : other.mLinks)
    {
        ZVyxLink* link = manager->CreateLink();
        if (!link) continue;
        if (source) link->CopyFrom(*source);
        // A link the array does not take has no other owner, so it goes back to the manager at
        // once.
        if (mLinks.Add(link) < 0) manager->DestroyLink(link);
    }
}

// ---------------------------------------------------------------- shapes

bool ZVyxGeometry::CheckShapeIndex(int index)
{
    // Unlike a bare IsValidIndex, a failed check here also records the out of range error for the
    // caller.
    if (mShapes.IsValidIndex(index)) return true;
    mError.SetErrorCode(eParameterOutOfRange);
    return false;
}

// Adds the shape and its name as a pair and returns their common index. Null shapes, shared
// geometries, shapes already present and empty or used names are refused before anything changes.
// On -1 the geometry has not taken the shape, which is why CopyShapes destroys it in that case.
int ZVyxGeometry::AddShape(ZVyxShape* shape, const char* name)
{
    if (!shape)
    {
        mError.SetErrorCode(eParameterIsNull);
        return -1;
    }
    if (GetNodeCount() > 1)
    {
        mError.SetErrorCode(eSharedByNodes);
        return -1;
    }
    if (mShapes.Find(shape) >= 0)
    {
        mError.SetErrorCode(eShapeAlreadyAdded);
        return -1;
    }
    if (!name || !*name)
    {
        mError.SetErrorCode(eShapeNameInvalid);
        return -1;
    }
    for (const ZString* existing : mShapeNames)
        if (strcmp(existing->Buffer(), name) == 0)
        {
            mError.SetErrorCode(eShapeNameAlreadyUsed);
            return -1;
        }
    ZString* copy = NewName(name);
    const int index = copy ? mShapes.Add(shape) : -1;
    // If the name cannot be stored, the shape just added is taken out again, so that both arrays
    // keep the same length. Deleting a null copy is harmless.
    if (index < 0 || mShapeNames.Add(copy) < 0)
    {
        if (index >= 0) mShapes.RemoveLast();
        delete copy;
        return -1;
    }
    // A take created later gets its channel from TakeNodeAdded, but the takes that exist now have
    // to be served here. Without a node, ConnectToNode creates the property later.
    if (ZVyxNode* node = GetNode())
    {
        CreateShapeProperty(name);
        for (int t = 0; t < node->GetTakeNodeCount(); ++t) CreateShapeChannel(node->GetTakeNode(t), index);
    }
    shape->SetSceneRoot(GetSceneRoot());
    return index;
}

ZVyxShape* ZVyxGeometry::GetShape(int index)
{
    return CheckShapeIndex(index) ? mShapes[index] : nullptr;
}

const char* ZVyxGeometry::GetShapeName(int index)
{
    return CheckShapeIndex(index) ? mShapeNames[index]->Buffer() : nullptr;
}

// Removes the channels of all shapes from each take of the node. The channels are found through
// mShapeNames, so this has to run before the names are destroyed.
void ZVyxGeometry::RemoveChannelsKeepingOwner()
{
    ZVyxNode* node = GetNode();
    if (!node) return;
    for (int t = 0; t < node->GetTakeNodeCount(); ++t)
        for (int i = 0; i < mShapes.GetCount(); ++i) RemoveShapeChannel(node->GetTakeNode(t), i);
}

void ZVyxGeometry::ClearShapes()
{
    RemoveChannelsKeepingOwner();
    // The shapes are detached but not destroyed, unlike in CopyShapes, so a caller that still
    // needs them has to hold its own pointers.
    for (ZVyxShape* shape : mShapes) shape->DetachFromSceneRoot();
    mShapes.Clear();
    DestroyShapeNames();
}

void ZVyxGeometry::CopyShapes(const ZVyxGeometry& other)
{
    if (&other == this) return;
    ZVyxSdkManager* manager = GetSdkManager();
    if (!manager) return;
    // The channels go first, while the old names can still find them; after that the shapes and
    // names can be dropped.
    RemoveChannelsKeepingOwner();
    for (ZVyxShape* shape : mShapes)
    {
        shape->DetachFromSceneRoot();
        manager->DestroyShape(shape);
    }
    mShapes.Clear();
    DestroyShapeNames();
    for (int i = 0; i < other.mShapes.GetCount(); ++i)
    {
        ZVyxShape* shape = manager->CreateShape();
        if (!shape) continue;
        shape->Copy(*other.mShapes[i]);
        // AddShape builds the property and channels for each copy as for a new shape. It refuses
        // when several nodes share this geometry, and the copy is then destroyed.
        if (AddShape(shape, other.mShapeNames[i]->Buffer()) < 0) manager->DestroyShape(shape);
    }
}

const float* ZVyxGeometry::GetShapeChannelColor(int index)
{
    // The sign is dropped and the palette repeats: index 23 and index -23 both give row 3, the
    // same colour as index 3.
    return kShapeChannelColors[(index < 0 ? -index : index) % 20];
}

int ZVyxGeometry::FindShapeChannelIndex(const ZFCurveNode* root, const char* name)
{
    if (!root || !name) return -1;
    for (int i = 0; i < root->GetCount(); ++i)
    {
        const ZFCurveNode* child = root->Get(i);
        // Names are compared without regard to letter case. A channel of the same name but another
        // data type is passed over and the search goes on.
        if (!child || strcasecmp(child->GetName(), name) != 0) continue;
        const ZDataType* type = child->GetDataType();
        // Channels made by CreateShapeChannel have no data type, so an untyped match counts as
        // well as one typed "Shape".
        if (!type || strcmp(child->GetDataTypeName(), "Shape") == 0) return i;
    }
    return -1;
}

ZFCurveNode* ZVyxGeometry::GetShapeChannel(ZVyxTakeNode* takeNode, int index)
{
    if (!CheckShapeIndex(index)) return nullptr;
    if (!takeNode)
    {
        mError.SetErrorCode(eParameterIsNull);
        return nullptr;
    }
    const char* name = mShapeNames[index]->Buffer();
    ZFCurveNode* root = takeNode->GetCurveNode();
    if (!*name || !root) return nullptr;
    return root->Get(FindShapeChannelIndex(root, name));
}

ZFCurve* ZVyxGeometry::GetShapeChannelCurve(ZVyxTakeNode* takeNode, int index)
{
    ZFCurveNode* channel = GetShapeChannel(takeNode, index);
    ZFCurve* curve = channel ? channel->GetFCurve() : nullptr;
    // This replaces an error that GetShapeChannel may have set, so callers see the missing curve
    // as the last error.
    if (!curve) mError.SetErrorCode(eNoShapeCurveFound);
    return curve;
}

ZFCurve* ZVyxGeometry::FindDefaultShapeCurve(int index)
{
    ZVyxNode* node = GetNode();
    return node ? GetShapeChannelCurve(node->GetDefaultTakeNode(), index) : nullptr;
}

double ZVyxGeometry::GetDefaultShapeChannel(int index)
{
    // A missing node, channel or curve reads as 0, which cannot be told from a stored 0 by the
    // value alone.
    ZFCurve* curve = FindDefaultShapeCurve(index);
    return curve ? curve->GetValue() : 0.0;
}

void ZVyxGeometry::SetDefaultShapeChannel(int index, double value)
{
    if (ZFCurve* curve = FindDefaultShapeCurve(index)) curve->SetValue(static_cast<float>(value));
}

void ZVyxGeometry::CreateShapeProperty(const char* name)
{
    ZVyxNode* node = GetNode();
    ZObject* properties = node ? node->GetPropertyHandler() : nullptr;
    // An existing property of that name is kept with its value, so connecting again does not reset
    // it.
    if (!properties || !name || properties->FindProperty(name)) return;
    if (ZProperty* property = CreateAnimatedProperty(properties, name, "Shape")) property->SetValueAsDouble(0.0);
}

// Makes sure the take has a channel and a curve for the shape. It can be called repeatedly: an
// existing channel is reused with its curve, and just the colour is set again. False means a bad
// index, an empty name, no curve root, or a channel that could not be created or added.
bool ZVyxGeometry::CreateShapeChannel(ZVyxTakeNode* takeNode, int index)
{
    if (!CheckShapeIndex(index)) return false;
    const char* name = mShapeNames[index]->Buffer();
    ZFCurveNode* root = takeNode ? takeNode->GetCurveNode() : nullptr;
    if (!*name || !root) return false;
    ZFCurveNode* channel = root->Get(FindShapeChannelIndex(root, name));
    if (!channel)
    {
        channel = ZFCurveNode::Create(name, static_cast<ZDataType*>(nullptr));
        if (!channel) return false;
        if (root->Add(channel) < 0)
        {
            delete channel;
            return false;
        }
    }
    if (!channel->GetFCurve())
        if (ZFCurve* curve = ZFCurve::Create()) channel->SetFCurve(curve);
    if (ZFCurve* curve = channel->GetFCurve()) curve->SetColor(GetShapeChannelColor(index));
    return true;
}

bool ZVyxGeometry::RemoveShapeChannel(ZVyxTakeNode* takeNode, int index)
{
    // IsValidIndex is used instead of CheckShapeIndex, so a bad index returns false without
    // recording an error.
    if (!mShapes.IsValidIndex(index) || !takeNode || !takeNode->GetCurveNode()) return false;
    ZFCurveNode* root = takeNode->GetCurveNode();
    const int at = FindShapeChannelIndex(root, mShapeNames[index]->Buffer());
    if (at < 0) return false;
    root->Delete(at);
    return true;
}

// ---------------------------------------------------------------- pivot

void ZVyxGeometry::ApplyPivot()
{
    const int count = GetControlPointCount();
    TransformPoints(GetControlPoints(), count, mPivot);
    for (ZVyxShape* shape : mShapes)
    {
        // A shape with fewer points than the geometry is transformed as far as it goes.
        const int n = shape->GetControlPointCount() < count ? shape->GetControlPointCount() : count;
        TransformPoints(shape->GetControlPoints(), n, mPivot);
    }
    ZVyxLayerElementNormal* normals = GetFirstLayerNormals();
    if (!normals) return;
    const ZgeRotationMatrix rotation(mPivot.GetR());
    for (ZgeTVector& normal : normals->GetDirectArray()) normal = TransformRow(normal, rotation, false);
}

// ---------------------------------------------------------------- copy

void ZVyxGeometry::Copy(const ZVyxGeometry& other)
{
    if (&other == this) return;
    // The base data is copied before the links and shapes, which are deep copies made through this
    // geometry's own manager.
    ZVyxGeometryBase::Copy(other);
    CopyLinks(other);
    CopyShapes(other);
    mPivot = other.mPivot;
}

// ---------------------------------------------------------------- file naming

ZString ZVyxGeometry::GetShapeChannelName(const char* shapeName)
{
    if (!shapeName) return ZString("");
    size_t length = strlen(shapeName);
    // Trailing blanks are dropped before the suffix test, so "Smile (Shape)" followed by a line
    // break is still recognised. "Smile" with two spaces after it has length 5 here and becomes
    // "Smile (Shape)".
    while (length > 0 && (shapeName[length - 1] == ' ' || shapeName[length - 1] == '\t' ||
                          shapeName[length - 1] == '\r' || shapeName[length - 1] == '\n'))
        --length;
    ZString name(shapeName, static_cast<int>(length));
    const size_t suffix = sizeof(kShapeSuffix) - 1;
    // The length test keeps the pointer from going before the start of the buffer. "Smile (Shape)"
    // has 13 characters and the suffix 8, so the comparison starts at offset 5 and the name is
    // returned without a second suffix.
    if (length >= suffix && strcmp(name.Buffer() + length - suffix, kShapeSuffix) == 0) return name;
    name += kShapeSuffix;
    return name;
}

ZString ZVyxGeometry::GetNumberedShapeChannelName(int index)
{
    if (index < 0) return ZString("");
    char text[32];
    // Numbers start at 1 and have at least two digits: index 0 gives "Shape 01 (Shape)" and index
    // 99 gives "Shape 100 (Shape)".
    snprintf(text, sizeof text, "Shape %02d (Shape)", index + 1);
    return ZString(text);
}

ZString ZVyxGeometry::GetNumberedShapeName(int index)
{
    char text[32];
    snprintf(text, sizeof text, "Shape %02d", index + 1);
    return ZString(text);
}

bool ZVyxGeometry::StoreName(NameList& list, int index, const char* name)
{
    // An index inside the list overwrites its entry, and any other index appends. The positions
    // match the shapes just because the callers go upwards from 0 without gaps.
    if (index < list.GetCount())
    {
        *list[index] = name;
        return true;
    }
    ZString* copy = NewName(name);
    if (copy && list.Add(copy) >= 0) return true;
    delete copy;
    return false;
}

// Replaces the channel at that position by one with the new name, the same data type and the same
// contents. The replacement is appended, so it becomes the last child of the root and positions
// found earlier are no longer valid.
void ZVyxGeometry::RenameChannel(ZFCurveNode* root, int at, const char* name)
{
    ZFCurveNode* found = root->Get(at);
    ZFCurveNode* renamed = found ? ZFCurveNode::Create(name, found->GetDataType()) : nullptr;
    if (!renamed) return;
    // The curve and the sub-channels change owner: links made on the curve stay valid.
    while (found->GetCount() > 0)
    {
        // Removing child 0 moves the next one to the front, so the loop takes index 0 until none
        // are left. Remove gives up the child without deleting it, and a child the new channel
        // refuses is deleted here.
        ZFCurveNode* child = found->Get(0);
        found->Remove(0);
        if (renamed->Add(child) < 0) delete child;
    }
    // The values have to be taken over before the old channel is deleted from the root in the next
    // step.
    renamed->CopyNodeValues(found, true);
    root->Delete(at);
    if (root->Add(renamed) < 0) delete renamed;
}

// Works on one take at a time, so it is called for each take to be written. The saved old names
// stay until ClearSavedShapeNames, and a later round of writing would use them again if they were
// not cleared.
void ZVyxGeometry::RenameShapesForWriting(ZVyxTakeNode* takeNode)
{
    if (!GetNode()) return;
    for (int i = 0; i < mShapes.GetCount(); ++i) RenameShapeForWriting(takeNode, i);
}

void ZVyxGeometry::RenameShapeForWriting(ZVyxTakeNode* takeNode, int index)
{
    ZFCurveNode* root = takeNode ? takeNode->GetCurveNode() : nullptr;
    if (!root || !CheckShapeIndex(index)) return;
    // The first take has already changed mShapeNames, so for further takes the saved name is the
    // one that still finds their channel. A patch shape "Smile" at index 0 is called "Shape 01"
    // after the first take, while the second take's channel is still named "Smile".
    const ZString old(index < mSavedOldNames.GetCount() ? *mSavedOldNames[index] : *mShapeNames[index]);
    const bool mesh = GetAttributeType() == eMESH;
    // A mesh keeps its shape name and just the channel gets the suffix, as in "Smile" and "Smile
    // (Shape)". Other geometries use numbers for both, as in "Shape 01" and "Shape 01 (Shape)".
    const ZString shapeName = mesh ? old : GetNumberedShapeName(index);
    const ZString channelName = mesh ? GetShapeChannelName(old.Buffer()) : GetNumberedShapeChannelName(index);
    // All three names are saved before anything is renamed, because RestoreShapeName does nothing
    // when one of them is missing.
    if (!StoreName(mSavedOldNames, index, old.Buffer()) || !StoreName(mSavedShapeNames, index, shapeName.Buffer()) ||
        !StoreName(mSavedChannelNames, index, channelName.Buffer()))
        return;
    *mShapeNames[index] = shapeName;
    const int at = FindShapeChannelIndex(root, old.Buffer());
    if (at >= 0) RenameChannel(root, at, channelName.Buffer());
}

void ZVyxGeometry::RestoreShapeNames(ZVyxTakeNode* takeNode)
{
    if (!GetNode()) return;
    for (int i = 0; i < mShapes.GetCount(); ++i) RestoreShapeName(takeNode, i);
}

void ZVyxGeometry::RestoreShapeName(ZVyxTakeNode* takeNode, int index)
{
    ZFCurveNode* root = takeNode ? takeNode->GetCurveNode() : nullptr;
    // A shape without a complete set of saved names was not renamed, so its name and channel are
    // left alone.
    if (!root || index < 0 || index >= mShapes.GetCount() || index >= mSavedOldNames.GetCount() ||
        index >= mSavedShapeNames.GetCount() || index >= mSavedChannelNames.GetCount())
        return;
    *mShapeNames[index] = *mSavedOldNames[index];
    // The channel carries its file name at this point, so it is searched by the saved channel name
    // and not by the shape's name.
    const int at = FindShapeChannelIndex(root, mSavedChannelNames[index]->Buffer());
    if (at >= 0) RenameChannel(root, at, mSavedOldNames[index]->Buffer());
}

void ZVyxGeometry::ClearSavedShapeNames()
{
    DeleteNames(mSavedOldNames);
    DeleteNames(mSavedShapeNames);
    DeleteNames(mSavedChannelNames);
}

// Gives channels that carry file names back to the shapes of NURBS and patches; other geometry
// types are left unchanged by ConvertShapeChannel.
void ZVyxGeometry::ConvertShapeChannels(ZVyxTakeNode* takeNode)
{
    if (!GetNode()) return;
    for (int i = 0; i < mShapes.GetCount(); ++i) ConvertShapeChannel(takeNode, i);
}

void ZVyxGeometry::ConvertShapeChannel(ZVyxTakeNode* takeNode, int index)
{
    const EAttributeType type = GetAttributeType();
    ZFCurveNode* root = takeNode ? takeNode->GetCurveNode() : nullptr;
    if ((type != eNURB && type != ePATCH) || !root || !CheckShapeIndex(index)) return;
    const char* name = mShapeNames[index]->Buffer();
    // The suffixed name is tried before the numbered one: for "Smile" at index 0 that is "Smile
    // (Shape)", then "Shape 01 (Shape)".
    int read = FindShapeChannelIndex(root, GetShapeChannelName(name).Buffer());
    if (read < 0) read = FindShapeChannelIndex(root, GetNumberedShapeChannelName(index).Buffer());
    if (read < 0) return;
    const int own = FindShapeChannelIndex(root, name);
    // A shape whose own name ends in the suffix finds the same channel twice, and deleting it
    // would lose the animation. Without a channel of its own the shape has no target, so the one
    // found is left in place.
    if (own < 0 || own == read) return;
    // The values go into the shape's existing channel, and the duplicate is deleted after the copy
    // because it is the source.
    root->Get(own)->CopyNodeValues(root->Get(read), true);
    root->Delete(read);
}
} // namespace vyxplugins_200602

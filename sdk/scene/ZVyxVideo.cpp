/*
 * Implements a video clip that keeps its file names in step with the textures and lights it feeds,
 * plus a generic scene node and an optical reference attribute. The clip and the generic node each
 * own a property handler; the handler points back at its owner and reports property changes to it
 * so that channel defaults follow. A clip's path travels two ways: HandleEvent hands it over when
 * the clip is connected, and the clip's own SetFileName pushes later changes to the connected
 * textures. The handler must exist before the default take node is made, because
 * InitTakeNodeChannels reads it.
 */
#include "sdk/scene/ZVyxVideo.h"
#include "sdk/scene/ZVyxEnumNames.h"

#include "sdk/object/ZPropertyType.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTexture.h"

#include <cstring>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
const char* const kOneError[] = {"Error"};
// Names are looked up by the property's integer value, so their order matters: inserting one in
// the middle would relabel the values after it.
const char* const kInterlaceModeNames[] = {"Disk", "Memory", "Disk Async"};
const char* const kAccessModeNames[] = {"None",           "Fields",         "Half Frame Even",
                                        "Half Frame Odd", "Full Frame Even", "Full Frame Odd",
                                        "Full Frame Even/Odd", "Full Frame Odd/Even"};

// The type test makes the static_cast valid; null input and other object types both give null, so
// callers can test the result alone.
ZVyxTexture* AsTexture(ZVyxObject* object)
{
    return object && object->GetObjectType() == eVyxObjectTexture ? static_cast<ZVyxTexture*>(object) : nullptr;
}

ZStringList OneFlag(const char* flag)
{
    ZStringList flags;
    flags.Add(flag);
    return flags;
}
} // namespace

// ---------------------------------------------------------------- video properties

VYX_DEFINE_CLASS_IDENTITY(ZVyxVideoProperties, ZVyxPropertyHandler, ZClassIdOf_ZVyxVideoProperties,
                          ZClassInfoOf_ZVyxVideoProperties)

ZVyxVideoProperties::ZVyxVideoProperties(ZVyxVideo* owner) : mOwner(owner)
{
#define VYX_VIDEO_BIND(T, Name)                                                                              \
    mProperty##Name.BindTo(#Name, this, &ZVyxVideoProperties::Get##Name, &ZVyxVideoProperties::Set##Name);    \
    AddProperty(&mProperty##Name);
    // The order of the AddProperty calls is the order of the property list. "Path" is bound by
    // hand between the two macro lists because its accessors are named GetFileName and
    // SetFileName, which the macro cannot form.
    VYX_VIDEO_PROPERTIES_BEFORE_PATH(VYX_VIDEO_BIND)
    mPropertyPath.BindTo("Path", this, &ZVyxVideoProperties::GetFileName, &ZVyxVideoProperties::SetFileName);
    AddProperty(&mPropertyPath);
    VYX_VIDEO_PROPERTIES_AFTER_PATH(VYX_VIDEO_BIND)
#undef VYX_VIDEO_BIND
    mPropertyInterlaceMode.SetPropertyType(ePropertyTypeEnum);
    mPropertyInterlaceMode.GetInfo().SetEnumNameCallback(
        static_cast<ZEnumNameCallback>(&ZVyxVideoProperties::GetInterlaceModeName));
    mPropertyAccessMode.SetPropertyType(ePropertyTypeEnum);
    mPropertyAccessMode.GetInfo().SetEnumNameCallback(
        static_cast<ZEnumNameCallback>(&ZVyxVideoProperties::GetAccessModeName));
    // The value members start at zero. This one is written directly, not through the property's
    // Set, so no change event is raised during construction.
    mValuePlaySpeed = 1.0;
}

ZVyxVideoProperties::~ZVyxVideoProperties()
{
    // Runs here because the property members are destroyed before the base destructor starts.
    TearDown();
    FreeFileName();
}

void ZVyxVideoProperties::FreeFileName()
{
    // Pointer and size are cleared together: SetFileName compares against the size alone, so a
    // stale size would make it copy into a null buffer.
    ZFree(mFileName);
    mFileName = nullptr;
    mFileNameSize = 0;
}

void ZVyxVideoProperties::SetFileName(char* name)
{
    // The size counts the terminator, and null is stored as "". "a.avi" needs 6 bytes; if the
    // buffer already holds 10, it is reused and stays at 10.
    const size_t size = (name ? strlen(name) : 0) + 1;
    if (size > mFileNameSize)
    {
        char* grown = static_cast<char*>(ZMalloc(size));
        // The old buffer is released only after the new one is obtained, so on failure the
        // previous name survives. The function returns nothing; ZVyxVideo::SetFileName detects the
        // failure by reading the name back.
        if (!grown) return;
        ZFree(mFileName);
        mFileName = grown;
        mFileNameSize = size;
    }
    memcpy(mFileName, name ? name : "", size);
}

void ZVyxVideoProperties::Unlink()
{
    FreeFileName();
    ZVyxPropertyHandler::Unlink();
}

void ZVyxVideoProperties::OnPropertyChanged(ZVyxProperty* handle)
{
    if (mOwner) mOwner->UpdateChannelDefaults(handle);
}

ZVyxObject* ZVyxVideoProperties::GetOwnerObject()
{
    return mOwner;
}

const char* ZVyxVideoProperties::GetInterlaceModeName(int value)
{
    return NameAt(kInterlaceModeNames, value);
}

const char* ZVyxVideoProperties::GetAccessModeName(int value)
{
    return NameAt(kAccessModeNames, value);
}

bool ZVyxVideoProperties::HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other,
                                      int flags, void* data)
{
    // The owner stays null unless this handler is the source of a new connection, so for other
    // events both branches and the loop are skipped and only the base class acts.
    ZVyxObject* owner = code == kPlugEventDstConnected && plug == this && mOwner ? GetOwnerOfPlug(other) : nullptr;
    if (ZVyxTexture* texture = AsTexture(owner))
    {
        texture->SetFileName(GetFileName());
        texture->SetRelativeFileName(mRelativeFileName.Buffer());
        texture->SetMediaName(mOwner->GetName());
    }
    else if (owner && owner->GetObjectType() == eVyxObjectNode)
    {
        if (ZVyxLight* light = static_cast<ZVyxNode*>(owner)->GetLight()) light->SetGoboPath(GetFileName());
    }
    // The video enters the scene of the first user of the object it feeds.
    for (int i = 0; owner && i < other->GetDstCount(); ++i)
    {
        ZVyxObject* user = GetOwnerOfPlug(other->GetDst(i));
        if (!user) continue;
        ZVyxSceneRoot* root = user->GetObjectType() == eVyxObjectNode ? static_cast<ZVyxNode*>(user)->GetSceneRoot()
                                                                       : nullptr;
        if (root && !root->FindVideo(mOwner->GetName())) root->AddVideo(mOwner);
        // Stops at the first destination that has an owner, even if that owner is not a node or
        // has no scene root; in that case the video is not added. A video of the same name already
        // in the scene also prevents it.
        break;
    }
    return ZVyxPropertyHandler::HandleEvent(chain, code, plug, index, other, flags, data);
}

// ---------------------------------------------------------------- video

ZErrorStatus& ZVyxVideo::GetError()
{
    // One error object is shared by all videos, whereas each generic node has its own.
    static ZErrorStatus error(kOneError, 1);
    return error;
}

int ZVyxVideo::GetClassId()
{
    return ZClassIdOf_ZVyxVideoProperties;
}

ZVyxVideo::ZVyxVideo(ZVyxSdkManager* manager, const char* name) : ZVyxTakeNodeContainer(manager, name, &GetError())
{
    mProperties = new ZVyxVideoProperties(this);
    CreateDefaultTakeNode();
    InitDefaults();
}

ZVyxVideo::~ZVyxVideo()
{
    DestroyOwnProperties(mProperties);
}

ZStringList ZVyxVideo::GetTypeFlags() const
{
    return OneFlag("Clip");
}

void ZVyxVideo::InitTakeNodeChannels(ZVyxTakeNode* takeNode)
{
    AddAnimatableChannels(mProperties, takeNode);
}

ZVyxProperty* ZVyxVideo::CreatePropertyHandle(ZProperty* property)
{
    return GetSdkManager() ? GetSdkManager()->CreateProperty(property) : nullptr;
}

bool ZVyxVideo::SetFileName(const char* name)
{
    if (!name || !*name) return false;
    const char* current = mProperties->GetFileName();
    // An unchanged name succeeds without notifying anyone, which ends the round trip when a
    // texture sends the same name back.
    if (current && strcmp(current, name) == 0) return true;
    mProperties->SetFileName(const_cast<char*>(name));
    // Not stored (out of memory): passing it on would make the textures send it straight back.
    current = mProperties->GetFileName();
    if (!current || strcmp(current, name) != 0) return false;
    // Destinations that are not textures are passed over; a light gets its gobo path in
    // HandleEvent, on connection.
    for (int i = 0; i < mProperties->GetDstCount(); ++i)
        if (ZVyxTexture* texture = AsTexture(GetOwnerOfPlug(mProperties->GetDst(i)))) texture->SetFileName(name);
    return true;
}

bool ZVyxVideo::SetRelativeFileName(const char* name)
{
    if (!name || !*name) return false;
    if (mProperties->mRelativeFileName == name) return true;
    mProperties->mRelativeFileName = name;
    // Reads the assignment back, so a name that was not stored is reported as false before any
    // texture is told.
    if (!(mProperties->mRelativeFileName == name)) return false;
    for (int i = 0; i < mProperties->GetDstCount(); ++i)
        if (ZVyxTexture* texture = AsTexture(GetOwnerOfPlug(mProperties->GetDst(i)))) texture->SetRelativeFileName(name);
    return true;
}

// Covers just these three settings, so Reset leaves the file names, the path origin and properties
// such as PlaySpeed as they are.
void ZVyxVideo::InitDefaults()
{
    mProperties->mUseMipMap = false;
    mProperties->mOriginalFormat = true;
    mProperties->mOriginalFilename = "";
}

void ZVyxVideo::Reset()
{
    ResetTakeNodes();
    InitDefaults();
}

// ---------------------------------------------------------------- generic node

VYX_DEFINE_CLASS_IDENTITY(ZVyxGenericNodeProperties, ZVyxPropertyHandler, ZClassIdOf_ZVyxGenericNodeProperties,
                          ZClassInfoOf_ZVyxGenericNodeProperties)

ZVyxGenericNodeProperties::~ZVyxGenericNodeProperties()
{
    // Called from this destructor, while virtual calls still reach this class's overrides.
    TearDown();
}

void ZVyxGenericNodeProperties::OnPropertyChanged(ZVyxProperty* handle)
{
    if (mOwner) mOwner->UpdateChannelDefaults(handle);
}

ZVyxObject* ZVyxGenericNodeProperties::GetOwnerObject()
{
    return mOwner;
}

// Bases are constructed before members, so the base receives the address of an mError that is not
// yet constructed.
ZVyxGenericNode::ZVyxGenericNode(ZVyxSdkManager* manager, const char* name)
    : ZVyxTakeNodeContainer(manager, name, &mError), mError(kOneError, 1)
{
    mProperties = new ZVyxGenericNodeProperties(this);
    CreateDefaultTakeNode();
}

ZVyxGenericNode::~ZVyxGenericNode()
{
    DestroyOwnProperties(mProperties);
}

void ZVyxGenericNode::PrepareForDestroy()
{
    if (mProperties) mProperties->Unlink();
}

ZStringList ZVyxGenericNode::GetTypeFlags() const
{
    return OneFlag("GenericNode");
}

void ZVyxGenericNode::InitTakeNodeChannels(ZVyxTakeNode* takeNode)
{
    AddAnimatableChannels(mProperties, takeNode);
}

ZVyxProperty* ZVyxGenericNode::CreatePropertyHandle(ZProperty* property)
{
    return GetSdkManager() ? GetSdkManager()->CreateProperty(property) : nullptr;
}

// During RemoveGenericNode, GetSceneRoot still gives the old root; during AddGenericNode it gives
// the new one, so a nested call with that same root returns at the first test. A null root just
// takes the node out of its scene.
bool ZVyxGenericNode::SetSceneRoot(ZVyxSceneRoot* root)
{
    if (root == mSceneRoot) return true;
    if (mSceneRoot) mSceneRoot->RemoveGenericNode(this);
    mSceneRoot = root;
    if (mSceneRoot) mSceneRoot->AddGenericNode(this);
    return true;
}

void ReleaseGenericNode(ZVyxSceneRoot* root, ZVyxTakeNodeContainer* node)
{
    if (root && node) root->Forget(node);
}

// ---------------------------------------------------------------- optical reference

ZStringList ZVyxOpticalReference::GetTypeFlags() const
{
    // Differs from the type name, which is "Optical"; the clip and the generic node use the same
    // text for both.
    return OneFlag("Marker");
}
} // namespace vyxplugins_200602

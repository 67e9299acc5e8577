// The VYX 6 reader's frame: opening, the read order of the main section, "Definitions",
// "Objects", "Connections" and the passes that complete the scene.
#include "sdk/formats/vyx/ZVyxReader6.h"

#include "sdk/base/ZFileUtils.h"
#include "sdk/base/ZHookMemory.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxFormatClasses.h"
#include "sdk/formats/vyx/ZVyxRecords6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/io/ZVyxObjectManager.h"
#include "sdk/object/ZProgress.h"
#include "sdk/object/ZProperty.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxCameraSwitcher.h"
#include "sdk/scene/ZVyxGeometryBase.h"
#include "sdk/scene/ZVyxGlobalCameraSettings.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTexture.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

ZVyxReaderVyx6::ZVyxReaderVyx6(ZVyxSdkManager* manager) : ZVyxReader(manager)
{
    mNodes.mExact = true;
    mSkipped.mExact = true;
}

// The reader owns the file object it made itself, so that one is closed and destroyed here. The
// test matters because FileClose without an own file would set an error status.
ZVyxReaderVyx6::~ZVyxReaderVyx6()
{
    if (mOwnFile) FileClose();
}

// The text belongs to the warning list and the next Read clears that list, so a caller that wants
// to keep it must copy it. An index without an entry gives null.
const char* ZVyxReaderVyx6::GetWarning(int index) const
{
    const ZString* text = mWarnings.GetStringAt(index);
    return text ? text->Buffer() : nullptr;
}

// The detail is joined on with a colon, so "Connection refused" with "OO" becomes "Connection
// refused: OO". A null or empty detail leaves the text alone.
void ZVyxReaderVyx6::Warn(const char* text, const char* detail)
{
    ZString line(text);
    if (detail && *detail)
    {
        line += ": ";
        line += detail;
    }
    mWarnings.Add(line.Buffer());
    // The caller hears them through the importer's message text, one a line.
    mMessageText += line;
    mMessageText += "\n";
}

bool ZVyxReaderVyx6::FileOpen(const char* fileName)
{
    // Reset before anything can fail, so that a refused open does not leave the resolution of the
    // file opened before.
    mResolution = ZVyxRenderResolution();
    if (!mOwnFile) mOwnFile = IVyxObject::Create();
    if (!mOwnFile)
    {
        mStatus.SetErrorCode(eUnidentifiedError);
        return false;
    }
    mFile = mOwnFile;
    ZString path = CombinePath(GetCurrentDirectoryPath().Buffer(), fileName ? fileName : "");
    ZVyxFileHeaderInfo info;
    // Enciphered files carry no CRC trailer, and the check covers nothing else.
    if (!mOwnFile->FileOpen(path.Buffer(), false, false, &info))
    {
        int code = mOwnFile->GetLastErrorID();
        mStatus.SetErrorCodeWithText(StatusOfFileError(code), mOwnFile->GetLastErrorString());
        return false;
    }
    // A resolution counts as present when width, height and mode are all filled in. The camera
    // name may be empty.
    if (info.mCameraResolutionW != 0.0 && info.mCameraResolutionH != 0.0 && !info.mCameraResolutionMode.IsEmpty())
    {
        mResolution.mPresent = true;
        mResolution.mCamera = info.mCameraName;
        mResolution.mMode = info.mCameraResolutionMode;
        mResolution.mWidth = info.mCameraResolutionW;
        mResolution.mHeight = info.mCameraResolutionH;
    }
    return true;
}

// The own file object is destroyed even when closing it failed, so after a false answer the reader
// holds no file of its own. The error number and text are fetched before Destroy, since they come
// from that object.
bool ZVyxReaderVyx6::FileClose()
{
    if (!mOwnFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    bool closed = mOwnFile->FileClose();
    if (!closed)
    {
        int code = mOwnFile->GetLastErrorID();
        if (code == eFileNotOpened)
            mStatus.SetErrorCode(eFileNotOpened);
        else
            mStatus.SetErrorCodeWithText(eUnidentifiedError, mOwnFile->GetLastErrorString());
    }
    mOwnFile->Destroy();
    // mFile may point to a caller's file, which must survive this call.
    if (mFile == mOwnFile) mFile = nullptr;
    mOwnFile = nullptr;
    return closed;
}

EVyxEncoding ZVyxReaderVyx6::GetFileKind() const
{
    return mOwnFile ? VyxEncodingOf(mOwnFile->IsBinary(), mOwnFile->IsEnciphered()) : eVyxEncodingNone;
}

void ZVyxReaderVyx6::GetFileVersion(int& major, int& minor, int& revision) const
{
    int version = mOwnFile ? mOwnFile->GetSectionVersion(0) : 0;
    // A negative section version falls back to the version of the file as a whole. The number is
    // then split by decimal digits: 7502 gives major 7, minor 5 and revision 2. Without an own
    // file all three are 0.
    if (version < 0) version = mOwnFile ? mOwnFile->GetFileVersion() : 0;
    major = version / 1000;
    minor = (version % 1000) / 100;
    revision = version % 100;
}

// With no file given this falls back to the reader's own one, not to mFile. The options object is
// destroyed on both failure paths and passes to the caller on success.
ZStreamOptions* ZVyxReaderVyx6::GetReadOptions(IVyxObject* file, bool parse)
{
    ZStreamOptionsVyx* options = ZStreamOptionsVyx::Create();
    if (!options) return nullptr;
    IVyxObject* target = file ? file : mOwnFile;
    if (!target)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        options->Destroy();
        return nullptr;
    }
    // The take list and content counts come from the "Summary" section or a scan of the main
    // section. The file is never written to here.
    if (!FillReadOptions(target, options, parse))
    {
        options->Destroy();
        return nullptr;
    }
    return options;
}

// What goes into the registry is the object's property handler, not the object itself.
// ReadConnections relies on this when it casts what it finds to ZObject. A missing object, file or
// handler is passed over silently.
void ZVyxReaderVyx6::Register(const char* name, ZVyxObject* object)
{
    if (!object || !mFile) return;
    if (ZObject* handler = object->GetPropertyHandler()) mFile->RegisterObject(name, handler);
}

// Runs in two halves. Up to the refusal check nothing in the scene is touched; after it the scene
// is emptied and filled by passes whose order matters, because later ones look up names and
// pointers that earlier ones registered or redirected. A null scene gives false without a status.
bool ZVyxReaderVyx6::Read(ZVyxScene* scene, ZStreamOptions* options, IVyxObject* file)
{
    mOptions = nullptr;
    mWarnings.Clear();
    mMessageText = "";
    mRestoredMedia.Clear();
    mMediaFailure.Clear();
    if (!scene) return false;
    bool ok = true;
    auto* vyxOptions = options && options->Is(ZClassIdOf_ZStreamOptionsVyx)
                           ? static_cast<ZStreamOptionsVyx*>(options)
                           : nullptr;
    if (!vyxOptions)
    {
        mStatus.SetErrorCode(eStreamOptionsNotSet);
        ok = false;
    }
    // A caller's file takes the place of mFile for this read alone; both exits below put the
    // former pointer back.
    IVyxObject* ownFile = mFile;
    if (file) mFile = file;
    if (ok && !mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        ok = false;
    }
    if (ok)
    {
        // A negative section number means that no section is open yet. With one already open, the
        // reader's own file is rewound, while a caller's file is taken at the position where it
        // stands.
        if (mFile->GetCurrentSection() < 0)
        {
            if (!mFile->OpenMainSection())
            {
                int code = mFile->GetLastErrorID();
                mStatus.SetErrorCodeWithText(StatusOfFileError(code), mFile->GetLastErrorString());
                ok = false;
            }
        }
        else if (!file)
            mFile->FieldReadResetPosition();
    }
    if (ok && !file && mFile->IsPasswordProtected() && !mFile->CheckPassword(vyxOptions->GetPassword().Buffer()))
    {
        ZVyxObjectManager::Post(mFile, kVyxEventWrongPassword);
        // Protection is asked for a second time after the event, so the read goes on if handling
        // the event has lifted it.
        if (mFile->IsPasswordProtected())
        {
            mStatus.SetErrorCode(eWrongPassword);
            ok = false;
        }
    }

    // A read refused before this point leaves the target scene as it was.
    if (!ok)
    {
        mFile = ownFile;
        return false;
    }
    StartMessageText(mFile->GetMissingSectionsText());
    // From here on the old scene is gone. The node map and the layer uses hold plain pointers from
    // an earlier read, so they are emptied along with it.
    scene->Clear();
    mNodes.Clear();
    mSkipped.Clear();
    mLayerUses.clear();
    mOptions = vyxOptions;
    ZStringList kinds;
    ReadDefinitions(kinds);
    mFile->FieldReadResetPosition();
    ok = ReadObjects(scene, kinds);
    if (ZVyxNode* root = scene->GetRootNode())
    {
        // "Connect" lines name the root "Model::Scene".
        if (void* old = mFile->FindObject("Model::Scene")) mFile->UnregisterObject(old);
        Register("Model::Scene", root);
    }
    CameraPass(scene);
    // Once the switchers CameraPass let go are gone, and before deformers become links.
    ResolveLinks();
    // Both merges have to come before the connections: they make the name of a removed twin lead
    // to the kept object, and ReadConnections finds its ends by those names.
    MergeDuplicates(scene, true);
    MergeDuplicates(scene, false);
    mFile->FieldReadResetPosition();
    ReadConnections();
    // Links come in any order, so the depth is checked once all are made.
    RefuseLinksPastDepthLimit(scene->GetRootNode(), [this](ZVyxNode* node) {
        Warn("Child refused, the hierarchy would be too deep", node->GetName());
    });
    FinishDeformers(scene);
    ReadVersion5(scene);
    // A failed ReadObjects does not stop the passes above, but it does leave out the takes and the
    // layer steps. The scene is emptied further down in that case.
    if (ok) ok = ReadSceneTakes(scene);
    scene->FixLegacyInheritType(scene->GetRootNode());
    if (ok) CheckLayerIndices(scene);
    if (ok) scene->BuildLayerMaterialsFromConnections();
    if (ok) scene->BuildLayerTexturesFromConnections();
    // Several passes return nothing, ReadDefinitions and ReadConnections among them, so corruption
    // the file object noted on the way is picked up here and turns the read into a failure.
    if (mFile->GetLastErrorID() == ZVyxErrorCodes::eCorrupted)
    {
        mStatus.SetErrorCodeWithText(eFileCorrupted, mFile->GetLastErrorString());
        ok = false;
    }
    // Called after a failure too, since that is when the media files this read extracted have to
    // be taken back.
    ok = SettleReadMedia(ok);
    if (!ok)
    {
        // Half a scene is no scene: what was read goes, and the status says so.
        scene->Clear();
        mNodes.Clear();
        // The first cause stays visible: the code is kept and the note about the empty scene is
        // added behind the existing text.
        ZString text(mStatus.GetErrorText());
        text += "; the scene was left empty";
        mStatus.SetErrorCodeWithText(mStatus.GetErrorCode(), text.Buffer());
    }
    mLayerUses.clear();
    mFile = ownFile;
    mOptions = nullptr;
    return ok;
}

// Fills the list with each kind once, in the order of first appearance, with the announced count
// as its reference value. A file listing "Model" with 5 and later with 3 gives one entry with 8.
// ReadObjects reads the records in this order and checks them against these counts.
void ZVyxReaderVyx6::ReadDefinitions(ZStringList& kinds)
{
    if (!mFile->FieldReadBegin("Definitions")) return;
    if (mFile->FieldReadBlockBegin())
    {
        // Where each kind lies in `kinds`: a file may list many kinds, and looking each up in
        // the list before adding it would cost the square of their number.
        using Text = std::basic_string<char, std::char_traits<char>, ZHookAllocator<char>>;
        // The standard string hash does not cover a string with its own allocator, so the text is
        // hashed through a string_view.
        struct TextHash
        {
            size_t operator()(const Text& text) const { return std::hash<std::string_view>()(text); }
        };
        std::unordered_map<Text, int, TextHash, std::equal_to<Text>,
                           ZHookAllocator<std::pair<const Text, int>>>
            places;
        while (mFile->FieldReadBegin("ObjectType"))
        {
            // Each kind keeps the count of records announced for it, the counts of a kind listed
            // more than once added up.
            const ZString kind(mFile->FieldReadS());
            int announced = 0;
            if (mFile->FieldReadBlockBegin())
            {
                announced = mFile->FieldReadNamedI("Count", 0);
                mFile->FieldReadBlockEnd();
            }
            if (!kind.IsEmpty())
            {
                // The current count of the list is the index the kind will get if it is appended.
                // The same call tells a new kind from a repeated one, whose stored index then
                // finds the entry to add to.
                const auto found = places.emplace(Text(kind.Buffer()), kinds.GetCount());
                if (found.second)
                {
                    // A negative count is stored as 0. If the list refuses the kind, its place is
                    // taken back, or a repeat would add its count to whichever kind got that index
                    // next.
                    if (kinds.Add(kind.Buffer(), announced > 0 ? announced : 0) < 0)
                        places.erase(found.first);
                }
                else if (announced > 0)
                    kinds.SetReferenceAt(found.first->second,
                                         kinds.GetReferenceAt(found.first->second) + announced);
            }
            mFile->FieldReadEnd();
        }
        mFile->FieldReadBlockEnd();
    }
    mFile->FieldReadEnd();
}

namespace
{
// How far a "Model" count may exceed the records found before the file counts as corrupted.
constexpr intptr_t kProducerCameraCount = 7;
}

// Goes through the kinds of the definitions, not through the block in file order, so records of a
// kind the definitions do not list are not read. False means that records are missing, with the
// status set.
bool ZVyxReaderVyx6::ReadObjects(ZVyxScene* scene, const ZStringList& kinds)
{
    if (!mFile->FieldReadBegin("Objects"))
    {
        // Without the block a file is still accepted if nothing is lost: up to 7 announced "Model"
        // records pass and 8 do not, while for another kind a single one is enough to refuse it.
        for (int k = 0; k < kinds.GetCount(); ++k)
            if (kinds.GetReferenceAt(k) > (*kinds.GetStringAt(k) == "Model" ? kProducerCameraCount : 0))
            {
                char text[200];
                std::snprintf(text, sizeof text,
                              "File is corrupted : no block \"Objects\" where the definitions announce %lld "
                              "\"%.64s\" records",
                              (long long)kinds.GetReferenceAt(k), kinds.GetStringAt(k)->Buffer());
                mStatus.SetErrorCodeWithText(eFileCorrupted, text);
                return false;
            }
        return true;
    }
    if (mFile->FieldReadBlockBegin())
    {
        for (int k = 0; k < kinds.GetCount(); ++k)
        {
            const ZString kind(*kinds.GetStringAt(k));
            const ZVyxRecordRow* row = FindVyxRecordRow(kind.Buffer());
            // Given once for the kind, however many records of it follow.
            if (!row) Warn("Unknown object kind skipped", kind.Buffer());
            intptr_t found = 0;
            while (mFile->FieldReadBegin(kind.Buffer()))
            {
                // Counted before the record is judged, so skipped records also count towards the
                // announced number. A skipped record leaves its name behind, which keeps
                // ReadConnections from warning about it.
                ++found;
                if (!row || !row->mRead)
                {
                    SkipRecord(mFile->FieldReadS());
                    mFile->FieldReadEnd();
                    continue;
                }
                const ZString name(mFile->FieldReadS());
                const ZString subType(mFile->FieldReadS());
                if (mFile->FieldReadBlockBegin())
                {
                    row->mRead(*this, scene, name.Buffer(), subType.Buffer());
                    mFile->FieldReadBlockEnd();
                }
                mFile->FieldReadEnd();
            }
            // Fewer records than announced: the file lost some. The seven producer cameras
            // a "Model" count includes may be held by the global settings instead.
            if (found + (kind == "Model" ? kProducerCameraCount : 0) < kinds.GetReferenceAt(k))
            {
                // With 10 models announced, 3 found records pass because 3 + 7 is not below 10,
                // while 2 give 9 and end the read. More records than announced are accepted. The
                // precision in the format cuts a long kind name, so that the second count still
                // fits into the text.
                char text[200];
                std::snprintf(text, sizeof text,
                              "File is corrupted : the objects hold %lld \"%.64s\" records where the definitions announce %lld",
                              (long long)found, kind.Buffer(), (long long)kinds.GetReferenceAt(k));
                mStatus.SetErrorCodeWithText(eFileCorrupted, text);
                // Block and field are both ended before leaving, because Read goes on using the
                // same file for the connections after this failure.
                mFile->FieldReadBlockEnd();
                mFile->FieldReadEnd();
                return false;
            }
        }
        mFile->FieldReadBlockEnd();
    }
    mFile->FieldReadEnd();
    return true;
}

// The node goes into two places: mNodes, which CameraPass walks, and the file's registry, where
// ReadConnections finds it. If no node can be made, the record is passed over without a warning.
void ZVyxReaderVyx6::ReadModelObject(ZVyxScene*, const char* name, const char* subType)
{
    ZVyxNode* node = mManager->CreateNode(name);
    if (!node) return;
    mNodes.Add(name, node);
    ReadModel(node, subType);
    Register(name, node);
}

// Handles three kinds of line: "OO" joins two objects, "PO" a property to an object and "OP" an
// object to a property. The end named first is the source. Another kind leaves both ends null and
// makes no connection.
void ZVyxReaderVyx6::ReadConnections()
{
    if (!mFile->FieldReadBegin("Connections")) return;
    if (mFile->FieldReadBlockBegin())
    {
        while (mFile->FieldReadBegin("Connect"))
        {
            char kind[32];
            // strncpy writes no terminator when the text fills the space, so the last byte is set
            // by hand. The comparisons below cover three characters and thereby the terminator:
            // "OO" matches, a longer word beginning with it does not.
            std::strncpy(kind, mFile->FieldReadS(), sizeof kind - 1);
            kind[sizeof kind - 1] = '\0';
            ZPlug* source = nullptr;
            ZPlug* destination = nullptr;
            // An end the file does not hold (a node of another scene, a record skipped) drops
            // the connection, with a warning.
            auto objectOf = [this](const char* n) {
                // The cast from a void pointer holds because Register hands over a ZObject
                // pointer. Registering another pointer type under a name would break it.
                auto* object = static_cast<ZObject*>(mFile->FindObject(n));
                if (!object && !mSkipped.Find(n))
                    Warn("Connection to an object the file does not hold skipped", n);
                return object;
            };
            if (std::strncmp(kind, "OO", 3) == 0)
            {
                // Each declarator is finished before the next begins, so the two reads follow the
                // order in the file. As arguments of one call their order would not be fixed.
                const ZString a(mFile->FieldReadS()), b(mFile->FieldReadS());
                source = objectOf(a.Buffer());
                destination = objectOf(b.Buffer());
                // Noted before the test for an existing connection, so repeats are kept. If two
                // merged twins were both connected to a node, the kept object is connected once
                // but stands in this list twice, as the node's layer indices expect.
                if (source && destination &&
                    (source->Is(ZClassIdOf_ZVyxMaterialProperties) || source->Is(ZClassIdOf_ZVyxTextureProperties)))
                    mLayerUses[destination].push_back(source);
            }
            else if (std::strncmp(kind, "PO", 3) == 0)
            {
                const ZString owner(mFile->FieldReadS()), property(mFile->FieldReadS()), b(mFile->FieldReadS());
                // A missing owner is warned about through objectOf. An owner that lacks the
                // property just gives a null end, and the line is dropped without a warning.
                ZObject* o = objectOf(owner.Buffer());
                source = o ? o->FindProperty(property.Buffer()) : nullptr;
                destination = objectOf(b.Buffer());
            }
            else if (std::strncmp(kind, "OP", 3) == 0)
            {
                const ZString a(mFile->FieldReadS()), owner(mFile->FieldReadS()), property(mFile->FieldReadS());
                source = objectOf(a.Buffer());
                ZObject* o = objectOf(owner.Buffer());
                destination = o ? o->FindProperty(property.Buffer()) : nullptr;
            }
            // An object joined to itself or a pair already connected is passed over silently; the
            // warning is for a connection the destination turns down.
            if (source && destination && source != destination && !destination->IsSrcConnected(source) &&
                !destination->ConnectSrc(source))
                Warn("Connection refused", kind);
            mFile->FieldReadEnd();
        }
        mFile->FieldReadBlockEnd();
    }
    mFile->FieldReadEnd();
}

namespace
{
// Each property of `to` takes the value of every property of `from` of its name and type, in
// `from`'s order (the last one wins). Names are matched through a sorted table, not pair by pair.
void CopyPropertiesByName(ZVyxNode& from, ZVyxNode& to)
{
    ZDynamicArrayTemplate<ZProperty*> source(16), target(16);
    from.GetPropertyList(source);
    to.GetPropertyList(target);
    const ZPropertiesByName byName(source);
    for (ZProperty* q : target)
        if (q)
            byName.ForEachNamed(q->GetName(), [q](ZProperty* p) {
                if (p->GetPropertyType() == q->GetPropertyType()) q->CopyValue(p);
            });
}
} // namespace

// Does two jobs over the nodes read: it carries the settings of producer camera records over to
// the global settings, and it leaves the scene one camera switcher. It must run before
// ResolveLinks and the connections, so that neither meets a switcher destroyed here.
void ZVyxReaderVyx6::CameraPass(ZVyxScene* scene)
{
    ZVyxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings();
    ZVyxNode* switcher = nullptr;
    int switcherIndex = -1;
    for (int i = 0; i < mNodes.GetCount(); ++i)
    {
        auto* node = static_cast<ZVyxNode*>(mNodes.GetAt(i));
        if (!node) continue;
        if (node->GetCamera() && cameras)
        {
            // A record of a producer camera carries that camera's settings.
            for (int place = 0; place < ZVyxGlobalCameraSettings::eProducerCount; ++place)
            {
                // Matched by exact name, with the producer node itself left out. If several
                // records carry the same name, the later one overwrites the earlier.
                ZVyxNode* producer = cameras->GetProducerNode(place);
                if (producer && producer != node && std::strcmp(producer->GetName(), node->GetName()) == 0)
                {
                    // The target comes first in this call, whereas CopyPropertiesByName takes the
                    // source first. The property copy has to come second, or the rounded values
                    // would replace the exact ones.
                    ZVyxNode::CopyCameraOrLight(*producer, *node);
                    // The camera copy goes through single-precision curve defaults; the
                    // property values themselves are copied as read.
                    CopyPropertiesByName(*node, *producer);
                    cameras->KeepReadProducerNode(node);
                }
            }
        }
        if (node->GetCameraSwitcher())
        {
            switcher = node;
            switcherIndex = i;
        }
    }
    if (!switcher) return;
    // The last switcher in the map stays; the others go, and first leave the registry.
    for (int i = mNodes.GetCount() - 1; i >= 0; --i)
    {
        // Walking backwards keeps RemoveAt from shifting entries still to be visited. It also
        // keeps switcherIndex valid: that is the last switcher, so each removal lies below it and
        // happens after it was passed. With switchers at 2, 5 and 9, entry 9 stays, then 5 and 2
        // go.
        auto* node = static_cast<ZVyxNode*>(mNodes.GetAt(i));
        if (i == switcherIndex || !node || !node->GetCameraSwitcher()) continue;
        // Has to come before DestroyNode, since the handler is asked from the living node and the
        // registry would otherwise keep a dangling pointer.
        mFile->UnregisterObject(node->GetPropertyHandler());
        mNodes.RemoveAt(i);
        mManager->DestroyNode(node, true);
    }
    scene->SetCameraSwitcherNode(switcher);
}

namespace
{
// The number of layer slots moved from removed to kept.
template <class T> int ReplaceInElements(ZVyxScene* scene, T* removed, T* kept, bool textures)
{
    // The slots are rewritten in place, so array lengths and the indices into them stay as read. A
    // geometry shared by several nodes is counted once, because a second visit finds no slot left
    // that holds the removed object.
    int moved = 0;
    ZVyxSceneRoot* root = scene->GetSceneRoot();
    for (int n = 0; root && n < root->GetNodeCount(); ++n)
    {
        ZVyxNode* node = root->GetNode(n);
        auto* geometry = node ? dynamic_cast<ZVyxLayerContainer*>(node->GetNodeAttribute()) : nullptr;
        for (int l = 0; geometry && l < geometry->GetLayerCount(); ++l)
        {
            ZVyxLayer* layer = geometry->GetLayer(l);
            if (textures)
            {
                // Addresses are compared and cast without adjustment, so T must start at the same
                // address as the texture or material it belongs to. The caller passes the common
                // base class, which makes its place in those classes matter.
                if (ZVyxLayerElementTexture* e = layer->GetTextures())
                    for (ZVyxTexture*& t : e->GetDirectArray())
                        if (static_cast<void*>(t) == removed) t = reinterpret_cast<ZVyxTexture*>(kept), ++moved;
            }
            else if (ZVyxLayerElementMaterial* e = layer->GetMaterials())
                for (ZVyxMaterial*& m : e->GetDirectArray())
                    if (static_cast<void*>(m) == removed) m = reinterpret_cast<ZVyxMaterial*>(kept), ++moved;
        }
    }
    return moved;
}
} // namespace

// Compares each object with those behind it and keeps the first of equal ones. The second flag
// picks the root's texture or material list.
void ZVyxReaderVyx6::MergeDuplicates(ZVyxScene* scene, bool textures)
{
    ZVyxSceneRoot* root = scene->GetSceneRoot();
    if (!root) return;
    // Asked again on each round instead of being stored, as the list shrinks while twins are
    // removed.
    auto count = [&] { return textures ? root->GetTextureCount() : root->GetMaterialCount(); };
    auto at = [&](int i) { return textures ? root->GetTexture(i) : root->GetMaterial(i); };
    for (int i = 0; i < count(); ++i)
    {
        // The inner loop runs from the end, so a removal does not move entries still to be
        // compared. In a list A, B, A, A the fourth and third go, B is compared and stays, and the
        // outer loop goes on with two entries.
        ZVyxTakeNodeContainer* kept = at(i);
        for (int j = count() - 1; j > i; --j)
        {
            ZVyxTakeNodeContainer* other = at(j);
            bool duplicate = textures ? static_cast<ZVyxTexture*>(other)->IsDuplicateOf(*static_cast<ZVyxTexture*>(kept))
                                      : static_cast<ZVyxMaterial*>(other)->IsDuplicateOf(*static_cast<ZVyxMaterial*>(kept));
            if (!duplicate) continue;
            // The registry must not keep the destroyed object: its name now leads to the twin,
            // so that its connections land there.
            ZString name(other->GetName());
            // The name was copied first because the twin is destroyed below. Unregistering before
            // registering frees that name for the kept object, which can end up under several
            // names.
            mFile->UnregisterObject(other->GetPropertyHandler());
            Register(name.Buffer(), kept);
            // A layer registers its textures and materials once per use: the twin leaves the list
            // whatever its count, and the uses moved to the kept object count there.
            const int moved = ReplaceInElements(scene, other, kept, textures);
            // The loop below does its work in the condition. It tries again while the root answers
            // that the object is in use; success or another error ends it.
            const int inUse = textures ? ZVyxSceneRoot::eTextureInUse : ZVyxSceneRoot::eMaterialInUse;
            while (!(textures ? root->RemoveTexture(other) : root->RemoveMaterial(other)) &&
                   root->GetLastErrorID() == inUse)
            {
            }
            // One use is added for each slot moved, so three slots give three calls. A twin that
            // no layer used adds none.
            for (int u = 0; u < moved; ++u)
                textures ? root->AddTexture(kept) : root->AddMaterial(kept);
            // Destroyed last, when layer slots, registry and root list have been led away from it.
            if (textures)
                mManager->DestroyTexture(static_cast<ZVyxTexture*>(other));
            else
                mManager->DestroyMaterial(static_cast<ZVyxMaterial*>(other));
        }
    }
}
} // namespace vyxplugins_200602

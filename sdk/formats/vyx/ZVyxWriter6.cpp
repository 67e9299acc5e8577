/*
 * Writes a scene as one file of titled blocks in a fixed order: definitions, objects, relations,
 * connections, takes and, if the options ask for them, version-5 settings. The create calls make
 * the file object, the section writers share it through mFile, and FileClose destroys it.
 * CheckFile stands between the sections, and the first error it finds stops those that follow. A
 * record table decides which kinds are counted, announced and written, and one constraint filter
 * serves counting, relations and connections alike, so that these agree.
 */
#include "sdk/formats/vyx/ZVyxWriter6.h"

#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZStreamOptionsMotion.h"
#include "sdk/formats/vyx/ZVyxExporter.h"
#include "sdk/formats/vyx/ZVyxRecords6.h"
#include "sdk/formats/vyx/ZVyxWriteFrame.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/object/ZClassInfo.h"
#include "sdk/object/ZVyxPropertyHandler.h"
#include "sdk/formats/vyx/ZVyxGlobalSettingsBlocks.h"
#include "sdk/scene/ZVyxGlobalCameraSettings.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"

#include <cstddef>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The null entry ends the list. PreprocessScene and PostprocessScene compare the export version
// with these same texts, so a changed tag has to change there too.
const char* const kVersionTags[] = {"VYX200602_QP75", "VYX200508_QP70", "VYX60_QP60", nullptr};
const char* const kDashes = "------------------------------------------------------------------";

// Together with AsProperty this sorts a source plug: the cast that does not fit gives null, and
// WriteConnect chooses the kind of connection by which pointers are set.
ZObject* AsObject(ZPlug* plug)
{
    return plug && plug->Is(ZClassIdRecordOf_ZObject.mId) ? static_cast<ZObject*>(plug) : nullptr;
}

ZProperty* AsProperty(ZPlug* plug)
{
    return plug && plug->Is(ZClassIdOf_ZProperty) ? static_cast<ZProperty*>(plug) : nullptr;
}

// The scene object that a properties object belongs to; null for any other object.
ZVyxObject* SceneObjectOf(ZObject* object)
{
    if (!object || !object->Is(ZClassIdOf_ZVyxPropertyHandler)) return nullptr;
    return static_cast<ZVyxPropertyHandler*>(object)->GetOwnerObject();
}

// The producer camera nodes in their order, then the camera switcher node.
template <class Operation> void ForEachProducerAndSwitcher(ZVyxScene* scene, Operation operation)
{
    // Missing settings or producer nodes are skipped, so the operation is never handed a null
    // node.
    if (ZVyxGlobalCameraSettings* cameras = scene->GetGlobalCameraSettings())
        for (int i = ZVyxGlobalCameraSettings::ePerspective; i <= ZVyxGlobalCameraSettings::eLeft; ++i)
            if (ZVyxNode* producer = cameras->GetProducerNode(i)) operation(producer);
    if (ZVyxNode* switcher = scene->GetCameraSwitcherNode()) operation(switcher);
}

// The constraints of the scene root in index order that the filter keeps.
template <class Keep, class Operation> void ForEachConstraint(ZVyxScene* scene, Keep keep, Operation operation)
{
    // The filter sees the constraint before any null check, so it has to reject null itself, as
    // KeepsConstraint does.
    for (int i = 0; i < scene->GetConstraintCount(); ++i)
        if (ZVyxObject* constraint = scene->GetConstraint(i); keep(constraint)) operation(constraint);
}

// Names in "Connect" lines: "Model::Scene" for the scene's root, whatever its own name; a scene
// object's prefixed name, else the object's full name.
ZString ConnectName(ZObject* object, const ZObject* root, bool full = false)
{
    // Compared by address with the root's handler. The check for null comes first, since without
    // it a null object would match a null root and be named as the scene.
    if (object && object == root) return ZString("Model::Scene");
    // With "full" set, the owner's name is passed over and the handler's full name is used; the
    // property-to-property connections rely on this.
    if (ZVyxObject* owner = SceneObjectOf(object); owner && !full) return ZString(owner->GetName());
    return ZString(object ? object->GetFullName() : "");
}

int WriterStatusOf(int fileError)
{
    return ZVyxWriter::StatusOfFileError(fileError);
}
} // namespace

ZVyxWriterVyx6::ZVyxWriterVyx6(ZVyxSdkManager* manager) : ZVyxWriter(manager)
{
    SetSupportedVersions(kVersionTags);
}

ZVyxWriterVyx6::~ZVyxWriterVyx6()
{
    // Closes a file that is still open. If nothing was completed and no error is recorded yet, a
    // canceled status is set before the close, so that an earlier error keeps its own text.
    ClearTakeInfos();
    if (!mFile) return;
    // A file that no write completed does not take the place of an earlier one.
    if (!mWritten && mFile->GetLastErrorID() < 0)
        mFile->GetErrorStatus().SetErrorCodeWithText(ZVyx::eCanceled, "Nothing was written");
    FileClose();
}

// A value out of range is ignored and the mode set before stays. It takes effect at the next
// create call, which reads mMode.
void ZVyxWriterVyx6::SetFileMode(int mode)
{
    if (mode >= eAscii && mode <= eEncrypted) mMode = mode;
}

// ---------------------------------------------------------------------------------------------
// File

template <class Create> bool ZVyxWriterVyx6::CreateFileObject(Create create)
{
    // An existing file object is used again; a new one is made only when there is none.
    if (!mFile) mFile = IVyxObject::Create();
    if (!mFile)
    {
        mStatus.SetErrorCode(eUnidentifiedError);
        return false;
    }
    mWritten = false;
    ZVyxFileHeaderInfo info;
    info.mFileVersion = mFileVersion;
    // Every mode but ASCII is binary, so an encrypted file is opened with both flags set.
    if (create(mMode != eAscii, mMode == eEncrypted, &info)) return true;
    // The error has to be copied before the file object that holds it is destroyed.
    mStatus.SetErrorCodeWithText(WriterStatusOf(mFile->GetLastErrorID()), mFile->GetLastErrorString());
    mFile->Destroy();
    mFile = nullptr;
    return false;
}

bool ZVyxWriterVyx6::FileCreate(const char* fileName)
{
    return CreateFileObject([&](bool binary, bool encrypted, ZVyxFileHeaderInfo* info) {
        return mFile->FileCreate(fileName, binary, encrypted, info);
    });
}

bool ZVyxWriterVyx6::FileCreateMemory(void* buffer, size_t size)
{
    return CreateFileObject([&](bool binary, bool encrypted, ZVyxFileHeaderInfo* info) {
        return mFile->FileCreateMemory(buffer, size, binary, encrypted, info);
    });
}

// Ends the life of the file object whether or not the close succeeds, so a second call finds none
// and reports that the file is not open.
bool ZVyxWriterVyx6::FileClose()
{
    if (!mFile)
    {
        mStatus.SetErrorCode(eFileNotOpened);
        return false;
    }
    const bool ok = mFile->FileClose();
    // Read after the close and before the object is destroyed, as the size cannot be asked for
    // later.
    mWrittenSize = mFile->GetWrittenSize();
    if (!ok)
    {
        if (mFile->GetLastErrorID() == ZVyx::eNotOpened)
            mStatus.SetErrorCode(eFileNotOpened);
        else
            mStatus.SetErrorCodeWithText(WriterStatusOf(mFile->GetLastErrorID()), mFile->GetLastErrorString());
    }
    mFile->Destroy();
    mFile = nullptr;
    return ok;
}

ZStreamOptions* ZVyxWriterVyx6::GetWriteOptions(IVyxObject*)
{
    return ZStreamOptionsVyx::Create();
}

// ---------------------------------------------------------------------------------------------
// Main write

bool ZVyxWriterVyx6::Write(ZVyxScene* scene, ZStreamOptions* options)
{
    return WriteOwnFile(*this, scene, options);
}

// Without options each one counts as off; that is the state after a write, which clears mOptions.
bool ZVyxWriterVyx6::Option(int index) const
{
    return mOptions && mOptions->GetOption(index);
}

// Tells whether writing may go on. An error ID of 0 or more is an error. The first one is copied
// to the status and latched in mFailed, so later calls return at once and do not replace the first
// cause.
bool ZVyxWriterVyx6::CheckFile()
{
    if (mFailed) return false;
    if (mFile->GetLastErrorID() >= 0)
    {
        mStatus.SetErrorCodeWithText(WriterStatusOf(mFile->GetLastErrorID()), mFile->GetLastErrorString());
        mFailed = true;
    }
    return !mFailed;
}

// The frame gets the two sections as callbacks and runs them on the given file. Afterwards the
// take data and the options pointer are dropped, so neither carries over to the next write.
bool ZVyxWriterVyx6::Write(ZVyxScene* scene, ZStreamOptions* options, IVyxObject* file)
{
    const bool ok = ZVyxWriteFrame::Run(
        *this, scene, options, file, true, [&] { WriteMainSection(scene); }, [&] { WriteSummary(scene); });
    ClearTakeInfos();
    mOptions = nullptr;
    return ok;
}

// Starts by clearing the failure latch, take data and warnings of an earlier write. There is no
// early return, so the scene and deformers that are prepared here are also finished when a section
// fails.
void ZVyxWriterVyx6::WriteMainSection(ZVyxScene* scene)
{
    mFailed = false;
    ClearTakeInfos();
    mWarnings.Clear();

    PrepareScene(scene);
    PrepareDeformers(scene);
    // The nodes under the root, counted once: the models' progress and the "Summary" both use it.
    ZVyxNode* root = scene->GetRootNode();
    // Must be set before the sections run, because WriteModelRecords builds its progress total
    // from it.
    mTreeNodes = root ? root->GetChildCount(true) : 0;
    WriteDefinitions(scene);
    if (CheckFile()) WriteObjects(scene);
    if (CheckFile() && mOptions->IsPasswordEnabled() && !mOptions->GetPassword().IsEmpty())
        mFile->WritePassword(mOptions->GetPassword().Buffer());
    if (CheckFile()) WriteRelations(scene);
    if (CheckFile()) WriteConnections(scene);
    if (CheckFile()) WriteTakes(scene);
    if (CheckFile() && (Option(ZStreamOptionsVyx::eGlobalSettings) || (Option(ZStreamOptionsVyx::eGobos) && HasGobos(*scene))))
        WriteVersion5(scene);
    // Catches an error raised by the last section written, which no later check would see.
    CheckFile();
    FinishScene(scene);
    FinishDeformers(scene);
}

// Each call needs a matching CloseBlock. The title goes only into text files, as a comment; the
// field name is what opens the block in both kinds.
void ZVyxWriterVyx6::OpenBlock(const char* title, const char* name)
{
    if (!mFile->IsBinary())
    {
        mFile->WriteComment("");
        mFile->WriteComment(title);
        mFile->WriteComment(kDashes);
        mFile->WriteComment("");
    }
    mFile->FieldWriteBegin(name);
    mFile->FieldWriteBlockBegin();
}

void ZVyxWriterVyx6::CloseBlock()
{
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
}

// ---------------------------------------------------------------------------------------------
// Definitions

void ZVyxWriterVyx6::WriteObjectType(const char* kind, int count)
{
    mFile->FieldWriteBegin("ObjectType");
    mFile->FieldWriteS(kind);
    mFile->FieldWriteBlockBegin();
    mFile->FieldWriteNamedI("Count", count);
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
}

// Characters are constraints too but follow their own option, so they can be written while other
// constraints are left out, and the other way round.
bool ZVyxWriterVyx6::KeepsConstraint(ZVyxObject* constraint) const
{
    if (!constraint) return false;
    if (constraint->GetObjectType() == eVyxObjectCharacter) return Option(ZStreamOptionsVyx::eCharacters);
    return Option(ZStreamOptionsVyx::eConstraints);
}

int ZVyxWriterVyx6::CountConstraints(ZVyxScene* scene) const
{
    int count = 0;
    ForEachConstraint(scene, [this](ZVyxObject* c) { return KeepsConstraint(c); }, [&](ZVyxObject*) { ++count; });
    return count;
}

void ZVyxWriterVyx6::WriteDefinitions(ZVyxScene* scene)
{
    // A kind whose records are not written is not announced.
    const auto& rows = ZVyxRecordTable::kRows;
    // Stays 0 for a kind without a writer, so the second loop gives it no "ObjectType" block.
    int counts[kVyxRecordCount] = {};
    int total = 0;
    for (size_t i = 0; i < kVyxRecordCount; ++i)
    {
        if (!rows[i].mWrite) continue;
        counts[i] = rows[i].mCount(*this, scene);
        // A row may supply its own figure for the total, apart from the count shown under its
        // kind. Without such figures, counts of 3, 0 and 2 give a total of 5 and two "ObjectType"
        // blocks.
        total += rows[i].mTotal ? rows[i].mTotal(*this, scene) : counts[i];
    }
    OpenBlock(" Object definitions", "Definitions");
    mFile->FieldWriteNamedI("Version", 100);
    mFile->FieldWriteNamedI("Count", total);
    for (size_t i = 0; i < kVyxRecordCount; ++i)
        if (counts[i] > 0) WriteObjectType(rows[i].mName, counts[i]);
    CloseBlock();
}

// ---------------------------------------------------------------------------------------------
// Objects, relations, connections

void ZVyxWriterVyx6::WriteObjects(ZVyxScene* scene)
{
    OpenBlock(" Object properties", "Objects");
    // The order of the records comes from mObjectsPosition and not from the order of the table,
    // which "Definitions" follows. A row whose position is negative or not below kVyxRecordCount
    // would be announced but never written.
    for (int position = 0; position < int(kVyxRecordCount); ++position)
        for (const ZVyxRecordRow& row : ZVyxRecordTable::kRows)
            if (row.mObjectsPosition == position && row.mWrite) row.mWrite(*this, scene);
    CloseBlock();
}

void ZVyxWriterVyx6::WriteModelRecords(ZVyxScene* scene)
{
    ZVyxNode* root = scene->GetRootNode();
    ReportProgress(0, "Storing models", nullptr, 0.0f);
    mModelsWritten = 0;
    // With 40 nodes in the tree and 2 generic nodes the total is 50, so the last of the 40 models
    // reports 80 percent. The producer cameras and the switcher below are written without a
    // report.
    mModelsTotal = mTreeNodes + scene->GetGenericNodeCount() + 8;
    if (root) WriteModels(root);
    ForEachProducerAndSwitcher(scene, [this](ZVyxNode* node) { WriteModel(node); });
}

void ZVyxWriterVyx6::WriteConstraints(ZVyxScene* scene)
{
    ForEachConstraint(scene, [this](ZVyxObject* c) { return KeepsConstraint(c); },
                      [this, scene](ZVyxObject* c) { WriteConstraint(c, scene); });
}

void ZVyxWriterVyx6::WriteRelations(ZVyxScene* scene)
{
    OpenBlock(" Object relations", "Relations");
    // Only the direct children of the root are passed on from here.
    if (ZVyxNode* root = scene->GetRootNode())
        for (int i = 0; i < root->GetChildCount(); ++i)
            WriteModelRelations(root->GetChild(i));
    ForEachProducerAndSwitcher(scene, [this](ZVyxNode* node) { WriteModelRelations(node); });
    WriteFamilyRelations(scene);
    WriteDeformerRelations(scene);
    WritePoseRelations(scene);
    WriteSceneInfoRelations(scene);
    ForEachConstraint(scene, [this](ZVyxObject* c) { return KeepsConstraint(c); },
                      [this](ZVyxObject* c) { WriteConstraintRelations(c); });
    CloseBlock();
}

void ZVyxWriterVyx6::WriteConnections(ZVyxScene* scene)
{
    OpenBlock(" Object connections", "Connections");
    ZVyxNode* root = scene->GetRootNode();
    // Lets ConnectName recognize the root and write "Model::Scene" for it. It is needed by all the
    // calls below and cleared once they are done.
    mRootHandler = root ? root->GetPropertyHandler() : nullptr;
    // Only the root is followed down to what lies below it; control sets and constraints get just
    // their own connections.
    if (root) WriteObjectConnections(root, true);
    if (Option(ZStreamOptionsVyx::eCharacters))
        for (int i = 0; i < scene->GetControlSetPlugCount(); ++i)
            WriteObjectConnections(scene->GetControlSetPlug(i), false);
    ForEachConstraint(scene, [this](ZVyxObject* c) { return KeepsConstraint(c); },
                      [this](ZVyxObject* c) { WriteObjectConnections(c, false); });
    mRootHandler = nullptr;
    CloseBlock();
}

void ZVyxWriterVyx6::WriteObjectConnections(ZVyxObject* top, bool topRecurse)
{
    // Depth first with an explicit stack, so that a hierarchy a host built deeper than any file
    // gives does not recurse once per level: an object's own connections, then each source
    // object in order with all that lies below it.
    struct Visit
    {
        ZVyxObject* object;
        bool recurse;
    };
    ZDynamicArrayTemplate<Visit> pending{32};
    pending.Add(Visit{top, topRecurse});
    while (pending.GetCount() > 0)
    {
        // Copied before the removal, since the slot is free for the next entry once it has been
        // removed.
        const Visit visit = pending.GetAt(pending.GetCount() - 1);
        pending.RemoveAt(pending.GetCount() - 1);
        ZVyxObject* object = visit.object;
        ZObject* handler = object ? object->GetPropertyHandler() : nullptr;
        // An object without a handler, or a null one, has no connections and ends this branch.
        if (!handler) continue;
        for (int i = 0; i < handler->GetSrcCount(); ++i)
        {
            ZPlug* source = handler->GetSrc(i);
            WriteConnect(AsObject(source), AsProperty(source), handler, nullptr);
        }
        // Properties not made yet have no sources: they stay unmade.
        for (int p = 0; p < handler->GetMadePropertyCount(); ++p)
        {
            ZProperty* property = handler->GetMadeProperty(p);
            if (!property) continue;
            for (int i = 0; i < property->GetSrcCount(); ++i)
            {
                ZPlug* source = property->GetSrc(i);
                WriteConnect(AsObject(source), AsProperty(source), nullptr, property);
            }
        }
        // An object pushed without the flag has had its own connections written above, and nothing
        // below it is followed.
        if (!visit.recurse) continue;
        const int type = object->GetObjectType();
        // Runs backwards because the stack hands out the last entry first: for sources A and B, B
        // is pushed before A, so A and all below it are written before B.
        for (int i = handler->GetSrcCount() - 1; i >= 0; --i)
        {
            ZVyxObject* child = SceneObjectOf(AsObject(handler->GetSrc(i)));
            // Sources that are not scene objects are left out, and so is the object itself, which
            // would otherwise be pushed again without end.
            if (!child || child == object) continue;
            // Everything under a node is followed further. A generic object passes the flag only
            // to sources that are neither nodes nor generic objects, and the sources of any other
            // type are visited without it.
            bool childRecurse = false;
            if (type == eVyxObjectNode)
                childRecurse = true;
            else if (type == eVyxObjectGeneric)
                childRecurse = child->GetObjectType() != eVyxObjectNode && child->GetObjectType() != eVyxObjectGeneric;
            pending.Add(Visit{child, childRecurse});
        }
    }
}

void ZVyxWriterVyx6::WriteConnect(ZObject* sourceObject, ZProperty* sourceProperty, ZObject* destinationObject,
                                  ZProperty* destinationProperty)
{
    // Five is the most a connection needs: the tag, two names for the source property and two for
    // the destination property. A new kind with more values needs a larger array.
    ZString values[5];
    int count = 0;
    auto add = [&](const ZString& text) { values[count++] = text; };
    // A property takes two values, its owner's name and its own, so "PO" and "OP" lines have four
    // values and "OO" lines three.
    auto addProperty = [&](ZProperty* property) {
        add(ConnectName(property->GetOwner(), mRootHandler));
        add(ZString(property->GetName()));
    };
    if (sourceObject && destinationObject)
    {
        add(ZString("OO"));
        add(ConnectName(sourceObject, mRootHandler));
        add(ConnectName(destinationObject, mRootHandler));
    }
    else if (sourceProperty && destinationObject)
    {
        add(ZString("PO"));
        addProperty(sourceProperty);
        add(ConnectName(destinationObject, mRootHandler));
    }
    else if (sourceObject && destinationProperty)
    {
        add(ZString("OP"));
        add(ConnectName(sourceObject, mRootHandler));
        addProperty(destinationProperty);
    }
    else if (sourceProperty && destinationProperty)
    {
        // Both ends by the full names of the objects that own the properties.
        ZObject* sourceOwner = sourceProperty->GetOwner();
        ZObject* destinationOwner = destinationProperty->GetOwner();
        add(ZString("PP"));
        add(ConnectName(sourceOwner, mRootHandler, true));
        add(ZString(sourceProperty->GetName()));
        add(ConnectName(destinationOwner, mRootHandler, true));
        add(ZString(destinationProperty->GetName()));
    }
    // A source that is neither an object nor a property matches no branch and writes no line.
    if (count == 0) return;
    mFile->FieldWriteBegin("Connect");
    for (int i = 0; i < count; ++i)
        mFile->FieldWriteS(values[i]);
    mFile->FieldWriteEnd();
}

// The caller opens this block only when at least one of the two parts below will be written, so
// the conditions here and in WriteMainSection have to change together.
void ZVyxWriterVyx6::WriteVersion5(ZVyxScene* scene)
{
    if (!mFile->IsBinary())
    {
        mFile->WriteComment("Version 5 settings");
        mFile->WriteComment(kDashes);
        mFile->WriteComment("");
    }
    mFile->FieldWriteBegin("Version5");
    mFile->FieldWriteBlockBegin();
    if (Option(ZStreamOptionsVyx::eGlobalSettings)) WriteVersion5Settings(scene);
    // The lights' gobos, which no VYX 6 record holds, in the VYX 5 block the reader looks for
    // here; a scene without them writes none, as before.
    if (Option(ZStreamOptionsVyx::eGobos) && HasGobos(*scene)) WriteGoboManager(*mFile, *scene);
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
}

// ---------------------------------------------------------------------------------------------
// Renaming by export-version tag

bool ZVyxWriterVyx6::PreprocessScene(ZVyxScene* scene)
{
    const ZString& tag = GetExportVersion();
    // Mode 4 renames whatever the tag is, so it is tested first.
    if (GetRenamingMode() == 4)
    {
        RenameScene(scene, 4);
        return true;
    }
    // Returns true only when names were changed. For mode 6 an empty tag or "VYX60_QP60" leaves
    // the scene as it is, and any other tag leads to renaming with mode 3.
    if (GetRenamingMode() == 6 && !tag.IsEmpty())
    {
        if (tag == "VYX60_QP60") return false;
        RenameScene(scene, 3);
        return true;
    }
    return false;
}

bool ZVyxWriterVyx6::PostprocessScene(ZVyxScene*)
{
    // Changes nothing in the scene; it only answers whether mode 6 is set together with one of the
    // two newer tags.
    const ZString& tag = GetExportVersion();
    return GetRenamingMode() == 6 && (tag == "VYX200508_QP70" || tag == "VYX200602_QP75");
}
} // namespace vyxplugins_200602

// Skin and cluster deformers and bind and rest poses of a VYX 6 file, and the "Link" and "Pose"
// records of a VYX 5 file, written and read side by side. In memory skinning is links; around a
// VYX 6 write and read it is deformers, tied to their geometry and bones by connections, while a
// VYX 5 geometry holds its links and names their bones. A file keeps the link and cluster
// matrices relative to the bone's matrix, the scene keeps them absolute.
#include "sdk/base/ZgeMatrix.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader5.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxRecords6CharacterPose.h"
#include "sdk/formats/vyx/ZVyxWriter5.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/io/IVyxObject.h"
#include "sdk/scene/ZVyxDeformer.h"
#include "sdk/scene/ZVyxGeometry.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxPose.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <cstring>
#include <strings.h>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The matrix made again from its translation, rotation and scaling: any shear is dropped.
ZgeAffineMatrix RebuiltDeformerMatrix(const ZgeMatrix& m)
{
    const ZgeAffineMatrix affine(m);
    return ZgeAffineMatrix(affine.GetT(), affine.GetR(), affine.GetS());
}

ZgeMatrix AsFullMatrix(const ZgeAffineMatrix& m)
{
    ZgeMatrix out;
    for (int i = 0; i < 16; ++i)
        out.mData[i] = m.mData[i];
    return out;
}

// m relative to l: applies m, then the inverse of l.
ZgeMatrix DeformerMatrixRelativeTo(const ZgeAffineMatrix& l, const ZgeAffineMatrix& m)
{
    ZgeMatrix out;
    // The product is the inverse of l times m. With translations alone, l at 10 and m at 12 give
    // 2, and DeformerMatrixAbsolute turns that 2 back into 12.
    ZgeMatrixInverseMultiply(out.mData, l.mData, m.mData);
    return out;
}

// l applied after m: the absolute form of a matrix stored relative to l. The relative matrix is
// taken as stored: rebuilt from its parts it would lose the shear that a bone scaled unevenly
// puts into it, and the product would no longer be the matrix written.
ZgeMatrix DeformerMatrixAbsolute(const ZgeAffineMatrix& l, const ZgeMatrix& m)
{
    return AsFullMatrix(l * ZgeAffineMatrix(m));
}

// Null stands for every mode but these two, and the writers then leave the "Mode" field out.
// LinkModeOf reads the absent field as eNORMALIZE, so the mode survives the round trip.
const char* LinkModeName(int mode)
{
    return mode == ZVyxLink::eADDITIVE ? "Additive" : mode == ZVyxLink::eTOTAL1 ? "Total1" : nullptr;
}

int LinkModeOf(const char* name)
{
    // Case is ignored here. Null, an empty string and any unknown name all end as eNORMALIZE.
    if (name && strcasecmp(name, "Additive") == 0) return ZVyxLink::eADDITIVE;
    if (name && strcasecmp(name, "Total1") == 0) return ZVyxLink::eTOTAL1;
    return ZVyxLink::eNORMALIZE;
}

// 16 doubles of a named field into the matrix; false, the matrix untouched, when it is missing.
bool ReadDeformerMatrix(IVyxObject* file, const char* name, ZgeMatrix& m)
{
    if (!file->FieldReadBegin(name)) return false;
    double values[16];
    // Starts from the matrix's present values, so an entry that the read does not fill keeps what
    // it had.
    for (int i = 0; i < 16; ++i)
        values[i] = m.mData[i];
    file->FieldReadDoubles(values, 16);
    file->FieldReadEnd();
    m = ZgeMatrix(values);
    return true;
}

void WritePoseMatrix(IVyxObject* file, const char* name, const ZgeMatrix& m)
{
    file->FieldWriteNamedDn(name, m.mData, 16);
}

// Drops the pairs of a link that name points past its geometry's; true when some went.
bool KeepLinkPointsInside(ZVyxGeometry& geometry, ZVyxLink& link)
{
    const int points = geometry.GetControlPointCount();
    bool outside = false;
    // The scan only looks; the link is changed once, afterwards, and only if needed. With 8 points
    // index 7 is inside and index 8 is outside. Negative indices are not caught here: ReadLinkSet
    // has dropped them from links read from a file.
    for (int k = 0; k < link.GetControlPointIndicesCount(); ++k)
        outside |= link.GetControlPointIndices()[k] >= points;
    if (outside) link.KeepControlPointsBelow(points);
    return outside;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Writing

void ZVyxWriterVyx6::PrepareDeformers(ZVyxScene* scene)
{
    // Cleared first, so that an early return below cannot leave FinishDeformers acting on the flag
    // of an earlier write.
    mMadeDeformers = false;
    // Deformers the caller made stay as they are; links become deformers for this write only.
    if (!Option(ZStreamOptionsVyx::eDeformers) || scene->GetDeformerCount(ZVyxDeformer::eALL) > 0) return;
    // Has to run before the deformer records and relations are written, as both walk the scene's
    // deformers.
    scene->ConvertLinksToDeformers();
    mMadeDeformers = true;
}

void ZVyxWriterVyx6::FinishDeformers(ZVyxScene* scene)
{
    // Destroying all of them is right only because PrepareDeformers converts links when the scene
    // held no deformer at all. If the caller had made some, the flag is false and they stay.
    if (mMadeDeformers) scene->DestroyAllDeformers();
    mMadeDeformers = false;
}

void ZVyxWriterVyx6::WriteDeformers(ZVyxScene* scene)
{
    if (!Option(ZStreamOptionsVyx::eDeformers)) return;
    for (int i = 0; i < scene->GetDeformerCount(ZVyxDeformer::eALL); ++i)
    {
        auto* deformer = static_cast<ZVyxDeformer*>(scene->GetDeformer(i, ZVyxDeformer::eALL));
        if (!deformer) continue;
        mFile->FieldWriteBegin("Deformer");
        mFile->FieldWriteS(deformer->GetName());
        mFile->FieldWriteS(deformer->GetTypeName());
        mFile->FieldWriteBlockBegin();
        WriteDeformer(deformer);
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
}

void ZVyxWriterVyx6::WriteDeformer(ZVyxDeformer* deformer)
{
    mFile->FieldWriteNamedI("Version", 100);
    mFile->FieldWriteNamedI("MultiLayer", deformer->GetMultiLayer() ? 1 : 0);
    mFile->FieldWriteNamedS("Type", deformer->GetTypeName());
    ZDynamicArrayTemplate<ZProperty*> properties(16);
    deformer->GetPropertyList(properties);
    mFile->WriteProperties(properties);
    // A skin ends here with its accuracy. Everything below belongs to a cluster, which is also
    // what the cast to the cluster properties relies on.
    if (deformer->GetDeformerType() == ZVyxDeformer::eSKIN)
    {
        mFile->FieldWriteNamedD("Link_DeformAcuracy", deformer->mLinkDeformAccuracy);
        return;
    }
    if (const char* mode = LinkModeName(deformer->mLinkMode)) mFile->FieldWriteNamedS("Mode", mode);
    mFile->FieldWriteBegin("UserData");
    mFile->FieldWriteS(deformer->mUserDataId);
    mFile->FieldWriteS(deformer->mUserData);
    mFile->FieldWriteEnd();
    // Indices and weights are two parallel lists, matched by position. ReadLinkSet takes its count
    // from "Indexes" alone, so both must be written in the same order.
    mFile->FieldWriteBegin("Indexes");
    for (int index : deformer->mIndices)
        mFile->FieldWriteI(index);
    mFile->FieldWriteEnd();
    mFile->FieldWriteBegin("Weights");
    for (double weight : deformer->mWeights)
        mFile->FieldWriteD(weight);
    mFile->FieldWriteEnd();
    // The same rebuilt matrix serves as the base of the relative matrices and as the
    // "TransformLink" that is stored. The reader multiplies by the stored one, so using the raw
    // matrix in one of the places would shift the result.
    const ZgeAffineMatrix link = RebuiltDeformerMatrix(deformer->mTransformLink);
    WritePoseMatrix(mFile, "Transform",
                    DeformerMatrixRelativeTo(link, RebuiltDeformerMatrix(deformer->mTransform)));
    WritePoseMatrix(mFile, "TransformLink", AsFullMatrix(link));
    auto* cluster = static_cast<ZVyxClusterDeformerProperties*>(deformer->GetProperties());
    ZPropertyObjectList* reference = cluster ? cluster->GetSrcModelReference() : nullptr;
    // Written only when an associated model is really connected. The record carries just the
    // matrix; which model it is comes from the reference, not from a name in this block.
    if (reference && reference->GetSrcCount() > 0)
    {
        mFile->FieldWriteBegin("AssociateModel");
        mFile->FieldWriteBlockBegin();
        WritePoseMatrix(
            mFile, "Transform",
            DeformerMatrixRelativeTo(link, RebuiltDeformerMatrix(deformer->mTransformAssociateModel)));
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
    // Stored as it is, not relative to the link. The presence of the field is itself information:
    // ReadDeformer sets mTransformParentSet only when it finds it.
    if (deformer->mTransformParentSet)
        WritePoseMatrix(mFile, "TransformParent",
                        AsFullMatrix(RebuiltDeformerMatrix(deformer->mTransformParent)));
}

void ZVyxWriterVyx6::WritePoses(ZVyxScene* scene)
{
    for (int i = 0; i < scene->GetPoseCount(); ++i)
    {
        ZVyxPose* pose = scene->GetPose(i);
        if (!pose) continue;
        const ZString type = pose->GetTypeName();
        mFile->FieldWriteBegin("Pose");
        mFile->FieldWriteS(pose->GetName());
        mFile->FieldWriteS(type);
        mFile->FieldWriteBlockBegin();
        mFile->FieldWriteNamedS("Type", type);
        mFile->FieldWriteNamedI("Version", 100);
        ZDynamicArrayTemplate<ZProperty*> properties(16);
        pose->GetPropertyList(properties);
        mFile->WriteProperties(properties);
        // The nodes go inside the block opened above, after the properties. The VYX 5 writer uses
        // the same method for its own poses.
        WritePoseNodes(pose);
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
    // Character poses are kept apart from the scene's other poses, so they need a pass of their
    // own. The last argument asks for the VYX 6 form, with the sub-type after the name.
    if (Option(ZStreamOptionsVyx::eCharacters)) WriteCharacterPoseRecords(*mFile, mManager, *scene, true);
}

void ZVyxWriterVyx6::WritePoseNodes(ZVyxPose* pose)
{
    // The reader uses this number as the upper limit of its loop, so it must not be smaller than
    // the number of blocks that follow.
    mFile->FieldWriteNamedI("NbPoseNodes", pose->GetCount());
    for (int i = 0; i < pose->GetCount(); ++i)
    {
        mFile->FieldWriteBegin("PoseNode");
        mFile->FieldWriteBlockBegin();
        // Stored bare: the reading puts "Model::" in front again, so a pose read back writes the
        // same bytes.
        const char* node = pose->GetNodeName(i);
        // Skips the 7 characters of the prefix: "Model::Hips" is stored as "Hips", and a name
        // without the prefix is stored unchanged.
        mFile->FieldWriteNamedS("Node", std::strncmp(node, "Model::", 7) == 0 ? node + 7 : node);
        WritePoseMatrix(mFile, "Matrix", pose->GetMatrix(i));
        // A bind pose gets no "Local" field, and ReadPoseNodes does not look for one there but
        // takes its matrices as not local.
        if (!pose->IsBindPose()) mFile->FieldWriteNamedI("Local", pose->IsLocalMatrix(i) ? 1 : 0);
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
}

namespace
{
void WriteEmptyRelation(IVyxObject* file, const char* kind, const char* name, const char* type)
{
    file->FieldWriteBegin(kind);
    file->FieldWriteS(name);
    file->FieldWriteS(type);
    file->FieldWriteBlockBegin();
    file->FieldWriteBlockEnd();
    file->FieldWriteEnd();
}
} // namespace

void ZVyxWriterVyx6::WriteDeformerRelations(ZVyxScene* scene)
{
    // The same condition as in WriteDeformers, so that a relation is not written for a deformer
    // without a record. The deformers must still exist at this point, which means before
    // FinishDeformers.
    if (!Option(ZStreamOptionsVyx::eDeformers)) return;
    for (int i = 0; i < scene->GetDeformerCount(ZVyxDeformer::eALL); ++i)
        if (ZVyxObject* deformer = scene->GetDeformer(i, ZVyxDeformer::eALL))
            WriteEmptyRelation(mFile, "Deformer", deformer->GetName(), deformer->GetTypeName().Buffer());
}

void ZVyxWriterVyx6::WritePoseRelations(ZVyxScene* scene)
{
    for (int i = 0; i < scene->GetPoseCount(); ++i)
        if (ZVyxPose* pose = scene->GetPose(i))
            WriteEmptyRelation(mFile, "Pose", pose->GetName(), pose->GetTypeName().Buffer());
    if (!Option(ZStreamOptionsVyx::eCharacters)) return;
    // The type is left empty for a character pose, whereas the poses above carry their type name.
    for (int i = 0; i < scene->GetCharacterPoseCount(); ++i)
        if (ZVyxObject* pose = scene->GetCharacterPose(i)) WriteEmptyRelation(mFile, "Pose", pose->GetName(), "");
}

// ---------------------------------------------------------------------------------------------
// Reading

void ZVyxReaderVyx6::ReadLinkSet(int& mode, ZString& userDataId, ZString& userData,
                                 ZDynamicArrayTemplate<int>& indices, ZDynamicArrayTemplate<double>& weights,
                                 const char* owner)
{
    // Shared by the cluster of a VYX 6 file and the link of a VYX 5 file, whose fields are the
    // same here. The owner's name serves only the warning.
    mode = LinkModeOf(mFile->FieldReadNamedS("Mode", ""));
    if (mFile->FieldReadBegin("UserData"))
    {
        userDataId = mFile->FieldReadS();
        userData = mFile->FieldReadS();
        mFile->FieldReadEnd();
    }
    // Emptied before the first way out, so a record without "Indexes" yields no pairs instead of
    // those held before.
    indices.Empty();
    weights.Empty();
    if (!mFile->FieldReadBegin("Indexes")) return;
    // The count is that of the values present, so the arrays never outgrow the file.
    const int n = mFile->FieldReadGetCount();
    // A negative result of SetCount is taken as a failure to make room. Both arrays are emptied
    // then, as one sized without the other would break the pairing.
    if (n <= 0 || indices.SetCount(n) < 0 || weights.SetCount(n) < 0)
    {
        indices.Empty();
        weights.Empty();
        mFile->FieldReadEnd();
        return;
    }
    mFile->FieldReadInts(indices.Data(), n);
    mFile->FieldReadEnd();
    if (mFile->FieldReadBegin("Weights"))
    {
        // Extra weights are ignored, missing ones stay 0.
        mFile->FieldReadDoubles(weights.Data(), n);
        mFile->FieldReadEnd();
    }
    // A negative point index would reach before every point array: the pair goes.
    int kept = 0;
    // Closes the gaps in place. Indices 4, -1, 7 with weights 0.5, 0.2, 0.3 become 4, 7 with 0.5,
    // 0.3, and kept ends at 2. As kept never runs ahead of i, no pair is overwritten before it has
    // been looked at.
    for (int i = 0; i < n; ++i)
        if (indices[i] >= 0)
        {
            indices[kept] = indices[i];
            weights[kept++] = weights[i];
        }
    if (kept < n)
    {
        Warn("Negative point indices dropped", owner);
        indices.SetCount(kept);
        weights.SetCount(kept);
    }
}

void ZVyxReaderVyx6::ReadDeformer(ZVyxDeformer* deformer)
{
    mFile->FieldReadNamedI("Version", 100);
    deformer->SetMultiLayer(mFile->FieldReadNamedI("MultiLayer", 0) != 0);
    ZDynamicArrayTemplate<ZProperty*> properties(16);
    deformer->GetPropertyList(properties);
    mFile->ReadProperties(properties, deformer->GetPropertyHandler());
    if (deformer->GetDeformerType() == ZVyxDeformer::eSKIN)
    {
        // The present accuracy is the default, so a skin without the field keeps its value.
        deformer->mLinkDeformAccuracy =
            mFile->FieldReadNamedD("Link_DeformAcuracy", deformer->mLinkDeformAccuracy);
        return;
    }
    ReadLinkSet(deformer->mLinkMode, deformer->mUserDataId, deformer->mUserData, deformer->mIndices,
                deformer->mWeights, deformer->GetName());
    // Both start as identity because ReadDeformerMatrix leaves a matrix alone when its field is
    // missing. A cluster without "Transform" therefore ends up with the link's matrix as its
    // absolute one.
    deformer->mTransform.SetIdentity();
    deformer->mTransformLink.SetIdentity();
    ReadDeformerMatrix(mFile, "Transform", deformer->mTransform);
    ReadDeformerMatrix(mFile, "TransformLink", deformer->mTransformLink);
    // Up to here mTransform holds the relative matrix from the file; the next step makes it
    // absolute. The link matrix must have been read by then. It is rebuilt for the products only,
    // while mTransformLink keeps the values read.
    const ZgeAffineMatrix link = RebuiltDeformerMatrix(deformer->mTransformLink);
    deformer->mTransform = DeformerMatrixAbsolute(link, deformer->mTransform);
    if (mFile->FieldReadBegin("AssociateModel"))
    {
        if (mFile->FieldReadBlockBegin())
        {
            ZgeMatrix associate;
            // This "Transform" is the one inside the "AssociateModel" block, relative to the same
            // link matrix. If it is missing, the deformer's own associate matrix is left as it
            // was.
            if (ReadDeformerMatrix(mFile, "Transform", associate))
                deformer->mTransformAssociateModel = DeformerMatrixAbsolute(link, associate);
            mFile->FieldReadBlockEnd();
        }
        mFile->FieldReadEnd();
    }
    if (ReadDeformerMatrix(mFile, "TransformParent", deformer->mTransformParent))
        deformer->mTransformParentSet = true;
}

void ZVyxReaderVyx6::ReadDeformerObject(ZVyxScene* scene, const char* name, const char* typeName)
{
    if (mOptions && !mOptions->GetOption(ZStreamOptionsVyx::eDeformers)) return;
    // The type is checked before anything is created, so other deformer types are passed over
    // without a warning.
    if (strcasecmp(typeName, "Skin") != 0 && strcasecmp(typeName, "Cluster") != 0) return;
    ZVyxDeformer* deformer = mManager->CreateDeformer(name, typeName);
    if (!deformer) return;
    ReadDeformer(deformer);
    // FinishDeformers looks for the deformers through the scene root, so the deformer is tied to
    // it here. Registering it by name is what lets the connections find it.
    deformer->SetSceneRoot(scene->GetSceneRoot());
    Register(name, deformer);
}

void ZVyxReaderVyx6::ReadPoseNodes(ZVyxPose* pose, bool bindPose)
{
    // The count announced never reaches past the blocks present.
    const int n = mFile->FieldReadNamedI("NbPoseNodes", 0);
    // Stops at whichever comes first, the announced count or the last block: a count of 5 with 3
    // blocks present reads 3 nodes. A missing count reads none.
    for (int i = 0; i < n && mFile->FieldReadBegin("PoseNode"); ++i)
    {
        if (mFile->FieldReadBlockBegin())
        {
            ZString name(mFile->FieldReadNamedS("Node", ""));
            // Puts back the prefix that WritePoseNodes took off, so "Hips" becomes "Model::Hips".
            // A name that already contains it is not prefixed twice.
            if (!std::strstr(name.Buffer(), "Model::")) name = ZString("Model::") + name;
            ZgeMatrix matrix;
            ReadDeformerMatrix(mFile, "Matrix", matrix);
            const bool local = !bindPose && mFile->FieldReadNamedI("Local", 0) != 0;
            // Only the name is known here, so the entry is added with a null node pointer.
            pose->Add(name.Buffer(), nullptr, matrix, local);
            mFile->FieldReadBlockEnd();
        }
        mFile->FieldReadEnd();
    }
}

void ZVyxReaderVyx6::ReadPoseObject(ZVyxScene* scene, const char* name, const char* typeName)
{
    // The "Type" field inside the block decides; the type given in the record's head is only the
    // fallback for a block without one.
    const ZString type(mFile->FieldReadNamedS("Type", typeName));
    if (type == "CharacterPose")
    {
        if (mOptions && !mOptions->GetOption(ZStreamOptionsVyx::eCharacters)) return;
        ZStringList warnings;
        ReadCharacterPoseScene(*mFile, mManager, *scene, name, warnings);
        // The character pose reader collects its reasons in a list, since it is shared with the
        // VYX 5 reader. Each is handed on to this reader's own warnings.
        for (int i = 0; i < warnings.GetCount(); ++i)
            Warn(warnings.GetStringAt(i)->Buffer(), nullptr);
        return;
    }
    if (type != "BindPose" && type != "RestPose") return;
    ZVyxPose* pose = mManager->CreatePose(name, type == "BindPose");
    if (!pose) return;
    // The kind is settled at creation, before the nodes are read, because it decides whether
    // "Local" is looked for.
    ReadPoseNodes(pose, pose->IsBindPose());
    scene->AddPose(pose);
}

void ZVyxReaderVyx6::FinishDeformers(ZVyxScene* scene)
{
    ZVyxSceneRoot* root = scene->GetSceneRoot();
    if (!root || root->GetDeformerCount(ZVyxDeformer::eALL) == 0) return;
    // Needs the connections in place, as these tie each deformer to its geometry and bones. From
    // here on the skinning is held by the links.
    scene->ConvertDeformersToLinks();
    // Points a link names past its geometry's points would be read out of bounds later.
    ZDynamicArrayTemplate<ZVyxNode*> nodes(16);
    scene->FillNodeArray(nodes);
    for (ZVyxNode* node : nodes)
    {
        // A node without geometry gives null, which ends the inner loop at once.
        ZVyxGeometry* geometry = GetGeometryOf(node);
        for (int l = 0; geometry && l < geometry->GetLinkCount(); ++l)
            if (ZVyxLink* link = geometry->GetLink(l); link && KeepLinkPointsInside(*geometry, *link))
                Warn("Point indices past the geometry dropped", node->GetName());
    }
    // The file object still knows the deformers by their property handlers. They are taken out
    // before the deformers are destroyed, or it would be left with pointers to objects that are
    // gone.
    for (int i = 0; i < root->GetDeformerCount(ZVyxDeformer::eALL); ++i)
        if (ZVyxObject* deformer = root->GetDeformer(i, ZVyxDeformer::eALL))
            mFile->UnregisterObject(deformer->GetPropertyHandler());
    scene->DestroyAllDeformers();
}

// ---------------------------------------------------------------------------------------------
// VYX 5: "Link" records inside a geometry's block, "Pose" records in "SceneGenericPersistence"

bool ZVyxWriterVyx::WriteLink(ZVyxLink* link)
{
    ZVyxNode* bone = link->GetLink();
    // A VYX 5 link is identified by its bone's name, so a link without a bone cannot be written.
    // Nothing has gone to the file yet, and false tells the caller so.
    if (!bone) return false;
    mFile->FieldWriteBegin("Link");
    mFile->FieldWriteS(bone->GetName());
    mFile->FieldWriteBlockBegin();
    if (const char* mode = LinkModeName(link->GetLinkMode())) mFile->FieldWriteNamedS("Mode", mode);
    mFile->FieldWriteBegin("UserData");
    mFile->FieldWriteS(link->GetUserDataID());
    mFile->FieldWriteS(link->GetUserData());
    mFile->FieldWriteEnd();
    const int n = link->GetControlPointIndicesCount();
    mFile->FieldWriteBegin("Indexes");
    for (int i = 0; i < n; ++i)
        mFile->FieldWriteI(link->GetControlPointIndices()[i]);
    mFile->FieldWriteEnd();
    mFile->FieldWriteBegin("Weights");
    for (int i = 0; i < n; ++i)
        mFile->FieldWriteD(link->GetControlPointWeights()[i]);
    mFile->FieldWriteEnd();
    // Taken from the link as parts already, so no rebuilding is needed as for a deformer. The same
    // matrix is the base of "Transform" and of the associate's matrix below, and is stored as
    // "TransformLink" for the way back.
    const ZgeAffineMatrix bind = link->GetTransformLinkMatrix();
    WritePoseMatrix(mFile, "Transform", DeformerMatrixRelativeTo(bind, link->GetTransformMatrix()));
    WritePoseMatrix(mFile, "TransformLink", AsFullMatrix(bind));
    if (ZVyxNode* associate = link->GetAssociateModel())
    {
        mFile->FieldWriteBegin("AssociateModel");
        // Here the associated model is named in the record, where a VYX 6 file relies on a
        // connection. ReadLink keeps the name and ResolveLinks turns it into a node.
        mFile->FieldWriteS(associate->GetName());
        mFile->FieldWriteBlockBegin();
        WritePoseMatrix(mFile, "Transform", DeformerMatrixRelativeTo(bind, link->GetTransformAssociateModelMatrix()));
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
    if (link->IsTransformParentSet())
        WritePoseMatrix(mFile, "TransformParent", AsFullMatrix(link->GetTransformParentMatrix()));
    mFile->FieldWriteBlockEnd();
    mFile->FieldWriteEnd();
    return true;
}

void ZVyxWriterVyx::WritePoses(ZVyxScene* scene)
{
    for (int i = 0; i < scene->GetPoseCount(); ++i)
    {
        ZVyxPose* pose = scene->GetPose(i);
        if (!pose) continue;
        mFile->FieldWriteBegin("Pose");
        mFile->FieldWriteS(pose->GetName());
        mFile->FieldWriteBlockBegin();
        mFile->FieldWriteNamedS("Type", pose->GetTypeName());
        // The node blocks are the same in both versions, so the VYX 6 writer's method does the
        // work. Only the head differs: no type after the name, no version and no properties.
        mShared->WritePoseNodes(pose);
        mFile->FieldWriteBlockEnd();
        mFile->FieldWriteEnd();
    }
}

void ZVyxReaderVyx6::ReadLinks(ZVyxGeometry* geometry)
{
    // Null options count as a refusal here, and ResolveLinks tests the same condition, so links
    // are resolved just when they were read.
    if (!mOptions || !mOptions->GetOption(ZStreamOptionsVyx::eDeformers)) return;
    while (mFile->FieldReadBegin("Link"))
    {
        ZVyxLink* link = mManager->CreateLink();
        if (link)
        {
            ReadLink(link);
            // A negative result means the geometry did not take the link, which then has no other
            // owner and is destroyed. The record is ended in each case, also when no link could be
            // made, so the loop moves on to the next one.
            if (geometry->AddLink(link) < 0) mManager->DestroyLink(link);
        }
        mFile->FieldReadEnd();
    }
}

void ZVyxReaderVyx6::ReadLink(ZVyxLink* link)
{
    link->Reset();
    // Only the bone's name is stored, as its node may not have been read yet. ResolveLinks looks
    // it up later and removes the link if the name leads nowhere.
    link->SetLinkName(mFile->FieldReadS());
    if (!mFile->FieldReadBlockBegin()) return;
    int mode = ZVyxLink::eNORMALIZE;
    ZString userDataId, userData;
    ZDynamicArrayTemplate<int> indices(256);
    ZDynamicArrayTemplate<double> weights(256);
    ReadLinkSet(mode, userDataId, userData, indices, weights, link->GetLinkName().Buffer());
    link->SetLinkMode(ZVyxLink::ELinkMode(mode));
    link->SetUserData(userDataId.Buffer(), userData.Buffer());
    for (int i = 0; i < indices.GetCount(); ++i)
        link->AddControlPointIndex(indices[i], weights[i]);
    ZgeMatrix transform, bind;
    ReadDeformerMatrix(mFile, "Transform", transform);
    ReadDeformerMatrix(mFile, "TransformLink", bind);
    // Kept as parts, as the link keeps every matrix.
    link->SetTransformLinkMatrix(ZgeAffineMatrix(bind));
    // Read back from the link instead of using the matrix from the file, so that the products
    // below use the form the link really keeps. WriteLink later divides by that same form.
    const ZgeAffineMatrix l = link->GetTransformLinkMatrix();
    link->SetTransformMatrix(ZgeAffineMatrix(DeformerMatrixAbsolute(l, transform)));
    if (mFile->FieldReadBegin("AssociateModel"))
    {
        link->SetAssociateModelName(mFile->FieldReadS());
        if (mFile->FieldReadBlockBegin())
        {
            ZgeMatrix associate;
            if (ReadDeformerMatrix(mFile, "Transform", associate))
                link->SetTransformAssociateModelMatrix(ZgeAffineMatrix(DeformerMatrixAbsolute(l, associate)));
            mFile->FieldReadBlockEnd();
        }
        mFile->FieldReadEnd();
    }
    ZgeMatrix parent;
    // Set only when the field is there, because WriteLink asks the link whether a parent matrix
    // was set before writing one.
    if (ReadDeformerMatrix(mFile, "TransformParent", parent)) link->SetTransformParentMatrix(ZgeAffineMatrix(parent));
    mFile->FieldReadBlockEnd();
}

void ZVyxReaderVyx6::ResolveLinks(ZVyxNode* node, const ZNamePointerMap& nodes)
{
    // Nodes are looked up under their prefixed name. An empty name gives null without a search,
    // which is the usual case for a link with no associated model.
    auto named = [&nodes](const ZString& name) -> ZVyxNode*
    {
        if (name.IsEmpty()) return nullptr;
        return static_cast<ZVyxNode*>(nodes.Find(MakePrefixedName("Model::", name.Buffer()).Buffer()));
    };
    ZVyxGeometry* geometry = node ? GetGeometryOf(node) : nullptr;
    // Runs from the last link to the first because links are removed on the way: with 3 links,
    // removing number 1 leaves number 0 where it was. Without a geometry it starts at -1 and does
    // nothing.
    for (int l = geometry ? geometry->GetLinkCount() - 1 : -1; l >= 0; --l)
    {
        ZVyxLink* link = geometry->GetLink(l);
        // Links made from deformers hold their bone already.
        if (link && link->GetLink()) continue;
        ZVyxNode* bone = link ? named(link->GetLinkName()) : nullptr;
        if (!bone)
        {
            Warn("Link to a missing model removed", link ? link->GetLinkName().Buffer() : node->GetName());
            // Taken out of the geometry first and destroyed second, so the geometry does not keep
            // a pointer to a destroyed link.
            mManager->DestroyLink(geometry->RemoveLink(l));
            continue;
        }
        link->SetLink(bone);
        // Unlike the bone, an associated model that is not found costs nothing but the
        // association: the link stays and no warning is given.
        if (ZVyxNode* associate = named(link->GetAssociateModelName())) link->SetAssociateModel(associate);
        if (KeepLinkPointsInside(*geometry, *link)) Warn("Point indices past the geometry dropped", node->GetName());
    }
}

void ZVyxReaderVyx6::ResolveLinks()
{
    if (!mOptions || !mOptions->GetOption(ZStreamOptionsVyx::eDeformers)) return;
    // A copy: the map sorts itself again on the first lookup.
    ZDynamicArrayTemplate<ZVyxNode*> nodes(16);
    for (int i = 0; i < mNodes.GetCount(); ++i)
        nodes.Add(static_cast<ZVyxNode*>(mNodes.GetAt(i)));
    for (ZVyxNode* node : nodes)
        ResolveLinks(node, mNodes);
}

void ZVyxReaderVyx::ReadLinks(ZVyxGeometry* geometry)
{
    mShared->ReadLinks(geometry);
}

void ZVyxReaderVyx::ResolveLinks()
{
    // Goes through the nodes by mFileOrder and uses mNodes only for lookups, as a lookup may sort
    // the map while it is being walked.
    for (ZVyxNode* node : mFileOrder)
        mShared->ResolveLinks(node, mNodes);
}

void ZVyxReaderVyx::ReadPoses(ZVyxScene* scene, bool characterPoses)
{
    ZStringList warnings;
    const int count = mFile->FieldGetInstanceCount("Pose");
    // The instance count bounds the loop, and a record that cannot be opened ends it early.
    for (int i = 0; i < count && mFile->FieldReadBegin("Pose"); ++i)
    {
        const ZString name(mFile->FieldReadS());
        if (mFile->FieldReadBlockBegin())
        {
            const ZString type(mFile->FieldReadNamedS("Type", ""));
            if (type == "CharacterPose")
            {
                // With character poses not wanted the scene inside is not read, but the block and
                // the record are still ended below, so the next pose is found.
                if (characterPoses) ReadCharacterPoseScene(*mFile, mManager, *scene, name.Buffer(), warnings);
            }
            else if (type == "BindPose" || type == "RestPose")
            {
                if (ZVyxPose* pose = mManager->CreatePose(name.Buffer(), type == "BindPose"))
                {
                    mShared->ReadPoseNodes(pose, pose->IsBindPose());
                    scene->AddPose(pose);
                }
            }
            mFile->FieldReadBlockEnd();
        }
        mFile->FieldReadEnd();
    }
    // Passed on only after the last pose, in the order in which the reasons were collected.
    for (int i = 0; i < warnings.GetCount(); ++i)
        Warn(warnings.GetStringAt(i)->Buffer(), nullptr);
}
} // namespace vyxplugins_200602

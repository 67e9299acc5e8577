// The scene passes around files: in memory a geometry lists its materials and textures in its
// layers, skinning is links and textures and gobos name their image files; in a file they are node
// connections, skin and cluster deformers and video objects.
#include "sdk/base/ZFileUtils.h"
#include "sdk/scene/ZVyxDeformer.h"
#include "sdk/scene/ZVyxGeometry.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxNodeFinder.h"
#include "sdk/scene/ZVyxRenaming.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneClasses.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxVideo.h"

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The scene's registered nodes with a mesh, NURBS or patch, each with its geometry.
template <class Visit> void ForEachGeometryNode(ZVyxScene& scene, Visit visit)
{
    // The visit runs over a copy of the node list, so a visitor may create objects in the scene
    // without disturbing the walk. Nodes whose geometry lookup gives null are passed over.
    ZDynamicArrayTemplate<ZVyxNode*> nodes{16};
    scene.FillNodeArray(nodes);
    for (ZVyxNode* node : nodes)
        if (ZVyxGeometry* geometry = GetGeometryOf(node)) visit(node, geometry);
}

// Lets the two templates below work on either kind of layer element. Only the material and texture
// specialisations have a body, and both give null for a null layer, so callers test just the
// result.
template <class Element> Element* ElementOf(ZVyxLayer* layer);
template <> ZVyxLayerElementMaterial* ElementOf(ZVyxLayer* layer)
{
    return layer ? layer->GetMaterials() : nullptr;
}
template <> ZVyxLayerElementTexture* ElementOf(ZVyxLayer* layer)
{
    return layer ? layer->GetTextures() : nullptr;
}

// Walks every layer of every geometry and connects the property object of each directly listed
// material or texture as a source of the node's property object. Sources are therefore added in
// layer order, then in direct array order, and BuildLayerObjects later reads them back by
// position.
template <class Element> void ConnectLayerObjects(ZVyxScene& scene)
{
    ForEachGeometryNode(scene,
                        [](ZVyxNode* node, ZVyxGeometry* geometry)
                        {
                            ZObject* user = node->GetPropertyHandler();
                            for (int l = 0; user && l < geometry->GetLayerCount(); ++l)
                            {
                                Element* element = ElementOf<Element>(geometry->GetLayer(l));
                                if (!element) continue;
                                // Elements in any other reference mode are left as they are, with
                                // neither connections made nor indices changed.
                                const int mode = element->GetReferenceMode();
                                if (mode != eDIRECT && mode != eINDEX_TO_DIRECT) continue;
                                auto& direct = element->GetDirectArray();
                                for (int i = 0; i < direct.GetCount(); ++i)
                                {
                                    ZObject* used = direct[i] ? direct[i]->GetPropertyHandler() : nullptr;
                                    // Two layers, or two entries of one array, may name the same
                                    // object; the test keeps it to a single connection per node.
                                    if (used && !user->IsSrcConnected(used)) user->ConnectSrc(used);
                                }
                                if (mode != eINDEX_TO_DIRECT) continue;
                                // An index past the end of the direct array would point at
                                // nothing, so it becomes -1. With 3 direct entries, index 2 stays
                                // and index 3 turns into -1.
                                for (int& index : element->GetIndexArray())
                                    if (index >= direct.GetCount()) index = -1;
                            }
                        });
}

// Reverses ConnectLayerObjects: gathers the node's connected objects of one class in source order,
// then fills each layer element's direct array from that list as its reference mode requires. The
// cast to Object rests on the class id alone, so callers must pass the id that belongs to the
// Object type.
template <class Element, class Object> void BuildLayerObjects(ZVyxScene& scene, int classId)
{
    ForEachGeometryNode(scene,
                        [classId](ZVyxNode* node, ZVyxGeometry* geometry)
                        {
                            ZObject* user = node->GetPropertyHandler();
                            if (!user) return;
                            ZDynamicArrayTemplate<Object*> connected{16};
                            for (int i = 0; i < user->GetSrcCount(); ++i)
                            {
                                ZPlug* source = user->GetSrc(i);
                                if (source && source->Is(classId))
                                    if (ZVyxObject* owner = GetOwnerOfPlug(source))
                                        connected.Add(static_cast<Object*>(owner));
                            }
                            for (int l = 0; l < geometry->GetLayerCount(); ++l)
                            {
                                Element* element = ElementOf<Element>(geometry->GetLayer(l));
                                if (!element) continue;
                                auto& direct = element->GetDirectArray();
                                auto& indices = element->GetIndexArray();
                                switch (element->GetReferenceMode())
                                {
                                case eDIRECT:
                                    // Adds just the missing tail: with 1 direct entry and 3
                                    // connected objects, objects 1 and 2 are appended. The inner
                                    // break leaves the loop when an append fails, since the count
                                    // would then stop growing and the loop would never end.
                                    while (direct.GetCount() < connected.GetCount())
                                        if (direct.Add(connected[direct.GetCount()]) < 0) break;
                                    break;
                                case eINDEX:
                                    // The indices already count in connection order, so with an
                                    // empty direct array, appending the whole list makes them
                                    // valid without renumbering.
                                    element->SetReferenceMode(eINDEX_TO_DIRECT);
                                    for (Object* object : connected)
                                        direct.Add(object);
                                    break;
                                case eINDEX_TO_DIRECT:
                                    // Appends only the objects some index uses and renumbers the
                                    // indices to match. With an empty direct array, connected A,
                                    // B, C and indices 0, 2, 2: A goes to 0, B is skipped, C goes
                                    // to 1, and the indices become 0, 1, 1. There the new position
                                    // never exceeds i, so a renumbered index cannot be mistaken
                                    // for a later i.
                                    for (int i = 0; i < connected.GetCount(); ++i)
                                    {
                                        if (indices.Find(i) < 0) continue;
                                        const int at = direct.GetCount();
                                        if (direct.Add(connected[i]) < 0) break;
                                        if (at == i) continue;
                                        for (int& index : indices)
                                            if (index == i) index = at;
                                    }
                                    break;
                                default: break;
                                }
                            }
                        });
}

// Gives the object a video of its image file unless a scene object already feeds it.
void MakeVideoFor(ZVyxSdkManager* manager, ZObject* user, const char* fileName, const char* relativeFileName,
                  const ZString& mediaName, const ZString& fallbackName, ZVyxVideo::EPathOrigin origin,
                  const char* originObject)
{
    // A null or empty file name means there is no image to describe, so no video is made.
    if (!manager || !user || !fileName || !*fileName) return;
    // Only source 0 is looked at, and a source without an owning object does not count as feeding
    // the user.
    if (user->GetSrcCount() > 0 && GetOwnerOfPlug(user->GetSrc(0))) return;
    ZVyxVideo* video = manager->CreateVideo(mediaName.IsEmpty() ? fallbackName.Buffer() : mediaName.Buffer());
    if (!video) return;
    video->SetFileName(fileName);
    if (relativeFileName && *relativeFileName) video->SetRelativeFileName(relativeFileName);
    video->SetPathOrigin(origin, originObject);
    user->ConnectSrc(video->GetPropertyHandler());
}

// Gives null unless the plug is a deformer's property object and that deformer has the wanted
// type. The class test must come before the cast.
ZVyxDeformer* DeformerOf(ZPlug* plug, int deformerType)
{
    if (!plug || !plug->Is(ZClassIdOf_ZVyxDeformerProperties)) return nullptr;
    ZVyxDeformer* deformer = static_cast<ZVyxDeformerProperties*>(plug)->GetDeformer();
    return deformer && deformer->GetDeformerType() == deformerType ? deformer : nullptr;
}

// The node whose property object is the first source of that class; null when none.
ZVyxNode* FirstSourceNode(ZPlug* plug)
{
    // Sources that belong to no node are stepped over, and a null plug simply yields no node.
    for (int i = 0; plug && i < plug->GetSrcCount(); ++i)
        if (ZVyxNode* node = GetNodeOfProperties(plug->GetSrc(i))) return node;
    return nullptr;
}
} // namespace

void ZVyxScene::ConnectLayerMaterialsToNodes()
{
    ConnectLayerObjects<ZVyxLayerElementMaterial>(*this);
}

void ZVyxScene::ConnectLayerTexturesToNodes()
{
    ConnectLayerObjects<ZVyxLayerElementTexture>(*this);
}

void ZVyxScene::BuildLayerMaterialsFromConnections()
{
    BuildLayerObjects<ZVyxLayerElementMaterial, ZVyxMaterial>(*this, ZClassIdOf_ZVyxMaterialProperties);
}

void ZVyxScene::BuildLayerTexturesFromConnections()
{
    BuildLayerObjects<ZVyxLayerElementTexture, ZVyxTexture>(*this, ZClassIdOf_ZVyxTextureProperties);
}

// Textures are taken from the scene root and gobos from the manager's nodes. Without a manager
// nothing is made: MakeVideoFor returns at once and the second loop does not start.
void ZVyxScene::CreateVideosForFiles()
{
    for (int i = 0; i < mSceneRoot->GetTextureCount(); ++i)
    {
        ZVyxTakeNodeContainer* object = mSceneRoot->GetTexture(i);
        // The type is checked before the cast, because the root hands textures out as the more
        // general container type.
        if (!object || object->GetObjectType() != eVyxObjectTexture) continue;
        ZVyxTexture* texture = static_cast<ZVyxTexture*>(object);
        MakeVideoFor(mManager, texture->GetPropertyHandler(), texture->GetFileName(), texture->GetRelativeFileName(),
                     texture->GetMediaName(), texture->GetNameWithoutPrefix(), ZVyxVideo::ePathFromTexture,
                     texture->GetName());
    }
    for (int i = 0; mManager && i < mManager->GetNodeCount(); ++i)
    {
        ZVyxNode* node = mManager->GetNode(i);
        ZVyxLight* light = node ? node->GetLight() : nullptr;
        // A light without a gobo gives null here; an empty path is turned away in MakeVideoFor.
        const char* gobo = light ? light->GetGoboPath() : nullptr;
        // A gobo's video gets no relative name: the folder the file will be written to is not
        // known here.
        if (gobo)
            MakeVideoFor(mManager, light->GetProperties(), gobo, nullptr, ZString(""), ExtractFileName(gobo, true),
                         ZVyxVideo::ePathFromGobo, node->GetName());
    }
}

// Builds one skin per geometry that has links and one cluster per link that has a bone. Each feeds
// the next as a source: bone into cluster, cluster into skin, skin into the geometry's node.
// ConvertDeformersToLinks follows the same chain back. The geometry's links are left in place.
void ZVyxScene::ConvertLinksToDeformers()
{
    ZVyxSdkManager* manager = mManager;
    ZVyxSceneRoot* root = mSceneRoot;
    ForEachGeometryNode(
        *this,
        [manager, root](ZVyxNode* node, ZVyxGeometry* geometry)
        {
            // Returning before the skin is created keeps geometries without links from getting an
            // empty one.
            if (!manager || geometry->GetLinkCount() == 0) return;
            ZString skinName("Skin ");
            skinName += StripClassPrefix(node->GetName());
            ZVyxDeformer* skin = manager->CreateDeformer(skinName.Buffer(), "Skin");
            if (!skin) return;
            skin->SetSceneRoot(root);
            node->GetPropertyHandler()->ConnectSrc(skin->GetPropertyHandler());
            for (int j = 0; j < geometry->GetLinkCount(); ++j)
            {
                ZVyxLink* link = geometry->GetLink(j);
                ZVyxNode* bone = link ? link->GetLink() : nullptr;
                // A link without a bone gets no cluster, and the remaining links are still
                // converted.
                if (!bone) continue;
                ZString stem("Cluster ");
                stem += StripClassPrefix(bone->GetName());
                ZString name = stem;
                // Looks for a free name, since several geometries may be bound to the same bone.
                // For a bone named Arm it tries "Cluster Arm", then "Cluster Arm 1", then "Cluster
                // Arm 2". The search uses the full name with its class prefix, while
                // CreateDeformer gets the name without it.
                for (int n = 1;; ++n)
                {
                    ZString full("SubDeformer::");
                    full += name;
                    if (!root->FindDeformer(full.Buffer())) break;
                    name = stem;
                    name += " ";
                    name += n;
                }
                ZVyxDeformer* cluster = manager->CreateDeformer(name.Buffer(), "Cluster");
                // A failed cluster costs only its own link, whereas a failed skin above ends the
                // work on the whole geometry.
                if (!cluster) continue;
                cluster->SetSceneRoot(root);
                cluster->CopyFromLink(link);
                cluster->GetPropertyHandler()->ConnectSrc(bone->GetPropertyHandler());
                // The associate model goes on a reference plug of its own. Connected to the
                // cluster itself, it would be a second node source beside the bone, and the way
                // back takes the first node source as the bone.
                if (ZVyxNode* associate = link->GetAssociateModel())
                {
                    auto* properties = static_cast<ZVyxClusterDeformerProperties*>(cluster->GetProperties());
                    if (properties->GetSrcModelReference())
                        properties->GetSrcModelReference()->ConnectSrc(associate->GetPropertyHandler());
                }
                skin->GetPropertyHandler()->ConnectSrc(cluster->GetPropertyHandler());
            }
        });
}

// Makes a link for every pairing of a skin's destination geometry with one of its clusters: a skin
// that feeds 2 geometries and has 3 clusters yields 6 links. The deformers stay in the scene;
// removing them is left to DestroyAllDeformers.
void ZVyxScene::ConvertDeformersToLinks()
{
    for (int s = 0; s < mSceneRoot->GetDeformerCount(ZVyxDeformer::eSKIN); ++s)
    {
        auto* skin = static_cast<ZVyxDeformer*>(mSceneRoot->GetDeformer(s, ZVyxDeformer::eSKIN));
        ZObject* skinProperties = skin ? skin->GetPropertyHandler() : nullptr;
        for (int d = 0; skinProperties && d < skinProperties->GetDstCount(); ++d)
        {
            ZVyxNode* node = GetNodeOfProperties(skinProperties->GetDst(d));
            ZVyxGeometry* geometry = GetGeometryOf(node);
            if (!geometry) continue;
            for (int c = 0; c < skinProperties->GetSrcCount(); ++c)
            {
                ZVyxDeformer* cluster = DeformerOf(skinProperties->GetSrc(c), ZVyxDeformer::eCLUSTER);
                if (!cluster) continue;
                ZVyxLink* link = mManager->CreateLink();
                // Ends the whole conversion, not just this skin; links added so far remain on
                // their geometries.
                if (!link) return;
                // The cluster's values are copied first, then the bone and the associate model are
                // set from the connections. A cluster without a bone still yields a link.
                link->CopyFrom(cluster->GetProperties());
                if (ZVyxNode* bone = FirstSourceNode(cluster->GetProperties())) link->SetLink(bone);
                auto* properties = static_cast<ZVyxClusterDeformerProperties*>(cluster->GetProperties());
                if (ZVyxNode* associate = FirstSourceNode(properties->GetSrcModelReference()))
                    link->SetAssociateModel(associate);
                // A link the geometry did not take has no other holder here, so it goes back to
                // the manager.
                if (geometry->AddLink(link) < 0) mManager->DestroyLink(link);
            }
        }
    }
}

void ZVyxScene::DestroyAllDeformers()
{
    // Clusters go first, then whatever deformers are left. Each round takes index 0 afresh because
    // the list shrinks under the loop. Without a manager the deformers are only taken off the
    // list, not destroyed.
    for (int type : {int(ZVyxDeformer::eCLUSTER), int(ZVyxDeformer::eALL)})
        while (ZVyxObject* object = mSceneRoot->GetDeformer(0, type))
        {
            // Out of the list first, so that a deformer the manager does not hold cannot stall the loop.
            auto* deformer = static_cast<ZVyxDeformer*>(object);
            deformer->SetSceneRoot(nullptr);
            mSceneRoot->RemoveDeformer(deformer);
            if (mManager) mManager->DestroyPlugObject(deformer);
        }
}

void ZVyxScene::FixLegacyInheritType(ZVyxNode* node)
{
    // Without recursion: a hierarchy a host built may be deeper than the call stack allows.
    ForEachNodeBelow(node, [](ZVyxNode* child) {
        // Starts at 0 so that the comparison with 2 below never reads an unset value.
        int inherit = 0;
        child->GetTransformInheritType(inherit);
        ZVyxNode* parent = child->GetParent();
        // All conditions must hold: an older-version skeleton node with inherit type 2 under a
        // non-skeleton parent changes to 1, while the same node under a skeleton parent keeps 2.
        // The pass changes no parent and no skeleton, so the visiting order does not affect the
        // outcome.
        if (child->IsOlderVersion() && child->GetSkeleton() && inherit == 2 && parent && !parent->GetSkeleton())
            child->SetTransformInheritType(1);
    });
}
} // namespace vyxplugins_200602

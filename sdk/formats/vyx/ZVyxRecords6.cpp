// The record table of the VYX 6 writer and reader: per object kind, what "Definitions" announces,
// what "Objects" writes and what reads a record back.
#include "sdk/formats/vyx/ZVyxRecords6.h"

#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"

namespace vyxplugins_200602
{
using Writer = ZVyxWriterVyx6;
using Reader = ZVyxReaderVyx6;
using Options = ZStreamOptionsVyx;

namespace
{
// The characters and the other constraints that the options keep.
int CharactersKept(bool characters, ZVyxScene* s)
{
    return characters ? s->GetCharacterCount() : 0;
}

int OtherConstraintsKept(bool constraints, ZVyxScene* s)
{
    return constraints ? s->GetConstraintCount() - s->GetCharacterCount() : 0;
}

// The material, texture or video records "Objects" writes: all of the kind, whatever the
// options, since nodes and layers name them; announcing fewer would hide them from readers.
int MediaWritten(ZVyxSceneRoot& root, int type)
{
    const int count = type == eVyxObjectMaterial  ? root.GetMaterialCount()
                      : type == eVyxObjectTexture ? root.GetTextureCount()
                                                  : root.GetVideoCount();
    int written = 0;
    for (int i = 0; i < count; ++i)
    {
        ZVyxTakeNodeContainer* object = type == eVyxObjectMaterial  ? root.GetMaterial(i)
                                        : type == eVyxObjectTexture ? root.GetTexture(i)
                                                                    : root.GetVideo(i);
        if (object && object->GetObjectType() == type) ++written;
    }
    return written;
}
} // namespace

// Rows in "Definitions" order; "Objects" writes models, generic nodes, the scene information,
// poses, materials, deformers, videos, textures, control-set plugs, then constraints.
const ZVyxRecordRow ZVyxRecordTable::kRows[kVyxRecordCount] = {
    {"Model", EVyxRecord::eModel, 0,
     // Every node but the root, the producer cameras and the switcher.
     [](const Writer&, ZVyxScene* s) { return s->GetSceneRoot()->GetNodeCount() - 1 + 8; },
     [](Writer& w, ZVyxScene* s) { w.WriteModelRecords(s); },
     [](Reader& r, ZVyxScene* s, const char* name, const char* subType) { r.ReadModelObject(s, name, subType); },
     nullptr,
     // The nodes under the root, the producer cameras and the switcher not included.
     [](const Options&, ZVyxScene*, int treeNodes, int* counts) { counts[Options::eModelCount] += treeNodes; }},
    {"GenericNode", EVyxRecord::eGenericNode, 1, [](const Writer&, ZVyxScene* s) { return s->GetGenericNodeCount(); },
     [](Writer& w, ZVyxScene* s) { w.WriteGenericNodes(s); },
     [](Reader& r, ZVyxScene* s, const char* name, const char*) { r.ReadGenericNodeObject(s, name); }},
    {"Material", EVyxRecord::eMaterial, 4,
     [](const Writer&, ZVyxScene* s) { return MediaWritten(*s->GetSceneRoot(), eVyxObjectMaterial); },
     [](Writer& w, ZVyxScene* s) { w.WriteMaterials(s); },
     [](Reader& r, ZVyxScene* s, const char* name, const char*) { r.ReadMediaObject(s, "Material", name); }},
    {"Texture", EVyxRecord::eTexture, 7,
     [](const Writer&, ZVyxScene* s) { return MediaWritten(*s->GetSceneRoot(), eVyxObjectTexture); },
     [](Writer& w, ZVyxScene* s) { w.WriteTextures(s); },
     [](Reader& r, ZVyxScene* s, const char* name, const char*) { r.ReadMediaObject(s, "Texture", name); }},
    {"Video", EVyxRecord::eVideo, 6,
     [](const Writer&, ZVyxScene* s) { return MediaWritten(*s->GetSceneRoot(), eVyxObjectVideo); },
     [](Writer& w, ZVyxScene* s) { w.WriteVideos(s); },
     [](Reader& r, ZVyxScene* s, const char* name, const char*) { r.ReadMediaObject(s, "Video", name); }},
    {"SceneInfo", EVyxRecord::eSceneInfo, 2, [](const Writer&, ZVyxScene* s) { return s->GetSceneInfo() ? 1 : 0; },
     [](Writer& w, ZVyxScene* s) { w.WriteSceneInfo(s); },
     [](Reader& r, ZVyxScene* s, const char*, const char* subType) { r.ReadSceneInfoObject(s, subType); }},
    {"Deformer", EVyxRecord::eDeformer, 5,
     [](const Writer& w, ZVyxScene* s) {
         return w.Option(Options::eDeformers) ? s->GetSceneRoot()->GetDeformerCount(0) : 0;
     },
     [](Writer& w, ZVyxScene* s) { w.WriteDeformers(s); },
     [](Reader& r, ZVyxScene* s, const char* name, const char* subType) { r.ReadDeformerObject(s, name, subType); }},
    // A character pose has no record here.
    {"Pose", EVyxRecord::ePose, 3,
     [](const Writer& w, ZVyxScene* s) {
         // Character poses go with the characters.
         return s->GetPoseCount() + (w.Option(Options::eCharacters) ? s->GetCharacterPoseCount() : 0);
     },
     [](Writer& w, ZVyxScene* s) { w.WritePoses(s); },
     [](Reader& r, ZVyxScene* s, const char* name, const char* subType) { r.ReadPoseObject(s, name, subType); }},
    {"ControlSetPlug", EVyxRecord::eControlSetPlug, 8,
     [](const Writer& w, ZVyxScene* s) { return w.Option(Options::eCharacters) ? s->GetControlSetPlugCount() : 0; },
     [](Writer& w, ZVyxScene* s) {
         if (w.Option(Options::eCharacters)) w.WriteControlSetPlugs(s);
     },
     [](Reader& r, ZVyxScene* s, const char* name, const char*) { r.ReadControlSetPlugObject(s, name); }},
    // Characters included, each kept by its own option; the "Definitions" total takes the
    // characters only, and the "Summary" counts them under both headings.
    {"Constraint", EVyxRecord::eConstraint, 9, [](const Writer& w, ZVyxScene* s) { return w.CountConstraints(s); },
     [](Writer& w, ZVyxScene* s) { w.WriteConstraints(s); },
     [](Reader& r, ZVyxScene* s, const char* name, const char* subType) { r.ReadConstraintObject(s, name, subType); },
     [](const Writer& w, ZVyxScene* s) { return CharactersKept(w.Option(Options::eCharacters), s); },
     [](const Options& o, ZVyxScene* s, int, int* counts) {
         const int characters = CharactersKept(o.GetOption(Options::eCharacters), s);
         counts[Options::eCharacterCount] += characters;
         counts[Options::eConstraintCount] += characters + OtherConstraintsKept(o.GetOption(Options::eConstraints), s);
     }},
};
} // namespace vyxplugins_200602

// The hook points of the VYX 6 writer frame: the record families that later work writes. Each
// writes nothing yet; whoever builds a family replaces its definition here (or moves it to the
// family's own source file).
#include "sdk/formats/vyx/ZVyxWriter6.h"

namespace vyxplugins_200602
{
// Before "Definitions": layer materials and textures connected to their nodes, videos for media
// files, skin and cluster deformers from the geometry links.
void ZVyxWriterVyx6::PrepareScene(ZVyxScene*) {}

// After the write, whatever happened: the deformers made by PrepareScene are destroyed.
void ZVyxWriterVyx6::FinishScene(ZVyxScene*) {}

// PreprocessScene's renaming of the scene for an older export-version tag (modes 3 and 4).
void ZVyxWriterVyx6::RenameScene(ZVyxScene*, int) {}

// Fields of a model record by attribute.
void ZVyxWriterVyx6::WriteNurb(ZVyxNode*) {}
void ZVyxWriterVyx6::WritePatch(ZVyxNode*) {}
void ZVyxWriterVyx6::WriteShape(ZVyxGeometry*, int) {}

// Object records of "Objects", in the frame's order after the models.
void ZVyxWriterVyx6::WriteGenericNodes(ZVyxScene*) {}
void ZVyxWriterVyx6::WritePoses(ZVyxScene*) {}
void ZVyxWriterVyx6::WriteMaterials(ZVyxScene*) {}
void ZVyxWriterVyx6::WriteDeformers(ZVyxScene*) {}
void ZVyxWriterVyx6::WriteVideos(ZVyxScene*) {}
void ZVyxWriterVyx6::WriteTextures(ZVyxScene*) {}

// Relation records of "Relations" after the models.
void ZVyxWriterVyx6::WriteFamilyRelations(ZVyxScene*) {}
void ZVyxWriterVyx6::WritePoseRelations(ZVyxScene*) {}

// The records inside the "Version5" block.
void ZVyxWriterVyx6::WriteVersion5Settings(ZVyxScene*) {}
} // namespace vyxplugins_200602

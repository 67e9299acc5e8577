// The steps of the VYX 6 writer frame around the records: preparing the scene, renaming, and the
// relation records of the families. The records themselves are written through the record table
// (ZVyxRecords6.cpp).
#include "sdk/formats/vyx/ZVyxWriter6.h"

namespace vyxplugins_200602
{
// Before "Definitions": layer materials and textures connected to their nodes, videos for media
// files (the deformers have their own step, PrepareDeformers).
void ZVyxWriterVyx6::PrepareScene(ZVyxScene* scene)
{
    PrepareLayerObjects(scene);
}

// After the write, whatever happened: what PrepareScene added to the scene is taken back.
void ZVyxWriterVyx6::FinishScene(ZVyxScene* scene)
{
    RestoreLayerObjects(scene);
}

// PreprocessScene's renaming of the scene for an older export-version tag (modes 3 and 4).
void ZVyxWriterVyx6::RenameScene(ZVyxScene*, int) {}

// Relation records of "Relations" after the models.
void ZVyxWriterVyx6::WriteFamilyRelations(ZVyxScene* scene)
{
    WriteMediaRelations(scene);
}
} // namespace vyxplugins_200602

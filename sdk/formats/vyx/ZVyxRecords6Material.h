#pragma once
// The material and texture records of both VYX forms, written and read side by side. Each works
// at the file's current position: a writer writes the whole record (header and block), a
// newer-form reader reads inside the record's block (the frame has entered it), a legacy reader
// reads the record field that is current (its name value, then its block).
#include "sdk/base/ZStringList.h"
#include "sdk/io/IVyxObject.h"

namespace vyxplugins_200602
{
class ZVyxMaterial;
class ZVyxScene;
class ZVyxSdkManager;
class ZVyxTexture;
class ZVyxTakeNodeContainer;

enum class EVyxRecordForm
{
    eVyx5,
    eVyx6
};

// The four numbered texture settings written by name.
enum class ETextureSetting
{
    eMappingType,   // "Texture_Mapping_Type"
    eAlphaSource,   // "Texture_Alpha_Source"
    ePlanarNormal,  // "Texture_Planar_Mapping_Normal"
    eTextureUse     // "TextureUse"
};
// The name of a value; outside its table "UV" for the mapping type, the value-0 name for the rest.
const char* GetTextureSettingName(ETextureSetting setting, int value);
// The value of a name (letter case counts); 0 for a name the table does not hold.
int ParseTextureSetting(ETextureSetting setting, const char* name);

// The channels a take other than the default one animates, gathered before a VYX 5 write: for a
// material "Emissive", "Ambient", "Diffuse", "Specular", "Opacity", "Reflectivity", "Shininess";
// for a texture "Translation", "Rotation", "Scaling", "Alpha".
struct ZVyxAnimatedChannels
{
    bool mFlags[7] = {};
};

// The flags of a material or a texture (kinds apart by the object's type).
ZVyxAnimatedChannels CollectAnimatedChannels(ZVyxTakeNodeContainer& object, bool material);

void WriteMaterialRecord(IVyxObject& file, ZVyxMaterial& material, EVyxRecordForm form,
                         const ZVyxAnimatedChannels* animated = nullptr);
void WriteTextureRecord(IVyxObject& file, ZVyxTexture& texture, EVyxRecordForm form,
                        const ZVyxAnimatedChannels* animated = nullptr);
// The VYX 6 "Relations" entries.
void WriteMaterialRelation(IVyxObject& file, const ZVyxMaterial& material);
void WriteTextureRelation(IVyxObject& file, const ZVyxTexture& texture);

// The newer body (inside the object's block).
void ReadMaterialBody(IVyxObject& file, ZVyxSdkManager& manager, ZVyxMaterial& material);
void ReadTextureBody(IVyxObject& file, ZVyxSdkManager& manager, ZVyxTexture& texture);
// The legacy record (the current "Material" or "Texture" field); sectionVersion decides the
// scale of "Shininess" (0 to 128 below 3000, 0 to 100 from it).
void ReadLegacyMaterialRecord(IVyxObject& file, ZVyxMaterial& material, int sectionVersion);
void ReadLegacyTextureRecord(IVyxObject& file, ZVyxTexture& texture);

// The VYX 5 form's media entries: the distinct files of the scene's textures, then of its camera
// backgrounds, each with a unique media name (the file's name without extension for a texture,
// with it for a camera; a number added on a clash), stored in the textures and cameras. Paths
// and names compare byte for byte.
void AssignVyx5MediaNames(ZVyxScene& scene, vyxplugins_200602_ZBaselib::ZStringList& files,
                          vyxplugins_200602_ZBaselib::ZStringList& names);

// The property block of a newer body: read, then a handle for every property that has none.
void ReadObjectPropertyBlock(IVyxObject& file, ZVyxSdkManager& manager, ZVyxTakeNodeContainer& object);
} // namespace vyxplugins_200602

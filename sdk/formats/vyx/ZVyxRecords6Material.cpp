// Material and texture records: the VYX 6 objects and relations, the VYX 5 records, and both
// read back.
#include "sdk/formats/vyx/ZVyxRecords6Material.h"

#include "sdk/base/ZHookMemory.h"
#include "sdk/formats/vyx/ZStreamOptionsVyx.h"
#include "sdk/formats/vyx/ZVyxReader6.h"
#include "sdk/formats/vyx/ZVyxWriter6.h"
#include "sdk/object/ZVyxProperty.h"
#include "sdk/scene/ZVyxGeometry.h"
#include "sdk/scene/ZVyxLayer.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "sdk/scene/ZVyxSceneRoot.h"
#include "sdk/scene/ZVyxVideo.h"
#include "sdk/scene/ZVyxObject.h"
#include "sdk/scene/ZVyxSdkManager.h"
#include "sdk/scene/ZVyxTexture.h"

#include <algorithm>
#include <cstring>
#include <iterator>

namespace vyxplugins_200602
{
using namespace vyxplugins_200602_ZBaselib;

namespace
{
// The position of a name is the number the texture holds, so the order is part of the file format:
// "UV" stands at 6, the fallback that TextureSettingTable names by number. Putting a name in the
// middle would shift that fallback and change what the later values write and read as.
const char* const kMappingTypeNames[] = {"None", "Planar", "Spherical", "Cylindrical",
                                         "Box",  "Face",   "UV",        "Environment"};
const char* const kAlphaSourceNames[] = {"None", "RGB_Intensity", "Alpha_Black"};
const char* const kPlanarNormalNames[] = {"X", "Y", "Z"};
const char* const kTextureUseNames[] = {"Standard",           "ShadowMap",         "LightMap",
                                        "SphericalReflexionMap", "SphereReflexionMap", "BumpNormalMap"};

// Pairs a name table with its length, so that one lookup in each direction serves all four
// settings. The names are static arrays that the struct only points to, which makes it cheap to
// return by value.
struct ZTextureSettingTable
{
    const char* const* mNames;
    int mCount;
    int mFallback; // the value whose name stands for a value outside the table
};

// Picks the table for a setting. Texture use leaves the switch by break and shares the final
// return, so a value outside the enum also gets a valid table. The mapping type falls back to 6,
// "UV"; the other three fall back to their entry 0.
ZTextureSettingTable TextureSettingTable(ETextureSetting setting)
{
    switch (setting)
    {
    case ETextureSetting::eMappingType: return {kMappingTypeNames, int(std::size(kMappingTypeNames)), 6};
    case ETextureSetting::eAlphaSource: return {kAlphaSourceNames, int(std::size(kAlphaSourceNames)), 0};
    case ETextureSetting::ePlanarNormal: return {kPlanarNormalNames, int(std::size(kPlanarNormalNames)), 0};
    case ETextureSetting::eTextureUse: break;
    }
    return {kTextureUseNames, int(std::size(kTextureUseNames)), 0};
}

// These strings do two jobs: CollectAnimatedChannels asks the object for animation under them, and
// WriteAnimatedLists puts them in the file. Their order is also the index into
// ZVyxAnimatedChannels::mFlags, which has room for seven, exactly the length of this list.
const char* const kMaterialChannels[] = {"Emissive", "Ambient", "Diffuse", "Specular",
                                         "Opacity",  "Reflectivity", "Shininess"};
// Uses the first four slots of mFlags; for a texture the other three stay false.
const char* const kTextureChannels[] = {"Translation", "Rotation", "Scaling", "Alpha"};

// Writes one field holding count doubles in a row. The caller guarantees that values has at least
// that many: passing 2 for a three-component vector is how the legacy texture fields drop the
// third component.
void WriteDoubles(IVyxObject& file, const char* name, const double* values, int count)
{
    file.FieldWriteBegin(name);
    for (int i = 0; i < count; ++i)
        file.FieldWriteD(values[i]);
    file.FieldWriteEnd();
}

void WriteColor(IVyxObject& file, const char* name, const ZgeRGBVector& color)
{
    WriteDoubles(file, name, color.GetConstData(), 3);
}

// Both record forms use the same four-integer field, and ReadTextureCommonFields takes the values
// back in this order.
void WriteCropping(IVyxObject& file, const ZVyxTexture& texture)
{
    file.FieldWriteBegin("Cropping");
    file.FieldWriteI(texture.GetCropping1());
    file.FieldWriteI(texture.GetCropping2());
    file.FieldWriteI(texture.GetCropping3());
    file.FieldWriteI(texture.GetCropping4());
    file.FieldWriteEnd();
}

void WriteUVPair(IVyxObject& file, const char* name, const ZgeVector2& v)
{
    const double values[2] = {v[0], v[1]};
    WriteDoubles(file, name, values, 2);
}

// "AnimatedProperty" and then "Animated", each naming the flagged channels in order.
void WriteAnimatedLists(IVyxObject& file, const ZVyxAnimatedChannels* animated, const char* const* names, int count)
{
    // A null animated ends the loop before its first pass, so any stays false and the function
    // returns below. That check also protects the later loop, which reads the flags without
    // testing the pointer again.
    bool any = false;
    for (int i = 0; animated && i < count; ++i)
        any = any || animated->mFlags[i];
    // With no flagged channel neither field is written, rather than two empty ones.
    if (!any) return;
    // Both fields carry the same list. For a material with flags 1 and 4 set, each one holds
    // "Ambient" and "Opacity".
    for (const char* field : {"AnimatedProperty", "Animated"})
    {
        file.FieldWriteBegin(field);
        for (int i = 0; i < count; ++i)
            if (animated->mFlags[i]) file.FieldWriteS(names[i]);
        file.FieldWriteEnd();
    }
}

// Hands the object's whole property list to the file in one go. The newer form relies on this
// block where the legacy form writes named fields; ReadObjectPropertyBlock is its counterpart.
void WritePropertyBlock(IVyxObject& file, const ZVyxObject& object)
{
    ZDynamicArrayTemplate<ZProperty*> properties(16);
    object.GetPropertyList(properties);
    file.WriteProperties(properties);
}

// Doubles of a field into values; false, values untouched, when the field is missing.
bool ReadDoublesField(IVyxObject& file, const char* name, double* values, int count)
{
    // The early return leaves before FieldReadEnd, which belongs only to a field that was really
    // entered. Callers use the false result to keep the object's present value.
    if (!file.FieldReadBegin(name)) return false;
    for (int i = 0; i < count; ++i)
        values[i] = file.FieldReadD();
    file.FieldReadEnd();
    return true;
}

// Limits a value to the range 0 to 1: -0.2 gives 0, 1.7 gives 1 and 0.4 stays as it is.
double Clamped01(double value)
{
    return value < 0.0 ? 0.0 : value > 1.0 ? 1.0 : value;
}

// The fields the newer and the legacy texture forms share.
void ReadTextureCommonFields(IVyxObject& file, ZVyxTexture& texture)
{
    double uv[2];
    // A missing pair leaves the texture's own translation or scaling alone. The buffer can serve
    // both fields because it is used only after a successful read.
    if (ReadDoublesField(file, "ModelUVTranslation", uv, 2)) texture.SetUVTranslation(ZgeVector2(uv[0], uv[1]));
    if (ReadDoublesField(file, "ModelUVScaling", uv, 2)) texture.SetUVScaling(ZgeVector2(uv[0], uv[1]));
    // Unlike the UV pairs, this setting is assigned whether or not the field exists; a name the
    // table lacks becomes 0, "None".
    texture.SetAlphaSource(
        ParseTextureSetting(ETextureSetting::eAlphaSource, file.FieldReadNamedS("Texture_Alpha_Source", "")));
    // All four integers are taken before the field is closed, and a record without the field keeps
    // the texture's cropping.
    if (file.FieldReadBegin("Cropping"))
    {
        int c[4];
        for (int& v : c)
            v = file.FieldReadI();
        file.FieldReadEnd();
        // The setter trades the middle two, so the getters give the file's order.
        texture.SetCropping(c[0], c[2], c[1], c[3]);
    }
}
} // namespace

const char* GetTextureSettingName(ETextureSetting setting, int value)
{
    // Both bounds are checked because the value comes straight from the object. Mapping type 8 is
    // not below the count of 8, so entry 6, "UV", is returned; it then reads back as 6, not 8.
    const ZTextureSettingTable table = TextureSettingTable(setting);
    return table.mNames[value >= 0 && value < table.mCount ? value : table.mFallback];
}

int ParseTextureSetting(ETextureSetting setting, const char* name)
{
    // A null name skips the loop and gives 0. The two directions differ for unknown input: an
    // unknown mapping name parses to 0, "None", while an unknown mapping value is written as "UV".
    const ZTextureSettingTable table = TextureSettingTable(setting);
    for (int i = 0; name && i < table.mCount; ++i)
        if (std::strcmp(table.mNames[i], name) == 0) return i;
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Writing

ZVyxAnimatedChannels CollectAnimatedChannels(ZVyxTakeNodeContainer& object, bool material)
{
    ZVyxAnimatedChannels flags;
    // The material argument selects both the names and the count, so it has to match the object's
    // real kind; the type is not checked here. Each channel is asked for as a whole first and then
    // by X, Y and Z, and once a flag is set the remaining questions for that channel are skipped.
    const char* const* names = material ? kMaterialChannels : kTextureChannels;
    const int count = material ? int(std::size(kMaterialChannels)) : int(std::size(kTextureChannels));
    // A channel counts when it, or one of its components, has keys in a take other than the default.
    for (int i = 0; i < count; ++i)
        for (const char* axis : {static_cast<const char*>(nullptr), "X", "Y", "Z"})
            flags.mFlags[i] = flags.mFlags[i] || object.IsAnimatedInAnyTake(names[i], axis, static_cast<const char*>(nullptr));
    return flags;
}

// Writes the field header, then a block, in one of two shapes. The newer form leaves colours and
// factors to the property block; the legacy form spells them out as named fields, and only there
// is animated looked at. Each begin has its end in reverse order, which has to stay so when fields
// are added.
void WriteMaterialRecord(IVyxObject& file, ZVyxMaterial& material, EVyxRecordForm form,
                         const ZVyxAnimatedChannels* animated)
{
    file.FieldWriteBegin("Material");
    file.FieldWriteS(material.GetName());
    // Only the newer header has a second value after the name. ReadLegacyMaterialRecord takes one
    // string and then expects the block.
    if (form == EVyxRecordForm::eVyx6) file.FieldWriteS("");
    file.FieldWriteBlockBegin();
    file.FieldWriteNamedI("Version", form == EVyxRecordForm::eVyx6 ? 101 : 100);
    // Lowered here and again by both readers, so the letter case of the shading model never
    // depends on who wrote the file.
    file.FieldWriteNamedS("ShadingModel", ZString(material.GetShadingModel()).Lower());
    if (form == EVyxRecordForm::eVyx6)
    {
        file.FieldWriteNamedI("MultiLayer", material.GetMultiLayer() ? 1 : 0);
        WritePropertyBlock(file, material);
    }
    else
    {
        // One variable is refilled by each getter and written before the next call overwrites it.
        ZgeRGBVector color;
        material.GetAmbient(color);
        WriteColor(file, "Ambient", color);
        material.GetDiffuse(color);
        WriteColor(file, "Diffuse", color);
        material.GetSpecular(color);
        WriteColor(file, "Specular", color);
        material.GetEmissive(color);
        WriteColor(file, "Emissive", color);
        // Stored on the 0 to 100 scale: a shininess of 0.2 is written as 20, and the legacy reader
        // multiplies by 0.01 for section versions from 3000 on. The two factors must change
        // together.
        file.FieldWriteNamedD("Shininess", material.GetShininess() * 100.0);
        // The field called "Alpha" holds the opacity, and the legacy reader passes it to
        // SetOpacity.
        file.FieldWriteNamedD("Alpha", material.GetOpacity());
        file.FieldWriteNamedD("Reflectivity", material.GetReflectivity());
        WriteAnimatedLists(file, animated, kMaterialChannels, int(std::size(kMaterialChannels)));
    }
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

// Same frame as the material record, with the type as the second header value in the newer form.
// The newer branch writes a property block plus the few fields ReadTextureBody looks up by name;
// the legacy branch writes every placement and mapping setting as its own field, followed by the
// animated channel lists.
void WriteTextureRecord(IVyxObject& file, ZVyxTexture& texture, EVyxRecordForm form,
                        const ZVyxAnimatedChannels* animated)
{
    const ZString type = texture.GetTypeString();
    file.FieldWriteBegin("Texture");
    file.FieldWriteS(texture.GetName());
    if (form == EVyxRecordForm::eVyx6) file.FieldWriteS(type);
    file.FieldWriteBlockBegin();
    file.FieldWriteNamedS("Type", type);
    file.FieldWriteNamedI("Version", 202);
    file.FieldWriteNamedS("TextureName", texture.GetName());
    if (form == EVyxRecordForm::eVyx6)
    {
        WritePropertyBlock(file, texture);
        // The newer form refers to the video with the "Video::" prefix; the legacy branch writes
        // the bare media name.
        file.FieldWriteNamedS("Media", MakePrefixedName("Video::", texture.GetMediaName().Buffer()));
        file.FieldWriteNamedS("FileName", texture.GetFileName());
        file.FieldWriteNamedS("RelativeFilename", texture.GetRelativeFileName());
        WriteUVPair(file, "ModelUVTranslation", texture.GetUVTranslation());
        WriteUVPair(file, "ModelUVScaling", texture.GetUVScaling());
        file.FieldWriteNamedS("Texture_Alpha_Source",
                              GetTextureSettingName(ETextureSetting::eAlphaSource, texture.GetAlphaSource()));
        WriteCropping(file, texture);
    }
    else
    {
        file.FieldWriteNamedS("Media", texture.GetMediaName());
        // These are the default values, not animated ones. Translation and scaling go out with two
        // components and rotation with three; the legacy reader fills in the missing third as 0
        // for translation and 1 for scaling.
        const ZgeTVector translation = texture.GetDefaultTranslationVector();
        const ZgeTVector scaling = texture.GetDefaultScalingVector();
        const ZgeTVector rotation = texture.GetDefaultRotationVector();
        WriteDoubles(file, "Translation", translation.mData, 2);
        WriteDoubles(file, "Scaling", scaling.mData, 2);
        WriteUVPair(file, "ModelUVTranslation", texture.GetUVTranslation());
        WriteUVPair(file, "ModelUVScaling", texture.GetUVScaling());
        WriteDoubles(file, "Rotation", rotation.mData, 3);
        file.FieldWriteNamedD("TextureAlpha", texture.GetDefaultAlpha());
        file.FieldWriteNamedS("Texture_Alpha_Source",
                              GetTextureSettingName(ETextureSetting::eAlphaSource, texture.GetAlphaSource()));
        WriteCropping(file, texture);
        // Mapping type, planar normal and texture use are stored by name through the tables, while
        // material mode, wrap and blend modes are stored as plain numbers.
        file.FieldWriteNamedS("Texture_Mapping_Type",
                              GetTextureSettingName(ETextureSetting::eMappingType, texture.GetMappingType()));
        file.FieldWriteNamedS("Texture_Planar_Mapping_Normal",
                              GetTextureSettingName(ETextureSetting::ePlanarNormal, texture.GetPlanarMappingNormal()));
        file.FieldWriteNamedI("SwapUV", texture.GetSwapUV() ? 1 : 0);
        file.FieldWriteNamedI("MaterialMode", texture.GetMaterialMode());
        file.FieldWriteNamedS("TextureUse", GetTextureSettingName(ETextureSetting::eTextureUse, texture.GetTextureUse()));
        file.FieldWriteNamedI("WrapU", texture.GetWrapModeU());
        file.FieldWriteNamedI("WrapV", texture.GetWrapModeV());
        file.FieldWriteNamedI("BlendMode", texture.GetBlendMode());
        WriteAnimatedLists(file, animated, kTextureChannels, int(std::size(kTextureChannels)));
    }
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

// A relation entry has the header of an object record but an empty block: it only names the
// object, whose data is in its own record.
void WriteMaterialRelation(IVyxObject& file, const ZVyxMaterial& material)
{
    file.FieldWriteBegin("Material");
    file.FieldWriteS(material.GetName());
    file.FieldWriteS("");
    file.FieldWriteBlockBegin();
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

void WriteTextureRelation(IVyxObject& file, const ZVyxTexture& texture)
{
    file.FieldWriteBegin("Texture");
    file.FieldWriteS(MakePrefixedName("Texture::", texture.GetName()));
    file.FieldWriteS(texture.GetTypeString());
    file.FieldWriteBlockBegin();
    file.FieldWriteBlockEnd();
    file.FieldWriteEnd();
}

// ---------------------------------------------------------------------------------------------
// Reading

void ReadObjectPropertyBlock(IVyxObject& file, ZVyxSdkManager& manager, ZVyxTakeNodeContainer& object)
{
    // The list starts with the properties the object already has, and ReadProperties gets it
    // together with the object's property handler.
    ZDynamicArrayTemplate<ZProperty*> properties(16);
    object.GetPropertyList(properties);
    file.ReadProperties(properties, object.GetPropertyHandler());
    // Gives a handle to each listed property the object cannot find one for. The lookup keeps
    // existing properties from getting a second handle, and a failed creation is passed over
    // without ending the loop.
    for (ZProperty* property : properties)
        if (property && !object.FindPropertyByZProperty(property))
            if (ZVyxProperty* handle = manager.CreateProperty(property)) object.AddProperty(handle);
}

void ReadMaterialBody(IVyxObject& file, ZVyxSdkManager& manager, ZVyxMaterial& material)
{
    file.FieldReadNamedI("Version", 100);
    // A record without the field counts as "phong". The text is lowered before it is set, so
    // "Phong" and "phong" give the same model.
    material.SetShadingModel(ZString(file.FieldReadNamedS("ShadingModel", "phong")).Lower().Buffer());
    material.SetMultiLayer(file.FieldReadNamedI("MultiLayer", 0) != 0);
    ReadObjectPropertyBlock(file, manager, material);
}

void ReadTextureBody(IVyxObject& file, ZVyxSdkManager& manager, ZVyxTexture& texture)
{
    // A record without its name keeps the one of its header.
    const ZString name(file.FieldReadNamedS("TextureName", ""));
    if (!name.IsEmpty()) texture.SetName(name.Buffer(), true);
    texture.SetFileName(file.FieldReadNamedS("FileName", ""));
    texture.SetRelativeFileName(file.FieldReadNamedS("RelativeFilename", ""));
    texture.SetMediaName(file.FieldReadNamedS("Media", ""));
    // The property block comes before the common fields, so where both set the same value the
    // named field has the last word.
    ReadObjectPropertyBlock(file, manager, texture);
    ReadTextureCommonFields(file, texture);
}

void ReadLegacyMaterialRecord(IVyxObject& file, ZVyxMaterial& material, int sectionVersion)
{
    material.SetName(file.FieldReadS(), true);
    // Without a block the material keeps its new name and its other values. FieldReadBlockEnd is
    // rightly not reached, as no block was entered.
    if (!file.FieldReadBlockBegin()) return;
    material.SetShadingModel(ZString(file.FieldReadNamedS("ShadingModel", "phong")).Lower().Buffer());
    double rgb[3];
    // Each colour is set only when its field is present, so a partial record leaves the remaining
    // colours as they were. The same buffer is reused from field to field.
    if (ReadDoublesField(file, "Ambient", rgb, 3)) material.SetAmbient(ZgeRGBVector(rgb[0], rgb[1], rgb[2]));
    if (ReadDoublesField(file, "Diffuse", rgb, 3)) material.SetDiffuse(ZgeRGBVector(rgb[0], rgb[1], rgb[2]));
    if (ReadDoublesField(file, "Specular", rgb, 3)) material.SetSpecular(ZgeRGBVector(rgb[0], rgb[1], rgb[2]));
    if (ReadDoublesField(file, "Emissive", rgb, 3)) material.SetEmissive(ZgeRGBVector(rgb[0], rgb[1], rgb[2]));
    // Serves as a one-element array for the single-value fields. For shininess, 64 in an older
    // section and 50 in a later one both come out as 0.5, since 0.0078125 is 1/128.
    double v = 0.0;
    // Older sections hold shininess on a scale of 0 to 128, later ones of 0 to 100.
    if (ReadDoublesField(file, "Shininess", &v, 1)) material.SetShininess(v * (sectionVersion >= 3000 ? 0.01 : 0.0078125));
    if (ReadDoublesField(file, "Reflectivity", &v, 1)) material.SetReflectivity(v);
    if (ReadDoublesField(file, "Alpha", &v, 1)) material.SetOpacity(v);
    file.FieldReadBlockEnd();
}

void ReadLegacyTextureRecord(IVyxObject& file, ZVyxTexture& texture)
{
    texture.SetName(file.FieldReadS(), true);
    // As for the material, a record without a block sets the name alone.
    if (!file.FieldReadBlockBegin()) return;
    texture.SetMediaName(file.FieldReadNamedS("Media", ""));
    double v[3];
    // Placement fields that are missing leave the texture's defaults untouched. The file has no
    // third component here, so the neutral one is supplied: 0 for a translation and 1 for a
    // scaling.
    if (ReadDoublesField(file, "Translation", v, 2)) texture.SetDefaultTranslationVector(ZgeTVector(v[0], v[1], 0.0));
    if (ReadDoublesField(file, "Rotation", v, 3)) texture.SetDefaultRotationVector(ZgeTVector(v[0], v[1], v[2]));
    if (ReadDoublesField(file, "Scaling", v, 2)) texture.SetDefaultScalingVector(ZgeTVector(v[0], v[1], 1.0));
    // Alpha is limited to 0 to 1 before it is set, so a stored 1.5 becomes 1.
    if (ReadDoublesField(file, "TextureAlpha", v, 1)) texture.SetDefaultAlpha(Clamped01(v[0]));
    ReadTextureCommonFields(file, texture);
    texture.SetMappingType(
        ParseTextureSetting(ETextureSetting::eMappingType, file.FieldReadNamedS("Texture_Mapping_Type", "")));
    // After the mapping type: a planar mapping takes its current mapping from the normal.
    texture.SetPlanarMappingNormal(ParseTextureSetting(ETextureSetting::ePlanarNormal,
                                                       file.FieldReadNamedS("Texture_Planar_Mapping_Normal", "")));
    // From here on a missing field is not skipped but sets 0 or false, unlike the placement fields
    // above.
    texture.SetSwapUV(file.FieldReadNamedI("SwapUV", 0) != 0);
    texture.SetMaterialMode(file.FieldReadNamedI("MaterialMode", 0));
    texture.SetTextureUse(ParseTextureSetting(ETextureSetting::eTextureUse, file.FieldReadNamedS("TextureUse", "")));
    // Read in a statement of its own because C++ does not fix the order in which call arguments
    // are evaluated; this way U is read before V.
    const int wrapU = file.FieldReadNamedI("WrapU", 0);
    texture.SetWrapMode(wrapU, file.FieldReadNamedI("WrapV", 0));
    texture.SetBlendMode(file.FieldReadNamedI("BlendMode", 0));
    file.FieldReadBlockEnd();
}

// ---------------------------------------------------------------------------------------------
// The VYX 6 writer and reader

// What preparing the scene for a write changed, so that the write leaves the caller's scene as it
// found it: the node connections it added, index values it cut, the videos it made and the
// texture media names those videos set.
struct ZVyxWriterVyx6::SceneChanges
{
    // The source connections of one node's property handler as they stood before the connection
    // pass. The plugs are only compared by address later, not owned.
    struct Sources
    {
        ZObject* mUser;
        ZHookVector<ZPlug*> mBefore;
    };
    // A copy of one index array's values beside a pointer to the live array inside the layer
    // element. The geometry therefore has to stay in place until the restore.
    struct Indices
    {
        ZDynamicArrayTemplate<int>* mArray;
        ZHookVector<int> mValues;
    };
    struct MediaName
    {
        ZVyxTexture* mTexture;
        ZString mName;
    };
    ZHookVector<Sources> mSources;
    ZHookVector<Indices> mIndices;
    ZHookVector<MediaName> mMediaNames;
    // The videos the preparation created; RestoreLayerObjects destroys them.
    ZHookVector<ZVyxVideo*> mVideos;
    // Registry sizes before the passes. Entries at these indices and above are taken as added by
    // the preparation.
    int mMaterials = 0;
    int mTextures = 0;
};

namespace
{
// The index array of an element whose values the connection pass would cut (values not below the
// direct array's size), else null.
template <class Element> ZDynamicArrayTemplate<int>* IndicesToKeep(Element* element)
{
    // Only index-to-direct elements are considered; a null element or another reference mode gives
    // null. With three direct entries, the indices 0, 1, 3 make the array worth keeping because 3
    // is not below 3, while 0, 1, 2 need no copy.
    if (!element || element->GetReferenceMode() != eINDEX_TO_DIRECT) return nullptr;
    const int size = element->GetDirectArray().GetCount();
    for (int value : element->GetIndexArray())
        if (value >= size) return &element->GetIndexArray();
    return nullptr;
}

// Takes every entry from index keep on out of a registry, whatever its use count.
template <class At, class Remove> void TrimRegistry(int keep, int count, At at, Remove remove)
{
    // Goes from the end down so that a removal does not move the entries still to be visited. With
    // keep 5 and count 7 it clears index 6, then 5; when count is not above keep it does nothing.
    for (int i = count - 1; i >= keep; --i)
    {
        ZVyxTakeNodeContainer* object = at(i);
        // One use less per call; the entry goes with the last (bounded, should a call fail).
        for (int guard = 0; object && at(i) == object && guard < (1 << 20); ++guard)
            remove(object);
    }
}
} // namespace

// Records the scene's state first and only then runs the passes that connect layer materials and
// textures and create videos. Everything RestoreLayerObjects needs must be captured before those
// passes; a new pass that changes the scene needs its own entry in SceneChanges.
void ZVyxWriterVyx6::PrepareLayerObjects(ZVyxScene* scene)
{
    ZVyxSceneRoot* root = scene->GetSceneRoot();
    // A second call before the restore does nothing. Otherwise it would record the already changed
    // scene as the state to go back to.
    if (mChanges || !root) return;
    mChanges = ZNew<SceneChanges>();
    // When the record cannot be allocated the scene is left unprepared, so there is no change that
    // could not be undone.
    if (!mChanges) return;
    mChanges->mMaterials = root->GetMaterialCount();
    mChanges->mTextures = root->GetTextureCount();
    ZDynamicArrayTemplate<ZVyxNode*> nodes{16};
    scene->FillNodeArray(nodes);
    for (ZVyxNode* node : nodes)
    {
        ZVyxGeometry* geometry = GetGeometryOf(node);
        ZObject* user = node ? node->GetPropertyHandler() : nullptr;
        // Nodes without a geometry or a property handler have nothing to record.
        if (!geometry || !user) continue;
        SceneChanges::Sources sources{user, {}};
        for (int i = 0; i < user->GetSrcCount(); ++i)
            sources.mBefore.push_back(user->GetSrc(i));
        mChanges->mSources.push_back(std::move(sources));
        for (int l = 0; l < geometry->GetLayerCount(); ++l)
        {
            // Only material and texture elements holding indices that would be cut are copied,
            // which spares large geometries a needless copy. A missing layer or element yields
            // null and is skipped.
            ZVyxLayer* layer = geometry->GetLayer(l);
            for (ZDynamicArrayTemplate<int>* kept :
                 {IndicesToKeep(layer ? layer->GetMaterials() : nullptr), IndicesToKeep(layer ? layer->GetTextures() : nullptr)})
                if (kept) mChanges->mIndices.push_back({kept, ZHookVector<int>(kept->begin(), kept->end())});
        }
    }
    // Every registered texture has its media name saved, since it is not yet known which ones the
    // video pass will touch. The type check comes before the cast because the registry hands out
    // the base class.
    for (int i = 0; i < root->GetTextureCount(); ++i)
        if (ZVyxTakeNodeContainer* object = root->GetTexture(i); object && object->GetObjectType() == eVyxObjectTexture)
            mChanges->mMediaNames.push_back({static_cast<ZVyxTexture*>(object), static_cast<ZVyxTexture*>(object)->GetMediaName()});
    // The count is taken from the manager just before the passes, and the videos from that index
    // on are recorded as new. If there were 2 and there are now 5, indices 2, 3 and 4 are kept for
    // removal.
    const int videos = mManager->GetVideoCount();
    scene->ConnectLayerMaterialsToNodes();
    scene->ConnectLayerTexturesToNodes();
    scene->CreateVideosForFiles();
    for (int i = videos; i < mManager->GetVideoCount(); ++i)
        mChanges->mVideos.push_back(mManager->GetVideo(i));
}

// Undoes the preparation: videos first, then connections, index values and media names, and last
// the materials and textures added to the scene root. Call it once the write is over, while the
// nodes, layers and textures recorded are still alive.
void ZVyxWriterVyx6::RestoreLayerObjects(ZVyxScene* scene)
{
    // Makes the call harmless when nothing was prepared or the restore has already run.
    if (!mChanges) return;
    ZVyxSceneRoot* root = scene->GetSceneRoot();
    for (ZVyxVideo* video : mChanges->mVideos)
    {
        // Looks for the video in the root's list from the end, starting at -1 when there is no
        // root. The range from i to i + 1 makes TrimRegistry clear just that slot. This comes
        // before DestroyVideo so that the root is not left with an entry for a destroyed object.
        for (int i = root ? root->GetVideoCount() - 1 : -1; i >= 0; --i)
            if (root->GetVideo(i) == video)
                TrimRegistry(i, i + 1, [root](int at) { return root->GetVideo(at); },
                             [root](ZVyxTakeNodeContainer* o) { root->RemoveVideo(o); });
        mManager->DestroyVideo(video);
    }
    // Disconnects the sources that were not there before, going backwards because each
    // disconnection shortens the list. If A and B were recorded and the list is now A, B, C, D,
    // then D and C go and A and B keep their places.
    for (const SceneChanges::Sources& sources : mChanges->mSources)
        for (int i = sources.mUser->GetSrcCount() - 1; i >= 0; --i)
        {
            ZPlug* source = sources.mUser->GetSrc(i);
            if (std::find(sources.mBefore.begin(), sources.mBefore.end(), source) == sources.mBefore.end())
                sources.mUser->DisconnectSrc(source);
        }
    // Puts each recorded value back at its own position, so an index the pass cut returns to what
    // the caller had.
    for (const SceneChanges::Indices& indices : mChanges->mIndices)
        for (size_t i = 0; i < indices.mValues.size(); ++i)
            indices.mArray->SetAt(int(i), indices.mValues[i]);
    for (const SceneChanges::MediaName& kept : mChanges->mMediaNames)
        kept.mTexture->SetMediaName(kept.mName.Buffer());
    // Registry trimming runs after the added connections are gone, and takes off what lies beyond
    // the recorded counts. Without a root this step is skipped.
    if (root)
    {
        TrimRegistry(mChanges->mMaterials, root->GetMaterialCount(), [root](int i) { return root->GetMaterial(i); },
                     [root](ZVyxTakeNodeContainer* o) { root->RemoveMaterial(o); });
        TrimRegistry(mChanges->mTextures, root->GetTextureCount(), [root](int i) { return root->GetTexture(i); },
                     [root](ZVyxTakeNodeContainer* o) { root->RemoveTexture(o); });
    }
    // Clearing the pointer as well as freeing the record lets the next PrepareLayerObjects start
    // afresh.
    ZDelete(mChanges);
    mChanges = nullptr;
}

// Writes records in registry order and passes over empty slots and objects of another type, so the
// cast is made only after the type is confirmed. A scene without a root writes nothing.
void ZVyxWriterVyx6::WriteMaterials(ZVyxScene* scene)
{
    ZVyxSceneRoot* root = scene->GetSceneRoot();
    for (int i = 0; root && i < root->GetMaterialCount(); ++i)
        if (ZVyxTakeNodeContainer* object = root->GetMaterial(i); object && object->GetObjectType() == eVyxObjectMaterial)
            WriteMaterialRecord(*mFile, *static_cast<ZVyxMaterial*>(object), EVyxRecordForm::eVyx6);
}

void ZVyxWriterVyx6::WriteTextures(ZVyxScene* scene)
{
    ZVyxSceneRoot* root = scene->GetSceneRoot();
    for (int i = 0; root && i < root->GetTextureCount(); ++i)
        if (ZVyxTakeNodeContainer* object = root->GetTexture(i); object && object->GetObjectType() == eVyxObjectTexture)
            WriteTextureRecord(*mFile, *static_cast<ZVyxTexture*>(object), EVyxRecordForm::eVyx6);
}

// Lists materials, then textures, then videos. Each option sits in its loop's condition, so a kind
// that is switched off ends its loop before the first entry and does not affect the others.
void ZVyxWriterVyx6::WriteMediaRelations(ZVyxScene* scene)
{
    ZVyxSceneRoot* root = scene->GetSceneRoot();
    if (!root) return;
    for (int i = 0; Option(ZStreamOptionsVyx::eMaterials) && i < root->GetMaterialCount(); ++i)
        if (ZVyxTakeNodeContainer* object = root->GetMaterial(i); object && object->GetObjectType() == eVyxObjectMaterial)
            WriteMaterialRelation(*mFile, *static_cast<ZVyxMaterial*>(object));
    for (int i = 0; Option(ZStreamOptionsVyx::eTextures) && i < root->GetTextureCount(); ++i)
        if (ZVyxTakeNodeContainer* object = root->GetTexture(i); object && object->GetObjectType() == eVyxObjectTexture)
            WriteTextureRelation(*mFile, *static_cast<ZVyxTexture*>(object));
    for (int i = 0; Option(ZStreamOptionsVyx::eVideos) && i < root->GetVideoCount(); ++i)
        if (ZVyxTakeNodeContainer* object = root->GetVideo(i); object && object->GetObjectType() == eVyxObjectVideo)
        {
            // Videos have no relation helper of their own, so the same header and empty block are
            // written in place, with "Clip" as the type.
            mFile->FieldWriteBegin("Video");
            mFile->FieldWriteS(object->GetName());
            mFile->FieldWriteS("Clip");
            mFile->FieldWriteBlockBegin();
            mFile->FieldWriteBlockEnd();
            mFile->FieldWriteEnd();
        }
}

// The result says whether the kind belongs to this method, not whether an object was made: false
// leaves an unknown kind to the caller. Each branch creates the object, adds it to the root if
// there is one, and then reads the body from the block that is already open.
bool ZVyxReaderVyx6::ReadMediaObject(ZVyxScene* scene, const char* kind, const char* name)
{
    ZVyxSceneRoot* root = scene->GetSceneRoot();
    ZVyxTakeNodeContainer* object = nullptr;
    if (std::strcmp(kind, "Material") == 0)
    {
        ZVyxMaterial* material = mManager->CreateMaterial(name);
        // A failed creation still returns true, as the kind was recognised; nothing is read from
        // the body or registered.
        if (!material) return true;
        if (root) root->AddMaterial(material);
        ReadMaterialBody(*mFile, *mManager, *material);
        object = material;
    }
    else if (std::strcmp(kind, "Texture") == 0)
    {
        ZVyxTexture* texture = mManager->CreateTexture(name);
        if (!texture) return true;
        if (root) root->AddTexture(texture);
        ReadTextureBody(*mFile, *mManager, *texture);
        object = texture;
    }
    else if (std::strcmp(kind, "Video") == 0)
    {
        ZVyxVideo* video = mManager->CreateVideo(name);
        if (!video) return true;
        if (root) root->AddVideo(video);
        ReadVideo(video);
        object = video;
    }
    else
        return false;
    // Registered under the name passed in, not the object's current one: ReadTextureBody may have
    // renamed the texture from "TextureName", and lookups by the passed name must still find it.
    Register(name, object);
    return true;
}
} // namespace vyxplugins_200602

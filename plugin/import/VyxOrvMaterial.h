#pragma once
// The plug-in's material and texture classes, made by the plug-in's SDK manager. The host
// objects they keep come with the material and texture import and export.
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxTexture.h"

namespace vyxplugins_200602
{
class VyxOrvMaterial : public ZVyxMaterial
{
public:
    VyxOrvMaterial(ZVyxSdkManager* manager, const char* name) : ZVyxMaterial(manager, name) {}
};

class VyxOrvTexture : public ZVyxTexture
{
public:
    VyxOrvTexture(ZVyxSdkManager* manager, const char* name) : ZVyxTexture(manager, name) {}
};
} // namespace vyxplugins_200602

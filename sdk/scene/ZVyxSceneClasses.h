#pragma once
// The scene layer's start-up classes: the property sets of its nodes and objects, and those of
// the constraints and characters, whose classes are the character layer's but which the scene
// root and the SDK manager already list and count by class.
// Registered by the layer's own initialiser (ZClassInfo.h).
#include "sdk/object/ZClassInfo.h"

namespace vyxplugins_200602_ZBaselib
{
#define VYX_SCENE_CLASSES(X)                                                                                 \
    X(ZVyxNodeProperties, ZVyxPropertyHandler, 10)                                                           \
    X(ZVyxLightProperties, ZObject, 11)                                                                      \
    X(ZVyxCameraProperties, ZObject, 13)                                                                     \
    X(ZVyxCharacterProperties, ZVyxConstraintProperty, 17)                                                   \
    X(ZVyxTextureProperties, ZVyxPropertyHandler, 20)                                                        \
    X(ZVyxSkeletonProperties, ZObject, 21)                                                                   \
    X(ZVyxPoseProperties, ZVyxPropertyHandler, 22)                                                           \
    X(ZVyxMaterialProperties, ZVyxPropertyHandler, 24)                                                       \
    X(ZVyxNullProperties, ZObject, 30)                                                                       \
    X(ZVyxConstraintProperty, ZVyxPropertyHandler, 32)                                                       \
    X(ZVyxVideoProperties, ZVyxPropertyHandler, 33)                                                          \
    X(ZVyxGenericNodeProperties, ZVyxPropertyHandler, 34)                                                    \
    X(ZVyxDeformerProperties, ZVyxPropertyHandler, 35)                                                       \
    X(ZVyxConstraintPositionProperties, ZVyxConstraintProperty, 36)                                          \
    X(ZVyxConstraintRotationProperties, ZVyxConstraintProperty, 37)                                          \
    X(ZVyxConstraintScaleProperties, ZVyxConstraintProperty, 38)                                             \
    X(ZVyxConstraintParentProperties, ZVyxConstraintProperty, 39)                                            \
    X(ZVyxConstraintSingleChainIKProperties, ZVyxConstraintProperty, 40)                                     \
    X(ZVyxConstraintAimProperties, ZVyxConstraintProperty, 41)

VYX_SCENE_CLASSES(VYX_DECLARE_CLASS_RECORD)
} // namespace vyxplugins_200602_ZBaselib

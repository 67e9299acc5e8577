/*
 * Expands the scene class list into class record definitions and start-up registration.
 */
#include "sdk/scene/ZVyxSceneClasses.h"

namespace vyxplugins_200602_ZBaselib
{
VYX_SCENE_CLASSES(VYX_DEFINE_CLASS_RECORD)
VYX_REGISTER_START_UP_CLASSES(VYX_SCENE_CLASSES, Scene)
} // namespace vyxplugins_200602_ZBaselib

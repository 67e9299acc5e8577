#pragma once
// The stand-in host's animation controllers with everything around them: the controllers
// (HostAnimControl.h), their slots on nodes, cameras and lights (HostControlSlots.h), the Limbra
// rig's transform controller (HostLimbraControl.h) and their scene-file lines
// (OrvSceneControl.h).
#include "host/HostAnimControl.h"
#include "host/HostControlSlots.h"
#include "host/HostLimbraControl.h"
#include "host/OrvSceneControl.h"

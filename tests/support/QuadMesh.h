#pragma once
// A unit quad: four control points in the z = 0 plane and one polygon around them.
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxSdkManager.h"

#include <gtest/gtest.h>

namespace vyxtest
{
inline vyxplugins_200602::ZVyxMesh* CreateQuadMesh(vyxplugins_200602::ZVyxSdkManager* manager)
{
    vyxplugins_200602::ZVyxMesh* mesh = manager->CreateMesh();
    EXPECT_TRUE(mesh->InitControlPoints(4));
    for (int i = 0; i < 4; ++i)
        mesh->GetControlPoints()[i] = vyxplugins_200602_ZBaselib::ZgeTVector(i & 1, i >> 1, 0, 0);
    mesh->BeginPolygon();
    for (int v : {0, 1, 3, 2})
        mesh->AddPolygon(v);
    mesh->EndPolygon();
    return mesh;
}
} // namespace vyxtest

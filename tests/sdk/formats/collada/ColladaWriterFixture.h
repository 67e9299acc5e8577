#pragma once
// A scene written by ZVyxWriterCollada into a private folder and read back as a libxml2
// document, with XPath queries over it (prefix "c" for the COLLADA namespace).
#include "sdk/formats/collada/ZVyxReaderCollada.h"
#include "sdk/formats/collada/ZVyxWriterCollada.h"
#include "sdk/io/ZMessageLog.h"
#include "sdk/scene/ZVyxCamera.h"
#include "sdk/scene/ZVyxLight.h"
#include "sdk/scene/ZVyxLink.h"
#include "sdk/scene/ZVyxShape.h"
#include "sdk/scene/ZVyxSkeleton.h"
#include "sdk/scene/ZVyxMaterial.h"
#include "sdk/scene/ZVyxMesh.h"
#include "sdk/scene/ZVyxTexture.h"
#include "sdk/scene/ZVyxNode.h"
#include "sdk/scene/ZVyxScene.h"
#include "tests/sdk/formats/collada/ColladaTestSupport.h"
#include "tests/support/SceneFixture.h"
#include "tests/support/TempFiles.h"
#include "tests/support/TempHome.h"

#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <string>
#include <vector>

namespace vyxtest
{
inline std::time_t FixedClock()
{
    return 1767225600; // 2026-01-01T00:00:00Z
}

class ColladaWriterFixture : public OneSceneFixture
{
protected:
    void SetUp() override
    {
        OneSceneFixture::SetUp();
        vyxplugins_200602::SetMessageLogFolder((mHome.Path() + "/logs/").c_str());
        vyxplugins_200602::SetColladaWriterClock(FixedClock);
    }
    void TearDown() override
    {
        if (mRead) mManager->DestroyScene(mRead, true);
        if (mDoc) xmlFreeDoc(mDoc);
        vyxplugins_200602::SetColladaWriterClock(nullptr);
        vyxplugins_200602::SetMessageLogFolder(nullptr);
        OneSceneFixture::TearDown();
    }

    std::string PathOf(const std::string& name) const { return mHome.Path() + "/" + name; }

    vyxplugins_200602::ZVyxNode* AddNode(const char* name, vyxplugins_200602::ZVyxNode* parent = nullptr)
    {
        vyxplugins_200602::ZVyxNode* node = mManager->CreateNode(name);
        (parent ? parent : mScene->GetRootNode())->AddChild(node);
        return node;
    }

    // A mesh of the points and polygons, on no node.
    vyxplugins_200602::ZVyxMesh* MakeMesh(const std::vector<vyxplugins_200602_ZBaselib::ZgeTVector>& points,
                                          const std::vector<std::vector<int>>& polygons)
    {
        vyxplugins_200602::ZVyxMesh* mesh = mManager->CreateMesh();
        mesh->InitControlPoints(static_cast<int>(points.size()));
        for (size_t i = 0; i < points.size(); ++i) mesh->GetControlPoints()[i] = points[i];
        for (const std::vector<int>& polygon : polygons)
        {
            mesh->BeginPolygon();
            for (int v : polygon) mesh->AddPolygon(v);
            mesh->EndPolygon();
        }
        return mesh;
    }
    // The triangle (0,0,0) (1,0,0) (0,1,0), on no node.
    vyxplugins_200602::ZVyxMesh* MakeUnitTriangle()
    {
        using vyxplugins_200602_ZBaselib::ZgeTVector;
        return MakeMesh({ZgeTVector(0, 0, 0, 0), ZgeTVector(1, 0, 0, 0), ZgeTVector(0, 1, 0, 0)}, {{0, 1, 2}});
    }
    // A mesh of the points and polygons on a new node.
    vyxplugins_200602::ZVyxMesh* AddMesh(const char* name, const std::vector<vyxplugins_200602_ZBaselib::ZgeTVector>& points,
                                         const std::vector<std::vector<int>>& polygons)
    {
        vyxplugins_200602::ZVyxMesh* mesh = MakeMesh(points, polygons);
        AddNode(name)->SetNodeAttribute(mesh);
        return mesh;
    }

    // A cube of 8 points and 6 quadrilaterals on a new node.
    vyxplugins_200602::ZVyxMesh* AddCube(const char* name)
    {
        std::vector<vyxplugins_200602_ZBaselib::ZgeTVector> points;
        for (int i = 0; i < 8; ++i) points.emplace_back(i & 1, (i >> 1) & 1, (i >> 2) & 1, 0);
        return AddMesh(name, points, {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}});
    }
    // UVs by polygon vertex through an index: corner q takes UV q % 4.
    static void AddUVs(vyxplugins_200602::ZVyxMesh* mesh, int layerIndex, const char* name)
    {
        using namespace vyxplugins_200602;
        while (mesh->GetLayerCount() <= layerIndex) mesh->CreateLayer();
        ZVyxLayerElementUV* uvs = mesh->GetLayer(layerIndex)->GetOrCreateUVs();
        uvs->SetName(name);
        uvs->SetMappingMode(eBY_POLYGON_VERTEX);
        uvs->SetReferenceMode(eINDEX_TO_DIRECT);
        for (int i = 0; i < 4; ++i) uvs->GetDirectArray().Add(vyxplugins_200602_ZBaselib::ZgeVector2(i & 1, i >> 1));
        for (int q = 0; q < 24; ++q) uvs->GetIndexArray().Add(q % 4);
    }
    // The cube "Box" with UVs, its polygons alternately of the materials "Box" (opacity 0.25,
    // shininess 0.5) and "Plain" (shininess past the top), and the texture "wood grain" on all.
    vyxplugins_200602::ZVyxMesh* AddMaterialCube()
    {
        using namespace vyxplugins_200602;
        ZVyxMesh* mesh = AddCube("Box");
        AddUVs(mesh, 0, "map1");
        ZVyxMaterial* box = mManager->CreateMaterial("Box"); // shares the node's name
        box->SetOpacity(0.25);
        box->SetShininess(0.5);
        ZVyxMaterial* plain = mManager->CreateMaterial("Plain");
        plain->GetDefaultTakeNode()->GetShininess()->SetValue(200.0f); // kept within 128
        ZVyxLayerElementMaterial* materials = mesh->GetLayer(0)->GetOrCreateMaterials();
        materials->SetMappingMode(eBY_POLYGON);
        materials->SetReferenceMode(eINDEX_TO_DIRECT);
        materials->GetDirectArray().Add(box);
        materials->GetDirectArray().Add(plain);
        for (int p = 0; p < 6; ++p) materials->GetIndexArray().Add(p % 2);
        ZVyxTexture* wood = mManager->CreateTexture("wood grain");
        wood->SetFileName("C|/maps/wood.tif");
        wood->SetMaterialMode(0); // shown through the polygons' materials
        ZVyxLayerElementTexture* textures = mesh->GetLayer(0)->GetOrCreateTextures();
        textures->SetMappingMode(eALL_SAME);
        textures->SetReferenceMode(eDIRECT);
        textures->GetDirectArray().Add(wood);
        return mesh;
    }
    // The nodes "Cam" (perspective) and "Ortho" (orthographic), and "Point", "Sun", "Spot" and
    // "Odd" with lights of the types 0 to 3, orange of intensity 100.
    void AddCamerasAndLights()
    {
        using namespace vyxplugins_200602;
        // Values are set once the attribute is on its node, whose takes hold them.
        ZVyxCamera* perspective = mManager->CreateCamera();
        AddNode("Cam")->SetNodeAttribute(perspective);
        perspective->SetApertureWidth(1.417);
        perspective->SetApertureHeight(0.945);
        perspective->SetFieldOfView(45.0);
        ZVyxCamera* ortho = mManager->CreateCamera();
        ortho->SetCameraProjectionType(ZVyxCamera::eORTHOGONAL);
        ortho->SetApertureHeight(1.0);
        AddNode("Ortho")->SetNodeAttribute(ortho);
        const char* const names[] = {"Point", "Sun", "Spot", "Odd"};
        for (int type = 0; type < 4; ++type)
        {
            ZVyxLight* light = mManager->CreateLight();
            AddNode(names[type])->SetNodeAttribute(light);
            light->SetLightType(type);
            light->SetDefaultColor(ZVyxColor(1.0, 0.5, 0.0));
            light->SetDefaultIntensity(100.0);
        }
    }

    // A triangle of three points on a new node.
    vyxplugins_200602::ZVyxMesh* AddTriangle(const char* name)
    {
        using vyxplugins_200602_ZBaselib::ZgeTVector;
        return AddMesh(name, {ZgeTVector(0, 0, 0, 0), ZgeTVector(1, 0, 0, 0), ZgeTVector(2, 1, 0, 0)}, {{0, 1, 2}});
    }
    vyxplugins_200602::ZVyxLink* AddLink(vyxplugins_200602::ZVyxMesh* mesh, vyxplugins_200602::ZVyxNode* bone,
                                         std::initializer_list<std::pair<int, double>> weights)
    {
        vyxplugins_200602::ZVyxLink* link = mManager->CreateLink();
        if (bone) link->SetLink(bone);
        link->SetLinkMode(vyxplugins_200602::ZVyxLink::eTOTAL1);
        for (const auto& [point, weight] : weights) link->AddControlPointIndex(point, weight);
        mesh->AddLink(link);
        return link;
    }
    vyxplugins_200602::ZVyxNode* AddBone(const char* name)
    {
        vyxplugins_200602::ZVyxNode* bone = AddNode(name);
        bone->SetNodeAttribute(mManager->CreateSkeleton());
        return bone;
    }
    // The triangle "Skin" bound to the bones "A" (point 0 weighed twice, the later 0.5 counts;
    // point 1 with 1, bound at (0, 5, 0)) and "B" (point 0 with 0.5, point 7 of no mesh), after a
    // link without bone; the mesh bound at (1, 2, 3).
    vyxplugins_200602::ZVyxMesh* AddSkinnedTriangle()
    {
        using vyxplugins_200602_ZBaselib::ZgeAffineMatrix;
        using vyxplugins_200602_ZBaselib::ZgeTVector;
        vyxplugins_200602::ZVyxMesh* mesh = AddTriangle("Skin");
        vyxplugins_200602::ZVyxNode* a = AddBone("A");
        vyxplugins_200602::ZVyxNode* b = AddBone("B");
        AddLink(mesh, nullptr, {{2, 1.0}}); // no bone: left out with a warning
        vyxplugins_200602::ZVyxLink* first = AddLink(mesh, a, {{0, 0.25}, {1, 1.0}, {0, 0.5}});
        AddLink(mesh, b, {{0, 0.5}, {7, 1.0}});
        mesh->GetLink(0)->SetTransformMatrix(ZgeAffineMatrix(ZgeTVector(1, 2, 3, 0), ZgeTVector(0, 0, 0, 0), ZgeTVector(1, 1, 1, 0)));
        first->SetTransformLinkMatrix(ZgeAffineMatrix(ZgeTVector(0, 5, 0, 0), ZgeTVector(0, 0, 0, 0), ZgeTVector(1, 1, 1, 0)));
        return mesh;
    }
    // The triangle "Face" with the shapes "smile" and "blink" (point 1 at (0, 4, 0)), and the
    // weight of "blink" keyed 0 at 0 s and 100 at 1 s in "Take 001"; that curve.
    vyxplugins_200602_ZFCurve::ZFCurve* AddMorphedTriangle()
    {
        using vyxplugins_200602_ZBaselib::ZgeTVector;
        vyxplugins_200602::ZVyxMesh* mesh = AddTriangle("Face");
        for (const char* name : {"smile", "blink"})
        {
            vyxplugins_200602::ZVyxShape* shape = mManager->CreateShape();
            shape->InitControlPoints(3);
            shape->GetControlPoints()[1] = ZgeTVector(0, 4, 0, 0);
            if (mesh->AddShape(shape, name) < 0) return nullptr;
        }
        if (!mScene->CreateTake("Take 001") || !mScene->SetCurrentTake("Take 001")) return nullptr;
        vyxplugins_200602::ZVyxNode* face = mScene->GetRootNode()->FindChild("Face", true);
        vyxplugins_200602_ZFCurve::ZFCurve* weight = mesh->GetShapeChannelCurve(face->GetCurrentTakeNode(), 1);
        if (!weight) return nullptr;
        AddKey(weight, 0.0, 0.0f);
        AddKey(weight, 1.0, 100.0f);
        return weight;
    }

    // Writes the scene to "scene.dae" and reads it back; the writer's messages go to mMessages.
    bool WriteScene(const std::string& name = "scene.dae")
    {
        vyxplugins_200602::ZVyxWriterCollada writer(mManager);
        vyxplugins_200602::ZStreamOptions* options = writer.GetWriteOptions();
        const std::string path = PathOf(name);
        const bool written = writer.FileCreate(path.c_str()) && writer.Write(mScene, options) && writer.FileClose();
        options->Destroy();
        mMessageCount = writer.GetLog().GetMessageCount();
        if (mDoc) xmlFreeDoc(mDoc);
        mDoc = written ? xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS) : nullptr;
        return written && mDoc;
    }

    // Reads the file into mRead; the reader's status goes to mErrorCode and mStatusText, its
    // messages to mReadMessages.
    bool ReadBack(const std::string& name = "scene.dae")
    {
        if (mRead) mManager->DestroyScene(mRead, true);
        mRead = mManager->CreateScene();
        vyxplugins_200602::ZVyxReaderCollada reader(mManager);
        bool ok = reader.FileOpen(PathOf(name).c_str());
        vyxplugins_200602::ZStreamOptions* options = ok ? reader.GetReadOptions(true) : nullptr;
        ok = ok && reader.Read(mRead, options);
        if (options) options->Destroy();
        mErrorCode = reader.GetStatusCode();
        mStatusText = reader.GetStatusText() ? reader.GetStatusText() : "";
        mReadMessages.clear();
        for (int i = 0; i < reader.GetMessages().GetCount(); ++i)
            mReadMessages.emplace_back(reader.GetMessages().GetStringAt(i)->Buffer());
        reader.FileClose();
        return ok;
    }
    // The read's messages, a line each.
    std::string AllMessages() const
    {
        std::string all;
        for (const std::string& m : mReadMessages) all += m + "\n";
        return all;
    }

    // The texts of the nodes the expression selects (attribute values or element contents).
    std::vector<std::string> Texts(const std::string& expression) const
    {
        std::vector<std::string> texts;
        xmlXPathContext* context = xmlXPathNewContext(mDoc);
        xmlXPathRegisterNs(context, reinterpret_cast<const xmlChar*>("c"),
                           reinterpret_cast<const xmlChar*>("http://www.collada.org/2005/11/COLLADASchema"));
        xmlXPathObject* result = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(expression.c_str()), context);
        if (result && result->nodesetval)
            for (int i = 0; i < result->nodesetval->nodeNr; ++i)
            {
                xmlChar* text = xmlNodeGetContent(result->nodesetval->nodeTab[i]);
                texts.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
                xmlFree(text);
            }
        xmlXPathFreeObject(result);
        xmlXPathFreeContext(context);
        return texts;
    }
    std::string Text(const std::string& expression) const
    {
        const std::vector<std::string> texts = Texts(expression);
        return texts.size() == 1 ? texts[0] : "<" + std::to_string(texts.size()) + " matches>";
    }
    size_t Count(const std::string& expression) const { return Texts(expression).size(); }

    void ExpectValid() const
    {
        if (!HaveColladaSchema()) return;
        EXPECT_EQ(ColladaSchemaErrors(mDoc), "");
    }

    TempHome mHome;
    xmlDoc* mDoc = nullptr;
    int mMessageCount = 0;
    vyxplugins_200602::ZVyxScene* mRead = nullptr;
    int mErrorCode = -1;
    std::string mStatusText;
    std::vector<std::string> mReadMessages;
};
} // namespace vyxtest

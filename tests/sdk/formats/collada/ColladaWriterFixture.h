#pragma once
// A scene written by ZVyxWriterCollada into a private folder and read back as a libxml2
// document, with XPath queries over it (prefix "c" for the COLLADA namespace).
#include "sdk/formats/collada/ZVyxWriterCollada.h"
#include "sdk/io/ZMessageLog.h"
#include "sdk/scene/ZVyxMesh.h"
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

    // A mesh of the points and polygons on a new node.
    vyxplugins_200602::ZVyxMesh* AddMesh(const char* name, const std::vector<vyxplugins_200602_ZBaselib::ZgeTVector>& points,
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
        AddNode(name)->SetNodeAttribute(mesh);
        return mesh;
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
};
} // namespace vyxtest

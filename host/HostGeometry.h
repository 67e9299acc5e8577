#pragma once
// The stand-in host's geometry: triangle and polygon mesh objects, parametric primitives, NURBS
// CV surfaces and patches (both convert to triangle meshes), and the world-state evaluation that
// runs a node's enabled deforming modifiers over its base object.
#include "host/HostApp.h"
#include "host/HostMesh.h"

#include <memory>
#include <string>
#include <vector>

namespace orvhost
{
inline constexpr Class_ID kTriObjectClass{9, 0};
inline constexpr Class_ID kEditTriObjectClass{0xE44F10B3, 0};
inline constexpr Class_ID kPolyObjectClass{0x5D21369A, 0};
inline constexpr Class_ID kEditPolyObjectClass{0x1BF8338D, 0x192F6098};
inline constexpr Class_ID kNurbsObjectClass{0x76A11646, 313008891u};
inline constexpr Class_ID kPatchObjectClass{0x1030, 0};
inline constexpr Class_ID kBoxClass{0x10, 0};
// The function interface through which an editable polygon object gives its polygon mesh.
inline constexpr Interface_ID kPolyMeshInterface{0x00092779, 0x00634020};

class TriObject;

// Super-class 0x10: an object that has a shape and can give it as a triangle mesh.
class GeomObject : public HostObject
{
public:
    explicit GeomObject(Class_ID id) : HostObject(0x10, id) {}
    virtual bool CanConvertToTri() const { return true; }
    // A new triangle-mesh object of the shape at t; null when it cannot convert.
    virtual std::unique_ptr<TriObject> ConvertToTri(TimeValue t) const = 0;
    virtual std::unique_ptr<GeomObject> Clone() const = 0;
    virtual void* GetInterface(Interface_ID) { return nullptr; }
};

// A triangle mesh (class (9, 0), or the editable mesh class): faces of three corners.
class TriObject : public GeomObject
{
public:
    explicit TriObject(Class_ID id = kTriObjectClass) : GeomObject(id) {}
    std::unique_ptr<TriObject> ConvertToTri(TimeValue) const override;
    std::unique_ptr<GeomObject> Clone() const override { return std::make_unique<TriObject>(*this); }
    MNMesh mesh;
    // Explicit vertex normals (Mesh::setNormal); empty when the host computes them.
    std::vector<Point3> normals;
};

// What the polygon-mesh function interface offers.
class IPolyMesh
{
public:
    virtual ~IPolyMesh() = default;
    virtual MNMesh* GetMesh() = 0;
};

// A polygon mesh object; the editable polygon class publishes its mesh through the function
// interface, the plain polygon class does not.
class PolyObject : public GeomObject, public IPolyMesh
{
public:
    explicit PolyObject(Class_ID id = kPolyObjectClass) : GeomObject(id) {}
    std::unique_ptr<TriObject> ConvertToTri(TimeValue) const override;
    std::unique_ptr<GeomObject> Clone() const override { return std::make_unique<PolyObject>(*this); }
    void* GetInterface(Interface_ID id) override;
    MNMesh* GetMesh() override { return &mesh; }
    MNMesh mesh;
    // The object publishes the function interface (true for the editable polygon class).
    bool publishesInterface = false;
};

// A parametric primitive of any primitive class: a box of the given size centred on the base
// plane's origin.
class GeomPrimitive : public GeomObject
{
public:
    explicit GeomPrimitive(Class_ID id = kBoxClass) : GeomObject(id) {}
    std::unique_ptr<TriObject> ConvertToTri(TimeValue) const override;
    std::unique_ptr<GeomObject> Clone() const override { return std::make_unique<GeomPrimitive>(*this); }
    Point3 size{10, 10, 10};
    // False: the primitive refuses the conversion (an object the host cannot triangulate).
    bool convertible = true;
    bool CanConvertToTri() const override { return convertible; }
};

struct NURBSControlVertex
{
    Point3 p;
    double w = 1.0;
    void GetPosition(TimeValue, double& x, double& y, double& z) const
    {
        x = p.x;
        y = p.y;
        z = p.z;
    }
    void GetWeight(TimeValue, double& weight) const { weight = w; }
};

class NURBSObject
{
public:
    virtual ~NURBSObject() = default;
    virtual int GetType() const = 0;
    const char* GetName() const { return name.c_str(); }
    std::string name;
};

// Type 24: a surface given by a grid of control vertices, u running fastest.
class NURBSCVSurface : public NURBSObject
{
public:
    int GetType() const override { return 24; }
    int GetNumUCVs() const { return nu; }
    int GetNumVCVs() const { return nv; }
    bool IsClosedInU() const { return closedU; }
    bool IsClosedInV() const { return closedV; }
    // Null outside the grid.
    const NURBSControlVertex* GetCV(int u, int v) const;
    int nu = 0, nv = 0;
    bool closedU = false, closedV = false;
    std::vector<NURBSControlVertex> cvs; // nu * nv, v major
};

class NURBSSet
{
public:
    int GetNumObjects() const { return int(objects.size()); }
    NURBSObject* GetNURBSObject(int i) const
    {
        return i >= 0 && i < GetNumObjects() ? objects[size_t(i)].get() : nullptr;
    }
    std::vector<std::shared_ptr<NURBSObject>> objects;
};

// The NURBS surface object; it converts to a triangle mesh over its CV hulls.
class NURBSSurfaceObject : public GeomObject
{
public:
    NURBSSurfaceObject() : GeomObject(kNurbsObjectClass) {}
    std::unique_ptr<TriObject> ConvertToTri(TimeValue) const override;
    std::unique_ptr<GeomObject> Clone() const override { return std::make_unique<NURBSSurfaceObject>(*this); }
    NURBSSet set;
};

// Fills set with the object's NURBS objects; false when the object is no NURBS object.
bool GetNURBSSet(HostObject* object, TimeValue t, NURBSSet& set, bool relational);

// A patch object: quadrilateral patches over corner vertices, each split into steps x steps
// cells (two triangles each) when converted.
class PatchObject : public GeomObject
{
public:
    PatchObject() : GeomObject(kPatchObjectClass) {}
    std::unique_ptr<TriObject> ConvertToTri(TimeValue) const override;
    std::unique_ptr<GeomObject> Clone() const override { return std::make_unique<PatchObject>(*this); }
    struct Patch
    {
        int v[4];
    };
    std::vector<Point3> verts;
    std::vector<Patch> patches;
    int steps = 1;
};

// A modifier that moves the vertices of the mesh it is given when the node is evaluated.
class DeformModifier : public Modifier
{
public:
    using Modifier::Modifier;
    virtual void Deform(INode* node, TimeValue t, MNMesh& mesh) const = 0;
};

// The object a node shows at t: its base object, or, when enabled deforming modifiers stand
// on it, a deformed copy (a polygon object stays one, other objects become triangle meshes)
// owned by the state.
struct ObjectState
{
    HostObject* obj = nullptr;
    std::unique_ptr<HostObject> owned;
};
// The base object under a node's modifier stack, or its object; null without one.
HostObject* GetBaseObject(INode* node);
ObjectState EvalWorldState(INode* node, TimeValue t);

// The largest corner count among the mesh's live faces; 0 without faces.
int GetLargestFaceDegree(const MNMesh& mesh);
// Merges pairs of adjacent coplanar triangles into convex quadrilaterals (map channels follow);
// faces that are not triangles stay as they are.
void MakeConvexPolyMesh(MNMesh& mesh);
} // namespace orvhost

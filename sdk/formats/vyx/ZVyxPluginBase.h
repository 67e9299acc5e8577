#pragma once
// The base classes of a host plug-in's import and export: recognising the extra root nodes that
// scenes carry (children of the scene root named after "Vyx_Root"), and, on import, comparing
// each one with the host's conversion matrix to decide which to drop and which nodes to refuse.
#include "sdk/base/ZDynamicArrayTemplate.h"
#include "sdk/base/ZMemoryHooks.h"
#include "sdk/base/ZString.h"
#include "sdk/base/ZgeMatrix.h"

namespace vyxplugins_200602
{
class ZVyxNode;

class ZVyxPluginBase : public vyxplugins_200602_ZBaselib::ZHookAllocated
{
public:
    ZVyxPluginBase();
    virtual ~ZVyxPluginBase();

    vyxplugins_200602_ZBaselib::ZString GetRootName() const { return mRootName; }
    // The root names of older files; none in this class.
    virtual bool IsOtherRootNode(ZVyxNode* node);
    // The node's name holds the root name (letter case counts), or IsOtherRootNode says so.
    bool IsRootNode(ZVyxNode* node);

private:
    vyxplugins_200602_ZBaselib::ZString mRootName;
};

class ZVyxPluginImportBase : public ZVyxPluginBase
{
public:
    ZVyxPluginImportBase() = default;
    ~ZVyxPluginImportBase() override;

    // Sorts the extra roots among the parent's children before the host makes its own nodes:
    // a root whose transform the conversion undoes is dropped (its children refused), any other
    // is refused itself; then the parent takes the conversion.
    void PrepareRoots(ZVyxNode* parent);
    bool IsDroppedRoot(ZVyxNode* node);
    // False for a refused node and a dropped root; the host adds its own condition.
    virtual bool AcceptNode(ZVyxNode* node);
    // The host's unit scaling and change of up axis.
    virtual void GetConversionMatrix(vyxplugins_200602_ZBaselib::ZgeAffineMatrix& matrix) = 0;
    // The node's default translation, rotation and scaling from the matrix.
    virtual void SetRootTransform(ZVyxNode* node, const vyxplugins_200602_ZBaselib::ZgeAffineMatrix& matrix,
                                  bool conversionIsIdentity);

    int GetExcludedCount() const { return mExcluded.GetCount(); }
    int GetDroppedCount() const { return mDropped.GetCount(); }

private:
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZVyxNode*> mExcluded{16};
    vyxplugins_200602_ZBaselib::ZDynamicArrayTemplate<ZVyxNode*> mDropped{16};
};
} // namespace vyxplugins_200602

#pragma once
// Short, distinct names for a TSQ file: objects keep at most 10 bytes, materials 15; a name is
// cut where a UTF-8 character begins.
#include "sdk/scene/ZVyxRenaming.h"

#include <utility>
#include <vector>

namespace vyxplugins_200602
{
class ZVyxSdkManager;

// A name is cut to leave room for a number of three digits; a cut name seen before gets its
// count appended (Cylinde, Cylinde1, Cylinde2). Every name handed out is remembered, so that no
// two objects share a name: a numbered name that someone already holds is skipped, and past 999
// repeats the cut name is shortened to make room for the number.
class ZRenamingStrategyTSQ : public ZRenamingStrategy
{
public:
    static constexpr int kObjectLimit = 10;
    static constexpr int kMaterialLimit = 15;

    ZRenamingStrategyTSQ() = default;
    ~ZRenamingStrategyTSQ() override { Clear(); }
    ZRenamingStrategyTSQ(const ZRenamingStrategyTSQ&) = delete;
    ZRenamingStrategyTSQ& operator=(const ZRenamingStrategyTSQ&) = delete;

    void Clear() override;
    bool Rename(ZVyxObjectName& name) override { return RenameWithLimit(name, kObjectLimit); }
    ZRenamingStrategy* Clone() override { return new ZRenamingStrategyTSQ(); }

    // True when a number was appended; the result never exceeds limit characters.
    bool RenameWithLimit(ZVyxObjectName& name, int limit);

private:
    ZRenamingRegistry mFirstSeen;
    ZRenamingRegistry mIssued;
};

// The TSQ name of a node or material: its name without the class prefix.
ZString GetTsqName(const char* name);
// GetTsqName cut to at most bytes, never inside a UTF-8 character.
ZString CutTsqName(const char* name, int bytes);

// Renames every node, then every material, of the manager with one strategy; the scene keeps the
// new names.
void RenameForTsq(ZVyxSdkManager* manager);

// RenameForTsq for the time of a save: the names the objects had come back when it ends.
class ZTsqNamesForSave
{
public:
    explicit ZTsqNamesForSave(ZVyxSdkManager* manager);
    ~ZTsqNamesForSave();
    ZTsqNamesForSave(const ZTsqNamesForSave&) = delete;
    ZTsqNamesForSave& operator=(const ZTsqNamesForSave&) = delete;

private:
    std::vector<std::pair<ZVyxObject*, vyxplugins_200602_ZBaselib::ZString>> mKept;
};
} // namespace vyxplugins_200602

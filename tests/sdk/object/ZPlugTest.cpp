/*
 * Checks the connection rules of plugs by recording the events they receive and comparing the
 * exact sequence. Test plugs register a name on construction and append to a shared trace, which
 * the fixture clears around each test, so traces can be compared as text and numbers. A connection
 * asks the destination and the source before anything is stored and tells them afterwards;
 * mirrors, references and listeners hook into that path. The remaining tests change or destroy
 * plugs in the middle of it, or in different orders, and check that both ends still agree.
 */
#include "sdk/object/ZPlug.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

using namespace vyxplugins_200602_ZBaselib;

namespace
{
// One event as seen by one plug: who received it, the code, the index it carried and the name of
// the other end.
struct Trace
{
    std::string mPlug;
    int mCode;
    int mIndex;
    std::string mOther;
    bool operator==(const Trace& o) const
    {
        return mPlug == o.mPlug && mCode == o.mCode && mIndex == o.mIndex && mOther == o.mOther;
    }
};
// Lets a failed comparison print the events readably.
std::ostream& operator<<(std::ostream& os, const Trace& t)
{
    return os << "{" << t.mPlug << " " << t.mCode << " " << t.mIndex << " " << t.mOther << "}";
}

// Shared by the plugs of a test, so the order between different plugs can be checked as well.
std::vector<Trace> gTrace;
// Filled by the constructor and emptied by the destructor of TracePlug, so it also tells which of
// them are alive.
std::map<const ZPlug*, std::string> gNames;

std::string NameOf(const ZPlug* plug)
{
    auto it = gNames.find(plug);
    // Plugs without a name, and those whose TracePlug part is already destroyed, appear as "?".
    return it == gNames.end() ? "?" : it->second;
}

// Records every event it handles and refuses the codes it is told to.
class TracePlug : public ZPlug
{
public:
    explicit TracePlug(const char* name) { gNames[this] = name; }
    ~TracePlug() override { gNames.erase(this); }
    bool HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other, int flags,
                     void* data) override
    {
        // Such a plug passes its events on to its reference. Recording here as well would list one
        // event twice, once for each plug on the way.
        if (GetReference() && !GetLocalEventsBit())
            return ZPlug::HandleEvent(chain, code, plug, index, other, flags, data);
        gTrace.push_back({gNames[this], code, index, NameOf(other)});
        // The refusal comes after the recording, so a refused event is the last one in the trace,
        // and the base class does not see it.
        if (code == mRefuse) return false;
        return ZPlug::HandleEvent(chain, code, plug, index, other, flags, data);
    }
    // The default -1 matches none of the event codes, so nothing is refused.
    int mRefuse = -1;
};

// A class-filtered plug of its own class, to check the mirrors' filters.
class TraceList : public TracePlug
{
public:
    using TracePlug::TracePlug;
    // Claims the ZPlugList class id so that class filters accept it while it still records like a
    // TracePlug.
    bool Is(int classId) const override { return classId == ZClassIdOf_ZPlugList || ZPlug::Is(classId); }
};

struct PlugFixture : ::testing::Test
{
    void SetUp() override { gTrace.clear(); }
    void TearDown() override { gTrace.clear(); }
    // Copies the sources in list order so that a whole arrangement can be compared at once.
    std::vector<ZPlug*> Sources(const ZPlug& p)
    {
        std::vector<ZPlug*> v;
        for (int i = 0; i < p.GetSrcCount(); ++i)
            v.push_back(p.GetSrc(i));
        return v;
    }
};
} // namespace

// Each stage reaches the destination first, with an even code, and then the source, with the odd
// one after it. Codes 0 to 3 carry index -1 because nothing is stored yet; 4 and 5 carry the place
// of the new entry in the receiver's own list.
TEST_F(PlugFixture, ConnectSendsEventsInOrder)
{
    TracePlug s("S"), d("D");
    ASSERT_TRUE(ZPlug::ConnectPlugs(&s, nullptr, &d, nullptr, 0));
    std::vector<Trace> expected = {
        {"D", 0, -1, "S"}, {"S", 1, -1, "D"}, {"D", 2, -1, "S"},
        {"S", 3, -1, "D"}, {"D", 4, 0, "S"},  {"S", 5, 0, "D"},
    };
    EXPECT_EQ(gTrace, expected);
    EXPECT_EQ(d.GetSrcCount(), 1);
    EXPECT_EQ(d.GetSrc(0), &s);
    EXPECT_EQ(s.GetDst(0), &d);
    EXPECT_TRUE(d.IsSrcConnected(&s));

    // A second source lands at index 1.
    TracePlug t("T");
    gTrace.clear();
    ASSERT_TRUE(d.ConnectSrc(&t));
    // Entry 4 is the first event after storing; s holds index 0, so t is reported at 1.
    EXPECT_EQ(gTrace[4], (Trace{"D", 4, 1, "T"}));

    gTrace.clear();
    ASSERT_TRUE(d.DisconnectSrc(&s));
    // On disconnection even the first pair knows the index, since the entry still exists.
    expected = {{"D", 6, 0, "S"}, {"S", 7, 0, "D"}, {"D", 8, 0, "S"}, {"S", 9, 0, "D"}};
    EXPECT_EQ(gTrace, expected);
    EXPECT_EQ(d.GetSrcCount(), 1);
    // Removing s closes the gap, so t moves from index 1 to 0.
    EXPECT_EQ(d.GetSrc(0), &t);
    EXPECT_EQ(s.GetDstCount(), 0);
}

TEST_F(PlugFixture, RefusalChangesNothing)
{
    struct Case
    {
        const char* mWho;
        int mCode;
        // Events up to and including the refusal: D refusing code 0 ends after one, S refusing
        // code 1 after two.
        size_t mEvents;
    };
    for (Case c : {Case{"D", 0, 1}, Case{"S", 1, 2}})
    {
        SCOPED_TRACE(c.mWho);
        gTrace.clear();
        TracePlug s("S"), d("D");
        (std::string(c.mWho) == "D" ? d : s).mRefuse = c.mCode;
        EXPECT_FALSE(d.ConnectSrc(&s));
        EXPECT_EQ(gTrace.size(), c.mEvents);
        // The refused event must be the last: nobody is told of a connection that was not made,
        // and no entry is left on either side.
        EXPECT_EQ(gTrace.back().mCode, c.mCode);
        EXPECT_EQ(d.GetSrcCount(), 0);
        EXPECT_EQ(s.GetDstCount(), 0);
    }
}

TEST_F(PlugFixture, NullSelfAndUnconnectedFailWithoutEvents)
{
    TracePlug a("A"), b("B");
    EXPECT_FALSE(a.ConnectSrc(&a));
    EXPECT_FALSE(a.ConnectSrc(nullptr));
    EXPECT_FALSE(ZPlug::ConnectPlugs(nullptr, nullptr, &a, nullptr, 0));
    EXPECT_FALSE(a.DisconnectSrc(&b));
    EXPECT_FALSE(ZPlug::DisconnectPlugs(nullptr, &a));
    // These calls fail before either end is asked, so handlers do not see them.
    EXPECT_TRUE(gTrace.empty());
}

TEST_F(PlugFixture, AcceptBitsAndFilterRefuse)
{
    TracePlug s("S"), d("D");
    d.SetAcceptBits(ZPlug::kAcceptsDestinations);
    EXPECT_FALSE(d.ConnectSrc(&s));
    // Both directions are accepted again, so the next refusal can come from the filter alone.
    d.SetAcceptBits(ZPlug::kAcceptsSources | ZPlug::kAcceptsDestinations);
    d.SetFilter(ZClassInfoTable::GetFilter(ZClassIdOf_ZPlugList), 0);
    EXPECT_FALSE(d.ConnectSrc(&s));
    // Accept bits and filters refuse silently, unlike a handler, which has to receive an event to
    // refuse it.
    EXPECT_TRUE(gTrace.empty());
    TraceList l("L");
    EXPECT_TRUE(d.ConnectSrc(&l));
}

TEST_F(PlugFixture, OneWayTargetSendsNoSourceSideEvents)
{
    TracePlug s("S"), d("D");
    // The bit is added to the existing ones; replacing them would also take away the right to
    // accept sources.
    d.SetAcceptBits(d.GetAcceptBits() | ZPlug::kOneWayTarget);
    ASSERT_TRUE(d.ConnectSrc(&s));
    // The same stages as for a two-way connection, but with the even codes alone, since the source
    // keeps no entry.
    std::vector<Trace> expected = {{"D", 0, -1, "S"}, {"D", 2, -1, "S"}, {"D", 4, 0, "S"}};
    EXPECT_EQ(gTrace, expected);
    EXPECT_EQ(d.GetSrcCount(), 1);
    EXPECT_EQ(d.GetSrcFlags(0), ZPlug::kConnectionOneWay);
    EXPECT_EQ(s.GetDstCount(), 0);
    gTrace.clear();
    ASSERT_TRUE(d.DisconnectSrc(&s));
    expected = {{"D", 6, 0, "S"}, {"D", 8, 0, "S"}};
    EXPECT_EQ(gTrace, expected);
}

// A plug with many sources answers from the source's side; the answer must stay that of its
// own list, for two-way and one-way sources alike and after a disconnection.
TEST_F(PlugFixture, ManySourcesAreFoundFromEitherKindOfConnection)
{
    ZPlug d;
    std::vector<ZPlug> sources(100);
    for (ZPlug& s : sources)
        ASSERT_TRUE(d.ConnectSrc(&s));
    ZPlug oneWay, stranger;
    // This source lists no destination, so a search on its side alone would wrongly miss the
    // connection.
    ASSERT_TRUE(d.ConnectSrc(&oneWay, ZPlug::kConnectionOneWay));
    EXPECT_EQ(oneWay.GetDstCount(), 0);
    EXPECT_TRUE(d.IsSrcConnected(&sources[0]));
    EXPECT_TRUE(d.IsSrcConnected(&sources[99]));
    EXPECT_TRUE(d.IsSrcConnected(&oneWay));
    EXPECT_FALSE(d.IsSrcConnected(&stranger));
    // The source side holds another destination: still not a source of d.
    ZPlug other;
    // The stranger now has a destination entry, but for another plug, so the answer must compare
    // the destination and not just find some entry.
    ASSERT_TRUE(other.ConnectSrc(&stranger));
    EXPECT_FALSE(d.IsSrcConnected(&stranger));
    ASSERT_TRUE(d.DisconnectSrc(&sources[50]));
    ASSERT_TRUE(d.DisconnectSrc(&oneWay));
    EXPECT_FALSE(d.IsSrcConnected(&sources[50]));
    EXPECT_FALSE(d.IsSrcConnected(&oneWay));
    // The neighbour of the removed source must still be found.
    EXPECT_TRUE(d.IsSrcConnected(&sources[51]));
}

TEST_F(PlugFixture, MirrorsAreAskedAndToldAfterTheirPlug)
{
    struct Case
    {
        // The code the mirror refuses, or -1 for none.
        int mMirrorRefuses;
        std::vector<Trace> mConnect;
        // Sources in the mirror after connecting: the first one, plus S unless the mirror refused
        // it.
        int mMirrorSources;
    };
    const Case cases[] = {
        {-1,
         {{"D", 0, -1, "S"},
          {"S", 1, -1, "D"},
          {"D", 2, -1, "S"},
          {"S", 3, -1, "D"},
          {"M", 0, -1, "S"},
          {"M", 2, -1, "S"},
          {"D", 4, 1, "S"},
          {"S", 5, 0, "D"},
          {"M", 4, 1, "S"}},
         2},
        // A mirror that refuses does not get the entry; the connection is still made.
        {0,
         {{"D", 0, -1, "S"},
          {"S", 1, -1, "D"},
          {"D", 2, -1, "S"},
          {"S", 3, -1, "D"},
          {"M", 0, -1, "S"},
          {"D", 4, 1, "S"},
          {"S", 5, 0, "D"}},
         1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mMirrorRefuses);
        TracePlug d("D"), s("S"), first("F");
        // Connected before the mirror exists, so the mirror starts with one source and S lands at
        // index 1 in both lists.
        d.ConnectSrc(&first);
        TracePlug* mirror = new TracePlug("M");
        // Without this bit the mirror would pass its events to D and none would be recorded under
        // M.
        mirror->SetLocalEventsBit(ZPlug::kLocalEvents);
        mirror->SetFilter(nullptr, ZPlug::kMirror);
        mirror->SetReference(&d);
        mirror->mRefuse = c.mMirrorRefuses;
        gTrace.clear();
        ASSERT_TRUE(d.ConnectSrc(&s));
        // The mirror is asked once D and S have both agreed, and is told of the entry after both
        // of them. S reports index 0 because D is its first destination.
        EXPECT_EQ(gTrace, c.mConnect);
        EXPECT_EQ(mirror->GetSrcCount(), c.mMirrorSources);
        EXPECT_EQ(d.GetSrc(1), &s);

        gTrace.clear();
        ASSERT_TRUE(d.DisconnectSrc(&s));
        std::vector<Trace> disconnect = {
            {"D", 6, 1, "S"}, {"S", 7, 0, "D"}, {"M", 6, -1, "S"}, {"D", 8, 1, "S"}, {"S", 9, 0, "D"}};
        // The mirror gets code 6 in both cases, with index -1, but code 8 just when it had an
        // entry to lose.
        if (c.mMirrorSources == 2) disconnect.push_back({"M", 8, 1, "S"});
        EXPECT_EQ(gTrace, disconnect);
        EXPECT_EQ(mirror->GetSrcCount(), 1);
        d.Unlink(); // destroys the owned mirror
    }
}

TEST_F(PlugFixture, HandlerConnectingDuringAConnectionKeepsBothEntries)
{
    // D's event 2 connects another source to D before the first one is stored.
    struct Greedy : TracePlug
    {
        using TracePlug::TracePlug;
        ZPlug* mExtra = nullptr;
        bool HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other, int flags,
                         void* data) override
        {
            if (code == kPlugEventSrcConnecting && mExtra)
            {
                ZPlug* extra = mExtra;
                // Cleared before the nested connection, which raises the same event on this plug
                // and would otherwise connect again without end.
                mExtra = nullptr;
                ConnectSrc(extra);
            }
            return TracePlug::HandleEvent(chain, code, plug, index, other, flags, data);
        }
    };
    // Fill the connection array to several sizes so that the nested connection takes the last
    // reserved entry at one of them.
    for (int filled = 0; filled < 20; ++filled)
    {
        SCOPED_TRACE(filled);
        Greedy d("D");
        std::vector<TracePlug*> plugs;
        for (int i = 0; i < filled; ++i)
        {
            plugs.push_back(new TracePlug("P"));
            ASSERT_TRUE(d.ConnectSrc(plugs.back()));
        }
        TracePlug s("S"), extra("X");
        d.mExtra = &extra;
        ASSERT_TRUE(d.ConnectSrc(&s));
        ASSERT_EQ(d.GetSrcCount(), filled + 2);
        // The nested connection is completed first. With three sources filled in, X is stored at 3
        // and S, although started earlier, at 4.
        EXPECT_EQ(d.GetSrc(filled), &extra);
        EXPECT_EQ(d.GetSrc(filled + 1), &s);
        for (int i = 0; i < filled; ++i)
            EXPECT_EQ(d.GetSrc(i), plugs[i]);
        // The sources are deleted next while d still lives, so they are disconnected first.
        d.DisconnectAllSrc();
        for (TracePlug* p : plugs)
            delete p;
    }
}

TEST_F(PlugFixture, AnchorsInsertBeforeTheirEntry)
{
    TracePlug d("D"), a("A"), b("B"), c("C");
    d.ConnectSrc(&a);
    d.ConnectSrc(&b);
    // The index names the entry to insert before: a, b with c at 1 becomes a, c, b.
    ASSERT_TRUE(d.ConnectSrcAt(1, &c));
    EXPECT_EQ(Sources(d), (std::vector<ZPlug*>{&a, &c, &b}));
    EXPECT_EQ(d.IndexOfSrc(&b), 2);
    EXPECT_EQ(d.IndexOfSrc(&d), -1);
}

TEST_F(PlugFixture, MoveAndSwapSources)
{
    TracePlug d("D"), a("A"), b("B"), c("C");
    d.ConnectSrc(&a);
    d.ConnectSrc(&b);
    d.ConnectSrc(&c);
    gTrace.clear();
    // The second index is the entry to move in front of, counted before the move. Moving entry 0
    // before 0 or before 1 would change nothing, and entry 3 does not exist, so these calls fail
    // without events.
    EXPECT_FALSE(d.MoveSrc(0, 0));
    EXPECT_FALSE(d.MoveSrc(0, 1));
    EXPECT_FALSE(d.MoveSrc(3, 0));
    EXPECT_TRUE(gTrace.empty());
    // 3 is the end of the list. Taking a out first shifts the others down, so a ends at index 2,
    // which is what event 15 reports after event 14 gave the old index 0.
    ASSERT_TRUE(d.MoveSrc(0, 3));
    EXPECT_EQ(Sources(d), (std::vector<ZPlug*>{&b, &c, &a}));
    std::vector<Trace> expected = {{"D", 14, 0, "A"}, {"D", 15, 2, "A"}};
    EXPECT_EQ(gTrace, expected);
    ASSERT_TRUE(d.MoveSrcTo(2, 0));
    EXPECT_EQ(Sources(d), (std::vector<ZPlug*>{&a, &b, &c}));
    ASSERT_TRUE(d.SwapSrc(0, 2));
    EXPECT_EQ(Sources(d), (std::vector<ZPlug*>{&c, &b, &a}));
    // The indexes may be given in either order.
    ASSERT_TRUE(d.SwapSrc(1, 0));
    EXPECT_EQ(Sources(d), (std::vector<ZPlug*>{&b, &c, &a}));
    ASSERT_TRUE(d.MoveSrcBefore(&a, &b));
    EXPECT_EQ(Sources(d), (std::vector<ZPlug*>{&a, &b, &c}));
}

TEST_F(PlugFixture, ReplaceKeepsThePosition)
{
    TracePlug d("D"), a("A"), b("B"), c("C"), n("N");
    d.ConnectSrc(&a);
    d.ConnectSrc(&b);
    d.ConnectSrc(&c);
    gTrace.clear();
    // b is at index 1 and n must take that same place rather than go to the end.
    ASSERT_TRUE(d.ReplaceSrc(&b, &n, -1));
    EXPECT_EQ(Sources(d), (std::vector<ZPlug*>{&a, &n, &c}));
    EXPECT_EQ(b.GetDstCount(), 0);
    EXPECT_EQ(n.GetDst(0), &d);
    ASSERT_FALSE(gTrace.empty());
    // Codes 12 and 10 open the replacement and 13 and 11 close it, for the destination and the old
    // source; the events of the exchange itself lie in between.
    EXPECT_EQ(gTrace.front(), (Trace{"D", 12, -1, "B"}));
    EXPECT_EQ(gTrace[1], (Trace{"B", 10, -1, "D"}));
    EXPECT_EQ(gTrace[gTrace.size() - 2], (Trace{"D", 13, -1, "B"}));
    EXPECT_EQ(gTrace.back(), (Trace{"B", 11, -1, "D"}));
    // b is no longer a source, so there is nothing to replace and n stays.
    EXPECT_FALSE(d.ReplaceSrc(&b, &n, -1));

    TracePlug s("S"), x("X"), y("Y");
    s.ConnectDst(&x);
    ASSERT_TRUE(s.ReplaceDstAt(0, &y));
    EXPECT_EQ(s.GetDstCount(), 1);
    EXPECT_EQ(s.GetDst(0), &y);
    ASSERT_TRUE(s.ReplaceDstAt(5, &x)); // past the end: plain connection
    EXPECT_EQ(s.GetDstCount(), 2);
}

TEST_F(PlugFixture, MirrorKeepsTheFilteredSourcesInOrder)
{
    TracePlug d("D"), a("A"), c("C");
    TraceList l1("L1"), l2("L2"), l3("L3");
    d.ConnectSrc(&l1);
    d.ConnectSrc(&a);
    TracePlug* mirror = new TracePlug("M");
    mirror->SetLocalEventsBit(ZPlug::kLocalEvents);
    mirror->SetFilter(ZClassInfoTable::GetFilter(ZClassIdOf_ZPlugList), ZPlug::kMirror);
    // Taking the reference fills the mirror from the sources already there: L1 passes its filter
    // and A does not.
    mirror->SetReference(&d);
    ASSERT_EQ(d.GetMirrorCount(), 1);
    EXPECT_EQ(d.FindMirror(ZClassInfoTable::GetFilter(ZClassIdOf_ZPlugList)), mirror);
    // Without a filter, or with one for the base class of plugs, no selection is needed and the
    // plug itself is returned.
    EXPECT_EQ(d.FindMirror(nullptr), &d);
    EXPECT_EQ(d.FindMirror(ZClassInfoTable::GetFilter(kClassIdZPlug)), &d);
    EXPECT_EQ(Sources(*mirror), (std::vector<ZPlug*>{&l1}));

    d.ConnectSrc(&l3);
    d.ConnectSrc(&c);
    // Inserted by anchor before l3: lands before l3 in the mirror as well.
    ASSERT_TRUE(d.ConnectSrcAt(d.IndexOfSrc(&l3), &l2));
    // L3 was at index 2, so L2 goes there. In the mirror the same insertion lands at 1, because A
    // is missing from it.
    EXPECT_EQ(Sources(d), (std::vector<ZPlug*>{&l1, &a, &l2, &l3, &c}));
    EXPECT_EQ(Sources(*mirror), (std::vector<ZPlug*>{&l1, &l2, &l3}));

    // The mirror is told where its own entry went.
    gTrace.clear();
    d.DisconnectSrc(&l3);
    // L3 leaves index 3 of d but index 2 of the mirror, and the mirror must report its own number.
    bool sawMirror8 = false;
    for (const Trace& t : gTrace)
        sawMirror8 |= t.mPlug == "M" && t.mCode == 8 && t.mIndex == 2;
    EXPECT_TRUE(sawMirror8);
    EXPECT_EQ(Sources(*mirror), (std::vector<ZPlug*>{&l1, &l2}));

    // Moves keep the mirror in step.
    ASSERT_TRUE(d.MoveSrc(0, 4));
    // Entry 0 moved to the end: L1, A, L2, C became A, L2, C, L1, so L1 and L2 change places in
    // the mirror.
    EXPECT_EQ(Sources(d), (std::vector<ZPlug*>{&a, &l2, &c, &l1}));
    EXPECT_EQ(Sources(*mirror), (std::vector<ZPlug*>{&l2, &l1}));

    // Connecting to the mirror connects to its reference plug.
    TraceList l4("L4");
    ASSERT_TRUE(mirror->ConnectSrc(&l4));
    EXPECT_EQ(d.GetSrc(d.GetSrcCount() - 1), &l4);
    EXPECT_EQ(Sources(*mirror), (std::vector<ZPlug*>{&l2, &l1, &l4}));

    // Unlink: no connections, the owned mirror destroyed, flag 0x40.
    d.Unlink();
    EXPECT_TRUE(d.IsUnlinked());
    EXPECT_EQ(d.GetSrcCount(), 0);
    EXPECT_EQ(d.GetMirrorCount(), 0);
    EXPECT_EQ(l1.GetDstCount(), 0);
    // The pointer is dangling by now and serves just as a key; the mirror's destructor erased its
    // name.
    EXPECT_EQ(gNames.count(mirror), 0u); // destroyed
}

// Serving the mirrors must not depend on a small fixed number of them: with 300, the last one gets
// and loses the entry like the first.
TEST_F(PlugFixture, ManyMirrorsAreAllServed)
{
    TracePlug d("D");
    std::vector<ZPlug*> mirrors;
    for (int i = 0; i < 300; ++i)
    {
        ZPlug* m = new ZPlug;
        m->SetLocalEventsBit(ZPlug::kLocalEvents);
        m->SetFilter(nullptr, ZPlug::kMirror);
        m->SetReference(&d);
        mirrors.push_back(m);
    }
    TracePlug s("S");
    ASSERT_TRUE(d.ConnectSrc(&s));
    for (ZPlug* m : mirrors)
        ASSERT_EQ(m->GetSrc(0), &s);
    ASSERT_TRUE(d.DisconnectSrc(&s));
    for (ZPlug* m : mirrors)
        ASSERT_EQ(m->GetSrcCount(), 0);
    // Plain (not owned) mirrors leave the list when destroyed.
    delete mirrors.back();
    // Drops the deleted pointer so that the vector does not keep it.
    mirrors.pop_back();
    EXPECT_EQ(d.GetMirrorCount(), 299);
}

TEST_F(PlugFixture, EventsForwardToTheReferenceWithAChain)
{
    struct Owner : TracePlug
    {
        using TracePlug::TracePlug;
        ZPlug* mChainPlug = nullptr; // the chain record lives only during the call
        // Copied out during the call, because the chain itself cannot be read afterwards.
        bool mHadChain = false;
        // True when the chain has a single link, which means the event was forwarded once.
        bool mChainEndsHere = false;
        bool HandleEvent(const ZPlugChain* chain, int code, ZPlug* plug, int index, ZPlug* other, int flags,
                         void* data) override
        {
            mChainPlug = chain ? chain->mPlug : nullptr;
            mHadChain = chain != nullptr;
            mChainEndsHere = chain && chain->mPrevious == nullptr;
            return TracePlug::HandleEvent(chain, code, plug, index, other, flags, data);
        }
    };
    Owner owner("O");
    TracePlug prop("P"), s("S");
    ASSERT_TRUE(owner.ConnectReferenceTo(&prop));
    // Connecting a reference that is already set reports false, and so does the second
    // disconnection below.
    EXPECT_FALSE(owner.ConnectReferenceTo(&prop));
    ASSERT_TRUE(prop.SendPlugEvent16());
    // prop has a reference and no local events bit, so it forwards without recording, and the
    // owner's entry is the only one.
    ASSERT_EQ(gTrace.size(), 1u);
    EXPECT_EQ(gTrace[0].mPlug, "O");
    EXPECT_EQ(gTrace[0].mCode, 16);
    EXPECT_EQ(owner.mChainPlug, &prop);
    EXPECT_TRUE(owner.mHadChain);
    EXPECT_TRUE(owner.mChainEndsHere);
    EXPECT_TRUE(owner.DisconnectReference(&prop));
    EXPECT_FALSE(owner.DisconnectReference(&prop));
    EXPECT_EQ(prop.GetReference(), nullptr);

    // A reference cycle does not recurse for ever.
    TracePlug a("A"), b("B");
    a.SetReference(&b);
    b.SetReference(&a);
    EXPECT_TRUE(a.SendPlugEvent17());
    // The cycle is broken before the two plugs leave scope, so neither still refers to the other
    // while it is destroyed.
    a.SetReference(nullptr);
    b.SetReference(nullptr);
}

namespace
{
// Logs its calls and can change the plug's listeners from inside one.
struct Listener
{
    std::vector<int>* mLog;
    int mId;
    ZPlug* mPlug = nullptr;
    Listener* mRemoveOther = nullptr;
    Listener* mAddOther = nullptr;
    void On(const ZPlugEventArgs& args, void*, void*)
    {
        // Combines listener and code in one number: listener 1 hearing code 16 logs 116.
        mLog->push_back(mId * 100 + args.mCode);
        if (mRemoveOther) mPlug->RemoveListener(mRemoveOther);
        if (mAddOther)
        {
            mPlug->AddListener(
                {mAddOther, &ZPlugListenerThunk<Listener, &Listener::On>, nullptr, nullptr, 1});
            // Cleared after use, so the other listener is added one time and not again at the next
            // event.
            mAddOther = nullptr;
        }
    }
};
} // namespace

TEST_F(PlugFixture, ListenersRemovedOrAddedDuringDispatch)
{
    ZPlug plug;
    std::vector<int> log;
    Listener a{&log, 1, &plug}, b{&log, 2, &plug}, c{&log, 3, &plug};
    a.mRemoveOther = &b;
    a.mAddOther = &c;
    auto cb = &ZPlugListenerThunk<Listener, &Listener::On>;
    plug.AddListener({&a, cb, nullptr, nullptr, 1});
    plug.AddListener({&b, cb, nullptr, nullptr, 1});
    plug.SendPlugEvent16();
    EXPECT_EQ(log, (std::vector<int>{116})); // b removed before its turn, c added for the next
    // a and c remain, since b was removed and c was added during the one event.
    EXPECT_EQ(plug.GetListenerCount(), 2);
    log.clear();
    a.mRemoveOther = nullptr;
    plug.SendPlugEvent17();
    // c takes part from this event on, after a, in the order they were added.
    EXPECT_EQ(log, (std::vector<int>{117, 317}));
    plug.RemoveListener(&a);
    log.clear();
    // Listeners hear notifications as well as plug events; c logs 300 + 23.
    plug.HandleNotification(nullptr, 23, &plug, nullptr, nullptr, nullptr);
    EXPECT_EQ(log, (std::vector<int>{323}));
}

TEST_F(PlugFixture, ListenerThatDestroysThePlugEndsTheDispatch)
{
    struct Killer
    {
        std::vector<int>* mLog;
        ZPlug* mPlug;
        void On(const ZPlugEventArgs& args, void*, void*)
        {
            mLog->push_back(args.mCode);
            if (mPlug)
            {
                ZPlug* plug = mPlug;
                // Cleared before Destroy, so that a call arriving during the destruction could not
                // destroy the plug again.
                mPlug = nullptr;
                plug->Destroy();
            }
        }
    };
    std::vector<int> log;
    ZPlug* plug = new ZPlug;
    Killer first{&log, plug}, second{&log, nullptr};
    auto cb = &ZPlugListenerThunk<Killer, &Killer::On>;
    plug->AddListener({&first, cb, nullptr, nullptr, 1});
    plug->AddListener({&second, cb, nullptr, nullptr, 1});
    // The plug is gone when this returns, so the pointer must not be used afterwards; the call
    // must still finish and report true.
    EXPECT_TRUE(plug->SendPlugEvent16());
    EXPECT_EQ(log, (std::vector<int>{16})); // the second listener went with the plug
}

TEST_F(PlugFixture, DestructionDisconnectsBothEnds)
{
    TracePlug d("D");
    // Taken after d was made, so the difference counts s and t alone.
    int before = ZPlug::GetLiveCount();
    ZPlugList* s = new ZPlugList;
    ZDataPlug* t = new ZDataPlug;
    EXPECT_EQ(ZPlug::GetLiveCount(), before + 2);
    d.ConnectSrc(s);
    // d is now a destination of s and a source of t, so both of its lists have to be cleaned up by
    // the others' destruction.
    t->ConnectSrc(&d);
    std::vector<int> codes;
    s->Destroy();
    t->Destroy();
    EXPECT_EQ(ZPlug::GetLiveCount(), before);
    EXPECT_EQ(d.GetSrcCount(), 0);
    EXPECT_EQ(d.GetDstCount(), 0);
}

TEST_F(PlugFixture, DisconnectAllOfClassKeepsTheOthers)
{
    TracePlug d("D"), a("A");
    TraceList l("L");
    d.ConnectSrc(&a);
    d.ConnectSrc(&l);
    EXPECT_TRUE(d.DisconnectAllSrcOfClass(ZClassIdOf_ZPlugList));
    EXPECT_EQ(Sources(d), (std::vector<ZPlug*>{&a}));
    // The return value tells whether anything was disconnected; with the list gone there is no
    // match left.
    EXPECT_FALSE(d.DisconnectAllSrcOfClass(ZClassIdOf_ZPlugList));
    EXPECT_TRUE(d.DisconnectAllSrc());
    EXPECT_EQ(d.GetSrcCount(), 0);
}

// A one-way connection: the destination lists the source, the source does not list it. Each
// way of making one, each order of destruction: the side that stays never keeps a pointer to
// the side that went (the sanitizer build reads freed memory otherwise), and while both live
// neither lists more than before.
TEST_F(PlugFixture, OneWayConnectionsSurviveEveryDestructionOrder)
{
    // The one-way property comes from the connection call, from the destination's accept bits, or
    // from those bits with a mirror that lists the source as well.
    enum class Made
    {
        kFlag,
        kAcceptBit,
        kMirroredTarget
    };
    enum class Order
    {
        kSourceFirst,
        kDestinationFirst,
        kSourceUnlinkedFirst
    };
    for (Made made : {Made::kFlag, Made::kAcceptBit, Made::kMirroredTarget})
        for (Order order : {Order::kSourceFirst, Order::kDestinationFirst, Order::kSourceUnlinkedFirst})
        {
            // Names the failing pair: 21 is the mirrored target with the destination destroyed
            // first.
            SCOPED_TRACE(static_cast<int>(made) * 10 + static_cast<int>(order));
            ZPlug* s = new TracePlug("S");
            ZPlug* d = new TracePlug("D");
            ZPlug* mirror = nullptr;
            if (made == Made::kMirroredTarget)
            {
                mirror = new TracePlug("M");
                mirror->SetFilter(nullptr, ZPlug::kMirror);
                mirror->SetReference(d);
            }
            if (made == Made::kFlag)
                ASSERT_TRUE(s->ConnectDst(d, ZPlug::kConnectionOneWay));
            else
            {
                // Shared by the accept-bit and mirrored cases; the connection call itself carries
                // no flag here.
                d->SetAcceptBits(d->GetAcceptBits() | ZPlug::kOneWayTarget);
                ASSERT_TRUE(d->ConnectSrc(s));
            }
            EXPECT_EQ(s->GetDstCount(), 0);
            ASSERT_EQ(d->GetSrcCount(), 1);
            if (mirror)
            {
                EXPECT_EQ(mirror->GetSrc(0), s);
            }

            switch (order)
            {
            case Order::kSourceFirst:
                s->Destroy();
                // s has no entry for d, yet its destruction must still remove the one d holds, and
                // the mirror's with it.
                EXPECT_EQ(d->GetSrcCount(), 0);
                if (mirror)
                {
                    EXPECT_EQ(mirror->GetSrcCount(), 0);
                }
                d->Destroy();
                if (mirror) mirror->Destroy();
                break;
            case Order::kDestinationFirst:
                // In this order the mirror goes while the plug it refers to is still alive; in the
                // other two it outlives d.
                if (mirror) mirror->Destroy();
                d->Destroy();
                EXPECT_EQ(s->GetDstCount(), 0);
                s->Destroy(); // must not reach the destroyed destination
                break;
            case Order::kSourceUnlinkedFirst:
                // Unlinking drops the connection while s still exists, so the later destructions
                // find nothing shared.
                s->Unlink();
                EXPECT_EQ(d->GetSrcCount(), 0);
                d->Destroy();
                if (mirror) mirror->Destroy();
                s->Destroy();
                break;
            }
        }
}

TEST_F(PlugFixture, OneWaySourceOfSeveralDestinationsReachesEach)
{
    ZPlug* s = new TracePlug("S");
    std::vector<ZPlug*> ds;
    for (const char* name : {"A", "B", "C"})
    {
        ds.push_back(new TracePlug(name));
        ASSERT_TRUE(s->ConnectDst(ds.back(), ZPlug::kConnectionOneWay));
    }
    // The same pair may be connected more than once, and each connection has an entry of its own.
    ASSERT_TRUE(s->ConnectDst(ds[1], ZPlug::kConnectionOneWay)); // listed twice by B
    EXPECT_EQ(ds[1]->GetSrcCount(), 2);
    ds[0]->Destroy(); // one destination gone first
    // Removes one of the two entries; the source must still know of the other so that it can be
    // dropped when s goes.
    ASSERT_TRUE(ds[1]->DisconnectSrc(s)); // one of B's two entries dropped while both live
    EXPECT_EQ(ds[1]->GetSrcCount(), 1);
    // Leaves just the events that the destruction of s causes in the trace.
    gTrace.clear();
    s->Destroy();
    EXPECT_EQ(ds[1]->GetSrcCount(), 0);
    EXPECT_EQ(ds[2]->GetSrcCount(), 0);
    // The destinations were told that their source went (its name is gone by then).
    EXPECT_TRUE(std::any_of(gTrace.begin(), gTrace.end(),
                            [](const Trace& t) { return t.mPlug == "C" && t.mCode == 8 && t.mIndex == 0; }));
    ds[1]->Destroy();
    ds[2]->Destroy();
}

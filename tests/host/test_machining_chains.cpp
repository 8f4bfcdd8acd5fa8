// Chains: building chain lists, the chain store per operation and chaining by the user.
#include <cmath>
#include <limits>
#include <random>

#include "cam_chains.h"
#include "cam_levels.h"
#include "machining_fixture.h"
#include "session/session.h"

using namespace machtest;

namespace {

class ChainsTest : public MachinePartTest {
protected:
    void SetUp() override {
        MachinePartTest::SetUp();
        camhost::Session::Current().Clear();
        saved_mask = chain_ent_mask;
        saved_tol = tol;
    }
    void TearDown() override {
        chain_ent_mask = saved_mask;
        tol = saved_tol;
        camhost::Session::Current().Clear();
        MachinePartTest::TearDown();
    }
    int Store(const ent& e) { return camhost::CurrentPart().AddEntity(e, false)->eptr->id; }
    // A unit square of lines 1-4, counter-clockwise, where line 3 is drawn backwards.
    void Square() {
        Store(parttest::Line(0, 0, 1, 0));
        Store(parttest::Line(1, 0, 1, 1));
        Store(parttest::Line(0, 1, 1, 1));
        Store(parttest::Line(0, 1, 0, 0));
    }
    int saved_mask = 0;
    double saved_tol = 0;
};

std::vector<std::string> Describe(const CHAIN* chains) {
    std::vector<std::string> out;
    for (const CHAIN* c = chains; c; c = c->next) {
        std::string text;
        for (const CHAIN_ENT* e = c->start; e; e = e->next)
            text += (text.empty() ? "" : " ") + std::to_string(e->id) + (e->rev ? "r" : "");
        out.push_back(text + (c->closed ? " closed" : ""));
    }
    return out;
}

// Whether every chain of the list points back at the one before it.
bool LinkedBothWays(const CHAIN* chains) {
    const CHAIN* before = nullptr;
    for (const CHAIN* c = chains; c; before = c, c = c->next)
        if (c->prev != before) return false;
    return true;
}

TEST_F(ChainsTest, ChainsKeepTheirEntitiesInOrderAndTurnEntitiesThatRunBackwards) {
    Square();
    CHAIN* chains = reinterpret_cast<CHAIN*>(1);
    CHAIN_HASH hash{};
    init_chaining(&chains, &hash, 68);
    EXPECT_EQ(chains, nullptr);
    EXPECT_EQ(hash.size, 68);
    append_chain(&chains, ChainOf({1, 2, 3, 4}));
    append_chain(&chains, ChainOf({2}));
    EXPECT_EQ(Describe(chains), (std::vector<std::string>{"1 2 3r 4 closed", "2"}));
    EXPECT_STREQ(chains->made_by, "CTest:ChainOf:7");
    EXPECT_EQ(chains->num_ents, 4);
    EXPECT_EQ(chains->next->prev, chains);

    ent gone{};
    gone.id = 99;
    CHAIN_ENT* entry = reinterpret_cast<CHAIN_ENT*>(1);
    EXPECT_FALSE(add_curve_to_chain(&gone, 0, true, 512, chains, &entry, -1));
    EXPECT_EQ(entry, nullptr);

    cleanup_chaining(&chains, &hash);
    EXPECT_EQ(chains, nullptr);
    EXPECT_FALSE(hash.active);
}

TEST_F(ChainsTest, TheStoreKeepsCopiesPerOperationUntilTheyAreDropped) {
    Square();
    const operation op = AddOperation();
    CHAIN* mine = ChainOf({1, 2});
    chain_manager_info info{};
    info.op_idn = op.op_idn;
    info.mode = CHNMGR_STORE;
    info.chns = mine;
    bool ok = false;
    chain_manager(&info, 0, &ok, 0);
    EXPECT_TRUE(ok);
    free_chains(&mine);  // the host keeps its own copy

    info = chain_manager_info{};
    info.op_idn = op.op_idn;
    info.mode = CHNMGR_READ;
    chain_manager(&info, 1, &ok, 0);
    ASSERT_TRUE(ok);
    EXPECT_EQ(Describe(info.chns), std::vector<std::string>{"1 2"});

    // A second store adds after the chains the operation has.
    CHAIN* more = ChainOf({3});
    info.mode = CHNMGR_STORE;
    info.chns = more;
    chain_manager(&info, 1, &ok, 0);
    free_chains(&more);
    info.mode = CHNMGR_READ;
    chain_manager(&info, 1, &ok, 0);
    EXPECT_EQ(Describe(info.chns), (std::vector<std::string>{"1 2", "3"}));

    info.mode = CHNMGR_DROP;
    chain_manager(&info, 255, &ok, 0);
    EXPECT_TRUE(ok);
    info.mode = CHNMGR_READ;
    chain_manager(&info, 1, &ok, 0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(info.chns, nullptr);
}

TEST_F(ChainsTest, AStoredListOfChainsFollowsTheChainsTheOperationHas) {
    Square();
    const operation op = AddOperation();
    StoreChain(op.op_idn, {1, 2});
    CHAIN* more = ChainOf({3});
    append_chain(&more, ChainOf({4, 1}));
    append_chain(&more, ChainOf({2}));
    camhost::CurrentMachining().StoreChains(op.op_idn, more);
    free_chains(&more);
    const CHAIN* stored = camhost::CurrentMachining().ChainsOf(op.op_idn);
    EXPECT_EQ(Describe(stored), (std::vector<std::string>{"1 2", "3", "4 1", "2"}));
    EXPECT_TRUE(LinkedBothWays(stored));
}

TEST_F(ChainsTest, TheStoreRefusesMissingOperationsEmptyStoresAndUnknownModes) {
    Square();
    const operation op = AddOperation();
    struct Case {
        const char* name;
        int op;
        short mode;
        bool withChain;
    } cases[] = {
        {"read of a missing operation", 42, CHNMGR_READ, false},
        {"store into a missing operation", 42, CHNMGR_STORE, true},
        {"store of no chains", op.op_idn, CHNMGR_STORE, false},
        {"unknown mode", op.op_idn, 3, true},
    };
    for (const Case& c : cases) {
        CHAIN* chain = c.withChain ? ChainOf({1}) : nullptr;
        chain_manager_info info{};
        info.op_idn = c.op;
        info.mode = c.mode;
        info.chns = chain;
        bool ok = true;
        chain_manager(&info, 1, &ok, 0);
        EXPECT_FALSE(ok) << c.name;
        free_chains(&chain);
    }
    EXPECT_TRUE(camhost::CurrentMachining().OperationsWithChains().empty());
}

TEST_F(ChainsTest, TheUserChainFollowsConnectedEndPointsFromThePickedEntity) {
    Square();
    const int tail = Store(parttest::Line(1, 1 + 0.5 * tol, 3, 3));  // within tol of the square's corner
    const int loose = Store(parttest::Line(5, 5, 6, 6));
    struct Case {
        const char* name;
        std::vector<std::string> picks;
        std::vector<std::string> chains;
    } cases[] = {
        // From line 1 the corner (1, 1) has two ways on: line 3 and the tail, so the chain stops.
        {"stops where the way branches", {"1"}, {"1 2"}},
        {"follows a reversed entity", {"4"}, {"4 1 2"}},
        {"an end without neighbours", {std::to_string(tail)}, {std::to_string(tail)}},
        {"several picks make several chains", {"2", std::to_string(loose)}, {"2", std::to_string(loose)}},
        {"a missing entity is passed over", {"77", "4"}, {"4 1 2"}},
    };
    for (const Case& c : cases) {
        camhost::Session::Current().Queue("pick-chain", c.picks);
        CHAIN* chains = nullptr;
        EXPECT_EQ(chain_it_point(u"", &chains), 0) << c.name;
        EXPECT_EQ(Describe(chains), c.chains) << c.name;
        free_chains(&chains);
    }
}

TEST_F(ChainsTest, AClosedLoopEndsWhereItStarted) {
    Square();
    camhost::Session::Current().Queue("pick-chain", {"2"});
    CHAIN* chains = nullptr;
    ASSERT_EQ(chain_it_point(u"", &chains), 0);
    EXPECT_EQ(Describe(chains), std::vector<std::string>{"2 3r 4 1 closed"});
    free_chains(&chains);
}

TEST_F(ChainsTest, TheEntityMaskAndHiddenLevelsLimitWhatTheUserCanChain) {
    ent point{};
    point.kind = ENT_POINT;
    point.level = 1;
    const int p = Store(point);
    ent hidden = parttest::Line(0, 0, 1, 0, 5);
    const int h = Store(hidden);
    set_level_visible(5, false);

    camhost::Session::Current().Queue("pick-chain", {std::to_string(p), std::to_string(h)});
    CHAIN* chains = nullptr;
    EXPECT_EQ(chain_it_point(u"", &chains), 1);  // points are not in the default mask
    EXPECT_EQ(chains, nullptr);

    chain_ent_mask = 0x87;
    camhost::Session::Current().Queue("pick-chain", {std::to_string(p)});
    ASSERT_EQ(chain_it_point(u"", &chains), 0);
    EXPECT_EQ(Describe(chains), std::vector<std::string>{std::to_string(p)});
    free_chains(&chains);

    camhost::Session::Current().Queue("cancel");
    EXPECT_EQ(chain_it(206, &chains, nullptr), 1);
    EXPECT_EQ(chains, nullptr);
}

TEST_F(ChainsTest, HighlightingSelectsTheChainedEntities) {
    Square();
    CHAIN* chain = ChainOf({1, 3});
    draw_chains_sel(chain);
    EXPECT_EQ(parttest::WalkIds(SEL_SELECTED, 0x19058F), (std::vector<int>{1, 3}));
    free_chains(&chain);
}

// The user's chaining as it was first written, kept as the reference: each step walks every entity
// of the part and, for each, the chain built so far.
namespace reference {

bool Near(const p_3d& a, const p_3d& b) {
    return std::fabs(a.x - b.x) <= tol && std::fabs(a.y - b.y) <= tol && std::fabs(a.z - b.z) <= tol;
}

p_3d ExitPoint(const CHAIN_ENT& entry) {
    p_3d first, second;
    camhost::EntityEndPoints(*entry.e_ptr->eptr, first, second);
    return entry.rev ? first : second;
}

bool Chainable(const DB_LIST_ENT* node, int mask) {
    if (!node || node->deleted || !(node->eptr->kind & mask & camhost::kChainableKinds)) return false;
    const camhost::PartLevel* level = camhost::CurrentPart().FindLevel(node->eptr->level);
    return level && level->visible;
}

bool InChain(const CHAIN* chain, const DB_LIST_ENT* node) {
    for (const CHAIN_ENT* e = chain->start; e; e = e->next)
        if (e->e_ptr == node) return true;
    return false;
}

CHAIN* ChainFrom(DB_LIST_ENT* start, int mask) {
    CHAIN* chain = new CHAIN{};
    camhost::AppendChainEntry(chain, start, false);
    if (start->eptr->kind == ENT_POINT) return chain;
    while (!chain->closed) {
        const p_3d free = ExitPoint(*chain->end);
        DB_LIST_ENT* found = nullptr;
        bool reversed = false;
        int candidates = 0;
        for (DB_LIST_ENT* n = camhost::CurrentPart().Head(); n; n = n->next) {
            if (n->eptr->kind == ENT_POINT || !Chainable(n, mask) || InChain(chain, n)) continue;
            p_3d first, second;
            camhost::EntityEndPoints(*n->eptr, first, second);
            if (Near(first, free) || Near(second, free)) {
                ++candidates;
                found = n;
                reversed = !Near(first, free);
            }
        }
        if (candidates != 1) break;
        camhost::AppendChainEntry(chain, found, reversed);
    }
    return chain;
}

// The chains that a pick of these ids makes.
std::vector<std::string> Chains(const std::vector<std::string>& picks) {
    CHAIN* chains = nullptr;
    for (const std::string& id : picks) {
        DB_LIST_ENT* node = camhost::CurrentPart().Find(std::stoi(id));
        if (Chainable(node, chain_ent_mask)) append_chain(&chains, ChainFrom(node, chain_ent_mask));
    }
    std::vector<std::string> out = Describe(chains);
    free_chains(&chains);
    return out;
}

}  // namespace reference

// Random small parts whose entities join at corners: end points on a corner, beside it on one axis
// within tol (exactly tol too) or just beyond, corners far out (beyond any grid of tol-sized cells),
// end points that are not finite. Lines, arcs, splines and points in either direction make branches,
// closed loops and dead ends; some entities are deleted or lie on a hidden level; the tolerance (0,
// negative and infinite too) and the entity mask vary.
class RandomChainPart {
public:
    explicit RandomChainPart(unsigned seed) : m_rng(seed) {
        const double tolerances[] = {0.0001, 0.0, 0.3, 1e-9, 0.0001, -1.0, std::numeric_limits<double>::infinity()};
        const int masks[] = {0x86, 0x87, ENT_LINE, ENT_LINE | ENT_ARC, ENT_SPLINE | ENT_ARC | ENT_POINT};
        tol = tolerances[seed % 7];
        chain_ent_mask = masks[seed / 7 % 5];
        // Walks to new corners mostly, at times to one of before (a branch), some back to where
        // they started (a loop); their entities run either way.
        for (int walk = 0, walks = Int(1, 3); walk < walks; ++walk) {
            const int start = NewCorner();
            int at = start;
            for (int step = 0, steps = Int(1, 20); step < steps; ++step) {
                const int to = step + 1 == steps && Int(0, 1) ? start : Int(0, 7) == 0 ? Corner() : NewCorner();
                AddEntity(At(at), At(to));
                at = to;
            }
        }
        for (int i = 0, count = Int(0, 4); i < count; ++i) AddEntity(End(), End());
        if (seed % 3 == 0) set_level_visible(2, false);
        for (const int id : m_ids) {
            DB_LIST_ENT* node = camhost::CurrentPart().Find(id);
            if (Int(0, 29) == 0) PoisonEnd(*node->eptr);
            if (Int(0, 24) == 0) camhost::CurrentPart().DeleteEntity(node, false);
        }
    }
    std::vector<std::string> Picks() const {
        std::vector<std::string> picks;
        for (int id = 1; id <= m_ids.back() + 1; ++id) picks.push_back(std::to_string(id));
        return picks;
    }

private:
    int Int(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_rng); }
    double Offset() {
        const double steps[] = {0.5, -0.5, 1, -1, 1.5, -2, 0.999999, 1.000001};
        return steps[Int(0, 7)] * (std::isfinite(tol) ? tol : 1.0);
    }
    // The corner, or a point beside it on one axis; beside a far corner along x mostly.
    p_3d At(int corner) {
        p_3d p = m_corners[corner];
        if (std::fabs(p.x) > 1e6 && Int(0, 2)) p.x += Offset();
        else if (Int(0, 5) == 0) (Int(0, 2) == 0 ? p.x : Int(0, 1) ? p.y : p.z) += Offset();
        return p;
    }
    int Corner() { return Int(0, int(m_corners.size()) - 1); }
    p_3d End() { return At(Corner()); }
    // A corner on a lattice one unit apart, or now and then far out: 2^36 to 2^56 tol, where keys of
    // a grid of cells a few tol across run out, or out to the largest doubles.
    int NewCorner() {
        const double unit = tol > 0 && std::isfinite(tol) ? tol : 1.0;
        const double far[] = {std::ldexp(unit, Int(36, 56)), -std::ldexp(unit, Int(36, 56)), 1e15, 1e300,
                              -1e300, 0.5 * std::numeric_limits<double>::max()};
        m_corners.push_back(Int(0, 9) == 0 ? p_3d{far[Int(0, 5)], double(Int(0, 19)), 0.0}
                                           : p_3d{double(Int(0, 19)), double(Int(0, 19)), double(Int(0, 1))});
        return int(m_corners.size()) - 1;
    }
    ent Line(const p_3d& a, const p_3d& b) {
        ent e{};
        e.kind = ENT_LINE;
        e.u.li.ep1 = a;
        e.u.li.ep2 = b;
        return e;
    }
    void Store(ent e, const p_3d& a, const p_3d& b) {
        e.level = Int(0, 4) == 0 ? 2 : 1;
        DB_LIST_ENT* node = camhost::CurrentPart().AddEntity(e, false);
        ASSERT_NE(node, nullptr);
        m_ids.push_back(node->eptr->id);
        if (e.kind == ENT_ARC) {  // the arc's end points as the other entities' ends
            node->eptr->u.ar.ep1 = a;
            node->eptr->u.ar.ep2 = b;
        }
    }
    // An entity from a to b, or back; mostly lines, some arcs and splines, now and then a point at a.
    void AddEntity(p_3d a, p_3d b) {
        if (Int(0, 1)) std::swap(a, b);
        const int roll = Int(0, 19);
        ent e{};
        if (roll < 12) {
            e = Line(a, b);
        } else if (roll < 15) {
            e.kind = ENT_ARC;
            e.u.ar.view = 1;
            e.u.ar.r = 1;
            e.u.ar.sw = 1;
        } else if (roll < 18) {
            SplineCurve curve;
            curve.degree = 1;
            curve.points = {a, p_3d{0.5, 0.5, 2.0}, b};
            e.kind = ENT_SPLINE;
            e.u.sp.curve = &curve;
            Store(e, a, b);
            return;
        } else {
            e.kind = ENT_POINT;
            e.u.pt = a;
        }
        Store(e, a, b);
    }
    // An end point that is not finite, as a record changed in place may hold.
    void PoisonEnd(ent& e) {
        const double values[] = {std::nan(""), std::numeric_limits<double>::infinity(),
                                 -std::numeric_limits<double>::infinity()};
        const double value = values[Int(0, 2)];
        if (e.kind == ENT_LINE) (Int(0, 1) ? e.u.li.ep1 : e.u.li.ep2).y = value;
        if (e.kind == ENT_ARC) e.u.ar.ep2.z = value;
        if (e.kind == ENT_POINT) e.u.pt.x = value;
    }

    std::mt19937 m_rng;
    std::vector<p_3d> m_corners;
    std::vector<int> m_ids;
};

TEST_F(ChainsTest, TheUserChainsAreThoseOfTheScanOverEveryEntity) {
    for (unsigned seed = 0; seed < 1000; ++seed) {
        camhost::NewPart();
        RandomChainPart part(seed);
        if (HasFatalFailure()) return;
        const std::vector<std::string> picks = part.Picks();
        const std::vector<std::string> expected = reference::Chains(picks);
        camhost::Session::Current().Queue("pick-chain", picks);
        CHAIN* chains = nullptr;
        EXPECT_EQ(chain_it_point(u"", &chains), expected.empty() ? 1 : 0) << "seed " << seed;
        EXPECT_EQ(Describe(chains), expected) << "seed " << seed << ", tol " << tol << ", mask " << chain_ent_mask;
        EXPECT_TRUE(LinkedBothWays(chains)) << "seed " << seed;
        free_chains(&chains);
    }
}

}  // namespace

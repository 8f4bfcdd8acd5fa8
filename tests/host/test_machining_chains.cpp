// Chains: building chain lists, the chain store per operation and chaining by the user.
#include "cam_chains.h"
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
    }
    void TearDown() override {
        chain_ent_mask = saved_mask;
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

}  // namespace

#pragma once
// A new model database from the template with the topology grids forgotten
// before and after the test, so that they are read from its topologies.
#include "db/model_db_fixture.h"
#include "femeval/topo_grid.h"

class TopoGridDbTest : public SessionDbTest {
protected:
    void SetUp() override
    {
        SessionDbTest::SetUp();
        LbcTopoGridReset();
    }
    void TearDown() override
    {
        LbcTopoGridReset();
        SessionDbTest::TearDown();
    }
};

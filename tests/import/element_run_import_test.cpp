// Elements imported in runs of one database call give the database and the
// log that one call an element gives.
#include "import/fake_reader_model.h"
#include "import/import_db_calls.h"
#include "import/import_test_log.h"

#include "db/fem/element_table.h"
#include "db/fem/node_table.h"
#include "db/template/template_database.h"
#include "db/util/database_session.h"
#include "support/output_capture.h"
#include "support/temp_dir.h"
#include "utilities/product/product_identity.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kNodes = 400;

// Bricks across more than one run, with a wedge given as a brick, a
// tetrahedron and quadrilaterals between them, a repeated id, missing nodes
// at the start, inside and at the end of a run, ids going down and elements
// without an id.
void BuildModel(fake::Model& model)
{
    for (int id = 1; id <= kNodes; ++id)
        model.AddNode(id, {double(id % 7), double(id % 11), double(id / 13)});
    const auto brick = [](int k) {
        std::vector<int> n;
        for (int j = 0; j < 8; ++j)
            n.push_back((k + 3 * j) % kNodes + 1);
        return n;
    };
    int id = 1;
    for (; id <= 1500; ++id)
    {
        std::vector<int> n = brick(id);
        if (id == 300)
            n = {1, 2, 3, 3, 5, 6, 7, 7};  // a wedge
        if (id == 1030)
            n[0] = 90001;  // a missing node, inside a run
        if (id == 1300)
            n[7] = 90002;
        model.AddElement(id, 8, n);
        if (id == 700)
            model.AddElement(7, 8, brick(7));  // a repeated id
        if (id == 900)
            model.AddElement(5000, 5, {1, 2, 3, 4});  // a tetrahedron
        if (id == 1024)
            model.AddElement(6000, 8, {90003, 2, 3, 4, 5, 6, 7, 8});  // missing first of a run
    }
    for (int k = 0; k < 30; ++k)
        model.AddElement(3000 - k, 4, {k + 1, k + 2, k + 3, k + 4});
    model.AddElement(3100, 4, {1, 2, 3, 90004});  // missing last of the model
    for (int k = 0; k < 20; ++k)
        model.AddElement(0, 8, brick(k));
}

struct Imported
{
    std::string log;
    std::vector<int64_t> store;
};

std::vector<int64_t> Store()
{
    std::vector<int64_t> s;
    DbElementIterator elements;
    mDbInitElements(&elements);
    for (const DbElementRecord* e = mDbNextElement(&elements); e != nullptr; e = mDbNextElement(&elements))
    {
        s.insert(s.end(), {e->id, e->topology, e->shape, e->nodeCount});
        std::vector<int32_t> nodes(e->nodeCount, 0);
        mDbGetElementNodeIds(e->id, e->nodeCount, nodes.data());
        s.insert(s.end(), nodes.begin(), nodes.end());
        for (float v : e->centroid)
        {
            int32_t bits = 0;
            std::memcpy(&bits, &v, sizeof bits);
            s.push_back(bits);
        }
    }
    s.push_back(-1);
    DbNodeIterator nodes;
    mDbInitNodes(&nodes);
    for (const DbNodeRecord* n = mDbNextNode(&nodes); n != nullptr; n = mDbNextNode(&nodes))
        s.insert(s.end(), {n->id, int64_t(n->x * 1e6), int64_t(n->y * 1e6), int64_t(n->z * 1e6), n->elementCount});
    return s;
}

// Imports the model into a new database of its own name, with or without
// the runs, and reads it back.
Imported Import(const TempDir& dir, const std::string& name, bool runs)
{
    const std::string path = dir.file(name);
    EXPECT_EQ(DbCreateFromTemplate(path.c_str()), 0);
    fake::Model model;
    BuildModel(model);
    model.name = path;
    ImportDbCalls calls = ImportDb();
    if (!runs)
        calls.createElementsInTurn = nullptr;
    SetImportDbCalls(&calls);
    TestLog out;
    {
        CFMFeaModel target;
        target.ReadFromFeaModel(&model, out.log);
    }
    SetImportDbCalls(nullptr);
    Imported result;
    result.log = out.text();
    for (size_t at = result.log.find(path); at != std::string::npos; at = result.log.find(path))
        result.log.replace(at, path.size(), "MODEL");
    EXPECT_EQ(DbOpenDatabase(path.c_str()), 0);
    result.store = Store();
    DbCloseDatabase();
    return result;
}

TEST(ElementRunImport, RunsGiveTheDatabaseAndLogOfOneCallAnElement)
{
    DbInitProductIdentity();
    f7test::OutputCapture capture;
    TempDir dir;
    const Imported one = Import(dir, "one.db", false);
    const Imported runs = Import(dir, "runs.db", true);
    ASSERT_NE(one.log.find("Translation Is Completed Successfully."), std::string::npos) << one.log;
    ASSERT_NE(one.log.find("Trying to create node 90001"), std::string::npos) << one.log;
    ASSERT_NE(one.log.find("Trying to create node 90004"), std::string::npos) << one.log;
    ASSERT_NE(one.log.find("Duplicat Element Id exists."), std::string::npos) << one.log;
    EXPECT_EQ(runs.log, one.log);
    EXPECT_EQ(runs.store, one.store);
    EXPECT_GT(one.store.size(), 1500u * 12);
}

}  // namespace

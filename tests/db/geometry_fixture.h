#pragma once
// Geometry records made through their class operations, in a store file.
#include <initializer_list>
#include <vector>

#include "db/geometry/geometry_table.h"
#include "db/util/persistent_segment.h"
#include "store_fixture.h"

class GeometryStore : public StoreTest {
protected:
    void TearDown() override;

    // Each returns the new entity's id (0 on failure, with the test failed).
    int32_t point(int32_t label, float x = 0, float y = 0, float z = 0, uint8_t flag = 0);
    // A curve with its vertex points; each point lists the curve.
    int32_t curve(int32_t label, std::initializer_list<int32_t> points);
    // A surface with its edge curves (loop ids 1); each curve lists the surface.
    int32_t surface(int32_t label, std::initializer_list<int32_t> curves);
    // A solid with its face surfaces; each surface lists the solid.
    int32_t solid(int32_t label, std::initializer_list<int32_t> faces);
    int32_t cadModel(int32_t code, const char* name = "model");
    // A model-tag record of the model.
    int32_t tag(int32_t model);

    // Record fields.
    int32_t label(int32_t classNumber, int32_t id);
    std::vector<int32_t> list(int32_t classNumber, int32_t id, int32_t countOffset, int32_t listOffset,
                              int32_t itemSize = 4);
    bool exists(int32_t classNumber, int32_t id);
    DbPersistentPtr pointerOf(const GeomTable& t, int32_t id);
    // A heap block holding the words, for record images.
    DbPersistentPtr block(std::initializer_list<int32_t> words);

private:
    int32_t make(int32_t classNumber, int32_t label, int32_t blobWords, const std::vector<int32_t>& items,
                 int32_t itemSize, int32_t countOffset, int32_t listOffset, const float* xyz, uint8_t flag);
};

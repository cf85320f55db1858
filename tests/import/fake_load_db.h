#pragma once
// An in-memory database behind the load, contact and property calls of the
// import. One instance is live at a time; it puts itself behind the calls
// for its lifetime.

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct FakeLbc
{
    int32_t id;
    std::string name;
    int32_t category, type;
    std::array<int32_t, 3> dims;
    int32_t dynamic, frame;
    double scale;
};

struct FakeLbcRow
{
    int32_t lbcId, variable, dataType, vectorFlag, dynamic, evalFlag, integer;
    std::string text;
    std::array<float, 3> reals;
    std::array<int32_t, 3> spatialFields, dynamicFields, regions;
    int32_t node;
};

struct FakeRegionEntry
{
    int32_t kind, id, sub;
    bool operator==(const FakeRegionEntry&) const = default;
};

struct FakeAppRegion
{
    int32_t lbcId, region;
    std::vector<FakeRegionEntry> entries;
};

struct FakeField
{
    int32_t id;
    std::string name;
    int32_t fieldObject, fieldType, extrapolation, definitionType;
    // Terms by number: function type and text.
    std::map<int32_t, std::pair<int32_t, std::string>> terms;
};

struct FakePropRegion
{
    int32_t id;
    std::string name;
    int32_t elementType, geometric, condense, formulation, laminate, dofSet;
};

struct FakePropValue
{
    int32_t region, word, material, valueType, field;
    std::array<float, 3> reals;
    std::string text;
    int32_t node, integer1, integer2;
};

class FakeLoadDb
{
public:
    FakeLoadDb();
    ~FakeLoadDb();
    FakeLoadDb(const FakeLoadDb&) = delete;
    FakeLoadDb& operator=(const FakeLoadDb&) = delete;

    // What the database answers.
    std::vector<std::string> loadCases = {"Default_Static", "Default_Time_Dependent"};
    std::string active = "Default_Static";
    int32_t lbcStatus = 0;           // refuses every LBC
    int32_t rowStatus = 0;           // refuses every input-data row
    int32_t fieldStatus = 0;         // refuses every field
    int32_t maxPropertyStatus = 0;
    int32_t maxProperty = 0;
    std::map<int32_t, std::string> fieldNames;  // fields that exist already
    std::map<int32_t, int32_t> curveIds, surfaceIds;  // by label
    std::vector<std::string> regionNames;             // property-region names taken already

    // What the import did.
    std::vector<FakeLbc> lbcs;
    std::vector<FakeLbcRow> rows;
    std::vector<FakeAppRegion> regions;
    std::vector<std::pair<std::string, int32_t>> loadCaseAdds;  // load case name, LBC id
    std::vector<std::string> activations;
    std::vector<FakeField> fields;
    std::vector<FakePropRegion> propRegions;
    std::vector<FakePropValue> propValues;
    std::vector<std::pair<int32_t, int32_t>> elementMembers;    // element, region
    std::vector<std::array<int32_t, 3>> geometryMembers;        // entity id, type, region
    int32_t elementEnumerations = 0;

    std::vector<const FakeLbcRow*> RowsOf(int32_t lbcId) const;

    static FakeLoadDb* live;
};

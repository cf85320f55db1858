// The keyword columns of the pick-list processor: the canonical text of
// each (value, column) pair and the synonyms that read back as a value.
#include "utilities/app/keyword_tables.h"

#include "feak7/picklist.h"
#include "utilities/strings/padded_text.h"

#include <cstring>

namespace {

// Status of the two text writers below when a (value, column) pair has no text; success is 0.
constexpr int32_t kNoKeyword = 14000200;

// The synonym tables are sorted in keyword order so that halving finds
// every entry; the tests check each table's order.
constexpr const char* kText1[] = {
    "Evaluate", "Construct",
};

// A lookup matches a whole entry apart from case and does not complete prefixes, so each accepted
// short form needs its own row: Co and Construct read as 2, while Con finds nothing in this
// column.
constexpr Synonym kSynonyms1[] = {
    {"Build", 2}, {"Co", 2}, {"Construct", 2}, {"Ev", 1}, {"Eval", 1}, {"Evaluate", 1}, {"Make", 2},
};

// Position fixes the value, so 2PointCurve is 1 and 3PointPlane is 18. A new text belongs at the
// end, since one put in the middle would renumber the texts after it and break their synonyms.
constexpr const char* kText2[] = {
    "2PointCurve", "2CurvePoint", "2CurveSurface", "2SurfaceCurve", "2SurfaceSolid", "2PointVector",
    "2PointAxis", "PointCurveUOnCurve", "PointSurfaceUVOnSurface", "PointCurvePoint", "PointSurfacePoint",
    "CurveSurfacePoint", "UCurvePoint", "UVSurfacePoint", "CurvePointTangent", "SurfacePointNormal",
    "2PointOnCurve", "3PointPlane",
};

// Digits sort below letters, so names that begin with 2 or 3 come first. PlaneVector and
// VectorPlane read as 19 and 20, which lie past the 18 texts of this column, so asking for the
// text of those values gives null.
constexpr Synonym kSynonyms2[] = {
    {"2CP", 2}, {"2CrvPt", 2}, {"2CrvSrf", 3}, {"2CS", 3}, {"2CurvePoint", 2}, {"2CurveSurface", 3},
    {"2PA", 7}, {"2PC", 1}, {"2PointAxis", 7}, {"2PointCurve", 1}, {"2PointOnCurve", 17}, {"2PointVector", 6},
    {"2PtCrv", 1}, {"2PtOnCrv", 17}, {"2PV", 6}, {"2SC", 4}, {"2SrfCrv", 4}, {"2SrfS", 5}, {"2SrfSld", 5},
    {"2SurfaceCurve", 4}, {"2SurfaceSolid", 5}, {"3PointPlane", 18}, {"CurvePointTangent", 15},
    {"CurveSurfacePoint", 12}, {"PlaneVector", 19}, {"PointCurvePoint", 10}, {"PointCurveUOnCurve", 8},
    {"PointSurfacePoint", 11}, {"PointSurfaceUVOnSurface", 9}, {"SurfacePointNormal", 16},
    {"UCurvePoint", 13}, {"UVSurfacePoint", 14}, {"VectorPlane", 20},
};

constexpr const char* kText3[] = {
    "Point", "Grid", "Curve", "Line", "Surface", "Patch", "Solid", "Hyperpatch", "PointImmediate",
    "ScreenPick", "Coord", "Vector", "Axis", "VectorImmediate", "AxisImmediate", "Plane",
};

// A short form can name just one value: C is Curve (3), P is Patch (6) and S is Surface (5), so a
// point needs at least Pt or PI. With two equal rows the probe order would decide which one
// answers.
constexpr Synonym kSynonyms3[] = {
    {"A", 13}, {"Ax", 13}, {"Axis", 13}, {"AxisImmediate", 15}, {"C", 3}, {"CF", 11}, {"Coord", 11},
    {"CoordinateFrame", 11}, {"Cord", 11}, {"Crv", 3}, {"Curve", 3}, {"F", 11}, {"Fr", 11}, {"Frame", 11},
    {"G", 2}, {"Gr", 2}, {"Grid", 2}, {"H", 8}, {"Hp", 8}, {"Hpat", 8}, {"Hyperpatch", 8}, {"L", 4},
    {"Li", 4}, {"Line", 4}, {"P", 6}, {"Pa", 6}, {"Patch", 6}, {"PI", 9}, {"Pl", 16}, {"Plane", 16},
    {"Pnt", 1}, {"Point", 1}, {"PointImmediate", 9}, {"Pt", 1}, {"S", 5}, {"ScreenPick", 10}, {"Sd", 7},
    {"Sld", 7}, {"Solid", 7}, {"SP", 10}, {"Srf", 5}, {"Surf", 5}, {"Surface", 5}, {"Vect", 12},
    {"Vector", 12}, {"VectorImmediate", 14}, {"VI", 14},
};

constexpr const char* kText4[] = {
    "Node", "Element", "MPC", "Connector",
};

constexpr Synonym kSynonyms4[] = {
    {"Co", 4}, {"Con", 4}, {"Conn", 4}, {"Connect", 4}, {"Connector", 4}, {"Ctor", 4}, {"E", 2}, {"El", 2},
    {"Ele", 2}, {"Elem", 2}, {"Element", 2}, {"Elm", 2}, {"FE", 2}, {"FinElm", 2}, {"FiniteElement", 2},
    {"MPC", 3}, {"N", 1}, {"Nde", 1}, {"Node", 1},
};

constexpr const char* kText5[] = {
    "#", "T", "B", ":", "[", "]", "<", ">", "{", "}", "~",
};

// Folding to capitals fixes this order: B (66) and T (84) come before [ (91), but their small
// letters would come after it. A fold to small letters would need a re-sorted table.
constexpr Synonym kSynonyms5[] = {
    {"#", 1}, {":", 4}, {"<", 7}, {">", 8}, {"B", 3}, {"By", 3}, {"T", 2}, {"Through", 2}, {"[", 5}, {"]", 6},
    {"{", 9}, {"}", 10}, {"~", 11},
};

constexpr const char* kText6[] = {
    "Id", "Label", "GeometryDefinition", "GeometryType", "GeometryFormat", "GeometryCompanyOfOrigin",
    "Origin", "RotationMatrix", "CoordinateFrameType", "PickList", "Location", "Displacement", "Base", "Tip",
    "ClassName", "TopologyId", "Dimensionality", "FaceNumber", "EdgeNumber", "VertexNumber", "NodeCount",
    "NodeList", "ParseClass", "ParseSubclass", "ParseSubclassId", "ParseSubclassTopologicalContext",
    "GeometryInNativeForm", "u", "v", "Token", "Value", "EvaluatedPoint", "PointCount", "CurveCount",
    "SurfaceCount", "SolidCount", "PointList", "CurveList", "SurfaceList", "SolidList", "Side", "Normal",
    "PlaneCount", "PlaneList", "VectorCount", "VectorList",
};

constexpr Synonym kSynonyms6[] = {
    {"Base", 13}, {"CFT", 9}, {"ClassName", 15}, {"CoordFrameType", 9}, {"CoordinateFrameType", 9},
    {"CordFrameType", 9}, {"CurveCount", 34}, {"CurveList", 38}, {"Deltas", 12}, {"Dimensionality", 17},
    {"Displacement", 12}, {"EdgeNumber", 19}, {"EvaluatedPoint", 32}, {"FaceNumber", 18}, {"Geo", 3},
    {"GeoCOO", 6}, {"GeoDef", 3}, {"GeoDefinition", 3}, {"GeoFmt", 5}, {"GeoFormat", 5}, {"Geometry", 3},
    {"GeometryCompanyOfOrigin", 6}, {"GeometryCOO", 6}, {"GeometryDef", 3}, {"GeometryDefinition", 3},
    {"GeometryFmt", 5}, {"GeometryFormat", 5}, {"GeometryInNativeForm", 27}, {"GeometryTyp", 4},
    {"GeometryType", 4}, {"GeoTyp", 4}, {"GeoType", 4}, {"Id", 1}, {"Label", 2}, {"Lbl", 2}, {"Loc", 11},
    {"Location", 11}, {"NodeCount", 21}, {"NodeList", 22}, {"Normal", 42}, {"Origin", 7}, {"ParseClass", 23},
    {"ParseSubclass", 24}, {"ParseSubclassId", 25}, {"ParseSubclassTopologicalContext", 26}, {"PickList", 10},
    {"PlaneCount", 43}, {"PlaneList", 44}, {"PointCount", 33}, {"PointList", 37}, {"RotationMatrix", 8},
    {"Si", 41}, {"Side", 41}, {"SolidCount", 36}, {"SolidList", 40}, {"SurfaceCount", 35},
    {"SurfaceList", 39}, {"Tip", 14}, {"Token", 30}, {"TopologyId", 16}, {"u", 28}, {"v", 29}, {"Value", 31},
    {"VectorCount", 45}, {"VectorList", 46}, {"VertexNumber", 20},
};

// Values here have gaps and start at -1, so each row carries its own. Cylinder, Cone and Sphere
// stand twice, as 1014 and 1047, 1015 and 1048, 1032 and 1049: either value writes the same text,
// so reading that text cannot restore both.
constexpr Synonym kText7[] = {
    {"UnknownGeometryType", -1}, {"CoordinateFrame", 5}, {"CartesianPoint", 10}, {"SgmPlane", 20},
    {"SgmVector", 30}, {"PieceWiseCubicPolynomialCurve", 101}, {"NurbCurve", 102}, {"CubicSpline", 103},
    {"Arc", 104}, {"CompositeCurve", 105}, {"StraightLine", 106}, {"Conic", 107}, {"PieceWiseLinear", 108},
    {"RationalBezier", 109}, {"CurveOnSurface", 110}, {"ParametricCubic", 111}, {"MDC_Curve", 112},
    {"OffsetCurve", 113}, {"CatiaCurve", 114}, {"ComputerVisionCurve", 115},
    {"PieceWiseRationalPolynomialCurve", 116}, {"N_DimensionalCubicSpline", 117}, {"MDC_V9Curve", 118},
    {"CurveIdReference", 119}, {"PlaneProjectCurve", 120}, {"NurbSurface", 1001}, {"TrimmedSurface", 1002},
    {"BiCubicPatchNetwork", 1003}, {"SurfaceOfRevolution", 1004}, {"RuledSurface", 1005},
    {"TabulatedCylinder", 1006}, {"RationalBezierNetwork", 1007}, {"SimplyTrimmedSurface", 1008},
    {"ParametricBiCubic", 1009}, {"MDC_Surface", 1010}, {"BilinearCoonsSurface", 1011},
    {"OffsetSurface", 1012}, {"BoundedPlane", 1013}, {"Cylinder", 1014}, {"Cone", 1015}, {"Torus", 1016},
    {"FilletSurface", 1017}, {"GeneralizedCoonsSurface", 1018}, {"CylindricalSplineSurface", 1019},
    {"CatiaSurface", 1020}, {"ComputerVisionSurface", 1021}, {"PieceWiseRationalPolynomialSurface", 1022},
    {"FenceSurface", 1023}, {"SurfaceOnSolid", 1024}, {"CurveInterpolatingSurface", 1025},
    {"ExtrudedSurface", 1026}, {"GlideSurface", 1027}, {"SweepNormalSurface", 1028}, {"MDC_V9Surface", 1029},
    {"CompositeTrimSurface", 1030}, {"SurfaceIdReference", 1031}, {"Sphere", 1032},
    {"MdcSculpturedSurface", 1033}, {"OrdinaryCompositeTrimSurface", 1034}, {"MdcParentSurface", 1035},
    {"TessellatedSurface", 1036}, {"OverParametrizedSurface", 1037}, {"TessellatedSurfaceV2", 1042},
    {"Rectangle", 1043}, {"Quadrilateral", 1044}, {"Triangle", 1045}, {"Disc", 1046}, {"Cylinder", 1047},
    {"Cone", 1048}, {"Sphere", 1049}, {"Paraboloid", 1050}, {"ParametricTriCubic", 2001},
    {"OrdinaryBody", 2002}, {"TriLinearSolid", 2003}, {"SurfaceInterpolatingSolid", 2004},
    {"SolidOfRevolution", 2005}, {"Solid6face", 2006}, {"ExtrudedSolid", 2007}, {"GlideSolid", 2008},
    {"SweepNormalSolid", 2009}, {"ExtrudedBody", 2010}, {"OrdinaryVolume", 2011}, {"SolidIdReference", 2012},
    {"TricubicNet", 2013}, {"ParameterizedBrep", 2014}, {"ThickCylinder", 2015}, {"ThickSphere", 2016},
    {"ThickParaboloid", 2017}, {"Six-SidedBox", 2018}, {"Five-SidedBox", 2019}, {"Tank", 2020},
};

// The names that stand twice above appear once here, with the lower value: Cylinder gives 1014.
// The list is separate from the rows above, so a name present just there, such as Rectangle
// (1043), can be written but reads as 0. The underscore sorts after the capitals, which puts
// NurbSurface before N_DimensionalCubicSpline.
constexpr Synonym kSynonyms7[] = {
    {"Arc", 104}, {"BiCubicPatchNetwork", 1003}, {"BilinearCoonsSurface", 1011}, {"BoundedPlane", 1013},
    {"CartesianPoint", 10}, {"CatiaCurve", 114}, {"CatiaSurface", 1020}, {"CompositeCurve", 105},
    {"CompositeTrimSurface", 1030}, {"ComputerVisionCurve", 115}, {"ComputerVisionSurface", 1021},
    {"Cone", 1015}, {"Conic", 107}, {"CubicSpline", 103}, {"CurveIdReference", 119},
    {"CurveInterpolatingSurface", 1025}, {"CurveOnSurface", 110}, {"Cylinder", 1014},
    {"CylindricalSplineSurface", 1019}, {"ExtrudedBody", 2010}, {"ExtrudedSolid", 2007},
    {"ExtrudedSurface", 1026}, {"FenceSurface", 1023}, {"FilletSurface", 1017},
    {"GeneralizedCoonsSurface", 1018}, {"GlideSolid", 2008}, {"GlideSurface", 1027},
    {"MdcSculpturedSurface", 1033}, {"MDC_Curve", 112}, {"MDC_Parent_Surface", 1035}, {"MDC_Surface", 1010},
    {"MDC_V9Curve", 118}, {"MDC_V9Surface", 1029}, {"NurbCurve", 102}, {"NurbSurface", 1001},
    {"N_DimensionalCubicSpline", 117}, {"OffsetCurve", 113}, {"OffsetSurface", 1012}, {"OrdinaryBody", 2002},
    {"OrdinaryCompositeTrimSurface", 1034}, {"OrdinaryVolume", 2011}, {"OverParametrizedSurface", 1037},
    {"ParameterizedBrep", 2014}, {"ParametricBiCubic", 1009}, {"ParametricCubic", 111},
    {"ParametricTriCubic", 2001}, {"PieceWiseCubicPolynomialCurve", 101}, {"PieceWiseLinear", 108},
    {"PieceWiseRationalPolynomialCurve", 116}, {"PieceWiseRationalPolynomialSurface", 1022},
    {"RationalBezier", 109}, {"RationalBezierNetwork", 1007}, {"RuledSurface", 1005}, {"SgmPlane", 20},
    {"SgmVector", 30}, {"SimplyTrimmedSurface", 1008}, {"Solid6face", 2006}, {"SolidIdReference", 2012},
    {"SolidOfRevolution", 2005}, {"Sphere", 1032}, {"StraightLine", 106}, {"SurfaceIdReference", 1031},
    {"SurfaceInterpolatingSolid", 2004}, {"SurfaceOfRevolution", 1004}, {"SurfaceOnSolid", 1024},
    {"SweepNormalSolid", 2009}, {"SweepNormalSurface", 1028}, {"TabulatedCylinder", 1006},
    {"TessellatedSurface", 1036}, {"TessellatedSurfaceV2", 1042}, {"Torus", 1016}, {"TricubicNet", 2013},
    {"TriLinearSolid", 2003}, {"TrimmedSurface", 1002}, {"UnknownGeometryType", -1},
};

constexpr const char* kText8[] = {
    "BezierFormat", "GeometricFormat", "PointFormat",
};

constexpr Synonym kSynonyms8[] = {
    {"BezierFormat", 1}, {"BF", 1}, {"GeometricFormat", 2}, {"GF", 2}, {"PF", 3}, {"PointFormat", 3},
};

constexpr Synonym kText9[] = {
    {"UnknownCompanyOfOrigin", -1}, {"CORVALA", 52054}, {"Unigraphics", 101254}, {"CATIA", 40686},
    {"Pro/ENGINEER", 22058}, {"IGES", 62738}, {"Euclid-IS", 32465}, {"PDES", 112762}, {"CADDS", 22085},
    {"Parasolid", 101867},
};

// The same ten pairs as above, sorted by name. Writing scans by value and reading halves by name,
// so a change to one table must be made in both.
constexpr Synonym kSynonyms9[] = {
    {"CADDS", 22085}, {"CATIA", 40686}, {"CORVALA", 52054}, {"Euclid-IS", 32465}, {"IGES", 62738},
    {"Parasolid", 101867}, {"PDES", 112762}, {"Pro/ENGINEER", 22058}, {"Unigraphics", 101254},
    {"UnknownCompanyOfOrigin", -1},
};

constexpr const char* kText10[] = {
    "Enumerate", "Normalize", "Add", "Delete",
};

constexpr Synonym kSynonyms10[] = {
    {"Add", 3}, {"Delete", 4}, {"Enumerate", 1}, {"Normalize", 2},
};

constexpr const char* kText11[] = {
    "Null", "Integer", "Float", "String", "Field", "Material",
};

// Null is an ordinary keyword with value 1 and so differs from 0, the answer for a text that is
// not found.
constexpr Synonym kSynonyms11[] = {
    {"Field", 5}, {"Float", 3}, {"Integer", 2}, {"Material", 6}, {"Null", 1}, {"String", 4},
};

constexpr const char* kText12[] = {
    "GE", "GEL", "GEQ", "GEC", "GE0D", "GE1D", "GE1DL", "GE1DQ", "GE1DC", "Bar", "GE2D", "GE2DL", "GE2DQ",
    "GE2DC", "Tria", "Quad", "GE3D", "GE3DL", "GE3DQ", "GE3DC", "Tet", "Wedge", "Hex",
};

constexpr Synonym kSynonyms12[] = {
    {"Bar", 10}, {"GE", 1}, {"GE0D", 5}, {"GE1D", 6}, {"GE1DC", 9}, {"GE1DL", 7}, {"GE1DQ", 8}, {"GE2D", 11},
    {"GE2DC", 14}, {"GE2DL", 12}, {"GE2DQ", 13}, {"GE3D", 17}, {"GE3DC", 20}, {"GE3DL", 18}, {"GE3DQ", 19},
    {"GEC", 4}, {"GEL", 2}, {"GEQ", 3}, {"Hex", 23}, {"Quad", 16}, {"Tet", 21}, {"Tria", 15}, {"Wedge", 22},
};

constexpr const char* kText13[] = {
    "XP", "YP", "ZP", "XN", "YN", "ZN",
};

// A bare X, Y or Z reads as the P form: X gives 1, and 1 writes back as XP.
constexpr Synonym kSynonyms13[] = {
    {"X", 1}, {"XN", 4}, {"XP", 1}, {"Y", 2}, {"YN", 5}, {"YP", 2}, {"Z", 3}, {"ZN", 6}, {"ZP", 3},
};

constexpr const char* kText14[] = {
    "Fast", "Seam", "Spot",
};

constexpr Synonym kSynonyms14[] = {
    {"Fast", 1}, {"Fastener", 1}, {"Seam", 2}, {"Seamweld", 2}, {"Spot", 3}, {"Spotweld", 3},
};

// Builds a column whose values are positions. N comes from the array type, so the text count
// follows the table by itself; the non-null texts pointer is what makes appkeywordtext index
// directly.
template <size_t N>
constexpr KeywordColumn dense(const char* const (&texts)[N], const Synonym* synonyms, size_t synonymCount)
{
    return KeywordColumn{texts, nullptr, static_cast<int32_t>(N), synonyms, static_cast<int32_t>(synonymCount)};
}

// Here texts stays null, which sends appkeywordtext to the row scan, and textCount counts rows.
template <size_t N>
constexpr KeywordColumn sparse(const Synonym (&rows)[N], const Synonym* synonyms, size_t synonymCount)
{
    return KeywordColumn{nullptr, rows, static_cast<int32_t>(N), synonyms, static_cast<int32_t>(synonymCount)};
}

// Expands to two arguments, the table and its row count. The count has to be taken where the array
// type is still visible; inside dense or sparse the parameter is a plain pointer and sizeof would
// measure that.
#define F7_SYNONYMS(table) table, sizeof table / sizeof table[0]

// Order is the column number: the first entry is column 1, and the two sparse ones are 7 and 9. An
// extra entry fails to compile, while a missing one would leave a zeroed column in which both
// lookups find nothing.
constexpr KeywordColumn kColumns[KeywordColumnCount] = {
    dense(kText1, F7_SYNONYMS(kSynonyms1)),   dense(kText2, F7_SYNONYMS(kSynonyms2)),
    dense(kText3, F7_SYNONYMS(kSynonyms3)),   dense(kText4, F7_SYNONYMS(kSynonyms4)),
    dense(kText5, F7_SYNONYMS(kSynonyms5)),   dense(kText6, F7_SYNONYMS(kSynonyms6)),
    sparse(kText7, F7_SYNONYMS(kSynonyms7)),  dense(kText8, F7_SYNONYMS(kSynonyms8)),
    sparse(kText9, F7_SYNONYMS(kSynonyms9)),  dense(kText10, F7_SYNONYMS(kSynonyms10)),
    dense(kText11, F7_SYNONYMS(kSynonyms11)), dense(kText12, F7_SYNONYMS(kSynonyms12)),
    dense(kText13, F7_SYNONYMS(kSynonyms13)), dense(kText14, F7_SYNONYMS(kSynonyms14)),
};

#undef F7_SYNONYMS

} // namespace

const KeywordColumn* appkeywordcolumn(int32_t column)
{
    if (column < 1 || column > KeywordColumnCount)
        return nullptr;
    return &kColumns[column - 1];
}

// The sorting of the synonym tables and the halving search both depend on this one order, so a
// change here means re-sorting the tables.
int32_t appkeywordcompare(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        // Plain char is signed on some platforms and unsigned on others; the cast makes bytes
        // above 127 negative on both, so they sort below ASCII.
        auto x = static_cast<signed char>(*a);
        auto y = static_cast<signed char>(*b);
        if (x >= 'a' && x <= 'z')
            x = static_cast<signed char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z')
            y = static_cast<signed char>(y - 'a' + 'A');
        // Strings of different length part here as well: the 0 that ends Geo is below the D of
        // GeoDef, which gives -1.
        if (x != y)
            return x < y ? -1 : 1;
        if (x == 0)
            return 0;
    }
}

// Value to text. The result points at a string constant of the tables, so the caller must not free
// or change it.
extern "C" const char* appkeywordtext(int32_t value, int32_t column)
{
    const KeywordColumn* table = appkeywordcolumn(column);
    if (!table)
        return nullptr;
    // Value 3 in column 4 reads texts[2], MPC; 0 and 5 fall outside 1 to 4 and give null.
    if (table->texts)
        return value >= 1 && value <= table->textCount ? table->texts[value - 1] : nullptr;
    // The first row with the value wins. Negative values are valid here: -1 in column 7 finds
    // UnknownGeometryType.
    for (int32_t i = 0; i < table->textCount; ++i) {
        if (table->rows[i].value == value)
            return table->rows[i].text;
    }
    return nullptr;
}

extern "C" int32_t appkeywordvalue(const char* text, int32_t column)
{
    const KeywordColumn* table = appkeywordcolumn(column);
    if (!table || !text)
        return 0;
    // Both bounds are exclusive, so they start one outside the table at each end. For make in
    // column 1, with 7 rows, the probes are row 3 (Ev, below), row 5 (Evaluate, below) and row 6
    // (Make), which gives 2.
    int32_t low = -1;
    int32_t high = table->synonymCount;
    while (high - low > 1) {
        // With a gap above 1 the middle lies strictly between the bounds, so it is a valid row
        // even when low is -1, and each pass shrinks the gap.
        const int32_t middle = (low + high) / 2;
        const int32_t order = appkeywordcompare(table->synonyms[middle].text, text);
        if (order == 0)
            return table->synonyms[middle].value;
        if (order < 0)
            low = middle;
        else
            high = middle;
    }
    // No table uses 0 as a value, so 0 means not found. The sparse columns do use -1, so a caller
    // must test for 0 and not for a positive result.
    return 0;
}

// No length is passed, so buffer must have room for the longest text the column can give and its
// NUL. On failure buffer is left as it was.
extern "C" int32_t LpKEYWORD_TEXT(int32_t value, int32_t column, char* buffer)
{
    const char* text = appkeywordtext(value, column);
    if (!text)
        return kNoKeyword;
    std::strcpy(buffer, text);
    return 0;
}

extern "C" int32_t LP_KEYWORD_TEXT(const int32_t* value, const int32_t* column, char* text, int32_t textLength)
{
    const char* keyword = appkeywordtext(*value, *column);
    if (!keyword)
        return kNoKeyword;
    // A field of no length takes no text, yet the call still returns 0 because the keyword exists.
    if (textLength > 0)
        utlCStrToFStr(textLength, keyword, text);
    return 0;
}

#pragma once
// The reader's words, materials, element properties, multi-point
// constraints and amplitude tables.

#include "feak7/model_item_classes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace deck {

// Word types of a parameter or property word.
constexpr unsigned kWordInteger = 1;
constexpr unsigned kWordReal = 3;
constexpr unsigned kWordText = 4;
constexpr unsigned kWordField = 5;   // a field id: the value varies by the field
constexpr unsigned kWordVectorX = 9; // 9, 10 and 11: the x, y and z of one vector, in turn

class ReaderWord : public CFMWordAndValue
{
public:
    static std::unique_ptr<ReaderWord> Integer(std::string name, int32_t wordId, int32_t value);
    static std::unique_ptr<ReaderWord> Real(std::string name, int32_t wordId, double value);
    static std::unique_ptr<ReaderWord> Field(std::string name, int32_t wordId, int32_t fieldId);
    static std::unique_ptr<ReaderWord> Text(std::string name, int32_t wordId, const std::string& value);
    // Component axis (0 x, 1 y, 2 z) of a vector word; the import stores the
    // vector with its z.
    static std::unique_ptr<ReaderWord> VectorComponent(std::string name, int32_t wordId, int axis, double value);

    unsigned int GetWordId(int* id) override;
    unsigned int GetName(char* name) override;
    unsigned int GetWordType(unsigned* type) override;
    unsigned int GetValue(UNIONDATATYPE* value) override;
    unsigned int GetTheClassName(char* name) override;

private:
    ReaderWord(std::string name, int32_t wordId, unsigned type);
    std::string name_;
    int32_t wordId_;
    unsigned type_;
    UNIONDATATYPE value_{};
};

using WordList = std::vector<std::unique_ptr<ReaderWord>>;

// Fills a caller's array with the words.
void EnumWords(const WordList& words, IFMWordAndValue** out);

class ReaderMaterial : public CFMMaterial
{
public:
    ReaderMaterial(int32_t id, std::string name, WordList words);
    unsigned int GetId(int* id) override;
    // The import gives the material its database id.
    unsigned int SetId(int* id) override;
    unsigned int GetName(char* name) override;
    unsigned int GetNumWords(int* count) override;
    unsigned int EnumMaterialProperty(IFMWordAndValue** words) override;
    unsigned int GetTheClassName(char* name) override;

private:
    int32_t id_;
    std::string name_;
    WordList words_;
};

// One ply of a laminate: its material (the reader's id and name), thickness
// and angle.
class ReaderLamPly : public CFMLamPly
{
public:
    ReaderLamPly(int32_t materialId, std::string material, double thickness, double angle);
    unsigned int GetMatId(int* id) override;
    unsigned int GetOrientation(double* angle) override;
    unsigned int GetThickness(double* thickness) override;
    unsigned int GetLayerName(int* ply, char* name) override;

private:
    int32_t materialId_;
    std::string material_;
    double thickness_, angle_;
};

// A laminate: a composite shell section's plies, bottom first, and the
// bottom's position from the reference surface.
class ReaderLamPlySeq : public CFMLamPlySeq
{
public:
    ReaderLamPlySeq(int32_t id, std::string name, std::vector<std::unique_ptr<ReaderLamPly>> plies, double offset);
    unsigned int EnumPlies(IFMLamPly** plies) override;
    unsigned int GetName(char* name) override;
    unsigned int GetNumPlies(int* count) override;
    unsigned int GetId(int* id) override;
    // The import gives the laminate its database id.
    unsigned int SetId(int* id) override;
    unsigned int GetOffSet(double* offset) override;

private:
    int32_t id_;
    std::string name_;
    std::vector<std::unique_ptr<ReaderLamPly>> plies_;
    double offset_;
};

class ReaderSurfaceSection : public CFMSurfaceSection
{
public:
    explicit ReaderSurfaceSection(WordList words) : words_(std::move(words)) {}
    unsigned int GetNumWords(int* count) override;
    unsigned int EnumSurfaceSectionProperty(IFMWordAndValue** words) override;

private:
    WordList words_;
};

// The surface part of a 2D property: one section, no carrying surface.
class ReaderSurfacePart : public CFMSurfaceProperty
{
public:
    explicit ReaderSurfacePart(WordList words) : section_(std::move(words)) {}
    unsigned int GetSurfaceSections(IFMSurfaceSection** sections) override;
    unsigned int GetName(char* name) override;
    unsigned int GetSurfaceId(int* id) override;
    unsigned int GetTheClassName(char* name) override;

private:
    ReaderSurfaceSection section_;
};

// The curve part of a 1D property: one interval of one section, no
// carrying curve.
class ReaderCurveSection : public CFMCurveSection
{
public:
    explicit ReaderCurveSection(WordList words) : words_(std::move(words)) {}
    unsigned int GetNumWords(int* count) override;
    unsigned int EnumCurveSectionProperty(IFMWordAndValue** words) override;

private:
    WordList words_;
};

class ReaderCurveInterval : public CFMCurveInterval
{
public:
    explicit ReaderCurveInterval(WordList words) : section_(std::move(words)) {}
    unsigned int GetNumCurveSections(int* count) override;
    unsigned int EnumCurveSections(IFMCurveSection** sections) override;

private:
    ReaderCurveSection section_;
};

class ReaderCurvePart : public CFMCurveProperty
{
public:
    explicit ReaderCurvePart(WordList words) : interval_(std::move(words)) {}
    unsigned int GetNumCurveIntervals(int* count) override;
    unsigned int EnumCurveInterval(IFMCurveInterval** intervals) override;
    unsigned int GetName(char* name) override;
    unsigned int GetCurveId(int* id) override;

private:
    ReaderCurveInterval interval_;
};

class ReaderVolumePart : public CFMVolumeProperty
{
public:
    explicit ReaderVolumePart(WordList words) : words_(std::move(words)) {}
    unsigned int GetNumWords(int* count) override;
    unsigned int EnumVolumeProperty(IFMWordAndValue** words) override;
    unsigned int GetTheClassName(char* name) override;

private:
    WordList words_;
};

// An element property of dimension 1 ("1D", a curve part), 2 ("2D", a
// surface part) or 3 ("3D", a volume part); the elements that use it point
// to it.
class ReaderProperty : public CFMProperty
{
public:
    ReaderProperty(int32_t id, int dimension, WordList words);
    unsigned int QueryInterface(int id, void** out) override;
    unsigned int GetId(int* id) override;
    unsigned int GetName(char* name) override;
    int id() override;

private:
    int32_t id_;
    int dimension_;
    std::unique_ptr<ReaderCurvePart> curve_;
    std::unique_ptr<ReaderSurfacePart> surface_;
    std::unique_ptr<ReaderVolumePart> volume_;
};

// One constraint: the first node and degree of freedom depend on the others
// with the coefficients given (type 1).
class ReaderMpc : public CFMMultiPointConstraint
{
public:
    ReaderMpc(int32_t id, int32_t depNode, int32_t depDof, std::vector<int32_t> indNodes,
              std::vector<int32_t> indDofs, std::vector<double> coefficients);
    unsigned int GetMPCId(int* id) override;
    unsigned int GetMpcTypeId(int* type) override;
    unsigned int GetCoefficient(double** coefficients) override;
    unsigned int GetDepNode(int** nodeIds) override;
    unsigned int GetIndNode(int** nodeIds) override;
    unsigned int GetNumDepNode(int* count) override;
    unsigned int GetNumIndNode(int* count) override;
    unsigned int GetDepDofs(int** dofs) override;
    unsigned int GetIndDofs(int** dofs) override;
    unsigned int GetNumDepDofs(int* count) override;
    unsigned int GetNumIndDofs(int* count) override;
    unsigned int GetTheClassName(char* name) override;

private:
    int32_t id_;
    std::vector<int32_t> depNodes_, depDofs_, indNodes_, indDofs_;
    std::vector<double> coefficients_;
};

// Independent variables of a table: time, temperature.
constexpr int kTimeVariable = 13;
constexpr int kTemperatureVariable = 10;

// A table of values over one independent variable: an amplitude over time,
// or a material property over temperature.
class ReaderAmplitude : public CFMTabularField
{
public:
    ReaderAmplitude(int32_t id, std::string name, std::vector<double> times,
                    std::vector<double> values, int variable = kTimeVariable);
    unsigned int GetId(int* id) override;
    unsigned int GetName(char* name) override;
    unsigned int GetType(int* type) override;
    unsigned int GetActiveIndependentVariable(int* c1, int* c2, int* c3) override;
    unsigned int GetNumEntries(int* s1, int* s2, int* s3) override;
    unsigned int GetDependentsAtPosition(int* position, double* value) override;
    unsigned int GetIndependentsAtPosition(int* variable, int* position, double* value) override;

private:
    int32_t id_;
    std::string name_;
    std::vector<double> times_, values_;
    int variable_;
};

} // namespace deck

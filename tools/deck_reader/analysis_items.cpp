/*
 * Presents stored deck data to the model interfaces, through out-parameters that the caller
 * supplies. For lists the caller first asks for a count, provides an array of that size, and then
 * has an enumerating or array method fill it; the fill itself checks no size. Containers own their
 * children and give out plain pointers, which stay valid only while the owning object lives.
 * Except for id() of a property, the methods return 0 even where a null argument left nothing
 * written, so the result says nothing about whether there was data.
 */
#include "deck_reader/analysis_items.h"

#include "deck_reader/text_copy.h"

#include <cstring>
#include <utility>

namespace deck {

namespace {

// A table over time or temperature is a non-spatial field.
constexpr int kNonSpatialField = 1;

// The caller passes the address of its own array pointer; the elements are written through it and
// the pointer is left as it was. The array needs room for values.size() elements. T is deduced
// from both arguments, so the int arrays of the interface work with int32_t vectors only because
// the two are the same type.
template <typename T>
void WriteArray(T** out, const std::vector<T>& values)
{
    if (!out || !*out)
        return;
    for (size_t i = 0; i < values.size(); ++i)
        (*out)[i] = values[i];
}

void WriteCount(int* count, size_t size)
{
    if (count)
        *count = static_cast<int>(size);
}

} // namespace

ReaderWord::ReaderWord(std::string name, int32_t wordId, unsigned type)
    : name_(std::move(name)), wordId_(wordId), type_(type)
{
}

std::unique_ptr<ReaderWord> ReaderWord::Integer(std::string name, int32_t wordId, int32_t value)
{
    // The constructor is private, which std::make_unique could not reach, so the factories call
    // new themselves.
    std::unique_ptr<ReaderWord> word(new ReaderWord(std::move(name), wordId, kWordInteger));
    word->value_.ival = value;
    return word;
}

std::unique_ptr<ReaderWord> ReaderWord::Real(std::string name, int32_t wordId, double value)
{
    std::unique_ptr<ReaderWord> word(new ReaderWord(std::move(name), wordId, kWordReal));
    word->value_.dval = value;
    return word;
}

// A field id sits in the same union member as a plain integer; only the word type, 5 rather than
// 1, tells a reader that the number refers to a field.
std::unique_ptr<ReaderWord> ReaderWord::Field(std::string name, int32_t wordId, int32_t fieldId)
{
    std::unique_ptr<ReaderWord> word(new ReaderWord(std::move(name), wordId, kWordField));
    word->value_.ival = fieldId;
    return word;
}

std::unique_ptr<ReaderWord> ReaderWord::Text(std::string name, int32_t wordId,
                                             const std::string& value)
{
    std::unique_ptr<ReaderWord> word(new ReaderWord(std::move(name), wordId, kWordText));
    // The bound is the size of the union's own text member, not the kNameBuffer used for names
    // that go to a caller.
    CopyText(word->value_.text, value, sizeof word->value_.text);
    return word;
}

// The type is 9 plus the axis, so axis 0 gives 9 and axis 2 gives 11. The axis must be 0 to 2, as
// another value would produce a type outside the vector's three.
std::unique_ptr<ReaderWord> ReaderWord::VectorComponent(std::string name, int32_t wordId, int axis,
                                                        double value)
{
    std::unique_ptr<ReaderWord> word(
        new ReaderWord(std::move(name), wordId, kWordVectorX + static_cast<unsigned>(axis)));
    word->value_.dval = value;
    return word;
}

unsigned int ReaderWord::GetWordId(int* id)
{
    if (id)
        *id = wordId_;
    return 0;
}

unsigned int ReaderWord::GetName(char* name)
{
    // The caller's buffer is taken to hold kNameBuffer characters, here and in the other name
    // getters.
    CopyText(name, name_, kNameBuffer);
    return 0;
}

unsigned int ReaderWord::GetWordType(unsigned* type)
{
    if (type)
        *type = type_;
    return 0;
}

// Copies the whole union, so this method need not know which member is in use; the caller picks
// the member by what GetWordType reports.
unsigned int ReaderWord::GetValue(UNIONDATATYPE* value)
{
    if (value)
        std::memcpy(value, &value_, sizeof value_);
    return 0;
}

unsigned int ReaderWord::GetTheClassName(char* name)
{
    CopyText(name, "IFMWordAndValue", kNameBuffer);
    return 0;
}

// The array needs room for words.size() pointers, the number that the owner's GetNumWords reports.
// The list keeps ownership, so the caller must not delete the words.
void EnumWords(const WordList& words, IFMWordAndValue** out)
{
    if (!out)
        return;
    for (size_t i = 0; i < words.size(); ++i)
        out[i] = words[i].get();
}

ReaderMaterial::ReaderMaterial(int32_t id, std::string name, WordList words)
    : id_(id), name_(std::move(name)), words_(std::move(words))
{
}

unsigned int ReaderMaterial::GetId(int* id)
{
    if (id)
        *id = id_;
    return 0;
}

// Replaces the id that GetId reports from then on; a null pointer leaves it alone. A ReaderLamPly
// holds its own copy of a material id, which does not follow this change.
unsigned int ReaderMaterial::SetId(int* id)
{
    if (id)
        id_ = *id;
    return 0;
}

unsigned int ReaderMaterial::GetName(char* name)
{
    CopyText(name, name_, kNameBuffer);
    return 0;
}

unsigned int ReaderMaterial::GetNumWords(int* count)
{
    WriteCount(count, words_.size());
    return 0;
}

unsigned int ReaderMaterial::EnumMaterialProperty(IFMWordAndValue** words)
{
    EnumWords(words_, words);
    return 0;
}

unsigned int ReaderMaterial::GetTheClassName(char* name)
{
    CopyText(name, "IFMMaterial", kNameBuffer);
    return 0;
}

ReaderLamPly::ReaderLamPly(int32_t materialId, std::string material, double thickness, double angle)
    : materialId_(materialId), material_(std::move(material)), thickness_(thickness), angle_(angle)
{
}

unsigned int ReaderLamPly::GetMatId(int* id)
{
    if (id)
        *id = materialId_;
    return 0;
}

unsigned int ReaderLamPly::GetOrientation(double* angle)
{
    if (angle)
        *angle = angle_;
    return 0;
}

unsigned int ReaderLamPly::GetThickness(double* thickness)
{
    if (thickness)
        *thickness = thickness_;
    return 0;
}

// The ply number is ignored because the object is a single ply, and the layer's name is that of
// its material.
unsigned int ReaderLamPly::GetLayerName(int*, char* name)
{
    CopyText(name, material_, kNameBuffer);
    return 0;
}

ReaderLamPlySeq::ReaderLamPlySeq(int32_t id, std::string name, std::vector<std::unique_ptr<ReaderLamPly>> plies,
                                 double offset)
    : id_(id), name_(std::move(name)), plies_(std::move(plies)), offset_(offset)
{
}

// Fills the array in stored order, so index 0 is the bottom ply. The sequence still owns the
// plies.
unsigned int ReaderLamPlySeq::EnumPlies(IFMLamPly** plies)
{
    if (plies)
        for (size_t i = 0; i < plies_.size(); ++i)
            plies[i] = plies_[i].get();
    return 0;
}

unsigned int ReaderLamPlySeq::GetName(char* name)
{
    CopyText(name, name_, kNameBuffer);
    return 0;
}

unsigned int ReaderLamPlySeq::GetNumPlies(int* count)
{
    WriteCount(count, plies_.size());
    return 0;
}

unsigned int ReaderLamPlySeq::GetId(int* id)
{
    if (id)
        *id = id_;
    return 0;
}

unsigned int ReaderLamPlySeq::SetId(int* id)
{
    if (id)
        id_ = *id;
    return 0;
}

unsigned int ReaderLamPlySeq::GetOffSet(double* offset)
{
    if (offset)
        *offset = offset_;
    return 0;
}

unsigned int ReaderSurfaceSection::GetNumWords(int* count)
{
    WriteCount(count, words_.size());
    return 0;
}

unsigned int ReaderSurfaceSection::EnumSurfaceSectionProperty(IFMWordAndValue** words)
{
    EnumWords(words_, words);
    return 0;
}

// Writes one pointer, to a section that is a member of this part and so lives exactly as long as
// it. The property's words are reached from here through the section.
unsigned int ReaderSurfacePart::GetSurfaceSections(IFMSurfaceSection** sections)
{
    if (sections)
        *sections = &section_;
    return 0;
}

// "NoName" keeps the region name that the import makes from the dimension
// and the property id, and the members element-based.
unsigned int ReaderSurfacePart::GetName(char* name)
{
    CopyText(name, "NoName", kNameBuffer);
    return 0;
}

unsigned int ReaderSurfacePart::GetSurfaceId(int* id)
{
    // No surface carries the property, so there is no real id to give.
    if (id)
        *id = -1;
    return 0;
}

unsigned int ReaderSurfacePart::GetTheClassName(char* name)
{
    CopyText(name, "IFMSurfaceProperty", kNameBuffer);
    return 0;
}

unsigned int ReaderCurveSection::GetNumWords(int* count)
{
    WriteCount(count, words_.size());
    return 0;
}

unsigned int ReaderCurveSection::EnumCurveSectionProperty(IFMWordAndValue** words)
{
    EnumWords(words_, words);
    return 0;
}

// The fixed 1 matches the single pointer that EnumCurveSections writes; the two must change
// together, as must the same pair in ReaderCurvePart.
unsigned int ReaderCurveInterval::GetNumCurveSections(int* count)
{
    WriteCount(count, 1);
    return 0;
}

unsigned int ReaderCurveInterval::EnumCurveSections(IFMCurveSection** sections)
{
    if (sections)
        *sections = &section_;
    return 0;
}

unsigned int ReaderCurvePart::GetNumCurveIntervals(int* count)
{
    WriteCount(count, 1);
    return 0;
}

unsigned int ReaderCurvePart::EnumCurveInterval(IFMCurveInterval** intervals)
{
    if (intervals)
        *intervals = &interval_;
    return 0;
}

// As for surfaces: the region name from the dimension and the id, element
// members.
unsigned int ReaderCurvePart::GetName(char* name)
{
    CopyText(name, "NoName", kNameBuffer);
    return 0;
}

unsigned int ReaderCurvePart::GetCurveId(int* id)
{
    if (id)
        *id = -1;
    return 0;
}

unsigned int ReaderVolumePart::GetNumWords(int* count)
{
    WriteCount(count, words_.size());
    return 0;
}

unsigned int ReaderVolumePart::EnumVolumeProperty(IFMWordAndValue** words)
{
    EnumWords(words_, words);
    return 0;
}

unsigned int ReaderVolumePart::GetTheClassName(char* name)
{
    CopyText(name, "IFMVolumeProperty", kNameBuffer);
    return 0;
}

// Makes exactly one part, and the words move into that one. Any dimension other than 1 or 2 gets a
// volume part, which agrees with the "3D" that GetName falls back to.
ReaderProperty::ReaderProperty(int32_t id, int dimension, WordList words)
    : id_(id), dimension_(dimension)
{
    if (dimension == 1)
        curve_ = std::make_unique<ReaderCurvePart>(std::move(words));
    else if (dimension == 2)
        surface_ = std::make_unique<ReaderSurfacePart>(std::move(words));
    else
        volume_ = std::make_unique<ReaderVolumePart>(std::move(words));
}

// Gives the part that matches the requested interface. Asking a 2D property for its curve part
// yields a null pointer and still returns 0, so the caller has to test the pointer, not the
// result.
unsigned int ReaderProperty::QueryInterface(int id, void** out)
{
    if (!out)
        return 0;
    *out = nullptr;
    // The cast to the interface comes before the conversion to void*, since the caller will turn
    // the void* straight back into that interface and a base may lie at another address than the
    // whole object.
    if (id == IFM_ID_CURVE_PROPERTY && curve_)
        *out = static_cast<IFMCurveProperty*>(curve_.get());
    else if (id == IFM_ID_SURFACE_PROPERTY && surface_)
        *out = static_cast<IFMSurfaceProperty*>(surface_.get());
    else if (id == IFM_ID_VOLUME_PROPERTY && volume_)
        *out = static_cast<IFMVolumeProperty*>(volume_.get());
    return 0;
}

unsigned int ReaderProperty::GetId(int* id)
{
    if (id)
        *id = id_;
    return 0;
}

unsigned int ReaderProperty::GetName(char* name)
{
    CopyText(name, dimension_ == 1 ? "1D" : (dimension_ == 2 ? "2D" : "3D"), kNameBuffer);
    return 0;
}

int ReaderProperty::id()
{
    return id_;
}

// The dependent node and degree of freedom are held as one-element vectors, so the same array and
// count helpers serve both sides. The braces matter: depNodes_(depNode) with node 500 would make
// 500 zeros instead of one element holding 500. Entry i of indNodes and of indDofs describe the
// same term, so their order must be kept.
ReaderMpc::ReaderMpc(int32_t id, int32_t depNode, int32_t depDof, std::vector<int32_t> indNodes,
                     std::vector<int32_t> indDofs, std::vector<double> coefficients)
    : id_(id), depNodes_{depNode}, depDofs_{depDof}, indNodes_(std::move(indNodes)),
      indDofs_(std::move(indDofs)), coefficients_(std::move(coefficients))
{
}

unsigned int ReaderMpc::GetMPCId(int* id)
{
    if (id)
        *id = id_;
    return 0;
}

unsigned int ReaderMpc::GetMpcTypeId(int* type)
{
    if (type)
        *type = 1;
    return 0;
}

// This class reports no separate count for the coefficients; the caller's array must hold as many
// as the constructor was given.
unsigned int ReaderMpc::GetCoefficient(double** coefficients)
{
    WriteArray(coefficients, coefficients_);
    return 0;
}

unsigned int ReaderMpc::GetDepNode(int** nodeIds)
{
    WriteArray(nodeIds, depNodes_);
    return 0;
}

unsigned int ReaderMpc::GetIndNode(int** nodeIds)
{
    WriteArray(nodeIds, indNodes_);
    return 0;
}

unsigned int ReaderMpc::GetNumDepNode(int* count)
{
    WriteCount(count, depNodes_.size());
    return 0;
}

unsigned int ReaderMpc::GetNumIndNode(int* count)
{
    WriteCount(count, indNodes_.size());
    return 0;
}

unsigned int ReaderMpc::GetDepDofs(int** dofs)
{
    WriteArray(dofs, depDofs_);
    return 0;
}

unsigned int ReaderMpc::GetIndDofs(int** dofs)
{
    WriteArray(dofs, indDofs_);
    return 0;
}

unsigned int ReaderMpc::GetNumDepDofs(int* count)
{
    WriteCount(count, depDofs_.size());
    return 0;
}

unsigned int ReaderMpc::GetNumIndDofs(int* count)
{
    WriteCount(count, indDofs_.size());
    return 0;
}

unsigned int ReaderMpc::GetTheClassName(char* name)
{
    CopyText(name, "IFMMultiPointConstraint", kNameBuffer);
    return 0;
}

// The times vector holds the independent values whatever they are, so it carries temperatures when
// variable is kTemperatureVariable. Entry i of times pairs with entry i of values.
ReaderAmplitude::ReaderAmplitude(int32_t id, std::string name, std::vector<double> times,
                                 std::vector<double> values, int variable)
    : id_(id), name_(std::move(name)), times_(std::move(times)), values_(std::move(values)),
      variable_(variable)
{
}

unsigned int ReaderAmplitude::GetId(int* id)
{
    if (id)
        *id = id_;
    return 0;
}

unsigned int ReaderAmplitude::GetName(char* name)
{
    CopyText(name, name_, kNameBuffer);
    return 0;
}

unsigned int ReaderAmplitude::GetType(int* type)
{
    if (type)
        *type = kNonSpatialField;
    return 0;
}

// Only the first of the three places is in use; 0 marks the others as inactive.
unsigned int ReaderAmplitude::GetActiveIndependentVariable(int* c1, int* c2, int* c3)
{
    if (c1)
        *c1 = variable_;
    if (c2)
        *c2 = 0;
    if (c3)
        *c3 = 0;
    return 0;
}

// The unused directions have size 1, not 0, so the product stays the number of entries: a table of
// five times reports 5, 1, 1. The size comes from times_, while GetDependentsAtPosition checks
// against values_.
unsigned int ReaderAmplitude::GetNumEntries(int* s1, int* s2, int* s3)
{
    WriteCount(s1, times_.size());
    if (s2)
        *s2 = 1;
    if (s3)
        *s3 = 1;
    return 0;
}

// Positions count from 0. With three values, position 2 gives the last and position 3 gives 0.0,
// which the caller cannot tell from a stored zero.
unsigned int ReaderAmplitude::GetDependentsAtPosition(int* position, double* value)
{
    if (!position || !value)
        return 0;
    *value = (*position >= 0 && static_cast<size_t>(*position) < values_.size())
                 ? values_[*position]
                 : 0.0;
    return 0;
}

// The variable is the place of the independent variable, counted from 1, and not its code: 1 reads
// the table, while passing kTimeVariable (13) gives 0.0. The position counts from 0, as for the
// dependent values.
unsigned int ReaderAmplitude::GetIndependentsAtPosition(int* variable, int* position,
                                                        double* value)
{
    if (!variable || !position || !value)
        return 0;
    *value = (*variable == 1 && *position >= 0 && static_cast<size_t>(*position) < times_.size())
                 ? times_[*position]
                 : 0.0;
    return 0;
}

} // namespace deck

/*
 * Answers the import's questions about loads, contact bodies, load cases, load steps and the job
 * from values stored when each object was built. Getters with a status return 0 whatever happens,
 * so a caller learns of an unsupported interface only from the null pointer it gets. Lists go out
 * in two calls: a count first, then an Enum call that fills an array the caller has sized from
 * that count. Load cases and jobs hand on plain pointers to objects they do not own. Most getters
 * leave the object as it was, but a load's face and dimension answers advance a cursor, so their
 * order of calls matters.
 */
#include "deck_reader/load_items.h"

#include "deck_reader/text_copy.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace deck {

namespace {

// LBC category of a load that is uniform over each element.
constexpr int kElementUniformCategory = 2;
// A deformable contact body whose region is an element group.
constexpr int kDeformableBody = 2;
constexpr int kElementGroupBody = 1;
// Load case type of a static load case.
constexpr int kStaticLoadCase = 1;

// A null out means the answer is not wanted and is skipped, so getters built on this need no check
// of their own.
void SetInt(int* out, int value)
{
    if (out)
        *out = value;
}

void SetReal(double* out, double value)
{
    if (out)
        *out = value;
}

// The next of a member-by-member answer; it starts over after the last
// member, so that a second import reads the same answers.
int NextOf(const std::vector<int>& values, size_t& cursor)
{
    // An empty list answers 0 and also must not reach the modulo below, which would divide by
    // zero. Nodal loads come this way, as their face and dimension lists stay empty.
    if (values.empty())
        return 0;
    int value = values[cursor % values.size()];
    // For the values 4, 5, 6 the cursor goes 0, 1, 2, 0 and four calls answer 4, 5, 6, 4.
    cursor = (cursor + 1) % values.size();
    return value;
}

} // namespace

unsigned int ReaderDofValue::GetDegreeOfFreedom(int* dof)
{
    SetInt(dof, dof_);
    return 0;
}

unsigned int ReaderDofValue::GetCoefficient(double* value)
{
    SetReal(value, value_);
    return 0;
}

unsigned int ReaderDofValue::GetTheClassName(char* name)
{
    CopyText(name, "IFMDegreeOfFreedomAndCoefficient", kNameBuffer);
    return 0;
}

// Sets only what the three kinds of load share. The target, the components and the rest keep their
// defaults until the calling factory fills them in.
ReaderLoad::ReaderLoad(std::string typeName, std::string name, int32_t id, int32_t fieldId)
    : typeName_(std::move(typeName)), name_(std::move(name)), id_(id), fieldId_(fieldId)
{
}

std::unique_ptr<ReaderLoad> ReaderLoad::Nodal(std::string typeName, std::string name,
                                              int32_t id, IFMNodeOutput* target,
                                              const double values[6], int32_t fieldId,
                                              IFMCoordinateFrame* frame)
{
    // The constructor is private, so std::make_unique cannot reach it and the new is written out
    // here.
    std::unique_ptr<ReaderLoad> load(
        new ReaderLoad(std::move(typeName), std::move(name), id, fieldId));
    // The node target also decides the component count: GetNumComponents answers 6 only while this
    // pointer is not null.
    load->nodeTarget_ = target;
    load->frame_ = frame;
    for (int dof = 0; dof < 6; ++dof)
    {
        // Every component is held twice, for GetComponents and as a degree of freedom entry.
        // Components without data (kNoData) are entered too, so there are six entries and entry k
        // is degree of freedom k, counted from 0.
        load->components_[dof] = values[dof];
        load->dofValues_.push_back(std::make_unique<ReaderDofValue>(dof, values[dof]));
    }
    return load;
}

std::unique_ptr<ReaderLoad> ReaderLoad::Pressure(std::string name, int32_t id,
                                                 IFMElementOutput* target, double magnitude,
                                                 int applicationKind, int shellSide,
                                                 std::vector<int> faces,
                                                 std::vector<int> dimensions, int32_t fieldId)
{
    std::unique_ptr<ReaderLoad> load(new ReaderLoad("PRESSURE", std::move(name), id, fieldId));
    load->elementTarget_ = target;
    // The magnitude is component 0 and the others stay 0, so a pressure of 2.5 reads as 2.5, 0, 0.
    // No degree of freedom entries are made, and their count is 0.
    load->components_[0] = magnitude;
    load->applicationKind_ = applicationKind;
    load->shellSide_ = shellSide;
    // Both lists must be as long as the target has members and in the same order. Nothing here
    // compares them, and a list of another length would wrap at its own end and pair members with
    // the wrong entries.
    load->faces_ = std::move(faces);
    load->dimensions_ = std::move(dimensions);
    return load;
}

std::unique_ptr<ReaderLoad> ReaderLoad::Inertial(std::string name, int32_t id, IFMElementOutput* target,
                                                 const double values[3], int applicationKind,
                                                 const double direction[3], std::vector<int> dimensions,
                                                 int32_t fieldId)
{
    std::unique_ptr<ReaderLoad> load(new ReaderLoad("INERTIAL LOAD", std::move(name), id, fieldId));
    load->elementTarget_ = target;
    for (int k = 0; k < 3; ++k)
    {
        // Values and direction are stored as given. The direction is not normalised, and neither
        // is read differently for one application kind than for another.
        load->components_[k] = values[k];
        load->axis_[k] = direction[k];
        load->dofValues_.push_back(std::make_unique<ReaderDofValue>(k, values[k]));
    }
    load->applicationKind_ = applicationKind;
    // No face: the import's region holds the elements themselves.
    load->faces_.assign(dimensions.size(), 0);
    // The move has to come after the assign above, which still reads the size of dimensions to
    // make one face entry per member.
    load->dimensions_ = std::move(dimensions);
    return load;
}

// The cast to the named interface comes before the conversion to void*, because the caller casts
// back to just that interface and its part of the object may lie at another address. An unknown id
// gives null with the same status 0, so the pointer is what a caller has to test.
unsigned int ReaderLoad::QueryInterface(int id, void** out)
{
    if (!out)
        return 0;
    if (id == IFM_ID_LOADS_AND_BOUNDARY_CONDITIONS)
        *out = static_cast<IFMLoadsAndBoundaryConditions*>(this);
    else if (id == IFM_ID_SINGLE_POINT_CONSTRAINT_LOAD)
        *out = static_cast<IFMSinglePointConstraintLoad*>(this);
    else
        *out = nullptr;
    return 0;
}

unsigned int ReaderLoad::GetName(char* name)
{
    CopyText(name, name_, kNameBuffer);
    return 0;
}

unsigned int ReaderLoad::GetId(int* id)
{
    SetInt(id, id_);
    return 0;
}

// Takes the new id through a pointer, and GetId answers it from then on. Null keeps the present
// id.
unsigned int ReaderLoad::SetId(int* id)
{
    if (id)
        id_ = *id;
    return 0;
}

unsigned int ReaderLoad::GetTypeName(char* name)
{
    CopyText(name, typeName_, kNameBuffer);
    return 0;
}

unsigned int ReaderLoad::GetTheClassName(char* name)
{
    CopyText(name, "IFMSinglePointConstraintLoad", kNameBuffer);
    return 0;
}

unsigned int ReaderLoad::GetNodeOutput(IFMNodeOutput** target)
{
    if (target)
        *target = nodeTarget_;
    return 0;
}

unsigned int ReaderLoad::GetCoordinateFrame(IFMCoordinateFrame** frame)
{
    if (frame)
        *frame = frame_;
    return 0;
}

unsigned int ReaderLoad::GetElementOutput(IFMElementOutput** target)
{
    if (target)
        *target = elementTarget_;
    return 0;
}

unsigned int ReaderLoad::GetNumDofsAndValues(int* count)
{
    SetInt(count, static_cast<int>(dofValues_.size()));
    return 0;
}

// Writes as many pointers as GetNumDofsAndValues counts: six for a nodal load, three for an
// inertial one, none for a pressure. The load keeps ownership, so the pointers are good only while
// it lives.
unsigned int ReaderLoad::EnumDegreeOfFreedomAndValue(IFMDegreeOfFreedomAndCoefficient** values)
{
    if (!values)
        return 0;
    for (size_t i = 0; i < dofValues_.size(); ++i)
        values[i] = dofValues_[i].get();
    return 0;
}

// The same lookup as QueryInterface under the load interface's own name, so both routes agree on
// every id.
unsigned int ReaderLoad::QueryLbc(int id, void** out)
{
    return QueryInterface(id, out);
}

// Variables 1 and 2 share the one field id of the load and other variables have none. With a field
// id of 7, variable 1 gives 7 and variable 3 gives 0.
unsigned int ReaderLoad::GetVariableDynamicFieldId(int variable, int* fieldId)
{
    SetInt(fieldId, (variable == 1 || variable == 2) ? fieldId_ : 0);
    return 0;
}

int ReaderLoad::GetNumComponents()
{
    return nodeTarget_ ? 6 : 3;
}

// The caller's array needs room for GetNumComponents values, six for a nodal load and three for
// one on elements.
unsigned int ReaderLoad::GetComponents(double* values)
{
    if (values)
        for (int i = 0; i < GetNumComponents(); ++i)
            values[i] = components_[i];
    return 0;
}

unsigned int ReaderLoad::GetLbcCategory(int* category)
{
    SetInt(category, kElementUniformCategory);
    return 0;
}

// Reaches components 0 to 2 only, and any other index gives 0.0 rather than reading outside the
// array. Components 3 to 5 of a nodal load are answered by GetComponents and by the degree of
// freedom entries.
unsigned int ReaderLoad::GetValueComponent(int component, double* value)
{
    SetReal(value, (component >= 0 && component < 3) ? components_[component] : 0.0);
    return 0;
}

unsigned int ReaderLoad::GetLoadOption(int* option)
{
    SetInt(option, 0);
    return 0;
}

unsigned int ReaderLoad::GetApplicationKind(int* kind)
{
    SetInt(kind, applicationKind_);
    return 0;
}

// Each call moves on to the next member, even when face is null. One call too many shifts the
// answers of all members after it.
unsigned int ReaderLoad::GetFaceNumber(int* face)
{
    SetInt(face, NextOf(faces_, nextFace_));
    return 0;
}

unsigned int ReaderLoad::GetShellSide(int* side)
{
    SetInt(side, shellSide_);
    return 0;
}

// Has its own cursor, so dimensions may be asked for in between the faces or after all of them
// without either disturbing the other.
unsigned int ReaderLoad::GetTargetDimension(int* dimension)
{
    SetInt(dimension, NextOf(dimensions_, nextDimension_));
    return 0;
}

// The direction is the one given to Inertial, and 0, 0, 0 for other loads. It takes three doubles.
unsigned int ReaderLoad::GetRotationAxis(double* direction, double* out1, double* out2,
                                         double* out3, double* out4, double* out5, double* out6)
{
    if (direction)
        std::copy(std::begin(axis_), std::end(axis_), direction);
    // The remaining outputs are zeroed rather than left untouched, so the caller does not go on
    // with uninitialised values. Null ones are skipped.
    for (double* out : {out1, out2, out3, out4, out5, out6})
        SetReal(out, 0.0);
    return 0;
}

ReaderContact::ReaderContact(std::string name, int32_t id, IFMElementOutput* target,
                             int dimension)
    : name_(std::move(name)), id_(id), target_(target), dimension_(dimension)
{
}

// The two interfaces come from separate base classes, so their addresses within the object differ.
// Handing out a plain this for the contact interface would make the caller use the wrong part.
unsigned int ReaderContact::QueryInterface(int id, void** out)
{
    if (!out)
        return 0;
    if (id == IFM_ID_LOADS_AND_BOUNDARY_CONDITIONS)
        *out = static_cast<IFMLoadsAndBoundaryConditions*>(this);
    else if (id == IFM_ID_CONTACT_LOAD)
        *out = static_cast<IFMContactLoad*>(this);
    else
        *out = nullptr;
    return 0;
}

unsigned int ReaderContact::GetName(char* name)
{
    CopyText(name, name_, kNameBuffer);
    return 0;
}

unsigned int ReaderContact::GetId(int* id)
{
    SetInt(id, id_);
    return 0;
}

unsigned int ReaderContact::SetId(int* id)
{
    if (id)
        id_ = *id;
    return 0;
}

unsigned int ReaderContact::GetTypeName(char* name)
{
    CopyText(name, "CONTACT", kNameBuffer);
    return 0;
}

unsigned int ReaderContact::GetTheClassName(char* name)
{
    CopyText(name, "IFMContactLoad", kNameBuffer);
    return 0;
}

unsigned int ReaderContact::QueryLbc(int id, void** out)
{
    return QueryInterface(id, out);
}

unsigned int ReaderContact::GetBodyKind(int* kind)
{
    SetInt(kind, kDeformableBody);
    return 0;
}

// Has to agree with the deformable kind that GetBodyKind answers, hence 0 for not rigid.
unsigned int ReaderContact::GetBodyRigidity(int* rigid)
{
    SetInt(rigid, 0);
    return 0;
}

// The body's region is the element group from GetElementOutput, so there is no geometry model to
// name, and the answer is -1 rather than an id.
unsigned int ReaderContact::GetGeometryModelId(int* id)
{
    SetInt(id, -1);
    return 0;
}

unsigned int ReaderContact::GetMotionControl(int* control)
{
    SetInt(control, 0);
    return 0;
}

// Writes three doubles, the origin.
unsigned int ReaderContact::GetReferencePoint(double* xyz)
{
    if (xyz)
        xyz[0] = xyz[1] = xyz[2] = 0.0;
    return 0;
}

unsigned int ReaderContact::GetElementOutput(IFMElementOutput** target)
{
    if (target)
        *target = target_;
    return 0;
}

unsigned int ReaderContact::GetDimension(int* dimension)
{
    SetInt(dimension, dimension_);
    return 0;
}

unsigned int ReaderContact::GetRigidBodyForm(int* form)
{
    SetInt(form, kElementGroupBody);
    return 0;
}

unsigned int ReaderContact::GetNodeId(int* id)
{
    SetInt(id, -1);
    return 0;
}

// The deck's minimal contact pair gives none of the body's settings.
#define F7_ZERO_REAL(member) \
    unsigned int ReaderContact::member(double* value) { SetReal(value, 0.0); return 0; }
#define F7_ZERO_INT(member) \
    unsigned int ReaderContact::member(int* value) { SetInt(value, 0); return 0; }
// Writes the terminator alone, so the text reads as empty and one character of room is enough.
#define F7_EMPTY_TEXT(member) \
    unsigned int ReaderContact::member(char* text) { if (text) text[0] = '\0'; return 0; }

// Each line defines one member that the class declares, and the macro must match the declared
// parameter: double, int or char pointer. The expansion is a whole function body, so no semicolon
// follows.
F7_ZERO_REAL(GetRealItem4)
F7_ZERO_REAL(GetRealItem5)
F7_ZERO_REAL(GetVectorX)
F7_ZERO_REAL(GetVectorY)
F7_ZERO_REAL(GetVectorZ)
F7_ZERO_REAL(GetRealItem15)
F7_ZERO_REAL(GetRealItem16)
F7_ZERO_REAL(GetRealItem17)
F7_ZERO_REAL(GetRealItem18)
F7_ZERO_REAL(GetRealItem19)
F7_ZERO_REAL(GetRealItem20)
F7_ZERO_REAL(GetRealItem21)
F7_ZERO_REAL(GetRealItem22)
F7_ZERO_REAL(GetRealItem23)
F7_ZERO_REAL(GetRealItem31)
F7_ZERO_REAL(GetRealItem35)
F7_ZERO_INT(GetIntegerItem24)
F7_ZERO_INT(GetIntegerItem25)
F7_ZERO_INT(GetIntegerItem26)
F7_ZERO_INT(GetAnalyticFlag)
F7_ZERO_INT(GetFlag28)
F7_ZERO_INT(GetFlag29)
F7_ZERO_INT(GetFlag30)
F7_EMPTY_TEXT(GetText32)
F7_EMPTY_TEXT(GetText33)
F7_EMPTY_TEXT(GetText34)

#undef F7_ZERO_REAL
#undef F7_ZERO_INT
#undef F7_EMPTY_TEXT

unsigned int ReaderContact::GetFieldIds(int* ids)
{
    // Three ids are written, so the caller's array must hold three ints.
    if (ids)
        ids[0] = ids[1] = ids[2] = 0;
    return 0;
}

ReaderLoadCase::ReaderLoadCase(int32_t id, std::string name,
                               std::vector<IFMLoadsAndBoundaryConditions*> lbcs)
    : id_(id), name_(std::move(name)), lbcs_(std::move(lbcs))
{
}

unsigned int ReaderLoadCase::GetName(char* name)
{
    // The load case name is copied under its own limit, kLoadCaseNameBuffer, while the class name
    // below uses kNameBuffer. The two are not interchangeable.
    CopyText(name, name_, kLoadCaseNameBuffer);
    return 0;
}

unsigned int ReaderLoadCase::GetId(int* id)
{
    SetInt(id, id_);
    return 0;
}

unsigned int ReaderLoadCase::GetLoadCaseType(int* type)
{
    SetInt(type, kStaticLoadCase);
    return 0;
}

unsigned int ReaderLoadCase::GetNumLoadsAndBoundaryConditions(int* count)
{
    SetInt(count, static_cast<int>(lbcs_.size()));
    return 0;
}

// Fills in the order given to the constructor, and the array must hold
// GetNumLoadsAndBoundaryConditions entries. Null asks for nothing and is no error.
unsigned int ReaderLoadCase::EnumLoadsAndBoundaryConditions(IFMLoadsAndBoundaryConditions** lbcs)
{
    if (!lbcs)
        return 0;
    for (size_t i = 0; i < lbcs_.size(); ++i)
        lbcs[i] = lbcs_[i];
    return 0;
}

unsigned int ReaderLoadCase::GetTheClassName(char* name)
{
    CopyText(name, "IFMLoadCase", kNameBuffer);
    return 0;
}

int ReaderLoadCase::id()
{
    return id_;
}

ReaderSubCase::ReaderSubCase(int32_t id, std::string name, WordList parameters)
    : id_(id), name_(std::move(name)), parameters_(std::move(parameters))
{
}

unsigned int ReaderSubCase::GetName(char* name)
{
    CopyText(name, name_, kLongNameBuffer);
    return 0;
}

unsigned int ReaderSubCase::GetId(int* id)
{
    SetInt(id, id_);
    return 0;
}

// Both GetId and id() answer the new value afterwards, so anything that refers to the step by id
// has to read it after this call.
unsigned int ReaderSubCase::SetId(int* id)
{
    if (id)
        id_ = *id;
    return 0;
}

unsigned int ReaderSubCase::GetNumSubcaseParameters(int* count)
{
    SetInt(count, static_cast<int>(parameters_.size()));
    return 0;
}

// The words come from the same list that GetNumSubcaseParameters counts, so that count is the room
// the array needs.
unsigned int ReaderSubCase::EnumSubCaseParameters(IFMWordAndValue** words)
{
    EnumWords(parameters_, words);
    return 0;
}

unsigned int ReaderSubCase::GetTheClassName(char* name)
{
    CopyText(name, "IFMSubCase", kNameBuffer);
    return 0;
}

int ReaderSubCase::id()
{
    return id_;
}

ReaderJob::ReaderJob(int32_t id, std::string name, unsigned analysisCode, WordList parameters,
                     std::vector<IFMSubCase*> subcases)
    : id_(id), name_(std::move(name)), analysisCode_(analysisCode),
      parameters_(std::move(parameters)), subcases_(std::move(subcases))
{
}

unsigned int ReaderJob::GetName(char* name)
{
    CopyText(name, name_, kLongNameBuffer);
    return 0;
}

// The text is copied into the job's own string, so the caller may reuse its buffer at once. Null
// keeps the present name, while an empty text replaces it.
unsigned int ReaderJob::SetName(char* name)
{
    if (name)
        name_ = name;
    return 0;
}

unsigned int ReaderJob::GetId(int* id)
{
    SetInt(id, id_);
    return 0;
}

// Answers a numeric code and no text. It is unsigned, which is why SetInt is not used and the null
// check stands here.
unsigned int ReaderJob::GetAnalysisName(unsigned* code)
{
    if (code)
        *code = analysisCode_;
    return 0;
}

unsigned int ReaderJob::GetNumJobsParameters(int* count)
{
    SetInt(count, static_cast<int>(parameters_.size()));
    return 0;
}

unsigned int ReaderJob::EnumJobParameters(IFMWordAndValue** words)
{
    EnumWords(parameters_, words);
    return 0;
}

unsigned int ReaderJob::GetNumSubcases(int* count)
{
    SetInt(count, static_cast<int>(subcases_.size()));
    return 0;
}

// Steps come out in the order the constructor received them, as pointers the job does not own.
unsigned int ReaderJob::EnumSubCases(IFMSubCase** subcases)
{
    if (!subcases)
        return 0;
    for (size_t i = 0; i < subcases_.size(); ++i)
        subcases[i] = subcases_[i];
    return 0;
}

unsigned int ReaderJob::GetTheClassName(char* name)
{
    CopyText(name, "IFMAnalysisJob", kNameBuffer);
    return 0;
}

int ReaderJob::id()
{
    return id_;
}

} // namespace deck

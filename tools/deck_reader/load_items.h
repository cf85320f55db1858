/*
 * Declares the objects that present a deck's loads, contact bodies, load cases, steps and job
 * through the import's interfaces. They are put together from the bottom up: loads and contact
 * bodies first, then the load case that lists them, and steps before the job that lists those. A
 * load owns its degree of freedom entries, but the links between the other objects, and from them
 * to node and element groups, are plain pointers. Whoever builds the objects must therefore keep
 * them all alive until the import is done.
 */
#pragma once
// The reader's loads and boundary conditions, contact bodies, load cases,
// load steps and analysis job.

#include "deck_reader/analysis_items.h"

#include "feak7/model_item_classes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace deck {

// The value the import takes for a component that is not given.
constexpr double kNoData = -99999.0;

// One degree of freedom with its value, fixed once built. ReaderLoad makes and owns these and
// hands out pointers to them.
class ReaderDofValue : public CFMDegreeOfFreedomAndCoefficient
{
public:
    // dof counts from 0: a nodal load passes 0 to 5, an inertial one 0 to 2.
    ReaderDofValue(int32_t dof, double value) : dof_(dof), value_(value) {}
    unsigned int GetDegreeOfFreedom(int* dof) override;
    unsigned int GetCoefficient(double* value) override;
    unsigned int GetTheClassName(char* name) override;

private:
    int32_t dof_;
    double value_;
};

// A nodal load or boundary condition ("DISPLACEMENT", "FORCE") or a
// pressure on elements ("PRESSURE").
class ReaderLoad : public CFMSinglePointConstraintLoad
{
public:
    // Six components, kNoData where the deck gives none, along the
    // directions of frame (null: the global ones).
    static std::unique_ptr<ReaderLoad> Nodal(std::string typeName, std::string name, int32_t id,
                                             IFMNodeOutput* target, const double values[6],
                                             int32_t fieldId, IFMCoordinateFrame* frame = nullptr);
    // One face (or edge) number and dimension for every member of target.
    static std::unique_ptr<ReaderLoad> Pressure(std::string name, int32_t id,
                                                IFMElementOutput* target, double magnitude,
                                                int applicationKind, int shellSide,
                                                std::vector<int> faces,
                                                std::vector<int> dimensions, int32_t fieldId);

    // An inertial load on elements ("INERTIAL LOAD"): of application kind
    // 0 an acceleration (three components), of kind 5 a rotation about the
    // axis through the origin along direction, whose rotational speed is the
    // square root of values[0].
    static std::unique_ptr<ReaderLoad> Inertial(std::string name, int32_t id, IFMElementOutput* target,
                                                const double values[3], int applicationKind,
                                                const double direction[3], std::vector<int> dimensions,
                                                int32_t fieldId);

    // The load and boundary condition part.
    unsigned int QueryInterface(int id, void** out) override;
    unsigned int GetName(char* name) override;
    unsigned int GetId(int* id) override;
    // Overwrites the id given to the factory, and null is ignored.
    unsigned int SetId(int* id) override;
    unsigned int GetTypeName(char* name) override;
    unsigned int GetTheClassName(char* name) override;

    // The single-point-constraint load part.
    unsigned int GetNodeOutput(IFMNodeOutput** target) override;
    // Null unless a frame was passed to Nodal, as loads on elements have none.
    unsigned int GetCoordinateFrame(IFMCoordinateFrame** frame) override;
    unsigned int GetElementOutput(IFMElementOutput** target) override;
    unsigned int GetNumDofsAndValues(int* count) override;
    // Needs an array sized from GetNumDofsAndValues, and the entries stay the load's property.
    unsigned int EnumDegreeOfFreedomAndValue(IFMDegreeOfFreedomAndCoefficient** values) override;
    unsigned int QueryLbc(int id, void** out) override;
    unsigned int GetVariableDynamicFieldId(int variable, int* fieldId) override;
    // Returns the count itself, not a status as the other getters do.
    int GetNumComponents() override;
    unsigned int GetComponents(double* values) override;
    unsigned int GetLbcCategory(int* category) override;
    unsigned int GetValueComponent(int component, double* value) override;
    unsigned int GetLoadOption(int* option) override;
    unsigned int GetApplicationKind(int* kind) override;
    // Not a plain read: each call steps to the next member of the target, as GetTargetDimension
    // does with its own list.
    unsigned int GetFaceNumber(int* face) override;
    unsigned int GetShellSide(int* side) override;
    unsigned int GetTargetDimension(int* dimension) override;
    unsigned int GetRotationAxis(double* direction, double* out1, double* out2, double* out3,
                                 double* out4, double* out5, double* out6) override;

private:
    // Private so that a load comes from one of the factories, which set the target and the values
    // that belong to it.
    ReaderLoad(std::string typeName, std::string name, int32_t id, int32_t fieldId);

    // typeName_ is the kind of load, such as PRESSURE, and is not the fixed class name that
    // GetTheClassName answers.
    std::string typeName_, name_;
    int32_t id_;
    // Answered for variables 1 and 2 alike, with 0 for any other variable.
    int32_t fieldId_;
    // A factory sets either this or elementTarget_, and the other stays null. GetNumComponents
    // tells the two cases apart by this pointer. Neither target is owned.
    IFMNodeOutput* nodeTarget_ = nullptr;
    IFMElementOutput* elementTarget_ = nullptr;
    IFMCoordinateFrame* frame_ = nullptr;
    // Held by pointer so that an entry keeps its address when the vector grows, since those
    // addresses are handed to the import. It also makes a load impossible to copy.
    std::vector<std::unique_ptr<ReaderDofValue>> dofValues_;
    // A nodal load fills all six, an inertial one the first three, a pressure only the first. For
    // a rotation the first holds the square of the speed: 9 stands for a speed of 3.
    double components_[6] = {0, 0, 0, 0, 0, 0};
    // Set by Inertial only, and kept as given without scaling to unit length.
    double axis_[3] = {0, 0, 0};
    int applicationKind_ = 0;
    int shellSide_ = 0;
    // Parallel lists with one entry per member of elementTarget_. An inertial load fills faces_
    // with zeros to the length of dimensions_.
    std::vector<int> faces_, dimensions_;
    // The import asks for the face and the dimension once per member, in
    // member order.
    size_t nextFace_ = 0, nextDimension_ = 0;
};

// A deformable contact body on the elements of a surface.
class ReaderContact : public CFMLoadsAndBoundaryConditions, public IFMContactLoad
{
public:
    // The target is kept as a pointer and not owned, so it must outlive the body.
    ReaderContact(std::string name, int32_t id, IFMElementOutput* target, int dimension);

    // Overrides the one of the load and boundary condition part. QueryLbc, from the contact part,
    // forwards to it, so a caller can get from either interface to the other.
    unsigned int QueryInterface(int id, void** out) override;
    unsigned int GetName(char* name) override;
    unsigned int GetId(int* id) override;
    unsigned int SetId(int* id) override;
    unsigned int GetTypeName(char* name) override;
    unsigned int GetTheClassName(char* name) override;

    unsigned int QueryLbc(int id, void** out) override;
    unsigned int GetBodyKind(int* kind) override;
    unsigned int GetBodyRigidity(int* rigid) override;
    unsigned int GetGeometryModelId(int* id) override;
    unsigned int GetRealItem4(double* value) override;
    unsigned int GetRealItem5(double* value) override;
    unsigned int GetMotionControl(int* control) override;
    unsigned int GetReferencePoint(double* xyz) override;
    unsigned int GetElementOutput(IFMElementOutput** target) override;
    unsigned int GetDimension(int* dimension) override;
    unsigned int GetRigidBodyForm(int* form) override;
    unsigned int GetVectorX(double* value) override;
    unsigned int GetVectorY(double* value) override;
    unsigned int GetVectorZ(double* value) override;
    unsigned int GetNodeId(int* id) override;
    unsigned int GetRealItem15(double* value) override;
    unsigned int GetRealItem16(double* value) override;
    unsigned int GetRealItem17(double* value) override;
    unsigned int GetRealItem18(double* value) override;
    unsigned int GetRealItem19(double* value) override;
    unsigned int GetRealItem20(double* value) override;
    unsigned int GetRealItem21(double* value) override;
    unsigned int GetRealItem22(double* value) override;
    unsigned int GetRealItem23(double* value) override;
    unsigned int GetIntegerItem24(int* value) override;
    unsigned int GetIntegerItem25(int* value) override;
    unsigned int GetIntegerItem26(int* value) override;
    unsigned int GetAnalyticFlag(int* flag) override;
    unsigned int GetFlag28(int* flag) override;
    unsigned int GetFlag29(int* flag) override;
    unsigned int GetFlag30(int* flag) override;
    unsigned int GetRealItem31(double* value) override;
    unsigned int GetText32(char* text) override;
    unsigned int GetText33(char* text) override;
    unsigned int GetText34(char* text) override;
    unsigned int GetRealItem35(double* value) override;
    unsigned int GetFieldIds(int* ids) override;

private:
    std::string name_;
    int32_t id_;
    IFMElementOutput* target_;
    // Handed back as given, one dimension for the whole body rather than one per member as in
    // ReaderLoad.
    int dimension_;
};

// A static load case: a named list of loads and contact bodies, which share the
// IFMLoadsAndBoundaryConditions interface and so fit in one list.
class ReaderLoadCase : public CFMLoadCase
{
public:
    ReaderLoadCase(int32_t id, std::string name,
                   std::vector<IFMLoadsAndBoundaryConditions*> lbcs);
    unsigned int GetName(char* name) override;
    unsigned int GetId(int* id) override;
    unsigned int GetLoadCaseType(int* type) override;
    unsigned int GetNumLoadsAndBoundaryConditions(int* count) override;
    unsigned int EnumLoadsAndBoundaryConditions(IFMLoadsAndBoundaryConditions** lbcs) override;
    unsigned int GetTheClassName(char* name) override;
    // The id that GetId writes, returned directly.
    int id() override;

private:
    int32_t id_;
    std::string name_;
    // Not owned, and kept in the order in which they are enumerated.
    std::vector<IFMLoadsAndBoundaryConditions*> lbcs_;
};

// A load step; the import hands back the id of the step it created.
class ReaderSubCase : public CFMStaticSubcase
{
public:
    ReaderSubCase(int32_t id, std::string name, WordList parameters);
    unsigned int GetName(char* name) override;
    unsigned int GetId(int* id) override;
    // Replaces id_, so the id from the constructor is lost once the import has called this.
    unsigned int SetId(int* id) override;
    unsigned int GetNumSubcaseParameters(int* count) override;
    unsigned int EnumSubCaseParameters(IFMWordAndValue** words) override;
    unsigned int GetTheClassName(char* name) override;
    int id() override;

private:
    int32_t id_;
    std::string name_;
    // Both the count and the enumeration read this one list, so they cannot disagree.
    WordList parameters_;
};

// The top of the structure, with the job's own parameters and the steps in order. Unlike a step it
// has no SetId here, so its id stays as built.
class ReaderJob : public CFMAnalysisJob
{
public:
    // The steps must exist before the job and outlive it, since only their pointers are kept.
    ReaderJob(int32_t id, std::string name, unsigned analysisCode, WordList parameters,
              std::vector<IFMSubCase*> subcases);
    unsigned int GetName(char* name) override;
    unsigned int SetName(char* name) override;
    unsigned int GetId(int* id) override;
    unsigned int GetAnalysisName(unsigned* code) override;
    unsigned int GetNumJobsParameters(int* count) override;
    unsigned int EnumJobParameters(IFMWordAndValue** words) override;
    unsigned int GetNumSubcases(int* count) override;
    unsigned int EnumSubCases(IFMSubCase** subcases) override;
    unsigned int GetTheClassName(char* name) override;
    int id() override;

private:
    int32_t id_;
    std::string name_;
    // A code from the caller, passed on unchanged by GetAnalysisName.
    unsigned analysisCode_;
    WordList parameters_;
    std::vector<IFMSubCase*> subcases_;
};

} // namespace deck

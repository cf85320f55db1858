/*
 * Defines one abstract model interface that serves both ends of an import, and the concrete class
 * on the receiving end. The reader's model implements IFMFeaModel and is passed as the source to
 * CFMFeaModel::ReadFromFeaModel, which runs the import; Export writes the source's families into
 * the database, which has to be open by then. The data is therefore fetched from the source by the
 * receiving object. The order of the interface's members is part of the contract with its callers,
 * while CFMFeaModel itself has fields only for counters and three texts.
 */
#pragma once
// The model interface: the reader's model implements it, and the system's
// own model object (CFMFeaModel) runs an import from it. The number beside a
// member is its position (see model_types.h).

#include "feak7/model_items.h"

#include <cstdint>

// Every member but the destructor is pure, so an implementation must supply all 76 before an
// object of it can be made. The virtual table follows the order of declaration: a member put in
// after GetId would move SetId from 2 to 3 and each later one along by one, and a caller built
// earlier would reach the wrong function with no compile or link error. New members therefore go
// after position 76, and none may be removed or reordered.
class IFMFeaModel
{
public:
    // Virtual so that deleting a model through an IFMFeaModel pointer runs the destructor of the
    // class that implements it.
    virtual ~IFMFeaModel() = default;                                      // 0
    virtual unsigned int GetId(int* id) = 0;                               // 1
    // Setters with a value take its address, as the getters do. The parameter is not const, so a
    // literal or a const int cannot be passed and the caller needs a variable.
    virtual unsigned int SetId(int* id) = 0;                               // 2
    // What is asked for comes back through the argument, as the function's own result is the
    // unsigned int. The caller passes the address of a pointer of the family's interface type.
    virtual unsigned int EnumCoordinateFrames(IFMCoordinateFrame** frames) = 0; // 3
    virtual unsigned int EnumNodes(IFMNode** nodes) = 0;                   // 4
    virtual unsigned int EnumElements(IFMElement** elements) = 0;          // 5
    virtual unsigned int EnumMaterials(IFMMaterial** materials) = 0;       // 6
    virtual unsigned int EnumTabularFields(IFMTabularField** fields) = 0;  // 7
    virtual unsigned int EnumProperties(IFMProperty** properties) = 0;     // 8
    // CFMFeaModel repeats this spelling with override, so a change of the name on one side alone
    // does not compile; the reader's model has to follow it too.
    virtual unsigned int LoadsAndBoundaryCondtions(IFMLoadsAndBoundaryConditions** lbcs) = 0; // 9
    virtual unsigned int Loadcases(IFMLoadCase** loadCases) = 0;           // 10
    virtual unsigned int EnumJobs(IFMAnalysisJob** jobs) = 0;              // 11
    virtual unsigned int EnumSubcases(IFMSubCase** subcases) = 0;          // 12
    virtual unsigned int EnumPoints(IFMPoint** points) = 0;                // 13
    // Takes nothing from the caller, unlike SetEnumCompositeMats and SetEnumMPCs, which are given
    // the address of a pointer.
    virtual unsigned int SetEnumCoordinateFrames() = 0;                    // 14
    virtual unsigned int SetEnumNodes() = 0;                               // 15
    virtual unsigned int SetEnumElements() = 0;                            // 16
    virtual unsigned int SetEnumMaterials() = 0;                           // 17
    virtual unsigned int SetEnumTabularFields() = 0;                       // 18
    virtual unsigned int SetEnumProperties() = 0;                          // 19
    virtual unsigned int SetLoadsAndBoundaryCondtions() = 0;               // 20
    virtual unsigned int SetLoadcases() = 0;                               // 21
    virtual unsigned int SetEnumJobs() = 0;                                // 22
    virtual unsigned int WriteToFeaModel(char* first, char* second, CMessage& log,
                                         int option) = 0;                  // 23
    // The source has this same interface type, so the receiver needs to know nothing of the
    // reader's class and can ask it only through the members declared here. The log is a
    // reference, so a caller must have a message object to pass.
    virtual unsigned int ReadFromFeaModel(IFMFeaModel* source, CMessage& log) = 0; // 24
    virtual unsigned int GetNumCoordniateFrames(int* count) = 0;           // 25
    virtual unsigned int SetNumCoordniateFrames(int* count) = 0;           // 26
    virtual unsigned int GetNumNodes(int* count) = 0;                      // 27
    virtual unsigned int SetNumNodes(int* count) = 0;                      // 28
    // A family's members do not stand together: subcases have their enumeration at 12, this member
    // at 29 and their counts at 45 and 46. Search the whole class before adding a member that
    // seems to be absent.
    virtual unsigned int SetEnumSubcases() = 0;                            // 29
    virtual unsigned int SetEnumPoints() = 0;                              // 30
    virtual unsigned int GetNumPoints(int* count) = 0;                     // 31
    virtual unsigned int SetNumPoints(int* count) = 0;                     // 32
    virtual unsigned int GetNumElements(int* count) = 0;                   // 33
    virtual unsigned int SetNumElements(int* count) = 0;                   // 34
    virtual unsigned int GetNumMaterials(int* count) = 0;                  // 35
    virtual unsigned int SetNumMaterials(int* count) = 0;                  // 36
    virtual unsigned int GetNumProperties(int* count) = 0;                 // 37
    virtual unsigned int SetNumProperties(int* count) = 0;                 // 38
    virtual unsigned int GetNumLoadsAndBoundaryConditions(int* count) = 0; // 39
    virtual unsigned int SetNumLoadsAndBoundaryConditions(int* count) = 0; // 40
    virtual unsigned int GetNumLoadcases(int* count) = 0;                  // 41
    virtual unsigned int SetNumLoadcases(int* count) = 0;                  // 42
    virtual unsigned int GetNumJobs(int* count) = 0;                       // 43
    virtual unsigned int SetNumJobs(int* count) = 0;                       // 44
    virtual unsigned int GetNumSubcases(int* count) = 0;                   // 45
    virtual unsigned int SetNumSubcases(int* count) = 0;                   // 46
    virtual unsigned int EnumGroups(IFMGroup** groups) = 0;                // 47
    virtual unsigned int SetEnumGroups() = 0;                              // 48
    virtual unsigned int GetNumGroups(int* count) = 0;                     // 49
    virtual unsigned int SetNumGroups(int* count) = 0;                     // 50
    virtual unsigned int GetLoadCaseType(int* type) = 0;                   // 51
    // The setter follows at 67. Load sets have a count but no enumeration in this interface.
    virtual unsigned int GetNumLoadsets(int* count) = 0;                   // 52
    virtual unsigned int EnumSplineCurves(IFMSplineCurve** curves) = 0;    // 53
    // Spline curves have no setter for their count, nor have the surfaces at 58, so these two
    // counts can only be read through the interface.
    virtual unsigned int GetNumSplines(int* count) = 0;                    // 54
    virtual unsigned int SetEnumSplineCurves() = 0;                        // 55
    virtual unsigned int EnumNurbSurfaces(IFMNurbSurface** surfaces) = 0;  // 56
    virtual unsigned int SetEnumNurbSurfaces() = 0;                        // 57
    virtual unsigned int GetNumNurbSurfaces(int* count) = 0;               // 58
    virtual unsigned int GetNumTabularFields(int* count) = 0;              // 59
    virtual unsigned int SetNumTabularFields(int* count) = 0;              // 60
    // No buffer size goes with the pointer, so the callee cannot tell how much room there is: the
    // caller must supply enough for the longest name, its ending null included. The same holds for
    // GetFileName and getAnalType.
    virtual unsigned int GetName(char* name) = 0;                          // 61
    virtual unsigned int SetName(char* name) = 0;                          // 62
    virtual unsigned int GetFileName(char* name) = 0;                      // 63
    virtual unsigned int SetFileName(char* name) = 0;                      // 64
    virtual unsigned int getAnalType(char* type) = 0;                      // 65
    virtual unsigned int setAnalType(char* type) = 0;                      // 66
    virtual unsigned int SetNumLoadsets(int* count) = 0;                   // 67
    virtual unsigned int GetNumCompositeMats(int* count) = 0;              // 68
    virtual unsigned int EnumCompositeMats(IFMLamPlySeq** laminates) = 0;  // 69
    virtual unsigned int SetEnumCompositeMats(IFMLamPlySeq** laminates) = 0; // 70
    virtual unsigned int EnumMPCs(IFMMultiPointConstraint** mpcs) = 0;     // 71
    virtual unsigned int SetEnumMPCs(IFMMultiPointConstraint** mpcs) = 0;  // 72
    virtual unsigned int SetNumCompositeMats(int* count) = 0;              // 73
    virtual unsigned int GetNumMPCs(int* count) = 0;                       // 74
    // The option can only be read here; the interface has no setter for it.
    virtual unsigned int getTranslatorOption(int* option) = 0;             // 75
    virtual unsigned int SetNumMPCs(int* count) = 0;                       // 76
};

// The system's model object, made by CK7fea::CreateObject. Its
// ReadFromFeaModel runs one whole import from the reader's model.
class CFMFeaModel : public IFMFeaModel
{
public:
    CFMFeaModel();
    ~CFMFeaModel() override;

    // An override takes the slot of the member it overrides, so the order of the lines in this
    // class moves nothing. The override keyword turns a drift in a signature into a compile error
    // at that line. The class has no field for an id, so SetId has no place in the object to keep
    // one.
    unsigned int GetId(int* id) override;
    unsigned int SetId(int* id) override;
    // The class has no field that holds items of any family; the items of an import are those of
    // the source given to ReadFromFeaModel.
    unsigned int EnumCoordinateFrames(IFMCoordinateFrame** frames) override;
    unsigned int EnumNodes(IFMNode** nodes) override;
    unsigned int EnumElements(IFMElement** elements) override;
    unsigned int EnumMaterials(IFMMaterial** materials) override;
    unsigned int EnumTabularFields(IFMTabularField** fields) override;
    unsigned int EnumProperties(IFMProperty** properties) override;
    unsigned int LoadsAndBoundaryCondtions(IFMLoadsAndBoundaryConditions** lbcs) override;
    unsigned int Loadcases(IFMLoadCase** loadCases) override;
    unsigned int EnumJobs(IFMAnalysisJob** jobs) override;
    unsigned int EnumSubcases(IFMSubCase** subcases) override;
    unsigned int EnumPoints(IFMPoint** points) override;
    unsigned int SetEnumCoordinateFrames() override;
    unsigned int SetEnumNodes() override;
    unsigned int SetEnumElements() override;
    unsigned int SetEnumMaterials() override;
    unsigned int SetEnumTabularFields() override;
    unsigned int SetEnumProperties() override;
    unsigned int SetLoadsAndBoundaryCondtions() override;
    unsigned int SetLoadcases() override;
    unsigned int SetEnumJobs() override;
    unsigned int WriteToFeaModel(char* first, char* second, CMessage& log, int option) override;
    // The class has no field for the source either, so each import has to be given its model
    // again.
    unsigned int ReadFromFeaModel(IFMFeaModel* source, CMessage& log) override;
    unsigned int GetNumCoordniateFrames(int* count) override;
    unsigned int SetNumCoordniateFrames(int* count) override;
    // The field m_numNodes does not stand behind this pair, since no member uses a counter other
    // than the one for points. Do not expect a number given to SetNumNodes to come back from that
    // field.
    unsigned int GetNumNodes(int* count) override;
    unsigned int SetNumNodes(int* count) override;
    unsigned int SetEnumSubcases() override;
    unsigned int SetEnumPoints() override;
    unsigned int GetNumPoints(int* count) override;
    unsigned int SetNumPoints(int* count) override;
    unsigned int GetNumElements(int* count) override;
    unsigned int SetNumElements(int* count) override;
    unsigned int GetNumMaterials(int* count) override;
    unsigned int SetNumMaterials(int* count) override;
    unsigned int GetNumProperties(int* count) override;
    unsigned int SetNumProperties(int* count) override;
    unsigned int GetNumLoadsAndBoundaryConditions(int* count) override;
    unsigned int SetNumLoadsAndBoundaryConditions(int* count) override;
    unsigned int GetNumLoadcases(int* count) override;
    unsigned int SetNumLoadcases(int* count) override;
    unsigned int GetNumJobs(int* count) override;
    unsigned int SetNumJobs(int* count) override;
    unsigned int GetNumSubcases(int* count) override;
    unsigned int SetNumSubcases(int* count) override;
    unsigned int EnumGroups(IFMGroup** groups) override;
    unsigned int SetEnumGroups() override;
    unsigned int GetNumGroups(int* count) override;
    unsigned int SetNumGroups(int* count) override;
    unsigned int GetLoadCaseType(int* type) override;
    // There is no counter field for load sets, and none for spline curves or NURB surfaces.
    unsigned int GetNumLoadsets(int* count) override;
    unsigned int EnumSplineCurves(IFMSplineCurve** curves) override;
    unsigned int GetNumSplines(int* count) override;
    unsigned int SetEnumSplineCurves() override;
    unsigned int EnumNurbSurfaces(IFMNurbSurface** surfaces) override;
    unsigned int SetEnumNurbSurfaces() override;
    unsigned int GetNumNurbSurfaces(int* count) override;
    unsigned int GetNumTabularFields(int* count) override;
    unsigned int SetNumTabularFields(int* count) override;
    unsigned int GetName(char* name) override;
    unsigned int SetName(char* name) override;
    unsigned int GetFileName(char* name) override;
    unsigned int SetFileName(char* name) override;
    unsigned int getAnalType(char* type) override;
    unsigned int setAnalType(char* type) override;
    unsigned int SetNumLoadsets(int* count) override;
    unsigned int GetNumCompositeMats(int* count) override;
    unsigned int EnumCompositeMats(IFMLamPlySeq** laminates) override;
    unsigned int SetEnumCompositeMats(IFMLamPlySeq** laminates) override;
    unsigned int EnumMPCs(IFMMultiPointConstraint** mpcs) override;
    unsigned int SetEnumMPCs(IFMMultiPointConstraint** mpcs) override;
    unsigned int SetNumCompositeMats(int* count) override;
    unsigned int GetNumMPCs(int* count) override;
    unsigned int getTranslatorOption(int* option) override;
    unsigned int SetNumMPCs(int* count) override;

    // Writes every family of the reader's model into the open database.
    unsigned int Export(IFMFeaModel* source, CMessage& log);

private:
    // Counters of the model's families; only the point counter (the
    // twelfth) is read and written by members of this class.
    int32_t m_numFrames;
    // The counters follow one another without gaps, 4 bytes each, so the point counter lies 11 * 4
    // = 44 bytes after m_numFrames. Adding or moving a counter shifts the fields behind it, so
    // code that shares this class must be rebuilt together.
    int32_t m_numNodes;
    int32_t m_numElements;
    int32_t m_numMaterials;
    int32_t m_numTabularFields;
    int32_t m_numProperties;
    int32_t m_numLbcs;
    int32_t m_numLoadcases;
    int32_t m_numJobs;
    int32_t m_numSubcases;
    int32_t m_numGroups;
    // The one counter in use; the others can be changed without an effect on what this class's
    // members do.
    int32_t m_numPoints;
    int32_t m_numCompositeMats;
    int32_t m_numMpcs;
    // Room for 255 characters and the ending null; m_fileName has the same size, so a longer path
    // does not fit there.
    char m_name[256];
    char m_fileName[256];
    // Shorter than the two names: 79 characters and the ending null.
    char m_analType[80];
};

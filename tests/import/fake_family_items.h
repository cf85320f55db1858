/*
 * Stands in for the reader's objects: each class overrides the virtual getters of a reader base
 * class and answers from values held in its own fields. Lists are handed over in two steps, first
 * a count and then a call that fills an array the caller has sized from that count. The pointers
 * written are borrowed, so the fakes have to outlive the import that reads them. Some classes also
 * record what the import passes in, such as the ids given to subcases and materials, for the test
 * to check afterwards.
 */
#pragma once
// Reader items of the group, MPC, load case, job, load step, material and
// tabular field families for the import tests, and a model that hands out
// load cases and subcases. Every item answers from what the test put in.

#include "import/fake_reader_model.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace fake {

// A tagged value: type_ tells the reader which member of the union is meaningful. The factories
// below set both together, which keeps them in agreement: 1 and 5 go with ival, 3 with dval and 4
// with text.
class Word : public CFMWordAndValue
{
public:
    static std::unique_ptr<Word> Integer(std::string name, int value, int wordId = 0)
    {
        auto w = std::make_unique<Word>(std::move(name), 1u, wordId);
        w->value_.ival = value;
        return w;
    }
    static std::unique_ptr<Word> Real(std::string name, double value, int wordId = 0)
    {
        auto w = std::make_unique<Word>(std::move(name), 3u, wordId);
        w->value_.dval = value;
        return w;
    }
    static std::unique_ptr<Word> Text(std::string name, const std::string& value, int wordId = 0)
    {
        auto w = std::make_unique<Word>(std::move(name), 4u, wordId);
        // Copies at most one character less than the buffer holds, so a longer value is cut, and a
        // shorter one is padded with zeros. The last byte is not written here.
        std::strncpy(w->value_.text, value.c_str(), sizeof w->value_.text - 1);
        return w;
    }
    // A field reference (word type 5): the value is the field id.
    static std::unique_ptr<Word> Field(std::string name, int fieldId, int wordId)
    {
        auto w = std::make_unique<Word>(std::move(name), 5u, wordId);
        w->value_.ival = fieldId;
        return w;
    }

    // Public because make_unique has to reach it. It leaves the value at its initial state, so
    // build words through the factories, which fill the value in afterwards.
    Word(std::string name, unsigned type, int wordId) : name_(std::move(name)), type_(type), wordId_(wordId) {}
    unsigned int GetWordId(int* id) override
    {
        *id = wordId_;
        return 0;
    }
    unsigned int GetName(char* name) override
    {
        CopyName(name, name_.c_str());
        return 0;
    }
    unsigned int GetWordType(unsigned* type) override
    {
        *type = type_;
        return 0;
    }
    unsigned int GetValue(UNIONDATATYPE* value) override
    {
        // Copies the whole union whatever the type is; the caller picks the member to read from
        // the answer of GetWordType.
        std::memcpy(value, &value_, sizeof value_);
        return 0;
    }

private:
    std::string name_;
    unsigned type_;
    int wordId_;
    UNIONDATATYPE value_{};
};

using Words = std::vector<std::unique_ptr<Word>>;

// Writes one pointer per word without a bounds check, so the array needs room for words.size()
// entries. The words stay owned by the vector; each lives in its own allocation, so moving the
// vector does not invalidate the pointers.
inline void FillWords(const Words& words, IFMWordAndValue** out)
{
    for (size_t i = 0; i < words.size(); ++i)
        out[i] = words[i].get();
}

// Holds the nodes without owning them. The class name is a parameter so that a test can present
// the group under another name than the default.
class NodeGroup : public CFMNodeGroup
{
public:
    NodeGroup(const std::string& name, std::vector<IFMNode*> nodes, std::string className = "IFMNodeGroup")
        : name_(name), className_(std::move(className)), nodes_(std::move(nodes))
    {
        // The inherited name pointer refers to this object's own string, so the group has to stay
        // where it was constructed: in a copy, the pointer would still lead to the first object's
        // string.
        m_name = name_.data();
    }
    unsigned int GetTheClassName(char* name) override
    {
        CopyName(name, className_.c_str());
        return 0;
    }
    unsigned int GetNumNodes(int* count) override
    {
        *count = static_cast<int>(nodes_.size());
        return 0;
    }
    unsigned int EnumNodes(IFMNode** nodes) override
    {
        for (size_t i = 0; i < nodes_.size(); ++i)
            nodes[i] = nodes_[i];
        return 0;
    }

private:
    std::string name_;
    std::string className_;
    std::vector<IFMNode*> nodes_;
};

class ElementGroup : public CFMElementGroup
{
public:
    ElementGroup(const std::string& name, std::vector<IFMElement*> elements)
        : name_(name), elements_(std::move(elements))
    {
        // Points into name_, with the same rule as for NodeGroup: do not copy or move the group.
        m_name = name_.data();
    }
    unsigned int GetTheClassName(char* name) override
    {
        CopyName(name, "IFMElementGroup");
        return 0;
    }
    unsigned int GetNumElements(int* count) override
    {
        *count = static_cast<int>(elements_.size());
        return 0;
    }
    unsigned int EnumElements(IFMElement** elements) override
    {
        for (size_t i = 0; i < elements_.size(); ++i)
            elements[i] = elements_[i];
        return 0;
    }

private:
    std::string name_;
    std::vector<IFMElement*> elements_;
};

// Filled in by setting the public vectors directly. The counts come from each vector separately
// and nothing makes them agree, so a test can also describe uneven lists. The coefficients have no
// count call of their own here.
class Mpc : public CFMMultiPointConstraint
{
public:
    int id = 1;
    int type = 1;
    std::vector<int> depNodes, depDofs, indNodes, indDofs;
    std::vector<double> coefficients;

    unsigned int GetMPCId(int* out) override { *out = id; return 0; }
    unsigned int GetMpcTypeId(int* out) override { *out = type; return 0; }
    unsigned int GetNumDepNode(int* n) override { *n = static_cast<int>(depNodes.size()); return 0; }
    unsigned int GetNumIndNode(int* n) override { *n = static_cast<int>(indNodes.size()); return 0; }
    unsigned int GetNumDepDofs(int* n) override { *n = static_cast<int>(depDofs.size()); return 0; }
    unsigned int GetNumIndDofs(int* n) override { *n = static_cast<int>(indDofs.size()); return 0; }
    unsigned int GetDepNode(int** out) override { return Write(out, depNodes); }
    unsigned int GetIndNode(int** out) override { return Write(out, indNodes); }
    unsigned int GetDepDofs(int** out) override { return Write(out, depDofs); }
    unsigned int GetIndDofs(int** out) override { return Write(out, indDofs); }
    unsigned int GetCoefficient(double** out) override { return Write(out, coefficients); }

private:
    template <typename T>
    static unsigned int Write(T** out, const std::vector<T>& values)
    {
        // Fills the array that *out already points to and does not replace the pointer. With
        // values {4, 7} it sets (*out)[0] to 4 and (*out)[1] to 7. An empty vector touches
        // nothing.
        for (size_t i = 0; i < values.size(); ++i)
            (*out)[i] = values[i];
        return 0;
    }
};

class Lbc : public CFMLoadsAndBoundaryConditions
{
public:
    explicit Lbc(int id) : id_(id) {}
    unsigned int GetId(int* id) override { *id = id_; return 0; }
    // Returns 0 although it hands out null, so a caller has to look at the pointer and not just at
    // the status.
    unsigned int QueryInterface(int, void** out) override { *out = nullptr; return 0; }

private:
    int id_;
};

// Refers to its loads and boundary conditions without owning them; with the default argument it
// has none.
class LoadCase : public CFMLoadCase
{
public:
    LoadCase(std::string name, int type, std::vector<IFMLoadsAndBoundaryConditions*> lbcs = {})
        : name_(std::move(name)), type_(type), lbcs_(std::move(lbcs))
    {
    }
    unsigned int GetName(char* name) override { CopyName(name, name_.c_str()); return 0; }
    unsigned int GetLoadCaseType(int* type) override { *type = type_; return 0; }
    unsigned int GetNumLoadsAndBoundaryConditions(int* n) override
    {
        *n = static_cast<int>(lbcs_.size());
        return 0;
    }
    unsigned int EnumLoadsAndBoundaryConditions(IFMLoadsAndBoundaryConditions** out) override
    {
        for (size_t i = 0; i < lbcs_.size(); ++i)
            out[i] = lbcs_[i];
        return 0;
    }

private:
    std::string name_;
    int type_;
    std::vector<IFMLoadsAndBoundaryConditions*> lbcs_;
};

class SubCase : public CFMStaticSubcase
{
public:
    SubCase(std::string name, Words parameters) : name_(std::move(name)), parameters_(std::move(parameters)) {}
    unsigned int GetName(char* name) override { CopyName(name, name_.c_str()); return 0; }
    // Keeps the last id and counts the calls, so a test can tell an id given once from one given
    // repeatedly. Before the first call givenId is -1.
    unsigned int SetId(int* id) override { givenId = *id; ++idsGiven; return 0; }
    unsigned int GetNumSubcaseParameters(int* n) override
    {
        *n = static_cast<int>(parameters_.size());
        return 0;
    }
    unsigned int EnumSubCaseParameters(IFMWordAndValue** out) override
    {
        FillWords(parameters_, out);
        return 0;
    }

    int givenId = -1;
    int idsGiven = 0;

private:
    std::string name_;
    Words parameters_;
};

class Job : public CFMAnalysisJob
{
public:
    Job(std::string name, unsigned code, Words parameters)
        : name_(std::move(name)), code_(code), parameters_(std::move(parameters))
    {
    }
    unsigned int GetName(char* name) override { CopyName(name, name_.c_str()); return 0; }
    // Accepts the new name and drops it; GetName keeps answering the name from the constructor.
    unsigned int SetName(char*) override { return 0; }
    unsigned int GetAnalysisName(unsigned* code) override { *code = code_; return 0; }
    unsigned int GetNumJobsParameters(int* n) override
    {
        *n = static_cast<int>(parameters_.size());
        return 0;
    }
    unsigned int EnumJobParameters(IFMWordAndValue** out) override
    {
        FillWords(parameters_, out);
        return 0;
    }
    // Writes nothing, which agrees with the count of 0 from GetNumSubcases.
    unsigned int EnumSubCases(IFMSubCase**) override { return 0; }
    unsigned int GetNumSubcases(int* n) override { *n = 0; return 0; }

private:
    std::string name_;
    unsigned code_;
    Words parameters_;
};

class Material : public CFMMaterial
{
public:
    Material(int id, std::string name, Words words) : id_(id), name_(std::move(name)), words_(std::move(words)) {}
    // Still answers the constructor's id after SetId, which only records its argument in givenId.
    unsigned int GetId(int* id) override { *id = id_; return 0; }
    // The id the import gives the material; 0 until then.
    unsigned int SetId(int* id) override { givenId = *id; return 0; }
    unsigned int GetName(char* name) override { CopyName(name, name_.c_str()); return 0; }
    unsigned int GetNumWords(int* n) override { *n = static_cast<int>(words_.size()); return 0; }
    unsigned int EnumMaterialProperty(IFMWordAndValue** out) override
    {
        FillWords(words_, out);
        return 0;
    }
    int givenId = 0;

private:
    int id_;
    std::string name_;
    Words words_;
};

// A table over up to three variables; dependents in the reader's order
// (variable 1 fastest). Every position the import asks for is recorded.
class TabularField : public CFMTabularField
{
public:
    int id = 0;
    std::string name = "table";
    int type = 1;
    int codes[3] = {1, 0, 0};
    // Reported as they stand, not derived from the vectors below, so a test has to set both to
    // match. With sizes 2 and 3, the dependent for the second entry of variable 1 and the third of
    // variable 2 is at position 1 + 2 * 2 = 5.
    int sizes[3] = {1, 0, 0};
    std::vector<double> tables[3];
    std::vector<double> dependents;
    std::vector<int> askedPositions;

    unsigned int GetId(int* out) override { *out = id; return 0; }
    unsigned int GetName(char* out) override { CopyName(out, name.c_str()); return 0; }
    unsigned int GetType(int* out) override { *out = type; return 0; }
    unsigned int GetActiveIndependentVariable(int* c1, int* c2, int* c3) override
    {
        *c1 = codes[0];
        *c2 = codes[1];
        *c3 = codes[2];
        return 0;
    }
    unsigned int GetNumEntries(int* s1, int* s2, int* s3) override
    {
        *s1 = sizes[0];
        *s2 = sizes[1];
        *s3 = sizes[2];
        return 0;
    }
    unsigned int GetIndependentsAtPosition(int* variable, int* position, double* value) override
    {
        // Variables count from 1 and positions from 0, so variable has to be 1 to 3. A position
        // outside the table gives -1.0; a negative one becomes a huge size_t and takes the same
        // path.
        const std::vector<double>& t = tables[*variable - 1];
        *value = static_cast<size_t>(*position) < t.size() ? t[*position] : -1.0;
        return 0;
    }
    unsigned int GetDependentsAtPosition(int* position, double* value) override
    {
        // Recorded before the range check, so positions beyond the table show up too. Lookups of
        // independents are not recorded.
        askedPositions.push_back(*position);
        *value = static_cast<size_t>(*position) < dependents.size() ? dependents[*position] : -1.0;
        return 0;
    }
};

// The test model with load cases and subcases of its own.
class FamilyModel : public Model
{
public:
    // Owned by the model, so the raw pointers handed out stay valid only as long as these entries
    // do.
    std::vector<std::unique_ptr<LoadCase>> loadCases;
    std::vector<std::unique_ptr<SubCase>> subcases;

    unsigned int GetNumLoadcases(int* n) override { *n = static_cast<int>(loadCases.size()); return 0; }
    unsigned int Loadcases(IFMLoadCase** out) override
    {
        for (size_t i = 0; i < loadCases.size(); ++i)
            out[i] = loadCases[i].get();
        return 0;
    }
    unsigned int GetNumSubcases(int* n) override { *n = static_cast<int>(subcases.size()); return 0; }
    unsigned int EnumSubcases(IFMSubCase** out) override
    {
        for (size_t i = 0; i < subcases.size(); ++i)
            out[i] = subcases[i].get();
        return 0;
    }
};

} // namespace fake

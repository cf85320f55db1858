#include "feak7/import_entry.h"

#include "import/export_log.h"

#include <new>
#include <unordered_map>

namespace {

// How many CK7fea objects hold each model. Assignment lets two entry
// objects share one model; it is deleted when the last holder lets go, so
// destroying both never deletes it twice. Never destroyed itself, so entry
// objects that outlive static destruction still find it.
std::unordered_map<IFMFeaModel*, int>& Holders()
{
    static auto* holders = new std::unordered_map<IFMFeaModel*, int>;
    return *holders;
}

void Retain(IFMFeaModel* model)
{
    if (model)
        ++Holders()[model];
}

void Release(IFMFeaModel* model)
{
    if (!model)
        return;
    auto& holders = Holders();
    auto it = holders.find(model);
    if (it != holders.end() && --it->second > 0)
        return;
    if (it != holders.end())
        holders.erase(it);
    delete model;
}

} // namespace

CK7fea::CK7fea() : model(nullptr) {}

CK7fea::CK7fea(const CK7fea& other) : model(other.model)
{
    Retain(model);
}

CK7fea::~CK7fea()
{
    Release(model);
}

CK7fea& CK7fea::operator=(const CK7fea& other)
{
    if (other.model != model)
    {
        Retain(other.model);
        Release(model);
        model = other.model;
    }
    return *this;
}

int CK7fea::CreateObject(IFMFeaModel** out)
{
    IFMFeaModel* created = new (std::nothrow) CFMFeaModel;
    if (!created)
        return 1;
    try
    {
        Retain(created);
    }
    catch (const std::bad_alloc&)
    {
        delete created;
        return 1;
    }
    Release(model);
    model = created;
    if (out)
        *out = model;
    return 0;
}

int CK7fea::ReadFeaModel(IFMFeaModel* source, char* logFile)
{
    if (!model)
        return -1;
    CMessage log;
    unsigned int status = 1;
    // Nothing is thrown past the entry: memory that runs out anywhere in the
    // import ends it.
    try
    {
        if (logFile)
            log.open(logFile, std::ios::out | std::ios::app);
        status = model->ReadFromFeaModel(source, log);
    }
    catch (const std::bad_alloc&)
    {
        ImportRanOutOfMemory(log);
    }
    catch (const std::exception& error)
    {
        ImportEndsOnFault(log, error.what());
    }
    catch (...)
    {
        ImportEndsOnFault(log, "An unknown fault");
    }
    const bool opened = log.is_open();
    // Closing writes what is still buffered: a failure there fails the stream too.
    log.close();
    ImportLogWhole(logFile && opened && !log.fail());
    return status == 0 ? 0 : 1;
}

int CK7fea::WriteFeaModel(char* first, char* second, char* logFile, int option)
{
    if (!model)
        return -1;
    CMessage log;
    try
    {
        if (logFile)
            log.open(logFile, std::ios::out | std::ios::app);
        model->WriteToFeaModel(first, second, log, option);
    }
    catch (...)
    {
        return 1;
    }
    log.close();
    return 0;
}

int CK7fea::returnVersion()
{
    return 20000428;
}

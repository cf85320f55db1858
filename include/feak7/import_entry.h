#pragma once
// Entry object of an import: the reader creates one, asks it for the
// system's model object, fills its own IFMFeaModel and runs ReadFeaModel.

#include "feak7/fea_model.h"
#include "feak7/import_log.h"

class CK7fea
{
public:
    CK7fea();
    CK7fea(const CK7fea& other);
    ~CK7fea();

    // The two objects then share one model; it lives until the last of them
    // lets it go.
    CK7fea& operator=(const CK7fea& other);

    // Makes a new system model object, keeps it and stores it in *model.
    int CreateObject(IFMFeaModel** model);

    // One import of source, logged (appended) to logFile. -1 when no model
    // was created; nothing is touched then.
    int ReadFeaModel(IFMFeaModel* source, char* logFile);

    // Opens and closes the log like ReadFeaModel around the model's
    // WriteToFeaModel. -1 when no model was created.
    int WriteFeaModel(char* first, char* second, char* logFile, int option);

    int returnVersion();

private:
    IFMFeaModel* model;
};

#pragma once
// Where the import driver plugs into CFMFeaModel::ReadFromFeaModel. The
// library's own driver runs unless a test installs another body.

#include "feak7/fea_model.h"

using ImportDriverFunction = unsigned int (*)(CFMFeaModel& model, IFMFeaModel* source,
                                              CMessage& log);

// Installs the body that ReadFromFeaModel runs; null restores the library's
// driver.
void SetImportDriver(ImportDriverFunction driver);

// The library's driver: open, align the analysis type, Export, close.
ImportDriverFunction ImportDriverDefault();

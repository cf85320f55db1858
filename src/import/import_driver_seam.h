#pragma once
// Where the import driver plugs into CFMFeaModel::ReadFromFeaModel. Until a
// driver is installed the model answers ReadFromFeaModel with 0 and reads
// nothing of the source.

#include "feak7/fea_model.h"

using ImportDriverFunction = unsigned int (*)(CFMFeaModel& model, IFMFeaModel* source,
                                              CMessage& log);

// Installs the body that ReadFromFeaModel runs; null restores the
// placeholder.
void SetImportDriver(ImportDriverFunction driver);

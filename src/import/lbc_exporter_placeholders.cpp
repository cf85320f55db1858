// Bodies of the three LBC variable exporters until the nodal, element and
// contact load imports provide them; each of those replaces its body here.
#include "feak7/model_item_classes.h"

unsigned int CFMNodeVariable::Export(IFMSinglePointConstraintLoad*, int, CMessage&)
{
    return 0;
}

unsigned int CFMElementVariable::Export(IFMSinglePointConstraintLoad*, int, CMessage&)
{
    return 0;
}

unsigned int CFMContactVariable::Export(IFMFeaModel*, IFMContactLoad*, CMessage&)
{
    return 0;
}

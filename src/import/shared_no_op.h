#pragma once
// The one body behind every member of the model classes that does nothing,
// and behind the exported stubs that answer 0.

unsigned int CfmSharedNoOp();

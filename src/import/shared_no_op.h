#pragma once
// The one body behind every member of the model classes that does nothing,
// and behind the exported stubs that answer 0.

unsigned int CfmSharedNoOp();

extern "C" {
// Takes any arguments, touches none of them and answers 0 (the general
// section solver of the beam library, among others).
int NoOpReturnZero(...);
}

#pragma once
#include <cstdint>

// Which product this library runs in: name, version texts and build date,
// written into every database the session opens and shown in messages.
// Each text reads "*UNDEFINED*" until it is set.

constexpr int32_t kProductNameCapacity = 50;
constexpr int32_t kProductVersionCapacity = 75;
constexpr int32_t kProductTerseVersionCapacity = 50;
constexpr int32_t kProductBuildDateCapacity = 33;
constexpr int32_t kProductTitleSize = 528;

void DbInitProductIdentity();
void DbSetProductName(const char* name);
void DbSetProductVersion(const char* version, const char* terseVersion);
void DbSetProductBuildDate(const char* date);

const char* DbGetProductName();
const char* DbGetProductVersion();
const char* DbGetTerseVersion();

// buffer: at least kProductNameCapacity + 1 bytes.
void DbCopyProductName(char* buffer);

// 0 only for the developers' own build, whose name is exactly "Zentrak/Pre".
int32_t DbIsProductionCode();

// The title of the current product-identity row, in a buffer that each call
// refills.
const char* DbGetProductTitle();

// Back to "*UNDEFINED*" everywhere (tests).
void DbResetProductIdentity();

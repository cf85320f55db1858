#pragma once
// The model schema with the given tables added where the schema does not
// describe them yet, for tests of code that reaches those tables by name.
#include <memory>
#include <vector>

#include "platform/kdb/schema.h"

KdbAttributeDesc schemaAttribute(const char* name, KdbType type, const char* target = "");
// Fails the test (and gives null) when the description does not build.
std::unique_ptr<KdbSchema> modelSchemaWith(const std::vector<KdbEntityDesc>& entities);

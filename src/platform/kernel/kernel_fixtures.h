#pragma once
// Makers of kernel parts and hooks for tests: solid bodies at the origin, the
// transmit writer, failure injection and call counts.
#include "platform/kernel/kernel.h"

#ifdef __cplusplus
extern "C" {
#endif

// Solid bodies at the origin, each with a fresh identity; 0 when no session
// runs or the engine refuses.
F7K_API PK_TAG_t KsMakeBlock(double dx, double dy, double dz);
F7K_API PK_TAG_t KsMakeCylinder(double radius, double height);
F7K_API PK_TAG_t KsMakeSphere(double radius);

// Writes a part as a text transmit file under the key, through the frustrum.
F7K_API PK_ERROR_code_t KsPartTransmit(PK_TAG_t part, const char* key);

// The next `count` calls of the named PK_ or KI routine fail with `code`
// and change nothing.
F7K_API void KsInject(const char* routine, int32_t code, int32_t count);
// How often the named routine was called since the last reset.
F7K_API int32_t KsCallCount(const char* routine);
// Ends any session (no frustrum calls), forgets the registrations, and
// clears injections and counts.
F7K_API void KsReset(void);

#ifdef __cplusplus
}
#endif

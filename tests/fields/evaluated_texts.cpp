/*
 * Passes the field code's calls on to the command language and records each text on the way. The
 * first call that finds the language not available starts it and registers max, which has to
 * happen before the text is evaluated.
 */
#include "evaluated_texts.h"

#include "feak7/kcl.h"
#include "sm/sm_types.h"
#include "sm/symfunc/sm_values.h"

#include <algorithm>
#include <cstdint>

namespace fieldtest {

std::vector<std::string>& evaluatedTexts()
{
    static std::vector<std::string> texts;
    return texts;
}

namespace {

void maxOfTwo(int32_t count, SmValue* arguments, SmValue* result)
{
    smvalinit(result);
    // With a wrong argument count the result stays as smvalinit left it.
    if (count != 2)
        return;
    result->dataType = SmTypeReal;
    result->data.real = std::max(smsymgetreal(&arguments[0]), smsymgetreal(&arguments[1]));
}

} // namespace
} // namespace fieldtest

// The link routes the field code's calls through here (--wrap).
extern "C" int32_t __real_smsysevalreal(const char* text, float* value);

extern "C" int32_t __wrap_smsysevalreal(const char* text, float* value)
{
    if (!smisavailable()) {
        smstartup();
        smbltregister("max", fieldtest::maxOfTwo);
    }
    fieldtest::evaluatedTexts().emplace_back(text);
    return __real_smsysevalreal(text, value);
}

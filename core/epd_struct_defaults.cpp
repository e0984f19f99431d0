// Where a caller's structs start: every field at its default and `size` set, so that the
// library knows which version of the struct the caller was built with.
#include <string.h>

#include "epd_core.h"

void epd_bus_init(EpdBus *bus)
{
    if (bus == nullptr) {
        return;
    }
    memset(bus, 0, sizeof *bus);
    bus->size = sizeof *bus;
}

void epd_refresh_policy_default(EpdRefreshPolicy *policy)
{
    if (policy == nullptr) {
        return;
    }
    memset(policy, 0, sizeof *policy);
    policy->size = sizeof *policy;
}

void epd_text_result_init(EpdTextResult *result)
{
    if (result == nullptr) {
        return;
    }
    memset(result, 0, sizeof *result);
    result->size = sizeof *result;
}

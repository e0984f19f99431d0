/*
 * Picks the factory that matches a spec's type and hands the new source to the caller, who owns
 * it; a type without a case gives null.
 */
#include "sources.h"

namespace epd_dash {

std::unique_ptr<Source> make_source(const SourceSpec &spec)
{
    switch (spec.type) {
    case SourceType::File: return make_file_source(spec);
    case SourceType::Command: return make_command_source(spec);
    case SourceType::Http: return make_http_source(spec);
    case SourceType::Clock: return make_clock_source(spec);
    case SourceType::Mqtt: return make_mqtt_source(spec);
    }
    return nullptr;
}

}  // namespace epd_dash

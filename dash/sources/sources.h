// The source types, each in a file of its own.
#pragma once

#include <memory>

#include "source.h"

namespace epd_dash {

std::unique_ptr<Source> make_file_source(const SourceSpec &spec);
std::unique_ptr<Source> make_command_source(const SourceSpec &spec);
std::unique_ptr<Source> make_http_source(const SourceSpec &spec);
std::unique_ptr<Source> make_clock_source(const SourceSpec &spec);
std::unique_ptr<Source> make_mqtt_source(const SourceSpec &spec);

}  // namespace epd_dash

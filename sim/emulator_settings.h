// The settings a caller gives an emulator, of whatever version of EpdEmulatorSettings the
// caller was built with: the fields its size reaches, over the defaults.
#pragma once

#include "epd_emulator.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace epd_sim {

// The size of the settings' first version (1.0): smaller ones are refused.
constexpr std::size_t kFirstSettingsSize =
    offsetof(EpdEmulatorSettings, animation_path) + sizeof(EpdEmulatorSettings::animation_path);

// The defaults, with `given` over them (null: none). False for a size below the first one.
inline bool take_settings(EpdEmulatorSettings &chosen, const EpdEmulatorSettings *given)
{
    epd_emulator_settings_default(&chosen);
    if (!given) return true;
    if (given->size < kFirstSettingsSize) return false;
    std::memcpy(&chosen, given, std::min<std::size_t>(given->size, sizeof chosen));
    chosen.size = sizeof chosen;
    return true;
}

}  // namespace epd_sim

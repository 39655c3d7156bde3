#pragma once

#include "components/theme.h"

// Colours of the commands board's running and stopped states.
namespace benchloft::commands_palette {

inline const QColor runningGreen{0x2E, 0x7D, 0x32};  // play icons, running names
inline const QColor runningTint{0xE8, 0xF5, 0xE9};   // rows and icon circles of running tasks
inline const QColor stopRed{0xD3, 0x2F, 0x2F};       // stop icons and "Stop All"
inline const QColor idleCircle{0xEE, 0xEE, 0xEE};    // icon circles of stopped tasks
inline const QColor idleIcon{0x9E, 0x9E, 0x9E};

} // namespace benchloft::commands_palette

#pragma once
// The database mode: which database the browser shows and a row comes from. The numbers are what the
// configuration stores ("DB_Mode" in "Cfg.DB_Mode") and what sorvactl's --source names in order; they stay.

#include <cstddef>

enum class TDbMode { Main = 0, Backup = 1, Archive = 2 };

inline constexpr std::size_t DbModeCount = 3;

// The mode's place in tables kept per mode.
constexpr std::size_t DbModeIndex(TDbMode mode)
{
    return std::size_t(mode);
}

// A stored number as a mode: anything but 1 (backup) and 2 (archive) is the main database.
constexpr TDbMode DbModeFromStored(int value)
{
    return value == 1 ? TDbMode::Backup : value == 2 ? TDbMode::Archive : TDbMode::Main;
}

// The menu's settings of a match session. A setting is added here alone: its name in the
// enumeration, and its row of the table (how the journal names it, its default, its menu item).
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

// The settings by name, as the menu changes them and the journal records them.
enum class TSetting { confirm_deletes, warn_lineup_size, offer_save_after_snitch };

struct TSettingInfo {
    TSetting which;
    const char* name;  // in the journal
    bool default_on;
    const char* item;  // the menu item's object name
    const char* text;  // the menu item's text
};

// In menu order, which is also the order the first journals wrote them in.
inline constexpr std::array<TSettingInfo, 3> setting_table{{
    {TSetting::confirm_deletes, "confirm_deletes", true, "N7", "Подтверждение для удаления события"},
    {TSetting::warn_lineup_size, "warn_lineup_size", false, "N71",
     "Предупреждать, когда на поле не 7 человек"},
    {TSetting::offer_save_after_snitch, "offer_save_after_snitch", true, "N11",
     "Предлагать сохранить протокол сразу после пойманного снитча"},
}};

constexpr bool in_enumeration_order() {
    for (std::size_t i = 0; i < setting_table.size(); ++i) {
        if (static_cast<std::size_t>(setting_table[i].which) != i) {
            return false;
        }
    }
    return true;
}
static_assert(in_enumeration_order(), "the table lists the settings in the enumeration's order");

// The row of a setting; of a journal name (nothing for a name no setting has).
constexpr const TSettingInfo& setting_info(TSetting which) {
    for (const TSettingInfo& info : setting_table) {
        if (info.which == which) {
            return info;
        }
    }
    return setting_table[0];
}
constexpr const TSettingInfo* setting_named(std::string_view name) {
    for (const TSettingInfo& info : setting_table) {
        if (name == info.name) {
            return &info;
        }
    }
    return nullptr;
}

class TSessionSettings {
public:
    TSessionSettings() {
        for (std::size_t i = 0; i < setting_table.size(); ++i) {
            on_[i] = setting_table[i].default_on;
        }
    }
    bool get(TSetting which) const { return on_[index(which)]; }
    void set(TSetting which, bool on) { on_[index(which)] = on; }
    bool operator==(const TSessionSettings&) const = default;

private:
    static constexpr std::size_t index(TSetting which) { return static_cast<std::size_t>(which); }
    std::array<bool, setting_table.size()> on_{};
};

// The menu's settings of a match session.
#pragma once

// The settings by name, as the menu changes them and the journal records them.
enum class TSetting { confirm_deletes, warn_lineup_size, offer_save_after_snitch };

struct TSessionSettings {
    bool confirm_deletes = true;          // ask before a log row is deleted
    bool warn_lineup_size = false;        // the line-ups must put seven on the field
    bool offer_save_after_snitch = true;  // offer the protocol save right after a confirmed catch

    void set(TSetting which, bool on) {
        switch (which) {
            case TSetting::confirm_deletes:
                confirm_deletes = on;
                break;
            case TSetting::warn_lineup_size:
                warn_lineup_size = on;
                break;
            case TSetting::offer_save_after_snitch:
                offer_save_after_snitch = on;
                break;
        }
    }
    bool get(TSetting which) const {
        switch (which) {
            case TSetting::confirm_deletes:
                return confirm_deletes;
            case TSetting::warn_lineup_size:
                return warn_lineup_size;
            case TSetting::offer_save_after_snitch:
                return offer_save_after_snitch;
        }
        return false;
    }
};

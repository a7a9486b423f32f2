// The menu's settings of a match session.
#pragma once

struct TSessionSettings {
    bool confirm_deletes = true;          // ask before a log row is deleted
    bool warn_lineup_size = false;        // the line-ups must put seven on the field
    bool offer_save_after_snitch = true;  // offer the protocol save right after a confirmed catch
};

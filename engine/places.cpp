/*
 * Decides which folders the program uses, by probing for event_types.ini. A copy beside the
 * program selects the portable layout; otherwise the folders are built from the user's base paths,
 * and choose_places may fill the configuration from the sample. configuration_to_read follows the
 * same order of checks without writing, so the two have to be changed together.
 */
#include "places.h"
#include "system_reason.h"

// The values are given by position and must follow the field order of TPlaces.
TPlaces portable_places(const std::filesystem::path& folder) {
    return {folder, folder / "logs", folder / "logs", true, false, {}};
}

// Goes one level up: /usr/bin leads to /usr/share/fieldtally/sample. A trailing separator would
// make parent_path return the same folder instead.
std::filesystem::path installed_sample(const std::filesystem::path& program_folder) {
    return program_folder.parent_path() / "share" / "fieldtally" / "sample";
}

std::filesystem::path configuration_to_read(const std::filesystem::path& program_folder,
                                            const std::filesystem::path& config_home) {
    // With an error code passed, a failed probe counts as "not there" instead of throwing.
    std::error_code error;
    if (std::filesystem::is_regular_file(program_folder / "event_types.ini", error)) {
        return program_folder;
    }
    const std::filesystem::path own = config_home / "fieldtally";
    const std::filesystem::path sample = installed_sample(program_folder);
    // If neither place has the file, the user's own folder is returned.
    return !std::filesystem::exists(own / "event_types.ini", error) &&
                   std::filesystem::is_regular_file(sample / "event_types.ini", error)
               ? sample
               : own;
}

TPlaces choose_places(const std::filesystem::path& program_folder, const std::filesystem::path& config_home,
                      const std::filesystem::path& documents, const std::filesystem::path& data_home,
                      const std::filesystem::path& sample) {
    std::error_code error;
    if (std::filesystem::is_regular_file(program_folder / "event_types.ini", error)) {
        return portable_places(program_folder);
    }
    TPlaces places{config_home / "fieldtally",
                   documents / "Fieldtally",
                   data_home / "fieldtally" / "journals",
                   false,
                   false,
                   {}};
    if (!std::filesystem::exists(places.configuration / "event_types.ini", error) &&
        std::filesystem::is_regular_file(sample / "event_types.ini", error)) {
        // The user's own files are never replaced: only what is missing is copied.
        std::filesystem::create_directories(places.configuration, error);
        if (!error) {
            std::filesystem::copy(
                sample, places.configuration,
                std::filesystem::copy_options::recursive | std::filesystem::copy_options::skip_existing,
                error);
        }
        // Holds a failure of either step, creating the folder or copying. The places are returned
        // all the same, with the reason in problem and sample_copied left false.
        if (error) {
            places.problem = system_reason(error.value());
        } else {
            places.sample_copied = true;
        }
    }
    return places;
}

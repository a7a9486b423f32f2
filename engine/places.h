// Where Fieldtally keeps what it reads and writes. A program unpacked into a folder of its own
// (and the build tree) keeps everything next to itself, as it always did: the configuration
// beside the executable, protocols and match journals in its "logs" folder. An installed program
// (no configuration beside it) reads the configuration from the user's configuration folder,
// which the first start fills with the sample league installed with the program, proposes
// protocols in a folder of its own among the user's documents, and keeps the match journals with
// the user's application data.
#pragma once

#include <filesystem>
#include <string>

struct TPlaces {
    std::filesystem::path configuration;  // event_types.ini, events.ini and the folder "teams"
    std::filesystem::path protocols;      // where protocols are proposed, and opened from
    std::filesystem::path journals;       // the match journals
    bool portable = true;                 // everything beside the program
    bool sample_copied = false;           // this start filled the configuration with the sample league
    std::string problem;                  // why the sample league could not be copied, if it could not
};

// Everything in `folder`, as a portable program keeps it.
TPlaces portable_places(const std::filesystem::path& folder);

// The sample league an installed program copies to a new user's configuration folder.
std::filesystem::path installed_sample(const std::filesystem::path& program_folder);

// The configuration folder choose_places gives, found without changing anything: for an installed
// program whose user's folder has not been filled yet, the sample league that will fill it.
std::filesystem::path configuration_to_read(const std::filesystem::path& program_folder,
                                            const std::filesystem::path& config_home);

// Portable when the program's folder holds event_types.ini. Otherwise `config_home`/fieldtally
// (filled from `sample` when it holds no event_types.ini yet, never over a file that is there),
// `documents`/Fieldtally and `data_home`/fieldtally/journals.
TPlaces choose_places(const std::filesystem::path& program_folder, const std::filesystem::path& config_home,
                      const std::filesystem::path& documents, const std::filesystem::path& data_home,
                      const std::filesystem::path& sample);

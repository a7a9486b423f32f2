#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "places.h"
#include "tournament_cli.h"

namespace {

// Where the desktop keeps a user's configuration, as the window finds it.
std::filesystem::path config_home() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg != nullptr && std::filesystem::path(xdg).is_absolute()) {
        return xdg;
    }
    const char* home = std::getenv("HOME");
    return std::filesystem::path(home != nullptr ? home : "") / ".config";
}

}  // namespace

int main(int argc, char* argv[]) {
    std::error_code error;
    // The league fieldtally-stats reads unless told otherwise: beside the program, or for an installed
    // one the user's configuration folder.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    const std::filesystem::path config =
        error ? std::filesystem::path(".") : configuration_to_read(self.parent_path(), config_home());
    std::string problem;
    const std::optional<TTournamentOptions> options =
        tournament_options(std::vector<std::string>(argv + 1, argv + argc), config, problem);
    if (!options) {
        std::cerr << "fieldtally-tournament: " << problem << "\n\n" << tournament_usage;
        return 2;
    }
    if (options->help) {
        std::cout << tournament_usage;
        return 0;
    }
    if (options->version) {
        std::cout << "fieldtally-tournament " << FIELDTALLY_VERSION << "\n";
        return 0;
    }
    return run_tournament(*options, std::cout, std::cerr);
}

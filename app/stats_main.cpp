#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "places.h"
#include "stats_cli.h"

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
    // Unless told otherwise, the configuration the window reads: beside the program, or for an
    // installed one the user's configuration folder.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return run_stats(std::vector<std::string>(argv + 1, argv + argc),
                     error ? "." : configuration_to_read(self.parent_path(), config_home()), std::cout,
                     std::cerr, ::isatty(STDERR_FILENO) == 1);
}

#include <unistd.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "stats_cli.h"

int main(int argc, char* argv[]) {
    std::error_code error;
    // Like the program itself, the configuration next to the executable unless told otherwise.
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
    return run_stats(std::vector<std::string>(argv + 1, argv + argc), error ? "." : self.parent_path(),
                     std::cout, std::cerr, ::isatty(STDERR_FILENO) == 1);
}

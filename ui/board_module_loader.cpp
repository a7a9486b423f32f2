// Loading the board's module: once, on first use, from a folder known in advance (never from the
// library search path, which would let whatever lies there first be taken for it).
#include <dlfcn.h>

#include <QCoreApplication>

#include "board_module.h"

namespace {

const char* const not_loaded_reason = "модуль табло не загружен (%1)";

std::filesystem::path& chosen_folder() {
    static std::filesystem::path folder;
    return folder;
}

const TBoardModule* loaded = nullptr;

}  // namespace

void set_board_module_folder(const std::filesystem::path& folder) {
    chosen_folder() = folder;
}

const TBoardModule* board_module(std::string& error) {
    if (loaded != nullptr) {
        return loaded;
    }
    std::filesystem::path folder = chosen_folder();
    if (folder.empty()) {
        folder = std::filesystem::path(QCoreApplication::applicationDirPath().toStdString()) / ".." / "lib" /
                 "fieldtally";
    }
    const std::string path = (folder / board_module_file).lexically_normal().string();
    // Kept for the run: the server's thread and the pictures it made live in its code.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    const char* problem = nullptr;
    if (handle == nullptr) {
        problem = ::dlerror();
    } else if (auto entry = reinterpret_cast<TBoardModuleEntry>(::dlsym(handle, board_module_entry))) {
        loaded = entry();
    } else {
        problem = ::dlerror();
    }
    if (loaded == nullptr) {
        error = QString::fromUtf8(not_loaded_reason)
                    .arg(QString::fromLocal8Bit(problem != nullptr ? problem : path.c_str()))
                    .toStdString();
    }
    return loaded;
}

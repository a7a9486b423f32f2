/*
 * Maps an errno value to a short Russian phrase that fits into a message. Codes that mean the same
 * to the reader share one phrase, and a number without a phrase reaches the default branch, so the
 * result is not empty whatever the value.
 */
#include "system_reason.h"

#include <cerrno>
#include <cstring>

std::string system_reason(int error) {
    switch (error) {
        case ENOSPC:
            return "на диске нет места";
        case EDQUOT:
            return "исчерпана квота на диске";
        case EROFS:
            return "диск доступен только для чтения";
        case EACCES:
        case EPERM:
            return "нет прав доступа";
        case ENOENT:
            return "нет такого файла или папки";
        case ENOTDIR:
            return "часть пути не является папкой";
        case EISDIR:
            return "это папка, а не файл";
        case EEXIST:
            return "файл уже существует";
        case EIO:
            return "ошибка ввода-вывода (диск повреждён или отключён)";
        case ENAMETOOLONG:
            return "слишком длинное имя файла";
        case ELOOP:
            return "символические ссылки образуют петлю";
        case EMFILE:
        case ENFILE:
            return "открыто слишком много файлов";
        case ENOMEM:
            return "не хватает памяти";
        case EFBIG:
            return "файл слишком велик";
        case EBUSY:
            return "файл занят";
        case ENODEV:
        case ENXIO:
            return "устройство недоступно";
        case EAGAIN:
            return "файл занят другой программой";
        // Zero means that no error number was recorded. The default branch would ask strerror
        // about it, and on Linux the answer is "Success", which would contradict a message about a
        // failure.
        case 0:
            return "неизвестная ошибка";
        default:
            // A rare one: the system's own words, with its number for whoever helps the secretary.
            return std::string("ошибка системы ") + std::to_string(error) + " (" + std::strerror(error) + ")";
    }
}

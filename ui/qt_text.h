// The model keeps UTF-8 std::string; the widgets want QString.
#pragma once

#include <QString>
#include <string>

inline QString to_qstring(const std::string& text) {
    return QString::fromStdString(text);
}
inline std::string to_std_string(const QString& text) {
    return text.toStdString();
}

// Why the system refused: the reason for an error number in Russian, for messages the secretary
// reads (the system's own texts are English whatever the desktop's language).
#pragma once

#include <string>

std::string system_reason(int error);

#include "match_host.h"

TMatchHost::~TMatchHost() = default;

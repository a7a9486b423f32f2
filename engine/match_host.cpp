/*
 * Anchors the question interface by defining its virtual destructor out of line.
 */
#include "match_host.h"

TEventQuestions::~TEventQuestions() = default;

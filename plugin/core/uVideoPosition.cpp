#include "uVideoPosition.h"

// Placeholder until the box reader lands.
bool ReadVideoPosition(const std::u16string&, TPinshot&) { return false; }

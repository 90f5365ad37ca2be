#pragma once

// The gesture lives in platform/ui, where every area can use it; this path stays for the
// screens that still include it from here.
#include "platform/ui/pull_to_refresh.h"

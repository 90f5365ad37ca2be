#pragma once

// The interface sounds moved to their own library every area links.
#include "app/sound/sound_service.h"

#pragma once
#include "app/reactions/reaction_type.h" // IWYU pragma: export

#include "PlatformKit/Uuid.h"

#include "PlatformKit/Environment.h"

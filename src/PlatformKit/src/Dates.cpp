#include "PlatformKit/Dates.h"

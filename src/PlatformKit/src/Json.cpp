#include "PlatformKit/Json.h"

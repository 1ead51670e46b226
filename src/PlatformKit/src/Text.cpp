#include "PlatformKit/Text.h"

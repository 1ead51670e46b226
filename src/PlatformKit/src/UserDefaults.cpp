#include "PlatformKit/UserDefaults.h"

#include "PlatformKit/FileSystem.h"

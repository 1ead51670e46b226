#include "PlatformKit/PropertyList.h"

// The QML modules of the application's test program: the application's own and every
// kit's, as the application brings them in.

#include "Dorvale/QmlPlugins.h"

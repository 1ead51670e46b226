// Runs load-change-save rounds on a revision-locked store, reloading after each
// conflict, so that tests can race two processes on one file.
//   locked_store_probe <file> <rounds>
#include "AppPathsKit/LockedRevisionJSONStore.h"

#include "StoredRecords.h"

#include <cstdio>
#include <cstdlib>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 3)
        return 64;
    const AppPathsKit::LockedRevisionJSONStore<AppPathsKitTest::Settings> store{
        argv[1], [] { return AppPathsKitTest::Settings{}; }};
    const int rounds = std::atoi(argv[2]);
    try {
        for (int done = 0; done < rounds;) {
            AppPathsKitTest::Settings settings = store.load();
            settings.counter += 1;
            try {
                store.save(settings);
                ++done;
            } catch (const AppPathsKit::LockedJSONStoreError& error) {
                if (error.kind() != AppPathsKit::LockedJSONStoreError::Kind::conflict)
                    throw;
            }
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "probe: %s\n", error.what());
        return 1;
    }
    return 0;
}

#pragma once

namespace StateMirrorKit {

/// How a read-modify-write treats a file that cannot be read in the expected form.
enum class StateMirrorMutationRecovery {
    fail,              ///< the mutation stops with an error; nothing is written
    replaceMalformed,  ///< the file counts as absent and the body's result replaces it
};

}  // namespace StateMirrorKit

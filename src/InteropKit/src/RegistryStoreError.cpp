/*
 * Builds the error that runLocked throws for either lock; the message copies lockPath before the
 * member takes it over.
 */
#include "InteropKit/RegistryStoreError.h"

using namespace InteropKit;

RegistryStoreError::RegistryStoreError(Kind kind, std::string lockPath)
    : std::runtime_error("registry lock failed: " + lockPath), m_kind(kind), m_lockPath(std::move(lockPath))
{
}

RegistryStoreError RegistryStoreError::lockFailed(std::string lockPath)
{
    return RegistryStoreError(Kind::lockFailed, std::move(lockPath));
}

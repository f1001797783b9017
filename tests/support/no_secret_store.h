#pragma once

#include "common/services/secret_store.h"

namespace velmoro::test {

// A desktop without a credential store: the token stays in the preferences file.
class NoSecretStore : public SecretStore {
public:
    QCoro::Task<std::optional<QString>> read(const QString&) override { co_return std::nullopt; }
    QCoro::Task<bool> write(const QString&, const QString&) override { co_return false; }
    QCoro::Task<bool> remove(const QString&) override { co_return false; }
};

} // namespace velmoro::test

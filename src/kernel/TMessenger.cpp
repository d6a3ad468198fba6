#include "kernel/TMessenger.h"

#include <QMutexLocker>

// One element of a key's handler list. A Send keeps the slots it started with alive; Unsubscribe switches a
// slot off, so a Send already under way skips it from then on.
struct TMessenger::Slot {
    explicit Slot(const tMsgProc& h)
        : handler(h)
    {
    }
    tMsgProc handler;
    bool active = true; // guarded by the hub's lock
};

struct TMessenger::TAlias {
    QString Key;
    std::vector<std::shared_ptr<Slot>> Handlers; // a null pointer is a cleared slot
};

TMessenger::TMessenger() = default;
TMessenger::~TMessenger() = default;

TMessenger::TAlias* TMessenger::FindAlias(const QString& key) const
{
    for (const auto& alias : aliases_)
        if (alias->Key == key)
            return alias.get();
    return nullptr;
}

void TMessenger::Subscribe(const QString& key, const tMsgProc& handler)
{
    QMutexLocker guard(&lock_);
    TAlias* alias = FindAlias(key);
    if (!alias) {
        aliases_.push_back(std::make_unique<TAlias>());
        alias = aliases_.back().get();
        alias->Key = key;
    }
    alias->Handlers.push_back(std::make_shared<Slot>(handler));
}

void TMessenger::Unsubscribe(const QString& key, const tMsgProc& handler)
{
    QMutexLocker guard(&lock_);
    TAlias* alias = FindAlias(key);
    if (!alias)
        return;
    auto& slots = alias->Handlers;
    // Walk from the end so that shortening the list never skips an element.
    for (size_t i = slots.size(); i-- > 0;) {
        if (!slots[i] || !(slots[i]->handler == handler))
            continue;
        slots[i]->active = false;
        if (i + 1 == slots.size())
            slots.pop_back();
        else
            slots[i].reset();
    }
}

void TMessenger::Send(const QString& key, const QVariant& msg)
{
    std::vector<std::shared_ptr<Slot>> snapshot;
    {
        QMutexLocker guard(&lock_);
        TAlias* alias = FindAlias(key);
        if (!alias)
            return;
        snapshot = alias->Handlers;
    }
    // Handlers run without the lock, so they may subscribe, unsubscribe and send themselves.
    for (const auto& slot : snapshot) {
        if (!slot)
            continue;
        tMsgProc handler;
        {
            QMutexLocker guard(&lock_);
            if (!slot->active)
                continue;
            handler = slot->handler;
        }
        if (!handler.IsEmpty())
            handler(msg);
    }
}

int TMessenger::SlotCount(const QString& key) const
{
    QMutexLocker guard(&lock_);
    const TAlias* alias = FindAlias(key);
    return alias ? static_cast<int>(alias->Handlers.size()) : 0;
}

bool TMessenger::HasKey(const QString& key) const
{
    QMutexLocker guard(&lock_);
    return FindAlias(key) != nullptr;
}

TMessenger& Messenger()
{
    static TMessenger hub;
    return hub;
}

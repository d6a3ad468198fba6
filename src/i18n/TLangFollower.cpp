/*
 * Ties a subscription on the language message to the lifetime of a QObject: the constructor
 * subscribes and the destructor unsubscribes with the same key, owner and tag.
 */
#include "i18n/TLangFollower.h"

#include "i18n/LangState.h"

namespace {
constexpr int FollowerTag = 0x4c46; // "LF"
}

TLangFollower::TLangFollower(QObject* window, std::function<void()> retranslate, TMessenger& hub)
    : QObject(window)
    , hub_(hub)
{
    hub_.Subscribe(QLatin1String(kLangsKey),
                   tMsgProc(this, FollowerTag, [fn = std::move(retranslate)](const QVariant&) {
                       if (fn)
                           fn();
                   }));
}

TLangFollower::~TLangFollower()
{
    // The function stays null: removal needs only owner and tag.
    hub_.Unsubscribe(QLatin1String(kLangsKey), tMsgProc(this, FollowerTag, nullptr));
}

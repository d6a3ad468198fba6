#pragma once
// Makes a window follow the current language: a child object of the window that calls the window's
// re-translation whenever the hub announces a language ("TLangs"), for as long as the window lives.
//
//   new TLangFollower(this, [this] { Retranslate(); });

#include "kernel/TMessenger.h"

#include <QObject>

#include <functional>

class TLangFollower : public QObject {
public:
    TLangFollower(QObject* window, std::function<void()> retranslate, TMessenger& hub = Messenger());
    ~TLangFollower() override;

private:
    TMessenger& hub_;
};

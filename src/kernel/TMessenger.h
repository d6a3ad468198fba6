#pragma once
// The message hub: components that do not know each other exchange notifications under a text key. Every
// handler subscribed under the key receives the message of a Send, in subscription order.
//
// One hub lives for the whole run (Messenger()); tests and embedded uses may create their own.
//
// Changes during a Send: a Send calls the handlers that were subscribed when it began. A handler subscribed
// during the Send is first called by the next Send; a handler unsubscribed during the Send is not called any
// more, not even later in the same Send (its object may already be gone). An exception thrown by a handler
// passes to the sender, and the remaining handlers of that Send are not called.

#include <QMutex>
#include <QString>
#include <QVariant>

#include <functional>
#include <memory>
#include <typeinfo>
#include <vector>

// A message handler: a call target with an identity, so that the same handler can be unsubscribed later.
// Made from an object and one of its methods taking the message, or from an owner pointer, a tag and a function.
// Two handlers are equal when they name the same object and the same method (or the same owner and tag).
class tMsgProc {
public:
    tMsgProc() = default;

    template <class T>
    tMsgProc(T* object, void (T::*method)(const QVariant&))
        : object_(object)
        , call_(std::make_shared<Method<T>>(object, method))
    {
    }

    tMsgProc(const void* owner, int tag, std::function<void(const QVariant&)> fn)
        : object_(owner)
        , call_(std::make_shared<Tagged>(owner, tag, std::move(fn)))
    {
    }

    // True for the empty handler (a cleared slot): it is never called.
    bool IsEmpty() const { return !call_; }

    bool operator==(const tMsgProc& other) const
    {
        if (!call_ || !other.call_)
            return !call_ && !other.call_;
        return object_ == other.object_ && call_->SameAs(*other.call_);
    }

    void operator()(const QVariant& msg) const
    {
        if (call_)
            call_->Call(msg);
    }

private:
    struct Callable {
        virtual ~Callable() = default;
        virtual void Call(const QVariant& msg) const = 0;
        virtual bool SameAs(const Callable& other) const = 0;
    };
    template <class T> struct Method final : Callable {
        Method(T* o, void (T::*m)(const QVariant&))
            : obj(o)
            , method(m)
        {
        }
        void Call(const QVariant& msg) const override { (obj->*method)(msg); }
        bool SameAs(const Callable& other) const override
        {
            auto* o = dynamic_cast<const Method<T>*>(&other);
            return o && o->obj == obj && o->method == method;
        }
        T* obj;
        void (T::*method)(const QVariant&);
    };
    struct Tagged final : Callable {
        Tagged(const void* o, int t, std::function<void(const QVariant&)> f)
            : owner(o)
            , tag(t)
            , fn(std::move(f))
        {
        }
        void Call(const QVariant& msg) const override
        {
            if (fn)
                fn(msg);
        }
        bool SameAs(const Callable& other) const override
        {
            auto* o = dynamic_cast<const Tagged*>(&other);
            return o && o->owner == owner && o->tag == tag;
        }
        const void* owner;
        int tag;
        std::function<void(const QVariant&)> fn;
    };

    const void* object_ = nullptr;
    std::shared_ptr<const Callable> call_;
};

class TMessenger {
public:
    TMessenger();
    ~TMessenger();
    TMessenger(const TMessenger&) = delete;
    TMessenger& operator=(const TMessenger&) = delete;

    // Appends the handler under the key (creating the key's entry at the end of the list when it is new). The same
    // handler subscribed twice runs twice per Send.
    void Subscribe(const QString& key, const tMsgProc& handler);

    // Removes every element equal to the handler under the key: the last element by shortening the list, any other
    // by clearing its slot (later Sends skip it). An unknown key or handler changes nothing.
    void Unsubscribe(const QString& key, const tMsgProc& handler);

    // Calls the key's handlers with the message. A key nobody subscribed to does nothing and creates no entry.
    void Send(const QString& key, const QVariant& msg);

    // Number of slots (cleared ones included) under the key; 0 for an unknown key.
    int SlotCount(const QString& key) const;
    // Whether an entry exists for the key.
    bool HasKey(const QString& key) const;

private:
    struct Slot;
    struct TAlias;
    TAlias* FindAlias(const QString& key) const;

    mutable QMutex lock_;
    std::vector<std::unique_ptr<TAlias>> aliases_;
};

// The hub of the run: created on first use (before any window) and freed at the end of the program.
TMessenger& Messenger();

// The skin-change broadcast: one process-wide observer hands every background choice to the
// receivers registered with it, in the order they registered.
#pragma once

#include <map>

#include "platform/dui/CDuiString.h"
#include "platform/win32/wintypes.h"

namespace shell {

// A background choice: a plain colour (colour flag set) or a picture path as the skin's image
// attributes take it.
struct SkinChangedParam {
    bool bColor = false;
    DWORD bkcolor = 0;
    CDuiString bgimage;
};

template <typename ReturnT, typename ParamT>
class ReceiverImplBase;

template <typename ReturnT, typename ParamT>
class ObserverImplBase {
public:
    virtual void AddReceiver(ReceiverImplBase<ReturnT, ParamT>* receiver) = 0;
    virtual void RemoveReceiver(ReceiverImplBase<ReturnT, ParamT>* receiver) = 0;
    virtual ReturnT Broadcast(ParamT param) = 0;
    virtual ReturnT Notify(ParamT param) = 0;

protected:
    ~ObserverImplBase() = default;
};

template <typename ReturnT, typename ParamT>
class ReceiverImplBase {
public:
    virtual int AddObserver(ObserverImplBase<ReturnT, ParamT>* observer) = 0;
    virtual void RemoveObservers() = 0;
    virtual ReturnT Receive(ParamT param) = 0;
    virtual ReturnT Respond(ParamT param, ObserverImplBase<ReturnT, ParamT>* observer) = 0;

protected:
    ~ReceiverImplBase() = default;
};

template <typename ReturnT, typename ParamT>
class ObserverImpl : public ObserverImplBase<ReturnT, ParamT> {
public:
    using Receiver = ReceiverImplBase<ReturnT, ParamT>;

    void AddReceiver(Receiver* receiver) override
    {
        if (receiver == nullptr) return;
        m_receivers[m_count] = receiver;
        receiver->AddObserver(this);
        ++m_count;
    }
    void RemoveReceiver(Receiver* receiver) override
    {
        if (receiver == nullptr) return;
        for (auto it = m_receivers.begin(); it != m_receivers.end(); ++it) {
            if (it->second == receiver) {
                m_receivers.erase(it);
                return;
            }
        }
    }
    ReturnT Broadcast(ParamT param) override
    {
        // By key, so a receiver that leaves while it is called does not disturb the walk.
        for (auto it = m_receivers.begin(); it != m_receivers.end();) {
            const int key = it->first;
            it->second->Receive(param);
            it = m_receivers.upper_bound(key);
        }
        return ReturnT();
    }
    ReturnT Notify(ParamT param) override
    {
        for (auto it = m_receivers.begin(); it != m_receivers.end();) {
            const int key = it->first;
            it->second->Respond(param, this);
            it = m_receivers.upper_bound(key);
        }
        return ReturnT();
    }
    virtual ~ObserverImpl() = default;

    std::size_t ReceiverCount() const { return m_receivers.size(); }

private:
    std::map<int, Receiver*> m_receivers;
    int m_count = 0;
};

template <typename ReturnT, typename ParamT>
class ReceiverImpl : public ReceiverImplBase<ReturnT, ParamT> {
public:
    using Observer = ObserverImplBase<ReturnT, ParamT>;

    int AddObserver(Observer* observer) override
    {
        m_observers[m_count] = observer;
        return ++m_count;
    }
    // Leaves every observer it joined; its own list stays as it is.
    void RemoveObservers() override
    {
        for (auto& [key, observer] : m_observers) observer->RemoveReceiver(this);
    }
    ReturnT Receive(ParamT) override { return ReturnT(); }
    ReturnT Respond(ParamT, Observer*) override { return ReturnT(); }
    virtual ~ReceiverImpl() = default;

private:
    std::map<int, Observer*> m_observers;
    int m_count = 0;
};

using SkinObserver = ObserverImpl<int, SkinChangedParam>;

// The process's skin observer, made on first use and kept to the end.
SkinObserver* GetSkinObserver();

}  // namespace shell

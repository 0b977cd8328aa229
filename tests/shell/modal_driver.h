// Runs test steps inside whatever message loop the thread is in, a modal window's included:
// each step queued with Then runs when the loop dispatches it, in order.
#pragma once

#include <deque>
#include <functional>

#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/WindowImplBase.h"
#include "platform/win32/win32.h"

class ModalDriver {
public:
    ModalDriver()
    {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof(wc);
        wc.lpfnWndProc = &ModalDriver::Proc;
        wc.lpszClassName = L"ModalDriver";
        RegisterClassExW(&wc);
        m_hwnd = CreateWindowExW(0, L"ModalDriver", L"", 0, 0, 0, 0, 0, nullptr, nullptr, nullptr, this);
    }
    ~ModalDriver() { DestroyWindow(m_hwnd); }
    ModalDriver(const ModalDriver&) = delete;
    ModalDriver& operator=(const ModalDriver&) = delete;

    void Then(std::function<void()> step)
    {
        m_steps.push_back(std::move(step));
        PostMessageW(m_hwnd, kStep, 0, 0);
    }

    // The object behind a window of this process found by class (and title, when given).
    template <class T>
    static T* Find(const wchar_t* className, const wchar_t* title = nullptr)
    {
        HWND h = FindWindowW(className, title);
        if (h == nullptr) return nullptr;
        return dynamic_cast<T*>(reinterpret_cast<CWindowWnd*>(GetWindowLongPtrW(h, GWLP_USERDATA)));
    }
    // Lays the window out and clicks the middle of the control.
    static bool Click(WindowImplBase* wnd, const wchar_t* name)
    {
        CControlUI* c = wnd != nullptr ? wnd->m_pm.FindControl(name) : nullptr;
        if (c == nullptr) return false;
        auto* host = static_cast<CUIHostOffscreen*>(wnd->GetHost());
        host->Render();
        const RECT rc = c->GetPos();
        host->Click((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
        return true;
    }

private:
    static constexpr UINT kStep = WM_APP + 0x3A1;
    static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
    {
        if (msg == WM_NCCREATE) {
            SetWindowLongPtrW(hwnd, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<LPCREATESTRUCTW>(lParam)->lpCreateParams));
        } else if (msg == kStep) {
            auto* self = reinterpret_cast<ModalDriver*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
            if (self != nullptr && !self->m_steps.empty()) {
                std::function<void()> step = std::move(self->m_steps.front());
                self->m_steps.pop_front();
                step();
            }
            return 0;
        }
        return DefWindowProcW(hwnd, msg, wParam, lParam);
    }

    HWND m_hwnd = nullptr;
    std::deque<std::function<void()>> m_steps;
};

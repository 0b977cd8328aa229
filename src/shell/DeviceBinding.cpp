#include <string>

#include "shell/MainWnd.h"

namespace shell {

void CMainWnd::OnDeviceArrived(int index)
{
    if (index < 0 || index >= m_devices->Size()) return;
    OutputDebugStringW((L"device arrived " + std::to_wstring(index)).c_str());
}

void CMainWnd::OnDeviceRemoved(int index)
{
    if (index < 0 || index >= m_devices->Size()) return;
    OutputDebugStringW((L"device removed " + std::to_wstring(index)).c_str());
}

}  // namespace shell

// Skin XML (a skin folder the user may replace) through the dialog builder, from a file as the
// programs load it; a tree it builds is attached and drawn once off screen.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "fuzz_support.h"
#include "platform/dui/UIDlgBuilder.h"
#include "platform/dui/UIHostOffscreen.h"
#include "platform/dui/UIManager.h"
#include "platform/dui/UIResourceManager.h"

namespace fs = std::filesystem;

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const fs::path dir = fuzz::scratch() / "skin";
    fs::create_directories(dir);
    CPaintManagerUI::SetResourcePath((dir.wstring() + L"/").c_str());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path file = fuzz::scratch() / "skin" / "skin.xml";
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    CResourceManager::GetInstance()->Release();
    CPaintManagerUI pm;
    CDialogBuilder builder;
    CControlUI* root = builder.Create(L"skin.xml", nullptr, nullptr, &pm);
    if (!root) {
        // Replaying by hand: say why a seed built nothing.
        if (std::getenv("CORVANE_FUZZ_VERBOSE"))
            std::fprintf(stderr, "not built: %ls\n", builder.GetLastErrorMessage().Str().c_str());
        return 0;
    }
    pm.AttachDialog(root);
    auto host = std::make_unique<CUIHostOffscreen>(pm, 320, 240);
    host->Render();
    host.reset();
    return 0;
}

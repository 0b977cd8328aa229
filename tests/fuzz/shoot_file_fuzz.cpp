// A recoil file offered for import, then bullets read from whatever the user file holds: the
// first, the last and one the input's length picks (each read parses the whole file again, so
// reading all thirty would only repeat the parse). A refused import leaves the user file as it
// was; an accepted one holds exactly the input.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz_support.h"
#include "panels/PanelControls.h"
#include "panels/ShootControl.h"
#include "platform/dui/UIlib.h"

namespace {

std::string Slurp(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::filesystem::path user = fuzz::scratch() / "data" / "shoot";
    // Built once: the layout is the same for every input and takes longer than the input's work.
    static CShootControlUI* shoot = [&user] {
        RegisterPanelControls();
        CPaintManagerUI::SetResourcePath(testpaths::WideSource(L"res/skin/"));
        auto* pm = new CPaintManagerUI();
        pm->Init(nullptr, L"fuzz_shoot");
        CControlUI* root = CreatePanelControl(L"ShootKeySetControlUI", pm);
        fuzz::expect(root != nullptr, "the editor builds from its layout");
        auto* control = static_cast<CShootControlUI*>(root);
        control->SetUserFolder(CDuiString((user.wstring() + L"/").c_str()));
        return control;
    }();
    std::filesystem::create_directories(user);
    const std::filesystem::path file = user / "ShootData_0.Shoot";
    const std::string previous = R"({"Events":[]})";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << previous;
    const std::filesystem::path input = fuzz::scratch() / "tmp" / "import.shoot";
    std::ofstream(input, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    const bool taken = shoot->ImportShootFile(CDuiString(input.wstring().c_str()));
    const std::string now = Slurp(file);
    fuzz::expect(taken ? now == std::string(reinterpret_cast<const char*>(data), size) : now == previous,
                 "an import is taken whole or not at all");
    for (int b : {0, static_cast<int>(size % CShootControlUI::kBulletCount), CShootControlUI::kBulletCount - 1})
        shoot->ReadBullet(0, b);
    return 0;
}

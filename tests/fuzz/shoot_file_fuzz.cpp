// A recoil file offered for import, then bullets read from whatever the user file holds: the
// first, the last and one the input's length picks (each read parses the whole file again, so
// reading all thirty would only repeat the parse). A refused import leaves the user file as it
// was; an accepted one holds exactly the input.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>

#include "device_io/JsonFileHelper.h"
#include "device_io/UserNotices.h"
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

    // The same bytes as the user's own file of another gun, met at the editor's start and by a
    // saved bullet: the bytes are never lost, kept in place or under a new name beside it.
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::filesystem::path own = user / "ShootData_1.Shoot";
    for (const auto& entry : std::filesystem::directory_iterator(user))
        if (entry.path().filename().string().rfind("ShootData_1.Shoot.", 0) == 0) std::filesystem::remove(entry.path());
    std::ofstream(own, std::ios::binary | std::ios::trunc) << bytes;
    shoot->InitControls();
    shoot->WriteBullet(1, static_cast<int>(size % CShootControlUI::kBulletCount));
    bool kept = Slurp(own) == bytes;
    for (const auto& entry : std::filesystem::directory_iterator(user))
        if (entry.path().filename().string().rfind("ShootData_1.Shoot.", 0) == 0) kept = kept || Slurp(entry.path()) == bytes;
    // A usable file takes the saved bullet: its bytes change, and are the user's edit.
    Json::Value doc;
    const bool usable = !bytes.empty() && ParseJsonText(bytes, doc) && doc.isObject();
    fuzz::expect(kept || usable || bytes.empty(), "an unreadable recoil file is kept, in place or aside");
    user_notices::Take();
    return 0;
}

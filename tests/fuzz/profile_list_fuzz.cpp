// "ProfileList.ini" through the profile list panel: the input is the list file (and the file
// imported) in a scratch folder; the panel loads it and runs every operation. Properties: the
// combo mirrors the list after loading, and nothing outside the profile folder is written,
// read as a document or deleted.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "device_io/ProfilePaths.h"
#include "device_io/ProfileValue.h"
#include "fuzz_support.h"
#include "panels/DeviceProfile.h"
#include "panels/PanelControls.h"
#include "platform/dui/UIlib.h"

namespace fs = std::filesystem;

namespace {

const char kSentinel[] = R"({"profilename":"outside","profileUUID":"outside"})";

void write_file(const fs::path& path, const std::uint8_t* data, std::size_t size) {
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const wchar_t kLayout[] =
    L"<DeviceProfile><ComboEx name=\"device_profile_combo\"/><Edit name=\"device_profile_name_edit\"/>"
    L"<Option name=\"deng_Op_tab\"/><Option name=\"key_Op_tab\"/><Option name=\"macro_Op_tab\"/>"
    L"<Option name=\"system_Op_tab\"/><Option name=\"cursor_Op_tab\"/><Option name=\"6533_voice_Op_tab\"/>"
    L"<Option name=\"magic_Op_tab\"/><Option name=\"Virtual7.1_Op_tab\"/><Option name=\"screen_Op_tab\"/>"
    L"</DeviceProfile>";

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::scratch();
    RegisterPanelControls();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const fs::path root = fuzz::scratch() / "panel";
    const fs::path user = root / "user";
    fs::remove_all(root);
    fs::create_directories(user);
    std::ofstream(root / "outside.Json", std::ios::binary) << kSentinel;
    std::ofstream(root / "template.Json", std::ios::binary) << R"({"Device":[{"CustomEQNameInfo":1}]})";
    write_file(user / "ProfileList.ini", data, size);
    write_file(root / "Import.json", data, size);

    // One device kind per input, chosen by its length: every operation writes documents, and
    // the corpus covers both kinds.
    for (int kind : {size % 2 ? 7 : 2}) {
        CPaintManagerUI pm;
        pm.Init(nullptr, L"fuzz");
        CDialogBuilder builder;
        std::unique_ptr<CControlUI> control(builder.Create(kLayout, nullptr, nullptr, &pm));
        auto* panel = dynamic_cast<CDeviceProfileUI*>(control.get());
        fuzz::expect(panel != nullptr, "the panel layout builds");
        panel->SetDeviceKind(kind);
        panel->SetPaths(CDuiString((user.wstring() + L"/").c_str()), CDuiString((root / "template.Json").wstring()));
        panel->LoadProfileList();
        // A refused entry never becomes the page's profile.
        const CDuiString current = panel->GetCurrentProfileUUID();
        fuzz::expect(current.IsEmpty() || profile_paths::IsPlainName(current), "the current id is a plain name");
        panel->TakeRefusedEntries();
        auto* combo = static_cast<CComboExUI*>(panel->FindSubControl(L"device_profile_combo"));
        const int count = panel->GetProfileCount();
        fuzz::expect(count == combo->GetCount(), "the combo mirrors the list after loading");
        for (int i = 0; i <= count; ++i) {
            const CDuiString path = panel->GetProfilePath(i);
            // Paths convert as the program converts them (UTF-8), whatever the locale.
            fuzz::expect(path.IsEmpty() || profile_value::ToFsPath(path).parent_path() == user,
                         "documents stay in the folder");
        }
        panel->SelectProfile(count - 1, false);
        panel->ExportProfile(CDuiString((root / "export.json").wstring()));
        panel->RenameProfile(L"Renamed");
        panel->CopyProfile();
        panel->NewProfile();
        panel->ImportProfile(CDuiString((root / "Import.json").wstring()));
        panel->ResetProfile();
        panel->DeleteProfile();
        panel->SelectProfile(0, false);
        panel->DeleteProfile();
        fuzz::expect(read_file(root / "outside.Json") == kSentinel, "nothing outside the folder is touched");
        for (const auto& entry : fs::directory_iterator(root)) {
            const std::string name = entry.path().filename().string();
            fuzz::expect(name == "user" || name == "outside.Json" || name == "template.Json" || name == "Import.json" ||
                             name == "export.json",
                         "nothing else is written beside the folder");
        }
    }
    fs::remove_all(root);
    return 0;
}
